/*
 * Reads an ICC profile in three steps: the fixed header, the tag table, then the data of each tag.
 * Read_File_Header validates and, on success, creates the stream and Tag_Queue; the existence of
 * that queue is what lets Parse_Whole_Buffer go on. Read_Tag_Table fills the queue and
 * Read_Next_Tag takes entries off its front, asking for more data or a jump when a tag is not
 * held. Tag offsets count from Profile_Start, so this must be set before a tag is located. The
 * profile may be a file of its own or be handed over by another parser, and the two cases differ
 * in their size checks and in how missing data are treated.
 */
#include "parsers/image/File_Icc.h"

#include "parsers/shared/Colour_Names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// The header length is fixed; the tag count comes right after it, which is why Read_File_Header
// waits for 4 bytes more.
constexpr std::uint64_t Icc_Header_Size = 128;
// Signature, offset and size, four bytes each.
constexpr std::uint64_t Icc_Tag_Entry_Size = 12;
// A profile file of this size or more is not taken for one.
constexpr std::uint64_t Icc_Maximum_File_Size = 0x1000000;

// Packs four characters with the first in the highest byte, so "acsp" is 0x61637370. The array
// type admits only literals of four characters, and the step through uint8_t keeps a character
// above 0x7F from being sign-extended over its neighbours.
constexpr std::uint32_t Code4(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

struct Icc_Name {
    std::uint32_t Signature;
    const char16_t* Name;
};

constexpr Icc_Name Icc_Tag_Names[] = {
    {Code4("rTRC"), u"redTRC (Red channel tone reproduction curve)"},
    {Code4("gTRC"), u"greenTRC (Green channel tone reproduction curven)"},
    {Code4("bTRC"), u"blueTRC (Blue channel tone reproduction curve)"},
    {Code4("kTRC"), u"grayTRC (Gray channel tone reproduction curve)"},
    {Code4("rXYZ"), u"redMatrixColumn (Red colorant stimulus)"},
    {Code4("gXYZ"), u"greenMatrixColumn (Green colorant stimulus)"},
    {Code4("bXYZ"), u"blueMatrixColumn (Blue colorant stimulus)"},
    {Code4("kXYZ"), u"grayMatrixColumn (Gray colorant stimulus)"},
    {Code4("wtpt"), u"mediaWhitePoint (Media white-point stimulus)"},
    {Code4("bkpt"), u"mediaBlackPoint (Media black-point stimulus)"},
    {Code4("cicp"), u"cicp (Coding-independent code points)"},
    {Code4("cprt"), u"copyright (Profile copyright)"},
    {Code4("desc"), u"description (Profile name for display)"},
    {Code4("dmdd"), u"deviceModelDesc (Device model description)"},
    {Code4("dmnd"), u"deviceMfgDesc (Device manufacturer description)"},
    {Code4("vued"), u"viewingCondDesc (Viewing conditions description)"},
};

// Signatures shorter than four characters are padded with spaces, and the space is part of the
// match: "RGB " is found, "RGB" would not even compile as a Code4 argument.
constexpr Icc_Name Icc_ColorSpace_Names[] = {
    {Code4("RGB "), u"RGB"}, {Code4("CMY "), u"CMY"},   {Code4("CMYK"), u"CMYK"}, {Code4("GRAY"), u"Y"},
    {Code4("HLS "), u"HLS"}, {Code4("HSV "), u"HSV"},   {Code4("Lab "), u"Lab"},  {Code4("Luv "), u"Luv"},
    {Code4("XYZ "), u"XYZ"}, {Code4("YCbr"), u"YCbCr"}, {Code4("Yxy "), u"xyY"},
};

// The first row with the signature wins; one that is not in the table is shown as its
// four-character code, so the result still identifies it.
vosk::WideString Name_Or_Code(const Icc_Name* begin, const Icc_Name* end, std::uint32_t signature) {
    for (const Icc_Name* row = begin; row != end; ++row)
        if (row->Signature == signature) return vosk::WideString(row->Name);
    return vosk::WideString().Format_Code4(signature);
}

bool Is_Tag(std::uint32_t signature, const char (&a)[5]) {
    return signature == Code4(a);
}

// Both a null and an empty name fall back to the number, so a code without a name still leaves
// something in the field.
vosk::WideString Code_Name(const char* name, std::uint8_t code) {
    if (name && *name) return vosk::WideString().Decode_Utf8(name);
    return vosk::WideString().Format_Int8u(code);
}

} // namespace

