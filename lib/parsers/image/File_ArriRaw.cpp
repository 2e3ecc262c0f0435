/*
 * Counts each file as one frame once its signature has been consumed, and passes over the image
 * data. Frame_Counted separates the first buffer of a file from the ones that follow, and
 * Handle_Discontinuity clears it so that the next file is counted too. The number of files decides
 * whether the result is an Image or a Video stream.
 */
#include "parsers/image/File_ArriRaw.h"

#include "config/Analysis_Config.h"

#include "WideString.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

constexpr std::uint8_t Signature[8] = {'A', 'R', 'R', 'I', 0x12, 0x34, 0x56, 0x78};

} // namespace

File_ArriRaw::File_ArriRaw() {
    Parser_Label = "Arri Raw";
    Set_Trace_Layer(8);
    Value_Origin = 1;
}

void File_ArriRaw::Handle_Discontinuity() {
    Set_Frame_From_Sequence_Offset();
    // Without this reset Parse_Whole_Buffer would skip the next file as further data of the
    // previous one.
    Frame_Counted = false;
}

std::int64_t File_ArriRaw::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    return Seek_In_File_Sequence(method, value);
}

bool File_ArriRaw::Is_Frame_Complete() {
    // Only a top-level parser with more than one file hands out whole buffers as frames; otherwise
    // the frame counts as complete at once.
    if (!Is_Sub_Parser && Per_File_Config && Per_File_Config->File_Names.size() > 1)
        return Demux_Whole_Buffer_As_Frame();
    return true;
}

bool File_ArriRaw::Test_File_Header() {
    const std::uint64_t held = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (held < sizeof Signature) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, Signature, sizeof Signature) != 0) {
        Reject_Parser("Arri Raw");
        return false;
    }
    Accept_Parser();
    return true;
}

void File_ArriRaw::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Arri Raw");
    // Parse_Whole_Buffer advances the number only when it is not No_Value, so it needs a start
    // here.
    Frame_Number = 0;
    if (Is_Sub_Parser) {
        Create_Stream(StreamKind::Image);
        return;
    }
    // Must run before the file names are counted below, since that count decides the stream kind.
    Detect_File_Sequence(24, vosk::WideString(), false);
    const std::uint64_t files = Per_File_Config ? Per_File_Config->File_Names.size() : 0;
    const StreamKind kind = files > 1 || (Per_File_Config && Per_File_Config->Get_File_IsReferenced())
                                ? StreamKind::Video
                                : StreamKind::Image;
    Create_Stream(kind);
    // Only a known size: a source read from a pipe has none yet.
    if (Source_Size != No_Value) Fill_Field_By_Name_UInt64(kind, 0, "StreamSize", Source_Size);
    if (kind == StreamKind::Video) Fill_Field_By_Name_UInt64(kind, 0, "FrameCount", files);
}

void File_ArriRaw::Parse_Whole_Buffer() {
    const std::uint64_t held = Getter_Bytes_Left();
    if (Frame_Counted) {
        Skip_Bytes(held, "Data");
        return;
    }
    if (held < sizeof Signature) {
        // At the end of the source a remainder too short for the signature is dropped; elsewhere
        // more data is awaited.
        if (!(Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size)) Mark_Element_Waiting();
        return;
    }
    Skip_CharCode4("Signature");
    Skip_CharCode1("Signature");
    Skip_CharCode3("Signature");
    const std::uint64_t position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t left = Getter_Bytes_Left();
    // The distance to the end of the source if its size is known, else just what the buffer holds.
    const std::uint64_t rest = Source_Size != No_Value && Source_Size > position ? Source_Size - position : left;
    Skip_Bytes(std::min(rest, left), "Data");
    if (!Is_Element_Usable()) return;
    Frame_Counted = true;
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    if (!Is_Filled()) {
        Run_Fill();
        // Below full parse speed the first frame is enough.
        if (Per_File_Config && Per_File_Config->Get_File_ParseSpeed() < 1) {
            Request_Finish();
            return;
        }
    }
    // Jumps over the part of the frame that is not in the buffer instead of loading it.
    if (rest > left && Source_Size != No_Value) Jump_To_Offset(Source_Size);
}

} // namespace orbicle
