// Setting maps: lookups with installed-feature conditions, filling popups from a map and from
// the input-history file, and selection by ticket value.
#include "common/MemoryLimit.h"
#include "support/SupportTestSupport.h"

#include <Support/InstalledFeatures.h>
#include <Support/SettingMaps.h>

#include <Toolbox/Toolbox.h>

#include <gtest/gtest.h>

#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using supporttest::DataPath;
using supporttest::FourCC;
using supporttest::S;
using supporttest::Str;

namespace {

// The all-null row ends the table. The first column is the name that a setting map's condition
// refers to; the second and third give the PPD option and the choice it must have for the feature
// to count as installed.
const InstalledFeatureMap kFeatures[] = {
    {CFSTR("Tray3"), CFSTR("EXOptionalTray3"), CFSTR("True"), nullptr, 3},
    {CFSTR("Disk"), CFSTR("EXDisk"), CFSTR("True"), nullptr, 20},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

// With Installable.ppd loaded: Tray3 is installed, Disk is not.
const SettingMap kMap[] = {
    {CFSTR("Plain"), 1, FourCC("plai"), nullptr, false},
    {CFSTR("Tray3"), 5, 0, CFSTR("Tray3"), true},
    {CFSTR("NoTray3"), 5, 0, CFSTR("Tray3"), false},           // hidden
    {CFSTR("Heavy"), kPrinterDefaultTicketValue, 0, nullptr, false},
    {CFSTR("Stapler"), 7, 0, CFSTR("Disk"), true},             // hidden
    {CFSTR("Booklet"), 8, FourCC("book"), nullptr, false},
    {CFSTR("NoSuchKey"), 1, 0, nullptr, false},                // same value as the first
    {nullptr, 0, 0, nullptr, false},
};
// Nothing but the end marker. This is not the same as a null map: filling from it succeeds, clears
// the popup and leaves its address in the menu, while a null map is turned away.
const SettingMap kEmptyMap[] = {{nullptr, 0, 0, nullptr, false}};

// Gives each test a popup in a window, the string bundle and the features of Installable.ppd. The
// lookups take no feature argument, so the loaded options are state shared by the whole process,
// and the fixture has to set them up and clear them around each test.
class SettingMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options left loaded by an earlier test would otherwise decide which map entries apply here.
    UnloadInstallableOptions();
    ppd_ = ppdOpenFile(DataPath("Installable.ppd").c_str());
    ASSERT_NE(ppd_, nullptr);
    ASSERT_TRUE(LoadInstallableOptions(ppd_, kFeatures));
    bundle_ = supporttest::MapsBundle();
    ASSERT_TRUE(bundle_);
    Rect bounds{0, 0, 200, 300};
    ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window_), noErr);
    Rect r{10, 10, 30, 200};
    ASSERT_EQ(CreatePopupButtonControl(window_, &r, nullptr, 1, false, 0, 0, 0, &popup_), noErr);
    ASSERT_FALSE(temp_.path().empty());
  }
  // Runs even when an assertion stopped SetUp halfway, hence the null checks. Disposing of the
  // window also disposes of the popup in it. The options are unloaded before the PPD file they
  // were read from is closed.
  void TearDown() override {
    if (window_) DisposeWindow(window_);
    UnloadInstallableOptions();
    if (ppd_) ppdClose(ppd_);
  }
  // The menu stays the popup's property, so callers must not release it.
  MenuRef Menu() { return GetControlPopupMenuHandle(popup_); }
  // Menu items are numbered from 1, and the texts come back in menu order. Hidden map entries have
  // no item, so they leave no gap here.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (UInt16 i = 1; i <= CountMenuItems(Menu()); ++i) {
      CFStringRef text = nullptr;
      CopyMenuItemTextAsCFString(Menu(), i, &text);
      texts.push_back(Str(text));
      // The copied text belongs to the caller. CFRelease does not accept null, so a failed copy
      // has to be passed over.
      if (text) CFRelease(text);
    }
    return texts;
  }
  // Item 0 addresses the menu itself, where a fill stores the map's address; items from 1 up hold
  // ticket values.
  URefCon RefCon(MenuItemIndex item) {
    // A starting value that no test expects, so a call that writes nothing cannot pass for a
    // stored 0.
    URefCon refCon = 12345;
    EXPECT_EQ(GetMenuItemRefCon(Menu(), item, &refCon), noErr);
    return refCon;
  }
  // Writes the input-history file into a Preferences folder of its own.
  void WriteHistory(const std::string& bytes) { supporttest::WriteFile(temp_.file(kInputHistoryFileName), bytes); }

  // Null until SetUp gets this far, which is what TearDown checks. The same goes for the window.
  ppd_file_t* ppd_ = nullptr;
  CFRef<CFBundleRef> bundle_;
  WindowRef window_ = nullptr;
  ControlRef popup_ = nullptr;
  supporttest::TempFolder temp_;
  // Must stay below temp_: members are initialized in the order of declaration, and this one reads
  // the folder's path. It is also destroyed first, so the variable stops naming the folder before
  // the folder object goes.
  supporttest::ScopedVariable config_{"XDG_CONFIG_HOME", temp_.path().c_str()};
};

