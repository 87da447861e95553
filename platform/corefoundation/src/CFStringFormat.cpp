// String formatting with the printf syntax plus %@ (an object's description).
//
// The format is parsed completely before any argument is read, so that positional arguments
// (%2$@) can be fetched from the va_list in order and with the right types. Numbers are
// rendered by the C library's snprintf from a rebuilt single-conversion format; texts and
// objects are padded here, counting UTF-16 code units.
#include "CFStringInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Bounds that keep a hostile format from asking for huge fields or reading far up the stack.
constexpr int kMaxArguments = 64;
constexpr int kMaxField = 1 << 20;

enum class Length { None, Char, Short, Long, LongLong, LongDouble, Size, PtrDiff, IntMax };

// How an argument is fetched from the va_list.
enum class ArgKind : uint8_t { Unknown, Int, Long, LongLong, Size, PtrDiff, IntMax, Double, LongDouble, Pointer };

union Value {
  long long i;
  double d;
  long double ld;
  const void* p;
};

struct Conversion {
  size_t begin = 0, end = 0;  // the conversion's units in the format
  bool literal = false;       // not a conversion: copy the units as they are
  bool percent = false;       // "%%"
  std::string flags;
  int width = -1, widthArg = -1;
  int precision = -1, precisionArg = -1;
  Length length = Length::None;
  char conversion = 0;
  int arg = -1;
};

bool isDigit(char16_t u) { return u >= '0' && u <= '9'; }

// Reads a decimal number at format[j]; returns -1 when there is none, caps at kMaxField.
int readNumber(std::u16string_view format, size_t& j) {
  if (j >= format.size() || !isDigit(format[j])) return -1;
  long value = 0;
  while (j < format.size() && isDigit(format[j])) {
    value = value * 10 + (format[j] - '0');
    if (value > kMaxField) value = kMaxField + 1;
    ++j;
  }
  return static_cast<int>(value);
}

// Reads "N$" at format[j] (an argument position, 1-based); -1 and j unchanged when absent.
int readPosition(std::u16string_view format, size_t& j) {
  size_t k = j;
  int number = readNumber(format, k);
  if (number < 1 || k >= format.size() || format[k] != '$') return -1;
  j = k + 1;
  return number;
}

ArgKind kindFor(char conversion, Length length) {
  switch (conversion) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X':
      switch (length) {
        case Length::Long: return ArgKind::Long;
        case Length::LongLong: return ArgKind::LongLong;
        case Length::Size: return ArgKind::Size;
        case Length::PtrDiff: return ArgKind::PtrDiff;
        case Length::IntMax: return ArgKind::IntMax;
        default: return ArgKind::Int;
      }
    case 'D': case 'O': case 'U': return ArgKind::Long;
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      return length == Length::LongDouble ? ArgKind::LongDouble : ArgKind::Double;
    case 'c': case 'C': return ArgKind::Int;
    case 's': case 'S': case 'p': case '@': case 'n': return ArgKind::Pointer;
    default: return ArgKind::Unknown;
  }
}

// Parses the conversion that starts with '%' at format[i]; next is the sequential
// argument counter.
Conversion parseConversion(std::u16string_view format, size_t i, int& next) {
  Conversion conv;
  conv.begin = i;
  int nextBefore = next;
  size_t j = i + 1;
  auto invalid = [&](size_t end) {
    next = nextBefore;
    Conversion bad;
    bad.begin = i;
    bad.end = end;
    bad.literal = true;
    return bad;
  };
  if (j < format.size() && format[j] == '%') {
    conv.percent = true;
    conv.end = j + 1;
    return conv;
  }
  int position = readPosition(format, j);
  while (j < format.size() && std::u16string_view(u"-+ #0'").find(format[j]) != std::u16string_view::npos)
    conv.flags += static_cast<char>(format[j++]);
  if (j < format.size() && format[j] == '*') {
    ++j;
    int at = readPosition(format, j);
    conv.widthArg = at > 0 ? at - 1 : next++;
  } else {
    conv.width = readNumber(format, j);
  }
  if (j < format.size() && format[j] == '.') {
    ++j;
    if (j < format.size() && format[j] == '*') {
      ++j;
      int at = readPosition(format, j);
      conv.precisionArg = at > 0 ? at - 1 : next++;
    } else {
      conv.precision = readNumber(format, j);
      if (conv.precision < 0) conv.precision = 0;
    }
  }
  auto at = [&](size_t k) -> char16_t { return k < format.size() ? format[k] : 0; };
  switch (at(j)) {
    case 'h':
      conv.length = at(j + 1) == 'h' ? Length::Char : Length::Short;
      j += conv.length == Length::Char ? 2 : 1;
      break;
    case 'l':
      conv.length = at(j + 1) == 'l' ? Length::LongLong : Length::Long;
      j += conv.length == Length::LongLong ? 2 : 1;
      break;
    case 'q': conv.length = Length::LongLong; ++j; break;
    case 'L': conv.length = Length::LongDouble; ++j; break;
    case 'z': conv.length = Length::Size; ++j; break;
    case 't': conv.length = Length::PtrDiff; ++j; break;
    case 'j': conv.length = Length::IntMax; ++j; break;
    default: break;
  }
  if (j >= format.size()) return invalid(format.size());
  char16_t conversion = format[j++];
  if (conversion >= 0x80 || kindFor(static_cast<char>(conversion), conv.length) == ArgKind::Unknown) return invalid(j);
  conv.conversion = static_cast<char>(conversion);
  // %lc and %ls take wide characters; %C and %S are their UTF-16 forms here.
  conv.arg = position > 0 ? position - 1 : next++;
  conv.end = j;
  if (conv.arg >= kMaxArguments || conv.widthArg >= kMaxArguments || conv.precisionArg >= kMaxArguments) return invalid(j);
  return conv;
}

