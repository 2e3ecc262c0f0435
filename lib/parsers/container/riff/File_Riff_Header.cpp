// Chunk headers (RIFF, RIFX-style big-endian "FORM" files, RF64/BW64 with their ds64 sizes, Wave64 with GUIDs and
// 64-bit sizes) and the data areas that are read in pieces: WAVE "data", AIFF "SSND", large "axml" and movi chunks
// larger than the buffer.
#include "parsers/container/riff/File_Riff.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include "Byte_Order.h"
#include "Os_File.h"

#include <algorithm>
#include <cmath>

namespace orbicle {

namespace {

using vosk::Four_CC;

// An "ix" + two characters or two characters + "ix" code: an OpenDML standard index in movi.
bool Header_Is_Index_Code(std::uint32_t name) {
    return (name >> 16) == 0x6978 || (name & 0xFFFF) == 0x6978;
}

bool Is_List_Name(std::uint32_t name) {
    return name == Four_CC("LIST") || name == Four_CC("RIFF") || name == Four_CC("RF64") || name == Four_CC("BW64") ||
           name == Four_CC("ON2 ") || name == Four_CC("FORM");
}

// The names a file of RIFF chunks may begin with.
bool Is_First_Chunk_Name(std::uint32_t name) {
    return Is_List_Name(name) || name == Four_CC("riff") || name == Four_CC("MThd") || name == Four_CC("JUNK") ||
           name == Four_CC("IDVX") || name == Four_CC("CMJP") || name == Four_CC("SMV0");
}

// True when the source is a regular file of the local file system that may be opened again by its name: not
// standard input, a URL, a pipe or a device.
bool Is_Reopenable_Local_File(const vosk::WideString& name) {
    if (name.empty() || name == u"-" || name.find(u"://") != vosk::WideString::npos) return false;
    return vosk::Os_File::Test_Exists(name) && !vosk::Os_File::Test_Stream(name);
}

} // namespace

void File_Riff::Read_Element_Header() {
    const std::uint64_t level = Header_Level;
    const std::uint64_t chunk_start = Source_Offset + Buffer_Cursor;
    const std::uint64_t file_size = Source_Size;
    const std::uint64_t held = Buffer_Length - Buffer_Cursor;

    // An ID3 tag appended after the RIFF data, recognised from its "W3DI" trailer when the buffer ends with the file.
    if (level == 1 && file_size != No_Value && Source_Offset + Buffer_Length == file_size && Buffer_Length > 8 &&
        Four_CC("W3DI") == (static_cast<std::uint32_t>(Buffer_Data[Buffer_Length - 4]) << 24 |
                            static_cast<std::uint32_t>(Buffer_Data[Buffer_Length - 3]) << 16 |
                            static_cast<std::uint32_t>(Buffer_Data[Buffer_Length - 2]) << 8 |
                            static_cast<std::uint32_t>(Buffer_Data[Buffer_Length - 1]))) {
        const std::uint32_t n = vosk::Read_UInt32_LE(Buffer_Data + Buffer_Length - 8);
        if (n > 8 && n <= Buffer_Length && n == held) {
            Set_Header_Code_Named(Four_CC("W3DI"), "W3DI");
            Set_Header_Size(n);
            return;
        }
    }

    if (Smv_Block_Size != 0) {
        Set_Header_Code_Named(Four_CC("SMV:"), "SMV Block");
        Set_Header_Size(Smv_Block_Size);
        return;
    }

    std::uint32_t name = 0;
    Read_CharCode4(name, "Name");
    if (!Is_Element_Usable()) return;
    if (name == Four_CC("SMV0")) {
        Set_Header_Code_Named(name, "SMV header");
        Set_Header_Size(51);
        return;
    }
    if (level == 1 && !Is_Accepted() && !Is_First_Chunk_Name(name)) {
        // Not a file of RIFF chunks.
        Reject_Parser("RIFF");
        return;
    }
    if (name == Four_CC("riff")) Wave64 = true;

    if (Wave64) {
        Skip_Bytes(12, "Name (GUID)");
        std::uint64_t size = 0;
        Read_UInt64_LE(size, "Size");
        if (!Is_Element_Usable()) return;
        // The largest signed or unsigned number: a writer that could not seek back to write the size (as 0, below).
        if (size >= 0x7FFFFFFFFFFFFFFF) size = 0;
        // The form then runs to the end of the file, or of what the source gives.
        if (size == 0 && name == Four_CC("riff"))
            size = file_size == No_Value ? No_Value : file_size > chunk_start ? file_size - chunk_start : 0;
        Pad_Bytes = 0;
        if (name != Four_CC("riff") && size % 8 != 0) {
            Pad_Bytes = 8 - size % 8;
            size += Pad_Bytes;
        }
        if (name == Four_CC("riff")) {
            Read_CharCode4(name, "Real Name");
            Skip_Bytes(12, "Real Name (GUID)");
            if (!Is_Element_Usable()) return;
        }
        if (name == Four_CC("data")) {
            // The area holds the samples: after the 24-byte header, without the padding to 8 bytes.
            Data_Begin = chunk_start + 24;
            Data_End = size == 0 ? file_size : chunk_start + std::max<std::uint64_t>(size - Pad_Bytes, 24);
            Pad_Bytes = 0;
            size = 24;
        }
        Set_Header_Code_Named_Wide(name, vosk::WideString().Format_Code4(name));
        Set_Header_Size(size);
        return;
    }

    if (name == Four_CC("FORM") || name == Four_CC("MThd")) Big_Endian = true;
    std::uint64_t size = 0;
    if (Big_Endian) {
        std::uint32_t value = 0;
        Read_UInt32_BE(value, "Size");
        size = value;
    } else {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, "Size");
        size = value;
    }
    if (!Is_Element_Usable()) return;

