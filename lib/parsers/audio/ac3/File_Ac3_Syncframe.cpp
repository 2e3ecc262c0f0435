// AC-3 (ATSC A/52 5.3) and E-AC-3 (ETSI TS 102 366 annex E) syncframes: synchronisation information, bit stream
// information and the start of the first audio block, the per-slot values and the statistics of dialnorm, compr
// and dynrng; the EMDF container (ETSI TS 102 366 annex H) with the JOC header (ETSI TS 103 420) and the object
// audio metadata program assignment.
#include "parsers/audio/ac3/File_Ac3.h"

#include "parsers/audio/ac3/Ac3_Helpers.h"

#include <array>
#include <string>

namespace orbicle {

namespace {

constexpr std::uint16_t Emdf_Sync_Word = 0x5838;
constexpr std::uint8_t Joc_Objects_Max = 64;

// For each byte value, the bit offsets k (0 = most significant bit of the byte before it) at which the EMDF sync
// word would have this byte as its middle byte: the scan looks at one byte per position instead of eight.
constexpr std::array<std::uint8_t, 256> Emdf_Middle_Byte_Offsets = [] {
    std::array<std::uint8_t, 256> table{};
    for (unsigned k = 0; k < 8; ++k)
        table[(Emdf_Sync_Word >> k) & 0xFF] |= static_cast<std::uint8_t>(1u << k);
    return table;
}();

// The values of one syncframe that its bookkeeping keeps.
struct Ac3_Syncframe_Values {
    std::uint8_t Strmtyp = 0;
    std::uint8_t Substreamid = 0;
    std::uint16_t Frmsiz = 0;
    std::uint8_t Acmod = 0;
    bool Lfeon = false;
    std::uint8_t Bsmod = 0;
    std::uint8_t Cmixlev = 255, Surmixlev = 255, Mixlevel = 255, Roomtyp = 255, Dmixmod = 255;
    std::uint8_t Ltrtcmixlev = 255, Ltrtsurmixlev = 255, Lorocmixlev = 255, Lorosurmixlev = 255;
    std::uint8_t Adconvtyp = 0, Dsurmod = 0;
    bool Chanmape = false;
    std::uint16_t Chanmap = 0;
    bool Dialnorm_Read = false;
    std::uint8_t Dialnorm = 0;
    bool Compre = false;
    std::uint8_t Compr = 0;
    bool Dynrnge = false;
    std::uint8_t Dynrng = 0;
    bool Addbsie = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Helpers of the bit stream information

namespace {

// An optional group: with its presence bit set, an element named after the bit holds the bit and the group's
// fields (the caller closes it); a clear bit is a bare flag.
bool Ac3_Open_Optional(File__Analyze& parser, const char* name) {
    bool present = false;
    parser.Peek_Bit_Flag(present);
    if (!present) {
        parser.Skip_Bit_Flag(name);
        return false;
    }
    parser.Push_Element_Named(name);
    parser.Skip_Bit_Flag(name);
    return true;
}

} // namespace

void File_Ac3::Read_Variable_Bits(std::uint8_t n, std::uint32_t& out, const char* name) {
    std::uint32_t value = 0;
    std::uint32_t value_bits = 0;
    for (;;) {
        if (Bit_Reader.Bits_Remaining < n + 1u) {
            Mark_Data_Untrusted("Variable length value not valid");
            break;
        }
        value += Bit_Reader.Read_Bits(n);
        value_bits += n;
        if (!Bit_Reader.Read_Bit()) break;
        value = (value << n) + (1u << n);
    }
    out = value;
    if (Trace_Active) {
        Trace_Field_Add_UInt32(name, value);
        Trace_FieldInfo_Add_String("(" + std::to_string(value_bits) + " bits)");
    }
}

void File_Ac3::Skip_Variable_Bits(std::uint8_t n, const char* name) {
    std::uint32_t value = 0;
    Read_Variable_Bits(n, value, name);
}

// ---------------------------------------------------------------------------------------------------------------
// EMDF

void File_Ac3::Scan_Emdf(const std::uint8_t* frame, std::uint64_t frame_bytes) {
    Emdf_Position = No_Value;
    const std::uint64_t frame_bits = frame_bytes * 8;
    const auto& middle = Emdf_Middle_Byte_Offsets;
    for (std::uint64_t i = 0; i + 2 < frame_bytes; ++i) {
        // Eight positions a step while none of their middle bytes may belong to the sync word.
        while (i + 10 < frame_bytes) {
            const std::uint8_t* m = frame + i + 1;
            if ((middle[m[0]] | middle[m[1]] | middle[m[2]] | middle[m[3]] | middle[m[4]] | middle[m[5]] |
                 middle[m[6]] | middle[m[7]]) != 0)
                break;
            i += 8;
        }
        const std::uint8_t offsets = middle[frame[i + 1]];
        if (offsets == 0) continue;
        const std::uint32_t window =
            (std::uint32_t{frame[i]} << 16) | (std::uint32_t{frame[i + 1]} << 8) | frame[i + 2];
        for (unsigned k = 0; k < 8; ++k) {
            if (!(offsets & (1u << k))) continue;
            const std::uint64_t position = i * 8 + k;
            if (frame_bits - position <= 18) return;
            if (((window >> (8 - k)) & 0xFFFF) != Emdf_Sync_Word) continue;
            vosk::Msb_Bit_Reader reader;
            reader.Attach(frame, static_cast<std::size_t>(frame_bytes));
            reader.Skip_Bits(position);
            if (Check_Emdf_Container(reader)) {
                Emdf_Position = frame_bits - position;
                return;
            }
        }
    }
}

bool File_Ac3::Check_Emdf_Container(vosk::Msb_Bit_Reader reader) const {
    reader.Skip_Bits(16);
    const std::uint64_t length = reader.Read_Bits(16);
    if (reader.Underrun || reader.Bits_Remaining <= length * 8 + 16) return false;
    if (reader.Read_Bits(2) != 0) return false; // emdf_version
    if (reader.Read_Bits(3) == 7) reader.Read_Variable_Bits(3);
    for (;;) {
        const std::uint32_t id = reader.Read_Bits(5);
        if (reader.Underrun) return false;
        if (id == 0) break;
        if (id == 31) reader.Read_Variable_Bits(5);
        const bool smploffste = reader.Read_Bit();
        if (smploffste) reader.Skip_Bits(12);
        if (reader.Read_Bit()) reader.Read_Variable_Bits(11); // duratione
        if (reader.Read_Bit()) reader.Read_Variable_Bits(2);  // groupide
        if (reader.Read_Bit()) return false;                  // codecdatae
        if (!reader.Read_Bit()) {                             // discard_unknown_payload
            bool frame_aligned = false;
            if (!smploffste) {
                frame_aligned = reader.Read_Bit();
                if (frame_aligned) reader.Skip_Bits(2);
            }
            if (smploffste || frame_aligned) reader.Skip_Bits(7);
        }
        const std::uint64_t size = reader.Read_Variable_Bits(8);
        reader.Skip_Bits(size * 8);
        if (reader.Underrun) return false;
    }
    static constexpr std::uint8_t Primary_Bits[4] = {0, 8, 32, 128};
    const std::uint32_t primary = reader.Read_Bits(2);
    if (primary == 0) return false;
    const std::uint32_t secondary = reader.Read_Bits(2);
    reader.Skip_Bits(Primary_Bits[primary]);
    reader.Skip_Bits(Primary_Bits[secondary]);
    return !reader.Underrun && reader.Bits_Remaining > 16;
}

void File_Ac3::Parse_Emdf_Payload_Config() {
    Push_Element_Named("emdf_payload_config");
    bool smploffste = false, frame_aligned = false;
    Read_Bit_Flag(smploffste, "smploffste");
    if (smploffste) {
        Skip_Bits_UInt16(11, "smploffst");
        Skip_Bit_Flag("reserved");
    }
    if (Ac3_Open_Optional(*this, "duratione")) {
        Skip_Variable_Bits(11, "duration");
        Pop_Element();
    }
    if (Ac3_Open_Optional(*this, "groupide")) {
        Skip_Variable_Bits(2, "groupid");
        Pop_Element();
    }
    if (Ac3_Open_Optional(*this, "codecdatae")) {
        Skip_Bits_UInt8(8, "reserved");
        Pop_Element();
    }
    bool discard = false;
    Read_Bit_Flag(discard, "discard_unknown_payload");
    if (!discard) {
        if (!smploffste) {
            Read_Bit_Flag(frame_aligned, "payload_frame_aligned");
            if (frame_aligned) {
                Skip_Bit_Flag("create_duplicate");
                Skip_Bit_Flag("remove_duplicate");
            }
        }
        if (smploffste || frame_aligned) {
            Skip_Bits_UInt8(5, "priority");
            Skip_Bits_UInt8(2, "proc_allowed");
        }
    }
    Pop_Element();
}

void File_Ac3::Parse_Program_Assignment() {
    Push_Element_Named("program_assignment");
    bool dynamic_only = false;
    Read_Bit_Flag(dynamic_only, "b_dyn_object_only_program");
    if (dynamic_only) {
        bool lfe = false;
        Read_Bit_Flag(lfe, "b_lfe_present");
        if (lfe) {
            Bed_Channel_Mask = 8;
            if (Dynamic_Object_Count != 255 && Dynamic_Object_Count != 0) --Dynamic_Object_Count;
        }
        Pop_Element();
        return;
    }
    std::uint8_t mask = 0;
    Read_Bits_UInt8(4, mask, "content_description_mask");
    if (mask & 1) {
        bool multiple = false;
        Skip_Bit_Flag("b_bed_object_chan_distribute");
        Read_Bit_Flag(multiple, "b_multiple_bed_instances_present");
        std::uint8_t beds = 1;
        if (multiple) {
            Read_Bits_UInt8(3, beds, "num_bed_instances_bits");
            beds = static_cast<std::uint8_t>(beds + 2);
        }
        for (std::uint8_t bed = 0; bed < beds && Is_Element_Usable(); ++bed) {
            Push_Element_Named("Bed");
            bool lfe_only = false;
            Read_Bit_Flag(lfe_only, "b_lfe_only");
            if (!lfe_only) {
                bool standard = false;
                Read_Bit_Flag(standard, "b_standard_chan_assign");
                if (!standard) {
                    std::uint32_t channels = 0;
                    Read_Bits_UInt32(17, channels, "nonstd_bed_channel_assignment_mask");
                    Bed_Channel_Mask = channels;
                } else {
                    std::uint16_t channels = 0;
                    Read_Bits_UInt16(10, channels, "bed_channel_assignment_mask");
                    Bed_Channel_Mask = Expand_Bed_Channel_Mask(channels);
                }
            }
            Pop_Element();
        }
    }
    if (mask & 2) Skip_Bits_UInt8(3, "intermediate_spatial_format_idx");
    if (mask & 4) {
        std::uint8_t objects = 0;
        Read_Bits_UInt8(5, objects, "num_dynamic_objects_bits");
        if (objects == 31) {
            std::uint8_t extension = 0;
            Read_Bits_UInt8(7, extension, "num_dynamic_objects_bits_ext");
            objects = static_cast<std::uint8_t>(objects + extension);
        }
        Dynamic_Object_Count = static_cast<std::uint8_t>(objects + 1);
    } else {
        Dynamic_Object_Count = 0;
    }
    if (mask & 8) {
        std::uint8_t reserved_bits = 0;
        Read_Bits_UInt8(4, reserved_bits, "reserved_data_size_bits");
        Skip_Bits(reserved_bits, "reserved_data()");
        Skip_Bits(8u - reserved_bits % 8u, "padding");
    }
    Pop_Element();
}

void File_Ac3::Parse_Emdf_Container() {
    Push_Element_Named("emdf_container");
    std::uint8_t version = 0;
    Read_Bits_UInt8(2, version, "emdf_version");
    if (version == 3) {
        std::uint32_t addition = 0;
        Read_Variable_Bits(2, addition, "emdf_version addition");
        version = static_cast<std::uint8_t>(version + addition);
    }
    if (version != 0) {
        if (Bit_Reader.Bits_Remaining > Emdf_End)
            Skip_Bits(Bit_Reader.Bits_Remaining - Emdf_End, "(Unparsed emdf_container data)");
        Pop_Element();
        return;
    }
    std::uint8_t key_id = 0;
    Read_Bits_UInt8(3, key_id, "key_id");
    if (key_id == 7) Skip_Variable_Bits(3, "key_id addition");

    bool overran = false;
    while (Is_Element_Usable()) {
        Push_Element_Named("emdf_payload");
        std::uint8_t id5 = 0;
        Read_Bits_UInt8(5, id5, "emdf_payload_id");
        std::uint32_t id = id5;
        if (id == 31) {
            std::uint32_t addition = 0;
            Read_Variable_Bits(5, addition, "emdf_payload_id addition");
            id += addition;
        }
        if (id < 16 && Trace_Active) Trace_ElementInfo_Add_Text(Get_Emdf_Payload_Name(static_cast<std::uint8_t>(id)));
        if (id == 0 || !Is_Element_Usable()) {
            Pop_Element();
            break;
        }
        Parse_Emdf_Payload_Config();
        std::uint32_t size = 0;
        Read_Variable_Bits(8, size, "emdf_payload_size");
        const std::uint64_t payload_bits = std::uint64_t{size} * 8;
        const std::uint64_t end =
            Bit_Reader.Bits_Remaining > payload_bits ? Bit_Reader.Bits_Remaining - payload_bits : 0;
        Push_Element_Named("emdf_payload_bytes");
        if (id == 11) {
            Push_Element_Named("object_audio_metadata_payload");
            std::uint8_t version_bits = 0;
            Read_Bits_UInt8(2, version_bits, "oa_md_version_bits");
            if (version_bits == 3) Skip_Bits_UInt8(3, "oa_md_version_bits_ext");
            std::uint8_t objects = 0;
            Read_Bits_UInt8(5, objects, "object_count_bits");
            if (objects == 31) {
                std::uint8_t extension = 0;
                Read_Bits_UInt8(7, extension, "object_count_bits_ext");
                objects = static_cast<std::uint8_t>(objects + extension);
            }
            Dynamic_Object_Count = static_cast<std::uint8_t>(objects + 1);
            Parse_Program_Assignment();
            Pop_Element();
        } else if (id == 14) {
            Push_Element_Named("joc");
            Push_Element_Named("joc_header");
            std::uint8_t objects = 0;
            Skip_Bits_UInt8(3, "joc_dmx_config_idx");
            Read_Bits_UInt8(6, objects, "joc_num_objects_bits");
            Read_Bits_UInt8(3, Joc_Ext_Config, "joc_ext_config_idx");
            Pop_Element();
            if (Is_Element_Usable()) {
                Joc_Object_Count = static_cast<std::uint8_t>(objects + 1);
                ++Joc_Object_Count_Stats[Joc_Object_Count];
            }
            Push_Element_Named("joc_info");
            Skip_Bits_UInt8(3, "joc_clipgain_x_bits");
            Skip_Bits_UInt8(5, "joc_clipgain_y_bits");
            Skip_Bits_UInt16(10, "joc_seq_count_bits");
            for (std::uint8_t object = 0; object < Joc_Object_Count && object < Joc_Objects_Max; ++object)
                Skip_Bit_Flag("b_joc_obj_present[obj]");
            Pop_Element();
            Push_Element_Named("joc_data");
            Pop_Element();
            if (Joc_Ext_Config != 0) {
                Push_Element_Named("joc_ext_data");
                Pop_Element();
            }
            Pop_Element();
        } else {
            Skip_Bits(payload_bits, "(Unknown)");
        }
        Pop_Element();
        if (Bit_Reader.Bits_Remaining < end) {
            if (Bit_Reader.Bits_Remaining < Emdf_End)
                Skip_Bits(Bit_Reader.Bits_Remaining, "(Problem during emdf_payload parsing, going to end directly)");
            else
                Skip_Bits(Bit_Reader.Bits_Remaining - Emdf_End, "(Problem during emdf_payload parsing)");
            Pop_Element();
            overran = true;
            break;
        }
        if (Bit_Reader.Bits_Remaining > end) Skip_Bits(Bit_Reader.Bits_Remaining - end, "(Unparsed bits)");
        Pop_Element();
    }
    if (!overran && Is_Element_Usable()) {
        static constexpr std::uint8_t Protection_Bits[4] = {0, 8, 32, 128};
        Push_Element_Named("emdf_protection");
        std::uint8_t primary = 0, secondary = 0;
        Read_Bits_UInt8(2, primary, "protection_length_primary");
        Read_Bits_UInt8(2, secondary, "protection_length_secondary");
        Skip_Bits(Protection_Bits[primary & 3], "protection_bits_primary");
        if (secondary != 0) Skip_Bits(Protection_Bits[secondary & 3], "protection_bits_secondary");
        Pop_Element();
    }
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Syncframe

void File_Ac3::Parse_Syncframe() {
    const std::uint64_t start = Element_Read_Offset;
    const std::uint64_t element_size = Element_Data_Size;
    if (start > element_size || element_size - start < 6) {
        Skip_Bytes(element_size - std::min(start, element_size), "Unknown");
        return;
    }
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor + start;
    Bsid = p[5] >> 3;
    std::uint64_t end = element_size;
    if (Bsid <= 9) {
        const std::uint64_t size = Get_Ac3_Frame_Size(p[4] & 0x3F, p[4] >> 6);
        if (size != 0) end = start + size;
    } else if (Bsid >= 11 && Bsid <= 16) {
        end = start + 2 + 2 * ((((p[2] << 8) | p[3]) & 0x7FFu));
    }
    if (end > element_size || end == start) end = element_size;
    Element_Data_Size = end;
    const std::uint64_t frame_bytes = end - start;

    if (Bsid == 10 || Bsid > 16) {
        Skip_Bytes(frame_bytes, "Unknown");
        Element_Data_Size = element_size;
        return;
    }

    Scan_Emdf(p, frame_bytes);

    // Auxiliary data and the error check at the end of the frame.
    std::uint64_t auxdatal = 0;
    bool auxdatae = false;
    if (frame_bytes >= 4 && (p[frame_bytes - 3] & 2)) {
        auxdatae = true;
        auxdatal = p[frame_bytes - 4] * 64u + p[frame_bytes - 3] / 4u;
    }
    const std::uint64_t trailing = auxdatae ? auxdatal + 32 : 18;

    Ac3_Syncframe_Values v;
    bool had_addbsi = false;
    const bool ac3 = Bsid <= 9;
    if (ac3) {
        Push_Element_Named("synchinfo");
        Skip_UInt16_BE("syncword");
        Skip_UInt16_BE("crc1");
        Begin_BitReading();
        Read_Bits_UInt8(2, Fscod, "fscod - Sample Rate Code");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Get_Ac3_Sampling_Rate(Fscod), " Hz");
        Read_Bits_UInt8(6, Frmsizecod, "frmsizecod - Frame Size Code");
        if (Trace_Active && Frmsizecod < 38)
            Trace_FieldInfo_Add_UInt32(Get_Ac3_Nominal_Bit_Rate(Frmsizecod) * 1000u, " bps");
        Pop_Element();

        Push_Element_Named("bsi");
        Read_Bits_UInt8(5, Bsid, "bsid - Bit Stream Identification");
        Read_Bits_UInt8(3, v.Bsmod, "bsmod - Bit Stream Mode");
        if (Trace_Active) {
            std::uint8_t acmod = 0;
            Peek_Bits_UInt8(3, acmod);
            Trace_FieldInfo_Add_Text(Get_Ac3_Service_Kind(v.Bsmod, acmod));
        }
        Read_Bits_UInt8(3, v.Acmod, "acmod - Audio Coding Mode");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Ac3_Channel_Positions(v.Acmod));
        if ((v.Acmod & 1) && v.Acmod != 1) Read_Bits_UInt8(2, v.Cmixlev, "cmixlev - Center Mix Level");
        if (v.Acmod & 4) Read_Bits_UInt8(2, v.Surmixlev, "surmixlev - Surround Mix Level");
        if (v.Acmod == 2) {
            Read_Bits_UInt8(2, v.Dsurmod, "dsurmod - Dolby Surround Mode");
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Ac3_Dsurmod_Text(v.Dsurmod));
        }
        Read_Bit_Flag(v.Lfeon, "lfeon - Low Frequency Effects");
        Read_Bits_UInt8(5, v.Dialnorm, "dialnorm - Dialogue Normalization");
        v.Dialnorm_Read = true;
        if (Ac3_Open_Optional(*this, "compre - Compression Gain Word Exists")) {
            v.Compre = true;
            Read_Bits_UInt8(8, v.Compr, "compr - Compression Gain Word");
            Pop_Element();
        }
        if (Ac3_Open_Optional(*this, "langcode - Language Code Exists")) {
            Skip_Bits_UInt8(8, "langcod - Language Code");
            Pop_Element();
        }
        if (Ac3_Open_Optional(*this, "audprodie - Audio Production Information Exists")) {
            Read_Bits_UInt8(5, v.Mixlevel, "mixlevel - Mixing Level");
            Read_Bits_UInt8(2, v.Roomtyp, "roomtyp - Room Type");
            Pop_Element();
        }
        if (v.Acmod == 0) {
            Skip_Bits_UInt8(5, "dialnorm2 - Dialogue Normalization");
            if (Ac3_Open_Optional(*this, "compr2e - Compression Gain Word Exists")) {
                Skip_Bits_UInt8(8, "compr2 - Compression Gain Word");
                Pop_Element();
            }
            if (Ac3_Open_Optional(*this, "langcod2e - Language Code Exists")) {
                Skip_Bits_UInt8(8, "langcod2 - Language Code");
                Pop_Element();
            }
            if (Ac3_Open_Optional(*this, "audprodi2e - Audio Production Information Exists")) {
                Skip_Bits_UInt8(5, "mixlevel2 - Mixing Level");
                Skip_Bits_UInt8(2, "roomtyp2 - Room Type");
                Pop_Element();
            }
        }
        Skip_Bit_Flag("copyrightb - Copyright Bit");
        Skip_Bit_Flag("origbs - Original Bit Stream");
        if (Bsid == 6) {
            if (Ac3_Open_Optional(*this, "xbsi1e")) {
                Read_Bits_UInt8(2, v.Dmixmod, "dmixmod");
                Read_Bits_UInt8(3, v.Ltrtcmixlev, "ltrtcmixlev");
                Read_Bits_UInt8(3, v.Ltrtsurmixlev, "ltrtsurmixlev");
                Read_Bits_UInt8(3, v.Lorocmixlev, "lorocmixlev");
                Read_Bits_UInt8(3, v.Lorosurmixlev, "lorosurmixlev");
                Pop_Element();
            }
            if (Ac3_Open_Optional(*this, "xbsi2e")) {
                Read_Bits_UInt8(2, Dsurexmod, "dsurexmod");
                Read_Bits_UInt8(2, Dheadphonmod, "dheadphonmod");
                Read_Bits_UInt8(1, v.Adconvtyp, "adconvtyp");
                Skip_Bits_UInt8(8, "xbsi2");
                Skip_Bit_Flag("encinfo");
                Pop_Element();
            }
        } else {
            if (Ac3_Open_Optional(*this, "timecod1e")) {
                Skip_Bits_UInt16(14, "timecod1");
                Pop_Element();
            }
            if (Ac3_Open_Optional(*this, "timecod2e")) {
                Skip_Bits_UInt16(14, "timecod2");
                Pop_Element();
            }
        }
        if (Ac3_Open_Optional(*this, "addbsie")) {
            std::uint8_t addbsil = 0;
            Read_Bits_UInt8(6, addbsil, "addbsil");
            Skip_Bits((addbsil + 1u) * 8u, "addbsi");
            Pop_Element();
        }
        Pop_Element();

