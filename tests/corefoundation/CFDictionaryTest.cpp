// Dictionaries: retain counts with the CF type callbacks, plain pointers with NULL callbacks,
// add versus set, copied string keys, deep equality and hashing.
#include "corefoundation/CFTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using cftest::str;
using cftest::utf8;

namespace {
// Checks how dictionaries own, compare and list their pairs under different callback tables. The
// tests with the CF type callbacks start from the helper here and read retain counts or compare
// whole dictionaries; the others pass null, copying or hand-made callbacks to show what changes
// when the dictionary does not retain, compares addresses or has no hash. CFRef holds the
// references the tests own, so a count above one shows what the dictionary added. Resetting a
// wrapper early destroys the dictionary mid-test, so that its releases can be checked.
CFRef<CFMutableDictionaryRef> typeDictionary() {
  return CFRef<CFMutableDictionaryRef>(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
}
// The number copies the value, so passing the address of a parameter is fine. The caller gets the
// only reference.
CFRef<CFNumberRef> number(SInt32 value) { return CFRef<CFNumberRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value)); }
}  // namespace

TEST(CFDictionary, TypeCallbacksRetainKeysAndValuesAndSetReleasesTheOldValue) {
  auto dict = typeDictionary();
  auto key = str("key");
  auto first = str("first");
  auto second = str("second");
  CFDictionaryAddValue(dict.get(), key.get(), first.get());
  // One reference belongs to the local wrapper and one to the dictionary, which makes 2.
  EXPECT_EQ(CFGetRetainCount(key.get()), 2);
  EXPECT_EQ(CFGetRetainCount(first.get()), 2);

  CFDictionaryAddValue(dict.get(), key.get(), second.get());  // Add keeps the existing value
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), key.get()), first.get());
  // The value was not stored, so it must not have been retained either.
  EXPECT_EQ(CFGetRetainCount(second.get()), 1);

  CFDictionarySetValue(dict.get(), CFSTR("key"), second.get());  // an equal key finds the pair
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), key.get()), second.get());
  // The swap moves the dictionary's reference: first goes from 2 to 1, second from 1 to 2.
  EXPECT_EQ(CFGetRetainCount(first.get()), 1);
  EXPECT_EQ(CFGetRetainCount(second.get()), 2);
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 1);

  CFDictionaryReplaceValue(dict.get(), CFSTR("absent"), first.get());  // Replace adds nothing
  EXPECT_FALSE(CFDictionaryContainsKey(dict.get(), CFSTR("absent")));

  CFDictionaryRemoveValue(dict.get(), key.get());
  EXPECT_EQ(CFGetRetainCount(key.get()), 1);
  EXPECT_EQ(CFGetRetainCount(second.get()), 1);
  // The pair is put back so that the dictionary holds references when it is destroyed, and both
  // counts must then fall back to 1.
  CFDictionarySetValue(dict.get(), key.get(), first.get());
  dict.reset();
  EXPECT_EQ(CFGetRetainCount(key.get()), 1);
  EXPECT_EQ(CFGetRetainCount(first.get()), 1);
}

// After CFRelease the dictionary holds the only reference. Setting the same object again must
// retain the new value before releasing the old one, or the string would be freed in between.
TEST(CFDictionary, SettingTheHeldValueAgainKeepsItAlive) {
  auto dict = typeDictionary();
  // A bare reference is used instead of CFRef because it is given up by hand below.
  CFStringRef value = CFStringCreateWithCString(nullptr, "only held by the dictionary", kCFStringEncodingUTF8);
  CFDictionarySetValue(dict.get(), CFSTR("k"), value);
  CFRelease(value);
  CFDictionarySetValue(dict.get(), CFSTR("k"), value);
  EXPECT_EQ(utf8(static_cast<CFStringRef>(CFDictionaryGetValue(dict.get(), CFSTR("k")))), "only held by the dictionary");
}

