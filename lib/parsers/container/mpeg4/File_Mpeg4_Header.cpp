// Box headers (ISO/IEC 14496-12 4.2: 32-bit size, four-character type, 64-bit size when the size is 1, 16-byte
// extended type for "uuid") and, while the media-data plan is read, the headers of plan blocks.
#include "parsers/container/mpeg4/File_Mpeg4.h"

#include "config/Analysis_Config.h"

#include "Byte_Order.h"

#include <algorithm>

namespace orbicle {

namespace {

using vosk::Four_CC;

// The reader is asked for buffers of at least this size, holding the next box or block.
constexpr std::uint64_t Buffer_Hint_Minimum = 0x20000;

} // namespace

void File_Mpeg4::Read_Element_Header() {
    if (Mdat_Plan_Active) {
        Read_Plan_Block_Header();
        return;
    }

    const std::uint64_t level = Header_Level;
    const std::uint64_t available = Element_Data_Size; // bytes left in the buffer and in the enclosing element
    const std::uint64_t enclosing_left = Element_Stack[level - 1].End_Offset == No_Value
                                             ? No_Value
                                             : Element_Stack[level - 1].End_Offset - (Source_Offset + Buffer_Cursor);

    // Zeros at the end of a container: 2 bytes, or a 32-bit terminator (4 or 8 bytes).
    if (enclosing_left == 2) {
        if (available < 2) {
            Mark_Element_Waiting();
            return;
        }
        std::uint16_t value = 0;
        Peek_UInt16_BE(value);
        if (value == 0) {
            Skip_UInt16_BE("Size");
            Set_Header_Code_Named(0, "Junk");
            Set_Header_Size(2);
            return;
        }
    }

    std::uint32_t size = 0;
    Read_UInt32_BE(size, "Size");
    if (size == 0 && (enclosing_left == 4 || enclosing_left == 8)) {
        if (available < 4) {
            Mark_Element_Waiting();
        } else {
            Set_Header_Code_Named(0, "Junk");
            Set_Header_Size(4);
        }
        return;
    }

    std::uint32_t code = 0;
    Read_CharCode4(code, "Name");
    if (!Is_Element_Usable()) return;
    if (code == Four_CC("3dvf")) code = Four_CC("moov");
    if (code == Four_CC("avid")) code = Four_CC("mdat");
    if (code == Four_CC("uuid")) {
        vosk::Unsigned128 uuid;
        Read_Uuid(uuid, "Name");
        for (int i = 0; i < 8; ++i) {
            Uuid_Current[i] = static_cast<std::uint8_t>(uuid.High >> (56 - 8 * i));
            Uuid_Current[8 + i] = static_cast<std::uint8_t>(uuid.Low >> (56 - 8 * i));
        }
    }

    std::uint64_t box_size = size;
    if (size == 1) {
        Read_UInt64_BE(box_size, "Size (Extended)");
        if (!Is_Element_Usable()) return;
    } else if (size < 8) {
        // To the end: of the first file of a listed sequence at level 2, else of the enclosing element.
        const auto* config = Per_File_Config;
        if (level == 2 && config && config->File_Sizes.size() >= 2 &&
            config->File_Sizes.front() > Source_Offset + Buffer_Cursor)
            box_size = config->File_Sizes.front() - (Source_Offset + Buffer_Cursor);
        else
            box_size = enclosing_left;
        if (Is_Accepted() && level == 2 && code == 0) {
            // Eight zero bytes in an accepted file: media data that start at the header's first byte.
            code = Four_CC("mdat");
            Element_Read_Offset = 0;
        }
    }

    if (!Is_Accepted() && (code == Four_CC("free") || code == Four_CC("skip") || code == Four_CC("wide"))) {
        Accept_Parser("MPEG-4");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"QuickTime");
    }

    if (code == Four_CC("uuid")) {
        vosk::Unsigned128 uuid;
        for (int i = 0; i < 8; ++i) {
            uuid.High = uuid.High << 8 | Uuid_Current[i];
            uuid.Low = uuid.Low << 8 | Uuid_Current[8 + i];
        }
        Set_Header_Code_Named_Wide(code, vosk::WideString().Format_Uuid(uuid));
    } else {
        Set_Header_Code_Named_Wide(code, vosk::WideString().Format_Code4(code));
    }
    Set_Header_Size(box_size);

