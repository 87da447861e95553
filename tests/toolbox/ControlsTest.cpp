// Controls and menus: popup menus and their reference values, control data tags, embedding,
// view frames, lookup, properties, best rectangles and window pictures.
#include "ToolboxTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

class ControlTest : public WindowTest {
 protected:
  ControlRef Popup() {
    ControlRef popup = nullptr;
    Rect r{10, 10, 30, 200};
    EXPECT_EQ(noErr, CreatePopupButtonControl(window, &r, nullptr, -12345, false, 0, 0, 0, &popup));
    return popup;
  }
};

TEST_F(ControlTest, PopupMenuCarriesReferenceValuesAndItsCountIsTheMaximum) {
  ControlRef popup = Popup();
  MenuRef menu = nullptr;
  ASSERT_EQ(noErr, GetControlData(popup, 0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu, nullptr));
  ASSERT_EQ(GetControlPopupMenuHandle(popup), menu);
  EXPECT_EQ(0, GetControl32BitMaximum(popup));

  // Fill as a setting map does: ticket values as reference values, the map on item 0.
  const SInt32 values[] = {1, 2, INT32_MIN};
  for (SInt32 v : values) {
    MenuItemIndex item = 0;
    ASSERT_EQ(noErr, AppendMenuItemTextWithCFString(menu, S("x").get(), 0, 0, &item));
    ASSERT_EQ(noErr, SetMenuItemRefCon(menu, item, static_cast<URefCon>(static_cast<intptr_t>(v))));
  }
  static const int kMap = 0;
  ASSERT_EQ(noErr, SetMenuItemRefCon(menu, 0, reinterpret_cast<URefCon>(&kMap)));
  EXPECT_EQ(3, GetControl32BitMaximum(popup));
  EXPECT_EQ(1, GetControl32BitValue(popup));  // an empty popup takes item 1 once it has one
  URefCon ref = 0;
  ASSERT_EQ(noErr, GetMenuItemRefCon(menu, 3, &ref));
  EXPECT_EQ(INT32_MIN, static_cast<SInt32>(static_cast<intptr_t>(ref)));
  ASSERT_EQ(noErr, GetMenuItemRefCon(menu, 0, &ref));
  EXPECT_EQ(reinterpret_cast<URefCon>(&kMap), ref);  // pointer-sized: nothing cut off
  EXPECT_EQ(menuItemNotFoundErr, GetMenuItemRefCon(menu, 4, &ref));

  // Deleting every item and filling again keeps the choice within the items at every step.
  SetControl32BitValue(popup, 3);
  ASSERT_EQ(noErr, DeleteMenuItems(menu, 1, CountMenuItems(menu)));
  EXPECT_EQ(0, GetControl32BitMaximum(popup));
  AppendMenuItemTextWithCFString(menu, S("a").get(), 0, 0, nullptr);
  AppendMenuItemTextWithCFString(menu, S("b").get(), 0, 0, nullptr);
  EXPECT_EQ(2, GetControl32BitMaximum(popup));
  EXPECT_EQ(1, GetControl32BitValue(popup));
  // History entries go after a given item; 0 puts them first.
  InsertMenuItemTextWithCFString(menu, S("h1").get(), 1, 0, 0);
  InsertMenuItemTextWithCFString(menu, S("top").get(), 0, 0, 0);
  std::vector<std::string> texts;
  for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
    CFStringRef t = nullptr;
    CopyMenuItemTextAsCFString(menu, i, &t);
    texts.push_back(Str(t));
    CFRelease(t);
  }
  EXPECT_EQ((std::vector<std::string>{"top", "a", "h1", "b"}), texts);
  EXPECT_EQ(4, GetControl32BitMaximum(popup));
}

TEST_F(ControlTest, PopupHoldsItsOwnReferenceOnAGivenMenu) {
  ControlRef popup = Popup();
  MenuRef menu = nullptr;
  ASSERT_EQ(noErr, CreateNewMenu(7, 0, &menu));
  AppendMenuItemTextWithCFString(menu, S("only").get(), 0, 0, nullptr);
  ASSERT_EQ(noErr, SetControlData(popup, 0, kControlPopupButtonMenuHandleTag, sizeof menu, &menu));
  EXPECT_EQ(2u, GetMenuRetainCount(menu));
  EXPECT_EQ(1, GetControl32BitMaximum(popup));
  ReleaseMenu(menu);  // the popup's reference keeps it
  EXPECT_EQ(7, GetMenuID(GetControlPopupMenuHandle(popup)));
  EXPECT_EQ(1u, CountMenuItems(GetControlPopupMenuHandle(popup)));
}

