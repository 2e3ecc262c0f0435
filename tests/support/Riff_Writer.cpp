/*
 * Builds RIFF files in memory as byte strings, AVI and WAVE with their 64-bit variants, and can
 * locate chunks in such a file again. WAVE files are composed from the inside out, finished chunks
 * being joined and then wrapped in a form. AVI files are instead appended to one buffer whose list
 * sizes are patched on closing, because their indexes need the position of each chunk. With
 * OpenDML the file is built twice, the first pass supplying the index positions that the second
 * one writes. DV frames are first turned into generic streams and a layout, which then take the
 * same path. Many sizes and counts can be overridden, so a file may declare values that differ
 * from its content.
 */
#include "Riff_Writer.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

namespace riff_writer {

// ---- Bytes ----

namespace {

// Higher bytes are cut off, since the cast keeps the low eight bits. At most 8 bytes may be asked
// for, because a shift by 64 is undefined.
std::string Le(uint64_t value, size_t bytes) {
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(value >> (8 * i));
    return out;
}

// The same as Le with the positions mirrored: 0x1234 in two bytes gives 12 34.
std::string Be(uint64_t value, size_t bytes) {
    std::string out(bytes, '\0');
    for (size_t i = 0; i < bytes; ++i)
        out[bytes - 1 - i] = static_cast<char>(value >> (8 * i));
    return out;
}

// The caller must make sure that four bytes exist at the position, as the index is not checked.
// The cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the result.
uint32_t Read_Le32(std::string_view data, uint64_t at) {
    uint32_t value = 0;
    for (size_t i = 4; i-- > 0;)
        value = value << 8 | static_cast<uint8_t>(data[static_cast<size_t>(at) + i]);
    return value;
}

// Overwrites four existing bytes, so the string keeps its length and positions noted earlier stay
// valid.
void Put_Le32_At(std::string& out, uint64_t at, uint32_t value) {
    out.replace(static_cast<size_t>(at), 4, Le32(value));
}

// Throws instead of wrapping a size that is too large; 0xFFFFFFFF itself still passes. The text
// names the culprit in the message.
uint32_t Size32(uint64_t size, std::string_view what) {
    if (size > std::numeric_limits<uint32_t>::max())
        throw std::length_error(std::string(what) + " does not fit a 32-bit size");
    return static_cast<uint32_t>(size);
}

// A text in a fixed-size field: cut, or filled with NULs.
std::string Fixed_Text(std::string_view text, size_t size) {
    // A text that fills the field exactly gets no terminating NUL.
    std::string out(text.substr(0, size));
    out.resize(size, '\0');
    return out;
}

} // namespace

std::string Le16(uint16_t value) {
    return Le(value, 2);
}
std::string Le32(uint32_t value) {
    return Le(value, 4);
}
std::string Le64(uint64_t value) {
    return Le(value, 8);
}
std::string Be16(uint16_t value) {
    return Be(value, 2);
}
std::string Be32(uint32_t value) {
    return Be(value, 4);
}

// A code of another length would shift all the fields after it, so it is refused here rather than
// cut or filled.
std::string Fourcc(std::string_view code4) {
    if (code4.size() != 4)
        throw std::invalid_argument("a four-character code has four bytes: '" + std::string(code4) + "'");
    return std::string(code4);
}

// ---- Chunks ----

std::string Chunk(std::string_view id4, std::string_view payload, bool pad) {
    // The declared size is that of the payload alone, without the eight header bytes and the pad
    // byte.
    return Chunk_With_Size(id4, Size32(payload.size(), "chunk '" + std::string(id4) + "'"), payload, pad);
}

// The declared size is written as given and need not match the payload; RF64 relies on this for
// its 0xFFFFFFFF sizes.
std::string Chunk_With_Size(std::string_view id4, uint32_t declared_size, std::string_view payload, bool pad) {
    std::string out = Fourcc(id4);
    // Eight header bytes and a possible pad byte.
    out.reserve(9 + payload.size());
    out += Le32(declared_size);
    out += payload;
    // Padding follows the real payload length, not the declared one: 5 payload bytes give a chunk
    // of 14 bytes.
    if (pad && payload.size() % 2) out += '\0';
    return out;
}

// The type is part of the payload, so an empty list declares a size of 4. No pad is added, as the
// children are expected to bring their own.
std::string List(std::string_view list_or_form_id4, std::string_view type4, std::string_view children) {
    return Chunk(list_or_form_id4, Fourcc(type4) + std::string(children), false);
}

std::string List_With_Size(std::string_view list_or_form_id4, uint32_t declared_size, std::string_view type4,
                           std::string_view children) {
    return Chunk_With_Size(list_or_form_id4, declared_size, Fourcc(type4) + std::string(children), false);
}

// Stream 12 with "dc" gives "12dc"; two digits are the reason for the limit of 99.
std::string Stream_Chunk_Id(unsigned stream, std::string_view type2) {
    if (stream > 99 || type2.size() != 2)
        throw std::invalid_argument("a movi chunk id is two digits and two characters");
    return std::string{static_cast<char>('0' + stream / 10), static_cast<char>('0' + stream % 10)} + std::string(type2);
}

namespace {

bool Is_List_Id(std::string_view id) {
    return id == "RIFF" || id == "LIST" || id == "RF64" || id == "BW64";
}

// Visits the chunks between begin and end depth first, so that a list is recorded before its
// children and the result is in file order. The offsets are absolute at every level, because the
// whole file is passed down instead of a slice.
void Walk(std::string_view file, uint64_t begin, uint64_t end, unsigned level, std::string_view id4,
          std::vector<Chunk_Location>& found) {
    uint64_t pos = begin;
    // A remainder too short for a chunk header is ignored. The subtraction needs pos <= end, which
    // the check at the end of the loop keeps true.
    while (end - pos >= 8) {
        Chunk_Location chunk;
        chunk.Offset = pos;
        chunk.Id = std::string(file.substr(static_cast<size_t>(pos), 4));
        chunk.Size = Read_Le32(file, pos + 4);
        chunk.Level = level;
        // A list too small to hold its type is treated as a plain chunk, which also keeps the
        // start of the recursion from passing its end.
        const bool is_list = Is_List_Id(chunk.Id) && chunk.Size >= 4;
        // RF64 and BW64 forms declare 0xFFFFFFFF: they run to the end of what holds them.
        const uint64_t size =
            chunk.Id != "LIST" && Is_List_Id(chunk.Id) && chunk.Size == 0xFFFFFFFF ? end - pos - 8 : chunk.Size;
        // A chunk that runs past its parent ends this level and is not recorded itself.
        if (size > end - pos - 8) return;
        if (is_list) chunk.Type = std::string(file.substr(static_cast<size_t>(pos) + 8, 4));
        // Matching the type as well lets "movi" find its LIST. The recorded Size stays the
        // declared one, even where the form was taken to run to the end.
        if (chunk.Id == id4 || chunk.Type == id4) found.push_back(chunk);
        // Children start after the 8-byte header and the 4-byte type.
        if (is_list) Walk(file, pos + 12, pos + 8 + size, level + 1, id4, found);
        pos += 8 + size + (size % 2);
        // If the pad byte of the last chunk is absent, pos is end + 1 and the unsigned subtraction
        // in the loop condition would wrap.
        if (pos > end) return;
    }
}

} // namespace

// Top-level chunks have level 0. Nothing found, or an empty file, gives an empty vector.
std::vector<Chunk_Location> Find_Chunks(std::string_view file, std::string_view id4) {
    std::vector<Chunk_Location> found;
    Walk(file, 0, file.size(), 0, id4, found);
    return found;
}

// ---- AVI structures ----

std::string Avih_Payload(uint32_t microsec_per_frame, uint32_t max_bytes_per_sec, uint32_t flags, uint32_t total_frames,
                         uint32_t streams, uint32_t suggested_buffer_size, uint32_t width, uint32_t height) {
    // Ten 32-bit fields and 16 reserved bytes, 56 in all.
    return Le32(microsec_per_frame) + Le32(max_bytes_per_sec) + Le32(0) /*PaddingGranularity*/ + Le32(flags) +
           Le32(total_frames) + Le32(0) /*InitialFrames*/ + Le32(streams) + Le32(suggested_buffer_size) + Le32(width) +
           Le32(height) + std::string(16, '\0');
}

std::string Bitmap_Info_Header(uint32_t width, uint32_t height, std::string_view compression4, uint16_t bit_count,
                               uint32_t size_image) {
    // The leading 40 is the size of this structure itself, and the 1 is the number of planes.
    return Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(bit_count) + Fourcc(compression4) + Le32(size_image) +
           std::string(16, '\0');
}

std::string Wave_Format_Ex(uint16_t format_tag, uint16_t channels, uint32_t sampling_rate, uint32_t avg_bytes_per_sec,
                           uint16_t block_align, uint16_t bits_per_sample, std::string_view extra,
                           std::optional<uint16_t> cb_size) {
    std::string out = Le16(format_tag) + Le16(channels) + Le32(sampling_rate) + Le32(avg_bytes_per_sec) +
                      Le16(block_align) + Le16(bits_per_sample);
    // With neither extra bytes nor a given cb_size the structure keeps its 16-byte form; a cb_size
    // of 0 gives 18 bytes. A given value wins over the real length of the extra bytes.
    if (cb_size || !extra.empty()) out += Le16(cb_size.value_or(static_cast<uint16_t>(extra.size())));
    out += extra;
    return out;
}

std::string Wave_Format_Pcm(uint16_t channels, uint32_t sampling_rate, uint16_t bits_per_sample, bool cb_size) {
    // Samples take whole bytes: 20 bits round up to 3 bytes, so two channels give 6 bytes a block
    // and, at 48000 Hz, 288000 bytes per second.
    const uint16_t block_align = static_cast<uint16_t>(channels * ((bits_per_sample + 7) / 8));
    return Wave_Format_Ex(1, channels, sampling_rate, sampling_rate * block_align, block_align, bits_per_sample, {},
                          cb_size ? std::optional<uint16_t>(0) : std::nullopt);
}

std::string Ksdataformat_Subtype_Pcm() {
    // The GUID 00000001-0000-0010-8000-00AA00389B71: its first three fields are little-endian, the
    // last eight bytes are in plain order. The explicit length keeps the NUL bytes of the literal.
    return Le32(1) + Le16(0) + Le16(0x10) + std::string("\x80\x00\x00\xAA\x00\x38\x9B\x71", 8);
}

std::string Wave_Format_Extensible(uint16_t channels, uint32_t sampling_rate, uint16_t bits_per_sample,
                                   uint32_t channel_mask, uint16_t valid_bits, std::string_view sub_format16) {
    if (sub_format16.size() != 16) throw std::invalid_argument("a SubFormat has 16 bytes");
    const uint16_t block_align = static_cast<uint16_t>(channels * ((bits_per_sample + 7) / 8));
    // These 22 bytes follow cbSize and bring the structure to 40 bytes. Valid bits of 0 mean that
    // the whole container is used.
    const std::string extra =
        Le16(valid_bits ? valid_bits : bits_per_sample) + Le32(channel_mask) + std::string(sub_format16);
    return Wave_Format_Ex(0xFFFE, channels, sampling_rate, sampling_rate * block_align, block_align, bits_per_sample,
                          extra);
}

namespace {

constexpr size_t Dif_Block_Size = 80;

// DIF sequences per channel from the header block's DSF bit (IEC 61834-2): 12 for 625/50, 10 for 525/60.
unsigned Dif_Sequences(std::string_view frame) {
    // A frame shorter than one block counts as 525/60.
    return frame.size() >= Dif_Block_Size && (static_cast<uint8_t>(frame[3]) & 0x80) ? 12 : 10;
}

bool Is_625(std::string_view frame) {
    return Dif_Sequences(frame) == 12;
}

} // namespace

// Returns the four bytes after the type of the first matching pack. Types whose high nibble is
// neither 5 (audio) nor 6 (video) match no block and give nullopt, as does an empty frame.
std::optional<std::array<uint8_t, 4>> Dv_Pack_Payload(std::string_view frame, uint8_t pack_type, bool second_half) {
    // The second half starts at sequence 6 of 12 or 5 of 10.
    const unsigned half = Dif_Sequences(frame) / 2;
    // The position grows by whole blocks and cannot pass the frame size, so the subtraction does
    // not wrap; an incomplete last block is skipped.
    for (size_t at = 0; frame.size() - at >= Dif_Block_Size; at += Dif_Block_Size) {
        const auto* b = reinterpret_cast<const uint8_t*>(frame.data() + at);
        // The block ID holds the section type in the top three bits of byte 0, the sequence number
        // in the high nibble of byte 1 and the channel bit below it.
        const unsigned section = b[0] >> 5, dseq = b[1] >> 4, fsc = (b[1] >> 3) & 1;
        // The second half is looked for in the first channel only; without second_half a pack from
        // anywhere in the frame is accepted.
        if (second_half && (fsc != 0 || dseq < half)) continue;
        // Audio blocks carry one AAUX pack at bytes 3-7, VAUX blocks fifteen VAUX packs from byte 3.
        const unsigned packs = section == 3 && pack_type >> 4 == 5 ? 1 : section == 2 && pack_type >> 4 == 6 ? 15 : 0;
        for (unsigned k = 0; k < packs; ++k) {
            // Packs are five bytes long, so the fifteenth starts at 3 + 70 = 73 and still ends
            // inside the 80-byte block.
            const uint8_t* pack = b + 3 + 5 * k;
            if (pack[0] == pack_type) return std::array<uint8_t, 4>{pack[1], pack[2], pack[3], pack[4]};
        }
    }
    return std::nullopt;
}

// Six packs of four bytes and eight reserved bytes make 32: the audio source and control packs of
// the first half, the same two of the second half, then the two video packs.
std::string Dvinfo_Payload(std::string_view frame) {
    auto word = [&](uint8_t type, bool second_half) {
        const auto pack = Dv_Pack_Payload(frame, type, second_half);
        // A missing pack is written as four 0xFF bytes, so the structure keeps its length.
        return pack ? std::string(reinterpret_cast<const char*>(pack->data()), 4) : std::string(4, '\xFF');
    };
    return word(0x50, false) + word(0x51, false) + word(0x50, true) + word(0x51, true) + word(0x60, false) +
           word(0x61, false) + std::string(8, '\0');
}

std::string Vprp_Payload(uint32_t width, uint32_t height, uint32_t refresh_rate, uint32_t fields, uint16_t aspect_x,
                         uint16_t aspect_y, uint32_t video_standard) {
    // The aspect ratio is one 32-bit number with x in the upper half, which is why y comes first
    // in little-endian order.
    std::string out = Le32(0) + Le32(video_standard) + Le32(refresh_rate) + Le32(width) + Le32(height) +
                      Le16(aspect_y) + Le16(aspect_x) + Le32(width) + Le32(height) + Le32(fields);
    // Each field gets its share of the lines, 576 / 2 = 288. With 0 fields the division is avoided
    // and no field descriptions follow.
    const uint32_t field_height = fields ? height / fields : height;
    for (uint32_t i = 0; i < fields; ++i)
        out += Le32(field_height) + Le32(width) + Le32(field_height) + Le32(width) + std::string(16, '\0');
    return out;
}

std::string Dmlh_Payload(uint32_t grand_frames) {
    // The frame count of the whole file and 244 reserved bytes, 248 in all.
    return Le32(grand_frames) + std::string(244, '\0');
}

std::string Idx1_Payload(const std::vector<Idx1_Entry>& entries) {
    std::string out;
    // An entry takes 16 bytes with its offset at byte 8, which the patch of the last entry in Run
    // depends on.
    for (const auto& e : entries)
        out += Fourcc(e.Id) + Le32(e.Flags) + Le32(e.Offset) + Le32(e.Size);
    return out;
}

std::string Super_Index_Payload(std::string_view chunk_id4, const std::vector<Super_Index_Entry>& entries,
                                std::optional<uint32_t> entries_in_use) {
    // Four 32-bit words per entry, index type 0 (an index of indexes), and a 24-byte header. The
    // length depends on the number of entries and not on their values; the two runs of the builder
    // rely on this.
    std::string out = Le16(4) + std::string(1, '\0') + std::string(1, '\0') +
                      Le32(entries_in_use.value_or(static_cast<uint32_t>(entries.size()))) + Fourcc(chunk_id4) +
                      std::string(12, '\0');
    for (const auto& e : entries)
        out += Le64(e.Offset) + Le32(e.Size) + Le32(e.Duration);
    return out;
}

std::string Standard_Index_Payload(std::string_view chunk_id4, uint64_t base_offset,
                                   const std::vector<Standard_Index_Entry>& entries,
                                   std::optional<uint32_t> entries_in_use) {
    // Two 32-bit words per entry and index type 1 (an index of chunks). Entry offsets are relative
    // to base_offset.
    std::string out = Le16(2) + std::string(1, '\0') + std::string(1, '\1') +
                      Le32(entries_in_use.value_or(static_cast<uint32_t>(entries.size()))) + Fourcc(chunk_id4) +
                      Le64(base_offset) + Le32(0);
    for (const auto& e : entries)
        out += Le32(e.Offset) + Le32(e.Size);
    return out;
}

// ---- AVI files ----

namespace {

// Index counts within the stream's own chunks, not within the file.
struct Placed_Chunk {
    unsigned Stream = 0;
    size_t Index = 0;
};

// The chunks of all streams in file order.
std::vector<Placed_Chunk> Chunk_Sequence(const std::vector<Avi_Stream>& streams, const Avi_Layout& layout) {
    std::vector<Placed_Chunk> order;
    std::vector<size_t> next(streams.size(), 0);
    // An explicit order names streams, and each mention takes that stream's next chunk: {0, 0, 1}
    // gives chunks 0 and 1 of stream 0, then chunk 0 of stream 1.
    if (!layout.Chunk_Order.empty()) {
        for (unsigned s : layout.Chunk_Order) {
            if (s >= streams.size() || next[s] == streams[s].Chunks.size())
                throw std::invalid_argument("Chunk_Order does not match the streams' chunk counts");
            order.push_back({s, next[s]++});
        }
        // The loop above refuses a stream named too often; this one catches chunks left over.
        for (size_t s = 0; s < streams.size(); ++s)
            if (next[s] != streams[s].Chunks.size())
                throw std::invalid_argument("Chunk_Order does not match the streams' chunk counts");
        return order;
    }
    // Without interleaving all chunks of stream 0 come first, then those of stream 1, and so on.
    if (!layout.Interleaved) {
        for (unsigned s = 0; s < streams.size(); ++s)
            for (size_t j = 0; j < streams[s].Chunks.size(); ++j)
                order.push_back({s, j});
        return order;
    }
    // Chunk j of a stream of n chunks comes at time j / n; the earliest time goes first, the lower stream first
    // at equal times.
    for (;;) {
        std::optional<unsigned> best;
        for (unsigned s = 0; s < streams.size(); ++s) {
            const uint64_t n = streams[s].Chunks.size();
            // Streams that are used up, or had no chunks at all, drop out here.
            if (next[s] == n) continue;
            if (!best) {
                best = s;
                continue;
            }
            const uint64_t best_n = streams[*best].Chunks.size();
            // Compares next / n as products to stay exact; the strict comparison leaves ties to
            // the lower stream. Streams of 2 and 3 chunks have the times 0, 1/2 and 0, 1/3, 2/3,
            // which gives the stream order 0 1 1 0 1.
            if (uint64_t(next[s]) * best_n < uint64_t(next[*best]) * n) best = s;
        }
        if (!best) return order;
        order.push_back({*best, next[*best]++});
    }
}

// Writes the file in one pass, sizes patched when a list closes, so that every position is known as it is
// written. The indexes of indexes come before the chunks they point at: their entries are given (a first run
// gives their positions to a second one; their sizes do not depend on their values).
class Avi_Builder {
public:
    // Only references are kept, so the streams and the layout must outlive the builder.
    Avi_Builder(const std::vector<Avi_Stream>& streams, const Avi_Layout& layout) : Streams(streams), Layout(layout) {}

