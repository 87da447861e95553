/* The data browser: a list view of opaque items.
 *
 * A data browser here is a list view control (nib kind "listview", or CreateDataBrowserControl)
 * in list style with one column. Its items are identifiers chosen by the caller; the browser
 * never looks inside them. What a row shows is asked of the item-data callback (for the property
 * kDataBrowserListViewTextProperty) when the item is added and whenever it is updated; without a
 * callback, or when the callback sets no text, the row is empty. Rows follow the items of the
 * control's menu, in the order the items were added. Only top-level items exist: the container
 * is always kDataBrowserNoItem. */
#pragma once

#include <Toolbox/ToolboxTypes.h>

#include <stdint.h>

PDE_EXTERN_C_BEGIN

/* An item's identifier. A 32-bit value there; pointer-sized here, so that an identifier can be a
 * reference (a string, a record) as callers use it. */
typedef uintptr_t DataBrowserItemID;
typedef UInt32 DataBrowserPropertyID;
typedef UInt32 DataBrowserItemState;
typedef OSType DataBrowserViewStyle;
typedef struct OpaqueDataBrowserItemDataRef* DataBrowserItemDataRef;

enum {
  kDataBrowserNoItem = 0,
  kDataBrowserItemNoProperty = 0,
  kDataBrowserItemAnyState = 0xFFFFFFFFu,
  kDataBrowserListView = PDE_FOUR_CHAR('l', 's', 't', 'v'),
  /* The one column of our list view: the text of a row (ours; columns there are the caller's). */
  kDataBrowserListViewTextProperty = PDE_FOUR_CHAR('t', 'e', 'x', 't')
};

enum {
  errDataBrowserNotConfigured = -4970, /* the control is not a data browser */
  errDataBrowserItemNotFound = -4971,  /* no such item (or a container other than none) */
  errDataBrowserPropertyNotSupported = -4979
};

/* Asked for, or told, the value of one property of one item. When setValue is false the callback
 * fills itemData (SetDataBrowserItemDataText) and returns noErr, or returns
 * errDataBrowserPropertyNotSupported. Called on the main thread, inside the browser call that
 * needs the value; the callback must not add or remove items. */
typedef OSStatus (*DataBrowserItemDataProcPtr)(ControlRef browser, DataBrowserItemID item, DataBrowserPropertyID property,
                                              DataBrowserItemDataRef itemData, Boolean setValue);
typedef DataBrowserItemDataProcPtr DataBrowserItemDataUPP;

enum { kDataBrowserLatestCallbacks = 0 };

/* The browser's callbacks: of its table only the item-data callback is kept here. */
typedef struct DataBrowserCallbacks {
  UInt32 version; /* kDataBrowserLatestCallbacks */
  union {
    struct {
      DataBrowserItemDataUPP itemDataCallback;
    } v1;
  } u;
} DataBrowserCallbacks;

/* Makes a list-style data browser in the window's root control. paramErr for a style other than
 * kDataBrowserListView or a NULL argument. */
PDE_EXPORT OSStatus CreateDataBrowserControl(WindowRef window, const Rect* boundsRect, DataBrowserViewStyle style,
                                             ControlRef* outControl);
/* Sets version to kDataBrowserLatestCallbacks and clears the callbacks. paramErr for NULL. */
PDE_EXPORT OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks);
/* Installs the callbacks (copied; NULL callbacks remove them). The rows keep their texts until the
 * items are updated. */
PDE_EXPORT OSStatus SetDataBrowserCallbacks(ControlRef browser, const DataBrowserCallbacks* callbacks);

/* Adds numItems items at the end, in order, and asks each one's text. An item already present is
 * not added twice. The sort property is accepted and ignored (rows stay in the order added). */
PDE_EXPORT OSStatus AddDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount numItems,
                                        const DataBrowserItemID* items, DataBrowserPropertyID preSortProperty);
/* Removes the items; numItems 0 removes every item. Items not present are skipped. */
PDE_EXPORT OSStatus RemoveDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount numItems,
                                           const DataBrowserItemID* items, DataBrowserPropertyID preSortProperty);
/* Asks the items' texts again (propertyID kDataBrowserItemNoProperty: every property); numItems 0
 * updates every item. errDataBrowserItemNotFound when one of the items is not present (the
 * others are still updated). */
PDE_EXPORT OSStatus UpdateDataBrowserItems(ControlRef browser, DataBrowserItemID container, ItemCount numItems,
                                           const DataBrowserItemID* items, DataBrowserPropertyID preSortProperty,
                                           DataBrowserPropertyID propertyID);
/* The number of items (recurse and state are accepted; every item is top-level and counts). */
PDE_EXPORT OSStatus GetDataBrowserItemCount(ControlRef browser, DataBrowserItemID container, Boolean recurse,
                                            DataBrowserItemState state, ItemCount* numItems);
/* Gives the text that a row shows (copied), from inside an item-data callback. */
PDE_EXPORT OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef theData);

PDE_EXTERN_C_END
