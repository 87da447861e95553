// The image manager: its index of the picture tree, the three cached lookups and what they
// remember, the class-wide caches shared by live managers, the centring of DrawImage and the
// 'SImg' draw handler, checked on the pixels of a real window.
#include <Support/ImageImportManager.h>

#include "testsupport/TempFolder.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Toolbox.h>

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kImages = std::string(SUPPORT_TEST_DATA) + "/images";

CFRef<CFStringRef> S(const char* utf8) {
  return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

FSRef RefOf(const std::string& path) {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
  return ref;
}

std::unique_ptr<ImageImportManager, void (*)(ImageImportManager*)> Manager(const std::string& folder) {
  return {new ImageImportManager(RefOf(folder)), DeleteImageImportManager};
}

// Natural width and height of the importer's picture; {-1, -1} without one.
std::pair<int, int> NaturalSize(GraphicsImportComponent importer) {
  Rect r{};
  if (!importer || GraphicsImportGetNaturalBounds(importer, &r) != noErr) return {-1, -1};
  return {r.right, r.bottom};
}

// A scratch copy of a few fixture files, for tests that change files under a live index.
// Its path is the canonical one, as the index records it.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::error_code ec;
    if (!folder_.path().empty()) path_ = fs::canonical(folder_.path(), ec).string();
  }
  const std::string& path() const { return path_; }
  void Copy(const std::string& fixture, const std::string& as) const {
    fs::create_directories(fs::path(path_ + "/" + as).parent_path());
    fs::copy_file(kImages + "/" + fixture, path_ + "/" + as, fs::copy_options::overwrite_existing);
  }

 private:
  testsupport::TempFolder folder_{"pde-images-"};
  std::string path_;
};

class Images : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ImageImportManager::liveManagers(), 0) << "a manager outlived its test"; }
  void TearDown() override { EXPECT_EQ(ImageImportManager::liveManagers(), 0); }
};

// ---- The index and the lookups -----------------------------------------------------------------

TEST_F(Images, LookupsByBareNameOverTheWholeTree) {
  auto manager = Manager(kImages);
  struct Case {
    const char* name;
    bool importer, icon, image;
  };
  const Case cases[] = {
      {"State-On.gif", true, false, true},   // GIF at the top
      {"Mark.png", true, false, true},       // PNG at the top
      {"w61h31.png", true, false, true},     // a folder down: known by its leaf alone
      {"Flag.gif", true, false, true},       // in two language folders
      {"Badge.icns", false, true, false},    // an icon family is no picture
      {"ReadMe.txt", false, false, false},   // indexed, but no picture and no icon
      {"Truncated.png", false, false, false},
      {"Missing.gif", false, false, false},  // not in the tree
      {"mark.png", false, false, false},     // names match case and all
      {"Sizes/w61h31.png", false, false, false},
      {"English.lproj", false, false, false},  // folders are no entries
      {"Loop", false, false, false},
      {"", false, false, false},
  };
  for (const Case& c : cases) {
    CFRef<CFStringRef> name = S(c.name);
    GraphicsImportComponent importer = ImageImportManager::componentForFilename(name.get());
    IconRef icon = ImageImportManager::iconForFilename(name.get());
    CGImageRef image = ImageImportManager::imageForFilename(name.get());
    EXPECT_EQ(importer != nullptr, c.importer) << c.name;
    EXPECT_EQ(icon != nullptr, c.icon) << c.name;
    EXPECT_EQ(image != nullptr, c.image) << c.name;
    // A second request gives the cached object itself.
    EXPECT_EQ(ImageImportManager::componentForFilename(name.get()), importer) << c.name;
    EXPECT_EQ(ImageImportManager::iconForFilename(name.get()), icon) << c.name;
    EXPECT_EQ(ImageImportManager::imageForFilename(name.get()), image) << c.name;
  }
  EXPECT_EQ(ImageImportManager::componentForFilename(nullptr), nullptr);
  EXPECT_EQ(ImageImportManager::iconForFilename(nullptr), nullptr);
  EXPECT_EQ(ImageImportManager::imageForFilename(nullptr), nullptr);

  CGImageRef mark = ImageImportManager::imageForFilename(CFSTR("Mark.png"));
  EXPECT_EQ(CGImageGetWidth(mark), 24u);
  EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("State-On.gif"))), std::make_pair(32, 32));
}

