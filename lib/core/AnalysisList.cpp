/*
 * Connects the public list to its implementation: calls on a list go to the one
 * OrbicleList_Internal object it owns, while the static interruption calls go to Analysis_Config
 * and need no list. Arguments and answers pass through unchanged, and no check or lock is added
 * here, so a change in behaviour belongs in the implementation.
 */
#include "core/AnalysisList.h"

#include "config/Analysis_Config.h"
#include "core/OrbicleList_Internal.h"

namespace orbicle {

void AnalysisList::Request_Interruption() noexcept {
    Analysis_Config::Request_Interruption();
}

bool AnalysisList::Is_Interruption_Requested() noexcept {
    return Analysis_Config::Is_Interruption_Requested();
}

void AnalysisList::Clear_Interruption() noexcept {
    Analysis_Config::Clear_Interruption();
}

AnalysisList::AnalysisList(std::uint64_t initial_capacity)
    : Internal(std::make_unique<OrbicleList_Internal>(initial_capacity)) {}

// Defined here and not in the header, where OrbicleList_Internal is only declared: unique_ptr
// needs the complete type to delete it.
AnalysisList::~AnalysisList() = default;

std::uint64_t AnalysisList::Open(const vosk::WideString& name, std::uint32_t flags) {
    return Internal->Open(name, flags);
}

void AnalysisList::Close(std::uint64_t file_position) {
    Internal->Close(file_position);
}

std::uint64_t AnalysisList::Get_File_Count() {
    return Internal->Get_File_Count();
}

vosk::WideString AnalysisList::Get_Source_Name(std::uint64_t file_position) {
    return Internal->Get_Source_Name(file_position);
}

std::uint64_t AnalysisList::Get_Stream_Count(std::uint64_t file_position, StreamKind kind,
                                             std::uint64_t stream_number) {
    return Internal->Get_Stream_Count(file_position, kind, stream_number);
}

vosk::WideString AnalysisList::Get_Field(std::uint64_t file_position, StreamKind kind, std::uint64_t stream_number,
                                         const vosk::WideString& name, InfoColumn info, InfoColumn search) {
    // The forward that changes name: the field is looked up by its text, matched in the search
    // column.
    return Internal->Get_Field_By_Name(file_position, kind, stream_number, name, info, search);
}

vosk::WideString AnalysisList::Set_Option(const vosk::WideString& name, const vosk::WideString& value) {
    return Internal->Set_Option(name, value);
}

} // namespace orbicle
