#!/usr/bin/env python3
"""Checks a save against its input with readers that are not ours.

Usage: check_saved_mail.py MANIFEST KIND OUTPUT

MANIFEST is a JSON list of the folders that were saved: {"folder": "Inbox/Work", "mbox": path,
"label": Gmail label or ""} ("whole": true for a folder that holds its whole mbox beside the label
folders, "rest": true for one that holds what no label folder does), or {"folder": ..., "files": [paths]} for a folder whose messages are files of
their own (an Apple Mail ".emlx" file is unwrapped: byte count line, message, property list), and, for a
PST, the calendar and task folders: {"folder": "Home", "items": "appointment" or "task", "subjects":
[...]}, each subject to be found once in that folder (in a PST, appointments in readpst's iCalendar files,
tasks, which readpst leaves out, through libpff's Python binding). The expected messages of each folder are read
from its mbox, split at its separator lines (split_mbox) and parsed with Python's email package (a label
folder keeps the messages whose X-Gmail-Labels hold the label), or from its files. For MSG files the calendar and task folders are
checked the same way, each .msg file of theirs read with olefile (its class and subject) and converted by
msgconvert. KIND is eml,
msg, rtf, html, pdf or pst; OUTPUT the output folder (or, for pst, the PST file). The output is read back
with Python's email package, unrtf or pdftotext; an MSG or PST item by its MAPI properties, read with
olefile or pypff (libpff), while msgconvert and readpst (and pst-extractor, which must read as many items
as readpst) must read every item too. Every expected message must be found exactly once in its folder with
its subject, sender, date, body text and attachment names (every named part a reader shows as an
attachment, an attachment of no bytes too), as far as the format carries them. Every message
of every mbox the manifest names must also come out in some folder (found by its Message-ID or its
content): a message that no folder expects, such as Takeout mail whose labels make no folder, is lost all
the same when it is nowhere. An input that is no regular file (a FIFO, a socket, a device) is not
opened but named as not read, and fails the check: nothing it holds can be compared. Prints one line per mismatch and "saved: N" at the end; exits 1 on any
mismatch. Matching takes time linear in the number of messages. Address books in the manifest
({"folder", "contacts", "lists"}) are checked by check_saved_contacts.py (pypff for a PST, olefile for MSG
files), and their contacts and lists found count in the total.
"""

import email
import email.policy
import html.parser
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
from collections import Counter, defaultdict

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import msgconvert_many  # noqa: E402

UNSAFE = '\\/:?*"<>|,\r\n\t'
EXTRACTOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pst", "extractor", "summarize.js")


def safe_name(text):
    out = "".join("_" if c in UNSAFE or ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)
    return "_" if out and set(out) == {"."} else out


def words(text, count=6):
    """The first words of a text, for a body check that survives wrapping and markup."""
    return re.findall(r"\w+", text or "")[:count]


def body_text(msg, preference=("plain", "html")):
    part = msg.get_body(preferencelist=preference)
    if part is None:
        return ""
    try:
        text = part.get_content()
    except (LookupError, ValueError):  # a charset Python does not know: its bytes as Latin-1
        text = part.get_payload(decode=True).decode("latin-1")
    if part.get_content_type() == "text/html":
        text = strip_html(text)
    return text


def attachment_parts(msg):
    """Every part a mail reader shows as an attachment, with its file name: each named leaf, at any depth
    (the images of a multipart/related body too; a message/* part is a leaf, not opened), but the body
    text; a message of one part that is no text is its own attachment. Parts without a name get one made
    up by each writer and are left out. The body is the first text/plain or text/html part in document
    order that is not an attachment nor a part of a multipart/related after its root; a part of the other
    of the two types is a body too when it lies in the same multipart/alternative: an HTML part beside the
    plain text of a multipart/mixed is a part of its own."""
    leaves = []  # (part, nearest multipart/alternative, after the root of a multipart/related)

    def collect(part, alternative, related_tail):
        if part.get_content_maintype() == "multipart" and isinstance(part.get_payload(), list):
            if part.get_content_type() == "multipart/alternative":
                alternative = part
            related = part.get_content_type() == "multipart/related"
            for i, sub in enumerate(part.get_payload()):
                collect(sub, alternative, related_tail or (related and i > 0))
            return
        leaves.append((part, alternative, related_tail))

    collect(msg, None, False)
    first = second = None
    for part, alternative, related_tail in leaves:
        kind = part.get_content_type()
        if related_tail or part.is_attachment() or kind not in ("text/plain", "text/html"):
            continue
        if first is None:
            first = (part, alternative, kind)
        elif second is None and kind != first[2] and alternative is not None and alternative is first[1]:
            second = part
    bodies = [b for b in (first and first[0], second) if b is not None]
    named = []
    for part, _, _ in leaves:
        if any(part is b for b in bodies):
            continue
        if part is msg and part.get_content_maintype() == "text" and not part.is_attachment():
            continue
        try:
            name = part.get_filename()
        except Exception:
            name = None
        if name:
            named.append((part, name))
    return named


