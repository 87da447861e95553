// Bundles: opening and refusing folders, identity, Info.plist values, resources, localizations,
// localized strings and loading executables.
#include "corefoundation/CFIOTestSupport.h"

#include <plist/plist.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

using namespace cfio_test;

namespace {

// Fixture that builds throwaway bundles on disk. Make lays one out in the scratch folder, Open
// turns its path into a bundle object, and PathOf and Localized turn CF results into std::string,
// so expectations compare plain text. GoogleTest makes a new fixture for each test, so bundle
// names need to be unique only within one test.
class Bundles : public testing::Test {
 protected:
  // Makes <name> in the scratch folder with an Info.plist (none for nullopt) and files given by
  // their path under Contents.
  std::string Make(const std::string& name, std::optional<std::string> info,
                   const std::vector<std::pair<std::string, std::string>>& files = {}) {
    std::string path = dir / name;
    // Contents is made even without an Info.plist, so the case of a missing plist stays apart from
    // that of a missing folder.
    std::filesystem::create_directories(path + "/Contents");
    if (info) WriteFile(path + "/Contents/Info.plist", *info);
    // These paths go deeper than Contents, the only folder made above, so this relies on WriteFile
    // to make the folders in between.
    for (const auto& [file, bytes] : files) WriteFile(path + "/Contents/" + file, bytes);
    return path;
  }
  // Gives an empty reference when the folder is refused. The result owns the bundle, so one opened
  // as a temporary is released at the end of its statement.
  static CFRef<CFBundleRef> Open(const std::string& path) { return CFRef<CFBundleRef>(CFBundleCreate(nullptr, PathURL(path, true).get())); }
  // A missing URL becomes the text <null>, so a failed lookup shows in the comparison's message
  // instead of crashing the conversion.
  static std::string PathOf(CFURLRef url) {
    return url ? UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle)).get()) : std::string("<null>");
  }
  // The default value occurs in no table of these tests, so getting it back proves the lookup fell
  // through. A null key is passed on as null, which lets tests try that case too.
  static std::string Localized(CFBundleRef bundle, const char* key, CFStringRef value = CFSTR("STRING NOT FOUND"),
                               CFStringRef table = nullptr) {
    return UTF8(CFRef<CFStringRef>(CFBundleCopyLocalizedString(bundle, key ? Str(key).get() : nullptr, value, table)).get());
  }
  // Resolves symbolic links, because the bundle reports its real path and the scratch folder may
  // itself lie behind a link.
  std::string Canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

  TempDir dir;
};

// The least a bundle needs here: it names no version, region or executable, so tests can also use
// it for the absence of those keys.
const std::string kPlainInfo = InfoPlist({{"CFBundleIdentifier", "<string>com.example.plain</string>"}});

TEST_F(Bundles, RefusedFoldersSayWhyInOneLine) {
  WriteFile(dir / "file.bundle", "not a folder");
  struct {
    const char* name;
    // A function rather than a path, so each case builds its own bad folder just before it is
    // opened.
    std::function<std::string()> make;
    const char* reason;
  } cases[] = {
      {"missing folder", [&] { return dir / "nowhere.bundle"; }, "no bundle folder at"},
      {"plain file", [&] { return dir / "file.bundle"; }, "is not a folder"},
      {"no Info.plist", [&] { return Make("bare.bundle", std::nullopt); }, "has no Contents/Info.plist"},
      {"truncated Info.plist", [&] { return Make("cut.bundle", std::string("<plist><dict><key>a</key>")); },
       "is malformed: Not a property list: unexpected end of data"},
      {"garbage Info.plist", [&] { return Make("junk.bundle", std::string("\x01\x02junk")); }, "is malformed: Not a property list"},
      {"array Info.plist", [&] { return Make("array.bundle", std::string("<plist><array/></plist>")); }, "not a dictionary"},
      // Special files are refused without blocking on them or reading them to their end.
      {"FIFO Info.plist",
       [&] {
         // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain
         // open would hang the test.
         std::string path = Make("fifo.bundle", std::nullopt);
         mkfifo((path + "/Contents/Info.plist").c_str(), 0644);
         return path;
       },
       "not a regular file"},
      {"Info.plist linked to /dev/zero",
       [&] {
         // The link's target counts, not the link: /dev/zero never ends, so reading it whole would
         // not finish.
         std::string path = Make("zero.bundle", std::nullopt);
         std::filesystem::create_symlink("/dev/zero", path + "/Contents/Info.plist");
         return path;
       },
       "not a regular file"},
      {"huge Info.plist", [&] { return Make("huge.bundle", std::string((1u << 20) + 1, ' ')); }, "larger than 1048576 bytes"},
  };
  // The huge plist is one byte over the limit, (1 << 20) + 1 = 1048577, so it tests the smallest
  // size that must be refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is made before the capture starts, so the one line counted below can come only
    // from opening it.
    std::string path = c.make();
    testing::internal::CaptureStderr();
    CFRef<CFBundleRef> bundle = Open(path);
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    EXPECT_FALSE(bundle);
    // An assertion, not an expectation, because the checks below index lines[0].
    ASSERT_EQ(lines.size(), 1u);
    // Finding the prefix at position 0 means the line starts with it; the reason may stand
    // anywhere after.
    EXPECT_EQ(lines[0].rfind("CFBundleCreate: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  // A null URL takes the same way out as a bad folder: no bundle and one line.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CFBundleCreate(nullptr, nullptr));
  EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()).size(), 1u);
}

