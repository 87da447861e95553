// Damage: the rectangle of each window that changed since it was last repainted, the partial
// repaint of that rectangle, the window's pixels for a front end, and hit testing.
#include "ControlObject.h"
#include "ControlPainter.h"
#include "DrawingInternal.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"

#include <Toolbox/Repaint.h>

#include <algorithm>

namespace {

// How far a control's painting may reach past its bounds (focus rings, strokes on the edge).
constexpr int kPaintMargin = 4;

bool isEmpty(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

SInt16 clampCoord(int v) { return static_cast<SInt16>(std::clamp(v, -32768, 32767)); }

// The rectangle cut to the window's surface.
Rect onSurface(const OpaqueWindowPtr* window, const Rect& r) {
  const OpaqueGrafPtr* port = window->port;
  if (!port) return Rect{};
  Rect out{clampCoord(std::max<int>(r.top, 0)), clampCoord(std::max<int>(r.left, 0)),
           clampCoord(std::min<int>(r.bottom, port->height)), clampCoord(std::min<int>(r.right, port->width))};
  return isEmpty(out) ? Rect{} : out;
}

void addDamage(OpaqueWindowPtr* window, const Rect& surfaceRect) {
  Rect r = onSurface(window, surfaceRect);
  if (isEmpty(r)) return;
  if (!window->damaged) {
    window->damage = r;
    window->damaged = true;
    return;
  }
  Rect& d = window->damage;
  d = Rect{std::min(d.top, r.top), std::min(d.left, r.left), std::max(d.bottom, r.bottom), std::max(d.right, r.right)};
}

// Pixels drawn into the window's port outside a repaint of the damage (Draw1Control, a draw
// handler's own painting, an erase) join the damage, so that a front end shows them too.
void collectWrites(OpaqueWindowPtr* window) {
  int left = 0, top = 0, right = 0, bottom = 0;
  if (PortTakeWritten(window->port, &left, &top, &right, &bottom))
    addDamage(window, Rect{clampCoord(top), clampCoord(left), clampCoord(bottom), clampCoord(right)});
}

// The frame, then the controls meeting the rectangle, clipped to it.
void repaint(OpaqueWindowPtr* window, const Rect& r) {
  OpaqueGrafPtr* port = window->port;
  PortClipScope clip(port, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_t* cr = PortCreateContext(port);
  if (!cr) return;
  cairo_identity_matrix(cr);
  int contentTop = 0;
  PaintWindowFrame(cr, port->width, port->height, TBUtf8(window->title), port->originTop > 0, &contentTop);
  cairo_destroy(cr);
  TBDrawControlTree(window->root, &r);
}

OpaqueControlRef* hit(OpaqueControlRef* control, Point p) {
  if (!TBIsLiveControl(control) || !control->visible) return nullptr;
  for (auto it = control->children.rbegin(); it != control->children.rend(); ++it) {
    if (OpaqueControlRef* found = hit(*it, p)) return found;
  }
  if (control->isRoot) return nullptr;
  Rect b = TBControlWindowBounds(control);
  return p.h >= b.left && p.h < b.right && p.v >= b.top && p.v < b.bottom ? control : nullptr;
}

}  // namespace

Rect TBControlPaintRect(const OpaqueControlRef* control) {
  Rect b = TBControlWindowBounds(control);
  int top = control->window && control->window->port ? control->window->port->originTop : 0;
  return Rect{clampCoord(b.top + top - kPaintMargin), clampCoord(b.left - kPaintMargin),
              clampCoord(b.bottom + top + kPaintMargin), clampCoord(b.right + kPaintMargin)};
}

void TBDamageControl(const OpaqueControlRef* control) {
  if (!control || !control->window || !control->window->port) return;
  addDamage(control->window, TBControlPaintRect(control));
}

void TBDamageContentRect(OpaqueWindowPtr* window, const Rect& contentRect) {
  if (!window || !window->port) return;
  int top = window->port->originTop;
  addDamage(window, Rect{clampCoord(contentRect.top + top), contentRect.left, clampCoord(contentRect.bottom + top),
                         contentRect.right});
}

extern "C" {

OSStatus TBGetWindowPixels(WindowRef window, TBWindowPixels* outPixels) {
  if (!TBIsLiveWindow(window) || !outPixels) return paramErr;
  OpaqueGrafPtr* port = window->port;
  if (!port || !port->surface) return memFullErr;
  PortSettle(port);
  outPixels->data = cairo_image_surface_get_data(port->surface);
  outPixels->width = cairo_image_surface_get_width(port->surface);
  outPixels->height = cairo_image_surface_get_height(port->surface);
  outPixels->stride = cairo_image_surface_get_stride(port->surface);
  outPixels->contentTop = port->originTop * port->scale;
  outPixels->scale = port->scale;
  return noErr;
}

Boolean TBGetWindowDamage(WindowRef window, Rect* outDamage) {
  if (outDamage) *outDamage = Rect{};
  if (!TBIsLiveWindow(window)) return false;
  if (window->port) collectWrites(window);
  if (!window->damaged) return false;
  if (outDamage) *outDamage = window->damage;
  return true;
}

OSStatus TBDamageWholeWindow(WindowRef window) {
  if (!TBIsLiveWindow(window)) return paramErr;
  if (!window->port) return memFullErr;
  addDamage(window, Rect{0, 0, clampCoord(window->port->height), clampCoord(window->port->width)});
  return noErr;
}

OSStatus TBRepaintWindowDamage(WindowRef window, Rect* outRepainted) {
  if (outRepainted) *outRepainted = Rect{};
  if (!TBIsLiveWindow(window)) return paramErr;
  if (!window->port || !window->port->surface) return memFullErr;
  collectWrites(window);
  if (!window->damaged) return noErr;
  return TBGuard([&]() -> OSStatus {
    // Cleared first: whatever a draw handler changes while it paints counts for the next round.
    Rect r = window->damage;
    window->damaged = false;
    repaint(window, r);
    // The repaint itself drew inside r only (it was clipped to it), and r is what the caller
    // shows now.
    int left = 0, top = 0, right = 0, bottom = 0;
    if (TBIsLiveWindow(window) && window->port) PortTakeWritten(window->port, &left, &top, &right, &bottom);
    if (outRepainted) *outRepainted = r;
    return noErr;
  });
}

OSStatus TBRepaintWholeWindow(WindowRef window) {
  OSStatus status = TBDamageWholeWindow(window);
  return status == noErr ? TBRepaintWindowDamage(window, nullptr) : status;
}

OSStatus TBWriteWindowPixelsPNG(WindowRef window, const char* path) {
  if (!TBIsLiveWindow(window) || !path) return paramErr;
  if (!window->port || !window->port->surface) return memFullErr;
  return TBGuard([&]() -> OSStatus { return PortWritePNG(window->port, path) ? noErr : ioErr; });
}

ControlRef TBFindControlAt(WindowRef window, Point contentPoint) {
  if (!TBIsLiveWindow(window)) return nullptr;
  return TBGuardValue<ControlRef>(nullptr, [&] { return hit(window->root, contentPoint); });
}

}  // extern "C"
