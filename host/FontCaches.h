// The process-wide font caches that painting text fills (pango, cairo, fontconfig).
#pragma once

namespace host {

// Frees them. Called once at the very end, after every window is gone, so that leak checkers
// report only what the program itself leaves behind. Nothing may paint text afterwards.
void ReleaseFontCaches();

}  // namespace host
