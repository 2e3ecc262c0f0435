// The ISO/IEC 13818-1 systems descriptors (2.6): video stream, audio stream, registration, ISO 639 language,
// copyright, maximum bitrate, private data indicator, conditional access, the descriptors that are only traced, and
// the ISO/IEC 14496 ones carried in transport streams (MPEG-4 audio, FMC, IOD). What they learn goes into the PID and
// program records of the shared tables.
#include "parsers/container/mpegsys/File_Mpeg_Descriptors.h"

#include "config/Global_Config.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

namespace orbicle {

namespace {

// Identifiers are compared as big-endian 32-bit values, the first character in the top byte: 'K'
// is 0x4B, 'L' 0x4C, 'V' 0x56 and 'A' 0x41.
constexpr std::uint32_t Registration_Klva = 0x4B4C5641;         // "KLVA"
constexpr std::uint32_t Systems_Registration_Bssd = 0x42535344; // "BSSD"
constexpr std::uint32_t Copyright_Manz = 0x4D414E5A;            // "MANZ"

vosk::WideString Systems_Wide(const char* text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

// The four characters of an identifier, when all four lie in [low, high].
bool Is_Four_Characters(std::uint32_t value, char low, char high) {
    // Starts at the top byte, so characters are tested in reading order. A byte of 0x80 or more is
    // rejected whether char is signed or not: it is either negative, thus below low, or above
    // high.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto c = static_cast<char>((value >> shift) & 0xFF);
        if (c < low || c > high) return false;
    }
    return true;
}

// Does no check of its own, so a zero or control byte would end up in the text. Callers test with
// Is_Four_Characters first. 0x4D414E5A gives "MANZ".
std::string Four_Characters(std::uint32_t value) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((value >> shift) & 0xFF);
    return text;
}

} // namespace

// The condition under which a descriptor may write to the record of elementary_PID. Call it after
// the fields have been read, so that the usable state covers those reads. A program stream map
// passes as well, because its reader sets table_id to 0x02 before it hands over descriptors.
bool File_Mpeg_Descriptors::In_Pmt_Es_Loop() const {
    return Is_Element_Usable() && table_id == 0x02 && In_ES_Loop;
}

// Returns true when the tag is known here and its reader has run. False means that nothing of the
// body was read, so the caller still has to deal with it.
bool File_Mpeg_Descriptors::Parse_Systems_Descriptor(std::uint8_t tag) {
    // The readers below dereference Tables without a test of their own and rely on this one.
    // Without tables even the descriptors that are only traced are declined.
    if (!Tables) return false;
    // The tags handled there and those in the switch below do not overlap, so a new tag belongs in
    // exactly one of the two: here if it stores something, there if it only shows fields.
    if (Parse_Trace_Only_Descriptor(tag)) return true;
    switch (tag) {
    case 0x02:
        Parse_Video_Stream_Descriptor();
        return true;
    case 0x03:
        Parse_Audio_Stream_Descriptor();
        return true;
    case 0x05:
        Parse_Registration_Descriptor();
        return true;
    case 0x09:
        Parse_CA_Descriptor();
        return true;
    case 0x0A:
        Parse_ISO_639_Language_Descriptor();
        return true;
    case 0x0D:
        Parse_Copyright_Descriptor();
        return true;
    case 0x0E:
        Parse_Maximum_Bitrate_Descriptor();
        return true;
    case 0x0F:
        Parse_Private_Data_Indicator_Descriptor();
        return true;
    case 0x1C:
        Parse_MPEG4_Audio_Descriptor();
        return true;
    case 0x1D:
        Parse_Iod_Descriptor();
        return true;
    case 0x1E:
        Parse_Sl_Descriptor();
        return true;
    case 0x1F:
        Parse_Fmc_Descriptor();
        return true;
    default:
        return false;
    }
}

