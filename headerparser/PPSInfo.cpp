/*
 * Reads the leading fields of an H.265 picture parameter set, among them the two that
 * CH265Parser::ReadSliceType consults (dependent_slice_segments_enabled_flag and
 * num_extra_slice_header_bits), and renders them as name = value text. ParsePPS calls Read once on
 * a freshly created record.
 */
#include "headerparser/PPSInfo.h"

#include "headerparser/BitReader.h"
#include "headerparser/DumpText.h"

#include <string>

int CPPSInfo::Read(const uint8_t* payload, int size)
{
    CMemInputSource source(payload, size);
    BitReader reader(source);
    // Each member is written as soon as it is read, so when the data runs out the earlier fields
    // hold stream values and the rest keep what they had.
    try {
        pps_pic_parameter_set_id = BitReaderReadUE(reader);
        pps_seq_parameter_set_id = BitReaderReadUE(reader);
        dependent_slice_segments_enabled_flag = BitReaderReadBits(reader, 1);
        output_flag_present_flag = BitReaderReadBits(reader, 1);
        num_extra_slice_header_bits = BitReaderReadBits(reader, 3);
        sign_data_hiding_enabled_flag = BitReaderReadBits(reader, 1);
        cabac_init_present_flag = BitReaderReadBits(reader, 1);
    } catch (const BitReaderEndOfData&) {
        return 0;
    }
    return 1;
}

int CPPSInfo::Dump(char* buffer)
{
    std::string text;
    AppendDumpLine(text, "pps_pic_parameter_set_id", pps_pic_parameter_set_id);
    AppendDumpLine(text, "pps_seq_parameter_set_id", pps_seq_parameter_set_id);
    AppendDumpLine(text, "dependent_slice_segments_enabled_flag", dependent_slice_segments_enabled_flag);
    AppendDumpLine(text, "output_flag_present_flag", output_flag_present_flag);
    AppendDumpLine(text, "num_extra_slice_header_bits", num_extra_slice_header_bits);
    AppendDumpLine(text, "sign_data_hiding_enabled_flag", sign_data_hiding_enabled_flag);
    AppendDumpLine(text, "cabac_init_present_flag", cabac_init_present_flag);
    return CopyDumpText(text, buffer);
}
