// The table of control kinds against what each kind is written to be here, and the library's
// behaviour against the same: each kind's nib name builds a control of that kind, and the control
// data it takes, the nib keys it allows, its starting values and what a click or an item choice
// does to it are what its expected row says.
#include "ControlKinds.h"

#include "ToolboxTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace {

// What each kind is, as nib authors and the pane's code rely on it, written here rather than read
// from the table, so that a wrong row fails instead of being taken as the truth: nib name,
// starting minimum and maximum, single-line text, data groups, click, items, embedder.
struct Expected {
  ControlKind kind;
  const char* nibName;
  SInt32 minimum, maximum;
  bool singleLine;
  unsigned data;
  ClickEffect click;
  ItemChoice items;
  bool embedder;
};
constexpr unsigned kEdit = kDataText | kDataField;
const Expected kExpected[] = {
    {ControlKind::UserPane, "userpane", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, true},
    {ControlKind::StaticText, "statictext", 0, 0, true, kDataText, ClickEffect::None, ItemChoice::None, false},
    {ControlKind::PushButton, "pushbutton", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, false},
    {ControlKind::RadioButton, "radiobutton", 0, 1, true, 0, ClickEffect::Select, ItemChoice::None, false},
    {ControlKind::CheckBox, "checkbox", 0, 2, true, 0, ClickEffect::Toggle, ItemChoice::None, false},  // 2: mixed
    {ControlKind::PopupButton, "popup", 1, 0, true, kDataMenu, ClickEffect::None, ItemChoice::ValueCommand, false},
    {ControlKind::EditText, "edittext", 0, 0, true, kEdit, ClickEffect::Focus, ItemChoice::None, false},
    {ControlKind::PasswordText, "password", 0, 0, true, kEdit | kDataPassword, ClickEffect::Focus, ItemChoice::None, false},
    {ControlKind::ImageWell, "imagewell", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, false},
    {ControlKind::ComboBox, "combobox", 0, 0, true, kEdit | kDataMenu, ClickEffect::Focus, ItemChoice::FieldText, false},
    {ControlKind::Tab, "tab", 1, 0, true, kDataMenu, ClickEffect::None, ItemChoice::Value, true},
    {ControlKind::ListView, "listview", 0, 0, true, kDataMenu, ClickEffect::None, ItemChoice::Value, false},
    {ControlKind::ScrollingText, "scrollingtext", 0, 0, false, kDataText | kDataKeepAny, ClickEffect::None,
     ItemChoice::None, false},
    {ControlKind::GroupBox, "groupbox", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, true},
    {ControlKind::Separator, "separator", 0, 0, true, 0, ClickEffect::None, ItemChoice::None, false},
};

// The expected rows in the table's form, for the behaviour tests below.
std::vector<ControlKindInfo> Rows() {
  std::vector<ControlKindInfo> rows;
  for (const Expected& e : kExpected)
    rows.push_back({e.kind, e.nibName, e.minimum, e.maximum, e.singleLine, e.data, e.click, e.items, e.embedder, nullptr});
  return rows;
}

std::string Nib(const std::string& kind, const std::string& extra) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>windows</key><dict><key>W</key><dict>"
         "<key>bounds</key><array><integer>0</integer><integer>0</integer><integer>200</integer><integer>300</integer></array>"
         "<key>controls</key><array><dict><key>kind</key><string>" + kind + "</string>"
         "<key>signature</key><string>KndT</string><key>id</key><integer>1</integer>"
         "<key>bounds</key><array><integer>10</integer><integer>10</integer><integer>60</integer><integer>160</integer></array>" +
         extra + "</dict></array></dict></dict></dict></plist>";
}

bool NibLoads(const std::string& kind, const std::string& extra) {
  std::string text = Nib(kind, extra);
  IBNibRef nib = nullptr;
  if (TBCreateNibReferenceFromData(text.data(), text.size(), &nib) != noErr) return false;
  DisposeNibReference(nib);
  return true;
}

// A window made from a nib with one control of the row's kind (two items where it has items).
class OneControl {
 public:
  explicit OneControl(const ControlKindInfo& row, bool show = false) {
    std::string extra = "<key>command</key><string>CtlC</string>";
    if (row.items != ItemChoice::None) extra += "<key>items</key><array><string>One</string><string>Two</string></array>";
    std::string text = Nib(row.nibName, extra);
    IBNibRef nib = nullptr;
    EXPECT_EQ(noErr, TBCreateNibReferenceFromData(text.data(), text.size(), &nib));
    if (!nib) return;
    EXPECT_EQ(noErr, CreateWindowFromNib(nib, S("W").get(), &window));
    DisposeNibReference(nib);
    ControlID id{FourCC("KndT"), 1};
    if (!window) return;
    EXPECT_EQ(noErr, GetControlByID(window, &id, &control));
    if (show) ShowWindow(window);
  }
  ~OneControl() {
    if (window) DisposeWindow(window);
  }
  OneControl(const OneControl&) = delete;
  OneControl& operator=(const OneControl&) = delete;

