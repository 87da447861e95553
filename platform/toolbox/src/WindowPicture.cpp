// Pictures of windows: their pixels, kept buffers for them, and their encoding (WindowPicture.h).
#include "WindowPicture.h"

#include <cstring>
#include <new>

namespace toolbox {
namespace {

// The pixel buffers of released pictures, kept for the next copies. A window's picture is about
// a megabyte: a new buffer is fresh pages, a fault for each 4 KB on its first write, and is
// unmapped again when freed; a script renders the same windows over and over, so a kept buffer
// of the size fits the next one. Pictures are released on the writers' threads and taken on the
// toolbox's, hence the lock. The pixels show a password as bullets only: nothing kept is a secret.
class PictureBuffers {
 public:
  // As many as the host's render writer has pictures in flight, and a bound on their bytes.
  static constexpr std::size_t kMostKept = 4;
  static constexpr std::size_t kMostKeptBytes = std::size_t{32} << 20;

  // A kept buffer of at least size bytes (the smallest such), or an empty one to grow.
  std::vector<unsigned char> take(std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto best = kept_.end();
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
      if (it->capacity() >= size && (best == kept_.end() || it->capacity() < best->capacity())) best = it;
    if (best == kept_.end()) return {};
    std::vector<unsigned char> taken = std::move(*best);
    kept_.erase(best);
    keptBytes_ -= taken.capacity();
    return taken;
  }

  // Keeps the buffer for a later take while there is room; else it is freed (outside the lock).
  void give(std::vector<unsigned char>&& buffer) noexcept {
    std::vector<unsigned char> dropped = std::move(buffer);
    if (dropped.capacity() == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (kept_.size() >= kMostKept || keptBytes_ + dropped.capacity() > kMostKeptBytes) return;
    if (kept_.capacity() < kMostKept) return;  // room is made in the constructor; none means no memory
    keptBytes_ += dropped.capacity();
    kept_.push_back(std::move(dropped));  // cannot throw: room was reserved
  }

  PictureBuffers() {
    try {
      kept_.reserve(kMostKept);
    } catch (...) {
      // Nothing is kept: every picture has a buffer of its own.
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::vector<unsigned char>> kept_;
  std::size_t keptBytes_ = 0;
};

// Never destroyed: a writer's thread may release a picture while the program ends.
PictureBuffers& pictureBuffers() {
  static PictureBuffers* buffers = new PictureBuffers();
  return *buffers;
}

// The surface's pixels as the encoder reads them (its data already flushed).
PngPixels pixelsOf(cairo_surface_t* surface) {
  return PngPixels{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                   cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
}

std::size_t byteCount(const PngPixels& p) { return static_cast<std::size_t>(p.stride) * static_cast<std::size_t>(p.height); }

}  // namespace

std::shared_ptr<PictureContent> PictureContent::CopyOf(cairo_surface_t* surface) {
  const PngPixels from = pixelsOf(surface);
  std::shared_ptr<PictureContent> content(new PictureContent());
  const std::size_t size = byteCount(from);
  content->bytes_ = pictureBuffers().take(size);
  content->bytes_.assign(from.data, from.data + size);
  content->pixels_ = PngPixels{content->bytes_.data(), from.width, from.height, from.stride};
  return content;
}

std::shared_ptr<PictureContent> PictureContent::SameOrCopy(std::shared_ptr<PictureContent> earlier, cairo_surface_t* surface) {
  if (earlier && earlier->Shows(surface)) return earlier;
  earlier.reset();
  return CopyOf(surface);
}

PictureContent::~PictureContent() { pictureBuffers().give(std::move(bytes_)); }

bool PictureContent::Shows(cairo_surface_t* surface) const {
  const PngPixels now = pixelsOf(surface);
  return now.width == pixels_.width && now.height == pixels_.height && now.stride == pixels_.stride &&
         std::memcmp(now.data, pixels_.data, byteCount(now)) == 0;
}

int PictureContent::Encoded(const std::string*& png, std::string& error) {
  std::lock_guard<std::mutex> lock(encoding_);
  if (!encoded_) {
    const int status = EncodePixelsPNGToString(pixels_, png_, error);
    if (status != 0) return status;
    encoded_ = true;
  }
  png = &png_;
  return 0;
}

}  // namespace toolbox
