// Storage whose addresses are never handed out twice. The toolbox's references are the objects'
// own addresses and its registries of live references are sets of addresses, so an address that
// came back for a new object would make every stale reference to the old one valid again. Objects
// whose references leave the toolbox (windows, controls, menus, handler installations, dialogs,
// ports) take their storage from an arena of their type instead of the heap.
//
// An arena reserves address space in large chunks that are never unmapped and hands out slots
// from the front of it, one span (a page, or a power of two above it) at a time. A freed slot is
// cleared and never used again; once every slot of a span that is no longer being filled has been
// freed, the span's pages go back to the system (the address range stays reserved, so nothing
// else is ever put there). A long run of creations costs address space, not memory.
//
// One thread at a time, like the rest of the toolbox.
#pragma once

#include <cstddef>
#include <new>

class TBAddressArena {
 public:
  // Address space reserved at a time. Reserved space costs no memory, only the spans in use do,
  // but it counts against an address-space limit (RLIMIT_AS) and a debugger's core dump walks
  // it: a few arenas of 16 MiB each stay small beside the libraries' own mappings.
  static constexpr std::size_t kDefaultChunkBytes = std::size_t{16} << 20;

  // An arena for objects of the size and alignment (alignment at most 4096), reserving
  // chunkBytes of address space at a time (rounded up to at least 16 spans).
  TBAddressArena(std::size_t objectSize, std::size_t objectAlign,
                 std::size_t chunkBytes = kDefaultChunkBytes) noexcept;
  TBAddressArena(const TBAddressArena&) = delete;
  TBAddressArena& operator=(const TBAddressArena&) = delete;

  // A slot that no object of this arena had before; nullptr when address space or memory is out.
  void* allocate() noexcept;
  // Frees a slot that allocate returned (null is ignored).
  void release(void* slot) noexcept;

  std::size_t spanBytes() const noexcept { return span_; }
  std::size_t slotsPerSpan() const noexcept { return perSpan_; }

 private:
  struct SpanHeader;

  bool startSpan() noexcept;
  void retireSpan() noexcept;
  void discardSpan(SpanHeader* span) noexcept;

  std::size_t objectSize_;
  std::size_t slot_;       // objectSize_ rounded up to the slot alignment
  std::size_t first_;      // offset of the first slot in a span (after its header)
  std::size_t span_;       // bytes per span, a power of two
  std::size_t perSpan_;    // slots per span
  std::size_t chunk_;      // bytes reserved at a time, a multiple of span_
  char* frontier_ = nullptr;   // the next span never used yet
  char* committed_ = nullptr;  // end of the readable and writable part of the current chunk
  char* chunkEnd_ = nullptr;   // end of the current chunk
  SpanHeader* current_ = nullptr;  // the span being filled
  std::size_t nextSlot_ = 0;       // its next slot never used yet
};

// Gives a type its storage from its own arena, so that no two objects of the type (nor of any
// other arena's) ever share an address. Derive T from TBNeverReusedAddress<T>; an object of a
// type derived from T is refused (std::bad_alloc, or null for the nothrow form).
template <typename T>
struct TBNeverReusedAddress {
  static void* operator new(std::size_t size) {
    void* p = size == sizeof(T) ? arena().allocate() : nullptr;
    if (!p) throw std::bad_alloc();
    return p;
  }
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size == sizeof(T) ? arena().allocate() : nullptr;
  }
  static void operator delete(void* p) noexcept { arena().release(p); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { arena().release(p); }

  // Never destroyed: objects of the type may be freed during exit.
  static TBAddressArena& arena() noexcept {
    alignas(TBAddressArena) static unsigned char storage[sizeof(TBAddressArena)];
    static TBAddressArena* a = ::new (storage) TBAddressArena(sizeof(T), alignof(T));
    return *a;
  }
};
