// libFuzzer target for the window tests' reader of X window dumps (tests/window/XwdImage.h),
// which reads what xwd wrote: arbitrary bytes as a dump. Every input must end in a decoded
// picture of the size its header gives or a refusal, never a crash, a hang or a read past the
// bytes.
#include "XwdImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  windowtest::XwdImage image;
  std::string why;
  if (windowtest::DecodeXwd(data, size, image, why)) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
      std::abort();
    volatile uint32_t last = image.at(image.width - 1, image.height - 1);
    (void)last;
  } else if (why.empty() || !image.pixels.empty()) {
    std::abort();
  }
  return 0;
}
