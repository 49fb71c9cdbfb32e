#!/usr/bin/env python3
"""Writes the hand-made hostile PSTs of fuzz/corpus/pst/ from the seed store-empty.pst: structures that
point at one another so that a reader without limits walks them for ever or reads gigabytes from a
file of 40 KB. Every checksum holds, so that the reader itself gets to the structure behind it.

    fuzz/craft_pst_fixtures.py            (run from the repository)
"""
import struct
import zlib
from pathlib import Path

CORPUS = Path(__file__).resolve().parent / "corpus" / "pst"
PAGE = 512
NBT, BBT = 0x81, 0x80


def crc(data):
    """The CRC of the format: CRC-32's table, started at 0 and not inverted at the end."""
    return zlib.crc32(data, 0xFFFFFFFF) ^ 0xFFFFFFFF


def seal(d):
    """Sets the file size in the header to the file's (a PST ends at the end of an allocation region, but
    the fixtures stop after their last structure), then the CRCs of every block the block B-tree's leaves
    name, of every B-tree page and of the header."""
    struct.pack_into("<Q", d, 0xB8, len(d))
    pages = range(0, len(d) - PAGE + 1, PAGE)
    for ib in pages:
        if d[ib + 496] == BBT and d[ib + 497] == BBT and d[ib + 491] == 0:
            for i in range(d[ib + 488]):
                _, at, cb = struct.unpack_from("<QQH", d, ib + i * d[ib + 490])
                end = at + ((cb + 16 + 63) & ~63)
                if end <= len(d):
                    struct.pack_into("<I", d, end - 12, crc(d[at:at + cb]))
    for ib in pages:
        if d[ib + 496] == d[ib + 497] and d[ib + 496] in (BBT, NBT):
            struct.pack_into("<I", d, ib + 500, crc(d[ib:ib + 496]))
    struct.pack_into("<I", d, 4, crc(d[8:8 + 471]))
    struct.pack_into("<I", d, 0x20C, crc(d[8:8 + 516]))
    return d


def seed():
    return bytearray((CORPUS / "store-empty.pst").read_bytes())


def grow(d, end):
    if len(d) < end:
        d.extend(bytes(end - len(d)))


def page(d, ib, ptype, bid, level, entries, entry_size):
    """A B-tree page at ib: entries (bytes each), cEnt, cbEnt, level, and the trailer (CRC set by seal)."""
    grow(d, ib + PAGE)
    p = bytearray(PAGE)
    for i, e in enumerate(entries):
        p[i * entry_size:i * entry_size + len(e)] = e
    p[488], p[489], p[490], p[491] = len(entries), 488 // entry_size, entry_size, level
    p[496], p[497] = ptype, ptype
    struct.pack_into("<Q", p, 504, bid)
    d[ib:ib + PAGE] = p


def block(d, ib, bid, data):
    """A block at ib with its trailer (cb, signature 0, CRC set by seal, bid)."""
    size = (len(data) + 16 + 63) & ~63
    grow(d, ib + size)
    d[ib:ib + len(data)] = data
    struct.pack_into("<HHIQ", d, ib + size - 16, len(data), 0, 0, bid)


def roots(d):
    nbt_bid, nbt_ib = struct.unpack_from("<QQ", d, 0xD8)
    bbt_bid, bbt_ib = struct.unpack_from("<QQ", d, 0xE8)
    return nbt_bid, nbt_ib, bbt_bid, bbt_ib


def last_child(d, root_ib):
    """(key, bid, ib) of the last entry of a level-1 root page: the leaf that the highest keys go to."""
    count = d[root_ib + 488]
    return struct.unpack_from("<QQQ", d, root_ib + (count - 1) * 24)


