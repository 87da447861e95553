// Property lists: XML and binary reading through libplist, XML writing, deep copies, validity
// checks, and the old-style strings tables of localized text.
//
// Dates have no object type here: they are read as CFNumbers holding Float64 seconds since
// 2001-01-01 00:00:00 UTC (the platform's reference date) and are written back as reals.
#include "CFPropertyListInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRef.h>

#include <plist/plist.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kNotAPlist = "Not a property list";
constexpr std::string_view kBinaryMagic = "bplist00";

// --- Checks before libplist sees the data ---------------------------------------------------
//
// libplist 2.2 parses XML and binary data recursively and without a depth limit, so deeply
// nested input would exhaust the stack. Both formats are scanned first: the scans bound the
// nesting and say precisely what is wrong with broken data, which libplist does not.

// A tag name as it may appear in a reason: printable ASCII only, at most 40 characters, so that
// the reason is always a valid, short string whatever the data held.
std::string shownName(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (name.size() > 40) out += "...";
  return out;
}

// Walks the tags of an XML document: every element closed by its own end tag, nothing left
// open at the end, nesting within the limit. Returns false with a reason.
bool scanXML(std::string_view x, std::string& reason) {
  // XML has no NUL character, raw or as a reference (and libplist 2.2 stops with an assertion
  // when asked for a string that holds one).
  if (x.find('\0') != std::string_view::npos) {
    reason = "NUL character in XML";
    return false;
  }
  for (size_t ref = x.find("&#"); ref != std::string_view::npos; ref = x.find("&#", ref + 2)) {
    size_t k = ref + 2;
    bool hex = k < x.size() && (x[k] == 'x' || x[k] == 'X');
    if (hex) ++k;
    bool nonZero = false, digits = false;
    for (; k < x.size() && std::isxdigit(static_cast<unsigned char>(x[k])); ++k) {
      if (!hex && !std::isdigit(static_cast<unsigned char>(x[k]))) break;
      digits = true;
      if (x[k] != '0') nonZero = true;
    }
    if (digits && !nonZero) {
      reason = "NUL character in XML";
      return false;
    }
  }
  std::vector<std::string_view> open;
  bool sawElement = false;
  size_t i = 0;
  auto skipPast = [&](std::string_view terminator, const char* what) {
    size_t end = x.find(terminator, i);
    if (end == std::string_view::npos) {
      reason = std::string("unexpected end of data inside ") + what;
      return false;
    }
    i = end + terminator.size();
    return true;
  };
  while ((i = x.find('<', i)) != std::string_view::npos) {
    std::string_view at = x.substr(i);
    if (at.starts_with("<?")) {
      if (!skipPast("?>", "an XML declaration")) return false;
      continue;
    }
    if (at.starts_with("<!--")) {
      if (!skipPast("-->", "a comment")) return false;
      continue;
    }
    if (at.starts_with("<![CDATA[")) {
      if (!skipPast("]]>", "a CDATA section")) return false;
      continue;
    }
    if (at.starts_with("<!")) {
      // A document type declaration, possibly with an internal subset in brackets.
      int brackets = 0;
      char quote = 0;
      size_t j = i + 2;
      for (; j < x.size(); ++j) {
        char c = x[j];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '[') {
          ++brackets;
        } else if (c == ']') {
          --brackets;
        } else if (c == '>' && brackets <= 0) {
          break;
        }
      }
      if (j >= x.size()) {
        reason = "unexpected end of data inside a document type declaration";
        return false;
      }
      i = j + 1;
      continue;
    }
    bool closing = at.starts_with("</");
    size_t nameStart = i + (closing ? 2 : 1);
    size_t j = nameStart;
    while (j < x.size() && !std::strchr(" \t\r\n/>", x[j])) ++j;
    std::string_view name = x.substr(nameStart, j - nameStart);
    if (name.empty()) {
      reason = "malformed tag";
      return false;
    }
    // The rest of the tag: attributes (whose quoted values may hold '>') up to '>'.
    char quote = 0;
    for (; j < x.size(); ++j) {
      char c = x[j];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (j >= x.size()) {
      reason = "unexpected end of data inside <" + shownName(name) + ">";
      return false;
    }
    bool selfClosing = !closing && x[j - 1] == '/';
    i = j + 1;
    if (closing) {
      if (open.empty()) {
        reason = "</" + shownName(name) + "> without a start tag";
        return false;
      }
      if (open.back() != name) {
        reason = "</" + shownName(name) + "> closes <" + shownName(open.back()) + ">";
        return false;
      }
      open.pop_back();
    } else {
      sawElement = true;
      if (!selfClosing) {
        // Room for the <plist> element, the containers and the innermost value's element.
        if (open.size() > static_cast<size_t>(kCFPropertyListMaxDepth) + 1) {
          reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
          return false;
        }
        open.push_back(name);
      }
    }
  }
  if (!open.empty()) {
    reason = "unexpected end of data inside <" + shownName(open.back()) + ">";
    return false;
  }
  if (!sawElement) {
    reason = "no XML element";
    return false;
  }
  return true;
}