def attachment_names(msg):
    return sorted(name for _, name in attachment_parts(msg))


BESIDE_UNSAFE = '\\/:?*"<>|\r\n\t'


def beside_name(part):
    """The file name an RTF, HTML or PDF save gives an attachment beside its document: the name it was
    sent under without a sender's path, made safe (commas kept); an attached message as an .eml file."""
    name = re.split(r"[/\\]", part.get_filename() or "")[-1]
    if part.get_content_maintype() == "message":
        name = os.path.splitext(name)[0] + ".eml"
    name = "".join("_" if c in BESIDE_UNSAFE or ord(c) < 0x20 or ord(c) == 0x7F else c for c in name)
    return "_" if name and set(name) == {"."} else name


def beside_names(msg, html_document):
    """The names of the attachments an RTF, HTML or PDF save keeps beside the mail's document: every named
    part attachment_names lists; for HTML not the pictures its body shows inline (by "cid:")."""
    html = ""
    body = msg.get_body(preferencelist=("html",))
    if html_document and body is not None:
        try:
            html = body.get_content()
        except (LookupError, ValueError):
            html = body.get_payload(decode=True).decode("latin-1")
    names = []
    for part, _ in attachment_parts(msg):
        cid = str(part.get("content-id", "") or "").strip().strip("<>")
        if html_document and cid and "cid:" + cid in html:
            continue
        names.append(beside_name(part))
    return sorted(names)


def raw_subject(data):
    """The Subject line of a message's bytes: UTF-8, else Latin-1 (msgconvert writes 8-bit Latin-1)."""
    m = re.search(rb"(?im)^subject:[ \t]*(.*(?:\r?\n[ \t].*)*)", data.split(b"\n\n", 1)[0].split(b"\r\n\r\n", 1)[0])
    if not m or all(b < 0x80 for b in m.group(1)):
        return None
    raw = re.sub(rb"\r?\n[ \t]", b" ", m.group(1)).strip()
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def message_id(msg):
    """The Message-ID without its angle brackets, or "" when there is none."""
    return str(msg.get("message-id", "") or "").strip().strip("<>").strip()


def sender_address(msg):
    """The From address, lower case; "" when the field holds none (a bare name has no "@")."""
    address = email.utils.parseaddr(str(msg.get("from", "")))[1].lower()
    return address if "@" in address else ""


def date_seconds(msg):
    """The Date as seconds since 1970, its comments left out first: Python reads the zone of
    "00:19:00 (EDT) -0400" as none."""
    raw = [value for name, value in msg.raw_items() if name.lower() == "date"]
    if not raw:
        return None
    text = re.sub(r"\([^()]*\)", " ", re.sub(r"\r?\n[ \t]", " ", str(raw[0])))
    parsed = email.utils.parsedate_tz(text)
    return email.utils.mktime_tz(parsed) if parsed else None


def facts(msg, data=None):
    subject = raw_subject(data) if data else None
    return {
        "subject": subject if subject is not None else str(msg.get("subject", "") or "").strip(),
        "from": sender_address(msg),
        "date": date_seconds(msg),
        "body": words(body_text(msg)),
        # An HTML file shows the HTML body where the message has one beside its plain text.
        "html_body": words(body_text(msg, ("html",))),
        "attachments": attachment_names(msg),
        "beside": beside_names(msg, False),
        "beside_html": beside_names(msg, True),
        "message_id": message_id(msg),
    }


class _Text(html.parser.HTMLParser):
    """The text a reader sees of an HTML document: not its head, title, style sheets or scripts."""
    HIDDEN = {"head", "title", "style", "script"}

    def __init__(self):
        super().__init__()
        self.out = []
        self.hidden = 0

    def handle_starttag(self, tag, attrs):
        if tag in self.HIDDEN:
            self.hidden += 1
        elif tag == "body":
            self.hidden = 0  # a head that is never closed ends where the body begins

    def handle_endtag(self, tag):
        if tag in self.HIDDEN and self.hidden:
            self.hidden -= 1

    def handle_data(self, data):
        if not self.hidden:
            self.out.append(data)


def strip_html(text):
    p = _Text()
    p.feed(text)
    return " ".join(p.out)


# A separator line: "From ", one word (the sender), then nothing or a date with a time and a year. So
# "From -" and "From MAILER-DAEMON Sun Aug  7 11:40:37 2022" part two messages, while a body line such as
# "From Russia with love" or "From time to time", which some mailboxes keep unescaped, does not.
SEPARATOR = re.compile(rb"^From \S+(?:[ \t]+(?P<rest>.*?))?\r?$")