// Pads text to the width with spaces, on the right when '-' is among the flags.
void appendPadded(std::u16string& out, std::u16string_view text, const Conversion& conv, int width) {
  size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? static_cast<size_t>(width) - text.size() : 0;
  bool left = conv.flags.find('-') != std::string::npos;
  if (!left) out.append(pad, u' ');
  out += text;
  if (left) out.append(pad, u' ');
}

// At most limit bytes of a C string, cut back to the last whole UTF-8 sequence.
std::string_view boundedUTF8(const char* text, int limit) {
  size_t length = limit < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(limit));
  if (limit >= 0 && length == static_cast<size_t>(limit) && length > 0) {
    size_t start = length;
    int continuation = 0;
    while (start > 0 && continuation < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
      --start;
      ++continuation;
    }
    if (start > 0) {
      unsigned char lead = static_cast<unsigned char>(text[start - 1]);
      size_t expected = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (expected > 1 && length - (start - 1) < expected) length = start - 1;
    }
  }
  return std::string_view(text, length);
}

// Runs snprintf with a one-conversion format and appends the result as UTF-16.
template <typename T>
void appendPrintf(std::u16string& out, const std::string& format, T value) {
  char small[128];
  int needed = std::snprintf(small, sizeof small, format.c_str(), value);
  if (needed < 0) return;
  std::string text;
  if (static_cast<size_t>(needed) < sizeof small) {
    text.assign(small, static_cast<size_t>(needed));
  } else {
    text.resize(static_cast<size_t>(needed) + 1);
    std::snprintf(text.data(), text.size(), format.c_str(), value);
    text.resize(static_cast<size_t>(needed));
  }
  for (char c : text) out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// "%" + flags + width + precision, the common head of a rebuilt format.
std::string printfHead(const Conversion& conv, int width, int precision) {
  std::string head = "%" + conv.flags;
  if (width >= 0) head += std::to_string(width);
  if (precision >= 0) head += "." + std::to_string(precision);
  return head;
}

long long signedValue(const Conversion& conv, long long raw) {
  if (conv.conversion == 'D') return static_cast<int32_t>(raw);
  switch (conv.length) {
    case Length::Char: return static_cast<signed char>(raw);
    case Length::Short: return static_cast<short>(raw);
    case Length::None: return static_cast<int>(raw);
    // A long of the system's interfaces has 32 bits, whatever the C compiler's long has.
    case Length::Long: return static_cast<int32_t>(raw);
    default: return raw;
  }
}

unsigned long long unsignedValue(const Conversion& conv, long long raw) {
  if (conv.conversion == 'U' || conv.conversion == 'O') return static_cast<uint32_t>(raw);
  switch (conv.length) {
    case Length::Char: return static_cast<unsigned char>(raw);
    case Length::Short: return static_cast<unsigned short>(raw);
    case Length::None: return static_cast<unsigned int>(raw);
    case Length::Long: return static_cast<uint32_t>(raw);
    default: return static_cast<unsigned long long>(raw);
  }
}

// Renders one conversion with its (already fetched) argument.
void appendConversion(std::u16string& out, const Conversion& conv, const Value& value, int width, int precision) {
  switch (conv.conversion) {
    case 'd': case 'i': case 'D':
      appendPrintf(out, printfHead(conv, width, precision) + "lld", signedValue(conv, value.i));
      return;
    case 'o': case 'u': case 'x': case 'X': case 'O': case 'U': {
      char conversion = conv.conversion == 'O' ? 'o' : conv.conversion == 'U' ? 'u' : conv.conversion;
      appendPrintf(out, printfHead(conv, width, precision) + "ll" + conversion, unsignedValue(conv, value.i));
      return;
    }
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      if (conv.length == Length::LongDouble)
        appendPrintf(out, printfHead(conv, width, precision) + "L" + conv.conversion, value.ld);
      else
        appendPrintf(out, printfHead(conv, width, precision) + conv.conversion, value.d);
      return;
    case 'c': case 'C': {
      // %c is a byte (read as Latin-1 above ASCII); %C and %lc a UTF-16 unit.
      char16_t unit = (conv.conversion == 'C' || conv.length == Length::Long) ? static_cast<char16_t>(value.i)
                                                                               : static_cast<unsigned char>(value.i);
      appendPadded(out, std::u16string_view(&unit, 1), conv, width);
      return;
    }
    case 's': case 'S': {
      std::u16string text;
      if (!value.p) {
        text = u"(null)";
      } else if (conv.conversion == 'S') {
        const auto* units = static_cast<const char16_t*>(value.p);
        size_t length = 0;
        while ((precision < 0 || length < static_cast<size_t>(precision)) && units[length]) ++length;
        text.assign(units, length);
      } else if (conv.length == Length::Long) {
        // %ls: a wchar_t string (UTF-32 here); invalid code points become U+FFFD.
        const auto* wide = static_cast<const wchar_t*>(value.p);
        for (size_t k = 0; wide[k] && (precision < 0 || text.size() < static_cast<size_t>(precision)); ++k) {
          auto c = static_cast<uint32_t>(wide[k]);
          if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
          if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
          } else {
            text += static_cast<char16_t>(c);
          }
        }
      } else {
        PlatformBase::Utf8ToUtf16(boundedUTF8(static_cast<const char*>(value.p), precision), text, PlatformBase::UtfErrors::Replace);
      }
      appendPadded(out, text, conv, width);
      return;
    }
    case '@': {
      std::u16string text;
      if (CFStringFrom(value.p))
        text = CFStringUnits(static_cast<CFStringRef>(value.p));
      else
        PlatformBase::Utf8ToUtf16(CFDescribe(value.p), text, PlatformBase::UtfErrors::Replace);
      if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(static_cast<size_t>(precision));
      appendPadded(out, text, conv, width);
      return;
    }
    case 'p': {
      char hex[32];
      std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(value.p)));
      std::u16string text;
      for (const char* c = hex; *c; ++c) text += static_cast<char16_t>(*c);
      appendPadded(out, text, conv, width);
      return;
    }
    case 'n':
      // Writing the count through a pointer from the argument list lets a format change memory;
      // the argument is consumed and nothing is written.
      return;
    default:
      return;
  }
}

}  // namespace

