// The windows of Accounting.nib as users see them: each window (and the pane in each of its
// accounting modes) gets the texts the code gives it from the bundle's strings table, then every
// visible control must lie inside its window and its container, no two may overlap, and every
// text must fit its control. This runs once for every localization of the bundle (the .lproj
// folders of resources/), since one nib must hold the longest texts of them all. Each state is
// also written as a PNG into the render folder (render/<localization>/ for all but English).
#include "resources/ResourcesTestSupport.h"

#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ControlPainter.h"

namespace {

using restest::AccountingBundleDir;
using restest::DrawPictureEventHandler;
using restest::Picture;
using restest::Localized;
using restest::OpenAccountingBundle;
using restest::Utf8;

constexpr OSType kSignature = PDE_FOUR_CHAR('S', 'R', 'V', 'a');
constexpr double kFontSize = 13;  // the nib's controls use the toolbox's default size

enum class Target { StaticText, Title, Items };

// One text the code puts into a control: a key of the strings table, or the keys of a popup's
// items.
struct ControlText {
  SInt32 id;
  Target target;
  std::vector<const char*> keys;
};

const std::vector<const char*> kAccountTypes = {"Default Group Account", "General Account", "Group Account"};

const std::vector<ControlText> kPaneTexts = {
    {100, Target::StaticText, {"Accounting System"}},
    {101, Target::Items, {"None", "Accounting Enabled"}},
    {103, Target::StaticText, {"No Accounting Message"}},
    {110, Target::Title, {"Prompt for Every Job"}},
    {111, Target::Title, {"Mask User ID"}},
    {112, Target::Title, {"Mask Account ID"}},
    {120, Target::Title, {"Use Default Accounting Codes"}},
    {121, Target::StaticText, {"Default User ID:"}},
    {123, Target::StaticText, {"Default Account Type:"}},
    {124, Target::Items, kAccountTypes},
    {125, Target::StaticText, {"Default Account ID:"}},
    {127, Target::Title, {"Auxiliary Accounting Interface"}},
};

const std::vector<ControlText> kPromptTexts = {
    {1, Target::Title, {"OK Command"}},
    {2, Target::Title, {"Cancel Command"}},
    {500, Target::StaticText, {"User ID"}},
    {502, Target::StaticText, {"Account ID"}},
    {504, Target::StaticText, {"Account Type:"}},
    {505, Target::Items, kAccountTypes},
    {600, Target::Title, {"Enter at Device"}},
    {601, Target::StaticText, {"Aux Info Note"}},
    {602, Target::Title, {"Enter Now"}},
};

const std::vector<ControlText> kAlertTexts = {
    {52, Target::StaticText, {"Bad Default Codes Message"}},
};

ControlRef Find(WindowRef window, SInt32 id) {
  ControlID controlID{kSignature, id};
  ControlRef control = nullptr;
  if (GetControlByID(window, &controlID, &control) != noErr) return nullptr;
  return control;
}

std::string Name(ControlRef control) {
  ControlID id{};
  GetControlID(control, &id);
  return id.signature == kSignature ? std::to_string(id.id) : "a control without an ID";
}

Rect BoundsOf(ControlRef control) {
  Rect r{};
  GetControlBounds(control, &r);
  return r;
}

std::string Show(const Rect& r) {
  return "(" + std::to_string(r.top) + "," + std::to_string(r.left) + "," + std::to_string(r.bottom) + "," +
         std::to_string(r.right) + ")";
}

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top && inner.bottom <= outer.bottom;
}

// The visible controls of a window with their chain of containers (nearest last).
struct Placed {
  ControlRef control;
  std::vector<ControlRef> containers;
};

void CollectVisible(ControlRef container, std::vector<ControlRef>& chain, std::vector<Placed>& out) {
  UInt16 count = 0;
  if (CountSubControls(container, &count) != noErr) return;
  for (UInt16 i = 1; i <= count; ++i) {
    ControlRef child = nullptr;
    if (GetIndexedSubControl(container, i, &child) != noErr || !child || !IsControlVisible(child)) continue;
    out.push_back({child, chain});
    chain.push_back(child);
    CollectVisible(child, chain, out);
    chain.pop_back();
  }
}

