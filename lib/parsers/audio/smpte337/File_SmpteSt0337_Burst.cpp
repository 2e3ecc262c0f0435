// SMPTE ST 337 burst payload: the burst header (Pc, Pd, extended data type, SMPTE ST 2116 S-ADM headers), the
// SMPTE ST 337 / ST 338 header checks, the parser of each data type, burst-size statistics, acceptance, and the
// stream fields.
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/adm/Adm_Gzip.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

namespace orbicle {

namespace {

// Distinct burst periods counted: a stream of one or two periods needs two entries; a damaged one may show
// many, and the mean of the first ones tells as much.
constexpr std::size_t Max_Burst_Sizes = 4096;
// Bursts of one AC-3 or E-AC-3 frame repeat every 1536 AES3 frames unless rep_rate_flag says otherwise.
constexpr std::uint64_t Ac3_Burst_Frames = 1536;
// Counted in AES3 frames. The message text in Check_Burst_Info spells out 4096 as well, so the two
// have to change together.
constexpr std::uint64_t Zero_Gap_Window = 4096;

// Greater than any index into Edition_Names, so a plain "later than the checked edition"
// comparison would also match it. Check_Burst_Info therefore tests for this value first.
constexpr std::uint8_t Reserved = 0xFF; // data type not defined in any edition

using Parser_Maker = std::unique_ptr<File__Analyze> (*)();

// The row's position in Data_Types is the data type itself, so rows can be neither reordered nor
// dropped.
struct Data_Type_Row {
    const char* Name;           // empty: none
    std::uint8_t First_Edition; // index into Edition_Names, or Reserved
    // None here means that bursts of the type yield no stream at all unless a parser accepts them.
    StreamKind Kind;            // the stream made from the type when no parser describes it
    Parser_Maker Make;          // null: payloads are skipped
};

// These wrappers fix the arguments of the shared parser factories, so that each fits the
// argument-less Parser_Maker pointer held in the table.
std::unique_ptr<File__Analyze> Make_Ac3() {
    return Make_Ac3_Parser(2, false);
}
std::unique_ptr<File__Analyze> Make_Mpega() {
    return Make_Mpega_Parser(false);
}
std::unique_ptr<File__Analyze> Make_Aac_Adts() {
    return Make_Aac_Parser(4, 0);
}
std::unique_ptr<File__Analyze> Make_Aac() {
    return Make_Aac_Parser(0, 0);
}
std::unique_ptr<File__Analyze> Make_Ac4() {
    return Make_Ac4_Parser(1);
}
std::unique_ptr<File__Analyze> Make_DolbyE() {
    return Make_DolbyE_Parser();
}
std::unique_ptr<File__Analyze> Make_Adm() {
    return Make_Adm_Parser();
}

constexpr StreamKind N = StreamKind::None;
constexpr StreamKind A = StreamKind::Audio;

// SMPTE ST 338 data types; 32 and 33 are the extended data types 0 (ADM) and 1 (S-ADM, SMPTE ST 2116).
constexpr Data_Type_Row Data_Types[] = {
    {"", 0, N, nullptr},                          // 0
    {"AC-3", 0, A, &Make_Ac3},                    // 1
    {"Time stamp", 0, N, nullptr},                // 2
    {"Pause", 0, N, nullptr},                     // 3
    {"MPEG Audio", 0, A, &Make_Mpega},            // 4
    {"MPEG Audio", 0, A, &Make_Mpega},            // 5
    {"MPEG Audio", 0, A, &Make_Mpega},            // 6
    {"AAC", 0, N, &Make_Aac_Adts},                // 7
    {"MPEG Audio", Reserved, A, &Make_Mpega},     // 8
    {"MPEG Audio", Reserved, A, &Make_Mpega},     // 9
    {"AAC", 0, N, &Make_Aac},                     // 10
    {"AAC", 0, N, &Make_Aac},                     // 11
    {"", Reserved, N, nullptr},                   // 12
    {"", Reserved, N, nullptr},                   // 13
    {"", Reserved, N, nullptr},                   // 14
    {"", Reserved, N, nullptr},                   // 15
    {"E-AC-3", 0, N, &Make_Ac3},                  // 16
    {"DTS", 2, N, nullptr},                       // 17
    {"WMA", Reserved, N, nullptr},                // 18
    {"AAC", Reserved, N, &Make_Aac_Adts},         // 19
    {"AAC", Reserved, N, nullptr},                // 20
    {"E-AC-3", Reserved, N, &Make_Ac3},           // 21
    {"", Reserved, N, nullptr},                   // 22
    {"", Reserved, N, nullptr},                   // 23
    {"AC-4", 2, N, &Make_Ac4},                    // 24
    {"MPEG-H 3D Audio", Reserved, N, nullptr},    // 25
    {"Utility", 0, N, nullptr},                   // 26
    {"KLV", 0, StreamKind::Menu, nullptr},        // 27
    {"Dolby E", 0, A, &Make_DolbyE},              // 28
    {"Captioning", 0, StreamKind::Text, nullptr}, // 29
    {"User defined", 0, N, nullptr},              // 30
    {"Extended", 1, N, nullptr},                  // 31
    {"ADM", 0, A, nullptr},                       // 32
    {"", 0, N, &Make_Adm},                        // 33
};
// There are 34 rows, types 0 to 33. An extended data type of 2 becomes 34 and has neither row nor
// parser.
constexpr std::uint64_t Data_Type_Count = sizeof(Data_Types) / sizeof(Data_Types[0]);
constexpr std::uint64_t Type_Dolby_E = 28;
// 32 plus extended data type 1, the numbering that Read_Element_Payload builds.
constexpr std::uint64_t Type_Sadm = 33;

// Ordered from oldest to newest, since First_Edition and Checked_Edition are compared as indexes.
// Index 3 is also written as a literal in the S-ADM check of Check_Burst_Info.
constexpr const char* Edition_Names[] = {"SMPTE ST 338:2010", "SMPTE ST 338:2015", "SMPTE ST 338:2016",
                                         "SMPTE ST 338:2016 Amendment 1:2019"};

// Null for a type past the table, which callers have to test: a 16-bit extended data type can give
// an index as high as 32 + 65535.
const Data_Type_Row* Row_Of(std::uint64_t type) {
    return type < Data_Type_Count ? &Data_Types[type] : nullptr;
}

// Parsers put in place of a row's own (File_SmpteSt0337::Set_Data_Type_Parser).
std::atomic<Parser_Maker> Data_Type_Replacements[Data_Type_Count] = {};

// A replacement wins over the row's own maker, and a null replacement falls back to it. The
// acquire load pairs with the release store in Set_Data_Type_Parser, so a maker seen here is seen
// with whatever was written before it was set.
Parser_Maker Maker_Of(std::uint64_t type) {
    if (type >= Data_Type_Count) return nullptr;
    const Parser_Maker replacement = Data_Type_Replacements[type].load(std::memory_order_acquire);
    return replacement ? replacement : Data_Types[type].Make;
}

// The mask keeps the result to four digits, so the text and its terminator fit the buffer: 1 gives
// "0001".
std::string Hex4(std::uint64_t value) {
    char text[8];
    std::snprintf(text, sizeof(text), "%04X", static_cast<unsigned>(value & 0xFFFF));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Burst

void File_SmpteSt0337::Read_Element_Payload() {
    // The byte the element loop passes over after a "Bad sync" is no burst.
    if (Container_Bits == 0 || Element_Data_Size < Container_Bits / 2u) {
        // Container_Bits / 2 bytes hold the four preamble words Pa to Pd, which is 8 bytes for
        // 16-bit words and 12 for 24-bit ones. A shorter element returns here without touching the
        // burst count or the guard band.
        Skip_Bytes(Element_Data_Size, "Junk");
        return;
    }
    Timing_Current.PTS = Timing_Current.DTS;
    Current_Element_Code = No_Value;

    Burst_Info info;
    // The burst's place in its own stream: in a container, the other streams' data between the audio elements
    // are no AES3 frames of this one.
    info.Offset = Bytes_Consumed_Total + Buffer_Cursor;
    info.Size = Element_Data_Size;
    // The stored bytes are kept apart from the buffer fields because Demux_Burst outputs the burst
    // as stored, even when the parsers read a normalised copy.
    const std::uint8_t* original = Buffer_Data + Buffer_Cursor;
    const std::uint64_t original_size = Element_Data_Size;

    // Little-endian words, or data narrower than its words, are read from a copy of plain big-endian data words.
    const bool normalise = Endianness_Code == 'L' || Data_Bits != Container_Bits;
    // Buffer_Data points into this vector until the fields are restored below, so nothing called
    // in between may resize it.
    std::vector<std::uint8_t>& words = Normalised_Words;
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_offset = Source_Offset;
    if (normalise) {
        Normalise(original, original_size, words);
        Buffer_Data = words.data();
        Buffer_Length = words.size();
        // The cursor moves into the source offset before it is set to 0, so their sum, the burst's
        // absolute position, stays the same: 1000 + 40 becomes 1040 + 0.
        Source_Offset += Buffer_Cursor;
        Buffer_Cursor = 0;
        Element_Data_Size = words.size();
    }

    // Read_Burst fills these three and Feed_Burst consumes them, so the header has to be read
    // before anything is fed.
    std::vector<std::uint8_t> adm_data;
    vosk::WideString muxing_text;
    bool adm_unsupported = false;
    Read_Burst(info, adm_data, muxing_text, adm_unsupported);
    // Extended types are moved past the 32 ordinary ones: extended type 1 becomes 33, while AC-3
    // stays 1. The result indexes Data_Types and tells Feed_Burst when the type changes.
    const std::uint64_t internal_type =
        info.Extended_Data_Type != No_Value ? 32 + info.Extended_Data_Type : info.Data_Type;
    // Has to run before Guard_Band_Bytes is cleared at the end, as the spacing check may need it.
    // Offset and size in info are in stored bytes, not in those of the normalised copy.
    Check_Burst_Info(info);
    if ((Demux_Level_Mask & Demux_Option) != 0) Demux_Burst(internal_type, original, original_size);
    Feed_Burst(internal_type, adm_data, adm_unsupported, muxing_text);

    // Feed_Burst left the read offset in terms of the copy, whose size may differ. Setting it to
    // the stored size marks the whole burst as read.
    if (normalise) {
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Source_Offset = saved_offset;
        Element_Data_Size = original_size;
        Element_Read_Offset = original_size;
    }

    if (Is_Element_Usable()) {
        // The first burst is left out because nothing before it marks the start of a period. Once
        // the map holds its maximum of entries, no further burst is counted, not even one with a
        // period already in the map.
        if (Frame_Count != 0 && Burst_Size_Counts.size() < Max_Burst_Sizes) {
            std::uint64_t period = Guard_Band_Deduction + Guard_Band_Bytes + info.Size;
            // Inside a container with no guard band measured, the whole buffer handed over is
            // taken as one period.
            if (Is_Sub_Parser && Guard_Band_Deduction == 0 && Guard_Band_Bytes == 0) period = saved_length;
            ++Burst_Size_Counts[period];
        } else if (Frame_Count != 0 && Burst_Size_Counts.size() >= Max_Burst_Sizes) {
            Trace_Parser_Info("Too many distinct burst periods, the later ones are not counted");
        }
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        // Acceptance takes two bursts, or a sub-parser that has accepted its own data. When the
        // buffer reaches the end of the source no second burst can follow, so one is enough.
        const bool at_end = Source_Size != No_Value && saved_offset + saved_length >= Source_Size;
        if (!Is_Accepted() && (Frame_Count >= (at_end ? 1u : 2u) || (Sub_Parser && Sub_Parser->Is_Accepted())))
            Accept_Parser("SMPTE ST 337");
        // Accepting, filling and finishing can all happen during the same burst, in this order.
        // Filling waits for the sub-parser so that its fields are complete when Populate_Streams
        // imports them.
        if (Is_Accepted() && !Is_Filled() && Frame_Count >= 2 && (!Sub_Parser || Sub_Parser->Is_Filled())) {
            Run_Fill();
            // A per-file setting takes precedence over the global one. A speed below 1 ends
            // parsing here, but inside a container the decision to stop early is not taken by this
            // parser.
            const float speed =
                Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
            if (!Is_Sub_Parser && speed < 1) {
                // The rest of the file is not read: what the sub-parser timed from the bursts seen so far is no
                // measure of the whole, the file size and the burst period give it at the end.
                Resync_After_Jump();
                Request_Finish();
            }
        }
        // Without a sub-parser two bursts are enough to finish, whatever the parse speed. With
        // one, parsing goes on until it has finished itself.
        if (!Is_Finished() && Frame_Count >= 2 && (!Sub_Parser || Sub_Parser->Is_Finished()))
            Request_Finish("SMPTE ST 337");
    }
    // The gap before this burst is now used up. Left in place, it would be added to the period of
    // the next burst too.
    Guard_Band_Bytes = 0;
}

// Reads from big-endian data words, so each preamble word is Data_Bits wide whatever the container
// width. The reader is left at the start of the payload, except for gzip S-ADM, whose payload is
// consumed here and returned inflated in adm_data.
void File_SmpteSt0337::Read_Burst(Burst_Info& info, std::vector<std::uint8_t>& adm_data, vosk::WideString& muxing_text,
                                  bool& adm_unsupported) {
    // Bits of a data word beyond the 16 that the header fields use: 0, 4 or 8 for 16-, 20- or
    // 24-bit data.
    const std::uint8_t extra = Data_Bits > 16 ? static_cast<std::uint8_t>(Data_Bits - 16) : 0;
    Push_Element_Named("Header");
    Begin_BitReading();
    Skip_Bits(Data_Bits, "Pa");
    Skip_Bits(Data_Bits, "Pb");
    std::uint32_t value = 0;
    // From here to data_type the fields add up to 3 + 5 + 1 + 2 + 5 = 16 bits, the upper part of
    // Pc. In wider words the remaining low bits are reserved.
    Read_Bits_UInt8(3, info.Data_Stream_Number, "data_stream_number");
    Read_Bits_UInt8(5, info.Data_Type_Dependent, "data_type_dependent");
    Skip_Bit_Flag("error_flag");
    Read_Bits_UInt8(2, info.Data_Mode, "data_mode");
    Trace_FieldInfo_Add_String(std::to_string(16 + 4 * info.Data_Mode) + " bits");
    Read_Bits_UInt8(5, info.Data_Type, "data_type");
    // A 5-bit value is at most 31, so this index stays inside the table without a check.
    Trace_FieldInfo_Add_Text(Data_Types[info.Data_Type].Name);
    if (extra) Read_Bits_UInt32(extra, info.Reserved, "reserved");
    // The length is counted in bits, hence the division by 8 for the trace.
    Read_Bits_UInt32(Data_Bits, value, "length_code");
    Trace_FieldInfo_Add_String(std::to_string(value / 8) + " bytes");
    info.Length_Code = value;

    // Type 31 announces two more words, Pe and Pf. In Pe the reserved bits come first and the type
    // fills the low 16 bits, the reverse of the layout of Pc.
    if (info.Data_Type == 31) {
        if (extra) Read_Bits_UInt32(extra, info.Extended_Reserved, "reserved");
        std::uint16_t extended = 0;
        Read_Bits_UInt16(16, extended, "data_type");
        info.Extended_Data_Type = extended;
        Read_Bits_UInt32(Data_Bits, info.Pf, "reserved");
    }

    if (info.Extended_Data_Type == 1) {
        static constexpr const char* Positions[] = {"Full", "First", "Intermediate", "Last"};
        // The upper two of the five bits give the position, 0 to 3, which matches the four names.
        // The bits below tell which optional headers follow: 6 (binary 00110) is a full payload
        // with both format_info and assemble_info.
        const std::uint8_t position = info.Data_Type_Dependent >> 3;
        Trace_ElementInfo_Add_Text(Positions[position]);
        // The zeros stand when a header is absent, and then mean plain UTF-8, first track, a
        // single track and no timeline flag.
        std::uint8_t format_type = 0;
        std::uint8_t track_id = 0;
        std::uint8_t track_numbers = 0;
        std::uint8_t in_timeline = 0;
        // The fields take 12 + 4 bits, and with the extra reserved bits exactly one data word. The
        // same holds for assemble_info with 2 + 6 + 6 + 2 bits. A different total would shift the
        // start of the payload.
        if (info.Data_Type_Dependent & 4) {
            Push_Element_Named("format_info");
            Skip_Bits(12, "reserved");
            Read_Bits_UInt8(4, format_type, "format_type");
            if (format_type <= 1) Trace_FieldInfo_Add_Text(format_type ? "UTF-8 gzip" : "UTF-8");
            if (extra) Skip_Bits(extra, "reserved");
            Pop_Element();
        }
        if (info.Data_Type_Dependent & 2) {
            Push_Element_Named("assemble_info");
            Skip_Bits(2, "reserved");
            Read_Bits_UInt8(6, track_id, "Track_ID");
            Read_Bits_UInt8(6, track_numbers, "track_numbers");
            Read_Bits_UInt8(2, in_timeline, "in_timeline_flag");
            if (extra) Skip_Bits(extra, "reserved");
            Pop_Element();
        }
        std::string text = "SMPTE ST 337 / SMPTE ST 2116";
        // track_numbers is one less than the number of tracks. With track_numbers 0 and
        // format_type 1 the text ends in " Level AX1". It is built before the support test below,
        // so it can name a level whose payload is then skipped.
        if (info.Data_Stream_Number == 0 && position == 0 && in_timeline == 0 && format_type <= 1) {
            text += " Level A";
            if (format_type == 1) text += 'X';
            // More than nine tracks: the count itself.
            text += std::to_string(track_numbers + 1);
        }
        muxing_text.Decode_Utf8(text);

        // An existing sub-parser also rules the burst out, so once one has been made, Feed_Burst
        // skips the payload of later S-ADM bursts. Plain UTF-8 takes neither branch: its payload
        // stays in the buffer and is fed from there.
        if (Sub_Parser || info.Data_Stream_Number != 0 || position != 0 || in_timeline != 0 || track_id != 0 ||
            track_numbers != 0 || format_type > 1) {
            adm_unsupported = true;
        } else if (format_type == 1) {
            // The gzip stream, Data_Bits / 4 bytes per pair of data words.
            const std::uint64_t group_bits = 2u * Data_Bits;
            // Pairs are used because two words always make whole bytes: 2 x 20 bits are 5 bytes,
            // while a single 20-bit word is 2.5. The largest pair, 48 bits, fits the 64-bit read.
            const std::uint64_t groups = Bit_Reader.Bits_Remaining / group_bits;
            std::vector<std::uint8_t> packed;
            packed.reserve(groups * (Data_Bits / 4u));
            for (std::uint64_t g = 0; g < groups; ++g) {
                std::uint64_t bits = 0;
                Read_Bits_UInt64(static_cast<std::uint8_t>(group_bits), bits, nullptr);
                // Highest byte first, which keeps the order of the stream: for 16-bit data the
                // shifts are 24, 16, 8 and 0.
                for (unsigned k = Data_Bits / 4u; k-- > 0;)
                    packed.push_back(static_cast<std::uint8_t>(bits >> (8 * k)));
            }
            // What is left is less than one pair of words, so it cannot be a full group.
            if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "Padding");
            adm_data = Inflate_Adm_Gzip(packed.data(), packed.size());
        }
    }
    End_BitReading();
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Checks of SMPTE ST 337 and ST 338

void File_SmpteSt0337::Check_Burst_Info(const Burst_Info& info) {
    // Messages gather while the burst is checked, and the flush at the end of the method closes
    // the set for this burst.
    const auto message = [this](const char* field, const std::string& text) {
        Add_Conformance_Message(field, text, 0);
    };
    // Returned as std::string so that it can be joined to the literals around it. Checked_Edition
    // has to be a valid index into Edition_Names.
    const auto edition = [this] { return std::string(Edition_Names[Checked_Edition]); };

    // Handled apart because the formula for the other modes would turn 3 into 28 bits. Modes 0, 1
    // and 2 stand for 16, 20 and 24 bits.
    if (info.Data_Mode == 3)
        message("burst_info data_mode", "data_mode is reserved (actual 3)");
    else if (16u + 4u * info.Data_Mode != Data_Bits)
        message("burst_info data_mode", "data_mode is not the bit depth of the sync words (actual " +
                                            std::to_string(16 + 4 * info.Data_Mode) + "-bit, expected " +
                                            std::to_string(Data_Bits) + "-bit)");
    if (info.Reserved != 0) message("burst_info reserved", "Reserved bits of burst_info are not 0");
    if (info.Data_Type != 2 && info.Data_Stream_Number == 7)
        message("burst_info data_stream_number",
                "data_stream_number is reserved for time stamp data bursts (actual 7)");
    if (info.Data_Type == 2 && info.Data_Stream_Number != 7)
        message("burst_info data_stream_number", "data_stream_number of the time stamp data burst is wrong (actual " +
                                                     std::to_string(info.Data_Stream_Number) + ", expected 7)");
    // One bit per data_stream_number, 0 to 7, so streams 0 and 7 give 0x81. Null bursts (type 0)
    // do not count. Conclude_Streams uses the result to see whether the main audio service ever
    // appeared.
    if (info.Data_Type != 0) Stream_Numbers_Seen |= static_cast<std::uint8_t>(1u << info.Data_Stream_Number);

    const std::uint8_t first = Data_Types[info.Data_Type].First_Edition;
    // Runs only when an edition was asked for. DTS, first defined at index 2, is reported when
    // edition index 1 is checked.
    if (Edition_Requested) {
        if (first == Reserved)
            message("burst_info data_type", "data_type is reserved (actual " + std::to_string(info.Data_Type) + ")");
        else if (first > Checked_Edition)
            message("burst_info data_type", "data_type is not defined in the checked edition (actual " +
                                                std::to_string(info.Data_Type) + ", checked edition " + edition() +
                                                ")");
    }

    // Type 31 exists from edition index 1 on, so none of these checks apply to index 0. The
    // structural ones need no requested edition, unlike the two on whether the type is defined.
    if (info.Extended_Data_Type != No_Value && Data_Types[31].First_Edition <= Checked_Edition) {
        if (info.Extended_Reserved != 0)
            message("extended_data_type", "Higher significance bits of extended_data_type are not 0");
        if (info.Pf != 0) message("Pf", "Pf is wrong (actual " + std::to_string(info.Pf) + ", expected 0)");
        // Pe and Pf are part of the counted length, so the code is at least two data words in
        // bits: 32 for 16-bit data, 48 for 24-bit.
        if (info.Length_Code < 2u * Data_Bits) message("length_code", "length_code does not count Pe and Pf");
        const std::string hex = Hex4(info.Extended_Data_Type);
        // First in the chain, so that these two values are reported with or without a requested
        // edition, and just once.
        if (info.Extended_Data_Type == 0x4E1F || info.Extended_Data_Type == 0xF872)
            message("extended_data_type", "extended_data_type is forbidden (actual 0x" + hex + ")");
        else if (Edition_Requested && info.Extended_Data_Type == 1 && Checked_Edition < 3)
            message("extended_data_type", "extended_data_type is not defined in the checked edition (actual 0x" + hex +
                                              ", checked edition " + edition() + ")");
        else if (Edition_Requested && info.Extended_Data_Type > 1)
            message("extended_data_type", "extended_data_type is reserved (actual 0x" + hex + ")");
    }

    // AES3 frames: a pair of container words.
    const std::uint64_t frame_bytes = Pair_Bytes();
    // A pair of 4-bit words is one byte, so this lower limit also keeps frame_bytes from being 0
    // in the divisions below.
    if (Is_Sub_Parser && Container_Bits >= 4) {
        std::uint64_t gap = Guard_Band_Bytes;
        // The end of the previous burst is the better measure once it is known. An offset that
        // lies before that end counts as no gap, which avoids unsigned wrap-around.
        if (Previous_Burst_End != No_Value)
            gap = info.Offset > Previous_Burst_End ? info.Offset - Previous_Burst_End : 0;
        // Rounded up to whole AES3 frames: with 4-byte frames, 6145 bytes count as 1537.
        std::uint64_t count = (info.Size + frame_bytes - 1) / frame_bytes;
        // Four subframes of 0 before a burst let a receiver find the sync; without them the frames add up.
        if (gap < 2 * frame_bytes) count += (gap + frame_bytes - 1) / frame_bytes + Frames_Without_Zero_Gap;
        // A wide enough gap starts the count again at this burst alone. With 16-bit words, bursts
        // of 6144 bytes that each follow a 4-byte gap add 1536 + 1 frames, so three of them reach
        // 4611 and trigger the message.
        Frames_Without_Zero_Gap = count;
        if (Frames_Without_Zero_Gap >= Zero_Gap_Window) {
            message("Burst spacing", "No data burst is preceded by 4 subframes of 0 during 4096 AES3 frames");
            // Starting again from 0 limits the message to once per window rather than once per
            // burst.
            Frames_Without_Zero_Gap = 0;
        }
        Previous_Burst_End = info.Offset + info.Size;
    }

    // The limit on the stream number keeps the index into Last_Ac3_Burst_Frame between 0 and 6.
    if ((info.Data_Type == 1 || info.Data_Type == 16) && info.Data_Stream_Number < 7) {
        if (info.Data_Type_Dependent & 7)
            message("burst_info data_type_dependent", "Reserved bits of data_type_dependent are not 0");
        // A position in whole AES3 frames, or unknown when the burst does not start on a frame
        // boundary. With 16-bit words, offsets 0 and 6144 are frames 0 and 1536, the expected
        // distance.
        const std::uint64_t position =
            frame_bytes != 0 && info.Offset % frame_bytes == 0 ? info.Offset / frame_bytes : No_Value;
        std::uint64_t& last = Last_Ac3_Burst_Frame[info.Data_Stream_Number];
        // Bit 3 of data_type_dependent is rep_rate_flag. When it is set the distance may differ
        // from 1536, so nothing is compared.
        if (!(info.Data_Type_Dependent & 8) && last != No_Value && position != No_Value) {
            const std::uint64_t distance = position > last ? position - last : last - position;
            if (distance != Ac3_Burst_Frames)
                message("Burst spacing", "Data burst spacing is wrong as rep_rate_flag is 0 (actual " +
                                             std::to_string(distance) + " AES3 frames, expected 1536)");
        }
        // Stored even when no comparison was made, so the next burst is measured from this one. An
        // unknown position also switches off the comparison for the next burst.
        last = position;
    }
    Flush_Frame_Conformance(false);
}

// ---------------------------------------------------------------------------------------------------------------
// Sub-parsers

// The burst as stored: a Dolby E burst whole (20-bit words in the 24-bit form), any other without its preamble.
void File_SmpteSt0337::Demux_Burst(std::uint64_t internal_type, const std::uint8_t* burst, std::uint64_t size) {
    // Only the words Pa to Pd are removed, so in an extended burst Pe and Pf stay at the front of
    // the output. A burst that holds nothing but its preamble emits no event.
    if (internal_type != Type_Dolby_E) {
        const std::uint64_t preamble = Container_Bits / 2u;
        if (size > preamble) Emit_Demux_Event(burst + preamble, size - preamble, 0);
        return;
    }
    if (Container_Bits == 20 && Endianness_Code == 'L') {
        const std::vector<std::uint8_t> repacked = Repack_Twenty_Bit_Pairs(burst, size, false);
        Emit_Demux_Event(repacked.data(), repacked.size(), 0);
        return;
    }
    Emit_Demux_Event(burst, size, 0);
}

// The index is the internal type, so S-ADM is 33. The setting is shared by all instances and
// affects sub-parsers made afterwards, not those already running. Null brings back the built-in
// maker, and a type past the table is ignored.
void File_SmpteSt0337::Set_Data_Type_Parser(std::uint64_t data_type, Data_Type_Parser_Maker make) {
    if (data_type < Data_Type_Count) Data_Type_Replacements[data_type].store(make, std::memory_order_release);
}

// Keeps one sub-parser for as long as the data type stays the same, makes it when first needed,
// hands it the payload and takes its timing back. Bursts that are skipped return early and so
// leave the time stamps as they are.
void File_SmpteSt0337::Feed_Burst(std::uint64_t internal_type, const std::vector<std::uint8_t>& adm_data,
                                  bool adm_unsupported, const vosk::WideString& muxing_text) {
    // A new type starts afresh: whatever the old sub-parser had gathered goes with it.
    if (internal_type != Current_Data_Type) {
        Sub_Parser.reset();
        Adm_Stub = false;
        Current_Data_Type = internal_type;
    }
    // Guards the unsigned subtraction in case the header reads went past the end of the element.
    const std::uint64_t payload_left =
        Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    if (adm_unsupported) {
        Skip_Bytes(payload_left, "Data (Unsupported)");
        return;
    }
    const Data_Type_Row* row = Row_Of(internal_type);
    if (!Sub_Parser && row) {
        const Parser_Maker make = Maker_Of(internal_type);
        // An S-ADM burst with neither inflated data nor bytes left has nothing to parse, so it
        // goes on to the stub below.
        if (make && !(internal_type == Type_Sadm && adm_data.empty() && payload_left == 0)) {
            Sub_Parser = make();
            if (Sub_Parser) {
                if (internal_type == Type_Sadm) Set_Adm_MuxingMode(*Sub_Parser, muxing_text);
                Start_Sub_Parser(Sub_Parser.get());
            }
        }
        if (!Sub_Parser && internal_type == Type_Sadm) {
            // An ADM burst that no parser reads (it has no payload, or there is no ADM parser) still says that
            // the metadata is there.
            auto stub = Make_Unknown_Parser();
            // The stub is accepted and finished at once. Being accepted, it has its stream
            // imported by Populate_Streams; being finished, it makes the test below skip the
            // payload.
            Start_Sub_Parser(stub.get());
            stub->Accept_Parser();
            stub->Create_Stream(StreamKind::Audio);
            stub->Fill_Field_By_Name(StreamKind::Audio, 0, "Metadata_Format", u"ADM");
            stub->Fill_Field_By_Name(StreamKind::Audio, 0, "Metadata_MuxingMode", muxing_text);
            stub->Request_Finish();
            Sub_Parser = std::move(stub);
            Adm_Stub = true;
        }
    }
    if (!Sub_Parser || Sub_Parser->Is_Finished()) {
        Skip_Bytes(payload_left, "Data");
        return;
    }

    // Converts container bytes to data bytes, multiplying first to keep precision: with 20-bit
    // data in 24-bit words, 480 bytes become 400.
    if (internal_type == Type_Dolby_E)
        Set_DolbyE_Guard_Band_Before(*Sub_Parser, Guard_Band_Bytes * Data_Bits / Container_Bits);
    Sub_Parser->Timing_Current.PTS = Timing_Current.PTS;
    Sub_Parser->Timing_Current.DTS = Timing_Current.DTS;
    Sub_Parser->Timing_Current.Duration = Timing_Current.Duration;
    // Inflated S-ADM data exists only in adm_data. Any other payload is read from the buffer,
    // which at this point is the normalised copy if one was made.
    if (!adm_data.empty()) {
        Feed_Sub_Parser(Sub_Parser.get(), adm_data.data(), adm_data.size());
    } else {
        // Trailing padding is held back from the sub-parser, in whole bytes. If nothing but
        // padding is left, nothing is fed.
        const std::uint64_t padding = Padding_Bits / 8u;
        const std::uint64_t size = payload_left > padding ? payload_left - padding : 0;
        if (size != 0) Feed_Sub_Parser(Sub_Parser.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset, size);
    }
    Element_Read_Offset = Element_Data_Size;
    Timing_Current.Duration = Sub_Parser->Timing_Current.Duration;
    // Moves the times on to the next burst by the duration the sub-parser reported. If either
    // value is unknown, or the sum would reach No_Value or wrap around, the time becomes unknown
    // instead.
    for (std::uint64_t* time : {&Timing_Current.DTS, &Timing_Current.PTS}) {
        if (Timing_Current.Duration == No_Value || *time == No_Value || *time > No_Value - 1 - Timing_Current.Duration)
            *time = No_Value;
        else
            *time += Timing_Current.Duration;
    }
    // The reverse conversion, from data bytes to container bytes: 400 become 480.
    // Read_Element_Payload adds the result to the burst period.
    if (internal_type == Type_Dolby_E)
        Guard_Band_Deduction = Get_DolbyE_Guard_Band_After(*Sub_Parser) * Container_Bits / Data_Bits;
}

// ---------------------------------------------------------------------------------------------------------------
// Stream fields

void File_SmpteSt0337::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"SMPTE ST 337");
    Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode", u"CBR");
}

// Streams come from the sub-parser if it has accepted, otherwise from the table row of the data
// type. The bit rate and the carrier's own fields are then added on top, so the import has to come
// first.
void File_SmpteSt0337::Populate_Streams() {
    StreamKind kind = StreamKind::None;
    if (Sub_Parser && Sub_Parser->Is_Accepted()) {
        Run_Fill_Of(Sub_Parser.get());
        Import_All_Streams(*Sub_Parser);
        if (Count_Streams(StreamKind::Audio) != 0) {
            kind = StreamKind::Audio;
            double rate = Query_Field_By_Name(StreamKind::Audio, 0, "FrameRate").Parse_Float64();
            // Written as a negated comparison so that NaN is rejected along with zero and negative
            // values.
            if (!(rate > 0) || !std::isfinite(rate)) rate = 0;
            // NTSC-related rates are exactly r / 1.001.
            const double rounded = std::round(rate);
            // For 29.97 the rounded rate is 30 and the limits are about 29.955 and 29.985, so the
            // rate becomes 30 / 1.001. A rate of 31.25 lies outside the limits for 31 and is kept.
            if (rate != 0 && rate > rounded / 1.0015 && rate < rounded / 1.0005) rate = rounded / 1.001;
            // An unusable rate leaves an earlier Frame_Rate in place.
            if (rate != 0) Frame_Rate = rate;
        } else {
            // The loop does not stop at the first match, so the last kind in the list that has
            // streams is the one taken.
            for (const StreamKind candidate :
                 {StreamKind::Video, StreamKind::Text, StreamKind::Other, StreamKind::Image, StreamKind::Menu})
                if (Count_Streams(candidate) != 0) kind = candidate;
        }
    } else if (const Data_Type_Row* row = Row_Of(Current_Data_Type);
               row && Current_Data_Type < Type_Sadm && row->Kind != StreamKind::None) {
        // KLV, for example, gives a Menu stream with Format "KLV". S-ADM is excluded, since its
        // stream comes from a parser or the stub.
        kind = row->Kind;
        if (Count_Streams(kind) == 0 || Query_Field_By_Name(kind, 0, "Format").empty()) {
            if (Count_Streams(kind) == 0) Create_Stream(kind);
            vosk::WideString name;
            name.Decode_Utf8(row->Name);
            Fill_Field_By_Name(kind, 0, "Format", name);
            Fill_Field_By_Name(kind, 0, "Codec", name);
        }
    }

    // The mean period between bursts gives the bit rate.
    if (Frame_Rate > 0) {
        double period = 0;
        const std::uint64_t step = Pair_Bytes();
        std::uint64_t total = 0;
        double weighted = 0;
        for (const auto& [size, count] : Burst_Size_Counts) {
            total += count;
            weighted += static_cast<double>(size) * static_cast<double>(count);
        }
        if (Burst_Size_Counts.size() == 1) {
            // With one distinct period, that period is exact and needs no minimum number of
            // bursts.
            period = static_cast<double>(Burst_Size_Counts.begin()->first);
        } else if (Burst_Size_Counts.size() == 2) {
            // Relies on the map being ordered by size. Example with 16-bit words: 6404 bytes twice
            // and 6408 three times pass, as 6 <= 6 and 6 <= 9. The period is then 6404 + 4 x 3 / 5
            // = 6406.4, which at 30 / 1.001 bursts per second is exactly 1536000 bit/s.
            const auto small = *Burst_Size_Counts.begin();
            const auto large = *Burst_Size_Counts.rbegin();
            // NTSC-rate periods alternate between two sizes one pair apart, three of one for two of the other.
            if (large.first - small.first == step && 3 * small.second <= 2 * large.second &&
                2 * large.second <= 3 * (small.second + 1))
                period = static_cast<double>(small.first) + Container_Bits * 0.25 * 3 / 5;
            else if (total >= 10)
                period = weighted / static_cast<double>(total);
        } else if (total >= 10) {
            // The plain mean needs at least ten counted bursts. With fewer the period stays 0 and
            // no bit rate is given.
            period = weighted / static_cast<double>(total);
        }
        const std::uint64_t audio_count = Count_Streams(StreamKind::Audio);
        if (period > 0) {
            // AC-3 in 16-bit words: 6144 bytes x 8 x 31.25 bursts per second = 1536000 bit/s,
            // equal to the nominal two subframes at 48 kHz. A result within 0.1 % of nominal is
            // set to it; others, such as those of 44.1 kHz carriers, stay as computed.
            double bit_rate = period * 8 * Frame_Rate;
            const double nominal = Container_Bits * 96000.0;
            if (std::fabs(bit_rate - nominal) <= nominal * 0.001) bit_rate = nominal;
            Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", bit_rate, 0, true);
            // The carrier's rate belongs to all streams together, so the first one gets it in full
            // and the others 0. A sum over the streams then counts it once.
            for (std::uint64_t i = 0; i < audio_count; ++i)
                Fill_Field_By_Name(StreamKind::Audio, i, "BitRate_Encoded", i == 0 ? vosk::WideString() : u"0", true);
            if (audio_count != 0) Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate_Encoded", bit_rate, 0, true);
        } else {
            for (std::uint64_t i = 0; i < audio_count; ++i)
                Clear_Field_By_Name(StreamKind::Audio, i, "BitRate_Encoded");
        }
    }

    if (kind == StreamKind::None) return;
    const bool audio = kind == StreamKind::Audio;
    const std::uint64_t count = Count_Streams(kind);
    for (std::uint64_t i = 0; i < count; ++i) {
        // A filled Metadata_MuxingMode marks a stream that stands for ADM metadata. Inside a
        // container such a stream gets none of the carrier's fields.
        const bool adm = !Query_Field_By_Name(kind, i, "Metadata_MuxingMode").empty();
        if (Is_Sub_Parser && adm) continue;
        // Outside a container, an audio stream without a Format, such as the one the ADM stub
        // makes, is described as the two-channel PCM that carries the bursts.
        if (!Is_Sub_Parser && audio && Query_Field_By_Name(kind, i, "Format").empty()) {
            Fill_Field_By_Name(kind, i, "Format", u"PCM");
            Fill_Field_By_Name(kind, i, "Channel(s)", u"2");
        }
        if (Endianness_Code == 'L' && Query_Field_By_Name(kind, i, "Format_Settings_Endianness") == u"Little")
            Endianness_Code = 'B';
        if (Endianness_Code == 'B' || Endianness_Code == 'L') {
            const char16_t* text = Endianness_Code == 'B' ? u"Big" : u"Little";
            Fill_Field_By_Name(kind, i, "Format_Settings", text);
            Fill_Field_By_Name(kind, i, "Format_Settings_Endianness", text, true);
        }
        Fill_Field_By_Name_UInt8(kind, i, "Format_Settings_Mode", Container_Bits);
        if (audio) {
            // A bit depth found by the sub-parser is kept, and the width of the data words is only
            // the fallback.
            if (Query_Field_By_Name(kind, i, "BitDepth").empty())
                Fill_Field_By_Name_UInt8(kind, i, "BitDepth", Data_Bits);
            if (Query_Field_By_Name(kind, i, "BitRate_Mode") != u"CBR")
                Fill_Field_By_Name(kind, i, "BitRate_Mode", u"CBR");
        }
        if (Is_Sub_Parser && !adm) Fill_Field_By_Name(kind, i, "MuxingMode", u"SMPTE ST 337");
    }
}

// Runs the sub-parser's own ending first, because the durations and frame counts taken from it
// below may be set only then.
void File_SmpteSt0337::Conclude_Streams() {
    const std::uint64_t audio_count = Count_Streams(StreamKind::Audio);
    if (Sub_Parser && Sub_Parser->Is_Accepted()) {
        Finish_Sub_Parser(Sub_Parser.get());
        // Streams are matched by index, and both limits are needed because the two parsers may
        // hold different numbers of them.
        for (std::uint64_t i = 0; i < audio_count && i < Sub_Parser->Count_Streams(StreamKind::Audio); ++i)
            for (const char* name : {"Duration", "FrameCount"}) {
                const vosk::WideString value = Sub_Parser->Query_Field_By_Name(StreamKind::Audio, i, name);
                if (!value.empty()) Fill_Field_By_Name(StreamKind::Audio, i, name, value, true);
            }
        if (!Is_Sub_Parser && audio_count != 0) {
            // With a single constant period the file size gives the number of bursts: 6144000 /
            // 6144 = 1000. With several periods no count is derived.
            if (Query_Field_By_Name(StreamKind::Audio, 0, "FrameCount").empty() && Source_Size != No_Value &&
                Burst_Size_Counts.size() == 1 && Burst_Size_Counts.begin()->first != 0)
                Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "FrameCount",
                                          Source_Size / Burst_Size_Counts.begin()->first);
            if (Query_Field_By_Name(StreamKind::Audio, 0, "Duration").empty())
                Fill_Field_By_Name(StreamKind::Audio, 0, "Duration",
                                   Query_Field_By_Name(StreamKind::General, 0, "Duration"));
        }
    }
    // As with the bit rate, the whole source size goes to the first stream and 0 to the rest, so
    // that a sum does not count it twice.
    if (!Is_Sub_Parser && Source_Size != No_Value)
        for (std::uint64_t i = 0; i < audio_count; ++i)
            Fill_Field_By_Name_UInt64(StreamKind::Audio, i, "StreamSize_Encoded", i == 0 ? Source_Size : 0, 10, true);
    // Needs at least one burst that is not null. A value of 0x02, stream 1 alone, is reported,
    // while 0x03 is not.
    if (Stream_Numbers_Seen != 0 && !(Stream_Numbers_Seen & 1)) {
        Add_Conformance_Message("burst_info data_stream_number",
                                "No data burst has data_stream_number 0 (main audio service)", 0);
        Flush_Frame_Conformance(true);
    }
    // Comes last, so that the message just above is flushed before the results are published.
    Publish_Conformance(StreamKind::None, 0);
}

} // namespace orbicle
