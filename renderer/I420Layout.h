#pragma once
// Planar I420 pictures as every part of the station stores them: the Y plane
// (width x height), then U, then V, each chroma plane ((width + 1) / 2) x
// ((height + 1) / 2). Odd sizes round the chroma up, so the decoders, the
// preview's store and both outputs agree on where each plane starts.
#include <cstddef>
#include <cstdint>

namespace xa {

struct I420Layout {
    uint32_t width = 0;
    uint32_t height = 0;

    constexpr I420Layout(uint32_t w, uint32_t h) : width(w), height(h) {}

    constexpr uint32_t ChromaWidth() const { return (width + 1) / 2; }
    constexpr uint32_t ChromaHeight() const { return (height + 1) / 2; }
    constexpr size_t LumaSize() const { return size_t(width) * height; }
    constexpr size_t ChromaSize() const { return size_t(ChromaWidth()) * ChromaHeight(); }
    constexpr size_t UOffset() const { return LumaSize(); }
    constexpr size_t VOffset() const { return LumaSize() + ChromaSize(); }
    constexpr size_t TotalSize() const { return LumaSize() + 2 * ChromaSize(); }
};

} // namespace xa
