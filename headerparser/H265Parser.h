#pragma once
// H.265 Annex-B parser: the kind of the first NAL unit, the last parsed SPS and
// PPS, and the slice type of a picture using both.
#include "headerparser/IH265Parser.h"
#include "headerparser/PPSInfo.h"
#include "headerparser/SPSInfo.h"

#include <memory>

class CH265Parser : public IH265Parser {
public:
    int GetFrameType(const uint8_t* data, int length, int* type) override;
    int ParseSPS(const uint8_t* data, int length) override;
    int ParsePPS(const uint8_t* data, int length) override;
    int GetSliceType(const uint8_t* data, int length, int* sliceType, bool* firstSliceSegment) override;
    H265Parser::ISPS* GetSPS() override { return m_sps.get(); }
    H265Parser::IPPS* GetPPS() override { return m_pps.get(); }

    // The records with their fields, for the library's own tools and tests.
    const CSPSInfo* SPS() const { return m_sps.get(); }
    const CPPSInfo* PPS() const { return m_pps.get(); }

private:
    int ReadSliceType(const uint8_t* payload, int size, int nalType, int* sliceType, bool* firstSliceSegment) const;
    bool HasSliceContext() const;

    std::unique_ptr<CSPSInfo> m_sps;
    std::unique_ptr<CPPSInfo> m_pps;
};
