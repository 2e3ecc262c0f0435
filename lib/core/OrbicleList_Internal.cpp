#include "core/OrbicleList_Internal.h"

#include "core/Orbicle_Internal.h"

namespace orbicle {

OrbicleList_Internal::OrbicleList_Internal(std::uint64_t initial_capacity) {
    vosk::Mutex_Guard guard(Lock);
    Analyses.reserve(initial_capacity);
}

OrbicleList_Internal::~OrbicleList_Internal() {
    Close(All_Files);
}

std::uint64_t OrbicleList_Internal::Open(const vosk::WideString&, std::uint32_t) {
    return 0;
}
void OrbicleList_Internal::Close(std::uint64_t) {}
std::uint64_t OrbicleList_Internal::Get_File_Count() {
    vosk::Mutex_Guard guard(Lock);
    return Analyses.size();
}
std::uint64_t OrbicleList_Internal::Get_Stream_Count(std::uint64_t, StreamKind, std::uint64_t) {
    return 0;
}
vosk::WideString OrbicleList_Internal::Get_Field_By_Name(std::uint64_t, StreamKind, std::uint64_t,
                                                         const vosk::WideString&, InfoColumn, InfoColumn) {
    return {};
}
vosk::WideString OrbicleList_Internal::Set_Option(const vosk::WideString&, const vosk::WideString&) {
    return {};
}
vosk::WideString OrbicleList_Internal::Set_Library_Option(const vosk::WideString&, const vosk::WideString&) {
    return {};
}
void OrbicleList_Internal::Run_Queue() {}
vosk::WideStringList OrbicleList_Internal::Expand_Folder(const vosk::WideString&, std::uint32_t) {
    return {};
}
void OrbicleList_Internal::Filter_Known_Extensions(vosk::WideStringList&) {}
std::uint64_t OrbicleList_Internal::Drop_Consumed_Names(const vosk::WideString&, const vosk::WideString&) {
    return 0;
}
std::uint64_t OrbicleList_Internal::Get_Progress() {
    vosk::Mutex_Guard guard(Lock);
    return Progress;
}
void OrbicleList_Internal::Run_Body() {
    Run_Queue();
}
void OrbicleList_Internal::Folder_Bookkeeping(Orbicle_Internal&) {}
bool OrbicleList_Internal::Source_Was_Opened(Orbicle_Internal&) {
    return false;
}
void OrbicleList_Internal::Update_Progress_Locked() {}

} // namespace orbicle