// Reads a big-endian unsigned integer of width bytes.
uint64_t readBigEndian(const unsigned char* p, size_t width) {
  uint64_t value = 0;
  for (size_t k = 0; k < width; ++k) value = (value << 8) | p[k];
  return value;
}

// Checks the structure of a binary property list: trailer, offset table, object references
// in range, no reference cycles, nesting within the limit. Returns false with a reason.
bool scanBinary(std::string_view data, std::string& reason) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  constexpr size_t kTrailer = 32;
  if (size < kBinaryMagic.size() + kTrailer + 1) {
    reason = "binary data too short";
    return false;
  }
  const unsigned char* trailer = bytes + size - kTrailer;
  size_t offsetSize = trailer[6], refSize = trailer[7];
  uint64_t count = readBigEndian(trailer + 8, 8);
  uint64_t top = readBigEndian(trailer + 16, 8);
  uint64_t tableOffset = readBigEndian(trailer + 24, 8);
  size_t body = size - kTrailer;
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count ||
      tableOffset < kBinaryMagic.size() || tableOffset > body || count > (body - tableOffset) / offsetSize) {
    reason = "damaged binary trailer";
    return false;
  }
  auto offsetOf = [&](uint64_t object) { return readBigEndian(bytes + tableOffset + object * offsetSize, offsetSize); };

  // The references of a container object; for other objects none. Returns what is wrong with
  // the object, or nullptr. Strings with a NUL character are refused: libplist 2.2 stops with
  // an assertion when asked for such a string.
  auto children = [&](uint64_t object, std::vector<uint64_t>& refs) -> const char* {
    constexpr const char* kPastData = "object runs past the data";
    refs.clear();
    uint64_t at = offsetOf(object);
    if (at < kBinaryMagic.size() || at >= tableOffset) return kPastData;
    unsigned char marker = bytes[at];
    unsigned kind = marker >> 4;
    bool container = kind == 0xA || kind == 0xC || kind == 0xD;
    bool text = kind == 0x5 || kind == 0x6;  // ASCII and UTF-16 strings
    if (!container && !text) return nullptr;
    uint64_t n = marker & 0x0F;
    uint64_t cursor = at + 1;
    if (n == 0x0F) {
      if (cursor >= tableOffset || (bytes[cursor] >> 4) != 0x1) return kPastData;
      size_t width = size_t{1} << (bytes[cursor] & 0x0F);
      if (width > 8 || cursor + 1 + width > tableOffset) return kPastData;
      n = readBigEndian(bytes + cursor + 1, width);
      cursor += 1 + width;
    }
    if (n > tableOffset) return kPastData;
    if (text) {
      uint64_t unit = kind == 0x6 ? 2 : 1;
      if (n * unit > tableOffset - cursor) return kPastData;
      for (uint64_t k = 0; k < n; ++k) {
        const unsigned char* p = bytes + cursor + k * unit;
        if (p[0] == 0 && (unit == 1 || p[1] == 0)) return "string holds a NUL character";
      }
      return nullptr;
    }
    uint64_t refsCount = kind == 0xD ? 2 * n : n;
    if (refsCount > (tableOffset - cursor) / refSize) return kPastData;
    for (uint64_t k = 0; k < refsCount; ++k) refs.push_back(readBigEndian(bytes + cursor + k * refSize, refSize));
    return nullptr;
  };

  // Depth-first walk with an explicit stack. Each object is expanded once; its height is known
  // when it is finished, so shared sub-trees cost nothing more and a cycle shows as a
  // reference to an object still on the stack.
  enum : unsigned char { kUnseen, kOnStack, kDone };
  std::vector<unsigned char> state(count, kUnseen);
  std::vector<uint32_t> height(count, 0);
  struct Frame {
    uint64_t object;
    std::vector<uint64_t> refs;
    size_t next;
  };
  std::vector<Frame> stack;
  std::vector<uint64_t> refs;
  if (const char* problem = children(top, refs)) {
    reason = problem;
    return false;
  }
  stack.push_back({top, refs, 0});
  state[top] = kOnStack;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next == frame.refs.size()) {
      uint32_t h = 0;
      for (uint64_t r : frame.refs) h = std::max(h, height[r] + 1);
      height[frame.object] = h;
      state[frame.object] = kDone;
      stack.pop_back();
      continue;
    }
    uint64_t child = frame.refs[frame.next++];
    if (child >= count) {
      reason = "object reference out of range";
      return false;
    }
    if (state[child] == kOnStack) {
      reason = "object references itself";
      return false;
    }
    if (state[child] == kDone) continue;
    if (stack.size() > static_cast<size_t>(kCFPropertyListMaxDepth)) {
      reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
      return false;
    }
    if (const char* problem = children(child, refs)) {
      reason = problem;
      return false;
    }
    state[child] = kOnStack;
    stack.push_back({child, refs, 0});
  }
  return true;
}

