// Keeps C++ exceptions inside the function that calls into C++ code: an exported C function,
// an event handler, a plug-in slot.
#pragma once

#include <new>

namespace PlatformBase {

// Runs body and gives its result; when body throws, gives onNoMemory for std::bad_alloc and
// onFailure for anything else.
template <typename R, typename F>
R Guarded(R onNoMemory, R onFailure, F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return onNoMemory;
  } catch (...) {
    return onFailure;
  }
}

// The same with one fallback for every exception (in practice memory exhaustion inside the
// standard library).
template <typename R, typename F>
R Guarded(R onFailure, F&& body) noexcept {
  return Guarded<R>(onFailure, onFailure, static_cast<F&&>(body));
}

// For bodies without a result: what body did before it threw stays done.
template <typename F>
void GuardedVoid(F&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace PlatformBase
