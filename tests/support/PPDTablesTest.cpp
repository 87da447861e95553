// The PPD keyword and choice tables, read through the lookups both ways.
#include <Support/PPDAccess.h>
#include <Support/PPDTables.h>
#include <Support/SettingMaps.h>

#include "SupportTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using supporttest::S;
using supporttest::Str;

// Pins down the PPD tables in two ways: by walking the arrays directly, and by calling the lookups
// that turn a choice name into a ticket value and back. The tables are plain arrays closed by an
// entry with a null name, so the walks here stop at that null rather than at a stored length.
// Expected rows are written out by hand for order, lengths and special cases, and a round trip
// over the live tables then covers the entries the rows leave out. Where a name or a value occurs
// twice in a map, the first entry decides the result in both directions.
size_t entries(const PPDChoiceEntry* map) {
  size_t n = 0;
  while (map[n].choice) ++n;
  // The terminator carries 0 as its value too.
  EXPECT_EQ(map[n].ticketValue, 0);
  return n;
}

// Every keyword in order, with its map and the map's length: a missing, moved or
// misattributed entry shows here.
TEST(PPDTables, MainKeywordMapListsEveryKeywordInOrder) {
  struct Row {
    const char* keyword;
    const PPDChoiceEntry* map;
    size_t length;
  };
  // Four keywords share InputSlotMap and two share MediaTypeMap, so a change to either map alters
  // the choices of each keyword listed with it.
  const Row rows[] = {
      {"JCLBanner", BannerPageMap, 2},         {"SRVGrayline", SRVGrayLineMap, 4},
      {"Jog", RequestOffsetMap, 2},            {"JCLTrueGrayGraphics", JCLTrueGrayGraphicsMap, 2},
      {"JCLTrueGrayImages", JCLTrueGrayImagesMap, 2}, {"SVImageQuality", LightenDarkenMap, 11},
      {"MediaColor", MediaColorMap, 22},       {"MediaType", MediaTypeMap, 48},
      {"Duplex", PPDDuplexMap, 3},             {"JCLPrintQuality", JCLPrintQualityMap, 6},
      {"JCLRGBColorSpace", SVRGBColorSpaceMap, 4}, {"JCLCMYKColorSpace", SVCMYKColorSpaceMap, 5},
      {"JCLColorCorrection", JCLColorCorrectionMap, 6}, {"PageSize", PageSizeMap, 57},
      {"OutputBin", OutputBinMap, 22},         {"SVFold", SVFoldMap, 6},
      {"SVPunch", SVPunchMap, 5},              {"StapleLocation", SVStapleMap, 4},
      {"SVEconomode", DraftModeMap, 2},        {"SVOutputOption", PPDOutputOptionMap, 2},
      {"Resolution", PPDResolutionMap, 7},     {"SVColorMode", ColorModeMap, 2},
      {"InputSlot", InputSlotMap, 8},          {"SVFeedEdge", FeedEdgeMap, 2},
      {"SVFrontCoverSheet", InputSlotMap, 8},  {"SVBackCoverSheet", InputSlotMap, 8},
      {"SVSlipSheetPrint", SlipSheetMap, 3},   {"SVSlipSheetSource", InputSlotMap, 8},
      {"SVSlipSheetType", MediaTypeMap, 48},
  };
  // Declared outside the loop because the checks after it need the index where the walk stopped.
  size_t i = 0;
  for (; MainKeywordMap[i].keyword; ++i) {
    // Stops the test before rows[i] would read past the end when the table has grown. A table that
    // is too short passes here and is caught by the count after the loop.
    ASSERT_LT(i, std::size(rows)) << "extra keyword " << MainKeywordMap[i].keyword;
    EXPECT_STREQ(MainKeywordMap[i].keyword, rows[i].keyword) << i;
    // Compares addresses, not contents: a separate copy of the right map would fail.
    EXPECT_EQ(MainKeywordMap[i].choices, rows[i].map) << rows[i].keyword;
    EXPECT_EQ(entries(MainKeywordMap[i].choices), rows[i].length) << rows[i].keyword;
  }
  EXPECT_EQ(i, std::size(rows));
  EXPECT_EQ(MainKeywordMap[i].choices, nullptr);
  // The map that no keyword reaches.
  EXPECT_EQ(entries(GlossLevelMap), 2u);
  EXPECT_STREQ(GlossLevelMap[1].choice, "Enhanced");
  EXPECT_EQ(GlossLevelMap[1].ticketValue, 2);
}

