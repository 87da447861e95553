// The watermark and font store: records through the store and back, the list and its browser,
// removal, font blobs, values of the wrong type, and the store shared by several processes.
#include "common/MemoryLimit.h"
#include "support/SupportTestSupport.h"

#include <Support/Preferences.h>
#include <Support/WatermarkStore.h>
#include <Toolbox/Toolbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace supporttest;

namespace {

constexpr uid_t kNobody = 65534;
const CFStringRef kFile = CFSTR("watermarks.plist");

// A record on the heap (it is over 9 KiB) whose glyphs are freed with it.
struct Record {
  Record() : r(static_cast<WatermarkRecord*>(std::calloc(1, sizeof(WatermarkRecord)))) {}
  ~Record() {
    std::free(r->glyphs);
    std::free(r);
  }
  WatermarkRecord* operator->() { return r; }
  WatermarkRecord* get() { return r; }
  void SetGlyphs(std::vector<UInt16> codes) {
    std::free(r->glyphs);
    r->glyphs = static_cast<UInt16*>(std::malloc(codes.size() * 2 + 1));
    std::memcpy(r->glyphs, codes.data(), codes.size() * 2);
    r->glyphCount = static_cast<SInt32>(codes.size());
  }
  std::vector<UInt16> Glyphs() const {
    if (!r->glyphs) return {};
    return std::vector<UInt16>(r->glyphs, r->glyphs + r->glyphCount);
  }
  WatermarkRecord* r;
};

void Text(Record& record, const char* text) {
  std::snprintf(record->textString, sizeof record->textString, "%s", text);
  record->isText = 1;
}

// A named piece of a store file.
struct StoreCase {
  const char* what;
  std::string body;
};

std::string Plist(const std::string& body) {
  return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

class WatermarkStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    std::filesystem::create_directories(store_);
  }
  void Store(const std::string& body) { WriteFile(path_, Plist(body)); }
  // The root of the store as it is on disk, or NULL.
  CFRef<CFMutableDictionaryRef> Root() { return CFRef<CFMutableDictionaryRef>(CopyXMLData(kFile)); }
  std::vector<std::string> List() {
    CFArrayRef list = nullptr;
    std::vector<std::string> names;
    if (!loadWatermarkList(kFile, nullptr, &list)) return {"<none>"};
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) names.push_back(Str(static_cast<CFStringRef>(CFArrayGetValueAtIndex(list, i))));
    CFRelease(list);
    return names;
  }
  bool Has(const char* name) {
    CFRef<CFMutableDictionaryRef> root = Root();
    return root && CFDictionaryContainsKey(root.get(), S(name).get());
  }

  supporttest::TempFolder temp_;
  std::string support_ = temp_.file("support");
  std::string store_ = support_ + "/Sarvi";
  std::string path_ = store_ + "/watermarks.plist";
  ScopedVariable local_{"PDE_LOCAL_SUPPORT_DIR", support_.c_str()};
};

TEST_F(WatermarkStore, RecordsComeBackFieldForField) {
  Record saved;
  Text(saved, "CONFIDENTIAL \xc3\xa9");
  std::strcpy(saved->filename, "logo.gif");
  std::strcpy(saved->filePath, "/pictures/logo.gif");
  std::strcpy(saved->fontName, "Helvetica-Bold");
  saved->xOffset = 1.5f, saved->yOffset = -2.25f;
  saved->fontColorRed = 0.1f, saved->fontColorGreen = 0.2f, saved->fontColorBlue = 0.3f, saved->fontColorAlpha = 0.4f;
  saved->wellColorRed = 0.5f, saved->wellColorGreen = 0.6f, saved->wellColorBlue = 0.7f, saved->wellColorAlpha = 0.8f;
  saved->angle = -45, saved->density = 50, saved->scale = 200, saved->units = 2, saved->fontSize = 72;
  saved->xPos = 123.456789012, saved->yPos = -0.000001;
  saved.SetGlyphs({0x0041, 0xFFFF, 0x0000, 0x1234});
  ASSERT_TRUE(saveWatermarkData(kFile, saved.get()));

  Record loaded;
  loaded.SetGlyphs({9, 9});  // replaced, and the old array freed
  ASSERT_TRUE(loadWatermarkData(kFile, S(saved->textString).get(), loaded.get()));
  EXPECT_STREQ(saved->textString, loaded->textString);
  EXPECT_STREQ(saved->filename, loaded->filename);
  EXPECT_STREQ(saved->filePath, loaded->filePath);
  EXPECT_STREQ(saved->fontName, loaded->fontName);
  const float WatermarkRecord::*floats[] = {&WatermarkRecord::xOffset,        &WatermarkRecord::yOffset,
                                            &WatermarkRecord::fontColorRed,   &WatermarkRecord::fontColorGreen,
                                            &WatermarkRecord::fontColorBlue,  &WatermarkRecord::fontColorAlpha,
                                            &WatermarkRecord::wellColorRed,   &WatermarkRecord::wellColorGreen,
                                            &WatermarkRecord::wellColorBlue,  &WatermarkRecord::wellColorAlpha};
  for (auto f : floats) EXPECT_EQ(saved.r->*f, loaded.r->*f);
  const SInt32 WatermarkRecord::*ints[] = {&WatermarkRecord::angle, &WatermarkRecord::density, &WatermarkRecord::scale,
                                           &WatermarkRecord::units, &WatermarkRecord::fontSize};
  for (auto f : ints) EXPECT_EQ(saved.r->*f, loaded.r->*f);
  EXPECT_EQ(saved->xPos, loaded->xPos);
  EXPECT_EQ(saved->yPos, loaded->yPos);
  EXPECT_EQ(0, loaded->isText);  // not stored
  EXPECT_EQ(saved.Glyphs(), loaded.Glyphs());
  EXPECT_EQ((std::vector<std::string>{"<none>"}), List());  // saving changes no list
}

