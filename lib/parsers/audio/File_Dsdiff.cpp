// DSDIFF: the chunk tree, the property chunks, comments and edited-master texts, and the duration.
#include "parsers/audio/File_Dsdiff.h"

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/audio/Audio_Chunks.h"

#include "Byte_Order.h"

#include <cstring>
#include <memory>
#include <string>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Four bytes of name and eight of size.
constexpr std::uint64_t Dsdiff_Chunk_Header_Size = 12;
// 14 bytes: 6 of time stamp, 2 of cmtType, 2 of cmtRef and 4 of count. Read_Comments uses it to
// bound the declared number of comments.
constexpr std::uint64_t Dsdiff_Comment_Minimum_Size = 14; // a comment of an empty text

// Loudspeaker positions of the "CHNL" identifiers, as bits of a mask.
constexpr std::uint8_t Dsdiff_Front_Left = 1, Dsdiff_Front_Centre = 2, Dsdiff_Front_Right = 4, Dsdiff_Side_Left = 8,
                       Dsdiff_Side_Right = 16, Dsdiff_Lfe = 32;

// Id is compared as all 32 bits, so a short identifier must be stored with its padding spaces.
// Position must be one non-zero bit, because Read_Channels takes 0 as "not in the table".
struct Dsdiff_Channel_Id {
    std::uint32_t Id;
    const char* Name;
    std::uint8_t Position;
};

// Several identifiers may share a name and a bit: SLFT and MLFT both read as "L" and front left. A
// new entry with a new bit also needs a branch in Build_Dsdiff_ChannelPositions_Text and a place
// in the counts of Read_Channels.
constexpr Dsdiff_Channel_Id Dsdiff_Channel_Ids[] = {
    {Four_CC("SLFT"), "L", Dsdiff_Front_Left},   {Four_CC("MLFT"), "L", Dsdiff_Front_Left},
    {Four_CC("SRGT"), "R", Dsdiff_Front_Right},  {Four_CC("MRGT"), "R", Dsdiff_Front_Right},
    {Four_CC("C   "), "C", Dsdiff_Front_Centre}, {Four_CC("LS  "), "Ls", Dsdiff_Side_Left},
    {Four_CC("RS  "), "Rs", Dsdiff_Side_Right},  {Four_CC("LFE "), "LFE", Dsdiff_Lfe},
};

// The three texts go to ChannelPositions, ChannelPositions/String2 and ChannelLayout, in this
// order.
struct Dsdiff_Layout {
    const char16_t* Positions;
    const char16_t* Counts;
    const char16_t* Layout;
};

// "lsConfig" 0 to 4.
constexpr Dsdiff_Layout Dsdiff_Loudspeaker_Configs[5] = {
    {u"Front: L R", u"2", u"L R"},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"Front: L C R, Side: L R", u"3/2", u"L R C Ls Rs"},
    {u"Front: L C R, Side: L R, LFE", u"3/2.1", u"L R C LFE Ls Rs"},
};

// A clock value with at least two digits (more when it needs them).
std::string Dsdiff_Two_Digits(std::uint64_t value) {
    std::string text = std::to_string(value);
    return value < 10 ? "0" + text : text;
}

} // namespace

std::string Get_Dsdiff_ChannelId_Name(std::uint32_t id) {
    for (const Dsdiff_Channel_Id& known : Dsdiff_Channel_Ids)
        if (known.Id == id) return known.Name;
    // An identifier outside the table becomes its own characters, taken from the highest byte down
    // with the spaces dropped: "C12 " gives "C12".
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        if (c != ' ') name += c;
    }
    return name;
}

