// Property lists: XML and binary reading, mutability, XML writing, refusal of bad data.
#include "common/MemoryLimit.h"
#include "common/XMLTexts.h"
#include "corefoundation/CFIOTestSupport.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace cfio_test;
using namespace std::string_literals;

namespace {

// Several tests index into this document by position, so its shape matters. List holds 3 items;
// item 1 is an array whose item 1 is the dictionary with the key "deep", and Blob decodes to the 4
// bytes 00 01 02 FF. Changing the order or the sizes here means changing the expected counts in
// the read, mutability and copy tests. Big is 9000000000, which does not fit in 32 bits, and Name
// mixes a character reference, escapes and raw UTF-8.
const char kSample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Name</key><string>Caf&#xE9; &amp; &lt;Bar&gt; — ünïcode</string>
  <key>Count</key><integer>-42</integer>
  <key>Big</key><integer>9000000000</integer>
  <key>Ratio</key><real>0.1</real>
  <key>On</key><true/>
  <key>Off</key><false/>
  <key>Blob</key><data>AAEC/w==</data>
  <key>When</key><date>2020-01-01T00:00:00Z</date>
  <key>Empty</key><dict/>
  <key>List</key>
  <array>
    <string>one</string>
    <array><integer>2</integer><dict><key>deep</key><string>three</string></dict></array>
    <data></data>
  </array>
</dict>
</plist>
)";

// A refused text gives an empty result, so callers test the result before they use it. When error
// is given it is overwritten on success too, with an empty string if no message came back, so one
// string can serve several calls without keeping an old reason. The temporary made by Data lives
// until the end of the full expression, long enough for the call that borrows its pointer.
CFRef<CFPropertyListRef> Read(const std::string& bytes, CFOptionFlags option, std::string* error = nullptr) {
  CFRef<CFStringRef> message;
  CFRef<CFPropertyListRef> result(CFPropertyListCreateFromXMLData(nullptr, Data(bytes).get(), option, message.out()));
  if (error) *error = message ? UTF8(message.get()) : std::string();
  return result;
}

// Failure comes back as the text "<null>" instead of an empty string, so a test can compare for
// refusal and a failed write shows up plainly in the output. Tests that go on to parse the result
// compare with this marker first, or check that the second read succeeded.
std::string WriteXML(CFPropertyListRef plist) {
  CFRef<CFDataRef> data(CFPropertyListCreateXMLData(nullptr, plist));
  return data ? Bytes(data.get()) : std::string("<null>");
}

// Follows the Core Foundation Get rule: the value is borrowed and lives only as long as its
// dictionary keeps it, so it must not be released. The cast is unchecked, so the caller has to
// know that dict is a dictionary. A missing key gives null.
CFTypeRef Get(CFTypeRef dict, const char* key) { return CFDictionaryGetValue(static_cast<CFDictionaryRef>(dict), Str(key).get()); }

// Asks for 64 bits whatever the number is stored as, so that 9000000000 and the INT64 limits come
// through whole.
SInt64 IntegerOf(CFTypeRef number) {
  SInt64 value = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt64Type, &value);
  return value;
}

// Also used for dates, because the reader hands them over as numbers. The sample's 2020-01-01 lies
// 6939 days after 2001-01-01 (19 years with 4 leap days), and 6939 * 86400 = 599529600.
Float64 RealOf(CFTypeRef number) {
  Float64 value = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberFloat64Type, &value);
  return value;
}

// Nested arrays: depth levels of <array> around <true/>.
std::string NestedXML(int depth) {
  // The innermost true is not counted as a level. Depth 2 gives
  // <plist><array><array><true/></array></array></plist>, and the depth tests expect 512 arrays to
  // read and 513 to be refused.
  std::string xml = "<plist>";
  for (int i = 0; i < depth; ++i) xml += "<array>";
  xml += "<true/>";
  for (int i = 0; i < depth; ++i) xml += "</array>";
  return xml + "</plist>";
}

TEST(PropertyListRead, MapsEachXMLTypeToItsObject) {
  // The null and type checks below are ASSERTs because Get casts without checking: going on with a
  // null or a non-dictionary would crash the run instead of failing one test.
  CFRef<CFPropertyListRef> plist = Read(kSample, kCFPropertyListImmutable);
  ASSERT_TRUE(plist);
  ASSERT_EQ(CFGetTypeID(plist.get()), CFDictionaryGetTypeID());
  // The literal is split before "code" because a hex escape takes in as many hex digits as follow:
  // "\xAFc" would be read as one number that does not fit in a char.
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(Get(plist.get(), "Name"))), "Caf\xC3\xA9 & <Bar> \xE2\x80\x94 \xC3\xBCn\xC3\xAF" "code");
  // Even a small value such as -42 is expected as a 64-bit number, so the stored type does not
  // depend on the size of the value.
  EXPECT_EQ(CFNumberGetType(static_cast<CFNumberRef>(Get(plist.get(), "Count"))), kCFNumberSInt64Type);
  EXPECT_EQ(IntegerOf(Get(plist.get(), "Count")), -42);
  EXPECT_EQ(IntegerOf(Get(plist.get(), "Big")), 9000000000LL);
  EXPECT_TRUE(CFNumberIsFloatType(static_cast<CFNumberRef>(Get(plist.get(), "Ratio"))));
  EXPECT_DOUBLE_EQ(RealOf(Get(plist.get(), "Ratio")), 0.1);
  // Compared by pointer: kCFBooleanTrue and kCFBooleanFalse are the single instances of their
  // values, and the reader has to return those very objects.
  EXPECT_EQ(Get(plist.get(), "On"), kCFBooleanTrue);
  EXPECT_EQ(Get(plist.get(), "Off"), kCFBooleanFalse);
  // The length 4 is given because the first byte is zero: built from the literal alone, the
  // expected string would be empty.
  EXPECT_EQ(Bytes(static_cast<CFDataRef>(Get(plist.get(), "Blob"))), std::string("\x00\x01\x02\xff", 4));
  // Dates are seconds since 2001-01-01 UTC.
  EXPECT_DOUBLE_EQ(RealOf(Get(plist.get(), "When")), 599529600.0);
  EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(Get(plist.get(), "Empty"))), 0);
  auto list = static_cast<CFArrayRef>(Get(plist.get(), "List"));
  ASSERT_EQ(CFArrayGetCount(list), 3);
  auto inner = static_cast<CFArrayRef>(CFArrayGetValueAtIndex(list, 1));
  EXPECT_EQ(UTF8(static_cast<CFStringRef>(Get(CFArrayGetValueAtIndex(inner, 1), "deep"))), "three");
  EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(CFArrayGetValueAtIndex(list, 2))), 0);
}

// Has no state of its own; it only carries the mutability option into the parameterised test
// below.
class PropertyListRoundTrip : public testing::TestWithParam<CFOptionFlags> {};

// Goes round twice to check two different things. Equality of first and second shows that no value
// is lost in the text, and comparing the two texts byte for byte shows that writing depends on the
// content alone, although the two trees are separate objects.
TEST_P(PropertyListRoundTrip, XMLToObjectsToXMLToObjectsIsEqualAndStable) {
  CFRef<CFPropertyListRef> first = Read(kSample, GetParam());
  ASSERT_TRUE(first);
  std::string xml = WriteXML(first.get());
  ASSERT_NE(xml, "<null>");
  std::string error;
  CFRef<CFPropertyListRef> second = Read(xml, GetParam(), &error);
  ASSERT_TRUE(second) << error;
  EXPECT_TRUE(CFEqual(first.get(), second.get()));
  EXPECT_EQ(WriteXML(second.get()), xml);  // keys are written in a stable order
}