TEST_F(Images, SameNameInTwoFoldersIsTheOneMetLast) {
  // English.lproj/Flag.gif is 4x4, German.lproj/Flag.gif 6x4; the folders are read in order.
  auto manager = Manager(kImages);
  EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("Flag.gif"))), std::make_pair(6, 4));
  EXPECT_EQ(CGImageGetWidth(ImageImportManager::imageForFilename(CFSTR("Flag.gif"))), 6u);
}

TEST_F(Images, FailuresAreRetriedExceptTheIcon) {
  ScratchFolder scratch;
  scratch.Copy("ReadMe.txt", "Later.png");
  scratch.Copy("ReadMe.txt", "Later.icns");
  auto manager = Manager(scratch.path());
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Later.png")), nullptr);
  EXPECT_EQ(ImageImportManager::imageForFilename(CFSTR("Later.png")), nullptr);
  EXPECT_EQ(ImageImportManager::iconForFilename(CFSTR("Later.icns")), nullptr);

  // The files become a picture and an icon family under the same index.
  scratch.Copy("Mark.png", "Later.png");
  scratch.Copy("Badge.icns", "Later.icns");
  EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("Later.png"))), std::make_pair(24, 24));
  EXPECT_NE(ImageImportManager::imageForFilename(CFSTR("Later.png")), nullptr);
  EXPECT_EQ(ImageImportManager::iconForFilename(CFSTR("Later.icns")), nullptr) << "a failed icon is remembered";

  // Files added after the walk are not seen.
  scratch.Copy("Mark.png", "New.png");
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("New.png")), nullptr);
}

// The tree is walked at the first lookup, not when the manager is made: a file that arrives in
// between is found, one that arrives after the first lookup is not; the folder of a manager
// made later joins at the next lookup, and one deleted before any lookup still leaves its
// files while another manager lives.
TEST_F(Images, TheTreeIsTakenAsItIsAtTheFirstLookup) {
  ScratchFolder first, second, third;
  auto a = Manager(first.path());
  first.Copy("Mark.png", "Early.png");
  EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("Early.png"))), std::make_pair(24, 24));
  first.Copy("Mark.png", "Late.png");
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Late.png")), nullptr);

  // Two managers made between lookups, the first of them gone before the next lookup; their
  // folders join in the order the managers were made (the earlier one's Both.png wins).
  second.Copy("Mark.png", "Both.png");
  third.Copy("State-On.gif", "Both.png");
  third.Copy("Sizes/w60h30.png", "Third.png");
  {
    auto b = Manager(second.path());
    auto c = Manager(third.path());
    b.reset();
    EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("Both.png"))), std::make_pair(24, 24));
    EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("Third.png"))), std::make_pair(60, 30));
    EXPECT_EQ(ImageImportManager::liveManagers(), 2);
  }
  a.reset();
  // A new life of the caches starts from nothing and walks its own folder afresh.
  auto d = Manager(first.path());
  EXPECT_NE(ImageImportManager::componentForFilename(CFSTR("Late.png")), nullptr);
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Third.png")), nullptr);
}

TEST_F(Images, NothingBeforeTheFirstManagerOrAfterTheLast) {
  auto lookupsAnswer = [] {
    return ImageImportManager::componentForFilename(CFSTR("Mark.png")) || ImageImportManager::iconForFilename(CFSTR("Badge.icns")) ||
           ImageImportManager::imageForFilename(CFSTR("Mark.png"));
  };
  EXPECT_FALSE(lookupsAnswer());
  {
    auto manager = Manager(kImages);
    EXPECT_TRUE(lookupsAnswer());
  }
  EXPECT_FALSE(lookupsAnswer());
  DeleteImageImportManager(nullptr);
  EXPECT_EQ(ImageImportManager::liveManagers(), 0);
}

