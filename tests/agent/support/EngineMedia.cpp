/*
 * Makes test media once per codec and size and shapes it into a fake stream and its options. The
 * cache, its folder and its mutex are function statics, so they live until the process ends.
 */
#include "tests/agent/support/EngineMedia.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "tests/support/TempDir.h"

namespace xatest {

const XaspTestMedia& SharedTestMedia(const std::string& codec, const std::string& size)
{
    static std::mutex lock;
    static TempDir folder;
    static std::map<std::string, XaspTestMedia> made;
    // The lock also covers making the media, so two threads asking for one key make it only once.
    std::lock_guard guard(lock);
    const std::string key = codec + "-" + size;
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    XaspTestMedia media;
    std::string error;
    if (!MakeXaspTestMedia(codec, size, 12, folder.File(key), media, &error, 6))
        throw std::runtime_error(error);
    return made.emplace(key, std::move(media)).first->second;
}

XaspFakeStream StreamOf(const XaspTestMedia& media)
{
    XaspFakeStream stream;
    stream.segments.push_back(media.segment);
    return stream;
}

XaspMediaOptions HeldMediaOptions(const XaspTestMedia& media, bool scramble)
{
    XaspMediaOptions options;
    options.paceFps = -1;
    options.scramble = scramble;
    // Holding after exactly the segment's frame count keeps the connection open once the last
    // picture is sent.
    options.holdAfterFrames = static_cast<int>(media.segment.frames.size());
    return options;
}

} // namespace xatest