// The three options build different kinds of containers and leaves, yet the same equality and the
// same text are expected of each. A new option has to be added to this list to be covered.
INSTANTIATE_TEST_SUITE_P(EachMutability, PropertyListRoundTrip,
                         testing::Values(kCFPropertyListImmutable, kCFPropertyListMutableContainers,
                                         kCFPropertyListMutableContainersAndLeaves));

// The const_cast and static_cast lines in this test change only the static type. Whether a change
// takes effect is decided by the object itself, so each step tries the change and then looks at
// the length or the count.
TEST(PropertyListMutability, ContainersAndLeavesFollowTheOption) {
  // Immutable: changes to containers and leaves are refused.
  CFRef<CFPropertyListRef> fixed = Read(kSample, kCFPropertyListImmutable);
  auto fixedList = static_cast<CFMutableArrayRef>(const_cast<void*>(Get(fixed.get(), "List")));
  // The append is expected to do nothing and return normally. If the reader handed out a mutable
  // array here, the count would be 4 instead of 3.
  CFArrayAppendValue(fixedList, CFSTR("x"));
  EXPECT_EQ(CFArrayGetCount(fixedList), 3);

  // Mutable containers, nested ones too; leaves stay fixed.
  CFRef<CFPropertyListRef> containers = Read(kSample, kCFPropertyListMutableContainers);
  auto list = static_cast<CFMutableArrayRef>(const_cast<void*>(Get(containers.get(), "List")));
  CFArrayAppendValue(list, CFSTR("four"));
  EXPECT_EQ(CFArrayGetCount(list), 4);
  // This reaches List[1][1], two containers below List, to show that the option holds at depth and
  // not just at the top. The dictionary starts with the single key "deep", so adding one key makes
  // 2.
  auto nested = static_cast<CFMutableDictionaryRef>(
      const_cast<void*>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(CFArrayGetValueAtIndex(list, 1)), 1)));
  CFDictionarySetValue(nested, CFSTR("added"), kCFBooleanTrue);
  EXPECT_EQ(CFDictionaryGetCount(nested), 2);
  auto name = static_cast<CFMutableStringRef>(const_cast<void*>(Get(containers.get(), "Name")));
  CFIndex length = CFStringGetLength(name);
  CFStringAppend(name, CFSTR("!"));
  // The string sits in a mutable dictionary but is a leaf, so under this option the append must
  // leave its length as it was.
  EXPECT_EQ(CFStringGetLength(name), length);

  // Mutable leaves: strings and data change in place, and the change is written out.
  CFRef<CFPropertyListRef> leaves = Read(kSample, kCFPropertyListMutableContainersAndLeaves);
  auto leafName = static_cast<CFMutableStringRef>(const_cast<void*>(Get(leaves.get(), "Name")));
  CFStringAppend(leafName, CFSTR("!"));
  auto blob = static_cast<CFMutableDataRef>(const_cast<void*>(Get(leaves.get(), "Blob")));
  const UInt8 extra[] = {9};
  CFDataAppendBytes(blob, extra, 1);
  // The deepest string is changed as well, so an implementation that made only the upper leaves
  // mutable would fail the comparison below.
  auto deep = static_cast<CFMutableStringRef>(const_cast<void*>(Get(
      CFArrayGetValueAtIndex(static_cast<CFArrayRef>(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(Get(leaves.get(), "List")), 1)), 1),
      "deep")));
  CFStringAppend(deep, CFSTR(" and more"));
  // The text is read back as immutable while leaves is mutable: CFEqual compares content and not
  // mutability. Blob then has its 4 bytes plus the 1 appended, which makes 5.
  CFRef<CFPropertyListRef> back = Read(WriteXML(leaves.get()), kCFPropertyListImmutable);
  ASSERT_TRUE(back);
  EXPECT_TRUE(CFEqual(back.get(), leaves.get()));
  EXPECT_EQ(CFDataGetLength(static_cast<CFDataRef>(Get(back.get(), "Blob"))), 5);
  // Guards against a pass without any change. The fixed tree still holds the original sample, so
  // back would equal it if the appends had been ignored or had not been written.
  EXPECT_FALSE(CFEqual(back.get(), fixed.get()));
}

// One libplist tree is written in both formats, so any difference between the two results comes
// from the reading and not from the input.
TEST(PropertyListRead, BinaryDataReadsLikeTheSameXML) {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "text", plist_new_string("h\xC3\xA9llo"));
  // The call takes an unsigned number, so -7 goes in as 2^64 - 7 = 18446744073709551609. The check
  // below expects it to come out of the binary form as -7 again.
  plist_dict_set_item(root, "count", plist_new_uint(static_cast<uint64_t>(-7)));
  plist_dict_set_item(root, "real", plist_new_real(2.5));
  plist_dict_set_item(root, "flag", plist_new_bool(1));
  plist_dict_set_item(root, "bytes", plist_new_data("\x01\x02", 2));
  plist_t list = plist_new_array();
  // Twenty items are more than the 14 that fit in the low half of a binary marker byte, so this
  // array uses the longer form, where the count follows as an integer object of its own.
  for (int i = 0; i < 20; ++i) plist_array_append_item(list, plist_new_uint(static_cast<uint64_t>(i)));
  // The dictionary takes ownership of the list, as of the items set above, so the single
  // plist_free(root) below releases the whole tree.
  plist_dict_set_item(root, "list", list);
  char* bin = nullptr;
  char* xml = nullptr;
  uint32_t binLength = 0, xmlLength = 0;
  plist_to_bin(root, &bin, &binLength);
  plist_to_xml(root, &xml, &xmlLength);
  // Both buffers belong to the caller and are copied before they are freed. The lengths are passed
  // because binary data contains zero bytes, at which a plain C string would end.
  std::string binary(bin, binLength), text(xml, xmlLength);
  std::free(bin);
  std::free(xml);
  plist_free(root);

  for (CFOptionFlags option : {kCFPropertyListImmutable, kCFPropertyListMutableContainersAndLeaves}) {
    std::string error;
    CFRef<CFPropertyListRef> fromBinary = Read(binary, option, &error);
    ASSERT_TRUE(fromBinary) << error;
    CFRef<CFPropertyListRef> fromXML = Read(text, option);
    EXPECT_TRUE(CFEqual(fromBinary.get(), fromXML.get()));
    EXPECT_EQ(IntegerOf(Get(fromBinary.get(), "count")), -7);
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(Get(fromBinary.get(), "list"))), 20);
  }
}

