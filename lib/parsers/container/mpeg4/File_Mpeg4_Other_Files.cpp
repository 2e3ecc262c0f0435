// Top-level boxes of files that share the box syntax without being ordinary movies, and boxes that stand beside
// the movie: the JPEG 2000 file boxes (ISO/IEC 15444-1 annex I), the RED camera header, the Final Cut caption
// boxes, the segment index (ISO/IEC 14496-12 8.16.3), the QTCA package box and the content-credentials box.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/text/File_Eia608.h"

#include "Byte_Order.h"
#include "WideString.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

// The header of an ICC profile: a shorter profile is not parsed.
constexpr std::uint64_t Icc_Header_Size = 132;

// D8FEC3D6-1B0E-483C-9297-5828877EC481: the box of a C2PA manifest store.
constexpr std::array<std::uint8_t, 16> C2pa_Uuid = {0xD8, 0xFE, 0xC3, 0xD6, 0x1B, 0x0E, 0x48, 0x3C,
                                                    0x92, 0x97, 0x58, 0x28, 0x87, 0x7E, 0xC4, 0x81};

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// JPEG 2000

void File_Mpeg4::Box_jp2c() {
    // The codestream goes whole to a JPEG parser, if one could be made. The first picture also
    // accepts the file and fills its fields; a later one is still demuxed and parsed, then
    // counted.
    Label_Element("JPEG 2000 content");
    const bool sequence = Per_File_Config && Per_File_Config->File_Names.size() >= 2;
    // A picture alone in its file is an image, while one inside another parser or in a set of two
    // or more files is a frame of video. The same kind later selects the stream to import, so both
    // uses must agree.
    const StreamKind kind = Is_Sub_Parser || sequence ? StreamKind::Video : StreamKind::Image;
    std::unique_ptr<File__Analyze> jpeg = Make_Jpeg_Parser(kind);
    if (jpeg) {
        Start_Sub_Parser(jpeg.get());
        jpeg->Stream_Id_Widths[0] = 0;
    }
    if (Frame_Number == No_Value) Frame_Number = 0;
    const double rate = Per_File_Config ? Per_File_Config->Get_File_Demux_Rate() : 0;
    // With a rate of zero the timing stays as it was. Otherwise times are in nanoseconds: at 25
    // frames per second, frame 3 starts at 3000000000 / 25 = 120000000 and lasts 40000000.
    if (rate != 0) {
        const double time = static_cast<double>(Frame_Number * 1000000000ULL) / rate;
        Timing_Current.DTS = Timing_Current.PTS = static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(time, true));
        Timing_Current.Duration = static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(1000000000.0 / rate, true));
    }
    const std::uint64_t end = Get_Element_End_In_Buffer();
    // The values are unsigned, so an end at or before the read offset must give zero here instead
    // of wrapping to a huge size.
    const std::uint64_t size = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    Emit_Demux_Event(payload, size);
    if (jpeg) Feed_Sub_Parser(jpeg.get(), payload, size);
    Skip_Box_Rest("Data");

    if (Frame_Count == 0) {
        // Each "jp2c" box is one picture: the counter counts the frames of a sequence.
        Frame_Count_Counts_Frames = true;
        Accept_Parser("MPEG-4");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"JPEG 2000", true);
        Fill_Field_By_Name(StreamKind::General, 0, "Format_Profile", u"MPEG-4");
        if (jpeg) {
            Finish_Sub_Parser(jpeg.get());
            if (jpeg->Count_Streams(kind) != 0) Import_Stream(*jpeg, kind, 0, 0);
        }
        Run_Fill("MPEG-4");
        // What the first file holds besides its codestream is taken as the overhead of each file
        // in the sequence. Ten files totalling 10000 bytes, the first with 1000 bytes and a
        // 900-byte codestream, give an overhead of 100 and a stream size of 10000 - 10 * 100 =
        // 9000.
        if (sequence && Source_Size != No_Value && Count_Streams(StreamKind::Video) != 0 &&
            !Per_File_Config->File_Sizes.empty()) {
            const std::uint64_t files = Per_File_Config->File_Names.size();
            const std::uint64_t overhead = Per_File_Config->File_Sizes.front() - size;
            // This bound keeps the subtraction below from going under zero. It also rejects a
            // payload larger than the first file, whose overhead has wrapped to a huge number.
            if (overhead <= Source_Size / files)
                Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "StreamSize", Source_Size - files * overhead, 10, true);
        }
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        // Below full parse speed one picture is enough. At 1 or more, reading goes on and the
        // following pictures raise the counters.
        if (speed < 1) Request_Finish("MPEG-4");
    }
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
}

