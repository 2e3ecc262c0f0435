// NSV: an optional file header ("NSVf", 32-bit little-endian sizes, metadata items, a table of contents), then
// frames. A frame header is "NSVs" with the format codes, picture size, frame-rate index and audio offset, or the
// two bytes EF BE; then a 24-bit word (4 bits of auxiliary chunk count, 20 bits of auxiliary plus video length),
// the 16-bit audio length, the auxiliary chunks (16-bit length, four-character type, data), the video block and
// the audio block.
#include "parsers/container/nsv/File_Nsv.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/nsv/File_StarDiva.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace orbicle {

namespace {

// Reads the optional file header, finds frames by their markers, and cuts each frame into
// auxiliary data, a video block and an audio block. Read_Element_Header leaves the block sizes,
// codecs and audio time in Private, and Read_Element_Payload then has Feed_Stream pass the blocks
// to one sub-parser per stream. Private is created on acceptance, so a null Private means "not
// accepted yet" throughout. Blocks met before the first sync header are held, because the codec
// codes come with that header. Conclude_Streams finishes the sub-parsers and merges their results.
constexpr std::uint32_t Code_NSVf = 0x4E535666;
constexpr std::uint32_t Code_NSVs = 0x4E535673;
constexpr std::uint32_t Code_TOC2 = 0x544F4332;
constexpr std::uint32_t Code_NONE = 0x4E4F4E45;
// Marker, two format codes, width, height, rate index and audio offset: 4 + 4 + 4 + 2 + 2 + 1 + 2
// bytes.
constexpr std::uint64_t Sync_Header_Size = 19;
constexpr std::uint64_t NoSync_Header_Size = 2;
// The signature and the six 32-bit sizes after it.
constexpr std::uint64_t Fixed_Header_Minimum = 28;
constexpr std::uint32_t Video_Block_Max = 0x80000;
constexpr std::uint32_t Audio_Block_Max = 0x8000;
// Lies above both limits, so no accepted size can equal it. It is kept apart from 0 because
// Feed_Stream leaves at once on 0, but still creates the stream for a block over its limit.
constexpr std::uint32_t Block_Over_Limit = 0xFFFFFFFF;
// A larger file header is not gathered in memory: its metadata and table of contents are skipped.
constexpr std::uint64_t Header_Gather_Max = 0x1000000;
// Blocks kept per stream before the first sync header, each counted with the cost of its record; later ones are
// skipped.
constexpr std::uint64_t Pending_Bytes_Max = 0x100000;
// Bounds the number of held blocks as well as their bytes: one-byte blocks cost 65 each, so about
// 16,000 of them fill the allowance.
constexpr std::uint64_t Pending_Block_Overhead = 64;
constexpr std::uint32_t StarDiva_Header_Size = 614400;
constexpr std::uint32_t StarDiva_Offset = 307200;
constexpr std::uint32_t StarDiva_Signature = 0x4A4C1A00;
constexpr std::uint64_t Quick_Parse_Frames = 300;
// The audio time is abandoned for good. It differs from -1, which is stored while the time of the
// frame is unknown.
constexpr std::int64_t Audio_Pts_Given_Up = std::numeric_limits<std::int64_t>::min();

std::uint32_t Be32(const std::uint8_t* p) {
    return vosk::Read_UInt32_BE(p);
}

// Reads four bytes even for the two-byte marker, so the caller must hold that many.
bool Is_Frame_Start(const std::uint8_t* p) {
    return Be32(p) == Code_NSVs || (p[0] == 0xEF && p[1] == 0xBE);
}

// Frames per second of a frame-rate index. With bit 7 set, the two low bits choose 30, 30, 25 or 24 (bit 0 also
// divides by 1.001) and bits 2-6 (t) a multiplier: 1 / (t + 1) below 16, t - 15 from 16 on.
double Frame_Rate_Of(std::uint8_t index) {
    // Below 128 the index is the rate itself: 25 means 25 frames per second.
    if (!(index & 0x80)) return index;
    const std::uint8_t low = index & 0x03;
    double rate = low == 2 ? 25 : low == 3 ? 24 : 30;
    if (index & 0x01) rate /= 1.001;
    const unsigned t = (index & 0x7F) >> 2;
    // Index 0x85 has low bits 1 and t = 1, giving 30 / 1.001 / 2, about 14.985. Index 0xC6 has low
    // bits 2 and t = 17, giving 25 * 2 = 50.
    return t < 16 ? rate / (t + 1) : rate * (t - 15);
}

// An owned copy of a block, as it is fed to a parser only after later frames have been read.
struct Pending_Block {
    std::unique_ptr<std::uint8_t[]> Bytes;
    std::uint32_t Size = 0;
};

} // namespace

