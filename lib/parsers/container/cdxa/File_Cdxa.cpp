// CD-XA files (the RIFF form of a CD-ROM XA track copied whole, ECMA-130 mode 2 sectors): a 44-byte RIFF header,
// then sectors of 12 sync bytes, a 4-byte header, an 8-byte sub-header, 2324 bytes of user data and a 4-byte EDC.
#include "parsers/container/cdxa/File_Cdxa.h"

#include "Byte_Order.h"
#include "config/Analysis_Config.h"
#include "parsers/dv/DvDif_Sync.h"

#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint64_t Header_Bytes = 44;
constexpr std::uint64_t Sector_Size = 2352;
constexpr std::uint64_t Sector_Payload = 2328; // user data and EDC
constexpr std::uint64_t Crc_Size = 4;
constexpr std::uint64_t Sync_Size = 12;
constexpr std::uint64_t Sectors_To_Synchronise = 4;
// The inner analysis looks for a format in the first MiB of user data.
constexpr std::uint64_t Inner_Detection_Limit = 0x100000;
// The sync bytes of a sector: 00, ten times FF, 00.
constexpr std::uint64_t Sector_Sync_First = 0x00FFFFFFFFFFFFFF;
constexpr std::uint32_t Sector_Sync_Last = 0xFFFFFF00;

// A DIF channel's frame: 12 DIF sequences of 150 blocks at 625/50, 10 at 525/60 (IEC 61834-2); the frames of every
// DV system are one, two or four of them.
constexpr std::uint64_t Dv_Channel_Frame_625 = 12 * 150 * 80;
constexpr std::uint64_t Dv_Channel_Frame_525 = 10 * 150 * 80;
constexpr std::uint8_t No_Bytes[Sector_Payload] = {};

// Compared as two words: a memcmp per position of the search cost more than the rest of the parse.
bool Is_Sync(const std::uint8_t* bytes) {
    return vosk::Read_UInt64_BE(bytes) == Sector_Sync_First && vosk::Read_UInt32_BE(bytes + 8) == Sector_Sync_Last;
}

} // namespace

File_Cdxa::File_Cdxa() {
    Parser_Label = "CDXA";
    Stream_Id_Widths[0] = 0;
    Stream_Id_Formats[0] = 4;
    Must_Synchronise = true;
}

File_Cdxa::~File_Cdxa() = default;

bool File_Cdxa::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < Header_Bytes) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    const std::uint64_t riff_size = vosk::Read_UInt32_LE(bytes + 4);
    const std::uint64_t data_size = vosk::Read_UInt32_LE(bytes + 40);
    if (std::memcmp(bytes, "RIFF", 4) != 0 || riff_size != data_size + 36 || std::memcmp(bytes + 8, "CDXA", 4) != 0 ||
        std::memcmp(bytes + 12, "fmt ", 4) != 0 || vosk::Read_UInt32_LE(bytes + 16) != 16 ||
        std::memcmp(bytes + 26, "XA", 2) != 0 || std::memcmp(bytes + 36, "data", 4) != 0) {
        Reject_Parser("CDXA");
        return false;
    }
    return true;
}

void File_Cdxa::Read_File_Header() {
    Skip_CharCode4("RIFF header");
    Skip_UInt32_LE("RIFF data size");
    Skip_CharCode4("CDXA");
    Skip_CharCode4("fmt header");
    Skip_UInt32_LE("fmt size");
    Skip_UInt16_LE("user_id");
    Skip_UInt16_LE("group_id");
    Skip_UInt16_LE("attributes");
    Skip_CharCode2("xa_signature");
    Skip_UInt32_LE("xa_track_number");
    Skip_UInt32_LE("reserved");
    Skip_CharCode4("data header");
    Skip_UInt32_LE("data size");
    if (!Is_Element_Usable()) return;

    Accept_Parser("CDXA");
    if (Nested_File_Depth() >= Maximum_Nested_File_Depth) {
        // Without an inner analysis the sectors reject this parser.
        Report_Parse_Error("CD-XA files nest too deep");
        return;
    }
    Inner_Analysis = Make_Nested_Analysis();
    if (!Inner_Analysis) return;
    Analysis_Config& options = Inner_Analysis->Options();
    options.Set_File_FormatDetection_MaximumOffset(Inner_Detection_Limit);
    options.Set_File_IsReferenced(true);
    if (Per_File_Config) {
        options.Set_File_DisplayCaptions(Per_File_Config->Get_File_DisplayCaptions());
        // The sectors' content is this file's: it is read as far as this file is, with its DV analysis, and its
        // events (the DV frames) go where this file's go.
        options.Set_File_ParseSpeed(Per_File_Config->Get_File_ParseSpeed());
        options.Set_File_DvDif_Analysis(Per_File_Config->Get_File_DvDif_Analysis());
        options.Shared_Callback = Per_File_Config->Shared_Callback;
        if (Per_File_Config->Has_Event_Callback())
            Inner_Analysis->Set_Option(u"File_Event_CallBackFunction", Per_File_Config->Get_Event_Callback_Text());
    }
    Inner_Analysis->Start_Buffer_Feed_At_Offset(Source_Size, Source_Offset + Buffer_Cursor + Element_Read_Offset);
}