std::vector<Placed> VisibleControls(WindowRef window) {
  ControlRef root = nullptr;
  std::vector<Placed> out;
  if (GetRootControl(window, &root) != noErr) return out;
  std::vector<ControlRef> chain;
  CollectVisible(root, chain, out);
  return out;
}

// The kind of every control with an ID, by window, as the nib file names it.
using KindsByID = std::map<SInt32, std::string>;

void CollectKinds(CFArrayRef controls, KindsByID& kinds) {
  if (!controls || CFGetTypeID(controls) != CFArrayGetTypeID()) return;
  for (CFIndex i = 0; i < CFArrayGetCount(controls); ++i) {
    auto control = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(controls, i));
    auto kind = static_cast<CFStringRef>(CFDictionaryGetValue(control, CFSTR("kind")));
    auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(control, CFSTR("id")));
    SInt32 id = 0;
    if (number && CFNumberGetValue(number, kCFNumberSInt32Type, &id)) kinds[id] = Utf8(kind);
    CollectKinds(static_cast<CFArrayRef>(CFDictionaryGetValue(control, CFSTR("subviews"))), kinds);
  }
}

std::map<std::string, KindsByID> NibKinds() {
  std::ifstream in(AccountingBundleDir() + "/Contents/Resources/Accounting.nib", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
  CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
  std::map<std::string, KindsByID> out;
  if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return out;
  auto windows = static_cast<CFDictionaryRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), CFSTR("windows")));
  if (!windows) return out;
  CFIndex count = CFDictionaryGetCount(windows);
  std::vector<const void*> names(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  CFDictionaryGetKeysAndValues(windows, names.data(), values.data());
  for (CFIndex i = 0; i < count; ++i) {
    auto controls = static_cast<CFArrayRef>(CFDictionaryGetValue(static_cast<CFDictionaryRef>(values[i]), CFSTR("controls")));
    CollectKinds(controls, out[Utf8(static_cast<CFStringRef>(names[i]))]);
  }
  return out;
}

// The bundle's localizations as resources/ holds them when the build was configured
// ("English,de"), so that each gets its own tests.
std::vector<std::string> Localizations() {
  std::vector<std::string> out;
  std::stringstream list(RESOURCES_LOCALIZATIONS);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) out.push_back(name);
  return out;
}

class AccountingNib : public ::testing::Test {
 protected:
  // The localization whose texts the windows get; "" for the one the environment picks.
  virtual std::string localization() const { return {}; }

  void SetUp() override {
    if (!localization().empty()) {
      // LANGUAGE comes first in the bundle's localization order, and an exact folder name wins.
      if (const char* old = std::getenv("LANGUAGE")) savedLanguage_ = old;
      setenv("LANGUAGE", localization().c_str(), 1);
      renderDir_ = localization() == "English" ? RESOURCES_RENDER_DIR : std::string(RESOURCES_RENDER_DIR) + "/" + localization();
    }
    bundle_ = OpenAccountingBundle();
    ASSERT_TRUE(bundle_) << "PDE_BUNDLE_DIR names no bundle";
    ASSERT_EQ(CreateNibReferenceWithCFBundle(bundle_.get(), CFSTR("Accounting"), &nib_), noErr);
    std::filesystem::create_directories(renderDir_);
    kinds_ = NibKinds();
    ASSERT_FALSE(kinds_.empty()) << "the nib file did not parse";
  }

  void TearDown() override {
    for (WindowRef w : windows_) DisposeWindow(w);
    if (nib_) DisposeNibReference(nib_);
    if (drawUPP_) DisposeEventHandlerUPP(drawUPP_);
    if (!localization().empty()) {
      if (savedLanguage_)
        setenv("LANGUAGE", savedLanguage_->c_str(), 1);
      else
        unsetenv("LANGUAGE");
    }
  }

