// MOD: the signature test and the song header.
#include "parsers/audio/tracker/File_Module.h"

#include "parsers/audio/tracker/Tracker_Header.h"

#include <cstring>

namespace orbicle {

namespace {

// Looks for one of six signatures at the end of a fixed-size header, then walks that header from
// the song name to the signature. The size is 20 name bytes, 31 sample records of 30 bytes, 2
// single bytes, the 128-byte table and 4 signature bytes: 1084. The parse relies on the test for
// the signature and only skips over it.
constexpr std::uint64_t Module_Header_Size = 1084;
constexpr std::uint64_t Module_Signature_At = 1080;
constexpr std::uint64_t Module_Sample_Count = 31;

} // namespace

File_Module::File_Module() {
    Parser_Label = "Module";
}

bool File_Module::Test_File_Header() {
    // The signature is the last thing in the header, so nothing can be decided before all 1084
    // bytes are held.
    if (Buffer_Length - Buffer_Cursor < Module_Header_Size) return false;
    static constexpr const char* Signatures[] = {"M.K.", "M!K!", "6chN", "8chN", "fLT4", "fLT8"};
    const std::uint8_t* signature = Buffer_Data + Buffer_Cursor + Module_Signature_At;
    for (const char* known : Signatures)
        if (std::memcmp(signature, known, 4) == 0) return true;
    Reject_Parser("Module");
    return false;
}

void File_Module::Parse_Whole_Buffer() {
    if (Is_Accepted()) return;
    const Tracker_Header_State state = Check_Tracker_Header(*this, Module_Header_Size, 0);
    if (state == Tracker_Header_State::Wait) {
        Mark_Element_Waiting();
        return;
    }
    if (state == Tracker_Header_State::Reject) {
        Reject_Parser("Module");
        return;
    }
    Skip_Text_Local(20, "Module name");
    // All 31 records are present in the layout, used or not. Each name only retitles its trace
    // element; no field is filled from it. The 16-bit values are big-endian.
    for (std::uint64_t k = 0; k < Module_Sample_Count; ++k) {
        vosk::WideString name;
        Push_Element();
        Read_Text_Local(22, name, "Sample's name");
        Skip_UInt16_BE("Sample length");
        Skip_UInt8("Finetune value for the sample");
        Skip_UInt8("Volume of the sample");
        Skip_UInt16_BE("Start of sample repeat offset");
        Skip_UInt16_BE("Length of sample repeat");
        Pop_Element_Retitled(name);
    }
    Skip_UInt8("Number of song positions");
    Skip_UInt8("0x8F");
    Skip_Bytes(128, "Pattern table");
    Skip_CharCode4("Signature");

    Accept_Parser("Module");
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Module");
    Create_Stream(StreamKind::Audio);
    Run_Finishing("Module");
}

} // namespace orbicle
