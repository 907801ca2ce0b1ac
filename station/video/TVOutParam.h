#pragma once
// The record an outside TV-out manager hands the preview for each of its
// outputs' pictures (CXaPreview::SetTVOutParam), and the callbacks that
// receive the composed pictures. The record's layout is part of the
// exported interface: 2208 bytes of 32-bit little-endian fields.
#include <cstddef>
#include <cstdint>

#include "station/video/PreviewTypes.h"

struct _TVOUT_PARAM {
    // Channel of each pane, -1 for none.
    int32_t paneChannel[kMaxPanes];
    // Panes of each layout type.
    int32_t paneCount[kLayoutTypeCount];
    int32_t reserved[kLayoutTypeCount];
    int32_t layoutType;
    int32_t width;
    int32_t height;
    // Non-zero: this record is composed every tick.
    int32_t enabled;
    // Per channel: non-zero leaves the channel's panes black.
    int32_t blackOut[kPreviewChannelCount];
};
static_assert(sizeof(_TVOUT_PARAM) == 2208);
static_assert(offsetof(_TVOUT_PARAM, paneCount) == 1024 && offsetof(_TVOUT_PARAM, layoutType) == 1168 &&
              offsetof(_TVOUT_PARAM, enabled) == 1180 && offsetof(_TVOUT_PARAM, blackOut) == 1184);

// The record as the preview starts it: no channels, the station's pane
// counts, layout 19 (none), 0 x 0, not enabled, nothing blacked out.
_TVOUT_PARAM DefaultTVOutParam();

// A composed I420 picture of an output's record, on the render thread.
using TVOutPictureProc = void (*)(int output, int record, uint8_t* picture, int length, int width, int height,
                                  void* context);
// An output's pictures of this tick are all delivered.
using TVOutEndProc = void (*)(int output, void* context);

inline constexpr int kTVOutOutputs = 4;
inline constexpr int kTVOutRecords = 4;