  WindowRef open(const char* name) {
    WindowRef window = nullptr;
    CFRef<CFStringRef> cfName(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    EXPECT_EQ(CreateWindowFromNib(nib_, cfName.get(), &window), noErr) << name;
    if (window) {
      windows_.push_back(window);
      windowKinds_[window] = &kinds_[name];
    }
    return window;
  }

  // Gives the window's controls their texts; a control the table names but the window lacks is
  // skipped (the prompt windows carry different sets).
  void applyTexts(WindowRef window, const std::vector<ControlText>& texts) {
    for (const ControlText& t : texts) {
      ControlRef c = Find(window, t.id);
      if (!c) continue;
      if (t.target == Target::Items) {
        MenuRef menu = GetControlPopupMenuHandle(c);
        ASSERT_NE(menu, nullptr) << t.id;
        DeleteMenuItems(menu, 1, CountMenuItems(menu));
        for (const char* key : t.keys) AppendMenuItemTextWithCFString(menu, Localized(bundle_.get(), key).get(), 0, 0, nullptr);
        SetControl32BitMaximum(c, static_cast<SInt32>(t.keys.size()));
        SetControl32BitValue(c, 1);
        continue;
      }
      CFRef<CFStringRef> text = Localized(bundle_.get(), t.keys[0]);
      if (t.target == Target::Title) {
        SetControlTitleWithCFString(c, text.get());
      } else {
        CFStringRef raw = text.get();
        SetControlData(c, 0, kControlStaticTextCFStringTag, sizeof raw, &raw);
      }
    }
  }

  void drawPicture(WindowRef window, SInt32 id, const char* file) {
    ControlRef c = Find(window, id);
    ASSERT_NE(c, nullptr) << id;
    if (!drawUPP_) drawUPP_ = NewEventHandlerUPP(DrawPictureEventHandler);
    pictures_.push_back(std::make_unique<Picture>(Picture{AccountingBundleDir() + "/Contents/Resources/" + file}));
    EventTypeSpec draw{kEventClassControl, kEventControlDraw};
    ASSERT_EQ(InstallEventHandler(GetControlEventTarget(c), drawUPP_, 1, &draw, pictures_.back().get(), nullptr), noErr);
  }

  // Every visible control inside the window and its container, no two overlapping, every text
  // within its control; then the picture.
  void checkAndRender(WindowRef window, const std::string& state) {
    SCOPED_TRACE(state);
    Rect content{};
    GetWindowBounds(window, kWindowContentRgn, &content);
    Rect own{0, 0, static_cast<SInt16>(content.bottom - content.top), static_cast<SInt16>(content.right - content.left)};
    std::vector<Placed> shown = VisibleControls(window);
    for (const Placed& p : shown) {
      Rect b = BoundsOf(p.control);
      EXPECT_TRUE(Inside(b, own)) << Name(p.control) << " " << Show(b) << " leaves the window " << Show(own);
      if (!p.containers.empty()) {
        Rect outer = BoundsOf(p.containers.back());
        EXPECT_TRUE(Inside(b, outer)) << Name(p.control) << " " << Show(b) << " leaves its container "
                                      << Name(p.containers.back()) << " " << Show(outer);
      }
      checkTextFits(window, p.control);
    }
    for (size_t i = 0; i < shown.size(); ++i) {
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const Placed& a = shown[i];
        const Placed& b = shown[j];
        auto holds = [](const Placed& outer, const Placed& inner) {
          return std::find(inner.containers.begin(), inner.containers.end(), outer.control) != inner.containers.end();
        };
        if (holds(a, b) || holds(b, a)) continue;
        EXPECT_FALSE(Overlap(BoundsOf(a.control), BoundsOf(b.control)))
            << Name(a.control) << " " << Show(BoundsOf(a.control)) << " overlaps " << Name(b.control) << " "
            << Show(BoundsOf(b.control));
      }
    }
    std::string path = renderDir_ + "/" + state + ".png";
    EXPECT_EQ(TBWriteWindowPNG(window, path.c_str()), noErr) << path;
  }