void File_Mpeg4::Box_ihdr() {
    Label_Element("Header");
    std::uint32_t height = 0, width = 0;
    std::uint8_t bits = 0;
    Read_UInt32_BE(height, "Height");
    Read_UInt32_BE(width, "Width");
    Skip_UInt16_BE("NC - Number of components");
    Read_UInt8(bits, "BPC - Bits per component");
    Skip_UInt8("C - Compression type");
    Skip_UInt8("UnkC - Colourspace Unknown");
    Skip_UInt8("IPR - Intellectual Property");
    // The header of a later picture (a sample of a track, a file of a sequence) repeats the first one's.
    if (!Is_Element_Usable() || Frame_Count != 0) return;
    // The fills below address the stream through Last_Stream_Kind and Last_Stream_Position, so
    // this call has to come first.
    Create_Jpeg2000_Stream(true);
    if (width != 0) Fill_Field_By_Name_UInt32(Last_Stream_Kind, Last_Stream_Position, "Width", width, 10, true);
    if (height != 0) Fill_Field_By_Name_UInt32(Last_Stream_Kind, Last_Stream_Position, "Height", height, 10, true);
    // The box stores the depth minus one, so 7 gives 8 bits. The value 255 says that the
    // components differ in depth, and no single depth is filled.
    if (bits != 255)
        Fill_Field_By_Name_UInt8(Last_Stream_Kind, Last_Stream_Position, "BitDepth",
                                 static_cast<std::uint8_t>(bits + 1), 10, true);
}

void File_Mpeg4::Box_jp2h_colr() {
    // Two methods are handled: a colour space given by number, which fills a name directly, and an
    // embedded ICC profile, which goes to a parser of its own. Other methods are skipped.
    Label_Element("Color");
    std::uint8_t method = 0;
    Read_UInt8(method, "METH - Specification method");
    Trace_FieldInfo_Add_Text(method == 1 ? "Enumerated colourspace" : method == 2 ? "Restricted ICC profile" : "");
    Skip_UInt8("PREC - Precedence");
    Skip_UInt8("APPROX - Colourspace approximation");
    if (method == 1) {
        std::uint32_t space = 0;
        Read_UInt32_BE(space, "EnumCS - Enumerated colourspace");
        const char16_t* name = space == 16 ? u"RGB" : space == 17 ? u"Y" : space == 18 ? u"YUV" : u"";
        Trace_FieldInfo_Add_Text(space == 16 ? "RGB" : space == 17 ? "Y" : space == 18 ? "YUV" : "");
        // No stream is created on this path, so the name goes to the stream kind used last, which
        // the image header box normally set up. A number outside 16 to 18 gives an empty name.
        if (Is_Element_Usable() && Frame_Count == 0) Fill_Field_By_Name(Last_Stream_Kind, 0, "ColorSpace", name);
        return;
    }
    if (method != 2) {
        Skip_Box_Rest("Unknown");
        return;
    }
    const std::uint64_t end = Get_Element_End_In_Buffer();
    // The test adds to the read offset instead of subtracting from the end, so a short box cannot
    // wrap. Later pictures skip the profile as well, since the first one has already described the
    // stream.
    if (end < Element_Read_Offset + Icc_Header_Size || Frame_Count != 0) {
        Skip_Box_Rest("ICC profile");
        return;
    }
    Create_Jpeg2000_Stream(false);
    // The kind is kept in a local so that making the parser, the check for its stream and the
    // import all refer to the same one.
    const StreamKind kind = Last_Stream_Kind;
    std::unique_ptr<File__Analyze> icc = Make_Icc_Parser(kind);
    if (!icc) {
        Skip_Box_Rest("ICC profile");
        return;
    }
    Start_Sub_Parser(icc.get());
    Feed_Element_Rest_To_Sub_Parser(icc.get());
    Start_And_Finish_Sub_Parser(icc.get());
    // The profile's fields are merged when the stream here is of a specific kind and the ICC
    // parser produced one of that kind; with General nothing is imported.
    if (kind != StreamKind::General && icc->Count_Streams(kind) != 0) Import_Stream(*icc, kind, 0, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// RED camera files and Final Cut captions

void File_Mpeg4::Box_RED1() {
    Label_Element("RED Header");
    // The payload is passed over before the check, so that a box found unusable returns without
    // the file being accepted as R3D.
    Skip_Box_Rest("Data");
    if (!Is_Element_Usable()) return;
    Accept_Parser("R3D");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"R3D");
    // One handler serves both header versions: the code RED1 gives version 1, and another code
    // that leads here gives version 2.
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version",
                       Current_Element_Code == Four_CC("RED1") ? u"Version 1" : u"Version 2");
    Request_Finish();
}

