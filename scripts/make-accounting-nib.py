#!/usr/bin/env python3
"""Writes resources/Accounting.nib, the windows of the Accounting pane (see
platform/toolbox/NIB.md for the schema). The layout lives here as numbers so that a row can be
moved without editing XML by hand; the nib is checked in, so run this only to change a window,
then look at the pictures that tests/resources renders (build/tests/resources/render/).

Texts in the nib are the strings table's keys: the pane's code sets every visible text from
Localizable.strings, except the Alert's button, which keeps its nib title."""
import os
import plistlib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(os.path.dirname(HERE), "resources", "Accounting.nib")
SIGNATURE = "SRVa"


def control(kind, cid, bounds, **extra):
    c = {"kind": kind, "signature": SIGNATURE, "id": cid, "bounds": list(bounds)}
    for key, value in extra.items():
        if value is not None:
            c[key] = value
    return c


def label(cid, bounds, text, align="left"):
    return control("statictext", cid, bounds, text=text, font={"justification": align})


def ref(cid):
    return {"signature": SIGNATURE, "id": cid}


ACCOUNT_TYPES = ["Default Group Account", "General Account", "Group Account"]

# ---- The pane -----------------------------------------------------------------------------------
# One column: the accounting popup beside the state icon, then the two ways of supplying codes.
# The default codes stand as label-above-field pairs, 8 pixels from a label's bottom to its field,
# so that moving the Account ID label to the account type label's top (and its field 8 below it)
# puts the Account ID pair exactly in the account type pair's place.
PANE_W = 400
COL = 56          # left edge of the texts right of the icon, and of the two radio buttons
SUB = 76          # left edge of what belongs to a radio button (lines up with its title)
RIGHT = 380       # right edge of texts
FIELD_R = 300     # right edge of fields and the account type popup
LABEL_H = 17
FIELD_H = 22
POPUP_H = 20
TOGGLE_H = 18
PAIR_GAP = 8      # label bottom to field top
GROUP_GAP = 12    # field bottom to the next label


def pane():
    y_user_label = 152
    y_user_field = y_user_label + LABEL_H + PAIR_GAP
    y_type_label = y_user_field + FIELD_H + GROUP_GAP
    y_type_popup = y_type_label + LABEL_H + PAIR_GAP
    y_account_label = y_type_popup + POPUP_H + GROUP_GAP
    y_account_field = y_account_label + LABEL_H + PAIR_GAP
    y_aux = y_account_field + FIELD_H + 18
    height = y_aux + TOGGLE_H + 12
    subviews = [
        control("userpane", 102, (10, 12, 42, 44)),
        label(100, (18, COL, 18 + LABEL_H, 194), "Accounting System"),
        control("popup", 101, (16, 198, 16 + POPUP_H, RIGHT), items=["None", "Accounting Enabled"]),
        label(103, (56, COL, 56 + 4 * LABEL_H, RIGHT), "No Accounting Message"),
        control("radiobutton", 110, (56, COL, 56 + TOGGLE_H, RIGHT), title="Prompt for Every Job", value=1),
        control("checkbox", 111, (78, SUB, 78 + TOGGLE_H, RIGHT), title="Mask User ID", value=1),
        control("checkbox", 112, (100, SUB, 100 + TOGGLE_H, RIGHT), title="Mask Account ID", value=1),
        control("radiobutton", 120, (128, COL, 128 + TOGGLE_H, RIGHT), title="Use Default Accounting Codes"),
        label(121, (y_user_label, SUB, y_user_label + LABEL_H, RIGHT), "Default User ID:"),
        control("password", 122, (y_user_field, SUB, y_user_field + FIELD_H, FIELD_R)),
        label(123, (y_type_label, SUB, y_type_label + LABEL_H, RIGHT), "Default Account Type:"),
        control("popup", 124, (y_type_popup, SUB, y_type_popup + POPUP_H, FIELD_R), items=ACCOUNT_TYPES),
        label(125, (y_account_label, SUB, y_account_label + LABEL_H, RIGHT), "Default Account ID:"),
        control("password", 126, (y_account_field, SUB, y_account_field + FIELD_H, FIELD_R)),
        control("checkbox", 127, (y_aux, COL, y_aux + TOGGLE_H, RIGHT), title="Auxiliary Accounting Interface"),
    ]
    root = control("userpane", 50, (0, 0, height, PANE_W), subviews=subviews)
    return {"title": "Accounting", "kind": "plain", "bounds": [0, 0, height, PANE_W], "controls": [root]}


