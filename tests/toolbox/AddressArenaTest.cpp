// The arena behind the toolbox's objects: no address is handed out twice, live objects keep their
// contents while the spans around them are given back, and spans whose slots are all freed stop
// costing memory.
#include "AddressArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// True when the page holding p is in memory.
bool Resident(const void* p) {
  long page = sysconf(_SC_PAGESIZE);
  auto start = reinterpret_cast<std::uintptr_t>(p) & ~(static_cast<std::uintptr_t>(page) - 1);
  unsigned char state = 0;
  if (mincore(reinterpret_cast<void*>(start), static_cast<size_t>(page), &state) != 0) return false;
  return (state & 1) != 0;
}

struct Shape {
  size_t size;
  size_t align;
};

// Sizes of the toolbox's objects and around them, with a small chunk so that the run crosses
// into new chunks many times.
const Shape kShapes[] = {{1, 1}, {24, 8}, {48, 16}, {400, 8}, {1000, 64}, {5000, 16}};

TEST(AddressArena, NoAddressComesBackAcrossChunks) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.size);
    TBAddressArena arena(shape.size, shape.align, 1 << 20);
    std::unordered_set<void*> seen;
    std::vector<void*> held;
    int repeated = 0;
    // Freed at once, and held for a while in between, as windows and their controls are.
    for (int i = 0; i < 4000; ++i) {
      void* p = arena.allocate();
      ASSERT_NE(nullptr, p);
      EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % shape.align);
      std::memset(p, 0xA5, shape.size);
      if (!seen.insert(p).second) ++repeated;
      if (i % 3 == 0) {
        held.push_back(p);
      } else {
        arena.release(p);
      }
      if (held.size() > 40) {
        for (void* h : held) arena.release(h);
        held.clear();
      }
    }
    for (void* h : held) arena.release(h);
    EXPECT_EQ(0, repeated);
  }
}

TEST(AddressArena, EmptiedSpansGoBackAndLiveObjectsStay) {
  TBAddressArena arena(400, 8);
  const size_t perSpan = arena.slotsPerSpan();
  ASSERT_GE(perSpan, 8u);
  std::vector<unsigned char*> slots;
  for (size_t i = 0; i < perSpan * 4; ++i) {
    auto* p = static_cast<unsigned char*>(arena.allocate());
    ASSERT_NE(nullptr, p);
    std::memset(p, static_cast<int>((i + 1) & 0xFF), 400);
    slots.push_back(p);
  }
  // Span 0 keeps one object; span 1 is emptied whole; the last span is still being filled.
  for (size_t i = 1; i < perSpan; ++i) arena.release(slots[i]);
  for (size_t i = perSpan; i < 2 * perSpan; ++i) arena.release(slots[i]);
  EXPECT_FALSE(Resident(slots[perSpan])) << "an emptied span kept its memory";
  EXPECT_TRUE(Resident(slots[0]));
  for (size_t b = 0; b < 400; ++b) ASSERT_EQ(1, slots[0][b]) << "the live object lost its contents";
  for (size_t i = 2 * perSpan; i < 4 * perSpan; ++i) {
    for (size_t b = 0; b < 400; b += 97) ASSERT_EQ(static_cast<unsigned char>((i + 1) & 0xFF), slots[i][b]);
  }
  // The last object of span 0 goes: the span goes with it.
  arena.release(slots[0]);
  EXPECT_FALSE(Resident(slots[0]));
  for (size_t i = 2 * perSpan; i < 4 * perSpan; ++i) arena.release(slots[i]);
}

TEST(AddressArena, AnObjectTooLargeForASpanIsRefused) {
  TBAddressArena arena(size_t{1} << 27, 16);
  EXPECT_EQ(nullptr, arena.allocate());
  arena.release(nullptr);
}

}  // namespace