// A lookup takes the first entry that has the value and whose condition holds. For value 5 that
// means choosing between entries 2 and 3, which differ only in whether Tray3 must be installed or
// missing.
TEST_F(SettingMaps, LookupsFollowTheFeatureConditions) {
  struct Case {
    SInt32 value;
    const char* key;  // nullptr: none
    SInt32 position;
  };
  // Positions start at 1 and -1 means no match. The last row asks for 0, which is also the value
  // in the end marker, so it checks that the marker is never taken for an entry.
  const Case cases[] = {
      {1, "Plain", 1},
      {5, "Tray3", 2},  // the installed variant; its twin for the missing tray is passed over
      {kPrinterDefaultTicketValue, "Heavy", 4},
      {7, nullptr, -1},  // only entry is hidden
      {8, "Booklet", 6},
      {99, nullptr, -1},
      {0, nullptr, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CFStringRef key = LocalizedKeyForTicketValue(kMap, c.value);
    // A null key is replaced by a marker text on both sides, because neither Str nor the string
    // comparison should be handed a null here.
    EXPECT_EQ(key ? Str(key) : std::string("<none>"), c.key ? c.key : "<none>");
    EXPECT_EQ(TicketToUI(kMap, c.value), c.position);
  }
  // With the tray missing the other variant applies, at its own map position.
  UnloadInstallableOptions();
  // The same PPD file serves for the missing tray: the table now demands the choice False, which
  // the file does not have, so the feature counts as not installed.
  const InstalledFeatureMap noTray[] = {{CFSTR("Tray3"), CFSTR("EXOptionalTray3"), CFSTR("False"), nullptr, 3},
                                        {nullptr, nullptr, nullptr, nullptr, 0}};
  ASSERT_TRUE(LoadInstallableOptions(ppd_, noTray));
  EXPECT_EQ(Str(LocalizedKeyForTicketValue(kMap, 5)), "NoTray3");
  EXPECT_EQ(TicketToUI(kMap, 5), 3);

  // A null map and an empty one both answer as if the value were not in the map.
  EXPECT_EQ(LocalizedKeyForTicketValue(nullptr, 1), nullptr);
  EXPECT_EQ(TicketToUI(nullptr, 1), -1);
  EXPECT_EQ(TicketToUI(kEmptyMap, 1), -1);
}

// Positions are places in the map, not in the menu, and feature conditions play no part. That
// makes position 3 give 5 and position 5 give 7, although both entries are hidden.
TEST_F(SettingMaps, PositionsCountHiddenEntries) {
  EXPECT_EQ(CountMaps(kMap), 7);
  EXPECT_EQ(CountMaps(kEmptyMap), 0);
  EXPECT_EQ(CountMaps(nullptr), 0);
  struct Case {
    SInt32 position;
    SInt32 value;
  };
  // The way back is not unique: position 7 gives value 1, but value 1 leads to position 1. The
  // second row holds positions outside 1 to 7, which give 0. The two extremes would expose an
  // overflow in index arithmetic; the lowest is written as a subtraction because 2147483648 does
  // not fit an int.
  const Case cases[] = {{1, 1}, {3, 5}, {4, kPrinterDefaultTicketValue}, {5, 7}, {7, 1},
                        {0, 0}, {-1, 0}, {8, 0}, {-2147483647 - 1, 0}, {2147483647, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(UIToTicket(kMap, c.position), c.value);
  }
  EXPECT_EQ(UIToTicket(kEmptyMap, 1), 0);
  EXPECT_EQ(UIToTicket(nullptr, 1), 0);
}

// The entry behind the end marker is bait: finding a key for 9 would mean that the search ran past
// the end. Value 2 occurs twice, and the earlier entry must win.
TEST_F(SettingMaps, PaperSizeLookupStopsAtTheFirstMatchOrTheEnd) {
  const PaperSizeSettingMap sizes[] = {
      {CFSTR("A4"), 1, 595, 842, 12, 12, 0},
      {CFSTR("Letter"), 2, 612, 792, 12, 12, 0},
      {CFSTR("LetterAgain"), 2, 612, 792, 0, 0, 0},
      {CFSTR("Custom"), kPrinterDefaultTicketValue, 0, 0, 0, 0, 1},
      {nullptr, 0, 0, 0, 0, 0, 0},
      {CFSTR("BeyondTheEnd"), 9, 0, 0, 0, 0, 0},
  };
  struct Case {
    SInt32 value;
    const char* key;
  };
  const Case cases[] = {{1, "A4"}, {2, "Letter"}, {kPrinterDefaultTicketValue, "Custom"}, {9, nullptr}, {0, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CFStringRef key = LocalizedKeyForPaperSizeTicketValue(sizes, c.value);
    EXPECT_EQ(key ? Str(key) : std::string("<none>"), c.key ? c.key : "<none>");
  }
  EXPECT_EQ(LocalizedKeyForPaperSizeTicketValue(nullptr, 1), nullptr);
}

TEST_F(SettingMaps, PopupShowsTheApplicableEntriesAndCountsThemAll) {
  // The answer counts all 7 entries, while the menu gets only 5 items because NoTray3 and Stapler
  // are hidden. Code that needs the number of items must ask the menu.
  EXPECT_EQ(PopulatePopupButtonFromMap(bundle_.get(), popup_, kMap, kNoJobContext, 0), 7);
  EXPECT_EQ(GetControl32BitMaximum(popup_), 7);
  // Texts are looked up in the bundle by the entry's key, except for the entry with the printer's
  // default value: Heavy appears as "Printer's Default" and not as "Heavy Paper". A key that the
  // bundle lacks still gets an item, with the not-found text.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Plain Paper", "Tray 3", "Printer's Default", "Booklet Finisher",
                                               "STRING NOT FOUND"}));
  // The menu keeps the address of the map, not a copy, in the slot of item 0.
  EXPECT_EQ(RefCon(0), reinterpret_cast<URefCon>(kMap));
  // A last argument of 0 leaves each item the command of its own map entry. The list follows the
  // shown items, so the command of Booklet, entry 6 of the map, is expected at item 4.
  const MenuCommand commands[] = {FourCC("plai"), 0, 0, FourCC("book"), 0};
  for (MenuItemIndex i = 1; i <= 5; ++i) {
    // Starts at 1, which is not expected anywhere, so that an expected 0 must really have been
    // read.
    MenuCommand command = 1;
    GetMenuItemCommandID(Menu(), i, &command);
    EXPECT_EQ(command, commands[i - 1]) << i;
  }
  // One command for every item; the second fill leaves only its own items.
  EXPECT_EQ(PopulatePopupButtonFromMap(bundle_.get(), popup_, kMap, kNoJobContext, FourCC("ALL ")), 7);
  EXPECT_EQ(CountMenuItems(Menu()), 5);
  for (MenuItemIndex i = 1; i <= 5; ++i) {
    MenuCommand command = 1;
    GetMenuItemCommandID(Menu(), i, &command);
    EXPECT_EQ(command, (FourCC("ALL "))) << i;
  }

  // Filling from an empty map is a real fill: the old items go, the maximum drops to 0 and the
  // stored map address changes.
  EXPECT_EQ(PopulatePopupButtonFromMap(bundle_.get(), popup_, kEmptyMap, kNoJobContext, 0), 0);
  EXPECT_EQ(CountMenuItems(Menu()), 0);
  EXPECT_EQ(GetControl32BitMaximum(popup_), 0);
  EXPECT_EQ(RefCon(0), reinterpret_cast<URefCon>(kEmptyMap));

  // A missing popup, map or menu is answered with 0, the same as an empty map.
  EXPECT_EQ(PopulatePopupButtonFromMap(bundle_.get(), nullptr, kMap, kNoJobContext, 0), 0);
  EXPECT_EQ(PopulatePopupButtonFromMap(bundle_.get(), popup_, nullptr, kNoJobContext, 0), 0);
  EXPECT_EQ(PopulateMenuFromMap(bundle_.get(), nullptr, kMap, kNoJobContext, 0), 0);
}