bool File_Cdxa::Find_Sync() {
    constexpr std::uint64_t span = Sector_Size * (Sectors_To_Synchronise - 1) + Sync_Size;
    if (Buffer_Length < span || Buffer_Cursor > Buffer_Length - span) return false;
    const std::uint64_t last = Buffer_Length - span;
    std::uint64_t p = Buffer_Cursor;
    while (p <= last) {
        // The byte at p + 10 is an FF of a sync that starts at p to p + 9, and the first byte (00) of one that
        // starts at p + 10: any other value rules out all eleven positions.
        const std::uint8_t probe = Buffer_Data[p + 10];
        if (probe != 0xFF) {
            p += probe == 0x00 ? 10 : 11;
            continue;
        }
        bool found = true;
        for (std::uint64_t k = 0; k < Sectors_To_Synchronise && found; ++k)
            found = Is_Sync(Buffer_Data + p + k * Sector_Size);
        if (found) {
            Buffer_Cursor = p;
            return true;
        }
        ++p;
    }
    // The positions after the last one tried wait for more bytes, as a byte-by-byte search leaves them.
    Buffer_Cursor = last + 1;
    return false;
}

bool File_Cdxa::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Sync_Size) return false;
    if (!Is_Sync(Buffer_Data + Buffer_Cursor)) In_Sync = false;
    return true;
}

void File_Cdxa::Read_Element_Header() {
    Skip_UInt32_BE("Sync1");
    Skip_UInt32_BE("Sync2");
    Skip_UInt32_BE("Sync3");
    Skip_UInt32_BE("Header");
    Skip_UInt64_BE("SubHeader");
    if (!Is_Element_Usable()) return;
    Set_Header_Code_Named(0, "Chunk");
    Set_Header_Size(Sector_Size);
}

