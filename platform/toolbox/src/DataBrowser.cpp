// The data browser calls over the list view control: opaque items whose row texts come from the
// caller's item-data callback.
#include "ControlObject.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"

#include <algorithm>

struct OpaqueDataBrowserItemDataRef {
  std::u16string text;
  bool set = false;
};

namespace {

// The browser when control is a live list view, else NULL with *status set.
OpaqueControlRef* browserOf(ControlRef control, OSStatus* status) {
  if (!TBIsLiveControl(control)) {
    *status = errUnknownControl;
    return nullptr;
  }
  if (control->kind != ControlKind::ListView) {
    *status = errDataBrowserNotConfigured;
    return nullptr;
  }
  *status = noErr;
  return control;
}

// The browser for a call on top-level items (numItems of them, in items), else NULL with *status
// set: only top-level items exist, and a count of items needs their list.
OpaqueControlRef* browserForItems(ControlRef control, DataBrowserItemID container, ItemCount numItems, const DataBrowserItemID* items,
                                  OSStatus* status) {
  OpaqueControlRef* browser = browserOf(control, status);
  if (!browser) return nullptr;
  if (container != kDataBrowserNoItem) *status = errDataBrowserItemNotFound;
  else if (numItems > 0 && !items) *status = paramErr;
  return *status == noErr ? browser : nullptr;
}

// Asks the callback for the row's text; without a callback or an answer the row is empty.
void askText(OpaqueControlRef* browser, OpaqueControlRef::BrowserItem& item) {
  OpaqueDataBrowserItemDataRef data;
  if (browser->browserItemData &&
      browser->browserItemData(browser, item.id, kDataBrowserListViewTextProperty, &data, false) == noErr && data.set) {
    item.text = std::move(data.text);
  } else {
    item.text.clear();
  }
}

// The item with the ID, or nullptr.
OpaqueControlRef::BrowserItem* find(OpaqueControlRef* browser, DataBrowserItemID id) {
  auto found = browser->browserIndex.find(id);
  return found == browser->browserIndex.end() ? nullptr : &browser->browserItems[found->second];
}

// Adds the item after the others, with its place in the index; throws std::bad_alloc and then
// leaves the list as it was.
void append(OpaqueControlRef* browser, OpaqueControlRef::BrowserItem item) {
  browser->browserItems.push_back(std::move(item));
  try {
    browser->browserIndex.emplace(browser->browserItems.back().id, browser->browserItems.size() - 1);
  } catch (...) {
    browser->browserItems.pop_back();
    throw;
  }
}

// Removes the items with the IDs in one pass over the list, keeping the others' order; returns
// whether any went. Throws std::bad_alloc before anything changes.
bool removeItems(OpaqueControlRef* browser, ItemCount numItems, const DataBrowserItemID* items) {
  std::vector<bool> gone(browser->browserItems.size(), false);
  size_t first = gone.size();
  for (ItemCount i = 0; i < numItems; ++i) {
    auto found = browser->browserIndex.find(items[i]);
    if (found == browser->browserIndex.end()) continue;
    gone[found->second] = true;
    first = std::min(first, found->second);
    browser->browserIndex.erase(found);
  }
  if (first == gone.size()) return false;
  // The rows below the first that went move up; their places in the index move with them.
  size_t kept = first;
  for (size_t i = first; i < gone.size(); ++i) {
    if (gone[i]) continue;
    browser->browserItems[kept] = std::move(browser->browserItems[i]);
    browser->browserIndex[browser->browserItems[kept].id] = kept;
    ++kept;
  }
  browser->browserItems.resize(kept);
  return true;
}

}  // namespace

