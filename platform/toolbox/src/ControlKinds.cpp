// The table of control kinds.
#include "ControlKinds.h"

#include "ControlPainter.h"

namespace {

// One row per kind, read by every lookup below. Popup and tab rows start with minimum 1 and
// maximum 0 because items are numbered from 1 and there are none yet; the maximum then follows the
// item count.
constexpr ControlKindInfo kKinds[] = {
    // kind, nib name, minimum, maximum, single line, data, click, items, embedder, paint
    {ControlKind::UserPane, "userpane", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, true, nullptr},
    {ControlKind::StaticText, "statictext", 0, 0, true, kDataText, ClickEffect::None, ItemChoice::None, false,
     PaintStaticText},
    {ControlKind::PushButton, "pushbutton", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, false,
     PaintPushButton},
    {ControlKind::RadioButton, "radiobutton", 0, 1, true, 0, ClickEffect::Select, ItemChoice::None, false,
     PaintRadioButton},
    // A check box's value 2 shows as mixed.
    {ControlKind::CheckBox, "checkbox", 0, 2, true, 0, ClickEffect::Toggle, ItemChoice::None, false, PaintCheckBox},
    {ControlKind::PopupButton, "popup", 1, 0, true, kDataMenu, ClickEffect::None, ItemChoice::ValueCommand, false,
     PaintPopupButton},
    {ControlKind::EditText, "edittext", 0, 0, true, kDataText | kDataField, ClickEffect::Focus, ItemChoice::None,
     false, PaintEditText},
    {ControlKind::PasswordText, "password", 0, 0, true, kDataText | kDataPassword | kDataField, ClickEffect::Focus,
     ItemChoice::None, false, PaintPasswordText},
    {ControlKind::ImageWell, "imagewell", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, false, PaintImageWell},
    {ControlKind::ComboBox, "combobox", 0, 0, true, kDataText | kDataField | kDataMenu, ClickEffect::Focus,
     ItemChoice::FieldText, false, PaintComboBox},
    {ControlKind::Tab, "tab", 1, 0, true, kDataMenu, ClickEffect::None, ItemChoice::Value, true, PaintTab},
    {ControlKind::ListView, "listview", 0, 0, true, kDataMenu, ClickEffect::None, ItemChoice::Value, false,
     PaintListView},
    {ControlKind::ScrollingText, "scrollingtext", 0, 0, false, kDataText | kDataKeepAny, ClickEffect::None,
     ItemChoice::None, false, PaintScrollingText},
    {ControlKind::GroupBox, "groupbox", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, true, PaintGroupBox},
    {ControlKind::Separator, "separator", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, false,
     PaintSeparator},
};

constexpr size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Each row sits at its kind's number, so a lookup is an index.
constexpr bool rowsInOrder() {
  for (size_t i = 0; i < kKindCount; ++i) {
    // Swapping the radio button and check box rows, for example, would put kind 4 at index 3 and
    // fail here.
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
// Checked while compiling, so a misplaced row stops the build instead of giving a kind another
// kind's settings.
static_assert(rowsInOrder(), "the kind table lists the kinds in the order of the enumeration");
// The order test alone would miss rows absent from the end: without the separator's row, 14 rows
// would still be in order, but 14 + 1 is not 14. This depends on kLastControlKind naming the last
// enumerator.
static_assert(static_cast<size_t>(kLastControlKind) + 1 == kKindCount, "every kind has a row");

}  // namespace

const ControlKindInfo& TBKindInfo(ControlKind kind) {
  auto i = static_cast<size_t>(kind);
  // A number outside the enumeration falls back to the user pane's row, which accepts no grouped
  // data and paints nothing. A negative number turns into a huge index in the cast and takes the
  // same path.
  return i < kKindCount ? kKinds[i] : kKinds[0];
}

const ControlKindInfo* TBKindTable(size_t* count) {
  if (count) *count = kKindCount;
  // The table is constant and lasts for the whole run, so the caller may keep the pointer and must
  // not free it.
  return kKinds;
}

bool TBKindFromName(std::string_view name, ControlKind* kind) {
  // The match is exact, including case: "pushbutton" is found, "PushButton" is not. When nothing
  // matches, *kind is left unchanged.
  for (const auto& k : kKinds) {
    if (name == k.nibName) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}
