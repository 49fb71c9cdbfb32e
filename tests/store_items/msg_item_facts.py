#!/usr/bin/python3
"""Reads every .msg file under a folder with olefile and msgconvert (readers that are not ours) and prints
the facts of each item that a calendar or task save must keep, one line per fact: subject, a tab, the
fact.

  file=FOLDER/NAME.msg        where the item is, relative to the folder given
  class=IPM.Appointment       PR_MESSAGE_CLASS
  start=, end=                PSETID_Appointment 0x820D, 0x820E (UTC, YYYYMMDDTHHMMSSZ)
  allday=yes                  PSETID_Appointment 0x8215 set
  location=                   PSETID_Appointment 0x8208
  reminder=MINUTES            PSETID_Common 0x8503 set, with 0x8501
  recurrence=RULE             the [MS-OXOCAL] pattern of any named binary that opens with 0x3004 0x3004,
                              read by pst_item_facts.recurrence
  status=, percent=, taskstart=, due=, complete=yes
                              PSETID_Task 0x8101, 0x8102, 0x8104, 0x8105, 0x811C
  importance=                 PR_IMPORTANCE
  body=                       PR_BODY, white space collapsed
  attachment=NAME (N bytes)   each attachment's long file name and data size
  msgconvert=SUBJECT          the Subject msgconvert gives the item; "msgconvert failed: ..." when it
                              cannot convert the file

Named properties are found through the file's own name map (__nameid_version1.0, [MS-OXMSG] 2.2.3).

Usage: msg_item_facts.py FOLDER
"""
import email
import email.policy
import os
import struct
import sys
import uuid
from datetime import datetime, timedelta

import olefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import msgconvert_many  # noqa: E402
from pst_item_facts import recurrence  # noqa: E402

PSETID_APPOINTMENT = uuid.UUID("00062002-0000-0000-C000-000000000046")
PSETID_TASK = uuid.UUID("00062003-0000-0000-C000-000000000046")
PSETID_COMMON = uuid.UUID("00062008-0000-0000-C000-000000000046")
PS_MAPI = uuid.UUID("00020328-0000-0000-C000-000000000046")
PS_PUBLIC_STRINGS = uuid.UUID("00020329-0000-0000-C000-000000000046")


def name_map(ole):
    """Property id (0x8000 and up) -> (property set, numeric id or name)."""
    root = "__nameid_version1.0/"
    if not ole.exists(root + "__substg1.0_00030102"):
        return {}
    guids = ole.openstream(root + "__substg1.0_00020102").read()
    entries = ole.openstream(root + "__substg1.0_00030102").read()
    strings = ole.openstream(root + "__substg1.0_00040102").read()
    names = {}
    for at in range(0, len(entries) - 7, 8):
        ident, info = struct.unpack_from("<II", entries, at)
        kind, guid_index, index = info & 1, (info >> 1) & 0x7FFF, info >> 16
        if guid_index == 1:
            guid = PS_MAPI
        elif guid_index == 2:
            guid = PS_PUBLIC_STRINGS
        else:
            guid = uuid.UUID(bytes_le=guids[(guid_index - 3) * 16:(guid_index - 2) * 16])
        if kind:
            length = struct.unpack_from("<I", strings, ident)[0]
            ident = strings[ident + 4:ident + 4 + length].decode("utf-16-le")
        names[0x8000 + index] = (guid, ident)
    return names


def properties(ole, storage="", header=32):
    """(property id, type) -> raw value: fixed-size values from the property stream, the others from
    their own streams."""
    prefix = storage + "/" if storage else ""
    props = {}
    data = ole.openstream(prefix + "__properties_version1.0").read()
    for at in range(header, len(data) - 15, 16):
        tag = struct.unpack_from("<I", data, at)[0]
        props[(tag >> 16, tag & 0xFFFF)] = data[at + 8:at + 16]
    for entry in ole.listdir():
        if len(entry) == (2 if storage else 1) and (not storage or entry[0] == storage):
            name = entry[-1]
            if name.startswith("__substg1.0_") and "-" not in name:
                tag = int(name[12:20], 16)
                props[(tag >> 16, tag & 0xFFFF)] = ole.openstream(prefix + name).read()
    return props