TEST_F(ControlTest, TextTagsOfFieldsAndPasswordFields) {
  ControlRef field = Field(501), password = Field(122, true);
  const char code[] = "ab12";
  // 'pass' belongs to password fields; both kinds take 'text' and 'cfst'.
  EXPECT_EQ(errDataNotSupported, SetControlData(field, 0, kControlEditTextPasswordTag, 4, code));
  ASSERT_EQ(noErr, SetControlData(password, 0, kControlEditTextPasswordTag, 4, code));
  char buffer[80] = {};
  Size size = 0;
  ASSERT_EQ(noErr, GetControlData(password, kControlEditTextPart, kControlEditTextPasswordTag, sizeof buffer, buffer, &size));
  EXPECT_EQ("ab12", std::string(buffer, size));
  CFStringRef s = nullptr;
  ASSERT_EQ(noErr, GetControlData(password, kControlEditTextPart, kControlEditTextCFStringTag, sizeof s, &s, nullptr));
  EXPECT_EQ("ab12", Str(s));  // the clear text: only painting masks it
  CFRelease(s);

  CFRef<CFStringRef> text = S("Ünïcode");
  CFStringRef given = text.get();
  ASSERT_EQ(noErr, SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof given, &given));
  Size needed = 0;
  GetControlDataSize(field, 0, kControlEditTextTextTag, &needed);
  EXPECT_EQ(9, needed);  // UTF-8 bytes
  // A short buffer takes what fits and learns the full size.
  char small[3] = {};
  ASSERT_EQ(noErr, GetControlData(field, 0, kControlEditTextTextTag, sizeof small, small, &size));
  EXPECT_EQ(9, size);
  EXPECT_EQ(0, std::memcmp(small, "\xC3\x9Cn", 3));
  EXPECT_EQ(7, Selection(field).selStart);  // new text leaves the caret after it

  // Fixed-size tags want their size.
  ControlKeyFilterUPP filter = nullptr;
  EXPECT_EQ(errDataSizeMismatch, SetControlData(field, 0, kControlEditTextKeyFilterTag, 4, &filter));
  EXPECT_EQ(errDataSizeMismatch, GetControlData(field, 0, kControlEditTextSelectionTag, 2, buffer, nullptr));
  EXPECT_EQ(paramErr, SetControlData(field, 0, kControlEditTextTextTag, 2, "\xC3("));
  EXPECT_EQ(errInvalidPartCode, GetControlData(field, 9, kControlEditTextTextTag, sizeof buffer, buffer, nullptr));
  ControlRef button = Button("OK", 1);
  EXPECT_EQ(errDataNotSupported, GetControlData(button, 0, kControlEditTextTextTag, sizeof buffer, buffer, nullptr));
  EXPECT_EQ(errUnknownControl, GetControlData(nullptr, 0, kControlEditTextTextTag, sizeof buffer, buffer, nullptr));
}

TEST_F(ControlTest, EmbeddingKeepsWindowBoundsAndMovingTheEmbedderMovesItsControls) {
  ControlRef pane = Pane(Rect{0, 0, 100, 200});
  ControlRef label = nullptr;
  Rect r{30, 40, 46, 140};
  ASSERT_EQ(noErr, CreateStaticTextControl(window, &r, S("Default User ID:").get(), nullptr, &label));
  ASSERT_EQ(noErr, EmbedControl(label, pane));
  // Centre the pane in an embedder of another window, as a pane is put into the print dialog.
  Rect hostBounds{0, 0, 500, 700};
  WindowRef host = nullptr;
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &hostBounds, &host));
  ControlRef embedder = nullptr;
  Rect e{10, 20, 410, 620};
  ASSERT_EQ(noErr, CreateUserPaneControl(host, &e, 0, &embedder));
  Rect moved{110, 170, 210, 370};
  SetControlBounds(pane, &moved);
  ASSERT_EQ(noErr, EmbedControl(pane, embedder));
  EXPECT_EQ(host, GetControlOwner(label));
  Rect got;
  GetControlBounds(pane, &got);
  EXPECT_EQ((std::vector<int>{110, 170, 210, 370}), (std::vector<int>{got.top, got.left, got.bottom, got.right}));
  GetControlBounds(label, &got);
  EXPECT_EQ((std::vector<int>{140, 210, 156, 310}), (std::vector<int>{got.top, got.left, got.bottom, got.right}));
  ControlID id{FourCC("SRVa"), 121};
  SetControlID(label, &id);
  ControlRef found = nullptr;
  EXPECT_EQ(noErr, GetControlByID(host, &id, &found));
  EXPECT_EQ(label, found);
  EXPECT_EQ(errUnknownControl, GetControlByID(window, &id, &found));
  EXPECT_EQ(nullptr, found);
  EXPECT_EQ(noErr, HIViewFindByID(HIViewGetRoot(host), id, &found));

  EXPECT_EQ(errCantEmbedIntoSelf, EmbedControl(embedder, label));
  ControlRef button = Button("OK", 1);
  EXPECT_EQ(errControlIsNotEmbedder, EmbedControl(label, button));
  DisposeWindow(host);
  EXPECT_FALSE(IsValidControlHandle(label));
}