        Push_Element_Named("audblk");
        const std::uint8_t channels = Get_Ac3_Channel_Count(v.Acmod);
        for (std::uint8_t ch = 0; ch < channels; ++ch)
            Skip_Bit_Flag("blksw - Block Switch Flag");
        for (std::uint8_t ch = 0; ch < channels; ++ch)
            Skip_Bit_Flag("dithflag - Dither Flag");
        if (Ac3_Open_Optional(*this, "dynrnge - Dynamic Range Gain Word Exists")) {
            v.Dynrnge = true;
            Read_Bits_UInt8(8, v.Dynrng, "dynrng - Dynamic Range Gain Word");
            Pop_Element();
        }
        if (v.Acmod == 0 && Ac3_Open_Optional(*this, "dynrng2e - Dynamic Range Gain Word Exists")) {
            Skip_Bits_UInt8(8, "dynrng2 - Dynamic Range Gain Word");
            Pop_Element();
        }
        Pop_Element();
    } else {
        Push_Element_Named("synchinfo");
        Skip_UInt16_BE("syncword");
        Pop_Element();
        Push_Element_Named("bsi");
        Begin_BitReading();
        Read_Bits_UInt8(2, v.Strmtyp, "strmtyp");
        Read_Bits_UInt8(3, v.Substreamid, "substreamid");
        Read_Bits_UInt16(11, v.Frmsiz, "frmsiz");
        Read_Bits_UInt8(2, Fscod, "fscod");
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Get_Ac3_Sampling_Rate(Fscod), " Hz");
        if (Fscod == 3) {
            Read_Bits_UInt8(2, Fscod2, "fscod2");
            if (Trace_Active) Trace_FieldInfo_Add_UInt32(Get_Ac3_Half_Sampling_Rate(Fscod2), " Hz");
            Numblkscod = 3;
        } else {
            Read_Bits_UInt8(2, Numblkscod, "numblkscod");
        }
        Read_Bits_UInt8(3, v.Acmod, "acmod - Audio Coding Mode");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Ac3_Channel_Positions(v.Acmod));
        Read_Bit_Flag(v.Lfeon, "lfeon - Low Frequency Effects");
        Read_Bits_UInt8(5, Bsid, "bsid - Bit Stream Identification");
        Read_Bits_UInt8(5, v.Dialnorm, "dialnorm");
        v.Dialnorm_Read = true;
        if (Ac3_Open_Optional(*this, "compre")) {
            v.Compre = true;
            Read_Bits_UInt8(8, v.Compr, "compr");
            Pop_Element();
        }
        if (v.Acmod == 0) {
            Skip_Bits_UInt8(5, "dialnorm2");
            if (Ac3_Open_Optional(*this, "compr2e")) {
                Skip_Bits_UInt8(8, "compr2");
                Pop_Element();
            }
        }
        if (v.Strmtyp == 1 && Ac3_Open_Optional(*this, "chanmape")) {
            v.Chanmape = true;
            Read_Bits_UInt16(16, v.Chanmap, "chanmap");
            if (Trace_Active) Trace_FieldInfo_Add_WideString(Build_Eac3_Channel_Positions_Text(v.Chanmap));
            Pop_Element();
        }
        const unsigned blocks = Numblkscod == 3 ? 6u : Numblkscod + 1u;
        if (Ac3_Open_Optional(*this, "mixmdate")) {
            if (v.Acmod > 2) Read_Bits_UInt8(2, v.Dmixmod, "dmixmod");
            if ((v.Acmod & 1) && v.Acmod > 2) {
                Read_Bits_UInt8(3, v.Ltrtcmixlev, "ltrtcmixlev");
                Read_Bits_UInt8(3, v.Lorocmixlev, "lorocmixlev");
            }
            if (v.Acmod & 4) {
                Read_Bits_UInt8(3, v.Ltrtsurmixlev, "ltrtsurmixlev");
                Read_Bits_UInt8(3, v.Lorosurmixlev, "lorosurmixlev");
            }
            if (v.Lfeon && Ac3_Open_Optional(*this, "lfemixlevcode")) {
                Skip_Bits_UInt8(5, "lfemixlevcod");
                Pop_Element();
            }
            if (v.Strmtyp == 0) {
                if (Ac3_Open_Optional(*this, "pgmscle")) {
                    Skip_Bits_UInt8(6, "pgmscl");
                    Pop_Element();
                }
                if (v.Acmod == 0 && Ac3_Open_Optional(*this, "pgmscl2e")) {
                    Skip_Bits_UInt8(6, "pgmscl2");
                    Pop_Element();
                }
                if (Ac3_Open_Optional(*this, "extpgmscle")) {
                    Skip_Bits_UInt8(6, "extpgmscl");
                    Pop_Element();
                }
                std::uint8_t mixdef = 0;
                Read_Bits_UInt8(2, mixdef, "mixdef");
                if (mixdef == 1) {
                    Skip_Bit_Flag("premixcmpsel");
                    Skip_Bit_Flag("drcsrc");
                    Skip_Bits_UInt8(3, "premixcmpscl");
                } else if (mixdef == 2) {
                    Skip_Bits_UInt16(12, "mixdata");
                } else if (mixdef == 3) {
                    std::uint8_t mixdeflen = 0;
                    Read_Bits_UInt8(5, mixdeflen, "mixdeflen");
                    const std::uint64_t block_bits = (mixdeflen + 2u) * 8u;
                    const std::uint64_t block_end =
                        Bit_Reader.Bits_Remaining > block_bits ? Bit_Reader.Bits_Remaining - block_bits : 0;
                    if (Ac3_Open_Optional(*this, "mixdata2e")) {
                        Skip_Bit_Flag("premixcmpsel");
                        Skip_Bit_Flag("drcsrc");
                        Skip_Bits_UInt8(3, "premixcmpscl");
                        static constexpr const char* Scales[7][2] = {
                            {"extpgmlscle", "extpgmlscl"},   {"extpgmcscle", "extpgmcscl"},
                            {"extpgmrscle", "extpgmrscl"},   {"extpgmlsscle", "extpgmlsscl"},
                            {"extpgmrsscle", "extpgmrsscl"}, {"extpgmlfescle", "extpgmlfescl"},
                            {"dmixscle", "dmixscl"}};
                        for (const auto& scale : Scales)
                            if (Ac3_Open_Optional(*this, scale[0])) {
                                Skip_Bits_UInt8(4, scale[1]);
                                Pop_Element();
                            }
                        if (Ac3_Open_Optional(*this, "addche")) {
                            if (Ac3_Open_Optional(*this, "extpgmaux1scle")) {
                                Skip_Bits_UInt8(4, "extpgmaux1scl");
                                Pop_Element();
                            }
                            if (Ac3_Open_Optional(*this, "extpgmaux2scle")) {
                                Skip_Bits_UInt8(4, "extpgmaux2scl");
                                Pop_Element();
                            }
                            Pop_Element();
                        }
                        Pop_Element();
                    }
                    if (Ac3_Open_Optional(*this, "mixdata3e")) {
                        Skip_Bits_UInt8(5, "spchdat");
                        if (Ac3_Open_Optional(*this, "addspchdate")) {
                            Skip_Bits_UInt8(5, "spchdat1");
                            Skip_Bits_UInt8(2, "spchan1att");
                            if (Ac3_Open_Optional(*this, "addspchdat1e")) {
                                Skip_Bits_UInt8(5, "spchdat2");
                                Skip_Bits_UInt8(3, "spchan2att");
                                Pop_Element();
                            }
                            Pop_Element();
                        }
                        Pop_Element();
                    }
                    if (Bit_Reader.Bits_Remaining > block_end)
                        Skip_Bits(Bit_Reader.Bits_Remaining - block_end, "mixdata");
                }
                if (v.Acmod < 2) {
                    if (Ac3_Open_Optional(*this, "paninfoe")) {
                        Skip_Bits_UInt8(8, "panmean");
                        Skip_Bits_UInt8(6, "paninfo");
                        Pop_Element();
                    }
                    if (v.Acmod == 0 && Ac3_Open_Optional(*this, "paninfo2e")) {
                        Skip_Bits_UInt8(8, "panmean2");
                        Skip_Bits_UInt8(6, "paninfo2");
                        Pop_Element();
                    }
                }
                if (Ac3_Open_Optional(*this, "frmmixcfginfoe")) {
                    if (Numblkscod == 0) {
                        Skip_Bits_UInt8(5, "blkmixcfginfo[0]");
                    } else {
                        for (unsigned block = 0; block < blocks; ++block)
                            if (Ac3_Open_Optional(*this, "blkmixcfginfoe")) {
                                Skip_Bits_UInt8(5, "blkmixcfginfo[x]");
                                Pop_Element();
                            }
                    }
                    Pop_Element();
                }
            }
            Pop_Element();
        }
        if (Ac3_Open_Optional(*this, "infomdate")) {
            Read_Bits_UInt8(3, v.Bsmod, "bsmod - Bit Stream Mode");
            Skip_Bit_Flag("copyrightb - Copyright Bit");
            Skip_Bit_Flag("origbs - Original Bit Stream");
            if (v.Acmod == 2) {
                Read_Bits_UInt8(2, v.Dsurmod, "dsurmod");
                Read_Bits_UInt8(2, Dheadphonmod, "dheadphonmod");
            }
            if (v.Acmod >= 6) Read_Bits_UInt8(2, Dsurexmod, "dsurexmod");
            if (Ac3_Open_Optional(*this, "audprodie")) {
                Read_Bits_UInt8(5, v.Mixlevel, "mixlevel");
                Read_Bits_UInt8(2, v.Roomtyp, "roomtyp");
                Skip_Bit_Flag("adconvtyp");
                Pop_Element();
            }
            if (v.Acmod == 0 && Ac3_Open_Optional(*this, "audprodi2e")) {
                Skip_Bits_UInt8(5, "mixlevel2");
                Skip_Bits_UInt8(2, "roomtyp2");
                Skip_Bit_Flag("adconvtyp2");
                Pop_Element();
            }
            if (Fscod < 3) Skip_Bit_Flag("sourcefscod");
            Pop_Element();
        }
        if (v.Strmtyp == 0 && Numblkscod != 3) Skip_Bit_Flag("convsync");
        if (v.Strmtyp == 2) {
            bool blkid = true;
            if (Numblkscod != 3) Read_Bit_Flag(blkid, "blkid");
            if (blkid) Read_Bits_UInt8(6, Frmsizecod, "frmsizecod");
        }
        if (Ac3_Open_Optional(*this, "addbsie")) {
            std::uint8_t addbsil = 0;
            Read_Bits_UInt8(6, addbsil, "addbsil");
            const std::uint64_t count = addbsil + 1u;
            if (Bit_Reader.Bits_Remaining < count * 8) {
                Mark_Data_Untrusted("Size is wrong");
            } else {
                if (Addbsi.size() != count) Addbsi.assign(static_cast<std::size_t>(count), 0);
                for (std::uint8_t& byte : Addbsi)
                    byte = Bit_Reader.Read_Up_To_8_Bits(8);
                if (Trace_Active) Trace_Field_Add_Text("addbsi", "(Data)");
                had_addbsi = true;
            }
            Pop_Element();
        }
        Pop_Element();
    }

    // The rest of the frame up to the auxiliary data, with the EMDF container found by the scan.
    const char* unparsed =
        Bsid <= 10 ? "(Unparsed audblk(continue)+5*audblk+padding)" : "(Unparsed bsi+6*audblk+padding)";
    if (Bit_Reader_Start_Bits != 0 && Is_Element_Usable() && Bit_Reader.Bits_Remaining >= trailing) {
        // A sync word behind the position reached is no container of this frame.
        if (Emdf_Position != No_Value && Emdf_Position > trailing && Emdf_Position <= Bit_Reader.Bits_Remaining) {
            Skip_Bits(Bit_Reader.Bits_Remaining - Emdf_Position, unparsed);
            Joc_Complexity_Stream = 255;
            Dynamic_Object_Count = 255;
            Bed_Channel_Mask = 0xFFFFFFFFu;
            Push_Element_Named("emdf");
            Push_Element_Named("emdf_sync");
            std::uint16_t length = 0;
            Skip_Bits_UInt16(16, "syncword");
            Read_Bits_UInt16(16, length, "emdf_container_length");
            Pop_Element();
            const std::uint64_t length_bits = std::uint64_t{length} * 8;
            Emdf_End = Bit_Reader.Bits_Remaining > length_bits ? Bit_Reader.Bits_Remaining - length_bits : 0;
            Parse_Emdf_Container();
            Pop_Element();
        }
        if (Is_Element_Usable() && Bit_Reader.Bits_Remaining > trailing)
            Skip_Bits(Bit_Reader.Bits_Remaining - trailing, unparsed);
        if (Is_Element_Usable() && Bit_Reader.Bits_Remaining == trailing) {
            Push_Element_Named("auxdata");
            if (auxdatae) {
                Skip_Bits(auxdatal, "auxbits");
                Skip_Bits_UInt16(14, "auxdatal");
            }
            Skip_Bit_Flag("auxdatae");
            Pop_Element();
            Push_Element_Named("errorcheck");
            Skip_Bit_Flag("encinfo");
            End_BitReading();
            Skip_UInt16_BE("crc2");
            Pop_Element();
        }
    }
    if (Bit_Reader_Start_Bits != 0) End_BitReading();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
    Element_Data_Size = element_size;
    if (!Is_Element_Usable()) return;

    // Bookkeeping of a usable syncframe.
    if (ac3)
        ++Ac3_Frame_Count;
    else
        ++Eac3_Frame_Count;
    if (!Joc_Object_Count_Stats.empty() && had_addbsi && Addbsi.size() >= 2 && (Addbsi[0] & 1))
        Joc_Complexity_Stream = Addbsi[1];
    const std::uint8_t strmtyp = ac3 || v.Strmtyp == 2 ? 0 : v.Strmtyp;
    std::size_t slot = 0;
    if (strmtyp == 1) {
        slot = 9u * Independent_Substream_Id + v.Substreamid + 1u;
    } else {
        Independent_Substream_Id = ac3 ? 0 : v.Substreamid;
        slot = 9u * Independent_Substream_Id;
    }
    if (Bsid_Max == 255 || Bsid > Bsid_Max) Bsid_Max = Bsid;
    if (Slot_Frame_Bytes[slot] == 0) {
        Slot_Frame_Bytes[slot] = ac3 ? static_cast<std::uint16_t>(4u * Get_Ac3_Nominal_Bit_Rate(Frmsizecod))
                                     : static_cast<std::uint16_t>(2u * v.Frmsiz + 2u);
        Slot_Acmod[slot] = v.Acmod;
        Slot_Lfeon[slot] = v.Lfeon;
        Slot_Bsmod[slot] = v.Bsmod;
        Slot_Cmixlev[slot] = v.Cmixlev;
        Slot_Surmixlev[slot] = v.Surmixlev;
        Slot_Mixlevel[slot] = v.Mixlevel;
        Slot_Roomtyp[slot] = v.Roomtyp;
        Slot_Dmixmod[slot] = v.Dmixmod;
        Slot_Ltrtcmixlev[slot] = v.Ltrtcmixlev;
        Slot_Ltrtsurmixlev[slot] = v.Ltrtsurmixlev;
        Slot_Lorocmixlev[slot] = v.Lorocmixlev;
        Slot_Lorosurmixlev[slot] = v.Lorosurmixlev;
        Slot_Adconvtyp[slot] = v.Adconvtyp;
        Slot_Dsurmod[slot] = v.Dsurmod;
        Slot_Chanmape[slot] = v.Chanmape;
        Slot_Chanmap[slot] = v.Chanmap;
        First_Dialnorm = v.Dialnorm;
        First_Compre = v.Compre;
        if (v.Compre) First_Compr = v.Compr;
        First_Dynrnge = v.Dynrnge;
        if (v.Dynrnge) First_Dynrng = v.Dynrng;
    }
    if (v.Dialnorm_Read) {
        if (Dialnorm_Histogram.empty()) Dialnorm_Histogram.assign(32, 0);
        ++Dialnorm_Histogram[v.Dialnorm & 31];
    }
    if (v.Compre) {
        if (Compr_Histogram.empty()) Compr_Histogram.assign(256, 0);
        ++Compr_Histogram[v.Compr];
    }
    if (Dynrng_Histogram.empty()) Dynrng_Histogram.assign(256, 0);
    ++Dynrng_Histogram[v.Dynrnge ? v.Dynrng : 0];
    if (v.Dynrnge) Dynrng_Seen = true;
}

} // namespace orbicle
