// File_Mpeg_Descriptors: one descriptor loop of a section (descriptor_tag, descriptor_length, payload, repeated).
// The section parser creates one per loop, gives it the loop's context and its bytes in one block, and destroys it.
// It names every descriptor by the family of the table that carries it and writes what it learns into the shared
// tables; it fills no field itself.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <map>
#include <string>

namespace orbicle {

struct MpegTs_Tables;
struct MpegTs_DvbEvent;

class File_Mpeg_Descriptors : public File__Analyze {
public:
    File_Mpeg_Descriptors();
    ~File_Mpeg_Descriptors() override;

    // The trace name of a descriptor tag in a table, null when the table's family does not list the tag.
    static const char* Get_Descriptor_Name(std::uint8_t table_id, std::uint8_t tag);

    // An ATSC multiple_string_structure, mode-0 segments in the local code page.
    void Read_Atsc_Multiple_String(vosk::WideString& text, const char* name);

    // A DVB text field of length bytes (selector bytes included) at the element position, decoded by the character
    // table its first byte selects (none for language "jpn"). text is left as it was when nothing can be read.
    void Read_Dvb_Text(std::uint64_t length, std::uint32_t language, vosk::WideString& text, const char* name);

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
    void Parse_Sl_Descriptor();
    // The Infos of the elementary stream's PID, or of the program, as the loop says.
    bool In_Pmt_Es_Loop() const;

    // File_Mpeg_Descriptors_Codecs.cpp: coded-stream, extension, boundary-point and broadcaster descriptors; true
    // when the tag is one of them in the table's family.
    bool Parse_Codec_Descriptor(std::uint8_t tag);
    void Parse_AVC_Video_Descriptor();
    void Parse_AVC_Timing_And_HRD_Descriptor();
    void Parse_HEVC_Video_Descriptor();
    void Parse_VVC_Video_Descriptor();
    void Parse_HEVC_Timing_And_HRD_Descriptor();
    void Parse_Extension_Descriptor();
    void Parse_MPEGH_3D_Audio_Descriptor();
    void Parse_JPEG_XS_Video_Descriptor();
    void Parse_EBP_Descriptor();
    // File_Mpeg_Psi_Scte35.cpp
    void Parse_Segmentation_Descriptor();
    void Parse_ARIB_Data_Component_Descriptor();

    // File_Mpeg_Descriptors_Dvb.cpp: teletext, subtitling, local time offset, audio and extension descriptors of
    // ETSI EN 300 468; true when the tag is one of them in the table's family.
    bool Parse_Dvb_Descriptor(std::uint8_t tag);
    void Parse_Teletext_Descriptor();
    void Parse_Local_Time_Offset_Descriptor();
    void Parse_Subtitling_Descriptor();
    void Parse_Dvb_Ac3_Descriptor();
    void Parse_Dvb_Enhanced_Ac3_Descriptor();
    void Parse_Dvb_Dts_Descriptor();
    void Parse_Dvb_Aac_Descriptor();
    void Parse_Dvb_Extension_Descriptor();
    void Parse_Supplementary_Audio_Descriptor();
    void Parse_Message_Descriptor();
    void Parse_Dts_Neural_Descriptor();
    void Parse_Dvb_Ac4_Descriptor();
    void Parse_Audio_Preselection_Descriptor();
    // The component_type byte of the AC-3 and enhanced AC-3 descriptors; true when its enhanced AC-3 bit is set.
    bool Parse_Ac3_Component_Type(std::uint8_t coding_tag);

    // File_Mpeg_Descriptors_Service.cpp: the network, service, delivery-system and event descriptors of ETSI
    // EN 300 468; true when the tag is one of them in the table's family.
    bool Parse_Service_Descriptor(std::uint8_t tag);
    void Parse_Network_Name_Descriptor();
    void Parse_Service_List_Descriptor();
    void Parse_Satellite_Delivery_System_Descriptor();
    void Parse_Service_Descriptor();
    void Parse_Linkage_Descriptor();
    void Parse_Terrestrial_Delivery_System_Descriptor();
    void Parse_Multilingual_Service_Name_Descriptor();
    void Parse_Private_Data_Specifier_Descriptor();
    void Parse_Partial_Transport_Stream_Descriptor();
    void Parse_Data_Broadcast_Descriptor();
    void Parse_Short_Event_Descriptor();
    void Parse_Component_Descriptor();
    void Parse_Content_Descriptor();
    void Parse_Parental_Rating_Descriptor();
    std::map<std::string, vosk::WideString>* Service_Infos();
    MpegTs_DvbEvent* Dvb_Event();

    // File_Mpeg_Descriptors_Atsc.cpp: the ATSC descriptors; true when the tag is one of them in the table's family.
    bool Parse_Atsc_Descriptor(std::uint8_t tag);
    void Parse_Atsc_Ac3_Audio_Descriptor();
    void Parse_Caption_Service_Descriptor();
    void Parse_Content_Advisory_Descriptor();
    void Parse_Extended_Channel_Name_Descriptor();
    void Parse_Service_Location_Descriptor();
    void Parse_Component_Name_Descriptor();

    template <class Parser>
    friend void Read_Atsc_Multiple_String_With(Parser& parser, vosk::WideString& text, const char* name, bool local);
};

// Names and values the descriptors use, shared with their tests.
std::string Get_Jxs_Profile_Name(std::uint16_t ppih);
std::string Get_Jxs_Level_Name(std::uint16_t plev, bool bayer);
void Fill_Vvc_Colour_Description(std::map<std::string, vosk::WideString>& infos, std::uint8_t hdr_wcg_idc,
                                 std::uint8_t video_properties_tag);
// "01:30:00" of a 16-bit offset whose bytes hold hours and minutes as BCD.
vosk::WideString Format_Bcd_Time_Offset(std::uint16_t offset);
// The frequency in Hz of eight BCD digits counting 10 kHz units, in decimal.
vosk::WideString Format_Bcd_Frequency(std::uint32_t value);
// The orbital position of four BCD digits counting tenths of a degree, with one decimal ("19.2").
vosk::WideString Format_Bcd_Orbital_Position(std::uint16_t value);

} // namespace orbicle
