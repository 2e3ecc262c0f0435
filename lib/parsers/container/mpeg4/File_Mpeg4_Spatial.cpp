// Boxes of a video sample entry that describe spherical and stereoscopic video (the Spherical Video V2 boxes
// "st3d", "sv3d" and the projection boxes, Apple's "vexu" eye boxes, ISO/IEC 14496-12's "must"), and the
// protection boxes of an encrypted sample entry (ISO/IEC 14496-12 8.12).
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Global_Config.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Inflated mesh boxes: the buffer starts at 64 KiB and doubles while the inflated bytes of the analysis stay within
// their bound.
constexpr std::size_t Mesh_Buffer_First = 0x10000;

struct Code_Text {
    std::uint32_t Code;
    const char* Text;
};

constexpr Code_Text Description_Names[] = {
    {Four_CC("atom"), "Classic atom structure"},
    {Four_CC("cspc"), "Native pixel format"},
    {Four_CC("fxat"), "Effect"},
    {Four_CC("priv"), "Private"},
    {Four_CC("qtat"), "QT atom structure"},
    {Four_CC("subs"), "Substitute if main codec not available"},
};

// Indexed by stereo_mode. The empty first text is a placeholder for mode 0, for which Box_st3d
// returns before it looks here.
constexpr const char* Stereo_Layouts[] = {"", "Top-Bottom (left eye first)", "Side by Side (left eye first)",
                                          "Stereo-Custom", "Side by Side (right eye first)"};

// Width in bits of an index into count values sent as a zigzag delta: ceil(log2(2 x count)), 0 for no value.
std::uint8_t Index_Width(std::uint64_t count) {
    // For 5 values the loop stops at 4 bits, the first power of two (16) not below 10. Deltas then
    // run from -4 to 4, which zigzag to 0 to 8 and fit. Counts passed in have at most 31 bits, so
    // doubling cannot overflow and the width is at most 32.
    if (count == 0) return 0;
    std::uint8_t bits = 0;
    while (bits < 64 && (std::uint64_t{1} << bits) < 2 * count)
        ++bits;
    return bits;
}

// Odd codes are negative and even codes are not: 0, 1, 2, 3, 4 decode to 0, -1, 1, -2, 2. Small
// steps in either direction thus get small codes.
std::int64_t Zigzag(std::uint64_t value) {
    return (value & 1) != 0 ? -static_cast<std::int64_t>((value + 1) / 2) : static_cast<std::int64_t>(value / 2);
}

