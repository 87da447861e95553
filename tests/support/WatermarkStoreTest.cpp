// The watermark and font store: records through the store and back, the list and its browser,
// removal, font blobs, values of the wrong type, and the store shared by several processes.
#include "support/SupportTestSupport.h"

#include <Support/Preferences.h>
#include <Support/WatermarkStore.h>
#include <Toolbox/Toolbox.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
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

TEST_F(WatermarkStore, AWriterKilledMidSaveLeavesTheOldStoreWhole) {
  Record keep;
  Text(keep, "Keep");
  keep->angle = 17;
  ASSERT_TRUE(saveWatermarkData(kFile, keep.get()));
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
  ::usleep(150 * 1000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  Record r;
  ASSERT_TRUE(loadWatermarkData(kFile, CFSTR("Keep"), r.get()));
  EXPECT_EQ(17, r->angle);
  // Only the store and its lock file: no half-written file beside them.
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

}  // namespace
