#!/usr/bin/env python3
"""Writes resources/Utilities.nib, the support library's own small windows (see
platform/toolbox/NIB.md for the schema). The nib is checked in: run this only to change a
window, then look at it through tests/e2e/limited-input-custom-value.script's render.

"CustomValue" asks for one value: a prompt above a field that spans the window, and a row of
buttons under it, help at the left, Cancel and OK at the right with OK as the default button.
Texts are keys of Localizable.strings that the dialog's code replaces, except the help button's."""
import os
import plistlib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "resources", "Utilities.nib")
SIGNATURE = "SPDE"

FIELD_ID = 123456
PROMPT_ID, OK_ID, CANCEL_ID, HELP_ID = 1, 2, 3, 4

WIDTH = 360
MARGIN = 20
LABEL_H = 17
FIELD_H = 22
BUTTON_H = 20
BUTTON_W = 84


def control(kind, cid, bounds, **extra):
    c = {"kind": kind, "signature": SIGNATURE, "id": cid, "bounds": list(bounds)}
    c.update({key: value for key, value in extra.items() if value is not None})
    return c


def ref(cid):
    return {"signature": SIGNATURE, "id": cid}


def custom_value():
    y_prompt = MARGIN
    y_field = y_prompt + LABEL_H + 8
    y_buttons = y_field + FIELD_H + 20
    height = y_buttons + BUTTON_H + MARGIN
    ok_left = WIDTH - MARGIN - BUTTON_W
    cancel_left = ok_left - 12 - BUTTON_W
    return {
        "title": "Custom Value",
        "kind": "dialog",
        "bounds": [160, 200, 160 + height, 200 + WIDTH],
        "defaultButton": ref(OK_ID),
        "cancelButton": ref(CANCEL_ID),
        "controls": [
            control("statictext", PROMPT_ID, (y_prompt, MARGIN, y_prompt + LABEL_H, WIDTH - MARGIN),
                    text="Custom Value Prompt"),
            control("edittext", FIELD_ID, (y_field, MARGIN, y_field + FIELD_H, WIDTH - MARGIN)),
            control("pushbutton", HELP_ID, (y_buttons, MARGIN, y_buttons + BUTTON_H, MARGIN + 36), title="?",
                    command="Shlp"),
            control("pushbutton", CANCEL_ID, (y_buttons, cancel_left, y_buttons + BUTTON_H, cancel_left + BUTTON_W),
                    title="Cancel Command", command="not!"),
            control("pushbutton", OK_ID, (y_buttons, ok_left, y_buttons + BUTTON_H, ok_left + BUTTON_W),
                    title="OK Command", command="ok  "),
        ],
    }


def nib():
    return {"version": 1, "windows": {"CustomValue": custom_value()}}


if __name__ == "__main__":
    path = sys.argv[1] if len(sys.argv) > 1 else OUT
    with open(path, "wb") as f:
        plistlib.dump(nib(), f, sort_keys=False)
