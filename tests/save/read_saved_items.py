#!/usr/bin/python3
"""Reads what a save wrote with readers that are not ours and prints one line per item, tab-separated
facts, in file order:

  file=REL  subject=TEXT  attachments=N  names=NAME|NAME...  members=N

  eml  every .eml under the folder, read by Python's email package (attachments: the parts that are not
       the message's bodies, names: their file names)
  msg  every .msg under the folder, read by olefile: PR_SUBJECT, the attachment storages and their long
       file names (PR_ATTACH_LONG_FILENAME), and for a distribution list the entries of
       PidLidDistributionListMembers (PSETID_Address 0x8055), found through the file's own name map
  pst  every message of the PST FOLDER/Outlook.pst, read by pypff, its file the folder path and subject

Text is printed as UTF-8, U+FFFD where it stands in the item; a NUL is printed as "\\0".

Usage: read_saved_items.py eml|msg|pst FOLDER
"""
import email
import email.policy
import os
import struct
import sys
import uuid

PSETID_ADDRESS = uuid.UUID("00062004-0000-0000-C000-000000000046")


def shown(text):
    return text.replace("\0", "\\0").replace("\t", " ").replace("\n", " ")


def eml_facts(path):
    with open(path, "rb") as f:
        message = email.message_from_binary_file(f, policy=email.policy.default)
    names = []
    count = 0
    for part in message.iter_attachments():
        count += 1
        names.append(part.get_filename() or "")
    return str(message.get("subject", "") or ""), count, names, None


def msg_facts(path):
    import olefile

    def text(ole, stream):
        return ole.openstream(stream).read().decode("utf-16-le", errors="replace") if ole.exists(stream) else ""

    with olefile.OleFileIO(path) as ole:
        subject = text(ole, "__substg1.0_0037001F")
        storages = sorted({e[0] for e in ole.listdir(streams=True, storages=True)
                           if e[0].startswith("__attach_version1.0_#")})
        names = [text(ole, s + "/__substg1.0_3707001F") for s in storages]
        members = None
        root = "__nameid_version1.0/"
        if ole.exists(root + "__substg1.0_00030102"):
            guids = ole.openstream(root + "__substg1.0_00020102").read()
            entries = ole.openstream(root + "__substg1.0_00030102").read()
            for at in range(0, len(entries) - 7, 8):
                ident, info = struct.unpack_from("<II", entries, at)
                kind, guid_index, index = info & 1, (info >> 1) & 0x7FFF, info >> 16
                if kind or guid_index < 3:
                    continue
                guid = uuid.UUID(bytes_le=guids[(guid_index - 3) * 16:(guid_index - 2) * 16])
                stream = "__substg1.0_%04X1102" % (0x8000 + index)
                if guid == PSETID_ADDRESS and ident == 0x8055 and ole.exists(stream):
                    members = len(ole.openstream(stream).read()) // 8
    return subject, len(storages), names, members


def pst_lines(folder):
    import pypff

    def names(message):
        out = []
        for attachment in message.attachments:
            for record_set in attachment.record_sets:
                for entry in record_set.entries:
                    if entry.entry_type == 0x3707 and len(out) < 3:
                        out.append(entry.data_as_string or "")
        return out

    def walk(pst_folder, path):
        for message in pst_folder.sub_messages:
            subject = message.subject or ""
            count = message.number_of_attachments
            yield ["file=" + path + "/" + shown(subject), "subject=" + shown(subject), "attachments=%d" % count,
                   "names=" + "|".join(shown(n) for n in (names(message) if count <= 3 else []))]
        for sub in pst_folder.sub_folders:
            yield from walk(sub, path + "/" + (sub.name or ""))

    pst = pypff.file()
    pst.open(os.path.join(folder, "Outlook.pst"))
    yield from walk(pst.get_root_folder(), "")
    pst.close()


def main():
    kind, folder = sys.argv[1], sys.argv[2]
    if kind == "pst":
        for line in pst_lines(folder):
            sys.stdout.buffer.write(("\t".join(line) + "\n").encode("utf-8"))
        return
    read = eml_facts if kind == "eml" else msg_facts
    for dirpath, _, files in sorted(os.walk(folder)):
        for name in sorted(files):
            if not name.endswith("." + kind):
                continue
            path = os.path.join(dirpath, name)
            subject, count, names, members = read(path)
            line = ["file=" + os.path.relpath(path, folder), "subject=" + shown(subject),
                    "attachments=%d" % count, "names=" + "|".join(shown(n) for n in names[:3])]
            if members is not None:
                line.append("members=%d" % members)
            sys.stdout.buffer.write(("\t".join(line) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main()
