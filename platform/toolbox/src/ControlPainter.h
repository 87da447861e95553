// Painting of windows and controls into a window's raster port.
//
// The control model hands the painter a plain description of what a control shows; the painter
// knows nothing of event targets or the view tree. Coordinates are window coordinates in pixels.
#pragma once

#include <CoreFoundation/MacTypes.h>

#include <cairo.h>

#include <string>
#include <vector>

enum class ControlKind {
  UserPane,       // a container; paints nothing unless it is the root of a pane (a faint frame)
  StaticText,     // text, wrapped inside the bounds
  PushButton,     // rounded button with a centred title; default buttons are emphasised
  RadioButton,    // circle + title, filled when value is 1
  CheckBox,       // square + title, ticked when value is 1 (2 = mixed)
  PopupButton,    // box showing the chosen menu item's text and an arrow
  EditText,       // white field with a frame and the text; focus ring when focused
  PasswordText,   // as EditText, but each character shows as a bullet
  ImageWell,      // frame; the image comes from a draw handler
  ComboBox,       // edit field with an arrow
  Tab,            // tab headers along the top (menu items are the tab titles) and a body frame
  ListView,       // rows of text (menu items), the selected row (value, 1-based) highlighted
  ScrollingText,  // multi-line text with a frame
  GroupBox,       // frame with a title
  Separator       // a line
};

struct PaintedControl {
  ControlKind kind = ControlKind::UserPane;
  Rect bounds{};             // window coordinates
  std::string title;         // UTF-8: button and check box titles, static text, group titles
  std::string text;          // UTF-8: the content of edit fields, combo boxes, scrolling text
  std::vector<std::string> items;  // popup/tab/list items, UTF-8, in order
  SInt32 value = 0;          // check/radio state, 1-based chosen item of popups/tabs/lists
  bool enabled = true;       // disabled controls paint greyed
  bool active = true;
  bool focused = false;      // keyboard focus (edit fields)
  bool isDefaultButton = false;
  bool isCancelButton = false;
  double fontSize = 13.0;    // points at 1 pixel per point
  bool bold = false;
  int justification = 0;     // 0 left (or natural), 1 centre, -1 right
};

// Paints one control (not its subcontrols). The caller has set no clip; the painter clips to the
// control's bounds itself where the kind needs it.
void PaintControl(cairo_t* cr, const PaintedControl& control);

// Paints a window's background and, when the window has one, its title bar with the title.
// contentTop receives the y coordinate where the content area starts.
void PaintWindowFrame(cairo_t* cr, int width, int height, const std::string& title, bool hasTitleBar, int* contentTop);

// Measures text as PaintControl would draw it, for best-rectangle calculations.
// maxWidth <= 0 means one line. Results in pixels.
void MeasureText(const std::string& utf8, double fontSize, bool bold, int maxWidth, int* width, int* height);