// --- libplist nodes to objects --------------------------------------------------------------

struct PlistFree {
  void operator()(void* node) const { plist_free(node); }
};
using PlistOwner = std::unique_ptr<void, PlistFree>;

// Owns a buffer that a libplist getter allocated with malloc.
struct MallocFree {
  void operator()(void* p) const { std::free(p); }
};
using MallocOwner = std::unique_ptr<char, MallocFree>;

// The reference date 2001-01-01 of dates, in seconds since it.
CFNumberRef createDateNumber(int32_t seconds, int32_t microseconds) {
  Float64 value = static_cast<Float64>(seconds) + static_cast<Float64>(microseconds) / 1e6;
  return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
}

CFTypeRef createFromNode(plist_t node, CFOptionFlags mutability, int depth, std::string& reason);

// An array or dictionary of the node's children, mutable when asked.
CFTypeRef createContainer(plist_t node, bool isDictionary, CFOptionFlags mutability, int depth, std::string& reason) {
  if (depth >= kCFPropertyListMaxDepth) {
    reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
    return nullptr;
  }
  if (!isDictionary) {
    CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!array) return nullptr;
    uint32_t n = plist_array_get_size(node);
    for (uint32_t k = 0; k < n; ++k) {
      CFRef<CFTypeRef> value(createFromNode(plist_array_get_item(node, k), mutability, depth + 1, reason));
      if (!value) return nullptr;
      CFArrayAppendValue(array.get(), value.get());
    }
    if (mutability != kCFPropertyListImmutable) return array.release();
    return CFArrayCreateCopy(nullptr, array.get());
  }
  CFRef<CFMutableDictionaryRef> dict(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
  if (!dict) return nullptr;
  plist_dict_iter iter = nullptr;
  plist_dict_new_iter(node, &iter);
  std::unique_ptr<void, MallocFree> iterOwner(iter);
  for (;;) {
    char* rawKey = nullptr;
    plist_t item = nullptr;
    plist_dict_next_item(node, iter, &rawKey, &item);
    MallocOwner key(rawKey);
    if (!item) break;
    CFRef<CFStringRef> keyString(CFStringCreateFromUTF8(key ? std::string_view(key.get()) : std::string_view()));
    if (!keyString) {
      reason = "dictionary key is not valid UTF-8";
      return nullptr;
    }
    CFRef<CFTypeRef> value(createFromNode(item, mutability, depth + 1, reason));
    if (!value) return nullptr;
    CFDictionarySetValue(dict.get(), keyString.get(), value.get());
  }
  if (mutability != kCFPropertyListImmutable) return dict.release();
  return CFDictionaryCreateCopy(nullptr, dict.get());
}

