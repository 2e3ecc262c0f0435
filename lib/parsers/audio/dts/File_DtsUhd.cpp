// DTS-UHD: frame search by sync word and FTOC CRC, the frame table of contents (stream parameters, audio
// presentations, chunk navigation), the object metadata chunk (object list, channel mask, static metadata with the
// loudness and DRC parameters), and the stream fill (ETSI TS 103 491 clauses 5 to 7).
#include "parsers/audio/dts/File_DtsUhd.h"

#include "parsers/shared/Sync_Byte_Scan.h"
#include "parsers/audio/dts/Dts_Helpers.h"

#include <algorithm>
#include <string>

namespace orbicle {

namespace {

// A frame that opens with the first word carries the stream parameters and presentation list. One
// that opens with the second word relies on what the last such frame left in the members, so a
// search must begin on the first kind.
constexpr std::uint32_t Sync_Frame_Word = 0x40411BF2;
constexpr std::uint32_t Non_Sync_Frame_Word = 0x71C442E8;
// A top-level stream without a frame start in its first 64 KiB is not DTS-UHD; the next frame start that measures
// a frame is looked for that far.
constexpr std::uint64_t Sync_Search_Bytes = 0x10000;
constexpr std::uint64_t Next_Frame_Search_Bytes = 0x10000;

// Both tables are indexed by a two-bit code. The 0 in the last slot marks a code that
// ExtractStreamParams refuses.
constexpr std::uint32_t Base_Durations[4] = {512, 480, 384, 0};
constexpr std::uint32_t Clock_Rates[4] = {32000, 44100, 48000, 0};

// The Widths tables drive a prefix code: 0, 10, 110 or 111 selects slot 0 to 3, whose width gives
// the bits that follow. Each slot starts counting where the one before it stopped, so no value has
// two codings. With {5, 8, 10, 12}, slot 0 covers 0 to 31, slot 1 covers 32 to 287 and the highest
// value is 5407.
constexpr std::uint8_t Widths_Ftoc_Payload[4] = {5, 8, 10, 12};
constexpr std::uint8_t Widths_Chunk_Counts[4] = {2, 4, 6, 8};
constexpr std::uint8_t Widths_Md_Chunk_Size[4] = {6, 9, 12, 15};
constexpr std::uint8_t Widths_Audio_Chunk_Size[4] = {9, 11, 13, 16};
// A width of 0 in slot 0 makes the single bit 0 a complete code for the value 0. That slot still
// counts as one value, so slot 1 starts at 1.
constexpr std::uint8_t Widths_Num_Audio_Pres[4] = {0, 2, 4, 5};
constexpr std::uint8_t Widths_Expl_Obj_List[4] = {4, 8, 16, 32};
constexpr std::uint8_t Widths_Aud_Pres_Index[4] = {0, 2, 4, 4};
constexpr std::uint8_t Widths_Num_Objects[4] = {3, 4, 6, 8};
constexpr std::uint8_t Widths_Num_Static_Packets[4] = {0, 6, 9, 12};
constexpr std::uint8_t Widths_Static_Packet_Size[4] = {5, 7, 9, 11};
constexpr std::uint8_t Widths_Obj_Audio_Chunk[4] = {1, 4, 4, 8};
constexpr std::uint8_t Widths_Obj_Navi[4] = {3, 3, 4, 8};

// The masks are in channel activity bits, not speaker bits; Update_Frame_Summary translates them
// through Activity_Speakers. Layout indexes 14 and 15 have no entry because their mask is written
// out in the stream.
constexpr std::uint32_t Channel_Layout_Masks[14] = {0x1,    0x2,    0x6,    0xF,     0x1F, 0x84B, 0x2F,
                                                    0x802F, 0x486B, 0x886B, 0x3FBFB, 0x3,  0x7,   0x843};
// Speaker bits of each channel activity bit.
constexpr std::uint32_t Activity_Speakers[20] = {
    0x00000001, 0x00000006, 0x00000018, 0x00000020, 0x00000040, 0x0000A000, 0x00000180,
    0x00004000, 0x00080000, 0x00001800, 0x00060000, 0x00000600, 0x00010000, 0x00300000,
    0x00400000, 0x01800000, 0x02000000, 0x0C000000, 0x30000000, 0xC0000000};

// Indexed by the three-bit representation type, so the eight entries must stay in code order.
const char* const Representation_Names[8] = {"Channel Mask Based Representation",
                                             "Matrix 2D Channel Mask Based Representation",
                                             "Matrix 3D Channel Mask Based Representation",
                                             "Binaurally Processed Audio Representation",
                                             "Ambisonic Representation Representation",
                                             "Audio Tracks with Mixing Matrix Representation",
                                             "3D Object with One 3D Source Per Waveform Representation",
                                             "Mono 3D Object with Multiple 3D Sources Per Waveform Representation"};

// Builds the word byte by byte, so the result does not depend on the host's byte order. The caller
// must have four readable bytes at p.
std::uint32_t Word_At(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// Reader of the few leading bits that the header check needs, outside the framework's getters.
struct Plain_Bits {
    const std::uint8_t* Data;
    std::uint64_t Size_Bits;
    std::uint64_t Position = 0;
    // Once false this stays false, so a caller can make several reads and test it once at the end.
    bool Ok = true;
    std::uint32_t Read(unsigned count) {
        // The remaining length is compared before anything moves. Position therefore never passes
        // Size_Bits, and the unsigned subtraction cannot wrap.
        if (count > 32 || Size_Bits - Position < count) {
            Ok = false;
            return 0;
        }
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i, ++Position)
            value = value << 1 | ((Data[Position / 8] >> (7 - Position % 8)) & 1);
        return value;
    }
    // Decodes the prefix code of the Widths tables. Three bits are read to see the prefix, then
    // the position is set back to just behind it. With {5, 8, 10, 12}, the bits 10 00000101 give
    // index 4, prefix length 2 and slot 1, so the value is 32 + 5 = 37.
    std::uint32_t Variable(const std::uint8_t (&widths)[4]) {
        static constexpr std::uint8_t Prefix[8] = {1, 1, 1, 1, 2, 2, 3, 3};
        static constexpr std::uint8_t Slot[8] = {0, 0, 0, 0, 1, 1, 2, 3};
        if (Size_Bits - Position < 3) {
            Ok = false;
            return 0;
        }
        const std::uint64_t at = Position;
        const std::uint32_t index = Read(3);
        Position = at + Prefix[index];
        const unsigned k = Slot[index];
        std::uint32_t value = 0;
        for (unsigned j = 0; j < k; ++j)
            value += 1u << widths[j];
        return widths[k] ? value + Read(widths[k]) : 0;
    }
};

} // namespace

// Maps the six-bit loudness index to LKFS in steps of 1, 0.5, 0.25, 0.5 and 1 dB, finest between
// -27 and -21. Each range starts where the one before would have continued: index 20 gives -27 + 4
// * 0.25 = -26, and index 63 gives 0.
double Get_DtsUhd_Loudness(std::uint8_t index) {
    if (index < 10) return -40.0 + index;
    if (index < 16) return -30.0 + (index - 10) * 0.5;
    if (index < 40) return -27.0 + (index - 16) * 0.25;
    if (index < 44) return -21.0 + (index - 40) * 0.5;
    return -19.0 + (index - 44);
}

File_DtsUhd::File_DtsUhd() {
    Parser_Label = "DtsUhd";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 0xA0;
    Set_Trace_Layer(8);
    Must_Synchronise = true;
    Detection_Limit = Sync_Search_Bytes;
    Uses_Container_Timing = true;
    Value_Origin = 1;
    Frame_Count_Counts_Frames = true;
}

File_DtsUhd::~File_DtsUhd() = default;

// ---------------------------------------------------------------------------------------------------------------
// Frame search

File_DtsUhd::Check_Result File_DtsUhd::Check_Frame_Header(std::uint64_t offset) {
    // Needs at least four bytes at offset, otherwise held - 4 below would wrap. Both callers
    // ensure this. With exactly four bytes the bit reader is empty and the answer is More_Data.
    const std::uint64_t held = Buffer_Length - offset;
    const std::uint8_t* p = Buffer_Data + offset;
    const std::uint32_t word = Word_At(p);
    Plain_Bits bits{p + 4, (held - 4) * 8};
    const std::uint32_t payload = bits.Variable(Widths_Ftoc_Payload);
    // This overwrites the member, and only for a sync frame; for the other kind the value kept
    // from earlier decides below. A caller that merely looks ahead must save and restore it.
    if (word == Sync_Frame_Word) Full_Channel_Mix = bits.Read(1) != 0;
    // A header cut off by the end of the buffer is undecided, not bad, so it is reported apart
    // from a failure.
    if (!bits.Ok) return Check_Result::More_Data;
    // The coded size is one less than the size of the table of contents in bytes, which is counted
    // from the sync word and includes the CRC.
    const std::uint64_t n = std::uint64_t{payload} + 1;
    if (n > held) return Check_Result::More_Data;
    // In a full channel mix stream, a non-sync frame has no CRC on its table of contents. The word
    // and a size that fits the buffer are then enough to pass it.
    if (word != Sync_Frame_Word && Full_Channel_Mix) return Check_Result::Pass;
    // Running the CRC over the bytes together with their stored CRC leaves 0 when they are intact.
    return Compute_Crc16_Ccitt(p, static_cast<std::size_t>(n)) == 0 ? Check_Result::Pass : Check_Result::Fail;
}

bool File_DtsUhd::Check_Frame_And_Measure(bool admit_non_sync) {
    // A return of false means that more data is needed. True means that the question is settled,
    // with the verdict in In_Sync and, on success, the length in Frame_Size. Header_Failed
    // separates a frame word that was found but rejected from the absence of a frame word.
    Header_Failed = false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 16) return false;
    const std::uint32_t word = Word_At(Buffer_Data + Buffer_Cursor);
    // Find_Sync does not admit the non-sync word, since decoding cannot start without stream
    // parameters. Check_Sync does, because it continues a stream already found.
    if (word != Sync_Frame_Word && !(admit_non_sync && word == Non_Sync_Frame_Word)) {
        In_Sync = false;
        return true;
    }
    const Check_Result check = Check_Frame_Header(Buffer_Cursor);
    if (check == Check_Result::More_Data) return false;
    if (check == Check_Result::Fail) {
        In_Sync = false;
        Header_Failed = true;
        return true;
    }
    In_Sync = true;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // For data handed over by a container, the whole buffer is taken as one frame and no following
    // frame is looked for. Parse_Frame later narrows the size to what the table of contents
    // declares.
    if (Is_Sub_Parser) {
        Frame_Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(held, 0xFFFFFFFFu));
        return true;
    }
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // The frame is measured by the distance to the next position whose header also checks. The
    // upper bound keeps the four-byte read inside the buffer, and the 16 bytes required above keep
    // held - 4 from wrapping.
    for (std::uint64_t size = 4; size <= held - 4; ++size) {
        if (size > Next_Frame_Search_Bytes) {
            In_Sync = false;
            Header_Failed = true;
            return true;
        }
        const std::uint32_t next = Word_At(Buffer_Data + Buffer_Cursor + size);
        if (next != Sync_Frame_Word && next != Non_Sync_Frame_Word) continue;
        // The candidate may be payload bytes that happen to look like a sync word. Checking it can
        // change Full_Channel_Mix, which must go on describing the current frame.
        const bool saved = Full_Channel_Mix;
        const Check_Result there = Check_Frame_Header(Buffer_Cursor + size);
        Full_Channel_Mix = saved;
        // A candidate that answers More_Data does not end the loop. If nothing later passes, the
        // code after the loop decides between the end of the data, giving up and waiting for more.
        if (there == Check_Result::Pass) {
            Frame_Size = static_cast<std::uint32_t>(size);
            return true;
        }
    }
    // The last frame of the data ends with the data.
    if (at_end && held <= Next_Frame_Search_Bytes) {
        Frame_Size = static_cast<std::uint32_t>(held);
        return true;
    }
    // Reached when 65537 to 65540 bytes are held: the loop stops at held - 4, before its own limit
    // test can fire. Giving up here avoids waiting endlessly for a next frame.
    if (held > Next_Frame_Search_Bytes) {
        In_Sync = false;
        Header_Failed = true;
        return true;
    }
    return false;
}

