// Limited text fields: keystrokes past the maximum or outside the allowed set beep and change
// nothing, accepted ones announce the field's state, and the limits can be changed and removed.
#include <Support/LimitedInput.h>

#include "support/SupportTestWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using supporttest::utf8;

// A window with an edit field (SPDE:1) and a combo box (SPDE:2) from a nib in memory.
const char kFieldsNib[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>version</key><integer>1</integer><key>windows</key><dict>
<key>Fields</key><dict><key>bounds</key><array><integer>50</integer><integer>50</integer><integer>200</integer><integer>400</integer></array>
<key>controls</key><array>
<dict><key>kind</key><string>edittext</string><key>signature</key><string>SPDE</string><key>id</key><integer>1</integer>
<key>bounds</key><array><integer>10</integer><integer>10</integer><integer>32</integer><integer>200</integer></array></dict>
<dict><key>kind</key><string>combobox</string><key>signature</key><string>SPDE</string><key>id</key><integer>2</integer>
<key>bounds</key><array><integer>50</integer><integer>10</integer><integer>72</integer><integer>200</integer></array>
<key>items</key><array><string>A</string><string>Longer</string></array></dict>
</array></dict></dict></dict></plist>)";

int gBeeps = 0;
void countBeep(void*, SInt16) { ++gBeeps; }

class LimitedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    IBNibRef nib = nullptr;
    ASSERT_EQ(TBCreateNibReferenceFromData(kFieldsNib, sizeof kFieldsNib - 1, &nib), noErr);
    ASSERT_EQ(CreateWindowFromNib(nib, CFSTR("Fields"), &window), noErr);
    DisposeNibReference(nib);
    ShowWindow(window);
    ControlID fieldID{kSarviPDEPropertyCreator, 1}, comboID{kSarviPDEPropertyCreator, 2};
    ASSERT_EQ(GetControlByID(window, &fieldID, &field), noErr);
    ASSERT_EQ(GetControlByID(window, &comboID, &combo), noErr);
    static const EventTypeSpec statusEvents[] = {{kEventClassInputStatus, kEventInputStatusEmpty},
                                                 {kEventClassInputStatus, kEventInputStatusTooShort},
                                                 {kEventClassInputStatus, kEventInputStatusSufficient}};
    // The window hears the events that travel up from its fields.
    ASSERT_EQ(InstallWindowEventHandler(window, recordStatus, 3, statusEvents, this, nullptr), noErr);
    TBPresenter presenter{};
    presenter.beep = countBeep;
    TBSetPresenter(&presenter);
    gBeeps = 0;
  }
  void TearDown() override {
    TBSetPresenter(nullptr);
    if (window) DisposeWindow(window);
  }

  static OSStatus recordStatus(EventHandlerCallRef, EventRef event, void* userData) {
    auto* self = static_cast<LimitedInput*>(userData);
    ControlRef from = nullptr;
    GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof from, nullptr, &from);
    UInt32 kind = GetEventKind(event);
    std::string name(reinterpret_cast<const char*>(&kind), 4);
    self->events.push_back(std::string{name.rbegin(), name.rend()} + (from == self->field ? "" : "@other"));
    return noErr;
  }

  void setText(const char* text) {
    CFRef<CFStringRef> s(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8));
    CFStringRef value = s.get();
    ASSERT_EQ(SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof value, &value), noErr);
  }
  void select(SInt16 start, SInt16 end) {
    ControlEditTextSelectionRec selection{start, end};
    ASSERT_EQ(SetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof selection, &selection),
              noErr);
  }
  std::string fieldText(ControlRef c = nullptr) {
    CFStringRef s = nullptr;
    GetControlData(c ? c : field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof s, &s, nullptr);
    CFRef<CFStringRef> owned(s);
    return utf8(s);
  }
  // Sends one Unicode text event with the units, as an input method would for a whole word.
  OSStatus sendText(const std::u16string& units) {
    EventRef e = nullptr;
    CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUnicodeForKeyEvent, 0, 0, &e);
    SetEventParameter(e, kEventParamTextInputSendText, typeUnicodeText, static_cast<ByteCount>(units.size() * 2),
                      units.data());
    OSStatus status = SendEventToEventTarget(e, GetControlEventTarget(field));
    ReleaseEvent(e);
    return status;
  }
  bool hasProperty(OSType tag) {
    ByteCount size = 0;
    return GetControlPropertySize(field, kSarviPDEPropertyCreator, tag, &size) == noErr;
  }

  WindowRef window = nullptr;
  ControlRef field = nullptr;
  ControlRef combo = nullptr;
  std::vector<std::string> events;
};