void File_Mpeg4::Box_cdat() {
    // The channel is worked out before the next line overwrites the element code with it. The
    // number, 1 or 2, is also the track's key, which Complete_Caption_File turns back into 608-1
    // or 608-2.
    const std::uint32_t channel = Current_Element_Code == Four_CC("cdt2") ? 2 : 1;
    Current_Element_Code = channel;
    if (!Is_Accepted()) {
        Accept_Parser("EIA-608");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Final Cut EIA-608", true);
    }
    Mpeg4_Track& track = Track(channel);
    // The parser is created with the channel's first box and kept in the track, because caption
    // decoding carries state from one byte pair to the next.
    if (track.Parsers.empty()) {
        auto eia608 = std::make_unique<File_Eia608>();
        Start_Sub_Parser(eia608.get());
        track.Parsers.push_back(std::move(eia608));
    }
    Label_Element(channel == 1 ? "EIA-608-1" : "EIA-608-2");
    const std::uint64_t end = Get_Element_End_In_Buffer();
    const std::uint64_t size = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    const std::uint8_t* payload = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    Emit_Demux_Event(payload, size);
    // CEA-608 sends one byte pair per frame (1001/30000 s): a sample that lasts longer than its pairs (an SCC line
    // held until the next one) has them at its start; a shorter one shares its duration among them.
    constexpr std::uint64_t Pair_Period = 33366667;
    std::uint64_t pair_duration = Pair_Period;
    // At least one pair is needed, or size / 2 would divide by zero. Two pairs in a sample of
    // 33366667 ns get 16683333 each; one pair in a sample of a second keeps 33366667.
    if (size > 1 && Timing_Current.Duration != No_Value)
        pair_duration = std::min(pair_duration, Timing_Current.Duration / (size / 2));
    for (const std::unique_ptr<File__Analyze>& parser : track.Parsers) {
        parser->Timing_Current.DTS = Timing_Current.DTS;
        parser->Timing_Current.Duration = pair_duration;
    }
    // The condition k + 2 <= size leaves out an odd last byte, so the parsers receive whole pairs.
    for (std::uint64_t k = 0; k + 2 <= size; k += 2)
        for (const std::unique_ptr<File__Analyze>& parser : track.Parsers)
            Feed_Sub_Parser(parser.get(), payload + k, 2);
    Skip_Box_Rest("Data");
}