TEST_F(WatermarkStore, AWatermarkIsNamedByItsTextOrItsFileName) {
  Record text, picture;
  Text(text, "Draft");
  std::strcpy(text->filename, "ignored.gif");
  text->angle = 1;
  std::strcpy(picture->filename, "Draft");
  std::strcpy(picture->textString, "ignored");
  picture->angle = 2;
  ASSERT_TRUE(saveWatermarkData(kFile, text.get()));
  EXPECT_TRUE(Has("Draft"));
  EXPECT_FALSE(Has("ignored.gif"));
  ASSERT_TRUE(saveWatermarkData(kFile, picture.get()));  // the same name: replaces the entry
  CFRef<CFMutableDictionaryRef> root = Root();
  EXPECT_EQ(1, CFDictionaryGetCount(root.get()));
  Record loaded;
  ASSERT_TRUE(loadWatermarkData(kFile, CFSTR("Draft"), loaded.get()));
  EXPECT_EQ(2, loaded->angle);
  EXPECT_EQ(nullptr, loaded->glyphs);  // no glyphs saved, none made
}

TEST_F(WatermarkStore, AFailedLoadClearsTheRecordAndFreesItsGlyphs) {
  Store("<key>WatermarkListEntries</key><array><string>A</string></array>"
        "<key>Blob</key><data>AAEC</data><key>Str</key><string>x</string>");
  struct Case {
    const char* what;
    CFStringRef file;
    CFStringRef name;
  };
  const Case cases[] = {
      {"no entry", kFile, CFSTR("Absent")},
      {"a font blob", kFile, CFSTR("Blob")},
      {"a string", kFile, CFSTR("Str")},
      {"the list's key", kFile, CFSTR("WatermarkListEntries")},
      {"no name", kFile, nullptr},
      {"no store", CFSTR("other.plist"), CFSTR("A")},
      {"no file name", nullptr, CFSTR("A")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Record r;
    Text(r, "left over");
    r->xPos = 3;
    r.SetGlyphs({1, 2, 3});  // freed: the sanitizer build reports it otherwise
    EXPECT_FALSE(loadWatermarkData(c.file, c.name, r.get()));
    EXPECT_EQ(nullptr, r->glyphs);
    EXPECT_EQ(0, r->glyphCount);
    EXPECT_EQ(0, r->xPos);
    EXPECT_EQ('\0', r->textString[0]);
  }
  EXPECT_FALSE(loadWatermarkData(kFile, CFSTR("A"), nullptr));
}

TEST_F(WatermarkStore, TheGlyphCountNeverRunsPastTheStoredCodes) {
  // AAECAwQF is the six bytes 0..5: three codes.
  struct Case {
    const char* entry;
    int count;  // -1: the array is NULL
  };
  const Case cases[] = {
      {"<key>glyphCount</key><integer>3</integer><key>glyphs</key><data>AAECAwQF</data>", 3},
      {"<key>glyphCount</key><integer>2</integer><key>glyphs</key><data>AAECAwQF</data>", 2},
      {"<key>glyphCount</key><integer>1000000</integer><key>glyphs</key><data>AAECAwQF</data>", 3},
      {"<key>glyphCount</key><integer>-1</integer><key>glyphs</key><data>AAECAwQF</data>", 3},
      {"<key>glyphCount</key><real>2.0</real><key>glyphs</key><data>AAECAwQF</data>", 3},
      {"<key>glyphCount</key><string>2</string><key>glyphs</key><data>AAECAwQF</data>", 3},
      {"<key>glyphs</key><data>AAECAwQF</data>", 3},
      {"<key>glyphCount</key><integer>3</integer><key>glyphs</key><data>AAECAwQ=</data>", 2},  // five bytes
      {"<key>glyphCount</key><integer>3</integer><key>glyphs</key><data></data>", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Store(std::string("<key>W</key><dict>") + c.entry + "</dict>");
    Record r;
    r.SetGlyphs({7, 7, 7, 7, 7, 7, 7, 7});
    ASSERT_TRUE(loadWatermarkData(kFile, CFSTR("W"), r.get()));
    if (c.count < 0) {
      EXPECT_EQ(nullptr, r->glyphs);
      EXPECT_EQ(0, r->glyphCount);
      continue;
    }
    ASSERT_NE(nullptr, r->glyphs);
    ASSERT_EQ(c.count, r->glyphCount);
    for (int i = 0; i < c.count; ++i) {
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(r->glyphs);
      EXPECT_EQ(2 * i, bytes[2 * i]);  // the codes in memory order
    }
  }
}

TEST_F(WatermarkStore, AbsentOrMistypedValuesLeaveTheirFields) {
  const std::string longName(600, 'n');
  const StoreCase cases[] = {
      {"absent", ""},
      {"strings as numbers", "<key>fontName</key><integer>1</integer><key>textString</key><data>AA==</data>"},
      {"a string longer than its buffer", "<key>fontName</key><string>" + longName + "</string>"},
      {"numbers as strings", "<key>angle</key><string>9</string><key>xOffset</key><string>9</string>"
                             "<key>xPos</key><true/><key>fontColorRed</key><dict/>"},
      {"an integer as a real", "<key>angle</key><real>9.5</real>"},
      {"an integer past 32 bits", "<key>angle</key><integer>4294967296</integer>"},
      {"glyph codes that are no data", "<key>glyphs</key><string>AAEC</string><key>glyphCount</key><integer>1</integer>"},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.what);
    Store("<key>W</key><dict>" + c.body + "</dict>");
    Record r;
    Text(r, "kept");
    std::strcpy(r->fontName, "Times");
    r->angle = 30;
    r->xOffset = 4;
    r->xPos = 5;
    r->fontColorRed = 0.5f;
    r.SetGlyphs({1, 2});
    ASSERT_TRUE(loadWatermarkData(kFile, CFSTR("W"), r.get()));
    EXPECT_STREQ("kept", r->textString);
    EXPECT_STREQ("Times", r->fontName);
    EXPECT_EQ(30, r->angle);
    EXPECT_EQ(4, r->xOffset);
    EXPECT_EQ(5, r->xPos);
    EXPECT_EQ(0.5f, r->fontColorRed);
    EXPECT_EQ((std::vector<UInt16>{1, 2}), r.Glyphs());
  }
  // Reals where floats are kept, and an integer where a real is expected, are numbers.
  Store("<key>W</key><dict><key>xOffset</key><integer>7</integer><key>yPos</key><real>2.5</real></dict>");
  Record r;
  ASSERT_TRUE(loadWatermarkData(kFile, CFSTR("W"), r.get()));
  EXPECT_EQ(7, r->xOffset);
  EXPECT_EQ(2.5, r->yPos);
}

// Names that the browser's item-data callback was asked about.
std::vector<std::string> gAsked;
OSStatus RecordName(ControlRef, DataBrowserItemID item, DataBrowserPropertyID, DataBrowserItemDataRef data, Boolean) {
  CFStringRef name = reinterpret_cast<CFStringRef>(item);
  gAsked.push_back(Str(name));
  return SetDataBrowserItemDataText(data, name);
}

TEST_F(WatermarkStore, TheListFillsABrowserWithTheNamesThemselves) {
  Rect bounds{0, 0, 200, 300};
  WindowRef window = nullptr;
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window));
  Rect r{10, 10, 110, 210};
  ControlRef browser = nullptr;
  ASSERT_EQ(noErr, CreateDataBrowserControl(window, &r, kDataBrowserListView, &browser));
  DataBrowserCallbacks callbacks;
  InitDataBrowserCallbacks(&callbacks);
  callbacks.u.v1.itemDataCallback = RecordName;
  ASSERT_EQ(noErr, SetDataBrowserCallbacks(browser, &callbacks));
  auto count = [&] {
    ItemCount n = 0;
    GetDataBrowserItemCount(browser, kDataBrowserNoItem, false, kDataBrowserItemAnyState, &n);
    return n;
  };

  // Stores whose list is missing or no array of strings give no list and add nothing.
  const StoreCase misses[] = {
      {"no list", "<key>A</key><dict/>"},
      {"a list that is a string", "<key>WatermarkListEntries</key><string>A</string>"},
      {"a list with a number", "<key>WatermarkListEntries</key><array><string>A</string><integer>1</integer></array>"},
  };
  for (const StoreCase& c : misses) {
    SCOPED_TRACE(c.what);
    Store(c.body);
    CFArrayRef list = reinterpret_cast<CFArrayRef>(1);
    EXPECT_FALSE(loadWatermarkList(kFile, browser, &list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0u, count());
  }

  Store("<key>WatermarkListEntries</key><array><string>Draft</string><string>logo.gif</string></array>");
  CFArrayRef list = nullptr;
  gAsked.clear();
  ASSERT_TRUE(loadWatermarkList(kFile, browser, &list));
  ASSERT_EQ(2, CFArrayGetCount(list));
  EXPECT_EQ(2u, count());
  // Asked when added and again when updated, by the names the caller's array holds.
  EXPECT_EQ((std::vector<std::string>{"Draft", "logo.gif", "Draft", "logo.gif"}), gAsked);
  DataBrowserItemID first = reinterpret_cast<DataBrowserItemID>(CFArrayGetValueAtIndex(list, 0));
  EXPECT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, 1, &first, 0));  // the identifier is the name
  EXPECT_EQ(1u, count());
  CFRelease(list);
  DisposeWindow(window);
  EXPECT_FALSE(loadWatermarkList(kFile, nullptr, nullptr));
  EXPECT_FALSE(loadWatermarkList(nullptr, nullptr, &list));
}

