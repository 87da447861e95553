// The PPD keyword and choice tables and the PPD encoding names. The order of every table is part
// of its meaning: lookups take the first match, so duplicates later in a map are never found by
// name, and a value shared by several choices finds the first of them.
#include <Support/PPDTables.h>

#include <Support/SettingMaps.h>

extern "C" {

// Each choice table pairs a choice name with its number and ends with a null name. The end has to
// be recognised by that null name, not by the 0 beside it: here 0 is the real value of "False".
// The setting maps in SettingMaps.cpp are scanned differently, since applicableIndex stops at the
// first ticket value of 0, so such a scan would cut these tables short.
const PPDChoiceEntry BannerPageMap[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};

// "PrinterDefault" is 0 in this table, but OutputBinMap gives the same name
// kPrinterDefaultTicketValue, and MediaColorMap has "PrinterDefaultColor" at 23. No single number
// stands for the printer default across the tables.
const PPDChoiceEntry SRVGrayLineMap[] = {
    {"PrinterDefault", 0}, {"Automatic", 1}, {"PureBlack", 2}, {"Composite", 3}, {nullptr, 0}};

// "None" is 0 here, 1 in the duplex, fold, punch, staple and slip sheet tables, 2 in DraftModeMap
// and 5 in JCLColorCorrectionMap, so code that tests for it must use the number from the right
// table.
const PPDChoiceEntry RequestOffsetMap[] = {{"EndOfSet", 1}, {"None", 0}, {nullptr, 0}};

// Both values are nonzero, "False" being 1, so a number from this table must not be tested as a
// Boolean. BannerPageMap uses 0 and 1 for the same two names.
const PPDChoiceEntry JCLTrueGrayGraphicsMap[] = {{"False", 1}, {"True", 2}, {nullptr, 0}};

// Holds the same pairs as JCLTrueGrayGraphicsMap but is a separate array under its own keyword, so
// a change to one does not reach the other.
const PPDChoiceEntry JCLTrueGrayImagesMap[] = {{"False", 1}, {"True", 2}, {nullptr, 0}};

// "Lighten1" is -1, the value that the lookups give for a miss.
const PPDChoiceEntry LightenDarkenMap[] = {
    {"Lighten5", -5}, {"Lighten4", -4}, {"Lighten3", -3}, {"Lighten2", -2}, {"Lighten1", -1}, {"Normal", 0},
    {"Darken1", 1},   {"Darken2", 2},   {"Darken3", 3},   {"Darken4", 4},   {"Darken5", 5},  {nullptr, 0}};

// No value repeats here, so going from name to number and back gives the same name. The numbers
// hold only within this table: 22 is "Unspecified" and 23 "PrinterDefaultColor" here, while
// MediaTypeMap has "Other" and "SystemDefault" at 22 and 23. Custom1 to Custom7 are 15 to 21 in
// both.
const PPDChoiceEntry MediaColorMap[] = {
    {"PrinterDefaultColor", 23}, {"Buff", 7},         {"Blue", 2},     {"Clear", 6},     {"Gray", 12},
    {"Green", 4},                {"Ivory", 11},       {"Orange", 13},  {"Other", 14},    {"Pink", 5},
    {"Red", 9},                  {"White", 1},        {"Yellow", 3},   {"Goldenrod", 8}, {"Unspecified", 22},
    {"Custom1", 15},             {"Custom2", 16},     {"Custom3", 17}, {"Custom4", 18},  {"Custom5", 19},
    {"Custom6", 20},             {"Custom7", 21},     {nullptr, 0}};

// "CardStock" stands twice (12, then 43) and 43 also belongs to "CardStockF".
const PPDChoiceEntry MediaTypeMap[] = {
    {"SystemDefault", 23},
    {"Transparency", 2},
    {"Labels", 9},
    {"Punched", 11},
    {"Recycled", 10},
    {"PrePrinted", 3},
    {"Bond", 13},
    {"Letterhead", 14},
    {"TabStock", 24},
    {"Envelopes", 8},
    {"Other", 22},
    {"Custom1", 15},
    {"Custom2", 16},
    {"Custom3", 17},
    {"Custom4", 18},
    {"Custom5", 19},
    {"Custom6", 20},
    {"Custom7", 21},
    {"Standard", 1},
    {"CardStock", 12},
    {"Archive", 45},
    {"CardStock2", 26},
    {"CardStock", 43},
    {"CardStockF", 43},
    {"HeavyweightLabels", 25},
    {"ExtraHeavyweight", 27},
    {"ExtraHeavyweight2", 28},
    {"LightGlossy", 29},
    {"LightGlossy2", 30},
    {"LightGlossyF", 44},
    {"HeavyGlossy", 31},
    {"HeavyGlossy2", 32},
    {"HeavyTabStock", 33},
    {"Unspecified", 34},
    {"ExtraHeavyPlus", 35},
    {"ExtraHeavyPlus2", 36},
    {"ExtraHeavyGlossy", 37},
    {"ExtraHeavyGlossy2", 38},
    {"ExtraHeavyLabels", 39},
    {"Rough", 40},
    {"Standard2", 41},
    {"Light", 42},
    {"Postcard", 46},
    {"GlossCoating", 47},
    {"GlossCoatingReloaded", 48},
    {"HeavyWeightGlossCoating", 49},
    {"HeavyWeightGlossCoatingReloaded", 51},
    {"ExtraHeavyWeightGlossReloaded", 50},
    {nullptr, 0}};

// One-sided printing is 1, not 0, so a nonzero value does not mean that duplex is on; only 2 and 3
// do.
const PPDChoiceEntry PPDDuplexMap[] = {{"None", 1}, {"DuplexNoTumble", 2}, {"DuplexTumble", 3}, {nullptr, 0}};

const PPDChoiceEntry JCLPrintQualityMap[] = {{"TonerSaver", 1},  {"Standard", 2},    {"Enhanced", 3},
                                             {"HighSpeed", 4},   {"HighQuality", 5}, {"HighResolution", 6},
                                             {nullptr, 0}};

const PPDChoiceEntry SVRGBColorSpaceMap[] = {
    {"SarviRGB", 1}, {"sRGB", 2}, {"AppleRGB", 3}, {"AdobeRGB", 4}, {nullptr, 0}};

const PPDChoiceEntry SVCMYKColorSpaceMap[] = {
    {"SNAP", 1}, {"SWOP", 2}, {"EuroScale", 3}, {"Commercial", 4}, {"JapanColor", 5}, {nullptr, 0}};

// "Standard" is 6 here, 2 in JCLPrintQualityMap and 1 in MediaTypeMap. A choice name has to be
// looked up in the table of its own keyword.
const PPDChoiceEntry JCLColorCorrectionMap[] = {{"Auto", 1},       {"sRGB", 2}, {"BlackWhite", 3}, {"PressMatch", 4},
                                                {"None", 5},       {"Standard", 6}, {nullptr, 0}};

// "3x5" stands twice, both times with 80.
const PPDChoiceEntry PageSizeMap[] = {
    {"Letter", 1},           {"Legal", 2},           {"Tabloid", 3},          {"A4", 4},
    {"A3", 5},               {"FanFoldGermanLegal", 16}, {"8.5x13", 12},      {"3x5", 80},
    {"Officio", 78},         {"Statement", 17},      {"A5", 18},              {"A6", 40},
    {"Executive", 21},       {"B5", 6},              {"A4Cover", 7},          {"A4Tab", 203},
    {"9x11", 8},             {"9x11L", 82},          {"B4", 14},              {"5x7", 41},
    {"B6", 42},              {"8x10", 10},           {"GovernmentLetter", 83}, {"4x6Pcard", 43},
    {"114x152Pcard", 81},    {"EnvMonarch", 44},     {"Env9", 77},            {"Env10", 45},
    {"EnvDL", 46},           {"EnvC5", 20},          {"JISB5", 55},           {"JISB4", 56},
    {"JISB6", 57},           {"SpanishFolio", 22},   {"EnvC4", 58},           {"4x6", 59},
    {"100x148Postcard", 60}, {"148x200Postcard", 61}, {"TabloidExtra", 11},   {"12x19", 71},
    {"13x19", 66},           {"SRA3", 15},           {"220x330", 24},         {"815", 23},
    {"16K", 29},             {"8K1", 67},            {"16K1", 68},            {"EnvB5", 73},
    {"Env6x9", 25},          {"Env9x12", 26},        {"EnvC6", 74},           {"SV11x15", 63},
    {"EnvChou3", 69},        {"5p5x7", 76},          {"SV6x9", 62},           {"3x5", 80},
    {"Custom", 75},          {nullptr, 0}};

// "PrinterDefault" carries the ticket value that the setting maps show as the printer default.
const PPDChoiceEntry OutputBinMap[] = {
    {"Auto", 1},           {"Side", 3},         {"Top", 2},           {"TopTray", 18},
    {"Stacker", 4},        {"TopTrayHCS", 16},  {"StackerTrayHCS", 17}, {"Upper", 5},
    {"Lower", 6},          {"Booklet", 7},      {"Middle", 11},       {"Middle2", 15},
    {"PrinterDefault", kPrinterDefaultTicketValue}, {"Center", 28}, {"Bottom", 29}, {"EnvFolder", 13},
    {"SBM", 14},           {"CentreTray1", 24}, {"CentreTray2", 25},  {"RightTopTray", 26},
    {"RightMiddleTray", 27}, {"Finisher", 23},  {nullptr, 0}};

// The values are sparse and are not positions in the table: "BiFold" is the fifth entry but has
// the value 43.
const PPDChoiceEntry SVFoldMap[] = {{"None", 1},           {"C", 19},      {"Z", 20},
                                    {"ZFoldHalfSheet", 36}, {"BiFold", 43}, {"BiFoldStaple", 53},
                                    {nullptr, 0}};

// The number is one more than the count of holes in the name: "2HolePunch" is 3 and "4HolePunch"
// is 5.
const PPDChoiceEntry SVPunchMap[] = {
    {"None", 1}, {"HolePunch", 2}, {"2HolePunch", 3}, {"3HolePunch", 4}, {"4HolePunch", 5}, {nullptr, 0}};

// Values overlap with the punch table, where 5 is "4HolePunch" and not "SinglePortrait". A staple
// and a punch number cannot share one list without a note of which table each came from.
const PPDChoiceEntry SVStapleMap[] = {
    {"None", 1}, {"SinglePortrait", 5}, {"DualLandscape", 10}, {"MultipleStaples", 54}, {nullptr, 0}};

// "None" has the higher number, 2, and neither choice is 0, so draft mode is on only when the
// value equals 1.
const PPDChoiceEntry DraftModeMap[] = {{"None", 2}, {"Draft", 1}, {nullptr, 0}};

const PPDChoiceEntry PPDOutputOptionMap[] = {{"True", 1}, {"False", 0}, {nullptr, 0}};

// The values do not rise with the resolution: 200x200dpi is 5 but 1200x1200dpi is 4. Comparing two
// of them does not tell which is finer.
const PPDChoiceEntry PPDResolutionMap[] = {{"200x100dpi", 6},   {"200x200dpi", 5},   {"300x300dpi", 1},
                                           {"600x600dpi", 2},   {"1200x600dpi", 3},  {"1200x1200dpi", 4},
                                           {"1800x1800dpi", 7}, {nullptr, 0}};

const PPDChoiceEntry ColorModeMap[] = {{"Grayscale", 1}, {"Color", 2}, {nullptr, 0}};

// Four keywords in MainKeywordMap share this table: the input slot, both cover sheets and the slip
// sheet source. A tray added or renumbered here changes all four. "Auto" is 0, the same number as
// in the end entry.
const PPDChoiceEntry InputSlotMap[] = {{"Auto", 0},  {"Tray1", 1}, {"Tray2", 2}, {"Tray3", 3},   {"Tray4", 4},
                                       {"Tray5", 5}, {"Tray6", 6}, {"Bypass", 100}, {nullptr, 0}};

const PPDChoiceEntry FeedEdgeMap[] = {{"LongEdge", 1}, {"ShortEdge", 2}, {nullptr, 0}};

// Covers only whether a slip sheet is inserted and printed; its tray and its media come from
// InputSlotMap and MediaTypeMap through two further keywords.
const PPDChoiceEntry SlipSheetMap[] = {{"None", 1}, {"Blank", 2}, {"Printed", 3}, {nullptr, 0}};

const PPDChoiceEntry GlossLevelMap[] = {{"Normal", 1}, {"Enhanced", 2}, {nullptr, 0}};

// Resolving a setting takes two steps: the keyword selects a choice table, then the choice name
// selects the number in it. "Duplex" with "DuplexTumble" leads to PPDDuplexMap and gives 3.
// Keywords often differ from the array names, as "Jog" does from RequestOffsetMap, and the null
// pair marks the end, so new keywords go above it.
const PPDKeywordEntry MainKeywordMap[] = {
    {"JCLBanner", BannerPageMap},
    {"SRVGrayline", SRVGrayLineMap},
    {"Jog", RequestOffsetMap},
    {"JCLTrueGrayGraphics", JCLTrueGrayGraphicsMap},
    {"JCLTrueGrayImages", JCLTrueGrayImagesMap},
    {"SVImageQuality", LightenDarkenMap},
    {"MediaColor", MediaColorMap},
    {"MediaType", MediaTypeMap},
    {"Duplex", PPDDuplexMap},
    {"JCLPrintQuality", JCLPrintQualityMap},
    {"JCLRGBColorSpace", SVRGBColorSpaceMap},
    {"JCLCMYKColorSpace", SVCMYKColorSpaceMap},
    {"JCLColorCorrection", JCLColorCorrectionMap},
    {"PageSize", PageSizeMap},
    {"OutputBin", OutputBinMap},
    {"SVFold", SVFoldMap},
    {"SVPunch", SVPunchMap},
    {"StapleLocation", SVStapleMap},
    {"SVEconomode", DraftModeMap},
    {"SVOutputOption", PPDOutputOptionMap},
    {"Resolution", PPDResolutionMap},
    {"SVColorMode", ColorModeMap},
    {"InputSlot", InputSlotMap},
    {"SVFeedEdge", FeedEdgeMap},
    {"SVFrontCoverSheet", InputSlotMap},
    {"SVBackCoverSheet", InputSlotMap},
    {"SVSlipSheetPrint", SlipSheetMap},
    {"SVSlipSheetSource", InputSlotMap},
    {"SVSlipSheetType", MediaTypeMap},
    {nullptr, nullptr}};

// Unlike the choice tables, the end entry carries a usable value: a scan that stops at the null
// name finds Mac Roman there as the encoding for an unlisted name. New encodings must go above it.
// UTF-8 is listed under two spellings, and a search by encoding meets "UTF-8" first.
const PPDEncodingEntry PPDEncodingMap[] = {{"ISOLatin1", kCFStringEncodingISOLatin1},
                                           {"ISOLatin2", kCFStringEncodingISOLatin2},
                                           {"ISOLatin5", kCFStringEncodingISOLatin5},
                                           {"JIS83-RKSJ", kCFStringEncodingShiftJIS},
                                           {"UTF-8", kCFStringEncodingUTF8},
                                           {"UTF8", kCFStringEncodingUTF8},
                                           {nullptr, kCFStringEncodingMacRoman}};

}  // extern "C"