namespace {

// The MPEG video names of profile, level, chroma format and frame rate codes.
constexpr const char* Mpegv_Profile_Names[8] = {"0", "High", "Spatially Scalable", "SNR Scalable", "Main", "Simple",
                                                "6", "7"};
// Indexed by the raw 4-bit level code, which is why the names look out of order: 4 is High, 6 is
// High 1440, 8 is Main and 10 is Low. Codes without a name show their own number.
constexpr const char* Mpegv_Level_Names[16] = {"0",    "1", "2",   "3", "High", "4", "High 1440", "5",
                                               "Main", "6", "Low", "7", "8",    "9", "10",        "11"};
// Each of these tables has one entry for every value its field can hold (2 bits here, 3 for the
// profile, 4 for level and frame rate), so the lookups need no range check.
constexpr const char* Mpegv_Chroma_Names[4] = {"", "4:2:0", "4:2:2", "4:4:4"};
// Zero stands for a code with no rate: 0 and 9 to 15. Code 1 is 24000/1001, about 23.976, and code
// 8 is 60.
constexpr double Mpegv_Frame_Rates[16] = {
    0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60, 0, 0, 0, 0, 0, 0, 0};

} // namespace

void File_Mpeg_Descriptors::Parse_Video_Stream_Descriptor() {
    bool multiple_frame_rate = false, mpeg1_only = false, frame_rate_extension = false;
    // These defaults hold when MPEG_1_only_flag is set, since the fields that would replace them
    // are then absent. Such a stream is stored as "Main@Low" with 4:2:0.
    std::uint8_t frame_rate_code = 0, profile = 4, level = 10, chroma_format = 1;
    Begin_BitReading();
    Read_Bit_Flag(multiple_frame_rate, "multiple_frame_rate_flag");
    Read_Bits_UInt8(4, frame_rate_code, "frame_rate_code");
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(Mpegv_Frame_Rates[frame_rate_code]));
    Read_Bit_Flag(mpeg1_only, "MPEG_1_only_flag");
    Skip_Bit_Flag("constrained_parameter_flag");
    Skip_Bit_Flag("still_picture_flag");
    // The second part exists only when the flag is clear. The body is then 8 + 16 = 24 bits,
    // otherwise 8 bits, so the bit reading ends on a byte boundary either way.
    if (!mpeg1_only) {
        Skip_Bit_Flag("profile_and_level_indication_escape");
        Read_Bits_UInt8(3, profile, "profile_and_level_indication_profile");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Mpegv_Profile_Names[profile]);
        Read_Bits_UInt8(4, level, "profile_and_level_indication_level");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Mpegv_Level_Names[level]);
        Read_Bits_UInt8(2, chroma_format, "chroma_format");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Mpegv_Chroma_Names[chroma_format]);
        Read_Bit_Flag(frame_rate_extension, "frame_rate_extension_flag");
        Skip_Bits_UInt8(5, "reserved");
    }
    End_BitReading();
    if (!In_Pmt_Es_Loop()) return;
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    // A rate is stored only if the descriptor commits to a single one. With
    // multiple_frame_rate_flag or frame_rate_extension_flag set, the code alone does not give the
    // rate, and code 0 names none. Code 4 alone stores 30000/1001 with three decimals, 29.970.
    if (!multiple_frame_rate && !frame_rate_extension && frame_rate_code != 0)
        infos["FrameRate"] = vosk::WideString().Format_Float64(Mpegv_Frame_Rates[frame_rate_code], 3);
    infos["Format_Version"] = Systems_Wide(mpeg1_only ? "Version 1" : "Version 2");
    infos["ChromaSubsampling"] = Systems_Wide(Mpegv_Chroma_Names[chroma_format]);
    // Profile code 0 has no name, so neither profile entry is written; format version and chroma
    // are already stored by then. Otherwise profile 4 with level 8 gives "Main@Main", and profile
    // 1 with level 4 gives "High@High".
    if (profile == 0) return;
    const std::string profile_level = std::string(Mpegv_Profile_Names[profile]) + '@' + Mpegv_Level_Names[level];
    infos["Format_Profile"] = Systems_Wide(profile_level.c_str());
    infos["Codec_Profile"] = Systems_Wide(profile_level.c_str());
}

