// ImageIO: image sources and images as Core Foundation objects over the shared decoders.
#include <Toolbox/Images.h>

#include <CoreFoundation/CFRuntime.h>
#include <PlatformBase/Guard.h>

#include "DrawingInternal.h"
#include "ImageDecode.h"

#include <cstdio>
#include <new>
#include <vector>

// Type IDs from the toolbox's range, in its upper part so that windows and controls can take
// the lower part if they become Core Foundation objects.
enum : CFTypeID {
  kTBRuntimeIDCGImage = kCFRuntimeIDFirstToolbox + 48,
  kTBRuntimeIDCGImageSource
};
static_assert(CFRuntimeIDInRange(kTBRuntimeIDCGImage, kCFRuntimeIDFirstToolbox, kCFRuntimeIDLastToolbox) &&
                  CFRuntimeIDInRange(kTBRuntimeIDCGImageSource, kCFRuntimeIDFirstToolbox, kCFRuntimeIDLastToolbox),
              "the image services' type IDs left the toolbox's range");

struct CGImage : CFObject {
  // Drops this image's reference only; the pixels live on while the source or another image holds
  // one.
  ~CGImage() override { cairo_surface_destroy(picture); }
  CFTypeID typeID() const override { return kTBRuntimeIDCGImage; }
  std::string describe() const override {
    char text[64];
    std::snprintf(text, sizeof text, "<CGImage %p %dx%d>", static_cast<const void*>(this),
                  cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture));
    return text;
  }

  cairo_surface_t* picture = nullptr;  // shared with the source; pictures never change
};

// The result of one decoding attempt, which makeSource finishes before handing the object out. A
// failed attempt still gives a source, with a null picture and a status that tells why.
struct CGImageSource : CFObject {
  ~CGImageSource() override {
    if (picture) cairo_surface_destroy(picture);
  }
  CFTypeID typeID() const override { return kTBRuntimeIDCGImageSource; }

  CGImageSourceStatus status = kCGImageStatusInvalidData;
  cairo_surface_t* picture = nullptr;  // set when complete
};

namespace {

// Gives the two types their names in descriptions, once.
void registerTypes() {
  // The initializer of a local static runs once, even when several threads arrive together, so the
  // functions that need the names can call this freely.
  static const bool done = [] {
    CFRuntimeRegisterTypeName(kTBRuntimeIDCGImage, "CGImage");
    CFRuntimeRegisterTypeName(kTBRuntimeIDCGImageSource, "CGImageSource");
    return true;
  }();
  (void)done;
}

// The source statuses are coarser than the decoder's results: BadData and TooLarge both become
// kCGImageStatusInvalidData.
CGImageSourceStatus sourceStatusFor(ImageDecodeResult result) {
  switch (result) {
    case ImageDecodeResult::Ok: return kCGImageStatusComplete;
    case ImageDecodeResult::UnknownType: return kCGImageStatusUnknownType;
    case ImageDecodeResult::Truncated: return kCGImageStatusUnexpectedEOF;
    default: return kCGImageStatusInvalidData;
  }
}

// A new source over decoded bytes; NULL only when memory runs out.
CGImageSourceRef makeSource(const unsigned char* data, size_t size) {
  registerTypes();
  cairo_surface_t* picture = nullptr;
  ImageDecodeResult result = ImageDecode(data, size, &picture);
  // Other failures go on to produce a source, so that the caller can ask for its status.
  if (result == ImageDecodeResult::NoMemory) return nullptr;
  auto* source = new (std::nothrow) CGImageSource;
  if (!source) {
    // No source took over the picture, so it has to be released here.
    if (picture) cairo_surface_destroy(picture);
    return nullptr;
  }
  source->status = sourceStatusFor(result);
  // The source takes over the reference ImageDecode gave out, hence no extra
  // cairo_surface_reference; the destructor releases it.
  source->picture = picture;
  return source;
}

// Public entry points pass their references through here, so one of another type gives null
// instead of a bad cast. Callers must test the result.
CGImageSource* sourceFrom(CGImageSourceRef ref) {
  return CFIsType(ref, kTBRuntimeIDCGImageSource) ? static_cast<CGImageSource*>(ref) : nullptr;
}

CGImage* imageFrom(CGImageRef ref) { return CFIsType(ref, kTBRuntimeIDCGImage) ? static_cast<CGImage*>(ref) : nullptr; }

}  // namespace

