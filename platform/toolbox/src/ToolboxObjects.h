// Exceptions never leave an exported function: the toolbox's entry points run their bodies in
// these guards, which turn an escaping exception into a status (or a fallback value).
#pragma once

#include <Toolbox/Toolbox.h>

#include <PlatformBase/Guard.h>

#include <new>
#include <utility>

// ---- exceptions never leave an exported function -------------------------------------------

// The toolbox's statuses for PlatformBase::Guarded: memFullErr when memory runs out,
// eventInternalErr for any other exception.
template <typename F>
OSStatus TBGuard(F&& body) noexcept {
  return PlatformBase::Guarded<OSStatus>(memFullErr, eventInternalErr, std::forward<F>(body));
}

template <typename T, typename F>
T TBGuardValue(T fallback, F&& body) noexcept {
  return PlatformBase::Guarded<T>(fallback, std::forward<F>(body));
}

template <typename F>
void TBGuardVoid(F&& body) noexcept {
  PlatformBase::GuardedVoid(std::forward<F>(body));
}
