/*
 * Reads an ID3v2 tag of version 2.2, 2.3 or 2.4 and fills General and Audio fields from its
 * frames. The tag header sets the version and Remaining_Tag_Size, the budget that each frame
 * header checks and each payload reduces; at zero the parse is finished. A payload goes through
 * Dispatch_Frame to the reader for its ID. Text readers leave their result in Frame_Value, or a
 * description and a value in Frame_Pair, and Map_Frame then picks the field. The year, day and
 * time frames are kept until Populate_Streams joins them into one date.
 */
#include "parsers/tag/File_Id3v2.h"

#include "WideStringList.h"
#include "config/Global_Config.h"
#include "framework/Completion_Steps.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orbicle {

namespace {

// Packs the characters with the first in the highest byte: "TALB" is 0x54414C42. The casts to an
// unsigned byte keep a character above 127 from spreading its sign over the other bytes.
constexpr std::uint32_t Id4(const char (&id)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3]));
}
// Three characters give at most 0xFFFFFF, while four give more as long as the first is not zero.
// The mapping code tells a version 2.2 ID from a later one by that limit.
constexpr std::uint32_t Id3(const char (&id)[4]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2]));
}

// Joins the low 7 bits of each byte and drops the top bits, so the result has at most 28 bits:
// 0x00000201 is 2 * 128 + 1 = 257.
std::uint32_t Sync_Safe(std::uint32_t value) {
    return (value >> 3 & 0x0FE00000u) | (value >> 2 & 0x001FC000u) | (value >> 1 & 0x00003F80u) | (value & 0x7Fu);
}

// 3 bytes of ID and 3 of size. The later header has 4 of ID, 4 of size and 2 of flags.
constexpr std::uint64_t Frame_Header_Size_V2 = 6;
constexpr std::uint64_t Frame_Header_Size = 10;

// How a text frame's value reaches its field.
enum class Text_Rule : std::uint8_t {
    Plain,
    Iso_Date,
    Genre,
    // This rule and the two after it fill no field themselves: they store parts of the date for
    // Populate_Streams.
    Year,
    Day_Month,
    Hour_Minute,
    Track,
    Part,
    Language,
    Compilation,
    Flag,
    // The frame is read and traced, but fills no field.
    Nothing
};

struct Text_Frame {
    std::uint32_t Id;    // version 2.3/2.4 ID (0: none)
    std::uint32_t Id_V2; // version 2.2 ID (0: none)
    const char* Label;
    const char* Label_V2; // null: as Label
    const char* Field;
    const char* Field_V2; // null: as Field; "": nothing
    Text_Rule Rule;
};

// ID3v2.3/2.4 text frames and their version 2.2 counterparts.
const Text_Frame Text_Frames[] = {
    {Id4("TALB"), Id3("TAL"), "Album/Movie/Show title", nullptr, "Album", nullptr, Text_Rule::Plain},
    {Id4("TBPM"), Id3("TBP"), "BPM (beats per minute)", "BPM (Beats Per Minute)", "BPM", nullptr, Text_Rule::Plain},
    {Id4("TCAT"), 0, "iTunes Podcast category", nullptr, "PodcastCategory", nullptr, Text_Rule::Plain},
    {Id4("TCMP"), 0, "iTunes Compilation Flag", nullptr, "Compilation", nullptr, Text_Rule::Compilation},
    {Id4("TCOM"), Id3("TCM"), "Composer", nullptr, "Composer", nullptr, Text_Rule::Plain},
    {Id4("TCON"), Id3("TCO"), "Content type", nullptr, "Genre", nullptr, Text_Rule::Genre},
    {Id4("TCOP"), Id3("TCR"), "Copyright message", nullptr, "Copyright", nullptr, Text_Rule::Plain},
    {Id4("TDAT"), Id3("TDA"), "Date", nullptr, "", nullptr, Text_Rule::Day_Month},
    {Id4("TDEN"), 0, "Encoding time", nullptr, "Encoded_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TDLY"), Id3("TDY"), "Playlist delay", nullptr, "", nullptr, Text_Rule::Nothing},
    {Id4("TDOR"), 0, "Original release time", nullptr, "Original/Released_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TDRC"), 0, "Recording time", nullptr, "Recorded_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TDRL"), 0, "Release time", nullptr, "Released_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TDTG"), 0, "Tagging time", nullptr, "Tagged_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TENC"), Id3("TEN"), "Encoded by", nullptr, "EncodedBy", "Encoded_Library", Text_Rule::Plain},
    {Id4("TEXT"), Id3("TXT"), "Lyricist/Text writer", "Lyricist/text writer", "Lyricist", nullptr, Text_Rule::Plain},
    {Id4("TFLT"), Id3("TFT"), "File type", nullptr, "File type", nullptr, Text_Rule::Plain},
    {Id4("TIME"), Id3("TIM"), "Time", nullptr, "", nullptr, Text_Rule::Hour_Minute},
    {Id4("TIPL"), 0, "Involved people list", nullptr, "ThanksTo", nullptr, Text_Rule::Plain},
    {Id4("TIT1"), Id3("TT1"), "Content group description", nullptr, "Grouping", nullptr, Text_Rule::Plain},
    {Id4("TIT2"), Id3("TT2"), "Title/songname/content description", "Title/Songname/Content description", "Track",
     nullptr, Text_Rule::Plain},
    {Id4("TIT3"), Id3("TT3"), "Subtitle/Description refinement", nullptr, "Track_More", nullptr, Text_Rule::Plain},
    {Id4("TKEY"), Id3("TKE"), "Initial key", nullptr, "Initial key", nullptr, Text_Rule::Plain},
    {Id4("TLAN"), Id3("TLA"), "Language(s)", nullptr, "Language", nullptr, Text_Rule::Language},
    {Id4("TLEN"), Id3("TLE"), "Length", nullptr, "", nullptr, Text_Rule::Nothing},
    {Id4("TMCL"), 0, "Musician credits list", nullptr, "Musician Credit List", nullptr, Text_Rule::Plain},
    {Id4("TMED"), Id3("TMT"), "Media type", nullptr, "Media Type", "Media type", Text_Rule::Plain},
    {Id4("TMOO"), 0, "Mood", nullptr, "Mood", nullptr, Text_Rule::Plain},
    {Id4("TOAL"), Id3("TOT"), "Original album/movie/show title", "Original album/Movie/Show title", "Original/Album",
     nullptr, Text_Rule::Plain},
    {Id4("TOFN"), Id3("TOF"), "Original filename", nullptr, "Original/FileName", nullptr, Text_Rule::Plain},
    {Id4("TOLY"), Id3("TOL"), "Original lyricist(s)/text writer(s)", "Original Lyricist(s)/text writer(s)",
     "Original/Lyricist", nullptr, Text_Rule::Plain},
    {Id4("TOPE"), Id3("TOA"), "Original artist(s)/performer(s)", nullptr, "Original/Performer", nullptr,
     Text_Rule::Plain},
    {Id4("TORY"), Id3("TOR"), "Original release year", nullptr, "Original/Released_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TOWN"), 0, "File owner/licensee", nullptr, "Owner", nullptr, Text_Rule::Plain},
    {Id4("TPE1"), Id3("TP1"), "Lead performer(s)/Soloist(s)",
     "Lead artist(s)/Lead performer(s)/Soloist(s)/Performing group", "Performer", nullptr, Text_Rule::Plain},
    {Id4("TPE2"), Id3("TP2"), "Band/orchestra/accompaniment", "Band/Orchestra/Accompaniment", "Album/Performer",
     nullptr, Text_Rule::Plain},
    {Id4("TPE3"), Id3("TP3"), "Conductor/performer refinement", "Conductor/Performer refinement", "Conductor", nullptr,
     Text_Rule::Plain},
    {Id4("TPE4"), Id3("TP4"), "Interpreted, remixed, or otherwise modified by",
     "Interpreted,                                          remixed,                                          or "
     "otherwise modified by",
     "RemixedBy", nullptr, Text_Rule::Plain},
    {Id4("TPOS"), Id3("TPA"), "Part of a set", nullptr, "", nullptr, Text_Rule::Part},
    {Id4("TPRO"), 0, "Produced notice", nullptr, "Producer_Copyright", nullptr, Text_Rule::Plain},
    {Id4("TPUB"), Id3("TPB"), "Publisher", nullptr, "Publisher", nullptr, Text_Rule::Plain},
    {Id4("TRCK"), Id3("TRK"), "Track number/Position in set", nullptr, "", nullptr, Text_Rule::Track},
    {Id4("TRDA"), Id3("TRD"), "Recording dates", nullptr, "Recorded_Date", nullptr, Text_Rule::Iso_Date},
    {Id4("TRSN"), 0, "Internet radio station name", nullptr, "ServiceName", nullptr, Text_Rule::Plain},
    {Id4("TRSO"), 0, "Internet radio station owner", nullptr, "ServiceProvider", nullptr, Text_Rule::Plain},
    {Id4("TSIZ"), Id3("TSI"), "Size", nullptr, "Size", nullptr, Text_Rule::Plain},
    {Id4("TSO2"), 0, "Performer order", nullptr, "Album/Performer/Sort", nullptr, Text_Rule::Plain},
    {Id4("TSOA"), 0, "Album sort order", nullptr, "Album/Sort", nullptr, Text_Rule::Plain},
    {Id4("TSOC"), 0, "Composer sort order", nullptr, "Composer/Sort", nullptr, Text_Rule::Plain},
    {Id4("TSOP"), 0, "Performer sort order", nullptr, "Performer/Sort", nullptr, Text_Rule::Plain},
    {Id4("TSOT"), 0, "Title sort order", nullptr, "Track/Sort", nullptr, Text_Rule::Plain},
    {Id4("TSRC"), Id3("TRC"), "ISRC (international standard recording code)",
     "ISRC (International Standard Recording Code)", "ISRC", nullptr, Text_Rule::Plain},
    {Id4("TSSE"), Id3("TSS"), "Software/Hardware and settings used for encoding",
     "Software/hardware and settings used for encoding", "Encoded_Library", nullptr, Text_Rule::Plain},
    {Id4("TSST"), 0, "Set subtitle", nullptr, "Part", nullptr, Text_Rule::Plain},
    {Id4("TYER"), Id3("TYE"), "Year", nullptr, "", nullptr, Text_Rule::Year},
    {Id4("MCDI"), 0, "Music CD identifier", nullptr, "MCDI", nullptr, Text_Rule::Flag},
};