vosk::WideString Get_Icc_Tag_Name(std::uint32_t signature) {
    return Name_Or_Code(std::begin(Icc_Tag_Names), std::end(Icc_Tag_Names), signature);
}

vosk::WideString Get_Icc_ColorSpace_Name(std::uint32_t signature) {
    return Name_Or_Code(std::begin(Icc_ColorSpace_Names), std::end(Icc_ColorSpace_Names), signature);
}

File_Icc::File_Icc() {
    Parser_Label = "ICC";
}

void File_Icc::Read_File_Header() {
    // Each call counts as one chunk when the creator has announced how many there are. The count
    // stops at Chunk_Count, so later calls with the last chunk present do not run past it.
    if (Chunk_Count != 0 && Chunk_Calls < Chunk_Count) ++Chunk_Calls;
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    // Until the last chunk has come and the header and tag count are held, nothing is read, so the
    // checks below start from the first byte of the profile.
    if ((Chunk_Count != 0 && Chunk_Calls < Chunk_Count) || held < Icc_Header_Size + 4) {
        Mark_Element_Waiting();
        return;
    }
    // This is the absolute position of the first header byte; the tag table and the tags are
    // located relative to it, also after jumps.
    Profile_Start = Source_Offset + Buffer_Cursor;

    std::uint32_t size = 0;
    Read_UInt32_BE(size, "Profile size");
    if (Is_Sub_Parser) {
        // An embedded profile may declare more than is held, which is reported as truncated
        // further down, but not less.
        if (size < held) {
            Reject_Parser("ICC");
            return;
        }
    } else if (Source_Size != No_Value && (size < Source_Size || size >= Icc_Maximum_File_Size)) {
        Reject_Parser("ICC");
        return;
    }
    Profile_Size = size;

    std::uint32_t colour_space = 0, signature = 0, model = 0;
    std::uint8_t major = 0, minor_fix = 0;
    Skip_CharCode4("Preferred CMM type");
    Push_Element_Named("Profile version");
    Read_UInt8(major, "Major");
    Begin_BitReading();
    std::uint8_t minor = 0, fix = 0;
    Read_Bits_UInt8(4, minor, "Minor");
    Read_Bits_UInt8(4, fix, "Fix");
    End_BitReading();
    // Only the upper four bits go into the filled version: the bytes 0x04 0x30 give "Version 4.3",
    // while the trace also shows the fix digit.
    minor_fix = minor;
    Skip_UInt16_BE("Reserved");
    if (Trace_Active)
        Trace_ElementInfo_Add_String(std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(fix));
    Pop_Element();
    Skip_CharCode4("Profile/Device class");
    Read_CharCode4(colour_space, "Colour space of data");
    Skip_CharCode4("PCS");
    Push_Element_Named("Date/Time");
    std::uint16_t date[6] = {};
    static const char* const Date_Names[6] = {"Year", "Month", "Day", "Hour", "Minute", "Second"};
    for (int k = 0; k < 6; ++k)
        Read_UInt16_BE(date[k], Date_Names[k]);
    if (Trace_Active) {
        char text[48];
        std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", date[0], date[1], date[2], date[3], date[4],
                      date[5]);
        Trace_ElementInfo_Add_Text(text);
    }
    Pop_Element();
    // A file has no container to vouch for it, so its date serves as a further test. All zeros
    // count as no date and pass; a month or day of 0 passes too, but a year before 1971 does not.
    if (!Is_Sub_Parser) {
        const bool zero = !date[0] && !date[1] && !date[2] && !date[3] && !date[4] && !date[5];
        const bool plausible =
            date[0] >= 1971 && date[1] <= 12 && date[2] <= 31 && date[3] < 24 && date[4] < 60 && date[5] < 60;
        if (!zero && !plausible) {
            Reject_Parser("ICC");
            return;
        }
    }
    Read_CharCode4(signature, "'acsp' profile file signature");
    // Nothing has been accepted or filled before this test, so a rejection here leaves no stream
    // behind.
    if (signature != Code4("acsp")) {
        Reject_Parser("ICC");
        return;
    }
    Skip_CharCode4("Primary platform signature");
    Skip_UInt32_BE("Flags");
    Skip_CharCode4("Device manufacturer");
    Read_CharCode4(model, "Device model");
    Skip_UInt32_BE("Device attributes");
    Skip_UInt32_BE("Device attributes");
    Skip_UInt32_BE("Rendering Intent");
    Push_Element_Named("Illuminant of the PCS");
    Read_XYZ_Number("X");
    Read_XYZ_Number("Y");
    Read_XYZ_Number("Z");
    Pop_Element();
    Skip_CharCode4("Profile creator signature");
    for (int k = 0; k < 4; ++k)
        Skip_UInt32_BE("Profile ID");
    // 100 bytes have been read at this point, so 28 are skipped. Computing the number from the
    // offset makes the header end at byte 128, where the tag count starts.
    Skip_Bytes(Icc_Header_Size - Element_Read_Offset, "Reserved");
    // An existing queue means that a header has been handled before; going on would create a
    // second stream.
    if (Tag_Queue) return;

    Accept_Parser("ICC");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"ICC");
    // An embedded profile is measured against the bytes held, a file against its full size, which
    // may be unknown and then gives no verdict.
    const std::uint64_t present = Is_Sub_Parser ? held : Source_Size;
    if (present != No_Value && size > present) Fill_Field_By_Name(StreamKind::General, 0, "Truncated", u"Yes");
    Fill_Field_By_Name_String(StreamKind::General, 0, "Format_Version",
                              "Version " + std::to_string(major) + '.' + std::to_string(minor_fix));
    // For other major versions only the format and version are filled. The queue is not created,
    // so no tag is read.
    if (major != 2 && major != 4) {
        Run_Finishing();
        return;
    }

    const std::uint64_t position = Create_Stream(Stream_Kind);
    // The device model "sRGB" stands for known colour properties, so they are filled from fixed
    // codes without waiting for a tag. The range code 2 is the full-range flag 1 plus one, the
    // same shift that Parse_cicp makes.
    if (model == Code4("sRGB")) {
        Fill_Field_By_Name(Stream_Kind, position, "colour_description_present", u"Yes", true);
        Fill_Field_By_Name_Text(Stream_Kind, position, "colour_primaries", Get_Colour_Primaries_Name(1), No_Value, true,
                                true);
        Fill_Field_By_Name_Text(Stream_Kind, position, "transfer_characteristics",
                                Get_Transfer_Characteristics_Name(13), No_Value, true, true);
        Fill_Field_By_Name_Text(Stream_Kind, position, "matrix_coefficients", Get_Matrix_Coefficients_Name(0), No_Value,
                                true, true);
        if (!No_ColorSpace)
            Fill_Field_By_Name_Text(Stream_Kind, position, "ColorSpace", Get_Colour_Space_From_Matrix(0), No_Value,
                                    true, true);
        Fill_Field_By_Name_Text(Stream_Kind, position, "colour_range", Get_Colour_Range_Name(2), No_Value, true, true);
    }
    const vosk::WideString space = Get_Icc_ColorSpace_Name(colour_space);
    Fill_Field_By_Name(Stream_Kind, position, "ColorSpace_ICC", space);
    // No_ColorSpace holds back the general ColorSpace field here, in the sRGB case above and in
    // Parse_cicp; ColorSpace_ICC is filled regardless.
    if (!No_ColorSpace) {
        Fill_Field_By_Name(Stream_Kind, position, "ColorSpace", space, true);
        Set_Field_Options(Stream_Kind, position, "ColorSpace_ICC", "N YTY");
    }
    // Created last, because from now on Parse_Whole_Buffer takes the bytes that follow for the tag
    // table.
    Tag_Queue = std::make_unique<std::deque<Icc_Tag_Entry>>();
}