void File_Mpeg4::Complete_Caption_File() {
    // Each channel parser is finished first, since its text stream may not exist until then. A
    // channel without one adds no stream to the file.
    for (auto& [id, track] : Tracks) {
        for (const std::unique_ptr<File__Analyze>& parser : track.Parsers) {
            Finish_Sub_Parser(parser.get());
            if (parser->Count_Streams(StreamKind::Text) == 0) continue;
            // The caption parser names its stream after the caption service: the channel's name comes last.
            const std::uint64_t text = Create_Stream(StreamKind::Text);
            Import_Stream(*parser, StreamKind::Text, 0, text, true);
            Fill_Field_By_Name(StreamKind::Text, text, "ID", id == 1 ? u"608-1" : u"608-2", true);
            Fill_Field_By_Name(StreamKind::Text, text, "MuxingMode", u"Final Cut", true);
            // A rating found in the captions replaces the one already in the file's fields,
            // whereas a title is taken only while the file has none. With two titled channels the
            // first in track order therefore wins.
            const vosk::WideString rating = parser->Query_Field_By_Name(StreamKind::General, 0, "LawRating");
            if (!rating.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", rating, true);
            const vosk::WideString title = parser->Query_Field_By_Name(StreamKind::General, 0, "Title");
            if (!title.empty() && Query_Field_By_Name(StreamKind::General, 0, "Title").empty())
                Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Segment index, QTCA package, content credentials

void File_Mpeg4::Box_sidx() {
    Label_Element("Segment Index");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    // The version decides the width of the two fields further down, so parsing stops here when it
    // cannot be accepted.
    if (!Read_Version_Flags(version, flags, 1)) return;
    Skip_UInt32_BE("reference_ID");
    Skip_UInt32_BE("timescale");
    // Version 1 stores the time and the offset in 64 bits, otherwise in 32. A wrong choice would
    // shift what follows by 8 bytes, including the reference count.
    if (version == 1) {
        Skip_UInt64_BE("earliest_presentation_time");
        Skip_UInt64_BE("first_offset");
    } else {
        Skip_UInt32_BE("earliest_presentation_time");
        Skip_UInt32_BE("first_offset");
    }
    Skip_UInt16_BE("reserved");
    std::uint16_t count_read = 0;
    Read_UInt16_BE(count_read, "reference_counts");
    std::uint64_t count = count_read;
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    // One reference takes 12 bytes: 1 + 31 + 32 + 1 + 3 + 28 = 96 bits. With 30 bytes left, at
    // most 2 whole references fit, whatever count the box states.
    Clamp_Count_To_Element(count, left, 12, "reference_counts");
    Begin_BitReading();
    for (std::uint64_t k = 0; k < count; ++k) {
        Push_Element_Named("reference");
        Skip_Bits_UInt8(1, "reference_type");
        Skip_Bits_UInt32(31, "referenced_size");
        Skip_Bits_UInt32(32, "subsegment_duration");
        Skip_Bits_UInt8(1, "starts_with_SAP");
        Skip_Bits_UInt8(3, "SAP_type");
        Skip_Bits_UInt32(28, "SAP_delta_time");
        Pop_Element();
    }
    End_BitReading();
}

void File_Mpeg4::Box_pckg() {
    Label_Element("QTCA");
    Skip_Box_Rest("Data");
    if (!Is_Element_Usable()) return;
    Accept_Parser("QTCA");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"MPEG-4");
    // The table lookup comes after the plain format name, so that what it knows about the QTCA
    // identifier is added to an accepted General stream.
    Apply_CodecID_Table(u"QTCA", StreamKind::General, 0, Global_Config::Container_Mpeg4);
}

void File_Mpeg4::Box_uuid() {
    // Many kinds of box share the uuid type, so one with another identifier returns at once,
    // unlabelled and with its data unread.
    if (Uuid_Current != C2pa_Uuid) return;
    Label_Element("C2PA");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Read_UInt8(version, "Version");
    Read_UInt24_BE(flags, "Flags");
    if (version != 0) {
        Skip_Box_Rest("(Unknown)");
        return;
    }
    const std::uint64_t end = Get_Element_End_In_Buffer();
    const std::uint64_t left = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    // The purpose is text ended by a zero byte. Its length is searched within the bytes left in
    // the buffer, and the zero itself is skipped separately once the purpose is known.
    const std::uint64_t length = Count_Bytes_Before_Nul(left);
    std::string purpose;
    Read_Bytes_AsString(length, purpose, "box_purpose");
    if (purpose != "manifest") {
        Skip_Box_Rest("Data");
        return;
    }
    Skip_UInt8("zero");
    // Eight bytes of offset lie between the purpose and the manifest data. They have to be passed
    // here, or the parser would start in the wrong place.
    Skip_UInt64_BE("first_auxiliary_offset");
    std::unique_ptr<File__Analyze> c2pa = Make_C2pa_Parser();
    if (!c2pa) {
        Skip_Box_Rest("Data");
        return;
    }
    Start_Sub_Parser(c2pa.get());
    // The box tree is read whole, then shown under this box.
    const bool traced = Trace_Active;
    Trace_Active = false;
    if (Get_Element_End_In_Buffer() > Element_Read_Offset) Feed_Element_Rest_To_Sub_Parser(c2pa.get());
    Trace_Active = traced;
    // The read offset is set by hand to the end of the box, so the position is the same whether or
    // not anything was fed.
    Element_Read_Offset = Get_Element_End_In_Buffer();
    c2pa->Run_Finishing();
    if (Trace_Active) Adopt_Sub_Parser_Trace(c2pa.get());
    if (c2pa->Count_Streams(StreamKind::General) != 0) Import_Stream(*c2pa, StreamKind::General, 0, 0);
    Import_All_Streams(*c2pa);
}

} // namespace orbicle