// URL frames: the payload is the URL.
const Text_Frame Url_Frames[] = {
    {Id4("WOAF"), Id3("WAF"), "Official audio file webpage", nullptr, "Official audio file webpage", nullptr,
     Text_Rule::Plain},
    {Id4("WOAR"), Id3("WAR"), "Official artist/performer webpage", nullptr, "Performer/Url", "Service/Url",
     Text_Rule::Plain},
    {Id4("WOAS"), Id3("WAS"), "Official audio source webpage", nullptr, "Official audio source webpage", nullptr,
     Text_Rule::Plain},
    {Id4("WCOM"), Id3("WCM"), "Commercial information", nullptr, "Commercial information", nullptr, Text_Rule::Plain},
    {Id4("WCOP"), Id3("WCP"), "Copyright/Legal information", nullptr, "Copyright/Legal information", nullptr,
     Text_Rule::Plain},
    {Id4("WPUB"), Id3("WPB"), "Publishers official webpage", nullptr, "Publisher/Url", nullptr, Text_Rule::Plain},
    {Id4("WORS"), 0, "Official Internet radio station homepage", nullptr, "Service/Url", nullptr, Text_Rule::Plain},
    {Id4("WPAY"), 0, "Payment", nullptr, "Payment", nullptr, Text_Rule::Plain},
};

struct Skipped_Frame {
    std::uint32_t Id;
    std::uint32_t Id_V2;
    const char* Label;
};

// Frames whose payload is only passed over.
const Skipped_Frame Skipped_Frames[] = {
    {Id4("RBUF"), Id3("BUF"), "Recommended buffer size"},
    {Id4("PCNT"), Id3("CNT"), "Play counter"},
    {Id4("AENC"), Id3("CRA"), "Audio encryption"},
    {0, Id3("CRM"), "Encrypted meta frame"},
    {Id4("EQUA"), Id3("EQU"), "Equalization"},
    {Id4("ETCO"), Id3("ETC"), "Event timing codes"},
    {Id4("GEOB"), Id3("GEO"), "General encapsulated object"},
    {Id4("IPLS"), Id3("IPL"), "Involved people list"},
    {Id4("LINK"), Id3("LNK"), "Linked information"},
    {0, Id3("MCI"), "Music CD Identifier"},
    {Id4("MLLT"), Id3("MLL"), "MPEG location lookup table"},
    {Id4("POPM"), Id3("POP"), "Popularimeter"},
    {Id4("RVRB"), Id3("REV"), "Reverb"},
    {0, Id3("RVA"), "Relative volume adjustment"},
    {0, Id3("SLT"), "Synchronized lyric/text"},
    {0, Id3("STC"), "Synced tempo codes"},
    {0, Id3("TCP"), "iTunes Compilation Flag"},
    {Id4("UFID"), Id3("UFI"), "Unique file identifier"},
    {Id4("ASPI"), 0, "Audio seek point index"},
    {Id4("COMR"), 0, "Commercial frame"},
    {Id4("ENCR"), 0, "Encryption method registration"},
    {Id4("EQU2"), 0, "Equalisation (2)"},
    {Id4("GRID"), 0, "Group identification registration"},
    {Id4("OWNE"), 0, "Ownership frame"},
    {Id4("POSS"), 0, "Position synchronisation frame"},
    {Id4("RVA2"), 0, "Relative volume adjustment (2)"},
    {Id4("XRVA"), 0, "Relative volume adjustment (2)"},
    {Id4("SEEK"), 0, "Seek frame"},
    {Id4("SIGN"), 0, "Signature frame"},
    {Id4("SYTC"), 0, "Synchronised tempo codes"},
    {Id4("USER"), 0, "Terms of use"},
};