// The number is a signed 32-bit value with 16 fraction bits: 0x00010000 is shown as 1.000000 and
// 0xFFFF8000 as -0.500000. It goes to the trace alone; no field is filled from it.
void File_Icc::Read_XYZ_Number(const char* name) {
    std::uint32_t value = 0;
    Read_UInt32_BE(value, name);
    if (Trace_Active) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", static_cast<std::int32_t>(value) / 65536.0);
        Trace_FieldInfo_Add_Text(text);
    }
}

// Can be entered again after each wait or jump: the table is read once, guarded by Tag_Table_Read,
// and the queue keeps the tags still to do. Finishing runs when the last entry has been taken off.
void File_Icc::Parse_Whole_Buffer() {
    if (!Tag_Queue || Is_Finished()) return;
    if (!Tag_Table_Read) {
        Read_Tag_Table();
        if (!Tag_Table_Read) return;
    }
    while (!Tag_Queue->empty())
        if (!Read_Next_Tag()) return;
    Run_Finishing();
}

void File_Icc::Read_Tag_Table() {
    const std::uint64_t held = Buffer_Length - std::min(Buffer_Cursor, Buffer_Length);
    if (held < 4) {
        Mark_Element_Waiting();
        return;
    }
    std::uint32_t peeked = 0;
    // The count is peeked at, not consumed, so that a wait for the rest of the table can start
    // over from the same position.
    Peek_UInt32_BE(peeked);
    // The count is lowered to what the profile can hold before its table is waited for.
    const std::uint64_t end = Profile_Start + Profile_Size;
    // The limit is the smaller of the declared end of the profile and the data there can be: the
    // file size for a file, the bytes already held for an embedded profile. With 120 bytes after
    // the count, 10 entries are the most that fit. Without this limit a damaged count could ask
    // for a table that never arrives.
    std::uint64_t present = Source_Offset + Buffer_Length;
    if (!Is_Sub_Parser && Source_Size != No_Value) present = Source_Size;
    if (present > end) present = end;
    const std::uint64_t table = Source_Offset + Buffer_Cursor + 4;
    std::uint64_t count = peeked;
    Clamp_Count_To_Element(count, present > table ? present - table : 0, Icc_Tag_Entry_Size, "TagCount");
    if (held < 4 + Icc_Tag_Entry_Size * count) {
        Mark_Element_Waiting();
        return;
    }
    Push_Element_Named("Tag table");
    Skip_UInt32_BE("TagCount");
    for (std::uint64_t k = 0; k < count; ++k) {
        Push_Element_Named("Tag");
        Icc_Tag_Entry entry;
        Read_UInt32_BE(entry.Signature, "Signature");
        if (Trace_Active) Trace_FieldInfo_Add_WideString(Get_Icc_Tag_Name(entry.Signature));
        Read_UInt32_BE(entry.Offset, "Offset");
        Read_UInt32_BE(entry.Size, "Size");
        if (Trace_Active) Trace_ElementInfo_Add_WideString(vosk::WideString().Format_Code4(entry.Signature));
        Pop_Element();
        // Entries stay in table order, which need not be the order of their data; Read_Next_Tag
        // therefore has to be able to jump backwards as well.
        Tag_Queue->push_back(entry);
    }
    Pop_Element();
    Tag_Table_Read = true;
}

