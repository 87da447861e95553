// The locale object, shared with the number formatter (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <CoreFoundation/CFLocale.h>

#include <string>

struct __CFLocale : CFObject {
  ~__CFLocale() override;
  CFTypeID typeID() const override { return kCFRuntimeIDLocale; }
  bool equals(const CFObject* other) const override {
    return identifier == static_cast<const __CFLocale*>(other)->identifier;
  }
  std::string describe() const override;

  std::string identifier;                 // "de_DE", letters, digits and '_' only
  CFStringRef identifierString = nullptr; // the same as a string, owned
};

// The object behind a locale reference; nullptr when ref is NULL or not a locale.
inline const __CFLocale* CFLocaleFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDLocale) ? static_cast<const __CFLocale*>(CFObjectFrom(ref)) : nullptr;
}

// The identifier CFLocaleCopyCurrent uses, read from the environment now.
std::string CFLocaleCurrentIdentifier();