TEST_F(SettingMaps, PrinterDefaultTextFollowsTheJobContext) {
  // The key is Plain on purpose: the text must come from the ticket value and the job context, not
  // from the key.
  const SettingMap map[] = {{CFSTR("Plain"), kPrinterDefaultTicketValue, 0, nullptr, false}, {nullptr, 0, 0, nullptr, false}};
  struct Case {
    JobContext context;
    const char* text;
  };
  // The row with -5 shows that a context other than kInJobContext can also give the job text.
  const Case cases[] = {{kNoJobContext, "Printer's Default"}, {kInJobContext, "Use Job Setting"}, {-5, "Use Job Setting"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    ASSERT_EQ(PopulatePopupButtonFromMap(bundle_.get(), popup_, map, c.context, 0), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
  }
  // Without a bundle every text is the not-found text.
  ASSERT_EQ(PopulatePopupButtonFromMap(nullptr, popup_, map, kNoJobContext, 0), 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"STRING NOT FOUND"});
}

// Selection compares the ticket value with the reference value of each item, so it works with menu
// items and not with map positions. Value 8 is entry 6 of the map but item 4 of the menu.
TEST_F(SettingMaps, PopupSelectionGoesByReferenceValue) {
  PopulatePopupButtonFromMap(bundle_.get(), popup_, kMap, kNoJobContext, 0);
  struct Case {
    SInt32 value;
    bool found;
    SInt32 item;  // the popup's value afterwards
  };
  // The order of the rows matters. The two values that are not found must leave item 1 selected,
  // which the row before them chose.
  const Case cases[] = {
      {kPrinterDefaultTicketValue, true, 3},  // the most negative value survives the 64-bit slot
      {8, true, 4},
      {1, true, 1},   // two items carry 1: the first is chosen
      {7, false, 1},  // hidden entry: no item; the selection stays
      {0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(SetPopupButtonToTicketValue(popup_, c.value), c.found);
    EXPECT_EQ(GetControl32BitValue(popup_), c.item);
    // After a failed selection the popup still reads as the earlier choice, 1, so comparing it
    // with the value asked for would be wrong.
    if (c.found) {
      EXPECT_EQ(GetPopupButtonTicketValue(popup_), c.value);
    }
  }
  EXPECT_FALSE(SetPopupButtonToTicketValue(nullptr, 1));
  EXPECT_EQ(GetPopupButtonTicketValue(nullptr), 0);
}

// With no item selected the control's value is 0, and item 0 holds the map's address. Reading that
// slot as if it were an ordinary item would return part of a pointer as a ticket value.
TEST_F(SettingMaps, NoSelectedItemReadsAsZeroNotTheMapAddress) {
  PopulatePopupButtonFromMap(bundle_.get(), popup_, kMap, kNoJobContext, 0);
  // The minimum has to be lowered first, because a control keeps its value within its limits and
  // would not accept 0 otherwise.
  SetControl32BitMinimum(popup_, 0);
  SetControl32BitValue(popup_, 0);
  ASSERT_EQ(GetControl32BitValue(popup_), 0);
  EXPECT_EQ(GetPopupButtonTicketValue(popup_), 0);
  // A menu emptied behind the popup's back.
  SetControl32BitValue(popup_, 4);
  // Item 4 was selected while it still existed; the items are then removed from the menu directly
  // and not through a fill, so the selection no longer names an item.
  DeleteMenuItems(Menu(), 1, CountMenuItems(Menu()));
  EXPECT_EQ(GetPopupButtonTicketValue(popup_), 0);
}

// The map's items are laid out as usual and the names from the file go in as one run below
// afterItem, with 0 meaning the top of the menu.
TEST_F(SettingMaps, HistoryItemsGoBelowTheGivenItem) {
  WriteHistory(
      "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Names</key>"
      "<array><string>Ann</string><string>Bea</string><string>Cy</string></array></dict></plist>");
  const SettingMap map[] = {{CFSTR("Plain"), 1, 0, nullptr, false},
                            {CFSTR("Heavy"), 2, 0, nullptr, false},
                            {CFSTR("Booklet"), 3, 0, nullptr, false},
                            {nullptr, 0, 0, nullptr, false}};
  struct Case {
    SInt32 afterItem;
    std::vector<std::string> texts;
  };
  // Only the low 16 bits of the position count: 65537 becomes 1, so the run starts below the first
  // item. -1 becomes 65535, where simply adding 1 for the next name would give 0 and send it to
  // the top.
  const Case cases[] = {
      {0, {"Ann", "Bea", "Cy", "Plain Paper", "Heavy Paper", "Booklet Finisher"}},
      {2, {"Plain Paper", "Heavy Paper", "Ann", "Bea", "Cy", "Booklet Finisher"}},
      {3, {"Plain Paper", "Heavy Paper", "Booklet Finisher", "Ann", "Bea", "Cy"}},
      {99, {"Plain Paper", "Heavy Paper", "Booklet Finisher", "Ann", "Bea", "Cy"}},
      // The position is a 16-bit item index: a negative one is far past the end, and the
      // whole run stays there in order (the index does not wrap to the top halfway).
      {-4, {"Plain Paper", "Heavy Paper", "Booklet Finisher", "Ann", "Bea", "Cy"}},
      {-1, {"Plain Paper", "Heavy Paper", "Booklet Finisher", "Ann", "Bea", "Cy"}},
      {65536 + 1, {"Plain Paper", "Ann", "Bea", "Cy", "Heavy Paper", "Booklet Finisher"}},
      {65535, {"Plain Paper", "Heavy Paper", "Booklet Finisher", "Ann", "Bea", "Cy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.afterItem);
    // Three map entries and three names make 6, whatever the position.
    EXPECT_EQ(PopulatePopupButtonFromMapAndHistory(bundle_.get(), popup_, map, kNoJobContext, CFSTR("Names"), c.afterItem,
                                                   FourCC("hist"), FourCC("map ")),
              6);
    EXPECT_EQ(GetControl32BitMaximum(popup_), 6);
    EXPECT_EQ(Texts(), c.texts);
  }
  // From the last case: history items carry the history command and reference value 0.
  MenuCommand command = 0;
  GetMenuItemCommandID(Menu(), 4, &command);
  EXPECT_EQ(command, (FourCC("hist")));
  GetMenuItemCommandID(Menu(), 1, &command);
  EXPECT_EQ(command, (FourCC("map ")));
  // History items have no ticket value of their own, so they all carry 0. Asking for value 0
  // therefore selects the first of them, here item 4, and a map entry with value 0 could not be
  // told apart from them.
  EXPECT_EQ(RefCon(4), 0u);
  EXPECT_TRUE(SetPopupButtonToTicketValue(popup_, 0));
  EXPECT_EQ(GetControl32BitValue(popup_), 4);
  EXPECT_EQ(GetPopupButtonTicketValue(popup_), 0);
  EXPECT_EQ(RefCon(0), reinterpret_cast<URefCon>(map));
}

TEST_F(SettingMaps, HistoryFileContentsThatAreNotTheFormatAddNothingOrAreSkipped) {
  const SettingMap map[] = {{CFSTR("Plain"), 1, 0, nullptr, false}, {nullptr, 0, 0, nullptr, false}};
  // 300 names are more than 8 bits can count, so a narrower index or count would show in the
  // totals below.
  std::string manyNames;
  for (int i = 0; i < 300; ++i) manyNames += "<string>n" + std::to_string(i) + "</string>";
  struct Case {
    const char* what;
    std::string file;  // empty: no file
    const char* key;
    std::vector<std::string> texts;
  };
  const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
  const std::string tail = "</dict></plist>";
  // In an array only the strings are taken, in their order, and other entries are skipped. The
  // garbage needs an explicit length because it starts with a zero byte, and the accented name is
  // split into two literals so that its final a is not read as another hex digit.
  const std::vector<Case> cases = {
      {"no file", "", "Names", {"Plain Paper"}},
      {"no key", head + "<key>Other</key><array><string>x</string></array>" + tail, "Names", {"Plain Paper"}},
      {"no history key", head + "<key>Names</key><array><string>x</string></array>" + tail, nullptr, {"Plain Paper"}},
      {"not an array", head + "<key>Names</key><string>Ann</string>" + tail, "Names", {"Plain Paper"}},
      {"a dictionary", head + "<key>Names</key><dict><key>a</key><string>Ann</string></dict>" + tail, "Names", {"Plain Paper"}},
      {"mixed entries", head + "<key>Names</key><array><integer>4</integer><string>Ann</string><array/>" +
                            "<true/><string>Bea</string></array>" + tail,
       "Names", {"Ann", "Bea", "Plain Paper"}},
      {"root is an array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>Ann</string></array></plist>", "Names",
       {"Plain Paper"}},
      {"malformed", supporttest::ReadFile(DataPath("history-malformed.plist")), "Names", {"Plain Paper"}},
      {"binary", supporttest::ReadFile(DataPath("history.bplist")), "Names", {"Ann", "B\xc3\xa9" "a", "Cy", "Plain Paper"}},
      {"garbage", std::string("\0\x01\xff\xfe", 4), "Names", {"Plain Paper"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file of the previous case, so that the case without a file does not find an old
    // one.
    std::filesystem::remove(temp_.file(kInputHistoryFileName));
    if (!c.file.empty()) WriteHistory(c.file);
    // A null key stays null and is passed on as such; the reference is held until the fill is
    // done.
    CFRef<CFStringRef> key(c.key ? S(c.key) : CFRef<CFStringRef>());
    UInt16 expected = static_cast<UInt16>(c.texts.size());
    EXPECT_EQ(PopulatePopupButtonFromMapAndHistory(bundle_.get(), popup_, map, kNoJobContext, key.get(), 0, 0, 0), expected);
    EXPECT_EQ(Texts(), c.texts);
  }

  // Many entries: all of them, as far as the 16-bit item index and count reach.
  WriteHistory(head + "<key>Names</key><array>" + manyNames + "</array>" + tail);
  // The 300 names and the one map entry. The names start at the top, so the map's item is the last
  // one.
  EXPECT_EQ(PopulatePopupButtonFromMapAndHistory(bundle_.get(), popup_, map, kNoJobContext, CFSTR("Names"), 0, 0, 0), 301);
  std::vector<std::string> texts = Texts();
  ASSERT_EQ(texts.size(), 301u);
  EXPECT_EQ(texts.front(), "n0");
  EXPECT_EQ(texts[299], "n299");
  EXPECT_EQ(texts.back(), "Plain Paper");
}

// A 600-byte binary history file whose "Names" entry shares sub-trees that would expand to 2^90
// nodes: no history items, in a child that may use no more than 64 MiB.
TEST_F(SettingMaps, AHistoryOfSharedSubtreesAddsNothingInLittleMemory) {
  const SettingMap map[] = {{CFSTR("Plain"), 1, 0, nullptr, false}, {nullptr, 0, 0, nullptr, false}};
  WriteHistory(supporttest::ReadFile(DataPath("shared-subtrees.bplist")));
  // The lambda gives its verdict as a bool because it runs in the child, where a failed
  // expectation would not be recorded in this process. An answer of 1 means that only the map
  // entry was counted.
  testmemory::Outcome outcome = testmemory::WithinMemory(64u << 20, [&] {
    return PopulatePopupButtonFromMapAndHistory(bundle_.get(), popup_, map, kNoJobContext, CFSTR("Names"), 0, 0, 0) == 1 &&
           Texts() == std::vector<std::string>{"Plain Paper"};
  });
  EXPECT_TRUE(outcome.passed) << outcome.what;
}

// The count of map entries (hidden ones too) and history items is a 16-bit value: history
// fills only the room that the map leaves below 65535, so the count never wraps and matches
// the popup's maximum.
TEST_F(SettingMaps, HistoryFillsOnlyTheRoomTheMapLeavesInTheCount) {
  // Eight names are more than either case has room for, so what limits the run is the count and
  // not the file.
  WriteHistory("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Names</key><array>"
               "<string>h0</string><string>h1</string><string>h2</string><string>h3</string><string>h4</string>"
               "<string>h5</string><string>h6</string><string>h7</string></array></dict></plist>");
  struct Case {
    size_t hidden;          // map entries whose feature is missing: counted, never shown
    UInt16 count;           // the fill's answer and the popup's maximum
    size_t historyShown;    // history items in the menu
  };
  // In the first case 1 + 65530 entries make 65531, which leaves 65535 - 65531 = 4 places, taken
  // by h0 to h3. In the second, 1 + 65534 is already 65535.
  const Case cases[] = {
      {65530, 65535, 4},  // one shown entry and 65530 hidden ones leave room for 4
      {65534, 65535, 0},  // no room left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hidden);
    // Each of these needs the Disk feature, which the fixture's PPD does not have, so they add to
    // the count without making the menu any longer.
    std::vector<SettingMap> map(c.hidden, SettingMap{CFSTR("Stapler"), 7, 0, CFSTR("Disk"), true});
    map.insert(map.begin(), SettingMap{CFSTR("Plain"), 1, 0, nullptr, false});
    // A map has no length of its own; the fill finds the end by this null entry.
    map.push_back(SettingMap{nullptr, 0, 0, nullptr, false});
    EXPECT_EQ(PopulatePopupButtonFromMapAndHistory(bundle_.get(), popup_, map.data(), kNoJobContext, CFSTR("Names"), 1, 0,
                                                   0),
              c.count);
    EXPECT_EQ(GetControl32BitMaximum(popup_), c.count);
    std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 1 + c.historyShown);
    EXPECT_EQ(texts.front(), "Plain Paper");
    // Guards the subtraction too: with no history shown, the unsigned 0 - 1 would wrap around.
    if (c.historyShown) {
      EXPECT_EQ(texts.back(), "h" + std::to_string(c.historyShown - 1));
    }
  }
}

}  // namespace
