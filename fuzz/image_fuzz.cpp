// libFuzzer target for the picture decoders: arbitrary bytes as a GIF, a PNG or anything else
// through an ImageIO source, and as an icon family. Every input must end in a status, never a
// crash, a hang or a leak; a picture that does decode must draw.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Drawing.h>
#include <Toolbox/Images.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GWorldPtr port = [] {
    Rect bounds = {0, 0, 32, 32};
    GWorldPtr made = nullptr;
    NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0);
    return made;
  }();

  CFRef<CFDataRef> bytes(CFDataCreate(nullptr, data, static_cast<CFIndex>(size)));
  if (!bytes) return 0;
  CFRef<CGImageSourceRef> source(CGImageSourceCreateWithData(bytes.get(), nullptr));
  if (source && CGImageSourceGetStatus(source.get()) == kCGImageStatusComplete) {
    CFRef<CGImageRef> image(CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr));
    if (image) {
      Rect dest = {0, 0, 32, 32};
      TBDrawCGImage(port, &dest, image.get());
    }
  }

  // The same bytes behind an icon family header, so the member walk and PNG members get them too.
  std::vector<uint8_t> family = {'i', 'c', 'n', 's', 0, 0, 0, 0};
  family.insert(family.end(), data, data + size);
  uint32_t length = static_cast<uint32_t>(family.size());
  for (int i = 0; i < 4; ++i) family[4 + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  IconRef icon = nullptr;
  GetIconRefFromIconFamilyPtr(reinterpret_cast<const IconFamilyResource*>(family.data()), static_cast<Size>(family.size()),
                              &icon);
  if (icon) ReleaseIconRef(icon);
  // And as they are, headers included.
  icon = nullptr;
  GetIconRefFromIconFamilyPtr(reinterpret_cast<const IconFamilyResource*>(data), static_cast<Size>(size), &icon);
  if (icon) ReleaseIconRef(icon);
  return 0;
}