void File_Mpeg_Descriptors::Parse_Private_Data_Indicator_Descriptor() {
    std::uint32_t indicator = 0;
    Read_UInt32_BE(indicator, "private_data_indicator");
    // The range 'A' to 'z' takes in both letter cases and also the six punctuation characters that
    // ASCII places between 'Z' and 'a'. An indicator with a digit, a space or a zero byte is shown
    // as a number only.
    if (Trace_Active && Is_Four_Characters(indicator, 'A', 'z')) {
        const std::string text = Four_Characters(indicator);
        Trace_FieldInfo_Add_Text(text.c_str());
        Trace_ElementInfo_Add_Text(text.c_str());
    }
}

// The systems descriptors that only show their fields: nothing of them is kept.
bool File_Mpeg_Descriptors::Parse_Trace_Only_Descriptor(std::uint8_t tag) {
    // Returning false from here sends the tag on to the switch in Parse_Systems_Descriptor. A case
    // must return true once it has read something, or the same bytes would be offered to another
    // reader.
    switch (tag) {
    case 0x06: {
        std::uint8_t alignment_type = 0;
        Read_UInt8(alignment_type, "alignment_type");
        if (Trace_Active) {
            static constexpr const char* Names[] = {"Reserved",
                                                    "Slice or video access unit (Video), or sync word (Audio)",
                                                    "Video access unit", "GOP, or SEQ", "SEQ"};
            // Values above 4 fall back to entry 0, "Reserved", which keeps the index inside the
            // five names.
            Trace_FieldInfo_Add_Text(Names[alignment_type <= 4 ? alignment_type : 0]);
        }
        return true;
    }
    case 0x07:
        Begin_BitReading();
        Skip_Bits_UInt16(14, "horizontal_size");
        Skip_Bits_UInt16(14, "vertical_size");
        Skip_Bits_UInt8(4, "aspect_ratio_information");
        End_BitReading();
        return true;
    case 0x08:
        Begin_BitReading();
        Skip_Bits_UInt16(14, "horizontal_offset");
        Skip_Bits_UInt16(14, "vertical_offset");
        Skip_Bits_UInt8(4, "window_priority");
        End_BitReading();
        return true;
    case 0x0B:
        Begin_BitReading();
        Skip_Bit_Flag("external_clock_reference_indicator");
        Skip_Bit_Flag("reserved");
        Skip_Bits_UInt8(6, "clock_accuracy_integer");
        Skip_Bits_UInt8(3, "clock_accuracy_exponent");
        Skip_Bits_UInt8(5, "reserved");
        End_BitReading();
        return true;
    case 0x10: {
        std::uint32_t leak_rate = 0, size = 0;
        Begin_BitReading();
        Skip_Bits_UInt8(2, "reserved");
        Read_Bits_UInt32(22, leak_rate, "sb_leak_rate");
        // The rate is coded in units of 400 bits per second, so an sb_leak_rate of 1000 is shown
        // as 400000 bps. The size below is in plain bytes and needs no scaling.
        if (Trace_Active) Trace_FieldInfo_Add_UInt64(std::uint64_t(leak_rate) * 400, " bps");
        Skip_Bits_UInt8(2, "reserved");
        Read_Bits_UInt32(22, size, "sb_size");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(size, " bytes");
        End_BitReading();
        return true;
    }
    case 0x11:
        Begin_BitReading();
        Skip_Bits_UInt8(7, "reserved");
        Skip_Bit_Flag("leak_valid_flag");
        End_BitReading();
        return true;
    case 0x2F: {
        std::uint8_t length = 0;
        Skip_UInt8("aux_video_type");
        Read_UInt8(length, "aux_video_params_length");
        Skip_Bytes(length, "aux_video_params");
        return true;
    }
    default:
        return false;
    }
}

