/*
 * Clears memory through explicit_bzero, which the compiler does not optimise away.
 */
#include <PlatformBase/Wipe.h>

#include <string.h>

namespace PlatformBase {

void WipeBytes(void* bytes, size_t size) noexcept {
  if (bytes && size) explicit_bzero(bytes, size);
}

}  // namespace PlatformBase
