// Conversion between UTF-16 strings and the byte encodings of the platform. UTF-8, UTF-16,
// UTF-32, ASCII and non-lossy ASCII are converted here; the legacy 8-bit and Japanese encodings
// go through ICU converters. Decoding is strict throughout: invalid input gives no string.
#include "CFStringInternal.h"
#include "SystemLibraries.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

enum class Codec { None, UTF8, ASCII, NonLossyASCII, UTF16, UTF16BE, UTF16LE, UTF32, UTF32BE, UTF32LE, ICU };

struct EncodingInfo {
  Codec codec;
  const char* icuName;  // for Codec::ICU
};

// How each supported encoding is converted.
EncodingInfo encodingInfo(CFStringEncoding encoding) {
  switch (encoding) {
    case kCFStringEncodingUTF8: return {Codec::UTF8, nullptr};
    case kCFStringEncodingASCII: return {Codec::ASCII, nullptr};
    case kCFStringEncodingNonLossyASCII: return {Codec::NonLossyASCII, nullptr};
    case kCFStringEncodingUTF16: return {Codec::UTF16, nullptr};
    case kCFStringEncodingUTF16BE: return {Codec::UTF16BE, nullptr};
    case kCFStringEncodingUTF16LE: return {Codec::UTF16LE, nullptr};
    case kCFStringEncodingUTF32: return {Codec::UTF32, nullptr};
    case kCFStringEncodingUTF32BE: return {Codec::UTF32BE, nullptr};
    case kCFStringEncodingUTF32LE: return {Codec::UTF32LE, nullptr};
    case kCFStringEncodingMacRoman: return {Codec::ICU, "macintosh"};
    case kCFStringEncodingWindowsLatin1: return {Codec::ICU, "windows-1252"};
    case kCFStringEncodingISOLatin1: return {Codec::ICU, "ISO-8859-1"};
    case kCFStringEncodingISOLatin2: return {Codec::ICU, "ISO-8859-2"};
    case kCFStringEncodingISOLatin5: return {Codec::ICU, "ISO-8859-9"};
    case kCFStringEncodingShiftJIS: return {Codec::ICU, "Shift_JIS"};
    default: return {Codec::None, nullptr};
  }
}

// --- ICU converters -------------------------------------------------------------------------

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter for the ICU name that stops at the first invalid or unmappable character, reset
// and ready; kept per thread because opening one costs far more than a short conversion.
UConverter* strictConverter(const char* name) {
  thread_local std::map<const char*, Converter> cache;
  auto found = cache.find(name);
  if (found == cache.end()) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    if (U_FAILURE(status) || !converter) return nullptr;
    ucnv_setToUCallBack(converter.get(), cf_internal::IcuToUnicodeStopCallback(), nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), cf_internal::IcuFromUnicodeStopCallback(), nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) return nullptr;
    found = cache.emplace(name, std::move(converter)).first;
  }
  ucnv_reset(found->second.get());
  return found->second.get();
}

// Runs one ICU conversion over the whole input into a buffer of the output's kind, doubling
// the buffer whenever ICU runs out of room, and appends the result to out. step(target, limit,
// status) makes the ucnv_toUnicode or ucnv_fromUnicode call; false when the conversion fails.
template <typename Text, typename Step>
bool convertWhole(Text& out, size_t initialSize, Step step) {
  Text result(initialSize, typename Text::value_type{});
  auto* target = result.data();
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    step(target, result.data() + result.size(), status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      size_t used = static_cast<size_t>(target - result.data());
      result.resize(result.size() * 2);
      target = result.data() + used;
      continue;
    }
    if (U_FAILURE(status)) return false;
    break;
  }
  result.resize(static_cast<size_t>(target - result.data()));
  out += result;
  return true;
}

