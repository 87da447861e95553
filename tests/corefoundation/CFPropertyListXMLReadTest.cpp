// The XML property list reader against libplist: the same documents give the same trees or are
// both refused; where libplist loses data, ours refuses or keeps it, as each case says.
#include "corefoundation/CFIOTestSupport.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace cfio_test;
using namespace std::string_literals;

namespace {

std::string Real(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "r%a", value);
  return text;
}

std::string Hex(const unsigned char* p, size_t n) {
  std::string out = "x";
  char two[3];
  for (size_t k = 0; k < n; ++k) {
    std::snprintf(two, sizeof two, "%02x", p[k]);
    out += two;
  }
  return out;
}

// One text for a tree of objects, keys sorted, so that two trees compare as strings.
std::string Dump(CFTypeRef object) {
  if (!object) return "<null>";
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) return "s'" + UTF8(static_cast<CFStringRef>(object)) + "'";
  if (type == CFBooleanGetTypeID()) return object == kCFBooleanTrue ? "true" : "false";
  if (type == CFNumberGetTypeID()) {
    auto number = static_cast<CFNumberRef>(object);
    if (CFNumberIsFloatType(number)) {
      Float64 value = 0;
      CFNumberGetValue(number, kCFNumberFloat64Type, &value);
      return Real(value);
    }
    SInt64 value = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &value);
    return "i" + std::to_string(value);
  }
  if (type == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(object);
    return Hex(CFDataGetBytePtr(data), static_cast<size_t>(CFDataGetLength(data)));
  }
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    std::string out = "[";
    for (CFIndex k = 0; k < CFArrayGetCount(array); ++k) out += Dump(CFArrayGetValueAtIndex(array, k)) + ",";
    return out + "]";
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    std::vector<const void*> keys(static_cast<size_t>(CFDictionaryGetCount(dict))), values(keys.size());
    if (!keys.empty()) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    std::vector<std::string> items;
    for (size_t k = 0; k < keys.size(); ++k) items.push_back(UTF8(static_cast<CFStringRef>(keys[k])) + "=" + Dump(values[k]));
    std::sort(items.begin(), items.end());
    std::string out = "{";
    for (const std::string& item : items) out += item + ",";
    return out + "}";
  }
  return "<unknown>";
}

// The same text for a libplist tree; dates as seconds since 2001-01-01, as ours reads them.
std::string Dump(plist_t node) {
  if (!node) return "<null>";
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return value ? "true" : "false";
    }
    case PLIST_UINT: {
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      return "i" + std::to_string(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      return Real(value);
    }
    case PLIST_DATE: {
      int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return Real(seconds + microseconds / 1e6);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* text = nullptr;
      plist_get_string_val(node, &text);
      std::string out = "s'"s + (text ? text : "") + "'";
      std::free(text);
      return out;
    }
    case PLIST_DATA: {
      char* bytes = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &bytes, &length);
      std::string out = Hex(reinterpret_cast<const unsigned char*>(bytes), length);
      std::free(bytes);
      return out;
    }
    case PLIST_ARRAY: {
      std::string out = "[";
      for (uint32_t k = 0; k < plist_array_get_size(node); ++k) out += Dump(plist_array_get_item(node, k)) + ",";
      return out + "]";
    }
    case PLIST_DICT: {
      std::vector<std::string> items;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        items.push_back(std::string(key ? key : "") + "=" + Dump(item));
        std::free(key);
      }
      std::free(iter);
      std::sort(items.begin(), items.end());
      std::string out = "{";
      for (const std::string& item : items) out += item + ",";
      return out + "}";
    }
    case PLIST_UID: {
      uint64_t value = 0;
      plist_get_uid_val(node, &value);
      return "{CF$UID=i" + std::to_string(value) + ",}";
    }
    default:
      return "<unknown>";
  }
}

std::string OursOf(const std::string& xml, std::string* error = nullptr) {
  CFRef<CFStringRef> message;
  CFRef<CFPropertyListRef> plist(
      CFPropertyListCreateFromXMLData(nullptr, Data(xml).get(), kCFPropertyListImmutable, message.out()));
  if (error) *error = message ? UTF8(message.get()) : "";
  return Dump(plist.get());
}

std::string LibplistOf(const std::string& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  std::string out = Dump(root);
  plist_free(root);
  return out;
}

