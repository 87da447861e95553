// Helpers shared by the units of the Core Foundation stand-in (not exported).
#pragma once

#include <CoreFoundation/CFRuntime.h>

#include <CoreFoundation/CFRef.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes "function: message" as one line to standard error. Used for calls that the platform
// would reject (NULL where an object is required, a mutation of an immutable object): they are
// reported and ignored instead of crashing the process.
void CFReportMisuse(const char* function, const char* message);

// Runs body and turns any C++ exception (in practice memory exhaustion inside the standard
// library) into fallback, so that nothing thrown inside the library crosses the C interface.
template <typename R, typename F>
R CFGuarded(R fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

// The same for functions without a result: the object is left as the failed step left it,
// which for the containers here is unchanged (their operations give the strong guarantee).
template <typename F>
void CFGuardedVoid(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

// FNV-1a over raw bytes, the hash that strings and data share.
CFHashCode CFHashBytes(const void* bytes, size_t length, CFHashCode seed = 2166136261u);

// "CFString", "CFNumber", ... or a registered foreign name; "CFType" when unknown.
std::string CFTypeNameOf(CFTypeID id);

// UTF-8 description of any reference: "(null)" for NULL, a string's own text, otherwise what
// the object's describe() says. Never throws past memory exhaustion.
std::string CFDescribe(CFTypeRef ref);

// "<CFArray 0x...>" style identity text for objects without a better description.
std::string CFDescribeIdentity(const CFObject* object);

// Retain count reported for immortal objects: large, so that no caller ever sees it reach zero.
constexpr CFIndex kCFImmortalRetainCount = 0x7fffffff;