// Decodes the whole byte run; false at any invalid or truncated sequence.
bool icuDecode(const char* name, const UInt8* bytes, size_t length, std::u16string& out) {
  UConverter* converter = strictConverter(name);
  if (!converter) return false;
  const char* source = reinterpret_cast<const char*>(bytes);
  const char* sourceEnd = source + length;
  return convertWhole(out, length + 8, [&](UChar*& target, UChar* limit, UErrorCode& status) {
    ucnv_toUnicode(converter, &target, limit, &source, sourceEnd, nullptr, true, &status);
  });
}

// Encodes units completely into out; false when any character is unmappable.
bool icuEncode(const char* name, std::u16string_view units, std::string& out) {
  UConverter* converter = strictConverter(name);
  if (!converter) return false;
  const UChar* source = units.data();
  const UChar* sourceEnd = source + units.size();
  return convertWhole(out, units.size() * 2 + 8, [&](char*& target, char* limit, UErrorCode& status) {
    ucnv_fromUnicode(converter, &target, limit, &source, sourceEnd, nullptr, true, &status);
  });
}

// --- Unicode helpers ------------------------------------------------------------------------

using PlatformBase::AppendUtf16;
using PlatformBase::AppendUtf8;
using PlatformBase::IsSurrogate;
using PlatformBase::Utf16CharacterLength;
using PlatformBase::Utf16CodePoint;

// --- UTF-16 and UTF-32 in bytes ---------------------------------------------------------------

constexpr bool kHostIsBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;

bool decodeUTF16(const UInt8* bytes, size_t length, bool bigEndian, bool honourBOM, std::u16string& out) {
  if (length % 2) return false;
  size_t i = 0;
  if (honourBOM && length >= 2) {
    if (bytes[0] == 0xFE && bytes[1] == 0xFF) {
      bigEndian = true;
      i = 2;
    } else if (bytes[0] == 0xFF && bytes[1] == 0xFE) {
      bigEndian = false;
      i = 2;
    }
  }
  std::u16string result;
  result.reserve((length - i) / 2);
  for (; i < length; i += 2)
    result += static_cast<char16_t>(bigEndian ? (bytes[i] << 8 | bytes[i + 1]) : (bytes[i + 1] << 8 | bytes[i]));
  out += result;
  return true;
}

bool decodeUTF32(const UInt8* bytes, size_t length, bool bigEndian, bool honourBOM, std::u16string& out) {
  if (length % 4) return false;
  auto read = [&](size_t k, bool big) -> char32_t {
    return big ? (char32_t(bytes[k]) << 24 | char32_t(bytes[k + 1]) << 16 | char32_t(bytes[k + 2]) << 8 | bytes[k + 3])
               : (char32_t(bytes[k + 3]) << 24 | char32_t(bytes[k + 2]) << 16 | char32_t(bytes[k + 1]) << 8 | bytes[k]);
  };
  size_t i = 0;
  if (honourBOM && length >= 4) {
    if (read(0, true) == 0xFEFF) {
      bigEndian = true;
      i = 4;
    } else if (read(0, false) == 0xFEFF) {
      bigEndian = false;
      i = 4;
    }
  }
  std::u16string result;
  for (; i < length; i += 4) {
    char32_t c = read(i, bigEndian);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    AppendUtf16(result, c);
  }
  out += result;
  return true;
}

void appendUTF16Unit(std::string& out, char16_t u, bool bigEndian) {
  char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
  if (bigEndian) {
    out += hi;
    out += lo;
  } else {
    out += lo;
    out += hi;
  }
}

void appendUTF32Unit(std::string& out, char32_t c, bool bigEndian) {
  for (int k = 0; k < 4; ++k) {
    int shift = bigEndian ? 24 - 8 * k : 8 * k;
    out += static_cast<char>((c >> shift) & 0xFF);
  }
}

// --- Non-lossy ASCII: ASCII with \ooo and \uXXXX escapes -------------------------------------

