// Checks of property list data: the XML scan that our XML reader builds its objects from, and
// the check of binary data before libplist parses it.
//
// libplist 2.2 parses binary data recursively and without a depth limit, so deeply nested
// input would exhaust the stack. Both scans bound the nesting and say precisely what is wrong
// with broken data.
#include "CFPropertyListInternal.h"

#include <PlatformBase/Utf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

bool isXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The characters that end a tag's name: white space, '/' and '>', one flag per byte value so
// that the name loop costs a load per character.
constexpr std::array<bool, 256> kEndsName = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : {' ', '\t', '\r', '\n', '/', '>'}) table[c] = true;
  return table;
}();

bool endsName(char c) { return kEndsName[static_cast<unsigned char>(c)]; }

// The character that the reference at x[i] ('&') stands for: one of XML's five named ones or a
// decimal or hex character reference (libplist takes 'X' for hex too), up to U+10FFFF. Returns
// where the reference ends, or 0 when x[i] starts no such reference.
size_t resolveReference(std::string_view x, size_t i, char32_t& code) {
  static const struct {
    std::string_view name;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string_view at = x.substr(i);
  for (const auto& named : kNamed)
    if (at.starts_with(named.name)) {
      code = static_cast<unsigned char>(named.c);
      return i + named.name.size();
    }
  if (!at.starts_with("&#")) return 0;
  size_t k = i + 2;
  bool hex = k < x.size() && (x[k] == 'x' || x[k] == 'X');
  if (hex) ++k;
  size_t first = k;
  char32_t value = 0;
  for (; k < x.size(); ++k) {
    auto c = static_cast<unsigned char>(x[k]);
    if (!(hex ? std::isxdigit(c) : std::isdigit(c))) break;
    char32_t digit = std::isdigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
    if (value < 0x110000) value = value * (hex ? 16 : 10) + digit;
  }
  if (k == first || k >= x.size() || x[k] != ';' || value >= 0x110000) return 0;
  code = value;
  return k + 1;
}

// Appends the character that the reference at x[i] ('&') stands for in a number's text and
// returns where the reference ends. A reference that is not one of XML's own, or that stands
// for a character beyond ASCII, appends '&' as it is: no number holds one, so the value is
// refused.
size_t appendReference(std::string_view x, size_t i, CFWipedText& out) {
  char32_t code = 0;
  size_t end = resolveReference(x, i, code);
  if (end == 0 || code == 0 || code >= 0x80) {
    out.append(1, '&');
    return i + 1;
  }
  out.append(1, static_cast<char>(code));
  return end;
}

// The line of position at in x, counted from 1, for reasons.
size_t lineOf(std::string_view x, size_t at) { return CFPropertyListLineOf(x, at); }

// The elements whose text is read here: numbers and dates, read exactly, and strings and keys,
// whose references are resolved here.
enum class ValueKind { kNone, kInteger, kReal, kDate, kText };

// Told apart by length first, so that the other elements cost one comparison.
ValueKind valueKindOf(std::string_view name) {
  switch (name.size()) {
    case 7:
      return name == "integer" ? ValueKind::kInteger : ValueKind::kNone;
    case 6:
      return name == "string" ? ValueKind::kText : ValueKind::kNone;
    case 4:
      return name == "real" ? ValueKind::kReal : name == "date" ? ValueKind::kDate : ValueKind::kNone;
    case 3:
      return name == "key" ? ValueKind::kText : ValueKind::kNone;
    default:
      return ValueKind::kNone;
  }
}

// Finds the '<' characters of a document from front to back. The text between tags is mostly a
// few characters, where a call of memchr per tag costs more than the search and each tag's
// position would wait on the one before: instead the positions of '<' in 64 bytes are found at
// once (with SSE2, where it is there) and taken from the bit mask one after another.
class MarkupFinder {
 public:
  explicit MarkupFinder(std::string_view x) : x_(x) {}

  // Where the next '<' is from i on; x.size() when there is none. i never goes back.
  size_t next(size_t i) {
    for (;;) {
      if (i >= base_ && i - base_ < 64) {
        uint64_t later = mask_ & (~uint64_t{0} << (i - base_));
        if (later) return base_ + static_cast<size_t>(__builtin_ctzll(later));
        i = base_ + 64;
      }
      if (x_.size() < 64 || i > x_.size() - 64) {
        while (i < x_.size() && x_[i] != '<') ++i;
        return i;
      }
      base_ = i;
      mask_ = openings(x_.data() + i);
    }
  }

 private:
  // One bit per byte of the 64 at p that is '<'.
  static uint64_t openings(const char* p) {
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('<');
    uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      mask |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, open)))) << (16 * k);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= static_cast<uint64_t>(p[k] == '<') << k;
    return mask;