// Reads a single byte (1 + 1 + 2 + 1 + 3 bits) and derives the whole audio format from it. The
// results go to the elementary stream's record, so outside a stream loop the fields are read but
// not stored.
void File_Mpeg_Descriptors::Parse_Audio_Stream_Descriptor() {
    bool free_format = false, id = false, variable = false;
    std::uint8_t layer = 0;
    Begin_BitReading();
    Read_Bit_Flag(free_format, "free_format_flag");
    Read_Bit_Flag(id, "ID");
    Read_Bits_UInt8(2, layer, "layer");
    Read_Bit_Flag(variable, "variable_rate_audio_indicator");
    Skip_Bits_UInt8(3, "reserved");
    End_BitReading();
    if (!Is_Element_Usable() || !In_ES_Loop) return;
    // The layer code runs against the layer number: 3 is Layer 1, 2 is Layer 2 and 1 is Layer 3.
    // Code 0 names no layer and yields empty text.
    static constexpr const char* Layer_Codes[] = {"", "L3", "L2", "L1"};
    static constexpr const char* Layer_Names[] = {"", "Layer 3", "Layer 2", "Layer 1"};
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    infos["BitRate_Mode"] = Systems_Wide(variable ? "VBR" : "CBR");
    // With ID set and layer code 2 this gives "MPA1L2", Version 1 and Layer 2; with ID clear and
    // code 1 it gives "MPA2L3", Version 2 and Layer 3.
    infos["Codec"] = Systems_Wide((std::string(id ? "MPA1" : "MPA2") + Layer_Codes[layer]).c_str());
    infos["Format"] = Systems_Wide("MPEG Audio");
    infos["Format_Version"] = Systems_Wide(id ? "Version 1" : "Version 2");
    infos["Format_Profile"] = Systems_Wide(Layer_Names[layer]);
}

// The same descriptor can stand in the program loop or in a stream's loop of a PMT. The first sets
// the registration of the program, the second that of the PID plus the text entries shown for it.
void File_Mpeg_Descriptors::Parse_Registration_Descriptor() {
    std::uint32_t format_identifier = 0;
    Read_UInt32_BE(format_identifier, "format_identifier");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Registration_Format_Name(format_identifier));
    // The tail has no fixed layout here, so it is passed over as a block. The guard avoids a skip
    // of zero bytes, and an unsigned wrap if the offset were past the end.
    if (Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "additional_identification_info");
    if (table_id != 0x02) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    // After a failed read the number must not be stored. In the stream loop the entry is still
    // created, marked as invalid, so that the descriptor's presence stays visible; in the program
    // loop nothing is kept.
    if (!Is_Element_Usable()) {
        if (In_ES_Loop) {
            entry.Infos["format_identifier"] = Systems_Wide("(INVALID)");
            entry.Infos_Options["format_identifier"] = Systems_Wide("N NT");
        }
        return;
    }
    // Programs are keyed by table_id_extension, which in a PMT section holds the program_number.
    MpegTs_ProgramEntry& program = Tables->Current_Transport_Stream().Programs[table_id_extension];
    if (!In_ES_Loop) {
        program.Registration = format_identifier;
        return;
    }
    entry.Registration = format_identifier;
    vosk::WideString text;
    text.Format_Code4(format_identifier);
    // A result of other than four characters means that the identifier is not printable as a code,
    // so it is written in hexadecimal instead. The value is formatted 16 bits at a time:
    // 0x00010203 is split into 0x0001 and 0x0203, high half first.
    if (text.size() != 4) {
        text = u"0x";
        vosk::WideString high, low;
        high.Format_Hex4(static_cast<std::uint16_t>(format_identifier >> 16));
        low.Format_Hex4(static_cast<std::uint16_t>(format_identifier));
        text += high;
        text += low;
    }
    entry.Infos["format_identifier"] = text;
    entry.Infos_Options["format_identifier"] = Systems_Wide("N NT");
    // The identifier alone settles the format here, without regard to stream_type. The flag is set
    // on the program, not on the PID, so it covers all the streams of that program.
    if (format_identifier == Registration_Klva) {
        entry.Infos["Format"] = Systems_Wide("KLV");
        program.Unknown_Format = true;
    }
    // Must come last: the text entry made above keeps showing the identifier, while the numeric
    // registration goes back to 0, so code that decides by entry.Registration sees none for this
    // pair.
    if (stream_type == 0x81 && entry.Registration == Systems_Registration_Bssd) entry.Registration = 0;
}

