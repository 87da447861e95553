// Menus: items with texts, commands, reference values and enabling; popup buttons' menus.
#include "ControlObject.h"
#include "MenuObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"

#include <algorithm>

namespace {

// Item numbers start at 1, so a menu of three items accepts 1 to 3. Zero fails here; functions
// that let 0 stand for the menu itself or its title must test for it before calling this.
bool validItem(MenuRef menu, MenuItemIndex item) { return item >= 1 && item <= menu->items.size(); }

// Does no checking: item 0 would wrap round to a huge index, so validItem has to pass first. The
// reference points into the items vector and must not be kept across an insertion or deletion.
MenuItemRecord& itemAt(MenuRef menu, MenuItemIndex item) { return menu->items[item - 1u]; }

}  // namespace

extern "C" {

OSStatus CreateNewMenu(MenuID inMenuID, MenuAttributes, MenuRef* outMenuRef) {
  if (!outMenuRef) return paramErr;
  *outMenuRef = nullptr;
  return TBGuard([&]() -> OSStatus {
    // The record starts with a reference count of 1, which belongs to the caller and is given up
    // through ReleaseMenu.
    auto* m = new OpaqueMenuRef;
    try {
      m->id = inMenuID;
      m->owners.reserve(1);  // a popup attaching its own new menu must not fail
      TBRegisterMenu(m);
    } catch (...) {
      // Reserving or registering can throw while nothing else owns the record yet. It is freed
      // here and the exception passed on to TBGuard, with the caller's result still null.
      delete m;
      throw;
    }
    *outMenuRef = m;
    return noErr;
  });
}

OSStatus RetainMenu(MenuRef inMenu) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  ++inMenu->refCount;
  return noErr;
}

// Drops a reference; the last one frees the menu.
OSStatus ReleaseMenu(MenuRef inMenu) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  if (--inMenu->refCount == 0) {
    // Unregistering comes before the delete, so the registry never lists a menu whose memory is
    // already gone.
    TBUnregisterMenu(inMenu);
    delete inMenu;
  }
  return noErr;
}

// Gives up one reference only; the menu lives on while others are held.
void DisposeMenu(MenuRef theMenu) { ReleaseMenu(theMenu); }

ItemCount GetMenuRetainCount(MenuRef inMenu) {
  return TBIsLiveMenu(inMenu) ? static_cast<ItemCount>(inMenu->refCount) : 0;
}

MenuID GetMenuID(MenuRef menu) { return TBIsLiveMenu(menu) ? menu->id : 0; }

UInt16 CountMenuItems(MenuRef theMenu) {
  return TBIsLiveMenu(theMenu) ? static_cast<UInt16>(std::min<size_t>(theMenu->items.size(), 0xFFFF)) : 0;
}

OSStatus AppendMenuItemTextWithCFString(MenuRef inMenu, CFStringRef inString, MenuItemAttributes inAttributes,
                                        MenuCommand inCommandID, MenuItemIndex* outNewItem) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  // Stops at 65535 items, the largest count that CountMenuItems can return in its UInt16.
  if (inMenu->items.size() >= 0xFFFF) return paramErr;
  return TBGuard([&]() -> OSStatus {
    MenuItemRecord item;
    item.text = TBStringFromCF(inString);
    item.command = inCommandID;
    item.attributes = inAttributes;
    // The attribute only sets the starting state. EnableMenuItem and DisableMenuItem later change
    // this flag and leave the stored attributes as they were.
    item.enabled = (inAttributes & kMenuItemAttrDisabled) == 0;
    inMenu->items.push_back(std::move(item));
    if (outNewItem) *outNewItem = static_cast<MenuItemIndex>(inMenu->items.size());
    // Comes after the vector has changed, because the controls' maximum is brought into line with
    // the new item count.
    TBMenuItemCountChanged(inMenu);
    return noErr;
  });
}

OSStatus InsertMenuItemTextWithCFString(MenuRef inMenu, CFStringRef inString, MenuItemIndex inAfterItem,
                                        MenuItemAttributes inAttributes, MenuCommand inCommandID) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  if (inMenu->items.size() >= 0xFFFF) return paramErr;
  return TBGuard([&]() -> OSStatus {
    MenuItemRecord item;
    item.text = TBStringFromCF(inString);
    item.command = inCommandID;
    item.attributes = inAttributes;
    item.enabled = (inAttributes & kMenuItemAttrDisabled) == 0;
    // The 1-based number of the item to insert after equals the 0-based position of the new one.
    // With three items, 0 inserts at the front, 2 between the second and third, and 9 is cut to 3,
    // which appends.
    size_t at = std::min<size_t>(inAfterItem, inMenu->items.size());
    inMenu->items.insert(inMenu->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    TBMenuItemCountChanged(inMenu);
    return noErr;
  });
}