  WindowRef window = nullptr;
  ControlRef control = nullptr;
};

// The table holds one row for each kind, in the kinds' order, and each row says what is written
// above.
TEST(ControlKindTable, EveryRowIsTheKindAsWritten) {
  size_t count = 0;
  const ControlKindInfo* table = TBKindTable(&count);
  ASSERT_EQ(std::size(kExpected), count);
  ASSERT_EQ(static_cast<size_t>(kLastControlKind) + 1, count);
  for (size_t i = 0; i < count; ++i) {
    const Expected& e = kExpected[i];
    const ControlKindInfo& row = table[i];
    SCOPED_TRACE(e.nibName);
    EXPECT_EQ(e.kind, row.kind);
    EXPECT_STREQ(e.nibName, row.nibName);
    EXPECT_EQ(e.minimum, row.minimum);
    EXPECT_EQ(e.maximum, row.maximum);
    EXPECT_EQ(e.singleLine, row.singleLine);
    EXPECT_EQ(e.data, row.data);
    EXPECT_EQ(e.click, row.click);
    EXPECT_EQ(e.items, row.items);
    EXPECT_EQ(e.embedder, row.embedder);
    EXPECT_EQ(&row, &TBKindInfo(e.kind));
  }
}

TEST(ControlKindTable, NibNamesAreDistinctAndLeadBackToTheirRows) {
  std::set<std::string> seen;
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.nibName);
    EXPECT_TRUE(seen.insert(row.nibName).second) << "two kinds share the name";
    ControlKind kind = ControlKind::Separator;
    ASSERT_TRUE(TBKindFromName(row.nibName, &kind));
    EXPECT_EQ(row.kind, kind);
    EXPECT_STREQ(row.nibName, TBKindName(kind)) << "lookup by kind finds another row";
  }
  ControlKind untouched = ControlKind::Tab;
  for (const char* name : {"", "slider", "PushButton", "pushbutton ", "push"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TBKindFromName(name, &untouched));
    EXPECT_EQ(ControlKind::Tab, untouched);
  }
}

TEST(ControlKindTable, EveryNibNameBuildsAControlOfItsKindWithTheRowsStartingValues) {
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.nibName);
    ControlKindInfo bare = row;
    bare.items = ItemChoice::None;  // no items in the nib: the maximum keeps its starting value
    OneControl one(bare);
    ASSERT_NE(nullptr, one.control);
    EXPECT_STREQ(row.nibName, TBControlKindName(one.control));
    EXPECT_EQ(row.minimum, GetControl32BitMinimum(one.control));
    EXPECT_EQ(row.maximum, GetControl32BitMaximum(one.control));
    if (row.data & kDataField) {
      Boolean single = !row.singleLine;
      EXPECT_EQ(noErr, GetControlData(one.control, kControlEntireControl, kControlEditTextSingleLineTag, sizeof single,
                                      &single, nullptr));
      EXPECT_EQ(row.singleLine, single != 0);
    }
  }
}

TEST(ControlKindTable, ControlDataIsAcceptedExactlyWhereTheRowSaysAndCreationSetItUp) {
  struct Probe {
    unsigned group;
    ResType tag;
  };
  const Probe probes[] = {
      {kDataText, kControlEditTextTextTag},           {kDataText, kControlEditTextCFStringTag},
      {kDataPassword, kControlEditTextPasswordTag},   {kDataPassword, kControlEditTextPasswordCFStringTag},
      {kDataField, kControlEditTextSelectionTag},     {kDataField, kControlEditTextKeyFilterTag},
      {kDataField, kControlEditTextSingleLineTag},    {kDataMenu, kControlPopupButtonMenuHandleTag},
      {0, kControlFontStyleTag},
  };
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.nibName);
    OneControl one(row);
    ASSERT_NE(nullptr, one.control);
    for (const auto& p : probes) {
      SCOPED_TRACE(std::to_string(p.tag));
      bool accepted = (row.data & p.group) == p.group;
      Size size = -1;
      EXPECT_EQ(accepted ? OSStatus(noErr) : OSStatus(errDataNotSupported),
                GetControlDataSize(one.control, kControlEntireControl, p.tag, &size));
    }
    // Kinds that take a menu were given one when they were made.
    if (row.data & kDataMenu) {
      MenuRef menu = nullptr;
      ASSERT_EQ(noErr, GetControlData(one.control, kControlEntireControl, kControlPopupButtonMenuHandleTag, sizeof menu,
                                      &menu, nullptr));
      ASSERT_NE(nullptr, menu);
      EXPECT_EQ(2, CountMenuItems(menu));
    }
    // A tag of no group is kept and handed back only where the row keeps any tag.
    const ResType other = FourCC("zzKp");
    const UInt8 stored[3] = {7, 8, 9};
    bool keeps = (row.data & kDataKeepAny) != 0;
    EXPECT_EQ(keeps ? OSStatus(noErr) : OSStatus(errDataNotSupported),
              SetControlData(one.control, kControlEntireControl, other, sizeof stored, stored));
    UInt8 back[3] = {};
    EXPECT_EQ(keeps ? OSStatus(noErr) : OSStatus(errDataNotSupported),
              GetControlData(one.control, kControlEntireControl, other, sizeof back, back, nullptr));
    if (keeps) {
      EXPECT_EQ(0, std::memcmp(stored, back, sizeof back));
    }
  }
}