  void checkTextFits(WindowRef window, ControlRef c) {
    Rect b = BoundsOf(c);
    int width = b.right - b.left;
    int height = b.bottom - b.top;
    ControlID id{};
    GetControlID(c, &id);
    auto known = windowKinds_.find(window);
    if (known == windowKinds_.end() || !known->second->count(id.id)) return;  // not from this nib
    const std::string& kind = known->second->at(id.id);
    if (kind == "statictext") {
      CFStringRef text = nullptr;
      ASSERT_EQ(GetControlData(c, 0, kControlStaticTextCFStringTag, sizeof text, &text, nullptr), noErr);
      CFRef<CFStringRef> owned(text);
      int w = 0, h = 0;
      MeasureText(Utf8(text), kFontSize, false, width, &w, &h);
      EXPECT_LE(h, height) << Name(c) << ": \"" << Utf8(text) << "\" needs " << h << " pixels of height";
      return;
    }
    if (kind == "checkbox" || kind == "radiobutton" || kind == "popup" || kind == "pushbutton") {
      Rect best{};
      ASSERT_EQ(GetBestControlRect(c, &best, nullptr), noErr);
      EXPECT_LE(best.right - best.left, width) << Name(c) << " is too narrow for its text";
      EXPECT_LE(best.bottom - best.top, height) << Name(c) << " is too low for its text";
    }
  }

  CFRef<CFBundleRef> bundle_;
  IBNibRef nib_ = nullptr;
  std::vector<WindowRef> windows_;
  EventHandlerUPP drawUPP_ = nullptr;
  std::vector<std::unique_ptr<Picture>> pictures_;
  std::map<std::string, KindsByID> kinds_;
  std::map<WindowRef, const KindsByID*> windowKinds_;
  std::optional<std::string> savedLanguage_;
  std::string renderDir_ = RESOURCES_RENDER_DIR;
};

// The same windows with the texts of one localization.
class LocalizedAccountingNib : public AccountingNib, public ::testing::WithParamInterface<std::string> {
 protected:
  std::string localization() const override { return GetParam(); }
};

// The pane in one accounting mode, shown and hidden as the pane's code does: mode 1 only the
// heading row and the message; mode 3 without the account type row and the auxiliary check box,
// the Account ID label moved to the account type label's top and its field 8 below it; mode 2
// everything but the message.
void SetMode(WindowRef window, int mode) {
  const std::vector<SInt32> codes = {110, 111, 112, 120, 121, 122, 123, 124, 125, 126, 127};
  auto show = [&](SInt32 id, bool on) { SetControlVisibility(Find(window, id), on, false); };
  show(103, mode == 1);
  for (SInt32 id : codes) show(id, mode != 1);
  if (mode != 3) return;
  for (SInt32 id : {123, 124, 127}) show(id, false);
  Rect type = BoundsOf(Find(window, 123));
  ControlRef label = Find(window, 125);
  ControlRef field = Find(window, 126);
  Rect l = BoundsOf(label);
  l.bottom = static_cast<SInt16>(type.top + (l.bottom - l.top));
  l.top = type.top;
  SetControlBounds(label, &l);
  Rect f = BoundsOf(field);
  SInt16 h = static_cast<SInt16>(f.bottom - f.top);
  f.top = static_cast<SInt16>(l.bottom + 8);
  f.bottom = static_cast<SInt16>(f.top + h);
  SetControlBounds(field, &f);
}

// Sizes a button to its title with the right edge kept, shifted by the row's running offset,
// the way the prompt's buttons are fitted one after another.
void FitButtonRight(ControlRef button, long* offset) {
  if (!button) return;
  Rect b = BoundsOf(button);
  Rect best{};
  GetBestControlRect(button, &best, nullptr);
  Rect n = b;
  n.left = static_cast<SInt16>(b.left + b.right - best.right + *offset);
  n.right = static_cast<SInt16>(b.right + *offset);
  *offset += (n.right - n.left) - (b.right - b.left);
  SetControlBounds(button, &n);
}

