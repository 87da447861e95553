#!/usr/bin/env python3
"""Writes the print-*.script and print-*.expected files beside it: every way a Print can go with
the Accounting pane, for the Tallimar system (mode 2, from a ticket whose key On holds 2) and
"Accounting Enabled" (mode 3), each on 10.5 (the Print command) and on 10.4 (the Print button's
hit). Both systems must look the same to the user; only the status of a stopped Print differs.
The files are checked in; run this after changing a case and commit what it writes.

Each case below is what a user does and what must come of it: the windows that open, how the
Print ends, and the accounting keys of the saved ticket (checked by check-ticket.py). Codes that
a case types into masked fields are listed in `secrets`, so the run fails when one shows up in
the transcript or on standard error."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEMS = {"10.5": [], "10.4": ["--system 10.4.11"]}
# Status of a Print that the pane stopped: the handler's result on 10.5 and later, the modal
# loop's status before.
STOPPED = {"10.5": "-12345678", "10.4": "0"}
CANCEL_ALERT = "alert: The job was not printed: no accounting codes were entered."
TICKETS = "@SOURCE_DIR@/examples/tickets/"
SAVED = "@WORK_DIR@/saved.xml"

# Pieces of a transcript.
OPEN = ["window shown: Print", "pane opened: Accounting"]
WINDOW = ["window shown: Accounting", "window closed: Accounting"]  # a prompt or the Alert
# Every case saves the ticket and sends no job (there is no printer).
SENT = ["print: ticket saved", "pane closed: Accounting", "window closed: Print"]
CLOSED = ["pane closed: Accounting", "window closed: Print"]


def stopped(system):
    return [f"print: stopped ({STOPPED[system]})"]


CASES = [
    dict(
        name="off",
        about="Accounting off: Print goes on at once, no window, and the ticket says off.",
        modes={1: "accounting-off.xml"},
        steps=["pane Accounting", "print"],
        transcript=lambda s: OPEN + SENT,
        keys={"On": 1},
    ),
    dict(
        name="codes-complete",
        about="Default codes complete: Print goes on without a window, carrying the default codes.",
        modes={3: "default-codes.xml", 2: "tallimar.xml"},
        steps=["pane Accounting", "print"],
        transcript=lambda s: OPEN + SENT,
        keys={3: {"On": 3, "Prm": 0, "UID": "U1001", "AID": "ACC-42", "AT": 1, "FDI": 0},
              2: {"On": 2, "Prm": 0, "UID": "T2002", "AID": "", "AT": 1, "FDI": 0}},
    ),
    dict(
        name="code-missing",
        about="A default code missing: the Alert (its one button, 603, ends it) stops the Print; "
              "once the code is typed into its masked field, the next Print goes on with it.",
        modes={3: None, 2: "tallimar.xml"},
        steps={3: ["pane Accounting", "choose SRVa:101 Accounting Enabled", "click SRVa:120",
                   "print", "click SRVa:603", "focus SRVa:122", "type U5150", "print"],
               # Account type 2 needs an Account ID, which the Tallimar ticket lacks.
               2: ["pane Accounting", "choose SRVa:124 General Account", "print", "click SRVa:603",
                   "focus SRVa:126", "type G7788", "print"]},
        transcript=lambda s: OPEN + WINDOW + stopped(s) + SENT,
        keys={3: {"On": 3, "Prm": 0, "UID": "U5150", "AID": "", "AT": 1},
              2: {"On": 2, "Prm": 0, "UID": "T2002", "AID": "G7788", "AT": 2}},
        secrets=["U5150", "G7788"],
    ),
    dict(
        name="prompt-ok",
        about="Prompt for every job, codes typed into the masked prompt fields, OK: Print goes on "
              "with the typed codes, a Tallimar code cut to 12 bytes.",
        modes={3: None, 2: "tallimar.xml"},
        steps={3: ["pane Accounting", "choose SRVa:101 Accounting Enabled", "print",
                   "focus SRVa:501", "type user-3141", "focus SRVa:503", "type acct-2718", "print"],
               # The Tallimar prompt is prefilled with the ticket's T2002; what is typed follows
               # it, and only the first 12 bytes make the job's code.
               2: ["pane Accounting", "click SRVa:110", "print", "focus SRVa:501",
                   "type Q9X8W7V6U5", "click SRVa:1"]},
        transcript=lambda s: OPEN + WINDOW + SENT,
        keys={3: {"On": 3, "Prm": 1, "UID": "user-3141", "AID": "acct-2718", "CU": 1, "CA": 1},
              2: {"On": 2, "Prm": 1, "UID": "T2002Q9X8W7V", "AT": 1}},
        secrets=["user-3141", "acct-2718", "Q9X8W7V6U5", "Q9X8W7V"],
    ),
    dict(
        name="prompt-cancel",
        about="Cancel in the prompt: the stop alert explains, the Print is stopped and no ticket "
              "goes out; Cancel then closes the dialog.",
        modes={3: None, 2: "tallimar.xml"},
        steps={3: ["pane Accounting", "choose SRVa:101 Accounting Enabled", "print",
                   "focus SRVa:501", "type user-4669", "click SRVa:2", "dismiss", "cancel"],
               2: ["pane Accounting", "click SRVa:110", "print", "focus SRVa:501",
                   "type T7", "click SRVa:2", "dismiss", "cancel"]},
        transcript=lambda s: OPEN + WINDOW + [CANCEL_ALERT] + stopped(s) + CLOSED,
        keys=None,
        exit=6,  # the pane stopped the last Print
        secrets=["user-4669", "T2002T7"],
    ),
    dict(
        name="enter-at-device",
        about="Auxiliary interface on, Tallimar: Enter at Device in the prompt lets the Print go on "
              "with accounting off for the job; what was typed before is not the job's code.",
        modes={2: "tallimar.xml"},
        steps=["pane Accounting", "click SRVa:127", "print", "focus SRVa:501", "type 9911",
               "click SRVa:600", "print"],
        transcript=lambda s: OPEN + WINDOW + SENT,
        keys={"On": 1, "EAD": 1, "FDI": 1, "Prm": 0, "UID": "T2002"},
        secrets=["9911"],
    ),
    dict(
        name="device-left-on",
        about="Auxiliary interface on, \"Accounting Enabled\", Enter at Device left on in the ticket: "
              "the prompt does not offer it, so the typed codes are the job's and the mode stays.",
        modes={3: "@SOURCE_DIR@/tests/e2e/data/device-left-on.xml"},
        steps=["pane Accounting", "print", "focus SRVa:501", "type 77", "focus SRVa:503",
               "type 88", "print"],
        transcript=lambda s: OPEN + WINDOW + SENT,
        keys={"On": 3, "FDI": 1, "EAD": 0, "UID": "F10077", "AID": "F20088"},
        secrets=["F10077", "F20088"],
    ),
]


def pick(value, mode):
    if isinstance(value, dict) and mode in value:
        return value[mode]
    return value


def quoted(value):
    return f'"{value}"' if isinstance(value, str) else str(value)


def write(case, mode, system):
    name = f"print-{case['name']}" + (f"-mode{mode}" if mode != 1 else "") + f"-{system.replace('.', '-')}"
    ticket = case["modes"][mode]
    keys = pick(case["keys"], mode) if case["keys"] is not None else None
    lines = [f"# {case['about']}",
             f"# Written by make-print-cases.py; system {system}, accounting mode {mode}."]
    if case.get("disabled"):
        lines.append(f"# disabled: {case['disabled']}")
    args = list(SYSTEMS[system])
    if ticket:
        args.append("--ticket " + (ticket if ticket.startswith("@") else TICKETS + ticket))
    args.append("--save-ticket " + SAVED)
    lines.append("# args: " + " ".join(args))
    if case.get("exit"):
        lines.append(f"# exit: {case['exit']}")
    if keys is None:
        lines.append(f"# file-missing: {SAVED}")
    else:
        lines += [f"# ticket-key: {SAVED} {key} {quoted(value)}" for key, value in keys.items()]
    lines += [f"# output-lacks: {secret}" for secret in case.get("secrets", [])]
    lines += pick(case["steps"], mode)
    with open(os.path.join(HERE, name + ".script"), "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(HERE, name + ".expected"), "w") as f:
        f.write("\n".join(case["transcript"](system)) + "\n")


if __name__ == "__main__":
    for case in CASES:
        for mode in case["modes"]:
            for system in SYSTEMS:
                write(case, mode, system)
