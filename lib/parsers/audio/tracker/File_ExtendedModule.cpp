// Extended Module: the song header.
#include "parsers/audio/tracker/File_ExtendedModule.h"

#include "parsers/audio/tracker/Tracker_Header.h"

#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Recognises a module by its signature text, then reads the song header in one pass into local
// variables and fills the fields only after the last read. The test and the parse both start from
// Buffer_Cursor, and the parse does not repeat the signature check. Check_Tracker_Header decides
// beforehand whether the parse waits for more data, rejects the input or goes on.
constexpr std::uint64_t Extended_Header_Size = 336; // the song fields, then the pattern order table
// 17 signature bytes, 20 name bytes and the marker byte at index 37 make 38.
constexpr std::uint64_t Extended_Test_Size = 38;

} // namespace

File_ExtendedModule::File_ExtendedModule() {
    Parser_Label = "Extended Module";
}

bool File_ExtendedModule::Test_File_Header() {
    // Too few bytes give false without a rejection, so the question stays open for a longer
    // buffer; only a mismatch rejects.
    if (Buffer_Length - Buffer_Cursor < Extended_Test_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    if (std::memcmp(bytes, "Extended Module: ", 17) == 0 && bytes[37] == 0x1A) return true;
    Reject_Parser("Extended Module");
    return false;
}

void File_ExtendedModule::Parse_Whole_Buffer() {
    if (Is_Accepted()) return;
    // With no tables to wait for (0), 336 held bytes already count as Complete, so Truncated
    // cannot come back here.
    const Tracker_Header_State state = Check_Tracker_Header(*this, Extended_Header_Size, 0);
    if (state == Tracker_Header_State::Wait) {
        Mark_Element_Waiting();
        return;
    }
    if (state == Tracker_Header_State::Reject) {
        Reject_Parser("Extended Module");
        return;
    }
    vosk::WideString name, tracker;
    std::uint8_t minor = 0, major = 0;
    std::uint16_t channels = 0, patterns = 0, instruments = 0, tempo = 0, bpm = 0;
    Skip_Text_ISO_8859_1(17, "Signature");
    Read_Text_Local(20, name, "Module name");
    Skip_UInt8("0x1A");
    Read_Text_Local(20, tracker, "Tracker name");
    Read_UInt8(minor, "Version (minor)");
    Read_UInt8(major, "Version (major)");
    Skip_UInt32_LE("Header size");
    Skip_UInt16_LE("Song Length");
    Skip_UInt16_LE("Restart position");
    Read_UInt16_LE(channels, "Number of channels");
    Read_UInt16_LE(patterns, "Number of patterns");
    Read_UInt16_LE(instruments, "Number of instruments");
    Skip_UInt16_LE("Flags");
    Read_UInt16_LE(tempo, "Tempo");
    Read_UInt16_LE(bpm, "BPM");
    // The table takes 256 bytes whatever the song length says, which brings the reads to 80 + 256
    // = 336.
    Skip_Bytes(256, "Pattern order table");

    Accept_Parser("Extended Module");
    constexpr StreamKind G = StreamKind::General;
    constexpr StreamKind A = StreamKind::Audio;
    Fill_Field_By_Name(G, 0, "Format", u"Extended Module");
    // The minor byte is split into decimal digits: major 1 and minor 4 give "1.04".
    // Tracker_Version_Text splits by nibbles and would give another text from minor 10 up.
    Fill_Field_By_Name_String(G, 0, "Format_Version",
                              std::to_string(major) + "." + std::to_string(minor / 10) + std::to_string(minor % 10));
    Fill_Field_By_Name(G, 0, "Track", name.Trim_Char(u' '));
    Fill_Field_By_Name(G, 0, "Encoded_Application", tracker.Trim_Char(u' '));
    Fill_Field_By_Name_UInt16(G, 0, "Tempo", tempo);
    Fill_Field_By_Name_UInt16(G, 0, "BPM", bpm);
    const std::uint64_t audio = Create_Stream(A);
    Fill_Field_By_Name_UInt16(A, audio, "Sampler, Channels", channels);
    Fill_Field_By_Name_UInt16(A, audio, "Sampler, Patterns", patterns);
    Fill_Field_By_Name_UInt16(A, audio, "Sampler, Instruments", instruments);
    Run_Finishing("Extended Module");
}

} // namespace orbicle