bool File_DtsUhd::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length) return false;
    while (Buffer_Length - Buffer_Cursor >= 4) {
        // A check needs 16 bytes. The cursor stays where it is, so the search resumes from the
        // same place once more data has arrived.
        if (Buffer_Length - Buffer_Cursor < 16) return false;
        if (Buffer_Data[Buffer_Cursor] != Sync_Frame_Word >> 24) {
            // Passed over to the next byte that may begin the sync word, or to where fewer than 16 bytes are left.
            In_Sync = false;
            // The last position with 16 bytes behind it is Buffer_Length - 16, which makes
            // Buffer_Length - 15 the exclusive end. At least 16 bytes are left here, so the start
            // never lies beyond that end.
            Buffer_Cursor = Next_Sync_Byte(Buffer_Data, Buffer_Cursor + 1, Buffer_Length - 15,
                                           static_cast<std::uint8_t>(Sync_Frame_Word >> 24));
            continue;
        }
        if (Word_At(Buffer_Data + Buffer_Cursor) == Sync_Frame_Word) {
            // An undecided candidate is not stepped over. The cursor remains on it, and it is
            // checked again with a fuller buffer.
            if (!Check_Frame_And_Measure(false)) return false;
            if (In_Sync) return true;
        }
        // A sync word whose header does not check is stepped over like any other byte.
        In_Sync = false;
        ++Buffer_Cursor;
    }
    return false;
}

