/*
 * Walks an EBML file one element at a time: Read_Element_Header finds an element's code and size,
 * then Read_Element_Payload chooses what to read from its level and its parent's code. The first
 * element must be an EBML header, and the DocType inside it accepts or rejects the file. Leaves
 * are read once they are wholly held. A compressed index is inflated and run through the same two
 * methods, with Level_Base shifting the levels so that one dispatch serves both the file and the
 * block.
 */
#include "parsers/package/File_Ibi.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

namespace orbicle {

namespace {

// Element codes: EBML identifiers with their length marker removed.
constexpr std::uint64_t Code_Ebml = 0x0A45DFA3;
// Stored as the two bytes 42 86; taking off the length marker 0x4000 leaves 0x286.
constexpr std::uint64_t Code_Ebml_Version = 0x286;
constexpr std::uint64_t Code_Ebml_ReadVersion = 0x2F7;
constexpr std::uint64_t Code_Ebml_MaxIDLength = 0x2F2;
constexpr std::uint64_t Code_Ebml_MaxSizeLength = 0x2F3;
constexpr std::uint64_t Code_Ebml_DocType = 0x282;
constexpr std::uint64_t Code_Ebml_DocTypeVersion = 0x287;
constexpr std::uint64_t Code_Ebml_DocTypeReadVersion = 0x285;
// From here codes are unique only within their parent: 1 is a stream at the top, its header inside
// a stream, and a name inside the writing application. A code must be matched together with its
// parent's.
constexpr std::uint64_t Code_Stream = 1;
constexpr std::uint64_t Code_Stream_Header = 1;
constexpr std::uint64_t Code_Stream_ByteOffset = 2;
constexpr std::uint64_t Code_Stream_FrameNumber = 3;
constexpr std::uint64_t Code_Stream_Dts = 4;
constexpr std::uint64_t Code_CompressedIndex = 2;
constexpr std::uint64_t Code_WritingApplication = 3;
constexpr std::uint64_t Code_WritingApplication_Name = 1;
constexpr std::uint64_t Code_WritingApplication_Version = 2;
constexpr std::uint64_t Code_InformData = 4;
constexpr std::uint64_t Code_SourceInformation = 5;
constexpr std::uint64_t Code_SourceInformation_IndexCreationDate = 1;
constexpr std::uint64_t Code_SourceInformation_SourceModificationDate = 2;
constexpr std::uint64_t Code_SourceInformation_SourceSize = 3;
constexpr std::uint64_t Code_Crc32 = 0x3F;
constexpr std::uint64_t Code_Void = 0x6C;
// Read_Element_Header gives this code to a run of zero bytes, which has no identifier of its own.
constexpr std::uint64_t Code_ZeroPadding = 0xFFFFFFFF;

// zlib's deflate never packs more than about 1032 bytes of output into one byte of input.
constexpr std::uint64_t Max_Deflate_Ratio = 1032;

constexpr const char* Index_DocType = "Orbicle Index";

// Puts each digit in front of the earlier ones, lowest first: 0x286 grows as "6", "86", "286". The
// test at the loop's end makes 0 give "0" instead of an empty name.
vosk::WideString Hex_Name(std::uint64_t code) {
    static const char Digits[] = "0123456789ABCDEF";
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(Digits[code & 0xF]));
        code >>= 4;
    } while (code != 0);
    return vosk::WideString(text);
}

} // namespace

File_Ibi::File_Ibi() {
    Parser_Label = "Ibi";
    Demux_Level_Mask = 2;
    // A list element may be larger than an element the framework would hold whole.
    Payload_Must_Be_Whole = false;
}

void File_Ibi::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Ibi");
}

