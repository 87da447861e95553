// The text of XML <integer>, <real> and <date> elements, read exactly or refused.
//
// The C library's lenient conversions (which libplist 2.2 uses) would drop digits after the
// first junk character, wrap integers beyond 64 bits, make octal of a leading 0, read an entity
// as 0, and make 1970 of a date that is not one. The scanner hands each element's text here and
// the reader makes its number from the canonical text, so what is read is exact.
#include "CFPropertyListInternal.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The shortest text that reads back as exactly this double, whatever the locale.
std::string realText(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

}  // namespace

// An integer: optional sign, then decimal digits or (as libplist also reads them) 0x and hex
// digits, within the signed 64 bits that numbers hold. Leading zeros stay decimal.
bool CFPropertyListExactInteger(std::string_view text, std::string& canonical, std::string& reason) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && hexValue(text[i + 2]) >= 0;
  if (hex) i += 2;
  unsigned base = hex ? 16 : 10;
  size_t first = i;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    int digit = hex ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - '0' : -1);
    if (digit < 0) break;
    if (magnitude > (UINT64_MAX - static_cast<unsigned>(digit)) / base) overflow = true;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
  }
  if (i == first) {
    reason = "not an integer";
    return false;
  }
  if (i != text.size()) {
    reason = "integer with trailing characters";
    return false;
  }
  constexpr uint64_t kLargest = static_cast<uint64_t>(INT64_MAX);
  if (overflow || magnitude > kLargest + (negative ? 1 : 0)) {
    reason = "integer out of range";
    return false;
  }
  canonical = negative && magnitude == kLargest + 1 ? std::to_string(INT64_MIN)
                                                    : std::to_string(negative ? -static_cast<int64_t>(magnitude)
                                                                              : static_cast<int64_t>(magnitude));
  return true;
}

// A real as the C library reads it in the C locale (decimal, exponent, hex, inf, nan), all of
// the text, finite unless it says infinity, and not zero unless it says zero: a text beyond the
// doubles at either end (past the largest, or so small that it would read as 0) is refused
// rather than changed. Subnormal values are doubles and read as they are; the sign of zero is
// kept.
bool CFPropertyListExactReal(std::string_view text, std::string& canonical, std::string& reason) {
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  double value = cLocale ? strtod_l(copy.c_str(), &end, cLocale) : std::strtod(copy.c_str(), &end);
  if (copy.empty() || end == copy.c_str() || std::isspace(static_cast<unsigned char>(copy[0]))) {
    reason = "not a real number";
    return false;
  }
  if (*end != '\0') {
    reason = "real number with trailing characters";
    return false;
  }
  if (errno == ERANGE && (std::isinf(value) || value == 0)) {
    reason = "real number out of range";
    return false;
  }
  canonical = realText(value);
  return true;
}

// A date YYYY-MM-DDTHH:MM:SSZ (UTC), each field in its range, as seconds since the reference
// date 2001-01-01 00:00:00 in the text of a real.
bool CFPropertyListExactDate(std::string_view text, std::string& canonical, std::string& reason) {
  reason = "not a date";
  constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
  if (text.size() != kShape.size()) return false;
  for (size_t k = 0; k < kShape.size(); ++k)
    if (kShape[k] == 'd' ? !isDigit(text[k]) : text[k] != kShape[k]) return false;
  auto field = [&](size_t at, size_t width) {
    int value = 0;
    for (size_t k = at; k < at + width; ++k) value = value * 10 + (text[k] - '0');
    return value;
  };
  int year = field(0, 4), month = field(5, 2), day = field(8, 2);
  int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return false;
  int daysInMonth = kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  if (day < 1 || day > daysInMonth || hour > 23 || minute > 59 || second > 59) return false;
  int64_t days = daysFromCivil(year, month, day) - daysFromCivil(2001, 1, 1);
  int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second;
  reason.clear();
  canonical = realText(static_cast<double>(seconds));
  return true;
}