def add_bbt_entries(d, blocks):
    """Adds (bid, ib, cb) entries to the last leaf of the block B-tree (bids above every other)."""
    _, _, _, bbt_ib = roots(d)
    _, _, leaf_ib = last_child(d, bbt_ib)
    count = d[leaf_ib + 488]
    assert count + len(blocks) <= 20
    for i, (bid, ib, cb) in enumerate(blocks):
        struct.pack_into("<QQHH", d, leaf_ib + (count + i) * 24, bid, ib, cb, 2)
    d[leaf_ib + 488] = count + len(blocks)


def set_node(d, nid, bid_data=None, bid_sub=None, new_nid=None):
    """Changes an entry of the node B-tree's leaves."""
    _, nbt_ib, _, _ = roots(d)
    for i in range(d[nbt_ib + 488]):
        _, _, leaf_ib = struct.unpack_from("<QQQ", d, nbt_ib + i * 24)
        for j in range(d[leaf_ib + 488]):
            at = leaf_ib + j * 32
            if struct.unpack_from("<Q", d, at)[0] == nid:
                if bid_data is not None:
                    struct.pack_into("<Q", d, at + 8, bid_data)
                if bid_sub is not None:
                    struct.pack_into("<Q", d, at + 16, bid_sub)
                if new_nid is not None:
                    struct.pack_into("<Q", d, at, new_nid)
                return
    raise KeyError(nid)


def shared_btree_pages():
    """Ten index pages of the node B-tree, each with 20 entries that all name the next one: a walk that
    follows every entry visits the leaves 20^10 times."""
    d = seed()
    nbt_bid, nbt_ib, _, _ = roots(d)
    child_bid, child_ib = nbt_bid, nbt_ib
    for k in range(10):
        ib, bid = 0x8000 + k * PAGE, 0x9001 + k
        page(d, ib, NBT, bid, k + 2, [struct.pack("<QQQ", 0, child_bid, child_ib)] * 20, 24)
        child_bid, child_ib = bid, ib
    struct.pack_into("<QQ", d, 0xD8, child_bid, child_ib)
    return d


def data_tree_fanout():
    """The message store's data: an XXBLOCK whose 1021 entries name one XBLOCK whose 1021 entries name one
    block of 8176 bytes, 8.5 GB of data in a file of 50 KB."""
    d = seed()
    leaf, xblock, xxblock = 0x10000, 0x10002, 0x10006
    block(d, 0x8000, leaf, bytes(8176))
    block(d, 0xA000, xblock, struct.pack("<BBHI", 1, 1, 1021, 1021 * 8176) + struct.pack("<Q", leaf) * 1021)
    block(d, 0xC000, xxblock, struct.pack("<BBHI", 1, 2, 1021, 0xFFFFFFFF) + struct.pack("<Q", xblock) * 1021)
    add_bbt_entries(d, [(leaf, 0x8000, 8176), (xblock, 0xA000, 8176), (xxblock, 0xC000, 8176)])
    set_node(d, 0x21, bid_data=xxblock)
    return d


def hid(index):
    return index << 5


def shared_bth_records():
    """The message store's property context as a BTree-on-heap of eight index levels, each allocation
    holding 165 records that all name the next: reading it visits the one leaf record 165^8 times.
    The file is left unencrypted so that the heap is read as written."""
    d = seed()
    d[0x201] = 0
    records = 165
    allocs = [struct.pack("<BBBBI", 0xB5, 2, 6, 8, hid(2))]
    for level in range(8):
        allocs.append(struct.pack("<HI", 0x3001, hid(3 + level)) * records)
    allocs.append(struct.pack("<HHI", 0x3001, 0x0003, 7))
    body = bytearray(12)
    offsets = []
    for a in allocs:
        offsets.append(len(body))
        body += a
    offsets.append(len(body))
    hnpm = len(body)
    body += struct.pack("<HH", len(allocs), 0) + b"".join(struct.pack("<H", o) for o in offsets)
    struct.pack_into("<HBBI", body, 0, hnpm, 0xEC, 0xBC, hid(1))
    heap = 0x10000
    block(d, 0x8000, heap, bytes(body))
    add_bbt_entries(d, [(heap, 0x8000, len(body))])
    set_node(d, 0x21, bid_data=heap)
    return d


