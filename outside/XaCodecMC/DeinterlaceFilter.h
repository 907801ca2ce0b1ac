#pragma once
// Linear-blend deinterlacing of packed 4:2:0 pictures over libpostproc, the
// same filter as ffmpeg's "pp=lb".
#include <cstdint>
#include <vector>

namespace xacodec {

class DeinterlaceFilter {
public:
    DeinterlaceFilter();
    ~DeinterlaceFilter();
    DeinterlaceFilter(const DeinterlaceFilter&) = delete;
    DeinterlaceFilter& operator=(const DeinterlaceFilter&) = delete;

    bool IsValid() const { return m_mode != nullptr; }
    // False for a size outside the accepted range or when libpostproc fails.
    bool Process(const uint8_t* source, int width, int height, uint8_t* destination);

private:
    bool Prepare(int width, int height);

    void* m_mode = nullptr;
    void* m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
    // libpostproc works on 8-pixel-wide blocks with aligned rows, so the
    // picture goes through padded planes of our own.
    int m_strides[3] = {};
    int m_rows[3] = {};
    std::vector<uint8_t> m_source;
    std::vector<uint8_t> m_target;
};

} // namespace xacodec