int hexValue(UInt8 b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

bool decodeNonLossyASCII(const UInt8* bytes, size_t length, std::u16string& out) {
  std::u16string result;
  for (size_t i = 0; i < length;) {
    UInt8 b = bytes[i];
    if (b >= 0x80) return false;
    if (b != '\\') {
      result += static_cast<char16_t>(b);
      ++i;
      continue;
    }
    if (i + 1 < length && bytes[i + 1] == '\\') {
      result += u'\\';
      i += 2;
    } else if (i + 6 <= length && bytes[i + 1] == 'u') {
      int value = 0;
      for (size_t k = 2; k < 6; ++k) {
        int digit = hexValue(bytes[i + k]);
        if (digit < 0) return false;
        value = value * 16 + digit;
      }
      result += static_cast<char16_t>(value);
      i += 6;
    } else if (i + 4 <= length && bytes[i + 1] >= '0' && bytes[i + 1] <= '3') {
      int value = 0;
      for (size_t k = 1; k < 4; ++k) {
        if (bytes[i + k] < '0' || bytes[i + k] > '7') return false;
        value = value * 8 + (bytes[i + k] - '0');
      }
      result += static_cast<char16_t>(value);
      i += 4;
    } else {
      return false;
    }
  }
  out += result;
  return true;
}

void encodeNonLossyASCII(char16_t u, std::string& out) {
  static const char kHex[] = "0123456789abcdef";
  if (u == u'\\') {
    out += "\\\\";
  } else if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x100) {
    out += '\\';
    out += static_cast<char>('0' + (u >> 6));
    out += static_cast<char>('0' + ((u >> 3) & 7));
    out += static_cast<char>('0' + (u & 7));
  } else {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
  }
}

// Encodes one character (one or two units) into out; false when the encoding cannot hold it.
bool encodeCharacter(const EncodingInfo& info, std::u16string_view character, std::string& out) {
  char32_t c = Utf16CodePoint(character);
  bool lone = character.size() == 1 && IsSurrogate(character[0]);
  switch (info.codec) {
    case Codec::UTF8:
      if (lone) return false;
      AppendUtf8(out, c);
      return true;
    case Codec::ASCII:
      if (c >= 0x80) return false;
      out += static_cast<char>(c);
      return true;
    case Codec::NonLossyASCII:
      for (char16_t u : character) encodeNonLossyASCII(u, out);
      return true;
    case Codec::UTF16:
    case Codec::UTF16BE:
    case Codec::UTF16LE: {
      bool big = info.codec == Codec::UTF16BE || (info.codec == Codec::UTF16 && kHostIsBigEndian);
      for (char16_t u : character) appendUTF16Unit(out, u, big);
      return true;
    }
    case Codec::UTF32:
    case Codec::UTF32BE:
    case Codec::UTF32LE:
      if (lone) return false;
      appendUTF32Unit(out, c, info.codec == Codec::UTF32BE || (info.codec == Codec::UTF32 && kHostIsBigEndian));
      return true;
    case Codec::ICU:
      if (lone) return false;
      return icuEncode(info.icuName, character, out);
    case Codec::None:
      return false;
  }
  return false;
}

}  // namespace

// --- Encodings ----------------------------------------------------------------------------------

// True when the encoding converts here.
bool CFStringEncodingSupported(CFStringEncoding encoding) {
  EncodingInfo info = encodingInfo(encoding);
  if (info.codec == Codec::None) return false;
  if (info.codec != Codec::ICU) return true;
  return PlatformBase::Guarded(false, [&] { return strictConverter(info.icuName) != nullptr; });
}