// Appends the formatted text to out; false only when memory runs out (out is then unchanged).
bool CFStringAppendFormatted(std::u16string& out, std::u16string_view format, va_list arguments) {
  return CFStringAppendFormatted(out, format, -1, arguments);
}

// Appends the formatted text, reading at most argumentCount arguments (-1: as many as the
// format names); false only when memory runs out (out is then unchanged).
bool CFStringAppendFormatted(std::u16string& out, std::u16string_view format, int argumentCount, va_list arguments) {
  return PlatformBase::Guarded(false, [&] {
    // Pass 1: the conversions and the type of every argument position.
    std::vector<Conversion> convs;
    std::vector<ArgKind> kinds;
    int next = 0;
    auto note = [&](int index, ArgKind kind) {
      if (index < 0) return;
      if (static_cast<size_t>(index) >= kinds.size()) kinds.resize(static_cast<size_t>(index) + 1, ArgKind::Unknown);
      if (kinds[index] == ArgKind::Unknown) kinds[index] = kind;
    };
    for (size_t i = 0; i < format.size(); ++i) {
      if (format[i] != '%') continue;
      Conversion conv = parseConversion(format, i, next);
      if (!conv.literal && !conv.percent && argumentCount >= 0 &&
          (conv.arg >= argumentCount || conv.widthArg >= argumentCount || conv.precisionArg >= argumentCount)) {
        // The caller passed nothing for this conversion: it stays in the text as written.
        conv.literal = true;
      }
      if (!conv.literal && !conv.percent) {
        note(conv.widthArg, ArgKind::Int);
        note(conv.precisionArg, ArgKind::Int);
        note(conv.arg, kindFor(conv.conversion, conv.length));
      }
      i = conv.end - 1;
      convs.push_back(std::move(conv));
    }

    // Pass 2: fetch the arguments in position order. A position that no conversion names
    // is read as a pointer-sized integer, the best guess at what the caller passed there.
    std::vector<Value> values(kinds.size());
    va_list list;
    va_copy(list, arguments);
    for (size_t k = 0; k < kinds.size(); ++k) {
      Value& v = values[k];
      switch (kinds[k]) {
        case ArgKind::Int: v.i = va_arg(list, int); break;
        case ArgKind::Long: v.i = va_arg(list, long); break;
        case ArgKind::LongLong: v.i = va_arg(list, long long); break;
        case ArgKind::Size: v.i = static_cast<long long>(va_arg(list, size_t)); break;
        case ArgKind::PtrDiff: v.i = va_arg(list, ptrdiff_t); break;
        case ArgKind::IntMax: v.i = va_arg(list, intmax_t); break;
        case ArgKind::Double: v.d = va_arg(list, double); break;
        case ArgKind::LongDouble: v.ld = va_arg(list, long double); break;
        case ArgKind::Pointer: v.p = va_arg(list, const void*); break;
        case ArgKind::Unknown: v.i = static_cast<long long>(va_arg(list, intptr_t)); break;
      }
    }
    va_end(list);

    // Pass 3: the text.
    std::u16string result;
    size_t copied = 0;
    for (const Conversion& conv : convs) {
      result.append(format.substr(copied, conv.begin - copied));
      copied = conv.end;
      if (conv.literal) {
        result.append(format.substr(conv.begin, conv.end - conv.begin));
        continue;
      }
      if (conv.percent) {
        result += u'%';
        continue;
      }
      int width = conv.widthArg >= 0 ? static_cast<int>(values[conv.widthArg].i) : conv.width;
      int precision = conv.precisionArg >= 0 ? static_cast<int>(values[conv.precisionArg].i) : conv.precision;
      Conversion adjusted = conv;
      if (width < 0 && conv.widthArg >= 0) {
        // A negative width from the arguments means left alignment, as in printf.
        adjusted.flags += '-';
        width = width == INT32_MIN ? kMaxField : -width;
      }
      if (width > kMaxField) width = kMaxField;
      if (precision > kMaxField) precision = kMaxField;
      if (precision < 0) precision = -1;
      appendConversion(result, adjusted, values[conv.arg], width, precision);
    }
    result.append(format.substr(copied));
    out += result;
    return true;
  });
}