// The index is the picture type of the tag format, so the order must stay. The APE covers use the
// same numbers through Get_Id3v2_PictureType_Name.
const char* const Picture_Type_Names[] = {
    "Picture",       "FileIcon_32x32",     "FileIcon",        "Cover",
    "Cover_Back",    "LeafletPage",        "Cover_Media",     "Performer_Lead",
    "Performer",     "Conductor",          "Performer",       "Composer",
    "Lyricist",      "RecordingLocation",  "DuringRecording", "DuringPerformance",
    "ScreenCapture", "BrightColouredFish", "Illustration",    "PerformerLogo",
    "PublisherLogo",
};

const char* Replay_Gain_Name(std::uint8_t code) {
    switch (code) {
    case 1:
        return "Radio Gain Adjustment";
    case 2:
        return "Audiophile Gain Adjustment";
    default:
        return "";
    }
}

const char* Replay_Gain_Originator(std::uint8_t code) {
    switch (code) {
    case 1:
        return "Pre-set by artist/producer/mastering engineer";
    case 2:
        return "Set by user";
    case 3:
        return "Determined automatically";
    default:
        return "";
    }
}

// "2011-05-03T10:20:30" becomes "2011-05-03 10:20:30 UTC"; other texts stay as they are.
vosk::WideString Iso_Date(vosk::WideString value) {
    // With 12 characters, index 10 is the separator and something stands behind it. A plain date
    // such as "2011-05-03" or a year alone is therefore left unchanged.
    if (value.size() >= 12 && value[4] == u'-' && value[7] == u'-') {
        value[10] = u' ';
        value += u" UTC";
    }
    return value;
}

// A count of 100-nanosecond units since 1601 as the library's UTC date text (empty before 1970).
vosk::WideString Date_From_1601(const vosk::WideString& value, std::uint64_t divisor) {
    vosk::WideString date;
    // The callers' divisor of 10000 turns units of 100 nanoseconds into milliseconds: 10000000
    // units are 1000 ms.
    date.Format_Date_Milliseconds1601(value.Parse_Int64u() / divisor);
    return date;
}

} // namespace

std::string Get_Id3v2_PictureType_Name(std::uint8_t type) {
    // Type 3 gives "Cover"; type 21 is past the list and gives "21".
    if (type < std::size(Picture_Type_Names)) return Picture_Type_Names[type];
    return std::to_string(type);
}

// ---------------------------------------------------------------------------------------------------------------
// Tag header

void File_Id3v2::Read_File_Header() {
    std::uint32_t size_bits = 0;
    std::uint8_t flags = 0;
    Skip_CharCode3("identifier");
    Read_UInt8(Major_Version, "version_major");
    Skip_UInt8("version_revision");
    Read_UInt8(flags, "flags");
    Skip_Flag_Bit(flags, 7, "Unsynchronisation");
    Skip_Flag_Bit(flags, 6, "Extended header");
    Skip_Flag_Bit(flags, 5, "Experimental indicator");
    Read_UInt32_BE(size_bits, "Size");
    if (!Is_Element_Usable()) return;
    // The size leaves out the 10 bytes of the tag header, which are read by now. From here on the
    // member counts the tag bytes not yet given to a frame.
    Remaining_Tag_Size = Sync_Safe(size_bits);
    Trace_FieldInfo_Add_UInt64(Remaining_Tag_Size);
    Tag_Unsynchronisation = (flags & 0x80) != 0;

    // Only the frame layouts of versions 2, 3 and 4 are known here. The skip is cut to the bytes
    // at hand, since the tag may be longer than the buffer.
    if (Major_Version < 2 || Major_Version > 4) {
        Skip_Bytes(std::min<std::uint64_t>(Remaining_Tag_Size, Getter_Bytes_Left()), "Data");
        Reject_Parser("Id3v2");
        return;
    }

    if (flags & 0x40) {
        Push_Element_Named("Extended header");
        std::uint32_t size = 0;
        Read_UInt32_BE(size, "Size");
        std::uint64_t skipped = 0;
        // Version 4 stores a sync-safe size that includes its own 4 bytes, the others a plain size
        // that does not. A stored 6 therefore skips 2 more bytes in version 4 and 6 in version 3,
        // which takes 6 and 10 bytes from the tag.
        if (Major_Version == 4) {
            size = Sync_Safe(size);
            // The size counts its own 4 bytes; a smaller size or one past the tag leaves no frame to trust.
            if (size < 4 || size > Remaining_Tag_Size) {
                Rest_Is_Data = true;
                Add_Conformance_Message("GeneralCompliance", "Extended header size is wrong", 1);
            } else {
                skipped = size - 4;
            }
        } else {
            // The test for 4 comes first because the subtraction would wrap on a smaller
            // remainder.
            if (Remaining_Tag_Size < 4 || size > Remaining_Tag_Size - 4) {
                Rest_Is_Data = true;
                Add_Conformance_Message("GeneralCompliance", "Extended header size is wrong", 1);
            } else {
                skipped = size;
            }
        }
        if (!Rest_Is_Data) {
            Skip_Bytes(skipped, "Extended header");
            Remaining_Tag_Size -= Major_Version == 4 ? skipped + 4 : skipped + 4;
        } else {
            // Only the size field is known to be consumed. What is left of the tag becomes a
            // single "Data" element.
            Remaining_Tag_Size = Remaining_Tag_Size >= 4 ? Remaining_Tag_Size - 4 : 0;
        }
        Pop_Element();
        if (!Is_Element_Usable()) return;
    }

    Accept_Parser("Id3v2");
    // The language, delay and gain frames fill Audio stream 0, so it is created before any frame
    // is read.
    Create_Stream(StreamKind::Audio);
    // No frame follows in an empty tag, so no payload step would come to finish the parse.
    if (Remaining_Tag_Size == 0) Request_Finish("Id3v2");
}

