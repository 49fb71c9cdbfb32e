#!/usr/bin/env python3
"""Prints the Subject of every .eml file below a folder, one a line, as Python's email package decodes
it: the tests' reader of a save's EML output that is not ours."""
import email
import email.policy
import os
import pathlib
import sys

# Folders are entered relative to the one above, so that a folder whose whole path is past the system's
# limit is read as well.
found = []
for folder, _folders, files, folder_fd in os.fwalk(sys.argv[1]):
    for name in files:
        if name.endswith(".eml"):
            with os.fdopen(os.open(name, os.O_RDONLY, dir_fd=folder_fd), "rb") as file:
                found.append((pathlib.PurePath(folder, name), file.read()))
for _path, data in sorted(found, key=lambda item: item[0]):
    message = email.message_from_bytes(data, policy=email.policy.default)
    print(str(message.get("subject", "")).replace("\n", " "))
