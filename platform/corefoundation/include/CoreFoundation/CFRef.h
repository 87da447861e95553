/* RAII owner for Core Foundation references (C++ only).
 *
 *   CFRef<CFStringRef> s(CFStringCreateWithCString(...));   // adopts a Create/Copy result
 *   CFRef<CFStringRef> t = CFRef<CFStringRef>::retain(borrowed);
 */
#pragma once

#ifdef __cplusplus
#include <CoreFoundation/CFBase.h>
#include <utility>

template <typename T>
class CFRef {
 public:
  CFRef() = default;
  explicit CFRef(T ref) : ref_(ref) {}
  static CFRef retain(T ref) {
    if (ref) CFRetain(ref);
    return CFRef(ref);
  }
  CFRef(const CFRef& other) : ref_(other.ref_) {
    if (ref_) CFRetain(ref_);
  }
  CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef& operator=(CFRef other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }
  ~CFRef() {
    if (ref_) CFRelease(ref_);
  }

  T get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  /* Gives up ownership: the caller now holds the reference. */
  T release() { return std::exchange(ref_, nullptr); }
  void reset(T ref = nullptr) { *this = CFRef(ref); }
  /* For out-parameters of Copy/Create functions: releases the old value first. */
  T* out() {
    reset();
    return &ref_;
  }

 private:
  T ref_ = nullptr;
};
#endif
