// PPD access: the cached handle through the session's printer, the localizing hook, texts in
// the PPD's encoding, menus with and without constraints, the ticket's PPD dictionary and the
// media limits. Fixtures: data/ppd/ (a fictional printer with French texts) and the sample PPD.
#include <Support/InstalledFeatures.h>
#include <Support/PDEHooks.h>
#include <Support/PPDAccess.h>
#include <Support/SettingMaps.h>
#include <Support/SystemVersion.h>

#include "SupportTestSupport.h"
#include "common/Gzip.h"
#include "common/ResidentMemory.h"

#include <PlatformBase/FileRead.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace fs = std::filesystem;

namespace {

using supporttest::DataPath;
using supporttest::S;
using supporttest::Str;
using supporttest::TempFolder;
using supporttest::WriteFile;

std::string Fixture(const std::string& name) { return DataPath("ppd/" + name); }

struct Item {
  std::string text;
  SInt32 value;
  bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Item& item) { return out << "{" << item.text << ", " << item.value << "}"; }

std::vector<Item> Items(MenuRef menu) {
  std::vector<Item> items;
  for (UInt16 i = 1; i <= CountMenuItems(menu); ++i) {
    CFStringRef text = nullptr;
    CopyMenuItemTextAsCFString(menu, i, &text);
    CFRef<CFStringRef> owned(text);
    URefCon refCon = 0;
    GetMenuItemRefCon(menu, i, &refCon);
    items.push_back({Str(text), static_cast<SInt32>(static_cast<intptr_t>(refCon))});
  }
  return items;
}

// A handle opened directly, closed at the end.
struct OpenedPPD {
  explicit OpenedPPD(const std::string& path) : file(ppdOpenFile(path.c_str())) {}
  ~OpenedPPD() {
    if (file) ppdClose(file);
  }
  ppd_file_t* file;
};

// A hidden window of the given bounds, disposed at the end.
struct ScopedWindow {
  explicit ScopedWindow(Rect bounds) { CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &bounds, &window); }
  ~ScopedWindow() {
    if (window) DisposeWindow(window);
  }
  WindowRef window = nullptr;
};

class Menus : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateNewMenu(1, 0, &menu_), noErr); }
  void TearDown() override { ReleaseMenu(menu_); }
  // Fills the menu and returns what went to standard error.
  std::string Fill(ppd_file_t* file, const char* keyword, bool constrain, UInt16* count = nullptr) {
    ::testing::internal::CaptureStderr();
    UInt16 n = PPDPopulateMenuWithChoices(menu_, file, S(keyword).get(), PDE_FOUR_CHAR('p', 'p', 'd', 'c'), constrain);
    if (count) *count = n;
    return ::testing::internal::GetCapturedStderr();
  }
  MenuRef menu_ = nullptr;
};

// libcups hands out the texts of a file that names its encoding in UTF-8 and says so; a file
// that names none is Mac Roman. Each fixture shows the same French texts, none garbled and none
// converted twice.
TEST(PPDEncoding, TextsReadTheSameInEveryFileEncoding) {
  const struct {
    const char* name;
    CFStringEncoding encoding;
  } files[] = {{"Latin1.ppd", kCFStringEncodingUTF8},
               {"UTF8.ppd", kCFStringEncodingUTF8},
               {"LowerCaseUTF8.ppd", kCFStringEncodingUTF8},
               {"NoEncoding.ppd", kCFStringEncodingMacRoman}};
  for (const auto& f : files) {
    OpenedPPD ppd(Fixture(f.name));
    ASSERT_NE(ppd.file, nullptr) << f.name;
    EXPECT_EQ(PPDGetEncoding(ppd.file), f.encoding) << f.name;
    CFRef<CFStringRef> recycled(PPDCopyChoiceText(ppd.file, CFSTR("MediaType"), CFSTR("Recycled")));
    EXPECT_EQ(Str(recycled.get()), "Recyclé") << f.name;
    CFRef<CFStringRef> bypass(PPDCopyChoiceText(ppd.file, CFSTR("InputSlot"), CFSTR("Bypass")));
    EXPECT_EQ(Str(bypass.get()), "Bac à feuilles") << f.name;
  }
  // The menus of a file without a name show its Mac Roman texts too.
  OpenedPPD none(Fixture("NoEncoding.ppd"));
  ASSERT_NE(none.file, nullptr);
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(1, 0, &menu), noErr);
  ::testing::internal::CaptureStderr();
  PPDPopulateMenuWithChoices(menu, none.file, CFSTR("InputSlot"), 0, false);
  ::testing::internal::GetCapturedStderr();
  ASSERT_GE(CountMenuItems(menu), 1);
  EXPECT_EQ(Items(menu).back(), (Item{"Bac à feuilles", 100}));
  ReleaseMenu(menu);
}