TEST_F(ControlTest, PropertiesHoldPointerSizedValues) {
  ControlRef print = Button("Print", 1);
  void* bundle = &print;
  ASSERT_EQ(noErr, SetControlProperty(print, FourCC("SPDE"), FourCC("MBND"), sizeof bundle, &bundle));
  void* back = nullptr;
  ByteCount size = 0;
  ASSERT_EQ(noErr, GetControlProperty(print, FourCC("SPDE"), FourCC("MBND"), sizeof back, &size, &back));
  EXPECT_EQ(bundle, back);
  UInt32 four = 0;
  EXPECT_EQ(errDataSizeMismatch, GetControlProperty(print, FourCC("SPDE"), FourCC("MBND"), sizeof four, &size, &four));
  EXPECT_EQ(noErr, RemoveControlProperty(print, FourCC("SPDE"), FourCC("MBND")));
  EXPECT_EQ(controlPropertyNotFoundErr,
            GetControlProperty(print, FourCC("SPDE"), FourCC("MBND"), sizeof back, &size, &back));
}

TEST_F(ControlTest, BestRectFollowsTheTextFromTheTopLeftCorner) {
  ControlRef label = nullptr;
  Rect r{20, 30, 36, 60};
  ASSERT_EQ(noErr, CreateStaticTextControl(window, &r, S("A").get(), nullptr, &label));
  Rect shortBest, longBest;
  GetBestControlRect(label, &shortBest, nullptr);
  SetControlData(label, 0, kControlStaticTextTextTag, 31, "Use Default Accounting Codes!!!");
  GetBestControlRect(label, &longBest, nullptr);
  EXPECT_EQ(20, longBest.top);
  EXPECT_EQ(30, longBest.left);
  EXPECT_GT(longBest.right - longBest.left, 5 * (shortBest.right - shortBest.left));
  EXPECT_GT(longBest.bottom, longBest.top);

  ControlRef a = Button("OK", 1), b = Button("Cancel Command", 2);
  Rect ra, rb;
  GetBestControlRect(a, &ra, nullptr);
  GetBestControlRect(b, &rb, nullptr);
  EXPECT_LT(ra.right - ra.left, rb.right - rb.left);
}