TEST_F(Images, AFolderThatCannotBeWalkedIndexesNothing) {
  FSRef gone{};
  {
    ScratchFolder scratch;
    scratch.Copy("Mark.png", "Mark.png");
    gone = RefOf(scratch.path());
  }
  ImageImportManager manager(gone);
  EXPECT_EQ(ImageImportManager::liveManagers(), 1);
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Mark.png")), nullptr);
}

TEST_F(Images, LiveManagersShareTheCachesAndTheLastTearsThemDown) {
  // The second folder has a Mark.png of another size and a file of its own.
  ScratchFolder scratch;
  scratch.Copy("State-On.gif", "Mark.png");
  scratch.Copy("Sizes/w60h30.png", "Extra.png");

  auto first = Manager(kImages);
  GraphicsImportComponent mark = ImageImportManager::componentForFilename(CFSTR("Mark.png"));
  IconRef badge = ImageImportManager::iconForFilename(CFSTR("Badge.icns"));
  ASSERT_NE(mark, nullptr);
  ASSERT_NE(badge, nullptr);

  auto second = Manager(scratch.path());
  EXPECT_EQ(ImageImportManager::liveManagers(), 2);
  // What was indexed and handed out stays; the new name joins.
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Mark.png")), mark);
  EXPECT_EQ(NaturalSize(mark), std::make_pair(24, 24));
  EXPECT_EQ(NaturalSize(ImageImportManager::componentForFilename(CFSTR("Extra.png"))), std::make_pair(60, 30));

  // Deleting the first leaves the second's view whole.
  first.reset();
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Mark.png")), mark);
  EXPECT_EQ(ImageImportManager::iconForFilename(CFSTR("Badge.icns")), badge);
  Rect r{};
  EXPECT_EQ(GraphicsImportGetNaturalBounds(mark, &r), noErr) << "a handed-out importer was closed";

  second.reset();
  EXPECT_EQ(ImageImportManager::componentForFilename(CFSTR("Extra.png")), nullptr);
}

// ---- The filter on its own ---------------------------------------------------------------------

TEST_F(Images, FilterRecordsFilesOnlyAndFreesWhatItReplaces) {
  CFRef<CFMutableDictionaryRef> index(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, nullptr));
  HFSUniStr255 name{3, {u'a', u'.', u'b'}};
  FSSpec first{}, second{};
  first.parID = 1;
  second.parID = 2;
  FSCatalogInfo file{0, 10}, folder{kFSNodeIsDirectoryMask, 0};

  struct Case {
    const FSCatalogInfo* info;
    const FSSpec* fileSpec;
    const HFSUniStr255* name;
    void* index;
    SInt32 expectedParID;  // what is then stored under "a.b"; 0 for nothing
  };
  const Case cases[] = {
      {&folder, &first, &name, index.get(), 0},  // a folder is no entry
      {nullptr, &first, &name, index.get(), 0},  // without its flags, nothing is known
      {&file, nullptr, &name, index.get(), 0},
      {&file, &first, nullptr, index.get(), 0},
      {&file, &first, &name, nullptr, 0},
      {&file, &first, &name, index.get(), 1},
      {&file, &second, &name, index.get(), 2},   // the later file replaces the earlier
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ImageImportManagerFilterProc(false, 1, c.info, nullptr, c.fileSpec, c.name, c.index));
    auto* stored = static_cast<const FSSpec*>(CFDictionaryGetValue(index.get(), CFSTR("a.b")));
    EXPECT_EQ(stored ? stored->parID : 0, c.expectedParID);
    if (stored) {
      EXPECT_NE(stored, c.fileSpec) << "the entry is a copy";
    }
  }
  EXPECT_EQ(CFDictionaryGetCount(index.get()), 1);
  std::free(const_cast<void*>(CFDictionaryGetValue(index.get(), CFSTR("a.b"))));
}

