#!/usr/bin/env python3
# Summarizes what readpst (.eml files) or pffexport (export folders) recovered from a PST, one line per
# message: folder, subject, body, recipients, attachments (name:size:crc32), embedded subjects.
import email, email.headerregistry, email.policy, functools, os, sys, zlib


class HeadersParsedOnce(email.headerregistry.HeaderRegistry):
    """Python's default policy parses a header's value again at every look-up (a part's Content-Type a
    dozen times while the message is parsed and summarized): most of the time spent on 20,000 messages.
    A header object is made from its name and value alone and never changes, so the one made before
    stands for the same pair."""

    def __init__(self):
        super().__init__()
        self.made = functools.lru_cache(maxsize=4096)(super().__call__)

    def __call__(self, name, value):
        return self.made(name, value)


POLICY = email.policy.default.clone(header_factory=HeadersParsedOnce())

def eml_line(path, root):
    msg = email.message_from_binary_file(open(path, 'rb'), policy=POLICY)
    folder = os.path.relpath(os.path.dirname(path), root)
    return describe(msg, folder)

def describe(msg, folder):
    body, atts, inner = '', [], []
    for part in msg.iter_parts() if msg.is_multipart() else [msg]:
        ctype = part.get_content_type()
        if ctype == 'message/rfc822':
            # readpst starts the embedded message with a ">From " line, so look for its Subject line.
            text = part.as_string()
            inner += [l.split(':', 1)[1].strip() for l in text.splitlines() if l.startswith('Subject:')][:1]
        elif part.get_filename():
            data = part.get_payload(decode=True) or b''
            atts.append('%s:%d:%08x' % (part.get_filename(), len(data), zlib.crc32(data)))
        elif ctype == 'text/plain' and not body:
            body = part.get_content().strip()
    rcpt = ','.join(sorted(a.strip().strip('"') for a in str(msg.get('To', '')).split(',') + str(msg.get('Cc', '')).split(',') if a.strip()))
    return '\t'.join([folder, str(msg['Subject']), body, rcpt, ';'.join(sorted(atts)), ';'.join(sorted(inner))])

def pff_lines(root):
    out = []
    for dirpath, dirs, files in os.walk(root):
        if 'OutlookHeaders.txt' not in files or '/Attachments/' in dirpath:
            continue
        folder = os.path.relpath(os.path.dirname(dirpath), root)
        subject = ''
        for line in open(os.path.join(dirpath, 'OutlookHeaders.txt'), encoding='utf-8', errors='replace'):
            if line.startswith('Subject:'):
                subject = line.split(':', 1)[1].strip()
        body = ''
        if 'Message.txt' in files:
            body = open(os.path.join(dirpath, 'Message.txt'), 'rb').read().decode('utf-8', 'replace').strip()
        rcpt = open(os.path.join(dirpath, 'Recipients.txt'), encoding='utf-8', errors='replace').read() if 'Recipients.txt' in files else ''
        emails = sorted(l.split(':', 1)[1].strip() for l in rcpt.splitlines() if l.startswith('Email address'))
        atts, inner = [], []
        adir = os.path.join(dirpath, 'Attachments')
        if os.path.isdir(adir):
            for name in sorted(os.listdir(adir)):
                p = os.path.join(adir, name)
                if os.path.isfile(p):
                    data = open(p, 'rb').read()
                    atts.append('%s:%d:%08x' % (name.split('_', 1)[1], len(data), zlib.crc32(data)))
                else:
                    for d2, _, f2 in os.walk(p):
                        if 'OutlookHeaders.txt' in f2:
                            for line in open(os.path.join(d2, 'OutlookHeaders.txt'), encoding='utf-8', errors='replace'):
                                if line.startswith('Subject:'):
                                    inner.append(line.split(':', 1)[1].strip())
        out.append('\t'.join([folder, subject, body, ','.join(emails), ';'.join(sorted(atts)), ';'.join(sorted(inner))]))
    return out

if __name__ == '__main__':
    kind, root = sys.argv[1], sys.argv[2]
    if kind == 'mbox':
        import mailbox
        lines = []
        for d, _, fs in os.walk(root):
            for f in fs:
                if f == 'mbox':
                    box = mailbox.mbox(os.path.join(d, f), factory=lambda fp: email.message_from_binary_file(fp, policy=POLICY))
                    lines += [describe(m, os.path.relpath(d, root)) for m in box]
    elif kind == 'eml':
        lines = [eml_line(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs if f.endswith('.eml')]
    else:
        lines = pff_lines(root)
    for line in sorted(lines):
        print(line)
