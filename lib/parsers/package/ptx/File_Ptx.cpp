/*
 * Recognises a Pro Tools session by its first 17 bytes, waits until the whole file is in the
 * buffer and reads it front to back in one pass. Test_File_Header decides whether to take the file
 * and creates the resolver that the matching fills later. Parse_Whole_Buffer then has Read_Session
 * walk the layout, where most fields are skipped just to reach the next one, and reports nothing
 * until that walk has succeeded. The walk leaves the track names, the directory and the file
 * entries in members; Match_Tracks_To_Files turns them into sources, and Conclude_Streams opens
 * those.
 */
#include "parsers/package/ptx/File_Ptx.h"

#include <cstring>

namespace orbicle {

namespace {

// The byte 3, then the 16 characters "0010111100101011".
constexpr std::uint8_t Ptx_Magic[17] = {0x03, 0x30, 0x30, 0x31, 0x30, 0x31, 0x31, 0x31, 0x31,
                                        0x30, 0x30, 0x31, 0x30, 0x31, 0x30, 0x31, 0x31};
constexpr std::uint64_t Min_File_Size = 256;
constexpr std::u16string_view Session_Format = u"Pro Tools Session File";
// A track record of the second and third lists gives its size: the name length and 31 bytes.
constexpr std::uint32_t Track_Record_Overhead = 31;
// Applied to list 3 alone, before the name of a record is read: the longest name that can pass has
// 65536 - 31 = 65505 bytes.
constexpr std::uint32_t Max_List3_Record_Size = 65536;
// Opaque block 4 holds 28 bytes when its length field says 21.
constexpr std::uint32_t Opaque4_Known_Length = 21;
// The smallest sizes of an audio track (the first list) and of a file name item, which bound their counts.
constexpr std::uint64_t Min_Track_Bytes = 111;
// A role byte, an ordered number, a name length and a purpose: 1 + 4 + 4 + 4 = 13 bytes with an
// empty name. A 1300-byte file can therefore declare at most 100 file names.
constexpr std::uint64_t Min_File_Name_Bytes = 13;

} // namespace

File_Ptx::File_Ptx() {
    Parser_Label = "Ptx";
    Stream_Id_Formats[0] = 105; // the parser number of its events
    Stream_Id_Widths[0] = 8;
}

// False has two meanings here: after Reject_Parser the file is refused; without it more bytes are
// needed before the test can decide.
bool File_Ptx::Test_File_Header() {
    if (Source_Size != No_Value && Source_Size < Min_File_Size) {
        Reject_Parser("Ptx");
        return false;
    }
    // If the cursor stood past the end, the unsigned subtraction would wrap to a huge count and
    // the comparison below would read outside the buffer.
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < sizeof Ptx_Magic) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, Ptx_Magic, sizeof Ptx_Magic) != 0) {
        Reject_Parser("Ptx");
        return false;
    }
    // Read whole: a file of unknown size, or above the bound, is not taken.
    if (Source_Size == No_Value || Source_Size > Max_File_Size) {
        Reject_Parser("Ptx");
        return false;
    }
    // Not a rejection: Read_Session cannot resume halfway, so it must not start before all
    // Source_Size bytes are held.
    if (held < Source_Size) return false;
    Create_Resolver(this, Per_File_Config);
    return true;
}

// Matching only registers the chosen files with the resolver; they are opened here.
void File_Ptx::Conclude_Streams() {
    Open_Referenced_Sources();
}

// The stream id is left unnamed because it plays no part: method and value alone are passed on to
// the referenced files.
std::int64_t File_Ptx::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_Referenced_Sources(method, value);
}