    if (size == 0xFFFFFFFF) {
        // RF64 and BW64 give their size in the ds64 chunk that follows their type: wait for it while it may come.
        const bool form_64 = name == Four_CC("RF64") || name == Four_CC("BW64");
        if (form_64 && held < 28 && (file_size == No_Value || chunk_start + 28 <= file_size)) {
            Mark_Element_Waiting();
            return;
        }
        const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
        if (form_64 && held >= 28 && vosk::Read_UInt32_LE(bytes + 12) == 0x34367364 /* "ds64" */) {
            size = vosk::Read_UInt64_LE(bytes + 20);
            Trace_FieldInfo_Add_UInt64(size);
        } else if (name == Four_CC("data") && Ds64_Data_Size != No_Value) {
            size = Ds64_Data_Size;
            Trace_FieldInfo_Add_UInt64(size);
        } else if (level == 2) {
            for (const auto& [id, chunk_size] : Chunk_Sizes_64)
                if (id == name) size = chunk_size;
            if (size != 0xFFFFFFFF) Trace_FieldInfo_Add_UInt64(size);
        }
    }
    // A writer that could not seek back (a pipe) leaves the form's size 0, or its ds64 size: the form runs to the end
    // of the file, or from a source of unknown size (a pipe read as it comes) to the end of what it gives.
    if (size == 0 &&
        (name == Four_CC("RIFF") || name == Four_CC("FORM") || name == Four_CC("RF64") || name == Four_CC("BW64")))
        size = file_size == No_Value ? No_Value : file_size >= 8 ? file_size - 8 : 0;
    // A sound data chunk whose size a writer that could not seek back left all ones, read from a source of unknown
    // size (a pipe): like a size of 0, it runs to the end of the input, of which nothing tells the size.
    const bool data_size_unknown = size == 0xFFFFFFFF && file_size == No_Value && name == Four_CC("data");
    // A size from a ds64 chunk may be anything: past the largest offset it is one that runs to the end (the
    // framework then clamps it to the enclosing element).
    const std::uint64_t largest = chunk_start < No_Value - 16 ? No_Value - 16 - chunk_start : 0;
    if (size > largest) size = largest;

    // Odd sizes: a file whose odd-sized chunks are followed directly by the next chunk has no pad bytes anywhere.
    if (!Odd_Padding_Tested && !Big_Endian && size % 2 == 1 && size != No_Value) {
        const std::uint64_t next = chunk_start + 8 + size;
        if (file_size != No_Value && next == file_size) {
            Odd_Chunks_Unpadded = true;
        } else if (Is_Sub_Parser || !Is_Reopenable_Local_File(Source_Name)) {
            // Standard input, a URL or a parent's data: a pad byte is assumed.
        } else if (next < chunk_start + held) {
            // The byte is in the buffer: the file need not be opened again.
            const std::uint8_t c = Buffer_Data[Buffer_Cursor + (next - chunk_start)];
            if ((c >= 0x41 && c <= 0x7A) || c == 0x20) Odd_Chunks_Unpadded = true;
        } else {
            vosk::Os_File file;
            std::uint8_t c = 0;
            if (file.Open(Source_Name) && next <= 0x7FFFFFFFFFFFFFFFull && file.Seek(static_cast<std::int64_t>(next)) &&
                file.Read_Bytes(&c, 1) == 1 && ((c >= 0x41 && c <= 0x7A) || c == 0x20))
                Odd_Chunks_Unpadded = true;
        }
        Odd_Padding_Tested = true;
    }

    // A chunk known from an index with a size of 0 (a dropped frame) is an 8-byte element of its own code.
    if (Chunk_Index_Cursor != Chunk_Index.end() && Chunk_Index_Cursor->second.Size == 0) {
        name = 0xFFFFFFFF;
        size = 0;
    }