// Answers true when the front entry is done with, read or dropped, and false when it must be tried
// again with other data; in that case the entry stays in the queue.
bool File_Icc::Read_Next_Tag() {
    const Icc_Tag_Entry entry = Tag_Queue->front();
    // All three are relative to the start of the profile, like the tag offsets: the read point,
    // the first byte of the buffer not yet given up, and the end of the data held.
    const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset - Profile_Start;
    const std::uint64_t consumed = Source_Offset + Buffer_Cursor - Profile_Start;
    const std::uint64_t present = Source_Offset + Buffer_Length - Profile_Start;
    const bool input_ended = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // The tag starts further on in the data held, so the gap is skipped without a jump: at
    // position 300, a tag at 304 costs 4 bytes of padding.
    if (position < entry.Offset && entry.Offset < present) {
        Skip_Bytes(entry.Offset - position, "Padding");
    } else if (entry.Offset < consumed || entry.Offset >= present) {
        // A jump beyond the end of a file would bring nothing, so the tag is dropped and the next
        // one tried. A tag that lies before the held data is still jumped to, even when the input
        // has ended.
        if (input_ended && !Is_Sub_Parser && entry.Offset >= present) {
            Tag_Queue->pop_front(); // beyond the end of a cut file
            return true;
        }
        // What was read is first moved into the buffer cursor, so that the jump starts from a
        // settled position with an empty element offset.
        Buffer_Cursor += Element_Read_Offset;
        Element_Read_Offset = 0;
        Jump_To_Offset(Profile_Start + entry.Offset);
        return false;
    }
    // The offset is below the end of the held data here, so the subtraction cannot wrap. A tag at
    // 400 of 200 bytes with data up to 500 is not complete: it waits, or is dropped when the file
    // has ended.
    if (entry.Size > present - entry.Offset) {
        if (input_ended && !Is_Sub_Parser) {
            Tag_Queue->pop_front();
            return true;
        }
        Buffer_Cursor += Element_Read_Offset;
        Element_Read_Offset = 0;
        Mark_Element_Waiting();
        return false;
    }

    Push_Element_Named_Wide(Get_Icc_Tag_Name(entry.Signature));
    const std::uint64_t start = Element_Read_Offset;
    const std::uint32_t tag = entry.Signature;
    // Tag data begin with a four-character type and four reserved bytes. A tag of 8 bytes or fewer
    // has nothing after them and is skipped as a whole below.
    if (entry.Size > 8) {
        std::uint32_t type = 0;
        Read_CharCode4(type, "Signature");
        Skip_UInt32_BE("Reserved");
        const std::uint64_t length = entry.Size - 8;
        // The branches choose by the tag and then check the type, because one tag may be stored in
        // different types. What a branch does not read is skipped after the chain.
        if (Is_Tag(tag, "rTRC") || Is_Tag(tag, "gTRC") || Is_Tag(tag, "bTRC") || Is_Tag(tag, "kTRC")) {
            Parse_curv(type, length);
        } else if (Is_Tag(tag, "rXYZ") || Is_Tag(tag, "gXYZ") || Is_Tag(tag, "bXYZ") || Is_Tag(tag, "kXYZ") ||
                   Is_Tag(tag, "wtpt") || Is_Tag(tag, "bkpt")) {
            // 20 bytes are the 8 of type and reserved and one triple of three 4-byte numbers.
            if (type == Code4("XYZ ") && entry.Size == 20) {
                Push_Element_Named("Value");
                Read_XYZ_Number("X");
                Read_XYZ_Number("Y");
                Read_XYZ_Number("Z");
                Pop_Element();
            }
        } else if (Is_Tag(tag, "cicp")) {
            Parse_cicp(type, length);
        } else if (Is_Tag(tag, "cprt")) {
            vosk::WideString text;
            if (type == Code4("mluc"))
                Read_Mluc(length, text);
            else if (type == Code4("text"))
                Read_Text_UTF8(length, text, "Value");
        } else if (Is_Tag(tag, "desc") || Is_Tag(tag, "dmdd") || Is_Tag(tag, "dmnd") || Is_Tag(tag, "vued")) {
            vosk::WideString text;
            if (type == Code4("desc")) {
                if (length >= 4) {
                    std::uint32_t count = 0;
                    Read_UInt32_BE(count, "Length");
                    // The count is widened before 4 is added: in 32 bits a count near the maximum
                    // would wrap to a small sum and pass.
                    if (length >= static_cast<std::uint64_t>(count) + 4) Read_Text_UTF8(count, text, "Value");
                }
            } else if (type == Code4("mluc")) {
                Read_Mluc(length, text);
            }
            // Of the four description tags, only the profile's own name is stored, and only if
            // there is a stream to take it; the others are shown in the trace.
            if (Is_Tag(tag, "desc") && Is_Element_Usable() && Count_Streams(Last_Stream_Kind) != 0 &&
                Last_Stream_Kind != StreamKind::None) {
                // The text ends at its first zero (version 2 descriptions count their terminating zero).
                const std::size_t zero = text.find(u'\0');
                if (zero != vosk::WideString::npos) text.resize(zero);
                Fill_Field_By_Name(Last_Stream_Kind, Last_Stream_Position, "colour_primaries_ICC_Description", text);
            }
        } else {
            Skip_Bytes(length, "Data");
        }
    }
    // Whatever the branch left, because of an unexpected type, a wrong length or trailing data, is
    // skipped, so that the next tag is located from the end of this one.
    const std::uint64_t read = Element_Read_Offset - start;
    if (read < entry.Size) Skip_Bytes(entry.Size - read, "Unknown");
    Pop_Element();
    Tag_Queue->pop_front();
    return true;
}

