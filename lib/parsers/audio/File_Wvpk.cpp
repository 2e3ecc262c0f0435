// WavPack 4 blocks: the 32-byte block header, its flags and the metadata sub-blocks that describe the stream.
#include "parsers/audio/File_Wvpk.h"

#include "framework/Fill_Helpers.h"
#include "parsers/shared/Sync_Byte_Scan.h"
#include "parsers/shared/Tag_Parsers.h"
#include "parsers/shared/Wave_Speaker_Masks.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

// A parser that has not found two consecutive blocks in the first 64 KiB gives up.
constexpr std::uint64_t Wvpk_Sync_Search_Bytes = 0x10000;
// The search does not wait for the successor of a block declared larger than the framework holds whole.
constexpr std::uint32_t Wvpk_Largest_Block = 0x1000000;
// A file larger than this after its first blocks is read again only in its last 512 KiB.
constexpr std::uint64_t Wvpk_Whole_Read_Limit = 0xFFFFF;
constexpr std::uint64_t Wvpk_End_Window = 0x80000;

// Indexed by the 4-bit rate field of the block flags. Index 15 has no entry and means that the
// rate is not in the table, so users of the table test for less than 15 first.
constexpr std::uint32_t Wvpk_Rates[15] = {6000,  8000,  9600,  11025, 12000, 16000, 22050, 24000,
                                          32000, 44100, 48000, 64000, 88200, 96000, 192000};
constexpr std::uint8_t Wvpk_Bit_Depths[4] = {8, 16, 24, 32};

// An unknown id gives a null pointer, and the caller then adds no text to the trace.
const char* Wvpk_Sub_Block_Text(std::uint8_t id) {
    switch (id) {
    case 0x00:
        return "could be used to pad WavPack blocks";
    case 0x02:
        return "decorrelation terms & deltas";
    case 0x03:
        return "initial decorrelation weights";
    case 0x04:
        return "decorrelation sample history";
    case 0x05:
        return "initial entropy variables";
    case 0x06:
        return "entropy variables specific to hybrid mode";
    case 0x07:
        return "info needed for hybrid lossless (wvc) mode";
    case 0x08:
        return "specific info for floating point decode";
    case 0x09:
        return "specific info for decoding integers > 24 bits";
    case 0x0A:
        return "normal compressed audio bitstream (wv file)";
    case 0x0B:
        return "correction file bitstream (wvc file)";
    case 0x0C:
        return "special extended bitstream for floating point data or integers > 24 bit";
    case 0x0D:
        return "contains channel count and channel_mask";
    case 0x0E:
        return "contains compressed DSD audio";
    case 0x21:
        return "RIFF header for .wav files (before audio)";
    case 0x22:
        return "RIFF trailer for .wav files (after audio)";
    case 0x23:
        return "header for non-wav files";
    case 0x24:
        return "trailer for non-wav files";
    case 0x25:
        return "some encoding details for info purposes";
    case 0x26:
        return "16-byte MD5 sum of raw audio data";
    case 0x27:
        return "non-standard sampling rate info";
    case 0x28:
        return "target filename extension";
    case 0x29:
        return "16-byte MD5 sum of raw audio data with non-wav standard";
    case 0x2A:
        return "new file configuration stuff";
    case 0x2B:
        return "identities of non-MS channels";
    case 0x2F:
        return "2- or 4-byte checksum of entire block";
    default:
        return nullptr;
    }
}

// The encoder flags of the configuration sub-block and the command-line options they stand for.
constexpr const char* Wvpk_Encoder_Flag_Names[24] = {"",
                                                     "fast mode",
                                                     "",
                                                     "high quality mode",
                                                     "very high quality mode",
                                                     "bitrate is kbps, not bits/sample",
                                                     "automatic noise shaping",
                                                     "shaping mode specified",
                                                     "joint-stereo mode specified",
                                                     "dynamic noise shaping",
                                                     "create executable",
                                                     "create correction file",
                                                     "maximize bybrid compression",
                                                     "",
                                                     "",
                                                     "calc noise in hybrid mode",
                                                     "lossy mode",
                                                     "extra processing mode",
                                                     "no wvx stream w/ floats & big ints",
                                                     "store MD5 signature",
                                                     "merge blocks of equal redundancy (for lossyWAV)",
                                                     "",
                                                     "",
                                                     "optimize for mono streams posing as stereo"};
