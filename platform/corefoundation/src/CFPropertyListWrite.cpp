// Writing property lists as XML, straight from the objects. Dates, read as numbers, are written
// back as reals.
//
// The text is laid out as libplist lays it out (one element a line, indented by tabs), and is
// written so that any XML reader gives back exactly what was written: strings that hold a
// character XML cannot carry are refused, the characters that readers change (line ends) are
// written as character references, and reals are written in their shortest exact form, the
// sign of zero kept. Strings may be secrets (a ticket carries the job's accounting codes), so
// no copy of one is left behind in memory that is let go.
#include "CFPropertyListInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kFooter = "</plist>\n";

// Base64 characters on one line of a <data> element.
constexpr size_t kDataLineChars = 68;

// What the character at text[k] is written as, with its length in bytes; empty where it stands
// as it is. Markup characters become entities, and so does '>', which would end a CDATA-like
// "]]>". Line ends (CR, and NEL and LINE SEPARATOR, which XML 1.1 readers also take for line
// ends) become character references, since a reader turns them into LF where they stand raw.
std::string_view replacementAt(std::string_view text, size_t k, size_t& length) {
  length = 1;
  switch (text[k]) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '\r':
      return "&#13;";
    case '\xC2':
    case '\xE2':
      break;
    default:
      return {};
  }
  for (auto [raw, reference] : {std::pair<std::string_view, std::string_view>{"\xC2\x85", "&#x85;"}, {"\xE2\x80\xA8", "&#x2028;"}})
    if (text.substr(k, raw.size()) == raw) {
      length = raw.size();
      return reference;
    }
  return {};
}

// The text is written in two passes over the objects: the first only counts its length, the
// second writes it into a buffer of exactly that size, which the data object then takes over.
// A ticket's XML runs to megabytes, and a growing text would hold its old and new buffers at
// once and then be copied into the data object as well.

// Counts what would be appended.
struct LengthCount {
  size_t length = 0;
  LengthCount& append(std::string_view part) {
    length += part.size();
    return *this;
  }
  LengthCount& append(size_t count, char) {
    length += count;
    return *this;
  }
};

// Writes into a buffer of a fixed size; what would run past its end is dropped and remembered.
struct FixedText {
  char* bytes;
  size_t room;
  size_t used = 0;
  bool overflow = false;
  FixedText& append(std::string_view part) {
    if (part.size() > room - used) {
      overflow = true;
      return *this;
    }
    if (!part.empty()) std::memcpy(bytes + used, part.data(), part.size());
    used += part.size();
    return *this;
  }
  FixedText& append(size_t count, char c) {
    if (count > room - used) {
      overflow = true;
      return *this;
    }
    std::memset(bytes + used, c, count);
    used += count;
    return *this;
  }
};

// Appends UTF-8 text as XML character data.
template <typename Out>
void appendEscaped(Out& out, std::string_view text) {
  size_t plain = 0;
  for (size_t k = 0, length = 1; k < text.size(); k += length) {
    std::string_view replacement = replacementAt(text, k, length);
    if (replacement.empty()) continue;
    out.append(text.substr(plain, k - plain)).append(replacement);
    plain = k + length;
  }
  out.append(text.substr(plain));
}

// The text of a real that reads back as exactly the same double, the sign of zero included.
// Infinities and NaN in the words that property list readers take.
std::string realText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Appends the bytes in base64, kDataLineChars to a line, each line indented by depth tabs.
template <typename Out>
void appendBase64Lines(Out& out, const UInt8* bytes, size_t length, int depth) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t k = 0; k < length; k += 3) {
    if (k % (kDataLineChars / 4 * 3) == 0) out.append(k == 0 ? "" : "\n").append(static_cast<size_t>(depth), '\t');
    uint32_t group = static_cast<uint32_t>(bytes[k]) << 16;
    if (k + 1 < length) group |= static_cast<uint32_t>(bytes[k + 1]) << 8;
    if (k + 2 < length) group |= bytes[k + 2];
    const char quad[4] = {kAlphabet[(group >> 18) & 63], kAlphabet[(group >> 12) & 63],
                          k + 1 < length ? kAlphabet[(group >> 6) & 63] : '=', k + 2 < length ? kAlphabet[group & 63] : '='};
    out.append(std::string_view(quad, 4));
  }
  out.append("\n");
}