// An EBML integer of up to eight bytes has its length marker in the first byte, so a first byte of
// zero cannot start an identifier. Such bytes are gathered into a padding element; anything else
// is read as an identifier followed by a size.
void File_Ibi::Read_Element_Header() {
    std::uint8_t first = 0;
    // Only peeked at, because the identifier is read from this same byte further down.
    Peek_UInt8(first);
    if (!Is_Element_Usable()) return;

    // Until its header has named it an index file, the file is not read further: any other first element is
    // another format's.
    if (first == 0 && !Is_Accepted() && Header_Level == Level_Base + 1) {
        Reject_Parser("Ibi");
        return;
    }
    if (first == 0) {
        // A run of zero bytes, scanned where the last buffer ended when it was interrupted.
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        const std::uint64_t available = Element_Data_Size;
        std::uint64_t run = 1;
        // Resumes an interrupted scan. With the run starting at 1000 and 500 zero bytes held, the
        // mark is 1500; once 900 bytes are held, the scan goes on at index 500 instead of 1.
        if (Zero_Run_Scanned > position && Zero_Run_Scanned - position < available) run = Zero_Run_Scanned - position;
        while (run < available && run < Max_Zero_Run_Held && bytes[run] == 0)
            ++run;
        const std::uint64_t parent_end = Element_Stack[Header_Level - 1].End_Offset;
        // When the parent or the file ends within the held bytes, no more zeros can follow, so the
        // run is closed instead of waited on. In a decompressed block the file size is unknown and
        // the parent's end, set to the block size, decides.
        const bool ends_here = (parent_end != No_Value && parent_end - position <= available) ||
                               (Source_Size != No_Value && Source_Size - position <= available);
        // Waits only while the run fills all that is held and is under the limit. A run of 2.5
        // MiB, once held, comes out as elements of 1 MiB, 1 MiB and 0.5 MiB.
        if (run == available && !ends_here && run < Max_Zero_Run_Held) {
            Zero_Run_Scanned = position + run;
            Mark_Element_Waiting();
            return;
        }
        Zero_Run_Scanned = 0;
        Set_Header_Code_Named(Code_ZeroPadding, "ZeroPadding");
        Set_Header_Size(run);
        return;
    }

    std::uint64_t name = 0;
    std::uint64_t size = 0;
    Read_EbmlInteger_UInt64(name, "Name");
    Read_EbmlInteger_UInt64(size, "Size");
    if (!Is_Element_Usable()) return;

    // Only the outermost level is tested: the children of the EBML header are read before
    // acceptance, since the DocType that accepts the file is one of them.
    if (!Is_Accepted() && Header_Level == Level_Base + 1 && name != Code_Ebml) {
        Reject_Parser("Ibi");
        return;
    }

    if (Trace_Active)
        Set_Header_Code_Named_Wide(name, Hex_Name(name));
    else
        Set_Header_Code(name);
    // The stored size counts the payload alone, while the framework is given the size with the
    // header. A two-byte identifier and a one-byte size of 4 give 3 + 4 = 7. A sum that would pass
    // No_Value is set to No_Value.
    const std::uint64_t header = Element_Read_Offset;
    Set_Header_Size(size > No_Value - header ? No_Value : header + size);
}

