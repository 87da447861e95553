// Painting of windows and controls into a window's raster port.
//
// The control model hands the painter a plain description of what a control shows; the painter
// knows nothing of event targets or the view tree. Coordinates are window coordinates in pixels.
#pragma once

#include "ControlKinds.h"

#include <CoreFoundation/MacTypes.h>

#include <cairo.h>

#include <string>
#include <vector>

struct PaintedControl {
  ControlKind kind = ControlKind::UserPane;
  Rect bounds{};             // window coordinates
  std::string title;         // UTF-8: button and check box titles, static text, group titles
  std::string text;          // UTF-8: the content of edit fields, combo boxes, scrolling text
  std::vector<std::string> items;  // popup/tab/list items, UTF-8, in order
  SInt32 value = 0;          // check/radio state, 1-based chosen item of popups/tabs/lists
  bool enabled = true;       // disabled controls paint greyed
  bool active = true;
  bool focused = false;      // keyboard focus (fields; other kinds get a ring round them)
  // Edit fields: the selection as byte offsets into text (equal for a caret, which stands at
  // selEnd), and how many pixels the text is scrolled to the left. Both show only while focused.
  int selStart = 0;
  int selEnd = 0;
  int scroll = 0;
  bool isDefaultButton = false;
  bool isCancelButton = false;
  double fontSize = 13.0;    // points at 1 pixel per point
  bool bold = false;
  int justification = 0;     // 0 left (or natural), 1 centre, -1 right
};

// Paints one control (not its subcontrols) with its kind's paint routine. The caller has set no
// clip; the painter clips to the control's bounds and dims disabled or inactive controls.
void PaintControl(cairo_t* cr, const PaintedControl& control);

// The paint routines of the kinds, named by the kind table. Each paints inside control.bounds
// with the clip and dimming that PaintControl has set up.
void PaintStaticText(cairo_t* cr, const PaintedControl& control);
void PaintPushButton(cairo_t* cr, const PaintedControl& control);
void PaintRadioButton(cairo_t* cr, const PaintedControl& control);
void PaintCheckBox(cairo_t* cr, const PaintedControl& control);
void PaintPopupButton(cairo_t* cr, const PaintedControl& control);
void PaintEditText(cairo_t* cr, const PaintedControl& control);
void PaintPasswordText(cairo_t* cr, const PaintedControl& control);
void PaintImageWell(cairo_t* cr, const PaintedControl& control);
void PaintComboBox(cairo_t* cr, const PaintedControl& control);
void PaintTab(cairo_t* cr, const PaintedControl& control);
void PaintListView(cairo_t* cr, const PaintedControl& control);
void PaintScrollingText(cairo_t* cr, const PaintedControl& control);
void PaintGroupBox(cairo_t* cr, const PaintedControl& control);
void PaintSeparator(cairo_t* cr, const PaintedControl& control);

// The scroll of an edit field's text (the pixels it is shifted to the left) that keeps its caret,
// the selection's end, inside the field's text area, moving as little as it can from
// control.scroll. The text never scrolls further than its end needs, so a text that fits is not
// scrolled at all, and a field without the focus shows its text from the start (0). Kinds that
// are not edit fields answer 0.
int FieldTextScroll(const PaintedControl& control);

// Paints a window's background and, when the window has one, its title bar with the title.
// contentTop receives the y coordinate where the content area starts.
void PaintWindowFrame(cairo_t* cr, int width, int height, const std::string& title, bool hasTitleBar, int* contentTop);

// Measures text as PaintControl would draw it, for best-rectangle calculations.
// maxWidth <= 0 means one line. Results in pixels.
void MeasureText(const std::string& utf8, double fontSize, bool bold, int maxWidth, int* width, int* height);

// The painter keeps the text layouts it has shaped, bounded, for the paints that follow. For
// tests: how many are kept on this thread, and whether any kept layout holds the text.
size_t PainterKeptLayouts();
// For tests: how many painted pieces of controls' looks (bezels, knobs) are kept on this thread.
size_t PainterKeptPieces();
bool PainterKeepsText(const std::string& text);
// For tests: the serial of this thread's text context, which pango moves on at every change of
// it; each change lays every kept layout out afresh at its next use.
unsigned PainterTextContextSerial();
