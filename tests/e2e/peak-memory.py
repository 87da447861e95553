#!/usr/bin/env python3
"""Checks that pde-host refuses a ticket in little memory.

    peak-memory.py [--address-space-mib N] --allow-mib M HOST REFERENCE TICKET TEXT

Runs HOST --ticket REFERENCE and HOST --ticket TICKET, each with an empty script. Both must end
with exit status 2 (the ticket refused), the second with TEXT on standard error, and the peak
resident memory of the second run may be at most M MiB above that of the first. With
--address-space-mib the second run's address space is limited to N MiB as well, so that a host
that builds what the ticket describes fails there instead of filling the machine's memory (not
under a sanitizer, which needs an unlimited address space)."""
import argparse
import os
import resource
import subprocess
import sys
import tempfile


def run(host, ticket, script, address_space):
    def limit():
        if address_space:
            size = address_space << 20
            resource.setrlimit(resource.RLIMIT_AS, (size, size))

    child = subprocess.Popen([host, "--ticket", ticket, "--script", script], stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, preexec_fn=limit)
    errors = child.stderr.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return child.returncode, errors, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address-space-mib", type=int, default=0)
    parser.add_argument("--allow-mib", type=int, required=True)
    parser.add_argument("host")
    parser.add_argument("reference")
    parser.add_argument("ticket")
    parser.add_argument("text")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "empty.script")
        open(script, "w").close()
        base_status, base_errors, base_peak = run(args.host, args.reference, script, 0)
        status, errors, peak = run(args.host, args.ticket, script, args.address_space_mib)
    failed = False
    if base_status != 2:
        print(f"the reference ticket ended with status {base_status}, not 2:\n{base_errors}")
        failed = True
    if status != 2 or args.text not in errors:
        print(f"the ticket ended with status {status} (2 expected) and standard error:\n{errors}")
        failed = True
    grown = max(0, peak - base_peak)
    print(f"peak resident memory {peak >> 10} KiB, {grown >> 10} KiB above the reference run")
    if grown > args.allow_mib << 20:
        print(f"more than {args.allow_mib} MiB above the reference run")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