bool File_DtsUhd::Check_Sync() {
    // At Stream_Data_End no frame is expected, so a failed or undecided check there still counts
    // as in sync. Read_Element_Header then takes the rest of the buffer as one element, which the
    // payload method skips as a footer.
    if (!Check_Frame_And_Measure(true)) {
        if (Stream_Data_End != No_Value && Source_Size != No_Value && Source_Offset + Buffer_Cursor == Stream_Data_End)
            In_Sync = true;
        return false;
    }
    if (!In_Sync && Stream_Data_End != No_Value && Source_Size != No_Value &&
        Source_Offset + Buffer_Cursor == Stream_Data_End)
        In_Sync = true;
    return true;
}

void File_DtsUhd::Read_Element_Header() {
    if (Source_Offset + Buffer_Cursor == Stream_Data_End) {
        Set_Header_Size(Buffer_Length - Buffer_Cursor);
        return;
    }
    // The minimum of 1 keeps an element from being empty when no size was measured.
    Set_Header_Size(std::max<std::uint32_t>(Frame_Size, 1));
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

void File_DtsUhd::Read_Variable_Bits(const std::uint8_t (&widths)[4], std::uint32_t& value, const char* name) {
    // These tables and the arithmetic below must match Plain_Bits::Variable. The header check
    // decodes the table-of-contents size there and Parse_Frame decodes it here, and both have to
    // reach the same number.
    static constexpr std::uint8_t Prefix[8] = {1, 1, 1, 1, 2, 2, 3, 3};
    static constexpr std::uint8_t Slot[8] = {0, 0, 0, 0, 1, 1, 2, 3};
    Push_Element_Named(name ? name : "?");
    std::uint8_t index = 0;
    // Three bits are only peeked at because the prefix may be shorter; the next call consumes its
    // real length.
    Peek_Bits_UInt8(3, index);
    Skip_Bits_UInt8(Prefix[index & 7], "index (partial)");
    const unsigned k = Slot[index & 7];
    value = 0;
    // A zero width occurs only in slot 0, where the value is 0 and no further bits follow.
    if (widths[k] > 0) {
        for (unsigned j = 0; j < k; ++j)
            value += 1u << widths[j];
        std::uint32_t addition = 0;
        Read_Bits_UInt32(widths[k], addition, "addition");
        value += addition;
    }
    if (Trace_Active) Trace_ElementInfo_Add_UInt32(value);
    Pop_Element();
}

void File_DtsUhd::Read_Element_Payload() {
    if (Source_Offset + Buffer_Cursor == Stream_Data_End) {
        Skip_Bytes(Element_Data_Size, "Footer");
        return;
    }
    Label_Element("Frame");
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(Frame_Count);
    // Parse_Frame takes this as the upper limit for the frame and lowers it to the size the table
    // of contents accounts for.
    Frame_Size = static_cast<std::uint32_t>(std::min<std::uint64_t>(Element_Data_Size, 0xFFFFFFFFu));
    if (Parse_Frame() != 0) Mark_Data_Untrusted("Parsing issue");
    // The metadata chunks have been consumed by now, so the read offset is at the first audio
    // chunk. Audio is not decoded, only stepped over by the sizes in the navigation data.
    if (Is_Element_Usable())
        for (const DtsUhd_Audio_Chunk& chunk : Audio_Chunks)
            if (chunk.Active && chunk.Size != 0) Skip_Bytes(chunk.Size, "AudioChunk");
    // Takes up the bytes between the declared end of the frame and the end of the element, as well
    // as what a failed parse left unread.
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "(Unknown)");
    if (!Is_Element_Usable()) return;

    if (!Is_Accepted()) Accept_Parser("DTS-UHD");
    ++Frame_Count;
    ++Frames_In_Block;
    // The fill runs once, after Frames_To_Accept usable frames; later frames are only parsed and
    // counted.
    if (Frame_Count < Frames_To_Accept || Is_Filled()) return;
    Run_Fill("DTS-UHD");
    // A sub-parser or a full-speed parse goes on through the remaining frames. Otherwise parsing
    // jumps to the end of the stream data when that position is known, or finishes at once.
    if (Is_Sub_Parser || Parse_Speed_Value() >= 1.0F) return;
    if (Stream_Data_End != No_Value)
        Jump_To_Offset(Stream_Data_End);
    else
        Request_Finish("DTS");
}

