#pragma once
// Streams for live sessions against the fake XASP server, shared by the
// engine and stream-client tests: ffmpeg-made pictures with ffmpeg's
// framemd5 of each as the oracle.
#include <string>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspTestMedia.h"

namespace xatest {

// Twelve pictures of ffmpeg's test source in `codec` at `size`, made once
// per process; throws when ffmpeg cannot make them.
const XaspTestMedia& SharedTestMedia(const std::string& codec, const std::string& size = "176x144");

// The media as the one segment of a stream.
XaspFakeStream StreamOf(const XaspTestMedia& media);

// Unpaced media whose connection stays open after the last picture, so the
// session sees no loss.
XaspMediaOptions HeldMediaOptions(const XaspTestMedia& media, bool scramble);

} // namespace xatest