// ---------------------------------------------------------------------------------------------------------------
// Frame header

void File_Id3v2::Read_Element_Header() {
    // The state of the frame before must go. Versions 2.2 and 2.3 have no read that would set
    // these two flags again, and positions left from an earlier scan would cut bytes out of the
    // wrong payload.
    Frame_Unsynchronisation = false;
    Data_Length_Indicator = false;
    Removed_Byte_Positions.clear();
    Frame_Bytes = 0;
    Is_Padding = false;

    const std::uint64_t header_size = Major_Version == 2 ? Frame_Header_Size_V2 : Frame_Header_Size;
    // Takes all the rest of the tag as one element with the code 0. As Frame_Bytes then equals the
    // remaining size, its payload brings the remainder to zero and ends the parse.
    const auto padding = [this](const char* name) {
        Is_Padding = true;
        Set_Header_Code_Named(0, name);
        Frame_Bytes = Remaining_Tag_Size;
        Set_Header_Size(Remaining_Tag_Size);
    };
    if (Rest_Is_Data) return padding("Data");
    // Tested before the wait below: when the tag itself is too short for a header, more input
    // would not help. It also keeps the subtraction that gives room from wrapping.
    if (Remaining_Tag_Size < header_size) return padding("Padding");
    if (Getter_Bytes_Left() < header_size) {
        Mark_Element_Waiting();
        return;
    }
    // No frame ID starts with a zero byte, so this is the padding behind the last frame. The test
    // also ensures that a real frame never has the code 0.
    if (Getter_Position()[0] == 0) return padding("Padding");

    std::uint32_t id = 0, size = 0;
    std::uint16_t flags = 0;
    if (Major_Version == 2) {
        Read_CharCode3(id, "Frame ID");
        Read_UInt24_BE(size, "Size");
    } else {
        Read_CharCode4(id, "Frame ID");
        // A four-character slot holding three characters and a zero is a version 2.2 frame.
        if ((id & 0xFF) == 0) id >>= 8;
        Read_UInt32_BE(size, "Size");
        // Version 2.4 stores frame sizes sync-safe, 2.3 plain: the bytes 00 00 02 01 mean 257 in
        // the first and 513 in the second.
        if (Major_Version == 4) {
            size = Sync_Safe(size);
            Trace_FieldInfo_Add_UInt32(size, " bytes");
        }
        Read_UInt16_BE(flags, "Flags");
        // The two versions keep flags of the same name at different bits: "Read only" is bit 13
        // here and bit 12 in 2.4. Only the two flags read into members change how the payload is
        // handled.
        if (Major_Version == 3) {
            Skip_Flag_Bit(flags, 15, "Tag alter preservation");
            Skip_Flag_Bit(flags, 14, "File alter preservation");
            Skip_Flag_Bit(flags, 13, "Read only");
            Skip_Flag_Bit(flags, 7, "Compression");
            Skip_Flag_Bit(flags, 6, "Encryption");
            Skip_Flag_Bit(flags, 5, "Grouping identity");
        } else {
            Skip_Flag_Bit(flags, 14, "Tag alter preservation");
            Skip_Flag_Bit(flags, 13, "File alter preservation");
            Skip_Flag_Bit(flags, 12, "Read only");
            Skip_Flag_Bit(flags, 6, "Grouping identity");
            Skip_Flag_Bit(flags, 3, "Compression");
            Skip_Flag_Bit(flags, 2, "Encryption");
            Read_Flag_Bit(flags, 1, Frame_Unsynchronisation, "Unsynchronisation");
            Read_Flag_Bit(flags, 0, Data_Length_Indicator, "Data length indicator");
        }
    }
    if (!Is_Element_Usable()) return;

    // A frame never reaches past the tag: the remaining size cannot wrap.
    std::uint64_t payload = size;
    const std::uint64_t room = Remaining_Tag_Size - header_size;
    if (payload > room) {
        vosk::WideString name;
        name.Format_Code4(id);
        Add_Conformance_Message("GeneralCompliance", "Frame " + name.Encode_Utf8() + " is longer than the tag", 1);
        payload = room;
    }

    // Either flag is enough: bit 7 of the tag header covers all frames, bit 1 of a 2.4 frame
    // header only its own.
    if (Tag_Unsynchronisation || Frame_Unsynchronisation) {
        if (Getter_Bytes_Left() < payload) {
            Mark_Element_Waiting();
            return;
        }
        const std::uint8_t* bytes = Getter_Position();
        // Starts at 1 because each test looks at the byte before. In FF 00 00 only position 1 is
        // recorded, as the second zero follows a zero and not FF.
        for (std::uint64_t i = 1; i < payload; ++i) {
            if (bytes[i - 1] != 0xFF || bytes[i] != 0x00) continue;
            Removed_Byte_Positions.push_back(i);
            // Versions 2.2 and 2.3 count the stored bytes without the inserted zeros.
            if (Major_Version < 4 && payload < room) {
                // Each inserted zero moves the end of the frame by one, and the loop bound moves
                // with it. A size of 4 over the stored bytes FF 00 E0 01 02 becomes a payload of
                // 5. It never grows past room, so the frame stays inside the tag.
                ++payload;
                if (Getter_Bytes_Left() < payload) {
                    Mark_Element_Waiting();
                    return;
                }
            }
        }
    }

    vosk::WideString name;
    if (Major_Version == 2 || id <= 0xFFFFFF)
        name.Format_Code3(id);
    else
        name.Format_Code4(id);
    // The ID becomes the element code, by which the payload step chooses the reader and the field.
    Set_Header_Code_Named_Wide(id, name);
    Frame_Bytes = header_size + payload;
    Set_Header_Size(Frame_Bytes);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame payload

void File_Id3v2::Read_Element_Payload() {
    // Charged before the payload is read, so that no return inside a reader can leave the budget
    // too high. The minimum keeps it from wrapping.
    Remaining_Tag_Size -= std::min(Remaining_Tag_Size, Frame_Bytes);
    if (Data_Length_Indicator) {
        // Traced only: the frame is its stored bytes.
        std::uint32_t length = 0;
        Read_UInt32_BE(length, "Data length");
        Trace_FieldInfo_Add_UInt32(Sync_Safe(length), " bytes");
    }

    if (!Removed_Byte_Positions.empty()) {
        // The payload without the zero bytes that unsynchronisation inserted, read in place of the buffer.
        std::vector<std::uint8_t> copy;
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        copy.reserve(Element_Data_Size);
        std::uint64_t from = 0;
        // Copies the runs between the inserted zeros: for FF 00 E0 with position 1 the runs are FF
        // and E0. Each new run starts one past the recorded position, which drops the zero.
        for (const std::uint64_t position : Removed_Byte_Positions) {
            if (position > Element_Data_Size) break;
            copy.insert(copy.end(), bytes + from, bytes + position);
            from = position + 1;
        }
        if (from < Element_Data_Size) copy.insert(copy.end(), bytes + from, bytes + Element_Data_Size);

        // The readers take their bytes through these members, so pointing them at the copy lets
        // the same readers serve both cases. They must be restored before the copy goes out of
        // scope, or they would point to freed memory.
        const std::uint8_t* saved_data = Buffer_Data;
        const std::uint64_t saved_length = Buffer_Length, saved_cursor = Buffer_Cursor,
                            saved_read = Element_Read_Offset, saved_size = Element_Data_Size;
        Buffer_Data = copy.data();
        Buffer_Length = copy.size();
        Buffer_Cursor = 0;
        Element_Data_Size = copy.size();
        // Keeps the 4 bytes of a data length that were read above from being read again as part of
        // the frame.
        Element_Read_Offset = std::min<std::uint64_t>(saved_read, copy.size());
        Dispatch_Frame();
        Buffer_Data = saved_data;
        Buffer_Length = saved_length;
        Buffer_Cursor = saved_cursor;
        Element_Data_Size = saved_size;
        // Offsets in the copy do not match the stored bytes, so the whole stored payload is marked
        // as read, whatever the reader left.
        Element_Read_Offset = saved_size;
        Removed_Byte_Positions.clear();
    } else {
        Dispatch_Frame();
        // A reader may stop early, for example on an unknown encoding. The rest is passed over so
        // that the next frame starts at its place.
        if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Junk");
    }

    if (Remaining_Tag_Size == 0) Request_Finish("Id3v2");
}

void File_Id3v2::Dispatch_Frame() {
    // Map_Frame chooses its path by which of these texts are set, so nothing from the frame before
    // may remain.
    Frame_Value.clear();
    Frame_Pair[0].clear();
    Frame_Pair[1].clear();
    const std::uint32_t id = static_cast<std::uint32_t>(Current_Element_Code);
    // Must come before the tables: padding has the code 0, which would match the first row whose
    // ID is 0 for one of the versions.
    if (Is_Padding) {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }

    for (const Text_Frame& frame : Text_Frames) {
        if (id != frame.Id && id != frame.Id_V2) continue;
        Label_Element(id == frame.Id_V2 && frame.Label_V2 ? frame.Label_V2 : frame.Label);
        Read_Text_Frame();
        // An empty text, as left by an unknown encoding or a compilation flag of "0", fills no
        // field.
        if (!Frame_Value.empty()) Map_Frame();
        return;
    }
    for (const Text_Frame& frame : Url_Frames) {
        if (id != frame.Id && id != frame.Id_V2) continue;
        Label_Element(frame.Label);
        Read_Url_Frame();
        Map_Frame();
        return;
    }
    for (const Skipped_Frame& frame : Skipped_Frames) {
        if (id != frame.Id && id != frame.Id_V2) continue;
        Label_Element(frame.Label);
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }

    // Frames with a layout of their own. Those that break out of the switch go on to Map_Frame
    // below; those that return have done their own mapping or need none.
    switch (id) {
    case Id4("COMM"):
    case Id3("COM"):
        Label_Element("Comments");
        Read_Description_Value();
        break;
    case Id4("TXXX"):
    case Id3("TXX"):
        Label_Element("User defined text information frame");
        Read_Description_Value();
        // Without a description the text would have no field name, so it goes to Comment.
        if (Frame_Pair[0].empty()) Frame_Pair[0] = u"Comment";
        break;
    case Id4("USLT"):
    case Id3("ULT"):
        Label_Element("Unsynchronised lyric/text transcription");
        Read_Description_Value();
        // A description is put in front of the lyrics, with the translated ": " between them,
        // because its own slot is needed for the field name.
        if (!Frame_Pair[0].empty())
            Frame_Pair[1] = Frame_Pair[0] + Global_Config::Instance().Translate(u": ") + Frame_Pair[1];
        Frame_Pair[0] = u"Lyrics";
        break;
    case Id4("WXXX"):
    case Id3("WXX"):
        Label_Element("User defined URL link frame");
        Read_User_Url_Frame();
        return;
    case Id4("APIC"):
    case Id3("PIC"):
        Label_Element("Attached picture");
        Read_Picture_Frame();
        return;
    case Id4("PRIV"):
        Label_Element("Private frame");
        Read_Private_Frame();
        return;
    case Id4("RGAD"):
        Label_Element("Replay Gain Adjustment");
        Read_Replay_Gain_Frame();
        return;
    case Id4("SYLT"):
        Label_Element("Synchronised lyric/text");
        Read_Synced_Lyrics_Frame();
        return;
    case Id4("XOLY"):
        Label_Element("Olympus");
        Read_Olympus_Frame();
        return;
    default:
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }

    if (id == Id4("COMM") || id == Id3("COM")) {
        // These descriptions are dropped by exact match, case included. A comment with any other
        // spelling would become a field of that name.
        static const char16_t* const ignored[] = {u"iTunes_CDDB_IDs",
                                                  u"iTunNORM",
                                                  u"iTunSMPB",
                                                  u"Songs-DB_Tempo",
                                                  u"Songs-DB_Preference",
                                                  u"MusicMatch_Tempo",
                                                  u"MusicMatch_Preference"};
        for (const char16_t* description : ignored)
            if (Frame_Pair[0] == description) return;
        if (Frame_Pair[0] == u"MusicMatch_Mood") {
            // A mood that is already there is kept; the comment only fills the gap.
            if (!Query_Field_By_Name_Ref(StreamKind::General, 0, "Mood").empty()) return;
            Frame_Pair[0] = u"Mood";
        }
        if (Frame_Pair[0].empty()) {
            // More than 13 means at least the 14 characters of the prefix. Such a text names the
            // application that encoded the file.
            if (Frame_Pair[1].size() > 13 && completion::Starts_With(Frame_Pair[1], u"ExactAudioCopy")) {
                Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Application", Frame_Pair[1]);
                return;
            }
            Frame_Pair[0] = u"Comment";
        }
    }
    Map_Frame();
}

// Handles the four ID3v2 encodings. Any other value reads nothing and leaves the output as it was,
// so the caller still has the bytes in front of it.
void File_Id3v2::Read_Encoded_Text(std::uint8_t encoding, std::uint64_t count, vosk::WideString& out,
                                   const char* name) {
    switch (encoding) {
    case 0:
        Read_Text_ISO_8859_1(count, out, name);
        break;
    case 1:
        Read_Text_UTF16(count, out, name);
        break;
    case 2:
        Read_Text_UTF16BE(count, out, name);
        break;
    case 3:
        Read_Text_UTF8(count, out, name);
        break;
    default:
        break;
    }
}

void File_Id3v2::Read_Text_Frame() {
    std::uint8_t encoding = 0;
    Read_UInt8(encoding, "Text_encoding");
    Read_Encoded_Text(encoding, Getter_Bytes_Left(), Frame_Value, "Information");
    const std::uint32_t id = static_cast<std::uint32_t>(Current_Element_Code);
    if (id == Id4("TCMP")) {
        // For the compilation frame "0" becomes empty, so that Dispatch_Frame maps nothing, and
        // "1" becomes "Yes". Other texts stay.
        if (Frame_Value == u"0") Frame_Value.clear();
        if (Frame_Value == u"1") Frame_Value = u"Yes";
    }
}

// The shared reader of the comment, user text and lyrics frames: encoding, language, description, value.
void File_Id3v2::Read_Description_Value() {
    // Encoding and language alone take 4 bytes. On this and the other early returns both texts
    // stay empty, and the bytes not read are passed over by the payload step.
    if (Getter_Bytes_Left() < 4) return;
    std::uint8_t encoding = 0;
    Read_UInt8(encoding, "Text_encoding");
    const std::uint32_t id = static_cast<std::uint32_t>(Current_Element_Code);
    // The user text frame has no language field; skipping 3 bytes there would eat the start of its
    // description.
    if (id != Id4("TXXX") && id != Id3("TXX")) Skip_CharCode3("Language");
    if (encoding > 3) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    const bool wide = encoding == 1 || encoding == 2;
    std::uint64_t end = 0;
    if (wide) {
        // Steps by whole 16-bit units, so a pair of zeros counts only at an even place: in 41 00
        // 00 00 the end is 2, not 1. The test of end + 1 keeps the pair inside the frame.
        while (end + 1 < left && (bytes[end] != 0 || bytes[end + 1] != 0))
            end += 2;
        // Without a terminator the description cannot be told from the value, so neither is read.
        if (end + 1 >= left) return;
    } else {
        while (end < left && bytes[end] != 0)
            ++end;
        if (end >= left) return;
    }
    Read_Encoded_Text(encoding, end, Frame_Pair[0], "Short_content_descrip");
    Skip_Bytes(wide ? 2 : 1, "Null");
    Read_Encoded_Text(encoding, Getter_Bytes_Left(), Frame_Pair[1], "The_actual_text");
}

// These frames have no encoding byte: the URL starts with the first byte of the payload.
void File_Id3v2::Read_Url_Frame() {
    Read_Text_ISO_8859_1(Getter_Bytes_Left(), Frame_Value, "URL");
}

// The description follows the encoding byte, but the URL after it is ISO-8859-1 whatever that byte
// says. An unknown encoding leaves stored at 0, so all the rest is taken as the URL.
void File_Id3v2::Read_User_Url_Frame() {
    if (Getter_Bytes_Left() == 0) return;
    std::uint8_t encoding = 0;
    Read_UInt8(encoding, "Text_encoding");
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    // The description ends at its terminator; the URL follows it.
    std::uint64_t stored = 0;
    switch (encoding) {
    case 1:
    case 2:
        while (stored + 1 < left && (bytes[stored] != 0 || bytes[stored + 1] != 0))
            stored += 2;
        // Counts the terminator with the description, so that the URL starts right after it. The
        // minimum matters when no terminator is found: the description then takes everything and
        // the URL is empty.
        stored = std::min(stored + 2, left);
        break;
    case 0:
    case 3:
        while (stored < left && bytes[stored] != 0)
            ++stored;
        stored = std::min(stored + 1, left);
        break;
    default:
        break;
    }
    Read_Encoded_Text(encoding, stored, Frame_Pair[0], "Description");
    Read_Text_ISO_8859_1(Getter_Bytes_Left(), Frame_Pair[1], "URL");
    if (Frame_Pair[1].empty()) return;
    if (Frame_Pair[0].empty()) Frame_Pair[0] = u"URL";
    Map_Frame();
}

// Reads the fields in front of the image one after the other, so that what is left of the frame is
// the image itself when Parse_Attached_Picture is called.
void File_Id3v2::Read_Picture_Frame() {
    std::uint8_t encoding = 0, type = 0;
    vosk::WideString mime, description;
    Read_UInt8(encoding, "Text_encoding");
    // Version 2.2 has a fixed three-letter format in place of the zero-terminated MIME type. A
    // format other than JPG or PNG leaves the MIME text empty.
    if (Major_Version == 2) {
        std::uint32_t format = 0;
        Read_CharCode3(format, "Image_format");
        if (format == Id3("JPG")) mime = u"image/jpeg";
        if (format == Id3("PNG")) mime = u"image/png";
    } else {
        const std::uint8_t* bytes = Getter_Position();
        const std::uint64_t left = Getter_Bytes_Left();
        std::uint64_t end = 0;
        while (end < left && bytes[end] != 0)
            ++end;
        Read_Text_ISO_8859_1(end, mime, "MIME_type");
        Skip_UInt8("Zero");
    }
    Read_UInt8(type, "Picture_type");
    const std::string type_name = Get_Id3v2_PictureType_Name(type);
    Trace_FieldInfo_Add_Text(type_name.c_str());
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    std::uint64_t end = 0;
    if (encoding == 1 || encoding == 2) {
        while (end + 1 < left && (bytes[end] != 0 || bytes[end + 1] != 0))
            end += 2;
        Read_Encoded_Text(encoding, std::min(end, left), description, "Description");
        Skip_Bytes(2, "Zero");
    } else {
        while (end < left && bytes[end] != 0)
            ++end;
        // With an unknown encoding the description is skipped by the same count, since the image
        // is found only by passing exactly over the text before it.
        if (encoding <= 3)
            Read_Encoded_Text(encoding, end, description, "Description");
        else
            Skip_Bytes(end, "Description");
        Skip_UInt8("Zero");
    }
    if (!Is_Element_Usable()) return;
    Map_Frame();
    vosk::WideString type_text;
    type_text.Decode_Utf8(type_name);
    Parse_Attached_Picture("ID3v2 APIC", description, type_text, mime, true);
}

void File_Id3v2::Read_Private_Frame() {
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t left = Getter_Bytes_Left();
    std::uint64_t end = 0;
    while (end < left && bytes[end] != 0)
        ++end;
    // The owner must be non-empty and end with a zero inside the frame; otherwise nothing tells
    // whose data this is.
    if (end == 0 || end >= left) {
        Skip_Bytes(left, "Unknown");
        return;
    }
    std::string owner;
    Read_Bytes_AsString(end, owner, "Owner identifier");
    Skip_UInt8("Zero");
    if (owner != "com.apple.streaming.transportStreamTimestamp") {
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    std::uint64_t dts = 0;
    Read_UInt64_BE(dts, "DTS");
    // The timestamp counts 90 kHz ticks in 33 bits, so a larger value is not one. The limit also
    // keeps the product below within 64 bits: 0x1FFFFFFFF times 1000000 is about 8.6 * 10^15.
    if (!Is_Element_Usable() || dts > 0x1FFFFFFFFull) return;
    // 90 ticks are one millisecond: 90000 gives a delay of 1000, and the next line gives the same
    // second as 1000000000 nanoseconds. That line multiplies first to lose less in the division.
    Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "Delay", dts / 90);
    Timing_Current.DTS = dts * 1000000 / 90;
}

void File_Id3v2::Read_Replay_Gain_Frame() {
    float peak = 0;
    Read_Float32_BE(peak, "Peak Amplitude");
    // Each adjustment is 16 bits: 3 for the name, 3 for the originator, 1 for the sign and 9 for
    // tenths of a decibel. 0x2E41 reads as name 1, originator 3, negative and 65, so -6.5 dB. A
    // single byte at the end is left to the caller.
    while (Getter_Bytes_Left() >= 2) {
        Push_Element_Named("Gain Adjustement");
        std::uint8_t name = 0, originator = 0;
        bool negative = false;
        std::uint16_t adjustment = 0;
        Begin_BitReading();
        Read_Bits_UInt8(3, name, "Name code");
        Trace_FieldInfo_Add_Text(Replay_Gain_Name(name));
        Read_Bits_UInt8(3, originator, "Originator code");
        Trace_FieldInfo_Add_Text(Replay_Gain_Originator(originator));
        Read_Bit_Flag(negative, "Sign bit");
        Read_Bits_UInt16(9, adjustment, "Replay Gain Adjustment");
        End_BitReading();
        const double gain = (negative ? -1.0 : 1.0) * adjustment / 10;
        vosk::WideString text;
        text.Format_Float64(gain, 1);
        Trace_FieldInfo_Add_WideString(text + u" dB");
        Pop_Element();
        if (!Is_Element_Usable()) break;
        // A gain that is already there is kept, whether it came from an earlier entry of this
        // frame or from another frame. Name 1 goes to the Audio stream, name 2 to the album field
        // of General.
        if (name == 1 && Query_Field_By_Name_Ref(StreamKind::Audio, 0, "ReplayGain_Gain").empty())
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "ReplayGain_Gain", gain, 1);
        if (name == 2 && Query_Field_By_Name_Ref(StreamKind::General, 0, "Album_ReplayGain_Gain").empty())
            Fill_Field_By_Name_Float(StreamKind::General, 0, "Album_ReplayGain_Gain", gain, 1);
    }
    // A peak of 0 is taken as not given.
    if (Is_Element_Usable() && peak != 0 && Query_Field_By_Name_Ref(StreamKind::Audio, 0, "ReplayGain_Peak").empty())
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "ReplayGain_Peak", peak, 6);
}