struct Nsv_Stream {
    // Null until a frame with a non-zero block size for this stream arrives once a sync header has
    // been seen.
    std::unique_ptr<File__Analyze> Parser;
    std::uint32_t Block_Size = 0; // 0: none; Block_Over_Limit: over its limit, handled as 0
    std::uint32_t Codec = 0;      // from the first sync header; 0 for "NONE"
    std::vector<Pending_Block> Pending_Blocks;
    // Includes Pending_Block_Overhead for each block, so it exceeds the sum of their sizes.
    std::uint64_t Pending_Bytes = 0;
};

// What the frame header hands to the payload step, together with the state that lasts from frame
// to frame.
struct Nsv_Private {
    Nsv_Stream Streams[2]; // video, audio
    // In nanoseconds. Signed, because the time consumed by held blocks is subtracted and can take
    // it below zero.
    std::int64_t Audio_Pts = 0;
    std::uint32_t Aux_Size = 0;
    // Set by the first sync header and not cleared again. Until then blocks are held and frames
    // are not counted.
    bool Sync_Seen = false;
};

File_Nsv::File_Nsv() {
    Parser_Label = "NSV";
}

// Defined in this file because Nsv_Private is complete only here, as deleting it requires.
File_Nsv::~File_Nsv() = default;

float File_Nsv::Parse_Speed_Setting() const {
    // The setting of the single file goes before the global one. A value below 1 allows the early
    // finish in Read_Element_Payload.
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

void File_Nsv::Declare_Streams() {
    Private = std::make_unique<Nsv_Private>();
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"NSV");
    Stream_Id_Widths[0] = 1;
    Stream_Id_Formats[0] = 0x6D;
    Demux_Level_Mask = 2;
    Set_Trace_Layer(0);
}

// ---- File header ----

void File_Nsv::Read_File_Header() {
    // Set before the first return, so it also holds for data that begins directly with a frame.
    Must_Synchronise = true;
    if (Getter_Bytes_Left() < 4) {
        Mark_Element_Waiting();
        return;
    }
    std::uint32_t signature = 0;
    Peek_UInt32_BE(signature);
    // A missing file header is no error: acceptance is then left to the first sync header.
    if (signature != Code_NSVf) return;
    if (Getter_Bytes_Left() < Fixed_Header_Minimum) {
        Mark_Element_Waiting();
        return;
    }

    std::uint32_t header_size = 0, file_size = 0, file_len_ms = 0, metadata_len = 0, toc_alloc = 0, toc_size = 0;
    Skip_CharCode4("nsv_sig");
    Read_UInt32_LE(header_size, "header_size");
    Read_UInt32_LE(file_size, "file_size");
    Read_UInt32_LE(file_len_ms, "file_len_ms");
    Read_UInt32_LE(metadata_len, "metadata_len");
    Read_UInt32_LE(toc_alloc, "toc_alloc");
    Read_UInt32_LE(toc_size, "toc_size");

    // When the method runs again after waiting for the rest of the header, Private is already set,
    // so the check and the acceptance are not repeated.
    if (!Private) {
        // The room after the 28 fixed bytes. It wraps for a smaller header_size, but the first
        // condition below then already makes the result false.
        const std::uint32_t h = header_size - 28; // unsigned 32-bit, as the file writes it
        // The limit on toc_alloc against 0xFFFFFFFF comes before the sum with metadata_len, which
        // could otherwise wrap in 32 bits and pass the last comparison.
        const bool valid = header_size >= 28 && header_size <= file_size && metadata_len <= h &&
                           toc_size <= toc_alloc && toc_alloc <= h / 4 && toc_size <= h / 4 &&
                           toc_alloc <= 0xFFFFFFFF - metadata_len && toc_alloc + metadata_len <= h;
        if (!valid) {
            Reject_Parser();
            return;
        }
        Accept_Parser();
    }

    // A header longer than the file would be waited for forever: its values are taken and the rest is skipped.
    const bool gathered = header_size <= Header_Gather_Max &&
                          (Source_Size == No_Value || Source_Offset + Buffer_Cursor + header_size <= Source_Size);
    // The fixed fields are already consumed, so they are added back: with 28 bytes read and 500
    // left, 528 bytes are held, and a header of 1000 has to wait.
    if (gathered && Getter_Bytes_Left() + Element_Read_Offset < header_size) {
        Mark_Element_Waiting();
        return;
    }

    // Zero stands for an unstated length and leaves the durations unset.
    if (file_len_ms != 0) {
        Fill_Field_By_Name_UInt32(StreamKind::General, 0, "Duration", file_len_ms);
        Fill_Field_By_Name_UInt32(StreamKind::Video, 0, "Duration", file_len_ms);
        Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "Duration", file_len_ms);
    }
    if (Source_Size != No_Value && file_size > Source_Size) Report_Truncated_File(file_size, false, "NSV");

    if (!gathered) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("Header not held, metadata and table of contents skipped");
        Element_Read_Offset = header_size;
        return;
    }
    if (metadata_len > 0) Read_Metadata(Element_Read_Offset + metadata_len);
    if (toc_size > 0) Read_Toc(toc_alloc, toc_size, header_size);
    // The order of the conditions matters: the offset test keeps the subtraction from going below
    // zero, and the exact header size ensures that the four bytes read lie inside the gathered
    // header.
    if (header_size == StarDiva_Header_Size && Element_Read_Offset < StarDiva_Offset &&
        Be32(Getter_Position() + (StarDiva_Offset - Element_Read_Offset)) == StarDiva_Signature)
        Read_StarDiva(header_size);
    // Consumes whatever the steps above left over, so that frames are looked for right behind the
    // header.
    if (Element_Read_Offset < header_size) Skip_Bytes(header_size - Element_Read_Offset, "header_padding");
}