// Indexed by flag bit, in step with the names above. Entries begin with a space so that they can
// be joined directly; Read_Encoder_Info removes the first space at the end.
constexpr const char* Wvpk_Encoder_Options[24] = {" -?",
                                                  " -f",
                                                  " -?",
                                                  " -h",
                                                  " -hh",
                                                  " -?(bitrate is kbps, not bits/sample)",
                                                  " -?(automatic noise shaping)",
                                                  " -sn",
                                                  " -jn",
                                                  " -use-dns",
                                                  " -e",
                                                  " -c",
                                                  " -cc",
                                                  " -?",
                                                  " -?",
                                                  " -n",
                                                  " -?(lossy mode)",
                                                  " -x",
                                                  " -?",
                                                  " -m",
                                                  " --merge-blocks",
                                                  " -?",
                                                  " -?",
                                                  " --optimize-mono"};

// Builds the value byte by byte, so it works at unaligned positions and on hosts of either byte
// order. The casts come before the shifts to keep the top byte out of the sign bit of an int.
std::uint32_t Wvpk_Le32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The channel positions of the speaker mask in WavPack's own wording ("Front: L C R, Back: L R, LFE"), and the
// counts per group ("3/0/2.1").
void Wvpk_Positions(std::uint32_t mask, std::string& positions, std::string& counts) {
    const auto bit = [mask](int n) { return (mask >> n) & 1u; };
    positions.clear();
    counts.clear();
    // The three groups are tested in the order front, side, back, which fixes the order of the
    // counts. Example: mask 0x60F gives "Front: L C R, Side: L R, LFE" and "3/2/0.1".
    if (mask & (0x1u | 0x2u | 0x4u | 0x40u | 0x80u)) {
        positions = "Front:";
        if (bit(0)) positions += " L";
        if (bit(2)) positions += " C";
        // Bits 6 and 7 are written as C like bit 2, so the letter can appear more than once; the
        // count adds them separately.
        if (bit(6)) positions += " C";
        if (bit(7)) positions += " C";
        if (bit(1)) positions += " R";
        counts = std::to_string(bit(0) + bit(1) + bit(2) + bit(6) + bit(7));
    }
    if (mask & (0x200u | 0x400u)) {
        if (!positions.empty()) positions += ", ";
        positions += "Side:";
        if (bit(9)) positions += " L";
        if (bit(10)) positions += " R";
        counts += "/" + std::to_string(bit(9) + bit(10));
    } else {
        // An absent group still writes its zero, so that the position of a number tells its group.
        counts += "/0";
    }
    if (mask & (0x10u | 0x20u | 0x100u)) {
        if (!positions.empty()) positions += ", ";
        positions += "Back:";
        if (bit(4)) positions += " L";
        if (bit(8)) positions += " C";
        if (bit(5)) positions += " R";
        counts += "/" + std::to_string(bit(4) + bit(5) + bit(8));
    } else {
        counts += "/0";
    }
    if (bit(3)) {
        if (!positions.empty()) positions += ", ";
        positions += "LFE";
        counts += ".1";
    }
}

// A level inside the element: complete when the element is, so that a field it lacks is an error of the block and
// not a wait for bytes that the element does not have.
void Wvpk_Open_Level(File__Analyze& parser, const char* name) {
    const std::uint64_t depth = parser.Element_Depth;
    if (name)
        parser.Push_Element_Named(name);
    else
        parser.Push_Element();
    // The depth is compared so that the copy touches a stack entry only when the push has opened
    // one.
    if (parser.Element_Depth == depth + 1)
        parser.Element_Stack[depth + 1].Extent_Complete = parser.Element_Stack[depth].Extent_Complete;
}

} // namespace

File_Wvpk::File_Wvpk() {
    Parser_Label = "WavPack";
    Host_Parser = this;
    Make_Tag_Parser = &Make_Tag_Parser_Of_Kind;
    // Makes the framework place the parser on a block through Find_Sync and Check_Sync. Both
    // answer at once for Matroska, where frames come already delimited.
    Must_Synchronise = true;
    // Also the limit that Find_Sync tests while the file is not yet accepted.
    Detection_Limit = Wvpk_Sync_Search_Bytes;
}

File_Wvpk::~File_Wvpk() = default;

std::uint32_t File_Wvpk::Table_Rate() const {
    // Zero stands for an index without a table rate; dividing by the result needs that case
    // excluded first.
    return Rate_Index < 15 ? Wvpk_Rates[Rate_Index] : 0;
}

void File_Wvpk::Parse_Whole_Buffer() {
    // Frames taken from Matroska carry no file tags, so they are not searched for any.
    if (!From_Matroska) Parse_Tags_In_Buffer();
}

