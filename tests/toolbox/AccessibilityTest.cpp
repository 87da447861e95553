// The accessibility observer and read API: which changes are told (and only real changes), focus
// moves, windows coming and going, and what a reader may see of each kind of control (never a
// password field's text).
#include "ToolboxTestSupport.h"

#include <Toolbox/Accessibility.h>

namespace {

std::string Name(ControlRef c) {
  if (!c) return "none";
  ControlID id{};
  GetControlID(c, &id);
  char text[kTBControlIDTextSize] = {};
  TBFormatControlID(&id, text, sizeof text);
  return text;
}

// Collects what the observer was told, one line a call.
struct ObserverLog {
  std::vector<std::string> lines;
  void Attach() {
    TBAccessibilityObserver o{};
    o.context = this;
    o.focusChanged = [](void* c, WindowRef, ControlRef lost, ControlRef gained) {
      static_cast<ObserverLog*>(c)->lines.push_back("focus " + Name(lost) + " -> " + Name(gained));
    };
    o.controlChanged = [](void* c, ControlRef control, TBAccessibleChange change) {
      static const char* const kWhat[] = {"", "value", "text", "enabling", "visibility"};
      static_cast<ObserverLog*>(c)->lines.push_back(std::string(kWhat[change]) + " " + Name(control));
    };
    o.controlDisposed = [](void* c, ControlRef control) {
      static_cast<ObserverLog*>(c)->lines.push_back("disposed " + Name(control));
    };
    o.windowShown = [](void* c, WindowRef) { static_cast<ObserverLog*>(c)->lines.push_back("window shown"); };
    o.windowClosed = [](void* c, WindowRef) { static_cast<ObserverLog*>(c)->lines.push_back("window closed"); };
    o.windowDisposed = [](void* c, WindowRef) { static_cast<ObserverLog*>(c)->lines.push_back("window disposed"); };
    TBSetAccessibilityObserver(&o);
  }
};

class AccessibilityTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    log.Attach();
  }
  void TearDown() override {
    TBSetAccessibilityObserver(nullptr);
    WindowTest::TearDown();
  }
  ControlRef CheckBox(SInt32 id) {
    ControlRef c = nullptr;
    Rect r{70, 10, 88, 200};
    EXPECT_EQ(noErr, CreateCheckBoxControl(window, &r, S("Mask").get(), 0, true, &c));
    ControlID cid{FourCC("SRVa"), id};
    SetControlID(c, &cid);
    return c;
  }
  ObserverLog log;
};

