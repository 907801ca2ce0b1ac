#pragma once
// One camera's privacy mask as a server reports it: the masked area as a
// region in a reference frame (400 x 300 unless the mask gives another size),
// the server's rectangle count and the two texts the server sends with it.
// Copies carry the region with them.
//
// The region is kept the way window systems keep regions: non-overlapping
// rectangles in bands from top to bottom, each band's rectangles from left to
// right, right and bottom edges outside, touching pieces joined. So the same
// masked area always gives the same rectangles, whatever pieces the server
// sent.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xasp/XaspReply.h"

struct PrivacyMaskRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    friend bool operator==(const PrivacyMaskRect&, const PrivacyMaskRect&) = default;
};

class CPrivacyMask {
public:
    // The region's rectangles (see above). SetRects builds them.
    std::vector<PrivacyMaskRect> rects;
    int rectCount = 0;  // the server's count; a mask with count 0 is never painted
    int referenceWidth = 400;
    int referenceHeight = 300;
    std::string userName;
    std::string password;

    // The region becomes the union of the rectangles; a rectangle given with
    // its corners swapped counts as the rectangle they span, an empty one
    // adds nothing.
    void SetRects(const std::vector<PrivacyMaskRect>& pieces);
    // The region's rectangles, replacing the list's content.
    void GetRects(std::vector<PrivacyMaskRect>& out) const { out = rects; }

    // Blacks the masked area out of an I420 picture of the given size: each
    // rectangle scaled from the reference frame to the picture (truncated;
    // an edge that reaches the picture's or the reference frame's right or
    // bottom edge is put on the picture's last column or row), luma bytes 0
    // and both chroma planes 128, edges included. Nothing for a mask whose
    // count is 0, a reference frame without size, or a buffer smaller than
    // the picture.
    void ScaleRects(uint8_t* picture, size_t size, int width, int height) const;
};

// Masks of a server by device id.
using PrivacyMaskMap = std::map<uint32_t, CPrivacyMask>;

// The four-digit keys of a privacy-mask reply name at most this many masks,
// and at most this many rectangles per mask.
inline constexpr int kMaxPrivacyMaskIndex = kXaspMaxIndexedCount;

// Reads a GETPRIVACYMASKINFO reply body (also what a text session sends) into
// the map: "PrivacyMask_DeviceCount:", then per mask "PrivacyMask%04d_..."
// keys. Reading stops at a mask without a device id (or with id 4294967295);
// a mask's entry in the map is replaced by a later one of the same device.
// The rectangles of a mask end at the announced count or at the first
// rectangle of which no key is present.
void ParsePrivacyMaskReply(std::string_view text, PrivacyMaskMap& masks);