// Takes one language entry of four bytes: a 24-bit code, one character per byte, and the
// audio_type. 0x656E67 is "eng".
void File_Mpeg_Descriptors::Parse_ISO_639_Language_Descriptor() {
    std::uint32_t code = 0;
    std::uint8_t audio_type = 0;
    Read_UInt24_BE(code, "ISO_639_language_code");
    Read_UInt8(audio_type, "audio_type");
    if (!In_Pmt_Es_Loop()) return;
    vosk::WideString three;
    // A code of 0 means that no language is given; the text then stays empty instead of holding
    // three zero characters.
    if (code != 0) three.Format_Code3(code);
    const vosk::WideString& two = Global_Config::Instance().Get_Iso639_1_From_Iso639_2(three);
    auto& infos = Tables->Pids[elementary_PID]->Infos;
    // The two-letter form is preferred. When the lookup has none, the three-letter code is stored
    // as it was read, so unusual languages are not lost.
    infos["Language"] = two.empty() ? three : two;
    // Type 0 adds no information and leaves Language_More alone. Values from 4 up are shown as
    // "Reserved".
    if (audio_type != 0) {
        const char* name = audio_type == 1   ? "Clean effects"
                           : audio_type == 2 ? "Hearing impaired"
                           : audio_type == 3 ? "Visual impaired commentary"
                                             : "Reserved";
        infos["Language_More"] = Systems_Wide(name);
    }
}

void File_Mpeg_Descriptors::Parse_Copyright_Descriptor() {
    std::uint32_t identifier = 0;
    Read_UInt32_BE(identifier, "copyright_identifier");
    // Only lowercase letters are accepted for the trace here, a narrower range than the one for
    // the private data indicator.
    if (Trace_Active && Is_Four_Characters(identifier, 'a', 'z')) {
        const std::string text = Four_Characters(identifier);
        Trace_FieldInfo_Add_Text(text.c_str());
        Trace_ElementInfo_Add_Text(text.c_str());
    }
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Info");
    // Kept for the transport stream as a whole, whichever loop or table carried the descriptor.
    // The identifier starts at 0, so a read that leaves it untouched cannot match.
    if (identifier == Copyright_Manz)
        Tables->Current_Transport_Stream().Infos["Encoded_Library"] = Systems_Wide("Manzanita Systems");
}

// The rate is a 22-bit field in units of 400 bits per second, read as 6 high and 16 low bits. High
// 0x01 and low 0x86A0 join to 0x186A0, that is 100000, which is stored as 40000000.
void File_Mpeg_Descriptors::Parse_Maximum_Bitrate_Descriptor() {
    std::uint32_t value = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(2, "reserved");
    std::uint8_t high = 0;
    std::uint16_t low = 0;
    Read_Bits_UInt8(6, high, "maximum_bitrate (high)");
    Read_Bits_UInt16(16, low, "maximum_bitrate (low)");
    End_BitReading();
    // The cast widens the high part before the shift, and the shift binds tighter than the OR, so
    // no parentheses are needed.
    value = static_cast<std::uint32_t>(high) << 16 | low;
    if (!Is_Element_Usable() || table_id != 0x02) return;
    const vosk::WideString text = vosk::Make_WideString_Int64u(std::uint64_t(value) * 400);
    // In a stream's loop the limit belongs to that PID, in the program loop to the program as a
    // whole. The two are separate entries and do not overwrite each other.
    if (In_ES_Loop)
        Tables->Pids[elementary_PID]->Infos["BitRate_Maximum"] = text;
    else
        Tables->Current_Transport_Stream().Programs[table_id_extension].Infos["BitRate_Maximum"] = text;
}