int File_DtsUhd::Parse_Frame() {
    // Returns 0 for a good frame, 1 when a declared size does not fit the frame, and 2 when the
    // contents or a CRC fail. The three steps of the table of contents share one bit position, and
    // each uses flags set by the one before, so their order is fixed.
    std::uint32_t sync = 0;
    Read_UInt32_BE(sync, "SyncWord");
    Sync_Frame = sync == Sync_Frame_Word;
    if (Sync_Frame && Trace_Active) Trace_ElementInfo_Add_Text("Key frame");
    Begin_BitReading();
    std::uint32_t payload = 0;
    Read_Variable_Bits(Widths_Ftoc_Payload, payload, "FTOCPayloadinBytes");
    Ftoc_Size = payload + 1;
    // The table of contents must reach past the four-byte sync word and end inside the frame. This
    // has to come before ExtractStreamParams, which runs a CRC over Ftoc_Size bytes.
    if (Ftoc_Size <= 4 || Ftoc_Size >= Frame_Size) {
        End_BitReading();
        return 1;
    }
    if (ExtractStreamParams() != 0 || ResolveAudPresParams() != 0 || ExtractChunkNaviData() != 0 ||
        !Is_Element_Usable()) {
        End_BitReading();
        return 2;
    }
    if (Bit_Reader.Bits_Remaining & 7) Skip_Bits(Bit_Reader.Bits_Remaining & 7, "Padding");
    End_BitReading();
    // The condition is the one under which ExtractStreamParams has already verified this CRC, so
    // here it is only stepped over.
    if (Sync_Frame || !Full_Channel_Mix) Skip_UInt16_BE("CRC16");
    // The fields must fill the declared size exactly. A mismatch means that some field was
    // misread, and the chunk positions that follow could not be relied on.
    if (Element_Read_Offset != Ftoc_Size) return 2;
    // The frame length is the table of contents plus the chunk sizes it lists. Testing it against
    // Frame_Size here also keeps the chunk CRC reads below inside the frame.
    const std::uint64_t total = std::uint64_t{Ftoc_Size} + Chunk_Bytes;
    if (total > Frame_Size) return 1;
    Frame_Size = static_cast<std::uint32_t>(total);

    Push_Element_Named("UnpackMDFrame");
    for (const DtsUhd_Md_Chunk& chunk : Md_Chunks) {
        // An empty chunk does not even have an ID byte, so reading one would take it from the next
        // chunk.
        if (chunk.Size == 0) continue;
        const std::uint64_t end = Element_Read_Offset + chunk.Size;
        // The CRC covers the whole chunk from its ID byte, so it is checked before a field is
        // read.
        if (chunk.Crc_Flag && Compute_Crc16_Ccitt(Buffer_Data + Buffer_Cursor + Element_Read_Offset, chunk.Size) != 0) {
            Pop_Element();
            return 2;
        }
        Push_Element_Named("MDChunk");
        std::uint8_t id = 0;
        Read_UInt8(id, "MDChunkID");
        // Only chunks with ID 1 are interpreted; the contents of others are skipped below.
        if (id == 1) Parse_Object_Metadata_Chunk(id);
        if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "(Unknown)");
        // The offset is set to the declared end however far the chunk parser got, so an early
        // return inside it does not shift the next chunk.
        Element_Read_Offset = end;
        Pop_Element();
    }
    Pop_Element();
    // Done last, because the summary draws on the presentations, the audio chunks and the object
    // chunks of this frame.
    Update_Frame_Summary();
    return 0;
}

int File_DtsUhd::ExtractStreamParams() {
    Push_Element_Named("ExtractStreamParams");
    // The flag is read before the CRC test because, in a non-sync frame, the value kept from
    // earlier decides whether there is a CRC at all.
    if (Sync_Frame) Read_Bit_Flag(Full_Channel_Mix, "FullChannelMixFlag");
    if ((Sync_Frame || !Full_Channel_Mix) && Compute_Crc16_Ccitt(Buffer_Data + Buffer_Cursor, Ftoc_Size) != 0) {
        Pop_Element();
        return 1;
    }
    // Outside sync frames nothing is read here, and version, durations and rates keep their
    // previous values.
    if (Sync_Frame) {
        if (!Full_Channel_Mix) {
            bool short_revision = false;
            Read_Bit_Flag(short_revision, "ShortRevNum");
            const std::uint8_t n = short_revision ? 3 : 6;
            std::uint8_t major = 0;
            Read_Bits_UInt8(n, major, "StreamMajorVerNum");
            // The stored version is the coded major number plus 2, and a full channel mix stream,
            // which codes none, gets 2. Update_Frame_Summary subtracts the 2 again.
            Version_Byte = static_cast<std::uint8_t>(major + 2);
            Skip_Bits_UInt8(n, "StreamMinorRevNum");
        } else {
            Version_Byte = 2;
        }
        std::uint8_t base = 0, code = 0, clock = 0, mod = 0;
        Read_Bits_UInt8(2, base, "BaseDuration");
        Read_Bits_UInt8(3, code, "FrameDurationCode");
        // The three-bit code is one less than the multiplier: base code 0 with duration code 1
        // gives 512 * 2 = 1024 samples of the base clock.
        Frame_Duration = Base_Durations[base & 3] * (code + 1u);
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Frame_Duration, " samples");
        Read_Bits_UInt8(2, clock, "ClockRateInHz");
        Clock_Rate = Clock_Rates[clock & 3];
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Clock_Rate, " Hz");
        // Code 3 of either field gives 0, which is refused because both values are used as
        // divisors later.
        if (Frame_Duration == 0 || Clock_Rate == 0) {
            Pop_Element();
            return 1;
        }
        bool time_stamp = false;
        Read_Bit_Flag(time_stamp, "TimeStampPresent");
        if (time_stamp) Skip_Bits(36, "TimeStamp");
        Read_Bits_UInt8(2, mod, "SampleRateMod");
        // Each step of the modifier doubles the rate: 48000 Hz with modifier 1 gives 96000 Hz.
        Sample_Rate = Clock_Rate << mod;
        if (Trace_Active) Trace_FieldInfo_Add_UInt32(Sample_Rate, " Hz");
        if (Full_Channel_Mix) {
            Interactive_Limits = false;
        } else {
            Skip_Bit_Flag("Reserved");
            Read_Bit_Flag(Interactive_Limits, "InteractObjLimitsPresent");
        }
    }
    Pop_Element();
    return 0;
}

