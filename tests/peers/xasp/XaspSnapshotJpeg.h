#pragma once
// The picture the fake XASP server answers GETSNAPSHOT with: the first
// picture of the stream it serves, decoded and encoded as a baseline JPEG of
// the same size by libavcodec (no outside program at run time).
#include <string>
#include <vector>

namespace xatest {

// Decodes `units` (access units from a key picture on, as the stream file
// holds them) with libavcodec's decoder of `codecName` ("h264", "hevc",
// "mpeg4", "mjpeg") until it delivers a picture, and encodes that picture
// as a full-range 4:2:0 JPEG into `jpeg`. False with the reason in `error`.
bool EncodeSnapshotJpeg(const std::string& codecName, const std::vector<std::string>& units, std::string& jpeg,
                        std::string& error);

} // namespace xatest
