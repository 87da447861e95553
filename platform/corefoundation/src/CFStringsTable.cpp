// Strings tables of localized text: the old-style text format, or a property list dictionary.
#include "CFPropertyListInternal.h"

#include "CFStringInternal.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFRef.h>

#include <string>

namespace {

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
          // Up to three octal digits name a character of the first 256; beyond \377 there is
          // none, and cutting the value would read a different character.
          unsigned value = static_cast<unsigned>(e - u'0');
          for (int digits = 1; digits < 3 && !atEnd() && text_[pos_] >= u'0' && text_[pos_] <= u'7'; ++digits)
            value = value * 8 + static_cast<unsigned>(text_[pos_++] - u'0');
          if (value > 0xFF) {
            fail(error, "octal escape beyond \\377");
            return nullptr;
          }
          out += static_cast<char16_t>(value);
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

// Reads a strings table in the old text format or as a property list dictionary.
CFDictionaryRef CFStringsTableCreateFromBytes(std::string_view bytes, std::string& error) {
  error.clear();
  return PlatformBase::Guarded<CFDictionaryRef>(nullptr, [&]() -> CFDictionaryRef {
    std::u16string units;
    if (!bytes.starts_with(kCFBinaryPropertyListMagic) && !CFPropertyListDecodeText(bytes, units)) {
      error = "not valid UTF-8 or UTF-16 text";
      return nullptr;
    }
    size_t first = units.find_first_not_of(u" \t\r\n\uFEFF");
    if (bytes.starts_with(kCFBinaryPropertyListMagic) || (first != std::u16string::npos && units[first] == u'<')) {
      CFPropertyListRef plist = CFPropertyListCreateFromBytes(bytes, kCFPropertyListImmutable, error);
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