TEST_F(Bundles, OneObjectPerFolderKnownByIdentifierWhileAlive) {
  std::string path = Make("one.bundle", InfoPlist({{"CFBundleIdentifier", "<string>com.example.one</string>"}}));
  // A second path to the same folder. Both must give one object, so bundles have to be matched by
  // the real folder and not by the path they were opened with.
  std::filesystem::create_directory_symlink(path, dir / "alias.bundle");
  // A borrowed pointer: the lookup by identifier adds no reference, so found must not be released,
  // nor used after the block.
  CFBundleRef found = nullptr;
  {
    CFRef<CFBundleRef> first = Open(path);
    CFRef<CFBundleRef> second = Open(dir / "alias.bundle");
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(UTF8(CFBundleGetIdentifier(first.get())), "com.example.one");
    found = CFBundleGetBundleWithIdentifier(CFSTR("com.example.one"));
    EXPECT_EQ(found, first.get());
    EXPECT_EQ(PathOf(CFRef<CFURLRef>(CFBundleCopyBundleURL(first.get())).get()), Canonical(path));
  }
  // The block released both references, so the lookup must forget the bundle: it neither keeps it
  // alive nor hands out a dead pointer.
  EXPECT_FALSE(CFBundleGetBundleWithIdentifier(CFSTR("com.example.one")));
  EXPECT_FALSE(CFBundleGetBundleWithIdentifier(CFSTR("com.example.unknown")));
  EXPECT_FALSE(CFBundleGetBundleWithIdentifier(nullptr));
}

TEST_F(Bundles, InfoValuesAndFolderURLs) {
  std::string path = Make("info.bundle",
                          InfoPlist({{"CFBundleIdentifier", "<string>com.example.info</string>"},
                                     {"CFBundleName", "<string>Plain Name</string>"},
                                     {"CFBundleHelpBookName", "<string>Help Book</string>"},
                                     {"CFBundleDevelopmentRegion", "<string>English</string>"},
                                     {"CFBundleExecutable", "<string>Info</string>"}}),
                          {{"Resources/English.lproj/InfoPlist.strings", "CFBundleName = \"Localized Name\";"}});
  // With no language given, the choice falls to the development region, English, which is where
  // InfoPlist.strings lies.
  auto env = Languages(std::nullopt, std::nullopt);
  CFRef<CFBundleRef> bundle = Open(path);
  ASSERT_TRUE(bundle);
  std::string root = Canonical(path);
  // The localized entry goes before the Info.plist one, whose text is Plain Name.
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("CFBundleName")))),
            "Localized Name");
  // The localized table has no entry for this key, so the value comes from Info.plist itself.
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("CFBundleHelpBookName")))),
            "Help Book");
  EXPECT_FALSE(CFBundleGetValueForInfoDictionaryKey(bundle.get(), CFSTR("Absent")));
  // Still the five keys written above: localized values are kept in a dictionary of their own and
  // not merged into this one.
  EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle.get())), 5);
  ASSERT_TRUE(CFBundleGetLocalInfoDictionary(bundle.get()));
  EXPECT_EQ(CFDictionaryGetCount(CFBundleGetLocalInfoDictionary(bundle.get())), 1);

  EXPECT_EQ(PathOf(CFRef<CFURLRef>(CFBundleCopyResourcesDirectoryURL(bundle.get())).get()), root + "/Contents/Resources");
  // No PlugIns folder was made, so this URL comes from the bundle's layout without a check that
  // the folder exists.
  EXPECT_EQ(PathOf(CFRef<CFURLRef>(CFBundleCopyBuiltInPlugInsURL(bundle.get())).get()), root + "/Contents/PlugIns");
  EXPECT_FALSE(CFRef<CFURLRef>(CFBundleCopyExecutableURL(bundle.get())));  // not built
  // Unlike the folder URLs, the executable's needs its file to exist. An empty one is enough, and
  // the open bundle finds it, so the earlier miss was not remembered.
  WriteFile(path + "/Contents/MacOS/Info", "");
  EXPECT_EQ(PathOf(CFRef<CFURLRef>(CFBundleCopyExecutableURL(bundle.get())).get()), root + "/Contents/MacOS/Info");
}