// ---- Drawing -----------------------------------------------------------------------------------

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
void PrintTo(const Rgb& c, std::ostream* os) { *os << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

constexpr Rgb kBackground{0xec, 0xec, 0xec};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 200, 0};

// A window with one user pane, the picture tree indexed; pixels are read from the window's PNG.
class Drawing : public Images {
 protected:
  void SetUp() override {
    Images::SetUp();
    manager_ = new ImageImportManager(RefOf(kImages));
    Rect content{100, 100, 300, 400};
    ASSERT_EQ(CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &content, &window_), noErr);
    ShowWindow(window_);
    Rect bounds{40, 40, 90, 140};
    ASSERT_EQ(CreateUserPaneControl(window_, &bounds, 0, &pane_), noErr);
  }
  void TearDown() override {
    if (surface_) cairo_surface_destroy(surface_);
    DisposeWindow(window_);
    DeleteImageImportManager(manager_);
    Images::TearDown();
  }

  void SetBounds(int width, int height) {
    Rect bounds{40, 40, static_cast<SInt16>(40 + height), static_cast<SInt16>(40 + width)};
    SetControlBounds(pane_, &bounds);
  }

  // Draws the way a control's draw event does: with the window's port current.
  OSStatus Draw(CFStringRef name, Boolean keepBackground) {
    SetPortWindowPort(window_);
    return DrawImage(name, pane_, keepBackground);
  }

  // The window's port as it stands, read back from its PNG (drawn afresh: the pane's own draw
  // handler, when one is installed, runs too).
  void Capture(const std::string& path = "") {
    std::string file = path.empty() ? (fs::temp_directory_path() / ("pde-images-capture-" + std::to_string(getpid()) + ".png")).string() : path;
    ASSERT_EQ(TBWriteWindowPNG(window_, file.c_str()), noErr);
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(surface_), CAIRO_STATUS_SUCCESS);
    if (path.empty()) fs::remove(file);
  }

  Rgb At(int x, int y) const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface_) + x * 4);
    return Rgb{static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)};
  }

  ImageImportManager* manager_ = nullptr;
  WindowRef window_ = nullptr;
  ControlRef pane_ = nullptr;
  cairo_surface_t* surface_ = nullptr;
};

TEST_F(Drawing, CentresThePictureAtItsNaturalSize) {
  struct Case {
    int controlWidth, controlHeight;
    const char* file;
    int insetX, insetY;        // on each side
    int drawnWidth, drawnHeight;
  };
  const Case cases[] = {
      {100, 50, "w60h30.png", 20, 10, 60, 30},  // even differences: exactly centred
      {100, 50, "w61h31.png", 19, 9, 62, 32},   // odd: one unit larger than the picture
      {60, 30, "w65h35.png", -2, -2, 64, 34},   // larger than the control: one unit smaller
      {65, 35, "w65h35.png", 0, 0, 65, 35},     // the control's own size
  };
  for (const Case& c : cases) {
    SetBounds(c.controlWidth, c.controlHeight);
    CFRef<CFStringRef> name = S(c.file);
    EXPECT_EQ(Draw(name.get(), false), noErr);
    Rect dest{};
    ASSERT_EQ(GraphicsImportGetDestRect(ImageImportManager::componentForFilename(name.get()), &dest), noErr);
    EXPECT_EQ(dest.left - 40, c.insetX) << c.file << " in " << c.controlWidth;
    EXPECT_EQ(dest.top - 40, c.insetY) << c.file << " in " << c.controlHeight;
    EXPECT_EQ(dest.right - dest.left, c.drawnWidth) << c.file << " in " << c.controlWidth;
    EXPECT_EQ(dest.bottom - dest.top, c.drawnHeight) << c.file << " in " << c.controlHeight;
  }
}