def is_separator(line):
    match = SEPARATOR.match(line)
    if not match:
        return False
    rest = match.group("rest") or b""
    return not rest.strip() or (
        re.search(rb"\b\d{1,2}:\d{2}", rest) is not None and re.search(rb"\b\d{4}\b", rest) is not None)


def split_mbox(data):
    """The messages of an mbox's bytes, each without its separator line. A byte order mark in front of
    the first separator line is left out."""
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    messages = []
    for line in data.splitlines(keepends=True):
        if is_separator(line.rstrip(b"\n")):
            messages.append([])
        elif messages:
            messages[-1].append(line)
    return [b"".join(lines) for lines in messages]


class NotAFile(Exception):
    """An input that is no regular file, named instead of read."""


def file_kind(mode):
    """What a file of that mode is, when it is no regular file; None for a regular file."""
    for test, kind in ((stat.S_ISFIFO, "a FIFO"), (stat.S_ISSOCK, "a socket"), (stat.S_ISCHR, "a device"),
                       (stat.S_ISBLK, "a device"), (stat.S_ISDIR, "a folder")):
        if test(mode):
            return kind
    return None if stat.S_ISREG(mode) else "no regular file"


def read_input(path):
    """The bytes of an input file. Anything but a regular file raises NotAFile without being read:
    opening a FIFO waits for a writer for ever and a device may never end. What the path names is looked
    at first, and the file opened without waiting and looked at again by its descriptor, so that a FIFO
    put in its place in between is not read either."""
    kind = file_kind(os.stat(path).st_mode)
    if kind is None:
        with open(os.open(path, os.O_RDONLY | os.O_NONBLOCK), "rb") as f:
            kind = file_kind(os.fstat(f.fileno()).st_mode)
            if kind is None:
                return f.read()
    raise NotAFile("%s: not read: %s, not a regular file" % (path, kind))


def read_mbox(path):
    """Every message of an mbox as (facts, Gmail labels), parsed by Python's email package."""
    data = read_input(path)
    out = []
    for raw in split_mbox(data):
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        labels = [l.strip() for l in str(msg.get("X-Gmail-Labels", "")).split(",")]
        out.append((facts(msg), labels))
    return out


def message_file_bytes(path):
    """A message file's bytes; an .emlx file gives the message its first line counts."""
    data = read_input(path)
    if path.endswith(".emlx"):
        first, _, rest = data.partition(b"\n")
        data = rest[: int(first.strip())]
    return data


def read_message_files(paths, unread):
    """The messages of the files; a file that is no regular file is added to unread instead."""
    out = []
    for path in paths:
        try:
            data = message_file_bytes(path)
        except NotAFile as e:
            unread.append(str(e))
            continue
        out.append((facts(email.message_from_bytes(data, policy=email.policy.default), data), []))
    return out


def expected_messages(manifest):
    """Per folder, the facts of the messages it should hold; every message of the mboxes named; and a
    line for each input that is no regular file, which expects nothing. Each mbox is read once, however
    many label folders share it."""
    boxes = {}
    unread = []
    manifest = [entry for entry in manifest if "mbox" in entry or "files" in entry]
    for entry in manifest:
        if "files" in entry:
            entry["mbox"] = entry["folder"] + "\0files"
            boxes[entry["mbox"]] = read_message_files(entry["files"], unread)
        elif entry["mbox"] not in boxes:
            try:
                boxes[entry["mbox"]] = read_mbox(entry["mbox"])
            except NotAFile as e:
                unread.append(str(e))
                boxes[entry["mbox"]] = []
    expected = defaultdict(list)
    filed = defaultdict(set)  # per mbox, the messages some label folder holds
    for entry in manifest:
        if entry.get("rest"):
            continue
        label = entry.get("label") or ""
        for i, (f, labels) in enumerate(boxes[entry["mbox"]]):
            if not label or label in labels:
                expected[entry["folder"]].append(f)
                if not entry.get("whole"):
                    filed[entry["mbox"]].add(i)
    # A "rest" folder (Takeout's mail whose labels make no folder) holds the messages of its mbox that no
    # other folder holds.
    for entry in manifest:
        if entry.get("rest"):
            for i, (f, _) in enumerate(boxes[entry["mbox"]]):
                if i not in filed[entry["mbox"]]:
                    expected[entry["folder"]].append(f)
    every = [(path, f) for path, box in boxes.items() for f, _ in box]
    return expected, every, unread


def parse_file(path):
    with open(path, "rb") as f:
        return email.message_from_binary_file(f, policy=email.policy.default)


def file_facts(path):
    with open(path, "rb") as f:
        data = f.read()
    return facts(email.message_from_bytes(data, policy=email.policy.default), data)