int File_DtsUhd::ResolveAudPresParams() {
    Push_Element_Named("ResolveAudPresParams");
    if (Sync_Frame) {
        std::uint32_t count = 0;
        if (!Full_Channel_Mix) Read_Variable_Bits(Widths_Num_Audio_Pres, count, "NumAudioPres");
        // The coded count is one less than the number of presentations, so the bits 10 01 decode
        // to 2 and mean three. The code tops out at 52, hence 53 presentations, well below the
        // cap.
        Presentation_Count = std::min<std::uint32_t>(count + 1, 256);
        for (std::uint32_t i = 0; i < Presentation_Count; ++i)
            Presentations[i] = DtsUhd_Presentation{};
    }
    for (std::uint32_t i = 0; i < Presentation_Count && Is_Element_Usable(); ++i) {
        Push_Element_Named("AudPres");
        DtsUhd_Presentation& presentation = Presentations[i];
        if (Sync_Frame) {
            if (Full_Channel_Mix)
                presentation.Selectable = true;
            else
                Read_Bit_Flag(presentation.Selectable, "AudPresSelectableFlag");
        }
        if (!presentation.Selectable) {
            // A presentation that cannot be selected has no lists in the stream, so its mask must
            // be 0.
            presentation.Explicit_Object_Mask = 0;
        } else {
            if (Sync_Frame) {
                std::uint64_t dependencies = 0;
                // There is one bit for each earlier presentation, as a presentation can only
                // depend on those listed before it. The first one therefore has no mask.
                if (i != 0) Read_Bits_UInt64(static_cast<std::uint8_t>(std::min<std::uint32_t>(i, 64)), dependencies, "DepAuPresMask");
                presentation.Explicit_Object_Mask = 0;
                for (unsigned n = 0; n < 64; ++n) {
                    // A flag follows only for a dependency bit that is set, starting with the
                    // lowest. Reading one for a clear bit would shift the rest of the table.
                    if (!((dependencies >> n) & 1)) continue;
                    bool present = false;
                    Read_Bit_Flag(present, "DepAuPresExplObjListPresMask");
                    if (present) presentation.Explicit_Object_Mask |= std::uint64_t{1} << n;
                }
            }
            // The object mask is remembered from the last sync frame, because other frames do not
            // repeat it but still carry an update flag for each bit set in it.
            if (i > 0) {
                Push_Element_Named("ExtractExplicitObjectsLists");
                for (std::uint32_t j = 0; j < i && j < 64; ++j) {
                    if (!((presentation.Explicit_Object_Mask >> j) & 1)) continue;
                    bool update = Sync_Frame;
                    if (!Sync_Frame) Read_Bit_Flag(update, "UpdFlag");
                    std::uint32_t masks = 0;
                    // The value is not kept; it is decoded only to move past its variable length.
                    if (update) Read_Variable_Bits(Widths_Expl_Obj_List, masks, "ExplObjListMasks");
                }
                Pop_Element();
            }
        }
        Pop_Element();
    }
    Pop_Element();
    return 0;
}

int File_DtsUhd::ExtractChunkNaviData() {
    Push_Element_Named("ExtractChunkNaviData");
    Chunk_Bytes = 0;
    // A full channel mix stream codes no counts: a sync frame has one metadata chunk, other frames
    // have none, and each has one audio chunk.
    std::uint32_t md_count = Sync_Frame ? 1 : 0;
    if (!Full_Channel_Mix) Read_Variable_Bits(Widths_Chunk_Counts, md_count, "Num_MD_Chunks");
    Md_Chunks.assign(md_count, DtsUhd_Md_Chunk{});
    for (DtsUhd_Md_Chunk& chunk : Md_Chunks) {
        Read_Variable_Bits(Widths_Md_Chunk_Size, chunk.Size, "MDChunkSize");
        // The running sum of metadata and audio chunk sizes gives Parse_Frame the length of the
        // frame.
        Chunk_Bytes += chunk.Size;
        if (!Full_Channel_Mix) Read_Bit_Flag(chunk.Crc_Flag, "MDChunkCRCFlag");
    }
    std::uint32_t audio_count = 1;
    if (!Full_Channel_Mix) Read_Variable_Bits(Widths_Chunk_Counts, audio_count, "Num_Audio_Chunks");
    // A sync frame starts the audio chunk list afresh. Other frames keep the entries and only
    // clear their activity, since a chunk's ID may be left out and then has to come from an
    // earlier frame.
    if (Sync_Frame) {
        Audio_Chunks.clear();
    } else {
        for (DtsUhd_Audio_Chunk& chunk : Audio_Chunks)
            chunk.Active = false;
    }
    for (std::uint32_t a = 0; a < audio_count && Is_Element_Usable(); ++a) {
        std::uint32_t index = 0;
        if (!Full_Channel_Mix) Read_Variable_Bits(Widths_Chunk_Counts, index, "AudioChunkIndex");
        DtsUhd_Audio_Chunk* entry = nullptr;
        for (DtsUhd_Audio_Chunk& chunk : Audio_Chunks)
            if (chunk.Index == index) {
                entry = &chunk;
                break;
            }
        if (entry) {
            entry->Active = true;
        } else {
            for (DtsUhd_Audio_Chunk& chunk : Audio_Chunks)
                if (chunk.Active && chunk.Size == 0) {
                    entry = &chunk;
                    break;
                }
            if (!entry) {
                // A new entry's index is its position: with indexes of at most 339, the list stops growing there.
                Audio_Chunks.emplace_back();
                entry = &Audio_Chunks.back();
            }
            *entry = DtsUhd_Audio_Chunk{true, 0, 256, static_cast<std::uint32_t>(entry - Audio_Chunks.data())};
        }
        if (Sync_Frame) {
            Read_Variable_Bits(Widths_Chunk_Counts, entry->Id, "AudioChunkID");
        } else if (!Full_Channel_Mix) {
            // When the flag is clear, the entry keeps the ID it already has. Update_Frame_Summary
            // still relies on that ID.
            bool present = false;
            Read_Bit_Flag(present, "ACIDsPresentFlag");
            if (present) Read_Variable_Bits(Widths_Chunk_Counts, entry->Id, "AudioChunkID");
        }
        Read_Variable_Bits(Widths_Audio_Chunk_Size, entry->Size, "AudioChunkSize");
        Chunk_Bytes += entry->Size;
    }
    // A chunk absent from this frame must not keep the size it had in an earlier one.
    for (DtsUhd_Audio_Chunk& chunk : Audio_Chunks)
        if (!chunk.Active) chunk.Size = 0;
    Pop_Element();
    return 0;
}