// Appends the element of one object, on lines of its own indented by depth tabs; false for
// what XML cannot carry (no property list object, a key that is not a string, a string with a
// character XML cannot hold, nesting beyond the limit).
template <typename Out>
bool appendElement(Out& out, CFTypeRef object, int depth) {
  if (!object || depth > kCFPropertyListMaxDepth) return false;
  auto line = [&](std::string_view text) { out.append(static_cast<size_t>(depth), '\t').append(text).append("\n"); };
  auto textElement = [&](std::string_view tag, std::string_view text) {
    out.append(static_cast<size_t>(depth), '\t').append("<").append(tag).append(">");
    appendEscaped(out, text);
    out.append("</").append(tag).append(">\n");
  };
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) {
    std::string text;
    PlatformBase::WipeAtExit wipe(text);
    if (!CFPropertyListXMLText(static_cast<CFStringRef>(object), text)) return false;
    textElement("string", text);
    return true;
  }
  if (type == CFNumberGetTypeID()) {
    auto number = static_cast<CFNumberRef>(object);
    if (CFNumberIsFloatType(number)) {
      Float64 value = 0;
      CFNumberGetValue(number, kCFNumberFloat64Type, &value);
      textElement("real", realText(value));
    } else {
      SInt64 value = 0;
      CFNumberGetValue(number, kCFNumberSInt64Type, &value);
      textElement("integer", std::to_string(value));
    }
    return true;
  }
  if (type == CFBooleanGetTypeID()) {
    line(CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? "<true/>" : "<false/>");
    return true;
  }
  if (type == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(object);
    CFIndex length = CFDataGetLength(data);
    if (length <= 0) {
      line("<data></data>");
      return true;
    }
    line("<data>");
    appendBase64Lines(out, CFDataGetBytePtr(data), static_cast<size_t>(length), depth);
    line("</data>");
    return true;
  }
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return false;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    CFIndex n = CFArrayGetCount(array);
    if (n == 0) {
      line("<array/>");
      return true;
    }
    line("<array>");
    for (CFIndex k = 0; k < n; ++k)
      if (!appendElement(out, CFArrayGetValueAtIndex(array, k), depth + 1)) return false;
    line("</array>");
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    if (n == 0) {
      line("<dict/>");
      return true;
    }
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    // Keys in code point order, so that equal dictionaries give the same text. The keys'
    // texts are wiped when they go.
    struct Entries {
      std::vector<std::pair<std::string, const void*>> items;
      ~Entries() {
        for (auto& item : items) PlatformBase::WipeString(item.first);
      }
    } entries;
    entries.items.reserve(keys.size());
    for (size_t k = 0; k < keys.size(); ++k) {
      entries.items.emplace_back(std::string(), values[k]);
      if (!CFIsType(keys[k], kCFRuntimeIDString) ||
          !CFPropertyListXMLText(static_cast<CFStringRef>(keys[k]), entries.items.back().first))
        return false;
    }
    std::sort(entries.items.begin(), entries.items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    line("<dict>");
    for (const auto& [key, value] : entries.items) {
      out.append(static_cast<size_t>(depth) + 1, '\t').append("<key>");
      appendEscaped(out, key);
      out.append("</key>\n");
      if (!appendElement(out, value, depth + 1)) return false;
    }
    line("</dict>");
    return true;
  }
  return false;
}

// The length of the XML text of the property list; -1 when it cannot be written or would take
// more than a data object holds.
CFIndex xmlLength(CFPropertyListRef propertyList) {
  LengthCount count;
  count.append(kHeader);
  if (!appendElement(count, propertyList, 0)) return -1;
  count.append(kFooter);
  return count.length > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<CFIndex>(count.length);
}

}  // namespace

CFIndex CFPropertyListGetXMLLength(CFPropertyListRef propertyList) {
  if (!propertyList) return -1;
  return PlatformBase::Guarded<CFIndex>(-1, [&] { return xmlLength(propertyList); });
}

// XML text of the property list; NULL for NULL, objects that are no property list, strings
// that XML cannot carry, and nesting beyond the limit.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList) {
  if (!propertyList) return nullptr;
  return PlatformBase::Guarded<CFDataRef>(nullptr, [&]() -> CFDataRef {
    CFIndex length = xmlLength(propertyList);
    if (length < 0) return nullptr;
    LengthCount count{static_cast<size_t>(length)};
    // The buffer is wiped and freed by the data object, or here when the data is not made.
    struct Buffer {
      char* bytes;
      size_t size;
      ~Buffer() {
        if (!bytes) return;
        PlatformBase::WipeBytes(bytes, size);
        std::free(bytes);
      }
    } buffer{static_cast<char*>(std::malloc(count.length)), count.length};
    if (!buffer.bytes) return nullptr;
    FixedText xml{buffer.bytes, buffer.size};
    xml.append(kHeader);
    if (!appendElement(xml, propertyList, 0)) return nullptr;
    xml.append(kFooter);
    if (xml.overflow || xml.used != count.length) return nullptr;
    CFDataRef data = CFDataCreateWithBytesNoCopy(nullptr, reinterpret_cast<const UInt8*>(buffer.bytes),
                                                 static_cast<CFIndex>(buffer.size), kCFAllocatorDefault);
    if (data) buffer.bytes = nullptr;
    return data;
  });
}