void File_Icc::Parse_curv(std::uint32_t type, std::uint64_t length) {
    if (type != Code4("curv")) return;
    std::uint32_t count32 = 0;
    Read_UInt32_BE(count32, "Count");
    // The values take two bytes each and are padded to a multiple of four: 3 values need 4 + 4 * 2
    // = 12 bytes with the count, a count of 0 needs 4. With another length the values are not read
    // one by one, and Read_Next_Tag skips them.
    if (4 + 4 * ((static_cast<std::uint64_t>(count32) + 1) / 2) != length) return;
    std::uint64_t count = count32;
    Clamp_Count_To_Element(count, length - 4, 2, "Count");
    for (std::uint64_t k = 0; k < count; ++k)
        Skip_UInt16_BE("Value");
    if (count % 2) Skip_UInt16_BE("Padding");
}

void File_Icc::Parse_cicp(std::uint32_t type, std::uint64_t length) {
    // The four code points take one byte each, so any other length is not read.
    if (type != Code4("cicp") || length != 4) return;
    std::uint8_t primaries = 0, transfer = 0, matrix = 0, full = 0;
    Read_UInt8(primaries, "Colour Primaries");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Primaries_Name(primaries));
    Read_UInt8(transfer, "Transfer Function");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Transfer_Characteristics_Name(transfer));
    Read_UInt8(matrix, "Matrix Coefficients");
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Matrix_Coefficients_Name(matrix));
    Read_UInt8(full, "Video Full Range Flag");
    // The flag is shifted by one for the name lookup: 0 asks for name 1, and 1 for name 2.
    if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Colour_Range_Name(full + 1U));
    // The codes are traced in any case, but filling needs a stream that exists already; this
    // method does not create one.
    if (!Is_Element_Usable() || Last_Stream_Kind == StreamKind::None || Count_Streams(Last_Stream_Kind) == 0) return;
    const StreamKind kind = Last_Stream_Kind;
    const std::uint64_t position = Last_Stream_Position;
    Fill_Field_By_Name(kind, position, "colour_description_present", u"Yes");
    Fill_Field_By_Name(kind, position, "colour_primaries", Code_Name(Get_Colour_Primaries_Name(primaries), primaries));
    Fill_Field_By_Name(kind, position, "transfer_characteristics",
                       Code_Name(Get_Transfer_Characteristics_Name(transfer), transfer));
    Fill_Field_By_Name(kind, position, "matrix_coefficients", Code_Name(Get_Matrix_Coefficients_Name(matrix), matrix));
    if (!No_ColorSpace) {
        const char* space = Get_Colour_Space_From_Matrix(matrix);
        // Not every matrix code need have a colour space; without one the ColorSpace field stays
        // as the header left it. A name equal to the present value is not filled again.
        if (space && *space) {
            const vosk::WideString text = vosk::WideString().Decode_Utf8(space);
            if (text != Query_Field_By_Name_Ref(kind, position, "ColorSpace"))
                Fill_Field_By_Name(kind, position, "ColorSpace", text, true);
        }
    }
    Fill_Field_By_Name_Text(kind, position, "colour_range", Get_Colour_Range_Name(full + 1U));
}