// "Front: L C R, Side: L R, LFE" from a mask of positions.
std::string Build_Dsdiff_ChannelPositions_Text(std::uint8_t mask) {
    // The order of the text is fixed here and does not follow the order of the identifiers in the
    // chunk. Mask 29 (1 + 4 + 8 + 16) gives "Front: L R, Side: L R".
    std::string text;
    if (mask & (Dsdiff_Front_Left | Dsdiff_Front_Centre | Dsdiff_Front_Right)) {
        text = "Front:";
        if (mask & Dsdiff_Front_Left) text += " L";
        if (mask & Dsdiff_Front_Centre) text += " C";
        if (mask & Dsdiff_Front_Right) text += " R";
    }
    if (mask & (Dsdiff_Side_Left | Dsdiff_Side_Right)) {
        // The separator depends on what is already there, so a mask without front bits does not
        // begin with a comma.
        if (!text.empty()) text += ", ";
        text += "Side:";
        if (mask & Dsdiff_Side_Left) text += " L";
        if (mask & Dsdiff_Side_Right) text += " R";
    }
    if (mask & Dsdiff_Lfe) {
        if (!text.empty()) text += ", ";
        text += "LFE";
    }
    return text;
}

// "3/2.1" from the front, side and LFE counts.
std::string Build_Dsdiff_ChannelCounts_Text(std::uint64_t front, std::uint64_t side, std::uint64_t lfe) {
    // The front count is written even when it is 0, the others only when they are not: 2 front and
    // 1 LFE give "2.1", 2 side channels alone give "0/2".
    std::string text = std::to_string(front);
    if (side != 0) text += "/" + std::to_string(side);
    if (lfe != 0) text += "." + std::to_string(lfe);
    return text;
}

File_Dsdiff::File_Dsdiff() {
    Parser_Label = "Dsdiff";
    // Chunks are held whole only up to 16 MiB (Hold_Whole_Chunk); the sound data is skipped without being held.
    Payload_Must_Be_Whole = false;
}

bool File_Dsdiff::Test_File_Header() {
    // Too few bytes to decide: the parser is neither accepted nor rejected, so the question stays
    // open for a later call. The cursor is not moved here either, so FRM8 is read again as the
    // name of the first chunk.
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "FRM8", 4) == 0) {
        Accept_Parser();
        return true;
    }
    Reject_Parser();
    return false;
}

void File_Dsdiff::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DSDIFF");
    // The chunk handlers fill audio stream 0 by its index, so it is created before any chunk is
    // read.
    Create_Stream(StreamKind::Audio);
}

// Reads name and size, cuts the size to the file, adds the pad byte and hands over the total.
// Chunk_Is_Form and Chunk_Pad_Byte carry what Read_Element_Payload and Dispatch_Chunk need to know
// about this header.
void File_Dsdiff::Read_Element_Header() {
    const std::uint64_t chunk_start = Source_Offset + Buffer_Cursor;
    std::uint32_t name = 0;
    std::uint64_t size = 0;
    bool cut = false;
    Read_CharCode4(name, "Name");
    Read_UInt64_BE(size, "Size");
    if (!Is_Element_Usable()) return;
    // A chunk that runs past the end of the file is cut there.
    if (Source_Size != No_Value) {
        // Bytes left for the payload. The comparison comes before the subtraction because the
        // values are unsigned: with a file of 1000 bytes and a chunk at 900, room is 88; with a
        // chunk at 995 it is 0 instead of a huge number.
        const std::uint64_t room = Source_Size > chunk_start + Dsdiff_Chunk_Header_Size
                                       ? Source_Size - chunk_start - Dsdiff_Chunk_Header_Size
                                       : 0;
        if (size > room) {
            cut = true;
            // The cut applies at every level, the report only up to Header_Level 1. The reported
            // end, start + 12 + size, is held at No_Value when the sum would go beyond it.
            if (Header_Level <= 1)
                Report_Truncated_File(size > No_Value - chunk_start - Dsdiff_Chunk_Header_Size
                                          ? No_Value
                                          : chunk_start + Dsdiff_Chunk_Header_Size + size,
                                      false, "DSDIFF");
            size = room;
        }
    }
    // A form is dispatched under its form type instead of its name. The four bytes of formType
    // belong to the chunk's size, so nothing is added for them below. The flag is kept because
    // "DSD " is both a form type and the name of the sound data chunk.
    Chunk_Is_Form = name == Four_CC("FRM8");
    std::uint32_t code = name;
    if (Chunk_Is_Form) Read_CharCode4(code, "formType");
    // A chunk cut at the end of the file has no pad byte after it.
    Chunk_Pad_Byte = (size & 1) != 0 && !cut;
    // The pad byte is not part of the stored size, so it is added for the next header to be found:
    // a size of 5 becomes 6, and the whole element 18 bytes.
    if (Chunk_Pad_Byte) ++size;
    Set_Header_Code_Named_Wide(code, vosk::WideString().Format_Code4(name));
    Set_Header_Size(size > No_Value - Dsdiff_Chunk_Header_Size ? No_Value : Dsdiff_Chunk_Header_Size + size);
}

