#!/usr/bin/env python3
"""Peak memory of the host for a ticket of many keys: loaded with --ticket, Print, saved.

usage: ticket_memory.py PDE_HOST [KEYS] [REPEATS]   (defaults 100000 keys, 5 repeats)

Writes a print-settings ticket of KEYS integer items (each with a one-letter client), then runs,
alternating, REPEATS times each:
  - big:   pde-host --ticket BIG --save-ticket OUT --script (print)
  - empty: pde-host --save-ticket OUT --script (print)   the same run with no ticket file
and takes each run's peak resident set (ru_maxrss of the child, from wait4). Prints the medians,
the spread, and the cost per key: (big - empty) / KEYS, and big / KEYS.
"""
import os
import statistics
import subprocess
import sys
import tempfile


def write_ticket(path, keys):
    with open(path, "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
                  "\t<key>com.apple.ticket.type</key>\n\t<string>com.apple.printsettingsticket</string>\n"
                  "\t<key>items</key>\n\t<dict>\n")
        for i in range(keys):
            out.write("\t\t<key>k%d</key>\n\t\t<dict>\n\t\t\t<key>client</key>\n\t\t\t<string>c</string>\n"
                      "\t\t\t<key>value</key>\n\t\t\t<integer>%d</integer>\n\t\t</dict>\n" % (i, i))
        out.write("\t</dict>\n</dict>\n</plist>\n")


def peak_kib(argv):
    """The child's peak resident set in KiB; fails loudly when the run does not print."""
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=null)
        output = child.stdout.read().decode("utf-8", "replace")
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0 or "print: ticket saved" not in output:
        sys.exit("the run failed: %s\n%s" % (" ".join(argv), output))
    return usage.ru_maxrss


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    host = sys.argv[1]
    keys = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    repeats = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    with tempfile.TemporaryDirectory() as work:
        ticket = os.path.join(work, "big.xml")
        script = os.path.join(work, "print.script")
        saved = os.path.join(work, "saved.xml")
        saved_empty = os.path.join(work, "saved-empty.xml")
        write_ticket(ticket, keys)
        with open(script, "w", encoding="utf-8") as out:
            out.write("print\n")
        big, empty = [], []
        for _ in range(repeats):
            big.append(peak_kib([host, "--ticket", ticket, "--save-ticket", saved, "--script", script]))
            empty.append(peak_kib([host, "--save-ticket", saved_empty, "--script", script]))
        b, e = statistics.median(big), statistics.median(empty)
        print("keys %d, ticket file %d bytes, saved %d bytes, %d runs each" %
              (keys, os.path.getsize(ticket), os.path.getsize(saved), repeats))
        print("peak RSS big:   median %.1f MiB (%.1f..%.1f)" % (b / 1024, min(big) / 1024, max(big) / 1024))
        print("peak RSS empty: median %.1f MiB (%.1f..%.1f)" % (e / 1024, min(empty) / 1024, max(empty) / 1024))
        print("per key: %.0f bytes above the empty run, %.0f bytes in all" % ((b - e) * 1024 / keys, b * 1024 / keys))


if __name__ == "__main__":
    main()
