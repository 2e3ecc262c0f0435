// File_Mpeg_Descriptors: one descriptor loop of a section (descriptor_tag, descriptor_length, payload, repeated).
// The section parser creates one per loop, gives it the loop's context and its bytes in one block, and destroys it.
// It names every descriptor by the family of the table that carries it and writes what it learns into the shared
// tables; it fills no field itself.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

struct MpegTs_Tables;

class File_Mpeg_Descriptors : public File__Analyze {
public:
    File_Mpeg_Descriptors();
    ~File_Mpeg_Descriptors() override;

    // The trace name of a descriptor tag in a table, null when the table's family does not list the tag.
    static const char* Get_Descriptor_Name(std::uint8_t table_id, std::uint8_t tag);

    // Context of the loop, set by the section parser before the first byte.
    MpegTs_Tables* Tables = nullptr;
    std::uint16_t transport_stream_id = 0;
    std::uint16_t Pid = 0;
    std::uint8_t table_id = 0;
    std::uint16_t table_id_extension = 0;
    std::uint16_t elementary_PID = 0;
    std::uint16_t program_number = 0;
    std::uint8_t stream_type = 0;
    std::uint16_t event_id = 0;
    bool In_ES_Loop = false;
    bool In_Program_Loop = false;
    bool In_Event_Loop = false;

protected:
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    // File_Mpeg_Descriptors_Systems.cpp: the ISO/IEC 13818-1 systems descriptors; true when the tag is one of them.
    bool Parse_Systems_Descriptor(std::uint8_t tag);
    bool Parse_Trace_Only_Descriptor(std::uint8_t tag);
    void Parse_Video_Stream_Descriptor();
    void Parse_Private_Data_Indicator_Descriptor();
    void Parse_Audio_Stream_Descriptor();
    void Parse_Registration_Descriptor();
    void Parse_ISO_639_Language_Descriptor();
    void Parse_Copyright_Descriptor();
    void Parse_Maximum_Bitrate_Descriptor();
    void Parse_CA_Descriptor();
    void Parse_MPEG4_Audio_Descriptor();
    void Parse_Fmc_Descriptor();
    void Parse_Iod_Descriptor();
    // The Infos of the elementary stream's PID, or of the program, as the loop says.
    bool In_Pmt_Es_Loop() const;
};

} // namespace orbicle
