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

std::vector<OpaqueControlRef::BrowserItem>::iterator find(OpaqueControlRef* browser, DataBrowserItemID id) {
  return std::find_if(browser->browserItems.begin(), browser->browserItems.end(),
                      [id](const OpaqueControlRef::BrowserItem& item) { return item.id == id; });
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
      if (find(browser, items[i]) != browser->browserItems.end()) continue;
      OpaqueControlRef::BrowserItem item;
      item.id = items[i];
      askText(browser, item);
      browser->browserItems.push_back(std::move(item));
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
  const size_t before = browser->browserItems.size();
  if (numItems == 0) {
    browser->browserItems.clear();
  } else {
    for (ItemCount i = 0; i < numItems; ++i) {
      auto it = find(browser, items[i]);
      if (it != browser->browserItems.end()) browser->browserItems.erase(it);
    }
  }
  if (browser->browserItems.size() != before) TBDamageControl(browser);
  return noErr;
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
      auto it = find(browser, items[i]);
      if (it == browser->browserItems.end()) {
        result = errDataBrowserItemNotFound;
        continue;
      }
      askText(browser, *it);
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