extern "C" {

OSStatus CreateDataBrowserControl(WindowRef window, const Rect* boundsRect, DataBrowserViewStyle style, ControlRef* outControl) {
  if (outControl) *outControl = nullptr;
  if (!outControl || !boundsRect || style != kDataBrowserListView) return paramErr;
  if (!TBIsLiveWindow(window)) return errInvalidWindowRef;
  OpaqueControlRef* made = TBNewControl(window, ControlKind::ListView, *boundsRect);
  if (!made) return memFullErr;
  *outControl = made;
  return noErr;
}

OSStatus InitDataBrowserCallbacks(DataBrowserCallbacks* callbacks) {
  if (!callbacks) return paramErr;
  *callbacks = DataBrowserCallbacks{};
  callbacks->version = kDataBrowserLatestCallbacks;
  return noErr;
}

OSStatus SetDataBrowserCallbacks(ControlRef control, const DataBrowserCallbacks* callbacks) {
  OSStatus status;
  OpaqueControlRef* browser = browserOf(control, &status);
  if (!browser) return status;
  if (callbacks && callbacks->version != kDataBrowserLatestCallbacks) return paramErr;
  browser->browserItemData = callbacks ? callbacks->u.v1.itemDataCallback : nullptr;
  return noErr;
}

OSStatus AddDataBrowserItems(ControlRef control, DataBrowserItemID container, ItemCount numItems, const DataBrowserItemID* items,
                             DataBrowserPropertyID) {
  OSStatus status;
  OpaqueControlRef* browser = browserForItems(control, container, numItems, items, &status);
  if (!browser) return status;
  return TBGuard([&]() -> OSStatus {
    for (ItemCount i = 0; i < numItems; ++i) {
      if (find(browser, items[i])) continue;
      OpaqueControlRef::BrowserItem item;
      item.id = items[i];
      askText(browser, item);
      append(browser, std::move(item));
      TBDamageControl(browser);  // a new row is shown
    }
    return noErr;
  });
}

OSStatus RemoveDataBrowserItems(ControlRef control, DataBrowserItemID container, ItemCount numItems, const DataBrowserItemID* items,
                                DataBrowserPropertyID) {
  OSStatus status;
  OpaqueControlRef* browser = browserForItems(control, container, numItems, items, &status);
  if (!browser) return status;
  // A row that goes takes the rows below it up with it.
  return TBGuard([&]() -> OSStatus {
    bool removed = false;
    if (numItems == 0) {
      removed = !browser->browserItems.empty();
      browser->browserItems.clear();
      browser->browserIndex.clear();
    } else {
      removed = removeItems(browser, numItems, items);
    }
    if (removed) TBDamageControl(browser);
    return noErr;
  });
}

OSStatus UpdateDataBrowserItems(ControlRef control, DataBrowserItemID container, ItemCount numItems, const DataBrowserItemID* items,
                                DataBrowserPropertyID, DataBrowserPropertyID propertyID) {
  OSStatus status;
  OpaqueControlRef* browser = browserForItems(control, container, numItems, items, &status);
  if (!browser) return status;
  // Our one column is the row's text; an update of another property changes nothing shown.
  if (propertyID != kDataBrowserItemNoProperty && propertyID != kDataBrowserListViewTextProperty) return noErr;
  // The callback may give any row a new text.
  TBDamageControl(browser);
  return TBGuard([&]() -> OSStatus {
    if (numItems == 0) {
      for (auto& item : browser->browserItems) askText(browser, item);
      return noErr;
    }
    OSStatus result = noErr;
    for (ItemCount i = 0; i < numItems; ++i) {
      OpaqueControlRef::BrowserItem* item = find(browser, items[i]);
      if (!item) {
        result = errDataBrowserItemNotFound;
        continue;
      }
      askText(browser, *item);
    }
    return result;
  });
}

OSStatus GetDataBrowserItemCount(ControlRef control, DataBrowserItemID container, Boolean, DataBrowserItemState, ItemCount* numItems) {
  if (numItems) *numItems = 0;
  OSStatus status;
  OpaqueControlRef* browser = browserOf(control, &status);
  if (!browser) return status;
  if (!numItems) return paramErr;
  if (container != kDataBrowserNoItem) return errDataBrowserItemNotFound;
  *numItems = static_cast<ItemCount>(browser->browserItems.size());
  return noErr;
}

OSStatus SetDataBrowserItemDataText(DataBrowserItemDataRef itemData, CFStringRef theData) {
  if (!itemData || !theData) return paramErr;
  return TBGuard([&]() -> OSStatus {
    itemData->text = TBStringFromCF(theData);
    itemData->set = true;
    return noErr;
  });
}

}  // extern "C"