TEST_P(LocalizedAccountingNib, PaneFitsInEveryAccountingMode) {
  struct Case {
    int mode;
    bool prompting;
    const char* picture;
    const char* state;
  };
  const Case cases[] = {
      {1, true, "Accounting-Off.gif", "Window-mode1-none"},
      {2, true, "Accounting-On.gif", "Window-mode2-prompt"},
      {2, false, "Accounting-On.gif", "Window-mode2-default-codes"},
      {3, true, "Accounting-On.gif", "Window-mode3-prompt"},
      {3, false, "Accounting-On.gif", "Window-mode3-default-codes"},
  };
  for (const Case& c : cases) {
    WindowRef window = open("Window");
    ASSERT_NE(window, nullptr);
    applyTexts(window, kPaneTexts);
    drawPicture(window, 102, c.picture);
    SetControl32BitValue(Find(window, 101), c.mode == 1 ? 1 : 2);
    SetControl32BitValue(Find(window, 110), c.prompting ? 1 : 0);
    SetControl32BitValue(Find(window, 120), c.prompting ? 0 : 1);
    for (SInt32 id : {121, 122, 123, 124, 125, 126}) {
      if (c.prompting) DisableControl(Find(window, id));
    }
    for (SInt32 id : {111, 112}) {
      if (!c.prompting) DisableControl(Find(window, id));
    }
    // The default codes arrive as password text and are painted masked.
    if (!c.prompting) {
      const char code[] = "placeholder-code";
      for (SInt32 id : {122, 126}) {
        EXPECT_EQ(SetControlData(Find(window, id), 0, kControlEditTextPasswordTag, sizeof code - 1, code), noErr) << id;
      }
    }
    SetMode(window, c.mode);
    checkAndRender(window, c.state);
  }
}

TEST_F(AccountingNib, MovedAccountIDRowTakesTheAccountTypeRowsPlace) {
  WindowRef window = open("Window");
  ASSERT_NE(window, nullptr);
  Rect typeLabel = BoundsOf(Find(window, 123));
  Rect typePopup = BoundsOf(Find(window, 124));
  SetMode(window, 3);
  Rect label = BoundsOf(Find(window, 125));
  Rect field = BoundsOf(Find(window, 126));
  // Same left edges as the row it replaces, and the field where the popup stood (give or take
  // the field's extra height), so the column stays straight and no gap opens.
  EXPECT_EQ(label.left, typeLabel.left);
  EXPECT_EQ(field.left, typePopup.left);
  EXPECT_EQ(field.top, typePopup.top);
  EXPECT_LE(field.bottom - typePopup.bottom, 4);
}

TEST_F(AccountingNib, PaneFitsTheHostsPaneArea) {
  WindowRef window = open("Window");
  ASSERT_NE(window, nullptr);
  Rect pane = BoundsOf(Find(window, 50));
  IBNibRef hostNib = nullptr;
  ASSERT_EQ(TBCreateNibReferenceFromFile(HOST_DIALOG_NIB, &hostNib), noErr);
  WindowRef host = nullptr;
  ASSERT_EQ(CreateWindowFromNib(hostNib, CFSTR("PrintDialog"), &host), noErr);
  windows_.push_back(host);
  DisposeNibReference(hostNib);
  ControlID areaID{PDE_FOUR_CHAR('p', 'd', 'l', 'g'), 3};
  ControlRef area = nullptr;
  ASSERT_EQ(GetControlByID(host, &areaID, &area), noErr);
  Rect a = BoundsOf(area);
  EXPECT_LE(pane.right - pane.left, a.right - a.left) << "pane " << Show(pane) << ", host pane area " << Show(a);
  EXPECT_LE(pane.bottom - pane.top, a.bottom - a.top) << "pane " << Show(pane) << ", host pane area " << Show(a);
  std::string path = std::string(RESOURCES_RENDER_DIR) + "/PrintDialog.png";
  EXPECT_EQ(TBWriteWindowPNG(host, path.c_str()), noErr);
}