// Only excludes executables; the "wvpk" signature itself is looked for by Find_Sync, since blocks
// need not start at the first byte.
bool File_Wvpk::Test_File_Header() {
    if (From_Matroska) return true;
    if (Buffer_Length < 2) return false;
    // "MZ" opens a DOS or Windows executable. Without this test the search could find WavPack
    // blocks further inside such a file and accept it.
    if (Buffer_Data[0] == 'M' && Buffer_Data[1] == 'Z') {
        Reject("WavPack");
        return false;
    }
    return true;
}

// Moves the cursor to a block that is confirmed by what follows it: another block, a tag or the
// end of the file. On false the cursor stays on the first byte that may still begin a block, so
// that the next call resumes there with more data.
bool File_Wvpk::Find_Sync() {
    if (From_Matroska) {
        In_Sync = true;
        return true;
    }
    bool tag = false;
    // False means that the presence of a tag cannot be decided yet. A tag that is found counts as
    // sync, and Check_Sync then passes it through Parse_Tags.
    if (!Check_Tag_At(tag, 0)) return false;
    if (tag) return true;
    // The subtractions below are unsigned, so a cursor past the buffer has to leave here.
    if (Buffer_Cursor > Buffer_Length) return false;

    const std::uint8_t* d = Buffer_Data;
    const std::uint64_t length = Buffer_Length;
    std::uint64_t p = Buffer_Cursor;
    // Before acceptance the search ends at the detection limit, where the framework rejects the parser.
    const bool limited = !Is_Sub_Parser && !Is_Accepted();
    while (length - p >= 4) {
        if (limited && Bytes_Consumed_Total + p >= Detection_Limit) break;
        if (d[p] != 'w') {
            // Only a 'w' begins a block: the search goes on at the next one, or where it would have stopped.
            std::uint64_t stop = length - 3;
            // The limit test above has just passed, so this subtraction cannot wrap. The lower of
            // the two ends is kept: the last position with 4 bytes, or the detection limit.
            if (limited && Detection_Limit - Bytes_Consumed_Total < stop) stop = Detection_Limit - Bytes_Consumed_Total;
            p = Next_Sync_Byte(d, p + 1, stop, 'w');
            continue;
        }
        if (std::memcmp(d + p, "wvpk", 4) != 0) {
            ++p;
            continue;
        }
        // The size field is not in the buffer yet. The position stays on this candidate, and the
        // next call tests it again.
        if (length - p < 8) break;
        const std::uint32_t size = Wvpk_Le32(d + p + 4);
        // Letters that happen to spell "wvpk" in audio data may be followed by a huge size; going
        // on one byte further avoids waiting for it.
        if (size > Wvpk_Largest_Block) {
            ++p;
            continue;
        }
        // The size field does not count the identifier and itself, hence the 8. A block at 100
        // with size 1000 is followed by whatever stands at 1108.
        const std::uint64_t next = p + 8 + size;
        // A block that ends the file, or that a tag follows, is the last one: it needs no successor.
        if (Source_Size != No_Value && Source_Offset + next == Source_Size) {
            Buffer_Cursor = p;
            return true;
        }
        // The successor is not in the buffer yet: the search stops with the position still on the
        // candidate.
        if (next > length || length - next < 4) break;
        if (std::memcmp(d + next, "wvpk", 4) == 0) {
            Buffer_Cursor = p;
            return true;
        }
        // Recognising a tag needs 8 bytes, where a block signature needed 4; with fewer the
        // candidate is kept and tested again.
        if (length - next < 8) break;
        if (Tag_Begins_At(d + next, length - next)) {
            Buffer_Cursor = p;
            return true;
        }
        // Neither a block nor a tag follows, so this "wvpk" is taken as chance and the search
        // resumes one byte further.
        ++p;
    }
    // Not found: the last bytes stay for the next search when they may begin a "wvpk".
    if (length - p == 3 && std::memcmp(d + p, "wvp", 3) != 0) ++p;
    // The three tests run in sequence, each on what the one before left. Example: the bytes "xwv"
    // fail the first test, the position moves by one, and "wv" is kept.
    if (length - p == 2 && std::memcmp(d + p, "wv", 2) != 0) ++p;
    if (length - p == 1 && d[p] != 'w') ++p;
    Buffer_Cursor = p;
    return false;
}

// Passes any tags and then looks at the signature. False means that no block can be judged yet:
// tags are unfinished or active, or fewer than 4 bytes are there.
bool File_Wvpk::Check_Sync() {
    if (From_Matroska) return true;
    const bool parsed = Parse_Tags();
    if (!parsed || Is_Tag_Active()) return false;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    // A wrong signature clears In_Sync but still returns true, since the check itself is complete;
    // the lost sync is carried by the flag and not by the result.
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "wvpk", 4) != 0) In_Sync = false;
    return true;
}