TEST_F(WatermarkStore, SavingTheListKeepsTheEntries) {
  Record r;
  Text(r, "A");
  ASSERT_TRUE(saveWatermarkData(kFile, r.get()));
  const void* names[] = {CFSTR("A"), CFSTR("B")};
  CFRef<CFArrayRef> list(CFArrayCreate(nullptr, names, 2, &kCFTypeArrayCallBacks));
  ASSERT_TRUE(saveWatermarkList(kFile, list.get()));
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), List());
  EXPECT_TRUE(Has("A"));
  // A list with something other than names is not stored.
  const void* mixed[] = {CFSTR("A"), kCFBooleanTrue};
  CFRef<CFArrayRef> bad(CFArrayCreate(nullptr, mixed, 2, &kCFTypeArrayCallBacks));
  EXPECT_FALSE(saveWatermarkList(kFile, bad.get()));
  EXPECT_FALSE(saveWatermarkList(kFile, nullptr));
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), List());
}

TEST_F(WatermarkStore, RemovingTakesTheEntryAndTheFirstOccurrenceInTheList) {
  Store("<key>WatermarkListEntries</key><array><string>A</string><string>B</string><string>A</string>"
        "<string>a</string></array><key>A</key><dict/><key>B</key><dict/>");
  ASSERT_TRUE(removeWatermarkData(kFile, CFSTR("A")));
  EXPECT_EQ((std::vector<std::string>{"B", "A", "a"}), List());
  EXPECT_FALSE(Has("A"));
  EXPECT_TRUE(Has("B"));
  // A name that is in neither: the store is written back unchanged in content.
  ASSERT_TRUE(removeWatermarkData(kFile, CFSTR("Z")));
  EXPECT_EQ((std::vector<std::string>{"B", "A", "a"}), List());
  // The list's own key is no watermark.
  EXPECT_FALSE(removeWatermarkData(kFile, CFSTR("WatermarkListEntries")));
  EXPECT_EQ((std::vector<std::string>{"B", "A", "a"}), List());
  // Without a store nothing is made.
  EXPECT_FALSE(removeWatermarkData(CFSTR("none.plist"), CFSTR("B")));
  EXPECT_FALSE(std::filesystem::exists(store_ + "/none.plist"));
}

