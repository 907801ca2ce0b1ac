#pragma once
// Pixelation of the areas a server asks to hide in a camera's pictures (the
// analytics engine's object scramble areas): an area arrives as a centre and
// a size normalised to 0..65535 of the picture, and every cell of it takes
// the value of its top-left pixel.
#include <cstddef>
#include <cstdint>

#include "renderer/XaRect.h"

// The area's inclusive pixel corners in a picture of that size. The packed
// centre holds x in its low 16 bits and y in its high ones, the packed size
// the width and the height likewise; corners past the picture are cut to it.
void NormalizedRectToPixels(int frameWidth, int frameHeight, uint32_t packedCentre, uint32_t packedSize,
                            XaRect& out);

// The cell size for a picture: 4 pixels up to 400 pixels in its larger
// dimension, then doubled for every further doubling (8 to 800, 16 to 1600,
// 32 to 3200, ...).
int MosaicBlockSize(int stride, int frameHeight);

// Pixelates the inclusive rectangle (left, top)-(right, bottom) of one plane
// of one byte per pixel, rows `stride` bytes apart, in place. Parts of the
// rectangle outside 0..stride-1 and 0..frameHeight-1 are left alone.
void MosaicRegion(uint8_t* plane, int stride, int left, int top, int right, int bottom, int frameHeight);

struct IVSScrambleRecord;

// Pixelates each scramble area in the luminance plane of a picture of
// width x height (the plane's stride is the width).
void PixelateScrambleAreas(uint8_t* picture, int width, int height, const IVSScrambleRecord* records, size_t count);