// Choice name to ticket value, including duplicates, odd values, shared maps and misses.
TEST(PPDTables, ChoiceToTicketValue) {
  struct Row {
    const char* keyword;
    const char* choice;
    SInt32 value;
  };
  // A result of -1 is ambiguous: it is the answer for an unknown keyword or choice, and also the
  // real value of "Lighten1". A caller can't detect a miss from the number alone.
  const Row rows[] = {
      {"MediaType", "CardStock", 12},  // the first of the two entries
      {"MediaType", "CardStockF", 43},
      {"SVSlipSheetType", "CardStock", 12},
      {"MediaType", "ExtraHeavyWeightGlossReloaded", 50},
      {"PageSize", "3x5", 80},
      {"PageSize", "A4Tab", 203},
      {"PageSize", "Custom", 75},
      {"InputSlot", "Bypass", 100},
      {"InputSlot", "Auto", 0},
      {"InputSlot", "Tray3", 3},
      {"SVFrontCoverSheet", "Tray3", 3},
      {"SVBackCoverSheet", "Tray3", 3},
      {"SVSlipSheetSource", "Tray3", 3},
      {"SVImageQuality", "Lighten1", -1},  // indistinguishable from a miss
      {"SVImageQuality", "Lighten5", -5},
      {"SVImageQuality", "Normal", 0},
      {"OutputBin", "PrinterDefault", kPrinterDefaultTicketValue},
      {"OutputBin", "Finisher", 23},
      {"SRVGrayline", "PrinterDefault", 0},
      {"Jog", "None", 0},
      {"Duplex", "None", 1},
      {"SVEconomode", "None", 2},
      {"JCLColorCorrection", "None", 5},
      {"JCLTrueGrayImages", "True", 2},
      {"JCLBanner", "True", 1},
      {"JCLBanner", "False", 0},
      {"SVOutputOption", "False", 0},
      {"MediaColor", "PrinterDefaultColor", 23},
      {"Resolution", "1800x1800dpi", 7},
      {"Resolution", "600dpi", -1},
      {"MediaType", "cardstock", -1},  // names compare case-sensitively
      {"mediatype", "CardStock", -1},
      {"MediaTyp", "CardStock", -1},
      {"Watermark", "None", -1},  // a keyword the tables lack
      {"MediaType", "", -1},
  };
  for (const Row& row : rows) {
    // The temporaries made by S live until the end of the full expression, so both strings outlast
    // the lookup.
    EXPECT_EQ(PPDTicketValueForChoice(S(row.keyword).get(), S(row.choice).get()), row.value)
        << row.keyword << " " << row.choice;
  }
  EXPECT_EQ(PPDTicketValueForChoice(nullptr, CFSTR("A4")), -1);
  EXPECT_EQ(PPDTicketValueForChoice(CFSTR("PageSize"), nullptr), -1);
}

