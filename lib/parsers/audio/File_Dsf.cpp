// DSF: the chunk walk, the "fmt " fields and the DSD rate names.
#include "parsers/audio/File_Dsf.h"

#include "parsers/shared/Tag_Parsers.h"
#include "parsers/audio/Audio_Chunks.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Walks a DSF file as a flat row of chunks, each starting with 12 bytes: a four-character name and
// a little-endian 64-bit size that counts these 12 bytes too. Read_Element_Header frames a chunk
// and Read_Element_Payload picks its handler by name. The "DSD " chunk leaves Metadata_Offset
// behind, and Check_Sync compares it with the position in the file to switch from chunks to tag
// parsing. The "fmt " chunk supplies the audio fields, "data" supplies the stream size, and
// Conclude_Streams joins the tag's streams to the result.
constexpr std::uint64_t Dsf_Chunk_Header_Size = 12;

// The "Channel Type" indexes the table of these pairs directly, so slot 0 must stay even though
// the types start at 1.
struct Dsf_Channel_Type {
    const char16_t* Positions;
    const char16_t* Layout;
};

// "Channel Type" 1 to 7 of the DSF file format (Sony, version 1.01).
constexpr Dsf_Channel_Type Dsf_Channel_Types[8] = {
    {u"", u""},
    {u"Front: C", u"M"},
    {u"Front: L R", u"L R"},
    {u"Front: L C R", u"L R C"},
    {u"Front: L C R, LFE", u"L R C LFE"},
    {u"Front: L R, Side: L R", u"L R Ls Rs"},
    {u"Front: L C R, Side: L R", u"L R C Ls Rs"},
    {u"Front: L C R, Side: L R, LFE", u"L R C Ls Rs LFE"},
};

} // namespace

File_Dsf::File_Dsf() {
    Parser_Label = "Dsf";
    Must_Synchronise = true;
    // Chunks are held whole only up to 16 MiB (Hold_Whole_Chunk); the sample data is skipped without being held.
    Payload_Must_Be_Whole = false;
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
}

// Fewer than 4 bytes give false without a Reject, so the question stays open; a differing name
// rejects the file. The cursor does not move, so the "DSD " chunk is read again as an ordinary
// chunk.
bool File_Dsf::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "DSD ", 4) == 0) {
        // No position in the file equals No_Value, so Check_Sync cannot turn to the tags through
        // the offset before the "DSD " chunk has set it.
        Metadata_Offset = No_Value;
        Accept(nullptr);
        return true;
    }
    Reject(nullptr);
    return false;
}

void File_Dsf::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DSF");
    Prepare_Stream(StreamKind::Audio);
}

// The match must be exact: a metadata offset inside a chunk is stepped over. Once a tag has begun,
// Is_Tag_Active keeps control here although the position has moved past the offset.
bool File_Dsf::Check_Sync() {
    if (Is_Tag_Active() || Source_Offset + Buffer_Cursor == Metadata_Offset) return Parse_Tags();
    return true;
}

void File_Dsf::Read_Element_Header() {
    const std::uint64_t chunk_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;
    // True when the buffer holds all that is left of the file. With 5 bytes left and 5 held,
    // waiting for a 12-byte header would never end. An unknown file size leaves this false.
    const bool at_end = Source_Size != No_Value && Source_Size - chunk_start <= held;
    if (held < Dsf_Chunk_Header_Size && !at_end) {
        Mark_Element_Waiting();
        return;
    }
    // Both stay 0 when the file ends in fewer than 12 bytes; that remainder gets code 0 and is
    // skipped as an unknown chunk.
    std::uint32_t name = 0;
    std::uint64_t size = 0;
    if (held >= Dsf_Chunk_Header_Size) {
        Read_CharCode4(name, "Name");
        Read_UInt64_LE(size, "Size");
    }
    // A chunk that runs past the end of the file is cut there.
    if (Source_Size != No_Value && (held < Dsf_Chunk_Header_Size || size > Source_Size - chunk_start)) {
        // Truncation is reported for the outer level alone, while the size is cut at every level.
        // A chunk at 100 of size 500 in a 400-byte file is reported as ending at 600 and cut to
        // 300.
        if (Header_Level <= 1) {
            // At least one full header is expected, so a remainder shorter than 12 bytes also
            // gives an end beyond the file.
            const std::uint64_t wanted = std::max(size, Dsf_Chunk_Header_Size);
            // A huge size would wrap the sum round to a small offset; it is held at No_Value
            // instead.
            Report_Truncated_File(chunk_start > No_Value - wanted ? No_Value : chunk_start + wanted, false, "DSF");
        }
        size = Source_Size - chunk_start;
    }
    Set_Header_Code_Named_Wide(name, vosk::WideString().Format_Code4(name));
    Set_Header_Size(size);
}

