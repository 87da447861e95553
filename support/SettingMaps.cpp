// Setting maps and popup menus: filling menus from maps and the input history, selecting and
// reading popup items by ticket value, and the lookups between values, positions and keys.
#include <Support/SettingMaps.h>

#include <Support/InstalledFeatures.h>
#include <Support/Preferences.h>

#include <CoreFoundation/CFRef.h>

#include <cstdint>

namespace {

// A ticket value in a pointer-sized reference slot: sign-extended, so that negative values
// (kPrinterDefaultTicketValue above all) survive the round trip.
URefCon refConForTicketValue(SInt32 value) { return static_cast<URefCon>(static_cast<intptr_t>(value)); }
SInt32 ticketValueForRefCon(URefCon refCon) { return static_cast<SInt32>(static_cast<uint32_t>(refCon)); }

// True when the entry's installed-feature condition, if any, holds.
bool entryApplies(const SettingMap& entry) {
  return !entry.featureName || (getInstalledFeature(entry.featureName) != 0) == (entry.featureInstalled != 0);
}

// The popup's menu (control data 'mhan'), or NULL.
MenuRef popupMenu(ControlRef popup) {
  if (!popup) return nullptr;
  MenuRef menu = nullptr;
  if (GetControlData(popup, kControlEntireControl, kControlPopupButtonMenuRefTag, sizeof menu, &menu, nullptr) != noErr)
    return nullptr;
  return menu;
}

// The localized text of an entry's item: its own key, or the printer-default text for the
// context; "STRING NOT FOUND" for a key the bundle's table lacks.
CFRef<CFStringRef> itemText(CFBundleRef bundle, const SettingMap& entry, JobContext context) {
  CFStringRef key = entry.localizedKey;
  if (entry.ticketValue == kPrinterDefaultTicketValue) key = context ? CFSTR("UseJobSetting") : CFSTR("PrinterDefault");
  CFStringRef notFound = CFSTR("STRING NOT FOUND");
  CFRef<CFStringRef> text(bundle ? CFBundleCopyLocalizedString(bundle, key, notFound, nullptr) : nullptr);
  if (!text) text = CFRef<CFStringRef>::retain(notFound);
  return text;
}

// The scan shared by LocalizedKeyForTicketValue and TicketToUI: the index of the first entry
// that carries the value and applies, or -1 when the scan reaches a ticket value of 0.
SInt32 applicableIndex(const SettingMap* map, SInt32 value) {
  if (!map) return -1;
  for (SInt32 i = 0; map[i].ticketValue != 0; ++i) {
    if (map[i].ticketValue == value && entryApplies(map[i])) return i;
  }
  return -1;
}

// Inserts the strings of the history array stored under key below item afterItem, at most room
// of them; returns how many were inserted.
UInt16 insertHistory(MenuRef menu, CFStringRef key, SInt32 afterItem, UInt32 commandID, UInt16 room) {
  CFRef<CFMutableDictionaryRef> history(CopyUserPreferences(CFSTR(kInputHistoryFileName)));
  if (!history) return 0;
  CFTypeRef value = CFDictionaryGetValue(history.get(), key);
  if (!value || CFGetTypeID(value) != CFArrayGetTypeID()) return 0;
  CFArrayRef entries = static_cast<CFArrayRef>(value);
  // The position is a 16-bit item index (a negative one lies far past the end). Past the end
  // of the menu every item goes to the end, in order: the index is kept at the end rather than
  // counted on until it wraps to the top.
  MenuItemIndex first = static_cast<MenuItemIndex>(afterItem);
  UInt16 items = CountMenuItems(menu);
  if (first > items) first = items;
  UInt16 inserted = 0;
  CFIndex count = CFArrayGetCount(entries);
  for (CFIndex i = 0; i < count && inserted < room; ++i) {
    CFTypeRef entry = CFArrayGetValueAtIndex(entries, i);
    if (!entry || CFGetTypeID(entry) != CFStringGetTypeID()) continue;
    // first + inserted stays below the menu's item count, which is below 65535.
    auto after = static_cast<MenuItemIndex>(first + inserted);
    if (InsertMenuItemTextWithCFString(menu, static_cast<CFStringRef>(entry), after, 0, commandID) != noErr) continue;
    // New items carry reference value 0; say so rather than rely on it.
    SetMenuItemRefCon(menu, static_cast<MenuItemIndex>(after + 1), 0);
    ++inserted;
  }
  return inserted;
}

// Empties the popup's menu and fills it from the map; the count, or 0 with no menu.
UInt16 refillPopup(CFBundleRef bundle, MenuRef menu, const SettingMap* map, JobContext context, UInt32 commandID) {
  DeleteMenuItems(menu, 1, CountMenuItems(menu));
  return PopulateMenuFromMap(bundle, menu, map, context, commandID);
}

}  // namespace

