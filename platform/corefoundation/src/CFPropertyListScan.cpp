// Checks of property list data before libplist sees it.
//
// libplist 2.2 parses XML and binary data recursively and without a depth limit, so deeply
// nested input would exhaust the stack. Both formats are scanned first: the scans bound the
// nesting and say precisely what is wrong with broken data, which libplist does not.
#include "CFPropertyListInternal.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A tag name as it may appear in a reason: printable ASCII only, at most 40 characters, so that
// the reason is always a valid, short string whatever the data held.
std::string shownName(std::string_view name) {
  std::string out;
  for (char c : name.substr(0, 40)) out += (c >= 0x20 && c < 0x7f) ? c : '?';
  if (name.size() > 40) out += "...";
  return out;
}

// Where the '>' that ends a tag or a markup declaration is, from j on; x.size() when there is
// none. Quoted text, which may hold '>', is skipped; with brackets, so is a bracketed internal
// subset of a document type declaration.
size_t markupEnd(std::string_view x, size_t j, bool brackets) {
  int depth = 0;
  char quote = 0;
  for (; j < x.size(); ++j) {
    char c = x[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (brackets && c == '[') {
      ++depth;
    } else if (brackets && c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      break;
    }
  }
  return j;
}

}  // namespace

// Walks the tags of an XML document: every element closed by its own end tag, nothing left
// open at the end, nesting within the limit. Returns false with a reason.
bool CFPropertyListScanXML(std::string_view x, std::string& reason) {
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
      size_t j = markupEnd(x, i + 2, true);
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
    j = markupEnd(x, j, false);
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

namespace {

// Reads a big-endian unsigned integer of width bytes.
uint64_t readBigEndian(const unsigned char* p, size_t width) {
  uint64_t value = 0;
  for (size_t k = 0; k < width; ++k) value = (value << 8) | p[k];
  return value;
}

}  // namespace

// Checks the structure of a binary property list: trailer, offset table, object references
// in range, no reference cycles, nesting within the limit. Returns false with a reason.
bool CFPropertyListScanBinary(std::string_view data, std::string& reason) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  const size_t size = data.size();
  constexpr size_t kTrailer = 32;
  if (size < kCFBinaryPropertyListMagic.size() + kTrailer + 1) {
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
      tableOffset < kCFBinaryPropertyListMagic.size() || tableOffset > body || count > (body - tableOffset) / offsetSize) {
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
    if (at < kCFBinaryPropertyListMagic.size() || at >= tableOffset) return kPastData;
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
