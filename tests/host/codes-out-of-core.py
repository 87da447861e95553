#!/usr/bin/env python3
"""Accounting codes typed into masked fields leave no copy in pde-host's memory once the dialog
is torn down: the host runs a script that types the codes (the prompt's masked fields, the
pane's masked default-code fields) or loads them masked from a ticket, prints and saves the
ticket, and is then dumped at its exit (PDE_HOST_TEST_CORE_AT_EXIT). The dump must hold neither
code, in UTF-8 or in UTF-16LE.

    codes-out-of-core.py PDE_HOST WORK_DIR

The dump is taken by gdb's gcore while the host is stopped at its exit; where gcore is missing
or cannot attach, by the kernel when the host aborts there (core_pattern must write a file then).
Exits 77 (skipped) only when neither way can give a dump. Every wait is bounded; the host is
killed however the test ends. The codes are made afresh for every run, so that nothing else in
memory can hold them by chance."""
import glob
import os
import plistlib
import random
import resource
import shutil
import signal
import string
import subprocess
import sys
import time

SKIPPED = 77
ALPHABET = string.ascii_uppercase + string.digits


def fresh_code(prefix, length):
    return prefix + "".join(random.choice(ALPHABET) for _ in range(length - len(prefix)))


# The runs: each makes its script (and any further arguments) from the User ID and the Account
# ID to use. In the prompt the User ID is typed with a mistake that is corrected.
def prompt_run(work, user, account):
    return "\n".join([
        "pane Accounting",
        "choose SRVa:101 Accounting Enabled",
        "print",
        "focus SRVa:501",
        f"type {user[:-1]}X",
        "key backspace",
        f"type {user[-1]}",
        "focus SRVa:503",
        f'type "{account}"',
        "print",
        ""]), []


def default_codes_run(work, user, account):
    return "\n".join([
        "pane Accounting",
        "choose SRVa:101 Accounting Enabled",
        "click SRVa:120",
        "focus SRVa:122",
        f"type {user}",
        "focus SRVa:126",
        f"type {account}",
        "pane none",
        "pane Accounting",
        "print",
        ""]), []


def ticket_run(work, user, account):
    """The default codes come masked in a ticket (--ticket), and Print checks and sends them."""
    def item(value):
        return {"client": "com.pmvendor.printingmanager", "locked": False, "value": value}
    items = {"On": 3, "Prm": 0, "CU": 1, "CA": 1, "AT": 2, "EAD": 0, "FDI": 0, "UID": user, "AID": account}
    ticket = os.path.join(work, f"loaded-ticket-{len(user)}-{len(account)}.xml")
    with open(ticket, "wb") as f:
        plistlib.dump({"com.apple.ticket.type": "com.apple.printsettingsticket", "PPDDict": {"PageSize": "A4"},
                       "items": {f"com.sarvi.Act.sjtf.{key}": item(value) for key, value in items.items()}}, f)
    return "pane Accounting\nprint\n", ["--ticket", ticket]


# Each run with the lengths of its codes: short ones that a string keeps inline, long ones in a
# block of their own, and 16 and 32 bytes (the most a code field takes), which fill whole vector
# registers when they are copied.
RUNS = [("prompt", prompt_run, 9, 26), ("default-codes", default_codes_run, 16, 32),
        ("ticket", ticket_run, 14, 20), ("ticket-longest", ticket_run, 32, 32)]