TEST_F(Bundles, VersionNumbersArePacked) {
  struct {
    const char* version;
    // From the top: two decimal digits of the major number, one minor digit, one fix digit, a
    // stage byte (20 d, 40 a, 60 b, 80 release) and the number after the stage letter in binary.
    // So 10.5 gives 10, 5, 0, 80, 00, that is 0x10508000, and 3a12 gives 03, 0, 0, 40, 0C, because
    // 12 is 0x0C.
    UInt32 packed;
  } cases[] = {
      {"1.2.3", 0x01238000}, {"10.5", 0x10508000}, {"2.0b4", 0x02006004}, {"1.0d1", 0x01002001},
      {"3a12", 0x0300400C},  {"x", 0},             {"1.2.3.4", 0},        {"100", 0},
      {"1.10", 0},           {"1.0f1", 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    std::string path = Make("v" + std::to_string(n++) + ".bundle",
                            InfoPlist({{"CFBundleVersion", std::string("<string>") + c.version + "</string>"}}));
    EXPECT_EQ(CFBundleGetVersionNumber(Open(path).get()), c.packed);
  }
  // No version key at all gives the same 0 as a version that cannot be packed.
  EXPECT_EQ(CFBundleGetVersionNumber(Open(Make("none.bundle", kPlainInfo)).get()), 0u);
}

TEST_F(Bundles, ResourcesComeFromThePreferredLocalizationThenTheFolderThenOthers) {
  std::string path = Make("res.bundle", kPlainInfo,
                          {{"Resources/English.lproj/pic.gif", "english"},
                           {"Resources/French.lproj/pic.gif", "french"},
                           {"Resources/pic.gif", "plain"},
                           {"Resources/only-root.gif", "root"},
                           {"Resources/German.lproj/only-german.txt", "german"},
                           {"Resources/Help/page.htm", "help"},
                           {"Resources/French.lproj/Help/page.htm", "aide"},
                           {"secret.txt", "outside"}});
  // The locale code fr_FR must lead to the folder with the language's name, French.lproj.
  auto env = Languages(std::nullopt, "fr_FR.UTF-8");
  CFRef<CFBundleRef> bundle = Open(path);
  ASSERT_TRUE(bundle);
  // Gives the file's contents rather than its path: each copy holds a different word, so the
  // answer tells which one was picked.
  auto contents = [&](CFStringRef name, CFStringRef type, CFStringRef subDir) {
    CFRef<CFURLRef> url(CFBundleCopyResourceURL(bundle.get(), name, type, subDir));
    return url ? ReadFile(PathOf(url.get())) : std::string("<null>");
  };
  EXPECT_EQ(contents(CFSTR("pic"), CFSTR("gif"), nullptr), "french");
  // The extension may come inside the name, with no type given, or, as in the next line, as a type
  // with its dot.
  EXPECT_EQ(contents(CFSTR("pic.gif"), nullptr, nullptr), "french");
  EXPECT_EQ(contents(CFSTR("pic"), CFSTR(".gif"), nullptr), "french");
  // No localization has this file, so the search goes on to the resources folder itself.
  EXPECT_EQ(contents(CFSTR("only-root"), CFSTR("gif"), nullptr), "root");
  // Found only in a language the user did not ask for, which is the last resort before giving up.
  EXPECT_EQ(contents(CFSTR("only-german"), CFSTR("txt"), nullptr), "german");
  // The subfolder is looked for inside the localization first, so French.lproj/Help goes before
  // the plain Help.
  EXPECT_EQ(contents(CFSTR("page"), CFSTR("htm"), CFSTR("Help")), "aide");
  EXPECT_EQ(contents(CFSTR("absent"), CFSTR("gif"), nullptr), "<null>");
  // Names that climb out of the resources folder find nothing.
  EXPECT_EQ(contents(CFSTR("../../secret"), CFSTR("txt"), nullptr), "<null>");
  // Seen from Resources/French.lproj, ../.. is Contents, where secret.txt does exist. The null
  // therefore shows that the climb was refused, not that the file was missing.
  EXPECT_EQ(contents(CFSTR("secret"), CFSTR("txt"), CFSTR("../..")), "<null>");
  EXPECT_EQ(contents(CFSTR("/etc/passwd"), nullptr, nullptr), "<null>");

  // pic.gif exists three times but is listed once, in its French copy; with only-root.gif that
  // makes two.
  CFRef<CFArrayRef> gifs(CFBundleCopyResourceURLsOfType(bundle.get(), CFSTR("gif"), nullptr));
  ASSERT_EQ(CFArrayGetCount(gifs.get()), 2);
  EXPECT_EQ(ReadFile(PathOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(gifs.get(), 0)))), "root");
  EXPECT_EQ(ReadFile(PathOf(static_cast<CFURLRef>(CFArrayGetValueAtIndex(gifs.get(), 1)))), "french");

  // Resources/Help is not counted: only the .lproj folders are localizations, and they are named
  // without that ending.
  CFRef<CFArrayRef> localizations(CFBundleCopyBundleLocalizations(bundle.get()));
  ASSERT_EQ(CFArrayGetCount(localizations.get()), 3);
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations.get(), 0))), "English");
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(localizations.get(), 2))), "German");
}