// Levels count from Level_Base, so an element directly inside a decompressed block is level 1 just
// like one directly in the file. For a compressed index at depth 1, a stream in its block is at
// depth 2 and has level 2 - 1 = 1.
void File_Ibi::Read_Element_Payload() {
    const std::uint64_t level = Element_Depth - Level_Base;
    const std::uint64_t top = Read_Level_Code(Level_Base + 1);

    if (level == 1) {
        switch (top) {
        case Code_Ebml:
            Label_Element("Ebml");
            Mark_Element_As_Container();
            return;
        case Code_Stream:
            Label_Element("Stream");
            Mark_Element_As_Container();
            Stream_ID = No_Value;
            return;
        case Code_WritingApplication:
            Label_Element("WritingApplication");
            Mark_Element_As_Container();
            return;
        case Code_SourceInformation:
            Label_Element("Source Information");
            Mark_Element_As_Container();
            return;
        case Code_CompressedIndex:
            Label_Element("Compressed Index");
            // The inflating call takes its input in one piece, so all compressed bytes must be
            // held first.
            if (Leaf_Is_Held()) Read_Compressed_Index();
            return;
        case Code_InformData:
            Label_Element("InformData");
            if (Leaf_Is_Held()) {
                vosk::WideString text;
                Read_Text_UTF8(Getter_Bytes_Left(), text, "Data");
            }
            return;
        default:
            return;
        }
    }
    // Only level 1 elements are marked as containers, so what is left to read at level 2 is
    // leaves.
    if (level != 2) return;

    const std::uint64_t code = Read_Level_Code(Element_Depth);
    const char* name = nullptr;
    enum class Leaf { Unknown, UInt, DocType, Text, Date, StreamHeader, ByteOffsets, FrameNumbers, Dts, Padding };
    Leaf leaf = Leaf::Unknown;
    // These three codes are tested before the parent's, as they may stand in any container.
    if (code == Code_Crc32) {
        name = "CRC32";
        leaf = Leaf::UInt;
    } else if (code == Code_Void) {
        name = "Void";
        leaf = Leaf::UInt;
    } else if (code == Code_ZeroPadding) {
        name = "ZeroPadding";
        leaf = Leaf::Padding;
    } else {
        switch (top) {
        case Code_Ebml:
            // Children of the EBML header count as integers unless a case below says otherwise;
            // the default case takes that back for a code it does not know.
            leaf = Leaf::UInt;
            switch (code) {
            case Code_Ebml_Version:
                name = "Version";
                break;
            case Code_Ebml_ReadVersion:
                name = "ReadVersion";
                break;
            case Code_Ebml_MaxIDLength:
                name = "MaxIDLength";
                break;
            case Code_Ebml_MaxSizeLength:
                name = "MaxSizeLength";
                break;
            case Code_Ebml_DocTypeVersion:
                name = "DocTypeVersion";
                break;
            case Code_Ebml_DocTypeReadVersion:
                name = "DocTypeReadVersion";
                break;
            case Code_Ebml_DocType:
                name = "DocType";
                leaf = Leaf::DocType;
                break;
            default:
                leaf = Leaf::Unknown;
            }
            break;
        case Code_Stream:
            switch (code) {
            case Code_Stream_Header:
                name = "Stream Header";
                leaf = Leaf::StreamHeader;
                break;
            case Code_Stream_ByteOffset:
                name = "Byte Offset";
                leaf = Leaf::ByteOffsets;
                break;
            case Code_Stream_FrameNumber:
                name = "Frame Number";
                leaf = Leaf::FrameNumbers;
                break;
            case Code_Stream_Dts:
                name = "DTS";
                leaf = Leaf::Dts;
                break;
            default:
                break;
            }
            break;
        case Code_WritingApplication:
            // The name doubles as the sign of a known code: it stays null for any other, and the
            // leaf then stays Unknown.
            if (code == Code_WritingApplication_Name) name = "Name";
            if (code == Code_WritingApplication_Version) name = "Version";
            if (name) leaf = Leaf::Text;
            break;
        case Code_SourceInformation:
            if (code == Code_SourceInformation_IndexCreationDate) name = "Index Creation Date";
            if (code == Code_SourceInformation_SourceModificationDate) name = "Source Modification Date";
            // The size shares the leaf of the two dates because all three are passed over as one
            // 8-byte integer.
            if (code == Code_SourceInformation_SourceSize) name = "Source Size";
            if (name) leaf = Leaf::Date;
            break;
        default:
            break;
        }
    }

    if (leaf == Leaf::Unknown) {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        return;
    }
    Label_Element(name);
    // Padding is tested first because Leaf_Is_Held can mark the element as waiting, and zeros hold
    // nothing worth waiting for.
    if (leaf == Leaf::Padding || !Leaf_Is_Held()) return;
    switch (leaf) {
    case Leaf::UInt:
        Read_Element_UInt_BE();
        break;
    case Leaf::DocType:
        Read_DocType();
        break;
    case Leaf::Text: {
        vosk::WideString text;
        Read_Text_UTF8(Getter_Bytes_Left(), text, "Data");
        break;
    }
    case Leaf::Date:
        Skip_UInt64_BE("Data");
        break;
    case Leaf::StreamHeader:
        Read_Stream_Header();
        break;
    case Leaf::ByteOffsets:
        Read_Byte_Offsets();
        break;
    case Leaf::FrameNumbers:
        Read_Frame_Numbers();
        break;
    case Leaf::Dts:
        Read_Dts_List();
        break;
    default:
        break;
    }
}

// On false the caller must return without reading, since the element is either marked as waiting
// or given up.
bool File_Ibi::Leaf_Is_Held() {
    if (Is_Element_Complete()) return true;
    // Waits for the rest, unless the rest cannot come: an element past the end of the file, or one larger than a
    // block this parser holds, is passed over unread.
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    const std::uint64_t end = Element_Stack[Element_Depth].End_Offset;
    // An element ending at 600 in a file of 500 bytes can never be completed, so waiting for it
    // would be in vain. The test of end against start comes first to keep the unsigned difference
    // from wrapping.
    const bool can_come = end != No_Value && end >= start && end - start <= Max_Held_Element_Size &&
                          (Source_Size == No_Value || end <= Source_Size);
    if (can_come) {
        Mark_Element_Waiting();
    } else if (Trace_Active) {
        Trace_ElementInfo_Add_Text("Too large, not read");
    }
    return false;
}

