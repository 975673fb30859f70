/*
 * Copies frame-sized buffers onto memory aligned to and rounded up to 2 MB pages, with a huge-page
 * hint; anything smaller than one page uses plain malloc or is returned unchanged.
 */
#include "slideshow/export/LargePages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;

}  // namespace

void* AllocateOnLargePages(std::size_t bytes) {
    // At least one byte, so a request for zero still yields a freeable block.
    if (bytes < kLargePage) return std::malloc(std::max<std::size_t>(bytes, 1));
    // aligned_alloc needs a multiple of the alignment: 3 MB becomes 4 MB.
    const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    void* memory = std::aligned_alloc(kLargePage, rounded);
    // Only a hint: without it the memory is mapped in small pages.
    if (memory) madvise(memory, rounded, MADV_HUGEPAGE);
    return memory;
}

QImage OnLargePages(const QImage& image) {
    const std::size_t bytes = std::size_t(image.sizeInBytes());
    if (image.isNull() || bytes < kLargePage) return image;
    void* memory = AllocateOnLargePages(bytes);
    if (!memory) return image;
    std::memcpy(memory, image.constBits(), bytes);
    // Qt calls the deleter with memory when the image's last copy goes, releasing it with
    // std::free.
    return QImage(static_cast<uchar*>(memory), image.width(), image.height(), image.bytesPerLine(), image.format(),
                  [](void* m) { std::free(m); }, memory);
}
