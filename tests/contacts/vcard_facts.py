#!/usr/bin/env python3
"""Prints the cards of a vCard file as python3-vobject (an independent reader) reads them.

Usage: vcard_facts.py FILE

One line per VCARD: the FN, the e-mail addresses and the phone numbers, tab separated, lists joined by
",". Phone numbers lose their blanks and a "tel:" prefix, as an address book stores them. Components that
are not cards (a VCALENDAR in a .vcf file) print nothing.
"""

import sys

import vobject


def phone(value):
    value = "".join(value.split())
    return value[4:] if value.lower().startswith("tel:") else value


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        text = f.read()
    for card in vobject.readComponents(text):
        if card.name != "VCARD":
            continue
        fn = card.fn.value.strip() if hasattr(card, "fn") else ""
        emails = [e.value.strip() for e in card.contents.get("email", [])]
        phones = sorted(phone(t.value) for t in card.contents.get("tel", []))
        print("%s\t%s\t%s" % (fn, ",".join(emails), ",".join(phones)))


if __name__ == "__main__":
    main()