// The object for one libplist node; NULL with a reason for what cannot be represented.
CFTypeRef createFromNode(plist_t node, CFOptionFlags mutability, int depth, std::string& reason) {
  if (!node) {
    reason = "missing value";
    return nullptr;
  }
  bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return CFRetain(value ? kCFBooleanTrue : kCFBooleanFalse);
    }
    case PLIST_UINT: {
      // libplist keeps every integer in 64 bits; negative ones are stored in two's complement.
      uint64_t raw = 0;
      plist_get_uint_val(node, &raw);
      SInt64 value = static_cast<SInt64>(raw);
      return CFNumberCreate(nullptr, kCFNumberSInt64Type, &value);
    }
    case PLIST_REAL: {
      Float64 value = 0;
      plist_get_real_val(node, &value);
      return CFNumberCreate(nullptr, kCFNumberFloat64Type, &value);
    }
    case PLIST_DATE: {
      int32_t seconds = 0, microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return createDateNumber(seconds, microseconds);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
      char* raw = nullptr;
      plist_get_string_val(node, &raw);
      MallocOwner text(raw);
      CFRef<CFStringRef> string(CFStringCreateFromUTF8(text ? std::string_view(text.get()) : std::string_view()));
      if (!string) {
        reason = "string is not valid UTF-8";
        return nullptr;
      }
      if (!mutableLeaves) return string.release();
      return CFStringCreateMutableCopy(nullptr, 0, string.get());
    }
    case PLIST_DATA: {
      char* raw = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      MallocOwner bytes(raw);
      if (length > INT32_MAX) {
        reason = "data too large";
        return nullptr;
      }
      const auto* p = reinterpret_cast<const UInt8*>(bytes.get());
      if (!mutableLeaves) return CFDataCreate(nullptr, p, static_cast<CFIndex>(length));
      CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
      if (data && length > 0) CFDataAppendBytes(data, p, static_cast<CFIndex>(length));
      return data;
    }
    case PLIST_ARRAY:
      return createContainer(node, false, mutability, depth, reason);
    case PLIST_DICT:
      return createContainer(node, true, mutability, depth, reason);
    case PLIST_UID: {
      // Keyed-archive references read as { "CF$UID" = n }, the way the platform shows them.
      uint64_t raw = 0;
      plist_get_uid_val(node, &raw);
      SInt64 value = static_cast<SInt64>(raw);
      CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt64Type, &value));
      if (!number) return nullptr;
      const void* keys[] = {CFSTR("CF$UID")};
      const void* values[] = {number.get()};
      return CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    }
    default:
      reason = "unknown value type";
      return nullptr;
  }
}

// --- Objects to libplist nodes --------------------------------------------------------------

// UTF-8 for a string that XML can carry; false for lone surrogates and control characters
// other than tab, line feed and carriage return (libplist would drop them silently).
bool xmlText(CFStringRef string, std::string& out) {
  out.clear();
  if (!PlatformBase::Utf16ToUtf8(CFStringUnits(string), out)) return false;
  for (unsigned char c : out)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}

