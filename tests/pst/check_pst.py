#!/usr/bin/env python3
# Structural check of a Unicode PST, written from [MS-PST] independently of our writer: header CRCs,
# B-tree pages (CRC, signature, key order), every block's trailer, data and subnode trees, and that the
# allocation maps mark exactly the space that pages and blocks take, and heaps and tables in the layout
# of Outlook's own files. Prints "OK" or the first faults.
import mmap, struct, sys, zlib

AMAP0, AMAPI = 0x4400, 496 * 8 * 64
# NDB_CRYPT_PERMUTE ([MS-PST] 5.1): stored byte -> plain byte of an external block.
DECODE = bytes.fromhex(
    '47f1b4e60b6a7248854e9eebe2f89453e0bba002e85a09abdbe3bac67cc310dd39059630f53760828cc9134a6b1df3fb'
    '8f2697ca911701c4322d6e3195ffd923d1005e79dc443b1a28c5615720903d83b943be67d2464276c06d5b7eb20f1629'
    '3ca903540dda5ddff6b7c762cd8d06d3695c86d614f7a56675acb1e94521700c879f74a4224c6fbf1f56aa2eb3783350'
    'b0a392bccf191ca763cb1e4d3e4b1b9b4fe7f0eead3ab55904ea40552551e57a893868527bfc27aed7bdfa07f4cc8e5f'
    'ef359c842b15d5773449b6120a7f7188fd9d18417d93d8582ccefe24afdeb836c8a180a69998a82f0e816573e4c2a28a'
    'd4e111d0088b2af2ed9a643fc16cf9ec')

def crc_fast(data):
    # zlib's CRC-32 inverts start and result; the PST CRC does neither.
    return (~zlib.crc32(data, 0xFFFFFFFF)) & 0xFFFFFFFF

def sig(ib, bid):
    x = (ib ^ bid) & 0xFFFFFFFF
    return ((x >> 16) ^ x) & 0xFFFF

