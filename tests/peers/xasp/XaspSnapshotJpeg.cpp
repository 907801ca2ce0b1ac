/*
 * Turns a stream's leading access units into one JPEG snapshot: EncodeSnapshotJpeg decodes until
 * libavcodec yields the first picture, converts that picture with libswscale to full-range 4:2:0
 * of the same size, and feeds it to the MJPEG encoder at a fixed quality. Each stage hands back an
 * owning smart pointer whose deleter calls the matching libav free function, so every early return
 * releases what was allocated. A failing stage writes its reason into the shared error string and
 * ends the chain, and because jpeg is cleared first it stays empty on any failure.
 */
#include "tests/peers/xasp/XaspSnapshotJpeg.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace xatest {

namespace {

struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScaleFree {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};

using CodecContext = std::unique_ptr<AVCodecContext, CodecContextFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// The first picture the decoder delivers for the units; null when none.
Frame DecodeFirstPicture(const std::string& codecName, const std::vector<std::string>& units, std::string& error)
{
    // The codec is found by its descriptor name (such as "hevc") and then by the decoder for that
    // id, so an unknown name and a codec without a decoder both end here.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(codecName.c_str());
    const AVCodec* codec = descriptor != nullptr ? avcodec_find_decoder(descriptor->id) : nullptr;
    if (codec == nullptr) {
        error = "no decoder for " + codecName;
        return nullptr;
    }
    CodecContext decoder(avcodec_alloc_context3(codec));
    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    // avcodec_open2 runs only when all three allocations succeeded, since the || chain stops at
    // the first null.
    if (!decoder || !packet || !frame || avcodec_open2(decoder.get(), codec, nullptr) < 0) {
        error = "cannot open the " + codecName + " decoder";
        return nullptr;
    }
    // The loop runs units.size() + 1 times: with two units, i = 0 and 1 send them and i = 2 sends
    // the null packet that starts draining. One frame is asked for after each send, so the first
    // picture returns as soon as the decoder has one, and a decoder that holds pictures back
    // yields it on a later turn or on the drain.
    for (size_t i = 0; i <= units.size(); ++i) {
        // After the last unit the decoder is drained.
        if (i < units.size()) {
            // A failed allocation stops feeding, and the function then reports that no picture
            // came rather than an allocation error.
            if (av_new_packet(packet.get(), static_cast<int>(units[i].size())) < 0)
                break;
            std::copy(units[i].begin(), units[i].end(), packet->data);
            avcodec_send_packet(decoder.get(), packet.get());
            // Unreferencing releases the buffer so av_new_packet can allocate afresh on the next
            // turn.
            av_packet_unref(packet.get());
        } else {
            avcodec_send_packet(decoder.get(), nullptr);
        }
        if (avcodec_receive_frame(decoder.get(), frame.get()) == 0)
            return frame;
    }
    error = "the " + codecName + " decoder delivered no picture";
    return nullptr;
}

// The pixel format without the full-range mark of the "J" formats, and
// whether the picture is full range: libswscale takes the range apart.
AVPixelFormat WithRange(const AVFrame& picture, bool& fullRange)
{
    const auto format = static_cast<AVPixelFormat>(picture.format);
    // The range is first taken from the frame's colour range; the J formats below force full range
    // even when color_range is unset. For example YUVJ422P gives YUV422P with fullRange true,
    // while YUV420P tagged AVCOL_RANGE_JPEG keeps its format and is also full range.
    fullRange = picture.color_range == AVCOL_RANGE_JPEG;
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        fullRange = true;
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        fullRange = true;
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        fullRange = true;
        return AV_PIX_FMT_YUV444P;
    default:
        return format;
    }
}