void File_Dsf::Read_Element_Payload() {
    // Chunk names count at depth 1 only; deeper elements get code 0 and take the skipping branch.
    const std::uint64_t code = Element_Depth == 1 ? Current_Element_Code : 0;
    if (code == Four_CC("DSD ")) {
        if (!Hold_Whole_Chunk(*this)) return;
        std::uint64_t total = 0, metadata = 0;
        Read_UInt64_LE(total, "Total file size");
        Read_UInt64_LE(metadata, "Pointer to Metadata chunk");
        // Tested before the offset is stored, so a chunk too short for both values leaves
        // Metadata_Offset as it was.
        if (!Is_Element_Usable()) return;
        Metadata_Offset = metadata;
        if (Source_Size != No_Value && total != Source_Size)
            Fill_Field_By_Name(StreamKind::General, 0, "Truncated", u"Yes", true);
    } else if (code == Four_CC("fmt ")) {
        if (!Hold_Whole_Chunk(*this)) return;
        Read_Format_Chunk();
    } else if (code == Four_CC("data")) {
        // The payload size leaves out the chunk header but includes the zeros that pad the last
        // block, so StreamSize can exceed what the sample count implies.
        const std::uint64_t size = Chunk_Payload_Size(*this);
        Skip_Bytes(size, "sample data");
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", size, 10, true);
    } else {
        Skip_Bytes(Chunk_Payload_Size(*this), "Unknown");
    }
}

// The reads follow the layout of the chunk and each moves the offset, so even fields without a use
// must be skipped in place. No field is filled until the whole set has proved readable.
void File_Dsf::Read_Format_Chunk() {
    std::uint32_t version = 0, format = 0, channel_type = 0, channels = 0, rate = 0, bits = 0;
    std::uint64_t samples = 0;
    Read_UInt32_LE(version, "Format version");
    Read_UInt32_LE(format, "Format ID");
    Read_UInt32_LE(channel_type, "Channel Type");
    Read_UInt32_LE(channels, "Channel num");
    Read_UInt32_LE(rate, "Sampling frequency");
    Read_UInt32_LE(bits, "Bits per sample");
    Read_UInt64_LE(samples, "Sample count");
    Skip_UInt32_LE("Block size per channel");
    Skip_UInt32_LE("Reserved");
    if (!Is_Element_Usable()) return;

    constexpr StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version",
                       vosk::WideString(u"Version ") + vosk::WideString().Format_Int64u(version));
    if (format == 0)
        Fill_Field_By_Name(A, 0, "Format", u"DSD");
    else
        Fill_Field_By_Name_UInt32(A, 0, "Format", format);
    // Guards the table of 8 entries; a higher type is shown as its plain number.
    if (channel_type < 8) {
        Fill_Field_By_Name(A, 0, "ChannelPositions", Dsf_Channel_Types[channel_type].Positions);
        Fill_Field_By_Name(A, 0, "ChannelLayout", Dsf_Channel_Types[channel_type].Layout);
    } else {
        Fill_Field_By_Name_UInt32(A, 0, "ChannelPositions", channel_type);
        Fill_Field_By_Name_UInt32(A, 0, "ChannelLayout", channel_type);
    }
    Fill_Field_By_Name_UInt32(A, 0, "Channel(s)", channels);
    Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate);
    // The bits value tells the bit order: 1 stands for the least significant bit first, 8 for the
    // most significant first. Other values give no endianness fields.
    const char16_t* endianness = bits == 1 ? u"Little" : bits == 8 ? u"Big" : nullptr;
    if (endianness) {
        Fill_Field_By_Name(A, 0, "Format_Settings", endianness);
        Fill_Field_By_Name(A, 0, "Format_Settings_Endianness", endianness);
    }
    // The count is that of one channel, so the duration needs no division by the channels: 5644800
    // samples at 2822400 Hz last 2000 ms.
    Fill_Field_By_Name_UInt64(A, 0, "SamplingCount", samples);
    // The last block of each channel is padded with zeros: the samples, not the data chunk's size, time the file.
    if (rate != 0 && samples != 0)
        Fill_Field_By_Name_Float(A, 0, "Duration", static_cast<double>(samples) * 1000 / rate, 0);
    // One bit a sample and channel: the data chunk's size would count the zeros that pad the last block.
    if (format == 0 && rate != 0 && channels != 0)
        Fill_Field_By_Name_UInt64(A, 0, "BitRate", std::uint64_t{rate} * channels);
}

// The tag's streams are merged last, after this parser's own fields are complete.
void File_Dsf::Conclude_Streams() {
    Fill_Dsd_Commercial_Name(*this);
    Merge_Tag_Streams();
}

} // namespace orbicle