void File_Id3v2::Read_Synced_Lyrics_Frame() {
    // The fixed fields take 6 bytes: 1 of encoding, 3 of language, 1 of time stamp format and 1 of
    // content type.
    if (Getter_Bytes_Left() <= 5) {
        Skip_Bytes(Getter_Bytes_Left(), "(Problem)");
        return;
    }
    std::uint8_t encoding = 0;
    Read_UInt8(encoding, "Text encoding");
    Skip_CharCode3("Language");
    Skip_UInt8("Time_stamp_format");
    Skip_UInt8("Content_type");
    Read_Encoded_Text(encoding, Getter_Bytes_Left(), Frame_Value, "Short_content_descrip");
    Map_Frame();
}

// Olympus recorders: the maker and the model. The frame's fixed "Duration" is traced only: it is not the length of
// the recording.
void File_Id3v2::Read_Olympus_Frame() {
    // The layout is fixed: the fields up to the duration take 4 + 8 + 16 + 10 + 12 + 12 + 6 = 68
    // bytes, and anything after them is passed over.
    Skip_CharCode4("Format?");
    for (int i = 0; i < 4; ++i)
        Skip_UInt16_BE("(Unknown)");
    std::string model;
    Read_Bytes_AsString(16, model, "Model");
    for (int i = 0; i < 5; ++i)
        Skip_UInt16_BE("(Unknown)");
    Skip_Bytes(12, "Start time");
    Skip_Bytes(12, "End time");
    Skip_Bytes(6, "Duration");
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "(Unknown)");
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Hardware_CompanyName", u"Olympus");
    vosk::WideString text;
    text.Decode_Utf8_Range(model.data(), 0, model.size());
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Hardware_Model", text);
}