TEST_F(WatermarkStore, NamesThatCollideWithTheListAreRefused) {
  Store("<key>WatermarkListEntries</key><array><string>A</string></array>");
  const std::string before = ReadFile(path_);
  Record r;
  Text(r, "WatermarkListEntries");
  EXPECT_FALSE(saveWatermarkData(kFile, r.get()));
  CFRef<CFDataRef> blob(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("xy"), 2));
  EXPECT_FALSE(storeFontData(kFile, CFSTR("WatermarkListEntries"), blob.get()));
  EXPECT_EQ(before, ReadFile(path_));
  EXPECT_EQ((std::vector<std::string>{"A"}), List());
  // Not UTF-8: nothing to name the entry, nothing stored.
  Text(r, "\xff\xfe");
  EXPECT_FALSE(saveWatermarkData(kFile, r.get()));
  EXPECT_EQ(before, ReadFile(path_));
}

TEST_F(WatermarkStore, FontBlobsNeedAStoreAndAppend) {
  CFRef<CFDataRef> blob(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("\x00\x01\x02\xff"), 4));
  EXPECT_FALSE(storeFontData(kFile, CFSTR("Font"), blob.get()));  // never creates the store
  EXPECT_FALSE(std::filesystem::exists(path_));
  Record r;
  Text(r, "W");
  ASSERT_TRUE(saveWatermarkData(kFile, r.get()));  // does create it
  ASSERT_TRUE(storeFontData(kFile, CFSTR("Font"), blob.get()));

  struct Case {
    CFStringRef key;
    std::string appended;
  };
  const Case cases[] = {
      {CFSTR("Font"), std::string("\x00\x01\x02\xff", 4)},
      {CFSTR("W"), ""},  // a watermark, not data
      {CFSTR("Absent"), ""},
      {CFSTR("WatermarkListEntries"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.key));
    CFRef<CFMutableDataRef> data(CFDataCreateMutable(nullptr, 0));
    CFDataAppendBytes(data.get(), reinterpret_cast<const UInt8*>("pre"), 3);
    loadFontData(kFile, c.key, data.get());
    EXPECT_EQ("pre" + c.appended, std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data.get())), CFDataGetLength(data.get())));
  }
  EXPECT_TRUE(loadWatermarkData(kFile, CFSTR("W"), r.get()));  // the blob did not touch the watermark
}