#endif
  }

  std::string_view x_;
  size_t base_ = SIZE_MAX;  // where the bytes of mask_ start; none yet
  uint64_t mask_ = 0;
};

}  // namespace

// Walks the tags of an XML document: every element closed by its own end tag, nothing left
// open at the end, nesting within the limit, the text of every integer, real and date exact,
// and reports what it meets to events. Returns false with a reason.
namespace {
bool scanXML(std::string_view x, CFPropertyListXMLEvents* events, std::string& reason) {
  // Whether events still wants to hear.
  auto listening = [&] { return events && !events->finished(); };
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
  open.reserve(16);
  // The text of the value element being read and its canonical form, kept across elements so
  // that a document of many values does not allocate for each. The text of a string may be a
  // secret, so it is kept wiped.
  CFWipedText text;
  std::string canonical, problem, character;
  PlatformBase::WipeAtExit wipeCharacter(character);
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
  // Plain text between tags is skipped by memchr; the character after '<' says what follows.
  MarkupFinder markup(x);
  for (;;) {
    size_t from = i;
    i = markup.next(i);
    if (i > from && listening()) events->characters(x.substr(from, i - from), from);
    if (i >= x.size()) break;
    std::string_view at = x.substr(i);
    char second = at.size() > 1 ? at[1] : '\0';
    if (second == '?') {
      if (!skipPast("?>", "an XML declaration")) return false;
      if (listening()) events->markup(CFXMLMarkup::kInstruction, {});
      continue;
    }
    if (second == '!') {
      if (at.starts_with("<!--")) {
        if (!skipPast("-->", "a comment")) return false;
        if (listening()) events->markup(CFXMLMarkup::kComment, {});
        continue;
      }
      if (at.starts_with("<![CDATA[")) {
        size_t content = i + 9;
        if (!skipPast("]]>", "a CDATA section")) return false;
        if (listening()) events->markup(CFXMLMarkup::kCDATA, x.substr(content, i - 3 - content));
        continue;
      }
      // A document type declaration, possibly with an internal subset in brackets.
      size_t j = markupEnd(x, i + 2, true);
      if (j >= x.size()) {
        reason = "unexpected end of data inside a document type declaration";
        return false;
      }
      if (listening()) events->markup(at.starts_with("<!DOCTYPE") ? CFXMLMarkup::kDoctype : CFXMLMarkup::kOther, {});
      i = j + 1;
      continue;
    }
    bool closing = second == '/';
    size_t nameStart = i + (closing ? 2 : 1);
    // An end tag is mostly the one that the open element expects: its name is compared whole
    // and then has to end there. Other names are read character by character.
    size_t j = nameStart;
    bool expectedEnd = false;
    if (size_t expected = closing && !open.empty() ? open.back().size() : 0;
        expected && x.size() - nameStart > expected && endsName(x[nameStart + expected]) &&
        std::memcmp(x.data() + nameStart, open.back().data(), expected) == 0) {
      j = nameStart + expected;
      expectedEnd = true;
    } else {
      while (j < x.size() && !endsName(x[j])) ++j;
    }
    std::string_view name(x.data() + nameStart, j - nameStart);
    if (name.empty()) {
      reason = "malformed tag";
      return false;
    }
    // The rest of the tag: attributes (whose quoted values may hold '>') up to '>'. Most tags
    // end right after their name.
    if (j >= x.size() || x[j] != '>') j = markupEnd(x, j, false);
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
      if (!expectedEnd && open.back() != name) {
        reason = "</" + shownName(name) + "> closes <" + shownName(open.back()) + ">";
        return false;
      }
      open.pop_back();
      if (listening()) events->endElement(name);
    } else {
      sawElement = true;
      if (ValueKind kind = valueKindOf(name); kind != ValueKind::kNone) {
        // The element's text: character data with references resolved and CDATA sections,
        // comments and processing instructions skipped, up to its own end tag.
        size_t tagStart = at.data() - x.data();
        text.clear();
        bool closed = selfClosing;
        bool isText = kind == ValueKind::kText;
        bool plain = true;          // the text is the bytes between the tags as they stand
        bool instruction = false;   // a processing instruction stood in the text
        size_t contentStart = i, contentEnd = i;
        while (!closed) {
          // A run of character data up to the next '<', appended whole between references.
          size_t runEnd = markup.next(i);
          for (size_t k = i; k < runEnd;) {
            const void* amp = std::memchr(x.data() + k, '&', runEnd - k);
            size_t plainEnd = amp ? static_cast<size_t>(static_cast<const char*>(amp) - x.data()) : runEnd;
            text.append(x.substr(k, plainEnd - k));
            if (plainEnd == runEnd) break;
            if (!isText) {
              k = appendReference(x, plainEnd, text);
              continue;
            }
            // In text, as for libplist, a reference that stands for no character is an error.
            char32_t code = 0;
            k = resolveReference(x, plainEnd, code);
            if (k == 0 || code == 0 || PlatformBase::IsSurrogate(code)) {
              reason = "<" + std::string(name) + "> on line " + std::to_string(lineOf(x, plainEnd)) +
                       ": a malformed reference, or one that stands for no character";
              return false;
            }
            character.clear();
            PlatformBase::AppendUtf8(character, code);
            text.append(character);
            plain = false;
          }
          i = runEnd;
          std::string_view rest = x.substr(i);
          if (rest.empty()) {
            reason = "unexpected end of data inside <" + shownName(name) + ">";
            return false;
          }
          if (rest.starts_with("<!--")) {
            if (!skipPast("-->", "a comment")) return false;
            plain = false;
          } else if (rest.starts_with("<![CDATA[")) {
            size_t from = i + 9;
            if (!skipPast("]]>", "a CDATA section")) return false;
            text.append(x.substr(from, i - 3 - from));
            plain = false;
          } else if (rest.starts_with("<?") && !isText) {
            if (!skipPast("?>", "a processing instruction")) return false;
            plain = false;
            instruction = true;
          } else if (rest.starts_with("</") && rest.substr(2).starts_with(name) && i + 2 + name.size() < x.size() &&
                     (isXMLSpace(x[i + 2 + name.size()]) || x[i + 2 + name.size()] == '>')) {
            contentEnd = i;
            size_t e = markupEnd(x, i + 2 + name.size(), false);
            if (e >= x.size()) {
              reason = "unexpected end of data inside </" + shownName(name) + ">";
              return false;
            }
            i = e + 1;
            closed = true;
          } else {
            reason = "<" + shownName(name) + "> on line " + std::to_string(lineOf(x, i)) + " holds markup";
            return false;
          }
        }
        if (isText) {
          if (listening()) {
            bool stable = plain && !selfClosing;
            events->text(name, stable ? x.substr(contentStart, contentEnd - contentStart) : text.view(), stable);
          }
          continue;
        }
        size_t from = 0, to = text.size();
        while (from < to && isXMLSpace(text[from])) ++from;
        while (to > from && isXMLSpace(text[to - 1])) --to;
        std::string_view value = text.view().substr(from, to - from);
        canonical.clear();
        problem.clear();
        bool exactValue = kind == ValueKind::kInteger ? CFPropertyListExactInteger(value, canonical, problem)
                          : kind == ValueKind::kReal  ? CFPropertyListExactReal(value, canonical, problem)
                                                      : CFPropertyListExactDate(value, canonical, problem);
        if (!exactValue) {
          reason = "<" + std::string(name) + "> on line " + std::to_string(lineOf(x, tagStart)) + ": " + problem;
          return false;
        }
        if (listening())
          events->number(kind == ValueKind::kInteger ? CFXMLNumber::kInteger
                         : kind == ValueKind::kReal  ? CFXMLNumber::kReal
                                                     : CFXMLNumber::kDate,
                         canonical, instruction);
      } else if (!selfClosing) {
        // Room for the <plist> element, the containers and the innermost value's element.
        if (open.size() > static_cast<size_t>(kCFPropertyListMaxDepth) + 1) {
          reason = "nested deeper than " + std::to_string(kCFPropertyListMaxDepth) + " levels";
          return false;
        }
        open.push_back(name);
      }
      if (ValueKind kind = valueKindOf(name); kind == ValueKind::kNone && listening())
        events->startElement(name, selfClosing, at.data() - x.data());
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
}  // namespace

size_t CFPropertyListLineOf(std::string_view x, size_t at) {
  size_t line = 1;
  for (size_t k = 0; k < at && k < x.size(); ++k) line += x[k] == '\n';
  return line;
}

bool CFPropertyListScanXML(std::string_view x, CFPropertyListXMLEvents& events, std::string& reason) {
  return scanXML(x, &events, reason);
}

namespace {

// Nodes that a binary property list may always expand to, whatever its size (a megabyte or two
// of libplist nodes and objects at most).
constexpr uint64_t kSharedExpansionFloor = 1u << 13;

// Reads a big-endian unsigned integer of width bytes.
uint64_t readBigEndian(const unsigned char* p, size_t width) {
  uint64_t value = 0;
  for (size_t k = 0; k < width; ++k) value = (value << 8) | p[k];
  return value;
}

// What is wrong with the integer or date object at p (room bytes before the offset table), or
// nullptr. libplist keeps the low 64 bits of a 16-byte integer and a date as whole seconds in
// 32 bits, so a value beyond those would change silently.
const char* valueProblem(const unsigned char* p, size_t room) {
  if (p[0] == 0x14) {
    if (room < 17) return "object runs past the data";
    // Signed 128 bits: in range when the high half only extends the sign of the low half.
    uint64_t high = readBigEndian(p + 1, 8), low = readBigEndian(p + 9, 8);
    if (high != ((low >> 63) ? UINT64_MAX : 0)) return "integer out of range";
  }
  if (p[0] == 0x33) {
    if (room < 9) return "object runs past the data";
    uint64_t raw = readBigEndian(p + 1, 8);
    double seconds = 0;
    std::memcpy(&seconds, &raw, sizeof seconds);
    if (std::isnan(seconds)) return "not a date";
    if (!(seconds >= INT32_MIN && seconds < static_cast<double>(INT32_MAX) + 1)) return "date out of range";
  }
  return nullptr;
}

}  // namespace

// Checks the structure of a binary property list: trailer, offset table, object references
// in range, no reference cycles, nesting within the limit, and the size of the tree that the
// objects expand to. Returns false with a reason.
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
  // an assertion when asked for such a string. So are UTF-16 strings with a lone surrogate,
  // which libplist drops silently when it makes the string UTF-8.
  auto children = [&](uint64_t object, std::vector<uint64_t>& refs) -> const char* {
    constexpr const char* kPastData = "object runs past the data";
    refs.clear();
    uint64_t at = offsetOf(object);
    if (at < kCFBinaryPropertyListMagic.size() || at >= tableOffset) return kPastData;
    unsigned char marker = bytes[at];
    unsigned kind = marker >> 4;
    if (const char* problem = valueProblem(bytes + at, tableOffset - at)) return problem;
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
      bool afterHigh = false;  // the unit before was a high surrogate
      for (uint64_t k = 0; k < n; ++k) {
        const unsigned char* p = bytes + cursor + k * unit;
        if (p[0] == 0 && (unit == 1 || p[1] == 0)) return "string holds a NUL character";
        if (unit == 1) continue;
        bool high = (p[0] & 0xFC) == 0xD8, low = (p[0] & 0xFC) == 0xDC;
        if (afterHigh != low) return "string holds a lone surrogate";
        afterHigh = high;
      }
      if (afterHigh) return "string holds a lone surrogate";
      return nullptr;
    }
    uint64_t refsCount = kind == 0xD ? 2 * n : n;
    if (refsCount > (tableOffset - cursor) / refSize) return kPastData;
    for (uint64_t k = 0; k < refsCount; ++k) refs.push_back(readBigEndian(bytes + cursor + k * refSize, refSize));
    // A dictionary's first n references are its keys, which must be strings.
    for (uint64_t k = 0; kind == 0xD && k < n; ++k) {
      if (refs[k] >= count) return "object reference out of range";
      uint64_t keyAt = offsetOf(refs[k]);
      if (keyAt < kCFBinaryPropertyListMagic.size() || keyAt >= tableOffset) return kPastData;
      unsigned keyKind = bytes[keyAt] >> 4;
      if (keyKind != 0x5 && keyKind != 0x6) return "dictionary key is not a string";
    }
    return nullptr;
  };

