/* Menus: items with texts, commands, reference values and enabling; the menus of popup buttons.
 *
 * Items are numbered from 1; item 0 stands for the menu itself (its title and its own reference
 * value). A menu is reference-counted: CreateNewMenu gives one reference, a popup button holds
 * one on its menu. */
#pragma once

#include <Toolbox/Controls.h>

PDE_EXTERN_C_BEGIN

typedef SInt16 MenuID;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuCommand;
typedef UInt32 MenuAttributes;
typedef UInt32 MenuItemAttributes;
enum {
  kMenuItemAttrDisabled = 1L << 0,
  kMenuItemAttrSeparator = 1L << 6
};

enum {
  menuNotFoundErr = -5620,
  menuItemNotFoundErr = -5622 /* an item index beyond the menu's items */
};

/* A new empty menu (the caller releases it). */
PDE_EXPORT OSStatus CreateNewMenu(MenuID inMenuID, MenuAttributes inMenuAttributes, MenuRef* outMenuRef);
PDE_EXPORT OSStatus RetainMenu(MenuRef inMenu);
PDE_EXPORT OSStatus ReleaseMenu(MenuRef inMenu);
/* Gives up the caller's reference, like ReleaseMenu. */
PDE_EXPORT void DisposeMenu(MenuRef theMenu);
PDE_EXPORT ItemCount GetMenuRetainCount(MenuRef inMenu);
PDE_EXPORT MenuID GetMenuID(MenuRef menu);

PDE_EXPORT UInt16 CountMenuItems(MenuRef theMenu);
/* Appends an item; *outNewItem (may be NULL) receives its index. */
PDE_EXPORT OSStatus AppendMenuItemTextWithCFString(MenuRef inMenu, CFStringRef inString, MenuItemAttributes inAttributes,
                                                   MenuCommand inCommandID, MenuItemIndex* outNewItem);
/* Inserts an item after inAfterItem (0: at the top; beyond the last item: at the end). */
PDE_EXPORT OSStatus InsertMenuItemTextWithCFString(MenuRef inMenu, CFStringRef inString, MenuItemIndex inAfterItem,
                                                   MenuItemAttributes inAttributes, MenuCommand inCommandID);
/* Deletes up to inNumItems items from inFirstItem on (fewer when the menu ends first). */
PDE_EXPORT OSStatus DeleteMenuItems(MenuRef inMenu, MenuItemIndex inFirstItem, ItemCount inNumItems);
PDE_EXPORT void DeleteMenuItem(MenuRef theMenu, MenuItemIndex item);

/* Item 0 gives the menu's title. A new string (the caller releases it). */
PDE_EXPORT OSStatus CopyMenuItemTextAsCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef* outString);
PDE_EXPORT OSStatus SetMenuItemTextWithCFString(MenuRef inMenu, MenuItemIndex inItem, CFStringRef inString);
PDE_EXPORT OSStatus SetMenuTitleWithCFString(MenuRef inMenu, CFStringRef inString);
PDE_EXPORT OSStatus CopyMenuTitleAsCFString(MenuRef inMenu, CFStringRef* outString);

/* Reference values, pointer-sized; item 0 is the menu's own. New items have 0. */
PDE_EXPORT OSStatus GetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, URefCon* outRefCon);
PDE_EXPORT OSStatus SetMenuItemRefCon(MenuRef inMenu, MenuItemIndex inItem, URefCon inRefCon);
PDE_EXPORT OSStatus GetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand* outCommandID);
PDE_EXPORT OSStatus SetMenuItemCommandID(MenuRef inMenu, MenuItemIndex inItem, MenuCommand inCommandID);
/* Item 0 enables or disables the whole menu. */
PDE_EXPORT void EnableMenuItem(MenuRef theMenu, MenuItemIndex item);
PDE_EXPORT void DisableMenuItem(MenuRef theMenu, MenuItemIndex item);
PDE_EXPORT Boolean IsMenuItemEnabled(MenuRef menu, MenuItemIndex item);

/* The menu of a popup button (borrowed), or NULL. Setting one retains it and releases the old
 * one; the popup's maximum becomes the new menu's item count. */
PDE_EXPORT MenuRef GetControlPopupMenuHandle(ControlRef control);
PDE_EXPORT MenuRef GetControlPopupMenuRef(ControlRef control);
PDE_EXPORT void SetControlPopupMenuHandle(ControlRef control, MenuRef popupMenu);
PDE_EXPORT void SetControlPopupMenuRef(ControlRef control, MenuRef popupMenu);

PDE_EXTERN_C_END
