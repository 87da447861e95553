// The kinds of control and, in one constant table, what each kind is: its name in nibs, its
// starting values, the control data it accepts, how user input reaches it, whether it holds other
// controls, and the routine that paints it. A new kind is a row here and a routine in the painter.
#pragma once

#include <CoreFoundation/MacTypes.h>

#include <cstddef>
#include <string_view>

typedef struct _cairo cairo_t;
struct PaintedControl;

enum class ControlKind {
  UserPane,       // a container; paints nothing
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
constexpr ControlKind kLastControlKind = ControlKind::Separator;  // new kinds go before it or move it

// Groups of control data tags a kind accepts (a bit set).
enum ControlDataGroup : unsigned {
  kDataText = 1u << 0,      // the text tags, as UTF-8 and as a string
  kDataPassword = 1u << 1,  // the password text tags
  kDataField = 1u << 2,     // selection, key filter, single line: an editable field's settings
  kDataMenu = 1u << 3,      // the menu of the items
  kDataKeepAny = 1u << 4,   // any other tag is kept as given and handed back
};
// Every kind takes a font style; that tag is in no group.

// What a click does to the control before its hit event is sent.
enum class ClickEffect {
  None,    // the hit alone (buttons, panes, popups, tabs, lists)
  Toggle,  // the value flips between 0 and 1 (a mixed box becomes ticked)
  Select,  // the value becomes 1
  Focus,   // the control takes the keyboard focus and is edited by typed keys
};

// What choosing one of the control's items does.
enum class ItemChoice {
  None,          // the kind has no items
  Value,         // the value becomes the item's (1-based) number; the maximum follows the count
  ValueCommand,  // as Value, and the item's own command, when it has one, stands for the control's
  FieldText,     // the field takes the item's text; the value is left alone
};

using ControlPaintRoutine = void (*)(cairo_t* cr, const PaintedControl& control);

struct ControlKindInfo {
  ControlKind kind;
  const char* nibName;  // as nibs and the host spell the kind
  SInt32 minimum;       // starting minimum and maximum (the value starts at 0, then fits them)
  SInt32 maximum;
  bool singleLine;    // starting single-line setting of its text
  unsigned data;      // ControlDataGroup bits
  ClickEffect click;
  ItemChoice items;
  bool embedder;              // holds other controls
  ControlPaintRoutine paint;  // nullptr: paints nothing of its own
};

// The row of the kind (every kind has one).
const ControlKindInfo& TBKindInfo(ControlKind kind);
// The whole table, in the order of the enumeration.
const ControlKindInfo* TBKindTable(size_t* count);
// The kind that nibs spell so; false when there is none.
bool TBKindFromName(std::string_view name, ControlKind* kind);

inline const char* TBKindName(ControlKind kind) { return TBKindInfo(kind).nibName; }
inline bool TBAcceptsData(ControlKind kind, unsigned groups) { return (TBKindInfo(kind).data & groups) == groups; }
// Edit text, password, combo box: the kinds that take the focus and typed text.
inline bool TBIsEditKind(ControlKind kind) { return TBKindInfo(kind).click == ClickEffect::Focus; }
// Popup, tab, list, combo box: the kinds that show a menu's items.
inline bool TBHasItems(ControlKind kind) { return TBKindInfo(kind).items != ItemChoice::None; }
