// Menus and their items. Popups, tabs, lists and combo boxes show a menu's items; the menu knows
// the controls that show it so that their maximum follows its item count.
#pragma once

#include "AddressArena.h"

#include <Toolbox/Toolbox.h>

#include <string>
#include <vector>

struct MenuItemRecord {
  std::u16string text;
  MenuCommand command = 0;
  URefCon refCon = 0;
  MenuItemAttributes attributes = 0;
  bool enabled = true;
};

struct OpaqueMenuRef : TBNeverReusedAddress<OpaqueMenuRef> {
  int refCount = 1;
  MenuID id = 0;
  std::u16string title;
  URefCon refCon = 0;
  bool enabled = true;
  std::vector<MenuItemRecord> items;
  std::vector<OpaqueControlRef*> owners;  // controls showing this menu (not retained)
};

// The menu changed its item count: the maximum of the controls whose value is an item follows,
// and the controls showing it are damaged.
void TBMenuItemCountChanged(OpaqueMenuRef* menu);
// What the menu's items show changed (a text): the controls showing it are damaged.
void TBMenuItemsChanged(OpaqueMenuRef* menu);
// Gives the control another menu (or none); the control holds one reference on its menu.
void TBSetControlMenu(OpaqueControlRef* control, OpaqueMenuRef* menu);
