// Storage whose addresses are never handed out twice (see AddressArena.h).
#include "AddressArena.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TB_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TB_ARENA_ASAN 1
#endif
#endif

#ifdef TB_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// No span is larger than this.
constexpr std::size_t kMaxSpanBytes = std::size_t{1} << 26;
// Made readable and writable at a time, ahead of the spans being filled.
constexpr std::size_t kCommitBytes = std::size_t{1} << 16;
// Fewer slots a span would waste too much of it on the remainder; the span grows instead.
constexpr std::size_t kMinSlotsPerSpan = 8;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

std::size_t pageBytes() {
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : 4096;
}

// Under AddressSanitizer a freed slot and the unused part of a span are poisoned, so a stale
// reference that the toolbox follows by mistake is reported as it would be for heap memory, and
// the chunks are roots for the leak checker: what live objects in them hold is reachable.
void poison(void* p, std::size_t n) {
#ifdef TB_ARENA_ASAN
  ASAN_POISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

void unpoison(void* p, std::size_t n) {
#ifdef TB_ARENA_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, n);
#else
  (void)p;
  (void)n;
#endif
}

void addLeakCheckRoot(void* p, std::size_t n) {
#ifdef TB_ARENA_ASAN
  __lsan_register_root_region(p, n);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace

struct TBAddressArena::SpanHeader {
  std::size_t live;  // slots handed out and not yet freed
  bool retired;      // no further slot is taken from it
};

TBAddressArena::TBAddressArena(std::size_t objectSize, std::size_t objectAlign, std::size_t chunkBytes) noexcept
    : objectSize_(std::max<std::size_t>(objectSize, 1)) {
  std::size_t align = std::max<std::size_t>(objectAlign, 16);
  slot_ = roundUp(objectSize_, align);
  first_ = roundUp(sizeof(SpanHeader), align);
  span_ = pageBytes();
  while (span_ < kMaxSpanBytes && (span_ - first_) / slot_ < kMinSlotsPerSpan) span_ *= 2;
  // Too large an object or alignment: the arena refuses every allocation.
  perSpan_ = span_ - first_ >= slot_ && align <= 4096 ? (span_ - first_) / slot_ : 0;
  chunk_ = std::max(roundUp(chunkBytes, span_), 16 * span_);
}

void* TBAddressArena::allocate() noexcept {
  if (perSpan_ == 0) return nullptr;
  if (!current_ || nextSlot_ == perSpan_) {
    retireSpan();
    if (!startSpan()) return nullptr;
  }
  char* p = reinterpret_cast<char*>(current_) + first_ + nextSlot_ * slot_;
  ++nextSlot_;
  ++current_->live;
  unpoison(p, objectSize_);
  return p;
}

void TBAddressArena::release(void* slot) noexcept {
  if (!slot) return;
  auto* span = reinterpret_cast<SpanHeader*>(reinterpret_cast<std::uintptr_t>(slot) & ~(std::uintptr_t{span_} - 1));
  // Cleared, so that nothing the object pointed to stays reachable through its old slot.
  std::memset(slot, 0, objectSize_);
  poison(slot, slot_);
  if (--span->live == 0 && span->retired) discardSpan(span);
}

// Takes the next span never used, reserving a new chunk when this one is full.
bool TBAddressArena::startSpan() noexcept {
  if (!frontier_ || frontier_ + span_ > chunkEnd_) {
    // Reserved with room to align the first span; the chunk is never unmapped, so no later
    // mapping (of ours or anyone's) can take its addresses.
    void* m = mmap(nullptr, chunk_ + span_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return false;
    // Reserved space is left out of core files (gdb's gcore would write all of it out as
    // zeros); what is committed below goes back in.
    madvise(m, chunk_ + span_, MADV_DONTDUMP);
    auto start = roundUp(reinterpret_cast<std::uintptr_t>(m), span_);
    frontier_ = committed_ = reinterpret_cast<char*>(start);
    chunkEnd_ = frontier_ + chunk_;
    addLeakCheckRoot(frontier_, chunk_);
  }
  if (frontier_ + span_ > committed_) {
    std::size_t step = std::min<std::size_t>(std::max(kCommitBytes, span_), static_cast<std::size_t>(chunkEnd_ - committed_));
    if (mprotect(committed_, step, PROT_READ | PROT_WRITE) != 0) return false;
    madvise(committed_, step, MADV_DODUMP);
    committed_ += step;
  }
  current_ = reinterpret_cast<SpanHeader*>(frontier_);
  frontier_ += span_;
  current_->live = 0;
  current_->retired = false;
  nextSlot_ = 0;
  poison(reinterpret_cast<char*>(current_) + first_, span_ - first_);
  return true;
}

// The span being filled is full: it goes back once its last slot is freed.
void TBAddressArena::retireSpan() noexcept {
  if (!current_) return;
  current_->retired = true;
  if (current_->live == 0) discardSpan(current_);
  current_ = nullptr;
}

// Gives the span's pages back to the system; its addresses stay reserved and unused.
void TBAddressArena::discardSpan(SpanHeader* span) noexcept {
  poison(span, span_);
  madvise(span, span_, MADV_DONTNEED);
}
