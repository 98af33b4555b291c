#pragma once
// Peak heap of a step: malloc and its kin counted through glibc's own entry points, so a
// Release benchmark can say how much heap a reader held at its highest, not only what its
// result keeps. Include in one source of a benchmark program only (it defines malloc). Under
// AddressSanitizer the sanitizer's allocator stays in place and the figures read 0.
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define KP_HEAP_PEAK 0
#else
#define KP_HEAP_PEAK 1
#endif

namespace kp::bench::heap {

inline std::atomic<std::int64_t> inUse{0};
inline std::atomic<std::int64_t> peak{0};

// Starts a step: its peak is measured from the heap in use now.
inline std::int64_t start()
{
    const std::int64_t now = inUse.load();
    peak.store(now);
    return now;
}

// The highest heap in use since start(), above what was in use then.
inline std::int64_t peakSince(std::int64_t started) { return peak.load() - started; }

} // namespace kp::bench::heap

#if KP_HEAP_PEAK
#include <malloc.h>

extern "C" {
void *__libc_malloc(size_t size) noexcept;
void *__libc_calloc(size_t count, size_t size) noexcept;
void *__libc_realloc(void *p, size_t size) noexcept;
void *__libc_memalign(size_t alignment, size_t size) noexcept;
void __libc_free(void *p) noexcept;
}

namespace kp::bench::heap {

inline void added(void *p)
{
    if (!p)
        return;
    const std::int64_t now = inUse.fetch_add(std::int64_t(malloc_usable_size(p))) + std::int64_t(malloc_usable_size(p));
    std::int64_t high = peak.load(std::memory_order_relaxed);
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

inline void removed(void *p)
{
    if (p)
        inUse.fetch_sub(std::int64_t(malloc_usable_size(p)));
}

} // namespace kp::bench::heap

extern "C" {

void *malloc(size_t size) noexcept
{
    void *p = __libc_malloc(size);
    kp::bench::heap::added(p);
    return p;
}

void *calloc(size_t count, size_t size) noexcept
{
    void *p = __libc_calloc(count, size);
    kp::bench::heap::added(p);
    return p;
}

void *realloc(void *old, size_t size) noexcept
{
    kp::bench::heap::removed(old);
    void *p = __libc_realloc(old, size);
    if (p)
        kp::bench::heap::added(p);
    else if (old && size) // failed: the old block stays
        kp::bench::heap::added(old);
    return p;
}

void free(void *p) noexcept
{
    kp::bench::heap::removed(p);
    __libc_free(p);
}

void *memalign(size_t alignment, size_t size) noexcept
{
    void *p = __libc_memalign(alignment, size);
    kp::bench::heap::added(p);
    return p;
}

void *aligned_alloc(size_t alignment, size_t size) noexcept { return memalign(alignment, size); }

int posix_memalign(void **out, size_t alignment, size_t size) noexcept
{
    void *p = memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void *valloc(size_t size) noexcept { return memalign(4096, size); }
void *pvalloc(size_t size) noexcept { return memalign(4096, (size + 4095) & ~size_t(4095)); }

} // extern "C"
#endif
