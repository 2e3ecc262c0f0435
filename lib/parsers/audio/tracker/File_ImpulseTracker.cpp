// Impulse Tracker: the song header.
#include "parsers/audio/tracker/File_ImpulseTracker.h"

#include "parsers/audio/tracker/Tracker_Header.h"

#include "Byte_Order.h"

#include <cstring>

namespace orbicle {

namespace {

// Recognises a module by its first four bytes, then describes it from the fixed part of the song
// header. Before any field is read, the parse peeks at the four counts to learn how long the
// tables after the fixed part are, and Check_Tracker_Header turns that into wait, reject,
// truncated or complete. The fields are then read strictly in file order. A truncated file still
// gets all its fields, and the expected end is reported just before finishing.
constexpr std::uint64_t Impulse_Fixed_Size = 65 + 128; // the song fields, then the channel pans and volumes
constexpr std::uint64_t Impulse_Counts_At = 32;        // orders, instruments, samples, patterns (16-bit each)

} // namespace

File_ImpulseTracker::File_ImpulseTracker() {
    Parser_Label = "Impulse Tracker";
}

bool File_ImpulseTracker::Test_File_Header() {
    // The comparison below reads four bytes, so at least four must be held; a shorter buffer gives
    // false but is not rejected.
    if (Buffer_Length - Buffer_Cursor <= 3) return false;
    if (std::memcmp(Buffer_Data + Buffer_Cursor, "IMPM", 4) == 0) return true;
    Reject_Parser("Impulse Tracker");
    return false;
}

void File_ImpulseTracker::Parse_Whole_Buffer() {
    if (Is_Accepted()) return;
    std::uint64_t tables = 0;
    const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor;
    // The counts are peeked at without moving the cursor, and only once the fixed part is held.
    // Otherwise tables stays 0, which does no harm because Check_Tracker_Header then answers Wait
    // or Reject before using it. An order takes 1 byte and each other entry 4: 10 orders, 2
    // instruments, 3 samples and 4 patterns give 10 + 4 * 9 = 46.
    if (Buffer_Length - Buffer_Cursor >= Impulse_Fixed_Size)
        tables = vosk::Read_UInt16_LE(bytes + Impulse_Counts_At) +
                 4 * (std::uint64_t{vosk::Read_UInt16_LE(bytes + Impulse_Counts_At + 2)} +
                      vosk::Read_UInt16_LE(bytes + Impulse_Counts_At + 4) +
                      vosk::Read_UInt16_LE(bytes + Impulse_Counts_At + 6));
    const Tracker_Header_State state = Check_Tracker_Header(*this, Impulse_Fixed_Size, tables);
    if (state == Tracker_Header_State::Wait) {
        Mark_Element_Waiting();
        return;
    }
    if (state == Tracker_Header_State::Reject) {
        Reject_Parser("Impulse Tracker");
        return;
    }

    vosk::WideString name;
    std::uint16_t orders = 0, instruments = 0, samples = 0, patterns = 0, flags = 0, special = 0;
    std::uint8_t cwtv_minor = 0, cwtv_major = 0, cwt_minor = 0, cwt_major = 0, tempo = 0;
    Skip_UInt32_BE("Signature");
    Read_Text_Local(26, name, "Song name");
    Skip_UInt8("Unknown");
    Skip_UInt8("Unknown");
    Read_UInt16_LE(orders, "Orders count");
    Read_UInt16_LE(instruments, "Instruments count");
    Read_UInt16_LE(samples, "Samples count");
    Read_UInt16_LE(patterns, "Paterns count");
    // The minor byte comes first because the version is a little-endian pair: bytes 0x14 0x02 are
    // version 2.14.
    Read_UInt8(cwtv_minor, "Cwt/v (Minor)");
    Read_UInt8(cwtv_major, "Cwt/v (Major)");
    Read_UInt8(cwt_minor, "Cwt (Minor)");
    Read_UInt8(cwt_major, "Cwt (Major)");
    Read_UInt16_LE(flags, "Flags");
    bool stereo = false;
    // Bit 0 is the one flag that reaches a field: it makes "Channel(s)" 2 when set and 1 when
    // clear.
    Read_Flag_Bit(flags, 0, stereo, "Stereo");
    Skip_Flag_Bit(flags, 1, "Vol0MixOptimizations");
    Skip_Flag_Bit(flags, 2, "Use instruments/Samples");
    Skip_Flag_Bit(flags, 3, "Linear/Amiga slides");
    Skip_Flag_Bit(flags, 4, "Old/IT Effects");
    Read_UInt16_LE(special, "Special");
    Skip_Flag_Bit(special, 0, "Song Message attached");
    Skip_UInt8("Global volume");
    Skip_UInt8("Mix volume");
    Skip_UInt8("Initial Speed");
    Read_UInt8(tempo, "Initial Temp");
    Skip_UInt8("Panning separation between channels");
    Skip_UInt8("0");
    Skip_UInt16_LE("Message Length");
    Skip_UInt32_LE("Message Offset");
    for (int k = 0; k < 5; ++k)
        Skip_UInt8("Unknown");
    Skip_Bytes(64, "Chnl Pan");
    Skip_Bytes(64, "Chnl Vol");
    // In the Truncated state the buffer ends inside these tables, so they are left unread. The
    // entry sizes must match those used for tables above.
    if (state == Tracker_Header_State::Complete) {
        Skip_Bytes(orders, "Orders");
        Skip_Bytes(4 * std::uint64_t{instruments}, "Instruments");
        Skip_Bytes(4 * std::uint64_t{samples}, "Samples");
        Skip_Bytes(4 * std::uint64_t{patterns}, "Patterns");
    }

    Accept_Parser("Impulse Tracker");
    constexpr StreamKind G = StreamKind::General;
    Fill_Field_By_Name(G, 0, "Format", u"Impulse Tracker");
    // The Cwt pair gives the format version, while the Cwt/v pair below names the tracker that
    // wrote the file.
    Fill_Field_By_Name_String(G, 0, "Format_Version", "Version " + Tracker_Version_Text(cwt_major, cwt_minor));
    Fill_Field_By_Name(G, 0, "Track", name);
    Fill_Field_By_Name_String(G, 0, "Encoded_Application",
                              "Impulse Tracker " + Tracker_Version_Text(cwtv_major, cwtv_minor));
    Fill_Field_By_Name_UInt8(G, 0, "BPM", tempo);
    const std::uint64_t audio = Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name_UInt8(StreamKind::Audio, audio, "Channel(s)", stereo ? 2 : 1);
    // The expected end is the header's place in the source plus both parts, so Buffer_Cursor must
    // still point at the header's start here.
    if (state == Tracker_Header_State::Truncated)
        Report_Truncated_File(Source_Offset + Buffer_Cursor + Impulse_Fixed_Size + tables, false, "Impulse Tracker");
    Run_Finishing("Impulse Tracker");
}

} // namespace orbicle