def utc(value):
    ticks = struct.unpack_from("<Q", value)[0]
    return (datetime(1601, 1, 1) + timedelta(microseconds=ticks // 10)).strftime("%Y%m%dT%H%M%SZ")


def text(value):
    return value.decode("utf-16-le", errors="replace").rstrip("\0")


def msgconvert_subject(r):
    if r.returncode != 0:
        return "msgconvert failed: " + r.stderr.decode(errors="replace").strip()[:200]
    message = email.message_from_bytes(r.stdout, policy=email.policy.default)
    return str(message.get("subject", "") or "")


def item_facts(path, relative, converted):
    with olefile.OleFileIO(path) as ole:
        props = properties(ole)
        names = name_map(ole)
        named = {}
        for (pid, kind), value in props.items():
            if pid in names:
                named[names[pid]] = (kind, value)

        def get(guid, lid, kind):
            found = named.get((guid, lid))
            return found[1] if found and found[0] == kind else None

        def times(guid, keys):
            for key, lid in keys:
                value = get(guid, lid, 0x0040)
                if value is not None:
                    facts.append("%s=%s" % (key, utc(value)))

        facts = ["file=" + relative, "class=" + text(props.get((0x001A, 0x001F), b""))]
        times(PSETID_APPOINTMENT, (("start", 0x820D), ("end", 0x820E)))
        allday = get(PSETID_APPOINTMENT, 0x8215, 0x000B)
        if allday is not None and allday[0]:
            facts.append("allday=yes")
        location = get(PSETID_APPOINTMENT, 0x8208, 0x001F)
        if location:
            facts.append("location=" + text(location))
        reminder = get(PSETID_COMMON, 0x8503, 0x000B)
        if reminder is not None and reminder[0]:
            delta = get(PSETID_COMMON, 0x8501, 0x0003)
            facts.append("reminder=%d" % (struct.unpack_from("<i", delta)[0] if delta else 0))
        for (guid, lid), (kind, value) in sorted(named.items(), key=lambda n: str(n[0])):
            if kind == 0x0102 and value[:4] == b"\x04\x30\x04\x30":
                facts.append("recurrence=" + recurrence(value))
        status = get(PSETID_TASK, 0x8101, 0x0003)
        if status is not None:
            facts.append("status=%d" % struct.unpack_from("<i", status)[0])
        percent = get(PSETID_TASK, 0x8102, 0x0005)
        if percent is not None:
            facts.append("percent=%g" % struct.unpack_from("<d", percent)[0])
        times(PSETID_TASK, (("taskstart", 0x8104), ("due", 0x8105)))
        complete = get(PSETID_TASK, 0x811C, 0x000B)
        if complete is not None and complete[0]:
            facts.append("complete=yes")
        importance = props.get((0x0017, 0x0003))
        if importance is not None:
            facts.append("importance=%d" % struct.unpack_from("<i", importance)[0])
        body = props.get((0x1000, 0x001F))
        if body:
            facts.append("body=" + " ".join(text(body).split()))
        for entry in sorted(ole.listdir(streams=False, storages=True)):
            if len(entry) == 1 and entry[0].startswith("__attach_version1.0_"):
                attachment = properties(ole, entry[0], 8)
                name = text(attachment.get((0x3707, 0x001F)) or attachment.get((0x3704, 0x001F)) or b"")
                data = attachment.get((0x3701, 0x0102)) or b""
                facts.append("attachment=%s (%d bytes)" % (name, len(data)))
        subject = text(props.get((0x0037, 0x001F), b""))
    facts.append("msgconvert=" + msgconvert_subject(converted))
    return subject, facts


def main():
    root = sys.argv[1]
    paths = [os.path.join(dirpath, name) for dirpath, _, files in sorted(os.walk(root))
             for name in sorted(files) if name.lower().endswith(".msg")]
    for path, converted in msgconvert_many.convert(paths):
        subject, facts = item_facts(path, os.path.relpath(path, root).replace(os.sep, "/"), converted)
        for fact in facts:
            print("%s\t%s" % (subject, fact))


if __name__ == "__main__":
    main()
