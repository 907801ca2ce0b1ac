#pragma once
// The decoder of every live stream that is not MJPEG: H.264, H.265 (FOURCCs
// "H265" and "G265"), MPEG-4 ("XAM4", "M4NP") and MxPEG ("MXPG"). Key
// pictures are measured from their headers before they are decoded, so that
// the codec session follows the stream's picture size; a key picture of type
// 0x4001 turns this and every following picture by 180 degrees until the
// next key picture of type 1.
#include <cstdint>

#include "decoder/AVDecoder.h"

class CXaDecoder : public CAVDecoder {
public:
    // Picture buffer of a fresh decoder: a 352 x 288 picture.
    static constexpr size_t kInitialPictureBuffer = 0x25200;
    // MxPEG cameras deliver up to 4K pictures.
    static constexpr size_t kMxpegPictureBuffer = 12441600;

    explicit CXaDecoder(int channel);
    ~CXaDecoder() override;

    int Open(const uint8_t* format, int length) override;
    int Start() override;

    uint32_t GetCodecType() const { return m_codecType; }

protected:
    void DecodeItem(CInputDataInfo& item, int lateness) override;
    void DeliverHeldPictures() override;

private:
    // False ends the walk over the rest of the payload.
    bool DecodeVideoSubFrame(const uint8_t* bytes, const SubFrameHeader& header, const CInputDataInfo& item,
                             size_t& pictureIndex);
    // Measures a key picture and keeps the session at its size; false skips
    // the sub-frame.
    bool MeasureKeyFrame(const uint8_t* bytes, const SubFrameHeader& header, const CInputDataInfo& item,
                         uint32_t rate);
    // After a decompression that failed because the picture did not fit:
    // grows the buffer for the next one and answers true.
    bool GrowForLostPicture(bool ok, int length);
    // After a decompression into the picture buffer: a whole picture is
    // turned when it should be and delivered with the rate and stamp given.
    void FinishPicture(bool ok, int length, int width, int height, uint32_t rate, uint32_t stamp,
                       const CInputDataInfo& item);

    int m_sessionWidth = 352;
    int m_sessionHeight = 288;
    bool m_turn = false;
    uint32_t m_codecType = 0;
    bool m_keyFrameSeen = false;
    // The latest video sub-frame sent to the codec: pictures drained at the
    // end of the stream go out with its rate and stamp, and are delivered
    // when its item is.
    uint32_t m_lastRate = 0;
    uint32_t m_lastStamp = 0;
    bool m_lastDeliver = true;
};
