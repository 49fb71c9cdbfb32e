#!/usr/bin/env python3
"""Reads a compound file with olefile in strict mode (any incorrect structure raises) and lists it.

Usage: check_cfb.py FILE

Prints one line per storage ("path/") and per stream ("path<TAB>size<TAB>crc32 in hex"), sorted, and
checks that the siblings of every storage form a binary search tree in the format's name order (shorter
names first, then by upper-cased code units). Exits 1 with one line per problem when there is any.
"""
import sys
import zlib

import olefile

problems = []


def key(name):
    return (len(name.encode('utf-16-le')), name.upper())


def check_siblings(ole, sid, low, high, seen):
    """Walks one storage's tree below sid with the names it must lie between."""
    if sid == olefile.NOSTREAM:
        return
    if sid in seen:
        problems.append(f'entry {sid} is reached twice')
        return
    seen.add(sid)
    entry = ole.direntries[sid] or ole._load_direntry(sid)
    k = key(entry.name)
    if (low is not None and not key(low) < k) or (high is not None and not k < key(high)):
        problems.append(f'{entry.name!r} is out of order between {low!r} and {high!r}')
    check_siblings(ole, entry.sid_left, low, entry.name, seen)
    check_siblings(ole, entry.sid_right, entry.name, high, seen)


def main():
    try:
        ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
    except Exception as error:  # olefile raises IOError and friends for defects
        print(f'olefile: {error}')
        return 1
    seen = set()
    for sid, entry in enumerate(ole.direntries):
        if entry is not None and entry.entry_type in (olefile.STGTY_STORAGE, olefile.STGTY_ROOT):
            check_siblings(ole, entry.sid_child, None, None, seen)
    lines = []
    for path in ole.listdir(streams=False, storages=True):
        lines.append('/'.join(path) + '/')
    for path in ole.listdir(streams=True, storages=False):
        data = ole.openstream(path).read()
        lines.append(f"{'/'.join(path)}\t{len(data)}\t{zlib.crc32(data):08x}")
    for line in sorted(lines):
        print(line)
    for p in problems:
        print(f'problem: {p}')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
