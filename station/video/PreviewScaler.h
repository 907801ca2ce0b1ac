#pragma once
// The picture scaler a preview channel uses to shrink pictures that are too
// wide for the OpenGL output (the station's Cswscale). Scale returns -1 when
// it cannot scale, 0 for a plain copy of equal sizes, otherwise the scaler's
// result (non-zero = scaled).
#include <cstdint>
#include <functional>
#include <memory>

class IPreviewScaler {
public:
    virtual ~IPreviewScaler() = default;
    virtual int Scale(const uint8_t* source, int sourceWidth, int sourceHeight, uint8_t* destination,
                      int destinationWidth, int destinationHeight) = 0;
};

// Makes a channel's scaler; swapChroma: the source's chroma planes are V, U.
using PreviewScalerFactory = std::function<std::unique_ptr<IPreviewScaler>(bool swapChroma)>;