// The one place where the file is accepted. The text must match in full, case included; a DocType
// that could not be read decides nothing.
void File_Ibi::Read_DocType() {
    vosk::WideString text;
    Read_Text_UTF8(Getter_Bytes_Left(), text, "Data");
    Trace_ElementInfo_Add_WideString(text);
    if (!Is_Element_Usable()) return;
    if (text == vosk::WideString().Decode_Utf8(Index_DocType))
        Accept_Parser("Ibi");
    else
        Reject_Parser("Ibi");
}

// Each stream header creates a Video stream of its own, without a search for an earlier one with
// the same identifier. The field is filled only if a stream was created, as No_Value is not a
// position.
void File_Ibi::Read_Stream_Header() {
    Read_EbmlInteger_UInt64(Stream_ID, "ID");
    if (!Is_Element_Usable()) return;
    const std::uint64_t position = Create_Stream(StreamKind::Video);
    if (position != No_Value)
        Fill_Field_By_Name(StreamKind::Video, position, "ID", vosk::Make_WideString_Int64u(Stream_ID));
}

void File_Ibi::Read_Byte_Offsets() {
    Read_Delta_List();
}

void File_Ibi::Read_Frame_Numbers() {
    Read_Delta_List();
}

void File_Ibi::Read_Dts_List() {
    std::uint64_t value = 0;
    // The two frequency values stand before the items and must be consumed here, or
    // Read_Delta_List would take them for the first two deltas.
    Read_EbmlInteger_UInt64(value, "DtsFrequencyNumerator");
    Read_EbmlInteger_UInt64(value, "DtsFrequencyDenominator");
    Read_Delta_List();
}

// The first item is absolute and each later one is added to the sum: items 100, 20, 5 are shown as
// 100, 120, 125. An empty list shows nothing.
void File_Ibi::Read_Delta_List() {
    std::uint64_t value = 0;
    bool first = true;
    while (Element_Has_Data_Left() && Is_Element_Usable()) {
        std::uint64_t item = 0;
        Read_EbmlInteger_UInt64(item, "Item");
        // A failed read must not reach the sum, or a value that is not in the file would be shown.
        if (!Is_Element_Usable()) break;
        value = first ? item : value + item;
        first = false;
        if (Trace_Active) Trace_ElementInfo_Add_WideString(Format_UInt64_DecimalHex(value));
    }
}

void File_Ibi::Read_Compressed_Index() {
    // Reached, for instance, when the EBML header held no DocType; nothing is inflated for a file
    // that was not accepted.
    if (!Is_Accepted()) {
        Reject_Parser("Ibi");
        return;
    }
    if (Level_Base != 0) {
        // One decompressed block at a time: a compressed index inside another is shown, not decompressed.
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        Trace_ElementInfo_Add_Text("Compressed index inside a compressed index, not decompressed");
        return;
    }
    std::uint64_t declared = 0;
    Read_EbmlInteger_UInt64(declared, "Uncompressed size");
    if (!Is_Element_Usable()) return;
    const std::uint64_t uncompressed = declared & 0xFFFFFFFF;
    // The limit itself is refused too: 0x3FFFFFF is the largest size that passes.
    if (uncompressed >= Max_Uncompressed_Size) {
        // Too large to be held: the file is read no further.
        if (Trace_Active) Trace_ElementInfo_Add_Text("Uncompressed size too large");
        Reject_Parser("Ibi");
        Run_Finishing();
        return;
    }
    // Held to 32 bits, so the product below fits in 64. For 100 compressed bytes the room is at
    // most 100 * 1032 + 64 = 103264 bytes, however much was declared.
    const std::uint64_t compressed = Getter_Bytes_Left() & 0xFFFFFFFF;
    // No room beyond what the compressed bytes can give.
    const std::uint64_t capacity = std::min(uncompressed, compressed * Max_Deflate_Ratio + 64);
    // The bytes start uninitialized, so only the first "produced" of them may be parsed. A
    // capacity of zero still allocates one byte.
    auto block = std::make_unique_for_overwrite<std::uint8_t[]>(capacity ? capacity : 1);
    // Holds the room on entry and the bytes written on return. The capacity is below 64 MiB, so it
    // fits even where this type has 32 bits.
    uLongf produced = static_cast<uLongf>(capacity);
    const int result = uncompress(block.get(), &produced, Getter_Position(), static_cast<uLong>(compressed));
    // zlib's errors are negative, including the one for output that does not fit the room. The
    // block is then dropped whole and the parse goes on after this element.
    if (result < 0) {
        Skip_Bytes(Getter_Bytes_Left(), "Problem during the decompression");
        return;
    }
    // Must come before the block is parsed: the read offset saved there then already lies behind
    // the compressed bytes.
    Skip_Bytes(Getter_Bytes_Left(), "Will be parsed");
    Parse_Decompressed_Block(block.get(), produced);
}

