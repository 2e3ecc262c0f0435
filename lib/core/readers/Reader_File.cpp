// File reader: parser choice and the read loop over a file or a numbered file sequence.
#include "core/readers/Reader_File.h"

#include "core/Orbicle_Internal.h"

namespace orbicle {

Reader_File::Reader_File() = default;
Reader_File::~Reader_File() = default;

int Reader_File::Open_And_Parse(Orbicle_Internal*, const vosk::WideString&) {
    return Result_Not_Accepted;
}
int Reader_File::Test_Current_Parser(Orbicle_Internal*, const vosk::WideString&) {
    return Result_Not_Accepted;
}
int Reader_File::Continue_Parsing(Orbicle_Internal*) {
    return Result_Not_Accepted;
}
std::uint64_t Reader_File::Seek_Source(Orbicle_Internal*, std::uint64_t, std::uint64_t, std::uint64_t) {
    return 0;
}
std::uint64_t Reader_File::Parse_Partial_Offset(const vosk::WideString&, std::uint64_t, std::uint64_t default_value) {
    return default_value;
}

} // namespace orbicle
