#include "parsers/archive/File_Unknown.h"

namespace orbicle {

void File_Unknown::Start_Input(std::uint64_t) {
    Accept_Parser("Unknown");
}

void File_Unknown::Parse_Whole_Buffer() {
    // Everything up to the end of the input is consumed; without a known size, the rest of this buffer.
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if (Source_Size != No_Value && Source_Size >= position)
        Element_Read_Offset = Source_Size - position;
    else
        Element_Read_Offset = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    // A source of its own without a size may never end (a character device, a pipe): nothing of an unknown format
    // is worth reading on for, even at full parse speed, which otherwise reads to the end.
    if (!Is_Sub_Parser && Source_Size == No_Value)
        Run_Finishing("Unknown");
    else
        Request_Finish("Unknown");
}

} // namespace orbicle