// ---------------------------------------------------------------------------------------------------------------
// Field mapping

void File_Id3v2::Map_Frame() {
    const std::uint32_t id = static_cast<std::uint32_t>(Current_Element_Code);
    Global_Config& global = Global_Config::Instance();
    vosk::WideString code;
    code.Format_Code4(id);
    // A mapping set in the configuration comes before the tables and the pair rules.
    if (global.Has_CustomMapping(u"Id3v2", code)) {
        const std::string field = global.Get_CustomMapping(u"Id3v2", code).Encode_Utf8();
        Fill_Field_By_Name(StreamKind::General, 0, field.c_str(), Frame_Value);
        return;
    }
    if (!Frame_Pair[0].empty() || !Frame_Pair[1].empty())
        Map_Pair_Frame();
    else
        Map_Text_Frame();
}

void File_Id3v2::Map_Text_Frame() {
    const std::uint32_t id = static_cast<std::uint32_t>(Current_Element_Code);
    // Decided by the ID and not by Major_Version, since a 2.3 or 2.4 tag can also hold a frame
    // with a three-letter ID.
    const bool v2 = id <= 0xFFFFFF;
    const StreamKind G = StreamKind::General;
    // This frame has its own reader and no row in the tables, so its field is named here.
    if (id == Id4("SYLT")) {
        Fill_Field_By_Name(G, 0, "Lyrics", Frame_Value);
        return;
    }
    const auto find = [id](const auto& table) -> const Text_Frame* {
        for (const Text_Frame& frame : table)
            if (id == frame.Id || id == frame.Id_V2) return &frame;
        return nullptr;
    };
    const Text_Frame* frame = find(Text_Frames);
    if (!frame) frame = find(Url_Frames);
    if (!frame) return;
    // A version 2.2 frame may have a field of its own: "TEN" goes to Encoded_Library, "TENC" to
    // EncodedBy.
    const char* field = v2 && frame->Field_V2 ? frame->Field_V2 : frame->Field;

    switch (frame->Rule) {
    case Text_Rule::Plain:
        if (*field) Fill_Field_By_Name(G, 0, field, Frame_Value);
        break;
    case Text_Rule::Compilation:
    case Text_Rule::Flag:
        if (frame->Rule == Text_Rule::Flag) Frame_Value = u"Yes";
        Fill_Field_By_Name(G, 0, field, Frame_Value);
        break;
    case Text_Rule::Iso_Date:
        Fill_Field_By_Name(G, 0, field, Iso_Date(Frame_Value));
        break;
    case Text_Rule::Language:
        Fill_Field_By_Name(StreamKind::Audio, 0, field, Frame_Value);
        break;
    case Text_Rule::Genre: {
        vosk::WideString genre = Frame_Value;
        // "(17)" gives "17", and a text that starts otherwise is kept. 255 stands for no genre and
        // gives an empty text, which is not filled for a version 2.2 ID.
        if (!genre.empty() && genre[0] == u'(') genre = genre.Extract_Between(u"(", u")");
        if (genre == u"255") genre.clear();
        if (!v2 || !genre.empty()) Fill_Field_By_Name(G, 0, "Genre", genre);
        break;
    }
    case Text_Rule::Year:
        // Kept and not filled yet, because the day and the time may come in later frames.
        Year = Frame_Value;
        break;
    case Text_Rule::Day_Month:
        // Only the form of 4 characters is taken, day first: "0305" is day 03 and month 05. Any
        // other length leaves the parts as they were.
        if (Frame_Value.size() == 4) {
            Day.assign(Frame_Value, 0, 2);
            Month.assign(Frame_Value, 2, 2);
        }
        break;
    case Text_Rule::Hour_Minute:
        if (Frame_Value.size() == 4) {
            Hour.assign(Frame_Value, 0, 2);
            Minute.assign(Frame_Value, 2, 2);
        }
        break;
    case Text_Rule::Track:
    case Text_Rule::Part: {
        const bool track = frame->Rule == Text_Rule::Track;
        vosk::WideStringList parts;
        // "3/12" gives position 3 and total 12; "3" alone fills only the position.
        parts.Set_Separator(0, u"/");
        parts.Split_Text(Frame_Value);
        if (parts.size() > 0 && !parts[0].empty())
            Fill_Field_By_Name(G, 0, track ? "Track/Position" : "Part/Position", parts[0]);
        if (parts.size() > 1 && !parts[1].empty())
            Fill_Field_By_Name(G, 0, track ? "Track/Position_Total" : "Part/Position_Total", parts[1]);
        break;
    }
    case Text_Rule::Nothing:
        break;
    }
}

