#!/usr/bin/python3
"""Reads a PST with libpff's Python binding (pypff, an independent reader) and prints, for every item,
the facts that pffexport leaves out: categories, distribution-list members and the recurrence pattern,
decoded here from the raw [MS-OXOCAL] bytes. One line per fact: subject, a tab, the fact.

Named properties are recognised by their type and content, since the binding does not give their names:
a multi-valued Unicode property is the categories, multi-valued binaries of one-off entry ids are the
list members, a binary that opens with 0x3004 0x3004 is a recurrence pattern.

With --contacts (after the PST) also the contact properties of fixed tags that pffexport does not show:
birthday and anniversary (the stored UTC time), nickname, manager, children, the other address's street,
city and country.

recurrence() is also the pattern reader of msg_item_facts.py."""
import struct
import sys
from datetime import datetime, timedelta

FREQ = {0x200A: "DAILY", 0x200B: "WEEKLY", 0x200C: "MONTHLY", 0x200D: "YEARLY"}
DAYS = ["SU", "MO", "TU", "WE", "TH", "FR", "SA"]
ONE_OFF_UID = bytes([0x81, 0x2B, 0x1F, 0xA4, 0xBE, 0xA3, 0x10, 0x19, 0x9D, 0x6E, 0x00, 0xDD, 0x01, 0x0F, 0x54, 0x02])


def day(minutes):
    return (datetime(1601, 1, 1) + timedelta(minutes=minutes)).strftime("%Y%m%d")


def recurrence(data):
    freq, ptype = struct.unpack_from("<HH", data, 4)
    period = struct.unpack_from("<I", data, 14)[0]
    at = 22
    parts = ["FREQ=" + FREQ.get(freq, hex(freq))]
    if ptype == 0:
        interval = period // 1440
    elif freq == 0x200D:
        interval = period // 12
    else:
        interval = period
    parts.append("INTERVAL=%d" % interval)
    if ptype == 1:
        mask = struct.unpack_from("<I", data, at)[0]
        at += 4
        parts.append("BYDAY=" + ",".join(d for i, d in enumerate(DAYS) if mask & (1 << i)))
    elif ptype in (2, 4):
        parts.append("BYMONTHDAY=%d" % struct.unpack_from("<I", data, at)[0])
        at += 4
    elif ptype == 3:
        # MonthNth: the days and which of them in the month, 5 being the last; a yearly one's month is
        # the month its FirstDateTime falls in.
        mask, nth = struct.unpack_from("<II", data, at)
        at += 8
        days = [d for i, d in enumerate(DAYS) if mask & (1 << i)]
        place = -1 if nth == 5 else nth
        if len(days) == 1:
            parts.append("BYDAY=%d%s" % (place, days[0]))
        else:
            parts.append("BYDAY=%s;BYSETPOS=%d" % (",".join(days), place))
        if freq == 0x200D:
            first = struct.unpack_from("<I", data, 10)[0]
            parts.append("BYMONTH=%d" % (datetime(1601, 1, 1) + timedelta(minutes=first)).month)
    end_type, count = struct.unpack_from("<II", data, at)
    at += 12  # EndType, OccurrenceCount, FirstDOW
    deleted_count = struct.unpack_from("<I", data, at)[0]
    deleted = struct.unpack_from("<%dI" % deleted_count, data, at + 4)
    at += 4 + 4 * deleted_count
    modified_count = struct.unpack_from("<I", data, at)[0]
    at += 4 + 4 * modified_count
    start, end = struct.unpack_from("<II", data, at)
    if end_type == 0x2022:
        parts.append("COUNT=%d" % count)
    elif end_type == 0x2021:
        parts.append("UNTIL=" + day(end))
    parts.append("START=" + day(start))
    if deleted:
        parts.append("EXDATE=" + ",".join(day(d) for d in deleted))
    return ";".join(parts)


def utf16z(data, at):
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def multi(data):
    count = struct.unpack_from("<I", data, 0)[0]
    offsets = list(struct.unpack_from("<%dI" % count, data, 4)) + [len(data)]
    return [data[offsets[i]:offsets[i + 1]] for i in range(count)]


def member(entry):
    if entry[4:20] != ONE_OFF_UID:
        return "not a one-off entry id"
    name, at = utf16z(entry, 24)
    kind, at = utf16z(entry, at)
    address, _ = utf16z(entry, at)
    return "%s <%s> %s" % (name, address, kind)


CONTACT_TAGS = {0x3A42: "birthday", 0x3A41: "anniversary", 0x3A4F: "nickname", 0x3A4E: "manager",
                0x3A58: "children", 0x3A63: "other street", 0x3A5F: "other city", 0x3A60: "other country"}


def contact_fact(tag, kind, data):
    if kind == 0x0040:
        ticks = struct.unpack_from("<Q", data)[0]
        value = (datetime(1601, 1, 1) + timedelta(microseconds=ticks // 10)).strftime("%Y-%m-%d %H:%M")
    elif kind == 0x101F:
        value = ",".join(v.decode("utf-16-le") for v in multi(data))
    else:
        value = data.decode("utf-16-le").rstrip("\0")
    return "%s=%s" % (CONTACT_TAGS[tag], value)


def facts(message):
    out = []
    rs = message.get_record_set(0)
    members_seen = False
    for j in range(rs.get_number_of_entries()):
        e = rs.get_entry(j)
        kind, data = e.get_value_type(), e.get_data() or b""
        if CONTACTS and e.get_entry_type() in CONTACT_TAGS:
            out.append(contact_fact(e.get_entry_type(), kind, data))
        if e.get_entry_type() < 0x8000:
            continue
        if kind == 0x101F:
            out.append("categories=" + ",".join(v.decode("utf-16-le") for v in multi(data)))
        elif kind == 0x1102 and not members_seen:
            # The members and the one-off members hold the same entry ids; one is enough.
            members_seen = True
            out.extend("member=" + member(v) for v in multi(data))
        elif kind == 0x0102 and data[:4] == b"\x04\x30\x04\x30":
            out.append("recurrence=" + recurrence(data))
    return out


def walk(folder):
    for i in range(folder.get_number_of_sub_folders()):
        walk(folder.get_sub_folder(i))
    for i in range(folder.get_number_of_sub_messages()):
        message = folder.get_sub_message(i)
        for fact in facts(message):
            print("%s\t%s" % (message.get_subject(), fact))


CONTACTS = "--contacts" in sys.argv[2:]

if __name__ == "__main__":
    import pypff

    pst = pypff.file()
    pst.open(sys.argv[1])
    walk(pst.get_root_folder())
