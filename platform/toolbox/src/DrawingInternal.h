// What the drawing units share inside the toolbox: the look's colours, the register of live ports
// and the current port.
#pragma once

#include "Port.h"

#include <cairo.h>

#include <cstdint>

// The window background of every window kind (#ececec).
inline constexpr double kWindowBackgroundGrey = 0xec / 255.0;

// The window background as a premultiplied ARGB32 pixel, what cairo makes of the grey above.
inline constexpr uint32_t kWindowBackgroundPixel = 0xffecececu;

// Sets the window background as the source colour.
inline void DrawingSetWindowBackground(cairo_t* cr) {
  cairo_set_source_rgb(cr, kWindowBackgroundGrey, kWindowBackgroundGrey, kWindowBackgroundGrey);
}

// True while port was made by PortCreate and not yet destroyed.
bool PortIsLive(const OpaqueGrafPtr* port);
// The current QuickDraw port, or nullptr. PortDestroy clears it when it is the port destroyed.
OpaqueGrafPtr* PortCurrent();
void PortSetCurrent(OpaqueGrafPtr* port);

// Fills the rectangle (window-local coordinates of the port) with the window background.
void PortFillBackground(OpaqueGrafPtr* port, int left, int top, int width, int height);

// Draws an ARGB32 picture scaled into the rectangle (window-local coordinates of the port) with
// the given opacity. Nothing happens for an empty rectangle. A picture at its natural size on
// whole pixels, fully opaque, is composited straight onto the pixels; the result is the same.
void PortDrawSurface(OpaqueGrafPtr* port, cairo_surface_t* picture, double left, double top, double width, double height,
                     double alpha);
