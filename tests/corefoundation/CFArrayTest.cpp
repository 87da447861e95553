// Arrays: retain counts with the CF type callbacks, plain pointers without callbacks, deep
// equality, edits and sorting.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using cftest::str;
using cftest::utf8;

namespace {
// Reads the array back in index order, so one comparison checks both contents and order. The cast
// is unchecked, so each value must be a CFString.
std::vector<std::string> texts(CFArrayRef array) {
  std::vector<std::string> out;
  for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) out.push_back(utf8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))));
  return out;
}
// The unnamed third parameter is the sort's context, which this comparator does not need; its
// caller passes nullptr.
CFComparisonResult compareStrings(const void* a, const void* b, void*) {
  return CFStringCompare(static_cast<CFStringRef>(a), static_cast<CFStringRef>(b), 0);
}
// A comparator that contradicts itself, as a buggy caller's might.
CFComparisonResult erratic(const void*, const void*, void* context) {
  // The context points at the caller's call counter. Calls 1 and 2 answer greater, call 3 less,
  // call 4 greater again, whatever the operands are, so one pair can get both answers.
  auto* calls = static_cast<int*>(context);
  return (++*calls % 3) == 0 ? kCFCompareLessThan : kCFCompareGreaterThan;
}
}  // namespace

TEST(CFArray, TypeCallbacksRetainWhatTheArrayHolds) {
  auto a = str("a");
  auto b = str("b");
  CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(array.get(), a.get());
  CFArrayAppendValue(array.get(), a.get());
  // One reference is the creator's and two are the array's: it retains once per slot, not once per
  // distinct value.
  EXPECT_EQ(CFGetRetainCount(a.get()), 3);
  CFArraySetValueAtIndex(array.get(), 0, b.get());
  // Slot 0 released a and retained b, so each now has its creator's reference and one slot's.
  EXPECT_EQ(CFGetRetainCount(a.get()), 2);
  EXPECT_EQ(CFGetRetainCount(b.get()), 2);
  // Setting the value a slot already holds must not free it on the way.
  CFArraySetValueAtIndex(array.get(), 1, a.get());
  EXPECT_EQ(CFGetRetainCount(a.get()), 2);
  {
    CFRef<CFArrayRef> copy(CFArrayCreateCopy(nullptr, array.get()));
    // The copy retains the values for itself, so a goes from 2 to 3 until the copy goes at the end
    // of the block.
    EXPECT_EQ(CFGetRetainCount(a.get()), 3);
  }
  CFArrayRemoveValueAtIndex(array.get(), 0);
  EXPECT_EQ(CFGetRetainCount(b.get()), 1);
  array.reset();
  EXPECT_EQ(CFGetRetainCount(a.get()), 1);
}

TEST(CFArray, NullCallbacksKeepPlainPointers) {
  // Raw heap blocks are not CF objects, so treating them as such, to retain or compare them, would
  // read memory that holds no object.
  void* first = std::malloc(8);
  void* second = std::malloc(8);
  const void* values[] = {first, second};
  CFRef<CFArrayRef> array(CFArrayCreate(nullptr, values, 2, nullptr));
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 0), first);
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 1), second);
  // Index 2 equals the count, one past the last slot: it answers null.
  EXPECT_EQ(CFArrayGetValueAtIndex(array.get(), 2), nullptr);
  // Without an equality callback the search compares the addresses themselves.
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(array.get(), CFRangeMake(0, 2), second), 1);
  array.reset();  // must neither retain nor release the pointers
  std::free(first);
  std::free(second);
}