plist_t nodeFromObject(CFTypeRef object, int depth) {
  if (!object || depth > kCFPropertyListMaxDepth) return nullptr;
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) {
    std::string text;
    if (!xmlText(static_cast<CFStringRef>(object), text)) return nullptr;
    return plist_new_string(text.c_str());
  }
  if (type == CFNumberGetTypeID()) {
    auto number = static_cast<CFNumberRef>(object);
    if (CFNumberIsFloatType(number)) {
      Float64 value = 0;
      CFNumberGetValue(number, kCFNumberFloat64Type, &value);
      return plist_new_real(value);
    }
    SInt64 value = 0;
    CFNumberGetValue(number, kCFNumberSInt64Type, &value);
    return plist_new_uint(static_cast<uint64_t>(value));
  }
  if (type == CFBooleanGetTypeID()) return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(object)) ? 1 : 0);
  if (type == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(object);
    CFIndex length = CFDataGetLength(data);
    static const char kEmpty = 0;
    const char* bytes = length > 0 ? reinterpret_cast<const char*>(CFDataGetBytePtr(data)) : &kEmpty;
    return plist_new_data(bytes, static_cast<uint64_t>(length > 0 ? length : 0));
  }
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return nullptr;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    PlistOwner node(plist_new_array());
    if (!node) return nullptr;
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k) {
      plist_t item = nodeFromObject(CFArrayGetValueAtIndex(array, k), depth + 1);
      if (!item) return nullptr;
      plist_array_append_item(node.get(), item);
    }
    return node.release();
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    // Keys in code point order, so that equal dictionaries give the same text.
    std::vector<std::pair<std::string, const void*>> entries;
    for (CFIndex k = 0; k < n; ++k) {
      std::string key;
      if (!CFIsType(keys[k], kCFRuntimeIDString) || !xmlText(static_cast<CFStringRef>(keys[k]), key)) return nullptr;
      entries.emplace_back(std::move(key), values[k]);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    PlistOwner node(plist_new_dict());
    if (!node) return nullptr;
    for (const auto& [key, value] : entries) {
      plist_t item = nodeFromObject(value, depth + 1);
      if (!item) return nullptr;
      plist_dict_set_item(node.get(), key.c_str(), item);
    }
    return node.release();
  }
  return nullptr;
}

// --- Copies and checks ----------------------------------------------------------------------

CFTypeRef deepCopy(CFTypeRef object, CFOptionFlags mutability, int depth) {
  if (!object || depth > kCFPropertyListMaxDepth) return nullptr;
  bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
  bool mutableContainers = mutability != kCFPropertyListImmutable;
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID()) {
    auto string = static_cast<CFStringRef>(object);
    return mutableLeaves ? CFStringCreateMutableCopy(nullptr, 0, string) : CFStringCreateCopy(nullptr, string);
  }
  if (type == CFDataGetTypeID()) {
    auto data = static_cast<CFDataRef>(object);
    return mutableLeaves ? CFDataCreateMutableCopy(nullptr, 0, data) : CFDataCreateCopy(nullptr, data);
  }
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID()) return CFRetain(object);
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return nullptr;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    CFRef<CFMutableArrayRef> copy(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    if (!copy) return nullptr;
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k) {
      CFRef<CFTypeRef> item(deepCopy(CFArrayGetValueAtIndex(array, k), mutability, depth + 1));
      if (!item) return nullptr;
      CFArrayAppendValue(copy.get(), item.get());
    }
    return mutableContainers ? copy.release() : CFArrayCreateCopy(nullptr, copy.get());
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    CFRef<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!copy) return nullptr;
    for (CFIndex k = 0; k < n; ++k) {
      if (!CFIsType(keys[k], kCFRuntimeIDString)) return nullptr;
      // Keys stay immutable whatever the option, as they do when read.
      CFRef<CFStringRef> key(CFStringCreateCopy(nullptr, static_cast<CFStringRef>(keys[k])));
      CFRef<CFTypeRef> value(deepCopy(values[k], mutability, depth + 1));
      if (!key || !value) return nullptr;
      CFDictionarySetValue(copy.get(), key.get(), value.get());
    }
    return mutableContainers ? copy.release() : CFDictionaryCreateCopy(nullptr, copy.get());
  }
  return nullptr;
}

