// Duplicate output: the application of the "file_duplicate" values and the writer of one output.
#include "framework/File__Duplicate.h"

#include "config/Analysis_Config.h"

#include <algorithm>

namespace orbicle {

namespace {

constexpr char16_t Memory_Prefix[] = u"memory://";
constexpr std::size_t Memory_Prefix_Length = sizeof Memory_Prefix / sizeof Memory_Prefix[0] - 1;
constexpr char16_t File_Prefix[] = u"file://";
constexpr std::size_t File_Prefix_Length = sizeof File_Prefix / sizeof File_Prefix[0] - 1;

} // namespace

void Duplicate_Output_Writer::Parse_Target(const vosk::WideString& target) {
    if (target.size() > Memory_Prefix_Length && target.compare(0, Memory_Prefix_Length, Memory_Prefix) == 0) {
        const std::size_t colon = target.find(u':', Memory_Prefix_Length);
        if (colon != vosk::WideString::npos) {
            Target_Kind = Target_Memory;
            Memory_Address =
                vosk::WideString(target.substr(Memory_Prefix_Length, colon - Memory_Prefix_Length)).Parse_Int64u();
            Memory_Size = vosk::WideString(target.substr(colon + 1)).Parse_Int64u();
            Memory_Used = 0;
            return;
        }
    }
    if (target.compare(0, File_Prefix_Length, File_Prefix) == 0 && target.size() >= File_Prefix_Length) {
        Target_Kind = Target_File;
        File_Path = target.substr(File_Prefix_Length);
        Output_File.reset();
    }
}

bool Duplicate_Output_Writer::Write(const std::uint8_t* data, std::uint64_t length) {
    if (!data || length == 0) return true;
    if (Target_Kind == Target_Memory) {
        if (Memory_Address == 0) return true;
        if (length > Memory_Size - std::min(Memory_Used, Memory_Size)) Memory_Used = 0;
        if (length > Memory_Size) return true;
        auto* buffer = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(Memory_Address));
        std::copy(data, data + length, buffer + Memory_Used);
        Memory_Used += length;
        return true;
    }
    if (Target_Kind == Target_File) {
        bool opened_now = false;
        if (!Output_File) {
            Output_File = std::make_unique<vosk::Os_File>();
            opened_now = Output_File->Open(File_Path, vosk::Os_File::Access_Append);
            if (!opened_now) return false;
        }
        if (Output_File->Is_Open()) Output_File->Write_Bytes(data, static_cast<std::size_t>(length));
    }
    return true;
}

std::uint64_t Duplicate_Output_Writer::Take_Output(std::uint64_t* address) {
    if (address) *address = Memory_Address;
    return Take_Written_Count();
}

std::uint64_t Duplicate_Output_Writer::Take_Written_Count() {
    const std::uint64_t used = Memory_Used;
    Memory_Used = 0;
    return used;
}

bool File__Duplicate::Apply_Configured_Duplicate_Options() {
    Applied = false;
    while (Per_File_Config && Per_File_Config->Has_Duplicate_Request(Next_Option_Index)) {
        const vosk::WideString value = Per_File_Config->Get_Duplicate_Request(Next_Option_Index);
        ++Next_Option_Index;
        if (Apply_Duplicate_Option(value)) Applied = true;
    }
    const bool answer = Applied;
    Applied = false;
    return answer;
}

void File__Duplicate::Report_Unopenable_Output(const Duplicate_Output_Writer& writer) {
    Add_Conformance_Message(Make_Conformance_Field_Name(nullptr, "Duplicate"),
                            "Duplicate output file cannot be opened: " + writer.File_Path.Encode_Utf8(), 1);
}

} // namespace orbicle