// Items separated by spaces: a name, "=", a quote character, the value, the same quote character.
void File_Nsv::Read_Metadata(std::uint64_t end) {
    Push_Element_Named("metadata");
    // Positions below count from the start of the element, as Element_Read_Offset does, so the two
    // can be compared directly.
    const std::uint8_t* const element = Buffer_Data + Buffer_Cursor;
    // Gives `end` when the byte does not occur, which the callers take as an unfinished item.
    // `from` must not be beyond `end`, or the length would wrap.
    const auto find = [&](std::uint64_t from, std::uint8_t byte) -> std::uint64_t {
        const void* at = std::memchr(element + from, byte, end - from);
        return at ? static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(at) - element) : end;
    };
    while (Element_Read_Offset < end) {
        while (Element_Read_Offset < end && element[Element_Read_Offset] == 0x20)
            ++Element_Read_Offset;
        if (Element_Read_Offset >= end) break;
        Push_Element_Named("item");
        const std::uint64_t equals = find(Element_Read_Offset, '=');
        if (equals == end) {
            Pop_Element();
            break;
        }
        std::string name;
        Read_Bytes_AsString(equals - Element_Read_Offset, name, "name");
        ++Element_Read_Offset;
        if (Element_Read_Offset >= end) {
            Pop_Element();
            break;
        }
        // Whatever byte follows "=" serves as the quote, so a value may hold other quote
        // characters: in title="it's" the value ends at the second double quote and keeps the
        // apostrophe.
        const std::uint8_t quote = element[Element_Read_Offset++];
        const std::uint64_t closing = find(Element_Read_Offset, quote);
        if (closing == end) {
            Pop_Element();
            break;
        }
        std::string value;
        Read_Bytes_AsString(closing - Element_Read_Offset, value, "value");
        // Used for comparison only; an unknown name becomes a General field in its original
        // spelling.
        std::string lower = name;
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        const vosk::WideString text = vosk::WideString().Decode_Utf8(value);
        // The aspect goes to the pixel shape, from which Conclude_Streams can derive the display
        // shape. A name with a zero byte is left out, since c_str() would cut it short there.
        if (lower == "title")
            Fill_Field_By_Name(StreamKind::General, 0, "Title", text);
        else if (lower == "aspect")
            Fill_Field_By_Name(StreamKind::Video, 0, "PixelAspectRatio", text);
        else if (!name.empty() && name.find('\0') == std::string::npos)
            Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), text);
        ++Element_Read_Offset;
        Pop_Element();
    }
    Pop_Element();
}

void File_Nsv::Read_Toc(std::uint32_t toc_alloc, std::uint32_t toc_size, std::uint32_t header_size) {
    Push_Element_Named("toc");
    const std::uint64_t start = Element_Read_Offset;
    // Entries are read only while they lie inside the header.
    const auto room = [&] { return header_size > Element_Read_Offset ? (header_size - Element_Read_Offset) / 4 : 0; };
    // With a header of 100 bytes and 60 already read there is room for 10 entries, so a toc_size
    // of 12 reads 10.
    const std::uint64_t offsets = std::min<std::uint64_t>(toc_size, room());
    for (std::uint64_t k = 0; k < offsets; ++k) {
        std::uint32_t offset = 0;
        Read_UInt32_LE(offset, "offset");
        // Entries count from the end of the file header, so the trace adds its size; the sum is
        // made in 64 bits to keep it from wrapping.
        if (Trace_Active) Trace_FieldInfo_Add_UInt64(std::uint64_t{offset} + header_size);
    }
    // The second table needs a marker and toc_size more entries. With toc_alloc 9 the bound is 5,
    // so a toc_size of 4 qualifies: 4 + 1 + 4 = 9. The room test ensures four bytes for the
    // marker.
    if (toc_size < (std::uint64_t{toc_alloc} + 1) / 2 && room() > 0 && Be32(Getter_Position()) == Code_TOC2) {
        Skip_CharCode4("toc2_marker");
        const std::uint64_t frames = std::min<std::uint64_t>(toc_size, room());
        for (std::uint64_t k = 0; k < frames; ++k)
            Skip_UInt32_LE("frame");
    }
    const std::uint64_t padding_end = std::min<std::uint64_t>(start + toc_alloc, header_size);
    if (Element_Read_Offset < padding_end) Skip_Bytes(padding_end - Element_Read_Offset, "toc_padding");
    Pop_Element();
}

