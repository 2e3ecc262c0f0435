// AC-3 family: synchronisation (the CRC of ATSC A/52 and ETSI TS 102 366, byte-swapped streams, the 16-byte time
// stamps), element sizes, the payload dispatch, frame counting, the MP4 configuration records and the bypass of
// the CRC ("file_ac3_ignorecrc").
#include "parsers/audio/ac3/File_Ac3.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Nested_Analysis.h"
#include "parsers/shared/Sync_Byte_Scan.h"
#include "parsers/audio/ac3/Ac3_Helpers.h"

#include "Os_File.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

// A top-level stream without a syncframe in its first 64 KiB is not one; a stream that lost its frames is searched
// for 1 MiB before the rest is given up.
constexpr std::uint64_t Ac3_Sync_Search_Bytes = 0x10000;
constexpr std::uint64_t Ac3_Resync_Search_Bytes = 0x100000;
constexpr std::uint64_t Ac3_Timestamp_Bytes = 16;

// The 16-byte time stamp that some broadcast encoders put before each syncframe: 01 10 00 H 00 M 00 S 00 F with BCD
// hours, minutes, seconds and frames (bit 6 of F the drop-frame flag).
bool Ac3_Is_Timestamp(const std::uint8_t* b) {
    // Each BCD digit is checked on its own: 0x59 passes, while 0x60 fails on its tens digit and
    // 0x1A on its units digit.
    const auto bcd = [](std::uint8_t v) { return (v >> 4) < 6 && (v & 0x0F) < 10; };
    return b[0] == 0x01 && b[1] == 0x10 && b[2] == 0x00 && bcd(b[3]) && b[4] == 0x00 && bcd(b[5]) && b[6] == 0x00 &&
           bcd(b[7]) && b[8] == 0x00 && !(b[9] & 0x80) && (b[9] & 0x0F) < 10;
}

// Byte i of a frame at p, in either byte order (the swapped layout exchanges the bytes of each 16-bit word).
inline std::uint8_t Ac3_Byte(const std::uint8_t* p, std::uint64_t i, bool swapped) {
    // Flipping bit 0 of the index swaps the two bytes of a word: byte 4 is read from p[5] and byte
    // 5 from p[4], so six readable bytes are enough in both layouts.
    return p[swapped ? (i ^ 1) : i];
}

// Size of the one syncframe at p (6 bytes readable); 0 when the bsid has none.
std::uint64_t Ac3_Syncframe_Size(const std::uint8_t* p, bool swapped, std::uint8_t& bsid) {
    // The bsid is the top five bits of byte 5 in AC-3 and E-AC-3 alike, so it can be read before
    // knowing which of the two size rules applies.
    bsid = Ac3_Byte(p, 5, swapped) >> 3;
    if (bsid <= 9) {
        const std::uint8_t b4 = Ac3_Byte(p, 4, swapped);
        // Byte 4 holds fscod in its top two bits and frmsizecod in the low six.
        return Get_Ac3_Frame_Size(b4 & 0x3F, b4 >> 6);
    }
    // E-AC-3 stores an 11-bit count of 16-bit words, less one: bytes 2 and 3 of 0x02 0xFF give
    // (767 + 1) * 2 = 1536 bytes. A bsid of 10 belongs to neither branch and yields 0.
    if (bsid >= 11 && bsid <= 16)
        return ((((Ac3_Byte(p, 2, swapped) << 8) | Ac3_Byte(p, 3, swapped)) & 0x7FF) + 1u) * 2;
    return 0;
}

} // namespace

File_Ac3::File_Ac3() {
    Parser_Label = "AC-3";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0xA1;
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    // Stays unset until Begin_Synced_Parsing starts the numbering at 0.
    Frame_Number = No_Value;
    Uses_Container_Timing = true;
    Stamp_Starts_First_Frame = true;
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
    Detection_Limit = Ac3_Sync_Search_Bytes;
    Detection_Limit_Full = Ac3_Resync_Search_Bytes;
    // 255 marks a value not read yet, since 0 is a valid code for these fields. Parse_Frames
    // relies on it: while Slot_Acmod[0] is 255 nothing is counted or accepted.
    std::fill(std::begin(Slot_Acmod), std::end(Slot_Acmod), std::uint8_t{255});
    std::fill(std::begin(Slot_Cmixlev), std::end(Slot_Cmixlev), std::uint8_t{255});
    std::fill(std::begin(Slot_Surmixlev), std::end(Slot_Surmixlev), std::uint8_t{255});
    std::fill(std::begin(Slot_Roomtyp), std::end(Slot_Roomtyp), std::uint8_t{255});
    std::fill(std::begin(Slot_Dmixmod), std::end(Slot_Dmixmod), std::uint8_t{255});
}

File_Ac3::~File_Ac3() = default;

float File_Ac3::Parse_Speed_Value() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// ---------------------------------------------------------------------------------------------------------------
// CRC and its bypass

