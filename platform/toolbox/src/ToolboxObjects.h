// Exceptions never leave an exported function: the toolbox's entry points run their bodies in
// these guards, which turn an escaping exception into a status (or a fallback value).
#pragma once

#include <Toolbox/Toolbox.h>

#include <new>

// ---- exceptions never leave an exported function -------------------------------------------

template <typename F>
OSStatus TBGuard(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return memFullErr;
  } catch (...) {
    return eventInternalErr;
  }
}

template <typename T, typename F>
T TBGuardValue(T fallback, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return fallback;
  }
}

template <typename F>
void TBGuardVoid(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}