TEST(CFArray, EqualityAndSearchCompareContents) {
  // The same word is built from UTF-8 (C3 A9) here and from Latin-1 (E9) below, so the arrays
  // match only if characters are compared, not pointers or source bytes.
  const void* left[] = {CFSTR("caf\xC3\xA9"), CFSTR("x")};
  CFRef<CFStringRef> latin(CFStringCreateWithCString(nullptr, "caf\xE9", kCFStringEncodingISOLatin1));
  auto x = str("x");
  const void* right[] = {latin.get(), x.get()};
  CFRef<CFArrayRef> a(CFArrayCreate(nullptr, left, 2, &kCFTypeArrayCallBacks));
  CFRef<CFMutableArrayRef> b(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFArrayAppendValue(b.get(), right[0]);
  CFArrayAppendValue(b.get(), right[1]);
  EXPECT_TRUE(CFEqual(a.get(), b.get()));
  EXPECT_EQ(CFHash(a.get()), CFHash(b.get()));
  EXPECT_TRUE(CFArrayContainsValue(a.get(), CFRangeMake(0, 2), latin.get()));
  EXPECT_EQ(CFArrayGetCountOfValue(b.get(), CFRangeMake(0, 2), CFSTR("x")), 1);
  // The range covers index 0 only, and x sits at index 1.
  EXPECT_EQ(CFArrayGetLastIndexOfValue(b.get(), CFRangeMake(0, 1), CFSTR("x")), kCFNotFound);
  CFArrayAppendValue(b.get(), CFSTR("y"));
  EXPECT_FALSE(CFEqual(a.get(), b.get()));
  // The range would end at 1 + 5 = 6, past the count of 3, so y is not found although index 2
  // holds it.
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(b.get(), CFRangeMake(1, 5), CFSTR("y")), kCFNotFound);  // bad range
}

TEST(CFMutableArray, EditsAndSorts) {
  CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // Each str temporary is released at the end of its statement; the array's own reference keeps
  // the text alive.
  for (const char* text : {"pear", "apple", "fig"}) CFArrayAppendValue(array.get(), str(text).get());
  CFArrayInsertValueAtIndex(array.get(), 1, CFSTR("kiwi"));
  CFArrayInsertValueAtIndex(array.get(), 9, CFSTR("refused"));
  CFArraySetValueAtIndex(array.get(), 4, CFSTR("date"));  // the count: appends
  // Before the swap the order is pear, kiwi, apple, fig, date; the insert at 9 was beyond the
  // count of 4 and left no trace.
  CFArrayExchangeValuesAtIndices(array.get(), 0, 4);
  EXPECT_EQ(texts(array.get()), (std::vector<std::string>{"date", "kiwi", "apple", "fig", "pear"}));
  CFArraySortValues(array.get(), CFRangeMake(0, 5), compareStrings, nullptr);
  EXPECT_EQ(texts(array.get()), (std::vector<std::string>{"apple", "date", "fig", "kiwi", "pear"}));
  // The array is both source and destination, so its values must survive its own growth. It adds
  // apple and date again: 5 + 2 = 7.
  CFArrayAppendArray(array.get(), array.get(), CFRangeMake(0, 2));
  EXPECT_EQ(CFArrayGetCount(array.get()), 7);

  // An inconsistent comparator may give any order but keeps every value and stays in bounds.
  int calls = 0;
  CFArraySortValues(array.get(), CFRangeMake(0, 7), erratic, &calls);
  auto shuffled = texts(array.get());
  // Sorting the copy takes the order out of the comparison, so only a lost, invented or repeated
  // value can fail it.
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, (std::vector<std::string>{"apple", "apple", "date", "date", "fig", "kiwi", "pear"}));

  CFArrayRemoveAllValues(array.get());
  EXPECT_EQ(CFArrayGetCount(array.get()), 0);
  // The cast passes an immutable array off as a mutable one. The temporary reference lasts to the
  // end of the full expression, so the array is alive during the call.
  CFArrayAppendValue(const_cast<CFMutableArrayRef>(CFRef<CFArrayRef>(CFArrayCreate(nullptr, nullptr, 0, nullptr)).get()),
                     CFSTR("immutable"));  // refused, no crash
}