// Expects the read offset to be before StarDiva_Offset, which Read_File_Header has checked; the
// subtraction would wrap otherwise.
void File_Nsv::Read_StarDiva(std::uint32_t header_size) {
    Skip_Bytes(StarDiva_Offset - Element_Read_Offset, "Zeroes");
    // Lives only for this call, so its results must be imported before the return.
    File_StarDiva star_diva;
    Start_Sub_Parser(&star_diva);
    const std::uint64_t block = header_size - StarDiva_Offset;
    if (Getter_Bytes_Left() >= block) Feed_Sub_Parser(&star_diva, Getter_Position(), block);
    // The block counts as read even when the sub-parser refuses it, and then nothing is imported.
    Element_Read_Offset += block;
    if (star_diva.Is_Accepted()) {
        Import_Stream(star_diva, StreamKind::General, 0, 0);
        Create_Stream(StreamKind::Menu);
        Import_Stream(star_diva, StreamKind::Menu, 0, 0);
    }
}

// ---- Synchronisation ----

bool File_Nsv::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    if (!Is_Frame_Start(Buffer_Data + Buffer_Cursor)) In_Sync = false;
    return true;
}

// A marker counts only if the lengths behind it lead to another frame start or exactly to the end
// of the source. On too little data it returns false with the cursor on the candidate, so the next
// call tries the same place again.
bool File_Nsv::Find_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 4) return false;
    // The last position from which four bytes can be read.
    const std::uint64_t last = Buffer_Length - 4;
    const bool accepted = Private != nullptr;
    const std::uint8_t* const b = Buffer_Data;
    std::uint64_t position = Buffer_Cursor;
    for (;;) {
        const bool sync = Be32(b + position) == Code_NSVs;
        // Two bytes turn up by chance far more often than four, so the short marker is not
        // considered before acceptance.
        const bool no_sync = accepted && b[position] == 0xEF && b[position + 1] == 0xBE;
        if (sync || no_sync) {
            const std::uint64_t header = sync ? Sync_Header_Size : NoSync_Header_Size;
            // The five bytes after the marker header hold both lengths: 24 bytes are needed for a
            // sync frame and 7 for the short one.
            if (Buffer_Length - position < header + 5) {
                Buffer_Cursor = position;
                return false;
            }
            const std::uint64_t video = vosk::Read_UInt24_LE(b + position + header) >> 4;
            const std::uint64_t audio = vosk::Read_UInt16_LE(b + position + header + 3);
            // The upper 20 bits already include the auxiliary chunks. A length word of 0x003E80
            // gives 1000, so with 200 audio bytes a sync frame is 19 + 5 + 1000 + 200 = 1224 bytes
            // long.
            const std::uint64_t frame = header + 5 + video + audio;
            const std::uint64_t at = Source_Offset + position;
            // The last frame has no successor to confirm it, so ending exactly with the source is
            // accepted instead.
            if (Source_Size != No_Value && Source_Size >= at && Source_Size - at == frame) {
                Buffer_Cursor = position;
                return true;
            }
            // The next frame start is not in the buffer yet. Comparing with the distance to `last`
            // avoids an addition that could pass the end.
            if (frame > last - position) {
                Buffer_Cursor = position;
                return false;
            }
            if (Is_Frame_Start(b + position + frame)) {
                Buffer_Cursor = position;
                return true;
            }
        }
        if (position >= last) break;
        // The next possible marker: 'N', or once accepted also 0xEF.
        std::uint64_t next = last;
        if (const void* n = std::memchr(b + position + 1, 'N', last - position))
            next = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(n) - b);
        if (accepted) {
            // Searches only up to the 'N' just found, so the nearer of the two candidates is tried
            // first.
            if (const void* e = std::memchr(b + position + 1, 0xEF, next - position))
                next = std::min(next, static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(e) - b));
        }
        position = next;
    }

    // Keep a possible beginning of a marker for the next buffer.
    const std::uint8_t* p = b + position;
    // Position is now `last`, and a marker starting there has been ruled out. If the four bytes
    // are "xNSV", step 1 keeps "NSV" for the next buffer; without such a beginning all four are
    // passed.
    std::uint64_t step = 4;
    if (std::memcmp(p + 1, "NSV", 3) == 0 || (p[1] == 0xEF && p[2] == 0xBE))
        step = 1;
    else if (std::memcmp(p + 2, "NS", 2) == 0 || (p[2] == 0xEF && p[3] == 0xBE))
        step = 2;
    else if (p[3] == 'N' || p[3] == 0xEF)
        step = 3;
    Buffer_Cursor = position + step;
    return false;
}