TEST_F(ControlTest, WindowPictureRunsDrawHandlersAndWritesAFile) {
  ControlRef well = nullptr;
  Rect r{10, 10, 42, 42};
  ASSERT_EQ(noErr, CreateUserPaneControl(window, &r, 0, &well));
  ControlRef hidden = Button("Hidden", 2, Rect{50, 10, 70, 90});
  HideControl(hidden);
  std::vector<ControlRef> drawn;
  std::vector<CGrafPtr> ports;
  Probe onWell, onHidden;
  auto record = [&](EventHandlerCallRef, EventRef e) -> OSStatus {
    drawn.push_back(ControlFromEvent(e));
    CGrafPtr port = nullptr;
    GetPort(&port);
    ports.push_back(port);
    return noErr;
  };
  onWell.action = onHidden.action = record;
  onWell.Install(GetControlEventTarget(well), kEventClassControl, kEventControlDraw);
  onHidden.Install(GetControlEventTarget(hidden), kEventClassControl, kEventControlDraw);

  std::string path = (std::filesystem::temp_directory_path() / ("toolbox_window_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_EQ(noErr, TBWriteWindowPNG(window, path.c_str()));
  EXPECT_EQ((std::vector<ControlRef>{well}), drawn);
  EXPECT_EQ((std::vector<CGrafPtr>{GetWindowPort(window)}), ports);  // the window's port is current
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::filesystem::remove(path);
  EXPECT_EQ(ioErr, TBWriteWindowPNG(window, "/nonexistent-folder/x.png"));
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture copied from the window and written elsewhere is the file TBWriteWindowPNG writes of
// the window as it was, whatever the window does while it is written; a write that fails leaves
// nothing behind.
TEST_F(ControlTest, AWindowPictureWrittenOnAnotherThreadIsTheWindowAsItWasCopied) {
  ControlRef button = Button("Before", 1, Rect{10, 10, 30, 120});
  std::string folder = (std::filesystem::temp_directory_path() / ("toolbox_picture_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  std::string direct = folder + "/direct.png", copied = folder + "/copied.png";
  ASSERT_EQ(noErr, TBWriteWindowPNG(window, direct.c_str()));

  TBWindowPictureRef picture = nullptr;
  ASSERT_EQ(noErr, TBCopyWindowPicture(window, &picture));
  ASSERT_NE(nullptr, picture);
  OSStatus written = paramErr;
  std::thread writer([&] {
    written = TBWritePicturePNG(picture, copied.c_str(), kTBWritePictureSyncFolderLater);
    TBSyncWrittenFolders();
  });
  // The window changes and is painted again while the copy is written.
  SetControlTitleWithCFString(button, S("After, and longer").get());
  std::string changed = folder + "/changed.png";
  ASSERT_EQ(noErr, TBWriteWindowPNG(window, changed.c_str()));
  writer.join();
  EXPECT_EQ(noErr, written);
  EXPECT_EQ(fileBytes(direct), fileBytes(copied));
  EXPECT_NE(fileBytes(direct), fileBytes(changed));

  EXPECT_EQ(ioErr, TBWritePicturePNG(picture, (folder + "/missing/x.png").c_str(), 0));
  EXPECT_EQ(ioErr, TBWritePicturePNG(picture, folder.c_str(), 0));  // a folder is not replaced
  EXPECT_EQ(paramErr, TBWritePicturePNG(picture, nullptr, 0));
  EXPECT_EQ(paramErr, TBWritePicturePNG(nullptr, copied.c_str(), 0));
  TBWindowPictureRef none = picture;
  EXPECT_EQ(paramErr, TBCopyWindowPicture(nullptr, &none));
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(paramErr, TBCopyWindowPicture(window, nullptr));
  TBReleaseWindowPicture(picture);
  TBReleaseWindowPicture(nullptr);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.is_regular_file();
  EXPECT_EQ(3u, files);  // no temporary file was left by the failed writes
  std::filesystem::remove_all(folder);
}

// Pictures taken one after another, of windows of other sizes, some still held while the next
// is taken and more of them than the toolbox keeps buffers for: each writes exactly its own
// window, none shows pixels or a size left by an earlier picture.
TEST_F(ControlTest, EachPictureOfASequenceOfWindowsIsItsOwnWindow) {
  struct Shape {
    const char* title;
    Rect bounds;  // content, in global coordinates
  };
  const Shape shapes[] = {
      {"large", Rect{40, 40, 540, 700}}, {"small", Rect{40, 40, 100, 160}}, {"wide", Rect{40, 40, 90, 900}},
      {"tall", Rect{40, 40, 700, 120}},  {"large again", Rect{40, 40, 540, 700}},
  };
  std::string folder = (std::filesystem::temp_directory_path() / ("toolbox_pictures_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  // Held at once: a picture is released only two pictures later, as writes still running are.
  const size_t kHeld = 2;
  for (int round = 0; round < 2; ++round) {
    std::vector<TBWindowPictureRef> held;
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(std::string(shape.title) + ", round " + std::to_string(round));
      WindowRef w = nullptr;
      ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &shape.bounds, &w));
      SetWindowTitleWithCFString(w, S(shape.title).get());
      ControlRef button = nullptr;
      Rect r{10, 10, 30, 60};
      ASSERT_EQ(noErr, CreatePushButtonControl(w, &r, S(shape.title).get(), &button));
      std::string direct = folder + "/direct.png", copied = folder + "/copied.png";
      ASSERT_EQ(noErr, TBWriteWindowPNG(w, direct.c_str()));
      TBWindowPictureRef picture = nullptr;
      ASSERT_EQ(noErr, TBCopyWindowPicture(w, &picture));
      DisposeWindow(w);  // the picture is a copy: the window may go
      EXPECT_EQ(noErr, TBWritePicturePNG(picture, copied.c_str(), 0));
      EXPECT_EQ(fileBytes(direct), fileBytes(copied));
      held.push_back(picture);
      if (held.size() > kHeld) {
        TBReleaseWindowPicture(held.front());
        held.erase(held.begin());
      }
    }
    for (TBWindowPictureRef picture : held) TBReleaseWindowPicture(picture);
  }
  std::filesystem::remove_all(folder);
}

TEST(SystemVersion, GestaltAnswersTheHostsSetting) {
  struct Case {
    SInt32 major, minor, bugFix, sysv;
  };
  const Case cases[] = {{10, 5, 8, 0x1058}, {10, 4, 11, 0x1049}, {10, 3, 9, 0x1039}, {11, 0, 0, 0x1100}};
  for (const auto& c : cases) {
    ASSERT_EQ(noErr, TBSetSystemVersion(c.major, c.minor, c.bugFix));
    SInt32 v = 0;
    EXPECT_EQ(noErr, Gestalt(gestaltSystemVersion, &v));
    EXPECT_EQ(c.sysv, v);
    EXPECT_EQ(noErr, Gestalt(gestaltSystemVersionMinor, &v));
    EXPECT_EQ(c.minor, v);
  }
  SInt32 v = 0;
  EXPECT_EQ(gestaltUndefSelectorErr, Gestalt(FourCC("xxxx"), &v));
  SInt32 a = 0, b = 0, c = 0;
  EXPECT_TRUE(TBParseSystemVersion("10.4.11", &a, &b, &c));
  EXPECT_EQ((std::vector<SInt32>{10, 4, 11}), (std::vector<SInt32>{a, b, c}));
  EXPECT_TRUE(TBParseSystemVersion("10.5", &a, &b, &c));
  EXPECT_EQ(0, c);
  EXPECT_FALSE(TBParseSystemVersion("10.5.", &a, &b, &c));
  EXPECT_FALSE(TBParseSystemVersion("ten", &a, &b, &c));
  EXPECT_EQ(paramErr, TBSetSystemVersion(10, -1, 0));
  TBSetSystemVersion(10, 5, 8);
}

TEST(Presenters, HelpAndBeepGoToThePresenter) {
  PresenterLog log;
  log.Attach();
  SysBeep(10);
  EXPECT_EQ(noErr, AHGotoPage(S("Accounting Help").get(), S("Mac_topics/M_accounting_dialog.htm").get(), nullptr));
  EXPECT_EQ(noErr, AHLookupAnchor(S("Accounting Help").get(), S("codes").get()));
  EXPECT_EQ(paramErr, AHGotoPage(nullptr, S("x.htm").get(), nullptr));
  TBSetPresenter(nullptr);
  EXPECT_EQ((std::vector<std::string>{"beep", "help: Accounting Help Mac_topics/M_accounting_dialog.htm",
                                      "help: Accounting Help codes"}),
            log.lines);
}

// A front end takes the presenter over and passes events on to the one it found; when it goes it
// puts that one back, so the events after it reach the host's presenter again.
TEST(Presenters, TheRegisteredPresenterCanBeReadAndPutBack) {
  TBPresenter none{};
  TBSetPresenter(nullptr);
  TBGetPresenter(&none);
  EXPECT_EQ(nullptr, none.beep);
  EXPECT_EQ(nullptr, none.context);
  TBGetPresenter(nullptr);  // no place to copy to: nothing happens

  PresenterLog log;
  log.Attach();
  TBPresenter found{};
  TBGetPresenter(&found);
  EXPECT_EQ(&log, found.context);
  TBPresenter other{};
  TBSetPresenter(&other);
  SysBeep(10);  // to stderr, not to the log
  TBSetPresenter(&found);
  SysBeep(10);
  TBSetPresenter(nullptr);
  EXPECT_EQ(std::vector<std::string>{"beep"}, log.lines);
}

}  // namespace

namespace {

TEST_F(ControlTest, TextViewTakesItsTextAndKeepsItsSettings) {
  ControlRef view = Pane(Rect{10, 10, 110, 210});
  ASSERT_EQ(noErr, YASTControlAttachToExistingControl(view));
  EXPECT_STREQ("scrollingtext", TBControlKindName(view));
  CFRef<CFStringRef> text = S("Copies: 2\nDuplex: on");
  CFStringRef given = text.get();
  ASSERT_EQ(noErr, SetControlData(view, 0, kControlEditTextCFStringTag, sizeof given, &given));
  EXPECT_EQ("Copies: 2\nDuplex: on", FieldText(view));
  SInt32 size = 12 << 16;
  ASSERT_EQ(noErr, SetControlData(view, 0, FourCC("fsiz"), sizeof size, &size));
  SInt32 back = 0;
  ASSERT_EQ(noErr, GetControlData(view, 0, FourCC("fsiz"), sizeof back, &back, nullptr));
  EXPECT_EQ(size, back);
  EXPECT_EQ(errDataNotSupported, GetControlData(view, 0, FourCC("rdpm"), sizeof back, &back, nullptr));
  EXPECT_EQ(errDataNotSupported, YASTControlAttachToExistingControl(Button("OK", 1)));
}

}  // namespace
