// The QuickDraw-style port calls: the current port, port bounds and erasing.
#include <Toolbox/Drawing.h>

#include "DrawingInternal.h"

#include <unordered_set>

namespace {

// The offscreen ports alive now, so that DisposeGWorld frees only what NewGWorld made and never
// a window's port.
std::unordered_set<const OpaqueGrafPtr*>& offscreenPorts() {
  static std::unordered_set<const OpaqueGrafPtr*> ports;
  return ports;
}

}  // namespace

// Makes port current; a port that is not live is ignored.
void SetPort(GrafPtr port) {
  if (port && !PortIsLive(port)) return;
  PortSetCurrent(port);
}

// The current port, NULL when there is none.
void GetPort(GrafPtr* port) {
  if (port) *port = PortCurrent();
}

// Makes inNewPort current and hands back the previous one.
Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort) {
  CGrafPtr old = PortCurrent();
  if (outOldPort) *outOldPort = old;
  if (inNewPort && !PortIsLive(inNewPort)) return false;
  PortSetCurrent(inNewPort);
  return old != inNewPort;
}

Boolean IsValidPort(CGrafPtr port) { return PortIsLive(port); }

// The content area of the port at 0,0.
Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  if (!rect) return rect;
  *rect = Rect{};
  if (!PortIsLive(port)) return rect;
  rect->bottom = static_cast<SInt16>(port->height - port->originTop);
  rect->right = static_cast<SInt16>(port->width);
  return rect;
}

// Fills the rectangle with the window background in the current port.
void EraseRect(const Rect* r) {
  OpaqueGrafPtr* port = PortCurrent();
  if (!r || !port || r->right <= r->left || r->bottom <= r->top) return;
  PortFillBackground(port, r->left, r->top, r->right - r->left, r->bottom - r->top);
}

// A new offscreen port of the rectangle's size.
QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle, GDHandle, GWorldFlags) {
  if (!offscreenGWorld) return paramErr;
  *offscreenGWorld = nullptr;
  if (!boundsRect || (pixelDepth != 0 && pixelDepth != 32)) return paramErr;
  int width = boundsRect->right - boundsRect->left;
  int height = boundsRect->bottom - boundsRect->top;
  if (width <= 0 || height <= 0) return paramErr;
  OpaqueGrafPtr* port = PortCreate(width, height, 0);
  if (!port) return memFullErr;
  try {
    offscreenPorts().insert(port);
  } catch (...) {
    PortDestroy(port);
    return memFullErr;
  }
  *offscreenGWorld = port;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) {
  if (!offscreenGWorld || offscreenPorts().erase(offscreenGWorld) == 0) return;
  PortDestroy(offscreenGWorld);
}
