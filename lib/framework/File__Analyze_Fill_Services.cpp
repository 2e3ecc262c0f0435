// Small services that parsers share: peeking at the next bit, and writing repaired bytes into a copy of the
// source.
#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"

#include "Os_File.h"

namespace orbicle {

bool File__Analyze::Peek_Next_Bit() {
    const vosk::Msb_Bit_Reader& reader = Bit_Reader;
    if (reader.Bits_Remaining == 0 || ((reader.Bits_Remaining & 7) == 0 && !reader.Next_Byte)) {
        Mark_Data_Untrusted("Size is wrong");
        return false;
    }
    const unsigned unread = static_cast<unsigned>(reader.Bits_Remaining & 7);
    if (unread != 0) return (reader.Current_Byte >> (unread - 1)) & 1;
    return (*reader.Next_Byte >> 7) != 0;
}

bool File__Analyze::Write_Fixed_File_Copy(std::uint64_t offset, const std::uint8_t* bytes, std::uint64_t size) {
    if (!Per_File_Config || Per_File_Config->File_Names.empty()) return false;
    const vosk::WideString& source = Per_File_Config->File_Names[0];
    if (source.empty()) return false;
    const vosk::WideString copy = source + u".Fixed";
    // The copy is made at the first repair of the analysis, whichever parser repairs first, and only when no file
    // of its name exists: a copy left by anything else is never written into. Later repairs go into it.
    std::uint8_t& state = Per_File_Config->Fixed_Copy_State;
    if (state == 0) state = vosk::Os_File::Copy_File(source, copy, false) ? 1 : 2;
    if (state != 1) return false;
    vosk::Os_File file;
    if (!file.Open(copy, vosk::Os_File::Access_Write)) return false;
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || !file.Seek(static_cast<std::int64_t>(offset))) return false;
    if (bytes && size != 0) file.Write_Bytes(bytes, static_cast<std::size_t>(size));
    return true;
}

} // namespace orbicle