// A new string from the format and arguments.
CFStringRef CFStringCreateWithFormatAndArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format, va_list arguments) {
  if (!CFStringFrom(format)) return nullptr;
  std::u16string text;
  if (!CFStringAppendFormatted(text, CFStringUnits(format), arguments)) return nullptr;
  return CFStringCreateFromUTF16(text);
}

// A new string from the format and the first argumentCount arguments of the list.
CFStringRef CFStringCreateWithFormatAndCountedArguments(CFAllocatorRef, CFDictionaryRef, CFStringRef format,
                                                        CFIndex argumentCount, va_list arguments) {
  if (!CFStringFrom(format) || argumentCount < 0) return nullptr;
  std::u16string text;
  if (!CFStringAppendFormatted(text, CFStringUnits(format), static_cast<int>(argumentCount), arguments)) return nullptr;
  return CFStringCreateFromUTF16(text);
}

// A new string from the format and the arguments that follow it.
CFStringRef CFStringCreateWithFormat(CFAllocatorRef alloc, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CFStringRef result = CFStringCreateWithFormatAndArguments(alloc, formatOptions, format, arguments);
  va_end(arguments);
  return result;
}

// Appends the formatted text to a mutable string.
void CFStringAppendFormatAndArguments(CFMutableStringRef theString, CFDictionaryRef, CFStringRef format, va_list arguments) {
  const __CFString* string = CFStringFrom(theString);
  if (!string || !string->isMutable) {
    CFReportMisuse("CFStringAppendFormat", string ? "string is immutable" : "not a string");
    return;
  }
  if (!CFStringFrom(format)) return;
  std::u16string text;
  PlatformBase::WipeAtExit wipe(text);
  if (!CFStringAppendFormatted(text, CFStringUnits(format), arguments)) return;
  PlatformBase::GuardedVoid(
      [&] { static_cast<CFMutableStringObject*>(const_cast<__CFString*>(string))->text().append(text.data(), text.size()); });
}

// Appends the formatted text of the arguments that follow the format.
void CFStringAppendFormat(CFMutableStringRef theString, CFDictionaryRef formatOptions, CFStringRef format, ...) {
  va_list arguments;
  va_start(arguments, format);
  CFStringAppendFormatAndArguments(theString, formatOptions, format, arguments);
  va_end(arguments);
}