std::string P(const std::string& body) { return "<plist version=\"1.0\">" + body + "</plist>"; }

// Documents that libplist reads without loss (or refuses): ours must read each the same.
TEST(PropertyListXMLRead, ReadsLikeLibplist) {
  const std::string cases[] = {
      // Every type, at the top and inside containers.
      P("<string>text</string>"), P("<key>top key</key>"), P("<integer>-42</integer>"), P("<integer>0x7fffffffffffffff</integer>"),
      P("<integer>-9223372036854775808</integer>"), P("<real>0.1</real>"), P("<real>-2.5e300</real>"), P("<true/>"), P("<false/>"),
      P("<true></true>"), P("<false> </false>"), P("<data>AAEC/w==</data>"), P("<data>QUJD</data>"), P("<data></data>"), P("<data/>"),
      P("<date>2020-01-01T00:00:00Z</date>"), P("<date>1970-01-01T00:00:00Z</date>"),
      P("<dict><key>a</key><string>1</string><key>b</key><array><integer>2</integer><real>3</real></array></dict>"),
      P("<array><dict/><array/><dict></dict><array></array><string/></array>"),
      P("<dict><key></key><string></string></dict>"),
      // Nesting.
      P("<array><array><array><dict><key>deep</key><dict><key>deeper</key><true/></dict></dict></array></array></array>"),
      // Entities, character references and CDATA in strings and keys.
      P("<dict><key>a&amp;b</key><string>&lt;&gt;&quot;&apos;&#65;&#x42;</string></dict>"),
      P("<string><![CDATA[<raw & text>]]></string>"), P("<string>a<![CDATA[b]]>c<!-- note -->d</string>"),
      P("<string>caf\xC3\xA9 \xE2\x80\x94</string>"),
      // White space: kept in strings, ignored between elements and around numbers.
      P("<string>  two  spaces\n\t</string>"), P("\n  <array>\n    <integer> 7 </integer>\n  </array>\n"),
      P("<data>\n  AAEC\n  /w==\n</data>"),
      // Prolog, comments, instructions and declarations between elements.
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n" + P("<dict><!-- c --><key>k</key><?pi x?><true/></dict>"),
      "<array><true/></array>", "<string>no plist element</string>",
      // What follows the root is not read.
      P("<true/><false/>"), P("<array/>") + "<!-- after -->",
      // Keys: a key where a value is due is a string; a key without a value is dropped; a
      // repeated key takes the later value.
      P("<dict><key>a</key><key>b</key></dict>"), P("<dict><key>a</key></dict>"), P("<dict><key>a</key><true/><key>b</key></dict>"),
      P("<dict><key>a</key><string>first</string><key>a</key><string>second</string></dict>"),
      P("<array><key>in an array</key></array>"),
      // Attributes and spaces inside tags.
      P("<dict ><key>a</key><true /></dict >"), "<plist version=\"1.0\" extra='x'><string a=\"b\">v</string></plist>",
      // Refused by both.
      P(""), "<plist/>", P("<color>red</color>"), P("<dict><string>no key</string></dict>"), P("<array>text</array>"),
      P("<dict>text<key>a</key><true/></dict>"), "junk " + P("<true/>"), P("<true><false/></true>"),
      P("<true><?pi?></true>"), P("<array><![CDATA[x]]></array>"), P("<array><!ELEMENT x></array>"),
      P("<data><string>x</string></data>"),
  };
  for (const std::string& xml : cases) {
    SCOPED_TRACE(xml);
    EXPECT_EQ(OursOf(xml), LibplistOf(xml));
  }
}

