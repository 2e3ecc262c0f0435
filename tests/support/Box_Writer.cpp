/*
 * Builds box-structured movie files (QuickTime and MP4) as byte strings, and finds boxes inside
 * such bytes. The Put_ functions append big-endian fields to a string, Box and its variants wrap a
 * finished payload with its size and code, and the table builders nest those results from the
 * inside out. Build_Dv_Movie first lays out the media bytes with offsets relative to their start,
 * then builds the movie box once the absolute position is known, and returns the bytes with a
 * layout record. No state is kept between calls; data passes through arguments and returned
 * strings.
 */
#include "Box_Writer.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace trelvox_test {

// The wider writers all end here, so the byte order is set by the order of their calls: high part
// first. The narrowing casts cut off higher bits silently, which is what lets Put_U16 pass the
// whole value for its low byte.
void Put_U8(std::string& out, uint8_t value) {
    out.push_back(static_cast<char>(value));
}

void Put_U16(std::string& out, uint16_t value) {
    Put_U8(out, static_cast<uint8_t>(value >> 8));
    Put_U8(out, static_cast<uint8_t>(value));
}

// Only the low 24 bits are written: 0x01000003 comes out as 00 00 03, with the top byte dropped
// and no error.
void Put_U24(std::string& out, uint32_t value) {
    Put_U8(out, static_cast<uint8_t>(value >> 16));
    Put_U16(out, static_cast<uint16_t>(value));
}

void Put_U32(std::string& out, uint32_t value) {
    Put_U16(out, static_cast<uint16_t>(value >> 16));
    Put_U16(out, static_cast<uint16_t>(value));
}

void Put_U64(std::string& out, uint64_t value) {
    Put_U32(out, static_cast<uint32_t>(value >> 32));
    Put_U32(out, static_cast<uint32_t>(value));
}

// Throws unless there are exactly four bytes, so a code can't shift the fields that follow it.
// Short codes need their padding spaces, as in "dvc " or "url ".
void Put_Code(std::string& out, std::string_view code4) {
    if (code4.size() != 4)
        throw std::invalid_argument("a box code or brand has four bytes: '" + std::string(code4) + "'");
    out.append(code4);
}

// Writes a length byte and then the text. A nonzero field_size is the total size including the
// length byte, so 32 leaves room for 31 characters; longer text is cut and shorter text is padded
// with zeros. With field_size 0 there is no padding and the text is cut at 255 bytes, the most a
// length byte can express.
void Put_Pascal(std::string& out, std::string_view text, size_t field_size) {
    size_t length = std::min<size_t>(text.size(), 255);
    if (field_size) length = std::min(length, field_size - 1);
    Put_U8(out, static_cast<uint8_t>(length));
    out.append(text.substr(0, length));
    if (field_size) out.append(field_size - 1 - length, '\0');
}

std::string Box_Code(uint32_t code) {
    std::string text;
    Put_U32(text, code);
    return text;
}

// The inverse of Box_Code: "moov" gives 0x6D6F6F76. Going through Put_Code makes a code of the
// wrong length throw instead of giving a partial value.
uint32_t Box_Code_Value(std::string_view code4) {
    std::string checked;
    Put_Code(checked, code4);
    uint32_t value = 0;
    // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise be
    // sign-extended and overwrite the bits already collected.
    for (char c : checked)
        value = value << 8 | static_cast<uint8_t>(c);
    return value;
}

// The stored size counts the 8-byte header, so an empty payload gives a box of size 8. A total
// that does not fit in 32 bits throws; Box64 is the form for those.
std::string Box(std::string_view code4, std::string_view payload) {
    const uint64_t size = 8 + uint64_t(payload.size());
    if (size > std::numeric_limits<uint32_t>::max())
        throw std::length_error("box '" + std::string(code4) + "' needs a 64-bit size");
    std::string box;
    box.reserve(static_cast<size_t>(size));
    Put_U32(box, static_cast<uint32_t>(size));
    Put_Code(box, code4);
    box.append(payload);
    return box;
}

std::string Box64(std::string_view code4, std::string_view payload) {
    std::string box;
    box.reserve(16 + payload.size());
    // A 32-bit size of 1 is the marker that the real size follows the code as 64 bits. That size
    // counts all 16 header bytes; Box_At reads the same form back.
    Put_U32(box, 1);
    Put_Code(box, code4);
    Put_U64(box, 16 + uint64_t(payload.size()));
    box.append(payload);
    return box;
}

// The version byte and the 24-bit flags become the first four bytes of the box's payload, so they
// count in its size.
std::string Full_Box(std::string_view code4, uint8_t version, uint32_t flags, std::string_view payload) {
    std::string body;
    body.reserve(4 + payload.size());
    Put_U8(body, version);
    Put_U24(body, flags);
    body.append(payload);
    return Box(code4, body);
}

// The 16 identifier bytes are passed to Box as the start of the payload, while Box_At counts them
// as header. The payload of a box found again therefore starts after the identifier, 24 bytes from
// the start of the box.
std::string Uuid_Box(const std::array<uint8_t, 16>& uuid, std::string_view payload) {
    std::string body(uuid.begin(), uuid.end());
    body.append(payload);
    return Box("uuid", body);
}

