#pragma once
// Picture size from the coded bytes of a key sub-frame, per codec type, so the
// decoder can restart its codec session when the size changes. Every function
// answers false on data it cannot read; outputs the codec's parser does not set
// are left as the caller set them (0).
#include <cstdint>

class CH265ParserCreator;

// By codec type (common/CodecType.h): MPEG-4 VOL, JPEG SOF, H.264 SPS,
// H.265 SPS through the header parser library. The crops are filled for H.264
// only: the samples cut off by frame cropping, which the decoder adds back to
// get the coded size.
bool GetPictureSizeFromHeader(int codecType, const uint8_t* data, int length, int* width, int* height,
                              int* horizontalCrop, int* verticalCrop);

// video_object_layer width and height of the first VOL start code.
bool ParseMpeg4VolSize(const uint8_t* data, int length, int* width, int* height);

// Width and height of the first SOF marker of a JPEG picture.
bool GetMJPEGPictureSize(const uint8_t* data, int length, int* width, int* height);

// Cropped size of the first SPS behind a four-byte start code; the crops are
// written only when both pointers are given.
bool ParseH264SpsSize(const uint8_t* data, int length, int* width, int* height, int* horizontalCrop,
                      int* verticalCrop);

// True when the first picture NAL unit behind a start code is an IDR slice.
bool IsH264KeyFrame(const uint8_t* data, int length);

// pic_width/height_in_luma_samples through the program's header parser
// library. Data without an SPS gives true and 0 x 0 (unknown size); without the
// library the answer is false.
bool ParseH265SizeViaLibrary(const uint8_t* data, int length, int* width, int* height);
// The same through a given library holder.
bool ParseH265SizeViaLibrary(const CH265ParserCreator& creator, const uint8_t* data, int length, int* width,
                             int* height);
