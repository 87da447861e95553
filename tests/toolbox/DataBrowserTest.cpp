// The data browser over the list view: opaque items, texts from the item-data callback, and rows
// that show in a picture of the window.
#include "ToolboxTestSupport.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// Each item is a C string; the row shows it, except "-" which gives no answer.
OSStatus TextOfCString(ControlRef, DataBrowserItemID item, DataBrowserPropertyID property, DataBrowserItemDataRef data, Boolean setValue) {
  // Only reads of the text property are answered. A write or any other property returns here,
  // before the ID is treated as a pointer.
  if (setValue || property != kDataBrowserListViewTextProperty) return errDataBrowserPropertyNotSupported;
  // The ID is the address of a NUL-terminated string, so a test that installs this callback must
  // use cast pointers as IDs. A small integer such as 7 would be dereferenced as an address.
  const char* text = reinterpret_cast<const char*>(item);
  if (std::strcmp(text, "-") == 0) return errDataBrowserPropertyNotSupported;
  return SetDataBrowserItemDataText(data, S(text).get());
}

// Gives each test a fresh list-view browser without callbacks, so a test picks its own callback,
// or none, and decides whether rows exist before it is installed.
class DataBrowserTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // Rect order is top, left, bottom, right, so the browser is 100 high and 200 wide.
    Rect r{10, 10, 110, 210};
    ASSERT_EQ(noErr, CreateDataBrowserControl(window, &r, kDataBrowserListView, &browser));
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on.
  void UseCallback() {
    DataBrowserCallbacks callbacks;
    ASSERT_EQ(noErr, InitDataBrowserCallbacks(&callbacks));
    callbacks.u.v1.itemDataCallback = TextOfCString;
    ASSERT_EQ(noErr, SetDataBrowserCallbacks(browser, &callbacks));
  }
  ItemCount Count() {
    // Starts at a count no test expects, so a call that reports success without writing the result
    // still fails the comparison.
    ItemCount n = 99;
    EXPECT_EQ(noErr, GetDataBrowserItemCount(browser, kDataBrowserNoItem, false, kDataBrowserItemAnyState, &n));
    return n;
  }
  // Dark pixels (text) inside the browser's rows in a fresh picture of the window.
  int InkInRows() {
    // The process ID keeps test processes running side by side from overwriting each other's
    // picture.
    std::string path = (std::filesystem::temp_directory_path() / ("toolbox_browser_" + std::to_string(::getpid()) + ".png")).string();
    EXPECT_EQ(noErr, TBWriteWindowPNG(window, path.c_str()));
    // cairo decodes the whole PNG into memory here, so the file can be deleted before the pixels
    // are read.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::filesystem::remove(path);
    EXPECT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(surface));
    Rect bounds;
    GetControlBounds(browser, &bounds);
    // Takes the content to be the bottom 300 rows of the picture, because control bounds count
    // from the content's top. A picture 322 rows high gives top 22, and a browser at 10 is then
    // scanned from row 35. A window of another content height needs another number here.
    int top = cairo_image_surface_get_height(surface) - 300;  // content below the title bar
    int ink = 0;
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // The inset of 3 keeps the browser's edges out of the count. Bounds of 10 to 110 by 10 to 210
    // leave 94 rows of 194 pixels.
    for (int y = top + bounds.top + 3; y < top + bounds.bottom - 3; ++y) {
      for (int x = bounds.left + 3; x < bounds.right - 3; ++x) {
        // The stride is in bytes and can exceed width * 4, so rows are stepped by it. Each pixel
        // is a native-endian 32-bit value with red in bits 16 to 23.
        uint32_t v = *reinterpret_cast<const uint32_t*>(pixels + y * stride + x * 4);
        // All three channels must be dark, so pure blue (0, 0, 255) or a pale smoothed glyph edge
        // does not count.
        if (((v >> 16) & 0xff) < 110 && ((v >> 8) & 0xff) < 110 && (v & 0xff) < 110) ++ink;
      }
    }
    cairo_surface_destroy(surface);
    return ink;
  }
  ControlRef browser = nullptr;
};

// The addresses of these arrays serve as item IDs; static storage keeps them valid for as long as
// a browser holds them.
const char kOne[] = "First watermark";
const char kTwo[] = "Second";
const char kSilent[] = "-";