namespace {

// Does no bounds check: the caller must make sure that four bytes exist at this position.
uint32_t Read_U32(std::string_view data, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(data[at + i]);
    return value;
}

// The header of the box at pos, inside [pos, end); no value when it does not fit there.
std::optional<Box_Location> Box_At(std::string_view data, size_t pos, size_t end) {
    // The subtraction is unsigned, so pos must not be past end. This check covers the size and
    // code, and the one for 16 bytes below covers the 64-bit size before it is read.
    if (end - pos < 8) return std::nullopt;
    Box_Location box{pos, 8, Read_U32(data, pos)};
    if (box.Size == 1) {
        if (end - pos < 16) return std::nullopt;
        box.Size = uint64_t(Read_U32(data, pos + 8)) << 32 | Read_U32(data, pos + 12);
        box.Header_Size = 16;
    } else if (box.Size == 0) {
        // A size of 0 means that the box runs to the end of the range, which is the parent's end
        // for a nested box and the end of the data at the top level.
        box.Size = end - pos;
    }
    if (data.substr(pos + 4, 4) == "uuid") box.Header_Size += 16;
    // Checked after the header size is final, so a "uuid" box too short for its identifier is
    // refused too. Comparing with end - pos rather than adding to pos keeps a huge 64-bit size
    // from wrapping around.
    if (box.Size < box.Header_Size || box.Size > end - pos) return std::nullopt;
    return box;
}

} // namespace

// Walks a path such as "moov/trak[1]/mdia" one step at a time, narrowing [begin, end) to the
// payload of the box just found. The index counts from 0 among siblings with the same code, so
// trak[1] is the second trak, and a step without an index takes the first. An empty path, a bad
// step, or a damaged box met before the match gives no value.
std::optional<Box_Location> Find_Box(std::string_view data, std::string_view path) {
    size_t begin = 0, end = data.size();
    std::optional<Box_Location> found;
    while (!path.empty()) {
        const size_t slash = path.find('/');
        std::string_view step = path.substr(0, slash);
        // The rest of the path is taken before the step is examined. A slash at the end leaves an
        // empty rest and is harmless, while one at the start makes an empty step, which fails the
        // four-byte check.
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        size_t index = 0;
        // Needs at least one digit between the brackets: "trak[]" has six characters, is not
        // treated as indexed, and then fails the length check.
        if (step.size() > 6 && step[4] == '[' && step.back() == ']') {
            for (char c : step.substr(5, step.size() - 6)) {
                if (c < '0' || c > '9') return std::nullopt;
                index = index * 10 + size_t(c - '0');
            }
            step = step.substr(0, 4);
        }
        if (step.size() != 4) return std::nullopt;
        found.reset();
        for (size_t pos = begin; pos < end;) {
            const auto box = Box_At(data, pos, end);
            if (!box) return std::nullopt;
            // The index is decremented only when the code matches, because && skips its right side
            // otherwise. For trak[1] the first trak compares 1 with 0 and lowers the index to 0;
            // the second one matches.
            if (data.substr(pos + 4, 4) == step && index-- == 0) {
                found = box;
                break;
            }
            pos = box->End();
        }
        if (!found) return std::nullopt;
        begin = found->Payload_Offset();
        end = found->End();
    }
    return found;
}

// ---- DV movies ----