// Swaps the parser's buffer, positions and current stack level for the block's, runs the element
// loop, then puts them back. The block belongs to the caller and must outlive this call.
void File_Ibi::Parse_Decompressed_Block(const std::uint8_t* block, std::uint64_t size) {
    // The block's elements are parsed by the same element loop, as children of the compressed element, on the
    // block as buffer; positions inside the block count from 0.
    const std::uint8_t* const saved_data = Buffer_Data;
    const std::uint64_t saved_length = Buffer_Length;
    const std::uint64_t saved_cursor = Buffer_Cursor;
    const std::uint64_t saved_read = Element_Read_Offset;
    const std::uint64_t saved_data_size = Element_Data_Size;
    const std::uint64_t saved_source_offset = Source_Offset;
    const std::uint64_t saved_source_size = Source_Size;
    const std::uint64_t saved_consumed = Bytes_Consumed_Total;
    const std::uint64_t saved_header_size = Header_Size;
    const std::uint64_t saved_zero_run = Zero_Run_Scanned;
    const std::uint64_t saved_code = Current_Element_Code;
    const std::uint64_t depth = Element_Depth;
    const Element_Level saved_level = Element_Stack[depth];

    // Makes the block's outermost elements level 1 and, being nonzero, keeps Read_Compressed_Index
    // from inflating a second block inside this one.
    Level_Base = depth;
    Buffer_Data = block;
    Buffer_Length = size;
    Buffer_Cursor = 0;
    Element_Read_Offset = 0;
    Element_Data_Size = 0;
    Source_Offset = 0;
    Source_Size = No_Value;
    Bytes_Consumed_Total = 0;
    Zero_Run_Scanned = 0;
    // The compressed element now ends where the block does, which bounds its children in block
    // positions.
    Element_Stack[depth].End_Offset = size;
    Element_Stack[depth].Waiting = false;
    Element_Stack[depth].Untrusted = false;

    while (Buffer_Cursor < Buffer_Length && !Is_Finished()) {
        const std::uint64_t cursor = Buffer_Cursor;
        const std::uint64_t before = Element_Depth;
        if (!Run_Element_Step()) break;
        // A step that moves neither the cursor nor the depth is waiting for bytes that a block
        // cannot get, as with an element cut off at its end. Without this test the loop would not
        // end.
        if (Buffer_Cursor == cursor && Element_Depth == before) break;
    }
    // A block that stops early can leave elements open; they are closed before the outer state
    // returns, so that the depth matches the caller's again.
    while (Element_Depth > depth)
        Pop_Element();
    // A jump asked for inside the block means nothing outside it.
    Goto_Offset = No_Value;

    // Zero is the earlier value, because this method is entered only when Level_Base is 0.
    Level_Base = 0;
    // The caller frees the block when it returns, so the buffer must not point into it any longer.
    Buffer_Data = saved_data;
    Buffer_Length = saved_length;
    Buffer_Cursor = saved_cursor;
    Element_Read_Offset = saved_read;
    Element_Data_Size = saved_data_size;
    Source_Offset = saved_source_offset;
    Source_Size = saved_source_size;
    Bytes_Consumed_Total = saved_consumed;
    Header_Size = saved_header_size;
    Zero_Run_Scanned = saved_zero_run;
    Current_Element_Code = saved_code;
    // Cleared, not restored: the compressed element has been dealt with as a leaf and has no
    // children to enter in the file itself.
    Payload_Has_Children = false;
    Element_Stack[depth].End_Offset = saved_level.End_Offset;
    Element_Stack[depth].Waiting = saved_level.Waiting;
    Element_Stack[depth].Untrusted = saved_level.Untrusted;
    Element_Stack[depth].Extent_Complete = saved_level.Extent_Complete;
}

} // namespace orbicle
