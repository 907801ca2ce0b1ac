#pragma once
// One camera's privacy mask as a server reports it: the masked rectangles in
// a reference frame (400 x 300 unless the mask gives another size), the
// server's rectangle count and the two texts the server sends with it.
// Copies carry the rectangles with them.
#include <cstdint>
#include <string>
#include <vector>

struct PrivacyMaskRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class CPrivacyMask {
public:
    std::vector<PrivacyMaskRect> rects;
    int rectCount = 0;  // the server's count; a mask with count 0 is never painted
    int referenceWidth = 400;
    int referenceHeight = 300;
    std::string userName;
    std::string password;
};