void File_Wvpk::Read_Element_Header() {
    // Matroska gives whole frames without "ckID" and "ckSize", so the element is the data as it
    // comes.
    if (From_Matroska) {
        Set_Header_Code_Named(0, "Block");
        Set_Header_Size(Element_Data_Size);
        return;
    }
    // Marked as waiting before any read, so that a header cut by the end of the buffer is read
    // again from its start.
    if (Getter_Bytes_Left() < 8) {
        Mark_Element_Waiting();
        return;
    }
    std::uint32_t size = 0;
    Skip_CharCode4("ckID");
    Read_UInt32_LE(size, "ckSize");
    Set_Header_Code_Named(0, "Block");
    // Summed in 64 bits so that a size near the 32-bit limit does not wrap.
    Set_Header_Size(8 + static_cast<std::uint64_t>(size));
}

// Uses the same end conditions as Find_Sync: the block ends the file or a tag follows it. The
// cursor is on the payload, so the payload size leads straight to the block's end.
bool File_Wvpk::Element_Ends_Blocks() const {
    const std::uint64_t end_in_buffer = Buffer_Cursor + Element_Data_Size;
    if (Source_Size != No_Value && Source_Offset + end_in_buffer == Source_Size) return true;
    // The length is compared first, which keeps the unsigned subtraction from wrapping when the
    // block reaches past the buffer.
    return end_in_buffer <= Buffer_Length && Tag_Begins_At(Buffer_Data + end_in_buffer, Buffer_Length - end_in_buffer);
}

void File_Wvpk::Read_Element_Payload() {
    // The first data from Matroska is the codec's private data, with the version that its frames
    // do not repeat. It returns before Frame_Count changes, so it does not count as a frame.
    if (From_Matroska && !Codec_Private_Parsed) {
        Read_UInt16_LE(Version, "version");
        if (Is_Element_Usable()) Codec_Private_Parsed = true;
        return;
    }

    ++Frame_Count;
    Wvpk_Open_Level(*this, "Block Header");
    if (!From_Matroska) Read_UInt16_LE(Version, "version");
    // The high byte is the major version: 0x0410 is 4 with minor 16. Another major version leaves
    // the block unread, and the level opened above is closed here because Read_Block will not do
    // it.
    if ((Version >> 8) != 4 || !Is_Element_Usable()) {
        Pop_Element();
    } else {
        // A Matroska frame of several blocks (multichannel audio) carries the sample count once, in its first
        // block; each later block has its flags, its CRC and its size, then its sub-blocks.
        bool first = true;
        // Read_Block asks for another round while a Matroska frame has bytes left. For a file it
        // returns false after one block.
        while (Read_Block(first))
            first = false;
    }

    if (Is_Accepted()) return;
    // A file may hold fewer blocks than the threshold. When this block is the last, the threshold
    // is lowered to the count reached, so the file is accepted with what it has.
    if (!From_Matroska && Element_Ends_Blocks()) Fill_Threshold = Frame_Count;
    // A Matroska track names its codec and gives whole frames: its first frame describes it (a track may hold one
    // frame only), where a file's blocks must first follow one another.
    if (Frame_Count >= (From_Matroska ? 1 : Fill_Threshold)) {
        Accept("WavPack");
        // Runs after the sub-blocks of this frame, so the channel mask, the rate and the encoder
        // settings they carry are already stored.
        Fill_Audio_Stream();
    }
}

