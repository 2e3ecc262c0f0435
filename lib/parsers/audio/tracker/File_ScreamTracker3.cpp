// Scream Tracker 3: the song header.
#include "parsers/audio/tracker/File_ScreamTracker3.h"

#include "parsers/audio/tracker/Tracker_Header.h"

#include "Byte_Order.h"

#include <cstring>

namespace orbicle {

namespace {

// Checks two markers in the header, then describes the module from its 96-byte fixed part. The
// parse first peeks at three counts to size the tables that follow, and Check_Tracker_Header uses
// that size to choose between waiting, rejecting and reading. Reads then run in file order, and
// fields are filled only after them. When the file ends inside the tables, the fields are still
// filled and the expected end is reported.
constexpr std::uint64_t Scream_Fixed_Size = 96; // the song fields, then the channel settings
constexpr std::uint64_t Scream_Counts_At = 32;  // orders, instruments, patterns (16-bit each)
// The test reaches up to the end of "SCRM", at 44 + 4 = 48, so it can answer before the whole
// fixed part is held.
constexpr std::uint64_t Scream_Test_Size = 48;

} // namespace

File_ScreamTracker3::File_ScreamTracker3() {
    Parser_Label = "Scream Tracker 3";
}

bool File_ScreamTracker3::Test_File_Header() {
    if (Buffer_Length - Buffer_Cursor < Scream_Test_Size) return false;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // Both markers must match: the 0x1A byte straight after the 28-byte song name, and the text at
    // byte 44.
    if (bytes[28] == 0x1A && std::memcmp(bytes + 44, "SCRM", 4) == 0) return true;
    Reject_Parser("Scream Tracker 3");
    return false;
}

void File_ScreamTracker3::Parse_Whole_Buffer() {
    if (Is_Accepted()) return;
    std::uint64_t tables = 0;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // The counts may be read only when the fixed part is held; until then tables stays 0 and is
    // not used by the check. Orders take 1 byte each, instruments and patterns 2: with 20 orders,
    // 10 instruments and 15 patterns, tables is 20 + 2 * 25 = 70 and the header ends after 166
    // bytes.
    if (Buffer_Length - Buffer_Cursor >= Scream_Fixed_Size)
        tables = vosk::Read_UInt16_LE(bytes + Scream_Counts_At) +
                 2 * (std::uint64_t{vosk::Read_UInt16_LE(bytes + Scream_Counts_At + 2)} +
                      vosk::Read_UInt16_LE(bytes + Scream_Counts_At + 4));
    const Tracker_Header_State state = Check_Tracker_Header(*this, Scream_Fixed_Size, tables);
    if (state == Tracker_Header_State::Wait) {
        Mark_Element_Waiting();
        return;
    }
    if (state == Tracker_Header_State::Reject) {
        Reject_Parser("Scream Tracker 3");
        return;
    }

    vosk::WideString name;
    std::uint16_t orders = 0, instruments = 0, patterns = 0, flags = 0;
    std::uint8_t major = 0, minor = 0, tempo = 0;
    Read_Text_Local(28, name, "Song name");
    Skip_UInt8("0x1A");
    Skip_UInt8("Type");
    Skip_UInt8("Unknown");
    Skip_UInt8("Unknown");
    Read_UInt16_LE(orders, "Orders count");
    Read_UInt16_LE(instruments, "Instruments count");
    Read_UInt16_LE(patterns, "Paterns count");
    Read_UInt16_LE(flags, "Flags");
    static constexpr const char* Flag_Names[8] = {"st2vibrato",          "st2tempo",
                                                  "amigaslides",         "0vol optimizations",
                                                  "amiga limits",        "enable filter/sfx with sb",
                                                  "st3.00 volumeslides", "pecial custom data in file"};
    // Only the low 8 of the 16 flag bits have names, and none of them changes a field.
    for (std::uint8_t bit = 0; bit < 8; ++bit)
        Skip_Flag_Bit(flags, bit, Flag_Names[bit]);
    Read_UInt8(major, "Cwt/v (Major)");
    Read_UInt8(minor, "Cwt/v (Minor)");
    Skip_UInt16_LE("File format information");
    Skip_UInt32_BE("Signature");
    Skip_UInt8("global volume");
    Skip_UInt8("Initial Speed");
    Read_UInt8(tempo, "Initial Temp");
    Skip_UInt8("master volume");
    Skip_UInt8("ultra click removal");
    Skip_UInt8("Default channel pan positions are present");
    for (int k = 0; k < 8; ++k)
        Skip_UInt8("Unknown");
    Skip_UInt16_LE("Special");
    Skip_Bytes(32, "Channel settings");
    // Only a complete header has all these bytes in the buffer. The sizes add up to tables, so a
    // change here must also be made in the sum above.
    if (state == Tracker_Header_State::Complete) {
        Skip_Bytes(orders, "Orders");
        Skip_Bytes(2 * std::uint64_t{instruments}, "Instruments");
        Skip_Bytes(2 * std::uint64_t{patterns}, "Patterns");
    }

    Accept_Parser("Scream Tracker 3");
    constexpr StreamKind G = StreamKind::General;
    Fill_Field_By_Name(G, 0, "Format", u"Scream Tracker 3");
    Fill_Field_By_Name(G, 0, "Track", name);
    if ((major >> 4) == 1)
        Fill_Field_By_Name_String(G, 0, "Encoded_Application",
                                  "Scream Tracker " + Tracker_Version_Text(major & 0xF, minor));
    // The initial tempo is what gets filled as "BPM"; the initial speed is skipped.
    Fill_Field_By_Name_UInt8(G, 0, "BPM", tempo);
    Create_Stream(StreamKind::Audio);
    // The end passed on is where the tables would stop if the file were whole, counted from the
    // header's start at Buffer_Cursor.
    if (state == Tracker_Header_State::Truncated)
        Report_Truncated_File(Source_Offset + Buffer_Cursor + Scream_Fixed_Size + tables, false, "Scream Tracker 3");
    Run_Finishing("Scream Tracker 3");
}

} // namespace orbicle