void File_Ptx::Parse_Whole_Buffer() {
    if (Is_Accepted() || Is_Finished()) return;
    // The layout can be entered only at the start of the file. At a later position, bytes still in
    // the buffer cause a rejection, and an empty rest is ignored.
    if (Source_Offset + Buffer_Cursor != 0) {
        if (Buffer_Length > Buffer_Cursor) Reject_Parser();
        return;
    }
    // Must be set before Read_Session, since Reject_Reading pops back to this depth.
    Base_Depth = Element_Depth;
    if (!Read_Session()) return;
    // The whole file is read.
    Element_Read_Offset = Buffer_Length - Buffer_Cursor;
    // Read_Session also returns true for a session whose file list was cut short, but marks this
    // level Untrusted; the mark is cleared again before the file is rejected.
    if (!Is_Element_Usable()) {
        Element_Stack[Element_Depth].Untrusted = false;
        Reject_Parser();
        return;
    }

    Accept_Parser("Ptx");
    Run_Fill("Ptx");
    // Both texts are fixed: Read_Session has already required the format name, and the version is
    // not taken from a field.
    Fill_Field_By_Name_Text(StreamKind::General, 0, "Format", "Pro Tools Session");
    Fill_Field_By_Name_Text(StreamKind::General, 0, "Format_Version", "Version 10");
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Name", Library_Name);
    Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Library_Version", Library_Version);
    Match_Tracks_To_Files();
}

// Failures happen inside nested elements, so the open ones are popped before rejecting. A bad
// record in list 2, for example, leaves two levels open: the list and the record.
void File_Ptx::Reject_Reading() {
    while (Element_Depth > Base_Depth)
        Pop_Element();
    Reject_Parser();
}

// Consumes 25 bytes plus the name: 4 for the length, 2 + 4 * 4 for the skipped fields and 3 for
// the ordered number. The length is returned so that lists 2 and 3 can check it against their
// record size; the ordered number serves the trace only.
std::uint32_t File_Ptx::Read_Track_Record(vosk::WideString& name) {
    std::uint32_t length = 0;
    std::uint32_t ordered = 0;
    Read_UInt32_LE(length, "(Same 1/2/3) Name length");
    Read_Text_UTF8(length, name, "(Same 1/2/3) Name");
    Skip_UInt16_LE("(Same 1/2/3) 0x0000 ");
    Skip_UInt32_LE("(Same 1/2/3) 0x00000000");
    Skip_UInt32_LE("(Same 1/2/3) 0x0000002A");
    Skip_UInt32_LE("(Same 1/2/3) Unknown");
    Skip_UInt32_LE("(Same 1/2/3) Unknown");
    Read_UInt24_LE(ordered, "(Same 1/2/3) Ordered number");
    if (Trace_Active) {
        Trace_ElementInfo_Add_UInt32(ordered);
        Trace_ElementInfo_Add_WideString(name);
    }
    return length;
}

// Splits the block into fields yet consumes exactly the given length, or the fields after it would
// be misread. Length 7 is read as 4 + 2 + 1, length 10 as 4 + 2 + 2 + 2, and length 3 as one
// piece.
void File_Ptx::Read_Opaque1(std::uint16_t length) {
    if (length >= 6) {
        Skip_UInt32_LE("Opaque1 - Unknown [1]");
        Skip_UInt16_LE("Opaque1 - Unknown [2]");
        if (length >= 8) {
            Skip_UInt16_LE("Opaque1 - 0x0000");
            if (length > 8) Skip_Bytes(length - 8u, "Opaque1 - Unknown [3]");
        } else if (length == 7) {
            Skip_UInt8("Opaque1 - Unknown [3]");
        }
    } else if (length != 0) {
        Skip_Bytes(length, "Opaque1");
    }
}

// Consumes exactly the given length, like Read_Opaque1. The first five fields take 18 bytes;
// length 20 leaves a rest of 2, while length 30 gives one more 4-byte field and a rest of 8.
void File_Ptx::Read_Opaque3(std::uint32_t length) {
    if (length < 18) {
        Skip_Bytes(length, "Opaque3");
        return;
    }
    Skip_UInt32_LE("Opaque3 - 0x06002026");
    Skip_UInt32_LE("Opaque3 - 0x00000000 [1]");
    Skip_UInt16_LE("Opaque3 - 0x0000");
    Skip_UInt32_LE("Opaque3 - Unknown [1]");
    Skip_UInt32_LE("Opaque3 - Unknown [2]");
    if (length >= 22) {
        Skip_UInt32_LE("Opaque3 - 0x00000000 [2]");
        if (length > 22) Skip_Bytes(length - 22u, "Opaque3 - Unknown  [4]");
    } else if (length > 18) {
        Skip_Bytes(length - 18u, "Opaque3 - Unknown [3]");
    }
}