UInt16 PopulateMenuFromMap(CFBundleRef bundle, MenuRef menu, const SettingMap* map, JobContext context, UInt32 commandID) {
  if (!menu || !map) return 0;
  UInt32 count = 0;
  for (const SettingMap* entry = map; entry->localizedKey; ++entry, ++count) {
    if (!entryApplies(*entry)) continue;
    CFRef<CFStringRef> text = itemText(bundle, *entry, context);
    MenuItemIndex item = 0;
    if (AppendMenuItemTextWithCFString(menu, text.get(), 0, commandID ? commandID : entry->commandID, &item) != noErr) continue;
    SetMenuItemRefCon(menu, item, refConForTicketValue(entry->ticketValue));
  }
  SetMenuItemRefCon(menu, 0, reinterpret_cast<URefCon>(map));
  return static_cast<UInt16>(count);
}

UInt16 PopulatePopupButtonFromMap(CFBundleRef bundle, ControlRef popup, const SettingMap* map, JobContext context,
                                  UInt32 commandID) {
  MenuRef menu = popupMenu(popup);
  if (!menu || !map) return 0;
  UInt16 count = refillPopup(bundle, menu, map, context, commandID);
  SetControl32BitMaximum(popup, count);
  return count;
}

UInt16 PopulatePopupButtonFromMapAndHistory(CFBundleRef bundle, ControlRef popup, const SettingMap* map, JobContext context,
                                            CFStringRef historyKey, SInt32 afterItem, UInt32 historyCommandID,
                                            UInt32 commandID) {
  MenuRef menu = popupMenu(popup);
  if (!menu || !map) return 0;
  UInt16 count = refillPopup(bundle, menu, map, context, commandID);
  // The map's entries, hidden ones too, and the history items share one 16-bit count; the
  // menu holds at most as many items, so history fills only the room the count leaves.
  if (historyKey) {
    auto room = static_cast<UInt16>(kMaxInputHistoryItems - count);
    count = static_cast<UInt16>(count + insertHistory(menu, historyKey, afterItem, historyCommandID, room));
  }
  SetControl32BitMaximum(popup, count);
  return count;
}

Boolean SetPopupButtonToTicketValue(ControlRef popup, SInt32 value) {
  MenuRef menu = popupMenu(popup);
  if (!menu) return false;
  UInt16 items = CountMenuItems(menu);
  for (UInt16 item = 1; item <= items && item != 0; ++item) {
    URefCon refCon = 0;
    if (GetMenuItemRefCon(menu, item, &refCon) != noErr) continue;
    if (ticketValueForRefCon(refCon) == value) {
      SetControl32BitValue(popup, item);
      return true;
    }
  }
  return false;
}

SInt32 GetPopupButtonTicketValue(ControlRef popup) {
  MenuRef menu = popupMenu(popup);
  if (!menu) return 0;
  SInt32 selected = GetControl32BitValue(popup);
  if (selected < 1 || selected > CountMenuItems(menu)) return 0;
  URefCon refCon = 0;
  if (GetMenuItemRefCon(menu, static_cast<MenuItemIndex>(selected), &refCon) != noErr) return 0;
  return ticketValueForRefCon(refCon);
}

CFStringRef LocalizedKeyForTicketValue(const SettingMap* map, SInt32 value) {
  SInt32 index = applicableIndex(map, value);
  return index < 0 ? nullptr : map[index].localizedKey;
}

CFStringRef LocalizedKeyForPaperSizeTicketValue(const PaperSizeSettingMap* map, SInt32 value) {
  if (!map) return nullptr;
  const PaperSizeSettingMap* entry = map;
  while (entry->ticketValue != 0 && entry->ticketValue != value) ++entry;
  return entry->localizedKey;
}

SInt32 CountMaps(const SettingMap* map) {
  if (!map) return 0;
  SInt32 count = 0;
  while (map[count].localizedKey) ++count;
  return count;
}

SInt32 UIToTicket(const SettingMap* map, SInt32 position) {
  if (position < 1 || position > CountMaps(map)) return 0;
  return map[position - 1].ticketValue;
}

SInt32 TicketToUI(const SettingMap* map, SInt32 value) {
  SInt32 index = applicableIndex(map, value);
  return index < 0 ? -1 : index + 1;
}