TEST_F(Drawing, ErasesUnlessAskedToKeepTheBackgroundAndMayOverflow) {
  // The handler draws what the test says, whenever the window paints.
  struct Step {
    const char* name;       // nullptr: no name
    bool keepBackground;
  };
  static std::vector<Step> steps;
  static ControlRef pane;
  pane = pane_;
  EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  InstallEventHandler(
      GetControlEventTarget(pane_),
      [](EventHandlerCallRef, EventRef, void*) -> OSStatus {
        for (const Step& s : steps) DrawImage(s.name ? S(s.name).get() : nullptr, pane, s.keepBackground);
        return noErr;
      },
      1, &draw, nullptr, nullptr);
  SetBounds(60, 30);  // the pane at x 40..100, y 40..70

  struct Case {
    const char* what;
    std::vector<Step> steps;
    Rgb inside;    // at the pane's centre
    Rgb outside;   // one pixel left of the pane, inside the picture's overflow
  };
  const Case cases[] = {
      {"picture", {{"w65h35.png", false}}, kGreen, kGreen},
      {"no name erases", {{"w65h35.png", false}, {nullptr, false}}, kBackground, kGreen},
      {"unknown name erases", {{"w65h35.png", false}, {"Missing.png", false}}, kBackground, kGreen},
      {"undecodable erases", {{"w65h35.png", false}, {"Truncated.png", false}}, kBackground, kGreen},
      {"kept background", {{"w65h35.png", false}, {nullptr, true}}, kGreen, kGreen},
      {"over a kept background", {{"w65h35.png", false}, {"Mark.png", true}}, kYellow, kGreen},
  };
  for (const Case& c : cases) {
    steps = c.steps;
    Capture();
    EXPECT_EQ(At(70, 55), c.inside) << c.what;
    EXPECT_EQ(At(39, 55), c.outside) << c.what;
    EXPECT_EQ(At(30, 55), kBackground) << c.what;
  }
  EXPECT_EQ(DrawImage(CFSTR("Mark.png"), nullptr, false), noErr);
}

// The 'SImg' property of the pane: the name's UTF-16 units as they lie in memory.
void SetImageProperty(ControlRef control, const std::u16string& name, ByteCount extraBytes = 0) {
  std::vector<unsigned char> bytes(name.size() * 2 + extraBytes, 0x41);
  if (!name.empty()) std::memcpy(bytes.data(), name.data(), name.size() * 2);
  ASSERT_EQ(SetControlProperty(control, kSarviPDEPropertyCreator, kSarviPDEImagePropertyTag,
                               static_cast<ByteCount>(bytes.size()), bytes.data()),
            noErr);
}

TEST_F(Drawing, IconHandlerDrawsTheNamedPicture) {
  Rect bounds{20, 20, 90, 120};
  ControlRef plain = nullptr, odd = nullptr, unnamed = nullptr;
  ASSERT_EQ(CreateUserPaneControl(window_, &bounds, 0, &unnamed), noErr);  // under the others
  bounds = Rect{100, 40, 130, 70};
  ASSERT_EQ(CreateUserPaneControl(window_, &bounds, 0, &plain), noErr);
  bounds = Rect{100, 90, 130, 120};
  ASSERT_EQ(CreateUserPaneControl(window_, &bounds, 0, &odd), noErr);
  SetBounds(30, 30);  // x 40..70, y 40..70, inside the unnamed pane
  SetImageProperty(pane_, u"Mark.png");
  SetImageProperty(plain, u"Mark.png");
  SetImageProperty(odd, u"Mark.png", 1);  // an odd last byte is no unit
  for (ControlRef c : {pane_, plain, odd, unnamed}) EXPECT_EQ(InitializeIcon(c), noErr);
  EXPECT_EQ(InitializeIcon(nullptr), paramErr);

  Capture();
  // Each named pane shows the 24-pixel picture centred: blue frame, yellow inside.
  for (auto [left, top] : {std::pair{40, 40}, std::pair{40, 100}, std::pair{90, 100}}) {
    EXPECT_EQ(At(left + 15, top + 15), kYellow) << left << "," << top;
    EXPECT_EQ(At(left + 3, top + 15), kBlue) << left << "," << top;
    EXPECT_EQ(At(left + 1, top + 15), kBackground) << left << "," << top;
  }
}