void File_Dsdiff::Read_Element_Payload() {
    // Handlers see the payload without its pad byte.
    const bool pad = Chunk_Pad_Byte && Is_Element_Complete() && Element_Data_Size >= 1;
    // Pad_Taken tells the skipping code that Element_Data_Size is already one byte shorter. It
    // differs from Chunk_Pad_Byte, which says that the chunk has a pad byte even while the chunk
    // is still incomplete.
    Pad_Taken = pad;
    if (pad) --Element_Data_Size;
    // The parent's code goes along because a chunk's meaning depends on where it lies; at the top
    // level there is no parent and 0 is passed.
    Dispatch_Chunk(Current_Element_Code, Element_Depth >= 2 ? Read_Level_Code(Element_Depth - 1) : 0);
    if (pad) {
        const bool exact = !Payload_Has_Children && Element_Read_Offset == Element_Data_Size;
        // The size is restored before the pad byte is read, since that byte lies past the
        // shortened payload. It is read here only if the handler stopped exactly at the end,
        // opened no child chunks and is not waiting for data.
        ++Element_Data_Size;
        if (exact && !Awaits_More_Data()) Skip_UInt8("pad");
    }
}

// Depth and parent are tested together with the code, as the same four letters recur: "DSD " is
// the form at depth 1 and the sound data at depth 2. A chunk in an unexpected place falls through
// to the last branch and is skipped whole.
void File_Dsdiff::Dispatch_Chunk(std::uint64_t code, std::uint64_t parent) {
    const bool in_form = Element_Depth == 2 && parent == Four_CC("DSD ");
    const bool in_prop = Element_Depth == 3 && parent == Four_CC("PROP");
    const bool in_dst = Element_Depth == 3 && parent == Four_CC("DST ");
    const bool in_diin = Element_Depth == 3 && parent == Four_CC("DIIN");
    constexpr StreamKind A = StreamKind::Audio;

    if (Element_Depth == 1) {
        if (Chunk_Is_Form && code == Four_CC("DSD ")) {
            Label_Element("Form DSD");
            Mark_Element_As_Container();
        } else {
            Skip_Payload(nullptr, "Unknown");
        }
    } else if (in_form && code == Four_CC("FVER")) {
        Label_Element("Format");
        // The handler runs only when Hold_Whole_Chunk returns true, so it can read its fields in
        // one go and keeps no state between calls. The other handlers behind this test rely on the
        // same.
        if (Hold_Whole_Chunk(*this)) Read_Format_Version();
    } else if (in_form && code == Four_CC("PROP")) {
        Label_Element("Property");
        // propType decides whether the rest is opened as chunks, so its four bytes must be there
        // first. PROP itself is not held whole: its children are read one by one.
        if (Element_Data_Size < 4 && !Is_Element_Complete()) {
            Mark_Element_Waiting();
            return;
        }
        std::uint32_t type = 0;
        Read_CharCode4(type, "propType");
        if (type == Four_CC("SND "))
            Mark_Element_As_Container();
        else
            Skip_Payload(nullptr, "Unknown");
    } else if (in_form && code == Four_CC("DSD ")) {
        Label_Element("DSD Sound Data");
        // Not held: the skip runs to the end of the chunk, its pad byte included.
        const std::uint64_t size = Chunk_Payload_Size(*this);
        Skip_Bytes(size - (Pad_Taken ? 1 : 0), "DSDsoundData");
        // The pad byte is taken off whether or not it was cut from this call's payload, because
        // Conclude_Streams computes the duration from StreamSize: 5 bytes of sound stored as 6
        // must count as 5.
        Fill_Field_By_Name_UInt64(A, 0, "StreamSize", size - (Chunk_Pad_Byte ? 1 : 0), 10, true);
        Fill_Field_By_Name(A, 0, "Format_Settings", u"Big", true);
        Fill_Field_By_Name(A, 0, "Format_Settings_Endianness", u"Big", true);
    } else if (in_form && code == Four_CC("DST ")) {
        Label_Element("DST Sound Data");
        Mark_Element_As_Container();
        // This size covers everything inside the DST chunk, the headers of its child chunks
        // included. It is not used for a duration, which comes from the frame information instead.
        Fill_Field_By_Name_UInt64(A, 0, "StreamSize", Chunk_Payload_Size(*this) - (Chunk_Pad_Byte ? 1 : 0), 10, true);
    } else if (in_form && code == Four_CC("DSTI")) {
        Skip_Payload("DST Sound Index Chunk", "indexData");
    } else if (in_form && code == Four_CC("COMT")) {
        Label_Element("Comments");
        if (Hold_Whole_Chunk(*this)) Read_Comments();
    } else if (in_form && code == Four_CC("DIIN")) {
        Label_Element("Edited Master Information");
        Mark_Element_As_Container();
    } else if (in_form && code == Four_CC("ID3 ")) {
        Label_Element("ID3v2 tags");
        if (Hold_Whole_Chunk(*this)) Read_Id3v2();
    } else if (in_prop && code == Four_CC("FS  ")) {
        Label_Element("Sample Rate");
        if (!Hold_Whole_Chunk(*this)) return;
        std::uint32_t rate = 0;
        Read_UInt32_BE(rate, "sampleRate");
        if (Is_Element_Usable()) Fill_Field_By_Name_UInt32(A, 0, "SamplingRate", rate, 10, true);
    } else if (in_prop && code == Four_CC("CHNL")) {
        Label_Element("Channels");
        if (Hold_Whole_Chunk(*this)) Read_Channels();
    } else if (in_prop && code == Four_CC("CMPR")) {
        Label_Element("Compression Type");
        if (Hold_Whole_Chunk(*this)) Read_Compression_Type();
    } else if (in_prop && code == Four_CC("ABSS")) {
        Label_Element("Absolute Start Time");
        if (Hold_Whole_Chunk(*this)) Read_Absolute_Start_Time();
    } else if (in_prop && code == Four_CC("LSCO")) {
        Label_Element("Loudspeaker Configuration");
        if (Hold_Whole_Chunk(*this)) Read_Loudspeaker_Configuration();
    } else if (in_dst && code == Four_CC("FRTE")) {
        Label_Element("DST Frame Information Chunk");
        if (Hold_Whole_Chunk(*this)) Read_Dst_Frame_Information();
    } else if (in_dst && code == Four_CC("DSTF")) {
        Label_Element("DST Frame Data Chunk");
        if (!Hold_Whole_Chunk(*this)) return;
        Skip_Bytes(Element_Data_Size, "DSTsoundData");
        // One frame is enough. If an FRTE chunk came first, its handler has already asked for this
        // jump.
        Jump_Past_Dst_Chunk();
    } else if (in_dst && code == Four_CC("DSTC")) {
        Label_Element("DST Frame CRC Chunk");
        if (Hold_Whole_Chunk(*this)) Skip_Bytes(Element_Data_Size, "crcData");
    } else if (in_diin && code == Four_CC("DIAR")) {
        Label_Element("Artist");
        if (Hold_Whole_Chunk(*this)) Read_Edited_Master_Text("artistText", "Performer");
    } else if (in_diin && code == Four_CC("DITI")) {
        Label_Element("Title");
        if (Hold_Whole_Chunk(*this)) Read_Edited_Master_Text("titleText", "Title");
    } else if (in_diin && code == Four_CC("EMID")) {
        Label_Element("Edited Master ID");
        if (Hold_Whole_Chunk(*this)) Skip_Bytes(Element_Data_Size, "emid");
    } else if (in_diin && code == Four_CC("MARK")) {
        Label_Element("Marker");
        if (Hold_Whole_Chunk(*this)) Read_Marker();
    } else {
        Skip_Payload(nullptr, "Unknown");
    }
}