def eml_facts(path):
    """An .eml file holds the message alone: no mbox separator line or byte order mark in front of its
    header, none of the mail client's X-Mozilla status fields."""
    with open(path, "rb") as f:
        data = f.read()
    header = re.split(rb"\r?\n\r?\n", data, maxsplit=1)[0]
    if data.startswith((b"From ", b"\xef\xbb\xbf")):
        return {"error": "%s does not begin with the message's header" % path}
    if re.search(rb"(?im)^x-mozilla-status2?:", header):
        return {"error": "%s keeps the mail client's X-Mozilla status fields" % path}
    return file_facts(path)


def read_files(root, ext, documents=False):
    """The files of root ending in ext, by folder. documents: the folder of attachments beside each
    document ("<name> attachments") is no mail folder of its own and is not walked."""
    found = defaultdict(list)
    for dirpath, dirnames, files in os.walk(root):
        if documents:
            stems = {os.path.splitext(n)[0] for n in files if n.lower().endswith(ext)}
            dirnames[:] = [d for d in dirnames if not (d.endswith(" attachments") and d[: -len(" attachments")] in stems)]
        for name in sorted(files):
            if name.lower().endswith(ext):
                found[os.path.relpath(dirpath, root).replace(os.sep, "/")].append(os.path.join(dirpath, name))
    return found


def files_beside(document):
    """The files in the attachments folder beside a document; empty when it has none."""
    folder = os.path.splitext(document)[0] + " attachments"
    return sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n))) if os.path.isdir(folder) else []


def run(cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)


def actual_messages(kind, output, other_items=0, books=(), item_folders=()):
    """Per folder, the facts the format carries, each with the keys it can check. An MSG or PST item's
    facts are its MAPI properties (mapi_messages); msgconvert and readpst must read every item besides,
    and report no error. The MSG files of item_folders are appointments and tasks: read into ITEMS
    instead."""
    actual = defaultdict(list)
    if kind == "eml":
        for folder, paths in read_files(output, ".eml").items():
            actual[folder] = [eml_facts(p) for p in paths]
    elif kind == "msg":
        actual = mapi_messages(kind, output, set(books) | set(item_folders))
        # (folder, path, ITEMS key and subject of an appointment or task) of every file msgconvert must
        # convert; one converter takes them all.
        converts = []
        for folder, paths in read_files(output, ".msg").items():
            if folder in books:
                continue
            for p in paths:
                if folder not in item_folders:
                    converts.append((folder, p, None))
                    continue
                item = read_msg_item(folder, p, actual)
                if item:
                    converts.append((folder, p, item))
        results = msgconvert_many.convert(p for _, p, _ in converts)
        for (folder, p, item), (_, r) in zip(converts, results):
            if r.returncode != 0:
                actual[folder].append({"error": "msgconvert failed on %s: %s" % (p, r.stderr.decode(errors="replace"))})
            elif item:
                ITEMS[item[0]].append(item[1])
    elif kind == "pst":
        actual = mapi_messages(kind, output, books)
        mail = sum(len(items) for items in actual.values())
        with tempfile.TemporaryDirectory() as tmp:
            # -j 0: readpst's parallel export (its default) has forked children share one file offset and
            # skips or garbles items at random on large files.
            r = run(["readpst", "-j", "0", "-q", "-e", "-o", tmp, output])
            if r.returncode != 0:
                actual[""].append({"error": "readpst failed: " + r.stderr.decode(errors="replace")})
                return actual
            tops = os.listdir(tmp)
            # readpst puts everything under a folder named after the store's top folder.
            base = os.path.join(tmp, tops[0]) if len(tops) == 1 and os.path.isdir(os.path.join(tmp, tops[0])) else tmp
            read_mail = sum(len(paths) for paths in read_files(base, ".eml").values())
            if read_mail != mail:
                actual[""].append({"error": "readpst read %d mail items where the PST's properties hold %d"
                                   % (read_mail, mail)})
            for folder, paths in read_files(base, ".ics").items():
                for p in paths:
                    with open(p, encoding="utf-8", errors="replace") as f:
                        # One subject per event; readpst writes no SUMMARY line for an empty one.
                        for event in f.read().split("BEGIN:VEVENT")[1:]:
                            summary = re.search(r"(?m)^SUMMARY:(.*)$", event)
                            ITEMS[("appointment", folder)].append(summary.group(1) if summary else "")
        for folder, subject in pypff_tasks(output):
            ITEMS[("task", folder)].append(subject)
        # A third reader, written against Outlook's own files, must read every item too.
        r = run(["node", EXTRACTOR, output])
        lines = r.stdout.decode("utf-8", errors="replace").splitlines()
        errors = [l for l in lines if l.startswith("error:")]
        # other_items: the contacts and lists of the address books, which readpst -e does not give as mail.
        read = read_mail + sum(len(s) for s in ITEMS.values()) + other_items
        if r.returncode != 0 or errors or len(lines) - len(errors) != read:
            actual[""].append({"error": "pst-extractor read %d items where readpst read %d: %s"
                               % (len(lines) - len(errors), read, " ".join(errors)[:500])})
    else:
        ext = {"rtf": ".rtf", "html": ".html", "pdf": ".pdf"}[kind]
        for folder, paths in read_files(output, ext, True).items():
            for p in paths:
                if kind == "html":
                    with open(p, encoding="utf-8", errors="replace") as f:
                        text = strip_html(f.read())
                else:
                    # unrtf's HTML keeps non-ASCII characters as entities; its text mode drops them.
                    tool = ["unrtf", "--html", "--quiet", p] if kind == "rtf" else ["pdftotext", "-enc", "UTF-8", p, "-"]
                    r = run(tool)
                    if r.returncode != 0:
                        actual[folder].append({"error": "%s failed on %s" % (tool[0], p)})
                        continue
                    text = r.stdout.decode("utf-8", errors="replace")
                    if kind == "rtf":
                        text = strip_html(text)
                stem = os.path.splitext(os.path.basename(p))[0]
                actual[folder].append({"name": stem, "text": text, "beside": files_beside(p)})
    return actual