// The fields are found by position alone, so each must be consumed at its exact width: one wrong
// size shifts everything after it. Labels such as "0x0500" are only trace names; the values they
// mention are not compared with the file.
bool File_Ptx::Read_Session() {
    const std::uint64_t file_size = Source_Size;
    std::uint32_t length = 0;
    vosk::WideString text;

    Push_Element_Named("Header");
    Skip_UInt8("Magic");
    Skip_Text_Local(16, "Magic");
    Skip_UInt16_LE("0x0500");
    Skip_UInt8("Unknown [1]");
    Skip_UInt8("0x5A [1]");
    Skip_UInt16_LE("0x0001");
    Skip_UInt16_LE("0x0004");
    Skip_UInt16_LE("0x0000 [1]");
    Skip_UInt32_LE("Unknown [2]");
    Skip_UInt16_LE("0x035A");
    Skip_UInt16_LE("0x6400");
    Skip_UInt16_LE("0x0000 [1]");
    Skip_UInt16_LE("0x0300");
    Skip_UInt16_LE("0x0000 [1]");
    Read_UInt32_LE(length, "WritingLibrary name length");
    Read_Text_UTF8(length, Library_Name, "Library name");
    Skip_UInt32_LE("0x00000003");
    Skip_UInt32_LE("Library version, major");
    Skip_UInt32_LE("Library version, minor");
    Skip_UInt32_LE("Library version, revision");
    Read_UInt32_LE(length, "Library version length");
    Read_Text_UTF8(length, Library_Version, "Library version");
    Skip_UInt8("0x01");
    Read_UInt32_LE(length, "Library release length");
    Skip_Text_UTF8(length, "Library release");
    Skip_UInt8("0x00 [1]");
    Read_UInt32_LE(length, "Format length");
    Read_Text_UTF8(length, text, "Format");
    // The opening bytes alone do not settle the format: this text must match exactly, including
    // case.
    if (std::u16string_view(text) != Session_Format) {
        Reject_Reading();
        return false;
    }
    Skip_UInt16_LE("0x0006");
    Read_UInt32_LE(length, "Platform length");
    Skip_Text_UTF8(length, "Platform");
    Skip_UInt32_LE("0x00000000");
    Skip_UInt16_LE("0x5A05");
    std::uint16_t opaque1 = 0;
    // The length is given here, but the block itself comes much later, after the second names
    // list.
    Read_UInt16_LE(opaque1, "Info list, Opaque length");
    Skip_UInt32_LE("Unknown [3]");
    Skip_UInt32_LE("0x00002067");
    Skip_UInt16_LE("0x0000 [1]");
    Skip_UInt16_LE("0x0000 (once) or 0x002A");
    Skip_UInt16_LE("0x0000 [1]");
    Skip_UInt16_LE("Unknown [4]");
    Skip_UInt32_LE("Unknown [5]");
    Skip_UInt32_LE("Unknown [6]");
    Pop_Element();

    std::uint32_t count = 0;
    Push_Element_Named("Info list");
    Read_UInt32_LE(count, "Info count");
    // Each item takes at least its 4-byte length, so a larger count cannot fit: a 4000-byte file
    // holds at most 1000 items. The same bound guards the other counts divided by 4.
    if (count > file_size / 4) {
        Reject_Reading();
        return false;
    }
    for (std::uint32_t i = 0; i < count && Is_Element_Usable(); ++i) {
        Push_Element_Named("Info");
        Read_UInt32_LE(length, "Info length");
        if (length) {
            Read_Text_UTF8(length, text, "Name");
            if (Trace_Active) Trace_ElementInfo_Add_WideString(text);
        }
        Pop_Element();
    }
    Pop_Element();

    // Shared by both names lists. The names go to the trace only, and a zero length is a valid
    // empty item.
    const auto read_names = [&](std::uint64_t items) {
        for (std::uint64_t i = 0; i < items && Is_Element_Usable(); ++i) {
            Push_Element_Named("Name");
            Read_UInt32_LE(length, "Name length");
            if (length) {
                Read_Text_UTF8(length, text, "Name");
                if (Trace_Active) Label_Element_Wide(text);
            }
            Pop_Element();
        }
    };

    Push_Element_Named("Unknown");
    Skip_UInt32_LE("0x00000000");
    Push_Element_Named("Names list 1");
    Read_UInt32_LE(count, "Names count minus 1");
    if (count > file_size / 4) {
        Reject_Reading();
        return false;
    }
    // The field stores one less than the number of names, so a stored 0 still means one name to
    // read.
    read_names(std::uint64_t(count) + 1);
    Pop_Element();
    Skip_UInt32_LE("0x00000000");
    Skip_UInt32_LE("0x00000000 or 0x0000002A");
    Skip_UInt32_LE("Unknown [7]");
    Skip_UInt32_LE("Unknown [8]");
    Push_Element_Named("Names list 2");
    Read_UInt32_LE(count, "Names count");
    if (count > file_size / 4) {
        Reject_Reading();
        return false;
    }
    read_names(count);
    Pop_Element();
    Skip_UInt32_LE("0x00000000");
    Skip_UInt32_LE("0x0000002A [1]");
    Skip_UInt32_LE("Unknown [9]");
    Skip_UInt32_LE("Unknown [10]");
    Skip_UInt32_LE("0x00000000");
    Skip_UInt8("0x00 or 0x01 [2]");
    Skip_UInt8("0x01");
    Skip_UInt8("0x00 or 0x01 or 0x02");
    Skip_UInt8("0x00 [2]");
    Skip_UInt8("0x01");
    Skip_UInt8("0x00 (once) or 0x01");
    Skip_UInt8("0x00 or 0x01 (once)");
    Skip_UInt8("0x00 or 0x01 (once) or 0x5A");
    Read_Opaque1(opaque1);
    Skip_UInt16_LE("0x2519");
    Skip_UInt16_LE("0x0001");
    Skip_UInt32_LE("0x00000000 or B5112287");
    Skip_UInt32_LE("0x00000000 or 4037F9DC");
    Skip_UInt32_LE("0x00000001 [1]");
    Skip_UInt16_LE("0x0003");
    Pop_Element();

    std::uint32_t audio_count = 0;
    Read_UInt32_LE(audio_count, "Audio count");
    if (audio_count > file_size / Min_Track_Bytes) {
        Reject_Reading();
        return false;
    }
    Push_Element_Named("Audio tracks list 1");
    for (std::uint32_t i = 0; i < audio_count && Is_Element_Usable(); ++i) {
        Push_Element_Named("Name");
        Skip_UInt16_LE("0x0000 [New]");
        vosk::WideString name;
        Read_Track_Record(name);
        // "Lf" names the low-frequency channel.
        if (name == vosk::WideString(u"Lf")) name = vosk::WideString(u"Lfe");
        // Lowercase because the matching compares with Name_Lower. The order of the list must be
        // kept too, since the first passes pair tracks and files by position.
        name.Convert_To_Lower();
        Ptx_Track_Names.push_back(name);
        Pop_Element();
    }
    Pop_Element();

    // Lists 2 and 3 repeat the records with their size.
    const auto read_sized_list = [&](const char* list_name, std::uint64_t items, const char* first_field,
                                     bool bound_size) {
        // On failure it returns with its elements still open, so the caller has to go through
        // Reject_Reading.
        Push_Element_Named(list_name);
        for (std::uint64_t i = 0; i < items && Is_Element_Usable(); ++i) {
            Push_Element_Named("Name");
            std::uint32_t size = 0;
            Skip_UInt24_LE(first_field);
            Read_UInt32_LE(size, "(Same   2/3) Size");
            if (bound_size && size > Max_List3_Record_Size) return false;
            Skip_UInt32_LE("(Same   2/3) 0x0000251A");
            vosk::WideString name;
            const std::uint32_t name_length = Read_Track_Record(name);
            Skip_UInt16_LE("(Same   2/3) 0x0000");
            // The size counts what follows it: 4 bytes, the 25 + name of the track record, and 2
            // more. A 4-byte name must give 35. The sum is made in 64 bits so that a huge name
            // length cannot wrap into a match.
            if (Is_Element_Usable() && std::uint64_t(size) != std::uint64_t(name_length) + Track_Record_Overhead)
                return false;
            Pop_Element();
        }
        Pop_Element();
        return true;
    };
    // List 2 has no count of its own and reuses that of list 1; list 3 reads one below.
    if (!read_sized_list("Audio tracks list 2", audio_count, "(Same   2/3) 0x00025A [1]", false)) {
        Reject_Reading();
        return false;
    }
    Read_UInt32_LE(count, "Audio count");
    if (count > file_size / 4) {
        Reject_Reading();
        return false;
    }
    if (!read_sized_list("Audio tracks list 3", count, "(Same   2/3) 0x00025A [2]", true)) {
        Reject_Reading();
        return false;
    }

    Skip_UInt16_LE("0x0000 [4]");
    Skip_UInt16_LE("0x0018");
    Skip_UInt32_LE("0x00000001 [2]");
    Skip_UInt16_LE("0x0018");
    Skip_UInt32_LE("0x00000001 [2]");
    Skip_UInt16_LE("0x0001 [3]");
    Skip_UInt24_LE("0x00095A");
    Read_UInt32_LE(length, "Opaque2 length");
    Skip_Bytes(length, "Opaque2");
    Skip_UInt8("0x5A [2]");
    Skip_UInt16_LE("0x0003 (10.0) or 0x0004 (10.2+)");
    std::uint32_t opaque3 = 0;
    Read_UInt32_LE(opaque3, "Opaque3 length");
    Read_Opaque3(opaque3);
    Skip_UInt24_LE("0x00025A [3]");
    std::uint32_t opaque4 = 0;
    Read_UInt32_LE(opaque4, "0x00000015 (Opaque4 length?) or something else");
    // With any other value none of these fields is read, and the reading goes on directly with the
    // next one.
    if (opaque4 == Opaque4_Known_Length) {
        Skip_UInt32_LE("0x075A2032");
        Skip_UInt32_LE("0x00000C00");
        Skip_UInt32_LE("0x01204200");
        Skip_UInt32_LE("0x00000000 or 0x01000000");
        Skip_UInt32_LE("Unknown [13]");
        Skip_UInt8("0x00 [3]");
        Skip_UInt24_LE("0x00025A [4]");
        Skip_UInt32_LE("Unknown [14]");
    }
    Skip_UInt32_LE("Unknown [15]");
    Skip_UInt32_LE("0x015A0000");
    Skip_UInt32_LE("Unknown [16]");
    Skip_UInt32_LE("Unknown [17]");
    Skip_UInt32_LE("0x01000000");
    std::uint32_t file_count = 0;
    Read_UInt32_LE(file_count, "File name count");
    if (file_count > file_size / Min_File_Name_Bytes) {
        Reject_Reading();
        return false;
    }
    Read_UInt32_LE(length, "Directory length");
    Read_Text_UTF8(length, Directory, "Directory");
    Skip_UInt32_LE("0x00000000 [11]");

    Push_Element_Named("File names");
    for (std::uint32_t i = 0; i < file_count && Is_Element_Usable(); ++i) {
        Push_Element_Named("File names");
        Ptx_File_Entry entry;
        Read_UInt8(entry.Role, "role? (0x02 for WAV files)");
        Skip_UInt32_LE("Ordered number except WAV files and -1");
        Read_UInt32_LE(length, "File Name length");
        Read_Text_UTF8(length, entry.Name, "File Name");
        if (Trace_Active) Label_Element_Wide(entry.Name);
        Read_CharCode4(entry.Purpose, "Purpose (e.g. EVAW for .wav files)");
        // Name keeps its case for building the path; the lowercase copy is made once here for the
        // comparisons.
        entry.Name_Lower = entry.Name;
        entry.Name_Lower.Convert_To_Lower();
        // An entry that ran past the end of the data is dropped, not stored half filled.
        if (Is_Element_Usable()) Files.push_back(std::move(entry));
        Pop_Element();
    }
    // Asked while the list is still the current element; after Pop_Element the same call would
    // answer for its parent.
    const bool usable = Is_Element_Usable();
    Pop_Element();
    Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    // The file names' element decides: a session cut short in its list gives nothing.
    if (!usable) Element_Stack[Element_Depth].Untrusted = true;
    return true;
}

} // namespace orbicle