// ---- Frames ----

void File_Nsv::Read_Element_Header() {
    // The whole frame header must be held: the auxiliary chunks included.
    const std::uint64_t left = Getter_Bytes_Left();
    if (left < 4) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* const p = Getter_Position();
    const bool sync = Be32(p) == Code_NSVs;
    // Without either marker the header size is 0 and the length fields are expected at once.
    const std::uint64_t header = sync ? Sync_Header_Size : p[0] == 0xEF && p[1] == 0xBE ? NoSync_Header_Size : 0;
    // The chunk headers, then the chunks' data as far as it lies within the auxiliary plus video length.
    std::uint64_t needed = header + 5;
    if (left >= needed) {
        const std::uint64_t chunks = p[header] & 0x0F;
        const std::uint64_t aux_plus_video = vosk::Read_UInt24_LE(p + header) >> 4;
        const std::uint64_t headers_end = needed + 6 * chunks;
        std::uint64_t data = 0;
        // Each chunk header takes 6 bytes, of which the first 2 are the length. If not all of them
        // are held the sum is incomplete, but then headers_end alone already exceeds what is left.
        for (std::uint64_t at = needed; at < headers_end && at + 2 <= left; at += 6)
            data += vosk::Read_UInt16_LE(p + at);
        // The cap keeps false chunk lengths from demanding more than the frame claims: with 100
        // bytes stated and 2 chunks, at most 88 bytes of data are waited for.
        needed = headers_end + std::min(data, aux_plus_video > 6 * chunks ? aux_plus_video - 6 * chunks : 0);
    }
    if (left < needed) {
        Mark_Element_Waiting();
        return;
    }

    if (sync) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("Sync");
        std::uint32_t vidfmt = 0, audfmt = 0;
        std::uint16_t width = 0, height = 0, syncoffs = 0;
        std::uint8_t framerate_idx = 0;
        Skip_CharCode4("sync_hdr");
        Read_CharCode4(vidfmt, "vidfmt");
        Read_CharCode4(audfmt, "audfmt");
        Read_UInt16_LE(width, "width");
        Read_UInt16_LE(height, "height");
        Read_UInt8(framerate_idx, "framerate_idx");
        Read_UInt16_LE(syncoffs, "syncoffs");
        // The codecs, frame rate and picture size are taken from the first sync header alone;
        // later ones only renew the audio time.
        if (Frame_Count == 0) {
            if (!Private) Accept_Parser();
            if (!Private) return; // refused by the framework (finished)
            // A codec of 0 lets the early finish go ahead without waiting for a parser of that
            // stream.
            Private->Streams[0].Codec = vidfmt == Code_NONE ? 0 : vidfmt;
            Private->Streams[1].Codec = audfmt == Code_NONE ? 0 : audfmt;
            if (framerate_idx != 0) {
                const double rate = Frame_Rate_Of(framerate_idx);
                // Nanoseconds per frame: 25 frames per second give 40,000,000.
                if (rate != 0) Timing_Current.Duration = static_cast<std::uint64_t>(std::llround(1e9 / rate));
                Timing_Current.PTS = 0;
            }
            if (width != 0) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Width", width, 10, true);
            if (height != 0) Fill_Field_By_Name_UInt16(StreamKind::Video, 0, "Height", height, 10, true);
        }
        if (!Private) return;
        // The offset is in milliseconds: 40 at a frame time of 2 s gives 2,040,000,000 ns. Once
        // given up, the audio time is not revived by later headers.
        if (Private->Audio_Pts != Audio_Pts_Given_Up)
            Private->Audio_Pts = Timing_Current.PTS == No_Value
                                     ? -1
                                     : static_cast<std::int64_t>(Timing_Current.PTS) + std::int64_t{syncoffs} * 1000000;
        // Set after the codecs are stored, because Feed_Stream takes it as leave to create the
        // parsers.
        Private->Sync_Seen = true;
    } else if (header != 0) {
        Skip_UInt16_BE("nosync_hdr");
    }

    std::uint32_t lengths = 0;
    std::uint16_t audio_len = 0;
    Read_UInt24_LE(lengths, "aux_plus_video_len");
    Read_UInt16_LE(audio_len, "audio_len");
    // Four bits allow at most 15 chunks, the size of chunk_lengths.
    const std::uint32_t chunks = lengths & 0x0F;
    const std::uint32_t aux_plus_video = lengths >> 4;
    std::uint16_t aux_sum = 0;
    std::uint16_t chunk_lengths[15] = {};
    for (std::uint32_t k = 0; k < chunks; ++k) {
        Read_UInt16_LE(chunk_lengths[k], "aux_chunk_len");
        Skip_CharCode4("aux_chunk_type");
        aux_sum = static_cast<std::uint16_t>(aux_sum + chunk_lengths[k]);
    }
    // The chunks' data follows their headers; all of it counts in the auxiliary plus video length.
    std::uint64_t aux_bytes = 6 * std::uint64_t{chunks};
    for (std::uint32_t k = 0; k < chunks; ++k)
        aux_bytes += chunk_lengths[k];
    // Chunk data that does not fit the stated length is not skipped, as that would run into bytes
    // outside the auxiliary and video part; the frame is rejected below.
    if (aux_bytes <= aux_plus_video)
        for (std::uint32_t k = 0; k < chunks; ++k)
            if (chunk_lengths[k] != 0) Skip_Bytes(chunk_lengths[k], "aux_chunk_data");
    if (Private) Private->Aux_Size = aux_sum;
    if (!Is_Element_Usable()) return;
    // The 64-bit total is the one that catches large chunks: two of 40000 bytes make 80012 with
    // their headers, while the 16-bit sum has wrapped to 14464.
    if (aux_plus_video < aux_sum || aux_plus_video < aux_bytes) {
        Mark_Data_Untrusted("aux size too big");
        return;
    }

    // Cannot go below zero after the test above. With 1000 bytes stated and one chunk of 94, the
    // video block has 1000 - 6 - 94 = 900.
    std::uint32_t video = static_cast<std::uint32_t>(aux_plus_video - aux_bytes);
    std::uint32_t audio = audio_len;
    if (Private) {
        Nsv_Stream& video_stream = Private->Streams[0];
        Nsv_Stream& audio_stream = Private->Streams[1];
        // The marker stays in Private for Feed_Stream, while the local sizes become 0 below, so
        // the bytes of a block over its limit are not part of the frame.
        video_stream.Block_Size = video > Video_Block_Max ? Block_Over_Limit : video;
        audio_stream.Block_Size = audio > Audio_Block_Max ? Block_Over_Limit : audio;
    }
    if (video > Video_Block_Max) video = 0;
    if (audio > Audio_Block_Max) audio = 0;
    Set_Header_Code_Named(0, "Frame");
    Set_Header_Size(Element_Read_Offset + video + audio);
}