TEST_F(WatermarkStore, AnInvalidStoreStartsANewRootOnlyForSaves) {
  WriteFile(path_, "<plist><dict><key>A</key>");  // not a property list
  CFRef<CFDataRef> blob(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("f"), 1));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(storeFontData(kFile, CFSTR("Font"), blob.get()));
  EXPECT_FALSE(removeWatermarkData(kFile, CFSTR("A")));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ("<plist><dict><key>A</key>", ReadFile(path_));
  Record r;
  Text(r, "New");
  testing::internal::CaptureStderr();
  ASSERT_TRUE(saveWatermarkData(kFile, r.get()));
  testing::internal::GetCapturedStderr();
  CFRef<CFMutableDictionaryRef> root = Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(1, CFDictionaryGetCount(root.get()));
  EXPECT_TRUE(Has("New"));
}

// A 600-byte binary store whose entries share sub-trees that would expand to 2^90 nodes: read as
// no root, in a child that may use no more than 64 MiB.
TEST_F(WatermarkStore, AStoreOfSharedSubtreesReadsAsNoRootInLittleMemory) {
  std::string bomb = ReadFile(DataPath("shared-subtrees.bplist"));
  ASSERT_EQ(bomb.size(), 600u);
  WriteFile(path_, bomb);
  testmemory::Outcome outcome = testmemory::WithinMemory(64u << 20, [&] {
    CFArrayRef list = nullptr;
    Record r;
    testing::internal::CaptureStderr();
    bool refused = !loadWatermarkList(kFile, nullptr, &list) && !list && !loadWatermarkData(kFile, CFSTR("Names"), r.get());
    std::string errors = testing::internal::GetCapturedStderr();
    return refused && errors.find("shared objects expand") != std::string::npos;
  });
  EXPECT_TRUE(outcome.passed) << outcome.what;
  EXPECT_EQ(bomb, ReadFile(path_));
}

// ---- several processes ---------------------------------------------------------------------

