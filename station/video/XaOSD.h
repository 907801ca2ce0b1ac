#pragma once
// Process-wide holder of the OSD format that the screen window paints with.
// It does not own the format; whoever sets it keeps it alive.
class CXaOsdFormat;

class CXaOSD {
public:
    static void SetXaOsdFormat(CXaOsdFormat* format);
    static CXaOsdFormat* GetXaOsdFormat();
};