    Avi_File Run(const std::vector<std::vector<Super_Index_Entry>>& supers);
    std::vector<std::vector<Super_Index_Entry>> Supers_Found; // per stream, after Run

private:
    void Put_Chunk(std::string_view id, std::string_view payload) { Out += Chunk(id, payload, Layout.Pad_Odd_Chunks); }
    // Returns the position of the list header, which Close_List needs to fill in the size left at
    // 0 here.
    uint64_t Open_List(std::string_view id, std::string_view type) {
        const uint64_t at = Out.size();
        Out += Fourcc(id) + Le32(0) + Fourcc(type);
        return at;
    }
    // Counts everything appended since the list was opened except its 8-byte header, so a list is
    // closed after its last child and before anything that follows it.
    void Close_List(uint64_t at) { Put_Le32_At(Out, at + 4, Size32(Out.size() - at - 8, "a list")); }
    std::string Strl(unsigned s, const std::vector<Super_Index_Entry>& super) const;
    uint32_t Ticks(unsigned s, size_t first, size_t count) const;

    const std::vector<Avi_Stream>& Streams;
    const Avi_Layout& Layout;
    std::string Out;
};

// The duration of a run of chunks in the stream's time unit. With a sample size of 0 each chunk is
// one tick; otherwise the bytes are divided by it, so two chunks of 7680 bytes with 4-byte samples
// last 3840 ticks.
uint32_t Avi_Builder::Ticks(unsigned s, size_t first, size_t count) const {
    const Avi_Stream& stream = Streams[s];
    if (!stream.Sample_Size) return static_cast<uint32_t>(count);
    uint64_t bytes = 0;
    for (size_t j = first; j < first + count; ++j)
        bytes += stream.Chunks[j].size();
    return static_cast<uint32_t>(bytes / stream.Sample_Size);
}

std::string Avi_Builder::Strl(unsigned s, const std::vector<Super_Index_Entry>& super) const {
    const Avi_Stream& st = Streams[s];
    const bool pad = Layout.Pad_Odd_Chunks;
    std::string strh;
    // A ready-made header replaces all the separate fields, including the computed length.
    if (st.Strh) {
        strh = *st.Strh;
    } else {
        strh = Fourcc(st.Type) + Fourcc(st.Handler) + Le32(st.Flags) + Le16(st.Priority) + Le16(st.Language) +
               Le32(st.Initial_Frames) + Le32(st.Scale) + Le32(st.Rate) + Le32(st.Start) +
               Le32(st.Length.value_or(Ticks(s, 0, st.Chunks.size()))) + Le32(st.Suggested_Buffer_Size) +
               Le32(st.Quality) + Le32(st.Sample_Size);
        for (int16_t edge : st.Frame)
            strh += Le16(static_cast<uint16_t>(edge));
    }
    std::string children = Chunk("strh", strh, pad);
    if (st.Format) children += Chunk("strf", *st.Format, pad);
    // The super index sits ahead of the movi data, so its length must be final before the
    // positions in it are known.
    if (Layout.Open_Dml) children += Chunk("indx", Super_Index_Payload(Stream_Chunk_Id(s, st.Chunk_Type), super), pad);
    if (!st.Vprp.empty()) children += Chunk("vprp", st.Vprp, pad);
    // The terminating NUL is part of the payload and of its size.
    if (!st.Name.empty()) children += Chunk("strn", st.Name + '\0', pad);
    children += st.Extra_Strl_Chunks;
    return List("LIST", "strl", children);
}

// Expects one vector of super index entries per stream, or none on a first run. It fills
// Supers_Found with the real positions, which are right for another run as long as nothing changes
// length.
Avi_File Avi_Builder::Run(const std::vector<std::vector<Super_Index_Entry>>& supers) {
    // The previous run moved the buffer out, so it is brought back to a known empty state.
    Out.clear();
    Supers_Found.assign(Streams.size(), {});
    const std::vector<Placed_Chunk> order = Chunk_Sequence(Streams, Layout);

    // Forms: a new one at every Frames_Per_Form-th chunk of stream 0.
    std::vector<std::vector<Placed_Chunk>> forms(1);
    for (const auto& c : order) {
        // With 2 frames per form, new forms start at chunks 2 and 4 of stream 0. Chunk 0 is
        // excluded, since it would leave an empty first form; a value of 0 keeps everything in one
        // form.
        if (Layout.Frames_Per_Form && c.Stream == 0 && c.Index && c.Index % Layout.Frames_Per_Form == 0)
            forms.emplace_back();
        forms.back().push_back(c);
    }
    // The main header counts the frames of the first form by default, while dmlh counts those of
    // the whole file.
    size_t first_form_frames = 0;
    for (const auto& c : forms[0])
        first_form_frames += c.Stream == 0;

    Avi_File file;
    file.Map.Chunk_Offsets.resize(Streams.size());
    for (size_t s = 0; s < Streams.size(); ++s)
        file.Map.Chunk_Offsets[s].resize(Streams[s].Chunks.size());

    // Header list.
    const bool any_index = Layout.Idx1 != Avi_Layout::Index::None || Layout.Open_Dml;
    uint32_t microsec = 0;
    // 30000/1001 frames per second give 33366.67, rounded to 33367; 25 give 40000.
    if (!Streams.empty() && Streams[0].Rate)
        microsec = static_cast<uint32_t>(std::llround(1e6 * Streams[0].Scale / Streams[0].Rate));
    uint32_t width = 0, height = 0;
    // The size is taken from the bitmap header at the start of the format. An interleaved DV
    // stream has one only in the 72-byte form, 40 bytes before the 32 of the DV information.
    if (!Streams.empty() && Streams[0].Format &&
        ((Streams[0].Type == "vids" && Streams[0].Format->size() >= 12) ||
         (Streams[0].Type == "iavs" && Streams[0].Format->size() == 72))) {
        width = Read_Le32(*Streams[0].Format, 4);
        height = Read_Le32(*Streams[0].Format, 8);
    }
    const std::string avih =
        Layout.Avih
            ? *Layout.Avih
            : Avih_Payload(Layout.Microsec_Per_Frame.value_or(microsec), Layout.Max_Bytes_Per_Sec,
                           Layout.Avih_Flags.value_or((any_index ? Avif_Has_Index : 0) |
                                                      (Layout.Interleaved ? Avif_Is_Interleaved : 0)),
                           Layout.Total_Frames.value_or(static_cast<uint32_t>(first_form_frames)),
                           Layout.Streams_Count.value_or(static_cast<uint32_t>(Streams.size())),
                           Layout.Suggested_Buffer_Size, Layout.Width.value_or(width), Layout.Height.value_or(height));

    file.Map.Form_Offsets.push_back(Out.size());
    const uint64_t first_form = Open_List("RIFF", Layout.Form_Type);
    const uint64_t hdrl = Open_List("LIST", "hdrl");
    Put_Chunk("avih", avih);
    for (unsigned s = 0; s < Streams.size(); ++s) {
        std::vector<Super_Index_Entry> super = s < supers.size() ? supers[s] : std::vector<Super_Index_Entry>();
        if (Layout.Open_Dml) {
            // One entry per form holding chunks of the stream.
            size_t wanted = 0;
            for (const auto& form : forms)
                wanted += std::any_of(form.begin(), form.end(), [&](const Placed_Chunk& c) { return c.Stream == s; });
            // On the first run this makes zero-filled entries, so the headers are already as long
            // as in the second run and the chunks do not move.
            super.resize(wanted);
        }
        Out += Strl(s, super);
    }
    if (Layout.Open_Dml || Layout.Dmlh_Grand_Frames) {
        const uint32_t grand =
            Layout.Dmlh_Grand_Frames.value_or(static_cast<uint32_t>(Streams.empty() ? 0 : Streams[0].Chunks.size()));
        Out += List("LIST", "odml", Chunk("dmlh", Dmlh_Payload(grand)));
    }
    Out += Layout.Extra_Hdrl_Chunks;
    Close_List(hdrl);
    Out += Layout.Extra_Before_Movi;
    if (Layout.Junk_Before_Movi) Put_Chunk("JUNK", std::string(*Layout.Junk_Before_Movi, '\0'));

    // It can be filled in only when the final length of the file is known.
    std::optional<uint64_t> past_end_patch; // where the offset of the last idx1 entry is written
    uint64_t idx1_base = 0;
    for (size_t f = 0; f < forms.size(); ++f) {
        uint64_t form = first_form;
        if (f) {
            file.Map.Form_Offsets.push_back(Out.size());
            form = Open_List("RIFF", "AVIX");
        }
        const uint64_t movi = Open_List("LIST", "movi");
        // The position of the "movi" type, not of the list header. Relative idx1 offsets count
        // from here, so a chunk that comes first in the list has offset 4.
        file.Map.Movi_Offsets.push_back(movi + 8);
        if (f == 0) idx1_base = Layout.Idx1 == Avi_Layout::Index::Absolute ? 0 : movi + 8;

        std::vector<Idx1_Entry> idx1;
        std::vector<std::vector<Standard_Index_Entry>> standard(Streams.size());
        std::vector<size_t> first_chunk(Streams.size(), SIZE_MAX);
        std::optional<uint64_t> rec;
        for (const auto& c : forms[f]) {
            const Avi_Stream& st = Streams[c.Stream];
            // A new group starts at each chunk of stream 0, and the chunks of other streams join
            // the open one.
            if (Layout.Rec_Lists && (!rec || c.Stream == 0)) {
                if (rec && Out.size() - *rec > 12) Close_List(*rec), rec.reset();
                if (!rec) {
                    rec = Open_List("LIST", "rec ");
                    // The size stays 0 until the list is closed; after the loop it is read back
                    // from the list header.
                    if (f == 0 && Layout.Idx1_Rec_Entries) idx1.push_back({"rec ", 1, uint32_t(*rec - idx1_base), 0});
                }
            }
            const std::string id = Stream_Chunk_Id(c.Stream, st.Chunk_Type);
            const std::string& payload = st.Chunks[c.Index];
            const uint64_t at = Out.size();
            file.Map.Chunk_Offsets[c.Stream][c.Index] = at;
            Put_Chunk(id, payload);
            if (Layout.Junk_Between_Chunks) Put_Chunk("JUNK", std::string(*Layout.Junk_Between_Chunks, '\0'));
            const uint32_t size = Size32(payload.size(), "a movi chunk");
            // The idx1 offset points at the chunk header, and only the first form is covered by
            // this index.
            if (f == 0)
                idx1.push_back({id, st.Key_Frames ? 0x10u : 0u, Size32(at - idx1_base, "an idx1 offset"), size});
            // The standard index points at the data, 8 bytes after the header, and counts from the
            // start of the movi list header, which is passed below as its base. The top bit of the
            // size marks a chunk that is not a key frame.
            standard[c.Stream].push_back(
                {Size32(at + 8 - movi, "a standard index offset"), size | (st.Key_Frames ? 0 : 0x80000000u)});
            // Remembers where the stream's part in this form begins, for the duration in the super
            // index.
            first_chunk[c.Stream] = std::min(first_chunk[c.Stream], c.Index);
        }
        if (rec) Close_List(*rec);
        // Rec entries carry the list sizes, known now.
        if (f == 0)
            for (auto& e : idx1)
                if (e.Id == "rec ") e.Size = Read_Le32(Out, idx1_base + e.Offset + 4);

        if (Layout.Open_Dml)
            for (unsigned s = 0; s < Streams.size(); ++s) {
                // A stream without chunks in this form gets no index, in step with the number of
                // entries reserved in the header.
                if (standard[s].empty()) continue;
                const uint64_t at = Out.size();
                // Borrowed for its two digits: stream 1 gives "01ix", from which the chunk name
                // "ix01" is made.
                const std::string id = Stream_Chunk_Id(s, "ix");
                Put_Chunk(std::string("ix") + id.substr(0, 2),
                          Standard_Index_Payload(Stream_Chunk_Id(s, Streams[s].Chunk_Type), movi, standard[s]));
                // The size in a super index entry covers the whole index chunk with its header.
                Supers_Found[s].push_back(
                    {at, Size32(Out.size() - at, "a standard index"), Ticks(s, first_chunk[s], standard[s].size())});
            }
        // Closed after the standard indexes, which belong inside the movi list.
        Close_List(movi);

        if (f == 0) {
            if (Layout.Idx1 != Avi_Layout::Index::None) {
                // The changes build on each other: the order is reversed first, then the second
                // entry is moved, and the callback sees the result of both.
                if (Layout.Idx1_Backwards) std::reverse(idx1.begin(), idx1.end());
                if (Layout.Idx1_Into_Middle && idx1.size() > 1)
                    idx1[1].Offset += 8 + std::max<uint32_t>(idx1[1].Size / 2, 1);
                if (Layout.Idx1_Edit) Layout.Idx1_Edit(idx1);
                file.Map.Idx1_Offset = Out.size();
                // Skips the chunk header, the entries before the last, and that entry's ID and
                // flags: with 3 entries 8 + 32 + 8 = 48 bytes. It comes after the callback, which
                // may change the number of entries.
                if (Layout.Idx1_Past_End && !idx1.empty()) past_end_patch = Out.size() + 8 + 16 * (idx1.size() - 1) + 8;
                Put_Chunk("idx1", Idx1_Payload(idx1));
            }
            Out += Layout.Extra_End_Of_First_Form;
        }
        Close_List(form);
    }
    Out += Layout.Extra_After_Forms;
    // The offset now leads 0x1000 bytes beyond the end of the file, measured from the same base as
    // the other entries.
    if (past_end_patch) Put_Le32_At(Out, *past_end_patch, Size32(Out.size() + 0x1000 - idx1_base, "an idx1 offset"));
    file.Bytes = std::move(Out);
    return file;
}

// Empty strings stand for dropped frames and are passed over. If nothing else is there, the size
// of a 625/50 frame at 25 Mbit/s is used.
uint32_t Frame_Size_Of(const std::vector<std::string>& frames) {
    for (const auto& f : frames)
        if (!f.empty()) return static_cast<uint32_t>(f.size());
    return 144000;
}

// The result is a view into the vector, which must stay alive and unchanged; it is empty when no
// frame has data.
std::string_view First_Frame(const std::vector<std::string>& frames) {
    for (const auto& f : frames)
        if (!f.empty()) return f;
    return {};
}

} // namespace

// Without OpenDML one run is enough. An Idx1_Edit callback is called in both runs otherwise, and
// must give the same number of entries each time, or the forms after the first would move.
Avi_File Build_Avi_Streams_File(const std::vector<Avi_Stream>& streams, const Avi_Layout& layout) {
    Avi_Builder builder(streams, layout);
    Avi_File file = builder.Run({});
    if (!layout.Open_Dml) return file;
    const auto supers = builder.Supers_Found;
    file = builder.Run(supers);
    // Confirms that the positions written by the second run are those that it produced itself.
    if (builder.Supers_Found != supers) throw std::logic_error("the OpenDML layout moved between runs");
    return file;
}

std::string Build_Avi_Streams(const std::vector<Avi_Stream>& streams, const Avi_Layout& layout) {
    return Build_Avi_Streams_File(streams, layout).Bytes;
}

// The DV stream comes first, then the optional PCM stream, then the extra ones; their order sets
// the stream numbers in the chunk IDs.
std::vector<Avi_Stream> Dv_Avi_Streams(const std::vector<std::string>& frames, const Avi_Options& options) {
    const std::string_view first = First_Frame(frames);
    const bool is_625 = first.empty() || Is_625(first);
    const uint32_t frame_size = Frame_Size_Of(frames);
    const uint32_t width = 720, height = is_625 ? 576 : 480;
    // Twice the 25 Mbit/s frame size, 144000 or 120000 bytes, marks DV at 50 Mbit/s.
    const bool is_50 = frame_size >= (is_625 ? 288000u : 240000u);

    Avi_Stream dv;
    dv.Rate = options.Rate.value_or(is_625 ? 25 : 30000);
    dv.Scale = options.Scale.value_or(is_625 ? 1 : 1001);
    dv.Length = options.Length;
    dv.Suggested_Buffer_Size = frame_size;
    dv.Frame = {0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
    const std::string handler = options.Dv_Handler.value_or(is_50 ? "dv50" : "dvsd");
    const std::string bitmap = Bitmap_Info_Header(width, height, handler, 24, width * height * 3);
    dv.Handler = handler;
    switch (options.Type) {
    case Avi_Dv_Type::Type_2:
        dv.Type = "vids";
        dv.Format = bitmap;
        dv.Chunk_Type = "dc";
        break;
    case Avi_Dv_Type::Type_1:
    case Avi_Dv_Type::Type_1_72:
        dv.Type = "iavs";
        // The DV information is 32 bytes alone and 72 with the bitmap header in front.
        dv.Format = (options.Type == Avi_Dv_Type::Type_1_72 ? bitmap : std::string()) + Dvinfo_Payload(first);
        dv.Chunk_Type = "__";
        break;
    }
    if (options.Vprp) dv.Vprp = Vprp_Payload(width, height, is_625 ? 25 : 30);
    dv.Chunks = frames;

    std::vector<Avi_Stream> streams{dv};
    if (options.Pcm_Audio) {
        Avi_Stream pcm;
        const uint16_t block_align = static_cast<uint16_t>(options.Pcm_Channels * ((options.Pcm_Bits + 7) / 8));
        pcm.Type = "auds";
        pcm.Handler = Le32(1);
        // As common muxers write PCM: one tick a sample.
        pcm.Scale = 1;
        pcm.Rate = options.Pcm_Sampling_Rate;
        pcm.Sample_Size = block_align;
        pcm.Format = Wave_Format_Pcm(options.Pcm_Channels, options.Pcm_Sampling_Rate, options.Pcm_Bits);
        pcm.Chunk_Type = "wb";
        pcm.Chunks = options.Pcm_Chunks;
        // Silence is made only when no chunks were given; a rate of 0 is left out because it would
        // be divided by.
        if (pcm.Chunks.empty() && dv.Rate) {
            // The samples of frame i: from i x rate x Scale / Rate to the next frame's start, truncated.
            const auto start = [&](uint64_t i) { return i * options.Pcm_Sampling_Rate * dv.Scale / dv.Rate; };
            for (uint64_t i = 0; i < frames.size(); ++i)
                pcm.Chunks.emplace_back(static_cast<size_t>(start(i + 1) - start(i)) * block_align, '\0');
        }
        // The suggested buffer must hold the largest chunk, as the chunks differ in length.
        for (const auto& c : pcm.Chunks)
            pcm.Suggested_Buffer_Size = std::max(pcm.Suggested_Buffer_Size, static_cast<uint32_t>(c.size()));
        streams.push_back(pcm);
    }
    streams.insert(streams.end(), options.Extra_Streams.begin(), options.Extra_Streams.end());
    return streams;
}

Avi_Layout Dv_Avi_Layout(const std::vector<std::string>& frames, const Avi_Options& options) {
    // Takes the layout part of the options; below, only values that were not set are filled in,
    // where a buffer size of 0 counts as not set.
    Avi_Layout layout = options;
    const std::string_view first = First_Frame(frames);
    if (!layout.Width) layout.Width = 720;
    if (!layout.Height) layout.Height = first.empty() || Is_625(first) ? 576 : 480;
    if (!layout.Suggested_Buffer_Size) layout.Suggested_Buffer_Size = Frame_Size_Of(frames);
    return layout;
}

Avi_File Build_Avi_File(const std::vector<std::string>& frames, const Avi_Options& options) {
    return Build_Avi_Streams_File(Dv_Avi_Streams(frames, options), Dv_Avi_Layout(frames, options));
}

std::string Build_Avi(const std::vector<std::string>& frames, const Avi_Options& options) {
    return Build_Avi_File(frames, options).Bytes;
}

std::vector<std::string> Split_Frames(std::string_view dv, size_t frame_size) {
    // The loop below would never advance with a size of 0.
    if (!frame_size) throw std::invalid_argument("a frame size of 0");
    std::vector<std::string> frames;
    // The last piece may be shorter than a frame, and empty input gives no frames.
    for (size_t at = 0; at < dv.size(); at += frame_size)
        frames.emplace_back(dv.substr(at, frame_size));
    return frames;
}

std::string Read_File(const std::string& path) {
    // Binary mode keeps line ends and other bytes unchanged on platforms that translate text.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// ---- WAVE family ----

namespace {

std::string Joined(const std::vector<std::string>& chunks) {
    std::string out;
    for (const auto& c : chunks)
        out += c;
    return out;
}

} // namespace

std::string Build_Wave(const std::vector<std::string>& chunks) {
    return List("RIFF", "WAVE", Joined(chunks));
}

// The declared size is written as given, for forms whose size field does not match their content.
std::string Build_Wave_Form(std::string_view form_id4, uint32_t declared_size, const std::vector<std::string>& chunks) {
    return List_With_Size(form_id4, declared_size, "WAVE", Joined(chunks));
}

std::string Ds64_Chunk(uint64_t riff_size, uint64_t data_size, uint64_t sample_count,
                       const std::vector<Ds64_Table_Entry>& table, std::optional<uint32_t> table_length) {
    std::string payload = Le64(riff_size) + Le64(data_size) + Le64(sample_count);
    // The table length is written when there are entries or a length is given, and that length may
    // differ from the number of entries. Without either the payload is 24 bytes.
    if (!table.empty() || table_length) {
        payload += Le32(table_length.value_or(static_cast<uint32_t>(table.size())));
        for (const auto& e : table)
            payload += Fourcc(e.Id) + Le64(e.Size);
    }
    return Chunk("ds64", payload);
}

std::string Build_Rf64(const std::vector<std::string>& chunks, std::string_view data, uint64_t sample_count,
                       std::string_view form_id4) {
    const std::string middle = Joined(chunks);
    // The 32-bit field holds only the marker 0xFFFFFFFF; the real length stands in ds64.
    const std::string data_chunk = Chunk_With_Size("data", 0xFFFFFFFF, data, true);
    // Measured with zeros, as the length of the chunk does not depend on its values.
    const uint64_t ds64_size = Ds64_Chunk(0, 0, 0).size();
    // Everything after the first 8 bytes of the file: 100 data bytes and no other chunks give 4 +
    // 32 + 108 = 144. A pad byte counts here but not in the data size.
    const uint64_t riff_size = 4 + ds64_size + middle.size() + data_chunk.size();
    return Fourcc(form_id4) + Le32(0xFFFFFFFF) + "WAVE" + Ds64_Chunk(riff_size, data.size(), sample_count) + middle +
           data_chunk;
}

std::string Fact_Chunk(uint32_t sample_count) {
    return Chunk("fact", Le32(sample_count));
}

std::string Data_Chunk(std::string_view samples) {
    return Chunk("data", samples);
}

// The fields have fixed positions, so those that a version lacks are written as zeros: the UMID
// needs version 1 and the loudness values version 2.
std::string Bext_Chunk(const Bext& b) {
    std::string p = Fixed_Text(b.Description, 256) + Fixed_Text(b.Originator, 32) +
                    Fixed_Text(b.Originator_Reference, 32) + Fixed_Text(b.Origination_Date, 10) +
                    Fixed_Text(b.Origination_Time, 8) + Le64(b.Time_Reference) + Le16(b.Version);
    p += b.Version >= 1 ? std::string(b.Umid.begin(), b.Umid.end()) : std::string(64, '\0');
    for (int16_t value : {b.Loudness_Value, b.Loudness_Range, b.Max_True_Peak_Level, b.Max_Momentary_Loudness,
                          b.Max_Short_Term_Loudness})
        p += b.Version >= 2 ? Le16(static_cast<uint16_t>(value)) : Le16(0);
    // The fields so far take 422 bytes; the coding history has to start at 602.
    p.resize(602, '\0'); // reserved (EBU Tech 3285: 180 bytes)
    p += b.Coding_History;
    return Chunk("bext", p);
}

std::array<uint8_t, 64> Make_Umid(bool extended) {
    std::array<uint8_t, 64> umid{};
    // SMPTE 330M universal label: 06 0A 2B 34 01 01 01 01 01 01 0F (material type: not identified), 00 method.
    const uint8_t label[12] = {0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x0F, 0x00};
    std::copy(std::begin(label), std::end(label), umid.begin());
    // The length byte counts what follows it: 0x13 is 19, for 32 bytes in all, and 0x33 is 51, for
    // 64.
    umid[12] = extended ? 0x33 : 0x13;
    const size_t used = extended ? 64 : 32;
    // Each remaining byte holds its own position, so a value read from the wrong place shows. The
    // second half of a basic UMID stays zero.
    for (size_t i = 13; i < used; ++i)
        umid[i] = static_cast<uint8_t>(i);
    return umid;
}

std::string Chna_Chunk(const std::vector<Chna_Entry>& entries, std::optional<uint16_t> num_tracks,
                       std::optional<uint16_t> num_uids) {
    // The track count is of distinct indexes: two UIDs on one track give 1 track and 2 UIDs.
    std::set<uint16_t> tracks;
    for (const auto& e : entries)
        tracks.insert(e.Track_Index);
    std::string p = Le16(num_tracks.value_or(static_cast<uint16_t>(tracks.size()))) +
                    Le16(num_uids.value_or(static_cast<uint16_t>(entries.size())));
    for (const auto& e : entries)
        p += Le16(e.Track_Index) + Fixed_Text(e.Uid, 12) + Fixed_Text(e.Track_Ref, 14) + Fixed_Text(e.Pack_Ref, 11) +
             std::string(1, '\0');
    return Chunk("chna", p);
}

std::string Axml_Chunk(std::string_view xml) {
    return Chunk("axml", xml);
}

std::string Gzip(std::string_view data) {
    z_stream z{};
    // Window bits 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The output is sized for the worst case up front, so one call with Z_FINISH can complete the
    // stream.
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
    // zlib takes a non-const pointer here but does not write to the input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd, so that the zlib state is released before an exception leaves.
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

std::string Bxml_Chunk(std::string_view xml, uint16_t version) {
    // The version stands uncompressed in front of the gzip data.
    return Chunk("bxml", Le16(version) + Gzip(xml));
}

} // namespace riff_writer