// Runs body in a child process and gives its exit status (-signal when killed).
int InChild(const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(WatermarkStore, ConcurrentSavesFromSeveralProcessesAllArrive) {
  const int kWriters = 6, kEach = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = ::fork();
    if (child == 0) {
      Record r;
      for (int i = 0; i < kEach; ++i) {
        std::snprintf(r->textString, sizeof r->textString, "writer %d mark %d", w, i);
        r->isText = 1;
        r->angle = w * 100 + i;
        if (!saveWatermarkData(kFile, r.get())) ::_exit(1);
        // A pause between saves, as between a user's: a writer that took the lock again at
        // once could keep a waiting one out past its bound on a loaded machine.
        ::usleep(2000);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  CFRef<CFMutableDictionaryRef> root = Root();
  ASSERT_TRUE(root);
  EXPECT_EQ(kWriters * kEach, CFDictionaryGetCount(root.get()));
  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kEach; ++i) {
      std::string name = "writer " + std::to_string(w) + " mark " + std::to_string(i);
      Record r;
      ASSERT_TRUE(loadWatermarkData(kFile, S(name.c_str()).get(), r.get())) << name;
      EXPECT_EQ(w * 100 + i, r->angle);
    }
  }
}

// A writer killed at any moment of its saves leaves the old store whole. A kill between the
// moment the new file gets its temporary name and the rename may leave that name behind; the
// next writer of the folder takes it away, since its process is gone.
TEST_F(WatermarkStore, AWriterKilledMidSaveLeavesTheOldStoreWhole) {
  Record keep;
  Text(keep, "Keep");
  keep->angle = 17;
  ASSERT_TRUE(saveWatermarkData(kFile, keep.get()));
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    pid_t child = ::fork();
    if (child == 0) {
      // Large records, saved over and over until the parent kills the process.
      Record r;
      std::memset(r->filePath, 'p', sizeof r->filePath - 1);
      for (int i = 0;; ++i) {
        std::snprintf(r->textString, sizeof r->textString, "big %d", i % 50);
        r->isText = 1;
        saveWatermarkData(kFile, r.get());
      }
    }
    ::usleep(static_cast<useconds_t>(20 * 1000 + random() % (30 * 1000)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    Record r;
    ASSERT_TRUE(loadWatermarkData(kFile, CFSTR("Keep"), r.get()));
    EXPECT_EQ(17, r->angle);
  }
  Record next;
  Text(next, "Next");
  ASSERT_TRUE(saveWatermarkData(kFile, next.get()));
  // Only the store and its lock file: no half-written or left-over file beside them.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(store_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"watermarks.plist", "watermarks.plist.lock"}), names);
}

TEST_F(WatermarkStore, AFailedWriteReportsItAndKeepsTheOldStore) {
  Record keep;
  Text(keep, "Keep");
  ASSERT_TRUE(saveWatermarkData(kFile, keep.get()));
  const std::string before = ReadFile(path_);
  // The folders are open to everyone so that a child that gave up root still finds the store.
  for (const std::string& folder : {temp_.path(), support_, store_}) ::chmod(folder.c_str(), 0755);
  ::chmod(path_.c_str(), 0644);
  struct Case {
    const char* what;
    std::function<bool()> limit;  // in the child, before the save
    int error;
  };
  const Case cases[] = {
      {"a full disk (file size limit)",
       [] {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limit{4096, 4096};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
       },
       -EFBIG},
      {"a store folder that may not be written",
       [&] {
         if (::geteuid() == 0) return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
         return ::chmod(store_.c_str(), 0555) == 0;
       },
       -EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string errors = temp_.file("stderr");
    int result = InChild([&] {
      int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0 || ::dup2(fd, 2) < 0 || !c.limit()) return 2;
      Record big;
      Text(big, "Big");
      std::memset(big->filePath, 'p', sizeof big->filePath - 1);
      return saveWatermarkData(kFile, big.get()) ? 1 : 0;
    });
    ::chmod(store_.c_str(), 0755);
    EXPECT_EQ(0, result);
    EXPECT_EQ("saveWatermarkData: Error " + std::to_string(c.error) + " writing data to file\n", ReadFile(errors));
    EXPECT_EQ(before, ReadFile(path_));
  }
}

// ---- the store's lock ----------------------------------------------------------------------

// What a writer in a child process did: its exit code (-signal when killed, kHung when it did
// not end within the watchdog's time and was killed) and what it wrote to standard error.
constexpr int kHung = 1000;
struct ChildRun {
  int result;
  std::string errors;
};

// Runs body in a child process whose standard error goes to a file; prepare runs first in the
// child (it may give up root) and must answer true. The watchdog only keeps a hanging writer
// from hanging the test; it is far above any bound the writers keep.
ChildRun RunWriter(const std::string& errors, const std::function<bool()>& prepare, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || ::dup2(fd, 2) < 0 || !prepare()) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  for (int tick = 0; tick < 30 * 100; ++tick) {
    if (::waitpid(child, &status, WNOHANG) == child)
      return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), ReadFile(errors)};
    ::usleep(10 * 1000);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return {kHung, ReadFile(errors)};
}