  // Depth-first walk with an explicit stack. Each object is walked once: its height and the
  // number of nodes it expands to are known when it is finished and kept for the next
  // reference to it, so the walk is linear in the references, and a cycle shows as a
  // reference to an object still on the stack.
  //
  // libplist makes a node for every reference it follows, so an object referenced twice is
  // built twice: arrays that each hold two references to the next one expand to 2^n nodes from
  // a few hundred bytes. Every node of an expansion without shared containers takes a
  // reference of at least one byte, so a tree of more nodes than the data has bytes can only
  // come from sharing; past that (and a floor that lets small lists share freely) the data is
  // refused before libplist builds anything.
  const uint64_t maxNodes = std::max<uint64_t>(size, kSharedExpansionFloor);
  enum : unsigned char { kUnseen, kOnStack, kDone };
  std::vector<unsigned char> state(count, kUnseen);
  std::vector<uint32_t> height(count, 0);
  std::vector<uint64_t> nodes(count, 0);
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
      uint64_t n = 1;
      for (uint64_t r : frame.refs) {
        h = std::max(h, height[r] + 1);
        n += nodes[r];  // each at most maxNodes, so the sum cannot wrap
        if (n > maxNodes) {
          reason = "shared objects expand to more than " + std::to_string(maxNodes) + " nodes";
          return false;
        }
      }
      height[frame.object] = h;
      nodes[frame.object] = n;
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