bool isValid(CFTypeRef object, CFPropertyListFormat format, int depth) {
  if (!object || depth > kCFPropertyListMaxDepth) return false;
  CFTypeID type = CFGetTypeID(object);
  if (type == CFStringGetTypeID() || type == CFDataGetTypeID()) return true;
  // The old text format has no numbers or booleans.
  if (type == CFNumberGetTypeID() || type == CFBooleanGetTypeID()) return format != kCFPropertyListOpenStepFormat;
  bool container = type == CFArrayGetTypeID() || type == CFDictionaryGetTypeID();
  if (container && depth >= kCFPropertyListMaxDepth) return false;
  if (type == CFArrayGetTypeID()) {
    auto array = static_cast<CFArrayRef>(object);
    CFIndex n = CFArrayGetCount(array);
    for (CFIndex k = 0; k < n; ++k)
      if (!isValid(CFArrayGetValueAtIndex(array, k), format, depth + 1)) return false;
    return true;
  }
  if (type == CFDictionaryGetTypeID()) {
    auto dict = static_cast<CFDictionaryRef>(object);
    CFIndex n = CFDictionaryGetCount(dict);
    std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
    if (n > 0) CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
    for (CFIndex k = 0; k < n; ++k)
      if (!CFIsType(keys[k], kCFRuntimeIDString) || !isValid(values[k], format, depth + 1)) return false;
    return true;
  }
  return false;
}

// Decodes text that may be UTF-16 (with a byte order mark, or recognisable by its zero bytes)
// or UTF-8 (with or without a mark). False when the bytes are not valid in that encoding.
bool decodeText(std::string_view bytes, std::u16string& out) {
  const auto* p = reinterpret_cast<const UInt8*>(bytes.data());
  size_t n = bytes.size();
  if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) return CFStringDecodeBytes(p + 2, n - 2, kCFStringEncodingUTF16BE, false, out);
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) return CFStringDecodeBytes(p + 2, n - 2, kCFStringEncodingUTF16LE, false, out);
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return PlatformBase::Utf8ToUtf16(bytes.substr(3), out);
  if (n >= 2 && n % 2 == 0 && p[0] == 0 && p[1] != 0) return CFStringDecodeBytes(p, n, kCFStringEncodingUTF16BE, false, out);
  if (n >= 2 && n % 2 == 0 && p[0] != 0 && p[1] == 0) return CFStringDecodeBytes(p, n, kCFStringEncodingUTF16LE, false, out);
  return PlatformBase::Utf8ToUtf16(bytes, out);
}

// Reads a property list from bytes: binary, or XML in UTF-8 or UTF-16.
CFPropertyListRef createFromBytes(std::string_view bytes, CFOptionFlags mutability, std::string& reason) {
  if (bytes.empty()) {
    reason = "the data is empty";
    return nullptr;
  }
  if (bytes.size() > UINT32_MAX) {
    reason = "the data is too large";
    return nullptr;
  }
  bool binary = bytes.starts_with(kBinaryMagic);
  std::string converted;
  if (!binary) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    bool utf16 = bytes.size() >= 2 && ((p[0] == 0xFE && p[1] == 0xFF) || (p[0] == 0xFF && p[1] == 0xFE) ||
                                       (p[0] == 0 && p[1] == '<') || (p[0] == '<' && p[1] == 0));
    if (utf16) {
      std::u16string units;
      if (!decodeText(bytes, units) || !PlatformBase::Utf16ToUtf8(units, converted)) {
        reason = "the text is not valid UTF-16";
        return nullptr;
      }
      bytes = converted;
    } else if (bytes.starts_with("\xEF\xBB\xBF")) {
      bytes.remove_prefix(3);
    }
    if (!scanXML(bytes, reason)) return nullptr;
  } else if (!scanBinary(bytes, reason)) {
    return nullptr;
  }
  plist_t root = nullptr;
  if (binary)
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  else
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  PlistOwner owner(root);
  if (!root) {
    reason = binary ? "malformed binary property list" : "malformed XML property list";
    return nullptr;
  }
  return createFromNode(root, mutability, 0, reason);
}

// --- Strings tables -------------------------------------------------------------------------

// A parser for the old-style text format of strings tables, over UTF-16 code units.
class StringsParser {
 public:
  explicit StringsParser(std::u16string_view text) : text_(text) {}