bool DropToNobody() { return ::geteuid() != 0 || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0); }

std::string Diagnostic(int error) { return "saveWatermarkData: Error " + std::to_string(error) + " writing data to file\n"; }

class StoreLock : public WatermarkStore {
 protected:
  void SetUp() override {
    WatermarkStore::SetUp();
    Record keep;
    Text(keep, "Keep");
    ASSERT_TRUE(saveWatermarkData(kFile, keep.get()));
    before_ = ReadFile(path_);
  }
  std::string lock_ = path_ + ".lock";
  std::string errors_ = temp_.file("stderr");
  std::string before_;
};

// Another process that holds the lock, even through a descriptor that may only read, makes a
// writer give up after its bounded wait: the save fails with its diagnostic, the store stays,
// and once the lock is free the next save goes through.
TEST_F(StoreLock, ALockHeldByAnotherProcessFailsTheWriteWithinItsBound) {
  int holder = ::open(lock_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(0, ::flock(holder, LOCK_EX));
  ChildRun run = RunWriter(errors_, [] { return true; }, [] {
    Record r;
    Text(r, "Blocked");
    return saveWatermarkData(kFile, r.get()) ? 1 : 0;
  });
  ::close(holder);
  EXPECT_NE(kHung, run.result) << "the writer waited for the lock without end";
  EXPECT_EQ(0, run.result);
  EXPECT_EQ(Diagnostic(-ETIMEDOUT), run.errors);
  EXPECT_TRUE(before_ == ReadFile(path_)) << "the store changed";
  Record r;
  Text(r, "After");
  EXPECT_TRUE(saveWatermarkData(kFile, r.get()));
  EXPECT_TRUE(Has("After"));
}

// A lock file that cannot be opened as one: no writer goes ahead without the lock. Each writer
// answers false, only saveWatermarkData says so, and neither the store nor what stands at the
// lock's place changes.
TEST_F(StoreLock, AWriteThatCannotTakeTheLockFailsAndKeepsTheStore) {
  const std::string elsewhere = temp_.file("elsewhere");
  struct Case {
    const char* what;
    std::function<void()> make;  // puts something at the lock's place
    bool asNobody;               // the writer gives up root (a user the lock file shuts out)
    int error;
  };
  const Case cases[] = {
      {"a symbolic link to a file", [&] { WriteFile(elsewhere, "x"); ::symlink(elsewhere.c_str(), lock_.c_str()); }, false, -ELOOP},
      {"a dangling symbolic link", [&] { ::symlink(elsewhere.c_str(), lock_.c_str()); }, false, -ELOOP},
      {"a folder", [&] { ::mkdir(lock_.c_str(), 0755); }, false, -EISDIR},
      {"a FIFO", [&] { ::mkfifo(lock_.c_str(), 0666); }, false, -ENODEV},
      {"a lock file the writer may not open",
       [&] {
         WriteFile(lock_, "");
         ::chmod(lock_.c_str(), 0);
       },
       true, -EACCES},
  };
  // Open to everyone, so that only the lock file shuts a user out.
  for (const std::string& folder : {temp_.path(), support_}) ::chmod(folder.c_str(), 0755);
  ::chmod(store_.c_str(), 0777);
  ::chmod(path_.c_str(), 0666);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(lock_);
    std::filesystem::remove_all(elsewhere);
    c.make();
    struct stat made {};
    ::lstat(lock_.c_str(), &made);
    ChildRun run = RunWriter(errors_, [&] { return !c.asNobody || DropToNobody(); }, [] {
      Record r;
      Text(r, "Unlocked");
      const void* names[] = {CFSTR("Unlocked")};
      CFRef<CFArrayRef> list(CFArrayCreate(nullptr, names, 1, &kCFTypeArrayCallBacks));
      CFRef<CFDataRef> blob(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("f"), 1));
      // One bit for each writer that went ahead.
      return (saveWatermarkData(kFile, r.get()) ? 1 : 0) | (saveWatermarkList(kFile, list.get()) ? 2 : 0) |
             (removeWatermarkData(kFile, CFSTR("Keep")) ? 4 : 0) | (storeFontData(kFile, CFSTR("Font"), blob.get()) ? 8 : 0);
    });
    EXPECT_EQ(0, run.result);
    EXPECT_EQ(Diagnostic(c.error), run.errors);
    EXPECT_TRUE(before_ == ReadFile(path_)) << "the store changed";
    struct stat after {};
    ::lstat(lock_.c_str(), &after);
    EXPECT_EQ(made.st_mode, after.st_mode);
    EXPECT_EQ(made.st_ino, after.st_ino);
    if (std::filesystem::exists(elsewhere)) {
      EXPECT_EQ("x", ReadFile(elsewhere));
    }
  }
}