void File_Dsdiff::Skip_Payload(const char* label, const char* name) {
    if (label) Label_Element(label);
    // The size comes from the chunk, not from Element_Data_Size, as these chunks are not held
    // whole. A pad byte already taken off is left for Read_Element_Payload; skipping it here too
    // would run one byte past the payload.
    Skip_Bytes(Chunk_Payload_Size(*this) - (Pad_Taken ? 1 : 0), name);
}

// The DST frames need not be read: the frame information (or the first frame) tells what the stream holds.
void File_Dsdiff::Jump_Past_Dst_Chunk() {
    const std::uint64_t end = Element_Stack[Element_Depth - 1].End_Offset;
    // Without a known end there is no target, so no jump is made and the reading goes on chunk by
    // chunk.
    if (end != No_Value) Jump_To_Offset(end, "DST frames");
}

// Syntax read exactly to the end of the chunk, else "Size is wrong".
void File_Dsdiff::Check_Exact_Size() {
    // Call it after the last field and before testing Is_Element_Usable(), as the callers do. A
    // pad byte of the chunk does not disturb the comparison, since Read_Element_Payload has taken
    // it off the size.
    if (Element_Read_Offset != Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
}

void File_Dsdiff::Read_Format_Version() {
    std::uint8_t version[4] = {};
    Read_UInt8(version[0], "version (1)");
    Read_UInt8(version[1], "version (2)");
    Read_UInt8(version[2], "version (3)");
    Read_UInt8(version[3], "version (4)");
    Check_Exact_Size();
    if (!Is_Element_Usable()) return;
    Fill_Field_By_Name_String(StreamKind::General, 0, "Format_Version",
                              "Version " + std::to_string(version[0]) + "." + std::to_string(version[1]) + "." +
                                  std::to_string(version[2]) + "." + std::to_string(version[3]));
}

void File_Dsdiff::Read_Comments() {
    std::uint16_t declared = 0;
    Read_UInt16_BE(declared, "numComments");
    if (!Is_Element_Usable()) return;
    std::uint64_t count = declared;
    // The declared number may be up to 65535 whatever the chunk holds, so it is bounded by the
    // bytes left: 30 bytes have room for at most 2 comments of 14 bytes or more.
    Clamp_Count_To_Element(count, Element_Data_Size - Element_Read_Offset, Dsdiff_Comment_Minimum_Size, "numComments");
    constexpr StreamKind G = StreamKind::General;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint16_t type = 0, ref = 0;
        std::uint32_t length = 0;
        vosk::WideString text;
        Push_Element_Named("comment");
        Skip_UInt16_BE("timeStampYear");
        Skip_UInt8("TimeStampMonth");
        Skip_UInt8("timeStampDay");
        Skip_UInt8("timeStampHour");
        Skip_UInt8("timeStampMinutes");
        Read_UInt16_BE(type, "cmtType");
        Read_UInt16_BE(ref, "cmtRef");
        Read_UInt32_BE(length, "count");
        Read_Text_Local(length, text, "commentText");
        // The pad byte of an odd text is not part of its length. Left unread, it would shift every
        // field of the next comment by one byte.
        if (length & 1) Skip_UInt8("pad");
        // Popped before the test below, so that the early return leaves the element levels
        // balanced. Comments stored in earlier rounds stay.
        Pop_Element();
        if (!Is_Element_Usable()) return;

        const vosk::WideString number = vosk::WideString().Format_Int64u(ref);
        const vosk::WideString separator = u", ";
        // cmtType picks the kind of comment, and cmtRef means something different for each kind: a
        // channel number, a kind of source or the field to fill.
        switch (type) {
        case 0:
            // A comment of type 0 with any other reference is dropped.
            if (ref == 0) Fill_Field_By_Name(G, 0, "Comment", text);
            break;
        case 1:
            // Reference 0 stands for no particular channel and leaves the text as it is; reference
            // 2 gives "Channel 2: " before it.
            Fill_Field_By_Name(G, 0, "Comment", ref == 0 ? text : u"Channel " + number + u": " + text);
            break;
        case 2: {
            // Reference 1 gives "Analogue recording, " before the text. From 3 on the number
            // itself is the prefix, as in "7, ", and the array is not indexed.
            const char16_t* kinds[3] = {u"DSD recording, ", u"Analogue recording, ", u"PCM recording, "};
            Fill_Field_By_Name(G, 0, "OriginalSourceForm",
                               (ref < 3 ? vosk::WideString(kinds[ref]) : number + separator) + text);
            break;
        }
        case 3: {
            // Here the reference selects the field: 1 fills EncodedBy, 4 fills Revision. From 5 on
            // the text goes to Comment behind its number.
            const char* fields[5] = {"Comment", "EncodedBy", "Encoded_Application", "Time zone", "Revision"};
            if (ref < 5)
                Fill_Field_By_Name(G, 0, fields[ref], text);
            else
                Fill_Field_By_Name(G, 0, "Comment", number + separator + text);
            break;
        }
        default:
            // Unknown types keep both numbers, so nothing is lost: type 5 with reference 3 gives
            // "5, 3, " and the text.
            Fill_Field_By_Name(G, 0, "OriginalSourceForm",
                               vosk::WideString().Format_Int64u(type) + separator + number + separator + text);
            break;
        }
    }
}