void File_Icc::Read_Mluc(std::uint64_t length, vosk::WideString& text) {
    // 8 bytes hold the number of records and their size, the least that can be read.
    if (length < 8) return;
    std::uint32_t records = 0, record_size = 0;
    Read_UInt32_BE(records, "Number of records");
    Read_UInt32_BE(record_size, "Record size");
    // The whole record table must fit in the tag: one record needs 8 + 12 = 20 bytes. The product
    // is made in 64 bits so that it cannot wrap, and the test also bounds the memory reserved
    // below by the size of the tag.
    if (record_size != 12 || length < 12 * static_cast<std::uint64_t>(records) + 8) return;
    std::vector<std::uint32_t> lengths;
    lengths.reserve(records);
    for (std::uint32_t k = 0; k < records; ++k) {
        Push_Element_Named("Length");
        std::uint32_t size = 0;
        Skip_CharCode2("Language code");
        Skip_CharCode2("Country code");
        Read_UInt32_BE(size, "Length");
        Skip_UInt32_BE("Offset");
        Pop_Element();
        // The lengths are collected first, because the texts begin only after the last record.
        lengths.push_back(size);
    }
    for (std::uint32_t k = 0; k < records && Is_Element_Usable(); ++k) {
        vosk::WideString description;
        Read_Text_UTF16BE(lengths[k], description, "Description");
        // The text of the first record is handed back, whatever its language; the later ones are
        // read for the trace. With no records the caller's text stays unchanged.
        if (k == 0) text = description;
    }
}

} // namespace orbicle
