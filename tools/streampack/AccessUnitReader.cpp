/*
 * Opens a stream file with libavformat, optionally forcing a demuxer and passing it options, then
 * records the first stream's codec name and picture size and collects each non-empty packet of
 * that stream as an access unit with its key flag. Any failure to open, probe or read, other than
 * the normal end of file, fails the whole read with a message in `error`. Md5Hex hashes a block
 * with libavutil and spells the digest in lower-case hex.
 */
#include "tools/streampack/AccessUnitReader.h"

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/md5.h>
}

namespace xastream {

namespace {

// Lets unique_ptr close the input through avformat_close_input, which takes a pointer to the
// pointer.
struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

bool ReadStreamFile(const std::string& path, StreamFile& out, std::string* error, const std::string& formatName,
                    const std::vector<std::pair<std::string, std::string>>& options)
{
    // Reset first, so nothing from an earlier call survives; a read error midway still leaves the
    // units read so far in `out`.
    out = StreamFile{};
    const AVInputFormat* format = nullptr;
    if (!formatName.empty()) {
        format = av_find_input_format(formatName.c_str());
        if (format == nullptr) {
            if (error != nullptr)
                *error = "unknown stream format " + formatName;
            return false;
        }
    }
    AVDictionary* dictionary = nullptr;
    for (const auto& [key, value] : options)
        av_dict_set(&dictionary, key.c_str(), value.c_str(), 0);
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.c_str(), format, &dictionary);
    // avformat_open_input leaves the options the demuxer did not take in the dictionary, so it is
    // freed here on success and failure alike.
    av_dict_free(&dictionary);
    if (opened < 0) {
        if (error != nullptr)
            *error = path + ": " + ErrorText(opened);
        return false;
    }
    // Wrapped only once opening succeeded; from here every return closes the input.
    std::unique_ptr<AVFormatContext, InputCloser> context(raw);
    if (const int found = avformat_find_stream_info(context.get(), nullptr); found < 0) {
        if (error != nullptr)
            *error = path + ": " + ErrorText(found);
        return false;
    }
    if (context->nb_streams < 1) {
        if (error != nullptr)
            *error = path + ": no stream";
        return false;
    }
    // Only stream 0 is read; packets of any other stream are skipped in the loop below.
    const AVCodecParameters* parameters = context->streams[0]->codecpar;
    out.codecName = avcodec_get_name(parameters->codec_id);
    out.width = parameters->width;
    out.height = parameters->height;

    AVPacket* packet = av_packet_alloc();
    int read = 0;
    while ((read = av_read_frame(context.get(), packet)) >= 0) {
        if (packet->stream_index == 0 && packet->size > 0) {
            AccessUnit unit;
            unit.bytes.assign(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
            unit.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            out.units.push_back(std::move(unit));
        }
        // The packet is unreferenced before the next av_read_frame fills it again.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // AVERROR_EOF is the normal end; any other negative code is a read error and fails the call.
    if (read != AVERROR_EOF) {
        if (error != nullptr)
            *error = path + ": " + ErrorText(read);
        return false;
    }
    return true;
}

std::string Md5Hex(const uint8_t* data, size_t length)
{
    uint8_t digest[16];
    av_md5_sum(digest, data, length);
    static const char digits[] = "0123456789abcdef";
    std::string text(32, '0');
    // Each byte becomes two digits, high nibble first: 0xA3 gives "a3".
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = digits[digest[i] >> 4];
        text[2 * i + 1] = digits[digest[i] & 15];
    }
    return text;
}

} // namespace xastream