// Does two things: it notes the system on the elementary stream being described, and it prepares
// the PID that carries the access messages so that its sections can be followed.
void File_Mpeg_Descriptors::Parse_CA_Descriptor() {
    std::uint16_t system = 0, ca_pid = 0;
    Read_UInt16_BE(system, "CA_system_ID");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_CA_System_Name(system));
    Begin_BitReading();
    Skip_Bits_UInt8(3, "reserved");
    Read_Bits_UInt16(13, ca_pid, "CA_PID");
    End_BitReading();
    if (Element_Read_Offset < Element_Data_Size)
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "private_data_byte");
    if (!Is_Element_Usable()) return;
    if (table_id == 0x02 && In_ES_Loop) {
        MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
        entry.Ca_System_Id = system;
        // Assigned, not just set: any other system writes false. If a stream carries several of
        // these descriptors, the last one decides both fields.
        entry.Encrypted = system == 0x4B13;
    } else if (table_id != 0x01) {
        return;
    }
    MpegTs_PidEntry& target = *Tables->Pids[ca_pid];
    // Only a PID that nothing has claimed yet is changed; one already known for another use keeps
    // its kind and its slots. The 256 slots give one place to each possible table_id.
    if (target.Pid_Kind == 0) {
        target.Pid_Kind = 2;
        target.Table_Slots.resize(256);
    }
}

void File_Mpeg_Descriptors::Parse_MPEG4_Audio_Descriptor() {
    std::uint8_t code = 0;
    Read_UInt8(code, "Profile_and_level");
    // The name is never null, so it can be traced and converted directly; a code without a name
    // gives empty text.
    const char* name = Get_Mpeg4_Audio_Profile_Level_Name(code);
    if (Trace_Active) Trace_FieldInfo_Add_Text(name);
    if (Is_Element_Usable()) Tables->Pids[elementary_PID]->Infos["Format_Profile"] = Systems_Wide(name);
}

// Each entry takes three bytes, ES_ID and channel. All of them write to the same PID record, so
// with several entries the last ES_ID is the one that remains.
void File_Mpeg_Descriptors::Parse_Fmc_Descriptor() {
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element_Named("FlexMux");
        std::uint16_t es_id = 0;
        Read_UInt16_BE(es_id, "ES_ID");
        // The channel byte may be missing from the last entry; its ES_ID is still used.
        if (Element_Read_Offset < Element_Data_Size) Skip_UInt8("FlexMuxChannel");
        // Evaluated while the entry's own element is still open, so that it reflects the reads
        // just made. When it fails, the loop ends after the current entry and stores nothing for
        // it.
        const bool usable = In_Pmt_Es_Loop();
        Pop_Element();
        if (!usable) break;
        MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
        entry.Es_Id = es_id;
        entry.Is_Iod_Stream = true;
    }
}

// SL descriptor (ISO/IEC 13818-1, 2.6.42): the ES_ID of an SL-packetized stream carried without FlexMux. It ties the
// PID to the initial object descriptor's entry as the FMC descriptor does for a FlexMux stream; without it such a
// stream never finds its decoder and SL configuration.
void File_Mpeg_Descriptors::Parse_Sl_Descriptor() {
    std::uint16_t es_id = 0;
    Read_UInt16_BE(es_id, "ES_ID");
    if (!In_Pmt_Es_Loop()) return;
    MpegTs_PidEntry& entry = *Tables->Pids[elementary_PID];
    // Es_Id is the same number under which Parse_Iod_Descriptor files its results in Iod_Streams.
    // The flag below marks the PID as one that has such a number.
    entry.Es_Id = es_id;
    entry.Is_Iod_Stream = true;
}

namespace {
// Upper limit on the entries for one transport stream; once it is reached, further descriptors are
// skipped and the existing entries stay.
constexpr std::size_t Iod_Streams_Maximum = 256;
} // namespace

