// Setting maps: the constant tables behind popup buttons whose items stand for ticket values,
// and the operations that fill menus and popups from them and convert between ticket values,
// map positions and localized keys.
//
// A map is an array of SettingMap entries ended by an all-zero entry. The menu fillers and
// CountMaps stop at the first null localizedKey; the ticket-value scans stop at the first
// ticketValue of 0, so a real entry never uses 0. An entry with a featureName applies only when
// getInstalledFeature(featureName) equals its featureInstalled; hidden entries still take their
// map position.
//
// Menu items filled from a map carry their entry's ticket value as their reference value
// (sign-extended into the pointer-sized slot, read back as 32 bits); history items carry 0.
// After filling, the menu's own reference value (item 0) holds the map's address.
//
// Threads: main thread only. Ownership: maps are the caller's constant data and are never
// copied or freed; returned keys are the map's own strings (not released by the caller); the
// bundle, menus and popups are the caller's.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Controls.h>
#include <Toolbox/Menus.h>

PDE_EXTERN_C_BEGIN

// The ticket value of the entry that stands for no setting of its own (the printer default or
// the job's setting): -2147483648, the most negative 32-bit value.
enum { kPrinterDefaultTicketValue = (-2147483647 - 1) };

// Whether a menu is built in a job context: it changes only the text of the
// kPrinterDefaultTicketValue entry ("PrinterDefault" outside, "UseJobSetting" inside). Any value
// other than 0 means a job context.
typedef SInt32 JobContext;
enum { kNoJobContext = 0, kInJobContext = 1 };

// The file whose arrays of strings PopulatePopupButtonFromMapAndHistory adds to a popup.
#define kInputHistoryFileName "com.sarvi.print.inputhistory.plist"
// The most items, map entries counted (hidden ones too) and history items, that a popup filled
// with history holds: the 16-bit item index and count, so that neither wraps, whatever another
// program wrote into the history file.
enum { kMaxInputHistoryItems = 0xFFFF };

typedef struct SettingMap {
  CFStringRef localizedKey;  // key of the item's text in the bundle's default strings table; NULL ends the map
  SInt32 ticketValue;        // the value written to the ticket; never 0 except at the end
  UInt32 commandID;          // the item's command unless the caller gives one for all items; 0 for none
  CFStringRef featureName;   // installed feature that conditions the entry, or NULL
  Boolean featureInstalled;  // the entry applies when getInstalledFeature(featureName) equals this
} SettingMap;

// The paper-size variant. No operation here reads the fields after ticketValue.
typedef struct PaperSizeSettingMap {
  CFStringRef localizedKey;
  SInt32 ticketValue;        // 0 ends the map
  SInt32 width;              // paper width in points (1/72 inch)
  SInt32 height;             // paper height in points
  SInt32 horizontalMargin;   // unprintable margin at the left and right, in points
  SInt32 verticalMargin;     // unprintable margin at the top and bottom, in points
  SInt32 flags;              // maker-defined flags; bit 0: a custom size
} PaperSizeSettingMap;

// Appends one item per applicable entry to menu, without removing anything: the entry's
// localized text ("STRING NOT FOUND" for a key the table lacks), no attributes, the command
// commandID (or the entry's own when commandID is 0) and the ticket value as reference value.
// Then sets item 0's reference value to map. Returns the number of entries visited, shown or
// hidden, cut to 16 bits; 0 for a NULL menu or map.
PDE_EXPORT UInt16 PopulateMenuFromMap(CFBundleRef bundle, MenuRef menu, const SettingMap* map, JobContext context,
                                      UInt32 commandID);
// Empties the popup's menu, fills it from map and sets the popup's maximum to the count, which
// it returns (0 for a NULL popup, a popup without a menu or a NULL map).
PDE_EXPORT UInt16 PopulatePopupButtonFromMap(CFBundleRef bundle, ControlRef popup, const SettingMap* map,
                                             JobContext context, UInt32 commandID);
// As PopulatePopupButtonFromMap, then, when historyKey is not NULL, inserts the strings of the
// array stored under historyKey in the input-history file below item afterItem, in array order,
// with the command historyCommandID and reference value 0. afterItem is a 16-bit item index
// (taken modulo 65536): 0 puts them at the top; past the end, a negative value included, puts
// them all at the end. A value under the key that is not an array adds nothing; entries that are
// not strings are skipped; history stops where the map's count and the history items reach
// kMaxInputHistoryItems. The popup's maximum becomes the total, which is returned.
PDE_EXPORT UInt16 PopulatePopupButtonFromMapAndHistory(CFBundleRef bundle, ControlRef popup, const SettingMap* map,
                                                       JobContext context, CFStringRef historyKey, SInt32 afterItem,
                                                       UInt32 historyCommandID, UInt32 commandID);

// Selects the first item whose reference value is value; false (the popup unchanged) when no
// item carries it or popup is NULL. The platform's `long` value is 32-bit here.
PDE_EXPORT Boolean SetPopupButtonToTicketValue(ControlRef popup, SInt32 value);
// The reference value of the selected item as a 32-bit ticket value; 0 when popup is NULL, has
// no menu or no item is selected (value 0 or past the last item), so item 0's map address is
// never read back as a ticket value.
PDE_EXPORT SInt32 GetPopupButtonTicketValue(ControlRef popup);

// The key of the first applicable entry with the value, or NULL.
PDE_EXPORT CFStringRef LocalizedKeyForTicketValue(const SettingMap* map, SInt32 value);
// The key of the first paper-size entry with the value, or NULL.
PDE_EXPORT CFStringRef LocalizedKeyForPaperSizeTicketValue(const PaperSizeSettingMap* map, SInt32 value);
// The number of entries before the first null localizedKey; 0 for NULL.
PDE_EXPORT SInt32 CountMaps(const SettingMap* map);
// The ticket value of the entry at the 1-based map position; 0 for a position outside 1 to
// CountMaps(map) or a NULL map.
PDE_EXPORT SInt32 UIToTicket(const SettingMap* map, SInt32 position);
// The 1-based map position of the first applicable entry with the value, or -1.
PDE_EXPORT SInt32 TicketToUI(const SettingMap* map, SInt32 value);

PDE_EXTERN_C_END
