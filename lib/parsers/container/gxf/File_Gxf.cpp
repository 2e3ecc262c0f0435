// GXF packets: the packet rhythm, the packet header, the map with the creation of the track parsers, the media
// packets with their times, the field locator table and the UMF data, seeking and quick parsing.
#include "parsers/container/gxf/File_Gxf.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/container/gxf/File_Gxf_TimeCode.h"
#include "parsers/container/gxf/File_Umf.h"
#include "parsers/dv/File_DvDif.h"

#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// Finds and checks packets by their 16-byte headers, then sends each one by its type to the map,
// media, field locator table or UMF reader. The map has to come before the media packets: it sets
// the rates and first field and creates the parsers in Tracks, and media packets then look up
// their track, compute times from field numbers and feed those parsers. The table's offsets wait
// until the UMF data gives the GOP length, and together they become the seek points used by
// Seek_To. In quick mode the reading jumps once to the middle of the file and ends after a bounded
// window.
std::uint32_t Read_Be32(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Leader 00 00 00 00 01 and trailer E1 E2 of a packet header.
bool Is_Packet_Header(const std::uint8_t* bytes) {
    return bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0 && bytes[4] == 1 && bytes[14] == 0xE1 &&
           bytes[15] == 0xE2;
}

// Decides how the 8 bytes of tag 77 are read in Read_Track_Description.
bool Is_Time_Code_Type(std::uint8_t type) {
    return type == 7 || type == 8 || type == 24;
}

// Holds the same types as the audio case of Get_Gxf_Media_Type_Stream_Kind; a new audio type
// belongs in both, or its first block gets no time correction.
bool Is_Audio_Block_Type(std::uint8_t type) {
    return type == 9 || type == 10 || type == 17 || type == 18;
}

// A text tag: the bytes before the first zero byte.
vosk::WideString Trim_At_Nul(vosk::WideString text) {
    // Padding after the text goes too: "clip" followed by two zero bytes becomes "clip". Text
    // without a zero byte is left whole.
    const std::size_t nul = text.find(u'\0');
    if (nul != vosk::WideString::npos) text.resize(nul);
    return text;
}

// Audio blocks of GXF: 32768 samples at 48 kHz.
constexpr double Audio_Blocks_Per_Second = 48000.0 / 32768.0;

} // namespace

// Expects the type with its top bit already masked off. Unknown types give an empty text and never
// a null pointer, so the result can go straight to the trace.
const char* Get_Gxf_Media_Type_Name(std::uint8_t type) {
    switch (type) {
    case 3:
    case 4:
        return "JPEG";
    case 7:
    case 8:
    case 24:
        return "SMPTE 12M";
    case 9:
    case 10:
        return "PCM";
    case 11:
    case 12:
    case 20:
        return "MPEG-2 Video";
    case 22:
    case 23:
        return "MPEG-1 Video";
    case 13:
    case 14:
    case 15:
    case 16:
    case 25:
        return "DV";
    case 17:
        return "AC-3";
    case 18:
        return "AES";
    case 19:
        return "Reserved";
    case 21:
        return "Ancillary data";
    case 26:
    case 29:
        return "AVC";
    case 30:
        return "VC-3";
    default:
        return "";
    }
}

// Time codes (7, 8, 24) and ancillary data (21) fall under None. Parse_Media_Packet times that
// kind by the rate of track 0 and not by the track's own.
StreamKind Get_Gxf_Media_Type_Stream_Kind(std::uint8_t type) {
    switch (type) {
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 20:
    case 22:
    case 23:
    case 25:
    case 26:
    case 29:
    case 30:
        return StreamKind::Video;
    case 9:
    case 10:
    case 17:
    case 18:
        return StreamKind::Audio;
    default:
        return StreamKind::None;
    }
}

// The table starts at tag 64 and has 19 rows, up to tag 82: tag 80 reads row 16, "Frame rate".
// Rows and the upper limit have to change together.
const char* Get_Gxf_Tag_Name(std::uint8_t tag) {
    static const char* const Names[] = {"Media file name of material",
                                        "First field of material in stream",
                                        "Last field of material in stream",
                                        "Mark in for the stream",
                                        "Mark out for the stream",
                                        "Estimated size of stream in 1024 byte units",
                                        "Reserved",
                                        "Reserved",
                                        "Reserved",
                                        "Reserved",
                                        "Reserved",
                                        "Reserved",
                                        "Media file name",
                                        "Auxiliary Information",
                                        "Media file system version",
                                        "MPEG auxiliary information",
                                        "Frame rate",
                                        "Lines per frame",
                                        "Fields per frame"};
    return tag >= 64 && tag <= 82 ? Names[tag - 64] : "";
}

File_Gxf::File_Gxf() {
    Parser_Label = "GXF";
    Stream_Id_Widths[0] = 2;
    Stream_Id_Formats[0] = 7;
    Demux_Level_Mask = 2;
    Must_Synchronise = true;
    // The pause of packet-by-packet mode comes before the first media packet instead.
    Accept_Without_Pause = true;
}

File_Gxf::~File_Gxf() = default;

// A configuration for this file takes precedence over the global one.
float File_Gxf::Current_Parse_Speed() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// A result of 0 means that the rate is not known; code that divides by it tests for that first.
double File_Gxf::Track_Rate(const Gxf_Track& track) const {
    return Get_Gxf_Frame_Rate(track.Frame_Rate_Code);
}