void File_Dsdiff::Read_Id3v2() {
    // With no parser for the tag, the payload is still consumed, under its name.
    std::unique_ptr<File__Analyze> tag = Make_Id3v2_Parser();
    if (!tag) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "ID3v2 tags");
        return;
    }
    Start_Sub_Parser(tag.get());
    Feed_Element_Rest_To_Sub_Parser(tag.get());
    Finish_Sub_Parser(tag.get());
    // Imported only after the sub-parser has been finished, and only if it made a General stream,
    // since stream 0 is named by index.
    if (tag->Count_Streams(StreamKind::General) != 0) Import_Stream(*tag, StreamKind::General, 0, 0, true);
}

// The identifiers are read to the end of the payload, not up to numChannels, which is stored as
// declared. MLFT, MRGT, "C   ", "LFE ", "LS  ", "RS  " give mask 63, 3 front, 2 side and 1 LFE,
// hence "Front: L C R, Side: L R, LFE", "3/2.1" and the layout "L R C LFE Ls Rs".
void File_Dsdiff::Read_Channels() {
    std::uint16_t channels = 0;
    Read_UInt16_BE(channels, "numChannels");
    std::uint8_t mask = 0;
    std::uint64_t front = 0, side = 0, lfe = 0;
    bool known = true;
    std::string layout;
    while (Is_Element_Usable() && Element_Read_Offset < Element_Data_Size) {
        // One to three bytes left over cannot hold an identifier.
        if (Element_Data_Size - Element_Read_Offset < 4) {
            Mark_Data_Untrusted("chID not valid");
            break;
        }
        std::uint32_t id = 0;
        Read_CharCode4(id, "chID");
        if (!layout.empty()) layout += ' ';
        layout += Get_Dsdiff_ChannelId_Name(id);
        std::uint8_t position = 0;
        for (const Dsdiff_Channel_Id& entry : Dsdiff_Channel_Ids)
            if (entry.Id == id) position = entry.Position;
        // One unknown identifier is enough to give up positions and counts for the whole chunk, as
        // they would be incomplete. The layout text goes on, with the unknown identifier under its
        // own letters.
        if (position == 0) known = false;
        if (!known) continue;
        // Bits merge while counts add up: SLFT and MLFT together set one bit but count as 2 front
        // channels.
        mask |= position;
        if (position & (Dsdiff_Front_Left | Dsdiff_Front_Centre | Dsdiff_Front_Right))
            ++front;
        else if (position & (Dsdiff_Side_Left | Dsdiff_Side_Right))
            ++side;
        else
            ++lfe;
    }
    if (!Is_Element_Usable()) return;
    constexpr StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name_UInt16(A, 0, "Channel(s)", channels, 10, true);
    vosk::WideString text;
    if (known) {
        text.Decode_Utf8(Build_Dsdiff_ChannelPositions_Text(mask));
        // The LSCO chunk fills the same three fields. The texts built here match those of
        // Dsdiff_Loudspeaker_Configs for the usual channel order, so a change of wording must be
        // made in both places.
        Fill_Field_By_Name_If_Changed(A, 0, "ChannelPositions", text);
        text.Decode_Utf8(Build_Dsdiff_ChannelCounts_Text(front, side, lfe));
        Fill_Field_By_Name_If_Changed(A, 0, "ChannelPositions/String2", text);
    }
    text.Decode_Utf8(layout);
    Fill_Field_By_Name_If_Changed(A, 0, "ChannelLayout", text);
}

