// Control layout: controls resized to their best rectangle, and embedding.
//
// Threads: main thread only. Ownership: every argument is borrowed.
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// SetControlBestRect options, one bit per pinned edge. On each axis: one edge pinned keeps that
// edge and takes the best extent, both keep the current extent, none centres the best extent on
// the current one (an odd difference puts the extra unit on the right or bottom side).
enum {
  kBestRectPinLeft = 0x1,
  kBestRectPinRight = 0x2,
  kBestRectPinTop = 0x4,
  kBestRectPinBottom = 0x8
};

// Resizes the control to the toolbox's best rectangle by the options above and returns 0 (a
// null control, or one that has no best rectangle, is left alone). The offsets (long* of the
// platform, 32-bit here; either may be NULL) shift the new rectangle and grow by its change of
// extent, so that one offset passed along a row or column moves each control by the growth of
// those before it. With both horizontal edges pinned and content wider than the control, the
// best height grows by height * best width / width (truncated), which gives wrapped text a
// taller box; a control of zero or negative width does not grow. The arithmetic is 64-bit; the
// rectangle is clamped to the 16-bit coordinates of a Rect and the offsets to 32 bits.
PDE_EXPORT OSStatus SetControlBestRect(ControlRef control, UInt32 options, SInt32* ioHorizontalOffset,
                                       SInt32* ioVerticalOffset);

// Embeds the control in the container and makes it visible without drawing it; the status of
// the first step that fails, else 0.
PDE_EXPORT OSStatus EmbedAndShowControl(ControlRef control, ControlRef container);

PDE_EXTERN_C_END

#ifdef __cplusplus
namespace support {
// The rectangle that SetControlBestRect gives a control with bounds b and best rectangle r (at
// b's top-left corner), updating the offsets as it does. Pure arithmetic, for the library and
// its tests.
Rect BestControlRect(const Rect& b, const Rect& r, UInt32 options, SInt32* ioHorizontalOffset,
                     SInt32* ioVerticalOffset);
}  // namespace support
#endif