// Each change to a check box is told once, with what changed; setting what is already so tells
// nothing, so a reader announces only real changes.
TEST_F(AccessibilityTest, ChangesAreToldOnceAndOnlyWhenSomethingChanged) {
  struct Case {
    const char* what;
    std::function<void(ControlRef)> change;
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {"value", [](ControlRef c) { SetControl32BitValue(c, 1); }, {"value SRVa:7"}},
      {"same value", [](ControlRef c) { SetControl32BitValue(c, 0); }, {}},
      {"value clamped to what it was", [](ControlRef c) { SetControl32BitValue(c, -5); }, {}},
      {"click", [](ControlRef c) { TBClickControl(c, nullptr); }, {"value SRVa:7"}},
      {"disable", [](ControlRef c) { DisableControl(c); }, {"enabling SRVa:7"}},
      {"disable twice", [](ControlRef c) { DisableControl(c), DisableControl(c); }, {"enabling SRVa:7"}},
      {"enable when enabled", [](ControlRef c) { EnableControl(c); }, {}},
      {"hide", [](ControlRef c) { HideControl(c); }, {"visibility SRVa:7"}},
      {"show when shown", [](ControlRef c) { ShowControl(c); }, {}},
      {"title", [](ControlRef c) { SetControlTitleWithCFString(c, S("Hide").get()); }, {"text SRVa:7"}},
      {"dispose", [](ControlRef c) { DisposeControl(c); }, {"disposed SRVa:7"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ControlRef box = CheckBox(7);
    log.lines.clear();
    k.change(box);
    EXPECT_EQ(k.told, log.lines);
    if (IsValidControlHandle(box)) DisposeControl(box);
  }
}

TEST_F(AccessibilityTest, FocusMovesAreToldWithTheFieldLostAndGained) {
  ControlRef user = Field(501), account = Field(503, true, Rect{70, 10, 92, 200});
  log.lines.clear();  // what making the fields told
  ASSERT_EQ(noErr, TBFocusControl(user));
  ASSERT_EQ(noErr, TBFocusControl(user));  // already there: nothing moves
  ASSERT_EQ(noErr, TBPressKey(kTBKeyTab, nullptr));
  DisableControl(account);  // the focus cannot stay in a disabled field
  EXPECT_EQ((std::vector<std::string>{"focus none -> SRVa:501", "focus SRVa:501 -> SRVa:503",
                                      "focus SRVa:503 -> none", "enabling SRVa:503"}),
            log.lines);
}

// Typing and setting a field's text are told as text changes, for masked fields too (a reader
// says "bullet"), and what the reader can read of a masked field is one bullet a character.
TEST_F(AccessibilityTest, APasswordFieldShowsBulletsAndNeverItsText) {
  ControlRef plain = Field(501), masked = Field(503, true, Rect{70, 10, 92, 200});
  ControlRef label = nullptr, button = Button("Print", 1, Rect{100, 10, 120, 90});
  Rect r{10, 210, 26, 290};
  ASSERT_EQ(noErr, CreateStaticTextControl(window, &r, S("User ID:").get(), nullptr, &label));
  ASSERT_EQ(noErr, TBFocusControl(plain));
  ASSERT_EQ(noErr, TBTypeText("ab"));
  ASSERT_EQ(noErr, TBFocusControl(masked));
  ASSERT_EQ(noErr, TBTypeText("S3cr\xC3\xA9t"));
  SetFieldText(masked, "XYZ");
  struct Case {
    ControlRef control;
    std::string text;
    bool password;
  } const cases[] = {
      {plain, "ab", false},
      {masked, "\u2022\u2022\u2022", true},
      {label, "User ID:", false},
      {button, "Print", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    CFRef<CFStringRef> text(TBCopyAccessibleText(k.control));
    ASSERT_TRUE(text);
    EXPECT_EQ(k.text, Str(text.get()));
    EXPECT_EQ(k.password, static_cast<bool>(TBIsPasswordField(k.control)));
  }
  long typed = std::count(log.lines.begin(), log.lines.end(), std::string("text SRVa:503"));
  EXPECT_EQ(7, typed);  // six characters and the text set
  EXPECT_EQ(nullptr, TBCopyAccessibleText(nullptr));
}

// Bounds are the window's (not the embedder's), and showing and focusability follow the
// controls holding a control.
TEST_F(AccessibilityTest, ReadApiFollowsTheEmbedder) {
  ControlRef pane = Pane(Rect{100, 20, 280, 380});
  ControlRef field = Field(501, false, Rect{110, 30, 132, 200});
  ASSERT_EQ(noErr, EmbedControl(field, pane));
  Rect bounds{};
  ASSERT_EQ(noErr, TBGetControlWindowBounds(field, &bounds));
  EXPECT_EQ(110, bounds.top);
  EXPECT_EQ(30, bounds.left);
  EXPECT_TRUE(TBIsControlShowing(field));
  EXPECT_TRUE(TBIsControlFocusable(field));
  EXPECT_FALSE(TBIsControlFocusable(pane));
  HideControl(pane);
  EXPECT_FALSE(TBIsControlShowing(field));
  EXPECT_FALSE(TBIsControlFocusable(field));
  ShowControl(pane);
  DisableControl(pane);
  EXPECT_TRUE(TBIsControlShowing(field));
  EXPECT_FALSE(TBIsControlFocusable(field));
  EXPECT_EQ(paramErr, TBGetControlWindowBounds(field, nullptr));
  EXPECT_EQ(errUnknownControl, TBGetControlWindowBounds(nullptr, &bounds));
  EXPECT_FALSE(TBIsControlShowing(nullptr));
}

TEST_F(AccessibilityTest, WindowsComingAndGoingAreToldAndListedFrontToBack) {
  WindowRef other = nullptr;
  Rect r{100, 100, 200, 300};
  ASSERT_EQ(noErr, CreateNewWindow(kMovableModalWindowClass, kWindowNoAttributes, &r, &other));
  ShowWindow(other);
  ASSERT_EQ(2u, TBCountWindows());
  EXPECT_EQ(other, TBGetIndexedWindow(0));
  EXPECT_EQ(window, TBGetIndexedWindow(1));
  EXPECT_EQ(nullptr, TBGetIndexedWindow(2));
  EXPECT_FALSE(TBIsStandardAlertWindow(other));
  HideWindow(other);
  HideWindow(other);  // hidden already: nothing
  ShowWindow(other);
  DisposeWindow(other);
  EXPECT_EQ((std::vector<std::string>{"window shown", "window closed", "window shown", "window closed",
                                      "window disposed"}),
            log.lines);
  EXPECT_EQ(1u, TBCountWindows());
}

}  // namespace
