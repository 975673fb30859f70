#pragma once
#include <QImage>

#include <cstddef>
#include <cstdlib>
#include <new>

// Memory the system maps in 2 MB pages where it allows it. Whole frames read
// or written row after row with 4 KB pages cost the processor new address
// translations on every row, which a virtual machine makes several times dearer.

// At least `bytes`, aligned to a 2 MB page (rounded up to whole pages) when it
// fills one; release with std::free. Null when out of memory.
void* AllocateOnLargePages(std::size_t bytes);

// An allocator for frame buffers held in standard containers.
template <typename T>
struct LargePageAllocator {
    using value_type = T;
    LargePageAllocator() = default;
    template <typename U>
    LargePageAllocator(const LargePageAllocator<U>&) {}
    T* allocate(std::size_t n) {
        if (void* memory = AllocateOnLargePages(n * sizeof(T))) return static_cast<T*>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) { return true; }
};

// A copy of image on large pages (Qt frees it with the image); an image
// smaller than such a page, as it is.
QImage OnLargePages(const QImage& image);