TEST_F(Drawing, IconHandlerPassesOnOtherEventsAndDrawsNothingWithoutAProperty) {
  struct Case {
    UInt32 eventClass, kind;
    bool withControl;
    OSStatus expected;
  };
  const Case cases[] = {
      {kEventClassControl, kEventControlDraw, true, noErr},  // no property: nothing, but handled
      {kEventClassControl, kEventControlDraw, false, noErr},  // no control to read
      {kEventClassControl, kEventControlHit, true, eventNotHandledErr},
      {kEventClassWindow, kEventControlDraw, true, eventNotHandledErr},
  };
  SetPortWindowPort(window_);
  for (const Case& c : cases) {
    EventRef event = nullptr;
    ASSERT_EQ(CreateEvent(nullptr, c.eventClass, c.kind, 0, 0, &event), noErr);
    if (c.withControl) {
      SetEventParameter(event, kEventParamDirectObject, typeControlRef, sizeof pane_, &pane_);
    }
    EXPECT_EQ(DrawIconEventHandler(nullptr, event, nullptr), c.expected) << c.eventClass << "/" << c.kind;
    ReleaseEvent(event);
  }

  // A pane over a picture, with the handler: without a property, or with an empty one (no
  // bytes to read a name from), it leaves the picture as it was; a property that names no
  // picture of the folder, or holds a lone byte (an empty name), erases its area.
  static ControlRef under;
  under = pane_;
  EventTypeSpec draw{kEventClassControl, kEventControlDraw};
  Rect bounds{40, 40, 70, 100};
  ControlRef over = nullptr;
  ASSERT_EQ(CreateUserPaneControl(window_, &bounds, 0, &over), noErr);
  SetBounds(60, 30);
  InstallEventHandler(
      GetControlEventTarget(pane_),
      [](EventHandlerCallRef, EventRef, void*) -> OSStatus { return DrawImage(CFSTR("w60h30.png"), under, false); }, 1,
      &draw, nullptr, nullptr);
  InitializeIcon(over);
  struct Property {
    const char* what;
    bool set;
    std::u16string name;
    ByteCount extraBytes;
    Rgb shown;
  };
  const Property properties[] = {
      {"no property", false, u"", 0, kGreen},
      {"empty property", true, u"", 0, kGreen},
      {"unknown name", true, u"Missing.png", 0, kBackground},
      {"one odd byte", true, u"", 1, kBackground},
  };
  for (const Property& p : properties) {
    RemoveControlProperty(over, kSarviPDEPropertyCreator, kSarviPDEImagePropertyTag);
    if (p.set) SetImageProperty(over, p.name, p.extraBytes);
    Capture();
    EXPECT_EQ(At(70, 55), p.shown) << p.what;
  }
}

TEST_F(Drawing, RendersAnIconCentredInItsControl) {
  SetBounds(100, 50);
  SetImageProperty(pane_, u"Mark.png");
  InitializeIcon(pane_);
  Capture("image-icon-render.png");
  // The 24-pixel picture at x 78..102, y 53..77 of the 100x50 pane at 40,40.
  EXPECT_EQ(At(90, 65), kYellow);
  EXPECT_EQ(At(78, 65), kBlue);
  EXPECT_EQ(At(101, 65), kBlue);
  EXPECT_EQ(At(77, 65), kBackground);
  EXPECT_EQ(At(102, 65), kBackground);
  EXPECT_EQ(At(90, 53), kBlue);
  EXPECT_EQ(At(90, 52), kBackground);
}

}  // namespace