  // Reads entries into table until the end or the first error.
  bool parse(CFMutableDictionaryRef table, std::string& error) {
    if (!skipSpace(error)) return false;
    bool braced = peek() == u'{';
    if (braced) {
      ++pos_;
    }
    for (;;) {
      if (!skipSpace(error)) return false;
      if (atEnd()) {
        if (braced) return fail(error, "missing '}' at the end");
        return true;
      }
      if (braced && peek() == u'}') {
        ++pos_;
        if (!skipSpace(error)) return false;
        if (!atEnd()) return fail(error, "text after the closing '}'");
        return true;
      }
      CFRef<CFStringRef> key(readString(error));
      if (!key) return false;
      int keyLine = line_;
      if (!skipSpace(error)) return false;
      CFRef<CFStringRef> value;
      if (peek() == u';') {
        value = key;  // "key"; stands for "key" = "key";
      } else {
        if (peek() != u'=') {
          line_ = keyLine;
          return fail(error, "expected '=' after a key");
        }
        ++pos_;
        if (!skipSpace(error)) return false;
        value.reset(readString(error));
        if (!value) return false;
        int valueLine = line_;
        if (!skipSpace(error)) return false;
        if (peek() != u';') {
          line_ = valueLine;  // the entry that lacks it, not the one after
          return fail(error, "expected ';' after a value");
        }
      }
      ++pos_;
      CFDictionarySetValue(table, key.get(), value.get());
    }
  }

 private:
  bool atEnd() const { return pos_ >= text_.size(); }
  char16_t peek() const { return atEnd() ? u'\0' : text_[pos_]; }

  bool fail(std::string& error, const char* message) {
    error = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  // Skips white space and comments; false for a comment that never ends.
  bool skipSpace(std::string& error) {
    while (!atEnd()) {
      char16_t c = text_[pos_];
      if (c == u'\n') {
        ++line_;
        ++pos_;
      } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v' || c == 0xFEFF || c == 0x2028 ||
                 c == 0x2029) {
        ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
        while (!atEnd() && text_[pos_] != u'\n') ++pos_;
      } else if (c == u'/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'*') {
        int startLine = line_;
        pos_ += 2;
        for (;;) {
          if (atEnd()) {
            line_ = startLine;
            return fail(error, "comment without its closing */");
          }
          if (text_[pos_] == u'*' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'/') {
            pos_ += 2;
            break;
          }
          if (text_[pos_] == u'\n') ++line_;
          ++pos_;
        }
      } else {
        break;
      }
    }
    return true;
  }

  static bool isUnquotedChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$' ||
           c == u'+' || c == u'/' || c == u':' || c == u'.' || c == u'-';
  }

  static int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  }

  // A quoted string with its escapes, or an unquoted word.
  CFStringRef readString(std::string& error) {
    std::u16string out;
    char16_t quote = peek();
    if (quote != u'"' && quote != u'\'') {
      while (!atEnd() && isUnquotedChar(text_[pos_])) out += text_[pos_++];
      if (out.empty()) {
        fail(error, "expected a string");
        return nullptr;
      }
      return CFStringCreateFromUTF16(out);
    }
    int startLine = line_;
    ++pos_;
    for (;;) {
      if (atEnd()) {
        line_ = startLine;
        fail(error, "string without its closing quote");
        return nullptr;
      }
      char16_t c = text_[pos_++];
      if (c == quote) break;
      if (c == u'\n') ++line_;
      if (c != u'\\') {
        out += c;
        continue;
      }
      if (atEnd()) continue;  // reported as a missing quote on the next turn
      char16_t e = text_[pos_++];
      switch (e) {
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        case u'a': out += u'\a'; break;
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'v': out += u'\v'; break;
        case u'U':
        case u'u': {
          // Up to four hex digits name one UTF-16 code unit.
          unsigned value = 0;
          int digits = 0;
          while (digits < 4 && !atEnd() && hexDigit(text_[pos_]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hexDigit(text_[pos_++]));
            ++digits;
          }
          if (digits == 0) {
            out += e;
          } else {
            out += static_cast<char16_t>(value);
          }
          break;
        }
        case u'0': case u'1': case u'2': case u'3': case u'4': case u'5': case u'6': case u'7': {
          // Up to three octal digits name a character of the first 256.
          unsigned value = static_cast<unsigned>(e - u'0');
          for (int digits = 1; digits < 3 && !atEnd() && text_[pos_] >= u'0' && text_[pos_] <= u'7'; ++digits)
            value = value * 8 + static_cast<unsigned>(text_[pos_++] - u'0');
          out += static_cast<char16_t>(value & 0xFF);
          break;
        }
        case u'\n':
          ++line_;
          out += e;
          break;
        default:
          out += e;  // \" \' \\ and any other character stand for themselves
          break;
      }
    }
    return CFStringCreateFromUTF16(out);
  }

  std::u16string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

