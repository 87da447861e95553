// The pixels of a window's picture and their PNG encoding, shared by the pictures of a window
// taken while it showed the same pixels. A script renders a window after each step, and many
// steps change nothing that shows: such a picture costs a comparison, not a copy and an encode.
#pragma once

#include "PngEncode.h"

#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace toolbox {

class PictureContent {
 public:
  // A copy of the pixels of an ARGB32 image surface (in a kept buffer when one fits). Throws
  // std::bad_alloc.
  static std::shared_ptr<PictureContent> CopyOf(cairo_surface_t* surface);
  // The earlier content when the surface shows exactly its pixels (same size, same bytes); else
  // a copy of the surface, made after earlier is let go: when nothing else holds it, its buffer
  // is the one the copy goes into. Throws std::bad_alloc.
  static std::shared_ptr<PictureContent> SameOrCopy(std::shared_ptr<PictureContent> earlier, cairo_surface_t* surface);

  ~PictureContent();
  PictureContent(const PictureContent&) = delete;
  PictureContent& operator=(const PictureContent&) = delete;

  const PngPixels& pixels() const { return pixels_; }
  // Whether the surface's pixels are these.
  bool Shows(cairo_surface_t* surface) const;
  // The PNG encoding of the pixels, made at the first call and kept: later calls, on any thread,
  // wait for it and share it. Returns 0 with png set, or kPngEncodeFailed with the reason in
  // error (nothing is kept then, so a later call tries again).
  int Encoded(const std::string*& png, std::string& error);

 private:
  PictureContent() = default;

  std::vector<unsigned char> bytes_;
  PngPixels pixels_;
  std::mutex encoding_;
  bool encoded_ = false;
  std::string png_;
};

}  // namespace toolbox

// A picture as the toolbox's callers hold it: one reference to its content.
struct TBWindowPicture {
  std::shared_ptr<toolbox::PictureContent> content;
};