def environment(work):
    env = dict(os.environ)
    env.update({"XDG_CONFIG_HOME": os.path.join(work, "config"), "XDG_DATA_HOME": os.path.join(work, "data"),
                "HOME": work, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
    return env


def wait_for(pid, seconds=40):
    """The host's wait status once it stopped or ended (None when it does neither in time)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        got, status = os.waitpid(pid, os.WUNTRACED | os.WNOHANG)
        if got == pid:
            return status
        time.sleep(0.05)
    return None


class HostRun:
    """One run of the host with the memory check asked for (mode "stop" or "abort"), its
    standard output and error in files of the work folder; killed however the test ends."""

    def __init__(self, host, work, name, mode, args, env):
        self.name = name
        self.paths = [os.path.join(work, name + suffix) for suffix in (".out", ".err")]
        self.files = [open(path, "wb") for path in self.paths]

        def allow_cores():
            # The host keeps this hard limit and raises its own soft limit to it for the dump.
            _, hard = resource.getrlimit(resource.RLIMIT_CORE)
            try:
                resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            except (ValueError, OSError):
                resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))

        self.proc = subprocess.Popen([host, *args], cwd=work, env=dict(env, PDE_HOST_TEST_CORE_AT_EXIT=mode),
                                     stdout=self.files[0], stderr=self.files[1],
                                     preexec_fn=allow_cores if mode == "abort" else None)

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        for f in self.files:
            f.close()

    def output(self):
        """The transcript and standard error so far, for a failure's message."""
        texts = []
        for path in self.paths:
            with open(path, "rb") as f:
                texts.append(f.read().decode(errors="replace"))
        return texts[0] + texts[1]

    def fail(self, what):
        raise AssertionError(f"{self.name}: {what}:\n{self.output()}")

    def expect_ticket_saved(self):
        if "print: ticket saved" not in self.output():
            self.fail("the Print did not save the ticket")


def run_bounded(command, seconds):
    """Runs command in a process group of its own, killed whole when it takes too long (gcore
    runs gdb, which would stay attached). Its exit status and output; None as status on timeout."""
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        text, _ = proc.communicate(timeout=seconds)
        return proc.returncode, text.decode(errors="replace")
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        text, _ = proc.communicate()
        return None, text.decode(errors="replace")


def dump_with_gcore(host, work, name, args, env):
    """The core file that gcore took of the stopped host, or None when gcore could not attach."""
    with HostRun(host, work, name, "stop", args, env) as run:
        status = wait_for(run.proc.pid)
        if status is None:
            run.fail("the host neither stopped at its exit nor ended")
        if not os.WIFSTOPPED(status):
            run.fail(f"the host ended (wait status {status}) instead of stopping at its exit")
        prefix = os.path.join(work, name + ".gcore")
        core = f"{prefix}.{run.proc.pid}"
        taken, said = run_bounded(["gcore", "-o", prefix, str(run.proc.pid)], 40)
        os.kill(run.proc.pid, signal.SIGCONT)
        code = run.proc.wait(timeout=20)
        if code != 0:
            run.fail(f"exit status {code} after the dump")
        run.expect_ticket_saved()
        if taken != 0 or not os.path.exists(core):
            if os.path.exists(core):
                os.remove(core)
            print(f"{name}: gcore could not dump the host:\n{said}")
            return None
        return core


def kernel_core_pattern():
    """The file pattern the kernel writes cores to, or None when it pipes them to a program."""
    with open("/proc/sys/kernel/core_pattern") as f:
        pattern = f.read().strip()
    if pattern.startswith("|"):
        return None
    return pattern or "core"


def dump_with_abort(host, work, name, args, env, pattern):
    """The core file the kernel wrote when the host aborted at its exit."""
    with HostRun(host, work, name, "abort", args, env) as run:
        code = run.proc.wait(timeout=40)
        if code != -signal.SIGABRT:
            run.fail(f"exit status {code} instead of the abort at its exit")
        run.expect_ticket_saved()
        pid = run.proc.pid
    # %p is the process ID; any other specifier could be anything.
    wanted = ""
    k = 0
    while k < len(pattern):
        if pattern[k] == "%" and k + 1 < len(pattern):
            wanted += {"p": str(pid), "%": "%"}.get(pattern[k + 1], "*")
            k += 2
        else:
            wanted += glob.escape(pattern[k])
            k += 1
    with open("/proc/sys/kernel/core_uses_pid") as f:
        if f.read().strip() == "1" and "%p" not in pattern:
            wanted += f".{pid}"
    if not os.path.isabs(wanted):
        wanted = os.path.join(glob.escape(work), wanted)
    found = glob.glob(wanted)
    if not found:
        raise AssertionError(f"{name}: no core file at {wanted} after the abort (core_pattern {pattern!r})")
    return max(found, key=os.path.getmtime)


def scan(path, needles):
    """Where each needle (bytes) is in the file, with the bytes around it: [(offset, context)]
    per needle. Only the file's data is read, not its holes: a core file is sparse where the
    memory was reserved and never touched."""
    found = {needle: [] for needle in needles}
    overlap = max(len(needle) for needle in needles) + 48
    chunk_size = 16 << 20
    with open(path, "rb") as f:
        fd = f.fileno()
        end = os.fstat(fd).st_size
        offset = 0
        while offset < end:
            try:
                data_at = os.lseek(fd, offset, os.SEEK_DATA)
            except OSError:
                break  # nothing but a hole to the end
            hole_at = os.lseek(fd, data_at, os.SEEK_HOLE)
            done = data_at  # every needle that ends by here has been looked for
            while done < hole_at:
                start = max(data_at, done - overlap)
                f.seek(start)
                chunk = f.read(min(chunk_size, hole_at - start))
                if not chunk:
                    break
                for needle in needles:
                    at = chunk.find(needle)
                    while at >= 0:
                        if start + at + len(needle) > done:
                            context = chunk[max(0, at - 48):at] + b"[CODE]" + chunk[at + len(needle):at + len(needle) + 48]
                            found[needle].append((start + at, context))
                        at = chunk.find(needle, at + 1)
                done = start + len(chunk)
            offset = hole_at
    return found


def check_run(host, work, name, make_run, lengths, env, method):
    user = fresh_code("U", lengths[0])
    account = fresh_code("A", lengths[1])
    text, more = make_run(work, user, account)
    script = os.path.join(work, name + ".script")
    with open(script, "w") as f:
        f.write(text)
    ticket = os.path.join(work, name + "-ticket.xml")
    args = ["--script", script, "--save-ticket", ticket, *more]
    core = method(host, work, name, args, env)
    if core is None:
        return False
    try:
        # The codes went all the way: typed, taken by the pane, written into the job's ticket.
        with open(ticket, "rb") as f:
            items = plistlib.load(f)["items"]
        saved = (items["com.sarvi.Act.sjtf.UID"]["value"], items["com.sarvi.Act.sjtf.AID"]["value"])
        if saved != (user, account):
            raise AssertionError(f"{name}: the ticket holds other codes than the ones typed")
        searched = {(what, encoding): code.encode(encoding)
                    for what, code in (("User ID", user), ("Account ID", account))
                    for encoding in ("utf-8", "utf-16-le")}
        found = scan(core, [ticket.encode(), *searched.values()])
        # The dump is of the host's memory: its command line is there.
        if not found[ticket.encode()]:
            raise AssertionError(f"{name}: the dump does not hold the host's command line; it is not of its memory")
        problems = []
        for (what, encoding), needle in searched.items():
            hits = found[needle]
            if hits:
                shown = [f"  at {at:#x}: {context!r}" for at, context in hits[:4]]
                problems.append(f"{name}: the {what} is in the dump {len(hits)} time(s) in {encoding}:\n" +
                                "\n".join(shown))
        if problems:
            raise AssertionError("\n".join(problems))
    finally:
        os.remove(core)
    return True


def main():
    host, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = environment(work)
    pattern = kernel_core_pattern()
    gcore = shutil.which("gcore")
    # A sanitizer build reserves terabytes of shadow memory, which gcore would write out; the
    # kernel leaves it out of its core file (the runtime marks it not to be dumped).
    with open(host, "rb") as f:
        sanitized = b"__asan_init" in f.read()
    if sanitized:
        gcore = None
    if not gcore and pattern is None:
        why = "this is a sanitizer build, which gcore cannot dump" if sanitized else \
            "gdb's gcore is not installed (scripts/install-deps installs gdb)"
        print(f"skipped: {why}, and the kernel's core_pattern pipes cores to a program, so no dump of the "
              "host can be taken")
        return SKIPPED
    for name, make_run, *lengths in RUNS:
        if gcore and check_run(host, work, name, make_run, lengths, env, dump_with_gcore):
            print(f"{name}: no code in the dump (gcore)")
            continue
        if pattern is None:
            print("skipped: gcore could not attach to the host and the kernel's core_pattern pipes cores "
                  "to a program, so no dump of the host can be taken")
            return SKIPPED
        check_run(host, work, name, make_run, lengths, env,
                  lambda h, w, n, a, e: dump_with_abort(h, w, n, a, e, pattern))
        print(f"{name}: no code in the dump (kernel core file)")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as failure:
        print(f"FAIL: {failure}")
        sys.exit(1)