TEST(CFDictionary, NullValueCallbacksStoreRawPointers) {
  // The print code keeps heap records in dictionaries keyed by strings, values untouched.
  CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, nullptr));
  auto* record = static_cast<char*>(std::malloc(16));
  std::strcpy(record, "heap record");
  CFDictionarySetValue(dict.get(), CFSTR("session"), record);
  const void* got = nullptr;
  // The lookup key is a different string object with equal text, so keys are still compared by
  // content while values stay raw.
  ASSERT_TRUE(CFDictionaryGetValueIfPresent(dict.get(), str("session").get(), &got));
  EXPECT_EQ(got, record);
  EXPECT_TRUE(CFDictionaryContainsValue(dict.get(), record));
  // The copy takes over the null value callbacks and the pointer itself, so both dictionaries
  // refer to one record.
  CFRef<CFMutableDictionaryRef> copy(CFDictionaryCreateMutableCopy(nullptr, 0, dict.get()));
  EXPECT_EQ(CFDictionaryGetValue(copy.get(), CFSTR("session")), record);
  CFDictionaryRemoveValue(copy.get(), CFSTR("session"));  // must not free the record
  copy.reset();
  dict.reset();
  EXPECT_STREQ(record, "heap record");
  // The test has owned the record all along and frees it once, after both dictionaries are gone.
  std::free(record);

  // Without key callbacks keys are compared by identity: equal text in two buffers is two keys.
  char one[] = "same", two[] = "same";
  // The small integers cast to pointers serve as values here; without callbacks nothing
  // dereferences them.
  CFRef<CFMutableDictionaryRef> raw(CFDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
  CFDictionarySetValue(raw.get(), one, reinterpret_cast<const void*>(1));
  CFDictionarySetValue(raw.get(), two, reinterpret_cast<const void*>(2));
  // Null is an ordinary key in this dictionary, which brings the count to 3.
  CFDictionarySetValue(raw.get(), nullptr, reinterpret_cast<const void*>(3));
  EXPECT_EQ(CFDictionaryGetCount(raw.get()), 3);
  EXPECT_EQ(CFDictionaryGetValue(raw.get(), one), reinterpret_cast<const void*>(1));
  EXPECT_EQ(CFDictionaryGetValue(raw.get(), nullptr), reinterpret_cast<const void*>(3));
}