void File_Nsv::Read_Element_Payload() {
    if (!Private) {
        // Frames before acceptance (no-sync frames of a stream without file header) are not read.
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    if (Trace_Active && Trace_Level >= 1) {
        if (Private->Sync_Seen) Trace_ElementInfo_Add_UInt64(Frame_Count);
        if (Timing_Current.PTS != No_Value)
            Trace_ElementInfo_Add_Float64(static_cast<double>(Timing_Current.PTS) / 1e9);
    }
    // Video comes first because its block precedes the audio in the frame, and Feed_Stream
    // advances the shared read offset.
    for (std::size_t i = 0; i < 2; ++i)
        Feed_Stream(i);

    // Frames before the first sync header are not counted, so that header still finds Frame_Count
    // at 0 and sets up the streams.
    if (Private->Sync_Seen) ++Frame_Count;
    if (Timing_Current.PTS != No_Value && Timing_Current.Duration != No_Value)
        Timing_Current.PTS += Timing_Current.Duration;

    if (Parse_Speed_Setting() < 1) {
        // Starts from Sync_Seen because both codecs are 0 before that, which would look as if no
        // stream were waiting. A stream whose parser is not accepted holds the finish back until
        // Quick_Parse_Frames.
        bool all_accepted = Private->Sync_Seen;
        for (const Nsv_Stream& stream : Private->Streams)
            if (stream.Codec != 0 && (!stream.Parser || !stream.Parser->Is_Accepted())) all_accepted = false;
        if (Frame_Count >= Quick_Parse_Frames || all_accepted) Request_Finish();
    }
}

void File_Nsv::Create_Stream_Parser(std::size_t index) {
    Nsv_Stream& stream = Private->Streams[index];
    const bool is_video = index == 0;
    const StreamKind kind = is_video ? StreamKind::Video : StreamKind::Audio;
    Create_Stream(kind);
    Fill_Field_By_Name(kind, 0, "CodecID", vosk::WideString().Format_Code4(stream.Codec));

    const std::uint32_t code = stream.Codec;
    // Compares four bytes, so shorter codes must be written with their trailing space.
    const auto is = [code](const char* text) { return code == Be32(reinterpret_cast<const std::uint8_t*>(text)); };
    std::unique_ptr<File__Analyze> parser;
    std::vector<std::pair<const char*, vosk::WideString>> fields; // given to a File_Unknown's own stream
    if (is_video) {
        if (is("DIVX") || is("XVID")) {
            parser = Make_Mpeg4v_Parser(false);
        } else if (is("H264")) {
            parser = Make_Avc_Parser(true, false);
        } else if (is("RGB3")) {
            fields = {{"Format", u"RGB"}, {"ColorSpace", u"RGB"}, {"BitDepth", u"8"}};
        } else if (is("YV12")) {
            fields = {{"Format", u"YUV"}, {"ColorSpace", u"YUV"}, {"ChromaSubsampling", u"4:2:0"}, {"BitDepth", u"8"}};
        } else {
            for (const char* vp :
                 {"VP3 ", "VP30", "VP31", "VP4 ", "VP40", "VP5 ", "VP50", "VP6 ", "VP60", "VP61", "VP62"})
                if (is(vp)) {
                    vosk::WideString format(u"VP");
                    // The third character is the generation: "VP62" becomes "VP6".
                    format.push_back(static_cast<char16_t>(vp[2]));
                    fields = {{"Format", format}};
                }
        }
    } else {
        if (is("MP3 ")) {
            parser = Make_Mpega_Parser(false);
        } else if (is("AAC ") || is("AACP") || is("AAV ") || is("VLB ")) {
            parser = Make_Aac_Parser(4, 0);
        } else if (is("PCM ")) {
            fields = {{"Format", u"PCM"}};
            // The first block fed begins with the bit depth, the channel count and the sampling rate.
            const Nsv_Stream& s = stream;
            const std::uint8_t* first = nullptr;
            std::uint64_t first_size = 0;
            // Held blocks are fed before the current one, so the first of them is the one with the
            // sound parameters.
            if (!s.Pending_Blocks.empty()) {
                first = s.Pending_Blocks.front().Bytes.get();
                first_size = s.Pending_Blocks.front().Size;
            } else if (s.Block_Size != Block_Over_Limit) {
                first = Getter_Position();
                first_size = std::min<std::uint64_t>(s.Block_Size, Getter_Bytes_Left());
            }
            // The bytes 10 02 44 AC give 16 bits, 2 channels and 0xAC44 = 44100 Hz. A shorter
            // block adds none of these fields.
            if (first && first_size >= 4) {
                fields.emplace_back("BitDepth", vosk::Make_WideString_Int64u(first[0]));
                fields.emplace_back("Channel(s)", vosk::Make_WideString_Int64u(first[1]));
                fields.emplace_back("SamplingRate", vosk::Make_WideString_Int64u(vosk::Read_UInt16_LE(first + 2)));
            }
        } else if (is("SPX ")) {
            fields = {{"Format", u"Speex"}};
        }
    }

    // Formats without a parser of their own: the codec parsers not built yet stand aside too, and the stream keeps
    // what the container says.
    if (!parser) parser = Make_Unknown_Parser();
    Start_Sub_Parser(parser.get());
    if (!fields.empty()) {
        parser->Create_Stream(kind);
        for (const auto& [name, value] : fields)
            parser->Fill_Field_By_Name(kind, 0, name, value);
    }
    // The audio parser starts at the time derived from the sync header, or without a time if that
    // was given up.
    parser->Timing_Current.PTS = is_video ? 0
                                 : Private->Audio_Pts == Audio_Pts_Given_Up
                                     ? No_Value
                                     : static_cast<std::uint64_t>(Private->Audio_Pts);
    stream.Parser = std::move(parser);
}

void File_Nsv::Feed_Stream(std::size_t index) {
    Nsv_Stream& stream = Private->Streams[index];
    // A stream whose blocks are all empty never gets a parser, and so no stream entry either.
    if (stream.Block_Size == 0) return;
    // The block may be cut short by the end of the element; one over its limit is fed as zero
    // bytes.
    const std::uint64_t length =
        std::min<std::uint64_t>(stream.Block_Size == Block_Over_Limit ? 0 : stream.Block_Size, Getter_Bytes_Left());
    const bool is_video = index == 0;

    if (!stream.Parser && !Private->Sync_Seen) {
        if (length == 0) return;
        const std::uint64_t cost = length + Pending_Block_Overhead;
        // The first test keeps the subtraction in the second from wrapping. A block of 1000 bytes
        // is charged as 1064.
        if (stream.Pending_Bytes <= Pending_Bytes_Max && cost <= Pending_Bytes_Max - stream.Pending_Bytes) {
            Pending_Block block{std::make_unique<std::uint8_t[]>(length), static_cast<std::uint32_t>(length)};
            std::memcpy(block.Bytes.get(), Getter_Position(), length);
            stream.Pending_Blocks.push_back(std::move(block));
            stream.Pending_Bytes += cost;
            Skip_Bytes(length, "stream");
            if (Trace_Active) Trace_FieldInfo_Add_UInt64(index);
        } else {
            Skip_Bytes(length, "stream");
            if (Trace_Active) Trace_FieldInfo_Add_Text("Not kept: blocks before the first sync header over 1 MiB");
        }
        return;
    }
    if (!stream.Parser) Create_Stream_Parser(index);
    File__Analyze& parser = *stream.Parser;

    Push_Element_Named("stream");
    if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_UInt64(index);
    Current_Element_Code = index;

    // Held blocks go in ahead of the current one to keep the stream in order, and their time
    // starts at zero.
    if (!stream.Pending_Blocks.empty()) {
        parser.Timing_Current.PTS = 0;
        parser.Timing_Current.DTS = 0;
        for (Pending_Block& block : stream.Pending_Blocks) {
            Feed_Sub_Parser(&parser, block.Bytes.get(), block.Size);
            // Blocks fed before the parser accepts raise no demux event, not even afterwards.
            if (parser.Is_Accepted()) Emit_Demux_Event(block.Bytes.get(), block.Size, 0);
            // Frees each copy as soon as it is used, not when the whole queue is done.
            block.Bytes.reset();
        }
        stream.Pending_Blocks.clear();
        stream.Pending_Bytes = 0;
        // The time the parser has advanced over the held blocks lies before the first sync frame,
        // so it is taken off the stream's own time. If it advanced 200 ms, a frame time of 0
        // becomes -200 ms.
        if (parser.Is_Accepted() && parser.Timing_Current.PTS != No_Value) {
            const std::uint64_t taken = parser.Timing_Current.PTS;
            if (!is_video && Private->Audio_Pts != Audio_Pts_Given_Up)
                Private->Audio_Pts -= static_cast<std::int64_t>(taken);
            if (is_video && Timing_Current.PTS != No_Value) Timing_Current.PTS -= taken;
        }
    }

    const std::uint8_t* const block = Getter_Position();
    if (length <= Getter_Bytes_Left()) Feed_Sub_Parser(&parser, block, length);
    Element_Read_Offset += length;

    if (parser.Is_Accepted()) {
        Emit_Demux_Event(block, length, 0);
        // The delay is written once, in milliseconds, on the first frame that finds the parser
        // accepted and the field empty.
        if (Timing_Current.Duration != No_Value) {
            const StreamKind kind = is_video ? StreamKind::Video : StreamKind::Audio;
            const bool empty = Query_Field_By_Name(kind, 0, "Delay").empty();
            // The unsigned time may have wrapped below zero in the subtraction above; the cast to
            // signed restores it, so -200,000,000 ns is written as -200.
            if (is_video && empty && Timing_Current.PTS != No_Value)
                Fill_Field_By_Name_Int64(
                    kind, 0, "Delay",
                    std::llround(static_cast<double>(static_cast<std::int64_t>(Timing_Current.PTS)) / 1e6));
            if (!is_video && empty && Private->Audio_Pts != Audio_Pts_Given_Up)
                Fill_Field_By_Name_Int64(kind, 0, "Delay", std::llround(static_cast<double>(Private->Audio_Pts) / 1e6));
        }
    } else if (is_video) {
        Unsuppress_Element();
        // Steps back over the block so that it is recorded as undecodable; the read offset ends
        // where it was.
        Element_Read_Offset -= length;
        Skip_Bytes(length, "Can not be decoded");
    } else {
        // An audio parser that has not accepted by the end of this block loses its delay for good,
        // even if it accepts later.
        Private->Audio_Pts = Audio_Pts_Given_Up;
    }
    Pop_Element();
}

// ---- End ----

void File_Nsv::Conclude_Streams() {
    // Nothing was accepted, so there is nothing to finish.
    if (!Private) return;
    const float speed = Parse_Speed_Setting();
    const StreamKind kinds[2] = {StreamKind::Video, StreamKind::Audio};
    for (std::size_t i = 0; i < 2; ++i) {
        File__Analyze* parser = Private->Streams[i].Parser.get();
        // A stream that never received a block has no parser and keeps only what the headers gave.
        if (!parser) continue;
        Run_Fill_Of(parser);
        if (speed < 1) parser->Resync_After_Jump();
        Finish_Sub_Parser(parser);
        // Import comes last, when filling and finishing have completed the sub-parser's fields.
        Import_Stream(*parser, kinds[i], 0, 0);
    }
    if (Count_Streams(StreamKind::Video) == 0) return;
    // Read after the import, so a display shape found by the video parser is kept. Otherwise 320
    // by 240 with square pixels gives 320 * 1 / 240 = 1.333.
    const double dar = Query_Field_By_Name(StreamKind::Video, 0, "DisplayAspectRatio").Parse_Float64();
    const double width = Query_Field_By_Name(StreamKind::Video, 0, "Width").Parse_Float64();
    const double height = Query_Field_By_Name(StreamKind::Video, 0, "Height").Parse_Float64();
    const double par = Query_Field_By_Name(StreamKind::Video, 0, "PixelAspectRatio").Parse_Float64();
    // The picture's shape times the shape of its pixels.
    if (dar == 0 && width != 0 && height != 0 && par != 0)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio", width * par / height, 3);
}

} // namespace orbicle