bool File_Ac3::Crc_Bypass() {
    // The answer is worked out once, at the first CRC check, and then kept, so the nested analysis
    // runs at most once per parser.
    if (!Ignore_Crc_Read) {
        Ignore_Crc_Read = true;
        Ignore_Crc = Per_File_Config && Per_File_Config->Get_File_Ac3_IgnoreCrc();
        if (Ignore_Crc) {
            // The option trusts frames only in a raw AC-3 or E-AC-3 file: a second analysis of the file, with
            // settings of its own, says whether it is one. A container's stream, standard input, a URL or a
            // memory buffer is not a raw file, and nothing is opened for them.
            Ignore_Crc = false;
            const vosk::WideString& name = Source_Name;
            if (!Is_Sub_Parser && Can_Reopen_Source(name) && vosk::Os_File::Test_Exists(name) &&
                !vosk::Os_File::Test_Stream(name)) {
                if (std::unique_ptr<Nested_Analysis> probe = Make_Nested_Analysis()) {
                    ++Nested_Crc_Checks;
                    probe->Options().Set_File_ParseSpeed(0);
                    probe->Set_Option(u"Demux", u"0");
                    if (probe->Open_File(name) != 0) {
                        // The result stays false unless the nested analysis opens the file and
                        // names its format exactly as one of these two; a failed probe therefore
                        // leaves the CRC check in force.
                        const vosk::WideString format = probe->Get_Field_By_Name(StreamKind::General, 0, u"Format");
                        Ignore_Crc = format == u"AC-3" || format == u"E-AC-3";
                    }
                }
            }
        }
    }
    return Ignore_Crc;
}

bool File_Ac3::Check_Crc(const std::uint8_t* frame, std::uint64_t size, std::uint8_t bsid) {
    // The bypass comes first: when it is active no CRC is computed, and the frame is accepted on
    // its sync word and size alone.
    return Crc_Bypass() || Is_Ac3_Syncframe_Crc_Valid(frame, size, bsid);
}

