#!/usr/bin/env python3
"""Checks that saved mail holds the attachment files of partial Apple Mail messages.

Usage: check_partial_emlx.py KIND OUTPUT ATTACHMENTS...

KIND is eml or msg; OUTPUT the output folder; each ATTACHMENTS folder is one message's
"Attachments/<id>" tree. Every saved file is read with Python's email package (a .msg file after
msgconvert); every file of every ATTACHMENTS tree must be, byte for byte, the decoded content of some
part of some saved message. Prints one line per missing file and "found: N"; exits 1 when any is missing.
"""

import email
import email.policy
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import msgconvert_many  # noqa: E402


def saved_messages(kind, output):
    msgs = []
    for dirpath, _, files in os.walk(output):
        for name in files:
            path = os.path.join(dirpath, name)
            if kind == "eml" and name.endswith(".eml"):
                with open(path, "rb") as f:
                    yield f.read()
            elif kind == "msg" and name.endswith(".msg"):
                msgs.append(path)
    for _, r in msgconvert_many.convert(msgs):
        r.check_returncode()
        yield r.stdout


def main():
    kind, output = sys.argv[1:3]
    payloads = set()
    for data in saved_messages(kind, output):
        msg = email.message_from_bytes(data, policy=email.policy.default)
        for part in msg.walk():
            if not part.is_multipart():
                payloads.add(part.get_payload(decode=True) or b"")
    missing = found = 0
    for tree in sys.argv[3:]:
        for dirpath, _, files in os.walk(tree):
            for name in files:
                with open(os.path.join(dirpath, name), "rb") as f:
                    if f.read() in payloads:
                        found += 1
                    else:
                        missing += 1
                        print("missing: %s" % os.path.join(dirpath, name))
    print("found: %d" % found)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