void File_Dsdiff::Read_Compression_Type() {
    std::uint32_t type = 0;
    std::uint8_t count = 0;
    Read_CharCode4(type, "compressionType");
    Read_UInt8(count, "Count");
    Skip_Bytes(count, "compressionName");
    if (!Is_Element_Usable()) return;
    // The known types lose their trailing space. Conclude_Streams compares the field with exactly
    // "DSD" before it computes a duration, so this text must not change alone.
    const vosk::WideString format = type == Four_CC("DSD ")   ? vosk::WideString(u"DSD")
                                    : type == Four_CC("DST ") ? vosk::WideString(u"DST")
                                                              : vosk::WideString().Format_Code4(type);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", format, true);
}

// The last part is a count of samples, not of frames: 1 h 2 min 3 s and 4 samples give
// "01:02:03:04", and 44100 samples would end in ":44100".
void File_Dsdiff::Read_Absolute_Start_Time() {
    std::uint16_t hours = 0;
    std::uint8_t minutes = 0, seconds = 0;
    std::uint32_t samples = 0;
    Read_UInt16_BE(hours, "hours");
    Read_UInt8(minutes, "minutes");
    Read_UInt8(seconds, "seconds");
    Read_UInt32_BE(samples, "samples");
    if (!Is_Element_Usable()) return;
    // Hours, minutes or seconds of 100 or more keep all their digits.
    Fill_Field_By_Name_String(StreamKind::Audio, 0, "TimeCode_FirstFrame",
                              Dsdiff_Two_Digits(hours) + ":" + Dsdiff_Two_Digits(minutes) + ":" +
                                  Dsdiff_Two_Digits(seconds) + ":" + Dsdiff_Two_Digits(samples));
}