// Strict decoding of bytes in the encoding.
bool CFStringDecodeBytes(const UInt8* bytes, size_t length, CFStringEncoding encoding, bool external, std::u16string& out) {
  if (!bytes && length) return false;
  EncodingInfo info = encodingInfo(encoding);
  switch (info.codec) {
    case Codec::UTF8: {
      std::string_view text(reinterpret_cast<const char*>(bytes), length);
      if (external && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
      return PlatformBase::Utf8ToUtf16(text, out);
    }
    case Codec::ASCII: {
      std::u16string result;
      result.reserve(length);
      for (size_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) return false;
        result += static_cast<char16_t>(bytes[i]);
      }
      out += result;
      return true;
    }
    case Codec::NonLossyASCII: return decodeNonLossyASCII(bytes, length, out);
    // The unmarked forms read a byte order mark when there is one and the host order otherwise.
    case Codec::UTF16: return decodeUTF16(bytes, length, kHostIsBigEndian, true, out);
    case Codec::UTF16BE: return decodeUTF16(bytes, length, true, false, out);
    case Codec::UTF16LE: return decodeUTF16(bytes, length, false, false, out);
    case Codec::UTF32: return decodeUTF32(bytes, length, kHostIsBigEndian, true, out);
    case Codec::UTF32BE: return decodeUTF32(bytes, length, true, false, out);
    case Codec::UTF32LE: return decodeUTF32(bytes, length, false, false, out);
    case Codec::ICU: return icuDecode(info.icuName, bytes, length, out);
    case Codec::None: return false;
  }
  return false;
}

// Encodes units into out, character by character when the fast whole-text path cannot be used.
namespace {

// True when every unit is a 7-bit character.
bool isPlainASCII(std::u16string_view units) {
  for (char16_t unit : units) {
    if (unit >= 0x80) return false;
  }
  return true;
}

}  // namespace

size_t CFStringEncodeUnits(std::u16string_view units, CFStringEncoding encoding, UInt8 lossByte, bool external,
                           std::string& out, bool* complete, size_t maxBytes) {
  if (complete) *complete = false;
  EncodingInfo info = encodingInfo(encoding);
  if (info.codec == Codec::None) return 0;

  std::string result;
  if (external && (info.codec == Codec::UTF16 || info.codec == Codec::UTF32)) {
    if (info.codec == Codec::UTF16)
      appendUTF16Unit(result, 0xFEFF, kHostIsBigEndian);
    else
      appendUTF32Unit(result, 0xFEFF, kHostIsBigEndian);
    if (result.size() > maxBytes) return 0;
  }

  // Plain ASCII is the same bytes in every one-byte-based encoding here but Shift JIS, whose ICU
  // tables may give 0x5C and 0x7E other meanings (and non-lossy ASCII, which escapes '\\'):
  // copied as it stands, without a conversion per character. These codecs write no BOM.
  const bool asciiAsIs = info.codec == Codec::UTF8 || info.codec == Codec::ASCII ||
                         (info.codec == Codec::ICU && encoding != kCFStringEncodingShiftJIS);
  if (asciiAsIs && isPlainASCII(units)) {
    const size_t fits = std::min(units.size(), maxBytes);
    const size_t start = out.size();
    out.resize(start + fits);
    std::copy_n(units.begin(), fits, out.begin() + static_cast<std::ptrdiff_t>(start));
    if (complete) *complete = fits == units.size();
    return fits;
  }

  // Most texts convert whole: one ICU call instead of one per character.
  if (info.codec == Codec::ICU) {
    std::string whole;
    if (icuEncode(info.icuName, units, whole) && result.size() + whole.size() <= maxBytes) {
      out += result;
      out += whole;
      if (complete) *complete = true;
      return units.size();
    }
  }

  size_t i = 0;
  std::string piece;
  while (i < units.size()) {
    size_t length = Utf16CharacterLength(units, i);
    piece.clear();
    if (!encodeCharacter(info, units.substr(i, length), piece)) {
      if (!lossByte) break;
      piece.assign(1, static_cast<char>(lossByte));
    }
    if (result.size() + piece.size() > maxBytes) break;
    result += piece;
    i += length;
  }
  out += result;
  if (complete) *complete = i == units.size();
  return i;
}
