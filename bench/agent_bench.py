#!/usr/bin/env python3
"""What the agent adds to a job, and what it costs while idle, on a private CUPS server.

usage: agent_bench.py PDE_HOST [JOBS] [--no-bus]   (root: the server's backend records are root's)

--no-bus leaves the agent without the system bus, as on a machine where the server's dbus
notifier cannot reach the session: it then asks the server every second.

Starts a private cupsd (tests/cups/cups-server.sh, with its system bus for the dbus notifier),
saves prompt-for-every-job settings for the held queue, and runs the scripted agent on it. Then,
in one loop, JOBS times (default 50), interleaved:
  - held:   `lp` to the held queue; measured from lp returning to the agent's transcript line
            that the prompt is shown ("prompt"), and to the backend receiving the job with its
            codes ("held job"), the script answering the prompt at once;
  - unheld: the same `lp` to the unheld queue of the same printer, from lp returning to the
            backend receiving it ("straight").
The agent's added latency is held job - straight, per pair. Medians, p95 and the spread over
the pairs are printed. Then the agent sits idle for 10 s with no job: its CPU time (utime +
stime from /proc) and its wake-ups (context switches) over those 10 s.
"""
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
CUPS = os.path.join(SOURCE, "tests", "cups")


def percentile(values, p):
    ordered = sorted(values)
    k = min(len(ordered) - 1, max(0, int(round(p / 100.0 * (len(ordered) - 1)))))
    return ordered[k]


def describe(name, values):
    ms = [v * 1000 for v in values]
    print(f"  {name:<28} median {statistics.median(ms):7.1f} ms   p95 {percentile(ms, 95):7.1f} ms"
          f"   min {min(ms):7.1f}   max {max(ms):7.1f}")


def lp(socket, queue, title, document):
    answer = subprocess.run(["lp", "-h", socket, "-d", queue, "-t", title, document], check=True,
                            capture_output=True, text=True, timeout=20).stdout
    returned = time.monotonic()
    # "request id is Held-12 (1 file(s))"
    return int(answer.split()[3].rsplit("-", 1)[1]), returned


def wait_file(path, deadline=30.0):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if os.path.exists(path):
            return time.monotonic()
        time.sleep(0.002)
    raise RuntimeError(f"{path} never appeared")


class Transcript:
    """The agent's standard output, read line by line with the time each line arrived."""

    def __init__(self, stream):
        self.fd = stream.fileno()
        self.buffer = b""

    def wait_line(self, predicate, deadline=30.0):
        end = time.monotonic() + deadline
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode("utf-8", "replace")
                if predicate(text):
                    return text, time.monotonic()
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError("the agent's transcript did not show the line in time")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                chunk = os.read(self.fd, 65536)
                if not chunk:
                    raise RuntimeError("the agent ended early")
                self.buffer += chunk


def cpu_and_switches(pid):
    """CPU time in ms (the scheduler's own count, in ns, where the kernel keeps it; else the
    10 ms clock ticks of utime + stime) and context switches so far, for every thread."""
    cpu = 0.0
    switches = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        base = f"/proc/{pid}/task/{tid}"
        try:
            with open(f"{base}/schedstat") as f:
                cpu += int(f.read().split()[0]) / 1e6
        except OSError:
            with open(f"{base}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            cpu += (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf("SC_CLK_TCK")
        with open(f"{base}/status") as f:
            for line in f:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
    return cpu, switches


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    args = [a for a in sys.argv[1:] if a != "--no-bus"]
    use_bus = "--no-bus" not in sys.argv
    host = os.path.abspath(args[0])
    jobs = int(args[1]) if len(args) > 1 else 50
    work = tempfile.mkdtemp(prefix="pde-agent-bench.")
    # The server's helpers (its dbus notifier among them) run as lp and must reach its folders.
    os.chmod(work, 0o755)
    server = os.path.join(work, "server")
    subprocess.run(["bash", os.path.join(CUPS, "cups-server.sh"), "start", server,
                    os.path.join(CUPS, "Accounting.ppd"), os.path.join(CUPS, "recorder-backend.sh")],
                   check=True, timeout=120)
    agent = None
    try:
        socket = open(os.path.join(server, "socket")).read().strip()
        env = dict(os.environ, CUPS_SERVER=socket, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        bus = os.path.join(server, "dbus-address")
        if use_bus and os.path.exists(bus):
            env["DBUS_SYSTEM_BUS_ADDRESS"] = open(bus).read().strip()
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        document = os.path.join(work, "document.txt")
        with open(document, "w") as f:
            f.write("a page of text\n")
        settings = os.path.join(work, "settings.script")
        with open(settings, "w") as f:
            f.write("pane Accounting\nchoose SRVa:101 Accounting Enabled\nprint\n")
        subprocess.run([host, "--settings", "Held", "--script", settings], check=True, env=env,
                       capture_output=True, timeout=60)
        script = os.path.join(work, "agent.script")
        with open(script, "w") as f:
            for _ in range(jobs):
                f.write("job\nfocus SRVa:501\ntype BenchU-1\nfocus SRVa:503\ntype BenchA-2\nclick SRVa:1\n")
        agent = subprocess.Popen([host, "--agent", "--queue", "Held", "--script", script, "--jobs", str(jobs)],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        transcript = Transcript(agent.stdout)
        transcript.wait_line(lambda line: line.startswith("agent: watching Held"))
        records = os.path.join(server, "records")

        prompt, held, straight, added = [], [], [], []
        for i in range(jobs):
            # Interleaved: one job through the unheld queue, then one through the held queue.
            job, returned = lp(socket, "Recorder", f"straight {i}", document)
            straight.append(wait_file(os.path.join(records, f"job-{job}.options")) - returned)
            job, returned = lp(socket, "Held", f"held {i}", document)
            _, shown = transcript.wait_line(lambda line, j=job: line.startswith("window shown:") and f"job {j} " in line)
            prompt.append(shown - returned)
            held.append(wait_file(os.path.join(records, f"job-{job}.options")) - returned)
            added.append(held[-1] - straight[-1])

        print(f"agent latency over {jobs} jobs (lp returned -> ...), interleaved with the unheld queue:")
        describe("prompt shown (agent)", prompt)
        describe("backend got it, held+agent", held)
        describe("backend got it, straight", straight)
        describe("added by the agent", added)
        print(f"  ratio of medians held/straight: {statistics.median(held) / statistics.median(straight):.2f}")

        agent.wait(timeout=60)
        # Idle: a fresh agent with no job for 10 s.
        idle = subprocess.Popen([host, "--agent", "--queue", "Held", "--script", script], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        Transcript(idle.stdout).wait_line(lambda line: line.startswith("agent: watching Held"))
        time.sleep(1.0)
        cpu0, sw0 = cpu_and_switches(idle.pid)
        time.sleep(10.0)
        cpu1, sw1 = cpu_and_switches(idle.pid)
        idle.terminate()
        idle.wait(timeout=20)
        print(f"idle agent over 10 s: {cpu1 - cpu0:.2f} ms CPU, {sw1 - sw0} wake-ups (context switches)")
    finally:
        if agent and agent.poll() is None:
            agent.kill()
        subprocess.run(["bash", os.path.join(CUPS, "cups-server.sh"), "stop", server], timeout=60)
    return 0


if __name__ == "__main__":
    sys.exit(main())
