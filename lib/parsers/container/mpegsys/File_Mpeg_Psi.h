// File_Mpeg_Psi: MPEG-2 private sections (ISO/IEC 13818-1 PSI, DVB SI, ATSC PSIP, SCTE 35). The transport-stream
// parser creates one for each payload unit of a section PID and feeds it that PID's packets until it has parsed its
// sections; the program-stream parser feeds it one program stream map. It keeps nothing of its own: the table
// parsers write into the shared MpegTs_Tables.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

struct MpegTs_Tables;
struct MpegTs_PidEntry;
struct MpegTs_ProgramEntry;

class File_Mpeg_Psi : public File__Analyze {
public:
    File_Mpeg_Psi();
    ~File_Mpeg_Psi() override;

    // What a section parser may hold while it waits for the rest of a section: the longest section (3 + 4095
    // bytes), the one parsed before it in the same payload unit, and one more packet payload.
    static constexpr std::uint64_t Section_Hold_Maximum = 2 * (3 + 4095) + 184;

    // Set by the parent before the first byte.
    bool From_TS = true;             // the payload begins with a pointer_field
    MpegTs_Tables* Tables = nullptr; // not owned
    std::uint16_t Pid = 0xFFFF;

    // The descriptor context (copied into each descriptor loop) and the current section's header.
    std::uint16_t Descriptors_Length = 0;
    std::uint16_t transport_stream_id = 0;
    std::uint16_t table_id_extension = 0;
    std::uint16_t elementary_PID = 0;
    std::uint16_t program_number = 0;
    std::uint8_t stream_type = 0;
    std::uint16_t event_id = 0;
    std::uint8_t table_id = 0;
    std::uint8_t version_number = 0;
    std::uint8_t section_number = 0;
    std::uint8_t last_section_number = 0;
    bool current_next_indicator = false;
    bool section_syntax_indicator = false;
    bool In_ES_Loop = false;
    bool In_Program_Loop = false;
    bool In_Event_Loop = false;
    bool ATSC_PNM_Seen = false;
    bool Force_Stream_Display = false;

protected:
    void Read_File_Header() override;
    bool Test_Element_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    template <class Parser>
    friend void Read_Atsc_Multiple_String_With(Parser& parser, vosk::WideString& text, const char* name, bool local);

    // Hands the next Descriptors_Length bytes of the section to a descriptor loop with this parser's context.
    void Parse_Descriptors();
    void Skip_Rest(const char* name);
    void Parse_Program_Stream_Map();
    void Forget_Failed_Section();

    // File_Mpeg_Psi_Pat_Pmt.cpp
    void Parse_PAT();
    void Parse_PMT();
    void Add_Program();
    void Remove_Program();
    void Declare_Elementary_Stream(std::uint16_t pcr_pid);
    void Remove_Elementary_Stream();
    void Set_Up_Service_Information_Pids();
    void Find_Stereoscopic_Partner(std::uint16_t pcr_pid);
    void Queue_Stream_Removal(MpegTs_PidEntry& entry);

    // File_Mpeg_Psi_Dvb.cpp: the DVB and ATSC service-information tables; false when the table_id has no handler.
    bool Parse_Service_Information();
    void Parse_Dvb_Nit();
    void Parse_Dvb_Sdt();
    void Parse_Dvb_Sit();
    void Parse_Dvb_Eit();
    void Parse_Dvb_Tdt();
    void Parse_Dvb_Tot();
    // The UTC date and time of a time table, as "date time UTC".
    vosk::WideString Read_Dvb_Utc_Time(const char* date_name, const char* time_name);
    // A time table's time: the start time when none is known yet, and the end time.
    void Store_Utc_Time(const vosk::WideString& text);

    // File_Mpeg_Psi_Atsc.cpp
    void Parse_Atsc_Mgt();
    void Parse_Atsc_Vct();
    void Parse_Atsc_Rrt();
    void Parse_Atsc_Pnm();
    void Parse_Atsc_Aeit();
    void Parse_Atsc_Eit();
    void Parse_Atsc_Ett();
    void Parse_Atsc_Stt();

public:
    // An ATSC multiple_string_structure as one text: language:segments for each string, joined by " - ".
    void Read_Atsc_Multiple_String(vosk::WideString& text, const char* name);
    // An SCTE text string of length bytes; text holds the last decoded segment.
    void Read_Scte_Text_String(std::uint8_t length, vosk::WideString& text, const char* name);

private:
    // File_Mpeg_Psi_Scte35.cpp
    void Parse_Scte35_Splice_Info();
    void Read_Scte35_Splice_Time();

    std::uint64_t Input_Start = 0;   // source position of the first byte of the input
    std::uint64_t Section_Start = 0; // position of the current section in the input, from its first byte
    std::uint16_t section_length = 0;
};

// True when the name (folders separated by "/") ends with "/BDMV/STREAM/SSIF/", five characters and ".ssif",
// letters compared without case: the stereoscopic stream of a Blu-ray disc, whose playlists name the partner view.
bool Is_Ssif_Stream_Path(const vosk::WideString& name);

// An ATSC GPS time (seconds since 1980-01-06) as "YYYY-MM-DD HH:MM:SS UTC" after the GPS-to-UTC offset, counted in
// 32 bits; and a length in seconds as hours, minutes and seconds of at least two digits each.
vosk::WideString Format_Atsc_Utc_Time(std::uint32_t gps_seconds, std::uint8_t gps_utc_offset);
vosk::WideString Format_Atsc_Duration(std::uint32_t seconds);

// The name of a DVB running_status (empty for 0).
const char* Get_Dvb_Running_Status_Name(std::uint8_t running_status);

} // namespace orbicle