void File_DtsUhd::Update_Frame_Summary() {
    Speaker_Mask = 0;
    Representation_Type = 0;
    // Within a chunk, the seen object with the lowest selectable presentation index wins, and the
    // first one on a tie. The first chunk that yields an object ends the search. If none does,
    // mask and type stay 0.
    const DtsUhd_Object* chosen = nullptr;
    for (const DtsUhd_Object_Chunk& chunk : Object_Chunks) {
        for (const DtsUhd_Object& object : chunk.Objects) {
            // The range test comes before the array access and must stay there.
            if (!object.Seen || object.Presentation_Index >= 256 || !Presentations[object.Presentation_Index].Selectable)
                continue;
            if (!chosen || object.Presentation_Index < chosen->Presentation_Index) chosen = &object;
        }
        if (chosen) break;
    }
    if (chosen) {
        Representation_Type = chosen->Representation_Type;
        // Channel activity bits become speaker bits, and one activity bit may stand for a pair.
        // Mask 0xF gives 0x1 | 0x6 | 0x18 | 0x20 = 0x3F, six speakers.
        for (unsigned bit = 0; bit < 20; ++bit)
            if ((chosen->Channel_Activity_Mask >> bit) & 1) Speaker_Mask |= Activity_Speakers[bit];
    }
    // Chunk ID 3 halves the sample count and ID 4 quarters it; if both are active, the later entry
    // decides. For example, 96000 Hz, a duration of 1024 and a 48000 Hz clock give 2048 samples,
    // or 1024 with ID 3.
    std::uint32_t divisor = 1;
    for (const DtsUhd_Audio_Chunk& chunk : Audio_Chunks) {
        if (!chunk.Active) continue;
        if (chunk.Id == 3) divisor = 2;
        if (chunk.Id == 4) divisor = 4;
    }
    Stream_Major_Version = static_cast<std::int32_t>(Version_Byte) - 2;
    Large_Frame = Version_Byte >= 2 ? 1 : 0;
    if (Clock_Rate != 0)
        Samples_Per_Frame = static_cast<std::int32_t>(std::uint64_t{Sample_Rate} * Frame_Duration / (divisor * Clock_Rate));
}

// ---------------------------------------------------------------------------------------------------------------
// Object metadata chunk

void File_DtsUhd::Parse_Object_Metadata_Chunk(std::uint32_t chunk_id) {
    Begin_BitReading();
    std::uint32_t presentation = 0;
    Read_Variable_Bits(Widths_Aud_Pres_Index, presentation, "AudPresIndex");
    if (presentation >= 256 || !Is_Element_Usable()) {
        End_BitReading();
        return;
    }
    // Object chunks are kept from frame to frame and found again by ID, because their static
    // metadata may arrive in packets spread over several frames.
    DtsUhd_Object_Chunk* chunk = nullptr;
    for (DtsUhd_Object_Chunk& c : Object_Chunks)
        if (c.Chunk_Id == chunk_id) chunk = &c;
    if (!chunk) {
        Object_Chunks.emplace_back();
        chunk = &Object_Chunks.back();
        chunk->Chunk_Id = chunk_id;
    }

    Push_Element_Named("ExtractMDChunkObjIDList");
    // A full channel mix stream lists no objects. Its single one gets ID 256, which an eight-bit
    // ID cannot take; the tests against 256 below skip the fields that such an object does not
    // have.
    if (Full_Channel_Mix) {
        chunk->Num_Objects = 1;
        chunk->Object_Ids[0] = 256;
    } else {
        std::uint32_t count = 0;
        Read_Variable_Bits(Widths_Num_Objects, count, "NumObjects");
        // The code can reach 343, more than the 256 objects admitted here, so the count is checked
        // before it is used to fill Object_Ids.
        if (count > 256) {
            Report_Parse_Error_Traced("NumObjects");
            chunk->Num_Objects = 0;
            Pop_Element();
            End_BitReading();
            return;
        }
        chunk->Num_Objects = count;
        for (std::uint32_t o = 0; o < count; ++o) {
            bool wide = false;
            std::uint8_t id = 0;
            Read_Bit_Flag(wide, "NumBitsforObjID");
            Read_Bits_UInt8(wide ? 8 : 4, id, "ObjectIDList");
            chunk->Object_Ids[o] = id;
        }
    }
    Pop_Element();

    // Scaling and static metadata are present only for a selectable presentation. This uses the
    // flag set by ResolveAudPresParams, which must have run first.
    if (Presentations[presentation].Selectable) {
        Push_Element_Named("ExtractPresScalingParams");
        for (int k = 0; k < 4; ++k) {
            bool present = false;
            Read_Bit_Flag(present, "OutScalePresent");
            if (present) Skip_Bits_UInt8(5, "OutScale");
        }
        Pop_Element();
        bool static_present = false;
        Read_Bit_Flag(static_present, "MFDistrStaticMDPresent");
        if (static_present && ExtractMultiFrameDistribStaticMD(*chunk) != 0) {
            End_BitReading();
            return;
        }
    }
    // Object data describes the current frame only, while the static metadata in the same chunk
    // record is kept.
    chunk->Objects.fill(DtsUhd_Object{});
    if (!Full_Channel_Mix) {
        bool mix = false;
        Read_Bit_Flag(mix, "MixStudioParamsPresent");
        if (mix) Skip_Bits_UInt16(11, "MixStudioParams");
    }
    // Only the first listed object is read. Parse_Frame skips the others as the unread rest of the
    // chunk.
    if (chunk->Num_Objects != 0 && Is_Element_Usable()) {
        const std::uint32_t id = chunk->Object_Ids[0];
        if (id < 224) {
            Push_Element_Named("CheckIfMDIsSuitableforImplObjRenderer");
            Skip_Bit_Flag("MDUsedByAllRenderersFlag");
            Pop_Element();
        }
        DtsUhd_Object& object = chunk->Objects[std::min<std::uint32_t>(id, 256)];
        object.Presentation_Index = presentation;
        if (id != 256) Skip_Bit_Flag("ObjStaticFlag");
        object.Seen = true;
        // Objects with IDs 224 to 255 are marked as seen, but their metadata is left unread.
        if (id < 224 || id >= 256) ExtractObjectMetadata(object, true, id);
    }
    End_BitReading();
}