// Reads one block header and its sub-blocks, and returns true when another block follows in the
// same Matroska frame. For the first block the caller has already opened the header level, because
// it reads the version inside it; later blocks open their own. Either way the level is closed
// here, after the CRC.
bool File_Wvpk::Read_Block(bool first_of_frame) {
    if (!first_of_frame) Wvpk_Open_Level(*this, "Block Header");
    std::uint8_t index_high = 0, total_high = 0;
    std::uint32_t total = 0, index = 0, block_samples = 0, flags = 0;
    if (!From_Matroska) {
        Read_UInt8(index_high, "block_index_u8");
        Read_UInt8(total_high, "total_samples_u8");
        Read_UInt32_LE(total, "total_samples");
        Read_UInt32_LE(index, "block_index");
    }
    if (!From_Matroska || first_of_frame) Read_UInt32_LE(block_samples, "block_samples");
    // A later block of a frame has no count of its own, so its zero says nothing; it counts as
    // having samples because the first block had them.
    const bool has_samples = !first_of_frame || block_samples != 0;
    bool initial = false, final_block = false;
    if (!has_samples) {
        Skip_UInt32_LE("flags (empty)");
        // A block without audio takes back the increment of Read_Element_Payload, so it adds
        // nothing towards acceptance.
        if (Frame_Count != 0) --Frame_Count;
    } else {
        if (!From_Matroska) {
            if (index == 0) Total_Samples = total + static_cast<std::uint64_t>(total_high) * 0xFFFFFFFFu;
            // The index has 40 bits, the extra byte above the 32-bit word: high byte 1 and index 5
            // give 4294967301.
            Last_Block_Index = static_cast<std::uint64_t>(index_high) << 32 | index;
            // Empty blocks are taken out of the count, so this is the first block with audio. Its
            // index need not be 0, for example in a cut file, and Conclude_Streams subtracts it.
            if (Frame_Count == 1) First_Block_Index = Last_Block_Index;
            Last_Block_Samples = block_samples;
        }
        Read_UInt32_LE(flags, "flags");
        // The usability test keeps the earlier properties when the flags could not be read.
        if (first_of_frame && Is_Element_Usable()) {
            // The stream's properties come from the first block of a frame; a later block of a multichannel frame
            // describes only its own channels.
            Resolution0 = flags & 1u;
            Resolution1 = (flags >> 1) & 1u;
            Mono = (flags >> 2) & 1u;
            Hybrid = (flags >> 3) & 1u;
            Joint_Stereo = (flags >> 4) & 1u;
            Cross_Decorrelation = (flags >> 5) & 1u;
            // Bits 23 to 26. Example: a value of 9 selects 44100 Hz from the table.
            Rate_Index = static_cast<std::uint8_t>((flags >> 23) & 0xFu);
            Dsd = (flags >> 31) & 1u;
        }
        initial = (flags >> 11) & 1u;
        final_block = (flags >> 12) & 1u;
        if (Trace_Active) {
            static constexpr const char* names[13] = {"resolution0",
                                                      "resolution1",
                                                      "mono",
                                                      "hybrid",
                                                      "joint stereo",
                                                      "cross-channel decorrelation",
                                                      "hybrid noise shaping",
                                                      "floating point data",
                                                      "extended size integers",
                                                      "hybrid mode parameters control bitrate",
                                                      "hybrid noise balanced between channels",
                                                      "initial block in sequence",
                                                      "final block in sequence"};
            for (std::uint8_t n = 0; n < 13; ++n)
                Skip_Flag_Bit(flags, n, names[n]);
            Trace_Field_Add_UInt8("amount of data left-shift after decode", (flags >> 13) & 0x1F);
            Trace_Field_Add_UInt8("maximum magnitude of decoded data", (flags >> 18) & 0x1F);
            const std::uint8_t rate_index = (flags >> 23) & 0xF;
            Trace_Field_Add_UInt8("sampling rate", rate_index);
            if (Trace_Level > 0.7F && rate_index < 15)
                Trace_FieldInfo_Add_String(std::to_string(Wvpk_Rates[rate_index]) + " Hz");
            Skip_Flag_Bit(flags, 27, "reserved");
            Skip_Flag_Bit(flags, 28, "block contains checksum in last 2 or 4 bytes");
            Skip_Flag_Bit(flags, 29, "use IIR for negative hybrid noise shaping");
            Skip_Flag_Bit(flags, 30, "false stereo");
            Skip_Flag_Bit(flags, 31, "dsf");
        }
    }
    Skip_UInt32_LE("crc");
    // Closes the header level before the usability test, so that the early return leaves the
    // levels balanced.
    Pop_Element();
    if (!Is_Element_Usable()) return false;

    std::uint64_t end = Element_Data_Size;
    // A block that is both initial and final fills the frame alone and carries no size. In a frame
    // of several blocks the size is needed to tell where the next one starts.
    if (From_Matroska && !(initial && final_block)) {
        std::uint32_t block_size = 0;
        Read_UInt32_LE(block_size, "blocksize");
        if (!Is_Element_Usable()) return false;
        // Compared with the bytes left, so a size beyond the frame leaves the end at the frame's
        // end.
        if (block_size < end - Element_Read_Offset) end = Element_Read_Offset + block_size;
    }
    Read_Sub_Blocks(end);
    // Going on also requires bytes left in the frame. A further round reads at least flags and a
    // CRC, so the loop in Read_Element_Payload advances and ends.
    return From_Matroska && Is_Element_Usable() && Element_Read_Offset < Element_Data_Size;
}