    // A movie box longer than what is held: the reader is asked for a buffer that holds it.
    const std::uint64_t room = Buffer_Length > 2 * Buffer_Cursor ? Buffer_Length - 2 * Buffer_Cursor : 0;
    if (code == Four_CC("moov") && box_size > room) {
        Buffer_Size_Hint = Per_File_Config ? Per_File_Config->Get_File_Buffer_Size_Hint_Pointer() : nullptr;
        if (Buffer_Size_Hint && box_size > Buffer_Hint_Minimum)
            *Buffer_Size_Hint = std::max(Buffer_Hint_Minimum, box_size - room);
    }

    // A top-level box (or one of its children) that runs past the end of the file.
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if ((level == 1 || level == 2) && Source_Size != No_Value &&
        box_size > Source_Size - std::min(Source_Size, position))
        Report_Truncated_File(position > No_Value - box_size ? No_Value : position + box_size);
}

void File_Mpeg4::Read_Plan_Block_Header() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    const std::uint64_t enclosing_end = Element_Stack[Header_Level - 1].End_Offset;
    const std::uint64_t enclosing_left = enclosing_end > position ? enclosing_end - position : 0;

    if (Mdat_Plan_Current >= Mdat_Plan_End || position < Mdat_Plan[Mdat_Plan_Current].Offset) {
        std::uint64_t size =
            Mdat_Plan_Current >= Mdat_Plan_End ? enclosing_left : Mdat_Plan[Mdat_Plan_Current].Offset - position;
        if (size > 1) size = std::min(size, Maximum_Element_Size);
        if (size == enclosing_left) Mdat_Plan_Active = false;
        Set_Header_Code_Named(0, "(Junk)");
        Set_Header_Size(size);
        return;
    }

    const Mdat_Block& block = Mdat_Plan[Mdat_Plan_Current];
    Set_Header_Code_Named_Wide(block.Track_ID, vosk::Make_WideString_Int64u(block.Track_ID));
    Set_Header_Size(block.Size);
    const std::uint64_t buffer_end = Source_Offset + Buffer_Length;
    if (block.Size > buffer_end - position) {
        Mark_Element_Waiting();
    } else {
        ++Mdat_Plan_Current;
        while (Mdat_Plan_Current < Mdat_Plan_End) {
            const auto found = Tracks.find(Mdat_Plan[Mdat_Plan_Current].Track_ID);
            const bool priority = found != Tracks.end() && found->second.Is_Priority;
            if (Main_Pass_Begun ? !priority : Mdat_Plan[Mdat_Plan_Current].Track_ID == block.Track_ID) break;
            ++Mdat_Plan_Current;
        }
    }

    if (Buffer_Size_Hint && Mdat_Plan_Current < Mdat_Plan_End) {
        const Mdat_Block& next = Mdat_Plan[Mdat_Plan_Current];
        const std::uint64_t next_end = next.Offset + next.Size;
        if (next_end > buffer_end && next.Offset < buffer_end + Buffer_Hint_Minimum)
            *Buffer_Size_Hint = std::max(Buffer_Hint_Minimum, next_end - buffer_end);
    }
}

bool File_Mpeg4::Test_Element_Header() {
    if (Mdat_Plan_Active) {
        const auto found = Tracks.find(static_cast<std::uint32_t>(Current_Element_Code));
        if (found != Tracks.end() && found->second.Demux_Pending && !found->second.Parsers.empty()) {
            Frame_Number = No_Value;
            Feed_Sub_Parser(found->second.Parsers.front().get(), nullptr, 0);
            if (Per_File_Config && Per_File_Config->Packet_Ready) return false;
            found->second.Demux_Pending = false;
        }
        if (Element_Depth == 0) Push_Element();
    }
    return true;
}

void File_Mpeg4::Describe_Element_Path(std::string& text) {
    text.clear();
    if (Mdat_Plan_Active) {
        text = "mdat";
        return;
    }
    for (std::uint64_t level = 1; level < Element_Depth; ++level) {
        vosk::WideString piece;
        piece.Format_Code4(static_cast<std::uint32_t>(Element_Stack[level].Code));
        std::erase(piece, u' ');
        text += piece.Encode_Utf8();
        if (text.empty()) text = "0x20202020";
        if (text.back() >= '0' && text.back() <= '9') text += '_';
        text += ' ';
    }
    if (!text.empty()) text.pop_back();
}

} // namespace orbicle
