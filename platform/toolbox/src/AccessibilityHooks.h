// Where the toolbox tells the accessibility observer (Toolbox/Accessibility.h) what changed. Each
// call does nothing without an observer; none throws.
#pragma once

#include <Toolbox/Accessibility.h>

struct OpaqueControlRef;
struct OpaqueWindowPtr;

void TBNotifyFocusChanged(OpaqueWindowPtr* window, OpaqueControlRef* lost, OpaqueControlRef* gained) noexcept;
void TBNotifyControlChanged(OpaqueControlRef* control, TBAccessibleChange change) noexcept;
void TBNotifyControlDisposed(OpaqueControlRef* control) noexcept;
void TBNotifyWindowShown(OpaqueWindowPtr* window) noexcept;
void TBNotifyWindowClosed(OpaqueWindowPtr* window) noexcept;
void TBNotifyWindowDisposed(OpaqueWindowPtr* window) noexcept;