// A raw literal, so the backslashes reach the strings reader undecoded. The header comment holds
// something that looks like an entry and must be skipped whole, over its line break.
const char kStrings[] = R"(/* A header comment
   over two lines, with "quotes" = "inside"; */
"plain" = "Plain text";
"escapes" = "quote \" backslash \\ newline \n tab \t unicode \U00e9 \u2014 octal \101";
// a line comment
"Account ID:"   =   "Account ID:"  ;  // after an entry
unquoted = word.with-marks;
"utf8" = "Café ☕";
"dup" = "first"; "dup" = "second";
"shorthand";
'single' = 'quoted';
"empty" = "";
)";

TEST_F(Bundles, LocalizedStringsReadTheOldTextFormat) {
  // Two tables in one localization: Localizable is the one used when no table is named, Other must
  // be asked for.
  std::string path = Make("strings.bundle", kPlainInfo,
                          {{"Resources/English.lproj/Localizable.strings", kStrings},
                           {"Resources/English.lproj/Other.strings", "\"plain\" = \"from Other\";"}});
  auto env = Languages(std::nullopt, "en_US.UTF-8");
  CFRef<CFBundleRef> bundle = Open(path);
  ASSERT_TRUE(bundle);
  struct {
    const char* key;
    const char* text;
  } cases[] = {
      {"plain", "Plain text"},
      {"escapes", "quote \" backslash \\ newline \n tab \t unicode \xC3\xA9 \xE2\x80\x94 octal A"},
      {"Account ID:", "Account ID:"},
      {"unquoted", "word.with-marks"},
      {"utf8", "Caf\xC3\xA9 \xE2\x98\x95"},
      {"dup", "second"},
      {"shorthand", "shorthand"},
      {"single", "quoted"},
      {"empty", ""},
      {"missing", "STRING NOT FOUND"},
  };
  testing::internal::CaptureStderr();
  for (const auto& c : cases) EXPECT_EQ(Localized(bundle.get(), c.key), c.text) << c.key;
  // A key that is not in the table is an ordinary miss: it is answered with the fallback and not
  // reported.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // Fallbacks: the key when there is no value, the value when the table is missing.
  EXPECT_EQ(Localized(bundle.get(), "missing", nullptr), "missing");
  // An empty fallback counts as none, so the key is shown. An entry whose own text is empty, as in
  // the table above, does stay empty.
  EXPECT_EQ(Localized(bundle.get(), "missing", CFSTR("")), "missing");
  EXPECT_EQ(Localized(bundle.get(), "plain", CFSTR("fallback"), CFSTR("NoSuchTable")), "fallback");
  EXPECT_EQ(Localized(bundle.get(), "plain", CFSTR("fallback"), CFSTR("Other")), "from Other");
  // As a path this would reach the existing Other.strings, so getting the fallback shows that a
  // table name may not step through folders.
  EXPECT_EQ(Localized(bundle.get(), "plain", CFSTR("fallback"), CFSTR("../English.lproj/Other")), "fallback");
  // With no key to look up, the value is all there is to give back.
  EXPECT_EQ(Localized(bundle.get(), nullptr, CFSTR("value")), "value");
  EXPECT_EQ(Localized(nullptr, "plain"), "STRING NOT FOUND");
  // Neither bundle nor value: the key comes back, the same last resort as for a bundle that lacks
  // the key.
  EXPECT_EQ(Localized(nullptr, "plain", nullptr), "plain");
}

// Writes the code units as bytes in the chosen order, whatever the order of the machine running
// the test.
std::string UTF16(const std::u16string& text, bool bigEndian, bool bom) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    // The byte order mark goes through here too, so it matches the text after it: 0xFEFF becomes
    // FE FF in big-endian order and FF FE in little-endian.
    char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  };
  if (bom) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return bytes;
}