void File_Wvpk::Read_Sub_Blocks(std::uint64_t end) {
    // The block's sub-blocks may not read past the block: the element is narrowed to it meanwhile.
    const std::uint64_t element_end = Element_Data_Size;
    // Has to be undone before returning, so the loop below leaves by break and not by return.
    Element_Data_Size = end;
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable()) {
        Wvpk_Open_Level(*this, nullptr);
        bool large = false, odd = false;
        std::uint8_t id = 0;
        Begin_BitReading();
        Read_Bit_Flag(large, "large");
        Read_Bit_Flag(odd, "odd_size");
        Read_Bits_UInt8(6, id, "id");
        End_BitReading();
        if (Trace_Active && Trace_Level >= 1.0F)
            if (const char* text = Wvpk_Sub_Block_Text(id)) Trace_ElementInfo_Add_Text(text);
        std::uint32_t word_size = 0;
        if (large) {
            Read_UInt24_LE(word_size, "word_size");
        } else {
            std::uint8_t small = 0;
            Read_UInt8(small, "word_size");
            word_size = small;
        }
        // Sizes count 16-bit words, and the odd flag takes off the last byte. Example: 5 words
        // with the flag set give 9 data bytes and one of padding. Zero is kept apart because
        // taking 1 from it would wrap.
        const std::uint32_t size = word_size == 0 ? 0 : word_size * 2 - (odd ? 1 : 0);
        Label_Element_Wide(vosk::WideString().Format_Hex2(id));
        // The level is closed before leaving, as it would be at the end of the round.
        if (!Is_Element_Usable()) {
            Pop_Element();
            break;
        }
        switch (id) {
        case 0x07:
            Skip_Bytes(size, "Data");
            // With correction data a hybrid stream is reported as lossless in Fill_Audio_Stream.
            Correction_Seen = true;
            break;
        case 0x0D:
            Read_Channel_Info(size);
            break;
        case 0x0E: {
            std::uint8_t shift = 0;
            Read_UInt8(shift, "framerate multiplier");
            // The value is used as a shift on a 64-bit rate. Below 31 even the table's highest
            // rate fits: 192000 shifted by 30 stays under 48 bits.
            if (Is_Element_Usable() && shift < 31) Dsd_Rate_Shift = shift;
            if (size > 1) Skip_Bytes(size - 1, "(Not parsed)");
            break;
        }
        case 0x25:
            Read_Encoder_Info(size);
            break;
        case 0x26:
        case 0x29:
            Read_Md5();
            break;
        case 0x27: {
            std::uint32_t rate = 0;
            Read_UInt24_LE(rate, "data");
            if (Is_Element_Usable()) {
                // Zero means that no rate was given, and the table's rate then stays in use.
                // Fill_Audio_Stream and Conclude_Streams both look at this value first.
                Explicit_Rate = rate;
                if (rate != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "SamplingRate", rate, 10, true);
            }
            break;
        }
        default:
            if (word_size != 0) Skip_Bytes(size, "data");
            break;
        }
        // The padding byte is not part of the size, so it is passed separately to reach the next
        // sub-block.
        if (odd) Skip_Bytes(1, "padding");
        Pop_Element();
    }
    Element_Data_Size = element_end;
}

// The sub-block's size decides its layout. Sizes 2 to 5 are a channel count byte and a mask of 1
// to 4 bytes; sizes 6 and 7 have two more bytes after the count and then a mask of 3 or 4.
void File_Wvpk::Read_Channel_Info(std::uint32_t size) {
    if (size > 7) {
        Skip_Bytes(size, "(Not parsed)");
        return;
    }
    std::uint8_t channels = 0;
    Read_UInt8(channels, "num_channels");
    std::uint16_t count = channels;
    if (size >= 6) {
        std::uint8_t high = 0;
        Skip_UInt8("num_streams");
        Begin_BitReading();
        Skip_Bits_UInt8(4, "reserved");
        Read_Bits_UInt8(4, high, "num_channels (hi)");
        End_BitReading();
        // The long form stores a 12-bit count less one: low byte 7 with high bits 0 gives 8
        // channels. The short form stores the count itself.
        count = static_cast<std::uint16_t>((high << 8 | channels) + 1);
        if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(count) + " channels");
    }
    std::uint32_t mask = 0;
    switch (size) {
    case 2: {
        std::uint8_t value = 0;
        Read_UInt8(value, "channel_mask");
        mask = value;
        break;
    }
    case 3: {
        std::uint16_t value = 0;
        Read_UInt16_LE(value, "channel_mask");
        mask = value;
        break;
    }
    case 4:
    case 6:
        Read_UInt24_LE(mask, "channel_mask");
        break;
    case 5:
    case 7:
        Read_UInt32_LE(mask, "channel_mask");
        break;
    default:
        break;
    }
    // Count and mask are stored together once both have been read, so a cut sub-block does not
    // leave one without the other.
    if (!Is_Element_Usable()) return;
    Channel_Count = count;
    Channel_Mask = mask;
}