// A big-endian copy of the byte-swapped bytes at offset, kept in Swap_Buffer.
bool File_Ac3::Swap_Copy(std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t position = Source_Offset + offset;
    // The copy is keyed by source offset, not by buffer offset, so it stays usable after the
    // buffer has moved. It may be longer than the size asked for; a shorter one is made again.
    if (Swap_Position == position && Swap_Buffer.size() >= size) return true;
    // Testing offset first keeps the subtraction from wrapping around.
    if (offset > Buffer_Length || size > Buffer_Length - offset) return false;
    Swap_Buffer.assign(Buffer_Data + offset, Buffer_Data + offset + size);
    // 77 0B becomes 0B 77. With an odd size the last byte has no partner and stays as it is.
    for (std::size_t i = 0; i + 1 < Swap_Buffer.size(); i += 2)
        std::swap(Swap_Buffer[i], Swap_Buffer[i + 1]);
    Swap_Position = position;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Frame search

// Whether a frame starts at offset (8 bytes readable); false only when more bytes are needed. Sets In_Sync.
bool File_Ac3::Test_Frame(std::uint64_t offset) {
    // The return value and In_Sync answer different questions: true with In_Sync false means the
    // offset was tested and holds no frame, so the caller may move on; false means try the same
    // offset again with more data, and In_Sync is then left untouched.
    const std::uint8_t* p = Buffer_Data + offset;
    const bool direct = p[0] == 0x0B && p[1] == 0x77;
    const bool swapped = p[0] == 0x77 && p[1] == 0x0B;
    if (direct || swapped) {
        std::uint8_t bsid = 0;
        const std::uint64_t size = Ac3_Syncframe_Size(p, swapped, bsid);
        Bsid = bsid;
        // A size of 0, from a bsid or size code without a frame length, cannot be a syncframe; the
        // offset is then still tried as a TrueHD or MLP unit, as it is after a failed CRC.
        if (size >= 6) {
            if (size > Buffer_Length - offset) {
                // The whole frame is needed for its CRC, unless the data ends here.
                if (Source_Size == No_Value || Source_Offset + Buffer_Length < Source_Size) return false;
            } else if (direct) {
                if (Check_Crc(p, size, bsid)) {
                    In_Sync = true;
                    return true;
                }
            } else if (Swap_Copy(offset, size)) {
                if (Check_Crc(Swap_Buffer.data(), size, bsid)) {
                    Big_Endian = false;
                    In_Sync = true;
                    return true;
                }
                // The rejected copy must go, because Is_Frame_Complete takes a non-empty
                // Swap_Buffer as a sign that a swapped frame was found.
                Swap_Buffer.clear();
                Swap_Position = No_Value;
            }
        }
    }
    // Before the first unit is known, only the format sync in bytes 4 to 7 (F8 72 6F BA or BB)
    // identifies one. Once Hd_Seen is set, units without a format sync must pass too, so the
    // offset is accepted without that pattern.
    if (!Hd_Seen && !(p[4] == 0xF8 && p[5] == 0x72 && p[6] == 0x6F && (p[7] == 0xBA || p[7] == 0xBB))) {
        In_Sync = false;
        return true;
    }
    Hd_Follow = true;
    In_Sync = true;
    return true;
}

// Size of the element at offset: a syncframe, and the dependent substream 0 that follows an independent one.
// more_needed: the buffer ends before the next syncframe's header could be seen.
std::uint64_t File_Ac3::Get_Frame_Size(std::uint64_t offset, bool& more_needed) {
    more_needed = false;
    // Also bounds the reads below: Ac3_Syncframe_Size needs six bytes. The caller has already
    // checked the sync word, so the first byte alone tells the byte order.
    if (offset > Buffer_Length || Buffer_Length - offset < 6) return 1;
    const std::uint8_t* p = Buffer_Data + offset;
    const bool swapped = p[0] == 0x77;
    std::uint8_t bsid = 0;
    std::uint64_t size = Ac3_Syncframe_Size(p, swapped, bsid);
    Bsid = bsid;
    if (bsid <= 9) {
        const std::uint8_t b4 = Ac3_Byte(p, 4, swapped);
        ++Fscod_Counts[b4 >> 6];
        ++Frmsizecod_Counts[b4 & 0x3F];
    } else if (bsid < 11 || bsid > 16) {
        return 1;
    }
    // Reset for each element, because Parse_Frames uses the count to decide whether the syncframes
    // are shown inside a common block.
    Dependent_Frame_Count = 0;
    if (size == 0) return 0;
    // Only when six bytes of the following frame are in the buffer can its header be judged; the
    // first comparison keeps the subtraction in the second from wrapping.
    if (size <= Buffer_Length - offset && Buffer_Length - offset - size >= 6) {
        const std::uint8_t* next = p + size;
        const bool next_sync = swapped ? (next[0] == 0x77 && next[1] == 0x0B) : (next[0] == 0x0B && next[1] == 0x77);
        const std::uint8_t next_bsid = Ac3_Byte(next, 5, swapped) >> 3;
        const std::uint8_t b2 = Ac3_Byte(next, 2, swapped);
        // The top two bits of byte 2 are the stream type (0 is independent) and the next three the
        // substream number. 0x47 gives type 1 and substream 0, so that frame joins this element;
        // 0x07 has type 0 and starts an element of its own.
        if (next_sync && next_bsid >= 10 && next_bsid <= 16 && (b2 >> 6) != 0 && ((b2 >> 3) & 7) == 0) {
            ++Dependent_Frame_Count;
            std::uint8_t dependent_bsid = 0;
            size += Ac3_Syncframe_Size(next, swapped, dependent_bsid);
        }
    } else if (!Is_Sub_Parser && (Source_Size == No_Value || Source_Offset + offset + size < Source_Size)) {
        // At the end of the source no further frame can come, and a sub-parser does not wait here
        // either: both take the syncframe as a complete element.
        more_needed = true;
    }
    return size;
}

// Moves Buffer_Cursor to the next frame, or to the time stamp in front of it. On failure the
// cursor is left so that the bytes still needed are kept for the next call.
bool File_Ac3::Find_Sync() {
    // Configuration records carry no sync word and start at the cursor.
    if (Dac3_Pending || Dec3_Pending) return true;
    if (Buffer_Cursor > Buffer_Length) return false;
    const std::uint64_t start = Buffer_Cursor;
    std::uint64_t offset = start;
    bool found = false;
    // Only the bytes that may begin a syncframe or a TrueHD unit are tested.
    static constexpr Sync_Byte_Set Syncframe_First = Make_Sync_Byte_Set({0x0B, 0x77});
    static constexpr Sync_Byte_Set Unit_Fifth = Make_Sync_Byte_Set({0xF8});
    while (Buffer_Length - offset >= 8) {
        // The quick skip is off once Hd_Seen is set, because a unit may then start with any byte.
        if (!Hd_Seen && !Syncframe_First[Buffer_Data[offset]] && !Unit_Fifth[Buffer_Data[offset + 4]]) {
            // Buffer_Length - 7 is the first offset with fewer than the eight bytes Test_Frame
            // reads, so it bounds the scan.
            offset = Next_Sync_Candidate<4>(Buffer_Data, offset + 1, Buffer_Length - 7, Syncframe_First, Unit_Fifth);
            continue;
        }
        if (!Test_Frame(offset)) {
            // The cursor stops on the candidate, so the same offset is tested again when more data
            // has arrived.
            Buffer_Cursor = offset;
            return false;
        }
        if (In_Sync) {
            found = true;
            break;
        }
        ++offset;
    }
    if (!found) {
        if (Frame_Count == 0) {
            // A time stamp before the next frame stays in the buffer.
            Buffer_Cursor = std::max(start, offset >= Ac3_Timestamp_Bytes ? offset - Ac3_Timestamp_Bytes : 0);
            return false;
        }
        // Keep only a tail that may still begin a frame.
        const auto word_at = [this](std::uint64_t at) { return (Buffer_Data[at] << 8) | Buffer_Data[at + 1]; };
        const auto sync_word = [&](std::uint64_t at) { return word_at(at) == 0x0B77 || word_at(at) == 0x770B; };
        // The steps run from seven bytes down to one, and each relies on the length left by the
        // step before. Seven zero bytes are dropped one after another, while a tail starting with
        // a sync word is kept whole.
        if (Buffer_Length - offset == 7 && !sync_word(offset) &&
            !(Buffer_Data[offset + 4] == 0xF8 && Buffer_Data[offset + 5] == 0x72 && Buffer_Data[offset + 6] == 0x6F))
            ++offset;
        if (Buffer_Length - offset == 6 && !sync_word(offset) &&
            !(Buffer_Data[offset + 4] == 0xF8 && Buffer_Data[offset + 5] == 0x72))
            ++offset;
        if (Buffer_Length - offset == 5 && !sync_word(offset) && Buffer_Data[offset + 4] != 0xF8) ++offset;
        while (Buffer_Length - offset >= 2 && Buffer_Length - offset <= 4 && !sync_word(offset))
            ++offset;
        if (Buffer_Length - offset == 1 && Buffer_Data[offset] != 0x0B && Buffer_Data[offset] != 0x77) ++offset;
        Buffer_Cursor = offset;
        return false;
    }
    // The stamp must lie completely inside the bytes searched by this call. The cursor then goes
    // to the stamp, which Check_Sync turns into an element of its own.
    if (offset - start >= Ac3_Timestamp_Bytes && Ac3_Is_Timestamp(Buffer_Data + offset - Ac3_Timestamp_Bytes)) {
        Timestamp_Present = true;
        offset -= Ac3_Timestamp_Bytes;
    }
    Buffer_Cursor = offset;
    return true;
}

// Verifies the position reached after the previous element. With time stamps the sequence is:
// stamp and frame are checked together, the stamp is parsed alone, then the frame is checked again
// without looking for a stamp.
bool File_Ac3::Check_Sync() {
    if (Dac3_Pending || Dec3_Pending) return true;
    if (Buffer_Cursor > Buffer_Length) return false;
    // 24 is the 16-byte stamp plus the eight bytes Test_Frame reads behind it.
    const std::uint64_t needed = Timestamp_Present ? 24 : 8;
    if (Buffer_Length - Buffer_Cursor < needed) return false;
    bool advanced = false;
    // After Parse_Timestamp the cursor is already on the syncframe, and looking for a stamp there
    // would wrongly end the stamped mode.
    if (Timestamp_Present && !Timestamp_Just_Parsed) {
        if (!Ac3_Is_Timestamp(Buffer_Data + Buffer_Cursor)) {
            Timestamp_Present = false;
        } else {
            Buffer_Cursor += Ac3_Timestamp_Bytes;
            advanced = true;
        }
    }
    if (!Test_Frame(Buffer_Cursor)) {
        // The step over the stamp is undone, so that the next call starts from the stamp again.
        if (advanced) Buffer_Cursor -= Ac3_Timestamp_Bytes;
        return false;
    }
    // The frame behind the stamp is confirmed; the cursor returns to the stamp and Timestamp_Next
    // makes Read_Element_Header emit it first.
    if (In_Sync && advanced) {
        Buffer_Cursor -= Ac3_Timestamp_Bytes;
        Timestamp_Next = true;
        Timestamp_Just_Parsed = false;
    }
    return true;
}

void File_Ac3::Begin_Synced_Parsing() {
    // A count given by the creator is kept. Otherwise a parse speed of 0.3 or more asks for 32
    // frames, and a lower one for a single frame in a sub-parser or two in a file.
    if (Frames_To_Fill == 0) Frames_To_Fill = Parse_Speed_Value() >= 0.3F ? 32 : (Is_Sub_Parser ? 1 : 2);
    // A file of its own starts at time 0; a sub-parser keeps the times it was given.
    if (!Is_Sub_Parser) Timing_Current.DTS = Timing_Current.PTS = 0;
    if (Frame_Number == No_Value) Frame_Number = 0;
}

void File_Ac3::Handle_Discontinuity() {
    // A copy made before the jump must not be mistaken for the data now in the buffer.
    Swap_Buffer.clear();
    Swap_Position = No_Value;
    if (Goto_Offset == 0) Begin_Synced_Parsing();
}

// The arguments are ignored: every seek goes back to the start of the stream and synchronises
// again.
std::int64_t File_Ac3::Seek_To(std::uint64_t, std::uint64_t, std::uint64_t) {
    Jump_To_Offset(0);
    Resync_After_Jump();
    return 1;
}

bool File_Ac3::Test_File_Header() {
    if (Dac3_Pending || Dec3_Pending) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    // A file of SMPTE ST 337 bursts (16-bit preamble in either byte order) carries AC-3 in its bursts: the
    // burst parser describes it, with its wrapper.
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    const bool burst = (p[0] == 0xF8 && p[1] == 0x72 && p[2] == 0x4E && p[3] == 0x1F) ||
                       (p[0] == 0x72 && p[1] == 0xF8 && p[2] == 0x1F && p[3] == 0x4E);
    // The shared test refuses another container by finishing the parser; below 768 bytes of a file it waits.
    if (!Is_Not_Other_Container()) return false;
    // Inside another parser the burst is not refused here; only a file of its own is given up,
    // without being accepted as AC-3.
    if (burst && !Is_Sub_Parser) {
        Request_Finish("AC-3");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Elements

void File_Ac3::Read_Element_Header() {
    // Check_Sync has confirmed the stamp, so its fixed size can be used without looking at the
    // bytes. The codes set in this method (0 syncframe, 1 TrueHD or MLP unit, 2 time stamp) select
    // the branch in Read_Element_Payload.
    if (Timestamp_Next) {
        Set_Header_Code_Named(2, "TimeStamp");
        Set_Header_Size(Ac3_Timestamp_Bytes);
        return;
    }
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 2) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    if ((p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B)) {
        bool more_needed = false;
        const std::uint64_t size = Get_Frame_Size(Buffer_Cursor, more_needed);
        if (more_needed) {
            Mark_Element_Waiting();
            return;
        }
        Set_Header_Code_Named(0, "syncframe");
        // A size of 0 becomes 1, so parsing still moves forward.
        Set_Header_Size(std::max<std::uint64_t>(size, 1));
        return;
    }
    std::uint16_t size = 0;
    Begin_BitReading();
    Skip_Bits_UInt8(4, "CRC?");
    Read_Bits_UInt16(12, size, "Size");
    Skip_Bits_UInt16(16, "Timestamp?");
    End_BitReading();
    // The four header bytes just read are two words, so a smaller size cannot be right: the unit
    // is cut to its header and synchronisation is given up. A valid size counts 16-bit words: 200
    // means 400 bytes.
    if (size < 2) {
        In_Sync = false;
        size = 2;
    }
    Set_Header_Code_Named(1, "HD");
    Set_Header_Size(size * 2u);
}

void File_Ac3::Read_Element_Payload() {
    // Once the frame behind a stamp is reached, the next Check_Sync must look for a stamp again.
    if (Current_Element_Code != 2) Timestamp_Just_Parsed = false;
    Stream_End_Offset = Source_Offset + Buffer_Cursor + Element_Data_Size;
    switch (Current_Element_Code) {
    case 0: {
        // Both conditions are needed for the swapped path: Big_Endian alone says that a swapped
        // frame was met, not that this element is one.
        if (Big_Endian || Buffer_Cursor > Buffer_Length || Buffer_Data[Buffer_Cursor] != 0x77) {
            Parse_Frames();
            break;
        }
        // A byte-swapped element is parsed from its big-endian copy, at its own source position.
        if (!Swap_Copy(Buffer_Cursor, Element_Data_Size)) {
            Skip_Bytes(Element_Data_Size, "Data");
            break;
        }
        // The syncframe parser reads through the buffer members, so they are pointed at the copy
        // for the duration of Parse_Frames and must all be restored afterwards.
        const std::uint8_t* saved_data = Buffer_Data;
        const std::uint64_t saved_length = Buffer_Length;
        const std::uint64_t saved_cursor = Buffer_Cursor;
        Buffer_Data = Swap_Buffer.data();
        // The copy may be longer than the element when Swap_Copy reused it.
        Buffer_Length = std::min<std::uint64_t>(Swap_Buffer.size(), Element_Data_Size);
        Buffer_Cursor = 0;
        // Keeps the sum of source offset and cursor unchanged: 1000 + 200 becomes 1200 + 0, so
        // positions and the end-of-source test in Parse_Frames stay right.
        Source_Offset += saved_cursor;
        Parse_Frames();
        Source_Offset -= saved_cursor;
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Swap_Buffer.clear();
        Swap_Position = No_Value;
        break;
    }
    case 1:
        Parse_Hd_Access_Unit();
        break;
    case 2:
        Parse_Timestamp();
        break;
    default:
        break;
    }
}

void File_Ac3::Count_Frame(std::uint32_t rate, std::uint64_t samples) {
    if (rate != 0) {
        Stream_Clock_Rate = rate;
        Trace_Frame_Times(static_cast<std::int64_t>(samples), Frame_Time_PTS | Frame_Time_DTS);
        return;
    }
    // No rate, no duration (nothing is divided by a rate of 0).
    ++Frame_Count;
    ++Frames_In_Block;
    if (Frame_Number != No_Value) ++Frame_Number;
}

// Parses the syncframes of one element, then does the bookkeeping once for the whole element, so a
// dependent substream adds no time and no frame.
void File_Ac3::Parse_Frames() {
    bool labelled = false;
    while (Element_Read_Offset < Element_Data_Size) {
        const std::uint64_t before = Element_Read_Offset;
        if (Dependent_Frame_Count != 0) {
            if (!labelled) Label_Element("Block");
            labelled = true;
            Push_Element_Named("syncframe");
            Parse_Syncframe();
            Pop_Element();
        } else {
            Parse_Syncframe();
        }
        // A pass that consumes nothing would repeat forever, so it ends the loop.
        if (Element_Read_Offset <= before || !Is_Element_Usable()) break;
    }
    if (Slot_Acmod[0] == 255 || !Is_Element_Usable() || Bsid > 16) return;

    // Access units met before the first syncframe of an interleaved core were counted as the stream's frames: the
    // core's count starts here.
    if (!Core_Seen && Hd_Seen) Frame_Count = 0;
    if (Frame_Count == 0) First_Frame_PTS = Timing_Current.PTS;
    Core_Seen = true;
    std::uint32_t rate = 0;
    // The half rates are reached in two ways: by bsid 9 in AC-3, indexed by fscod, and by the
    // reserved fscod 3 in E-AC-3, which moves the index to fscod2.
    if (Bsid == 9)
        rate = Get_Ac3_Half_Sampling_Rate(Fscod);
    else if (Fscod == 3)
        rate = Get_Ac3_Half_Sampling_Rate(Fscod2);
    else
        rate = Get_Ac3_Sampling_Rate(Fscod);
    std::uint64_t samples = 1536;
    // Each block has 256 samples. Codes 0, 1 and 2 mean one, two and three blocks, and code 3
    // means six: code 1 gives 512 samples, code 3 gives 1536.
    if (Bsid > 10) samples = 256u * (Numblkscod == 3 ? 6u : Numblkscod + 1u);
    // The frames of a second programme (independent substream 1 to 7) are sent for the same time as those of the
    // first: the time and the frame count follow the first programme.
    if (Independent_Substream_Id == 0) Count_Frame(rate, samples);

    // At the last element of the source the target drops to what was counted, so a file of 5
    // frames is still filled when 32 were asked for.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + Element_Data_Size == Source_Size)
        Frames_To_Fill = Frame_Count;
    if (!Is_Accepted()) Accept_Parser("AC-3");
    if (!Is_Filled() && Frame_Count >= Frames_To_Fill) {
        Run_Fill();
        // At full parse speed the file is read on to its end after the fill.
        if (!Is_Sub_Parser && Parse_Speed_Value() < 1.0F) Request_Finish();
    }
}

// Reads the 16 bytes as eight 16-bit words: sync word, hours, minutes, seconds, frames, sample
// number, frame rate with its flags, and user data. Each group of bit fields adds up to 16 bits.
void File_Ac3::Parse_Timestamp() {
    static constexpr double Ac3_Timestamp_Rates[16] = {
        0, 24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60, 0, 0, 0, 0, 0, 0, 0};
    Timestamp_Next = false;
    std::uint8_t h1 = 0, h2 = 0, m1 = 0, m2 = 0, s1 = 0, s2 = 0, f1 = 0, f2 = 0, rate_code = 0;
    bool drop_frame = false;
    std::uint16_t sample_number = 0;
    Skip_UInt16_BE("Sync word");
    Begin_BitReading();
    Push_Element_Named("H");
    Skip_Bits_UInt16(10, "Unknown");
    Read_Bits_UInt8(2, h1, "Hours (Tens)");
    Read_Bits_UInt8(4, h2, "Hours (Units)");
    Pop_Element();
    Push_Element_Named("M");
    Skip_Bits_UInt16(9, "Unknown");
    Read_Bits_UInt8(3, m1, "Minutes (Tens)");
    Read_Bits_UInt8(4, m2, "Minutes (Units)");
    Pop_Element();
    Push_Element_Named("S");
    Skip_Bits_UInt16(9, "Unknown");
    Read_Bits_UInt8(3, s1, "Seconds (Tens)");
    Read_Bits_UInt8(4, s2, "Seconds (Units)");
    Pop_Element();
    Push_Element_Named("F");
    Skip_Bits_UInt16(9, "Unknown");
    Read_Bit_Flag(drop_frame, "Drop frame");
    Read_Bits_UInt8(2, f1, "Frames (Tens)");
    Read_Bits_UInt8(4, f2, "Frames (Units)");
    Pop_Element();
    Read_Bits_UInt16(16, sample_number, "Sample number");
    Skip_Bits_UInt16(9, "Unknown");
    Skip_Bit_Flag("Status");
    Read_Bits_UInt8(4, rate_code, "Frame rate");
    // The mask keeps the index inside the 16 entries; codes without a rate give 0.
    const double rate = Ac3_Timestamp_Rates[rate_code & 15];
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(rate), " fps");
    Skip_Bit_Flag("Status");
    Skip_Bit_Flag("Drop frame");
    End_BitReading();
    Skip_UInt16_BE("User private");
    if (!Is_Element_Usable()) return;

    // Set even when the rate is unknown, because the stamp has been consumed and Check_Sync must
    // expect the syncframe next.
    Timestamp_Just_Parsed = true;
    ++Timestamp_Count;
    // A stamp whose frame-rate code has no rate gives no time code.
    if (rate <= 0) return;
    // 30000/1001 rounds to 30 and sets the fractional flag; the time code then receives 29, the
    // highest frame number within a second.
    const std::uint32_t fps = static_cast<std::uint32_t>(std::lround(rate));
    const bool fractional = rate != std::floor(rate);
    std::uint8_t flags = 0;
    if (drop_frame) flags |= vosk::Smpte_Timecode::Flag_Drop_Frame;
    if (fractional) flags |= vosk::Smpte_Timecode::Flag_Fractional;
    const vosk::Smpte_Timecode timecode = vosk::Smpte_Timecode::Construct_From_Fields(
        h1 * 10u + h2, m1 * 10u + m2, s1 * 10u + s2, f1 * 10u + f2, fps - 1, flags);
    if (Trace_Active) {
        std::string text = timecode.Format_Text();
        if (sample_number != 0) text += '-' + std::to_string(sample_number);
        Trace_ElementInfo_Add_String(text);
    }
    // Only the first stamp that gives a time code is kept; later ones are counted and traced.
    if (!First_Timecode_Set) {
        First_Timecode_Set = true;
        First_Timecode = timecode;
        First_Timestamp_Sample = sample_number;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// MP4 configuration records

void File_Ac3::Parse_Whole_Buffer() {
    if (Dac3_Pending)
        Parse_Dac3();
    else if (Dec3_Pending)
        Parse_Dec3();
}

// The fields fill exactly 24 bits. Anything behind them in the record is skipped.
void File_Ac3::Parse_Dac3() {
    Push_Element_Named("dac3");
    std::uint8_t bit_rate_code = 0;
    Begin_BitReading();
    Read_Bits_UInt8(2, Fscod, "fscod");
    Read_Bits_UInt8(5, Bsid, "bsid");
    Read_Bits_UInt8(3, Slot_Bsmod[0], "bsmod");
    Read_Bits_UInt8(3, Slot_Acmod[0], "acmod");
    Read_Bit_Flag(Slot_Lfeon[0], "lfeon");
    Read_Bits_UInt8(5, bit_rate_code, "bit_rate_code");
    Skip_Bits_UInt8(5, "reserved");
    End_BitReading();
    // Two frmsizecod values share each bit rate, so the bit rate code is doubled to the even one:
    // 14 becomes 28.
    if (Is_Element_Usable()) Frmsizecod = static_cast<std::uint8_t>(bit_rate_code * 2);
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "reserved");
    Pop_Element();
    // From here on Find_Sync and Check_Sync search for real syncframes instead of passing the data
    // through.
    Dac3_Pending = false;
    Config_Seen = true;
    if (Slot_Acmod[0] != 255 && Bsid_Max == 255 && Bsid <= 9) Bsid_Max = Bsid;
}

void File_Ac3::Parse_Dec3() {
    Push_Element_Named("dec3");
    std::uint8_t num_ind_sub = 0;
    Begin_BitReading();
    Skip_Bits_UInt16(13, "data_rate");
    Read_Bits_UInt8(3, num_ind_sub, "num_ind_sub");
    // num_ind_sub is the number of independent substreams less one, so 0 still runs the loop once.
    for (std::uint8_t i = 0; i <= num_ind_sub && Is_Element_Usable(); ++i) {
        // The independent substream takes the first of its nine slots. The 3-bit count allows i up
        // to 7, hence slot 63, which stays inside the 72 slots.
        const std::size_t slot = 9u * i;
        std::uint8_t num_dep_sub = 0;
        Push_Element_Named("independent substream");
        Read_Bits_UInt8(2, Fscod, "fscod");
        Read_Bits_UInt8(5, Bsid, "bsid");
        if (Is_Element_Usable() && (Bsid_Max == 255 || Bsid > Bsid_Max)) Bsid_Max = Bsid;
        Skip_Bit_Flag("reserved");
        Skip_Bit_Flag("asvc");
        Read_Bits_UInt8(3, Slot_Bsmod[slot], "bsmod");
        Read_Bits_UInt8(3, Slot_Acmod[slot], "acmod");
        Read_Bit_Flag(Slot_Lfeon[slot], "lfeon");
        Skip_Bits_UInt8(3, "reserved");
        Read_Bits_UInt8(4, num_dep_sub, "num_dep_sub");
        // The channel location field exists only with dependent substreams; without them a single
        // reserved bit takes its place, and reading the wrong one would shift all that follows.
        if (num_dep_sub != 0)
            Skip_Bits_UInt16(9, "chan_loc");
        else
            Skip_Bit_Flag("reserved");
        Pop_Element();
        // A record cut short must not leave a partly read channel mode that looks valid.
        if (!Is_Element_Usable()) Slot_Acmod[slot] = 255;
    }
    // The extension is optional: seven reserved bits and the flag need at least eight more bits.
    if (Is_Element_Usable() && Bit_Reader.Bits_Remaining >= 8) {
        Skip_Bits_UInt8(7, "reserved");
        bool joc = false;
        // The flag is only peeked at, so that it can be read again inside its own trace element
        // together with the complexity index.
        Peek_Bit_Flag(joc);
        if (joc) {
            Push_Element_Named("flag_ec3_extension_type_joc");
            Skip_Bit_Flag("flag_ec3_extension_type_joc");
            Read_Bits_UInt8(8, Joc_Complexity_Config, "joc_complexity_index");
            Pop_Element();
        } else {
            Skip_Bit_Flag("flag_ec3_extension_type_joc");
        }
    }
    End_BitReading();
    // Taken before the skip below, so that acceptance depends on the fields themselves.
    const bool usable = Is_Element_Usable();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "reserved");
    Pop_Element();
    Dec3_Pending = false;
    Config_Seen = true;
    if (usable) Accept_Parser();
}

void File_Ac3::Parse_Config_Record() {
    if (!Dmlp_Pending) return;
    Push_Element_Named("dmlp");
    // The record has no format sync of its own, so the TrueHD value is set before
    // Parse_Format_Info runs.
    Hd_Format_Sync = 0xBA;
    Begin_BitReading();
    Parse_Format_Info();
    Read_Bits_UInt16(15, Peak_Data_Rate, "peak_data_rate");
    if (Trace_Active) {
        std::uint32_t rate = Get_TrueHD_Sampling_Rate(Hd_Rate_2);
        if (rate == 0) rate = Get_TrueHD_Sampling_Rate(Hd_Rate_1);
        // The peak rate is in sixteenths of a bit per sample, and adding 8 rounds to nearest:
        // 48000 * 1000 / 16 is 3000000 bit/s. The 64-bit product is needed, as 192000 * 32767
        // exceeds 32 bits.
        Trace_FieldInfo_Add_UInt32(static_cast<std::uint32_t>((std::uint64_t{rate} * Peak_Data_Rate + 8) / 16), " bps");
    }
    Skip_Bits(33, "reserved");
    End_BitReading();
    const bool usable = Is_Element_Usable();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "unknown");
    Pop_Element();
    if (!usable) {
        Reject_Parser();
        return;
    }
    Dmlp_Pending = false;
    Must_Synchronise = true;
    // The record already describes the format, so one frame is enough for the fill.
    Frames_To_Fill = 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Demux: one frame per block

bool File_Ac3::Is_Frame_Complete() {
    // With time stamps in use, the frame itself starts 16 bytes after the cursor.
    const std::uint64_t shift = Timestamp_Present ? Ac3_Timestamp_Bytes : 0;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < shift + 8) {
        return Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    }
    const std::uint64_t offset = Buffer_Cursor + shift;
    const std::uint8_t* p = Buffer_Data + offset;
    const bool sync = (p[0] == 0x0B && p[1] == 0x77) || (p[0] == 0x77 && p[1] == 0x0B);
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    if (Frame_Count == 0 && !Hd_Follow && Swap_Buffer.empty()) {
        // The first frame waits until a second frame or a TrueHD unit is visible.
        std::uint64_t next = offset + 1;
        // Test_Frame overwrites In_Sync, but this search only looks ahead, so the state of the
        // current frame is put back on each way out.
        const bool saved_sync = In_Sync;
        bool found = false;
        while (Buffer_Length - next >= 8) {
            if (!Test_Frame(next)) {
                In_Sync = saved_sync;
                return false;
            }
            if (In_Sync) {
                found = true;
                break;
            }
            ++next;
        }
        In_Sync = saved_sync;
        if (!found && !at_end) {
            In_Sync = true;
            return false;
        }
    }
    std::uint64_t end = 0;
    if (sync) {
        // Once a TrueHD or MLP unit was found, a syncframe is reported complete here without
        // measuring it or flushing.
        if (Hd_Follow) return true;
        bool more_needed = false;
        end = offset + Get_Frame_Size(offset, more_needed);
    } else {
        // The low 12 bits of the first two bytes are the unit length in 16-bit words, as in
        // Read_Element_Header.
        end = offset + 2u * (((p[0] << 8) | p[1]) & 0x0FFF);
    }
    // A frame cut off by the end of the source is still passed on, since no more bytes will come.
    if (end > Buffer_Length && !at_end) return false;
    Flush_Demux_Data(true);
    return true;
}

} // namespace orbicle