void File_Dsdiff::Read_Loudspeaker_Configuration() {
    std::uint16_t config = 0;
    Read_UInt16_BE(config, "lsConfig");
    // 0xFFFF leaves the fields as they are, so a layout taken from the CHNL chunk stays.
    if (!Is_Element_Usable() || config == 0xFFFF) return;
    constexpr StreamKind A = StreamKind::Audio;
    if (config < 5) {
        // Configurations 1 and 2 name no layout.
        const Dsdiff_Layout& layout = Dsdiff_Loudspeaker_Configs[config];
        if (*layout.Positions == 0) return;
        Fill_Field_By_Name_If_Changed(A, 0, "ChannelPositions", layout.Positions);
        Fill_Field_By_Name_If_Changed(A, 0, "ChannelPositions/String2", layout.Counts);
        Fill_Field_By_Name_If_Changed(A, 0, "ChannelLayout", layout.Layout);
        return;
    }
    // Any other number is shown as it is, in positions and layout; there are no counts to derive
    // from it.
    const vosk::WideString number = vosk::WideString().Format_Int64u(config);
    Fill_Field_By_Name_If_Changed(A, 0, "ChannelPositions", number);
    Fill_Field_By_Name_If_Changed(A, 0, "ChannelLayout", number);
}

void File_Dsdiff::Read_Dst_Frame_Information() {
    std::uint32_t frames = 0;
    std::uint16_t rate = 0;
    Read_UInt32_BE(frames, "numFrames");
    Read_UInt16_BE(rate, "frameRate");
    Check_Exact_Size();
    if (Is_Element_Usable()) {
        constexpr StreamKind A = StreamKind::Audio;
        Fill_Field_By_Name_UInt16(A, 0, "FrameRate", rate, 10, true);
        Fill_Field_By_Name_UInt32(A, 0, "FrameCount", frames, 10, true);
        // Duration is in milliseconds: 7500 frames at 75 per second give 100000. A rate of 0 would
        // divide by zero, so no duration is filled then.
        if (rate != 0)
            Fill_Field_By_Name_Float32(A, 0, "Duration", static_cast<float>(frames) * 1000 / static_cast<float>(rate),
                                       3, true);
    }
    // Outside the test above, so the frames are passed over even when this chunk could not be
    // used.
    Jump_Past_Dst_Chunk();
}