// The table decides for a name in the record (which a localizing hook may set): exact names
// only, anything else Mac Roman; no record at all is Mac Roman too.
TEST(PPDEncoding, NamesInTheRecordFollowTheTable) {
  OpenedPPD ppd(Fixture("Latin1.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  char* kept = ppd.file->lang_encoding;
  struct Row {
    const char* name;
    CFStringEncoding encoding;
  };
  const Row rows[] = {{"ISOLatin1", kCFStringEncodingISOLatin1}, {"ISOLatin2", kCFStringEncodingISOLatin2},
                      {"ISOLatin5", kCFStringEncodingISOLatin5}, {"JIS83-RKSJ", kCFStringEncodingShiftJIS},
                      {"UTF-8", kCFStringEncodingUTF8},          {"UTF8", kCFStringEncodingUTF8},
                      {"utf-8", kCFStringEncodingMacRoman},      {"WindowsANSI", kCFStringEncodingMacRoman},
                      {"", kCFStringEncodingMacRoman}};
  for (const Row& row : rows) {
    std::string name = row.name;
    ppd.file->lang_encoding = name.data();
    EXPECT_EQ(PPDGetEncoding(ppd.file), row.encoding) << row.name;
  }
  ppd.file->lang_encoding = nullptr;
  EXPECT_EQ(PPDGetEncoding(ppd.file), kCFStringEncodingMacRoman) << "no name";
  // A record without a name whose text was written in Mac Roman (not as libcups reads a file)
  // is read as it stands.
  ppd_choice_t* standard = ppdFindChoice(ppdFindOption(ppd.file, "MediaType"), "Standard");
  ASSERT_NE(standard, nullptr);
  std::snprintf(standard->text, sizeof standard->text, "Ordinaire \x8e\xd0 \xc9");
  CFRef<CFStringRef> asWritten(PPDCopyChoiceText(ppd.file, CFSTR("MediaType"), CFSTR("Standard")));
  EXPECT_EQ(Str(asWritten.get()), "Ordinaire é– …");
  // A record said to be Latin 1 decodes its (then Latin 1) texts as such.
  std::string latin1 = "ISOLatin1";
  ppd.file->lang_encoding = latin1.data();
  ppd_choice_t* choice = ppdFindChoice(ppdFindOption(ppd.file, "MediaType"), "Recycled");
  ASSERT_NE(choice, nullptr);
  std::snprintf(choice->text, sizeof choice->text, "Recycl\xe9");
  CFRef<CFStringRef> text(PPDCopyChoiceText(ppd.file, CFSTR("MediaType"), CFSTR("Recycled")));
  EXPECT_EQ(Str(text.get()), "Recyclé");
  ppd.file->lang_encoding = kept;
  EXPECT_EQ(PPDGetEncoding(nullptr), kCFStringEncodingMacRoman);
}

TEST(PPDTexts, ChoiceTextAndDefaultChoice) {
  OpenedPPD ppd(Fixture("OddNames.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  struct Row {
    const char* keyword;
    const char* choice;  // NULL: ask for the default
    const char* expected;  // NULL: none
  };
  const Row rows[] = {
      {"MediaType", "CardStock", "Carte épaisse"},
      {"MediaType", "Glitter", "Pailleté"},
      {"MediaType", "Nothing", nullptr},
      {"NoSuchOption", "A4", nullptr},
      {"SVLongOptionKeywordLongOption" "SVLongOptionKeywordLongOption", "X", nullptr},
      {"MediaType", nullptr, "Standard"},
      {"InputSlot", nullptr, "Auto"},
      {"SVLongOptionKeywordLongOption", nullptr, "ChoiceXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"},
      {"NoSuchOption", nullptr, nullptr},
  };
  for (const Row& row : rows) {
    CFRef<CFStringRef> got(row.choice ? PPDCopyChoiceText(ppd.file, S(row.keyword).get(), S(row.choice).get())
                                      : PPDCopyDefaultChoice(ppd.file, S(row.keyword).get()));
    if (row.expected) {
      EXPECT_EQ(Str(got.get()), row.expected) << row.keyword;
    } else {
      EXPECT_EQ(got.get(), nullptr) << row.keyword << " " << (row.choice ? row.choice : "(default)");
    }
  }
  // A text longer than the record's field comes back as much of it as libcups kept.
  CFRef<CFStringRef> cut(PPDCopyChoiceText(ppd.file, CFSTR("SVLongOptionKeywordLongOption"),
                                           CFSTR("ChoiceXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX")));
  std::string cutText = Str(cut.get());
  EXPECT_GE(cutText.size(), 70u);
  EXPECT_LE(cutText.size(), 80u);
  EXPECT_EQ(cutText.find_first_not_of('T'), std::string::npos);
  // A name with a NUL inside finds nothing rather than its prefix.
  const UniChar withNul[] = {'A', 'u', 't', 'o', 0, 'x'};
  CFRef<CFStringRef> nulName(CFStringCreateWithCharacters(nullptr, withNul, 6));
  EXPECT_EQ(CFRef<CFStringRef>(PPDCopyChoiceText(ppd.file, CFSTR("InputSlot"), nulName.get())).get(), nullptr);
  EXPECT_EQ(PPDCopyChoiceText(nullptr, CFSTR("MediaType"), CFSTR("Standard")), nullptr);
  EXPECT_EQ(PPDCopyChoiceText(ppd.file, nullptr, CFSTR("Standard")), nullptr);
  EXPECT_EQ(PPDCopyChoiceText(ppd.file, CFSTR("MediaType"), nullptr), nullptr);
  EXPECT_EQ(PPDCopyDefaultChoice(nullptr, CFSTR("MediaType")), nullptr);
  EXPECT_EQ(PPDCopyDefaultChoice(ppd.file, nullptr), nullptr);
}

// Choices the tables know, in PPD order, with their ticket values; the others are named on
// standard error and left out ("Lighten1" among them: its value is the miss value).
TEST_F(Menus, FillsKnownChoicesAndSkipsTheRest) {
  OpenedPPD ppd(Fixture("OddNames.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  struct Row {
    const char* keyword;
    std::vector<Item> items;
    std::string diagnostics;
  };
  const Row rows[] = {
      {"MediaType",
       {{"Ordinaire", 1}, {"Recyclé", 10}, {"Carte épaisse", 12}},
       "Skipped unrecognized choice in PPD: Glitter\n"},
      {"SVImageQuality",
       {{"Plus clair", -2}, {"Normal", 0}, {"Un peu plus foncé", 1}},
       "Skipped unrecognized choice in PPD: Lighten1\n"},
      {"OutputBin",
       {{"Auto", 1}, {"Réglage imprimante", kPrinterDefaultTicketValue}},
       "Skipped unrecognized choice in PPD: TopTrayTrayTrayTrayTrayTrayTrayTrayBinXX\n"},
      {"InputSlot", {{"Sélection auto", 0}, {"Bac 1", 1}, {"Bac 3", 3}, {"Bac à feuilles", 100}}, ""},
      // An option the tables lack: every choice is unknown.
      {"SVLongOptionKeywordLongOption", {}, "Skipped unrecognized choice in PPD: ChoiceXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX\n"},
  };
  for (const Row& row : rows) {
    UInt16 count = 0;
    EXPECT_EQ(Fill(ppd.file, row.keyword, false, &count), row.diagnostics) << row.keyword;
    EXPECT_EQ(Items(menu_), row.items) << row.keyword;
    EXPECT_EQ(count, row.items.size()) << row.keyword;
    MenuCommand command = 0;
    if (count) {
      GetMenuItemCommandID(menu_, 1, &command);
      EXPECT_EQ(command, static_cast<MenuCommand>(PDE_FOUR_CHAR('p', 'p', 'd', 'c')));
    }
  }
}

// A page size option with custom sizes: libcups adds its own "Custom" choice and renames a
// "Custom" of the file's to "_Custom". The menu has one custom item and says nothing on standard
// error, with or without constraints; a "_Custom" without the generated choice is the custom one.
TEST_F(Menus, TheRenamedCustomChoiceIsTheCustomItem) {
  const std::string head = "*PPD-Adobe: \"4.3\"\n*LanguageEncoding: ISOLatin1\n*ModelName: \"Custom Test\"\n"
                           "*NickName: \"Custom Test\"\n*OpenUI *PageSize/Page Size: PickOne\n*DefaultPageSize: A4\n"
                           "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n";
  const std::string customSizes =
      "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]>>setpagedevice\"\n"
      "*ParamCustomPageSize Width: 1 points 216 864\n*ParamCustomPageSize Height: 2 points 360 1296\n"
      "*ParamCustomPageSize WidthOffset: 3 points 0 0\n*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
      "*ParamCustomPageSize Orientation: 5 int 0 0\n";
  struct Row {
    const char* what;
    std::string body;
    std::vector<Item> items;
  };
  const Row rows[] = {
      {"own Custom and custom sizes",
       "*PageSize Custom/Own custom: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n" + customSizes,
       {{"A4", 4}, {"Custom", 75}}},
      {"custom sizes alone", "*CloseUI: *PageSize\n" + customSizes, {{"A4", 4}, {"Custom", 75}}},
      {"a _Custom of the file's own, no custom sizes",
       "*PageSize _Custom/Own custom: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n",
       {{"A4", 4}, {"Own custom", 75}}},
  };
  TempFolder temp;
  for (const Row& row : rows) {
    WriteFile(temp.file("custom.ppd"), head + row.body);
    OpenedPPD ppd(temp.file("custom.ppd"));
    ASSERT_NE(ppd.file, nullptr) << row.what;
    for (bool constrain : {false, true}) {
      EXPECT_EQ(Fill(ppd.file, "PageSize", constrain), "") << row.what;
      EXPECT_EQ(Items(menu_), row.items) << row.what << (constrain ? ", constrained" : "");
    }
  }
}

TEST_F(Menus, MissingOptionEmptiesTheMenu) {
  OpenedPPD ppd(Fixture("Latin1.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  AppendMenuItemTextWithCFString(menu_, CFSTR("left over"), 0, 0, nullptr);
  UInt16 count = 1;
  EXPECT_EQ(Fill(ppd.file, "SVPunch", true, &count), "Expected PPD option not found: SVPunch\n");
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CountMenuItems(menu_), 0);
  EXPECT_EQ(PPDPopulateMenuWithChoices(nullptr, ppd.file, CFSTR("MediaType"), 0, false), 0);
  EXPECT_EQ(PPDPopulateMenuWithChoices(menu_, nullptr, CFSTR("MediaType"), 0, false), 0);
  EXPECT_EQ(PPDPopulateMenuWithChoices(menu_, ppd.file, nullptr, 0, false), 0);
}

// UIConstraints remove a choice that conflicts with another option's current choice, whatever
// conflicts the defaults have among themselves; the option's default stays even when it
// conflicts. The handle's marks are the defaults again afterwards.
TEST_F(Menus, ConstraintsRemoveChoicesThatConflictWithOtherOptions) {
  struct Row {
    const char* file;
    const char* keyword;
    bool constrain;
    std::vector<SInt32> values;
  };
  const Row rows[] = {
      {"Latin1.ppd", "InputSlot", false, {0, 1, 3, 100}},
      {"Latin1.ppd", "InputSlot", true, {0, 1, 100}},  // Tray 3 is not installed
      {"Latin1.ppd", "Duplex", true, {1, 2, 3}},       // A4 by default: no envelope conflict
      // Tray 3 is the default source of a printer without it: the defaults conflict already, and
      // the menus are not emptied for it.
      {"ConflictingDefaults.ppd", "Duplex", true, {1, 2, 3}},
      {"ConflictingDefaults.ppd", "InputSlot", true, {0, 1, 3, 100}},
      {"ConflictingDefaults.ppd", "MediaType", true, {1, 10, 12}},
      // The defaults conflict once (envelope and long-edge binding). Short-edge binding does away
      // with that conflict but brings its own with plain paper, the current paper type: it is
      // left out. Long-edge binding stays, being the current choice.
      {"ConflictingDuplex.ppd", "Duplex", true, {1, 2}},
      {"ConflictingDuplex.ppd", "PageSize", true, {4, 46}},
      {"ConflictingDuplex.ppd", "MediaType", true, {1, 10}},
  };
  for (const Row& row : rows) {
    OpenedPPD ppd(Fixture(row.file));
    ASSERT_NE(ppd.file, nullptr);
    Fill(ppd.file, row.keyword, row.constrain);
    std::vector<SInt32> values;
    for (const Item& item : Items(menu_)) values.push_back(item.value);
    EXPECT_EQ(values, row.values) << row.file << " " << row.keyword << " " << row.constrain;
    if (row.constrain) {
      ppd_choice_t* marked = ppdFindMarkedChoice(ppd.file, row.keyword);
      ASSERT_NE(marked, nullptr);
      EXPECT_STREQ(marked->choice, ppdFindOption(ppd.file, row.keyword)->defchoice) << row.keyword;
    }
  }
  // A choice that another option's marked choice excludes: envelopes exclude two-sided printing.
  OpenedPPD ppd(Fixture("Latin1.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  ppd_option_t* pageSize = ppdFindOption(ppd.file, "PageSize");
  ASSERT_NE(pageSize, nullptr);
  std::snprintf(pageSize->defchoice, sizeof pageSize->defchoice, "EnvDL");
  Fill(ppd.file, "Duplex", true);
  ASSERT_EQ(Items(menu_).size(), 2u);
  EXPECT_EQ(Items(menu_)[1].value, 3);
}

TEST_F(Menus, PopupTakesTheChoicesAndItsMaximum) {
  OpenedPPD ppd(Fixture("Latin1.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  ScopedWindow scoped(Rect{0, 0, 100, 300});
  WindowRef window = scoped.window;
  ASSERT_NE(window, nullptr);
  ControlRef popup = nullptr;
  Rect r{10, 10, 30, 200};
  ASSERT_EQ(CreatePopupButtonControl(window, &r, nullptr, 1, false, 0, 0, 0, &popup), noErr);
  ::testing::internal::CaptureStderr();
  PPDPopulatePopupWithChoices(popup, ppd.file, CFSTR("InputSlot"), false);
  SetControl32BitValue(popup, 2);
  EXPECT_EQ(PPDPopulatePopupWithChoices(popup, ppd.file, CFSTR("MediaType"), true), 3);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetControl32BitMaximum(popup), 3);
  EXPECT_EQ(GetControl32BitValue(popup), 2);
  EXPECT_EQ(GetPopupButtonTicketValue(popup), 10);
  EXPECT_TRUE(SetPopupButtonToTicketValue(popup, 12));
  EXPECT_EQ(GetControl32BitValue(popup), 3);
  EXPECT_EQ(PPDPopulatePopupWithChoices(nullptr, ppd.file, CFSTR("MediaType"), true), 0);
  EXPECT_EQ(PPDPopulatePopupWithChoices(popup, nullptr, CFSTR("MediaType"), true), 0);
  EXPECT_EQ(PPDPopulatePopupWithChoices(popup, ppd.file, nullptr, true), 0);
  ControlRef text = nullptr;
  ASSERT_EQ(CreateStaticTextControl(window, &r, CFSTR("no menu"), nullptr, &text), noErr);
  EXPECT_EQ(PPDPopulatePopupWithChoices(text, ppd.file, CFSTR("MediaType"), true), 0);
}

class TicketChoices : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(PMTicketCreate(nullptr, kPMPrintSettingsTicketType, ticket_.out()), kPMNoError); }
  CFRef<PMTicketRef> ticket_;
};

TEST_F(TicketChoices, SetAndCopyThroughThePPDDictionary) {
  EXPECT_EQ(PPDCopyCurrentChoice(ticket_.get(), CFSTR("MediaType")), nullptr);
  PPDSetCurrentChoice(ticket_.get(), CFSTR("MediaType"), CFSTR("Labels"));
  PPDSetCurrentChoice(ticket_.get(), CFSTR("MediaType"), CFSTR("Recycled"));
  CFRef<CFStringRef> choice(PPDCopyCurrentChoice(ticket_.get(), CFSTR("MediaType")));
  EXPECT_EQ(Str(choice.get()), "Recycled");
  CFMutableDictionaryRef dict = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(ticket_.get(), kPMTopLevel, kPMTopItem, &dict), kPMNoError);
  EXPECT_EQ(CFDictionaryGetCount(dict), 1);
  // A value that is not a string is no choice.
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &(const SInt32&)12));
  CFDictionarySetValue(dict, CFSTR("Duplex"), number.get());
  EXPECT_EQ(PPDCopyCurrentChoice(ticket_.get(), CFSTR("Duplex")), nullptr);
  PPDSetCurrentChoice(ticket_.get(), nullptr, CFSTR("A4"));
  PPDSetCurrentChoice(ticket_.get(), CFSTR("PageSize"), nullptr);
  PPDSetCurrentChoice(nullptr, CFSTR("PageSize"), CFSTR("A4"));
  EXPECT_EQ(CFDictionaryGetCount(dict), 2);
  EXPECT_EQ(PPDCopyCurrentChoice(nullptr, CFSTR("MediaType")), nullptr);
  EXPECT_EQ(PPDCopyCurrentChoice(ticket_.get(), nullptr), nullptr);
}

TEST_F(TicketChoices, TicketValueFromTheTicketOrThePPDDefault) {
  OpenedPPD ppd(Fixture("Latin1.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  PPDSetCurrentChoice(ticket_.get(), CFSTR("InputSlot"), CFSTR("Bypass"));
  PPDSetCurrentChoice(ticket_.get(), CFSTR("Duplex"), CFSTR("Sideways"));
  struct Row {
    ppd_file_t* file;
    const char* keyword;
    SInt32 expected;  // 77: left unchanged
  };
  const Row rows[] = {
      {ppd.file, "InputSlot", 100},  // the ticket's choice wins over the default
      {nullptr, "InputSlot", 100},
      {ppd.file, "MediaType", 1},    // the PPD's default
      {ppd.file, "Duplex", -1},      // a choice the tables lack
      {ppd.file, "SVPunch", 77},     // neither has a choice
      {nullptr, "MediaType", 77},
  };
  for (const Row& row : rows) {
    SInt32 value = 77;
    PPDGetTicketValueForChoiceOrDefault(row.file, ticket_.get(), S(row.keyword).get(), &value);
    EXPECT_EQ(value, row.expected) << row.keyword;
  }
  SInt32 value = 77;
  PPDGetTicketValueForChoiceOrDefault(ppd.file, nullptr, CFSTR("MediaType"), &value);
  EXPECT_EQ(value, 1);
  PPDGetTicketValueForChoiceOrDefault(ppd.file, ticket_.get(), CFSTR("MediaType"), nullptr);
}

// The cached handle through the current session's printer.
class CurrentPPD : public ::testing::Test {
 protected:
  void SetUp() override {
    support::ResetSystemVersionAnswers();
    ASSERT_EQ(PMCreateSession(session_.out()), kPMNoError);
    SarviPDEInitialize(nullptr, nullptr, 0, nullptr, session_.get());
  }
  void TearDown() override {
    PPDCloseCurrent();
    SarviPDETerminate(nullptr, noErr);
    TBSetSystemVersion(10, 5, 8);
    support::ResetSystemVersionAnswers();
  }
  // Makes a printer with that PPD (none for an empty path) the session's current one.
  void UsePrinter(const std::string& path) {
    CFRef<CFURLRef> url;
    if (!path.empty())
      url.reset(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                        static_cast<CFIndex>(path.size()), false));
    CFRef<PMPrinter> printer;
    ASSERT_EQ(PMPrinterCreate(CFSTR("Test_Printer"), nullptr, url.get(), printer.out()), kPMNoError);
    ASSERT_EQ(PMSessionSetCurrentPrinter(session_.get(), printer.get()), kPMNoError);
  }
  static std::string MediaText(const char* choice) {
    return Str(CFRef<CFStringRef>(PPDCopyChoiceText(PPDGetCurrent(), CFSTR("MediaType"), S(choice).get())).get());
  }
  CFRef<PMPrintSession> session_;
};

TEST_F(CurrentPPD, OpensOnceAndKeepsThePrinterItOpened) {
  EXPECT_EQ(PPDGetCurrent(), nullptr);  // the session has no printer
  UsePrinter("");
  EXPECT_EQ(PPDGetCurrent(), nullptr);  // the printer has no PPD
  UsePrinter(Fixture("Missing.ppd"));
  EXPECT_EQ(PPDGetCurrent(), nullptr);
  // A failed attempt is tried again.
  UsePrinter(Fixture("Latin1.ppd"));
  ppd_file_t* first = PPDGetCurrent();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, ppd);
  EXPECT_EQ(PPDGetCurrent(), first);
  // Another printer is not followed until the handle is closed.
  UsePrinter(DataPath("../../../examples/KP240MNC.ppd"));
  EXPECT_EQ(PPDGetCurrent(), first);
  EXPECT_EQ(MediaText("Recycled"), "Recyclé");
  PPDCloseCurrent();
  EXPECT_EQ(ppd, nullptr);
  PPDCloseCurrent();
  EXPECT_EQ(MediaText("Recycled"), "Recycled");
  // The installed-feature store reads the same handle.
  static const InstalledFeatureMap table[] = {{CFSTR("Tray3"), CFSTR("SVOptionalTray3"), CFSTR("True"), nullptr, 3},
                                              {nullptr, nullptr, nullptr, nullptr, 0}};
  EXPECT_TRUE(LoadInstallableOptions(PPDGetCurrent(), table));
  EXPECT_TRUE(getInstalledFeature(CFSTR("Tray3")));
  UnloadInstallableOptions();
  // Without a session nothing opens.
  PPDCloseCurrent();
  SarviPDETerminate(nullptr, noErr);
  EXPECT_EQ(PPDGetCurrent(), nullptr);
}

// Anything but a whole regular PPD file gives no handle, at once and without a crash.
TEST_F(CurrentPPD, BadFilesGiveNoHandle) {
  TempFolder temp;
  ASSERT_FALSE(temp.path().empty());
  std::string whole = supporttest::ReadFile(Fixture("Latin1.ppd"));
  WriteFile(temp.file("truncated.ppd"), whole.substr(0, whole.find("*OpenUI *MediaType") + 30));
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 151 + 7) & 0xff);
  WriteFile(temp.file("binary.ppd"), binary);
  WriteFile(temp.file("empty.ppd"), "");
  WriteFile(temp.file("unreadable.ppd"), whole);
  chmod(temp.file("unreadable.ppd").c_str(), 0);
  ASSERT_EQ(mkfifo(temp.file("fifo.ppd").c_str(), 0600), 0);
  fs::create_directory(temp.file("folder.ppd"));
  // libcups reads a file cut short as far as it goes: what was cut is not there.
  UsePrinter(temp.file("truncated.ppd"));
  EXPECT_EQ(MediaText("Recycled"), "<null>");
  for (const char* name : {"binary.ppd", "empty.ppd", "fifo.ppd", "folder.ppd", "missing.ppd"}) {
    PPDCloseCurrent();
    UsePrinter(temp.file(name));
    EXPECT_EQ(PPDGetCurrent(), nullptr) << name;
  }
  if (geteuid() != 0) {
    UsePrinter(temp.file("unreadable.ppd"));
    EXPECT_EQ(PPDGetCurrent(), nullptr);
  }
  EXPECT_EQ(support::OpenPPDFile(nullptr), nullptr);
  EXPECT_EQ(support::OpenPPDFile(""), nullptr);
  // Over-long keywords and choice names are refused by libcups as a whole.
  UsePrinter(Fixture("LongKeyword.ppd"));
  EXPECT_EQ(PPDGetCurrent(), nullptr);
}

// A whole, valid PPD that arrives through something other than a regular file (a pipe whose
// writer has finished, named through /proc) is refused all the same: only regular files are
// read, so that no reader can be made to wait on, or stream from, a pipe or a device. The same
// bytes in a regular file open, so the refusal is the file's kind and not its content.
TEST_F(CurrentPPD, AValidPPDThroughAPipeIsRefused) {
  const std::string whole = supporttest::ReadFile(Fixture("Latin1.ppd"));
  ASSERT_FALSE(whole.empty());
  TempFolder temp;
  WriteFile(temp.file("regular.ppd"), whole);
  ppd_file_t* regular = support::OpenPPDFile(temp.file("regular.ppd").c_str());
  EXPECT_NE(regular, nullptr);
  if (regular) ppdClose(regular);

  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_LT(whole.size(), 16384u) << "the fixture must fit in the pipe's buffer";
  ASSERT_EQ(write(ends[1], whole.data(), whole.size()), static_cast<ssize_t>(whole.size()));
  close(ends[1]);
  const std::string path = "/proc/self/fd/" + std::to_string(ends[0]);
  ppd_file_t* piped = support::OpenPPDFile(path.c_str());
  EXPECT_EQ(piped, nullptr) << "a PPD read from a pipe";
  if (piped) ppdClose(piped);
  close(ends[0]);
}

// Each opening reads its own file alone: a short PPD opened after a long one has none of the
// long one's options, and threads opening different PPDs at once each get the one they named.
TEST_F(CurrentPPD, EachOpeningReadsItsOwnFileAlone) {
  auto head = [](const char* model) {
    return std::string("*PPD-Adobe: \"4.3\"\n*LanguageEncoding: ISOLatin1\n*ModelName: \"") + model + "\"\n*NickName: \"" +
           model + "\"\n";
  };
  std::string options;
  for (int i = 0; i < 200; ++i) {
    const std::string k = "SVTail" + std::to_string(i);
    options += "*OpenUI *" + k + "/Tail: PickOne\n*Default" + k + ": A\n*" + k + " A/A: \"\"\n*CloseUI: *" + k + "\n";
  }
  TempFolder temp;
  WriteFile(temp.file("long.ppd"), head("Long_") + options);
  WriteFile(temp.file("short.ppd"), head("Short"));
  struct Opened {
    std::string model;
    bool hasTail = false;
  };
  auto open = [&](const char* name) {
    Opened got;
    ppd_file_t* file = support::OpenPPDFile(temp.file(name).c_str());
    if (!file) return got;
    got.model = file->modelname ? file->modelname : "";
    got.hasTail = ppdFindOption(file, "SVTail199") != nullptr;
    ppdClose(file);
    return got;
  };
  for (const char* name : {"long.ppd", "short.ppd", "long.ppd", "short.ppd"}) {
    Opened got = open(name);
    const bool isLong = name[0] == 'l';
    EXPECT_EQ(got.model, isLong ? "Long_" : "Short") << name;
    EXPECT_EQ(got.hasTail, isLong) << name;
  }
  std::atomic<int> wrong{0};
  auto openMany = [&](bool longFirst) {
    for (int i = 0; i < 30; ++i) {
      const bool isLong = (i % 2 == 0) == longFirst;
      Opened got = open(isLong ? "long.ppd" : "short.ppd");
      if (got.model != (isLong ? "Long_" : "Short") || got.hasTail != isLong) ++wrong;
    }
  };
  std::thread other(openMany, true);
  openMany(false);
  other.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A gzip-compressed PPD opens as its plain content; one that is damaged or compressed twice
// gives no handle.
TEST_F(CurrentPPD, CompressedPPDsOpenAsTheirContent) {
  TempFolder temp;
  const std::string plain = supporttest::ReadFile(Fixture("Latin1.ppd"));
  const std::string packed = testgzip::Gzip(plain);
  const struct {
    const char* name;
    std::string bytes;
    bool opens;
  } files[] = {
      {"whole.ppd.gz", packed, true},
      {"cut.ppd.gz", packed.substr(0, packed.size() / 2), false},
      {"twice.ppd.gz", testgzip::Gzip(packed), false},
  };
  for (const auto& f : files) {
    PPDCloseCurrent();
    WriteFile(temp.file(f.name), f.bytes);
    UsePrinter(temp.file(f.name));
    EXPECT_EQ(PPDGetCurrent() != nullptr, f.opens) << f.name;
    if (f.opens) {
      EXPECT_EQ(MediaText("Recycled"), "Recyclé") << f.name;
    }
  }
}

// A small compressed file whose content passes the limit (40 MiB of choices in about 100 KB,
// which libcups alone would make a handle of some hundreds of MiB from) is refused while it is
// unpacked: the process's resident size stays well below the limit.
TEST_F(CurrentPPD, ACompressedPPDPastTheLimitIsRefusedWithinItsBound) {
  TempFolder temp;
  const std::string whole = supporttest::ReadFile(Fixture("UTF8.ppd"));
  const size_t choices = whole.find("*MediaType Standard/");
  ASSERT_NE(choices, std::string::npos);
  const std::string bomb = temp.file("bomb.ppd.gz");
  ASSERT_TRUE(testgzip::WriteGzipBomb(bomb, whole.substr(0, choices), "*MediaType Standard/Ordinaire: \"\"\n",
                                      40u << 20, whole.substr(choices)));
  EXPECT_LT(fs::file_size(bomb), 1u << 20);
  UsePrinter(bomb);
  testmemory::PeakGrowth growth = testmemory::MeasurePeakGrowth([] { return PPDGetCurrent() != nullptr; });
  ASSERT_TRUE(growth.ran);
  EXPECT_FALSE(growth.result);
  EXPECT_GE(growth.kib, 0);
  EXPECT_LT(growth.kib, static_cast<long long>(PlatformBase::kPPDMaxBytes / 1024 / 4)) << "KiB above the start";
}

// Linux paths are longer than 1024 bytes.
TEST_F(CurrentPPD, OpensThroughALongPath) {
  TempFolder temp;
  std::string folder = temp.path();
  while (folder.size() < 2500) {
    folder += "/" + std::string(200, 'd');
    ASSERT_TRUE(fs::create_directory(folder));
  }
  std::string path = folder + "/Latin1.ppd";
  fs::copy_file(Fixture("Latin1.ppd"), path);
  UsePrinter(path);
  EXPECT_NE(PPDGetCurrent(), nullptr);
}

TEST_F(CurrentPPD, MediaLimitsAsThePPDGivesThem) {
  struct Row {
    const char* file;  // NULL: no printer
    float limits[4];
  };
  const Row rows[] = {{nullptr, {432, 432, 864, 864}},
                      {"Latin1.ppd", {216, 360, 864, 1296}},
                      {"UTF8.ppd", {0, 0, 0, 0}}};  // no custom sizes: zeros, as they stand
  for (const Row& row : rows) {
    PPDCloseCurrent();
    if (row.file) UsePrinter(Fixture(row.file));
    float got[4] = {-1, -1, -1, -1};
    GetMediaLimits(&got[0], &got[1], &got[2], &got[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got[i], row.limits[i]) << (row.file ? row.file : "no printer") << " " << i;
  }
  GetMediaLimits(nullptr, nullptr, nullptr, nullptr);
}

// The sibling features PDE's plug-in localizes the handle once per opening on 10.5 and later.
class LocalizingHook : public CurrentPPD {
 protected:
  static CFRef<CFBundleRef> Bundle(const std::string& path) {
    CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(path.data()),
                                                                static_cast<CFIndex>(path.size()), true));
    return CFRef<CFBundleRef>(CFBundleCreate(nullptr, url.get()));
  }
  int Calls() {
    using Count = int (*)();
    auto count = reinterpret_cast<Count>(CFBundleGetFunctionPointerForName(plugIn_.get(), CFSTR("PimCupsTestCallCount")));
    return count ? count() : -1;
  }
  void SetUp() override {
    CurrentPPD::SetUp();
    plugIn_ = Bundle(std::string(SUPPORT_TEST_LOCALIZER_BUNDLE) + "/Contents/Resources/PimCups.plugin");
    ASSERT_TRUE(plugIn_);
    UsePrinter(Fixture("Latin1.ppd"));
  }
  CFRef<CFBundleRef> plugIn_;
};

TEST_F(LocalizingHook, RewritesTheTextsOnceAnOpeningFrom105On) {
  CFRef<CFBundleRef> features = Bundle(SUPPORT_TEST_LOCALIZER_BUNDLE);
  ASSERT_TRUE(features);
  struct Row {
    SInt32 minor, bugFix;
    int calls;
    const char* standard;
  };
  const Row rows[] = {{5, 0, 1, "Normalpapier"}, {6, 8, 1, "Normalpapier"}, {4, 11, 0, "Ordinaire"}};
  for (const Row& row : rows) {
    PPDCloseCurrent();
    TBSetSystemVersion(10, row.minor, row.bugFix);
    support::ResetSystemVersionAnswers();
    int before = Calls();
    ASSERT_NE(PPDGetCurrent(), nullptr);
    ASSERT_NE(PPDGetCurrent(), nullptr);
    EXPECT_EQ(Calls() - before, row.calls) << "10." << row.minor;
    EXPECT_EQ(MediaText("Standard"), row.standard) << "10." << row.minor;
    EXPECT_EQ(MediaText("Recycled"), row.calls ? "Umweltpapier" : "Recyclé");
  }
  // The menus show the rewritten texts.
  PPDCloseCurrent();
  TBSetSystemVersion(10, 5, 8);
  support::ResetSystemVersionAnswers();
  MenuRef menu = nullptr;
  ASSERT_EQ(CreateNewMenu(1, 0, &menu), noErr);
  ::testing::internal::CaptureStderr();
  PPDPopulateMenuWithChoices(menu, PPDGetCurrent(), CFSTR("MediaType"), 0, false);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Items(menu), (std::vector<Item>{{"Normalpapier", 1}, {"Umweltpapier", 10}, {"Karton überstark", 12}}));
  ReleaseMenu(menu);
}