// Lets libplist build the binary form of the table, with the same two entries that the other
// encodings hold.
std::string BinaryTable() {
  plist_t root = plist_new_dict();
  // The dictionary takes over the nodes put into it, so freeing the root below frees them as well.
  plist_dict_set_item(root, "Greeting", plist_new_string("Gr\xC3\xBC\xC3\x9F" " dich"));
  plist_dict_set_item(root, "Quote", plist_new_string("say \"hi\""));
  char* bin = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bin, &length);
  // Built with its length because binary property lists contain zero bytes, at which a C string
  // would end.
  std::string bytes(bin, length);
  // The buffer is the caller's and separate from the tree, so both have to be freed.
  std::free(bin);
  plist_free(root);
  return bytes;
}

TEST_F(Bundles, StringsTablesInEveryEncodingReadAlike) {
  // This text, its UTF-8 twin below, the XML row and BinaryTable spell out one table; a change to
  // one has to be made in all four.
  const std::u16string text = u"/* c */ \"Greeting\" = \"Grüß dich\";\n\"Quote\" = \"say \\\"hi\\\"\";\n";
  const std::string utf8 = "/* c */ \"Greeting\" = \"Gr\xC3\xBC\xC3\x9F dich\";\n\"Quote\" = \"say \\\"hi\\\"\";\n";
  // The UTF-16LE row without a mark is the hard one: nothing announces its encoding, so the reader
  // has to tell it from the bytes.
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"UTF-8", utf8},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8},
      {"UTF-16LE with mark", UTF16(text, false, true)},
      {"UTF-16BE with mark", UTF16(text, true, true)},
      {"UTF-16LE without mark", UTF16(text, false, false)},
      {"XML property list", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>Greeting</key><string>Gr\xC3\xBC\xC3\x9F "
                            "dich</string><key>Quote</key><string>say \"hi\"</string></dict></plist>"},
      {"binary property list", BinaryTable()},
  };
  auto env = Languages(std::nullopt, "en");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The running number gives each case a folder of its own, so no case opens a bundle another
    // one made.
    std::string path = Make("enc" + std::to_string(n++) + ".bundle", kPlainInfo, {{"Resources/English.lproj/Localizable.strings", c.bytes}});
    CFRef<CFBundleRef> bundle = Open(path);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Localized(bundle.get(), "Greeting"), "Gr\xC3\xBC\xC3\x9F dich");
    EXPECT_EQ(Localized(bundle.get(), "Quote"), "say \"hi\"");
    // Silence matters as much as the text: no encoding may work only after a complaint about
    // another one was printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST_F(Bundles, BrokenTablesKeepWhatCameBeforeTheError) {
  struct {
    const char* name;
    std::string bytes;
    const char* kept;    // key before the error, found
    const char* lost;    // key after it, not found
    const char* report;  // in the one line on standard error
  } cases[] = {
      {"missing semicolon", "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", "a", "c", "line 2: expected ';'"},
      {"open comment", "\"a\" = \"1\";\n/* never closed\n\"c\" = \"3\";", "a", "c", "line 2: comment without its closing */"},
      {"open string", "\"a\" = \"1\";\n\"c\" = \"3;\n", "a", "c", "line 2: string without its closing quote"},
      {"missing equals", "\"a\" = \"1\";\n\"c\" \"3\";", "a", "c", "line 2: expected '='"},
      {"octal escape beyond a byte", "\"a\" = \"1\";\n\"c\" = \"\\777\";", "a", "c", "line 2: octal escape beyond \\377"},
      {"well formed", "\"a\" = \"1\";", "a", "c", ""},  // control: nothing to report
      {"invalid UTF-8", "\"a\" = \"\xC3\x28\";", nullptr, "a", "not valid UTF-8"},
  };
  auto env = Languages(std::nullopt, "en");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Make("broken" + std::to_string(n++) + ".bundle", kPlainInfo,
                            {{"Resources/English.lproj/Localizable.strings", c.bytes}});
    CFRef<CFBundleRef> bundle = Open(path);
    testing::internal::CaptureStderr();
    // Null in the invalid UTF-8 row: C3 must be followed by a byte from 80 to BF, and 28 is not
    // one. That fails the file as a whole, so no entry is left to keep.
    if (c.kept) {
      EXPECT_EQ(Localized(bundle.get(), c.kept), "1");
    }
    EXPECT_EQ(Localized(bundle.get(), c.lost), "STRING NOT FOUND");
    EXPECT_EQ(Localized(bundle.get(), c.lost), "STRING NOT FOUND");  // reported once, when read
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    // An empty report marks the control row. It must be caught here, since the checks below expect
    // a line.
    if (*c.report == '\0') {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Localizable.strings: "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.report), std::string::npos) << lines[0];
  }
}