int File_DtsUhd::ExtractObjectMetadata(DtsUhd_Object& object, bool first, std::uint32_t object_id) {
    Push_Element_Named("ExtractObjectMetadata");
    if (object_id != 256) Skip_Bit_Flag("ObjActiveFlag");
    if (!first) {
        Pop_Element();
        return 0;
    }
    Read_Bits_UInt8(3, object.Representation_Type, "ObjRepresTypeIndex");
    // For types 4 to 7 no channel mask is read, and the rest of the object's metadata is left to
    // the caller to skip.
    if (object.Representation_Type >= 4) {
        Pop_Element();
        return 0;
    }
    if (object_id != 256) {
        Skip_Bits_UInt8(3, "ObjectImportanceLevel");
        bool present = false;
        Read_Bit_Flag(present, "ObjTypeDescrPresent");
        if (present) {
            bool width = false;
            Read_Bit_Flag(width, "TypeBitWidth");
            // A set flag selects the shorter form: 3 bits instead of 5.
            Skip_Bits_UInt8(width ? 3 : 5, "ObjTypeDescrIndex");
        }
        std::uint32_t value = 0;
        Read_Variable_Bits(Widths_Obj_Audio_Chunk, value, "ObjAudioChunkIndex");
        Read_Variable_Bits(Widths_Obj_Navi, value, "ObjNaviWithinACIndex");
        Read_Bit_Flag(present, "PerObjLTLoudnessMDPresent");
        if (present) Skip_Bits_UInt8(8, "PerObjLTLoudnessMD");
        Read_Bit_Flag(present, "ObjInteractiveFlag");
        // The limits flag exists in the object only if the last sync frame announced such limits.
        if (present && Interactive_Limits) {
            Read_Bit_Flag(present, "ObjInterLimitsFlag");
            if (present) Skip_Bits_UInt8(5, "ObjectInteractMD");
        }
    }
    Push_Element_Named("ExtractChMaskParams");
    // The defaults serve representation type 3, which codes no layout. Activity mask 0x2 is a
    // single pair, speaker bits 0x6, the same as layout index 1.
    std::uint8_t layout = 1;
    std::uint32_t mask = 0x2;
    if (object.Representation_Type != 3) {
        Read_Bits_UInt8(4, layout, "ChLayoutIndex");
        // Indexes 0 to 13 come from the table. Index 14 is followed by a 16-bit mask and 15 by a
        // 32-bit one.
        if (layout < 14)
            mask = Channel_Layout_Masks[layout];
        else
            Read_Bits_UInt32(layout == 14 ? 16 : 32, mask, "ChActivityMask");
    }
    object.Channel_Activity_Mask = mask;
    Pop_Element();
    // Only a mask written out through layout 14 counts. The same three masks chosen by layout
    // index 3, 6 or 7 do not set the flag.
    Imax = layout == 14 && (mask == 0xF || mask == 0x2F || mask == 0x802F);
    Pop_Element();
    return 0;
}

int File_DtsUhd::ExtractMultiFrameDistribStaticMD(DtsUhd_Object_Chunk& chunk) {
    Push_Element_Named("ExtractMultiFrameDistribStaticMD");
    // A sync frame begins a new collection and sets its packet count and size. After that, each
    // call adds one packet in order of arrival, until the count is reached.
    if (Sync_Frame) {
        chunk.Packets_Received = 0;
        if (Full_Channel_Mix) {
            // One packet of size 0 means that the parameters stand directly in the chunk. The
            // block stays empty, which selects the direct parse below.
            chunk.Num_Static_Packets = 1;
            chunk.Packet_Size = 0;
        } else {
            std::uint32_t count = 0, size = 0;
            Read_Variable_Bits(Widths_Num_Static_Packets, count, "NumStaticMDPackets");
            Read_Variable_Bits(Widths_Static_Packet_Size, size, "StaticMDPacketByteSize");
            chunk.Num_Static_Packets = count + 1;
            chunk.Packet_Size = size + 3;
        }
        const std::uint64_t total = std::uint64_t{chunk.Num_Static_Packets} * chunk.Packet_Size;
        // The coded fields allow up to 4673 packets of 2722 bytes, about 12.7 million bytes, so
        // the total is limited before the block is allocated.
        if (total > Static_Metadata_Limit) {
            chunk.Num_Static_Packets = chunk.Packet_Size = 0;
            chunk.Static_Metadata.clear();
            Mark_Data_Untrusted("Static metadata too big");
            Pop_Element();
            return 1;
        }
        chunk.Static_Metadata.assign(static_cast<std::size_t>(total), 0);
        if (chunk.Num_Static_Packets < 2)
            chunk.Static_Metadata_Update = true;
        else
            Read_Bit_Flag(chunk.Static_Metadata_Update, "StaticMetadataUpdtFlag");
    }
    if (chunk.Packets_Received < chunk.Num_Static_Packets && Is_Element_Usable()) {
        const std::size_t start = static_cast<std::size_t>(chunk.Packets_Received) * chunk.Packet_Size;
        for (std::uint32_t b = 0; b < chunk.Packet_Size && start + b < chunk.Static_Metadata.size(); ++b) {
            std::uint8_t value = 0;
            // The label is built only for a trace, which spares a string for each byte in normal
            // parsing.
            if (Trace_Active)
                Read_Bits_UInt8(8, value, ("MetadataPacketPayload[" + std::to_string(start + b) + "]").c_str());
            else
                Read_Bits_UInt8(8, value, nullptr);
            chunk.Static_Metadata[start + b] = value;
        }
        ++chunk.Packets_Received;
        // The block is parsed after its first packet, to get the loudness early, and again once it
        // is complete; a single packet is both at once. If the stream signals no update and a
        // complete parse has succeeded before, this is skipped.
        if ((chunk.Packets_Received == 1 || chunk.Packets_Received == chunk.Num_Static_Packets) &&
            (chunk.Static_Metadata_Update || !chunk.Loudness_Seen) && Is_Element_Usable()) {
            const bool partial = chunk.Packets_Received != chunk.Num_Static_Packets;
            if (chunk.Static_Metadata.empty()) {
                Parse_Loudness_Drc_Params(chunk, partial);
            } else {
                // The collected packets are a bit stream of their own.
                const std::uint8_t* saved_data = Buffer_Data;
                // Everything that locates the bit reader is saved, since the chunk's own fields
                // continue after this detour.
                const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor;
                const std::uint64_t saved_read = Element_Read_Offset, saved_size = Element_Data_Size;
                const std::uint64_t saved_start = Bit_Reader_Start_Bits;
                const vosk::Msb_Bit_Reader saved_reader = Bit_Reader;
                // The usual getters are pointed at the collected block, as if it were an element
                // of its own. In a partial parse, the packets still to come read as the zeros the
                // block was filled with.
                Buffer_Data = chunk.Static_Metadata.data();
                Buffer_Length = chunk.Static_Metadata.size();
                Buffer_Cursor = 0;
                Element_Read_Offset = 0;
                Element_Data_Size = Buffer_Length;
                Begin_BitReading();
                Parse_Loudness_Drc_Params(chunk, partial);
                if (Bit_Reader.Bits_Remaining != 0) Skip_Bits(Bit_Reader.Bits_Remaining, "Padding");
                End_BitReading();
                // The old state goes back only after End_BitReading, which still works on the
                // temporary buffer. Otherwise the chunk would continue from a wrong position.
                Buffer_Data = saved_data;
                Buffer_Length = saved_length;
                Buffer_Cursor = saved_cursor;
                Element_Read_Offset = saved_read;
                Element_Data_Size = saved_size;
                Bit_Reader = saved_reader;
                Bit_Reader_Start_Bits = saved_start;
            }
        }
    }
    Pop_Element();
    return 0;
}