TEST_F(DataBrowserTest, ItemsAreAddedOnceInOrderAndRemoved) {
  const DataBrowserItemID items[] = {reinterpret_cast<DataBrowserItemID>(kOne), reinterpret_cast<DataBrowserItemID>(kTwo),
                                     reinterpret_cast<DataBrowserItemID>(kOne)};
  // kOne is listed twice, so three IDs must give two rows.
  ASSERT_EQ(noErr, AddDataBrowserItems(browser, kDataBrowserNoItem, 3, items, kDataBrowserItemNoProperty));
  EXPECT_EQ(2u, Count());
  // The count of 1 passes only items[0], so kOne goes and kTwo stays.
  ASSERT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, 1, items, kDataBrowserItemNoProperty));
  EXPECT_EQ(1u, Count());
  // An update of an item that is gone reports it; removing it again is no error.
  EXPECT_EQ(errDataBrowserItemNotFound, UpdateDataBrowserItems(browser, kDataBrowserNoItem, 1, items, 0, kDataBrowserItemNoProperty));
  EXPECT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, 1, items, kDataBrowserItemNoProperty));
  // A count of 0 with a null list means every item, which here clears the remaining kTwo.
  ASSERT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, kDataBrowserItemNoProperty));
  EXPECT_EQ(0u, Count());
}

// The items the callback is asked about, in the order asked: an update of every item asks them
// in the order of the rows.
std::vector<DataBrowserItemID> gAsked;
// Never dereferences the ID, so plain integers work as items with this callback. The log is global
// because the callback is a plain function, and tests clear it before the update they examine.
OSStatus RecordAsked(ControlRef, DataBrowserItemID item, DataBrowserPropertyID, DataBrowserItemDataRef, Boolean) {
  gAsked.push_back(item);
  return errDataBrowserPropertyNotSupported;
}

TEST_F(DataBrowserTest, RemovalKeepsTheOtherRowsInOrderAndFindable) {
  DataBrowserCallbacks callbacks;
  ASSERT_EQ(noErr, InitDataBrowserCallbacks(&callbacks));
  callbacks.u.v1.itemDataCallback = RecordAsked;
  ASSERT_EQ(noErr, SetDataBrowserCallbacks(browser, &callbacks));
  struct Case {
    const char* name;
    std::vector<DataBrowserItemID> removed;
    std::vector<DataBrowserItemID> rows;  // after the removal
  };
  const Case cases[] = {
      {"first", {1}, {2, 3, 4, 5}},
      {"last", {5}, {1, 2, 3, 4}},
      {"two apart, given backwards", {4, 2}, {1, 3, 5}},
      {"one twice and one absent", {3, 9, 3}, {1, 2, 4, 5}},
      {"every one", {5, 4, 3, 2, 1}, {}},
      {"none present", {7, 8}, {1, 2, 3, 4, 5}},
  };
  const std::vector<DataBrowserItemID> all = {1, 2, 3, 4, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties what the previous case left, so each case starts from 1 to 5 in order.
    ASSERT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0));
    ASSERT_EQ(noErr, AddDataBrowserItems(browser, kDataBrowserNoItem, all.size(), all.data(), 0));
    ASSERT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, c.removed.size(), c.removed.data(), 0));
    EXPECT_EQ(c.rows.size(), Count());
    gAsked.clear();
    ASSERT_EQ(noErr, UpdateDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0, kDataBrowserItemNoProperty));
    // Comparing whole vectors also catches a row asked about twice or a removed one still asked
    // about.
    EXPECT_EQ(c.rows, gAsked);
    // Each row left is found by its ID, each one removed is not, and one added again goes last.
    for (DataBrowserItemID id : all) {
      bool kept = std::find(c.rows.begin(), c.rows.end(), id) != c.rows.end();
      gAsked.clear();
      EXPECT_EQ(kept ? OSStatus{noErr} : OSStatus{errDataBrowserItemNotFound},
                UpdateDataBrowserItems(browser, kDataBrowserNoItem, 1, &id, 0, kDataBrowserItemNoProperty));
      EXPECT_EQ(kept ? std::vector<DataBrowserItemID>{id} : std::vector<DataBrowserItemID>{}, gAsked);
    }
    // front() on an empty vector is undefined.
    if (c.removed.empty()) continue;
    // Removing {4, 2} leaves 1, 3, 5, and adding 4 back must give 1, 3, 5, 4 rather than its old
    // place. With "none present" it is 7, a new item, that goes last.
    const DataBrowserItemID back = c.removed.front();
    ASSERT_EQ(noErr, AddDataBrowserItems(browser, kDataBrowserNoItem, 1, &back, 0));
    std::vector<DataBrowserItemID> expected = c.rows;
    expected.push_back(back);
    gAsked.clear();
    ASSERT_EQ(noErr, UpdateDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0, kDataBrowserItemNoProperty));
    EXPECT_EQ(expected, gAsked);
  }
}

