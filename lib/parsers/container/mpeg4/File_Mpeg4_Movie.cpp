// The movie box and the compressed movie header, the movie, media and handler headers with the edit list, the
// track header, the video and subtitle media headers and the track references (ISO/IEC 14496-12 8.2 to 8.6, 8.11;
// QuickTime File Format, "Movie atoms", "Track atoms", "Media atoms", "Compressed movie resources").
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"

#include "Byte_Order.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

namespace orbicle {

namespace {

using vosk::Four_CC;

// A compressed movie header is inflated into at most this many bytes, and only while its compressed bytes are at
// least 1/1032 of that (the best ratio deflate reaches).
constexpr std::uint64_t Cmvd_Maximum_Size = 268435456;
constexpr std::uint64_t Deflate_Best_Ratio = 1032;

// An empty text stands for a time of 0, which callers treat as no date. The wide form takes the
// full 64 bits of version 1 boxes, the other one the 32 bits of version 0.
vosk::WideString Date_1904(std::uint64_t seconds, bool wide) {
    vosk::WideString text;
    if (seconds == 0) return text;
    if (wide)
        text.Format_Date_Seconds1904_Int64(static_cast<std::int64_t>(seconds));
    else
        text.Format_Date_Seconds1904(static_cast<std::uint32_t>(seconds));
    // Keeps the first line if the formatted date contains a line break.
    const std::size_t line_end = text.find_first_of(u"\r\n");
    if (line_end != vosk::WideString::npos) text.resize(line_end);
    return text;
}

bool Contains(const vosk::WideString& text, std::u16string_view part) {
    return text.find(part) != vosk::WideString::npos;
}

// A text shorter than the part compares unequal, as substr then returns just what there is.
bool Movie_Starts_With(const vosk::WideString& text, std::u16string_view part) {
    return std::u16string_view(text).substr(0, part.size()) == part;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Movie box and compressed movie header

void File_Mpeg4::Box_moov() {
    // If nothing has accepted the file by the time the movie box is met, it is taken for QuickTime
    // here.
    if (!Is_Accepted()) {
        Accept_Parser_Traced("MPEG-4");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"QuickTime");
    }
    Label_Element("File header");
    // Moov_Offset doubles as the mark that a movie box has been seen. Box_cmvd resets it, so that
    // the movie box inside the inflated bytes is not taken for a repeat of the one around it.
    if (Second_Pass_Active || Moov_Offset != No_Value) {
        // Only the first movie box describes the file.
        Skip_Box_Rest("Data");
        Jump_When_Hashing(Source_Offset + Buffer_Cursor + Get_Element_End_In_Buffer());
        return;
    }
    // The absolute position of the box header's first byte: a payload at 32 behind an 8-byte
    // header gives 24.
    Moov_Offset = Source_Offset + Buffer_Cursor - Header_Size;
}

// Inflates the payload and parses the result as if it stood in the file here. It closes the open
// levels, swaps the buffer and position members, runs the pass, then restores them and reopens as
// many levels. Members changed by the inner pass and not saved, such as Moov_Offset, keep their
// new values.
void File_Mpeg4::Box_cmvd() {
    Label_Element("Zlib");
    std::uint32_t destination = 0;
    Read_UInt32_BE(destination, "Destination size");
    if (!Is_Element_Usable()) return;

    const std::uint64_t end = Get_Element_End_In_Buffer();
    // The bytes left in the box, or 0 if the read offset already stands at or past its end.
    const std::uint64_t compressed = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
    // The declared size is checked before memory is taken. A destination of 1000000 needs at least
    // 1000000 / 1032 = 968 compressed bytes. Nesting depth and the bytes held by the enclosing
    // levels are limited as well, so boxes within boxes cannot add up without bound. On refusal
    // the payload is skipped.
    if (destination == 0 || destination > Cmvd_Maximum_Size || destination / Deflate_Best_Ratio > compressed ||
        compressed > 0xFFFFFFFF || Cmvd_Depth >= Cmvd_Maximum_Depth ||
        destination > Inflated_Bytes_Maximum - Cmvd_Bytes_Held) {
        Skip_Bytes(compressed, "Problem during the decompression");
        return;
    }

    // Owned by this call. Buffer_Data points into it during the inner pass and must be set back
    // before the method returns.
    auto inflated = std::make_unique<std::uint8_t[]>(destination);
    // Holds the room available on entry to uncompress and the bytes produced on return. From here
    // on the produced size counts, which may be smaller than the declared one.
    uLongf inflated_size = destination;
    // zlib reports failures such as damaged data or too little room as negative values.
    if (uncompress(inflated.get(), &inflated_size, Buffer_Data + Buffer_Cursor + Element_Read_Offset,
                   static_cast<uLong>(compressed)) < 0) {
        Skip_Bytes(compressed, "Problem during the decompression");
        return;
    }
    // Moves the read offset past the compressed bytes before it is saved below, so the outer parse
    // resumes behind them.
    Skip_Bytes(compressed, "Will be parsed");

    // The levels open around this box, and where the innermost (this box) ends from its payload's start.
    const std::uint64_t payload_start = Source_Offset + Buffer_Cursor;
    // Depth and distance must be taken before the loop below, which closes the levels they
    // describe. Closing them lets the inner pass begin at depth 0, as for top-level boxes.
    const std::uint64_t levels = Element_Depth;
    const std::uint64_t innermost_distance = Element_Stack[Element_Depth].End_Offset - payload_start;
    while (Element_Depth > 0)
        Pop_Element();

    // The inflated bytes are read as top-level boxes standing in the place of this box's payload.
    const std::uint8_t* saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    // Ownership of the held bytes is moved out, not copied, so the inner pass cannot touch them.
    // The move back after the pass returns the same block.
    std::unique_ptr<std::uint8_t[]> saved_bytes = std::move(Saved_Bytes);
    const std::uint64_t saved_bytes_size = Saved_Bytes_Size;
    const std::uint64_t saved_bytes_capacity = Saved_Bytes_Capacity;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_offset = Source_Offset;
    const std::uint64_t saved_size = Source_Size;
    const std::uint64_t saved_read = Element_Read_Offset;
    const std::uint64_t saved_data_size = Element_Data_Size;
    const std::uint64_t saved_header = Header_Size;
    const std::uint64_t saved_consumed = Bytes_Consumed_Total;
    const std::uint64_t saved_top_end = Element_Stack[0].End_Offset;

    // The inner pass starts with no bytes held over, matching the pointer that was just moved out.
    Saved_Bytes_Size = Saved_Bytes_Capacity = 0;
    // Inflated byte 0 takes the file position of this box's payload, so positions reported by the
    // inner pass count on from there.
    Source_Offset = payload_start;
    // Inflated data may reach beyond the end of the real file. With a payload at 5000, 20000
    // inflated bytes and a file of 12000, the size is raised to 25000 for the pass. An unknown
    // size is replaced in the same way.
    if (Source_Size == No_Value || Source_Size < payload_start + inflated_size)
        Source_Size = payload_start + inflated_size;
    Element_Stack[0].End_Offset = Source_Size;
    // The movie box around this one has set the offset already. Without the reset, Box_moov would
    // skip the inflated movie box as a second one.
    Moov_Offset = No_Value;
    Buffer_Data = inflated.get();
    Buffer_Length = inflated_size;
    Buffer_Cursor = 0;
    // Raised only around the inner pass, so a compressed header nested in the inflated bytes is
    // checked against the depth and bytes in use at that moment.
    ++Cmvd_Depth;
    Cmvd_Bytes_Held += destination;
    // The body is empty because the condition does the work; the loop ends when a pass returns
    // false.
    while (Run_Pass_Over_Buffer()) {
    }
    --Cmvd_Depth;
    Cmvd_Bytes_Held -= destination;

    // The outer buffer comes back while the inflated block is still alive, so Buffer_Data does not
    // outlast the memory it points to.
    Buffer_Data = saved_data;
    Buffer_Length = saved_length;
    Saved_Bytes = std::move(saved_bytes);
    Saved_Bytes_Size = saved_bytes_size;
    Saved_Bytes_Capacity = saved_bytes_capacity;
    Buffer_Cursor = saved_cursor;
    Source_Offset = saved_offset;
    Source_Size = saved_size;
    Bytes_Consumed_Total = saved_consumed;
    // A jump asked for by the inner pass would refer to positions in the inflated data, so it is
    // dropped rather than applied to the file.
    Goto_Offset = No_Value;
    Payload_Has_Children = false;

    // The levels left open by the inner parse are closed; as many as were open before are opened again, each
    // ending where this box ends, so that they close there as the movie box and its children would have.
    while (Element_Depth > 0)
        Pop_Element();
    Element_Stack[0].End_Offset = saved_top_end;
    // Each round opens two levels and closes one, a net gain of one, so three levels open before
    // are three again afterwards. The distance was measured from the payload's start, hence the
    // read offset of 0.
    for (std::uint64_t level = 0; level < levels; ++level) {
        Push_Element_Named("...Continued");
        Push_Element_Named("...Continued");
        Element_Read_Offset = 0;
        Set_Header_Size(innermost_distance);
        Pop_Element();
    }
    // Restored after the loop above, which sets the read offset to 0 in each round.
    Element_Read_Offset = saved_read;
    Element_Data_Size = saved_data_size;
    Header_Size = saved_header;

    Fill_Field_By_Name(StreamKind::General, 0, "Format_Settings", u"Compressed header");
}

// ---------------------------------------------------------------------------------------------------------------
// Movie header, edit list, handler reference, media header

void File_Mpeg4::Box_mvhd() {
    Label_Element("Movie header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint64_t creation = 0, modification = 0, duration = 0;
    std::uint32_t time_scale = 0;
    // Version 0 stores the times and the duration in 32 bits, 16 bytes with the time scale;
    // version 1 stores them in 64 bits, 28 bytes in all. The time scale has 32 bits in both.
    if (version == 0) {
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Creation time");
        creation = value;
        Read_UInt32_BE(value, "Modification time");
        modification = value;
        Read_UInt32_BE(time_scale, "Time scale");
        Read_UInt32_BE(value, "Duration");
        duration = value;
    } else {
        Read_UInt64_BE(creation, "Creation time");
        Read_UInt64_BE(modification, "Modification time");
        Read_UInt32_BE(time_scale, "Time scale");
        Read_UInt64_BE(duration, "Duration");
    }
    // Kept for Box_tkhd and Box_mdhd, whose track durations count in this scale. It can be 0, so
    // its users test it before dividing.
    Movie_Time_Scale = time_scale;
    // A duration of 9000 at time scale 600 gives 15000 ms.
    if (time_scale != 0) Trace_FieldInfo_Add_UInt64(duration * 1000 / time_scale, " ms");
    Skip_FixedPoint32_BE(16, "Preferred rate");
    Skip_UInt16_BE("Preferred volume");
    Skip_Bytes(10, "Reserved");
    Push_Element_Named("Matrix structure");
    Skip_FixedPoint32_BE(16, "a (width scale)");
    Skip_FixedPoint32_BE(16, "b (width rotate)");
    Skip_FixedPoint32_BE(2, "u (width angle)");
    Skip_FixedPoint32_BE(16, "c (height rotate)");
    Skip_FixedPoint32_BE(16, "d (height scale)");
    Skip_FixedPoint32_BE(2, "v (height angle)");
    Skip_FixedPoint32_BE(16, "x (position left)");
    Skip_FixedPoint32_BE(16, "y (position top)");
    Skip_FixedPoint32_BE(2, "w (divider)");
    Pop_Element();
    for (const char* name : {"Preview time", "Preview duration", "Poster time", "Selection time", "Selection duration",
                             "Current time", "Next track ID"})
        Skip_UInt32_BE(name);

    // The fields are filled after the whole header has been read, so a box that ends too early
    // leaves no dates behind.
    if (!Is_Element_Usable()) return;
    const vosk::WideString encoded = Date_1904(creation, version == 1);
    if (!encoded.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", encoded);
    const vosk::WideString tagged = Date_1904(modification, version == 1);
    if (!tagged.empty()) Fill_Field_By_Name(StreamKind::General, 0, "Tagged_Date", tagged);
}

// Appends the edits to the current track. Version 0 entries take 12 bytes, version 1 entries 20.
void File_Mpeg4::Box_elst() {
    Label_Element("Edit List");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint32_t count32 = 0;
    Read_UInt32_BE(count32, "Number of entries");
    // The count comes from the file, so it is limited by the bytes left. The inner std::min keeps
    // that difference at 0 when the read offset is past the end.
    std::uint64_t count = count32;
    Clamp_Count_To_Element(count, Element_Data_Size - std::min(Element_Data_Size, Element_Read_Offset), 8,
                           "entry_count");
    Mpeg4_Track& track = Track(Track_ID_Current);
    for (std::uint64_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("Entry");
        Mpeg4_Edit edit;
        if (version == 0) {
            std::uint32_t duration = 0, time = 0;
            Read_UInt32_BE(duration, "Track duration");
            Read_UInt32_BE(time, "Media time");
            // Widened without sign extension: 0xFFFFFFFF in version 0 becomes 4294967295, not 64
            // set bits.
            edit.Segment_Duration = duration;
            edit.Media_Time = time;
        } else {
            Read_UInt64_BE(edit.Segment_Duration, "Track duration");
            Read_UInt64_BE(edit.Media_Time, "Media time");
        }
        Read_UInt32_BE(edit.Media_Rate, "Media rate");
        Pop_Element();
        // An entry cut off by the end of the box is dropped, and the loop stops after it.
        if (Is_Element_Usable()) track.Edit_List.push_back(edit);
    }
    // Takes the front of the whole list, so with several edit list boxes in a track the first
    // entry of the first one stays in force.
    if (count != 0 && !track.Edit_List.empty()) track.First_Edit_Media_Time = track.Edit_List.front().Media_Time;
}

// Reads the handler and its name, makes or keeps a stream that suits the component subtype, and
// ties the current track to it. A media header read earlier, as in Box_vmhd, may have made the
// stream already.
void File_Mpeg4::Box_mdia_hdlr() {
    Label_Element("Handler Reference");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    std::uint32_t type = 0, subtype = 0, manufacturer = 0;
    Read_CharCode4(type, "Component type");
    Read_CharCode4(subtype, "Component subtype");
    Read_CharCode4(manufacturer, "Component manufacturer");
    Skip_UInt32_BE("Component flags");
    Skip_UInt32_BE("Component flags mask");

    // The name: a Pascal string in QuickTime, a C string in ISO files, sometimes neither.
    vosk::WideString name;
    const std::uint64_t o = Element_Read_Offset;
    const std::uint64_t e = Element_Data_Size;
    if (Is_Element_Usable() && o < e) {
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        // Stays 0 when fewer than four bytes are left.
        std::uint32_t next4 = 0;
        if (e - o >= 4)
            next4 = static_cast<std::uint32_t>(bytes[o]) << 24 | bytes[o + 1] << 16 | bytes[o + 2] << 8 | bytes[o + 3];
        // Four bytes that repeat the subtype, at the end of the box or followed by a zero, are no
        // title, so they are skipped and the name stays empty.
        if ((e - o == 4 || (e - o > 4 && bytes[o + 4] == 0)) && next4 == subtype) {
            Skip_Bytes(4, "Component name");
        } else {
            // Ends at the first zero byte, or at the end of the box when there is none.
            std::uint64_t z = o;
            while (z < e && bytes[z] != 0)
                ++z;
            // The first byte is tried as a Pascal length. It is taken as one if it is a control
            // code, or if the text it implies ends at the box end, at the first zero or one byte
            // before it. With o = 32 and e = 45, a first byte of 12 fits as 32 + 12 + 1 = 45. A
            // "V" (86) that fits none of these starts a C string.
            std::uint64_t c = bytes[o];
            if (c < 32 || o + c + 1 == e || o + c + 1 == z || (z + 1 < e && o + c + 2 == z)) {
                // Here the length counted its own byte: a length of 12 with 12 bytes left has 11
                // bytes of text. It cannot be 0 at this point, because o is less than e.
                if (o + c == e) --c;
                Skip_UInt8(Is_QuickTime_Brand() ? "Component name size" : "Component name size (not in specs)");
                // A length that reaches past the box is not used for reading; the rest is skipped
                // and the name stays empty.
                if (o + 1 + c > e)
                    Skip_Box_Rest("Component name decoding issue, skiping");
                else
                    Read_Text_MacRoman(c, name, "Component name");
            } else {
                Read_Text_UTF8(z - o, name, "Component name");
                // The end mark is consumed only if it is there, as the text may run to the end of
                // the box.
                if (z < e) Skip_UInt8("Zero");
            }
        }
    }
    // Names that only say what a handler is are no titles.
    if (Contains(name, u"Handler") || Contains(name, u" handler") || Movie_Starts_With(name, u"Gestionnaire ") ||
        Movie_Starts_With(name, u"Module ") || Movie_Starts_With(name, u"Gestor ") ||
        Movie_Starts_With(name, u"Procedura "))
        name.clear();
    if (!Is_Element_Usable()) return;

    // Runs before the switch, so the title goes to the stream that is current on entry, not to one
    // created below. A title already present for the whole file suppresses it.
    if (!name.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Title", name);

    Mpeg4_Track& track = Track(Track_ID_Current);
    // Creates a stream unless the current one already has the given kind, so a media header and a
    // handler do not make two streams for one track.
    const auto create_unless = [this](StreamKind unless, StreamKind kind) {
        if (Last_Stream_Kind != unless) Create_Stream(kind);
    };
    const auto fill = [this](const char* field, const char16_t* value) {
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, field, value);
    };
    switch (subtype) {
    case Four_CC("vide"):
        create_unless(StreamKind::Video, StreamKind::Video);
        break;
    case Four_CC("soun"):
        create_unless(StreamKind::Audio, StreamKind::Audio);
        break;
    case Four_CC("text"):
    case Four_CC("sbtl"):
        if (Last_Stream_Kind != StreamKind::Text) {
            // A text track that another track names as its chapters becomes a menu instead of
            // subtitles. Box_chap sets the flag, so it must have been read before this handler to
            // have an effect.
            Create_Stream(track.Is_Chapter_Track ? StreamKind::Menu : StreamKind::Text);
            if (subtype == Four_CC("sbtl") && Last_Stream_Kind == StreamKind::Text) fill("MuxingMode", u"sbtl");
        }
        break;
    case Four_CC("subp"):
    case Four_CC("subt"):
    case Four_CC("clcp"):
        create_unless(StreamKind::Text, StreamKind::Text);
        break;
    case Four_CC("tmcd"):
        if (Last_Stream_Kind != StreamKind::Text) {
            Create_Stream(StreamKind::Other);
            fill("Type", u"Time code");
            fill("Format", u"QuickTime TC");
        }
        break;
    case Four_CC("twen"):
        if (Last_Stream_Kind != StreamKind::Text) {
            Create_Stream(StreamKind::Other);
            fill("Type", u"Tween");
        }
        break;
    case Four_CC("data"):
        if (Last_Stream_Kind != StreamKind::Other) {
            Create_Stream(StreamKind::Other);
            fill("Type", u"Data");
        }
        break;
    case Four_CC("odsm"):
    case Four_CC("ocsm"):
    case Four_CC("sdsm"):
        create_unless(StreamKind::Other, StreamKind::Other);
        // Unlike the cases above, the type is filled even when the stream existed already.
        fill("Type", subtype == Four_CC("odsm")   ? u"Object description"
                     : subtype == Four_CC("ocsm") ? u"Object content information"
                                                  : u"Scene description");
        break;
    case Four_CC("hint"):
        // A hint track gets a stream only if there is none at all, so that one made by other boxes
        // is left alone.
        if (Last_Stream_Kind == StreamKind::None) {
            Create_Stream(StreamKind::Other);
            fill("Type", u"Hint");
            track.Stream_Kind = Last_Stream_Kind;
            track.Stream_Pos = Last_Stream_Position;
        }
        break;
    case Four_CC("MPEG"):
        // This handler does not tell the kind of stream, so none is made and the media data is
        // asked for instead.
        Media_Data_Wanted = true;
        break;
    // Handled by doing nothing, which keeps it out of the default case and so out of the track's
    // handler fields.
    case Four_CC("alis"):
        break;
    default:
        // The first unlisted handler of a track is kept; later ones do not overwrite it.
        if (track.Hdlr_Subtype == 0) {
            track.Hdlr_Type = type;
            track.Hdlr_Subtype = subtype;
            track.Hdlr_Manufacturer = manufacturer;
        }
        break;
    }
    // The track points to whatever stream is current now, whether it was created above or earlier.
    if (Last_Stream_Kind != StreamKind::None) {
        track.Stream_Kind = Last_Stream_Kind;
        track.Stream_Pos = Last_Stream_Position;
    }
    if (manufacturer != 0) {
        // 0 means no manufacturer seen yet, a code means that all seen so far agree, and
        // 0xFFFFFFFF means that at least two differ. Once mixed, it stays so.
        if (Handler_Manufacturer == 0)
            Handler_Manufacturer = manufacturer;
        else if (Handler_Manufacturer != manufacturer)
            Handler_Manufacturer = 0xFFFFFFFF;
    }
}

// Stores the track's media duration and time scale and fills the language. It also corrects a
// track duration given in the wrong scale, which needs Box_mvhd and Box_tkhd to have been read
// before it.
void File_Mpeg4::Box_mdhd() {
    Label_Element("Media Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    std::uint64_t duration = 0;
    std::uint32_t time_scale = 0;
    if (version == 0) {
        std::uint32_t value = 0;
        Skip_UInt32_BE("Creation time");
        Skip_UInt32_BE("Modification time");
        Read_UInt32_BE(time_scale, "Time scale");
        Read_UInt32_BE(value, "Duration");
        duration = value;
    } else {
        Skip_UInt64_BE("Creation time");
        Skip_UInt64_BE("Modification time");
        Read_UInt32_BE(time_scale, "Time scale");
        Read_UInt64_BE(duration, "Duration");
    }
    if (time_scale != 0) Trace_FieldInfo_Add_UInt64(duration * 1000 / time_scale, " ms");
    std::uint16_t language = 0;
    Read_UInt16_BE(language, "Language");
    Trace_FieldInfo_Add_WideString(Language_Code_Text(language));
    Skip_UInt16_BE("Quality");
    if (!Is_Element_Usable()) return;

    // A language filled earlier is kept, not replaced or added to.
    if (Query_Field_By_Name_Ref(Last_Stream_Kind, Last_Stream_Position, "Language").empty())
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Language", Language_Code_Text(language));
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Media_Duration = duration;
    track.Media_Time_Scale = time_scale;

    // A track header whose duration was written in the media time scale instead of the movie's.
    const double tkhd = static_cast<double>(track.Tkhd_Duration);
    const double media = static_cast<double>(duration);
    // The durations count as equal when they differ by no more than about 2 percent. A
    // Tkhd_Duration of 0 means unknown and rules the correction out, and with equal time scales
    // there is nothing to convert.
    if (track.Tkhd_Duration != 0 && tkhd * 1.01 >= media * 0.99 && tkhd * 0.99 <= media * 1.01 && time_scale != 0 &&
        Movie_Time_Scale != 0 && time_scale != Movie_Time_Scale) {
        // With a media scale of 48000, a movie scale of 600 and 480000 in the track header, the
        // divisor is 80 and the duration becomes 6000, which is 10000 ms.
        track.Tkhd_Duration = static_cast<std::uint64_t>(
            std::llround(tkhd / (static_cast<double>(time_scale) / static_cast<double>(Movie_Time_Scale))));
        Clear_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "Duration_Source");
        Fill_Field_By_Name_UInt64(Last_Stream_Kind, Last_Stream_Position, "Duration",
                                  static_cast<std::uint64_t>(
                                      std::llround(static_cast<double>(track.Tkhd_Duration) * 1000 / Movie_Time_Scale)),
                                  10, true);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Track header, media headers, track references

void File_Mpeg4::Box_tkhd() {
    Label_Element("Track Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 1)) return;
    // 0xFFFFFFFF stands for a track whose header has not been read yet. Any other value means that
    // this is a second header, which must not renumber the track.
    if (Track_ID_Current != 0xFFFFFFFF) {
        Skip_Box_Rest("(Not parsed)");
        Trace_ElementInfo_Add_Text("(Duplicate, skipping)");
        return;
    }
    Skip_Flag_Bit(flags, 0, "Track Enabled");
    Skip_Flag_Bit(flags, 1, "Track in Movie");
    Skip_Flag_Bit(flags, 2, "Track in Preview");
    Skip_Flag_Bit(flags, 3, "Track in Poster");

    std::uint64_t creation = 0, modification = 0, duration = 0;
    std::uint32_t id = 0;
    if (version == 1) {
        Read_UInt64_BE(creation, "Creation time");
        Read_UInt64_BE(modification, "Modification time");
    } else {
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Creation time");
        creation = value;
        Read_UInt32_BE(value, "Modification time");
        modification = value;
    }
    const vosk::WideString creation_text = Date_1904(creation, version == 1);
    const vosk::WideString modification_text = Date_1904(modification, version == 1);
    Read_UInt32_BE(id, "Track ID");
    Track_ID_Current = id;
    Trace_ElementInfo_Add_UInt32(id);
    Skip_UInt32_BE("Reserved");
    // The mark for an unknown duration is as wide as the field, so version 0 narrows it to 32 bits
    // below.
    std::uint64_t all_ones = 0xFFFFFFFFFFFFFFFF;
    if (version == 1) {
        Read_UInt64_BE(duration, "Duration");
    } else {
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Duration");
        duration = value;
        all_ones = 0xFFFFFFFF;
    }
    // All ones: the writer could not tell; 0 (outside fragments, where the fragments give it): no writer's value
    // either, a track of frames does not last 0 ms.
    const bool duration_known = Movie_Time_Scale != 0 && duration != all_ones && duration != 0;
    if (duration_known) Trace_FieldInfo_Add_UInt64(duration * 1000 / Movie_Time_Scale, " ms");
    Skip_UInt32_BE("Reserved");
    Skip_UInt32_BE("Reserved");
    Skip_UInt16_BE("Layer");
    std::uint16_t alternate = 0;
    Read_UInt16_BE(alternate, "Alternate group");
    std::uint16_t volume = 0;
    Read_UInt16_BE(volume, "Volume");
    // The volume has 8 fractional bits: 0x0100 is shown as 1.
    Trace_FieldInfo_Add_Float32(static_cast<float>(volume) / 256);
    Skip_UInt16_BE("Reserved");
    // The scales a and d give the aspect ratio, a and b the rotation. The remaining matrix entries
    // all go through the one throwaway variable.
    float a = 0, b = 0, d = 0, other = 0;
    Push_Element_Named("Matrix structure");
    Read_FixedPoint32_BE(16, a, "a (width scale)");
    Read_FixedPoint32_BE(16, b, "b (width rotate)");
    Read_FixedPoint32_BE(2, other, "u (width angle)");
    Read_FixedPoint32_BE(16, other, "c (height rotate)");
    Read_FixedPoint32_BE(16, d, "d (height scale)");
    Read_FixedPoint32_BE(2, other, "v (height angle)");
    Read_FixedPoint32_BE(16, other, "x (position left)");
    Read_FixedPoint32_BE(16, other, "y (position top)");
    Read_FixedPoint32_BE(2, other, "w (divider)");
    Pop_Element();
    Read_FixedPoint32_BE(16, Tkhd_Width, "Track width");
    Read_FixedPoint32_BE(16, Tkhd_Height, "Track height");
    if (!Is_Element_Usable()) return;

    // Two track headers with one ID: the later track is numbered from 2^31 on.
    if (const auto found = Tracks.find(Track_ID_Current); found != Tracks.end() && found->second.Tkhd_Seen) {
        // Takes the first free number: a second track with ID 1 becomes 2147483648 if that is
        // unused. The search stops at 0xFFFFFFFF, which is reserved for a track without a header.
        std::uint32_t fresh = 0x80000000;
        while (fresh != 0xFFFFFFFF && Tracks.count(fresh))
            ++fresh;
        Track_ID_Current = fresh;
    }
    // The number written in the file is kept beside the key, as the two differ for a renumbered
    // track.
    Track(Track_ID_Current).Track_ID_In_File = id;
    // A record may exist before its header, for instance through a reference from another track.
    // The mark sets such a record apart from a true duplicate, so the track takes it over instead
    // of being renumbered.
    Track(Track_ID_Current).Tkhd_Seen = true;

    // A record filled by boxes read before the header goes with this track.
    if (const auto early = Tracks.find(0xFFFFFFFF); early != Tracks.end() && Track_ID_Current != 0xFFFFFFFF) {
        // Compared before the erase, which invalidates the iterator.
        const bool was_current = Track_Current == early;
        Mpeg4_Track adopted = std::move(early->second);
        adopted.Track_ID_In_File = id;
        adopted.Tkhd_Seen = true;
        Tracks.erase(early);
        // The adopted record replaces the one marked just above, which is why its file ID and
        // header mark were set again.
        Tracks[Track_ID_Current] = std::move(adopted);
        // Track_Current pointed to the erased entry, so it must follow the record to its new
        // place.
        if (was_current) Track_Current = Tracks.find(Track_ID_Current);
    }
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Enabled = (flags & 1) != 0;
    if (alternate != 0) Fill_Field_By_Name_UInt16(Last_Stream_Kind, Last_Stream_Position, "AlternateGroup", alternate);
    if (duration_known)
        Fill_Field_By_Name_UInt64(Last_Stream_Kind, Last_Stream_Position, "Duration",
                                  static_cast<std::uint64_t>(vosk::Round_Float64_To_Int64(
                                      static_cast<double>(duration) * 1000 / Movie_Time_Scale, true)));
    // Moves the time zone to the end: a text that starts with "UTC " loses that prefix, and " UTC"
    // is appended in either case. An empty text fills nothing.
    const auto date_field = [this](const vosk::WideString& text, const char* field) {
        if (text.empty()) return;
        vosk::WideString value = text;
        if (value.starts_with(u"UTC ")) value.erase(0, 4);
        value += u" UTC";
        Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, field, value);
    };
    date_field(creation_text, "Encoded_Date");
    date_field(modification_text, "Tagged_Date");
    // The key in use goes out as the ID, so a renumbered track shows its new number here.
    Fill_Field_By_Name_UInt32(Last_Stream_Kind, Last_Stream_Position, "ID", Track_ID_Current, 10, true);
    // 0 marks an unknown duration, the value that Box_mdhd tests before it compares the scales.
    track.Tkhd_Duration = duration_known ? duration : 0;
    // Scales of 1 with 1920 x 1080 give about 1.78. A height or d of 0, as with a quarter turn,
    // would divide by zero, so the ratio then keeps its earlier value.
    if (d * Tkhd_Height != 0) Tkhd_Display_Aspect_Ratio = a * Tkhd_Width / (d * Tkhd_Height);
    // 3.14159 as written by the files' makers, not the exact value of pi: rotations compare with theirs.
    Tkhd_Rotation = static_cast<float>(std::atan2(static_cast<double>(b), static_cast<double>(a)) * 180 / 3.14159);
    // Brings the angle into the range from 0 up to 360: a = 0 with b = -1 gives about -90 and
    // becomes about 270.
    if (Tkhd_Rotation < 0) Tkhd_Rotation += 360;
}

// This box belongs to video tracks alone, so it settles the stream kind whether or not a handler
// did before. The track is tied to the stream before the version is read and stays so even if that
// read fails.
void File_Mpeg4::Box_vmhd() {
    if (Last_Stream_Kind != StreamKind::Video) Create_Stream(StreamKind::Video);
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Stream_Kind = StreamKind::Video;
    track.Stream_Pos = Last_Stream_Position;
    Label_Element("Video Media Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    if (!Read_Version_Flags(version, flags, 0)) return;
    Skip_UInt16_BE("Graphic mode");
    Skip_UInt16_BE("Graphic mode color R");
    Skip_UInt16_BE("Graphic mode color G");
    Skip_UInt16_BE("Graphic mode color B");
}

// As for the video header, the box's presence is what counts: it makes the track a text track, and
// nothing after the version and flags is read.
void File_Mpeg4::Box_sthd() {
    if (Last_Stream_Kind != StreamKind::Text) Create_Stream(StreamKind::Text);
    Mpeg4_Track& track = Track(Track_ID_Current);
    track.Stream_Kind = StreamKind::Text;
    track.Stream_Pos = Last_Stream_Position;
    Label_Element("Subtitle Media Header");
    std::uint8_t version = 0;
    std::uint32_t flags = 0;
    Read_Version_Flags(version, flags, 0);
}

// Reads track IDs up to the end of the box and records each at both ends, the lists being chosen
// by the member pointers. If track 2 names track 5, the "to" list of 2 gets 5 and the "from" list
// of 5 gets 2. The referred track may come later in the file.
void File_Mpeg4::Read_Track_References(const char* label, std::vector<std::uint32_t> Mpeg4_Track::*to,
                                       std::vector<std::uint32_t> Mpeg4_Track::*from) {
    Label_Element(label);
    while (Element_Read_Offset < Element_Data_Size) {
        std::uint32_t referred = 0;
        Read_UInt32_BE(referred, "track-ID");
        // Leftover bytes too few for an ID end the loop, and no entry is made from them.
        if (!Is_Element_Usable()) break;
        (Track(Track_ID_Current).*to).push_back(referred);
        (Track(referred).*from).push_back(Track_ID_Current);
    }
}

void File_Mpeg4::Box_cdsc() {
    Read_Track_References("Content Describes", &Mpeg4_Track::Ref_Cdsc_To, &Mpeg4_Track::Ref_Cdsc_From);
}

void File_Mpeg4::Box_clcp() {
    Read_Track_References("Closed Caption Track", &Mpeg4_Track::Ref_Clcp_To, &Mpeg4_Track::Ref_Clcp_From);
}

void File_Mpeg4::Box_fall() {
    Read_Track_References("Audio Track Reference", &Mpeg4_Track::Ref_Fall_To, &Mpeg4_Track::Ref_Fall_From);
}

void File_Mpeg4::Box_folw() {
    Read_Track_References("Default Track", &Mpeg4_Track::Ref_Folw_To, &Mpeg4_Track::Ref_Folw_From);
}

void File_Mpeg4::Box_forc() {
    Read_Track_References("Forced Subtitle Track", &Mpeg4_Track::Ref_Forc_To, &Mpeg4_Track::Ref_Forc_From);
}

// Has a loop of its own because it must also mark the referred track, which the shared reader does
// not do.
void File_Mpeg4::Box_chap() {
    Label_Element("Chapters List");
    while (Element_Read_Offset < Element_Data_Size) {
        std::uint32_t referred = 0;
        Read_UInt32_BE(referred, "track-ID");
        if (!Is_Element_Usable()) break;
        Track(Track_ID_Current).Ref_Chap_To.push_back(referred);
        Mpeg4_Track& chapters = Track(referred);
        chapters.Ref_Chap_From.push_back(Track_ID_Current);
        // Read by Box_mdia_hdlr, which then makes the referred text track a menu.
        chapters.Is_Chapter_Track = true;
    }
}

// Kept in the map of named references rather than in a pair of dedicated lists, in the same form
// as the item relations of the minimized image box.
void File_Mpeg4::Box_tref_thmb() {
    Label_Element("Thumbnail Reference");
    while (Element_Read_Offset < Element_Data_Size) {
        std::uint32_t referred = 0;
        Read_UInt32_BE(referred, "track-ID");
        if (!Is_Element_Usable()) break;
        Track(Track_ID_Current).References_By_Name["Thumbnail for"].push_back(referred);
        Track(referred).References_By_Name["Thumbnail"].push_back(Track_ID_Current);
    }
}

} // namespace orbicle