def shared_subnode_blocks():
    """A message node whose subnode tree is a chain of eight SLBLOCKs, each with 340 entries whose own
    subnode trees all name the next: the walk that counts subnode ids would follow 340^7 paths."""
    d = seed()
    first = 0x10002  # internal blocks (bit 1 set): stored as they are, never permutation-encoded
    chain = []
    for k in range(8):
        bid = first + 4 * k
        child = first + 4 * (k + 1) if k < 7 else 0
        data = struct.pack("<BBHI", 2, 0, 340, 0) + struct.pack("<QQQ", 0x100 + 0x20, 0, child) * 340
        ib = 0x8000 + k * 0x2000
        block(d, ib, bid, data)
        chain.append((bid, ib, len(data)))
    add_bbt_entries(d, chain)
    set_node(d, 0x8062, new_nid=0x200004, bid_sub=first)
    return d


def table_values_fanout():
    """The message store's data as a table context of 1635 rows whose one cell each names the same
    subnode of 64 KB: reading the table's values takes 100 MB from a file of 150 KB, and grows with the
    square of the file's size. The file is left unencrypted so that the heap is read as written."""
    d = seed()
    d[0x201] = 0
    rows_nid, value_nid = (1 << 5) | 0x1F, (2 << 5) | 0x1F
    heap, rows, xblock, sl = 0x10000, 0x10004, 0x10002, 0x10006
    leaves = [0x10008 + 4 * k for k in range(8)]
    # TCINFO: bType, cCols, rgib (4-byte end 4, 2-byte end 4, 1-byte end 4, row size 5), hidRowIndex,
    # hnidRows, hidIndex, then one column: a Unicode subject whose 4 bytes at offset 0 hold an HNID.
    tcinfo = struct.pack("<BBHHHHIII", 0x7C, 1, 4, 4, 4, 5, 0, rows_nid, 0) + struct.pack("<IHBB", 0x0037001F, 0, 4, 0)
    body = bytearray(12) + tcinfo
    body += struct.pack("<HHHH", 1, 0, 12, 12 + len(tcinfo))
    struct.pack_into("<HBBI", body, 0, 12 + len(tcinfo), 0xEC, 0x7C, hid(1))
    blocks = [(heap, 0x8000, bytes(body))]
    row = struct.pack("<IB", value_nid, 0x80)
    blocks.append((rows, 0xA000, row * (8176 // len(row))))
    for k, bid in enumerate(leaves):
        blocks.append((bid, 0xC000 + k * 0x2000, bytes([k]) * 8176))
    blocks.append((xblock, 0x1C000, struct.pack("<BBHI", 1, 1, len(leaves), 8176 * len(leaves)) +
                   b"".join(struct.pack("<Q", b) for b in leaves)))
    blocks.append((sl, 0x1E000, struct.pack("<BBHI", 2, 0, 2, 0) + struct.pack("<QQQ", rows_nid, rows, 0) +
                   struct.pack("<QQQ", value_nid, xblock, 0)))
    for bid, ib, data in blocks:
        block(d, ib, bid, data)
    add_bbt_entries(d, [(bid, ib, len(data)) for bid, ib, data in blocks])
    set_node(d, 0x21, bid_data=heap, bid_sub=sl)
    return d


FIXTURES = {
    "shared-btree-pages.pst": shared_btree_pages,
    "data-tree-fanout.pst": data_tree_fanout,
    "shared-bth-records.pst": shared_bth_records,
    "shared-subnode-blocks.pst": shared_subnode_blocks,
    "table-values-fanout.pst": table_values_fanout,
}

if __name__ == "__main__":
    for name, make in FIXTURES.items():
        (CORPUS / name).write_bytes(seal(make()))
        print(CORPUS / name)
