// The plug-in's allocation seam over the C heap.
#include <Plugin/PluginMemory.h>

#include <cstdlib>

namespace {

// Everything runs on the print dialog's main thread, so plain counters do.
unsigned gFailCountdown = 0;
unsigned long gAllocations = 0;
long gLive = 0;

}  // namespace

// Returns a zero-filled block, or nullptr when the heap or the test seam refuses.
void* PDEAllocate(size_t size) noexcept {
  if (gFailCountdown > 0 && --gFailCountdown == 0) return nullptr;
  void* block = std::calloc(1, size ? size : 1);
  if (!block) return nullptr;
  ++gAllocations;
  ++gLive;
  return block;
}

// Frees a block of PDEAllocate.
void PDEFree(void* block) noexcept {
  if (!block) return;
  --gLive;
  std::free(block);
}

// Arms the seam so that the nth allocation from now fails.
void PDEFailAllocation(unsigned nth) noexcept { gFailCountdown = nth; }

// Successful allocations since the plug-in was loaded.
unsigned long PDEAllocationCount() noexcept { return gAllocations; }

// Blocks allocated and not yet freed.
long PDELiveAllocations() noexcept { return gLive; }
