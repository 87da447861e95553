// The custom value dialog run through a scripted input source: confirmed, cancelled, help,
// limits of its field, and the failures that leave the caller's outputs alone.
#include <Support/CustomValueDialog.h>
#include <Support/LimitedInput.h>

#include "support/SupportTestWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using supporttest::testBundle;
using supporttest::utf8;

// Filled by the presenter callbacks that SetUp installs. It is reset before each test, so a count
// read in a test covers that test alone.
struct Seen {
  int beeps = 0;
  std::vector<std::string> help;
  std::vector<std::string> shown;
};
Seen gSeen;

// The scripted user: one action a step; no more steps ends the modal loop with an error. A
// run that asks for more steps than any test gives is stopped the same way, so nothing hangs.
std::vector<std::function<void()>> gSteps;
// Index of the next step, which is also the number of steps already run.
size_t gNext = 0;
Boolean step(void*) {
  if (gNext >= gSteps.size()) return false;
  gSteps[gNext++]();
  return true;
}

// Looks in whichever window is in front at the moment of the call, so it has to run from inside a
// step, while the modal loop has the dialog up.
ControlRef frontControl(SInt32 id) {
  ControlID controlID{kSarviPDEPropertyCreator, id};
  ControlRef control = nullptr;
  GetControlByID(TBFrontWindow(), &controlID, &control);
  return control;
}
void click(SInt32 id) { TBClickControl(frontControl(id), nullptr); }
// Control ids for click, which finds its target by id; they have to agree with the ids in the
// dialog's nib.
enum { kOK = 2, kCancel = 3, kHelp = 4 };

std::string frontFieldText() {
  CFStringRef s = nullptr;
  GetControlData(frontControl(kCustomValueFieldID), kControlEditTextPart, kControlEditTextCFStringTag, sizeof s, &s,
                 nullptr);
  // The field hands over a reference that the caller must release; owned does so once utf8 has
  // built the returned string.
  CFRef<CFStringRef> owned(s);
  return utf8(s);
}

class CustomValueDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = testBundle("CustomValue.bundle");
    ASSERT_TRUE(bundle);
    gSeen = {};
    gSteps.clear();
    gNext = 0;
    TBPresenter presenter{};
    // The callbacks capture nothing and get no context they use, so what they record goes to the
    // global gSeen.
    presenter.beep = [](void*, SInt16) { ++gSeen.beeps; };
    presenter.help = [](void*, const char* book, const char* page, const char*) {
      // Book and page become one string with a space between them, so a test can compare both at
      // once; a null part counts as empty.
      gSeen.help.push_back(std::string(book ? book : "") + " " + (page ? page : ""));
    };
    presenter.windowShown = [](void*, WindowRef, const char* title) { gSeen.shown.push_back(title ? title : ""); };
    TBSetPresenter(&presenter);
    TBSetInputSource(step, nullptr);
  }
  // Both settings live outside the fixture, so they are taken back here; otherwise step and the
  // recording callbacks would stay in force for later tests.
  void TearDown() override {
    TBSetInputSource(nullptr, nullptr);
    TBSetPresenter(nullptr);
  }
  CFRef<CFBundleRef> bundle;
};

TEST_F(CustomValueDialog, AnswersWithTheTypedTextOrNothing) {
  // Typing "7" over an initial "50" answers "7", not "507": the first typed character replaces the
  // initial text.
  const struct {
    const char* initial;  // nullptr: no text in
    std::vector<std::function<void()>> steps;
    SInt16 result;
    const char* text;  // nullptr: NULL out
  } cases[] = {
      {"50", {[] { click(kOK); }}, kCustomValueConfirmed, "50"},
      {nullptr, {[] { TBTypeText("12"); }, [] { click(kOK); }}, kCustomValueConfirmed, "12"},
      {"50", {[] { TBTypeText("7"); }, [] { TBPressKey(kTBKeyReturn, nullptr); }}, kCustomValueConfirmed, "7"},
      {"50", {[] { TBTypeText("7"); }, [] { click(kCancel); }}, kCustomValueCancelled, nullptr},
      {"50", {[] { TBPressKey(kTBKeyEscape, nullptr); }}, kCustomValueCancelled, nullptr},
      {"50", {[] { TBTypeText("7"); }}, kCustomValueRunning, nullptr},  // the input ran out
  };
  for (const auto& c : cases) {
    gSteps = c.steps;
    // SetUp runs once for the whole table, so each case rewinds the script itself. Without this
    // the second case would start at index 1, clicking OK without having typed "12".
    gNext = 0;
    CFRef<CFStringRef> initial(c.initial ? CFStringCreateWithCString(nullptr, c.initial, kCFStringEncodingUTF8) : nullptr);
    // Compared again after the call, to show that the dialog neither releases nor keeps a
    // reference to the caller's string.
    CFIndex held = initial ? CFGetRetainCount(initial.get()) : 0;
    CFStringRef text = initial.get();
    SInt16 result = -1;
    EXPECT_EQ(RunModalCustomValueDialog(bundle.get(), 1, 8, &text, &result), noErr);
    EXPECT_EQ(result, c.result);
    // The call replaces text with a string the caller owns, or with null; answer releases it,
    // while initial still holds its own reference.
    CFRef<CFStringRef> answer(text);
    EXPECT_EQ(text ? utf8(text) : "<null>", c.text ? c.text : "<null>");
    if (text) {
      EXPECT_NE(text, initial.get());  // a new string even when unchanged
    }
    if (initial) {
      EXPECT_EQ(CFGetRetainCount(initial.get()), held);
    }
    EXPECT_EQ(TBFrontWindow(), nullptr);  // the dialog is gone
  }
}