// The initial object descriptor is read by the MPEG-4 descriptor parser; the parser it makes for the elementary
// stream and the SL configuration it reads are kept by the transport stream under the stream's ES_ID.
void File_Mpeg_Descriptors::Parse_Iod_Descriptor() {
    Skip_UInt8("Scope_of_IOD_label");
    std::uint8_t label = 0;
    Read_UInt8(label, "IOD_label");
    MpegTs_TransportStreamEntry& stream = Tables->Current_Transport_Stream();
    if (stream.Iod_Streams.count(label) != 0) return;
    // Each entry may hold a parser: a stream that keeps announcing new ones gets no more than a real one needs.
    if (stream.Iod_Streams.size() >= Iod_Streams_Maximum) {
        if (Element_Read_Offset < Element_Data_Size)
            Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Too many initial object descriptors");
        return;
    }
    File_Mpeg4_Descriptors descriptors;
    // Both options have to be set before any data is fed, since they decide whether the results
    // survive the parsing and can be collected below.
    descriptors.Keep_Created_Parser = true;
    descriptors.Keep_SL_Config = true;
    Start_Sub_Parser(&descriptors);
    // Start, feed and finish run to completion here, so the results are final when the next lines
    // take them.
    Feed_Element_Rest_To_Sub_Parser(&descriptors);
    Finish_Sub_Parser(&descriptors);
    // The key comes from the parsed descriptor, so it is known only now. An entry already present
    // under this ES_ID has its contents replaced.
    MpegTs_IodStream& entry = stream.Iod_Streams[descriptors.ES_ID];
    // Ownership passes to the transport stream's entry. The local parser is destroyed at the end
    // of this method, so anything not moved out is lost with it.
    entry.Parser = std::move(descriptors.Created_Parser);
    entry.Sl_Config = std::move(descriptors.SL_Config);
    // Tested on the destination, because the source has been moved from by now.
    entry.Has_Sl_Config = entry.Sl_Config != nullptr;
}

// Codes come in blocks with gaps between them, so the name is found by block and then by offset:
// 0x5A lies in the block 0x58 to 0x5B, and offset 2 gives "HE-AAC@L4 / LC@L4".
const char* Get_Mpeg4_Audio_Profile_Level_Name(std::uint8_t code) {
    // First and Last are inclusive. A block must list Last - First + 1 names, at most eight; the
    // places after them are null and would be returned if Last were set too high.
    struct Block {
        std::uint8_t First, Last;
        const char* Names[8];
    };
    static constexpr Block Blocks[] = {
        {0x10, 0x13, {"Main@L1", "Main@L2", "Main@L3", "Main@L4"}},
        {0x18, 0x1B, {"Scalable@L1", "Scalable@L2", "Scalable@L3", "Scalable@L4"}},
        {0x20, 0x21, {"Speech@L1", "Speech@L2"}},
        {0x28, 0x2A, {"Synthesis@L1", "Synthesis@L2", "Synthesis@L3"}},
        {0x30,
         0x37,
         {"High quality audio@L1", "High quality audio@L2", "High quality audio@L3", "High quality audio@L4",
          "High quality audio@L5", "High quality audio@L6", "High quality audio@L7", "High quality audio@L8"}},
        {0x38,
         0x3F,
         {"Low delay audio@L1", "Low delay audio@L2", "Low delay audio@L3", "Low delay audio@L4", "Low delay audio@L5",
          "Low delay audio@L6", "Low delay audio@L7", "Low delay audio@L8"}},
        {0x40, 0x43, {"Natural audio@L1", "Natural audio@L2", "Natural audio@L3", "Natural audio@L4"}},
        {0x48,
         0x4D,
         {"Mobile audio internetworking@L1", "Mobile audio internetworking@L2", "Mobile audio internetworking@L3",
          "Mobile audio internetworking@L4", "Mobile audio internetworking@L5", "Mobile audio internetworking@L6"}},
        {0x50, 0x53, {"LC@L1", "LC@L2", "LC@L3", "LC@L4"}},
        {0x58, 0x5B, {"HE-AAC@L2 / LC@L2", "HE-AAC@L3 / LC@L3", "HE-AAC@L4 / LC@L4", "HE-AAC@L5 / LC@L5"}},
        {0x60,
         0x63,
         {"HE-AACv2@L2 / HE-AAC@L2 / LC@L2", "HE-AACv2@L3 / HE-AAC@L3 / LC@L3", "HE-AACv2@L4 / HE-AAC@L4 / LC@L4",
          "HE-AACv2@L5 / HE-AAC@L5 / LC@L5"}},
    };
    for (const Block& block : Blocks)
        if (code >= block.First && code <= block.Last) return block.Names[code - block.First];
    // Codes in a gap, such as 0x14 to 0x17, end here with empty text, never null, so callers need
    // no test.
    return "";
}

} // namespace orbicle