// The length after a keystroke is the text's + the typed text's - the selection's.
TEST_F(LimitedInput, MaximumCountsTheTypedTextAgainstTheSelection) {
  const struct {
    const char* before;
    SInt16 selStart, selEnd;
    std::u16string typed;
    bool accepted;
    const char* after;
  } cases[] = {
      {"ab", 0, 1, u"xy", true, "xyb"},     // 2 + 2 - 1 = 3
      {"ab", 0, 1, u"xyz", true, "xyzb"},   // 2 + 3 - 1 = 4
      {"ab", 0, 0, u"xyz", false, "ab"},    // 5
      {"abcd", 4, 4, u"e", false, "abcd"},  // 5
      {"abcd", 0, 4, u"e", true, "e"},      // the whole text replaced
      {"abcd", 1, 3, u"xy", true, "axyd"},
      {"", 0, 0, u"wxyz", true, "wxyz"},
  };
  LimitInputLengthAndCharacters(field, 0, 4, nullptr);
  for (const auto& c : cases) {
    setText(c.before);
    select(c.selStart, c.selEnd);
    gBeeps = 0;
    events.clear();
    EXPECT_EQ(sendText(c.typed), noErr) << c.before;
    EXPECT_EQ(fieldText(), c.after) << c.before;
    EXPECT_EQ(gBeeps, c.accepted ? 0 : 1) << c.before;
    EXPECT_EQ(events.size(), c.accepted ? 1u : 0u) << c.before;
  }
}