ITEM_KINDS = {"IPM.Appointment": "appointment", "IPM.Task": "task"}


def read_msg_item(folder, path, actual):
    """An appointment or task saved as an .msg file: its ITEMS key and subject as its properties say
    (olefile); msgconvert must convert it besides. Anything else is an error of the folder (None)."""
    import olefile

    with olefile.OleFileIO(path) as ole:
        def text(stream):
            return ole.openstream(stream).read().decode("utf-16-le") if ole.exists(stream) else ""
        cls, subject = text("__substg1.0_001A001F"), text("__substg1.0_0037001F")
    if cls not in ITEM_KINDS:
        actual[folder].append({"error": "%s is a %r, not an appointment or task" % (path, cls)})
        return None
    return (ITEM_KINDS[cls], folder), subject


GIVEN_NAME = re.compile(r"ATT\d{5}(\.\w+)?$")  # the name an unnamed part is given

PT_UNICODE, PT_STRING8, PT_BINARY = 0x001F, 0x001E, 0x0102
# Outlook's item classes that are not mail; the folders of address books hold them, checked apart.
NOT_MAIL = ("IPM.Appointment", "IPM.Task", "IPM.Contact", "IPM.DistList")


def _strip_prefix_marker(text):
    # A PST text may keep the subject's prefix length as "\x01" and one character in front.
    return text[2:] if text.startswith("\x01") and len(text) >= 2 else text


def prop_text(props, tag):
    """A text property of {tag: (type, bytes)}: Unicode, or 8-bit in the item's code page (UTF-8 first)."""
    typ, data = props.get(tag, (0, None))
    if data is None:
        return ""
    if typ == PT_UNICODE:
        return data.decode("utf-16-le", errors="replace").rstrip("\0")
    if typ == PT_STRING8:
        data = data.rstrip(b"\0")
        try:
            return data.decode("utf-8")
        except UnicodeDecodeError:
            return data.decode("cp1252", errors="replace")
    return ""


def prop_long(props, tag):
    typ, data = props.get(tag, (0, None))
    return int.from_bytes(data[:4], "little", signed=True) if data and len(data) >= 4 else None


def prop_time(props, tag):
    """A PT_SYSTIME as seconds since 1970; None when it is not there."""
    typ, data = props.get(tag, (0, None))
    if not data or len(data) < 8:
        return None
    ticks = int.from_bytes(data[:8], "little")
    return ticks / 1e7 - 11644473600 if ticks else None


def html_text(data):
    m = re.search(rb"""charset=["']?([A-Za-z0-9_.:-]+)""", data[:4000])
    try:
        return strip_html(data.decode(m.group(1).decode() if m else "utf-8", errors="replace"))
    except LookupError:
        return strip_html(data.decode("utf-8", errors="replace"))


def mapi_facts(props, attachments):
    """The facts of a mail item read from its properties: subject (PR_SUBJECT), sender (the first of the
    represented and the sender's SMTP and e-mail addresses that is an address), date (PR_CLIENT_SUBMIT_TIME),
    body (PR_BODY, else the text of PR_HTML), the names of its attachments (PR_ATTACH_LONG_FILENAME, else
    PR_ATTACH_FILENAME; names made up for unnamed parts left out) and PR_INTERNET_MESSAGE_ID."""
    sender = ""
    for tag in (0x5D02, 0x0065, 0x5D01, 0x0C1F):
        if "@" in prop_text(props, tag):
            sender = prop_text(props, tag)
            break
    body = prop_text(props, 0x1000)
    if not body.strip() and props.get(0x1013, (0, None))[1]:
        body = html_text(props[0x1013][1])
    names = []
    for a in attachments:
        name = prop_text(a, 0x3707) or prop_text(a, 0x3704)
        if name and not GIVEN_NAME.match(name):
            names.append(name)
    return {
        "subject": _strip_prefix_marker(prop_text(props, 0x0037)),
        "from": sender.strip().lower(),
        "date": prop_time(props, 0x0039),
        "body": words(body),
        "attachments": sorted(names),
        "message_id": prop_text(props, 0x1035).strip().strip("<>").strip(),
    }


