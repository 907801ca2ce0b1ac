#pragma once
// How the station draws the text of one metadata source: the font and the
// values the management server keeps for the source node. Copied whole; the
// device manager replaces it with the server's node parameters and the
// station reads it through IMetadataAgent::GetNodeInfo.
#include <cstdint>
#include <string>

struct SMetadataNodeOsdInfo {
    std::string fontName = "Tahoma";
    int32_t value1 = 10;
    bool flag1 = false;
    int32_t value2 = 255;
    int32_t value3 = -1;
    int32_t value4 = 0x0026FF80;
    bool flag2 = true;
    int32_t value5 = 0;
    int32_t value6 = 10;
    int32_t value7 = 0;
    int32_t value8 = 0;
    float value9 = 0.4f;
    float value10 = 0.4f;

    bool operator==(const SMetadataNodeOsdInfo&) const = default;
};
