#pragma once
// A misbehaving MxPEG library for the tests ("xatest_mxpeg_fake.dll"). Its
// codec object answers by the first byte of each input:
//   'S' a picture whose data is shorter than its claimed 64 x 48 size,
//   'H' a picture of 16385 x 16 (beyond the accepted size),
//   'T' throws from Decode,
//   anything else a proper 64 x 48 picture: Y 0x10, V 0x80, U 0xF0.
extern "C" {
__attribute__((visibility("default"))) int FakeMxpegCreations();
__attribute__((visibility("default"))) int FakeMxpegLiveObjects();
}
