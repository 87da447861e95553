// The plug-in's own heap blocks: the factory object, the interface object and its table, and
// the accounting context all come from here, so that tests can make any one of them fail.
#pragma once

#include <cstddef>

// A zero-filled block of size bytes, or nullptr when there is no memory (or a test asked this
// allocation to fail). Never throws.
void* PDEAllocate(size_t size) noexcept;
// Frees a block from PDEAllocate; nullptr does nothing.
void PDEFree(void* block) noexcept;

// Test seam. The nth allocation from now fails (1 = the very next one); 0 turns failing off.
// Only the one allocation fails; the ones after it succeed again.
void PDEFailAllocation(unsigned nth) noexcept;
// How many allocations have succeeded so far, and how many blocks are still not freed. The
// counters behind these live in PluginMemory.cpp and only PDEAllocate, PDEFree and
// PDEFailAllocation write them. Main thread only.
unsigned long PDEAllocationCount() noexcept;
long PDELiveAllocations() noexcept;
