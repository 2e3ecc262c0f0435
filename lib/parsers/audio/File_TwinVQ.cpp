// TwinVQ: the file header, the chunk walk and the chunks before the audio.
#include "parsers/audio/File_TwinVQ.h"

#include "Byte_Order.h"

#include <cstring>

namespace orbicle {

namespace {

using vosk::Four_CC;

// The 4-byte identifier and the 4-byte size in front of each chunk's data.
constexpr std::uint64_t TwinVQ_Chunk_Header_Size = 8;

} // namespace

File_TwinVQ::File_TwinVQ() {
    Parser_Label = "TwinVQ";
}

// With fewer than 4 bytes the answer is false without a rejection; a different signature rejects
// the parser for good.
bool File_TwinVQ::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "TWIN", 4) == 0) return true;
    Reject_Parser("TwinVQ");
    return false;
}

void File_TwinVQ::Read_File_Header() {
    Skip_CharCode4("magic");
    Skip_Text_Local(8, "version");
    Skip_UInt32_BE("subchunks_size");
    // A header that could not be read whole leaves the file unaccepted and creates no stream.
    if (!Is_Element_Usable()) return;
    Accept_Parser("TwinVQ");
    Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"TwinVQ");
    Fill_Field_By_Name(StreamKind::Audio, 0, "Codec", u"TwinVQ");
}

// The size field counts the data after the chunk header, so the header's 8 bytes are added: a
// "COMM" chunk of size 16 makes an element of 24 bytes.
void File_TwinVQ::Read_Element_Header() {
    std::uint32_t id = 0, size = 0;
    Read_CharCode4(id, "id");
    Read_UInt32_BE(size, "size");
    if (!Is_Element_Usable()) return;
    Set_Header_Code_Named_Wide(id, vosk::WideString().Format_Code4(id));
    // "DATA" is cut down to its header whatever its size field says. Otherwise the element would
    // span all the audio, and reaching its payload would depend on having those bytes.
    Set_Header_Size(id == Four_CC("DATA") ? TwinVQ_Chunk_Header_Size : TwinVQ_Chunk_Header_Size + size);
}

// Chunks may come in any order before "DATA", since each case fills its own fields. Unknown
// identifiers are skipped by size.
void File_TwinVQ::Read_Element_Payload() {
    switch (Current_Element_Code) {
    case Four_CC("(c) "):
        Trace_ElementInfo_Add_Text("Copyright");
        Read_Text_Chunk("Copyright");
        break;
    case Four_CC("AUTH"):
        Trace_ElementInfo_Add_Text("Author");
        Read_Text_Chunk("Performer");
        break;
    case Four_CC("COMM"):
        Trace_ElementInfo_Add_Text("Mandatory information");
        Read_Mandatory_Info();
        break;
    case Four_CC("COMT"):
        Trace_ElementInfo_Add_Text("Comment");
        Read_Text_Chunk("Comment");
        break;
    case Four_CC("DATA"):
        // The audio begins here: nothing after it is read.
        Trace_ElementInfo_Add_Text("Data");
        Run_Finishing();
        break;
    case Four_CC("DSIZ"):
        Trace_ElementInfo_Add_Text("Data size");
        Skip_UInt32_BE("Value");
        break;
    case Four_CC("FILE"):
        Trace_ElementInfo_Add_Text("Filename");
        // The file name goes to the trace and fills no field.
        Skip_Text_Local(Element_Data_Size, "Value");
        break;
    case Four_CC("NAME"):
        Trace_ElementInfo_Add_Text("Song title");
        Read_Text_Chunk("Title");
        break;
    default:
        Skip_Bytes(Element_Data_Size, "Unknown");
        break;
    }
}

// The whole chunk is the text, without a terminator or an inner length. The result goes to the
// General stream under the given field name.
void File_TwinVQ::Read_Text_Chunk(const char* field) {
    vosk::WideString text;
    Read_Text_Local(Element_Data_Size, text, "Value");
    Fill_Field_By_Name(StreamKind::General, 0, field, text);
}

// The four values are read in their stored order, and the audio fields are filled from the first
// three.
void File_TwinVQ::Read_Mandatory_Info() {
    std::uint32_t channel_mode = 0, bit_rate = 0, sample_rate = 0;
    Read_UInt32_BE(channel_mode, "channel_mode");
    Read_UInt32_BE(bit_rate, "bitrate");
    Read_UInt32_BE(sample_rate, "samplerate");
    Skip_UInt32_BE("security_level");
    // A short chunk reads as zeros ("Size is wrong"); the fields are filled all the same.
    constexpr StreamKind A = StreamKind::Audio;
    // The mode is the channel count less one: 0 gives 1 and 1 gives 2. The sum is made in 64 bits
    // so that the largest mode does not wrap to 0.
    Fill_Field_By_Name_UInt64(A, 0, "Channel(s)", std::uint64_t{channel_mode} + 1);
    // The chunk gives kilobits per second: 96 becomes 96000.
    Fill_Field_By_Name_UInt32(A, 0, "BitRate", bit_rate * 1000);
    // The stored value is a rounded kHz figure and not a rate to multiply: 22 stands for 22050 and
    // not 22000.
    const char16_t* rate = sample_rate == 11   ? u"11025"
                           : sample_rate == 22 ? u"22050"
                           : sample_rate == 44 ? u"44100"
                                               : u"";
    Fill_Field_By_Name(A, 0, "SamplingRate", rate);
    // The size is that of the whole file, so it is left out for a sub-parser, whose source is not
    // the TwinVQ stream alone.
    if (!Is_Sub_Parser && Source_Size != No_Value) Fill_Field_By_Name_UInt64(A, 0, "StreamSize", Source_Size);
}

} // namespace orbicle