// The lock file lets exactly those hold the lock who may change the store, whatever the umask:
// the owner, and the group or others where the store folder lets them write. A lock file of
// the process's user with another mode (an older writer made them 0644) is given that mode.
TEST_F(StoreLock, TheLockFileOpensOnlyToThoseWhoMayChangeTheStore) {
  struct Case {
    mode_t folder;
    mode_t umask;
    mode_t lock;
  };
  const Case cases[] = {
      {0755, 022, 0600}, {0755, 0, 0600}, {0700, 077, 0600}, {0775, 002, 0660},
      {0777, 077, 0666}, {01777, 022, 0666}, {0757, 022, 0606},
  };
  const mode_t oldUmask = ::umask(022);
  for (const std::string& folder : {temp_.path(), support_}) ::chmod(folder.c_str(), 0755);
  for (const Case& c : cases) {
    for (bool existing : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::oct << "folder " << c.folder << ", umask " << c.umask
                                      << (existing ? ", a 0644 lock file" : ", no lock file"));
      ::chmod(store_.c_str(), c.folder);
      std::filesystem::remove(lock_);
      if (existing) {
        WriteFile(lock_, "");
        ::chmod(lock_.c_str(), 0644);
      }
      ::umask(c.umask);
      Record r;
      Text(r, "Mode");
      EXPECT_TRUE(saveWatermarkData(kFile, r.get()));
      ::umask(022);
      struct stat info {};
      ASSERT_EQ(0, ::stat(lock_.c_str(), &info));
      EXPECT_EQ(c.lock, info.st_mode & 07777);
    }
  }
  ::umask(oldUmask);
  // Someone who may not write the store cannot open the lock file to hold it.
  ::chmod(store_.c_str(), 0755);
  Record r;
  Text(r, "Closed");
  ASSERT_TRUE(saveWatermarkData(kFile, r.get()));
  if (::geteuid() == 0) {
    ChildRun run = RunWriter(errors_, DropToNobody, [&] { return ::open(lock_.c_str(), O_RDONLY | O_CLOEXEC) < 0 && errno == EACCES ? 0 : 1; });
    EXPECT_EQ(0, run.result);
  }
}

// ---- the first use of a machine ------------------------------------------------------------

// Writers that find no "Sarvi" folder yet all make it at once: the ones that lose the race to
// make it find it made, and every save arrives.
TEST_F(WatermarkStore, FirstTimeWritersAllArrive) {
  const int kWriters = 8, kRounds = 10;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::filesystem::remove_all(store_);
    int gate[2];
    ASSERT_EQ(0, ::pipe(gate));
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
      pid_t child = ::fork();
      if (child == 0) {
        ::close(gate[1]);
        char byte;
        if (::read(gate[0], &byte, 1) != 0) ::_exit(2);  // all start when the gate closes
        Record r;
        std::snprintf(r->textString, sizeof r->textString, "writer %d", w);
        r->isText = 1;
        ::_exit(saveWatermarkData(kFile, r.get()) ? 0 : 1);
      }
      children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int failed = 0;
    for (pid_t child : children) {
      int status = 0;
      ::waitpid(child, &status, 0);
      failed += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
    }
    EXPECT_EQ(0, failed) << "writers whose save failed";
    CFRef<CFMutableDictionaryRef> root = Root();
    ASSERT_TRUE(root);
    EXPECT_EQ(kWriters, CFDictionaryGetCount(root.get()));
    if (HasFailure()) break;
  }
}

}  // namespace