// Besides the track parsers, the key point is forgotten too, so demuxed video waits for the next
// GOP start after a jump and does not resume in the middle of one.
void File_Gxf::Handle_Discontinuity() {
    for (Gxf_Track& track : Tracks)
        for (auto& parser : track.Parsers)
            parser->Resync_After_Jump();
    Key_Point_Seen = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation: a packet header whose successor header is where its length says.

bool File_Gxf::Find_Sync() {
    // Returning false leaves Buffer_Cursor where the search has to go on once more data is there;
    // true leaves it on the first byte of a confirmed header.
    while (Buffer_Cursor <= Buffer_Length && Buffer_Length - Buffer_Cursor >= Header_Size_Bytes) {
        const std::uint8_t* from = Buffer_Data + Buffer_Cursor + 4;
        // Looks for the 01 byte, the fifth of a header, which is faster than testing each offset.
        // The range ends where a header would no longer fit: with exactly 16 bytes left, one
        // single position is searched.
        const void* found = std::memchr(from, 0x01, Buffer_Length - 11 - (Buffer_Cursor + 4));
        if (!found) {
            // The last 15 bytes are kept, since a header may begin in them and end in the next
            // buffer.
            Buffer_Cursor = Buffer_Length - 15;
            return false;
        }
        Buffer_Cursor = static_cast<std::uint64_t>(static_cast<const std::uint8_t*>(found) - Buffer_Data) - 4;
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        const std::uint32_t length = Read_Be32(bytes + 6);
        // A length from 16 bytes to the largest element, whose successor header lies inside the source.
        const bool header = Is_Packet_Header(bytes) && length >= Header_Size_Bytes && length <= Maximum_Element_Size;
        // The sum of length and header size is compared with the source size before it is
        // subtracted, so the unsigned subtraction cannot wrap. When the source size is unknown the
        // test is passed.
        const bool successor_in_source =
            Source_Size == No_Value || (Source_Size >= std::uint64_t{length} + Header_Size_Bytes &&
                                        Source_Offset + Buffer_Cursor <= Source_Size - length - Header_Size_Bytes);
        if (header && successor_in_source) {
            // The candidate looks right but its successor is not in the buffer yet, so the cursor
            // stays on it and more data is awaited.
            if (Buffer_Length - Buffer_Cursor - Header_Size_Bytes < length) return false;
            // The length counts from the leader, header included, so the next header starts
            // exactly length bytes further on.
            if (Is_Packet_Header(bytes + length)) return true;
        }
        // One byte forward is enough, as the next search looks for another 01 byte.
        ++Buffer_Cursor;
    }
    return false;
}

// False means that more data is needed to decide. True means decided, and In_Sync then tells
// whether the packet was good.
bool File_Gxf::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Header_Size_Bytes) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (!Is_Packet_Header(bytes)) {
        In_Sync = false;
        return true;
    }
    const std::uint32_t length = Read_Be32(bytes + 6);
    if (length < Header_Size_Bytes || length > Maximum_Element_Size) {
        In_Sync = false;
        return true;
    }
    // The last packet of the source has no room for a successor, so its own header is enough here.
    // Find_Sync is stricter and does not start on such a packet.
    if (Source_Size != No_Value && Source_Offset + Buffer_Cursor + length + Header_Size_Bytes > Source_Size)
        return true;
    if (Buffer_Cursor + length + Header_Size_Bytes > Buffer_Length) return false;
    if (!Is_Packet_Header(bytes + length)) In_Sync = false;
    return true;
}

void File_Gxf::Begin_Synced_Parsing() {
    if (!Is_Accepted()) {
        Accept_Parser("GXF");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"GXF");
    }
    // The map indexes Tracks by track id and media packets are ignored while the size differs from
    // Track_Count, so this has to come before both.
    Tracks.resize(Track_Count);
    // Accepted: a lost rhythm may be searched for up to the end of the file.
    Detection_Limit = No_Value;
    Detection_Limit_Full = No_Value;
}

// ---------------------------------------------------------------------------------------------------------------
// Packets

bool File_Gxf::Test_Element_Header() {
    // Holds back the next element while a track parser still has frames to hand out.
    // Current_Track_Id comes from the media packet parsed before, whose feeding may have set
    // Demux_Pending.
    if (Current_Element_Code != Packet_Media || Current_Track_Id >= Tracks.size()) return true;
    Gxf_Track& track = Tracks[Current_Track_Id];
    if (!track.Demux_Pending || !Per_File_Config || !Per_File_Config->Get_File_Demux_Unpacketize()) return true;
    // Feeding zero bytes gives the parser a chance to go on with data it already holds.
    if (!track.Parsers.empty()) Feed_Sub_Parser(track.Parsers.front().get(), Buffer_Data + Buffer_Cursor, 0);
    // Another frame came out, so the answer is "not yet" and Demux_Pending stays set. Only when
    // nothing more is ready may the next packet be read.
    if (Per_File_Config->Packet_Ready) return false;
    track.Demux_Pending = false;
    return true;
}

void File_Gxf::Read_Element_Header() {
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    // The fields add up to the 16 header bytes: 5 + 1 + 4 + 4 + 2.
    Skip_UInt40_BE("Packet leader");
    Read_UInt8(type, "Packet type");
    Read_UInt32_BE(length, "Packet length");
    Skip_UInt32_BE("Reserved");
    Skip_UInt16_BE("Packet trailer");
    Set_Header_Size(length);
    Set_Header_Code(type);

    if (type == Packet_Media && !Media_Pause_Done) {
        // Set even when no pause is made, so the question is settled at the first media packet and
        // later ones are not held up.
        Media_Pause_Done = true;
        if (Per_File_Config && Per_File_Config->Get_File_NextPacket() && Per_File_Config->Has_Event_Callback())
            Per_File_Config->Packet_Ready = true;
    }
}