namespace {

constexpr uint32_t Unity = 0x10000; // 1.0 in 16.16

// Converts a duration between time scales, rounding up so that the result is never shorter than
// the input. One frame of 1001 at scale 30000 is 20.02 units at scale 600 and becomes 21. A zero
// source scale gives 0 instead of a division by zero.
uint64_t Ceil_Scale(uint64_t value, uint64_t to_scale, uint64_t from_scale) {
    if (!from_scale) return 0;
    return (value * to_scale + from_scale - 1) / from_scale;
}

bool Needs_64(uint64_t value) {
    return value > std::numeric_limits<uint32_t>::max();
}

// The transformation matrix of the movie and track headers: identity (a, b, u, c, d, v, x, y, w with u, v, w in
// 2.30 and the others in 16.16).
void Put_Unity_Matrix(std::string& out) {
    const uint32_t matrix[9] = {Unity, 0, 0, 0, Unity, 0, 0, 0, 0x40000000};
    for (uint32_t value : matrix)
        Put_U32(out, value);
}

// Creation and modification times are left 0, as reproducible writers leave them.
void Put_Times(std::string& out, bool version_1) {
    if (version_1) {
        Put_U64(out, 0);
        Put_U64(out, 0);
    } else {
        Put_U32(out, 0);
        Put_U32(out, 0);
    }
}

void Put_Duration(std::string& out, bool version_1, uint64_t duration) {
    if (version_1)
        Put_U64(out, duration);
    else
        Put_U32(out, static_cast<uint32_t>(duration));
}

// Uses version 1 when asked to, or when the duration does not fit in 32 bits, so the narrowing in
// Put_Duration loses nothing for version 0. Tkhd and Mdhd choose in the same way, each from its
// own duration, so one movie can mix versions.
std::string Mvhd(bool force_1, uint32_t time_scale, uint64_t duration, uint32_t next_track_id) {
    const bool v1 = force_1 || Needs_64(duration);
    std::string body;
    Put_Times(body, v1);
    Put_U32(body, time_scale);
    Put_Duration(body, v1, duration);
    Put_U32(body, Unity);     // preferred rate
    Put_U16(body, 0x100);     // preferred volume, 8.8
    body.append(10, '\0');    // reserved
    Put_Unity_Matrix(body);   //
    body.append(6 * 4, '\0'); // preview time and duration, poster time, selection time and duration, current time
    Put_U32(body, next_track_id);
    return Full_Box("mvhd", v1 ? 1 : 0, 0, body);
}

// Initialized in places by position, as in {flags, id, duration, group, volume, width, height}, so
// changing the order of the fields changes what those lists mean. The default flags 3 mark a track
// as enabled and used in the movie.
struct Track_Header {
    uint32_t Flags = 3;
    uint32_t Id = 1;
    uint64_t Duration = 0;
    uint16_t Alternate_Group = 0;
    uint16_t Volume = 0; // 8.8: 0x100 for sound
    uint16_t Width = 0;
    uint16_t Height = 0;
};

std::string Tkhd(bool force_1, const Track_Header& t) {
    const bool v1 = force_1 || Needs_64(t.Duration);
    std::string body;
    Put_Times(body, v1);
    Put_U32(body, t.Id);
    Put_U32(body, 0); // reserved
    Put_Duration(body, v1, t.Duration);
    body.append(8, '\0'); // reserved
    Put_U16(body, 0);     // layer
    Put_U16(body, t.Alternate_Group);
    Put_U16(body, t.Volume);
    Put_U16(body, 0); // reserved
    Put_Unity_Matrix(body);
    // Width and height are 16.16 fixed point, so 720 is written as 0x02D00000. Widening to 32 bits
    // before the shift keeps it out of signed arithmetic.
    Put_U32(body, uint32_t(t.Width) << 16);
    Put_U32(body, uint32_t(t.Height) << 16);
    return Full_Box("tkhd", v1 ? 1 : 0, t.Flags, body);
}

std::string Mdhd(bool force_1, uint32_t time_scale, uint64_t duration, uint16_t language) {
    const bool v1 = force_1 || Needs_64(duration);
    std::string body;
    Put_Times(body, v1);
    Put_U32(body, time_scale);
    Put_Duration(body, v1, duration);
    Put_U16(body, language);
    Put_U16(body, 0); // quality
    return Full_Box("mdhd", v1 ? 1 : 0, 0, body);
}

// QuickTime handler reference: component type ("mhlr" media, "dhlr" data), subtype, manufacturer, flags and
// flags mask 0, then the name as a Pascal string.
std::string Hdlr(std::string_view type, std::string_view subtype, std::string_view name) {
    std::string body;
    Put_Code(body, type);
    Put_Code(body, subtype);
    body.append(12, '\0');
    Put_Pascal(body, name);
    return Full_Box("hdlr", 0, 0, body);
}

// A data reference to the file itself: one entry with flags 1 (self-contained) and no data.
std::string Dinf(std::string_view code) {
    std::string refs;
    Put_U32(refs, 1);
    refs += Full_Box(code, 0, 1, "");
    return Box("dinf", Full_Box("dref", 0, 0, refs));
}

// Writes a version 0 edit list, where each field has 32 bits. Durations count in the movie's time
// scale and media times in the track's own. The cast keeps the bit pattern, so a media time of -1,
// which marks an empty edit, is stored as 0xFFFFFFFF.
std::string Edts(const std::vector<Edit_Entry>& edits) {
    std::string body;
    Put_U32(body, static_cast<uint32_t>(edits.size()));
    for (const auto& e : edits) {
        Put_U32(body, e.Duration);
        Put_U32(body, static_cast<uint32_t>(e.Media_Time));
        Put_U32(body, e.Rate);
    }
    return Box("edts", Full_Box("elst", 0, 0, body));
}

std::string Stsd(std::string_view entry) {
    std::string body;
    Put_U32(body, 1);
    body += entry;
    return Full_Box("stsd", 0, 0, body);
}

// Sample entry start: 6 reserved bytes and data reference index 1.
std::string Sample_Entry_Start() {
    std::string body(6, '\0');
    Put_U16(body, 1);
    return body;
}

std::string Stts(const std::vector<Stts_Entry>& entries) {
    std::string body;
    Put_U32(body, static_cast<uint32_t>(entries.size()));
    for (const auto& e : entries) {
        Put_U32(body, e.Count);
        Put_U32(body, e.Duration);
    }
    return Full_Box("stts", 0, 0, body);
}

// Sample-to-chunk: one entry per run of chunks with the same sample count, all of sample description 1.
std::string Stsc(const std::vector<uint32_t>& chunk_samples) {
    std::string entries;
    uint32_t count = 0;
    for (size_t i = 0; i < chunk_samples.size(); ++i) {
        if (i && chunk_samples[i] == chunk_samples[i - 1]) continue;
        Put_U32(entries, static_cast<uint32_t>(i + 1));
        Put_U32(entries, chunk_samples[i]);
        Put_U32(entries, 1);
        ++count;
    }
    std::string body;
    Put_U32(body, count);
    return Full_Box("stsc", 0, 0, body + entries);
}

// A zero size field tells readers that a table of sizes follows, so a list always overrides
// constant_size. With a list, count must equal its length; this is left to the caller.
std::string Stsz(uint32_t constant_size, uint32_t count, const std::vector<uint32_t>* listed) {
    std::string body;
    Put_U32(body, listed ? 0 : constant_size);
    Put_U32(body, count);
    if (listed)
        for (uint32_t size : *listed)
            Put_U32(body, size);
    return Full_Box("stsz", 0, 0, body);
}

// Takes absolute file positions. The size of the box depends on the number of offsets and on co64,
// not on the values, and Build_Dv_Movie relies on this when moov comes first.
std::string Chunk_Offsets(const std::vector<uint64_t>& offsets, bool co64) {
    std::string body;
    Put_U32(body, static_cast<uint32_t>(offsets.size()));
    for (uint64_t offset : offsets) {
        if (co64)
            Put_U64(body, offset);
        else if (Needs_64(offset))
            throw std::invalid_argument("a chunk offset past 32 bits needs co64");
        else
            Put_U32(body, static_cast<uint32_t>(offset));
    }
    return Full_Box(co64 ? "co64" : "stco", 0, 0, body);
}

// An empty edit list leaves out the edts box altogether rather than writing one with no entries.
std::string Trak(const std::string& tkhd, const std::vector<Edit_Entry>& edits, const std::string& tref,
                 const std::string& mdia, const std::string& extra) {
    return Box("trak", tkhd + (edits.empty() ? std::string() : Edts(edits)) + tref + mdia + extra);
}

// QuickTime image description (version 0): codec fields, 72 dpi, one frame per sample, a 32-byte Pascal
// compressor name, depth 24 and no color table (-1).
std::string Video_Sample_Entry(const Dv_Movie_Options& o) {
    std::string body = Sample_Entry_Start();
    Put_U16(body, 0); // version
    Put_U16(body, 0); // revision level
    // Put_Code throws on an empty string, so an unset vendor is written as four zero bytes
    // instead.
    if (o.Vendor.empty())
        Put_U32(body, 0);
    else
        Put_Code(body, o.Vendor);
    Put_U32(body, o.Temporal_Quality);
    Put_U32(body, o.Spatial_Quality);
    Put_U16(body, o.Width);
    Put_U16(body, o.Height);
    Put_U32(body, 72 << 16); // horizontal resolution
    Put_U32(body, 72 << 16); // vertical resolution
    Put_U32(body, 0);        // data size
    Put_U16(body, 1);        // frame count
    Put_Pascal(body, o.Compressor_Name, 32);
    Put_U16(body, 24);
    Put_U16(body, 0xFFFF); // color table ID
    body += o.Sample_Entry_Boxes;
    return Box(o.Sample_Entry_Code, body);
}

// QuickTime sound description (version 0): channels, sample size (16 bits unless changed), compression ID and packet
// size 0, rate 16.16.
std::string Sound_Sample_Entry(const Pcm_Audio_Track& a) {
    std::string body = Sample_Entry_Start();
    Put_U16(body, 0); // version
    Put_U16(body, 0); // revision level
    Put_U32(body, 0); // vendor
    Put_U16(body, a.Channels);
    Put_U16(body, a.Bits_Per_Sample);
    Put_U16(body, 0); // compression ID
    Put_U16(body, 0); // packet size
    // The rate sits in the upper 16 bits, so 48000 (0xBB80) is written as 0xBB800000. Only rates
    // up to 65535 can be expressed in this field.
    Put_U32(body, a.Sample_Rate << 16);
    body += a.Sample_Entry_Boxes;
    return Box(a.Sample_Entry_Code, body);
}

// QuickTime time-code description: reserved, flags, time scale, frame duration, number of frames, then reserved
// bytes to a 32-bit boundary.
std::string Timecode_Sample_Entry(const Timecode_Track& t, uint32_t time_scale, uint32_t frame_duration) {
    std::string body = Sample_Entry_Start();
    Put_U32(body, 0);
    Put_U32(body, t.Flags);
    Put_U32(body, time_scale);
    Put_U32(body, frame_duration);
    Put_U8(body, t.Number_Of_Frames);
    body.append(3, '\0');
    return Box("tmcd", body);
}

// Base media information header of a time-code track: gmin (graphics mode ditherCopy, gray opcolor), the text
// media's matrix and the time-code media information (12-point black on white, font name).
std::string Timecode_Media_Header() {
    std::string gmin;
    Put_U16(gmin, 0x40);
    for (int i = 0; i < 3; ++i)
        Put_U16(gmin, 0x8000);
    Put_U16(gmin, 0); // balance
    Put_U16(gmin, 0); // reserved
    std::string text;
    Put_Unity_Matrix(text);
    std::string tcmi;
    Put_U16(tcmi, 0);  // font
    Put_U16(tcmi, 0);  // face
    Put_U16(tcmi, 12); // size
    Put_U16(tcmi, 0);  // reserved
    for (int i = 0; i < 3; ++i)
        Put_U16(tcmi, 0); // text color
    for (int i = 0; i < 3; ++i)
        Put_U16(tcmi, 0xFFFF); // background color
    Put_Pascal(tcmi, "Lucida Grande");
    return Box("gmhd", Full_Box("gmin", 0, 0, gmin) + Box("text", text) + Box("tmcd", Full_Box("tcmi", 0, 0, tcmi)));
}

// Splits samples into full chunks with the remainder last: 25 samples at 10 per chunk give 10, 10,
// 5, and no samples give no chunks. per_chunk must not be 0, or the loop would never end;
// Build_Dv_Movie checks that before calling.
std::vector<uint32_t> Chunk_Counts(uint64_t samples, uint32_t per_chunk) {
    std::vector<uint32_t> counts;
    for (uint64_t left = samples; left; left -= counts.back())
        counts.push_back(static_cast<uint32_t>(std::min<uint64_t>(left, per_chunk)));
    return counts;
}

} // namespace