// Inflates a raw deflate stream; false on a zlib error, a stream cut short or a buffer that would grow beyond limit.
bool Inflate_Raw(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out, std::uint64_t limit) {
    // The first buffer alone would already exceed a smaller limit. This also means that out never
    // grows past limit, since each doubling is tested before it is made.
    if (limit < Mesh_Buffer_First) return false;
    z_stream stream{};
    // Negative window bits tell zlib to expect bare deflate data with no zlib header or checksum;
    // 15 is the largest window, so any valid stream can be read.
    if (inflateInit2(&stream, -15) != Z_OK) return false;
    out.assign(Mesh_Buffer_First, 0);
    stream.next_in = const_cast<Bytef*>(data);
    // zlib counts input in a uInt, so the caller has to keep size within 32 bits. Box_mshp tests
    // this before the call.
    stream.avail_in = static_cast<uInt>(size);
    std::size_t produced = 0;
    bool ok = false;
    for (;;) {
        // Both output fields are set again on each pass because the resize may have moved the
        // buffer. Output continues right behind the bytes already produced.
        stream.next_out = out.data() + produced;
        stream.avail_out = static_cast<uInt>(out.size() - produced);
        const int result = inflate(&stream, Z_NO_FLUSH);
        produced = out.size() - stream.avail_out;
        if (result == Z_STREAM_END) {
            ok = true;
            break;
        }
        // Growing helps just when zlib is content and the output is full. Z_OK with room left
        // means that the input ran out before the end of the stream. With a limit of 200000 the
        // buffer goes from 65536 to 131072 and stops there, as 262144 would be too much.
        if (result != Z_OK || stream.avail_out != 0 || out.size() * 2 > limit) break;
        out.resize(out.size() * 2);
    }
    inflateEnd(&stream);
    // On success the vector is cut to the real length; on failure it is emptied, so no partial
    // mesh reaches the caller.
    out.resize(ok ? produced : 0);
    return ok;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Protection

void File_Mpeg4::Box_sinf_frma() {
    Label_Element("Original format box");
    std::uint32_t code = 0;
    Read_CharCode4(code, "data_format");
    if (!Is_Element_Usable()) return;
    Apply_CodecID_Table(vosk::WideString().Format_Code4(code), Last_Stream_Kind, Last_Stream_Position,
                        Global_Config::Container_Mpeg4);
}

void File_Mpeg4::Box_schm() {
    Label_Element("scheme type box");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_CharCode4("scheme_type");
    Skip_UInt32_BE("scheme_version");
    // Bit 0 of the flags announces a URI, which takes up whatever is left of the box.
    if ((flags & 1) != 0) Skip_Text_UTF8(Get_Element_End_In_Buffer() - Element_Read_Offset, "scheme_uri");
}

void File_Mpeg4::Box_schi() {
    Label_Element("scheme information box");
    Skip_Box_Rest("scheme_specific_data");
}

void File_Mpeg4::Box_imif() {
    Label_Element("IPMP Information box");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Parse_Descriptors_Rest();
}

void File_Mpeg4::Box_idfm() {
    Label_Element("Description");
    std::uint32_t code = 0;
    Read_CharCode4(code, "Description");
    const char* text = "";
    for (const Code_Text& entry : Description_Names)
        if (entry.Code == code) text = entry.Text;
    // A code that is not in the table leaves the text empty, and the raw code has already been
    // traced.
    Trace_FieldInfo_Add_Text(text);
}

// ---------------------------------------------------------------------------------------------------------------
// Stereoscopic and spherical video

void File_Mpeg4::Fill_Spatial(const char* name, const vosk::WideString& value, bool replace) {
    Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, name, value, replace);
}

void File_Mpeg4::Box_st3d() {
    Label_Element("Stereoscopic 3D Video");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint8_t mode = 0;
    Read_UInt8(mode, "stereo_mode");
    // Mode 0 is monoscopic video, so no multi-view fields are written for it.
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::Video || mode == 0) return;
    Fill_Spatial("MultiView_Count", u"2");
    // Modes beyond the table are reported as plain numbers: 2 gives "Side by Side (left eye
    // first)", 7 gives "7". The bound test has to come before the array access.
    Fill_Spatial("MultiView_Layout", mode < std::size(Stereo_Layouts)
                                         ? vosk::WideString().Decode_Utf8(Stereo_Layouts[mode])
                                         : vosk::Make_WideString_Int64u(mode));
}

void File_Mpeg4::Box_sv3d() {
    Label_Element("Spherical Video");
    if (!Is_Element_Usable()) return;
    Fill_Spatial("Spatial", u"Yes");
    Fill_Spatial("Spatial Format", u"Spherical Video 2");
}