int File_DtsUhd::Parse_Loudness_Drc_Params(DtsUhd_Object_Chunk& chunk, bool partial) {
    // A full channel mix stream codes neither the flag nor a count, so it keeps these defaults:
    // nominal form and one set.
    bool nominal = true;
    std::uint32_t sets = 1;
    if (!Full_Channel_Mix) Read_Bit_Flag(nominal, "NominalLD_DescriptionFlag");
    if (!nominal) {
        std::uint8_t count = 0;
        Read_Bits_UInt8(4, count, "NumLongTermLoudnessMsrmSets");
        // The nominal form's one-bit count gives 1 or 3 sets; this longer form gives 1 to 16.
        sets = count + 1u;
    } else if (!Full_Channel_Mix) {
        std::uint8_t count = 0;
        Read_Bits_UInt8(1, count, "NumLongTermLoudnessMsrmSets");
        sets = 2u * count + 1;
    }
    if (Trace_Active) Trace_FieldInfo_Add_UInt32(sets, " sets");
    for (std::uint32_t s = 0; s < sets && Is_Element_Usable(); ++s)
        ExtractLTLMParamSet(nominal);
    // With only the first packet present, the fields after the loudness sets may not have arrived
    // yet, so they are not read.
    if (partial) return 0;
    if (!nominal) Skip_Bit_Flag("IsLTLoudnMsrsmOffLine");
    for (int k = 0; k < 3; ++k) {
        bool present = false;
        Read_Bit_Flag(present, "CustomDRCCurveMDPresent");
        if (present) {
            Push_Element_Named("ExtractCustomDRCCurves");
            std::uint8_t curve = 0;
            Read_Bits_UInt8(4, curve, "DRCCurveIndex");
            // Curve index 15 is the escape for a curve written out in the next 15 bits.
            if (curve == 15) Skip_Bits_UInt16(15, "DRCCurveCode");
            Pop_Element();
        }
        Read_Bit_Flag(present, "CustomDRCSmoothMDPresent");
        if (present)
            for (const char* name : {"FastAttack", "SlowAttack", "FastRelease", "SlowRelease", "AttackThreshld",
                                     "ReleaseThreshld"})
                Skip_Bits_UInt8(6, name);
    }
    // Set only by a complete parse. A partial one must not suppress the parse that follows the
    // last packet.
    if (Is_Element_Usable()) chunk.Loudness_Seen = true;
    return 0;
}

void File_DtsUhd::ExtractLTLMParamSet(bool nominal) {
    Push_Element_Named("ExtractLTLMParamSet");
    std::uint8_t index = 0;
    Read_Bits_UInt8(6, index, "LongTermLoudnessMeasureIndex");
    // With several sets, the last one read gives the loudness that is reported.
    if (Is_Element_Usable()) Loudness_Index = index;
    if (Trace_Active) Trace_FieldInfo_Add_Float32(static_cast<float>(Get_DtsUhd_Loudness(index)), " LKFS");
    if (!nominal) Skip_Bits_UInt8(5, "AssociatedAssetType");
    Skip_Bits_UInt8(nominal ? 2 : 4, "BitWidth");
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Fill

void File_DtsUhd::Populate_Streams() {
    const DtsUhd_Channel_Info info = Build_DtsUhd_Channel_Info(Speaker_Mask);
    double max_rate = 0;
    // The maximum is computed only if no value is present yet. It assumes the largest frame, 2048
    // bytes doubled by Large_Frame: at 48000 Hz and 1024 samples, 4096 * 8 * 48000 / 1024 =
    // 1536000 bits per second.
    if (Frame_Duration != 0 && Query_Field_By_Name(StreamKind::Audio, 0, "BitRate_Maximum").empty())
        max_rate = static_cast<float>((2048u << Large_Frame) * 8.0 * Sample_Rate / Frame_Duration);
    const std::u16string codec = Stream_Major_Version <= 0 ? u"dtsx" : u"dtsy";
    std::string commercial = "DTS:X P";
    // Major version 0 gives "DTS:X P2", and Format_Profile below adds the same 2.
    commercial += static_cast<char>('2' + Stream_Major_Version);
    if (Imax) commercial += " with IMAX Enhanced";

    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DTS-UHD");
    Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode", u"VBR");
    Create_Stream(StreamKind::Audio);
    if (max_rate != 0) Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate_Maximum", max_rate, 0, true);
    Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", u"VBR", true);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", vosk::WideString(codec));
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"DTS-UHD");
    Fill_Field_By_Name_String(StreamKind::Audio, 0, "Format_Commercial_IfAny", commercial);
    Fill_Field_By_Name_Int32(StreamKind::Audio, 0, "Format_Profile", Stream_Major_Version + 2);
    Fill_Field_By_Name_Text(StreamKind::Audio, 0, "Format_Settings", Representation_Names[Representation_Type & 7]);
    if (Imax) Fill_Field_By_Name(StreamKind::Audio, 0, "Format_Settings", u"T1-CC");
    Fill_Field_By_Name_Int32(StreamKind::Audio, 0, "SamplesPerFrame", Samples_Per_Frame, 10, true);
    if (Sample_Rate != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", Sample_Rate);
    // Indexes read from the stream have six bits and pass this test. Index 20 is reported as
    // -26.00 LKFS.
    if (Loudness_Index < 64) {
        Fill_Field_By_Name(StreamKind::Audio, 0, "Loudness", u"Yes", true);
        vosk::WideString value;
        value.Format_Float64(Get_DtsUhd_Loudness(Loudness_Index), 2);
        Fill_Field_By_Name_With_Text(StreamKind::Audio, 0, "Loudness LongTermLoudness", value, u" LKFS");
    }
    // The mask is 0 when no selectable object was found; the channel fields are then left out
    // instead of reporting zero channels.
    if (Speaker_Mask != 0) {
        Fill_Field_By_Name_Int32(StreamKind::Audio, 0, "Channel(s)", info.Total);
        Fill_Field_By_Name_String(StreamKind::Audio, 0, "ChannelLayout", info.Layout);
        Fill_Field_By_Name_String(StreamKind::Audio, 0, "ChannelPositions", info.Positions);
        Fill_Field_By_Name_String(StreamKind::Audio, 0, "ChannelPositions/String2", info.Summary);
    }
}

} // namespace orbicle