# ---- The prompt dialogs -------------------------------------------------------------------------
# Labels right-aligned before their fields. The buttons' widths are set by the code to fit their
# titles, right edge kept, so OK stays at the right and Cancel keeps its distance to its left.
DIALOG_W = 400
DIALOG_TOP, DIALOG_LEFT = 120, 160
ROW = 32          # from one field row to the next


def field_row(label_id, field_id, top, label_left, label_right, field_left, text):
    return [
        label(label_id, (top + 3, label_left, top + 3 + LABEL_H, label_right), text, "right"),
        control("edittext", field_id, (top, field_left, top + FIELD_H, DIALOG_W - 20)),
    ]


def type_row(top, label_left, label_right, field_left):
    return [
        label(504, (top + 2, label_left, top + 2 + LABEL_H, label_right), "Account Type:", "right"),
        control("popup", 505, (top, field_left, top + POPUP_H, field_left + 200), items=ACCOUNT_TYPES),
    ]


def buttons(top):
    return [
        control("pushbutton", 1000, (top, 20, top + 20, 56), title="?", command="Shlp"),
        control("pushbutton", 2, (top, DIALOG_W - 196, top + 20, DIALOG_W - 116), title="Cancel Command",
                command="not!"),
        control("pushbutton", 1, (top, DIALOG_W - 104, top + 20, DIALOG_W - 20), title="OK Command",
                command="ok  "),
    ]


def dialog(controls, height):
    return {
        "title": "Accounting",
        "kind": "dialog",
        "bounds": [DIALOG_TOP, DIALOG_LEFT, DIALOG_TOP + height, DIALOG_LEFT + DIALOG_W],
        "defaultButton": ref(1),
        "cancelButton": ref(2),
        "controls": controls,
    }


def prompt(with_type, with_device):
    controls = []
    top = 20
    label_left, label_right, field_left = 20, 128, 136
    if with_device:
        controls += [
            control("radiobutton", 600, (top, 20, top + TOGGLE_H, DIALOG_W - 20), title="Enter at Device"),
            label(601, (top + 22, 40, top + 22 + 3 * LABEL_H, DIALOG_W - 20), "Aux Info Note"),
            control("radiobutton", 602, (top + 76, 20, top + 76 + TOGGLE_H, DIALOG_W - 20), title="Enter Now",
                    value=1),
        ]
        top += 104
        label_left, label_right, field_left = 40, 148, 156
    controls += field_row(500, 501, top, label_left, label_right, field_left, "User ID")
    top += ROW
    if with_type:
        controls += type_row(top, label_left, label_right, field_left)
        top += ROW
    controls += field_row(502, 503, top, label_left, label_right, field_left, "Account ID")
    top += FIELD_H + 20
    controls += buttons(top)
    return dialog(controls, top + 20 + 16)


# ---- The alert ----------------------------------------------------------------------------------
# Error icon at the left, the message beside it with room for seven lines (the German message
# takes them all), one OK button that ends the alert as cancelled (it also answers Return and
# Escape).
def alert():
    width, height = 440, 180
    return {
        "title": "Accounting",
        "kind": "alert",
        "bounds": [140, 160, 140 + height, 160 + width],
        "defaultButton": ref(603),
        "cancelButton": ref(603),
        "controls": [
            control("userpane", 51, (20, 20, 68, 68)),
            label(52, (20, 88, 20 + 7 * LABEL_H, width - 20), "Bad Default Codes Message"),
            control("pushbutton", 603, (height - 36, width - 100, height - 16, width - 20), title="OK"),
        ],
    }


def nib():
    return {
        "version": 1,
        "windows": {
            "Window": pane(),
            "Accounting": prompt(with_type=False, with_device=False),
            "FDI": prompt(with_type=False, with_device=False),
            "Tallimar": prompt(with_type=True, with_device=False),
            "FDI Tallimar": prompt(with_type=True, with_device=True),
            "Alert": alert(),
        },
    }


if __name__ == "__main__":
    path = sys.argv[1] if len(sys.argv) > 1 else OUT
    with open(path, "wb") as f:
        plistlib.dump(nib(), f, sort_keys=False)
