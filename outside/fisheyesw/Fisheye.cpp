/*
 * Exposes the Korvel C entry points over a dewarp engine. Fisheye_Initial allocates a Handle that
 * holds the engine and a copy of the option record. Fisheye_SetOption checks a record, stores it
 * and hands it to korvel::Configure. Fisheye_OneFrame then renders the stored record's input
 * picture into its output picture. The calls must come in that order, since OneFrame answers
 * kFisheyeErrorNoOption until a valid record has been set, and Fisheye_Release deletes the handle
 * and clears the caller's pointer.
 */
#include "outside/fisheyesw/fisheyesw.h"

#include "outside/fisheyesw/KorvelGeometry.h"

namespace {

// hasOption stays false until the first record passes validation, so the zero-filled default
// option is never rendered.
struct Handle {
    dewarp::Engine engine;
    FisheyeOption option{};
    bool hasOption = false;
};

bool ValidOption(const FisheyeOption& o)
{
    const bool format = (o.inputFormat == kFisheyeFormatI420 || o.inputFormat == kFisheyeFormatRgb24) &&
                        o.outputFormat == o.inputFormat;
    const bool sizes = dewarp::IsSideAllowed(o.inputWidth) && dewarp::IsSideAllowed(o.inputHeight) &&
                       o.outputWidth == o.inputWidth && o.outputHeight == o.inputHeight &&
                       o.inputStride == o.inputWidth && o.outputStride == o.outputWidth;
    // The sums are widened to int64_t so that, say, regionLeft 2147483000 plus regionWidth 1000
    // cannot wrap to a small value and slip under inputWidth.
    const bool region = o.regionLeft >= 0 && o.regionTop >= 0 && o.regionWidth > 0 && o.regionHeight > 0 &&
                        static_cast<int64_t>(o.regionLeft) + o.regionWidth <= o.inputWidth &&
                        static_cast<int64_t>(o.regionTop) + o.regionHeight <= o.inputHeight;
    return format && sizes && region && o.inputPicture != nullptr && o.radius > 0 && o.mount >= 0 && o.mount <= 2 &&
           o.mode >= 0 && o.mode <= 2;
}

} // namespace

int Fisheye_Initial(void** handle, uint32_t version)
{
    if (handle == nullptr)
        return kFisheyeErrorArgument;
    if (version != kFisheyeVersion)
        return kFisheyeErrorVersion;
    *handle = new Handle;
    return 0;
}

int Fisheye_SetOption(void* handle, const FisheyeOption* option)
{
    if (handle == nullptr || option == nullptr)
        return kFisheyeErrorArgument;
    if (!ValidOption(*option))
        return kFisheyeErrorOption;
    auto* h = static_cast<Handle*>(handle);
    // The copy is made only after validation, so a rejected record leaves the last valid one in
    // force.
    h->option = *option;
    h->hasOption = true;
    // Configure reads the stored copy, so later changes to the caller's record have no effect
    // until the next Fisheye_SetOption.
    korvel::Configure(h->engine, h->option);
    return 0;
}

int Fisheye_OneFrame(void* handle)
{
    if (handle == nullptr)
        return kFisheyeErrorArgument;
    auto* h = static_cast<Handle*>(handle);
    const FisheyeOption& o = h->option;
    if (!h->hasOption || o.outputPicture == nullptr)
        return kFisheyeErrorNoOption;
    // Only the two formats ValidOption accepts can be stored, so any format other than Rgb24 is
    // I420.
    const auto format = o.inputFormat == kFisheyeFormatRgb24 ? dewarp::PixelFormat::Rgb24 : dewarp::PixelFormat::I420;
    return h->engine.Render(o.inputPicture, o.inputWidth, o.inputHeight, format, o.outputPicture)
               ? 0
               : kFisheyeErrorOption;
}

int Fisheye_Release(void** handle)
{
    if (handle == nullptr)
        return kFisheyeErrorArgument;
    // Deleting a null *handle does nothing, so a second release through the same cleared pointer
    // does nothing either.
    delete static_cast<Handle*>(*handle);
    *handle = nullptr;
    return 0;
}
