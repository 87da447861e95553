// Icon Services: icon family files ('icns') and icon references drawn into ports.
//
// Only the PNG-encoded members of a family are read (the kinds that carry sizes from 16 to 1024
// pixels in current files); a family made only of the old run-length bitmaps is not supported.
#include <Toolbox/Images.h>

#include <PlatformBase/Guard.h>
#include <Toolbox/MacMemory.h>

#include "DrawingInternal.h"
#include "ImageDecode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

struct OpaqueIconRef {
  int references = 1;
  cairo_surface_t* picture = nullptr;  // owned
};

namespace {

constexpr UInt32 kIconFamilyType = PDE_FOUR_CHAR('i', 'c', 'n', 's');

UInt32 bigEndian32(const unsigned char* p) {
  return (UInt32{p[0]} << 24) | (UInt32{p[1]} << 16) | (UInt32{p[2]} << 8) | UInt32{p[3]};
}

// The length an icon family's header declares, or 0 when the bytes are no icon family.
size_t familyLength(const unsigned char* data, size_t size) {
  if (!data || size < 8 || bigEndian32(data) != kIconFamilyType) return 0;
  size_t declared = bigEndian32(data + 4);
  if (declared < 8 || declared > size) return 0;
  return declared;
}

struct PngMember {
  const unsigned char* data;
  size_t size;
  UInt32 width;  // from the PNG header, for choosing the largest
};

}  // namespace

// Reads an icon family file into the caller's handle (or a new one).
OSErr ReadIconFile(const FSSpec* iconFile, IconFamilyHandle* iconFamily) {
  if (!iconFile || !iconFamily) return paramErr;
  return PlatformBase::Guarded<OSErr>(memFullErr, [&]() -> OSErr {
    const void* end = std::memchr(iconFile->path, 0, sizeof iconFile->path);
    if (!end || iconFile->path[0] != '/') return paramErr;
    std::vector<unsigned char> bytes;
    ImageDecodeResult read = ImageReadFile(reinterpret_cast<const char*>(iconFile->path), &bytes);
    if (read == ImageDecodeResult::UnknownType) return noIconDataAvailableErr;
    if (read != ImageDecodeResult::Ok) return ImageStatusFor(read);
    size_t length = familyLength(bytes.data(), bytes.size());
    if (length == 0) return noIconDataAvailableErr;

    Handle h = reinterpret_cast<Handle>(*iconFamily);
    bool made = false;
    if (!h) {
      h = NewHandle(static_cast<Size>(length));
      if (!h) return memFullErr;
      made = true;
    } else {
      SetHandleSize(h, static_cast<Size>(length));
      if (MemError() != noErr) return memFullErr;
    }
    std::memcpy(*h, bytes.data(), length);
    if (made) *iconFamily = reinterpret_cast<IconFamilyHandle>(h);
    return noErr;
  });
}

// Decodes the largest PNG member of the family into a new icon reference.
OSStatus GetIconRefFromIconFamilyPtr(const IconFamilyResource* inIconFamilyPtr, Size inSize, IconRef* outIconRef) {
  if (!outIconRef) return paramErr;
  *outIconRef = nullptr;
  if (!inIconFamilyPtr || inSize < 8) return paramErr;
  const auto* data = reinterpret_cast<const unsigned char*>(inIconFamilyPtr);
  size_t length = familyLength(data, static_cast<size_t>(inSize));
  if (length == 0) return noIconDataAvailableErr;

  return PlatformBase::Guarded<OSStatus>(memFullErr, [&]() -> OSStatus {
    std::vector<PngMember> members;
    bool anyMember = false;
    for (size_t pos = 8; pos + 8 <= length;) {
      size_t memberSize = bigEndian32(data + pos + 4);
      if (memberSize < 8 || memberSize > length - pos) break;  // a damaged member ends the walk
      anyMember = true;
      const unsigned char* body = data + pos + 8;
      size_t bodySize = memberSize - 8;
      if (ImageLooksLikePNG(body, bodySize)) {
        UInt32 width = bodySize >= 24 ? bigEndian32(body + 16) : 0;
        members.push_back(PngMember{body, bodySize, width});
      }
      pos += memberSize;
    }
    if (members.empty()) return anyMember ? static_cast<OSStatus>(unimpErr) : static_cast<OSStatus>(noIconDataAvailableErr);
    std::stable_sort(members.begin(), members.end(), [](const PngMember& a, const PngMember& b) { return a.width > b.width; });

    // The largest member that decodes; a damaged one gives way to the next size down.
    OSErr status = codecBadDataErr;
    for (const PngMember& m : members) {
      cairo_surface_t* picture = nullptr;
      ImageDecodeResult result = ImageDecode(m.data, m.size, &picture);
      if (result != ImageDecodeResult::Ok) {
        status = ImageStatusFor(result);
        continue;
      }
      auto* icon = new (std::nothrow) OpaqueIconRef;
      if (!icon) {
        cairo_surface_destroy(picture);
        return memFullErr;
      }
      icon->picture = picture;
      *outIconRef = icon;
      return noErr;
    }
    return status;
  });
}

OSErr AcquireIconRef(IconRef theIconRef) {
  if (!theIconRef) return paramErr;
  ++theIconRef->references;
  return noErr;
}

OSErr ReleaseIconRef(IconRef theIconRef) {
  if (!theIconRef) return paramErr;
  if (--theIconRef->references == 0) {
    cairo_surface_destroy(theIconRef->picture);
    delete theIconRef;
  }
  return noErr;
}

// Draws the icon fitted and centred in the rectangle of the current port.
OSErr PlotIconRef(const Rect* theRect, IconAlignmentType, IconTransformType transform, IconServicesUsageFlags,
                  IconRef theIconRef) {
  if (!theRect || !theIconRef) return paramErr;
  OpaqueGrafPtr* port = PortCurrent();
  if (!PortIsLive(port)) return paramErr;
  double w = theRect->right - theRect->left, h = theRect->bottom - theRect->top;
  if (w <= 0 || h <= 0) return noErr;
  double pw = cairo_image_surface_get_width(theIconRef->picture);
  double ph = cairo_image_surface_get_height(theIconRef->picture);
  double scale = std::min(w / pw, h / ph);
  double dw = pw * scale, dh = ph * scale;
  double alpha = (transform & kTransformDisabled) ? 0.5 : 1.0;
  PortDrawSurface(port, theIconRef->picture, theRect->left + (w - dw) / 2, theRect->top + (h - dh) / 2, dw, dh, alpha);
  return noErr;
}