// A hand-made binary property list: objects given as raw bytes (their references refSize
// bytes wide), two-byte offsets, object 0 at the top.
std::string Binary(const std::vector<std::string>& objects, int refSize = 1) {
  // For example, the objects "\xA1\x01" and "\x09" (an array holding true) start at offsets 8 and
  // 10, the table starts at 11 and reads 00 08 00 0A, and the 32-byte trailer brings the total to
  // 47 bytes. Nothing is checked here, so that tests can build damaged data: markers, counts and
  // references are the caller's to get right.
  std::string data = "bplist00";
  std::vector<size_t> offsets;
  for (const std::string& object : objects) {
    // Taken before the object is added, and counted from the start of the file, so the first
    // offset is 8, just past the header.
    offsets.push_back(data.size());
    data += object;
  }
  // Keeps only the low width bytes of value, highest first: bigEndian(300, 2) gives 01 2C.
  auto bigEndian = [](uint64_t value, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
  };
  uint64_t tableOffset = data.size();
  // Only 16 bits of each offset are kept, so an object has to start below 65536. Its end may lie
  // further on: the 140000-byte data object works because Doubling puts it last. The table's own
  // offset goes into the trailer with 8 bytes and has no such limit.
  for (size_t offset : offsets) data += bigEndian(offset, 2);
  // The trailer is 32 bytes: 6 zero bytes, the two sizes, then the object count, the index of the
  // top object and the table offset at 8 bytes each. A reader finds it by counting back from the
  // end of the data, so nothing may follow it.
  std::string trailer(6, '\0');
  trailer += static_cast<char>(2);  // offset size
  trailer += static_cast<char>(refSize);
  trailer += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(tableOffset, 8);
  return data + trailer;
}

// Arrays nested depth levels deep around true, as binary data.
std::string NestedBinary(int depth) {
  std::vector<std::string> chain;
  // Object i is an array with one entry that refers to object i + 1, the reference being two bytes
  // with the high one first; for i = 299 it is 01 2C. One byte would reach only object 255, short
  // of the 512 levels under test, which is why Binary is given a refSize of 2.
  for (int i = 0; i < depth; ++i) chain.push_back(std::string("\xA1") + static_cast<char>((i + 1) >> 8) + static_cast<char>((i + 1) & 0xFF));
  chain.push_back("\x09");
  return Binary(chain, 2);
}

// Objects that share sub-trees: object k is an array of two references to object k + 1, for
// levels arrays, and the last of them holds true twice. A reader that builds every reference
// makes 2^(levels + 1) - 1 nodes. Further objects (raw bytes) follow the chain; object 0 then
// is an array of the chain's first array and those objects.
std::string Doubling(int levels, const std::vector<std::string>& more = {}) {
  std::vector<std::string> objects;
  // The chain moves up by one when there are further objects, because the list that joins them
  // must be object 0, the top one that Binary names in the trailer.
  int first = more.empty() ? 0 : 1;
  if (!more.empty()) {
    // The count is in the low half of the marker, where 0xF has another meaning, so at most 13
    // further objects fit beside the chain. With 16 levels and one data object the chain is 1 to
    // 16, true is 17 and the data is 18, so object 0 reads A2 01 12.
    objects.push_back(std::string(1, static_cast<char>(0xA0 + 1 + more.size())) + static_cast<char>(1));
    for (size_t k = 0; k < more.size(); ++k) objects[0] += static_cast<char>(first + levels + 1 + k);
  }
  // Both references name the same next object, so each level costs 3 bytes and doubles what a
  // plain reader builds. References are one byte wide here, so no index may pass 255; the longest
  // chain used, 250 levels, ends at object 250.
  for (int k = 0; k < levels; ++k) objects.push_back(std::string("\xA2") + std::string(2, static_cast<char>(first + k + 1)));
  objects.push_back("\x09");
  for (const std::string& object : more) objects.push_back(object);
  return Binary(objects);
}

// A data object of n bytes.
std::string DataObject(uint32_t n) {
  // Marker 4F says that the length follows as an integer object, and 12 says that this integer has
  // four bytes. For n = 140000 they are 00 02 22 E0.
  std::string object = "\x4F\x12";
  for (int i = 3; i >= 0; --i) object += static_cast<char>((n >> (8 * i)) & 0xFF);
  return object + std::string(n, 'd');
}

// What reads is built in full; what is refused is refused in a child that may use no more than
// 64 MiB, so that a reader that builds shared objects fails there instead of filling memory.
TEST(PropertyListShared, SharedObjectsReadUntilTheirExpansionOutgrowsTheData) {
  // The count 200 does not fit in the marker either, so it follows as the one-byte integer C8.
  // Sharing as such is allowed: this list is wide but expands to only 201 nodes.
  std::string leafShared = std::string("\xAF\x10\xC8") + std::string(200, '\x01');  // 200 times object 1
  // The pairs sit on both sides of the limit. 16 levels make 2^17 - 1 = 131071 nodes, fewer than
  // the bytes of a file that holds 140000 bytes of data, while 17 levels make 262143 and are
  // refused in the same file. The small files show a floor: 8191 nodes read although the data is
  // far shorter than that.
  const struct {
    const char* name;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"one leaf shared 200 times", Binary({leafShared, "\x09"}), true},
      {"12 levels: 8191 nodes, within the floor", Doubling(12), true},
      {"13 levels: 16383 nodes", Doubling(13), false},
      // The same 16 levels beside 140000 bytes of data: no more nodes than bytes.
      {"16 levels in a larger list", Doubling(16, {DataObject(140000)}), true},
      {"17 levels in the same list", Doubling(17, {DataObject(140000)}), false},
      {"100 levels in 543 bytes", Doubling(100), false},
      {"250 levels", Doubling(250), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reads) {
      std::string error;
      EXPECT_TRUE(Read(c.bytes, kCFPropertyListImmutable, &error)) << error;
      continue;
    }
    // The lambda joins both conditions into one result: nothing was returned, and the reason is
    // the sharing limit. A refusal for another cause, such as a failed allocation, therefore does
    // not count as a pass.
    testmemory::Outcome outcome = testmemory::WithinMemory(64u << 20, [&] {
      std::string error;
      return !Read(c.bytes, kCFPropertyListMutableContainersAndLeaves, &error) &&
             error.find("shared objects expand to more than") != std::string::npos;
    });
    EXPECT_TRUE(outcome.passed) << outcome.what;
  }
}

