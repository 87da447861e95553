#!/usr/bin/env python3
"""Writes the pane-return-*.script and pane-return-*.expected files beside it: every setting of
the Accounting pane changed, the pane left for another (the Summary pane, or none) and shown
again, then Print. A print dialog writes a pane's settings into the ticket when the user leaves
it, so the pane shows them again and the Print carries them; the saved ticket is read back key
by key (check-ticket.py). The files are checked in; run this after changing a case and commit
what it writes.

Each case is what a user does and what must come of it: the windows that open, how the Print
ends, and the accounting keys of the saved ticket. Codes typed into masked fields are listed in
`secrets`, so the run fails when one shows up in the transcript or on standard error."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
TICKETS = "@SOURCE_DIR@/examples/tickets/"
SAVED = "@WORK_DIR@/saved.xml"

OPEN = ["window shown: Print", "pane opened: Accounting"]
# Away to the Summary pane and back, or hidden and shown again.
AWAY = {"summary": ["pane Summary", "pane Accounting"], "none": ["pane none", "pane Accounting"]}
AWAY_LINES = {"summary": ["pane closed: Accounting", "pane opened: Summary", "pane closed: Summary",
                          "pane opened: Accounting"],
              "none": ["pane closed: Accounting", "pane opened: Accounting"]}
SAVED_LINES = ["print: ticket saved", "pane closed: Accounting", "window closed: Print"]


def prompt(title):
    return [f"window shown: {title}", f"window closed: {title}"]


def print_and_answer(user_id, account_id):
    """Print, then type both codes into the prompt and press OK."""
    return ["print", "focus SRVa:501", f"type {user_id}", "focus SRVa:503", f"type {account_id}", "click SRVa:1"]


CASES = [
    dict(
        name="accounting-system",
        about="Accounting turned on: back in the pane it is still on, so Print prompts for the codes.",
        ticket=None,
        change=["choose SRVa:101 Accounting Enabled"],
        away="summary",
        finish=print_and_answer("u-5001", "a-5002"),
        windows=prompt("Accounting"),
        keys={"On": 3, "Prm": 1, "UID": "u-5001", "AID": "a-5002"},
        secrets=["u-5001", "a-5002"],
    ),
    dict(
        name="prompt-for-every-job",
        about="Default codes given up for a prompt at every job: Print prompts, prefilled with them.",
        ticket="default-codes.xml",
        change=["click SRVa:110"],
        away="summary",
        finish=["print", "click SRVa:1"],
        windows=prompt("Accounting"),
        keys={"On": 3, "Prm": 1, "UID": "U1001", "AID": "ACC-42"},
    ),
    dict(
        name="mask-user-id",
        about="Mask User ID turned off: it stays off, and the ticket says so.",
        ticket="prompt-masked.xml",
        change=["click SRVa:111"],
        away="summary",
        finish=print_and_answer("u-5101", "a-5102"),
        windows=prompt("Accounting"),
        keys={"CU": 0, "CA": 1, "UID": "u-5101", "AID": "a-5102"},
        secrets=["u-5101", "a-5102"],
    ),
    dict(
        name="mask-account-id",
        about="Mask Account ID turned off: it stays off, and the ticket says so.",
        ticket="prompt-masked.xml",
        change=["click SRVa:112"],
        away="summary",
        finish=print_and_answer("u-5201", "a-5202"),
        windows=prompt("Accounting"),
        keys={"CU": 1, "CA": 0, "UID": "u-5201", "AID": "a-5202"},
        secrets=["u-5201", "a-5202"],
    ),
    dict(
        name="account-type",
        about="Tallimar account type General Account with its Account ID typed: both stay, and Print "
              "goes on with them.",
        ticket="tallimar.xml",
        change=["choose SRVa:124 General Account", "focus SRVa:126", "type G-5301"],
        away="summary",
        finish=["print"],
        windows=[],
        keys={"On": 2, "Prm": 0, "AT": 2, "UID": "T2002", "AID": "G-5301"},
        secrets=["G-5301"],
    ),
    dict(
        name="auxiliary-device",
        about="Auxiliary accounting interface turned on: Print brings up the FDI Tallimar prompt, "
              "where Enter at Device lets the job go with accounting off.",
        ticket="tallimar.xml",
        change=["click SRVa:127"],
        away="summary",
        finish=["print", "click SRVa:600", "click SRVa:1"],
        windows=prompt("Accounting"),
        keys={"On": 1, "FDI": 1, "EAD": 1},
    ),
    dict(
        name="default-codes",
        about="Both default codes typed anew: they stay in the fields, and Print goes on with them.",
        ticket="default-codes.xml",
        change=["focus SRVa:122"] + ["key backspace"] * 5 + ["type U5401", "focus SRVa:126"]
               + ["key backspace"] * 6 + ["type A-5402"],
        away="summary",
        finish=["print"],
        windows=[],
        keys={"On": 3, "Prm": 0, "UID": "U5401", "AID": "A-5402"},
        secrets=["U5401", "A-5402"],
    ),
    dict(
        name="typed-without-hit",
        about="A default code typed and the pane hidden at once, with no click after the typing: "
              "the field's text is what the pane keeps.",
        ticket="default-codes.xml",
        change=["focus SRVa:122"] + ["key backspace"] * 5 + ["type U5501"],
        away="none",
        finish=["print"],
        windows=[],
        keys={"On": 3, "Prm": 0, "UID": "U5501", "AID": "ACC-42"},
        secrets=["U5501"],
    ),
]


def quoted(value):
    return f'"{value}"' if isinstance(value, str) else str(value)


def write(case):
    name = f"pane-return-{case['name']}"
    args = []
    if case["ticket"]:
        args.append("--ticket " + TICKETS + case["ticket"])
    args.append("--save-ticket " + SAVED)
    lines = [f"# {case['about']}", "# Written by make-pane-return-cases.py.", "# args: " + " ".join(args)]
    lines += [f"# ticket-key: {SAVED} {key} {quoted(value)}" for key, value in case["keys"].items()]
    lines += [f"# output-lacks: {secret}" for secret in case.get("secrets", [])]
    lines += case["change"] + AWAY[case["away"]] + case["finish"]
    with open(os.path.join(HERE, name + ".script"), "w") as f:
        f.write("\n".join(lines) + "\n")
    transcript = OPEN + AWAY_LINES[case["away"]] + case["windows"] + SAVED_LINES
    with open(os.path.join(HERE, name + ".expected"), "w") as f:
        f.write("\n".join(transcript) + "\n")


if __name__ == "__main__":
    for case in CASES:
        write(case)