def msg_props(ole, storage, header):
    """{tag: (type, bytes)} of one storage of an MSG file ([MS-OXMSG] 2.4): variable-size values in their
    __substg1.0_ streams, fixed-size ones in the 16-byte entries of __properties_version1.0 after its header."""
    props = {}
    for entry in ole.listdir(streams=True, storages=False):
        if entry[:-1] != storage:
            continue
        m = re.fullmatch(r"__substg1\.0_([0-9A-Fa-f]{4})([0-9A-Fa-f]{4})", entry[-1])
        if m:
            props[int(m.group(1), 16)] = (int(m.group(2), 16), ole.openstream(entry).read())
    if ole.exists("/".join(storage + ["__properties_version1.0"])):
        data = ole.openstream(storage + ["__properties_version1.0"]).read()
        for at in range(header, len(data) - 15, 16):
            tag = int.from_bytes(data[at:at + 4], "little")
            props.setdefault(tag >> 16, (tag & 0xFFFF, data[at + 8:at + 16]))
    return props


def pff_props(item):
    return {e.entry_type: (e.value_type, e.data) for rs in item.record_sets for e in rs.entries}


def mapi_messages(kind, output, books=()):
    """Per folder, the facts of every saved mail item as its MAPI properties hold them, read with olefile
    (MSG) or libpff's pypff (PST): readpst and msgconvert leave out what they cannot show (an attachment of
    no bytes) or show the original header lines, which would hide what the properties lost. The folders of
    address books, and the calendars and task lists of an MSG save (books), hold items checked apart."""
    actual = defaultdict(list)
    if kind == "msg":
        import olefile
        for folder, paths in read_files(output, ".msg").items():
            if folder in books:
                continue
            for p in paths:
                try:
                    with olefile.OleFileIO(p) as ole:
                        attachments = [msg_props(ole, [e[0]], 8) for e in ole.listdir(streams=False, storages=True)
                                       if len(e) == 1 and e[0].startswith("__attach_version1.0_")]
                        actual[folder].append(mapi_facts(msg_props(ole, [], 32), attachments))
                except Exception as e:  # a file olefile cannot read is a fault of the save
                    actual[folder].append({"error": "olefile could not read %s: %s" % (p, e)})
        return actual
    import pypff
    pst = pypff.file()
    pst.open(output)

    def walk(folder, path):
        if path in books:
            return
        for m in folder.sub_messages:
            props = pff_props(m)
            if prop_text(props, 0x001A).startswith(NOT_MAIL):
                continue
            actual[path].append(mapi_facts(props, [pff_props(a) for a in m.attachments]))
        for sub in folder.sub_folders:
            # The root's first level is the store's top folder, which readpst's paths leave out too.
            walk(sub, "" if folder is root else (path + "/" if path else "") + (sub.name or ""))

    root = pst.get_root_folder()
    walk(root, "")
    pst.close()
    return actual


# The appointments and tasks read back, by (kind, folder): their subjects.
ITEMS = defaultdict(list)


# Lists the tasks of a PST through libpff's binding, which Debian installs for its own python3 only.
PYPFF_TASKS = r"""
import sys, pypff
def walk(folder, path):
    for i in range(folder.get_number_of_sub_folders()):
        sub = folder.get_sub_folder(i)
        walk(sub, path + [sub.get_name() or ""])
    for i in range(folder.get_number_of_sub_messages()):
        m = folder.get_sub_message(i)
        rs = m.get_record_set(0)
        kind = ""
        for j in range(rs.get_number_of_entries()):
            e = rs.get_entry(j)
            if e.get_entry_type() == 0x001A:  # PR_MESSAGE_CLASS
                kind = (e.get_data() or b"").decode("utf-16-le", errors="replace").rstrip("\0")
        if kind.startswith("IPM.Task"):
            # The root's first level is the store's top folder, which readpst's paths leave out too.
            print("/".join(path[1:]) + "\t" + (m.get_subject() or ""))
f = pypff.file()
f.open(sys.argv[1])
walk(f.get_root_folder(), [])
"""


