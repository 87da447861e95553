#!/usr/bin/env python3
"""Checks the accounting keys of a saved print-settings ticket.

    check-ticket.py TICKET 'KEY VALUE'...

TICKET is a ticket that pde-host wrote with --save-ticket. Each further argument names one
accounting key by its short name (On, Prm, CU, CA, AT, UID, AID, EAD, FDI; the key itself is
com.sarvi.Act.sjtf.KEY under the ticket's "items") and the value it must hold:

    3          an integer
    "U1001"    a string ("" is the empty string)
    absent     the ticket has no such key

The ticket is read with plistlib, a property-list reader that has nothing to do with the
dialog's own code, so a saved form that only our reader accepts fails here. Every key is
checked and each mismatch is reported on its own line; the exit status is 0 when all hold, 1
when one does not, 2 for a bad argument or an unreadable ticket. A mismatching string value
is reported by its length only, since the value may be an accounting code."""
import plistlib
import sys

PREFIX = "com.sarvi.Act.sjtf."
KEYS = ("On", "Prm", "CU", "CA", "AT", "UID", "AID", "EAD", "FDI")
ABSENT = object()


def parse_expectation(argument):
    key, _, text = argument.partition(" ")
    if key not in KEYS:
        raise ValueError(f"unknown accounting key {key!r} (one of {', '.join(KEYS)})")
    if text == "absent":
        return key, ABSENT
    if len(text) >= 2 and text.startswith('"') and text.endswith('"'):
        return key, text[1:-1]
    try:
        return key, int(text)
    except ValueError:
        raise ValueError(f"value of {key} is neither an integer, a quoted string nor absent") from None


def describe(value):
    if value is ABSENT:
        return "absent"
    if isinstance(value, bool):
        return f"a Boolean ({value})"
    if isinstance(value, int):
        return f"the integer {value}"
    if isinstance(value, str):
        return f"a string of {len(value.encode('utf-8'))} bytes"
    return f"a {type(value).__name__}"


def same(found, wanted):
    # plistlib reads <true/> as True, which Python counts as the integer 1; a key written as a
    # Boolean where an integer belongs is a fault, so the types must match exactly.
    if wanted is ABSENT or found is ABSENT:
        return found is wanted
    return type(found) is type(wanted) and found == wanted


def main(argv):
    if len(argv) < 3:
        print("usage: check-ticket.py TICKET 'KEY VALUE'...", file=sys.stderr)
        return 2
    try:
        expectations = [parse_expectation(a) for a in argv[2:]]
    except ValueError as error:
        print(f"check-ticket.py: {error}", file=sys.stderr)
        return 2
    try:
        with open(argv[1], "rb") as f:
            ticket = plistlib.load(f)
    except FileNotFoundError:
        print(f"{argv[1]} was not written", file=sys.stderr)
        return 2
    except (OSError, plistlib.InvalidFileException, ValueError) as error:
        print(f"{argv[1]} is not a property list: {error}", file=sys.stderr)
        return 2
    items = ticket.get("items") if isinstance(ticket, dict) else None
    if not isinstance(items, dict):
        print(f"{argv[1]} has no items dictionary", file=sys.stderr)
        return 1
    failures = 0
    for key, wanted in expectations:
        entry = items.get(PREFIX + key, ABSENT)
        if entry is ABSENT:
            found = ABSENT
        elif isinstance(entry, dict) and "value" in entry:
            found = entry["value"]
        else:
            print(f"{key}: the item has no value", file=sys.stderr)
            failures += 1
            continue
        if not same(found, wanted):
            if isinstance(found, str) and isinstance(wanted, str):
                print(f"{key}: a string of {len(found.encode('utf-8'))} bytes differs from the expected one "
                      f"of {len(wanted.encode('utf-8'))} bytes", file=sys.stderr)
            else:
                print(f"{key}: expected {describe(wanted)}, found {describe(found)}", file=sys.stderr)
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