// Ticket value to choice name: the first entry with the value wins.
TEST(PPDTables, TicketValueToChoice) {
  struct Row {
    const char* keyword;
    SInt32 value;
    const char* choice;  // NULL: no choice
  };
  // "CardStock" is listed with 12 and again with 43, the second time ahead of "CardStockF". Value
  // 43 therefore gives "CardStock", and looking that name up again gives 12, not 43.
  const Row rows[] = {
      {"MediaType", 43, "CardStock"},  // not "CardStockF"
      {"MediaType", 12, "CardStock"},
      {"MediaType", 44, "LightGlossyF"},
      {"PageSize", 80, "3x5"},
      {"PageSize", 203, "A4Tab"},
      {"InputSlot", 0, "Auto"},
      {"SVSlipSheetSource", 100, "Bypass"},
      {"OutputBin", kPrinterDefaultTicketValue, "PrinterDefault"},
      {"SRVGrayline", 0, "PrinterDefault"},
      {"SVImageQuality", -1, "Lighten1"},
      {"SVImageQuality", 0, "Normal"},
      {"JCLBanner", 0, "False"},
      {"Jog", 0, "None"},
      {"Duplex", 0, nullptr},
      {"PageSize", 9999, nullptr},
      {"Watermark", 1, nullptr},
      {"pagesize", 4, nullptr},
  };
  for (const Row& row : rows) {
    // The keyword string is released when this statement ends, but the choice is read afterwards,
    // so the returned name must not depend on it. The test also doesn't release the result.
    CFStringRef choice = PPDChoiceForTicketValue(S(row.keyword).get(), row.value);
    // A missing choice needs its own branch, since comparing a std::string with a null char
    // pointer is undefined.
    if (row.choice) {
      EXPECT_EQ(Str(choice), row.choice) << row.keyword << " " << row.value;
    } else {
      EXPECT_EQ(choice, nullptr) << row.keyword << " " << row.value;
    }
  }
  EXPECT_EQ(PPDChoiceForTicketValue(nullptr, 1), nullptr);
}

// Every entry of every keyword's map converts there and back to the first entry of its value.
TEST(PPDTables, EveryEntryRoundTrips) {
  for (const PPDKeywordEntry* keyword = MainKeywordMap; keyword->keyword; ++keyword) {
    CFRef<CFStringRef> name = S(keyword->keyword);
    for (const PPDChoiceEntry* entry = keyword->choices; entry->choice; ++entry) {
      // Needs no check for the terminator, because the search reaches the current entry at the
      // latest.
      const PPDChoiceEntry* first = keyword->choices;
      while (first->ticketValue != entry->ticketValue) ++first;
      EXPECT_EQ(Str(PPDChoiceForTicketValue(name.get(), entry->ticketValue)), first->choice)
          << keyword->keyword << " " << entry->choice;
      // Name and value are searched separately because they can lead to different entries. For the
      // "CardStock" entry holding 43, the value search stops at that entry, while the name search
      // stops at the earlier one and expects 12.
      const PPDChoiceEntry* byName = keyword->choices;
      while (std::strcmp(byName->choice, entry->choice) != 0) ++byName;
      EXPECT_EQ(PPDTicketValueForChoice(name.get(), S(entry->choice).get()), byName->ticketValue)
          << keyword->keyword << " " << entry->choice;
    }
  }
}

TEST(PPDTables, EncodingNamesInOrder) {
  struct Row {
    const char* name;
    CFStringEncoding encoding;
  };
  // The last two names share one encoding, so the mapping can't be reversed to a unique name.
  const Row rows[] = {{"ISOLatin1", 0x0201},  {"ISOLatin2", 0x0202}, {"ISOLatin5", 0x0209},
                      {"JIS83-RKSJ", 0x0A01}, {"UTF-8", 0x08000100}, {"UTF8", 0x08000100}};
  size_t i = 0;
  for (; PPDEncodingMap[i].name; ++i) {
    // Guards rows[i] against a longer table, while the count after the loop catches a shorter one.
    ASSERT_LT(i, std::size(rows));
    EXPECT_STREQ(PPDEncodingMap[i].name, rows[i].name);
    EXPECT_EQ(PPDEncodingMap[i].encoding, rows[i].encoding) << rows[i].name;
  }
  EXPECT_EQ(i, std::size(rows));
}

}  // namespace
