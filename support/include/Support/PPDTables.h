// The PPD keyword and choice tables: for every PPD main keyword that the library knows, the
// maker's ticket value of each of its choices, and the names of PPD language encodings.
//
// Every table is constant data, exported under its own name, and ends with an all-zero entry
// (a null keyword, or a null choice with the value 0). Several keywords share one choice map;
// within a map neither names nor values need be unique, and 0 is an ordinary value. Lookups
// compare strings exactly and take the first entry that matches (see PPDAccess.h).
#pragma once

#include <CoreFoundation/CoreFoundation.h>

PDE_EXTERN_C_BEGIN

typedef struct PPDChoiceEntry {
  const char* choice;  // a PPD choice name of the keyword; NULL ends the map
  SInt32 ticketValue;  // the maker's ticket value for the choice
} PPDChoiceEntry;

typedef struct PPDKeywordEntry {
  const char* keyword;            // a PPD main keyword without its asterisk; NULL ends the table
  const PPDChoiceEntry* choices;  // the keyword's choice map
} PPDKeywordEntry;

// A LanguageEncoding name of a PPD and the text encoding it selects.
typedef struct PPDEncodingEntry {
  const char* name;           // NULL ends the table
  CFStringEncoding encoding;  // the platform's string encoding constant
} PPDEncodingEntry;

PDE_EXPORT extern const PPDKeywordEntry MainKeywordMap[];

PDE_EXPORT extern const PPDChoiceEntry BannerPageMap[];
PDE_EXPORT extern const PPDChoiceEntry SRVGrayLineMap[];
PDE_EXPORT extern const PPDChoiceEntry RequestOffsetMap[];
PDE_EXPORT extern const PPDChoiceEntry JCLTrueGrayGraphicsMap[];
PDE_EXPORT extern const PPDChoiceEntry JCLTrueGrayImagesMap[];
PDE_EXPORT extern const PPDChoiceEntry LightenDarkenMap[];
PDE_EXPORT extern const PPDChoiceEntry MediaColorMap[];
PDE_EXPORT extern const PPDChoiceEntry MediaTypeMap[];
PDE_EXPORT extern const PPDChoiceEntry PPDDuplexMap[];
PDE_EXPORT extern const PPDChoiceEntry JCLPrintQualityMap[];
PDE_EXPORT extern const PPDChoiceEntry SVRGBColorSpaceMap[];
PDE_EXPORT extern const PPDChoiceEntry SVCMYKColorSpaceMap[];
PDE_EXPORT extern const PPDChoiceEntry JCLColorCorrectionMap[];
PDE_EXPORT extern const PPDChoiceEntry PageSizeMap[];
PDE_EXPORT extern const PPDChoiceEntry OutputBinMap[];
PDE_EXPORT extern const PPDChoiceEntry SVFoldMap[];
PDE_EXPORT extern const PPDChoiceEntry SVPunchMap[];
PDE_EXPORT extern const PPDChoiceEntry SVStapleMap[];
PDE_EXPORT extern const PPDChoiceEntry DraftModeMap[];
PDE_EXPORT extern const PPDChoiceEntry PPDOutputOptionMap[];
PDE_EXPORT extern const PPDChoiceEntry PPDResolutionMap[];
PDE_EXPORT extern const PPDChoiceEntry ColorModeMap[];
PDE_EXPORT extern const PPDChoiceEntry InputSlotMap[];
PDE_EXPORT extern const PPDChoiceEntry FeedEdgeMap[];
PDE_EXPORT extern const PPDChoiceEntry SlipSheetMap[];
// Exported with the others; no keyword of MainKeywordMap leads to it.
PDE_EXPORT extern const PPDChoiceEntry GlossLevelMap[];

// The LanguageEncoding names that the library recognises, in the order they are compared
// (exactly, case-sensitively). Any other name, or none, stands for Mac Roman.
PDE_EXPORT extern const PPDEncodingEntry PPDEncodingMap[];

PDE_EXTERN_C_END
