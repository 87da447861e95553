// Controls: the view tree of a window, each control's state, and the work on controls that the
// toolbox's units share (tree edits, geometry, focus and field text, drawing, key presses).
#pragma once

#include "AddressArena.h"
#include "ControlKinds.h"
#include "EventTarget.h"
#include "PropertyStore.h"

#include <Toolbox/DataBrowser.h>
#include <Toolbox/Toolbox.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct OpaqueControlRef : OpaqueEventTargetRef, TBNeverReusedAddress<OpaqueControlRef> {
  OpaqueControlRef() : OpaqueEventTargetRef(TargetKind::Control) {}
  ~OpaqueControlRef() override;

  ControlKind kind = ControlKind::UserPane;
  OpaqueWindowPtr* window = nullptr;
  OpaqueControlRef* parent = nullptr;
  std::vector<OpaqueControlRef*> children;  // view-tree order; each holds one reference
  bool isRoot = false;

  ControlID id{};
  Rect frame{};  // relative to the parent's top left (the root's: the content area)
  std::u16string title;
  std::u16string text;  // static text, field contents, scrolling text
  SInt32 value = 0;
  SInt32 minimum = 0;
  SInt32 maximum = 0;
  bool visible = true;
  bool enabled = true;
  bool active = true;
  UInt32 command = 0;
  SRefCon refCon = 0;
  MenuRef menu = nullptr;  // popups, tabs, lists, combo boxes: one reference held
  ControlKeyFilterUPP keyFilter = nullptr;
  ControlFontStyleRec font{};
  SInt16 selStart = 0;
  SInt16 selEnd = 0;
  // Pixels an edit field's text is scrolled to the left to keep its caret in view: what the
  // field shows, not its data (no control data tag reads it).
  int textScroll = 0;
  bool singleLine = true;
  PropertyStore properties;
  std::map<OSType, std::vector<UInt8>> extraData;  // scrolling text settings kept as given
  // A list view's data browser items, in the order added, with the text each row shows.
  struct BrowserItem {
    DataBrowserItemID id = 0;
    std::u16string text;
  };
  std::vector<BrowserItem> browserItems;
  // Where each item's ID is in browserItems, so that finding a row does not walk the list.
  std::unordered_map<DataBrowserItemID, size_t> browserIndex;
  DataBrowserItemDataUPP browserItemData = nullptr;
};

// ---- the view tree (Controls.cpp) ------------------------------------------------------------

// A new control of the kind in the window's root control, with its kind's starting values
// (nullptr when out of memory).
OpaqueControlRef* TBNewControl(OpaqueWindowPtr* window, ControlKind kind, const Rect& windowBounds);
// A window's root control.
OpaqueControlRef* TBNewRootControl(OpaqueWindowPtr* window);
// Adds child as the last child of parent (which holds a reference from then on).
void TBAttachControl(OpaqueControlRef* parent, OpaqueControlRef* child);
// Removes the control from its parent; the caller takes over the parent's reference.
void TBDetachControl(OpaqueControlRef* control);
// Disposes of the control and what it holds.
void TBDisposeControlTree(OpaqueControlRef* control);
// Window-local position of the control's top left.
Point TBControlOrigin(const OpaqueControlRef* control);
Rect TBControlWindowBounds(const OpaqueControlRef* control);
// Sets the owner window of the control and everything it holds.
void TBSetControlWindow(OpaqueControlRef* control, OpaqueWindowPtr* window);
// The control and everything in it, in view-tree order (depth first).
void TBCollectControls(OpaqueControlRef* control, std::vector<OpaqueControlRef*>* out);
bool TBIsEffectivelyVisible(const OpaqueControlRef* control);
bool TBIsEffectivelyEnabled(const OpaqueControlRef* control);
// Fits the value within minimum and maximum (when maximum >= minimum).
void TBClampValue(OpaqueControlRef* control);
// Effective font of the control.
void TBControlFont(const OpaqueControlRef* control, double* size, bool* bold, int* justification);

// ---- keyboard focus and editing (KeyboardFocus.cpp, StandardBehaviour.cpp) --------------------

void TBSetFocusInternal(OpaqueWindowPtr* window, OpaqueControlRef* control, bool selectAll);
// Whether Tab can bring the focus to the control now: a visible, enabled field, or with full
// keyboard access also a push button, check box, radio button or popup.
bool TBCanTakeFocus(const OpaqueControlRef* control);
// The radio button before (step -1) or after (step 1) the radio in its group, the enabled,
// visible radio buttons of its embedder in reading order, wrapping round (KeyboardFocus.cpp).
OpaqueControlRef* TBNextRadioInGroup(OpaqueControlRef* radio, int step);
// The field took text: replaces the selection, caret after it.
void TBReplaceSelection(OpaqueControlRef* field, const std::u16string& insert);
void TBSetFieldText(OpaqueControlRef* field, const std::u16string& text);

// Presses a control for a key (Return or Escape a button, Space the focused control): the click
// that the mouse would give it, or the opening of a popup's menu, with the outcome going to the
// key press under way (UserInput.cpp).
void TBPressControlForKey(ControlRef control);

// ---- painting (WindowRender.cpp) ---------------------------------------------------------------

// Paints the control's kind into its window's port.
void TBPaintControl(OpaqueControlRef* control);
// Scrolls an edit field's text so that its caret shows, after its text, selection or focus
// changed (damaging the field when the scroll moves); nothing for other kinds. Only these
// changes move the scroll, so what a field shows never depends on how often it was painted; a
// frame or font changed since is met by the painter, which keeps the caret in view from the
// stored scroll.
void TBKeepCaretInView(OpaqueControlRef* field);
// Sends draw events to the control and the visible controls it holds, with the port current.
// With only (surface coordinates), controls whose grown bounds miss it are not drawn (what they
// hold still is, when it meets it).
void TBDrawControlTree(OpaqueControlRef* control, const Rect* only = nullptr);

// ---- damage (Damage.cpp) -------------------------------------------------------------------------

// Records that what the control shows changed: its window-local bounds, grown by the focus
// ring's width, join its window's damage. Nothing for a control outside a window.
void TBDamageControl(const OpaqueControlRef* control);
// The same for a window-local rectangle of the window's content.
void TBDamageContentRect(OpaqueWindowPtr* window, const Rect& contentRect);
// The surface rectangle that a control's drawing may touch.
Rect TBControlPaintRect(const OpaqueControlRef* control);
