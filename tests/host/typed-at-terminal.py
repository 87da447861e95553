#!/usr/bin/env python3
"""pde-host --interactive at a terminal (a pseudo-terminal here), as a person types: a bare
`type` asks for the text with the terminal's echo off, so the codes typed into the prompt's
masked fields reach the saved ticket and never the screen. A second session is ended by an
interrupt while the text is asked for, and the terminal must have its echo back.

    typed-at-terminal.py PDE_HOST WORK_DIR

Every wait is bounded; the host is killed however the test ends."""
import os
import plistlib
import pty
import select
import shutil
import signal
import subprocess
import sys
import termios
import time

PROMPT = b"pde-host> "
ASK = b"pde-host> text (not shown): "
CODES = ("jdoe-7781", "4711-SALES")


class Session:
    def __init__(self, host, work, *args):
        self.master, self.slave = pty.openpty()
        self.seen = b""
        self.host = subprocess.Popen([host, "--interactive", *args], stdin=self.slave, stdout=self.slave,
                                     stderr=self.slave, cwd=work, close_fds=True)

    def read_until(self, wanted, seconds=20):
        """Reads the terminal until wanted appears after what was read before."""
        start = len(self.seen)
        deadline = time.monotonic() + seconds
        while wanted not in self.seen[start:]:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no {wanted!r} on the terminal; it shows:\n{self.seen.decode(errors='replace')}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.master, 4096)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise AssertionError(f"the terminal closed before {wanted!r}:\n{self.seen.decode(errors='replace')}")
                self.seen += chunk

    def line(self, text, after=PROMPT):
        self.read_until(after)
        os.write(self.master, text.encode() + b"\n")

    def echo_on(self):
        return bool(termios.tcgetattr(self.slave)[3] & termios.ECHO)

    def finish(self, seconds=20):
        try:
            status = self.host.wait(timeout=seconds)
        finally:
            if self.host.poll() is None:
                self.host.kill()
                self.host.wait()
        # What is left on the terminal after the host is gone.
        while select.select([self.master], [], [], 0.2)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.seen += chunk
        return status

    def close(self):
        if self.host.poll() is None:
            self.host.kill()
            self.host.wait()
        os.close(self.master)
        os.close(self.slave)


def main(host, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    ticket = os.path.join(work, "ticket.xml")
    failures = []

    # The codes typed into the masked fields of the prompt, each asked for without echo.
    session = Session(host, work, "--save-ticket", ticket)
    try:
        session.line("choose SRVa:101 Accounting Enabled")
        session.line("print")
        session.line("focus SRVa:501")
        session.line("type")
        session.line(CODES[0], after=ASK)
        # Once the next prompt is up, the text was read and the echo is back.
        session.read_until(PROMPT)
        if not session.echo_on():
            failures.append("the echo is still off after the text was read")
        session.line("focus SRVa:503", after=b"")
        session.line("type")
        session.line(CODES[1], after=ASK)
        session.line("click SRVa:1")
        status = session.finish()
        shown = session.seen.decode(errors="replace")
        if status != 0:
            failures.append(f"exit status {status}:\n{shown}")
        if "print: ticket saved" not in shown:
            failures.append(f"the print did not go on:\n{shown}")
        for code in CODES:
            if code in shown:
                failures.append(f"a typed code shows on the terminal:\n{shown}")
        if os.path.exists(ticket):
            with open(ticket, "rb") as f:
                items = plistlib.load(f).get("items", {})
            got = tuple(items.get("com.sarvi.Act.sjtf." + key, {}).get("value") for key in ("UID", "AID"))
            if got != CODES:
                failures.append("the saved ticket does not hold the codes typed")
        else:
            failures.append("no ticket was saved")
    finally:
        session.close()

    # Interrupted while the text is asked for: the terminal gets its echo back.
    session = Session(host, work)
    try:
        session.line("choose SRVa:101 Accounting Enabled")
        session.line("print")
        session.line("focus SRVa:501")
        session.line("type")
        session.read_until(ASK)
        if session.echo_on():
            failures.append("the echo is on while the text is asked for")
        session.host.send_signal(signal.SIGINT)
        status = session.finish()
        if status != -signal.SIGINT:
            failures.append(f"the interrupted host ended with {status}, not by the interrupt")
        if not session.echo_on():
            failures.append("the interrupted host left the terminal without echo")
    finally:
        session.close()

    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