// Turns the encoder flags into a command line. The text waits in Encoder_Settings, which
// Fill_Audio_Stream writes when the file is accepted.
void File_Wvpk::Read_Encoder_Info(std::uint32_t size) {
    std::uint32_t flags = 0;
    Read_UInt24_LE(flags, "flags");
    if (Trace_Active)
        for (std::uint8_t n = 0; n < 24; ++n)
            Skip_Flag_Bit(flags, n, Wvpk_Encoder_Flag_Names[n]);
    std::uint8_t extra = 1;
    std::uint32_t used = 3;
    // Bit 17 is the extra processing mode, whose level follows the flags when the sub-block is
    // long enough. Without that byte the level stays 1.
    if ((flags >> 17) & 1u && size >= 4) {
        Read_UInt8(extra, "extra");
        used = 4;
    }
    if (size > used) Skip_Bytes(size - used, "unknown");
    if (!Is_Element_Usable()) return;
    // Each configuration sub-block gives the whole option list; a later one replaces the earlier.
    std::string text;
    for (std::uint8_t n = 0; n < 24; ++n) {
        if (!((flags >> n) & 1u)) continue;
        text += Wvpk_Encoder_Options[n];
        // The level goes directly after its option: flag bits 3 and 17 with level 3 give "-h -x3".
        // Level 0 leaves a plain "-x".
        if (n == 17 && extra != 0) text += std::to_string(extra);
    }
    if (!text.empty()) text.erase(0, 1);
    Encoder_Settings = text;
}

void File_Wvpk::Read_Md5() {
    vosk::Unsigned128 md5;
    Read_UInt128_BE(md5, "16-byte MD5 sum of raw audio data");
    if (!Is_Element_Usable()) return;
    std::string hex;
    Format_UInt128(hex, md5, 16);
    // A number is written without its leading zeros, while a digest has 32 digits. One that begins
    // with the byte 0A comes out with 31 digits and gets its zero back here.
    if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
    // Each block of a frame or of the file may carry it: the last one read stands.
    Fill_Field_By_Name_String(StreamKind::Audio, 0, "MD5_Unencoded", hex, true);
}

// Writes the collected properties once, at acceptance, then jumps towards the end of a large file.
// Values that depend on the last block are settled later in Conclude_Streams.
void File_Wvpk::Fill_Audio_Stream() {
    const StreamKind A = StreamKind::Audio;
    Prepare_Stream(A);
    Fill_Field_By_Name(A, 0, "Format", vosk::WideString(u"WavPack"));
    std::string profile = std::to_string(Version >> 8) + ".";
    const unsigned minor = Version & 0xFFu;
    // The minor version has at least two digits: 0x0407 gives "4.07" and 0x0410 gives "4.16".
    if (minor < 10) profile += '0';
    profile += std::to_string(minor);
    Fill_Field_By_Name_String(A, 0, "Format_Profile", profile);
    Fill_Field_By_Name(A, 0, "Codec", vosk::WideString(u"Wavpack"));
    // The two flag bits form the index: Resolution0 alone gives 1, which is 16 bits. DSD has no
    // entry in this table, so no depth is filled for it.
    if (!Dsd) Fill_Field_By_Name_UInt8(A, 0, "BitDepth", Wvpk_Bit_Depths[Resolution1 * 2 + Resolution0]);
    // A count from the channel sub-block goes before the mono flag, which can tell only one
    // channel from two.
    Fill_Field_By_Name_UInt16(A, 0, "Channel(s)", Channel_Count != 0 ? Channel_Count : Mono ? 1 : 2);
    if (Channel_Mask != 0) {
        std::string positions, counts;
        Wvpk_Positions(Channel_Mask, positions, counts);
        Fill_Field_By_Name_String(A, 0, "ChannelPositions", positions);
        Fill_Field_By_Name_String(A, 0, "ChannelPositions/String2", counts);
        Fill_Field_By_Name_String(A, 0, "ChannelLayout", Build_ChannelLayout_FromMask(Channel_Mask));
    }
    // For Matroska neither rate nor duration is filled here. The index test also keeps the divisor
    // below from being zero.
    if (!From_Matroska && Rate_Index < 15) {
        const std::uint64_t rate = static_cast<std::uint64_t>(Table_Rate()) << Dsd_Rate_Shift;
        // A rate of its own sub-block stands instead of the table's.
        if (Explicit_Rate == 0) Fill_Field_By_Name_UInt64(A, 0, "SamplingRate", rate << (Dsd ? 3 : 0));
        // A total of 0xFFFFFFFF means that the length is unknown. Otherwise 441000 samples at
        // 44100 Hz give 10000 ms, which the block indexes may replace at the end.
        if (Total_Samples != 0xFFFFFFFF) Fill_Field_By_Name_UInt64(A, 0, "Duration", Total_Samples * 1000 / rate);
    }
    Fill_Field_By_Name_String(A, 0, "Encoded_Library_Settings", Encoder_Settings);
    Fill_Field_By_Name(A, 0, "BitRate_Mode", vosk::WideString(u"VBR"));
    // Hybrid audio alone is lossy; the correction data restores the rest.
    const char16_t* mode = Hybrid && !Correction_Seen ? u"Lossy" : u"Lossless";
    Fill_Field_By_Name(A, 0, "Compression_Mode", vosk::WideString(mode));
    Fill_Field_By_Name(A, 0, "Codec_Settings", vosk::WideString(mode));
    if (Dsd) {
        Fill_Field_By_Name(A, 0, "Format_Settings_Mode", vosk::WideString(u"DSD"));
        Fill_Field_By_Name(A, 0, "Format_Settings", vosk::WideString(u"DSD"));
    }
    if (Correction_Seen) Fill_Field_By_Name(A, 0, "Format_AdditionalFeatures", vosk::WideString(u"Correction"));

    if (!From_Matroska && Source_Size != No_Value) {
        // The cursor is on the payload, so the header size leads back to the start of the block.
        const std::uint64_t block_start = Source_Offset + Buffer_Cursor - Header_Size;
        // Only the last blocks are needed from here on: their index and sample count give the end
        // of the audio. The strict comparison before the subtraction keeps it from wrapping.
        if (Source_Size > block_start && Source_Size - block_start > Wvpk_Whole_Read_Limit)
            Go_To_From_End(Wvpk_End_Window, "WavPack");
    }
}

