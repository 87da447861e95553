"""A screen reader's view of the dialog over AT-SPI: walks pde-host's tree, drives it through
the action and editable-text interfaces, and checks that a masked field never gives away what
was typed into it.

usage: A11Y_USER_CODE=... A11Y_ACCOUNT_CODE=... window-a11y.py (the codes in the environment, not
on the command line, where a bus daemon's log of who asked for what would show them)
Every wait is bounded; a failure prints what was expected and exits 1."""
import os
import sys
import time

import pyatspi

user_code, account_code = os.environ["A11Y_USER_CODE"], os.environ["A11Y_ACCOUNT_CODE"]


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name == "pde-host":
            return a
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name):
    for node in walk(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def states(node):
    return set(node.getState().getStates())


def has(node, *wanted):
    return all(s in states(node) for s in wanted)


def act(node, action):
    a = node.queryAction()
    names = [a.getName(i) for i in range(a.nActions)]
    if action not in names:
        fail(f"{node.name!r} offers {names}, not {action!r}")
    if not a.doAction(names.index(action)):
        fail(f"{node.name!r} refused {action!r}")


application = wait_for("the application pde-host on the bus", app)
frame = wait_for("the frame 'Print'", lambda: find(application, pyatspi.ROLE_FRAME, "Print"))
if not has(frame, pyatspi.STATE_SHOWING, pyatspi.STATE_ACTIVE):
    fail("the dialog frame is not showing and active")

# The pane as it comes up from a ticket with accounting off: the accounting popup is named by its
# label, the mode's controls are there but not showing.
system = wait_for("the combo box 'Accounting System:'",
                  lambda: find(frame, pyatspi.ROLE_COMBO_BOX, "Accounting System:"))
# Controls by role and name, and whether each is showing once accounting is enabled.
controls = [
    (pyatspi.ROLE_RADIO_BUTTON, "Ask for Codes with Every Job"),
    (pyatspi.ROLE_RADIO_BUTTON, "Use These Codes for Every Job:"),
    (pyatspi.ROLE_CHECK_BOX, "Hide the User ID While Typing"),
    (pyatspi.ROLE_CHECK_BOX, "Hide the Account ID While Typing"),
]
found = {}
for role, name in controls:
    node = find(frame, role, name)
    if node is None:
        fail(f"no control of role {role} named {name!r}")
    if has(node, pyatspi.STATE_SHOWING):
        fail(f"{name!r} shows while accounting is off")
    found[name] = node
for label in ("User ID:", "Account ID:"):
    if find(frame, pyatspi.ROLE_LABEL, label) is None:
        fail(f"no label {label!r}")
if not has(system, pyatspi.STATE_SHOWING, pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE):
    fail("the accounting popup is not showing and enabled")

# Choosing "Accounting Enabled" from the popup's menu, through the item's action.
item = find(system, pyatspi.ROLE_MENU_ITEM, "Accounting Enabled")
if item is None:
    fail("the popup has no menu item 'Accounting Enabled'")
act(item, "click")
for name, node in found.items():
    wait_for(f"{name!r} to show", lambda node=node: has(node, pyatspi.STATE_SHOWING))
prompt_radio = found["Ask for Codes with Every Job"]
if not has(prompt_radio, pyatspi.STATE_CHECKED, pyatspi.STATE_ENABLED):
    fail("'Ask for Codes with Every Job' is not checked and enabled")
if not has(item, pyatspi.STATE_SELECTED):
    fail("the chosen menu item is not selected")
for name in ("Hide the User ID While Typing", "Hide the Account ID While Typing"):
    if not has(found[name], pyatspi.STATE_CHECKED, pyatspi.STATE_ENABLED):
        fail(f"{name!r} is not checked and enabled")

# Print brings up the prompt, a dialog of its own with masked fields named by their labels.
act(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Print"), "click")


def prompt():
    for node in walk(application):
        if node.getRole() == pyatspi.ROLE_DIALOG and has(node, pyatspi.STATE_SHOWING):
            return node
    return None


dialog = wait_for("the prompt dialog", prompt)
if not has(frame, pyatspi.STATE_SHOWING) or has(frame, pyatspi.STATE_SENSITIVE):
    fail("the dialog behind the prompt should show but take no input")
fields = {}
for name in ("User ID:", "Account ID:"):
    field = wait_for(f"the field {name!r}", lambda name=name: find(dialog, pyatspi.ROLE_PASSWORD_TEXT, name))
    if not has(field, pyatspi.STATE_EDITABLE, pyatspi.STATE_FOCUSABLE):
        fail(f"the field {name!r} is not editable and focusable")
    fields[name] = field

# Typed through the editable-text interface, one key at a time through the field's key filter:
# the reader learns how many characters there are, as bullets, never which.
for name, code in (("User ID:", user_code), ("Account ID:", account_code)):
    field = fields[name]
    field.queryEditableText().insertText(0, code, len(code.encode()))
    text = field.queryText()
    wait_for(f"{len(code)} characters in {name!r}", lambda: text.characterCount == len(code))
    shown = text.getText(0, -1)
    if shown != "\u2022" * len(code):
        fail(f"the masked field {name!r} reads {len(shown)} characters that are not all bullets")
    if code in field.name or code in (field.description or ""):
        fail(f"the masked field {name!r} gives its code away in its name or description")
    wait_for(f"{name!r} to have the focus", lambda: has(field, pyatspi.STATE_FOCUSED))

ok = find(dialog, pyatspi.ROLE_PUSH_BUTTON, "OK")
if ok is None:
    fail("the prompt has no OK button")
wait_for("OK to be enabled", lambda: has(ok, pyatspi.STATE_ENABLED))
act(ok, "click")
print("ok")