TEST(PropertyListRead, BadDataGivesNullAndAReason) {
  std::string valid = WriteXML(Read(kSample, kCFPropertyListImmutable).get());
  // Shows that hand-made data of this form does read, so that the refusals below come from the
  // damage in each case and not from a mistake in Binary.
  std::string validBinary = Binary({"\xA1\x01", "\x09"});  // [true]
  ASSERT_TRUE(Read(validBinary, kCFPropertyListImmutable));

  // Some literals are written in a special way. The s suffix keeps the text after a zero byte,
  // which would otherwise be cut off. "\x53" stands apart from "a" because a is a hex digit and
  // would join the escape. "</?" "?>" is split because two question marks before > form a
  // trigraph; the text means that each unprintable byte of the tag is shown as a question mark.
  struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"empty", "", "empty"},
      {"not XML", "hello, world", "no XML element"},
      {"truncated XML", valid.substr(0, valid.size() / 2), "unexpected end of data"},
      {"truncated tag", "<plist><dict", "unexpected end of data"},
      {"crossed tags", "<plist><dict></array></plist>", "</array> closes <dict>"},
      {"stray end tag", "</plist>", "without a start tag"},
      {"unprintable tag name", "<plist></\xFF\xFE>", "</?" "?> closes <plist>"},
      {"unknown element", "<plist><color>red</color></plist>", "malformed XML"},
      {"empty plist", "<plist></plist>", "malformed XML"},
      {"deep XML", NestedXML(100000), "deeper than 512"},
      {"raw NUL", "<plist><string>a\0b</string></plist>"s, "NUL character"},
      {"NUL reference", "<plist><string>a&#0;b</string></plist>", "NUL character"},
      {"NUL hex reference", "<plist><dict><key>&#x00;</key><true/></dict></plist>", "NUL character"},
      {"binary NUL in ASCII", Binary({"\x53" "a\0b"s}), "NUL character"},
      {"binary NUL in UTF-16", Binary({"\x61\0\0"s}), "NUL character"},
      // "AB\uD800C", "\uDC00A" and "A\uDBFF": libplist would drop the surrogate unseen.
      {"binary lone high surrogate", Binary({"\x64\0A\0B\xD8\x00\0C"s}), "lone surrogate"},
      {"binary lone low surrogate", Binary({"\x62\xDC\x00\0A"s}), "lone surrogate"},
      {"binary high surrogate at the end", Binary({"\x62\0A\xDB\xFF"s}), "lone surrogate"},
      {"bad UTF-8", "<plist><string>\xC3\x28</string></plist>", "UTF-8"},
      {"binary trailer", "bplist00" + std::string(40, '\x7f'), "damaged binary trailer"},
      {"binary truncated", validBinary.substr(0, validBinary.size() - 5), "binary"},
      {"binary cycle", Binary({"\xA1\x00"s}), "references itself"},
      {"deep binary", NestedBinary(5000), "deeper than 512"},
      {"binary bad reference", Binary({"\xA1\x05", "\x09"}), "out of range"},
      {"binary object past data", Binary({"\xAF\x10\x7f\x00"s}), "runs past"},
  };
  // Every case is read twice, with a message wanted and without, and with different mutability
  // options, so that the refusal does not depend on either.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(Read(c.bytes, kCFPropertyListMutableContainersAndLeaves, &error));
    // rfind with position 0 can match only at the very start, so this checks for a prefix. The
    // particular reason may stand anywhere in the message.
    EXPECT_EQ(error.rfind("Not a property list", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // No error string wanted: still no crash and no leak.
    EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, Data(c.bytes).get(), kCFPropertyListImmutable, nullptr));
  }
  // Starts as a pointer that is no object. The call has to replace it with a real string even when
  // there is no data at all, because the string belongs to the caller and is released below.
  CFStringRef error = reinterpret_cast<CFStringRef>(1);
  EXPECT_FALSE(CFPropertyListCreateFromXMLData(nullptr, nullptr, kCFPropertyListImmutable, &error));
  ASSERT_TRUE(error);
  CFRelease(error);
}

// References in strings and keys: resolved here (libplist takes time that grows with the square
// of their number in one text), with what libplist refuses refused, and "]]>" kept whole.
TEST(PropertyListRead, ReferencesInTextResolveOrAreRefused) {
  // In the CDATA case the first section ends at the first "]]>" and gives "<&]]", the second gives
  // ">", and the comment adds nothing, so the text is "a<&]]>&b". Names are case-sensitive (&AMP;
  // is refused), but the X of a hex reference may be a capital. Surrogates are refused even when
  // two references together would form a pair.
  const struct {
    const char* text;      // the XML text of the string, and of a key
    const char* expected;  // UTF-8, or nullptr when refused
  } cases[] = {
      {"a&amp;b&lt;c&gt;d&quot;e&apos;f", "a&b<c>d\"e'f"},
      {"&#65;&#x42;&#X43;&#x00044;", "ABCD"},
      {"&#xE9;&#x1F600;&#128512;", "\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"&#13;&#10;&#9;", "\r\n\t"},
      {"]]&gt;x]]&gt;", "]]>x]]>"},
      {"a<![CDATA[<&]]]]><![CDATA[>]]>&amp;<!-- note -->b", "a<&]]>&b"},
      {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},
      {"a&b", nullptr},
      {"&bogus;", nullptr},
      {"&amp", nullptr},
      {"&AMP;", nullptr},
      {"&#65", nullptr},
      {"&#x;", nullptr},
      {"&#xD800;", nullptr},
      {"&#xDBFF;&#xDFFF;", nullptr},
      {"&#x110000;", nullptr},
      {"&#99999999999999999999;", nullptr},
      {"a<?pi x?>b", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each text is tried as a string at the top and as a dictionary key, since both places must
    // resolve references by the same rules.
    for (const std::string& xml : {"<plist><string>"s + c.text + "</string></plist>",
                                   "<plist><dict><key>"s + c.text + "</key><true/></dict></plist>"}) {
      std::string error;
      CFRef<CFPropertyListRef> plist = Read(xml, kCFPropertyListImmutable, &error);
      if (!c.expected) {
        EXPECT_FALSE(plist);
        EXPECT_NE(error.find("on line 1"), std::string::npos) << error;
        continue;
      }
      ASSERT_TRUE(plist) << error;
      CFTypeRef text = plist.get();
      // For the key form, the text to check is the dictionary's only key. The count is asserted
      // first because the call below writes one pointer per entry, and text has room for exactly
      // one.
      if (CFGetTypeID(text) == CFDictionaryGetTypeID()) {
        ASSERT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(text)), 1);
        CFDictionaryGetKeysAndValues(static_cast<CFDictionaryRef>(text), &text, nullptr);
      }
      EXPECT_EQ(UTF8(static_cast<CFStringRef>(text)), c.expected);
    }
  }
}

// One value element's text read as XML: its number, or the refusal and its reason.
struct ValueCase {
  const char* element;  // the element, e.g. "<integer>5</integer>"
  bool integer;         // read as an integer (else as a real: reals and dates)
  SInt64 whole;         // the integer, or for reals the value as a whole number of seconds
  const char* refusal;  // nullptr when it reads
};