// --- Exported functions ---------------------------------------------------------------------

// Reads XML or binary property list data; NULL and a reason in errorString on failure.
CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef, CFDataRef xmlData, CFOptionFlags mutabilityOption,
                                                  CFStringRef* errorString) {
  if (errorString) *errorString = nullptr;
  std::string reason;
  CFPropertyListRef result = PlatformBase::Guarded<CFPropertyListRef>(nullptr, [&]() -> CFPropertyListRef {
    if (!CFIsType(xmlData, kCFRuntimeIDData)) {
      reason = "no data";
      return nullptr;
    }
    CFIndex length = CFDataGetLength(xmlData);
    std::string_view bytes(length > 0 ? reinterpret_cast<const char*>(CFDataGetBytePtr(xmlData)) : "",
                           length > 0 ? static_cast<size_t>(length) : 0);
    return createFromBytes(bytes, mutabilityOption, reason);
  });
  if (!result && errorString) {
    *errorString = PlatformBase::Guarded<CFStringRef>(nullptr, [&] {
      std::string text(kNotAPlist);
      if (!reason.empty()) text += ": " + reason;
      CFStringRef message = CFStringCreateFromUTF8(text);
      return message ? message : static_cast<CFStringRef>(CFRetain(CFSTR("Not a property list")));
    });
  }
  return result;
}

// XML text of the property list; NULL for NULL, objects that are no property list, strings
// that XML cannot carry, and nesting beyond the limit.
CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef, CFPropertyListRef propertyList) {
  if (!propertyList) return nullptr;
  return PlatformBase::Guarded<CFDataRef>(nullptr, [&]() -> CFDataRef {
    PlistOwner root(nodeFromObject(propertyList, 0));
    if (!root) return nullptr;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (!xml) return nullptr;
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml), static_cast<CFIndex>(length));
    plist_to_xml_free(xml);
    return data;
  });
}

// A copy of the whole tree with the asked mutability; NULL when it holds a non-plist object.
CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef propertyList, CFOptionFlags mutabilityOption) {
  return PlatformBase::Guarded<CFPropertyListRef>(nullptr, [&] { return deepCopy(propertyList, mutabilityOption, 0); });
}

// True when the tree holds only property list types (string keys) that the format can carry.
Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
  if (format != kCFPropertyListOpenStepFormat && format != kCFPropertyListXMLFormat_v1_0 &&
      format != kCFPropertyListBinaryFormat_v1_0)
    return false;
  return PlatformBase::Guarded<Boolean>(false, [&] { return isValid(plist, format, 0); });
}

// Reads a strings table in the old text format or as a property list dictionary.
CFDictionaryRef CFStringsTableCreateFromBytes(std::string_view bytes, std::string& error) {
  error.clear();
  return PlatformBase::Guarded<CFDictionaryRef>(nullptr, [&]() -> CFDictionaryRef {
    std::u16string units;
    if (!bytes.starts_with(kBinaryMagic) && !decodeText(bytes, units)) {
      error = "not valid UTF-8 or UTF-16 text";
      return nullptr;
    }
    size_t first = units.find_first_not_of(u" \t\r\n\uFEFF");
    if (bytes.starts_with(kBinaryMagic) || (first != std::u16string::npos && units[first] == u'<')) {
      CFPropertyListRef plist = createFromBytes(bytes, kCFPropertyListImmutable, error);
      if (plist && CFGetTypeID(plist) != CFDictionaryGetTypeID()) {
        CFRelease(plist);
        error = "the property list is not a dictionary";
        return nullptr;
      }
      return static_cast<CFDictionaryRef>(plist);
    }
    CFRef<CFMutableDictionaryRef> table(
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    if (!table) return nullptr;
    StringsParser parser(units);
    parser.parse(table.get(), error);
    return CFDictionaryCreateCopy(nullptr, table.get());
  });
}