// A strings table that is a FIFO or a link to an endless device is reported and not used; the
// lookup gives the fallback at once.
TEST_F(Bundles, SpecialFilesAsTablesAreRefusedAtOnce) {
  auto env = Languages(std::nullopt, "en");
  // Each maker puts something other than a regular file at the path where the table is looked for.
  const std::function<void(const std::string&)> makers[] = {
      [](const std::string& table) { mkfifo(table.c_str(), 0644); },
      [](const std::string& table) { std::filesystem::create_symlink("/dev/zero", table); },
  };
  int n = 0;
  for (const auto& make : makers) {
    std::string path = Make("special" + std::to_string(n++) + ".bundle", kPlainInfo);
    // Make was given no files, so only Contents exists, and neither mkfifo nor create_symlink
    // makes missing parent folders.
    std::filesystem::create_directories(path + "/Contents/Resources/English.lproj");
    make(path + "/Contents/Resources/English.lproj/Localizable.strings");
    CFRef<CFBundleRef> bundle = Open(path);
    // The bad table does not stop the bundle from opening; it matters only once a string is looked
    // up.
    ASSERT_TRUE(bundle);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Localized(bundle.get(), "k"), "STRING NOT FOUND");
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a regular file"), std::string::npos) << lines[0];
  }
}

TEST_F(Bundles, TablesAreReadOncePerBundle) {
  std::string path = Make("cache.bundle", kPlainInfo, {{"Resources/English.lproj/Localizable.strings", "\"k\" = \"old\";"}});
  auto env = Languages(std::nullopt, "en");
  {
    // The block ends this object before the last lookup. While it lived, opening the path again
    // would give the same object, with its table already read.
    CFRef<CFBundleRef> bundle = Open(path);
    EXPECT_EQ(Localized(bundle.get(), "k"), "old");
    // The file changes on disk under the open bundle, and the lookup after it must still answer
    // from the table read before.
    WriteFile(path + "/Contents/Resources/English.lproj/Localizable.strings", "\"k\" = \"new\";");
    EXPECT_EQ(Localized(bundle.get(), "k"), "old");
  }
  EXPECT_EQ(Localized(Open(path).get(), "k"), "new");  // a new bundle object reads it afresh
}

TEST_F(Bundles, PreferredLocalizationFollowsTheEnvironment) {
  // Each table's only entry names its own folder, so the text found tells which localization was
  // chosen.
  auto strings = [](const char* name) { return std::string("\"lang\" = \"") + name + "\";"; };
  std::string withEnglish = Make("loc.bundle", InfoPlist({{"CFBundleDevelopmentRegion", "<string>English</string>"}}),
                                 {{"Resources/English.lproj/Localizable.strings", strings("English")},
                                  {"Resources/French.lproj/Localizable.strings", strings("French")},
                                  {"Resources/de.lproj/Localizable.strings", strings("de")},
                                  {"Resources/pt_BR.lproj/Localizable.strings", strings("pt_BR")}});
  // The region is given by name while the folder has the code de; the two must be recognised as
  // the same language.
  std::string german = Make("german.bundle", InfoPlist({{"CFBundleDevelopmentRegion", "<string>German</string>"}}),
                            {{"Resources/French.lproj/Localizable.strings", strings("French")},
                             {"Resources/de.lproj/Localizable.strings", strings("de")}});
  std::string noRegion = Make("any.bundle", kPlainInfo,
                              {{"Resources/it.lproj/Localizable.strings", strings("it")},
                               {"Resources/French.lproj/Localizable.strings", strings("French")}});
  struct {
    // language is a colon-separated list that goes before lang. In it:de_AT:fr Italian is not
    // there, de_AT settles for de, and fr is not reached although lang is French too. Likewise
    // pt_PT takes pt_BR, the same language from another region.
    std::optional<std::string> language, lang;
    // A reference to one of the paths above, which outlive the table; the three bundles differ in
    // region and in the languages they offer.
    const std::string& bundle;
    const char* chosen;
  } cases[] = {
      {std::nullopt, "fr_FR.UTF-8", withEnglish, "French"},
      {std::nullopt, "de_DE@euro", withEnglish, "de"},
      {"it:de_AT:fr", "fr_FR", withEnglish, "de"},
      {std::nullopt, "pt_BR.UTF-8", withEnglish, "pt_BR"},
      {std::nullopt, "pt_PT.UTF-8", withEnglish, "pt_BR"},
      {std::nullopt, "C", withEnglish, "English"},
      {std::nullopt, "ja_JP.UTF-8", withEnglish, "English"},
      {std::nullopt, std::nullopt, withEnglish, "English"},
      {std::nullopt, std::nullopt, german, "de"},
      {std::nullopt, "en_GB", german, "de"},
      {std::nullopt, std::nullopt, noRegion, "French"},
      {std::nullopt, "it_IT", noRegion, "it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language.value_or("-")) + " " + c.lang.value_or("-") + " " + c.bundle);
    auto env = Languages(c.language, c.lang);
    // The bundle is opened anew for each case; the next test covers one that stays open while the
    // languages change.
    EXPECT_EQ(Localized(Open(c.bundle).get(), "lang"), c.chosen);
  }

  auto env = Languages(std::nullopt, "fr_CA");
  // The caller's own list, with no bundle involved: fr_CA must match the name French, and only the
  // best match comes back, not the whole list in a new order.
  const void* names[] = {CFSTR("English"), CFSTR("French"), CFSTR("German")};
  CFRef<CFArrayRef> offered(CFArrayCreate(nullptr, names, 3, &kCFTypeArrayCallBacks));
  CFRef<CFArrayRef> preferred(CFBundleCopyPreferredLocalizationsFromArray(offered.get()));
  ASSERT_EQ(CFArrayGetCount(preferred.get()), 1);
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(preferred.get(), 0))), "French");
  // A null list gives an empty array, not null, so the result can be counted without a check.
  CFRef<CFArrayRef> none(CFBundleCopyPreferredLocalizationsFromArray(nullptr));
  EXPECT_EQ(CFArrayGetCount(none.get()), 0);
}