// The key is changed after insertion. Had the dictionary kept the caller's object, its text would
// now be "Tray2" while the pair was filed under the hash of "Tray".
TEST(CFDictionary, CopyStringKeysAreNotChangedByTheCaller) {
  CFRef<CFMutableDictionaryRef> dict(
      CFDictionaryCreateMutable(nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  CFRef<CFMutableStringRef> key(CFStringCreateMutableCopy(nullptr, 0, CFSTR("Tray")));
  CFDictionarySetValue(dict.get(), key.get(), CFSTR("value"));
  CFStringAppend(key.get(), CFSTR("2"));
  EXPECT_TRUE(CFDictionaryContainsKey(dict.get(), CFSTR("Tray")));
  EXPECT_FALSE(CFDictionaryContainsKey(dict.get(), CFSTR("Tray2")));
  // The dictionary holds its own copy, so the caller's key was not retained.
  EXPECT_EQ(CFGetRetainCount(key.get()), 1);
}

// The two sides differ in everything but meaning: integer 1 against real 1.0, also inside arrays,
// a key made from UTF-8 against one from Mac Roman, and the opposite insertion order.
TEST(CFDictionary, EqualityIsDeepAndHashingFollowsIt) {
  auto one = number(1);
  double realOne = 1.0;
  CFRef<CFNumberRef> oneReal(CFNumberCreate(nullptr, kCFNumberDoubleType, &realOne));
  const void* left[] = {one.get()};
  const void* right[] = {oneReal.get()};
  CFRef<CFArrayRef> a(CFArrayCreate(nullptr, left, 1, &kCFTypeArrayCallBacks));
  CFRef<CFArrayRef> b(CFArrayCreate(nullptr, right, 1, &kCFTypeArrayCallBacks));

  auto x = typeDictionary();
  auto y = typeDictionary();
  CFDictionarySetValue(x.get(), CFSTR("caf\xC3\xA9"), a.get());
  CFDictionarySetValue(x.get(), CFSTR("n"), one.get());
  // 0x8E is é in Mac Roman, the same character as C3 A9 in UTF-8.
  CFRef<CFStringRef> macKey(CFStringCreateWithCString(nullptr, "caf\x8E", kCFStringEncodingMacRoman));
  CFDictionarySetValue(y.get(), CFSTR("n"), oneReal.get());
  CFDictionarySetValue(y.get(), macKey.get(), b.get());
  EXPECT_TRUE(CFEqual(x.get(), y.get()));
  // Equal objects must have equal hashes, or one could not be found in a hash table by means of
  // the other.
  EXPECT_EQ(CFHash(x.get()), CFHash(y.get()));
  CFRef<CFDictionaryRef> frozen(CFDictionaryCreateCopy(nullptr, y.get()));
  EXPECT_TRUE(CFEqual(x.get(), frozen.get()));

  // The temporary number is released at the end of this statement; the reference taken by the
  // dictionary keeps it alive.
  CFDictionarySetValue(y.get(), CFSTR("n"), number(2).get());
  EXPECT_FALSE(CFEqual(x.get(), y.get()));
  EXPECT_TRUE(CFEqual(x.get(), frozen.get()));  // the copy did not follow
  EXPECT_EQ(cftest::describe(x.get()), "{caf\xC3\xA9 = (1); n = 1}");
}

TEST(CFDictionary, ListsAndVisitsEveryPair) {
  auto dict = typeDictionary();
  for (SInt32 i = 0; i < 50; ++i) {
    CFRef<CFStringRef> key(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%d"), i));
    CFDictionarySetValue(dict.get(), key.get(), number(i).get());
  }
  // The call below takes no array size, so a wrong count has to stop the test before it writes
  // into arrays of 50.
  ASSERT_EQ(CFDictionaryGetCount(dict.get()), 50);
  const void* keys[50];
  const void* values[50];
  CFDictionaryGetKeysAndValues(dict.get(), keys, values);
  std::set<SInt32> seen;
  for (int i = 0; i < 50; ++i) {
    // If the read fails, -1 gives the name "key-1", which matches no stored key.
    SInt32 value = -1;
    CFNumberGetValue(static_cast<CFNumberRef>(values[i]), kCFNumberSInt32Type, &value);
    EXPECT_EQ(utf8(static_cast<CFStringRef>(keys[i])), "key" + std::to_string(value));  // same order
    seen.insert(value);
  }
  // Fifty distinct values show that no pair was listed twice in place of another.
  EXPECT_EQ(seen.size(), 50u);
  int visits = 0;
  // The lambda captures nothing so that it can convert to a plain function pointer; the counter
  // travels through the context argument.
  CFDictionaryApplyFunction(dict.get(), [](const void*, const void*, void* context) { ++*static_cast<int*>(context); }, &visits);
  EXPECT_EQ(visits, 50);
  CFDictionaryRemoveAllValues(dict.get());
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 0);
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), CFSTR("key1")), nullptr);
}

// The stored and probe keys have equal text at different addresses. With no hash callback, a hash
// taken from the address could send the lookup to the wrong place, so the equality callback has to
// decide.
TEST(CFDictionary, CustomKeyEqualityWithoutAHashStillFindsEqualKeys) {
  // Zeroing leaves the retain, release and hash callbacks null, so the dictionary keeps bare
  // pointers and the key buffers must outlive it.
  CFDictionaryKeyCallBacks textKeys = {};
  textKeys.equal = [](const void* a, const void* b) -> Boolean {
    return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b)) == 0;
  };
  CFRef<CFMutableDictionaryRef> dict(CFDictionaryCreateMutable(nullptr, 0, &textKeys, nullptr));
  char stored[] = "InputSlot", probe[] = "InputSlot";
  for (int i = 0; i < 20; ++i) {  // enough pairs that the table rehashes
    // Each key needs a buffer of its own, since one reused buffer would change the text of keys
    // already stored. The longest name, "k19", takes 4 of the 8 bytes.
    static char names[20][8];
    std::snprintf(names[i], sizeof names[i], "k%d", i);
    CFDictionarySetValue(dict.get(), names[i], reinterpret_cast<const void*>(static_cast<intptr_t>(i)));
  }
  CFDictionarySetValue(dict.get(), stored, reinterpret_cast<const void*>(7));
  EXPECT_EQ(CFDictionaryGetValue(dict.get(), probe), reinterpret_cast<const void*>(7));
  // Add finds the equal key and leaves the pair alone, so the count is 20 names plus "InputSlot",
  // 21 and not 22.
  CFDictionaryAddValue(dict.get(), probe, reinterpret_cast<const void*>(8));
  EXPECT_EQ(CFDictionaryGetCount(dict.get()), 21);
}