TEST_F(CustomValueDialog, ItsFieldIsLimitedAndItsTextsLocalized) {
  gSteps = {[] { TBTypeText("abcdef"); }, [] { click(kOK); }};
  CFStringRef text = nullptr;
  SInt16 result = 0;
  EXPECT_EQ(RunModalCustomValueDialog(bundle.get(), 0, 4, &text, &result), noErr);
  CFRef<CFStringRef> answer(text);
  EXPECT_EQ(utf8(text), "abcd");
  // The limit is 4 and six characters are typed: "abcd" fits, then "e" and "f" are refused with
  // one beep each.
  EXPECT_EQ(gSeen.beeps, 2);
  // Comparing the whole vector also checks that just one window was shown.
  EXPECT_EQ(gSeen.shown, std::vector<std::string>{"Your Value"});
}

TEST_F(CustomValueDialog, HelpLeavesTheDialogRunning) {
  std::string during;
  // The middle step reads the field between Help and OK, so it finds "x" only if the dialog is
  // still in front with its text intact.
  gSteps = {[] { click(kHelp); }, [&during] { during = frontFieldText(); }, [] { click(kOK); }};
  CFRef<CFStringRef> initial(CFSTR("x"));
  CFStringRef text = initial.get();
  SInt16 result = 0;
  EXPECT_EQ(RunModalCustomValueDialog(bundle.get(), 0, 0, &text, &result), noErr);
  CFRef<CFStringRef> answer(text);
  EXPECT_EQ(gSeen.help, std::vector<std::string>{"Custom Help image_options/db_custom_color_d.htm"});
  EXPECT_EQ(during, "x");
  EXPECT_EQ(result, kCustomValueConfirmed);
}

TEST_F(CustomValueDialog, FailuresShowNothingAndLeaveTheOutputsAlone) {
  CFRef<CFBundleRef> noNib = testBundle("NoHelp.bundle");
  CFRef<CFBundleRef> noField = testBundle("NoValueField.bundle");
  ASSERT_TRUE(noNib && noField);
  const struct {
    CFBundleRef bundle;
    OSStatus status;
  } cases[] = {
      {noNib.get(), kIBCarbonRuntimeCantFindNibFile},
      {noField.get(), errUnknownControl},
      {nullptr, paramErr},
  };
  for (const auto& c : cases) {
    // Both outputs start with recognizable values, so a write on a failing path would show.
    CFStringRef text = CFSTR("kept");
    SInt16 result = 7;
    EXPECT_EQ(RunModalCustomValueDialog(c.bundle, 0, 0, &text, &result), c.status);
    // Compares pointers, which works because equal CFSTR literals in one source file are the same
    // constant object.
    EXPECT_EQ(text, CFSTR("kept"));
    EXPECT_EQ(result, 7);
  }
  SInt16 result = 7;
  EXPECT_EQ(RunModalCustomValueDialog(bundle.get(), 0, 0, nullptr, &result), paramErr);
  EXPECT_TRUE(gSeen.shown.empty());
  EXPECT_EQ(gNext, 0u);
}

TEST(CustomValueEventHandlerTest, OnlyCommandsAreHandled) {
  // The window and field members stay null, so the paths tried here must get by without them.
  CustomValueDialogState state{nullptr, nullptr, kCustomValueRunning};
  EventRef hit = nullptr;
  CreateEvent(nullptr, kEventClassControl, kEventControlHit, 0, 0, &hit);
  EXPECT_EQ(CustomValueEventHandler(nullptr, hit, &state), eventNotHandledErr);
  ReleaseEvent(hit);

  EventRef command = nullptr;
  CreateEvent(nullptr, kEventClassCommand, kEventCommandProcess, 0, 0, &command);
  EXPECT_EQ(CustomValueEventHandler(nullptr, command, &state), eventParameterNotFoundErr);  // no command in it
  HICommand other{0, PDE_FOUR_CHAR('a', 'b', 'c', 'd'), {nullptr, 0}};
  SetEventParameter(command, kEventParamDirectObject, typeHICommand, sizeof other, &other);
  EXPECT_EQ(CustomValueEventHandler(nullptr, command, &state), noErr);  // handled, goes no further
  EXPECT_EQ(state.result, kCustomValueRunning);
  // The event still carries its command, so the different answer comes from the missing state
  // alone.
  EXPECT_EQ(CustomValueEventHandler(nullptr, command, nullptr), eventNotHandledErr);
  ReleaseEvent(command);
}

}  // namespace