void File_Id3v2::Map_Pair_Frame() {
    const StreamKind G = StreamKind::General, A = StreamKind::Audio;
    const vosk::WideString& description = Frame_Pair[0];
    const vosk::WideString& value = Frame_Pair[1];
    if (Current_Element_Code == Id4("TXXX")) {
        static const char16_t* const ignored[] = {
            u"AccurateRipResult", u"AccurateRipDiscID", u"CT_GAPLESS_DATA", u"OMG_AGENR", u"OMG_ALBMS",
            u"OMG_ASGTM",         u"OMG_ATPE1",         u"OMG_TIT2S",       u"OMG_TPE1S", u"OMG_TRLDA"};
        for (const char16_t* text : ignored)
            if (description == text) return;
        // Rows are matched on the description with case included. Decimals also chooses the path:
        // below 0 the text is filled as it is, otherwise it is read as a number and filled with
        // that many decimals.
        struct Replacing {
            const char16_t* Description;
            StreamKind Kind;
            const char* Field;
            int Decimals; // -1: the text as it is
        };
        static const Replacing replacing[] = {
            {u"DISCNUMBER", G, "Part/Position", -1},
            {u"DISCTOTAL", G, "Part/Position_Total", -1},
            {u"TRACKTOTAL", G, "Track/Position_Total", -1},
            {u"OMG_TRACK", G, "Track/Position", -1},
            {u"replaygain_album_gain", G, "Album_ReplayGain_Gain", 2},
            {u"replaygain_album_peak", G, "Album_ReplayGain_Peak", 6},
            {u"replaygain_track_gain", A, "ReplayGain_Gain", 2},
            {u"replaygain_track_peak", A, "ReplayGain_Peak", 6},
        };
        for (const Replacing& entry : replacing) {
            if (description != entry.Description) continue;
            if (entry.Decimals < 0)
                Fill_Field_By_Name(entry.Kind, 0, entry.Field, value, true);
            else
                Fill_Field_By_Name_Float(entry.Kind, 0, entry.Field, value.Parse_Float64(),
                                         static_cast<std::uint8_t>(entry.Decimals), true);
            return;
        }
        if (description == u"first_played_timestamp") {
            Fill_Field_By_Name(G, 0, "Played_First_Date", Date_From_1601(value, 10000));
            return;
        }
        if (description == u"last_played_timestamp") {
            Fill_Field_By_Name(G, 0, "Played_Last_Date", Date_From_1601(value, 10000));
            return;
        }
        if (description == u"added_timestamp") {
            Fill_Field_By_Name(G, 0, "Added_Date", Date_From_1601(value, 10000));
            return;
        }
        if (description == u"play_count") {
            Fill_Field_By_Name_UInt64(G, 0, "Played_Count", value.Parse_Int64u());
            return;
        }
    }
    // Any other description is itself the field name, so a user text described as "Mood" fills
    // Mood. The names set in Dispatch_Frame, such as Comment and Lyrics, arrive the same way.
    Fill_Field_By_Name(G, 0, description.Encode_Utf8().c_str(), value);
}

// ---------------------------------------------------------------------------------------------------------------
// Streams

void File_Id3v2::Populate_Streams() {
    // Without a year the other parts make no date. A Recorded_Date that a frame has already
    // filled, such as the recording time of version 2.4, is kept.
    if (Count_Streams(StreamKind::General) == 0 || Year.empty()) return;
    if (!Query_Field_By_Name_Ref(StreamKind::General, 0, "Recorded_Date").empty()) return;
    vosk::WideString date = Year;
    // Each part is added only when the coarser one is there, so the date has no gaps: the year
    // 2011 with "0305" and "1020" gives "2011-05-03 10:20", and without the time "2011-05-03".
    if (!Month.empty()) {
        date += u"-" + Month;
        if (!Day.empty()) {
            date += u"-" + Day;
            if (!Hour.empty()) {
                date += u" " + Hour;
                if (!Minute.empty()) date += u":" + Minute;
            }
        }
    }
    Fill_Field_By_Name(StreamKind::General, 0, "Recorded_Date", date);
}

} // namespace orbicle