// One bundle object kept open while the user's languages change: every lookup follows the
// languages of its moment, not those of the first lookup.
TEST_F(Bundles, AnOpenBundleFollowsLanguageChangesBetweenLookups) {
  auto strings = [](const char* name) { return std::string("\"lang\" = \"") + name + "\";"; };
  std::string path = Make("switch.bundle", InfoPlist({{"CFBundleDevelopmentRegion", "<string>English</string>"}}),
                          {{"Resources/English.lproj/Localizable.strings", strings("English")},
                           {"Resources/French.lproj/Localizable.strings", strings("French")},
                           {"Resources/de.lproj/Localizable.strings", strings("de")}});
  // The steps return to languages already used, so a table kept from an earlier step must be found
  // again under its own language and not merely be the last one read.
  struct {
    std::optional<std::string> language, lang;
    const char* chosen;
  } steps[] = {
      {std::nullopt, "fr_FR.UTF-8", "French"}, {std::nullopt, "de_DE", "de"},   {"fr:de", "de_DE", "French"},
      {"de:fr", "de_DE", "de"},                {std::nullopt, "C", "English"},  {std::nullopt, "fr", "French"},
  };
  // The bundle is opened with no language set, so a choice fixed at opening would give English and
  // fail at the first step.
  auto outer = Languages(std::nullopt, std::nullopt);
  CFRef<CFBundleRef> bundle = Open(path);
  ASSERT_TRUE(bundle);
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.language.value_or("-")) + " " + step.lang.value_or("-"));
    auto env = Languages(step.language, step.lang);
    EXPECT_EQ(Localized(bundle.get(), "lang"), step.chosen);
    // The second lookup may be answered from what the first one kept, and must agree with it.
    EXPECT_EQ(Localized(bundle.get(), "lang"), step.chosen) << "asked twice";
  }
}

TEST_F(Bundles, ExecutablesThatCannotLoadGiveFalseAndOneLine) {
  // A real shared object of this build to damage: the test plug-in's executable.
  const std::string library = ReadFile(std::string(CF_TEST_PLUGIN_BUNDLE) + "/Contents/MacOS/TestPlugIn");
  // Makes sure the plug-in was really read: an empty result would make the writes at 18 and 19 go
  // out of bounds and the damaged copies meaningless.
  ASSERT_GT(library.size(), 64u);
  std::string otherMachine = library;
  // The field takes two bytes, low byte first in a little-endian file, so F3 followed by 00 reads
  // as 243.
  otherMachine[18] = static_cast<char>(0xF3);  // e_machine: RISC-V
  otherMachine[19] = 0;
  struct {
    const char* name;
    std::optional<std::string> executable;  // CFBundleExecutable, none for nullopt
    // A row that sets this, or fifo, must also name an executable, because the file's path is made
    // from that name.
    std::optional<std::string> file;        // contents of Contents/MacOS/<executable>
    const char* reason;
    bool fifo = false;                      // the executable is a FIFO instead
  } cases[] = {
      {"no executable key", std::nullopt, std::nullopt, "names no CFBundleExecutable"},
      {"missing file", "Gone", std::nullopt, "the executable Contents/MacOS/Gone is missing"},
      {"path in the name", "../../escape", std::nullopt, "is not a plain file name"},
      {"not a library", "Text", "just text", "cannot load"},
      // The dynamic linker would die of SIGBUS on this one instead of failing.
      {"cut in half", "Half", library.substr(0, library.size() / 2), "truncated"},
      {"another machine", "Foreign", otherMachine, "another machine"},
      // Opening it for dlopen would block for ever.
      {"FIFO", "Pipe", std::nullopt, "not a regular file", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> info = {{"CFBundleIdentifier", "<string>com.example.exe</string>"}};
    // Without the key, the plist holds the identifier only, which is the first row's case.
    if (c.executable) info.push_back({"CFBundleExecutable", "<string>" + *c.executable + "</string>"});
    std::vector<std::pair<std::string, std::string>> files;
    if (c.file) files.push_back({"MacOS/" + *c.executable, *c.file});
    std::string path = Make("exe" + std::to_string(n++) + ".bundle", InfoPlist(info), files);
    if (c.fifo) {
      // Such a row writes no file, so the MacOS folder does not exist yet, and mkfifo would fail
      // without it.
      std::filesystem::create_directories(path + "/Contents/MacOS");
      mkfifo((path + "/Contents/MacOS/" + *c.executable).c_str(), 0755);
    }
    CFRef<CFBundleRef> bundle = Open(path);
    // A bad executable does not stop the bundle from opening; only loading it may fail.
    ASSERT_TRUE(bundle);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(CFBundleLoadExecutable(bundle.get()));
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStderr());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("CFBundleLoadExecutable: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    // The failed attempt must not leave the bundle marked as loaded.
    EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle.get()));
    testing::internal::CaptureStderr();
    // Asking for a symbol of a bundle that cannot load gives null. Whether these calls print again
    // is left open: the capture keeps their output out of the test log and is then dropped.
    EXPECT_FALSE(CFBundleGetFunctionPointerForName(bundle.get(), CFSTR("Anything")));
    EXPECT_FALSE(CFBundleGetDataPointerForName(bundle.get(), CFSTR("Anything")));
    testing::internal::GetCapturedStderr();
  }
  EXPECT_FALSE(CFBundleLoadExecutable(nullptr));
  EXPECT_FALSE(CFBundleGetFunctionPointerForName(nullptr, CFSTR("x")));
}