def main(path):
    fh = open(path, 'rb')
    f = mmap.mmap(fh.fileno(), 0, access=mmap.ACCESS_READ)
    faults = []
    def fault(msg):
        faults.append(msg)
    if f[:4] != b'!BDN' or struct.unpack_from('<H', f, 10)[0] != 23:
        return ['not a Unicode PST']
    if struct.unpack_from('<I', f, 4)[0] != crc_fast(f[8:8 + 471]): fault('dwCRCPartial')
    if struct.unpack_from('<I', f, 0x20C)[0] != crc_fast(f[8:8 + 516]): fault('dwCRCFull')
    eof, amap_last, amap_free = struct.unpack_from('<QQQ', f, 0xB8)
    nbt_bid, nbt_ib, bbt_bid, bbt_ib = struct.unpack_from('<QQQQ', f, 0xD8)
    next_p, next_b = struct.unpack_from('<Q', f, 0x20)[0], struct.unpack_from('<Q', f, 0x204)[0]
    if eof != len(f): fault('ibFileEof %d != size %d' % (eof, len(f)))
    if (eof - AMAP0) % AMAPI: fault('file does not end at an AMap region end')
    spans = []  # (offset, size, what) of every page and block
    def take(ib, size, what):
        spans.append((ib, size, what))
    def page(ib, ptype, bid=None):
        p = f[ib:ib + 512]
        if p[496] != ptype or p[497] != ptype: fault('page type at %#x' % ib)
        if struct.unpack_from('<I', p, 500)[0] != crc_fast(p[:496]): fault('page CRC at %#x' % ib)
        pbid = struct.unpack_from('<Q', p, 504)[0]
        w = struct.unpack_from('<H', p, 498)[0]
        if ptype in (0x80, 0x81, 0x86):
            if w != sig(ib, pbid): fault('page signature at %#x' % ib)
            if pbid >= next_p: fault('page bid %#x not below bidNextP' % pbid)
        elif pbid != ib: fault('map page bid at %#x' % ib)
        if bid is not None and pbid != bid: fault('page bid mismatch at %#x' % ib)
        take(ib, 512, 'page %#x' % ib)
        return p
    # Map pages.
    nregions = (eof - AMAP0) // AMAPI
    if amap_last != AMAP0 + (nregions - 1) * AMAPI: fault('ibAMapLast')
    for k in range(nregions):
        a = AMAP0 + k * AMAPI
        page(a, 0x84)
        if k % 8 == 0: page(a + 512, 0x83)
        if k >= 128 and (k - 128) % 496 == 0: page(a + 1024, 0x82)
        if k >= 8192 and (k - 8192) % 31744 == 0: page(a + 1024, 0x85)
    page(0x4200, 0x86)
    # B-trees.
    def walk(ib, bid, ptype, cb_leaf, out, lo=None, level=None):
        p = page(ib, ptype, bid)
        cEnt, cEntMax, cbEnt, cLevel = p[488], p[489], p[490], p[491]
        if level is not None and cLevel != level: fault('B-tree level at %#x' % ib)
        prev = None
        for i in range(cEnt):
            e = p[i * cbEnt:(i + 1) * cbEnt]
            key = struct.unpack_from('<Q', e)[0]
            if prev is not None and key <= prev: fault('B-tree keys out of order at %#x' % ib)
            if i == 0 and lo is not None and key != lo: fault('B-tree first key mismatch at %#x' % ib)
            prev = key
            if cLevel == 0:
                if cbEnt != cb_leaf: fault('leaf entry size at %#x' % ib)
                out.append(e)
            else:
                k, cbid, cib = struct.unpack_from('<QQQ', e)
                walk(cib, cbid, ptype, cb_leaf, out, k, cLevel - 1)
    nodes, blocks = [], []
    walk(nbt_ib, nbt_bid, 0x81, 32, nodes)
    walk(bbt_ib, bbt_bid, 0x80, 24, blocks)
    bmap = {}
    for e in blocks:
        bid, ib, cb, cref = struct.unpack_from('<QQHH', e)
        size = (cb + 16 + 63) // 64 * 64
        if ib % 64: fault('block %#x not aligned' % bid)
        if (ib - AMAP0) // AMAPI != (ib + size - 1 - AMAP0) // AMAPI: fault('block %#x crosses an AMap region' % bid)
        t = f[ib + size - 16:ib + size]
        tcb, tsig, tcrc, tbid = struct.unpack('<HHIQ', t)
        if tcb != cb or tbid != bid: fault('block trailer of %#x' % bid)
        if tsig != sig(ib, bid): fault('block signature of %#x' % bid)
        if tcrc != crc_fast(f[ib:ib + cb]): fault('block CRC of %#x' % bid)
        if bid >= next_b: fault('block bid %#x not below bidNextB' % bid)
        take(ib, size, 'block %#x' % bid)
        bmap[bid] = (ib, cb)
    refs = {}
    def ref(bid, what):
        if bid == 0: return None
        if bid not in bmap: fault('%s: block %#x not in the block B-tree' % (what, bid)); return None
        refs[bid] = refs.get(bid, 0) + 1
        ib, cb = bmap[bid]
        return f[ib:ib + cb]
    def data_tree(bid, what):
        """Checks a node's data tree; returns the BIDs of its data blocks in order."""
        d = ref(bid, what)
        if d is None: return []
        if not (bid & 2): return [bid]
        btype, level, cent, total = struct.unpack_from('<BBHI', d)
        if btype != 1: fault('%s: internal block %#x is not an XBLOCK' % (what, bid)); return []
        size, leaves = 0, []
        for i in range(cent):
            child = struct.unpack_from('<Q', d, 8 + 8 * i)[0]
            if level == 2:
                cd = ref(child, what)
                if cd is None: continue
                _, l2, c2, t2 = struct.unpack_from('<BBHI', cd)
                if l2 != 1: fault('%s: XXBLOCK child not an XBLOCK' % what)
                size += t2
                for j in range(c2):
                    g = struct.unpack_from('<Q', cd, 8 + 8 * j)[0]
                    if ref(g, what) is not None: leaves.append(g)
            else:
                cd = ref(child, what)
                if cd is not None: size += len(cd); leaves.append(child)
        if level == 1 and size != total: fault('%s: XBLOCK total %d != %d' % (what, total, size))
        return leaves
    messages = []  # every message NID, top-level or embedded
    def sub_tree(bid, what):
        """Checks a subnode tree; returns {nid: (data block BIDs, subnodes)} of its entries."""
        d = ref(bid, what)
        if d is None: return {}
        btype, level, cent = struct.unpack_from('<BBH', d)
        if btype != 2: fault('%s: subnode block %#x has btype %d' % (what, bid, btype)); return {}
        prev, out = None, {}
        for i in range(cent):
            if level == 0:
                nid, bd, bs = struct.unpack_from('<QQQ', d, 8 + 24 * i)
                if nid & 0x1F == 0x04: messages.append(nid)
                out[nid & 0xFFFFFFFF] = (data_tree(bd, what + '/%#x' % nid), sub_tree(bs, what + '/%#x' % nid))
            else:
                nid, b = struct.unpack_from('<QQ', d, 8 + 16 * i)
                out.update(sub_tree(b, what))
            if prev is not None and nid <= prev: fault('%s: subnode ids out of order' % what)
            prev = nid
        return out
    # Heaps and tables laid out as Outlook lays them, which readers written against its files expect:
    # a property or table context's heap starts with a BTHHEADER (HID 0x20), the property context's
    # user root; a table's TCINFO names that header as its row index; every row matrix block but the
    # last is a whole 8176-byte block.
    def plain(bid):
        ib, cb = bmap[bid]
        d = f[ib:ib + cb]
        return d if bid & 2 or f[0x201] != 1 else d.translate(DECODE)
    def layout(blocks, subs, what):
        if blocks:
            heap_layout([plain(b) for b in blocks], subs, what)
        for nid, (sb, ss) in subs.items():
            layout(sb, ss, what + '/%#x' % nid)
    def heap_layout(data, subs, what):
        b0 = data[0]
        if len(b0) < 12 or b0[2] != 0xEC or b0[3] not in (0xBC, 0x7C): return
        def alloc(hid):
            k, i = hid >> 16, ((hid >> 5) & 0x7FF) - 1
            if hid & 0x1F or k >= len(data) or i < 0: return None
            b = data[k]
            pm = struct.unpack_from('<H', b)[0]
            if pm + 4 > len(b) or i >= struct.unpack_from('<H', b, pm)[0]: return None
            lo, hi = struct.unpack_from('<HH', b, pm + 4 + 2 * i)
            return b[lo:hi]
        first, root = alloc(0x20), struct.unpack_from('<I', b0, 4)[0]
        if first is None or len(first) != 8 or first[0] != 0xB5:
            fault('%s: the heap does not start with a BTHHEADER' % what); return
        if b0[3] == 0xBC:
            if root != 0x20: fault('%s: property context user root %#x, not its BTHHEADER' % (what, root))
            return
        info = alloc(root)
        if info is None or len(info) < 22 or info[0] != 0x7C: fault('%s: no TCINFO at the user root' % what); return
        row_size, hid_index, hnid_rows = struct.unpack_from('<H', info, 8)[0], *struct.unpack_from('<II', info, 10)
        if hid_index != 0x20: fault('%s: the row index is not the heap\'s first allocation' % what)
        if hnid_rows & 0x1F:
            rows = subs.get(hnid_rows)
            if rows is None: fault('%s: row matrix subnode %#x missing' % (what, hnid_rows)); return
            sizes = [bmap[b][1] for b in rows[0]]
            if any(cb != 8176 for cb in sizes[:-1]): fault('%s: row matrix blocks of %s bytes' % (what, sorted(set(sizes[:-1]))))
            if sizes and sizes[-1] % row_size: fault('%s: the last row matrix block holds part of a row' % what)
    for e in nodes:
        nid, bd, bs, parent = struct.unpack_from('<QQQI', e)
        if nid & 0x1F == 0x04: messages.append(nid)
        layout(data_tree(bd, 'node %#x' % nid), sub_tree(bs, 'node %#x' % nid), 'node %#x' % nid)
    for bid in bmap:
        if refs.get(bid, 0) != 1: fault('block %#x referenced %d times' % (bid, refs.get(bid, 0)))
    # Nothing overlaps, and the allocation maps set a bit exactly where a page or block lies.
    spans.sort()
    for (a, sa, wa), (b, sb, wb) in zip(spans, spans[1:]):
        if a + sa > b: fault('%s overlaps %s' % (wa, wb))
    bitmap = bytearray(len(f) // 64 // 8 + 1)
    for ib, size, _ in spans:
        lo, hi = ib // 64, (ib + size) // 64
        while lo < hi and lo % 8:
            bitmap[lo // 8] |= 0x80 >> (lo % 8); lo += 1
        full = (hi - lo) // 8
        bitmap[lo // 8:lo // 8 + full] = b'\xff' * full
        lo += full * 8
        while lo < hi:
            bitmap[lo // 8] |= 0x80 >> (lo % 8); lo += 1
    free = 0
    for k in range(nregions):
        a = AMAP0 + k * AMAPI
        want = bytes(bitmap[a // 512:a // 512 + 496])
        if f[a:a + 496] != want: fault('AMap at %#x differs from the space in use' % a)
        free += 496 * 8 - sum(bin(x).count('1') for x in want)
    if free * 64 != amap_free: fault('cbAMapFree %d != %d' % (amap_free, free * 64))
    # An embedded message's NID is looked up in the node B-tree by readers: a message NID, top-level or
    # in a subnode tree, is used once in the file.
    seen = set()
    for nid in messages:
        if nid in seen: fault('message node id %#x used twice' % nid)
        seen.add(nid)
    # The nodes [MS-PST] 2.7.1 lists for every PST: the four folders with their three tables each, the
    # spam search folder with its update queue, criteria and search contents table (as Outlook has them),
    # and the search gatherer descriptor.
    have = {struct.unpack_from('<Q', e)[0] for e in nodes}
    mandatory = [0x21, 0x61, 0x1E1, 0x201, 0x2A1, 0x60D, 0x60E, 0x60F, 0x610, 0x671, 0x692,
                 0x2223, 0x2226, 0x2227, 0x2230]
    for folder in (0x122, 0x8022, 0x8042, 0x8062):
        mandatory += [folder, folder + 0xB, folder + 0xC, folder + 0xD]
    for nid in mandatory:
        if nid not in have: fault('mandatory node %#x missing' % nid)
    nid_max = max([struct.unpack_from('<I', e)[0] >> 5 for e in nodes] + [n >> 5 for n in messages])
    for t in range(32):
        if struct.unpack_from('<I', f, 0x2C + 4 * t)[0] <= nid_max: fault('rgnid[%d] not above the NIDs used' % t)
    return faults

if __name__ == '__main__':
    faults = main(sys.argv[1])
    print('\n'.join(faults[:20]) if faults else 'OK')
    sys.exit(1 if faults else 0)