void File_Mpeg4::Box_svhd() {
    Label_Element("Spherical Video Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_Text_ISO_8859_1(Get_Element_End_In_Buffer() - Element_Read_Offset, "metadata_source");
}

void File_Mpeg4::Box_prhd() {
    Label_Element("Projection Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    float yaw = 0, pitch = 0, roll = 0;
    // The angles are 16.16 fixed-point degrees: 0x005A0000 is 90.0.
    Read_FixedPoint32_BE(16, yaw, "pose_yaw_degrees");
    Read_FixedPoint32_BE(16, pitch, "pose_pitch_degrees");
    Read_FixedPoint32_BE(16, roll, "pose_roll_degrees");
    // Checked after all three reads, so a truncated box stores no angle at all rather than some of
    // them.
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name_Float32(Last_Stream_Kind, Last_Stream_Position, "Spatial PoseYaw", yaw, 3);
    Fill_Field_By_Name_Float32(Last_Stream_Kind, Last_Stream_Position, "Spatial PosePitch", pitch, 3);
    Fill_Field_By_Name_Float32(Last_Stream_Kind, Last_Stream_Position, "Spatial PoseRoll", roll, 3);
}

void File_Mpeg4::Box_cbmp() {
    Label_Element("Cubemap Projection");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t layout = 0, padding = 0;
    Read_UInt32_BE(layout, "layout");
    Read_UInt32_BE(padding, "padding");
    if (!Is_Element_Usable()) return;
    // Box_sv3d may already have written this field for the same stream, hence the replace
    // argument. The same holds for the other projection boxes.
    Fill_Spatial("Spatial", u"Yes", true);
    Fill_Spatial("Spatial ProjectionType", u"Cubemap");
    Fill_Spatial("Spatial Cubemap", u"Yes", true);
    Fill_Spatial("Spatial Cubemap Layout", vosk::Make_WideString_Int64u(layout));
    Fill_Spatial("Spatial Cubemap Padding", vosk::Make_WideString_Int64u(padding));
}

void File_Mpeg4::Box_equi() {
    Label_Element("Equirectangular Projection");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    static constexpr const char* Names[] = {"projection_bounds_top", "projection_bounds_bottom",
                                            "projection_bounds_left", "projection_bounds_right"};
    static constexpr const char* Fields[] = {
        "Spatial Equirectangular bounds_top", "Spatial Equirectangular bounds_bottom",
        "Spatial Equirectangular bounds_left", "Spatial Equirectangular bounds_right"};
    float bounds[4] = {};
    for (int k = 0; k < 4; ++k)
        Read_FixedPoint32_BE(0, bounds[k], Names[k]);
    if (!Is_Element_Usable()) return;
    Fill_Spatial("Spatial", u"Yes", true);
    Fill_Spatial("Spatial ProjectionType", u"Equirectangular");
    Fill_Spatial("Spatial Equirectangular", u"Yes", true);
    for (int k = 0; k < 4; ++k)
        Fill_Field_By_Name_Float32(Last_Stream_Kind, Last_Stream_Position, Fields[k], bounds[k], 3);
}

// Mesh boxes follow the encoding code either as they are or deflated. In the deflated case they
// are inflated into memory and read by a second File_Mpeg4, whose stream fields are then merged
// into the stream of this parser.
void File_Mpeg4::Box_mshp() {
    Label_Element("Mesh Projection");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt32_BE("crc");
    std::uint32_t encoding = 0;
    Read_CharCode4(encoding, "encoding_four_cc");
    if (!Is_Element_Usable()) return;
    Fill_Spatial("Spatial", u"Yes", true);
    Fill_Spatial("Spatial ProjectionType", u"Mesh");
    Fill_Spatial("Spatial Mesh", u"Yes", true);
    Fill_Spatial("Spatial Mesh Encoding", vosk::WideString().Format_Code4(encoding));
    // Uncompressed mesh boxes are left unread here, so that they can be walked as ordinary
    // children of this box.
    if (encoding == Four_CC("raw ")) return;
    if (encoding != Four_CC("dfl8")) {
        Skip_Box_Rest("(Unsupported)");
        return;
    }
    const std::uint64_t end = Get_Element_End_In_Buffer();
    const std::uint64_t size = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    std::vector<std::uint8_t> inflated;
    // The size test comes first because Inflate_Raw narrows it to 32 bits. Inflated data may hold
    // another compressed mesh box, so nesting depth is limited, and each level may use just what
    // the levels above it have left of Inflated_Bytes_Maximum.
    if (size > 0xFFFFFFFF || Cmvd_Depth >= Cmvd_Maximum_Depth ||
        !Inflate_Raw(Buffer_Data + Buffer_Cursor + Element_Read_Offset, static_cast<std::size_t>(size), inflated,
                     Inflated_Bytes_Maximum - Cmvd_Bytes_Held)) {
        // Not read as boxes: the compressed bytes are no children.
        Skip_Box_Rest("Problem during the decompression");
        return;
    }
    // Moves past the compressed bytes before the nested parse, so that they are not taken for
    // child boxes. The inflated copy is separate and has to live until Finish_Sub_Parser.
    Skip_Bytes(size, "Will be parsed");

    // The inflated boxes are the children of this box for a nested parser whose open levels repeat this one's.
    File_Mpeg4 mesh;
    Start_Sub_Parser_With_Size(&mesh, inflated.size());
    mesh.Accept_Parser();
    // The nested parser needs a stream of the same kind, since its Fill_Spatial calls write to its
    // own last stream.
    mesh.Create_Stream(Last_Stream_Kind);
    // Which box handler is chosen depends on the enclosing boxes, so their codes are copied level
    // by level and this box is added last. At Element_Depth 3, levels 1 and 2 come from the stack
    // and the third push gets Current_Element_Code.
    for (std::uint64_t level = 1; level < Element_Depth; ++level) {
        mesh.Push_Element();
        mesh.Element_Stack[mesh.Element_Depth].Code = Element_Stack[level].Code;
    }
    mesh.Push_Element();
    mesh.Element_Stack[mesh.Element_Depth].Code = Current_Element_Code;
    mesh.Cmvd_Depth = Cmvd_Depth + 1;
    // Inflate_Raw returned no more than the maximum less Cmvd_Bytes_Held, so this sum stays within
    // the maximum and the subtraction made for a deeper level cannot wrap.
    mesh.Cmvd_Bytes_Held = Cmvd_Bytes_Held + inflated.size();
    Feed_Sub_Parser(&mesh, inflated.data(), inflated.size());
    Finish_Sub_Parser(&mesh);
    if (mesh.Count_Streams(Last_Stream_Kind) != 0) Import_Stream(mesh, Last_Stream_Kind, 0, Last_Stream_Position);
}

// Each of the five components keeps its own running index into Coordinates, moved by one delta per
// vertex. An index of -1 marks a component that has left the range; Box_mesh goes by that mark and
// not by the return value.
bool File_Mpeg4::Read_Mesh_Index_Delta(Mesh_Reading& mesh, std::size_t component, const char* name) {
    static constexpr char Letters[] = {'x', 'y', 'z', 'u', 'v'};
    std::uint64_t value = 0;
    // The bits are taken before the validity test on purpose: a failed component must still
    // consume its share, or the ones after it would be read from the wrong position.
    if (mesh.Index_Bits != 0) Read_Bits_UInt64(mesh.Index_Bits, value, name);
    std::int64_t& index = mesh.Indexes[component];
    if (index < 0) return false;
    const std::int64_t delta = Zigzag(value);
    const std::int64_t next = index + delta;
    // With 4 coordinates and index 1, code 3 is a step of -2 and gives -1, which is out of range.
    // With no coordinates even index 0 fails. The component then adds no text for the rest of the
    // mesh.
    if (next < 0 || static_cast<std::uint64_t>(next) >= mesh.Coordinates.size()) {
        index = -1;
        return false;
    }
    index = next;
    mesh.Vertex_Text += Letters[component];
    // The '#' keeps trailing zeros, so a value of 1 appears as "x 1.00000 ". Each piece ends in a
    // space, which Box_mesh relies on when it cuts the last character.
    mesh.Vertex_Text += fmt::format(" {:#.6g} ", mesh.Coordinates[static_cast<std::size_t>(index)]);
    return true;
}

// Reads three tables that build on each other: coordinates, vertices as index deltas into the
// coordinates, and lists of index deltas into the vertices. The text of the vertices is built once
// and then reused by slices for each list.
void File_Mpeg4::Box_mesh() {
    Label_Element("Mesh");
    const auto bytes_left = [this] {
        const std::uint64_t end = Get_Element_End_In_Buffer();
        // Guards the unsigned subtraction: a read offset at or past the end counts as nothing
        // left.
        return end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    };
    const std::uint64_t box_size = Element_Data_Size;
    std::uint32_t coordinate_count = 0;
    Read_UInt32_BE(coordinate_count, "coordinate_count");
    // The top bit is reserved, and the count is in the lower 31. The same mask is applied to the
    // other counts of this box.
    coordinate_count &= 0x7FFFFFFF;
    // A coordinate takes 4 bytes, so a count that the rest of the box cannot hold is refused
    // before the vector grows.
    if (coordinate_count > box_size || coordinate_count > bytes_left() / 4) return;
    Mesh_Reading mesh;
    Push_Element_Named("coordinates");
    for (std::uint32_t k = 0; k < coordinate_count; ++k) {
        std::uint32_t bits = 0;
        Read_UInt32_BE(bits, "coordinate");
        float value = 0;
        // The coordinate is an IEEE 754 float sent as a big-endian word. Copying the bits keeps
        // the value, where a conversion would turn 0x3F800000 into about 1.07e9 instead of 1.0.
        std::memcpy(&value, &bits, sizeof value);
        mesh.Coordinates.push_back(value);
    }
    Pop_Element();
    std::uint32_t vertex_count = 0;
    Read_UInt32_BE(vertex_count, "vertex_count");
    vertex_count &= 0x7FFFFFFF;
    // Vertices are packed in bits, so this is a coarse bound. It matters when Index_Bits is 0, as
    // the vertex loop then consumes no input that could end it.
    if (vertex_count > box_size) return;
    mesh.Index_Bits = Index_Width(coordinate_count);
    // Holds the end of each vertex's text in Vertex_Text. Vertex 0 starts at 0 and vertex v at the
    // end of v - 1, so a vertex without text still has an entry, with equal start and end.
    std::vector<std::size_t> vertex_ends;
    static constexpr const char* Delta_Names[] = {"x_index_delta", "y_index_delta", "z_index_delta", "u_index_delta",
                                                  "v_index_delta"};
    Push_Element_Named("index_deltas");
    Begin_BitReading();
    for (std::uint32_t v = 0; v < vertex_count && Is_Element_Usable(); ++v) {
        // A vertex is read whole or not at all. After such a stop vertex_ends is shorter than
        // vertex_count, which the list loop below has to allow for.
        if (Bit_Reader.Bits_Remaining < 5U * mesh.Index_Bits) break;
        Push_Element_Named("index_delta");
        for (std::size_t c = 0; c < 5; ++c)
            Read_Mesh_Index_Delta(mesh, c, Delta_Names[c]);
        Pop_Element();
        vertex_ends.push_back(mesh.Vertex_Text.size());
    }
    Pop_Element();
    const bool usable = Is_Element_Usable();
    if (usable) {
        Fill_Spatial("Spatial", u"Yes", true);
        Fill_Spatial("Spatial Mesh", u"Yes", true);
        Fill_Spatial("Spatial Mesh Vertex_Count", vosk::Make_WideString_Int64u(vertex_count));
        if (!mesh.Vertex_Text.empty())
            Fill_Spatial("Spatial Mesh Vertex_Values",
                         vosk::WideString().Decode_Utf8(mesh.Vertex_Text.substr(0, mesh.Vertex_Text.size() - 1)));
    }
    // The packed deltas are padded to a whole byte. With 4 coordinates an index has 3 bits, so 3
    // vertices use 45 bits and 3 bits of padding follow before the next 32-bit field.
    if (Bit_Reader.Bits_Remaining % 8 != 0)
        Skip_Bits_UInt8(static_cast<std::uint8_t>(Bit_Reader.Bits_Remaining % 8), "padding");
    End_BitReading();

    std::uint32_t list_count = 0;
    Read_UInt32_BE(list_count, "vertex_list_count");
    list_count &= 0x7FFFFFFF;
    if (list_count > box_size) return;
    // These deltas index vertices, not coordinates, so the width comes from vertex_count. The
    // declared count is used, even if fewer vertices were read, because it fixes the bit layout.
    const std::uint8_t list_bits = Index_Width(vertex_count);
    Push_Element_Named("vertex_list");
    if (Is_Element_Usable()) Fill_Spatial("Spatial Mesh Vertex_List_Count", vosk::Make_WideString_Int64u(list_count));
    for (std::uint32_t l = 0; l < list_count && Is_Element_Usable(); ++l) {
        Push_Element_Named("vertex");
        Skip_UInt8("texture_id");
        std::uint8_t index_type = 0;
        Read_UInt8(index_type, "index_type");
        static constexpr const char* Index_Types[] = {"Triangles", "Triangle Strip", "Triangle Fan"};
        const std::string type_name =
            index_type < std::size(Index_Types) ? Index_Types[index_type] : std::to_string(index_type);
        Trace_FieldInfo_Add_Text(type_name.c_str());
        std::uint32_t index_count = 0;
        Read_UInt32_BE(index_count, "index_count");
        index_count &= 0x7FFFFFFF;
        if (Is_Element_Usable()) {
            Fill_Spatial("Spatial Mesh Vertex_List_IndexType", vosk::WideString().Decode_Utf8(type_name));
            Fill_Spatial("Spatial Mesh Vertex_List_IndexCount", vosk::Make_WideString_Int64u(index_count));
        }
        // Dividing the bits left by the width avoids the overflow a product could have. With 10
        // bytes left and 4-bit indexes, up to 20 fit. The Pop_Element before the break closes
        // "vertex", and the one after the loop closes "vertex_list".
        if (index_count > box_size || (list_bits != 0 && index_count > bytes_left() * 8 / list_bits)) {
            Pop_Element();
            break;
        }
        Push_Element_Named("indexes");
        Begin_BitReading();
        // Each list starts again at vertex 0. Codes 2 and 1 step by +1 and -1 and so name vertices
        // 1 and 0, giving "1 0".
        std::int64_t t = 0;
        std::string indexes, values;
        for (std::uint32_t k = 0; k < index_count; ++k) {
            std::uint64_t value = 0;
            if (list_bits != 0) Read_Bits_UInt64(list_bits, value, "index_as_delta");
            // After an index has left the range, the remaining codes are still read to keep the
            // bit position right, but they are dropped. Entries before that point are kept.
            if (t < 0) continue;
            const std::int64_t next = t + Zigzag(value);
            if (next < 0 || static_cast<std::uint64_t>(next) >= vertex_count ||
                static_cast<std::uint64_t>(next) >= vertex_ends.size()) {
                t = -1;
                continue;
            }
            t = next;
            indexes += std::to_string(t) + ' ';
            const std::size_t from = t == 0 ? 0 : vertex_ends[static_cast<std::size_t>(t) - 1];
            values += mesh.Vertex_Text.substr(from, vertex_ends[static_cast<std::size_t>(t)] - from);
        }
        // A list without any vertex text writes neither field. Text in values implies at least one
        // index in indexes, so both strings can lose their trailing space without underflow.
        if (Is_Element_Usable() && !values.empty()) {
            Fill_Spatial("Spatial Mesh Vertex_List_Indices",
                         vosk::WideString().Decode_Utf8(indexes.substr(0, indexes.size() - 1)));
            Fill_Spatial("Spatial Mesh Vertex_List_Values",
                         vosk::WideString().Decode_Utf8(values.substr(0, values.size() - 1)));
        }
        // Each list ends on a byte boundary of its own, since the next one starts with the whole
        // byte of texture_id.
        if (Bit_Reader.Bits_Remaining % 8 != 0)
            Skip_Bits_UInt8(static_cast<std::uint8_t>(Bit_Reader.Bits_Remaining % 8), "padding");
        End_BitReading();
        Pop_Element();
        Pop_Element();
    }
    Pop_Element();
}

void File_Mpeg4::Box_hero() {
    Label_Element("HeroStereoEyeDescription");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt8("hero_eye_indicator");
}

void File_Mpeg4::Box_stri() {
    Label_Element("StereoViewInformation");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Begin_BitReading();
    // The flags fill the low half of one byte, with the left eye in the lowest bit: 0x03 says that
    // both eye views are present.
    Skip_Bits_UInt8(4, "reserved");
    Skip_Bit_Flag("eye_views_reversed");
    Skip_Bit_Flag("has_additional_views");
    Skip_Bit_Flag("has_right_eye_view");
    Skip_Bit_Flag("has_left_eye_view");
    End_BitReading();
}

void File_Mpeg4::Box_must() {
    Label_Element("RequiredBoxTypes");
    // A plain run of four-character codes without a count, so the end of the box ends the list.
    // The usable test stops the loop if a code is cut short.
    while (Element_Read_Offset < Element_Data_Size && Is_Element_Usable())
        Skip_CharCode4("required_box_type");
}

} // namespace orbicle