// Where libplist loses or invents data, ours refuses the document (reason given) or reads what
// it says; the case says which.
TEST(PropertyListXMLRead, ReadsSoundlyWhereLibplistLosesData) {
  const struct {
    std::string xml;
    const char* expected;  // the tree, or nullptr when refused
    const char* reason;    // part of the error when refused
  } cases[] = {
      // Base64 that is not base64: libplist makes bytes of the digits around the junk.
      {P("<data>AA*C</data>"), nullptr, "<data> on line 1: not base64"},
      {P("<data>&amp;AAA</data>"), nullptr, "not base64"},
      {P("<data>A===</data>"), nullptr, "not base64"},
      {P("<data>AA=A</data>"), nullptr, "not base64"},
      {P("<data>A</data>"), nullptr, "not base64"},
      // A last group without its padding: libplist drops it.
      {P("<data>AAEC/w</data>"), "x000102ff", nullptr},
      {P("<data>AAE</data>"), "x0001", nullptr},
      // Concatenated encodings and white space inside groups.
      {P("<data>AA==AA==</data>"), "x0000", nullptr},
      {P("<data>AA EC /w ==</data>"), "x000102ff", nullptr},
      {P("<data>AA<!-- c -->EC<![CDATA[/w==]]></data>"), "x000102ff", nullptr},
      // Numbers libplist reads leniently (from the scan before this reader).
      {P("<integer>12abc</integer>"), nullptr, "integer with trailing characters"},
      {P("<integer>1<?pi?></integer>"), nullptr, "malformed XML property list"},
      // An empty key written as <key/>: libplist takes it for a value without a key.
      {P("<dict><key/><true/></dict>"), "{=true,}", nullptr},
      // A root { CF$UID = n } stays a dictionary of the mutability asked (libplist makes a UID).
      {P("<dict><key>CF$UID</key><integer>3</integer></dict>"), "{CF$UID=i3,}", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    std::string error;
    std::string ours = OursOf(c.xml, &error);
    if (c.expected) {
      EXPECT_EQ(ours, c.expected) << error;
    } else {
      EXPECT_EQ(ours, "<null>");
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
}

// The errors of a document with several faults come in the order the reading always gave:
// what the scan refuses anywhere, then a document libplist cannot parse, then what cannot be
// made into objects.
TEST(PropertyListXMLRead, ErrorsKeepTheirOrder) {
  const struct {
    std::string xml;
    const char* reason;
  } cases[] = {
      {P("<array><string>\xC3\x28</string><color/><integer>x</integer></array>"), "<integer> on line 1: not an integer"},
      {P("<array><string>\xC3\x28</string><color/></array>"), "malformed XML property list"},
      {P("<array><string>\xC3\x28</string><data>*</data></array>"), "string is not valid UTF-8"},
      {P("<dict><key>\xC3\x28</key><true/></dict>"), "dictionary key is not valid UTF-8"},
      {P("<array><data>*</data><string>\xC3\x28</string></array>"), "not base64"},
      // Past the root nothing is read, but the scan still checks the rest.
      {P("<true/><color/><integer>x</integer>"), "not an integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xml);
    std::string error;
    EXPECT_EQ(OursOf(c.xml, &error), "<null>");
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  EXPECT_EQ(OursOf(P("<true/><color/>")), "true");
}

// The same key text in many dictionaries of one document is one key object; keys written with
// references are read apart and still equal.
TEST(PropertyListXMLRead, RepeatedKeysShareOneObject) {
  std::string xml = P("<array><dict><key>client</key><string>a</string></dict><dict><key>client</key><string>b</string></dict>"
                      "<dict><key>cli&#x65;nt</key><string>c</string></dict></array>");
  for (CFOptionFlags option : {kCFPropertyListImmutable, kCFPropertyListMutableContainersAndLeaves}) {
    CFRef<CFPropertyListRef> plist(CFPropertyListCreateFromXMLData(nullptr, Data(xml).get(), option, nullptr));
    ASSERT_TRUE(plist);
    auto array = static_cast<CFArrayRef>(plist.get());
    ASSERT_EQ(CFArrayGetCount(array), 3);
    const void* keys[3] = {};
    for (CFIndex k = 0; k < 3; ++k) {
      auto dict = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, k));
      ASSERT_EQ(CFDictionaryGetCount(dict), 1);
      CFDictionaryGetKeysAndValues(dict, &keys[k], nullptr);
    }
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_NE(keys[0], keys[2]);
    EXPECT_TRUE(CFEqual(keys[0], keys[2]));
    // Values are never shared, and mutable ones change alone.
    auto first = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(array, 0));
    EXPECT_EQ(UTF8(static_cast<CFStringRef>(CFDictionaryGetValue(first, CFSTR("client")))), "a");
    if (option == kCFPropertyListMutableContainersAndLeaves) {
      auto dict = static_cast<CFMutableDictionaryRef>(const_cast<void*>(CFArrayGetValueAtIndex(array, 1)));
      CFDictionaryRemoveValue(dict, CFSTR("client"));
      EXPECT_EQ(CFDictionaryGetCount(first), 1);
    }
  }
}

}  // namespace