    if (level == 1 && file_size != No_Value && chunk_start + 8 + size > file_size) {
        vosk::WideString text;
        text.Format_Code4(name);
        text.Trim_Char(u' ');
        Report_Truncated_File(chunk_start + 8 + size, false, text.Encode_Utf8().c_str());
    }

    Pad_Bytes = 0;
    if (size % 2 == 1 && !Odd_Chunks_Unpadded && (file_size == No_Value || chunk_start + 8 + size < file_size)) {
        ++size;
        Pad_Bytes = 1;
    }

    const std::uint64_t enclosing_end = Element_Stack[level - 1].End_Offset;
    if (Is_List_Name(name)) {
        if (name == Four_CC("RF64")) Rf64 = true;
        if (name == Four_CC("BW64")) Rf64 = Bw64 = true;
        Read_CharCode4(name, "Real Name");
        if (!Is_Element_Usable()) return;
        if (size >= 8 && size <= 11) {
            size = enclosing_end == No_Value || enclosing_end < chunk_start + 8 ? No_Value
                                                                                : enclosing_end - chunk_start - 8;
            Fill_Field_By_Name(StreamKind::General, 0, "BuggyHeader", vosk::WideString().Format_Code4(name));
        }
    }

    if (size == 0 && name == 0) {
        Set_Header_Code_Named(0, "Junk");
        Set_Header_Size(enclosing_end == No_Value || enclosing_end <= chunk_start ? held : enclosing_end - chunk_start);
        Pad_Bytes = 0;
        return;
    }

    if (name == Four_CC("ON2f")) name = Four_CC("AVI ");

    if (level == 1 && name == Four_CC("WAVE") && !Rf64 && file_size != No_Value && file_size > 0xFFFFFFFF)
        Wave_Size_Overflow = true;
    if (Wave_Size_Overflow && (name == Four_CC("WAVE") || name == Four_CC("data")) && file_size != No_Value &&
        file_size >= chunk_start + 8)
        size = file_size - chunk_start - 8;

    // A movi chunk that dominates the movi lists and is larger than the buffer is read in pieces.
    const std::uint64_t movi_level = Rec_Lists_Present ? 4 : 3;
    if (Movi_Total_Size != 0 && size > Movi_Total_Size / 2 && size + 8 > 0x100000 && !Header_Is_Index_Code(name) &&
        level == movi_level && chunk_start + 8 + size > Source_Offset + Buffer_Length &&
        (Read_Level_Code(2) == Four_CC("movi") || Read_Level_Code(3) == Four_CC("movi"))) {
        Data_End = chunk_start + 8 + size;
        Data_Chunk_Code = name;
        size = held > 8 ? held - 8 : 0;
    }

    // Data areas read in pieces when they do not end in the buffer.
    if (name == Four_CC("data") || name == Four_CC("SSND") || name == Four_CC("axml")) {
        const std::uint64_t end = size == 0 || data_size_unknown ? file_size : chunk_start + 8 + size;
        if (end == No_Value || end > Source_Offset + Buffer_Length) {
            // The offset and block size that open an AIFF sound data chunk are read with its header: until they
            // are held, nothing of the area is taken for samples.
            if (name == Four_CC("SSND") && held < 16 && (file_size == No_Value || chunk_start + 16 <= file_size)) {
                Mark_Element_Waiting();
                return;
            }
            Data_Begin = chunk_start + 8;
            Data_End = end == No_Value ? No_Value : end - Pad_Bytes;
            Data_Chunk_Code = name;
            Pad_Bytes = 0;
            size = name == Four_CC("SSND") ? 8 : 0;
        } else if (size == 0) {
            // The size of a writer that could not seek back: the area runs to the end of the file, held whole.
            size = end - chunk_start - 8;
        }
    }

    Set_Header_Code_Named_Wide(name, vosk::WideString().Format_Code4(name));
    Set_Header_Size(size == No_Value ? No_Value : size + 8);
}

// ---------------------------------------------------------------------------------------------------------------
// Data areas read in pieces