// Describes ready-made IAMF samples as an audio track for Build_Dv_Movie. Sample_Sizes and Data
// are filled together so that they agree, and Chunk_Samples is not set here, which makes
// Build_Dv_Movie put the samples in a single chunk.
Pcm_Audio_Track Iamf_Audio_Track(const std::string& config_obus, const std::vector<std::string>& samples,
                                 uint32_t frame_samples) {
    Pcm_Audio_Track track;
    track.Sample_Entry_Code = "iamf";
    track.Sample_Rate = 48000;
    track.Sample_Duration = frame_samples;
    std::string record(1, '\x01'); // configurationVersion, then configOBUs_size as LEB128
    // Writes seven bits per byte, lowest first, with the high bit set while more follow: 200
    // becomes C8 01. The test sits at the end of the body so that a size of 0 still writes one
    // byte.
    for (uint64_t size = config_obus.size();; size >>= 7) {
        const auto byte = static_cast<uint8_t>(size & 0x7F);
        record += static_cast<char>(size >> 7 ? byte | 0x80 : byte);
        if (!(size >> 7)) break;
    }
    track.Sample_Entry_Boxes = Box("iacb", record + config_obus);
    for (const std::string& sample : samples) {
        track.Sample_Sizes.push_back(static_cast<uint32_t>(sample.size()));
        track.Data += sample;
    }
    track.Handler_Name = "SoundHandler";
    return track;
}

