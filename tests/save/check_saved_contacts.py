#!/usr/bin/python3
"""Checks the contacts and distribution lists of a save with readers that are not ours.

Usage: check_saved_contacts.py MANIFEST KIND OUTPUT

MANIFEST is the JSON list of check_saved_mail.py; its address-book entries are
{"folder": "Personal Address Book", "contacts": [{"name": ..., "emails": [...]}],
 "lists": [{"name": ..., "members": [address, ...]}]}. KIND is pst or msg (other kinds write no
contacts, and nothing is checked); OUTPUT the PST file or the output folder. A PST is read with libpff's
Python binding (pypff), MSG files with olefile. Every expected contact and list must be found exactly
once in its folder: a contact as an IPM.Contact item with its name and its e-mail addresses, a list as an
IPM.DistList item with its name and its members' addresses. Prints one line per mismatch and
"saved: N" (the contacts and lists found) at the end; exits 1 on any mismatch.

Named properties are not looked up by name (the binding does not give their names): a contact's
addresses are those of the one-off entry ids among its binary properties, a list's members those of its
multi-valued binary property of one-off entry ids.
"""

import json
import os
import struct
import sys
from collections import defaultdict

ONE_OFF_UID = bytes([0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02])
SUBJECT, CLASS, DISPLAY = 0x0037, 0x001A, 0x3001


def utf16z(data, at):
    end = at
    while end + 1 < len(data) and data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le", errors="replace"), end + 2


def one_off_address(entry):
    """The address of a one-off entry id, or None for any other binary."""
    if len(entry) < 26 or entry[4:20] != ONE_OFF_UID:
        return None
    _, at = utf16z(entry, 24)
    _, at = utf16z(entry, at)
    address, _ = utf16z(entry, at)
    return address


def multi(data):
    count = struct.unpack_from("<I", data, 0)[0]
    offsets = list(struct.unpack_from("<%dI" % count, data, 4)) + [len(data)]
    return [data[offsets[i]:offsets[i + 1]] for i in range(count)]


def item_facts(props):
    """props: (tag id, value type, bytes) of one item. Its class, name, addresses and members."""
    facts = {"class": "", "name": "", "emails": set(), "members": []}
    members_seen = False
    for pid, kind, data in props:
        data = data or b""
        if kind == 0x001F and pid in (CLASS, SUBJECT, DISPLAY):
            text = data.decode("utf-16-le", errors="replace").rstrip("\0")
            key = {CLASS: "class", SUBJECT: "subject", DISPLAY: "display"}[pid]
            facts[key] = text
        elif kind == 0x0102 and pid >= 0x8000:
            address = one_off_address(data)
            if address:
                facts["emails"].add(address)
        elif kind == 0x1102 and pid >= 0x8000 and not members_seen:
            # The members and the one-off members hold the same entry ids; one is enough.
            members_seen = True
            facts["members"] = [one_off_address(v) or "" for v in multi(data)]
    facts["name"] = facts.get("subject") or facts.get("display") or ""
    return facts


def pst_items(path):
    import pypff

    found = defaultdict(list)

    def walk(folder, names):
        for i in range(folder.get_number_of_sub_folders()):
            sub = folder.get_sub_folder(i)
            walk(sub, names + [sub.get_name() or ""])
        for i in range(folder.get_number_of_sub_messages()):
            message = folder.get_sub_message(i)
            rs = message.get_record_set(0)
            props = []
            for j in range(rs.get_number_of_entries()):
                e = rs.get_entry(j)
                props.append((e.get_entry_type(), e.get_value_type(), e.get_data()))
            found["/".join(names)].append(item_facts(props))

    pst = pypff.file()
    pst.open(path)
    walk(pst.get_root_folder(), [])
    # The store's top folder holds the saved tree; folder names are matched below it.
    return {k.split("/", 1)[1] if "/" in k else k: v for k, v in found.items()}


def msg_items(root):
    import olefile

    found = defaultdict(list)
    for dirpath, _, files in os.walk(root):
        for name in files:
            if not name.lower().endswith(".msg"):
                continue
            ole = olefile.OleFileIO(os.path.join(dirpath, name))
            props = []
            for entry in ole.listdir():
                if len(entry) != 1 or not entry[0].startswith("__substg1.0_") or "-" in entry[0]:
                    continue
                tag = int(entry[0][12:20], 16)
                if tag & 0xFFFF == 0x1102:
                    continue  # the lengths of a multi-valued binary; its values follow
                props.append((tag >> 16, tag & 0xFFFF, ole.openstream(entry).read()))
            # Multi-valued binaries are stored one stream per value: joined into the list form here.
            values = defaultdict(dict)
            for entry in ole.listdir():
                if len(entry) == 1 and entry[0].startswith("__substg1.0_") and "-" in entry[0]:
                    tag = int(entry[0][12:20], 16)
                    if tag & 0xFFFF == 0x1102:
                        values[tag >> 16][int(entry[0].split("-")[1], 16)] = ole.openstream(entry).read()
            for pid, parts in values.items():
                blobs = [parts[k] for k in sorted(parts)]
                header = struct.pack("<I", len(blobs))
                offset = 4 + 4 * len(blobs)
                offsets = []
                for b in blobs:
                    offsets.append(offset)
                    offset += len(b)
                props.append((pid, 0x1102, header + struct.pack("<%dI" % len(blobs), *offsets) + b"".join(blobs)))
            ole.close()
            found[os.path.relpath(dirpath, root).replace(os.sep, "/")].append(item_facts(props))
    return found


def main():
    manifest_path, kind, output = sys.argv[1:4]
    with open(manifest_path) as f:
        books = [e for e in json.load(f) if "contacts" in e]
    if kind not in ("pst", "msg") or not books:
        print("saved: 0")
        return 0
    items = pst_items(output) if kind == "pst" else msg_items(output)
    problems = []
    saved = 0
    for book in books:
        folder = book["folder"]
        pool = list(items.get(folder, []))

        def take(cls, name, test):
            for i, item in enumerate(pool):
                if item["class"] == cls and item["name"] == name and test(item):
                    return pool.pop(i)
            return None

        for contact in book["contacts"]:
            if take("IPM.Contact", contact["name"], lambda it: set(contact["emails"]) <= it["emails"]) is None:
                problems.append("%s: contact not found: %s" % (folder, json.dumps(contact, ensure_ascii=False)))
            else:
                saved += 1
        for lst in book["lists"]:
            if take("IPM.DistList", lst["name"], lambda it: it["members"] == lst["members"]) is None:
                problems.append("%s: list not found: %s" % (folder, json.dumps(lst, ensure_ascii=False)))
            else:
                saved += 1
        for item in pool:
            if item["class"] in ("IPM.Contact", "IPM.DistList"):
                problems.append("%s: unexpected or duplicate: %s %s" % (folder, item["class"], item["name"]))
    for p in problems:
        print(p)
    print("saved: %d" % saved)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
