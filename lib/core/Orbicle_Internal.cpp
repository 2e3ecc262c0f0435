// Per-file analysis: life cycle, reader choice and run.
#include "core/Orbicle_Internal.h"

#include "core/Reader__Base.h"
#include "framework/File__Analyze.h"

namespace orbicle {

Orbicle_Internal::Orbicle_Internal() = default;

Orbicle_Internal::~Orbicle_Internal() {
    Close();
}

std::uint64_t Orbicle_Internal::Open_File(const vosk::WideString&) {
    return 0;
}

void Orbicle_Internal::Close() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Parser.reset();
    Reader.reset();
}

void Orbicle_Internal::Run_Analysis() {}

void Orbicle_Internal::Run_Body() {
    Run_Analysis();
}

std::uint64_t Orbicle_Internal::Get_Progress_State() const {
    return static_cast<std::uint64_t>(Config.Get_Progress() * 10000.0f);
}

std::uint64_t Orbicle_Internal::Start_Buffer_Feed(std::uint64_t, const vosk::WideString&) {
    return 1;
}
std::uint64_t Orbicle_Internal::Start_Buffer_Feed_At_Offset(std::uint64_t, std::uint64_t) {
    return 1;
}
std::uint32_t Orbicle_Internal::Feed_Buffer(const std::uint8_t*, std::uint64_t) {
    return 0;
}
std::uint64_t Orbicle_Internal::Get_Seek_Request() {
    return No_Value;
}
bool Orbicle_Internal::Finish_Buffer_Feed() {
    return false;
}
std::uint32_t Orbicle_Internal::Parse_Next_Packet() {
    return Status_No_Parser;
}
std::uint64_t Orbicle_Internal::Seek_Parser(std::uint64_t, std::uint64_t, std::uint64_t) {
    return 0;
}
bool Orbicle_Internal::Set_Parser_Offset(std::uint64_t) {
    return false;
}
void Orbicle_Internal::Reset_Parser_After_Jump() {}
void Orbicle_Internal::Recheck_Growing_Source() {}
void Orbicle_Internal::Rescan_File_Sequence() {}
void Orbicle_Internal::Send_File_Start_Event(std::uint64_t, const vosk::WideString*, bool) {}
void Orbicle_Internal::Install_Parser(File__Analyze* parser) {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Parser.reset(parser);
}
bool Orbicle_Internal::Select_Parser_By_Name(const vosk::WideString&) {
    Install_Parser(nullptr);
    return false;
}
bool Orbicle_Internal::Try_All_Parsers(const vosk::WideString&) {
    return false;
}
vosk::WideString Orbicle_Internal::Set_Option(const vosk::WideString&, const vosk::WideString&) {
    return {};
}
std::uint64_t Orbicle_Internal::Get_Stream_Count(StreamKind, std::uint64_t) {
    return 0;
}
vosk::WideString Orbicle_Internal::Get_Field_By_Index(StreamKind, std::uint64_t, std::uint64_t, InfoColumn) {
    return {};
}
vosk::WideString Orbicle_Internal::Get_Field_By_Name(StreamKind, std::uint64_t, const vosk::WideString&, InfoColumn,
                                                     InfoColumn) {
    return {};
}

StreamKind Get_StreamKind_From_Field_Name(const vosk::WideString&, std::size_t) {
    return StreamKind::None;
}

} // namespace orbicle
