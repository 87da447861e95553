// Helpers shared by the units of the Core Foundation stand-in (not exported).
#pragma once

#include <CoreFoundation/CFRuntime.h>

#include <CoreFoundation/CFRef.h>
#include <PlatformBase/Guard.h>

#include <cstddef>
#include <string>
#include <string_view>

// Writes "function: message" as one line to standard error. Used for calls that the platform
// would reject (NULL where an object is required, a mutation of an immutable object): they are
// reported and ignored instead of crashing the process.
void CFReportMisuse(const char* function, const char* message);

// Every exported function runs its work under PlatformBase::Guarded or GuardedVoid, so that
// nothing thrown inside the library (in practice memory exhaustion inside the standard
// library) crosses the C interface. The containers' operations give the strong guarantee, so a
// guarded mutation that fails leaves the object unchanged.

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
