#pragma once
// The decoder of MJPEG live streams ("XAMJ"): every picture is a whole JPEG
// picture, measured from its start-of-frame marker before it is decoded. No
// key-picture state of its own; late items are decoded like any other.
#include <cstdint>

#include "decoder/AVDecoder.h"

class CXaMJPGDecoder : public CAVDecoder {
public:
    // Picture buffer of a fresh decoder, and the size delivered for every
    // picture while video decoding is switched off: a 720 x 576 picture.
    static constexpr size_t kInitialPictureBuffer = 622080;
    static constexpr int kUndecodedWidth = 720;
    static constexpr int kUndecodedHeight = 576;

    explicit CXaMJPGDecoder(int channel);
    ~CXaMJPGDecoder() override;

    int Open(const uint8_t* format, int length) override;
    int Start() override;

protected:
    void DecodeItem(CInputDataInfo& item, int lateness) override;

private:
    // False ends the walk over the rest of the payload.
    bool DecodeVideoSubFrame(const uint8_t* bytes, const SubFrameHeader& header, const CInputDataInfo& item,
                             size_t& pictureIndex);
};