// Replaces the duration from the header by the span of the blocks actually seen, and derives the
// stream size and the compression ratio from it.
void File_Wvpk::Conclude_Streams() {
    if (From_Matroska || !Is_Accepted()) return;
    std::uint64_t rate = Explicit_Rate;
    if (rate == 0 && Rate_Index < 15) {
        rate = static_cast<std::uint64_t>(Table_Rate()) << Dsd_Rate_Shift;
        Explicit_Rate = static_cast<std::uint32_t>(rate);
    }
    // Without a rate there is no duration to compute, so the sizes alone are completed.
    if (rate == 0) {
        Fill_Stream_Sizes();
        return;
    }
    const StreamKind A = StreamKind::Audio;
    // Damaged indexes (a last block before the first) give no duration rather than a wrapped one.
    const std::uint64_t end_index = Last_Block_Index + Last_Block_Samples;
    if (end_index < First_Block_Index) {
        Fill_Stream_Sizes();
        return;
    }
    const std::uint64_t samples = end_index - First_Block_Index;
    // The tags are not audio, so they come off the file size. An unknown size, or tags that fill
    // the file, give 0, and the ratio is then left out.
    const std::uint64_t stream_size =
        Source_Size != No_Value && Source_Size > Parsed_Tags_Bytes ? Source_Size - Parsed_Tags_Bytes : 0;
    if (Source_Size != No_Value) Fill_Field_By_Name_UInt64(A, 0, "StreamSize", stream_size, 10, true);
    // Example: first index 0, last index 420000 and 21000 samples in the last block make 441000
    // samples, or 10000 ms at 44100 Hz.
    const std::uint64_t duration = samples * 1000 / rate;
    Fill_Field_By_Name_UInt64(A, 0, "Duration", duration, 10, true);
    if (stream_size != 0) {
        const unsigned channels = Channel_Count != 0 ? Channel_Count : Mono ? 1 : 2;
        const unsigned bits = Dsd ? 1 : Wvpk_Bit_Depths[Resolution1 * 2 + Resolution0];
        // The divisor 8000 turns bits into bytes and milliseconds into seconds. Example: 2 * 44100
        // * 16 * 10000 / 8000 = 1764000 bytes, which against a stream of 882000 gives a ratio of
        // 2. The 128-bit type leaves room for the product when a damaged index makes the duration
        // huge.
        const unsigned __int128 pcm =
            static_cast<unsigned __int128>(channels) * (rate << (Dsd ? 3 : 0)) * bits * duration / 8000;
        Fill_Field_By_Name_Float32(A, 0, "Compression_Ratio", static_cast<float>(pcm) / static_cast<float>(stream_size),
                                   3, true);
    }
    Fill_Stream_Sizes();
}

} // namespace orbicle