TEST(PropertyListValues, XMLValuesReadExactlyOrAreRefusedWithTheReason) {
  constexpr SInt64 kMax = INT64_MAX, kMin = INT64_MIN;
  // The integer limits come in pairs: 2^63 - 1 and -2^63 read, one step further is refused. "0x"
  // is reported as trailing characters because the 0 already counts as a number and the x is left
  // over, while "-" has no digit at all. 2024-02-29T12:30:05Z is 8459 days and 45005 seconds after
  // the start of 2001: 8459 * 86400 + 45005 = 730902605.
  const ValueCase cases[] = {
      {"<integer>0</integer>", true, 0, nullptr},
      {"<integer>-0</integer>", true, 0, nullptr},
      {"<integer>+17</integer>", true, 17, nullptr},
      {"<integer>010</integer>", true, 10, nullptr},  // decimal, not octal
      {"<integer>9223372036854775807</integer>", true, kMax, nullptr},
      {"<integer>-9223372036854775808</integer>", true, kMin, nullptr},
      {"<integer>0x7fffffffffffffff</integer>", true, kMax, nullptr},
      {"<integer>-0x10</integer>", true, -16, nullptr},
      {"<integer>\n  42\t</integer>", true, 42, nullptr},
      {"<integer>&#49;2</integer>", true, 12, nullptr},
      {"<integer>1<!-- two -->2</integer>", true, 12, nullptr},
      {"<integer><![CDATA[7]]></integer>", true, 7, nullptr},
      {"<integer>9223372036854775808</integer>", true, 0, "integer out of range"},
      {"<integer>18446744073709551615</integer>", true, 0, "integer out of range"},
      {"<integer>-9223372036854775809</integer>", true, 0, "integer out of range"},
      {"<integer>99999999999999999999999</integer>", true, 0, "integer out of range"},
      {"<integer>0x10000000000000000</integer>", true, 0, "integer out of range"},
      {"<integer>5abc</integer>", true, 0, "integer with trailing characters"},
      {"<integer>1 2</integer>", true, 0, "integer with trailing characters"},
      {"<integer>1.5</integer>", true, 0, "integer with trailing characters"},
      {"<integer>12&#xE9;</integer>", true, 0, "integer with trailing characters"},
      {"<integer>abc</integer>", true, 0, "not an integer"},
      {"<integer></integer>", true, 0, "not an integer"},
      {"<integer/>", true, 0, "not an integer"},
      {"<integer>-</integer>", true, 0, "not an integer"},
      {"<integer>0x</integer>", true, 0, "integer with trailing characters"},
      {"<integer>1<true/></integer>", true, 0, "holds markup"},
      {"<real>2.5e3</real>", false, 2500, nullptr},
      {"<real> -4 </real>", false, -4, nullptr},
      {"<real>1.5x</real>", false, 0, "real number with trailing characters"},
      {"<real>abc</real>", false, 0, "not a real number"},
      {"<real>1e999</real>", false, 0, "real number out of range"},
      // Dates are seconds since 2001-01-01 00:00:00 UTC.
      {"<date>2001-01-01T00:00:00Z</date>", false, 0, nullptr},
      {"<date>2000-12-31T23:59:59Z</date>", false, -1, nullptr},
      {"<date>1970-01-01T00:00:00Z</date>", false, -978307200, nullptr},
      {"<date>2024-02-29T12:30:05Z</date>", false, 730902605, nullptr},
      {"<date>2000-02-29T00:00:00Z</date>", false, -26524800, nullptr},
      {"<date>2200-01-01T00:00:00Z</date>", false, 6279811200, nullptr},
      {"<date>garbage</date>", false, 0, "not a date"},
      {"<date></date>", false, 0, "not a date"},
      {"<date>2023-02-29T00:00:00Z</date>", false, 0, "not a date"},
      {"<date>1900-02-29T00:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-04-31T00:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-13-01T00:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-00-01T00:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-01-00T00:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-01-01T24:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-01-01T00:60:00Z</date>", false, 0, "not a date"},
      {"<date>2020-01-01T00:00:60Z</date>", false, 0, "not a date"},
      {"<date>2020-01-01T00:00:00</date>", false, 0, "not a date"},
      {"<date>2020-01-01 00:00:00Z</date>", false, 0, "not a date"},
      {"<date>2020-01-01T00:00:00+01:00</date>", false, 0, "not a date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    std::string error;
    CFRef<CFPropertyListRef> plist =
        Read("<plist><dict><key>k</key>\n"s + c.element + "</dict></plist>", kCFPropertyListImmutable, &error);
    if (c.refusal) {
      EXPECT_FALSE(plist);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      // The reason names the element and its line.
      std::string tag = std::string(c.element).substr(0, std::string(c.element).find_first_of(">/")) + ">";
      // The tag was cut at the first ">" or "/" and closed again, so for the self-closing
      // <integer/> the message is expected to say <integer>, just as for the long form.
      EXPECT_NE(error.find(tag + " on line 2"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(plist) << error;
    auto number = static_cast<CFNumberRef>(Get(plist.get(), "k"));
    ASSERT_EQ(CFGetTypeID(number), CFNumberGetTypeID());
    // The kind is checked apart from the value, because converting on the way out would hide a
    // wrong one: a real 2500 and an integer 2500 give the same number. Dates count as reals here.
    EXPECT_EQ(CFNumberIsFloatType(number), !c.integer);
    if (c.integer)
      EXPECT_EQ(IntegerOf(number), c.whole);
    else
      EXPECT_EQ(RealOf(number), static_cast<Float64>(c.whole));
  }
}

// Values written canonically are read where they stand and the others from rewritten text:
// each array mixes the two, with rewrites first, between and last, and strings beside them.
TEST(PropertyListValues, CanonicalAndRewrittenValuesMixInOneDocument) {
  // A mistake in matching rewritten values to their places would show as a shifted or swapped
  // number, so the values within an array mostly differ. In the second array 010 has to be
  // rewritten to 10 while the 2 after it is already canonical, and the string lies between that
  // and the 3.
  const struct {
    const char* elements;
    std::vector<double> values;  // the numbers in order; NAN stands for the string "s"
  } cases[] = {
      {"<integer>1</integer><integer>2</integer><real>0.5</real>", {1, 2, 0.5}},
      {"<integer>010</integer><integer>2</integer><string>s</string><integer>3</integer>", {10, 2, NAN, 3}},
      {"<integer>1</integer><string>s</string><integer> 2 </integer><real>0.5</real>", {1, NAN, 2, 0.5}},
      {"<real>0.5</real><integer>4</integer><date>2001-01-01T00:00:09Z</date>", {0.5, 4, 9}},
      {"<integer >7</integer><real>1.0</real><integer>0x10</integer><string>s</string>", {7, 1, 16, NAN}},
      {"<integer>-0</integer><integer>-5</integer><real>1e2</real><real>100</real>", {0, -5, 100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    std::string error;
    CFRef<CFPropertyListRef> plist = Read("<plist><array>"s + c.elements + "</array></plist>", kCFPropertyListImmutable, &error);
    ASSERT_TRUE(plist) << error;
    auto array = static_cast<CFArrayRef>(plist.get());
    // Asserted before the loop, which would otherwise ask for items past the end of a short array.
    ASSERT_EQ(CFArrayGetCount(array), static_cast<CFIndex>(c.values.size()));
    for (size_t k = 0; k < c.values.size(); ++k) {
      CFTypeRef item = CFArrayGetValueAtIndex(array, static_cast<CFIndex>(k));
      // NAN compares unequal to everything, itself included, so the placeholder can only be
      // recognised with isnan. The other items go through RealOf, which also converts the
      // integers.
      if (std::isnan(c.values[k]))
        EXPECT_EQ(UTF8(static_cast<CFStringRef>(item)), "s");
      else
        EXPECT_EQ(RealOf(item), c.values[k]) << "item " << k;
    }
  }
}

// Reals: both ends of the range refused alike (a text that is not zero but reads as zero, as
// well as one past the largest double), what reads kept to the bit, the sign of zero too, and
// written back so that it reads the same again.
TEST(PropertyListValues, RealsKeepTheirValueAndSignOrAreRefusedAtEitherEnd) {
  // Marker 23 is a real of 8 bytes. The bits are copied out with memcpy and written highest byte
  // first, so -0.0 becomes 80 followed by seven zero bytes and its sign survives. The real is
  // object 0 and so the whole property list.
  auto binaryReal = [](double value) {
    uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    std::string object = "\x23";
    for (int i = 7; i >= 0; --i) object += static_cast<char>((raw >> (8 * i)) & 0xFF);
    return Binary({object});
  };
  // 2e-324 is less than half of the smallest subnormal, about 4.94e-324, so it rounds to zero and
  // is refused, while 0e-999 really is zero and reads.
  const struct {
    const char* name;
    std::string bytes;
    double value;         // to the bit
    const char* refusal;  // nullptr when it reads
  } cases[] = {
      {"-0", "<plist><real>-0</real></plist>", -0.0, nullptr},
      {"-0.0e5", "<plist><real>-0.0e5</real></plist>", -0.0, nullptr},
      {"0e-999", "<plist><real>0e-999</real></plist>", 0.0, nullptr},
      {"binary -0.0", binaryReal(-0.0), -0.0, nullptr},
      {"smallest subnormal", "<plist><real>4.9406564584124654e-324</real></plist>", 4.9406564584124654e-324, nullptr},
      {"negative subnormal", "<plist><real>-1e-310</real></plist>", -1e-310, nullptr},
      {"largest", "<plist><real>1.7976931348623157e308</real></plist>", 1.7976931348623157e308, nullptr},
      {"0.1", "<plist><real>0.1</real></plist>", 0.1, nullptr},
      {"1e-400", "<plist><real>1e-400</real></plist>", 0, "real number out of range"},
      {"-1e-400", "<plist><real>-1e-400</real></plist>", 0, "real number out of range"},
      {"2e-324", "<plist><real>2e-324</real></plist>", 0, "real number out of range"},
      {"hex underflow", "<plist><real>0x1p-2000</real></plist>", 0, "real number out of range"},
      {"1e309", "<plist><real>1e309</real></plist>", 0, "real number out of range"},
      {"-1e309", "<plist><real>-1e309</real></plist>", 0, "real number out of range"},
  };
  // Values are compared as bit patterns because -0.0 == 0.0 holds for doubles: a lost sign would
  // pass an ordinary comparison, but not 8000000000000000 against 0.
  auto bits = [](double value) {
    uint64_t raw = 0;
    std::memcpy(&raw, &value, sizeof raw);
    return raw;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    CFRef<CFPropertyListRef> plist = Read(c.bytes, kCFPropertyListImmutable, &error);
    if (c.refusal) {
      EXPECT_FALSE(plist);
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(plist) << error;
    EXPECT_EQ(bits(RealOf(plist.get())), bits(c.value)) << RealOf(plist.get());
    // Writing must give enough digits for the nearest double to be the same one again, and must
    // keep the minus of -0; the second read proves both.
    std::string xml = WriteXML(plist.get());
    CFRef<CFPropertyListRef> again = Read(xml, kCFPropertyListImmutable, &error);
    ASSERT_TRUE(again) << error << xml;
    EXPECT_EQ(bits(RealOf(again.get())), bits(c.value)) << xml;
  }
}

TEST(PropertyListValues, BinaryIntegersAndDatesInRangeOrRefused) {
  // Marker 14 is an integer of 16 bytes, given as its upper and lower halves. The upper half
  // decides the sign: both halves all ones is -1, an upper half of ones over a zero lower half is
  // -2^64, and 0 over 2^63 is positive and one too large for SInt64.
  auto integer16 = [](uint64_t high, uint64_t low) {
    std::string bytes = "\x14";
    for (int i = 7; i >= 0; --i) bytes += static_cast<char>((high >> (8 * i)) & 0xFF);
    for (int i = 7; i >= 0; --i) bytes += static_cast<char>((low >> (8 * i)) & 0xFF);
    return bytes;
  };
  // Marker 33 is a date: a double counting seconds from 2001, highest byte first. Passing the
  // seconds as a double also lets a case use a value that is not a number.
  auto date = [](double seconds) {
    uint64_t raw = 0;
    std::memcpy(&raw, &seconds, sizeof raw);
    std::string bytes = "\x33";
    for (int i = 7; i >= 0; --i) bytes += static_cast<char>((raw >> (8 * i)) & 0xFF);
    return bytes;
  };
  // Binary dates have a narrower range than XML ones: 6279811200 seconds, the start of 2200, is
  // refused here but reads from a date element in the XML test above.
  const struct {
    const char* name;
    std::string object;
    bool integer;
    SInt64 value;
    const char* refusal;
  } cases[] = {
      {"8-byte minimum", "\x13\x80\0\0\0\0\0\0\0"s, true, INT64_MIN, nullptr},
      {"8-byte -1", "\x13\xff\xff\xff\xff\xff\xff\xff\xff"s, true, -1, nullptr},
      {"16-byte small", integer16(0, 5), true, 5, nullptr},
      {"16-byte -1", integer16(UINT64_MAX, UINT64_MAX), true, -1, nullptr},
      {"16-byte 2^63", integer16(0, 1ULL << 63), true, 0, "integer out of range"},
      {"16-byte 2^64-1", integer16(0, UINT64_MAX), true, 0, "integer out of range"},
      {"16-byte below minimum", integer16(UINT64_MAX, 0), true, 0, "integer out of range"},
      {"16-byte 2^64", integer16(1, 0), true, 0, "integer out of range"},
      {"date", date(-86400), false, -86400, nullptr},
      {"date past 2069", date(6279811200.0), false, 0, "date out of range"},
      {"date before 1933", date(-3e9), false, 0, "date out of range"},
      {"date not a number", date(std::nan("")), false, 0, "not a date"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    // [value], and { "k": value } so that the check reaches values below the top.
    for (const std::string& bytes : {Binary({"\xA1\x01", c.object}), Binary({"\xD1\x01\x02", "\x51k", c.object})}) {
      CFRef<CFPropertyListRef> plist = Read(bytes, kCFPropertyListImmutable, &error);
      if (c.refusal) {
        EXPECT_FALSE(plist);
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        continue;
      }
      ASSERT_TRUE(plist) << error;
      // The value lies at index 0 of the array form and under "k" in the dictionary form; the type
      // of the top object tells which of the two was read.
      CFTypeRef number = CFGetTypeID(plist.get()) == CFArrayGetTypeID()
                             ? CFArrayGetValueAtIndex(static_cast<CFArrayRef>(plist.get()), 0)
                             : Get(plist.get(), "k");
      if (c.integer)
        EXPECT_EQ(IntegerOf(number), c.value);
      else
        EXPECT_EQ(RealOf(number), static_cast<Float64>(c.value));
    }
  }
}

TEST(PropertyListValues, BinaryDictionaryKeysMustBeStrings) {
  std::string error;
  // The same dictionary with the string key "k" reads, so the refusals in the loop are due to the
  // key alone.
  EXPECT_TRUE(Read(Binary({"\xD1\x01\x02", "\x51k", "\x09"}), kCFPropertyListImmutable, &error)) << error;
  // The keys are the integer 7, true and an empty array. None of them contains a zero byte, which
  // matters because they are passed on as plain C strings.
  for (const char* key : {"\x10\x07", "\x09", "\xA0"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(Read(Binary({"\xD1\x01\x02", key, "\x09"}), kCFPropertyListImmutable, &error));
    EXPECT_NE(error.find("dictionary key is not a string"), std::string::npos) << error;
  }
}

// The two sides must agree: if the writer went deeper than the reader, it could produce text that
// cannot be read back.
TEST(PropertyListDepth, ReaderAndWriterShareTheLimit) {
  for (const std::string& bytes : {NestedXML(512), NestedBinary(512)}) EXPECT_TRUE(Read(bytes, kCFPropertyListImmutable));
  for (const std::string& bytes : {NestedXML(513), NestedBinary(513)}) {
    std::string error;
    EXPECT_FALSE(Read(bytes, kCFPropertyListImmutable, &error));
    EXPECT_NE(error.find("deeper than 512"), std::string::npos) << error;
  }

  // Builds from the inside out. CFArrayCreate retains the old value through the callbacks before
  // reset lets go of it, so the chain stays alive with one owner per level. A depth of 0 gives
  // plain true.
  auto nest = [](int depth) {
    CFRef<CFTypeRef> value = CFRef<CFTypeRef>::retain(kCFBooleanTrue);
    for (int i = 0; i < depth; ++i) {
      const void* items[] = {value.get()};
      value.reset(CFArrayCreate(nullptr, items, 1, &kCFTypeArrayCallBacks));
    }
    return value;
  };
  EXPECT_NE(WriteXML(nest(512).get()), "<null>");
  EXPECT_EQ(WriteXML(nest(513).get()), "<null>");
  EXPECT_TRUE(CFPropertyListIsValid(nest(512).get(), kCFPropertyListXMLFormat_v1_0));
  EXPECT_FALSE(CFPropertyListIsValid(nest(513).get(), kCFPropertyListXMLFormat_v1_0));
}

TEST(PropertyListWrite, RefusesWhatAPropertyListCannotHold) {
  CFRef<CFURLRef> url = PathURL("/tmp", true);
  SInt32 number = 1;
  CFRef<CFNumberRef> key(CFNumberCreate(nullptr, kCFNumberSInt32Type, &number));
  const void* numberKey[] = {key.get()};
  const void* value[] = {CFSTR("v")};
  // A dictionary with a number as its key is a legal CFDictionary but no property list, which
  // needs string keys. The value is a fine one, so the key alone is the cause.
  CFRef<CFDictionaryRef> badKeys(CFDictionaryCreate(nullptr, numberKey, value, 1, &kCFTypeDictionaryKeyCallBacks,
                                                    &kCFTypeDictionaryValueCallBacks));
  const void* withURL[] = {CFSTR("ok"), url.get()};
  CFRef<CFArrayRef> badItem(CFArrayCreate(nullptr, withURL, 2, &kCFTypeArrayCallBacks));
  // A control character would be dropped by the XML writer: refusing keeps the data whole.
  CFRef<CFStringRef> control = Str("bell\x07");
  CFRef<CFMutableArrayRef> cycle(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  // The array now retains itself. Code that walks it without watching the depth or the path would
  // not come to an end, so the writer, the check and the copier each have to stop by themselves.
  CFArrayAppendValue(cycle.get(), cycle.get());

  // Objects that are no property list: refused by the writer, the copier and the check.
  CFPropertyListRef cases[] = {nullptr, url.get(), badKeys.get(), badItem.get(), cycle.get(), kCFNull};
  for (CFPropertyListRef plist : cases) {
    EXPECT_EQ(WriteXML(plist), "<null>");
    EXPECT_FALSE(CFPropertyListIsValid(plist, kCFPropertyListXMLFormat_v1_0));
    EXPECT_FALSE(CFRef<CFPropertyListRef>(CFPropertyListCreateDeepCopy(nullptr, plist, kCFPropertyListImmutable)));
  }
  // Kept out of the loop above because such a string is refused for XML only: the binary format
  // can carry it, so the copier is not asked to refuse it here.
  EXPECT_EQ(WriteXML(control.get()), "<null>");
  CFArrayRemoveAllValues(cycle.get());  // break the cycle so that it can be freed

  // Strings that need escaping and the empty string are fine.
  const void* items[] = {CFSTR("a < b & c"), CFSTR(""), CFSTR("tab\tnew\nline")};
  CFRef<CFArrayRef> fine(CFArrayCreate(nullptr, items, 3, &kCFTypeArrayCallBacks));
  CFRef<CFPropertyListRef> back = Read(WriteXML(fine.get()), kCFPropertyListImmutable);
  EXPECT_TRUE(CFEqual(back.get(), fine.get()));
}

// UTF-16 units as a string.
CFRef<CFStringRef> Units(std::u16string_view units) {
  // The length is passed explicitly and the units go in as they are, which allows lone surrogates.
  // Str could not make these strings, because UTF-8 has no form for a surrogate on its own.
  return CFRef<CFStringRef>(CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()),
                                                         static_cast<CFIndex>(units.size())));
}

// Written text read by libplist and by libxml2 gives the same strings: characters that an XML
// reader would change where they stand raw (line ends) are written as references.
TEST(PropertyListWrite, TextReadsBackTheSameInAnotherXMLReader) {
  // The texts must all differ. Each becomes a dictionary key as well, and a duplicate would fall
  // together with its twin there while expected still counted it three times. 14 texts give 42
  // entries.
  const std::string texts[] = {
      "line\r\nend", "lone\rcr", "\r", "\r\r\n", "nel\xC2\x85", "ls\xE2\x80\xA8", "tab\tnl\n",
      "a]]>b", "&<>\"'", "  spaced  ", "", "caf\xC3\xA9 \xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF",
  };
  CFRef<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
  CFRef<CFMutableDictionaryRef> named(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  std::vector<std::string> expected;
  for (const std::string& text : texts) {
    CFArrayAppendValue(list.get(), Str(text).get());
    CFDictionarySetValue(named.get(), Str(text).get(), Str(text).get());
    expected.insert(expected.end(), 3, text);  // in the array, and as a key and its value
  }
  CFArrayAppendValue(list.get(), named.get());
  // The order in which a dictionary's entries are written is not part of this check, so the texts
  // are compared as a sorted list.
  std::sort(expected.begin(), expected.end());

  std::string xml = WriteXML(list.get());
  ASSERT_NE(xml, "<null>");
  // XML readers turn a raw carriage return, alone or before a line feed, into a line feed, so one
  // left in the output would change the text without an error.
  EXPECT_EQ(xml.find('\r'), std::string::npos);
  std::optional<std::vector<std::string>> read = testxml::KeyAndStringTexts(xml);
  ASSERT_TRUE(read) << "libxml2 finds it not well-formed:\n" << xml;
  EXPECT_EQ(*read, expected);
  std::string error;
  CFRef<CFPropertyListRef> back = Read(xml, kCFPropertyListImmutable, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_TRUE(CFEqual(back.get(), list.get()));
}

// Characters that no XML document holds, raw or as a reference: the writer refuses them and
// the check agrees, as a value and as a key. Their neighbours are written.
TEST(PropertyListWrite, CharactersXMLCannotHoldAreRefusedAndTheirNeighboursWritten) {
  const struct {
    const char* name;
    std::u16string units;
    bool writable;
  } cases[] = {
      {"U+FFFE", u"a\uFFFEb", false},
      {"U+FFFF", u"\uFFFF", false},
      {"lone high surrogate", std::u16string(u"A") + char16_t(0xD800) + u"C", false},
      {"lone low surrogate", std::u16string(1, char16_t(0xDC00)), false},
      {"high surrogate at the end", std::u16string(u"A") + char16_t(0xDBFF), false},
      {"U+0001", u"\u0001", false},
      {"U+001F", u"x\u001F", false},
      {"U+FFFD", u"\uFFFD", true},
      {"U+FDD0", u"\uFDD0", true},
      {"U+E000", u"\uE000", true},
      {"U+007F and U+0085", u"\u007F\u0085", true},
      {"a surrogate pair", u"\U0001F600", true},
      {"U+10FFFF", u"\U0010FFFF", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFRef<CFStringRef> text = Units(c.units);
    ASSERT_TRUE(text);
    const void* keys[] = {text.get()};
    const void* values[] = {kCFBooleanTrue};
    CFRef<CFDictionaryRef> keyed(CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Once as the whole property list and once as a dictionary key, so that a check made only on
    // values would be noticed.
    for (CFPropertyListRef plist : {static_cast<CFPropertyListRef>(text.get()), static_cast<CFPropertyListRef>(keyed.get())}) {
      std::string xml = WriteXML(plist);
      EXPECT_EQ(xml != "<null>", c.writable);
      EXPECT_EQ(CFPropertyListIsValid(plist, kCFPropertyListXMLFormat_v1_0), c.writable);
      // Binary data can hold any UTF-16 unit, so this is expected to be true even where the XML
      // format refuses the string.
      EXPECT_TRUE(CFPropertyListIsValid(plist, kCFPropertyListBinaryFormat_v1_0));
      if (!c.writable) continue;
      CFRef<CFPropertyListRef> back = Read(xml, kCFPropertyListImmutable);
      EXPECT_TRUE(back && CFEqual(back.get(), plist)) << xml;
      EXPECT_TRUE(testxml::KeyAndStringTexts(xml)) << xml;
    }
  }
  // A pair in binary data reads as the pair.
  std::string error;
  // Marker 62 is a UTF-16 string of two units, here D83D and DE00: 10000 + (3D << 10) + 200 =
  // 1F600 in hex. The check for lone surrogates must let this pair through.
  CFRef<CFPropertyListRef> pair = Read(Binary({"\x62\xD8\x3D\xDE\x00"s}), kCFPropertyListImmutable, &error);
  ASSERT_TRUE(pair) << error;
  EXPECT_TRUE(CFEqual(pair.get(), Units(u"\U0001F600").get()));
}

TEST(PropertyListCopy, DeepCopiesAreEqualAndIndependent) {
  CFRef<CFPropertyListRef> original = Read(kSample, kCFPropertyListImmutable);
  // The source is immutable each time, so the mutability seen below can only come from the option
  // given to the copy.
  for (CFOptionFlags option : {kCFPropertyListImmutable, kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
    SCOPED_TRACE(option);
    CFRef<CFPropertyListRef> copy(CFPropertyListCreateDeepCopy(nullptr, original.get(), option));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(CFEqual(copy.get(), original.get()));
    auto list = static_cast<CFMutableArrayRef>(const_cast<void*>(Get(copy.get(), "List")));
    CFArrayAppendValue(list, CFSTR("more"));
    auto name = static_cast<CFMutableStringRef>(const_cast<void*>(Get(copy.get(), "Name")));
    CFStringAppend(name, CFSTR("!"));
    // The append is refused only for the immutable copy, which stays at 3; both other options make
    // containers mutable and give 4.
    EXPECT_EQ(CFArrayGetCount(list), option == kCFPropertyListImmutable ? 3 : 4);
    // The names differ only when leaves are mutable, since just then the "!" was really added.
    // With the other options the append did nothing and the strings are still equal.
    EXPECT_EQ(CFEqual(Get(copy.get(), "Name"), Get(original.get(), "Name")), option != kCFPropertyListMutableContainersAndLeaves);
    EXPECT_EQ(CFArrayGetCount(static_cast<CFArrayRef>(Get(original.get(), "List"))), 3);
  }
}

TEST(PropertyListValid, FormatsDifferInWhatTheyCarry) {
  SInt32 one = 1;
  CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &one));
  struct {
    CFPropertyListRef plist;
    bool xml, openStep;
  } cases[] = {
      {CFSTR("text"), true, true},
      {number.get(), true, false},
      {kCFBooleanTrue, true, false},
      {nullptr, false, false},
  };
  // The XML and binary formats are expected to agree on these values, so they share one column;
  // the old OpenStep format takes the string but neither the number nor the boolean.
  for (const auto& c : cases) {
    EXPECT_EQ(CFPropertyListIsValid(c.plist, kCFPropertyListXMLFormat_v1_0), c.xml);
    EXPECT_EQ(CFPropertyListIsValid(c.plist, kCFPropertyListBinaryFormat_v1_0), c.xml);
    EXPECT_EQ(CFPropertyListIsValid(c.plist, kCFPropertyListOpenStepFormat), c.openStep);
  }
  // An unknown format number makes even a plain string invalid.
  EXPECT_FALSE(CFPropertyListIsValid(CFSTR("text"), 12345));

  // A control character: binary data carries it, XML does not, and the check agrees with the
  // writer, so what is found valid for XML is written.
  CFRef<CFStringRef> bell = Str("bell\x07");
  EXPECT_TRUE(CFPropertyListIsValid(bell.get(), kCFPropertyListBinaryFormat_v1_0));
  EXPECT_FALSE(CFPropertyListIsValid(bell.get(), kCFPropertyListXMLFormat_v1_0));
  EXPECT_EQ(WriteXML(bell.get()), "<null>");
  // Gives the reason for the answer of CFPropertyListIsValid as a string that the caller owns, or
  // null when there is no problem. A tab is a control character too, but one that XML allows, so
  // the last line expects null.
  CFRef<CFStringRef> problem(CFPropertyListCopyFormatProblem(bell.get(), kCFPropertyListXMLFormat_v1_0));
  ASSERT_TRUE(problem);
  EXPECT_EQ(UTF8(problem.get()), "string holds a character XML cannot carry");
  EXPECT_FALSE(CFPropertyListCopyFormatProblem(CFSTR("tab\tok"), kCFPropertyListXMLFormat_v1_0));
}

}  // namespace

// The length found without writing is the length of what is written, for every kind of
// element (escapes, base64 lines, nesting) and -1 for what cannot be written.
TEST(PropertyListWrite, LengthWithoutWritingIsTheWrittenLength) {
  CFRef<CFPropertyListRef> sample = Read(kSample, kCFPropertyListImmutable);
  ASSERT_TRUE(sample);
  // 1000 bytes make 334 groups of 4 base64 characters, 1336 in all, so the encoded text runs over
  // several lines and the length has to count the breaks and the indentation as well.
  std::string longData(1000, '\xA5');
  CFRef<CFDataRef> data(Data(longData));
  // Each kind of replacement is in here: a carriage return, markup characters and U+0085, which
  // takes two bytes in UTF-8. Counting characters instead of the bytes written would give a wrong
  // length.
  CFRef<CFStringRef> escaped = Str("a\r<b>&\xC2\x85");
  const void* items[] = {sample.get(), data.get(), escaped.get(), kCFBooleanFalse};
  CFRef<CFArrayRef> array(CFArrayCreate(nullptr, items, 4, &kCFTypeArrayCallBacks));
  for (CFTypeRef plist : {static_cast<CFTypeRef>(sample.get()), static_cast<CFTypeRef>(array.get()),
                          static_cast<CFTypeRef>(kCFBooleanTrue)}) {
    CFRef<CFDataRef> written(CFPropertyListCreateXMLData(nullptr, plist));
    ASSERT_TRUE(written);
    // The sample is measured both alone and inside the array, where it lies one level deeper, so a
    // length that ignored nesting would be off in the second case.
    EXPECT_EQ(CFPropertyListGetXMLLength(plist), CFDataGetLength(written.get()));
  }
  CFRef<CFURLRef> url = PathURL("/tmp", true);
  // -1 cannot be mistaken for a length. It covers the cases the writer refuses: an object of the
  // wrong type, null, and a string with a character XML cannot hold.
  EXPECT_EQ(CFPropertyListGetXMLLength(url.get()), -1);
  EXPECT_EQ(CFPropertyListGetXMLLength(nullptr), -1);
  CFRef<CFStringRef> bell = Str("bell \x07");
  EXPECT_EQ(CFPropertyListGetXMLLength(bell.get()), -1);
}