// The picture as full-range 4:2:0, the form a baseline JPEG carries.
Frame ToJpegRange(const AVFrame& picture, std::string& error)
{
    // The frame gets its format and size before av_frame_get_buffer, which sizes the planes from
    // them.
    Frame converted(av_frame_alloc());
    if (!converted) {
        error = "out of memory";
        return nullptr;
    }
    converted->format = AV_PIX_FMT_YUV420P;
    converted->width = picture.width;
    converted->height = picture.height;
    bool sourceFullRange = false;
    const AVPixelFormat source = WithRange(picture, sourceFullRange);
    // The ranges are set before the context is made: a conversion between
    // equal formats and sizes is otherwise a plain copy that keeps the range.
    std::unique_ptr<SwsContext, ScaleFree> scale(sws_alloc_context());
    // Options are set by name on an allocated context; the && chain stops at the first failure,
    // and sws_init_context runs only once all are in. Sizes match on both sides, so only format
    // and range change: a limited-range 4:2:2 picture becomes full-range 4:2:0 of the same size.
    const bool configured = scale && av_opt_set_int(scale.get(), "srcw", picture.width, 0) >= 0
        && av_opt_set_int(scale.get(), "srch", picture.height, 0) >= 0
        && av_opt_set_int(scale.get(), "src_format", source, 0) >= 0
        && av_opt_set_int(scale.get(), "src_range", sourceFullRange ? 1 : 0, 0) >= 0
        && av_opt_set_int(scale.get(), "dstw", picture.width, 0) >= 0
        && av_opt_set_int(scale.get(), "dsth", picture.height, 0) >= 0
        && av_opt_set_int(scale.get(), "dst_format", AV_PIX_FMT_YUV420P, 0) >= 0
        && av_opt_set_int(scale.get(), "dst_range", 1, 0) >= 0
        && av_opt_set_int(scale.get(), "sws_flags", SWS_BICUBIC, 0) >= 0
        && sws_init_context(scale.get(), nullptr, nullptr) >= 0;
    // The buffer is allocated only when the scaler is configured, since || stops at the first true
    // operand.
    if (!configured || av_frame_get_buffer(converted.get(), 0) < 0) {
        error = "cannot convert the picture to full-range 4:2:0";
        return nullptr;
    }
    // The whole picture, rows 0 to height, is converted in one slice.
    sws_scale(scale.get(), picture.data, picture.linesize, 0, picture.height, converted->data, converted->linesize);
    // The same planes, now marked as the JPEG encoder wants them.
    converted->format = AV_PIX_FMT_YUVJ420P;
    // The range is stored alongside the J format, matching what EncodeJpeg sets on the encoder.
    converted->color_range = AVCOL_RANGE_JPEG;
    return converted;
}

// Encodes one picture into a single JPEG packet; the picture must already be YUVJ420P at full
// range and of the size the encoder is opened with.
bool EncodeJpeg(const AVFrame& picture, std::string& jpeg, std::string& error)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    CodecContext encoder(codec != nullptr ? avcodec_alloc_context3(codec) : nullptr);
    Packet packet(av_packet_alloc());
    if (!encoder || !packet) {
        error = "no JPEG encoder";
        return false;
    }
    encoder->width = picture.width;
    encoder->height = picture.height;
    encoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
    encoder->color_range = AVCOL_RANGE_JPEG;
    // The encoder is given a time base before opening; the only frame carries pts 0.
    encoder->time_base = AVRational{1, 25};
    // A fixed good quality: qscale 3.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    // global_quality is in lambda units, qscale 3 times FF_QP2LAMBDA; with AV_CODEC_FLAG_QSCALE
    // the frame's quality, copied from this below, picks the quantiser.
    encoder->global_quality = 3 * FF_QP2LAMBDA;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        error = "cannot open the JPEG encoder";
        return false;
    }
    // The clone lets quality and pts be set without changing the const picture.
    Frame frame(av_frame_clone(&picture));
    if (!frame) {
        error = "out of memory";
        return false;
    }
    frame->quality = encoder->global_quality;
    frame->pts = 0;
    // The frame is sent and the encoder flushed with a null frame before the one receive, so the
    // packet is ready even from an encoder that holds a frame back.
    if (avcodec_send_frame(encoder.get(), frame.get()) < 0 || avcodec_send_frame(encoder.get(), nullptr) < 0
        || avcodec_receive_packet(encoder.get(), packet.get()) < 0) {
        error = "the JPEG encoder delivered no picture";
        return false;
    }
    // The bytes are copied out before the packet's deleter frees it at return.
    jpeg.assign(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
    return true;
}

} // namespace

bool EncodeSnapshotJpeg(const std::string& codecName, const std::vector<std::string>& units, std::string& jpeg,
                        std::string& error)
{
    jpeg.clear();
    const Frame picture = DecodeFirstPicture(codecName, units, error);
    if (!picture)
        return false;
    const Frame converted = ToJpegRange(*picture, error);
    // The && keeps EncodeJpeg from running when the conversion failed.
    return converted && EncodeJpeg(*converted, jpeg, error);
}

} // namespace xatest
