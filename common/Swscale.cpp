/*
 * Wraps a scaler object taken from a dynamically loaded library. The constructor loads the library
 * and gets the object from its CreateSwscale entry. Scale sets the object up for the current four
 * sizes through Setup, and the destructor undoes that set-up and hands the object back through
 * ReleaseSwscale. Equal sizes skip the library and are copied, with the chroma planes exchanged
 * when m_swapChroma is set.
 */
#include "common/Swscale.h"

#include <cstring>
#include <utility>

#include "common/I420Picture.h"

Cswscale::Cswscale(bool swapChroma, const std::string& libraryName) : m_swapChroma(swapChroma)
{
    // A failed load or a missing entry leaves m_scaler null, which Scale answers with -1.
    if (!m_library.Load(libraryName))
        return;
    if (auto create = m_library.Entry<CreateSwscaleProc>("CreateSwscale"))
        m_scaler = create();
}

Cswscale::~Cswscale()
{
    // Uninit follows only a successful Init, which m_setUp records.
    if (m_scaler != nullptr && m_setUp)
        m_scaler->Uninit();
    if (m_library.IsLoaded()) {
        if (auto release = m_library.Entry<ReleaseSwscaleProc>("ReleaseSwscale"))
            release(&m_scaler);
    }
}

bool Cswscale::Setup(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
{
    // A failed set-up leaves m_setUp false, so the next call with the same sizes tries Init again.
    if (m_setUp && sourceWidth == m_sourceWidth && sourceHeight == m_sourceHeight &&
        destinationWidth == m_destinationWidth && destinationHeight == m_destinationHeight)
        return true;
    if (m_setUp)
        m_scaler->Uninit();
    // Sources wider than 799 or taller than 599 use area averaging: 800x600 gets kAreaFlags,
    // 640x480 gets kFastBilinearFlags.
    const unsigned flags = sourceWidth > 799 || sourceHeight > 599 ? kAreaFlags : kFastBilinearFlags;
    m_setUp = m_scaler->Init(sourceWidth, sourceHeight, kScalerFormatYuv420Planar, destinationWidth,
                             destinationHeight, kScalerFormatYuv420Planar, flags);
    // Count, flags and sizes are recorded even when Init failed.
    ++m_setupCount;
    m_setupFlags = flags;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_destinationWidth = destinationWidth;
    m_destinationHeight = destinationHeight;
    return m_setUp;
}

void Cswscale::Copy(const uint8_t* source, int width, int height, uint8_t* destination) const
{
    const I420Layout layout = I420LayoutOf(width, height);
    if (!m_swapChroma) {
        std::memcpy(destination, source, layout.total);
        return;
    }
    // Y is copied unchanged, then the two chroma planes trade places, so a source with V first
    // leaves with U first.
    std::memcpy(destination, source, layout.lumaSize);
    std::memcpy(destination + layout.lumaSize, source + layout.lumaSize + layout.chromaSize, layout.chromaSize);
    std::memcpy(destination + layout.lumaSize + layout.chromaSize, source + layout.lumaSize, layout.chromaSize);
}

int Cswscale::Scale(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                    int destinationWidth, int destinationHeight)
{
    if (m_scaler == nullptr)
        return -1;
    if (!Setup(sourceWidth, sourceHeight, destinationWidth, destinationHeight))
        return -1;
    // The library accepted the sizes, so they are positive and at most
    // kMaxPictureSide; without it nothing below would be safe.
    if (source == nullptr || destination == nullptr || !IsPictureSizeAllowed(sourceWidth, sourceHeight) ||
        !IsPictureSizeAllowed(destinationWidth, destinationHeight))
        return -1;
    if (sourceWidth == destinationWidth && sourceHeight == destinationHeight) {
        Copy(source, sourceWidth, sourceHeight, destination);
        return 0;
    }
    const I420Layout in = I420LayoutOf(sourceWidth, sourceHeight);
    const I420Layout out = I420LayoutOf(destinationWidth, destinationHeight);
    const uint8_t* sourcePlanes[3] = {source, source + in.lumaSize, source + in.lumaSize + in.chromaSize};
    const int sourceStrides[3] = {sourceWidth, static_cast<int>(in.chromaWidth), static_cast<int>(in.chromaWidth)};
    uint8_t* destinationPlanes[3] = {destination, destination + out.lumaSize,
                                     destination + out.lumaSize + out.chromaSize};
    // Exchanging the destination plane pointers makes the library write the source's second plane
    // into the destination's third, the same exchange Copy performs.
    if (m_swapChroma)
        std::swap(destinationPlanes[1], destinationPlanes[2]);
    const int destinationStrides[3] = {destinationWidth, static_cast<int>(out.chromaWidth),
                                       static_cast<int>(out.chromaWidth)};
    // Only the low byte of the library's answer is passed on.
    return m_scaler->Scale(sourcePlanes, sourceStrides, 0, sourceHeight, destinationPlanes, destinationStrides) &
           0xFF;
}