TEST_F(DataBrowserTest, RefusesWhatIsNoBrowserOrNoTopLevelItem) {
  ControlRef button = Button("OK", 1);
  const DataBrowserItemID item = 7;
  ItemCount n = 5;
  struct Case {
    const char* what;
    OSStatus got, expected;
  };
  // The calls run in order while this array is initialised; the loop below only compares their
  // stored results.
  const Case cases[] = {
      {"add to a button", AddDataBrowserItems(button, kDataBrowserNoItem, 1, &item, 0), errDataBrowserNotConfigured},
      {"add to no control", AddDataBrowserItems(nullptr, kDataBrowserNoItem, 1, &item, 0), errUnknownControl},
      {"add inside a container", AddDataBrowserItems(browser, 3, 1, &item, 0), errDataBrowserItemNotFound},
      {"add a NULL list", AddDataBrowserItems(browser, kDataBrowserNoItem, 2, nullptr, 0), paramErr},
      {"update a button", UpdateDataBrowserItems(button, kDataBrowserNoItem, 0, nullptr, 0, 0), errDataBrowserNotConfigured},
      {"count a button", GetDataBrowserItemCount(button, kDataBrowserNoItem, false, 0, &n), errDataBrowserNotConfigured},
      {"count into NULL", GetDataBrowserItemCount(browser, kDataBrowserNoItem, false, 0, nullptr), paramErr},
      {"callbacks on a button", SetDataBrowserCallbacks(button, nullptr), errDataBrowserNotConfigured},
      {"text into NULL", SetDataBrowserItemDataText(nullptr, S("x").get()), paramErr},
      {"init NULL", InitDataBrowserCallbacks(nullptr), paramErr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.got) << c.what;
  // The refused count on the button must still have overwritten the 5 with 0.
  EXPECT_EQ(0u, n);
  // None of the refused adds may have left a row behind.
  EXPECT_EQ(0u, Count());
  Rect r{0, 0, 10, 10};
  // A non-null start value, never dereferenced here, shows that the failed creation itself writes
  // null.
  ControlRef other = reinterpret_cast<ControlRef>(1);
  EXPECT_EQ(paramErr, CreateDataBrowserControl(window, &r, PDE_FOUR_CHAR('c', 'l', 'm', 'v'), &other));
  EXPECT_EQ(nullptr, other);
}

TEST_F(DataBrowserTest, RowsShowTheCallbacksTextsInAPicture) {
  const DataBrowserItemID named[] = {reinterpret_cast<DataBrowserItemID>(kOne), reinterpret_cast<DataBrowserItemID>(kTwo)};
  const DataBrowserItemID silent[] = {reinterpret_cast<DataBrowserItemID>(kSilent)};
  // Baseline: the empty browser has no dark pixels in the scanned area, so later ink comes from
  // the rows.
  EXPECT_EQ(0, InkInRows());

  // Items without a callback, or that the callback does not answer, show empty rows.
  ASSERT_EQ(noErr, AddDataBrowserItems(browser, kDataBrowserNoItem, 2, named, 0));
  EXPECT_EQ(0, InkInRows());
  UseCallback();
  ASSERT_EQ(noErr, AddDataBrowserItems(browser, kDataBrowserNoItem, 1, silent, 0));
  // The named rows stay blank too: neither installing the callback nor adding another item fills
  // in rows added earlier.
  EXPECT_EQ(0, InkInRows());

  // An update asks the callback again and the texts show.
  ASSERT_EQ(noErr, UpdateDataBrowserItems(browser, kDataBrowserNoItem, 2, named, 0, kDataBrowserItemNoProperty));
  // A loose lower bound, since the exact number of dark pixels depends on the font and its
  // smoothing.
  EXPECT_GT(InkInRows(), 20);
  ASSERT_EQ(noErr, RemoveDataBrowserItems(browser, kDataBrowserNoItem, 0, nullptr, 0));
  EXPECT_EQ(0, InkInRows());
}

}  // namespace