void File_Cdxa::Read_Element_Payload() {
    if (!Inner_Analysis) {
        Reject_Parser("CDXA");
        return;
    }
    const std::uint64_t size = Getter_Bytes_Left();
    const std::uint64_t crc = size == Sector_Payload ? Crc_Size : 0;
    const std::uint8_t* data = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t offset = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    Skip_Bytes(size - crc, "Data");
    if (crc) Skip_UInt32_BE("CRC");

    // A writer fills the last sector's user data up with zeros: nothing in the sectors (every one holds 2324 bytes,
    // the RIFF sizes count sectors, the sub-header's submode marks the end of a record or file, not of its bytes)
    // tells how many of them are the file's. A DV stream tells it: from its first frame on it is a whole number of
    // frames, so the zeros after the last one, fewer than a sector holds, are the fill. The zeros that end a sector
    // that may be the last (the end of the file, or a stream of no known size) wait for what follows them.
    const std::uint64_t length = size - crc;
    if (First_Payload) {
        First_Payload = false;
        if (length >= dvdif::Sequence_Start_Bytes && dvdif::Is_Frame_Start(data))
            Dv_Frame_Unit = (data[3] & 0x80) ? Dv_Channel_Frame_625 : Dv_Channel_Frame_525;
    }
    std::uint64_t zeros = 0;
    if (Dv_Frame_Unit && (Source_Size == No_Value || offset + size >= Source_Size))
        while (zeros < length && data[length - 1 - zeros] == 0)
            ++zeros;
    if (zeros == length) zeros = 0; // a sector of zeros is no fill of a sector's end
    {
        const Nested_File_Scope scope;
        if (Held_Zeros) Feed_Zeros(Held_Zeros_Offset, Held_Zeros);
        Held_Zeros = zeros;
        Held_Zeros_Offset = offset + length - zeros;
        Inner_Analysis->Set_Parser_Offset(offset);
        Inner_Analysis->Feed_Buffer(data, length - zeros);
    }
    Inner_Bytes += length;
    Goto_Offset = Inner_Analysis->Get_Seek_Request();
    if (Goto_Offset != No_Value) Dv_Frame_Unit = 0; // the user data after a jump does not go on from before it

    // Once the inner parser is filled, the rest of the middle of the file tells nothing more, unless the whole file
    // is to be read (every DV frame analysed).
    File__Analyze* inner = Inner_Analysis->Result_Parser();
    const std::uint64_t buffer_end = Source_Offset + Buffer_Length;
    const bool whole_file = Per_File_Config && Per_File_Config->Get_File_ParseSpeed() >= 1.0F;
    if (Goto_Offset == No_Value && !whole_file && inner && inner->Is_Filled() && Source_Size != No_Value &&
        buffer_end < Source_Size / 2)
        Jump_From_End(buffer_end);
    if (Goto_Offset != No_Value) Trace_Banner_Add("CDXA, Jumping to end of file");
    if (Trace_Level != 0 && inner) Adopt_Sub_Parser_Trace_If_Any(inner);
    Emit_Demux_Event(data, size - crc);
}

void File_Cdxa::Feed_Zeros(std::uint64_t offset, std::uint64_t count) {
    Inner_Analysis->Set_Parser_Offset(offset);
    Inner_Analysis->Feed_Buffer(No_Bytes, count);
}

void File_Cdxa::Conclude_Streams() {
    if (!Inner_Analysis) return;
    if (Held_Zeros) {
        // The last sector's zeros: those after the DV stream's last whole frame are its fill, the rest the stream's.
        const std::uint64_t before = Inner_Bytes - Held_Zeros;
        const std::uint64_t frames_end = Dv_Frame_Unit ? Inner_Bytes / Dv_Frame_Unit * Dv_Frame_Unit : 0;
        std::uint64_t kept = Held_Zeros;
        if (Held_Zeros < Sector_Payload - Crc_Size && frames_end > 0 && frames_end >= before) kept = frames_end - before;
        const Nested_File_Scope scope;
        if (kept) Feed_Zeros(Held_Zeros_Offset, kept);
        Held_Zeros = 0;
    }
    File__Analyze* inner = Inner_Analysis->Result_Parser();
    if (inner && inner->Is_Accepted()) {
        inner->Finalize_Input();
        Import_All_Streams(*inner);
        Import_Stream(*inner, StreamKind::General, 0, 0, true);
        vosk::WideString format(u"CDXA/");
        format += Query_Field_By_Name(StreamKind::General, 0, "Format");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", format, true);
        Clear_Field_By_Name(StreamKind::General, 0, "Duration");
        Clear_Field_By_Name(StreamKind::Video, 0, "Duration");
        // The completion would give the durations back from what the inner analysis counted or derived from this
        // file's size (which holds the sector overhead too): frame and sample counts, stream sizes, the overall
        // bit rate and the durations of the other streams. None of them covers more than the part that was read.
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate");
        Clear_Field_By_Name(StreamKind::General, 0, "FrameCount");
        Clear_Field_By_Name(StreamKind::General, 0, "StreamSize");
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio}) {
            for (std::uint64_t position = 0; position < Count_Streams(kind); ++position) {
                Clear_Field_By_Name(kind, position, "Duration");
                Clear_Field_By_Name(kind, position, kind == StreamKind::Video ? "FrameCount" : "SamplingCount");
                Clear_Field_By_Name(kind, position, "StreamSize");
            }
        }
    } else {
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"CDXA", true);
    }
    if (!Source_Name.empty()) Inner_Analysis.reset();
}

} // namespace orbicle