TEST_F(LimitedInput, AllowedCharactersRefuseOthersAndEditingKeysAlwaysPass) {
  LimitInputLengthAndCharacters(field, 0, 0, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
  ASSERT_EQ(TBFocusControl(field), noErr);
  const struct {
    const char* typed;  // nullptr: Backspace
    const char* after;
    int beeps;
  } steps[] = {
      {"1", "1", 0}, {"a", "1", 1}, {"23", "123", 0}, {"4x", "1234", 1}, {nullptr, "123", 0}, {" ", "123", 1},
  };
  for (const auto& s : steps) {
    gBeeps = 0;
    if (s.typed)
      EXPECT_EQ(TBTypeText(s.typed), noErr);
    else
      EXPECT_EQ(TBPressKey(kTBKeyBackspace, nullptr), noErr);
    EXPECT_EQ(fieldText(), s.after) << (s.typed ? s.typed : "backspace");
    EXPECT_EQ(gBeeps, s.beeps) << (s.typed ? s.typed : "backspace");
  }
  // A word sent at once is refused whole when one of its characters is not allowed.
  gBeeps = 0;
  EXPECT_EQ(sendText(u"56a"), noErr);
  EXPECT_EQ(fieldText(), "123");
  EXPECT_EQ(gBeeps, 1);
}

TEST_F(LimitedInput, BackspacePassesAFullField) {
  LimitInputLengthAndCharacters(field, 0, 2, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
  setText("12");
  select(2, 2);
  ASSERT_EQ(TBFocusControl(field), noErr);
  EXPECT_EQ(TBPressKey(kTBKeyBackspace, nullptr), noErr);
  EXPECT_EQ(TBPressKey(kTBKeyLeft, nullptr), noErr);
  EXPECT_EQ(fieldText(), "1");
  EXPECT_EQ(gBeeps, 0);
  // Editing keys are announced too; one character meets the default minimum.
  EXPECT_EQ(events, (std::vector<std::string>{"ICso", "ICso"}));
}

// Only the keys that edit the text or leave the field pass a full field or an allowed set; every
// other character counts, format and control characters included (a right-to-left override, a
// zero-width space, a byte-order mark, a soft hyphen, a C1 control, a bell).
TEST_F(LimitedInput, OnlyEditingKeysPassTheLimits) {
  LimitInputLengthAndCharacters(field, 0, 4, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
  const struct {
    const char* name;
    std::u16string typed;
    bool passes;  // passes a full field of digits
  } keys[] = {
      {"backspace", u"\x08", true},    {"delete", u"\x7F", true},       {"left", u"\x1C", true},
      {"right", u"\x1D", true},        {"up", u"\x1E", true},           {"down", u"\x1F", true},
      {"home", u"\x01", true},         {"end", u"\x04", true},          {"page up", u"\x0B", true},
      {"page down", u"\x0C", true},    {"tab", u"\x09", true},          {"return", u"\x0D", true},
      {"enter", u"\x03", true},        {"escape", u"\x1B", true},       {"RLO", u"\u202E", false},
      {"ZWSP", u"\u200B", false},      {"BOM", u"\uFEFF", false},       {"soft hyphen", u"\u00AD", false},
      {"NEL", u"\u0085", false},       {"bell", u"\x07", false},        {"NUL", std::u16string(1, u'\0'), false},
      {"two backspaces", u"\x08\x08", false},
  };
  for (const auto& k : keys) {
    // A full field: only an editing key passes the length.
    setText("1234");
    select(4, 4);
    gBeeps = 0;
    events.clear();
    sendText(k.typed);  // keys that the field passes on are left unhandled
    EXPECT_EQ(gBeeps, k.passes ? 0 : 1) << k.name << " on a full field";
    EXPECT_EQ(events.size(), k.passes ? 1u : 0u) << k.name << " on a full field";
    // Room to spare: a character outside the digits is still refused.
    setText("12");
    select(2, 2);
    gBeeps = 0;
    sendText(k.typed);  // keys that the field passes on are left unhandled
    EXPECT_EQ(gBeeps, k.passes ? 0 : 1) << k.name << " outside the set";
    if (!k.passes) {
      EXPECT_EQ(fieldText(), "12") << k.name;
    }
  }
  // Format characters typed one by one never make the field longer than its maximum.
  setText("");
  select(0, 0);
  for (int i = 0; i < 12; ++i) sendText(i % 2 ? u"\u202E" : u"\u200B");
  EXPECT_EQ(fieldText(), "");
  LimitInputLengthAndCharacters(field, 0, 4, nullptr);
  for (int i = 0; i < 12; ++i) sendText(u"\u200B");
  CFStringRef held = nullptr;
  GetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof held, &held, nullptr);
  CFRef<CFStringRef> owned(held);
  EXPECT_EQ(CFStringGetLength(held), 4);
}

// Return brings a line break into a field of several lines: there it counts like any character.
TEST_F(LimitedInput, ReturnCountsInAFieldOfSeveralLines) {
  LimitInputLengthAndCharacters(field, 0, 4, CFCharacterSetGetPredefined(kCFCharacterSetDecimalDigit));
  Boolean single = false;
  ASSERT_EQ(SetControlData(field, kControlEditTextPart, kControlEditTextSingleLineTag, sizeof single, &single), noErr);
  setText("1234");
  select(4, 4);
  for (const std::u16string& key : {std::u16string(u"\x0D"), std::u16string(u"\x03")}) {
    gBeeps = 0;
    sendText(key);
    EXPECT_EQ(gBeeps, 1);
  }
  gBeeps = 0;
  sendText(u"\x09");  // Tab still moves on
  EXPECT_EQ(gBeeps, 0);
}

TEST_F(LimitedInput, StatusEventsFollowTheMinimum) {
  const struct {
    SInt32 minimum;
    std::vector<std::string> expected;  // after "a", "b", "c", then three Backspaces
  } cases[] = {
      {3, {"ICfw", "ICfw", "ICso", "ICfw", "ICfw", "ICno"}},
      {0, {"ICso", "ICso", "ICso", "ICso", "ICso", "ICno"}},
      {1, {"ICso", "ICso", "ICso", "ICso", "ICso", "ICno"}},
  };
  ASSERT_EQ(TBFocusControl(field), noErr);
  for (const auto& c : cases) {
    LimitInputLengthAndCharacters(field, c.minimum, 0, nullptr);
    setText("");
    select(0, 0);
    events.clear();
    EXPECT_EQ(TBTypeText("abc"), noErr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TBPressKey(kTBKeyBackspace, nullptr), noErr);
    // Every call installs one more handler, so each keystroke is announced once per call so far.
    std::vector<std::string> once;
    for (size_t i = 0; i < events.size(); i += &c - cases + 1) once.push_back(events[i]);
    EXPECT_EQ(once, c.expected) << "minimum " << c.minimum;
    EXPECT_EQ(events.size(), c.expected.size() * static_cast<size_t>(&c - cases + 1)) << "minimum " << c.minimum;
  }
}

TEST_F(LimitedInput, LaterCallsChangeAndRemoveTheLimits) {
  CFRef<CFCharacterSetRef> letters(CFCharacterSetCreateWithCharactersInString(nullptr, CFSTR("ab")));
  CFIndex held = CFGetRetainCount(letters.get());
  LimitInputLengthAndCharacters(field, 2, 3, letters.get());
  EXPECT_TRUE(hasProperty(kLimitInputMaximumLengthTag));
  EXPECT_TRUE(hasProperty(kLimitInputMinimumLengthTag));
  EXPECT_EQ(CFGetRetainCount(letters.get()), held + 1);
  // The same set again keeps one reference; a null set gives it back.
  LimitInputLengthAndCharacters(field, 2, 3, letters.get());
  EXPECT_EQ(CFGetRetainCount(letters.get()), held + 1);
  LimitInputLengthAndCharacters(field, 0, 0, nullptr);
  EXPECT_EQ(CFGetRetainCount(letters.get()), held);
  EXPECT_FALSE(hasProperty(kLimitInputMaximumLengthTag));
  EXPECT_FALSE(hasProperty(kLimitInputMinimumLengthTag));
  EXPECT_FALSE(hasProperty(kLimitInputCharactersTag));

  ASSERT_EQ(TBFocusControl(field), noErr);
  EXPECT_EQ(TBTypeText("xyzw"), noErr);
  EXPECT_EQ(fieldText(), "xyzw");
  EXPECT_EQ(gBeeps, 0);
  LimitInputLengthAndCharacters(nullptr, 1, 1, letters.get());
  EXPECT_EQ(CFGetRetainCount(letters.get()), held);
}

TEST_F(LimitedInput, DisposingTheFieldReleasesTheSet) {
  CFRef<CFCharacterSetRef> letters(CFCharacterSetCreateWithCharactersInString(nullptr, CFSTR("ab")));
  CFIndex held = CFGetRetainCount(letters.get());
  LimitInputLengthAndCharacters(field, 0, 0, letters.get());
  LimitInputLengthAndCharacters(field, 0, 0, letters.get());  // two handlers see the disposal
  DisposeControl(field);
  EXPECT_EQ(CFGetRetainCount(letters.get()), held);
}

TEST_F(LimitedInput, ChoosingAComboBoxItemIsAlwaysEnough) {
  LimitInputLengthAndCharacters(combo, 3, 0, nullptr);
  field = combo;  // the events name the combo box
  EXPECT_EQ(TBChoosePopupItem(combo, 1, nullptr), noErr);
  EXPECT_EQ(fieldText(combo), "A");
  EXPECT_EQ(events, std::vector<std::string>{"ICso"});
}

TEST_F(LimitedInput, SetTextAndOtherEventsAreNotLimited) {
  LimitInputLengthAndCharacters(field, 0, 2, nullptr);
  setText("much longer");
  EXPECT_EQ(fieldText(), "much longer");
  EXPECT_TRUE(events.empty());
  EventRef e = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, 0, &e);
  EXPECT_EQ(LimitInputEventHandler(nullptr, e, field), eventNotHandledErr);
  EXPECT_EQ(LimitInputEventHandler(nullptr, nullptr, field), eventNotHandledErr);
  ReleaseEvent(e);
  EXPECT_EQ(gBeeps, 0);
}

}  // namespace