def pypff_tasks(pst):
    """(folder below the store's top folder, subject) of every task ("IPM.Task") in the PST."""
    r = run(["/usr/bin/python3", "-c", PYPFF_TASKS, pst])
    if r.returncode != 0:
        return [("", "pypff failed: " + r.stderr.decode(errors="replace")[:300])]
    return [tuple(line.split("\t", 1)) for line in r.stdout.decode("utf-8", errors="replace").splitlines()]


def check_items(manifest):
    """Each expected appointment and task found once in its folder, and nothing else there."""
    problems, saved = [], 0
    wanted = defaultdict(list)
    for entry in manifest:
        if "items" in entry:
            wanted[(entry["items"], entry["folder"])] += entry["subjects"]
    for key in sorted(set(wanted) | set(ITEMS)):
        left = list(ITEMS.get(key, []))
        for subject in wanted.get(key, []):
            if subject in left:
                left.remove(subject)
                saved += 1
            else:
                problems.append("%s %s: not found: %s" % (key[1], key[0], subject))
        for subject in left:
            problems.append("%s %s: unexpected or duplicate: %s" % (key[1], key[0], subject))
    return problems, saved


def matches(kind, exp, act, strict=False):
    """Whether an output item can be the expected message. Strict: also the same sender where the input
    gives none (an item without one), and a file named after the subject exactly (not by its start)."""
    if "error" in act:
        return False
    if kind in ("eml", "msg", "pst"):
        # A sender the input's field does not give as an address is not compared.
        if act["subject"] != exp["subject"] or ((exp["from"] or strict) and act["from"] != exp["from"]):
            return False
        if exp["date"] is not None and (act["date"] is None or abs(act["date"] - exp["date"]) > 1):
            return False
        if act["body"][: len(exp["body"])] != exp["body"]:
            return False
        return act["attachments"] == exp["attachments"]
    # One file per mail, named after the subject (numbered when repeated); its text holds the body and,
    # in a PDF, the subject and the attachment names.
    name = safe_name(exp["subject"]) or "unknown"
    if not re.fullmatch(re.escape(name[:250]) + r"\d*", act["name"]) and (strict or not act["name"].startswith(name[:5])):
        return False
    flat = " ".join(words(act["text"], 100000))
    if " ".join(exp["body"]) not in flat and not (kind == "html" and exp.get("html_body") and
                                                   " ".join(exp["html_body"]) in flat):
        return False
    if kind == "pdf":
        if exp["subject"] and " ".join(words(exp["subject"], 100)) not in flat:
            return False
        for a in exp["attachments"]:
            if " ".join(words(a, 100)) not in flat:
                return False
    return attachments_beside(exp["beside_html" if kind == "html" else "beside"], act["beside"], strict)


def attachments_beside(expected, files, strict=False):
    """Every attachment the document cannot hold is a file beside it: under its name, or numbered when
    another of the mail's attachments took the name first ("notes1.txt"), or cut short in a long path.
    Strict: nothing else lies beside it but parts a reader gives a name of its own (unnamed parts)."""
    left = list(files)
    for name in expected:
        stem, ext = os.path.splitext(name)
        if len(ext) > 17 or " " in ext:
            stem, ext = name, ""
        found = next((f for f in left if f == name), None) or next(
            (f for f in left if re.fullmatch(re.escape(stem) + r"\d+" + re.escape(ext), f)), None) or next(
            (f for f in left if f.startswith(stem[:5]) and f.endswith(ext)), None)
        if found is None:
            return False
        left.remove(found)
    return not strict or all(GIVEN_NAME.match(f) for f in left)


