// Gzip-compressed files for the tests of the readers that unpack them: a whole text compressed,
// and a "bomb" whose middle is one line repeated, compressed as it is made so that the plain text
// is never held. Tests that include this link ZLIB::ZLIB.
#pragma once

#include <cstdio>
#include <string>

#include <zlib.h>

namespace testgzip {

// Streams plain text into one gzip member written to a file.
class GzipWriter {
 public:
  explicit GzipWriter(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {
    ok_ = out_ && deflateInit2(&z_, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~GzipWriter() { finish(); }
  GzipWriter(const GzipWriter&) = delete;
  GzipWriter& operator=(const GzipWriter&) = delete;

  void write(const std::string& text) { pump(text, Z_NO_FLUSH); }
  // Ends the member and closes the file; true when all of it was written.
  bool finish() {
    if (!out_) return false;
    if (ok_) pump(std::string(), Z_FINISH);
    deflateEnd(&z_);
    bool closed = std::fclose(out_) == 0;
    out_ = nullptr;
    return ok_ && closed;
  }

 private:
  void pump(const std::string& text, int flush) {
    if (!ok_) return;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z_.avail_in = static_cast<uInt>(text.size());
    unsigned char buffer[16384];
    int result = Z_OK;
    do {
      z_.next_out = buffer;
      z_.avail_out = sizeof buffer;
      result = deflate(&z_, flush);
      size_t produced = sizeof buffer - z_.avail_out;
      if (result == Z_STREAM_ERROR || std::fwrite(buffer, 1, produced, out_) != produced) ok_ = false;
    } while (ok_ && (z_.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END)));
  }

  std::FILE* out_;
  z_stream z_{};
  bool ok_ = false;
};

// head, then line until the plain text holds at least plainBytes, then tail, compressed.
inline bool WriteGzipBomb(const std::string& path, const std::string& head, const std::string& line,
                          size_t plainBytes, const std::string& tail) {
  GzipWriter writer(path);
  writer.write(head);
  std::string block;
  while (block.size() < (1u << 20)) block += line;
  for (size_t written = head.size(); written < plainBytes; written += block.size()) writer.write(block);
  writer.write(tail);
  return writer.finish();
}

// The text compressed as one gzip member, in memory.
inline std::string Gzip(const std::string& text) {
  z_stream z{};
  std::string out;
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
  out.resize(deflateBound(&z, static_cast<uLong>(text.size())) + 32);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&z, Z_FINISH);
  out.resize(result == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

}  // namespace testgzip
