// Locales: an identifier, taken from the environment for the current locale.
#include "CFLocaleInternal.h"
#include "CFStringInternal.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kPOSIXLocale = "en_US_POSIX";

// An identifier made only of letters, digits and '_' ('-' taken as '_'); empty when any other
// character appears, so that nothing odd reaches ICU's locale lookup.
std::string cleanIdentifier(std::string_view text) {
  std::string id;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return {};
    id += c == '-' ? '_' : c;
  }
  return id;
}

CFLocaleRef makeLocale(std::string identifier) {
  auto* locale = new (std::nothrow) __CFLocale();
  if (!locale) return nullptr;
  locale->identifier = std::move(identifier);
  locale->identifierString = CFStringCreateFromUTF8(locale->identifier);
  if (!locale->identifierString) {
    delete locale;
    return nullptr;
  }
  return locale;
}

}  // namespace

__CFLocale::~__CFLocale() {
  if (identifierString) CFRelease(identifierString);
}

std::string __CFLocale::describe() const { return "<CFLocale " + identifier + ">"; }

// The identifier of the user's numeric locale, as the environment gives it.
std::string CFLocaleCurrentIdentifier() {
  const char* value = nullptr;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  if (!value) return std::string(kPOSIXLocale);
  std::string_view text(value);
  text = text.substr(0, text.find_first_of(".@"));
  if (text == "C" || text == "POSIX") return std::string(kPOSIXLocale);
  std::string id = cleanIdentifier(text);
  return id.empty() ? std::string(kPOSIXLocale) : id;
}

extern "C" {

CFTypeID CFLocaleGetTypeID(void) { return kCFRuntimeIDLocale; }

CFLocaleRef CFLocaleCopyCurrent(void) {
  return PlatformBase::Guarded<CFLocaleRef>(nullptr, [] { return makeLocale(CFLocaleCurrentIdentifier()); });
}

CFLocaleRef CFLocaleCreate(CFAllocatorRef, CFStringRef localeIdentifier) {
  if (!CFStringFrom(localeIdentifier)) return nullptr;
  return PlatformBase::Guarded<CFLocaleRef>(nullptr, [&]() -> CFLocaleRef {
    std::string id = cleanIdentifier(CFStringToUTF8(localeIdentifier));
    return id.empty() ? nullptr : makeLocale(std::move(id));
  });
}

CFStringRef CFLocaleGetIdentifier(CFLocaleRef locale) {
  const __CFLocale* l = CFLocaleFrom(locale);
  return l ? l->identifierString : nullptr;
}

}  // extern "C"
