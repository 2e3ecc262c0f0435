// What the parsers that name a file by its leading bytes do with the rest of it: skip it unread as "Data", up to
// the end of the file (the framework accepts a skip that ends there although the bytes are not held).
#pragma once

#include "framework/File__Analyze.h"

namespace orbicle {

inline void Skip_Rest_Of_File(File__Analyze& parser) {
    const std::uint64_t position = parser.Source_Offset + parser.Buffer_Cursor + parser.Element_Read_Offset;
    if (parser.Source_Size != No_Value && parser.Source_Size >= position)
        parser.Skip_Bytes(parser.Source_Size - position, "Data");
}

// Once the file is named, later buffers (the whole file is read at full parse speed) are consumed unread.
inline bool Consume_When_Accepted(File__Analyze& parser) {
    if (!parser.Is_Accepted()) return false;
    parser.Element_Read_Offset =
        parser.Buffer_Length > parser.Buffer_Cursor ? parser.Buffer_Length - parser.Buffer_Cursor : 0;
    return true;
}

} // namespace orbicle