CFTypeID CGImageGetTypeID(void) {
  registerTypes();
  return kTBRuntimeIDCGImage;
}

CFTypeID CGImageSourceGetTypeID(void) {
  registerTypes();
  return kTBRuntimeIDCGImageSource;
}

// Reads and decodes the file the URL names.
CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef) {
  if (!url) return nullptr;
  return PlatformBase::Guarded<CGImageSourceRef>(nullptr, [&]() -> CGImageSourceRef {
    UInt8 path[kTBMaxPathLength];
    if (!CFURLGetFileSystemRepresentation(url, true, path, sizeof path)) return nullptr;
    std::vector<unsigned char> bytes;
    ImageDecodeResult read = ImageReadFile(reinterpret_cast<const char*>(path), &bytes);
    // When the file could not be read there is no source at all, unlike a file that was read but
    // could not be decoded.
    if (read == ImageDecodeResult::NotFound || read == ImageDecodeResult::NoAccess || read == ImageDecodeResult::ReadError ||
        read == ImageDecodeResult::NoMemory) {
      return nullptr;
    }
    if (read != ImageDecodeResult::Ok) {
      // A folder or an oversized file: a source that tells why it holds nothing.
      CGImageSourceRef source = makeSource(nullptr, 0);
      // makeSource has set the status for unknown data, which is replaced by the read's own cause:
      // a folder stays kCGImageStatusUnknownType, an oversized file becomes
      // kCGImageStatusInvalidData.
      if (auto* s = sourceFrom(source)) s->status = sourceStatusFor(read);
      return source;
    }
    // Decoding is complete when this returns, so the source does not depend on bytes, which is
    // freed on leaving.
    return makeSource(bytes.data(), bytes.size());
  });
}

CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef) {
  if (!data) return nullptr;
  CFIndex length = CFDataGetLength(data);
  if (length < 0) return nullptr;
  // Empty data still gives a source, with the status kCGImageStatusUnknownType and no picture.
  return makeSource(CFDataGetBytePtr(data), static_cast<size_t>(length));
}

CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef isrc) {
  CGImageSource* source = sourceFrom(isrc);
  return source ? source->status : kCGImageStatusInvalidData;
}

size_t CGImageSourceGetCount(CGImageSourceRef isrc) {
  CGImageSource* source = sourceFrom(isrc);
  // Never more than 1, even for an animated GIF, because the decoder stops after the first frame.
  return source && source->picture ? 1 : 0;
}

// A new image sharing the source's picture.
CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef isrc, size_t index, CFDictionaryRef) {
  CGImageSource* source = sourceFrom(isrc);
  if (!source || !source->picture || index != 0) return nullptr;
  auto* image = new (std::nothrow) CGImage;
  if (!image) return nullptr;
  // The image takes a reference of its own, so it stays valid after the source is released, and no
  // pixels are copied.
  image->picture = cairo_surface_reference(source->picture);
  return image;
}

size_t CGImageGetWidth(CGImageRef image) {
  CGImage* i = imageFrom(image);
  // A reference that is not an image gives 0. CGImageGetHeight follows the same rule.
  return i ? static_cast<size_t>(cairo_image_surface_get_width(i->picture)) : 0;
}

size_t CGImageGetHeight(CGImageRef image) {
  CGImage* i = imageFrom(image);
  return i ? static_cast<size_t>(cairo_image_surface_get_height(i->picture)) : 0;
}

CGImageRef CGImageRetain(CGImageRef image) {
  if (image) CFRetain(image);
  return image;
}

void CGImageRelease(CGImageRef image) {
  if (image) CFRelease(image);
}

// Draws the image stretched over dest on the port.
OSStatus TBDrawCGImage(CGrafPtr port, const Rect* dest, CGImageRef image) {
  CGImage* i = imageFrom(image);
  if (!i || !dest) return paramErr;
  // A null port stands for the current one. Either way the port must be live before it is drawn
  // on.
  OpaqueGrafPtr* target = port ? port : PortCurrent();
  if (!PortIsLive(target)) return paramErr;
  // Width and height come from the edges: left 10 and right 110 stretch the picture to 100 units,
  // whatever its own size.
  PortDrawSurface(target, i->picture, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top, 1.0);
  return noErr;
}
