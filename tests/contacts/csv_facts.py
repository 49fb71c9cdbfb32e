#!/usr/bin/env python3
"""Prints the records of a CSV file as Python's csv module (an independent reader) reads them.

Usage: csv_facts.py FILE

One line per record that is not blank, its fields joined by a tab; a backslash, a tab, a carriage return
and a line feed inside a field are written as \\\\, \\t, \\r and \\n. A byte order mark is skipped.
"""

import csv
import sys


def escaped(field):
    return field.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n")


def main():
    with open(sys.argv[1], encoding="utf-8-sig", newline="") as f:
        for record in csv.reader(f):
            if record:
                print("\t".join(escaped(field) for field in record))


if __name__ == "__main__":
    main()