OSStatus DeleteMenuItems(MenuRef inMenu, MenuItemIndex inFirstItem, ItemCount inNumItems) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  // Deleting nothing succeeds before the item number is looked at, even if that number is out of
  // range.
  if (inNumItems == 0) return noErr;
  if (!validItem(inMenu, inFirstItem)) return menuItemNotFoundErr;
  size_t first = inFirstItem - 1u;
  // Cuts the run at the end of the menu: with five items, deleting ten from item 4 gives first = 3
  // and count = 2. The subtraction can't wrap, since validItem has shown that first is below the
  // size.
  size_t count = std::min<size_t>(inNumItems, inMenu->items.size() - first);
  auto begin = inMenu->items.begin() + static_cast<std::ptrdiff_t>(first);
  inMenu->items.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
  TBMenuItemCountChanged(inMenu);
  return noErr;
}

void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item) { DeleteMenuItems(theMenu, item, 1); }

OSStatus CopyMenuItemTextAsCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef* outString) {
  if (!outString) return paramErr;
  *outString = nullptr;
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  // Item 0 selects the menu's title, which is how CopyMenuTitleAsCFString gets its result.
  if (inItem != 0 && !validItem(inMenu, inItem)) return menuItemNotFoundErr;
  *outString = TBCreateCFString(inItem == 0 ? inMenu->title : itemAt(inMenu, inItem).text);
  return *outString ? noErr : memFullErr;
}

OSStatus SetMenuItemTextWithCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef inString) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  if (inItem != 0 && !validItem(inMenu, inItem)) return menuItemNotFoundErr;
  return TBGuard([&]() -> OSStatus {
    (inItem == 0 ? inMenu->title : itemAt(inMenu, inItem).text) = TBStringFromCF(inString);
    // A new title changes no item's text, so only item changes are announced to the controls.
    if (inItem != 0) TBMenuItemsChanged(inMenu);
    return noErr;
  });
}

OSStatus SetMenuTitleWithCFString(MenuRef inMenu, CFStringRef inString) {
  return SetMenuItemTextWithCFString(inMenu, 0, inString);
}

OSStatus CopyMenuTitleAsCFString(MenuRef inMenu, CFStringRef* outString) {
  return CopyMenuItemTextAsCFString(inMenu, 0, outString);
}

OSStatus GetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, URefCon* outRefCon) {
  if (!TBIsLiveMenu(inMenu) || !outRefCon) return paramErr;
  // Item 0 reads the menu's own reference value, kept apart from those of its items.
  if (inItem == 0) {
    *outRefCon = inMenu->refCon;
    return noErr;
  }
  if (!validItem(inMenu, inItem)) return menuItemNotFoundErr;
  *outRefCon = itemAt(inMenu, inItem).refCon;
  return noErr;
}

OSStatus SetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, URefCon inRefCon) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  if (inItem == 0) {
    inMenu->refCon = inRefCon;
    return noErr;
  }
  if (!validItem(inMenu, inItem)) return menuItemNotFoundErr;
  itemAt(inMenu, inItem).refCon = inRefCon;
  return noErr;
}

OSStatus GetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand* outCommandID) {
  if (!TBIsLiveMenu(inMenu) || !outCommandID) return paramErr;
  // Only items carry commands, so 0 is rejected here like any other bad number.
  if (!validItem(inMenu, inItem)) return menuItemNotFoundErr;
  *outCommandID = itemAt(inMenu, inItem).command;
  return noErr;
}

OSStatus SetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand inCommandID) {
  if (!TBIsLiveMenu(inMenu)) return paramErr;
  if (!validItem(inMenu, inItem)) return menuItemNotFoundErr;
  itemAt(inMenu, inItem).command = inCommandID;
  return noErr;
}

namespace {

// Enables or disables one item; item 0 is the menu itself.
void setMenuItemEnabled(MenuRef menu, MenuItemIndex item, bool enabled) {
  if (!TBIsLiveMenu(menu)) return;
  if (item == 0) {
    menu->enabled = enabled;
  } else if (validItem(menu, item)) {
    itemAt(menu, item).enabled = enabled;
  }
}

}  // namespace

void EnableMenuItem(MenuRef theMenu, MenuItemIndex item) { setMenuItemEnabled(theMenu, item, true); }

void DisableMenuItem(MenuRef theMenu, MenuItemIndex item) { setMenuItemEnabled(theMenu, item, false); }

Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item) {
  if (!TBIsLiveMenu(menu)) return false;
  if (item == 0) return menu->enabled;
  // An item counts as enabled only while its menu is too. Disabling item 0 therefore makes every
  // item report false without touching the items' own flags, which show through again once the
  // menu is enabled.
  return validItem(menu, item) && menu->enabled && itemAt(menu, item).enabled;
}

// The menu is returned without adding a reference.
MenuRef GetControlPopupMenuHandle(ControlRef control) { return TBIsLiveControl(control) ? control->menu : nullptr; }
MenuRef GetControlPopupMenuRef(ControlRef control) { return GetControlPopupMenuHandle(control); }

void SetControlPopupMenuHandle(ControlRef control, MenuRef popupMenu) {
  if (!TBIsLiveControl(control) || !TBHasItems(control->kind)) return;
  // Null is let through and leaves the control with no menu; any other menu must be live.
  if (popupMenu && !TBIsLiveMenu(popupMenu)) return;
  TBGuardVoid([&] { TBSetControlMenu(control, popupMenu); });
}

void SetControlPopupMenuRef(ControlRef control, MenuRef popupMenu) { SetControlPopupMenuHandle(control, popupMenu); }

}  // extern "C"