bool File_Riff::Test_Element_Header() {
    while (true) {
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        if (Data_End == 0 || position >= Data_End) return true;
        if (Buffer_Cursor >= Buffer_Length) return false;

        // The piece.
        std::uint64_t piece_end = 0;
        bool last = false;
        if (Avg_Bytes_Per_Sec != 0 && Demux_Rate != 0 && Block_Align != 0 && Data_Begin != No_Value) {
            const double bytes_per_frame = Avg_Bytes_Per_Sec / Demux_Rate;
            const std::uint64_t frame =
                Round_Half_Up(static_cast<double>(position - Data_Begin) / bytes_per_frame);
            Frame_Number = frame;
            const std::uint64_t frame_end = Round_Half_Up(static_cast<double>(frame + 1) * bytes_per_frame);
            piece_end = Data_Begin + frame_end / Block_Align * Block_Align;
            // Back by whole blocks to the end of the area, but not below one block after the position: the
            // number of steps is worked out, a rate of gigabytes a second would otherwise take millions of them.
            if (piece_end > Data_End && piece_end >= position + Block_Align) {
                const std::uint64_t to_end = (piece_end - Data_End + Block_Align - 1) / Block_Align;
                const std::uint64_t to_floor = (piece_end - (position + Block_Align)) / Block_Align + 1;
                piece_end -= std::min(to_end, to_floor) * Block_Align;
            }
            if (piece_end <= position) piece_end = position + Block_Align;
            const std::uint64_t time = Round_Half_Up(static_cast<double>(frame) * 1e9 / Demux_Rate);
            Timing_Current.PTS = Timing_Current.DTS = time;
            if (piece_end > Source_Offset + Buffer_Length) return false;
            if (piece_end >= Data_End) last = true;
        } else if (Source_Offset + Buffer_Length < Data_End) {
            piece_end = Source_Offset + Buffer_Length;
            Pad_Bytes = 0;
        } else {
            piece_end = Data_End;
            Pad_Bytes = 0;
            // The padding after the area: to an even offset, in Wave64 to a multiple of 8.
            const std::uint64_t pad = Wave64 ? (8 - Data_End % 8) % 8 : Data_End % 2 == 1 && !Odd_Chunks_Unpadded;
            if (pad != 0 && Source_Size != No_Value && Data_End + pad <= Source_Size) {
                if (Data_End + pad > Source_Offset + Buffer_Length) return false;
                Pad_Bytes = pad;
            }
            last = true;
        }
        const std::uint64_t piece_size = piece_end - position;

        // Two levels: the area ("data") and, inside it, the piece handed to the handler.
        Push_Element_Named("...Continued");
        Mark_Element_As_Container();
        Push_Element_Named("...Continued");
        Mark_Element_As_Container();
        if (!last) {
            Set_Header_Code_Named(Four_CC("data"), "data");
            Set_Header_Size(Data_End == No_Value ? No_Value : Data_End - position);
            if (Source_Size != No_Value && Data_End > Source_Size) Data_End = Source_Size;
        } else {
            Set_Header_Size(piece_size + Pad_Bytes);
            Data_End = 0;
        }
        Pop_Element();

        // The handler of the area.
        Element_Data_Size = std::min<std::uint64_t>(piece_size, Buffer_Length - Buffer_Cursor);
        Element_Read_Offset = 0;
        Header_Size = 0;
        Current_Element_Code = Kind == Riff_Kind::Wave || Kind == Riff_Kind::Rmp3 ? No_Value : Data_Chunk_Code;
        switch (Kind) {
        case Riff_Kind::Wave:
            Feed_Wave_Data();
            break;
        case Riff_Kind::Aiff:
            Feed_Wave_Data();
            break;
        case Riff_Kind::Rmp3:
            Feed_Rmp3_Data();
            break;
        case Riff_Kind::Axml:
            Feed_Axml_Piece();
            break;
        default:
            Parse_Movi_Chunk();
            break;
        }

        // At a quick parse, the rest of the area is left once every stream's parser has what it needs.
        const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 1.0F;
        bool leave = false;
        if (Kind != Riff_Kind::Axml && speed < 1.0F && Data_End != 0 && Data_Begin != No_Value &&
            position + Element_Read_Offset >= Data_Begin + 0x40000) {
            leave = true;
            for (const auto& [key, stream] : Streams) {
                if (stream.Parsers.size() > 1 ||
                    (stream.Parsers.size() == 1 && stream.Parsers[0] && !stream.Parsers[0]->Is_Filled())) {
                    leave = false;
                    break;
                }
            }
        }
        Pop_Element();
        if (leave) {
            Jump_To_Offset(Data_End == No_Value ? Source_Size : Data_End + Data_End % 2);
            Buffer_Cursor = Buffer_Length;
        } else {
            Buffer_Cursor +=
                std::min<std::uint64_t>(piece_size + (last ? Pad_Bytes : 0), Buffer_Length - Buffer_Cursor);
        }
        Element_Data_Size = Element_Read_Offset = 0;
        if (last) Pad_Bytes = 0;

        const bool outside =
            Goto_Offset != No_Value && Data_End != 0 && (Goto_Offset <= Data_Begin || Goto_Offset >= Data_End);
        if (Is_Finished() || outside) {
            Data_Begin = No_Value;
            Data_End = 0;
            return false;
        }
        if (Goto_Offset != No_Value) return false;
        if (Buffer_Cursor >= Buffer_Length) return false;
        if (Per_File_Config && Per_File_Config->Demux_Event_Sent) return false;
    }
}

} // namespace orbicle
