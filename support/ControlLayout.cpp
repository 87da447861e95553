// Best rectangles and embedding.
#include <Support/ControlLayout.h>

#include <algorithm>
#include <cstdint>

namespace {

SInt16 clamp16(int64_t v) { return static_cast<SInt16>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
SInt32 clamp32(int64_t v) { return static_cast<SInt32>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// One axis of the best rectangle: the current edges b0 < b1, the best far edge r1 (the best
// rectangle starts at b0), pin bits for the near and far edge. Gives the new edges.
void layoutAxis(int64_t b0, int64_t b1, int64_t r1, bool pinNear, bool pinFar, int64_t& n0, int64_t& n1) {
  if (pinNear && pinFar) {
    n0 = b0;
    n1 = b1;
  } else if (pinNear) {
    n0 = b0;
    n1 = r1;
  } else if (pinFar) {
    n0 = b0 + b1 - r1;
    n1 = b1;
  } else {
    int64_t d = (b1 - r1) / 2;  // truncated toward zero: the extra unit goes to the far side
    n0 = b0 + d;
    n1 = r1 + d;
  }
}

// Shifts the axis by the offset and grows the offset by the axis's change of extent.
void applyOffset(SInt32* ioOffset, int64_t oldExtent, int64_t& n0, int64_t& n1) {
  if (!ioOffset) return;
  int64_t h = *ioOffset;
  n0 += h;
  n1 += h;
  *ioOffset = clamp32(h + (n1 - n0) - oldExtent);
}

}  // namespace

namespace support {

Rect BestControlRect(const Rect& b, const Rect& r, UInt32 options, SInt32* ioHorizontalOffset,
                     SInt32* ioVerticalOffset) {
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  int64_t bestBottom = r.bottom;
  bool pinLeft = options & kBestRectPinLeft, pinRight = options & kBestRectPinRight;
  layoutAxis(b.left, b.right, r.right, pinLeft, pinRight, left, right);
  int64_t width = int64_t{b.right} - b.left;
  if (pinLeft && pinRight && r.right > b.right && width > 0) {
    // Wider content in a fixed width wraps: the box grows by the share of lines it needs.
    bestBottom += ((int64_t{r.bottom} - r.top) * (int64_t{r.right} - r.left)) / width;
  }
  layoutAxis(b.top, b.bottom, bestBottom, options & kBestRectPinTop, options & kBestRectPinBottom, top, bottom);
  applyOffset(ioHorizontalOffset, width, left, right);
  applyOffset(ioVerticalOffset, int64_t{b.bottom} - b.top, top, bottom);
  return Rect{clamp16(top), clamp16(left), clamp16(bottom), clamp16(right)};
}

}  // namespace support

extern "C" {

OSStatus SetControlBestRect(ControlRef control, UInt32 options, SInt32* ioHorizontalOffset, SInt32* ioVerticalOffset) {
  if (!control) return noErr;
  Rect bounds{};
  Rect best{};
  GetControlBounds(control, &bounds);
  SInt16 baseline = 0;
  if (GetBestControlRect(control, &best, &baseline) != noErr) return noErr;
  Rect n = support::BestControlRect(bounds, best, options, ioHorizontalOffset, ioVerticalOffset);
  SetControlBounds(control, &n);
  return noErr;
}

OSStatus EmbedAndShowControl(ControlRef control, ControlRef container) {
  OSStatus status = EmbedControl(control, container);
  if (status != noErr) return status;
  return SetControlVisibility(control, true, false);
}

}  // extern "C"
