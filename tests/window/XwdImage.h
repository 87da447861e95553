// The pixels of an X window dump (the file `xwd` writes): what the X server shows, read back for
// the window tests. Only true-colour ZPixmap dumps of 24 or 32 bits a pixel are taken, which is
// what any X server of this century (Xvfb included) writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace windowtest {

struct XwdImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, rows top to bottom, width pixels each

  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// The largest dump read: a 4096 by 4096 screen of 32-bit pixels and its header.
inline constexpr size_t kXwdMaxBytes = (64u << 20) + 65536;

// Decodes a dump held in memory. False, with the reason in why, for anything that is not a whole
// dump of a kind described above; out is then empty.
bool DecodeXwd(const unsigned char* data, size_t size, XwdImage& out, std::string& why);

}  // namespace windowtest
