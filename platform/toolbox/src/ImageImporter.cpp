// QuickTime-style graphics importers: a decoded picture with a destination rectangle and a port.
#include <Toolbox/Images.h>

#include <PlatformBase/Guard.h>

#include "DrawingInternal.h"
#include "ImageDecode.h"

#include <cstring>
#include <new>

struct ComponentInstanceRecord {
  cairo_surface_t* picture = nullptr;  // owned
  Rect natural{};
  Rect dest{};
  CGrafPtr port = nullptr;  // borrowed; NULL means the current port at draw time
};

namespace {

// The path an FSSpec holds, or an empty string when it holds none.
std::string specPath(const FSSpec* fileSpec) {
  const void* end = std::memchr(fileSpec->path, 0, sizeof fileSpec->path);
  if (!end || fileSpec->path[0] != '/') return std::string();
  return std::string(reinterpret_cast<const char*>(fileSpec->path));
}

}  // namespace

OSErr GetGraphicsImporterForFile(const FSSpec* theFile, ComponentInstance* gi) {
  return GetGraphicsImporterForFileWithFlags(theFile, gi, 0);
}

// Decodes the file and wraps it in a new importer.
OSErr GetGraphicsImporterForFileWithFlags(const FSSpec* theFile, ComponentInstance* gi, SInt32) {
  if (!gi) return paramErr;
  *gi = nullptr;
  if (!theFile) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    std::string path = specPath(theFile);
    if (path.empty()) return paramErr;
    cairo_surface_t* picture = nullptr;
    ImageDecodeResult result = ImageDecodeFile(path, &picture);
    if (result != ImageDecodeResult::Ok) return ImageStatusFor(result);
    auto* importer = new (std::nothrow) ComponentInstanceRecord;
    if (!importer) {
      cairo_surface_destroy(picture);
      return memFullErr;
    }
    importer->picture = picture;
    importer->natural.right = static_cast<SInt16>(cairo_image_surface_get_width(picture));
    importer->natural.bottom = static_cast<SInt16>(cairo_image_surface_get_height(picture));
    importer->dest = importer->natural;
    *gi = importer;
    return noErr;
  });
}

ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent ci, Rect* naturalBounds) {
  if (!ci || !naturalBounds) return paramErr;
  *naturalBounds = ci->natural;
  return noErr;
}

ComponentResult GraphicsImportSetDestRect(GraphicsImportComponent ci, const Rect* destRect) {
  if (!ci || !destRect) return paramErr;
  ci->dest = *destRect;
  return noErr;
}

ComponentResult GraphicsImportGetDestRect(GraphicsImportComponent ci, Rect* destRect) {
  if (!ci || !destRect) return paramErr;
  *destRect = ci->dest;
  return noErr;
}

// Points the importer at a live port (or at the current port, for NULL).
ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle) {
  if (!ci) return paramErr;
  if (port && !PortIsLive(port)) return paramErr;
  ci->port = port;
  return noErr;
}

ComponentResult GraphicsImportGetGWorld(GraphicsImportComponent ci, CGrafPtr* port, GDHandle* gd) {
  if (!ci) return paramErr;
  if (port) *port = ci->port;
  if (gd) *gd = nullptr;
  return noErr;
}

// Draws the picture stretched over the destination rectangle.
ComponentResult GraphicsImportDraw(GraphicsImportComponent ci) {
  if (!ci) return paramErr;
  OpaqueGrafPtr* port = ci->port ? ci->port : PortCurrent();
  if (!PortIsLive(port)) return paramErr;
  const Rect& d = ci->dest;
  PortDrawSurface(port, ci->picture, d.left, d.top, d.right - d.left, d.bottom - d.top, 1.0);
  return noErr;
}

OSErr CloseComponent(ComponentInstance aComponentInstance) {
  if (!aComponentInstance) return paramErr;
  cairo_surface_destroy(aComponentInstance->picture);
  delete aComponentInstance;
  return noErr;
}