TEST_F(LocalizingHook, WithoutTheFeaturesBundleThePPDIsUsedAsRead) {
  ASSERT_EQ(CFBundleGetBundleWithIdentifier(CFSTR(kPPDLocalizerBundleIdentifier)), nullptr);
  int before = Calls();
  ASSERT_NE(PPDGetCurrent(), nullptr);
  EXPECT_EQ(Calls(), before);
  EXPECT_EQ(MediaText("Standard"), "Ordinaire");
}

// A small pane of popups filled from the sample PPD, written as a PNG to look at.
TEST(PPDRender, PopupsFromTheSamplePPD) {
  OpenedPPD ppd(DataPath("../../../examples/KP240MNC.ppd"));
  ASSERT_NE(ppd.file, nullptr);
  ScopedWindow scoped(Rect{60, 60, 250, 420});
  WindowRef window = scoped.window;
  ASSERT_NE(window, nullptr);
  struct Row {
    const char* label;
    const char* keyword;
    SInt32 value;
    const char* shown;
  };
  const Row rows[] = {{"Page Size:", "PageSize", 4, "A4"},
                      {"Paper Source:", "InputSlot", 100, "Bypass Tray"},
                      {"Paper Type:", "MediaType", 12, "Card Stock"},
                      {"Two-Sided:", "Duplex", 2, "Long-Edge Binding"},
                      {"Lighten or Darken:", "SVImageQuality", 1, "Slightly Darker"}};
  SInt16 top = 15;
  ::testing::internal::CaptureStderr();
  for (const Row& row : rows) {
    Rect labelBounds{top, 10, static_cast<SInt16>(top + 20), 130};
    ControlRef label = nullptr;
    ASSERT_EQ(CreateStaticTextControl(window, &labelBounds, S(row.label).get(), nullptr, &label), noErr);
    Rect popupBounds{static_cast<SInt16>(top - 2), 135, static_cast<SInt16>(top + 20), 345};
    ControlRef popup = nullptr;
    ASSERT_EQ(CreatePopupButtonControl(window, &popupBounds, nullptr, 1, false, 0, 0, 0, &popup), noErr);
    EXPECT_GT(PPDPopulatePopupWithChoices(popup, ppd.file, S(row.keyword).get(), true), 0) << row.keyword;
    EXPECT_TRUE(SetPopupButtonToTicketValue(popup, row.value)) << row.keyword;
    MenuRef menu = GetControlPopupMenuHandle(popup);
    CFStringRef text = nullptr;
    CopyMenuItemTextAsCFString(menu, static_cast<MenuItemIndex>(GetControl32BitValue(popup)), &text);
    CFRef<CFStringRef> owned(text);
    EXPECT_EQ(Str(text), row.shown);
    top = static_cast<SInt16>(top + 34);
  }
  ::testing::internal::GetCapturedStderr();
  std::string path = (fs::current_path() / "ppd-popups.png").string();
  ASSERT_EQ(TBWriteWindowPNG(window, path.c_str()), noErr);
  EXPECT_GT(fs::file_size(path), 1000u);
}

}  // namespace

#pragma GCC diagnostic pop