// Packs a complete moov, its own header included, into a moov that holds only a cmov. The
// uncompressed size goes before the zlib data so that a reader knows how much room to unpack into.
std::string Compress_Moov(const std::string& moov) {
    // compressBound gives the largest size the output can have. compress then replaces it with the
    // actual size, and the resize below cuts off the unused tail.
    uLongf size = compressBound(static_cast<uLong>(moov.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(moov.data()),
                 static_cast<uLong>(moov.size())) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    packed.resize(size);
    std::string cmvd;
    Put_U32(cmvd, static_cast<uint32_t>(moov.size()));
    cmvd += packed;
    return Box("moov", Box("cmov", Box("dcom", "zlib") + Box("cmvd", cmvd)));
}

// Sets only the values named here and leaves the rest at the defaults of the options. A frame
// lasts 1001 units at 30000 per second, about 29.97 frames per second.
Dv_Movie_Options Ntsc_Dv_Movie_Options() {
    Dv_Movie_Options o;
    o.Frame_Size = 120000;
    o.Sample_Entry_Code = "dvc ";
    o.Height = 480;
    o.Compressor_Name = "DV/DVCPRO - NTSC";
    o.Media_Time_Scale = 30000;
    o.Sample_Duration = 1001;
    return o;
}

// Checks the options and settles sizes, chunks and durations first, then lays out the media bytes,
// and only then builds the moov, whose chunk tables need the final file position of those bytes.
// Contradictory options throw std::invalid_argument.
Dv_Movie Build_Dv_Movie(const std::string& dv, const Dv_Movie_Options& o) {
    // Video samples and chunks.
    std::vector<uint32_t> sizes = o.Sample_Sizes;
    if (sizes.empty()) {
        // The zero test comes first so that the remainder is not computed with a zero divisor.
        // Empty input passes and gives a movie without video samples.
        if (!o.Frame_Size || dv.size() % o.Frame_Size)
            throw std::invalid_argument("the DV bytes are not whole samples of Frame_Size");
        sizes.assign(dv.size() / o.Frame_Size, o.Frame_Size);
    } else {
        uint64_t total = 0;
        for (uint32_t size : sizes)
            total += size;
        if (total != dv.size()) throw std::invalid_argument("Sample_Sizes do not add up to the DV bytes");
    }
    if (!o.Samples_Per_Chunk) throw std::invalid_argument("Samples_Per_Chunk is 0");
    const std::vector<uint32_t> video_chunks = Chunk_Counts(sizes.size(), o.Samples_Per_Chunk);
    // A list supplied by the caller is always written out, even if its sizes are all equal, since
    // Frame_Size need not match them.
    const bool sizes_listed = o.Sample_Sizes_Listed || !o.Sample_Sizes.empty();

    // Video timing.
    std::vector<Stts_Entry> stts = o.Stts;
    // Without samples no entry is added, so the table stays empty. A table supplied in the options
    // is used as it is and is not compared with the number of samples.
    if (stts.empty() && !sizes.empty()) stts.push_back({static_cast<uint32_t>(sizes.size()), o.Sample_Duration});
    uint64_t media_duration = 0;
    for (const auto& e : stts)
        media_duration += uint64_t(e.Count) * e.Duration;
    // Track headers count in the movie's time scale, not the media's, hence the conversion. An
    // explicit Tkhd_Duration replaces the result and also feeds the default edit list and movie
    // duration.
    const uint64_t video_tkhd_duration =
        o.Tkhd_Duration.value_or(Ceil_Scale(media_duration, o.Movie_Time_Scale, o.Media_Time_Scale));
    uint64_t longest = video_tkhd_duration;

    // Audio chunks, one per video chunk unless listed.
    std::vector<uint32_t> audio_chunks;
    uint64_t audio_samples = 0, audio_tkhd_duration = 0;
    std::string audio_data;
    uint32_t audio_sample_size = 0;
    if (o.Audio) {
        const auto& a = *o.Audio;
        // The size of one sample across all channels: 16 bits and 2 channels give 4 bytes. Fewer
        // than 8 bits or no channels give 0, which the next check refuses before it divides.
        audio_sample_size = a.Bits_Per_Sample / 8u * a.Channels;
        if (!audio_sample_size || a.Bytes_Per_Video_Frame % audio_sample_size)
            throw std::invalid_argument("Bytes_Per_Video_Frame is not whole audio samples");
        // The chunk counts come from the first source that applies: the caller's list, one chunk
        // for all individually sized samples, or the audio belonging to each video chunk. In the
        // last case 10 frames of 7680 bytes at 4 bytes per sample give a chunk of 19200 samples.
        audio_chunks = a.Chunk_Samples;
        if (audio_chunks.empty() && !a.Sample_Sizes.empty())
            audio_chunks.push_back(static_cast<uint32_t>(a.Sample_Sizes.size()));
        if (audio_chunks.empty())
            for (uint32_t count : video_chunks)
                audio_chunks.push_back(count * (a.Bytes_Per_Video_Frame / audio_sample_size));
        for (uint32_t count : audio_chunks)
            audio_samples += count;
        if (!a.Sample_Sizes.empty()) {
            uint64_t total = 0;
            for (uint32_t size : a.Sample_Sizes)
                total += size;
            if (a.Sample_Sizes.size() != audio_samples || a.Data.size() != total)
                throw std::invalid_argument("the audio Sample_Sizes do not describe the chunks and the Data");
            audio_data = a.Data;
        } else if (a.Data.empty()) {
            // Without given data the audio is a counting pattern: byte i holds i modulo 256, so a
            // chunk's content follows from its position in the audio.
            audio_data.resize(audio_samples * audio_sample_size);
            for (size_t i = 0; i < audio_data.size(); ++i)
                audio_data[i] = static_cast<char>(i);
        } else if (a.Data.size() != audio_samples * audio_sample_size) {
            throw std::invalid_argument("the audio Data is not the size of the audio chunks");
        } else {
            audio_data = a.Data;
        }
        audio_tkhd_duration = Ceil_Scale(audio_samples * a.Sample_Duration, o.Movie_Time_Scale, a.Sample_Rate);
        longest = std::max(longest, audio_tkhd_duration);
    }

    // Track IDs: video 1, its copies, then audio, then time code.
    const uint32_t audio_id = 2 + o.Video_Track_Copies;
    const uint32_t timecode_id = audio_id + (o.Audio ? 1 : 0);
    const uint32_t next_track_id = timecode_id + (o.Timecode ? 1 : 0);

    // Media data: the time-code sample first, then the chunks, each offset relative to the payload start.
    std::string media;
    uint64_t timecode_at = 0;
    if (o.Timecode) {
        timecode_at = media.size();
        Put_U32(media, o.Timecode->Start_Frame);
    }
    // These positions are relative to the start of the media payload and become file positions
    // through absolute(). The cursors below are shared with the chunk lambdas and only move
    // forward.
    std::vector<uint64_t> sample_at, video_chunk_at, audio_chunk_at;
    size_t next_sample = 0, dv_at = 0, audio_at = 0;
    // Must be called once per chunk in rising order: the bytes copied are those at the shared
    // cursors, not ones computed from the chunk number.
    auto put_video_chunk = [&](size_t chunk) {
        video_chunk_at.push_back(media.size());
        for (uint32_t i = 0; i < video_chunks[chunk]; ++i) {
            sample_at.push_back(media.size());
            media.append(dv, dv_at, sizes[next_sample]);
            dv_at += sizes[next_sample++];
        }
    };
    size_t next_audio_sample = 0;
    // Has the same ordering rule as the video lambda. Samples of equal size need one
    // multiplication, while individually sized ones are added up one by one.
    auto put_audio_chunk = [&](size_t chunk) {
        audio_chunk_at.push_back(media.size());
        size_t bytes = size_t(audio_chunks[chunk]) * audio_sample_size;
        if (!o.Audio->Sample_Sizes.empty()) {
            bytes = 0;
            for (uint32_t i = 0; i < audio_chunks[chunk]; ++i)
                bytes += o.Audio->Sample_Sizes[next_audio_sample++];
        }
        media.append(audio_data, audio_at, bytes);
        audio_at += bytes;
    };
    const bool interleaved = o.Audio && o.Audio->Interleaved;
    // Interleaving alternates video 0, audio 0, video 1, audio 1, and so on. The loop runs to the
    // longer of the two lists, so leftover chunks of either kind follow at the end. Without
    // interleaving all audio chunks come after the video.
    for (size_t i = 0; i < std::max(video_chunks.size(), interleaved ? audio_chunks.size() : 0); ++i) {
        if (i < video_chunks.size()) put_video_chunk(i);
        if (interleaved && i < audio_chunks.size()) put_audio_chunk(i);
    }
    if (!interleaved)
        for (size_t i = 0; i < audio_chunks.size(); ++i)
            put_audio_chunk(i);

    // An explicit list wins, then a single edit over the whole track if edit lists are on.
    // Otherwise the list is empty and Trak writes no edts.
    const std::vector<Edit_Entry> video_edits =
        !o.Video_Edit_List.empty() ? o.Video_Edit_List
        : o.Edit_Lists             ? std::vector<Edit_Entry>{{static_cast<uint32_t>(video_tkhd_duration), 0, Unity}}
                                   : std::vector<Edit_Entry>{};
    auto whole_edit = [&](uint64_t duration) {
        return o.Edit_Lists ? std::vector<Edit_Entry>{{static_cast<uint32_t>(duration), 0, Unity}}
                            : std::vector<Edit_Entry>{};
    };
    auto absolute = [](const std::vector<uint64_t>& relative, uint64_t base) {
        std::vector<uint64_t> offsets;
        for (uint64_t at : relative)
            offsets.push_back(base + at);
        return offsets;
    };

    // The movie box for media data whose payload starts at base.
    auto make_moov = [&](uint64_t base) {
        const bool v1 = o.Version_1_Headers;
        std::string traks;

        // Video.
        {
            std::string sample_table;
            const std::string stsd = Stsd(Video_Sample_Entry(o));
            sample_table += o.Stts_Before_Stsd ? Stts(stts) + stsd : stsd + Stts(stts);
            sample_table += Stsc(video_chunks);
            sample_table += Stsz(o.Frame_Size, static_cast<uint32_t>(sizes.size()), sizes_listed ? &sizes : nullptr);
            sample_table += Chunk_Offsets(absolute(video_chunk_at, base), o.Use_Co64);
            sample_table += o.Extra_Stbl_Boxes;
            std::string vmhd(8, '\0'); // graphics mode copy, opcolor 0
            const std::string minf =
                Box("minf", Full_Box("vmhd", 0, 1, vmhd) + Hdlr("dhlr", o.Data_Reference_Code, "DataHandler") +
                                Dinf(o.Data_Reference_Code) + Box("stbl", sample_table));
            const std::string mdia =
                Box("mdia", Mdhd(v1, o.Media_Time_Scale, o.Mdhd_Duration.value_or(media_duration), o.Language) +
                                Hdlr("mhlr", "vide", o.Handler_Name) + minf);
            std::string tref;
            if (o.Timecode) {
                std::string id;
                // The tref names the time-code track by its ID, which is why the IDs are fixed
                // before any track is built.
                Put_U32(id, timecode_id);
                tref = Box("tref", Box("tmcd", id));
            }
            Track_Header header{o.Tkhd_Flags, 1, video_tkhd_duration, 0, 0, o.Width, o.Height};
            traks += Trak(Tkhd(v1, header), video_edits, tref, mdia, o.Extra_Track_Boxes);
            // The copies reuse the same mdia, chunk offsets included, so they refer to the same
            // media bytes and differ only in their track ID.
            for (uint32_t copy = 0; copy < o.Video_Track_Copies; ++copy) {
                header.Id = 2 + copy;
                traks += Trak(Tkhd(v1, header), video_edits, tref, mdia, o.Extra_Track_Boxes);
            }
        }

        // Sound.
        if (o.Audio) {
            const auto& a = *o.Audio;
            std::vector<Stts_Entry> audio_stts;
            if (audio_samples) audio_stts.push_back({static_cast<uint32_t>(audio_samples), a.Sample_Duration});
            // The time scale of this track is the sample rate, so a Sample_Duration of 1 means one
            // tick per audio frame. Stsz ignores the constant size when Sample_Sizes is given.
            const std::string sample_table = Stsd(Sound_Sample_Entry(a)) + Stts(audio_stts) + Stsc(audio_chunks) +
                                             Stsz(audio_sample_size, static_cast<uint32_t>(audio_samples),
                                                  a.Sample_Sizes.empty() ? nullptr : &a.Sample_Sizes) +
                                             Chunk_Offsets(absolute(audio_chunk_at, base), o.Use_Co64);
            std::string smhd(4, '\0'); // balance, reserved
            const std::string minf =
                Box("minf", Full_Box("smhd", 0, 0, smhd) + Hdlr("dhlr", o.Data_Reference_Code, "DataHandler") +
                                Dinf(o.Data_Reference_Code) + Box("stbl", sample_table));
            const std::string mdia = Box("mdia", Mdhd(v1, a.Sample_Rate, audio_samples * a.Sample_Duration, o.Language) +
                                                     Hdlr("mhlr", "soun", a.Handler_Name) + minf);
            Track_Header header{3, audio_id, audio_tkhd_duration, a.Alternate_Group, 0x100, 0, 0};
            traks += Trak(Tkhd(v1, header), whole_edit(audio_tkhd_duration), "", mdia, "");
        }

        // Time code: one sample spanning the video's media duration.
        if (o.Timecode) {
            const auto& t = *o.Timecode;
            const uint32_t time_scale = t.Time_Scale.value_or(o.Media_Time_Scale);
            const uint32_t frame_duration =
                t.Frame_Duration.value_or(stts.empty() ? o.Sample_Duration : stts[0].Duration);
            // The sample must last as long as the video but is counted in the time code's own
            // scale. With equal scales nothing changes: 100 frames of 1001 stay 100100.
            const uint64_t duration = Ceil_Scale(media_duration, time_scale, o.Media_Time_Scale);
            const std::string sample_table = Stsd(Timecode_Sample_Entry(t, time_scale, frame_duration)) +
                                             Stts({{1, static_cast<uint32_t>(duration)}}) + Stsc({1}) +
                                             Stsz(4, 1, nullptr) + Chunk_Offsets({base + timecode_at}, o.Use_Co64);
            const std::string minf =
                Box("minf", Timecode_Media_Header() + Hdlr("dhlr", o.Data_Reference_Code, "DataHandler") +
                                Dinf(o.Data_Reference_Code) + Box("stbl", sample_table));
            const std::string mdia =
                Box("mdia", Mdhd(v1, time_scale, duration, t.Language) + Hdlr("mhlr", "tmcd", t.Handler_Name) + minf);
            // In the movie but not enabled: players show the time code without drawing a track.
            Track_Header header{2, timecode_id, video_tkhd_duration, 0, 0, 0, 0};
            traks += Trak(Tkhd(v1, header), whole_edit(video_tkhd_duration), "", mdia, "");
        }

        const std::string moov =
            Box("moov", Mvhd(v1, o.Movie_Time_Scale, o.Mvhd_Duration.value_or(longest), next_track_id) + traks +
                            o.Extra_Moov_Boxes);
        return o.Compressed_Header ? Compress_Moov(moov) : moov;
    };

    // File: ftyp, boxes before, then mdat and moov in the order asked for.
    std::string head;
    if (o.Ftyp) {
        std::string body;
        Put_Code(body, o.Ftyp->Major_Brand);
        Put_U32(body, o.Ftyp->Minor_Version);
        for (const auto& brand : o.Ftyp->Compatible_Brands)
            Put_Code(body, brand);
        head = Box("ftyp", body);
    }
    head += o.Extra_Top_Level_Boxes_Before;
    // A "wide" box is 8 bytes of filler before mdat that allow its header to grow to the 64-bit
    // form in place. With Mdat_64 the header already has that form, so the box is left out.
    const std::string wide = o.Wide_Box && !o.Mdat_64 ? Box("wide", "") : "";
    std::string mdat_header;
    // The header is built apart from the media because its length, 16 or 8 bytes, is part of each
    // chunk offset. Either size counts the header itself.
    if (o.Mdat_64) {
        Put_U32(mdat_header, 1);
        Put_Code(mdat_header, "mdat");
        Put_U64(mdat_header, 16 + uint64_t(media.size()));
    } else {
        if (Needs_64(8 + uint64_t(media.size()))) throw std::invalid_argument("mdat needs Mdat_64");
        Put_U32(mdat_header, static_cast<uint32_t>(8 + media.size()));
        Put_Code(mdat_header, "mdat");
    }

    Dv_Movie movie;
    auto& layout = movie.Layout;
    std::string moov, slack;
    // With moov last, all that precedes the media is already known, so one call is enough. A head
    // of 32 bytes, a wide box of 8 and an mdat header of 8 put the payload at 48.
    if (!o.Moov_First) {
        layout.Mdat_Offset = head.size() + wide.size();
        moov = make_moov(layout.Mdat_Offset + mdat_header.size());
        layout.Moov_Offset = layout.Mdat_Offset + mdat_header.size() + media.size();
    } else {
        // The chunk offsets depend on the size of moov. Uncompressed, that size does not depend on the offsets'
        // values; compressed it may, so the room is grown until the moov fits, the rest of it a "free" box.
        layout.Moov_Offset = head.size();
        size_t room = make_moov(0).size();
        // Builds moov for an assumed room and accepts it if it fills that room exactly, as an
        // uncompressed one does at the first try. The number of tries is limited because a
        // compressed size may keep changing with the offsets.
        for (int tries = 0;; ++tries) {
            if (tries == 16) throw std::runtime_error("no stable room for the compressed moov");
            moov = make_moov(head.size() + room + wide.size() + mdat_header.size());
            if (moov.size() == room) break;
            // The gap must hold at least the 8-byte header of a "free" box. With room for 500 and
            // a moov of 495 the gap of 5 can't be filled, so the room becomes 503; if moov is 495
            // again, an empty free box fills it.
            if (moov.size() + 8 <= room) {
                slack = Box("free", std::string(room - moov.size() - 8, '\0'));
                break;
            }
            room = moov.size() + 8;
        }
        // Uses room and not the size of moov, because the offsets inside moov were computed for
        // the full room, slack included.
        layout.Mdat_Offset = head.size() + room + wide.size();
    }
    // This must equal the base given to the last make_moov call, so that the reported layout
    // agrees with the chunk tables in the file.
    const uint64_t base = layout.Mdat_Offset + mdat_header.size();
    layout.Sample_Offsets = absolute(sample_at, base);
    layout.Chunk_Offsets = absolute(video_chunk_at, base);
    layout.Audio_Chunk_Offsets = absolute(audio_chunk_at, base);
    if (o.Timecode) layout.Timecode_Sample_Offset = base + timecode_at;
    // Both sizes include the box headers. Moov_Size leaves out any free box after moov, so moov's
    // end and the start of what follows may differ.
    layout.Mdat_Size = mdat_header.size() + media.size();
    layout.Moov_Size = moov.size();

    auto& bytes = movie.Bytes;
    bytes.reserve(head.size() + moov.size() + slack.size() + wide.size() + layout.Mdat_Size +
                  o.Extra_Top_Level_Boxes_After.size());
    bytes += head;
    // The order here has to match the offsets computed above. Boxes placed before are part of head
    // and shift all offsets; those placed after come last and shift none.
    if (o.Moov_First) bytes += moov + slack;
    bytes += wide;
    bytes += mdat_header;
    bytes += media;
    if (!o.Moov_First) bytes += moov;
    bytes += o.Extra_Top_Level_Boxes_After;
    return movie;
}

std::string Make_Dv_Movie(const std::string& dv, const Dv_Movie_Options& options) {
    return Build_Dv_Movie(dv, options).Bytes;
}

// Builds a small MP4 with one audio track, in the order ftyp, mdat, moov. As moov comes last, the
// media position is known before the tables are made and no second pass is needed. The samples
// form a single chunk.
std::string Make_Mp4_Audio_Movie(const Mp4_Audio_Movie_Options& o) {
    std::string ftyp_body;
    Put_Code(ftyp_body, o.Major_Brand);
    Put_U32(ftyp_body, 0);
    Put_Code(ftyp_body, o.Major_Brand);
    Put_Code(ftyp_body, "isom");
    const std::string ftyp = Box("ftyp", ftyp_body);
    std::string samples;
    std::vector<uint32_t> sizes;
    for (const std::string& sample : o.Samples) {
        samples += sample;
        sizes.push_back(static_cast<uint32_t>(sample.size()));
    }
    const std::string mdat = Box("mdat", samples);
    const auto count = static_cast<uint32_t>(o.Samples.size());
    std::vector<Stts_Entry> stts = o.Stts;
    // Unlike Build_Dv_Movie, this adds the default entry even without samples, with a count of 0.
    if (stts.empty()) stts.push_back({count, o.Sample_Duration});
    uint64_t duration = 0;
    for (const Stts_Entry& e : stts)
        duration += uint64_t(e.Count) * e.Duration;

    std::string entry = Sample_Entry_Start();
    Put_U16(entry, 0); // version
    Put_U16(entry, 0); // revision level
    Put_U32(entry, 0); // vendor
    Put_U16(entry, o.Channels);
    Put_U16(entry, 16);
    Put_U16(entry, 0); // compression ID
    Put_U16(entry, 0); // packet size
    Put_U32(entry, o.Sample_Rate << 16);
    entry += o.Sample_Entry_Boxes;

    std::string stss;
    // Without a list no stss is written, which by the format means that every sample is a sync
    // sample. A list that is present but empty still writes the box, with zero entries, which
    // means that none is.
    if (o.Stss) {
        std::string body;
        Put_U32(body, static_cast<uint32_t>(o.Stss->size()));
        for (uint32_t number : *o.Stss)
            Put_U32(body, number);
        stss = Full_Box("stss", 0, 0, body);
    }
    // The chunk offset is the size of ftyp plus the 8-byte header of mdat: with two compatible
    // brands ftyp has 24 bytes, so the samples start at 32.
    const std::string stbl =
        Box("stbl", Stsd(Box(o.Sample_Entry_Code, entry)) + Stts(stts) + stss + Stsc({count}) + Stsz(0, count, &sizes) +
                        Chunk_Offsets({ftyp.size() + 8}, false) + o.Stbl_Boxes);
    std::string smhd_body;
    Put_U32(smhd_body, 0); // balance, reserved
    const std::string minf = Box("minf", Full_Box("smhd", 0, 0, smhd_body) + Dinf("url ") + stbl);
    // The length is given because a string_view made from the literal alone would stop at the
    // first zero byte and be empty, and Put_Code would throw.
    const std::string mdia = Box("mdia", Mdhd(false, o.Sample_Rate, duration, 0x55C4) +
                                             Hdlr(std::string_view("\0\0\0\0", 4), "soun", "SoundHandler") + minf);
    Track_Header header;
    // The 1000 must match the movie time scale passed to Mvhd below. A single frame of 1024
    // samples at 48000 lasts 21.33 units and is rounded up to 22. The track keeps the default ID
    // 1, so the next free ID is 2.
    header.Duration = Ceil_Scale(duration, 1000, o.Sample_Rate);
    header.Volume = 0x100;
    const std::string moov =
        Box("moov", Mvhd(false, 1000, header.Duration, 2) + Trak(Tkhd(false, header), {}, "", mdia, ""));
    return ftyp + mdat + moov;
}

} // namespace trelvox_test
