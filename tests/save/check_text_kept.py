#!/usr/bin/env python3
"""Reads saved mail back with readers that are not ours and checks that given words are in its text.

    check_text_kept.py KIND OUTPUT WORD...

KIND is eml, msg, rtf, html, pdf or pst; OUTPUT the output folder (or the .pst file). The text of every
saved item, headers and bodies, is gathered by Python's email package (eml), msgconvert (msg), unrtf
(rtf), the file itself (html), pdftotext (pdf), and for a PST by readpst and by pffexport, each on its
own: a word must be in what each reader gives. Prints the words missing and exits 1 when any is.
"""
import email
import email.policy
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import msgconvert_many  # noqa: E402


def files(root, ext):
    for base, _, names in os.walk(root):
        for name in sorted(names):
            if name.lower().endswith(ext):
                yield os.path.join(base, name)


def mail_text(data):
    """Every header (decoded) and every text part of a message's bytes."""
    msg = email.message_from_bytes(data, policy=email.policy.default)
    out = []
    for part in msg.walk():
        for name, value in part.items():
            out.append("%s: %s" % (name, value))
        # A multipart whose boundary never occurs is all text, which Python keeps as its payload.
        if part.get_content_maintype() == "multipart" and isinstance(part.get_payload(), str):
            out.append(part.get_payload())
        if part.get_content_maintype() == "text":
            try:
                out.append(part.get_content())
            except (LookupError, ValueError):
                out.append(part.get_payload(decode=True).decode("utf-8", "replace"))
    return "\n".join(out)


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True).stdout


def texts(kind, output):
    """(reader, text) pairs: one per reader of the kind."""
    if kind == "eml":
        return [("email", "\n".join(mail_text(open(p, "rb").read()) for p in files(output, ".eml")))]
    if kind == "html":
        return [("file", "\n".join(open(p, encoding="utf-8").read() for p in files(output, ".html")))]
    if kind == "rtf":
        return [("unrtf", "\n".join(run(["unrtf", "--text", p]).decode("utf-8", "replace")
                                    for p in files(output, ".rtf")))]
    if kind == "pdf":
        return [("pdftotext", "\n".join(run(["pdftotext", p, "-"]).decode("utf-8", "replace")
                                        for p in files(output, ".pdf")))]
    with tempfile.TemporaryDirectory() as tmp:
        if kind == "msg":
            parts = []
            for _, r in msgconvert_many.convert(files(output, ".msg")):
                r.check_returncode()
                parts.append(mail_text(r.stdout))
            return [("msgconvert", "\n".join(parts))]
        run(["readpst", "-q", "-e", "-o", tmp, output])
        readpst = "\n".join(mail_text(open(p, "rb").read()) for p in files(tmp, ""))
        run(["pffexport", "-q", "-m", "all", "-t", os.path.join(tmp, "pff"), output])
        pff = "\n".join(open(p, encoding="utf-8", errors="replace").read()
                        for p in files(tmp + "/pff.export", ".txt"))
        return [("readpst", readpst), ("pffexport", pff)]


def main():
    kind, output, words = sys.argv[1], sys.argv[2], sys.argv[3:]
    missing = 0
    for reader, text in texts(kind, output):
        if "\0" in text and kind != "eml":  # an EML file is the mail's own bytes, NULs and all
            print("%s: a NUL character in the text" % reader)
            missing += 1
        for word in words:
            if word not in text:
                print("%s: missing %s" % (reader, word))
                missing += 1
    print("checked %d words" % len(words))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