TEST(CheckedInBundle, TitleFollowsTheLanguageWithEachTableInItsOwnEncoding) {
  // English.lproj holds UTF-8, French.lproj UTF-16 with a byte order mark.
  struct {
    const char* lang;
    // The accented title must come out as UTF-8 (C3 A9) although its table is UTF-16. Swedish has
    // no table here, so sv_SE gets the English title.
    const char* title;
  } cases[] = {{"fr_FR.UTF-8", "Comptabilit\xC3\xA9"}, {"en_US.UTF-8", "Accounting"}, {"sv_SE", "Accounting"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    auto env = Languages(std::nullopt, c.lang);
    CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, PathURL(CF_TEST_PLUGIN_BUNDLE, true).get()));
    ASSERT_TRUE(bundle);
    // The key is spelled like the English title, so the fallback has to be a different text;
    // otherwise a missing entry would pass for a found one.
    EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Accounting"), CFSTR("STRING NOT FOUND"), nullptr)).get()),
              c.title);
    // Neither language has this key, which shows that the fallback really does come through for
    // this bundle.
    EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFBundleCopyLocalizedString(bundle.get(), CFSTR("Cancel"), CFSTR("STRING NOT FOUND"), nullptr)).get()),
              "STRING NOT FOUND");
  }
}

TEST(MainBundle, IsTheProgramsFolderAndLivesForever) {
  // Borrowed, not owned, so it is not put into a CFRef, which would release it.
  CFBundleRef main = CFBundleGetMainBundle();
  ASSERT_TRUE(main);
  EXPECT_EQ(main, CFBundleGetMainBundle());
  CFRelease(CFRetain(main));
  CFRelease(main);  // immortal: a stray release does no harm
  CFRef<CFURLRef> url(CFBundleCopyBundleURL(main));
  // On Linux this link leads to the running program's file, an answer that does not depend on the
  // code under test.
  std::string program = std::filesystem::canonical("/proc/self/exe").string();
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(url.get(), kCFURLPOSIXPathStyle)).get()),
            std::filesystem::path(program).parent_path().string());
  CFRef<CFURLRef> executable(CFBundleCopyExecutableURL(main));
  EXPECT_EQ(UTF8(CFRef<CFStringRef>(CFURLCopyFileSystemPath(executable.get(), kCFURLPOSIXPathStyle)).get()), program);
  // The program's folder is a bundle without an identifier, and the lookup then gives null instead
  // of an invented name.
  EXPECT_FALSE(CFBundleGetIdentifier(main));
  // The program is already running, so its executable counts as loadable, and its symbols can be
  // asked for as in any other bundle.
  EXPECT_TRUE(CFBundleLoadExecutable(main));
  // The program's own symbols and those of the libraries it links are found.
  EXPECT_EQ(CFBundleGetFunctionPointerForName(main, CFSTR("CFBundleGetMainBundle")),
            reinterpret_cast<void*>(&CFBundleGetMainBundle));
}

}  // namespace