// Serves artist and title alike; field names the General field to fill. A text of 5 bytes takes 4
// + 5 + 1 = 10 bytes, and its pad byte must be read before the size is checked.
void File_Dsdiff::Read_Edited_Master_Text(const char* name, const char* field) {
    std::uint32_t count = 0;
    vosk::WideString text;
    Read_UInt32_BE(count, "count");
    Read_Text_Local(count, text, name);
    if (count & 1) Skip_UInt8("pad");
    Check_Exact_Size();
    if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, field, text);
}

// Nothing of a marker is stored. The fields are stepped over one by one because the length of the
// text stands behind them.
void File_Dsdiff::Read_Marker() {
    std::uint32_t count = 0;
    Skip_UInt16_BE("hours");
    Skip_UInt8("minutes");
    Skip_UInt8("seconds");
    Skip_UInt32_BE("samples");
    Skip_UInt32_BE("offset");
    Skip_UInt16_BE("markType");
    Skip_UInt16_BE("markChannel");
    Skip_UInt16_BE("TrackFlags");
    Read_UInt32_BE(count, "count");
    Skip_Text_Local(count, "markerText");
}

// Runs at the end because its values come from different chunks: rate and channels from the
// properties, the size from the sound data, which may come in separate calls.
void File_Dsdiff::Conclude_Streams() {
    constexpr StreamKind A = StreamKind::Audio;
    const std::uint64_t rate = Query_Field_By_Name(A, 0, "SamplingRate").Parse_Int64u();
    const std::uint64_t size = Query_Field_By_Name(A, 0, "StreamSize").Parse_Int64u();
    const std::uint64_t channels = Query_Field_By_Name(A, 0, "Channel(s)").Parse_Int64u();
    // One bit per sample and channel: 705600 bytes are 5644800 bits, which for 2 channels at
    // 2822400 Hz last 1000 ms. The tests against 0 also keep the divisions defined. DST is left
    // out, as its size is that of compressed data.
    if (Query_Field_By_Name_Ref(A, 0, "Format") == u"DSD" && size != 0 && channels != 0 && rate != 0)
        Fill_Field_By_Name_Float(
            A, 0, "Duration",
            static_cast<double>(size) * 8 * 1000 / static_cast<double>(channels) / static_cast<double>(rate), 3, true);
    Fill_Dsd_Commercial_Name(*this);
}

} // namespace orbicle