class Pool:
    """Output items, found for an expected message among those of the same subject and second (or, for
    one-file-per-mail kinds, of the same name start) instead of among all: matching is linear in the
    number of messages. take() uses an item up; find() only looks."""

    def __init__(self, kind, items):
        self.kind = kind
        self.items = items
        self.used = [False] * len(items)
        self.buckets = defaultdict(list)
        for i, a in enumerate(items):
            if "error" in a:
                continue
            for key in self.keys_of_item(a):
                self.buckets[key].append(i)

    def keys_of_item(self, a):
        if self.kind in ("eml", "msg", "pst"):
            # A dated item is found under its subject and second (an expected date may be 1 s off); any
            # item under its subject alone, for an expected message without a date.
            keys = [("any", a["subject"])]
            if a["date"] is not None:
                keys.append(("at", a["subject"], int(a["date"] // 1)))
            return keys
        return [("name", a["name"][:n]) for n in range(1, min(5, len(a["name"])) + 1)]

    def candidates(self, exp):
        if self.kind in ("eml", "msg", "pst"):
            if exp["date"] is None:
                return self.buckets.get(("any", exp["subject"]), [])
            # Its own second first: an item a second off is taken only when none of the same second is left.
            second = int(exp["date"] // 1)
            out = []
            for s in (second, second - 1, second + 1):
                out += self.buckets.get(("at", exp["subject"], s), [])
            return out
        return self.buckets.get(("name", (safe_name(exp["subject"]) or "unknown")[:5]), [])

    def find(self, exp):
        # The item of the message's own Message-ID first: a message without a date (which the save dates
        # from its separator line) could otherwise take another's item of the same subject and text.
        if exp.get("message_id"):
            for i in self.candidates(exp):
                if (not self.used[i] and self.items[i].get("message_id") == exp["message_id"] and
                        matches(self.kind, exp, self.items[i])):
                    return i
        # A strict match first: among items that differ only in what the lenient match leaves out, each
        # message takes its own before another's.
        for strict in (True, False):
            for i in self.candidates(exp):
                if not self.used[i] and matches(self.kind, exp, self.items[i], strict):
                    return i
        return None

    def take(self, exp):
        i = self.find(exp)
        if i is not None:
            self.used[i] = True
        return i

    def unused(self):
        return [a for i, a in enumerate(self.items) if not self.used[i] and "error" not in a]


def check(kind, expected, every, actual, books=()):
    """The mismatches, and how many expected messages were found in their folders. The folders named in
    books hold contacts and lists, checked apart."""
    problems = []
    saved = 0
    for folder in sorted(set(expected) | set(actual)):
        if folder in books:
            continue
        act = list(actual.get(folder, []))
        for a in act:
            if "error" in a:
                problems.append("%s: %s" % (folder, a["error"]))
        pool = Pool(kind, act)
        for e in expected.get(folder, []):
            if pool.take(e) is None:
                problems.append("%s: not found: %s" % (folder, json.dumps(e, ensure_ascii=False)))
            else:
                saved += 1
        for a in pool.unused():
            problems.append("%s: unexpected or duplicate: %s" % (folder, json.dumps(a, ensure_ascii=False)[:300]))
    # A message of the input that came out in no folder at all is lost, whether or not a folder expected it.
    everywhere = Pool(kind, [a for items in actual.values() for a in items])
    ids = {a.get("message_id") for items in actual.values() for a in items if a.get("message_id")}
    lost = 0
    for path, e in every:
        if e["message_id"] and e["message_id"] in ids:
            continue
        if everywhere.find(e) is None:
            lost += 1
            problems.append("missing from every folder: %s: %s" % (path, json.dumps(e, ensure_ascii=False)))
    if lost:
        problems.append("lost: %d of %d messages" % (lost, len(every)))
    return problems, saved


SYSTEM_PYTHON = "/usr/bin/python3"


def readers_importable(kind):
    try:
        __import__("olefile" if kind == "msg" else "pypff")
        return True
    except ImportError:
        return False


def check_contacts(manifest_path, kind, output):
    """The problem lines and the count of check_saved_contacts.py, run where pypff and olefile are."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_saved_contacts.py")
    r = run(["/usr/bin/python3", script, manifest_path, kind, output])
    lines = r.stdout.decode("utf-8", errors="replace").splitlines()
    count = [l for l in lines if l.startswith("saved: ")]
    problems = [l for l in lines if not l.startswith("saved: ")]
    if r.returncode not in (0, 1) or not count:
        problems.append("check_saved_contacts.py failed: " + r.stderr.decode(errors="replace")[-500:])
    return problems, int(count[-1][7:]) if count else 0


def main():
    manifest_path, kind, output = sys.argv[1:4]
    # olefile and pypff come as Debian packages for the system interpreter; another python3 first on the
    # PATH hands the check over to it.
    if kind in ("msg", "pst") and not readers_importable(kind) and os.path.exists(SYSTEM_PYTHON) \
            and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__)] + sys.argv[1:])
    with open(manifest_path) as f:
        entries = json.load(f)
    books = {e["folder"] for e in entries if "contacts" in e}
    item_folders = {e["folder"] for e in entries if "items" in e} if kind == "msg" else set()
    expected, every, unread = expected_messages(entries)
    book_items = sum(len(e["contacts"]) + len(e.get("lists", [])) for e in entries if "contacts" in e)
    actual = actual_messages(kind, output, book_items, books, item_folders)
    # An item folder keeps its read errors under its name; its items are checked by check_items.
    problems, saved = check(kind, expected, every, actual, books | item_folders)
    # What could not be read cannot be vouched for: the check does not pass.
    problems = unread + problems
    for folder in sorted(item_folders):
        problems += ["%s: %s" % (folder, a["error"]) for a in actual.get(folder, []) if "error" in a]
    item_problems, items_saved = check_items(entries)
    problems += item_problems
    saved += items_saved
    if books:
        contact_problems, contacts_saved = check_contacts(manifest_path, kind, output)
        problems += contact_problems
        saved += contacts_saved
    for p in problems:
        print(p)
    print("saved: %d" % saved)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