TEST_P(LocalizedAccountingNib, PromptWindowsFitWithTheirButtonsSized) {
  const char* names[] = {"Accounting", "FDI", "Tallimar", "FDI Tallimar"};
  for (const char* name : names) {
    WindowRef window = open(name);
    ASSERT_NE(window, nullptr);
    applyTexts(window, kPromptTexts);
    // OK, then Cancel (and a third button) to its left, one running offset.
    long offset = 0;
    FitButtonRight(Find(window, 1), &offset);
    offset = -offset;
    FitButtonRight(Find(window, 2), &offset);
    FitButtonRight(Find(window, 603), &offset);
    std::string state = std::string("Prompt-") + name;
    std::replace(state.begin(), state.end(), ' ', '-');
    checkAndRender(window, state);
  }
}

TEST_F(AccountingNib, PromptWindowsCarryTheControlsOfTheirMode) {
  struct Case {
    const char* window;
    bool accountType;
    bool device;
  };
  const Case cases[] = {
      {"Accounting", false, false},
      {"FDI", false, false},
      {"Tallimar", true, false},
      {"FDI Tallimar", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    WindowRef window = open(c.window);
    ASSERT_NE(window, nullptr);
    for (SInt32 id : {1, 2, 500, 501, 502, 503}) EXPECT_NE(Find(window, id), nullptr) << id;
    for (SInt32 id : {504, 505}) EXPECT_EQ(Find(window, id) != nullptr, c.accountType) << id;
    for (SInt32 id : {600, 601, 602}) EXPECT_EQ(Find(window, id) != nullptr, c.device) << id;
    ControlRef ok = nullptr;
    ControlRef cancel = nullptr;
    GetWindowDefaultButton(window, &ok);
    GetWindowCancelButton(window, &cancel);
    EXPECT_EQ(ok, Find(window, 1));
    EXPECT_EQ(cancel, Find(window, 2));
  }
}

TEST_P(LocalizedAccountingNib, AlertFitsItsMessage) {
  WindowRef window = open("Alert");
  ASSERT_NE(window, nullptr);
  applyTexts(window, kAlertTexts);
  drawPicture(window, 51, "ErrorIcon.gif");
  ControlRef button = nullptr;
  GetWindowDefaultButton(window, &button);
  ASSERT_NE(button, nullptr);
  ControlRef cancel = nullptr;
  GetWindowCancelButton(window, &cancel);
  EXPECT_EQ(button, cancel) << "Return and Escape end the alert the same way";
  checkAndRender(window, "Alert");
}

// Every key of the English table has a text of its own in each localization: a key left out
// would show the fallback "STRING NOT FOUND" to the users of that language.
TEST_P(LocalizedAccountingNib, StringsTableHasEveryEnglishKey) {
  std::ifstream in(AccountingBundleDir() + "/Contents/Resources/English.lproj/Localizable.strings", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::regex entry(R"re(^"([^"]+)"\s*=)re");
  int keys = 0;
  for (std::string line; std::getline(bytes, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, entry)) continue;
    ++keys;
    Localized(bundle_.get(), m[1].str().c_str());
  }
  EXPECT_GT(keys, 30) << "the English table did not read";
}

// The localizations the tests run for are the bundle's: one added to resources/ after the build
// was configured would otherwise go untested.
TEST(AccountingNibLocalizations, AreTheBundlesLprojFolders) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(AccountingBundleDir() + "/Contents/Resources"))
    if (entry.is_directory() && entry.path().extension() == ".lproj") found.push_back(entry.path().stem().string());
  std::sort(found.begin(), found.end());
  std::vector<std::string> tested = Localizations();
  std::sort(tested.begin(), tested.end());
  EXPECT_EQ(found, tested);
  EXPECT_NE(std::find(tested.begin(), tested.end(), "English"), tested.end());
}

INSTANTIATE_TEST_SUITE_P(Localizations, LocalizedAccountingNib, ::testing::ValuesIn(Localizations()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
