#!/usr/bin/env python3
"""Prints the Subject of every .eml file below a folder, one a line, as Python's email package decodes
it: the tests' reader of a save's EML output that is not ours."""
import email
import email.policy
import pathlib
import sys

for path in sorted(pathlib.Path(sys.argv[1]).rglob("*.eml")):
    message = email.message_from_bytes(path.read_bytes(), policy=email.policy.default)
    print(str(message.get("subject", "")).replace("\n", " "))
