// A raster drawing port: the pixels of one window, drawn with cairo.
//
// Each window owns one port, created with the window's size and destroyed with it. The
// QuickDraw-style current port (SetPort/GetPort) and EraseRect work on these.
#pragma once

#include "AddressArena.h"

#include <CoreFoundation/MacTypes.h>

#include <cairo.h>
#include <pixman.h>

struct OpaqueGrafPtr;  // the public CGrafPtr/GrafPtr is a pointer to this

struct OpaqueGrafPtr : TBNeverReusedAddress<OpaqueGrafPtr> {
  cairo_surface_t* surface = nullptr;  // ARGB32, (width x height) * scale pixels, device scale set
  int width = 0;   // in points, as every coordinate below
  int height = 0;
  int originTop = 0;  // y offset of the content area inside the surface (title bar height)
  int scale = 1;      // device pixels per point
  pixman_image_t* pixels = nullptr;  // the surface's pixels seen by pixman, for the direct paths
  // A rectangle of the surface (surface coordinates, on the surface) known to hold nothing but the
  // window background: the last fill, until anything else draws. Empty when none is known.
  int plainX = 0, plainY = 0, plainWidth = 0, plainHeight = 0;
  // The plain area's fill is held back, not yet in the pixels: a cached picture drawn next inside
  // it writes the fill and the picture with one copy of a well composited once. Every other use
  // of the pixels writes the fill first (PortSettle).
  bool plainHeld = false;
  // While a partial repaint runs, every drawing into the port stays inside this rectangle
  // (surface coordinates): cairo contexts are clipped to it and the direct paths cut to it.
  bool clipped = false;
  int clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
  // What has been drawn since the owner last took it (surface coordinates, on the surface): every
  // drawing adds the rectangle it may touch, so that a window's front end learns of pixels that
  // changed outside its repaint of the damage (a control drawn by Draw1Control, an erase).
  bool written = false;
  int writtenLeft = 0, writtenTop = 0, writtenRight = 0, writtenBottom = 0;
};

// Keeps the port's drawing inside a rectangle (surface coordinates) for the scope's life.
class PortClipScope {
 public:
  PortClipScope(OpaqueGrafPtr* port, int x, int y, int width, int height);
  ~PortClipScope();
  PortClipScope(const PortClipScope&) = delete;
  PortClipScope& operator=(const PortClipScope&) = delete;

 private:
  OpaqueGrafPtr* port_;
};

// A new port of the size (points), filled with the window background, its pixels scale times
// finer; nullptr when out of memory or the scale is outside 1..kTBMaxRasterScale.
OpaqueGrafPtr* PortCreate(int width, int height, int originTop, int scale = 1);
void PortDestroy(OpaqueGrafPtr* port);
// A cairo context on the port, translated so that (0,0) is the content area's top left. The
// caller destroys it. Whatever the caller draws with it, the port stops assuming any plain area.
// The context draws only inside the area given (surface coordinates), which counts as written;
// without one, the whole surface.
cairo_t* PortCreateContext(OpaqueGrafPtr* port);
cairo_t* PortCreateContext(OpaqueGrafPtr* port, int x, int y, int width, int height);
// Writes into the pixels whatever the port still holds back (an erase waiting for the drawing
// after it), so that the surface shows everything drawn so far. Whoever reads the surface's pixels
// directly calls it first; the context, the PNG output and the window's pixels do.
void PortSettle(OpaqueGrafPtr* port);
// Hands out the rectangle written since the last call (surface coordinates) and forgets it;
// false when nothing was drawn.
bool PortTakeWritten(OpaqueGrafPtr* port, int* left, int* top, int* right, int* bottom);
// Writes the port's pixels to a PNG file; false (and a reason on stderr) when it cannot.
bool PortWritePNG(OpaqueGrafPtr* port, const char* path);