TEST(ControlKindTable, NibKeysAreAllowedExactlyWhereTheRowSays) {
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.nibName);
    EXPECT_TRUE(NibLoads(row.nibName, ""));
    EXPECT_EQ((row.data & kDataText) != 0, NibLoads(row.nibName, "<key>text</key><string>words</string>"));
    EXPECT_EQ(row.items != ItemChoice::None, NibLoads(row.nibName, "<key>items</key><array><string>a</string></array>"));
    EXPECT_EQ(row.embedder, NibLoads(row.nibName, "<key>subviews</key><array/>"));
  }
}

TEST(ControlKindTable, ClicksAndItemChoicesActAsTheRowSays) {
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.nibName);
    OneControl one(row, true);
    ASSERT_NE(nullptr, one.control);
    ControlRef c = one.control;
    SInt32 before = GetControl32BitValue(c);

    TBInputOutcome outcome{};
    ASSERT_EQ(noErr, TBClickControl(c, &outcome));
    ControlRef focus = nullptr;
    GetKeyboardFocus(one.window, &focus);
    EXPECT_EQ(row.click == ClickEffect::Focus, focus == c);
    // The kinds a click focuses are the ones that take the focus at all, and those have a field's
    // settings.
    EXPECT_EQ((row.data & kDataField) ? OSStatus(noErr) : OSStatus(errControlDoesntSupportFocus),
              SetKeyboardFocus(one.window, c, kControlFocusNextPart));
    switch (row.click) {
      case ClickEffect::Toggle:
        EXPECT_EQ(1, GetControl32BitValue(c));
        TBClickControl(c, nullptr);
        EXPECT_EQ(0, GetControl32BitValue(c));
        break;
      case ClickEffect::Select:
        EXPECT_EQ(1, GetControl32BitValue(c));
        TBClickControl(c, nullptr);
        EXPECT_EQ(1, GetControl32BitValue(c));
        break;
      case ClickEffect::Focus:
      case ClickEffect::None:
        EXPECT_EQ(before, GetControl32BitValue(c));
        break;
    }
    EXPECT_TRUE(outcome.commandSent);
    EXPECT_EQ(FourCC("CtlC"), outcome.commandID);

    if (row.items == ItemChoice::None) {
      EXPECT_EQ(kTBWrongControlKindErr, TBChoosePopupItem(c, 1, nullptr));
      continue;
    }
    MenuRef menu = nullptr;
    GetControlData(c, kControlEntireControl, kControlPopupButtonMenuHandleTag, sizeof menu, &menu, nullptr);
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(noErr, SetMenuItemCommandID(menu, 2, FourCC("ItmC")));
    SInt32 valueBefore = GetControl32BitValue(c);
    outcome = TBInputOutcome{};
    ASSERT_EQ(noErr, TBChoosePopupItem(c, 2, &outcome));
    switch (row.items) {
      case ItemChoice::Value:
      case ItemChoice::ValueCommand:
        EXPECT_EQ(2, GetControl32BitValue(c));
        EXPECT_EQ(2, GetControl32BitMaximum(c)) << "the maximum follows the item count";
        EXPECT_TRUE(outcome.commandSent);
        EXPECT_EQ(row.items == ItemChoice::ValueCommand ? FourCC("ItmC") : FourCC("CtlC"), outcome.commandID);
        break;
      case ItemChoice::FieldText:
        EXPECT_EQ("Two", FieldText(c));
        EXPECT_EQ(valueBefore, GetControl32BitValue(c));
        EXPECT_FALSE(outcome.commandSent);
        break;
      case ItemChoice::None:
        break;
    }
  }
}

}  // namespace