void File_Gxf::Read_Element_Payload() {
    ++Frame_Count;
    switch (Current_Element_Code) {
    case Packet_Map:
        Parse_Map_Packet();
        return;
    case Packet_Media:
        Parse_Media_Packet();
        return;
    case Packet_End_Of_Stream:
        Label_Element("end of stream");
        Skip_Bytes(Element_Data_Size, "Data");
        return;
    case Packet_Field_Locator_Table:
        Parse_Flt_Packet();
        return;
    case Packet_Umf:
        Parse_Umf_Packet();
        return;
    case 0:
        // Type 0 ends the parsing, while other unknown types are merely passed over.
        Request_Finish("GXF");
        return;
    default:
        Skip_Bytes(Element_Data_Size, "Data");
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Map

void File_Gxf::Parse_Map_Packet() {
    // Two sections follow the preamble, one for the material and one for the tracks, each with its
    // own length. What the tracks lack is filled in at the end, when all of them are known.
    Label_Element("map");
    Push_Element_Named("Preamble");
    Begin_BitReading();
    Skip_MarkBit_1();
    Skip_MarkBit_1();
    Skip_MarkBit_1();
    Skip_Bits_UInt8(5, "Version");
    End_BitReading();
    Skip_UInt8("Reserved");
    Pop_Element();

    // A section that would reach past the packet is cut to what remains.
    const auto section_end = [this](std::uint16_t length) {
        // Gives the section's end as an offset in the element. At offset 4 of a 100-byte element,
        // a length of 200 gives 100 and a length of 50 gives 54.
        const std::uint64_t left =
            Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
        return Element_Read_Offset + (length < left ? length : left);
    };

    Push_Element_Named("Material Data");
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "Section Length");
    const std::uint64_t material_end = section_end(length);
    // A tag needs at least its two leading bytes. Each branch below consumes no more than what is
    // left, so the offset never passes material_end and the unsigned difference cannot wrap.
    while (Is_Element_Usable() && material_end - Element_Read_Offset >= 2) {
        std::uint8_t tag = 0;
        std::uint8_t size = 0;
        Push_Element_Named("Tag");
        Read_UInt8(tag, "Tag");
        Read_UInt8(size, "Data Length");
        Label_Element(Get_Gxf_Tag_Name(tag));
        const std::uint64_t left = material_end - Element_Read_Offset;
        const bool fits = size <= left;
        // Numeric tags are read only with their exact size; with another size they end up in the
        // last branch and are skipped by their stated length.
        const bool four = size == 4 && fits;
        if (tag == 64 && fits) {
            vosk::WideString title;
            Read_Text_UTF8(size, title, "Content");
            if (Is_Element_Usable())
                Fill_Field_By_Name(StreamKind::General, 0, "Title", Trim_At_Nul(std::move(title)), true);
        } else if ((tag == 65 || tag == 66 || tag == 69) && four) {
            std::uint32_t value = 0;
            Read_UInt32_BE(value, "Content");
            if (Is_Element_Usable()) {
                // The first and last field keep the value seen first, so a repeated map cannot
                // move the origin of the media times. The estimated size takes the newest value.
                if (tag == 65 && !First_Field_Known) {
                    First_Field = value;
                    First_Field_Known = true;
                } else if (tag == 66 && !Last_Field_Known) {
                    Last_Field = value;
                    Last_Field_Known = true;
                } else if (tag == 69) {
                    Estimated_Size_KiB = value;
                    Estimated_Size_Known = true;
                }
            }
        } else if ((tag == 67 || tag == 68 || tag == 70) && four) {
            Skip_UInt32_BE("Content");
        } else if (tag == 71 && size == 8 && fits) {
            Skip_UInt64_BE("Content");
        } else if (tag >= 72 && tag <= 75 && fits) {
            Skip_Text_ISO_8859_1(size, "Content");
        } else {
            Label_Element("Unknown");
            Skip_Bytes(fits ? size : left, "Unknown");
        }
        Pop_Element();
    }
    // A single byte left over in the section is passed over, so that the next section length is
    // read from the right place.
    if (Element_Read_Offset < material_end) Skip_Bytes(material_end - Element_Read_Offset, "Unknown");
    Pop_Element();

    Push_Element_Named("Track Description");
    Read_UInt16_BE(length, "Section Length");
    const std::uint64_t tracks_end = section_end(length);
    // All ones means that no video track has given a rate or a field count yet.
    std::uint8_t last_video_rate = 0xFF;
    std::uint32_t last_video_fields = 0xFFFFFFFF;
    // A track starts with 4 bytes: media type, track id and a 16-bit length.
    while (Is_Element_Usable() && tracks_end - Element_Read_Offset >= 4) {
        const std::uint64_t saved_end = Element_Data_Size;
        Element_Data_Size = tracks_end; // a track never reads past its section
        Read_Track_Description(last_video_rate, last_video_fields);
        // Restored after each track, because the padding test below needs the real end of the
        // packet.
        Element_Data_Size = saved_end;
    }
    if (Element_Read_Offset < tracks_end) Skip_Bytes(tracks_end - Element_Read_Offset, "Unknown");
    Pop_Element();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Padding");

    // Tracks without a known rate take the last video track's.
    const std::uint32_t video_code = last_video_rate == 0xFF ? 0xFFFFFFFF : last_video_rate;
    for (Gxf_Track& track : Tracks) {
        // Codes 1 to 8 count as known rates. The field count is replaced together with the rate,
        // so the two come from the same video track.
        if (track.Frame_Rate_Code < 1 || track.Frame_Rate_Code > 8) {
            track.Frame_Rate_Code = video_code;
            track.Fields_Per_Frame = last_video_fields;
        }
        const double rate = Track_Rate(track);
        if (First_Field_Known && Is_Audio_Block_Type(track.Media_Type) && rate != 0) {
            const std::uint32_t fields =
                track.Fields_Per_Frame == 1 || track.Fields_Per_Frame == 2 ? track.Fields_Per_Frame : Fields_Per_Frame;
            // The first field's position counted in audio blocks, and from it the time to the next
            // block start. First field 100 with 2 fields per frame at 25 frames per second is 2 s,
            // or 2.9296875 blocks; the missing 0.0703125 block lasts 48000000 ns. A position on a
            // block boundary needs no offset.
            const double x = First_Field / static_cast<double>(fields) / rate * Audio_Blocks_Per_Second;
            const double fraction = x - std::floor(x);
            if (fraction != 0) track.Audio_First_Offset = std::llround((1 - fraction) * 0.6826666666666666 * 1e9);
        }
    }
}

// The two references carry the rate and field count of the latest video track from one call to the
// next. The caller has set Element_Data_Size to the end of the track section, so the lengths here
// are bounded by it.
void File_Gxf::Read_Track_Description(std::uint8_t& last_video_rate, std::uint32_t& last_video_fields) {
    Push_Element_Named("Track");
    std::uint8_t media_type = 0;
    std::uint8_t track_id = 0;
    std::uint16_t length = 0;
    Read_UInt8(media_type, "Media type");
    Read_UInt8(track_id, "Track ID");
    Read_UInt16_BE(length, "Track Length");
    const std::uint64_t left = Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    const std::uint64_t track_end = Element_Read_Offset + (length < left ? length : left);
    // Only the low 7 bits are the type and the low 6 bits the id: 0x84 gives type 4 and 0xC5 gives
    // track 5. This keeps the index within 0 to 63.
    const std::uint8_t type = media_type & 0x7F;
    const std::uint8_t id = track_id & 0x3F;
    Trace_ElementInfo_Add_Text(Get_Gxf_Media_Type_Name(type));
    if (Trace_Level >= 1) Trace_ElementInfo_Add_UInt8(id);
    if (!Is_Element_Usable()) {
        Pop_Element();
        return;
    }
    Gxf_Track& track = Tracks[id];
    track.Media_Type = type;
    track.Track_Id = id;
    // A map that comes again updates the properties but keeps the existing parsers and what they
    // have gathered.
    if (track.Parsers.empty()) {
        // The element code is lent to the sub-parser setup and put back afterwards, because
        // Read_Element_Payload dispatches on it.
        const std::uint64_t saved_code = Current_Element_Code;
        Current_Element_Code = id; // the sub-parser's stream identifier
        Create_Track_Parser(type, id);
        Current_Element_Code = saved_code;
    }
    // Fixed properties of the audio media types.
    if (type == 9 || type == 10 || type == 17 || type == 18) {
        track.Infos["BitDepth"] = type == 9 || type == 18 ? u"24" : u"16";
        if (type != 17) track.Infos["Channel(s)"] = type == 18 ? u"2" : u"1";
        track.Infos["SamplingRate"] = u"48000";
        // These are the products of the values above: 24 x 48000 = 1152000 for type 9, 16 x 48000
        // = 768000 for type 10, and 2 x 24 x 48000 = 2304000 for type 18. Type 17 leaves both
        // channels and bit rate open.
        if (type != 17) track.Infos["BitRate"] = type == 9 ? u"1152000" : type == 10 ? u"768000" : u"2304000";
    }

    // The time code is held in locals until all tags are read, because the frame rate needed to
    // convert its fields may come in a later tag.
    bool have_time_code = false;
    std::uint32_t hours = 0;
    std::uint32_t minutes = 0;
    std::uint32_t seconds = 0;
    std::uint32_t fields = 0;
    bool drop_frame = false;
    while (Is_Element_Usable() && track_end - Element_Read_Offset >= 2) {
        std::uint8_t tag = 0;
        std::uint8_t size = 0;
        Push_Element_Named("Tag");
        Read_UInt8(tag, "Tag");
        Read_UInt8(size, "Data Length");
        Label_Element(Get_Gxf_Tag_Name(tag));
        const std::uint64_t tag_left = track_end - Element_Read_Offset;
        const bool fits = size <= tag_left;
        const bool four = size == 4 && fits;
        if (tag == 76 && fits) {
            vosk::WideString name;
            Read_Text_UTF8(size, name, "Content");
            if (Is_Element_Usable()) track.Media_File_Name = Trim_At_Nul(std::move(name));
        } else if (tag == 77 && size == 8 && fits) {
            // The meaning of these 8 bytes depends on the media type, and each branch consumes
            // exactly 8.
            if (Is_Time_Code_Type(type)) {
                std::uint8_t field_count = 0;
                std::uint8_t second = 0;
                std::uint8_t minute = 0;
                std::uint8_t hour_byte = 0;
                Read_UInt8(field_count, "Fields");
                Read_UInt8(second, "Second");
                Read_UInt8(minute, "Minute");
                Read_UInt8(hour_byte, "Hour");
                Skip_UInt32_BE("User bits");
                // The hour byte also carries flags: 0x80 marks the time code invalid, 0x20 is drop
                // frame and the low 5 bits are the hour. 0x2A is hour 10 with drop frame.
                const bool invalid = hour_byte & 0x80;
                if (Is_Element_Usable() && !invalid) {
                    have_time_code = true;
                    hours = hour_byte & 0x1F;
                    minutes = minute;
                    seconds = second;
                    fields = field_count;
                    drop_frame = hour_byte & 0x20;
                }
            } else if (type == 21) {
                Skip_UInt8("Reserved");
                Skip_UInt8("Reserved");
                Skip_UInt8("Ancillary data presentation format");
                Skip_UInt8("Number of ancillary data fields per ancillary data media packet");
                Skip_UInt16_BE("Byte size of each ancillary data field");
                Skip_UInt16_BE("Byte size of the ancillary data media packet in 256 byte units");
            } else {
                Skip_UInt64_BE("Content");
            }
        } else if (tag == 78 && four) {
            Skip_UInt32_BE("Content");
        } else if (tag == 79 && fits) {
            Skip_Text_ISO_8859_1(size, "Content");
        } else if ((tag == 80 || tag == 81 || tag == 82) && four) {
            std::uint32_t value = 0;
            Read_UInt32_BE(value, "Content");
            if (Is_Element_Usable()) {
                // Entries exist only for time-code tracks, since Create_Track_Parser adds them.
                const bool has_time_code = TimeCode_Starts.count(id) != 0;
                const bool video = Get_Gxf_Media_Type_Stream_Kind(type) == StreamKind::Video;
                if (tag == 80) {
                    track.Frame_Rate_Code = value;
                    Trace_ElementInfo_Add_Float64(Get_Gxf_Frame_Rate(value));
                    if (has_time_code)
                        for (auto& parser : track.Parsers)
                            if (auto* time_code = dynamic_cast<File_Gxf_TimeCode*>(parser.get()))
                                time_code->Frame_Rate_Code = Tracks[0].Frame_Rate_Code;
                    // Capped at 0xFE because 0xFF means "no video rate seen". A plain cast would
                    // also turn 0x101 into 1, a valid code.
                    if (video) last_video_rate = static_cast<std::uint8_t>(value > 0xFE ? 0xFE : value);
                } else if (tag == 81) {
                    track.Lines_Code = value;
                    // The line counts serve the trace only; the track keeps the raw code.
                    static const std::uint32_t Lines[7] = {0, 480, 576, 0, 1080, 0, 720};
                    Trace_ElementInfo_Add_UInt32(value < 7 ? Lines[value] : 0);
                } else {
                    track.Fields_Per_Frame = value;
                    Trace_ElementInfo_Add_Text(value == 1 ? "Progressive" : value == 2 ? "Interlaced" : "");
                    // Only 1 and 2 reach the shared Fields_Per_Frame. It is a divisor throughout
                    // the media times, so a 0 from the file must not get in.
                    if (video && (value == 1 || value == 2)) {
                        last_video_fields = value;
                        Fields_Per_Frame = value;
                    }
                    if (has_time_code)
                        for (auto& parser : track.Parsers)
                            if (auto* time_code = dynamic_cast<File_Gxf_TimeCode*>(parser.get()))
                                time_code->Fields_Per_Frame = Tracks[0].Fields_Per_Frame;
                }
            }
        } else {
            Label_Element("Unknown");
            Skip_Bytes(fits ? size : tag_left, "Unknown");
        }
        Pop_Element();
    }
    // Moves to the declared end of the track even if its tags stop earlier, so the next track
    // starts in the right place.
    if (Element_Read_Offset < track_end) Skip_Bytes(track_end - Element_Read_Offset, "Unknown");

    // The start of the time code; a second valid time code for the same track does not replace the first.
    auto start = TimeCode_Starts.find(id);
    // The value -1 is the placeholder set when the parser was created, and it may be replaced; a
    // real start stays.
    if (have_time_code && (start == TimeCode_Starts.end() || start->second.Milliseconds == -1)) {
        Gxf_TimeCode_Start& entry = TimeCode_Starts[id];
        // If this track has no rate, the first track with a rate code is used. Without that the
        // field part would be dropped and the start be early by up to a second.
        double rate = Track_Rate(track);
        if (rate == 0)
            for (const Gxf_Track& other : Tracks)
                if (other.Frame_Rate_Code != 0xFFFFFFFF) {
                    rate = Track_Rate(other);
                    break;
                }
        // Two fields make a frame here: field 13 at 25 frames per second is 13 x 1000 / 50 = 260
        // ms. With 01:00:00 in front of it, the start is 3600260 ms.
        const std::int64_t field_part = rate == 0 ? 0 : std::llround(fields * 1000.0 / (2 * rate));
        entry.Milliseconds = ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * 1000 + field_part;
        // An odd field count gives the frame of its first field.
        entry.Text = vosk::Smpte_Timecode::Construct_From_Fields(hours, minutes, seconds, fields / 2, 99,
                                                                 drop_frame ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0)
                         .Format_Text();
    }
    Pop_Element();
}

// Makes the parser that fits the media type and attaches it to the track. An unknown type, or a
// factory that gives nothing, leaves the track without a parser.
void File_Gxf::Create_Track_Parser(std::uint8_t media_type, std::uint8_t track_id) {
    Gxf_Track& track = Tracks[track_id];
    std::unique_ptr<File__Analyze> parser;
    bool feeding = true;
    switch (media_type) {
    case 3:
    case 4:
    case 9:
    case 10: {
        // Nothing to parse: the media type alone describes the stream.
        parser = std::make_unique<File__Analyze>();
        // A bare parser is accepted and filled at once and its single stream is written by hand.
        // Returning from here skips Fill_Countdown and Feeding, as there is nothing to wait for.
        Start_Sub_Parser(parser.get());
        parser->Accept_Parser();
        parser->Run_Fill();
        const bool video = media_type <= 4;
        const std::uint64_t position = parser->Create_Stream(video ? StreamKind::Video : StreamKind::Audio);
        if (video) {
            parser->Fill_Field_By_Name(StreamKind::Video, position, "Format", u"JPEG");
        } else {
            parser->Fill_Field_By_Name(StreamKind::Audio, position, "Format", u"PCM");
            parser->Fill_Field_By_Name(StreamKind::Audio, position, "Format_Settings_Endianness", u"Little");
            // PCM tracks count too, so they shift the odd and even positions used for pairing
            // types 17 and 18.
            ++Audio_Track_Count;
        }
        track.Parsers.push_back(std::move(parser));
        return;
    }
    case 7:
    case 8:
    case 24:
        parser = std::make_unique<File_Gxf_TimeCode>();
        // Marks the track as a time-code track before its start is known; Read_Track_Description
        // replaces the -1 when it meets a valid time code.
        TimeCode_Starts[track_id].Milliseconds = -1;
        break;
    case 11:
    case 12:
    case 20:
    case 22:
    case 23:
        // The address of the member is passed and not the parser, which may not exist yet: it is
        // made when a type 21 track is described, possibly after this one.
        parser = Make_Mpegv_Parser(true, true, &Ancillary_Parser);
        break;
    case 13:
    case 14:
    case 15:
    case 16:
    case 25:
        parser = std::make_unique<File_DvDif>();
        break;
    case 26:
    case 29:
        parser = Make_Avc_Parser(false, false);
        break;
    case 30:
        parser = Make_Vc3_Parser(0);
        break;
    case 17:
    case 18:
        // An even count opens a pair and an odd one closes it. With types 18 on tracks 4 and 5 and
        // no audio before, track 4 makes the grouping and does not report streams, and track 5
        // joins it. Pairing needs adjacent ids; if the previous track is no pair member, this one
        // gets no parser.
        if (Audio_Track_Count % 2) {
            // The second track of a channel pair joins the grouping of the track before it.
            if (track_id != 0 && Tracks[track_id - 1].Is_Pair_Member && !Tracks[track_id - 1].Parsers.empty()) {
                parser = Make_ChannelGrouping_Parser(true, Tracks[track_id - 1].Parsers.front().get(), track_id - 1, 2,
                                                     24, 'L', 48000);
                if (parser) track.Is_Pair_Member = true;
            }
        } else {
            parser = Make_ChannelGrouping_Parser(false, nullptr, 0, 2, 24, 'L', 48000);
            if (parser) {
                track.Is_Pair_Member = true;
                track.Reports_Streams = false;
            }
        }
        ++Audio_Track_Count;
        break;
    case 21: {
        // This parser gets the address of the view pointer, which is set two lines further on; the
        // view itself owns nothing and follows Ancillary_Parser.
        parser = Make_Gxf_Ancillary_Riff_Parser(&Ancillary_Parser_View);
        Ancillary_Parser = Make_Ancillary_Parser(true, true); // 10-bit words with their checksum
        Ancillary_Parser_View = Ancillary_Parser.get();
        if (Ancillary_Parser) Start_Sub_Parser(Ancillary_Parser.get());
        Ancillary_Track_Id = track_id;
        // With ancillary data, more of the file's start is read before a jump. The limit stops the
        // growth when several such tracks are described: a value below 0x8000000 ends below
        // 0x40000000.
        if (Quick_Jump_Threshold < 0x8000000) Quick_Jump_Threshold *= 8;
        break;
    }
    default:
        feeding = false;
        break;
    }
    if (!parser) return;
    Start_Sub_Parser(parser.get());
    track.Parsers.push_back(std::move(parser));
    // Counts the parsers whose results are worth waiting for.
    ++Fill_Countdown;
    track.Feeding = feeding;
}

// ---------------------------------------------------------------------------------------------------------------
// Media

std::uint64_t File_Gxf::Media_Time_Offset() const {
    // Only the first time-code track counts for the media times.
    std::int64_t milliseconds = -1;
    // With no time-code track, or without a usable start for it, the media times begin at 0.
    std::string text;
    bool from_map = false;
    if (TimeCode_Starts.empty() || !TimeCode_Start_Of(TimeCode_Starts.begin()->first, milliseconds, text, from_map))
        return 0;
    // Milliseconds become nanoseconds, the unit of the DTS values: 3600260 ms is 3600260000000 ns.
    return static_cast<std::uint64_t>(milliseconds) * 1000000;
}

void File_Gxf::Parse_Media_Packet() {
    Label_Element("media");
    std::uint8_t media_type = 0;
    std::uint8_t track_number = 0;
    std::uint32_t field_number = 0;
    Push_Element_Named("Preamble");
    // The preamble takes 16 bytes, and what follows is the payload handed to the track's parsers.
    Read_UInt8(media_type, "Media type");
    Read_UInt8(track_number, "Track number");
    Read_UInt32_BE(field_number, "Media field number");
    Skip_UInt8("Field information");
    Skip_UInt8("Field information");
    Skip_UInt8("Field information");
    Skip_UInt8("Field information");
    Skip_UInt32_BE("Time line field number");
    Skip_UInt8("Flags");
    Skip_UInt8("Reserved");
    Pop_Element();
    // The upper two bits are dropped as in the map, so both give the same track id.
    // Test_Element_Header also relies on this member before the next packet.
    Current_Track_Id = track_number & 0x3F;
    if (Trace_Level >= 1) Trace_ElementInfo_Add_UInt8(Current_Track_Id);
    if (!Is_Element_Usable() || Tracks.size() != Track_Count) return;
    Gxf_Track& track = Tracks[Current_Track_Id];

    const std::uint64_t n = field_number;
    // Without a known first field, times count from field 0.
    const std::uint64_t f = First_Field_Known ? First_Field : 0;
    // A packet before the material's first field has no time and no frame number.
    const bool before_first = n < f;
    const double rate = Track_Rate(track);
    // The packet carries a media type of its own, used only for the cut at the material's start.
    // Times and demuxing go by the type from the map.
    const StreamKind packet_kind = Get_Gxf_Media_Type_Stream_Kind(media_type & 0x7F);
    const StreamKind kind = Get_Gxf_Media_Type_Stream_Kind(track.Media_Type);
    const std::uint64_t payload = Element_Data_Size - Element_Read_Offset;

    // The first audio packet starts before the material: its bytes before the first field are passed over.
    if (packet_kind == StreamKind::Audio && n == First_Field && rate != 0 && track.Audio_First_Offset != 0 &&
        payload >= 32768) {
        // The same position in blocks as in Parse_Map_Packet. For field 100 at 25 frames per
        // second, x is 2.9296875; of 65536 bytes, 60928 are skipped and 2304 samples, or 48 ms,
        // remain.
        const double x = n / static_cast<double>(Fields_Per_Frame) / rate * Audio_Blocks_Per_Second;
        // The payload test in the condition above keeps this from being 0, which would make the
        // remainder below a division by zero.
        const std::uint64_t bytes_per_sample = payload / 32768;
        auto skip = static_cast<std::uint64_t>((x - std::floor(x)) * static_cast<double>(payload));
        // Rounded down to whole samples, so that the parser does not start in the middle of one.
        skip -= skip % bytes_per_sample;
        Skip_Bytes(skip, "Before the first field");
    }

    const std::uint64_t gop = Umf_Parser ? Umf_Parser->Gop_Length : No_Value;
    // A frame starts a GOP when its distance from the first field is a multiple of the GOP length:
    // with 2 fields per frame and a GOP of 12, field 48 is frame 24 and qualifies. Both an unknown
    // and a zero length rule it out.
    const bool on_gop = !before_first && gop != No_Value && gop != 0 && ((n - f) / Fields_Per_Frame) % gop == 0;
    // With a known GOP length, a packet of any track on a GOP start will do; otherwise the first
    // packet of a video track is taken as the key point.
    if (!Key_Point_Seen && !before_first) Key_Point_Seen = gop != No_Value ? on_gop : kind == StreamKind::Video;

    Media_Dts = No_Value;
    // Tracks of type 8 get no time and no demux event, but still reach their parser below.
    if (track.Media_Type != 8) {
        const std::uint64_t offset = Media_Time_Offset();
        Timing_Current.Reset();
        if (kind == StreamKind::Video) {
            if (rate != 0 && !before_first) {
                // 50 fields after the start, with 2 per frame at 25 frames per second, is
                // 1000000000 ns plus the offset, and each frame lasts 40000000 ns. PTS stays unset
                // for video.
                Timing_Current.DTS = offset + static_cast<std::uint64_t>(std::llround(static_cast<double>(n - f) /
                                                                                      Fields_Per_Frame * 1e9 / rate));
                Timing_Current.Duration = static_cast<std::uint64_t>(std::llround(1e9 / rate));
            }
            Demux_Frame_Flag = !before_first && (n == f || on_gop);
        } else if (kind == StreamKind::Audio) {
            if (rate != 0 && !before_first) {
                // The cast drops the fraction and gives the number of whole blocks since the first
                // field.
                std::uint64_t block = static_cast<std::uint64_t>(static_cast<double>(n - f) / rate *
                                                                 Audio_Blocks_Per_Second / Fields_Per_Frame);
                Frame_Number = block;
                // Multiplying before dividing keeps rounding from adding up over the blocks: block
                // 3 gives exactly 2048000000 ns, where three rounded durations would not.
                std::uint64_t dts = offset + block * 32768000000000ULL / 48000;
                // Blocks after the shortened first one start later by what remained of it. With
                // first field 100 and an offset of 48 ms, a packet at field 102 computes as block
                // 0 but becomes frame 1 at 48 ms.
                if (First_Field_Known && n != First_Field && track.Audio_First_Offset != 0) {
                    dts += static_cast<std::uint64_t>(track.Audio_First_Offset);
                    ++Frame_Number;
                }
                Timing_Current.DTS = Timing_Current.PTS = dts;
            }
            Timing_Current.Duration = 682666667;
            Demux_Frame_Flag = 1;
        } else {
            // Tracks that are neither video nor audio follow the clock of track 0.
            const double first_rate = Track_Rate(Tracks[0]);
            if (first_rate != 0 && !before_first)
                Timing_Current.DTS = Timing_Current.PTS =
                    offset + static_cast<std::uint64_t>(
                                 std::llround(static_cast<double>(n - f) * 1e9 / first_rate / Fields_Per_Frame));
            Demux_Frame_Flag = 1;
        }
        Media_Dts = Timing_Current.DTS;

        // Video is held back until a key point was seen, so the demuxed data does not begin inside
        // a GOP. Other tracks pass at once.
        if ((kind != StreamKind::Video || Key_Point_Seen) && Demux_Option != 0) {
            // Audio set its block number above; the other kinds number by frame.
            if (kind != StreamKind::Audio) Frame_Number = before_first ? No_Value : (n - f) / Fields_Per_Frame;
            const std::uint64_t saved_code = Current_Element_Code;
            // The event carries the track id as its element code. Code and level are both put back
            // afterwards, since the rest of the packet still depends on them.
            Current_Element_Code = Current_Track_Id;
            const File__Analyze* first = track.Parsers.empty() ? nullptr : track.Parsers.front().get();
            const std::uint8_t saved_level = Demux_Level_Mask;
            // A track parser that itself works at level 2 moves this packet's event to level 4, so
            // the two are told apart.
            Demux_Level_Mask = first && (first->Demux_Level_Mask & 2) ? 4 : 2;
            Emit_Demux_Event(Buffer_Data + Buffer_Cursor + Element_Read_Offset,
                             Element_Data_Size - Element_Read_Offset);
            Demux_Level_Mask = saved_level;
            Current_Element_Code = saved_code;
        }
    }

    // Tracks that need no more data are skipped in the first part of the file. In the window after
    // the jump they are fed again.
    if (!track.Feeding && Quick_End_Threshold == No_Value) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        return;
    }

    // A track may start with several candidate parsers. One that finishes without accepting is
    // removed, and the first to accept drops the others; the last one left is never removed. After
    // a removal k stays, because the next candidate has moved into its place.
    for (std::size_t k = 0; k < track.Parsers.size();) {
        File__Analyze* parser = track.Parsers[k].get();
        // Set before feeding, so that the parser can date the data of this packet.
        parser->Timing_Pending.DTS = Media_Dts;
        Feed_Sub_Parser(parser, Buffer_Data + Buffer_Cursor + Element_Read_Offset,
                        Element_Data_Size - Element_Read_Offset);
        if (Per_File_Config && Per_File_Config->Packet_Ready && Per_File_Config->Get_File_Demux_Unpacketize())
            track.Demux_Pending = true;
        if (track.Parsers.size() >= 2) {
            if (parser->Is_Finished() && !parser->Is_Accepted()) {
                track.Parsers.erase(track.Parsers.begin() + static_cast<std::ptrdiff_t>(k));
                continue;
            }
            if (parser->Is_Accepted()) {
                // Taken out of the vector first, as clear() would destroy it with the rest.
                std::unique_ptr<File__Analyze> kept = std::move(track.Parsers[k]);
                track.Parsers.clear();
                track.Parsers.push_back(std::move(kept));
                break;
            }
        }
        ++k;
    }
    // The parsers read from the buffer directly, so the packet has to be marked as consumed here.
    Element_Read_Offset = Element_Data_Size;

    if (Quick_End_Threshold != No_Value && Current_Parse_Speed() < 1 && track.Parsers.size() == 1 &&
        track.Parsers.front()->Is_Filled() && track.Feeding) {
        // Clearing Feeding makes each track count down only once. Testing for 0 before
        // decrementing keeps the counter from wrapping.
        track.Feeding = false;
        if (Fill_Countdown == 0 || --Fill_Countdown == 0) Jump_Or_Finish();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Field locator table, UMF, seek points

void File_Gxf::Parse_Flt_Packet() {
    Label_Element("field locator table");
    std::uint32_t entries = 0;
    // The table's numbers are little-endian, unlike those of the packets around it.
    Read_UInt32_LE(Fields_Per_Flt_Entry, "Number of fields per FLT entry");
    Read_UInt32_LE(entries, "Number of FLT entries");
    // The entry count comes from the file, so the loop also stops when the bytes run out; nothing
    // is reserved by that count.
    for (std::uint32_t k = 0; k < entries && Getter_Bytes_Left() >= 4; ++k) {
        std::uint32_t offset = 0;
        Read_UInt32_LE(offset, "Offset to fields");
        Flt_Offsets.push_back(offset);
    }
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Padding");
}

void File_Gxf::Parse_Umf_Packet() {
    Label_Element("UMF file");
    Push_Element_Named("Preamble");
    Skip_UInt8("First/last packet flag");
    Skip_UInt32_BE("Payload data length");
    Pop_Element();
    // The parser is kept from packet to packet, so UMF data split over several packets goes to the
    // same one.
    if (!Umf_Parser) {
        Umf_Parser = std::make_unique<File_Umf>();
        Start_Sub_Parser(Umf_Parser.get());
    }
    Feed_Sub_Parser(Umf_Parser.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset,
                    Element_Data_Size - Element_Read_Offset);
    Element_Read_Offset = Element_Data_Size;

    // One seek point per GOP.
    const std::uint64_t gop = Umf_Parser->Gop_Length;
    // Needs the table and the GOP length, and builds the points once. If either is not there yet,
    // a later UMF packet tries again.
    if (Seek_Points.empty() && Fields_Per_Flt_Entry != 0xFFFFFFFF && gop != No_Value) {
        const std::uint64_t first = First_Field_Known ? First_Field : 0;
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < Flt_Offsets.size(); ++i) {
            const std::uint64_t point = std::uint64_t{Fields_Per_Flt_Entry} * i;
            // Entries before the next GOP position are left out. With 10 fields per entry and GOPs
            // of 24 fields, the entries at 0, 30 and 50 are taken. The points come out in
            // ascending order, which Seek_To depends on.
            if (point < sum) continue;
            Seek_Points.push_back({point + first, Flt_Offsets[i]});
            sum += Fields_Per_Frame * gop;
        }
        // The raw offsets are no longer needed once the points are built.
        Flt_Offsets.clear();
    }
}

// The method selects the unit of value: 0 a byte offset, 1 ten-thousandths of the source size, 2
// nanoseconds, 3 a frame number. The result is 1 for a jump, 2 for a target past the last seek
// point and -1 when the seek cannot be made.
std::int64_t File_Gxf::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    switch (method) {
    case 0:
        Resync_After_Jump();
        Jump_To_Offset(value);
        return 1;
    case 1:
        if (Source_Size == No_Value) return -1;
        Resync_After_Jump();
        // The product is formed in 128 bits, as it may not fit in 64 for a large value; 5000 leads
        // to the middle of the file.
        Jump_To_Offset(static_cast<std::uint64_t>(static_cast<unsigned __int128>(value) * Source_Size / 10000));
        return 1;
    case 2: {
        if (Tracks.empty()) return -1;
        const double rate = Track_Rate(Tracks[0]);
        if (rate == 0) return -1;
        std::uint64_t offset = 0;
        // Media times start at the time code when there is one, so the same start has to be taken
        // off again to get a frame number.
        if (!TimeCode_Starts.empty()) {
            std::int64_t milliseconds = -1;
            std::string text;
            bool from_map = false;
            if (Find_TimeCode_Offset(milliseconds, text, from_map))
                offset = static_cast<std::uint64_t>(milliseconds) * 1000000;
        } else if (First_Field_Known) {
            offset = static_cast<std::uint64_t>(std::llround((First_Field / Fields_Per_Frame) / rate * 1e9));
        }
        // Times before the start go to frame 0 and do not wrap. With a start of 3600 s at 25
        // frames per second, 3602 s becomes frame 50, and the next case continues with it.
        value = value < offset ? 0 : static_cast<std::uint64_t>(std::llround((value - offset) / 1e9 * rate));
        [[fallthrough]];
    }
    case 3: {
        if (Seek_Points.empty()) return -1;
        const std::uint64_t gop = Umf_Parser ? Umf_Parser->Gop_Length : No_Value;
        // Rounded down to the start of its GOP: frame 50 with a GOP of 12 becomes 48, or field 96
        // plus the first field when there are 2 fields per frame.
        if (gop != No_Value && gop != 0) value -= value % gop;
        const std::uint64_t target = value * Fields_Per_Frame + (First_Field_Known ? First_Field : 0);
        std::size_t k = 0;
        while (k < Seek_Points.size() && Seek_Points[k].Field_Number < target)
            ++k;
        // No point lies at or after the target, so no jump is made.
        if (k == Seek_Points.size()) return 2;
        // The search stops at the first point not before the target. If that one lies beyond it,
        // the point before is taken, so that the jump lands ahead of the wanted frame; before the
        // first point there is nothing to step back to.
        if (Seek_Points[k].Field_Number > target && k != 0) --k;
        Resync_After_Jump();
        // Table offsets count units of 1024 bytes; widening first keeps the product from
        // overflowing 32 bits.
        Jump_To_Offset(std::uint64_t{Seek_Points[k].Offset_KiB} * 1024);
        return 1;
    }
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Quick parsing: the start of the file, then a window from its middle

void File_Gxf::Check_Quick_Parse_Progress() {
    // Measured at the end of the buffer and not at the cursor, so data already loaded counts as
    // read.
    if (Source_Offset + Buffer_Length >= Quick_Jump_Threshold) Jump_Or_Finish();
}

void File_Gxf::Jump_Or_Finish() {
    // A jump needs a known size, reduced speed and no earlier jump, and the half of the file has
    // to exceed the window of four thresholds. With a threshold of 1000000 and a size of 20000000,
    // the window runs from 10000000 to 14000000. In other cases parsing finishes here.
    if (!Is_Sub_Parser && Source_Size != No_Value && Current_Parse_Speed() < 1 && Quick_End_Threshold == No_Value &&
        Source_Size / 2 > 4 * Quick_Jump_Threshold) {
        // Also records that the jump was made, so the next call finishes and does not jump again.
        Quick_End_Threshold = 4 * Quick_Jump_Threshold + Source_Size / 2;
        Jump_To_Offset(Source_Size / 2);
        Resync_After_Jump();
        // Larger than the 64 possible track ids, and each track counts down once, so the tracks
        // already known cannot cut the window short.
        Fill_Countdown = 255;
        return;
    }
    Request_Finish();
}

void File_Gxf::Finish_Buffer() {
    // A pending jump has to be carried out first, as the cursor still belongs to the old position.
    // Past the end of the window the results are filled before the parsers are reset and the
    // parsing is ended.
    if (Goto_Offset == No_Value && Quick_End_Threshold != No_Value &&
        Source_Offset + Buffer_Cursor >= Quick_End_Threshold) {
        Run_Fill();
        Resync_After_Jump();
        Request_Finish();
    }
}

} // namespace orbicle
