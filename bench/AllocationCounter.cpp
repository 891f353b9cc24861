// The benchmark binary's global allocation functions: malloc and free, plus two counters.
#include "bench/AllocationCounter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Relaxed atomics keep each total exact across threads but give no ordering between the two. Their
// constant initialisation makes them usable by allocations that run before main.
std::atomic<size_t> gLive{0};
std::atomic<size_t> gCount{0};

void* allocate(size_t size) {
  // malloc(0) may return null, which would look like exhausted memory, so a request for nothing
  // takes one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  gLive.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  gCount.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* allocateAligned(size_t size, std::align_val_t align) {
  const size_t a = static_cast<size_t>(align);
  // The size is rounded up to a multiple of the alignment, as aligned_alloc traditionally demands:
  // 100 bytes at 64 become 163 / 64 * 64 = 128.
  void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
  if (!p) throw std::bad_alloc();
  gLive.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
  gCount.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (!p) return;
  // The usable size must be read before the block is freed. It matches what was added at
  // allocation; gCount is never lowered.
  gLive.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

}  // namespace

namespace kivbench {
size_t liveBytes() { return gLive.load(std::memory_order_relaxed); }
size_t allocationCount() { return gCount.load(std::memory_order_relaxed); }
}  // namespace kivbench

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program, so failure becomes null here.
  try {
    return allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t align) { return allocateAligned(size, align); }
void* operator new[](size_t size, std::align_val_t align) { return allocateAligned(size, align); }

// Plain and aligned blocks both come from the malloc family, so every form of delete can share
// release and ignore size and alignment.
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
