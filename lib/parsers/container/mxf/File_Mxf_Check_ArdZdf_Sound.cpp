// The sound track checks of the ARD_ZDF profile check: the sound element key, the sound descriptor's items against
// the kind, its container duration for the comparison with the picture's, and in the HD kinds the AES3 channel
// status against the sound coding.
#include "parsers/container/mxf/Mxf_ArdZdf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// Named because they are used twice: in the expected lists and in Check_Channel_Status.
constexpr std::uint64_t Item_Sound_Coding = 0x3D06;
constexpr std::uint64_t Item_Channel_Status_Mode = 0x3D10;
constexpr std::uint64_t Item_Fixed_Channel_Status = 0x3D11;

// The SDTI-CP sound item of a D-10 file, and the generic-container AES3 frame-wrapped sound element 16.nn.03.ee.
constexpr std::uint32_t Element_Key_D10_Sound = 0x06011000;
// The parts of the four-byte key, put together in Check_Mxf_ArdZdf_Sound_Track with the track
// count between them and the element number at the end.
constexpr std::uint32_t Element_Key_Sound_Item = 0x16;
constexpr std::uint32_t Element_Key_Aes3 = 0x03;

// The label is built on the first call, so it does not depend on the initialization order of other
// globals, and the reference stays valid until the program ends. The label functions below work
// the same way. This one equals the container label in the D-10 row of the picture check's
// Kind_Coding.
const std::string& D10_Container() {
    static const std::string label = Make_ArdZdf_Label(0x01, 0x0D01030102010101);
    return label;
}
const std::string& Aes3_Container() {
    static const std::string label = Make_ArdZdf_Label(0x01, 0x0D01030102060300);
    return label;
}
const std::string& Pcm_Coding() {
    static const std::string label = Make_ArdZdf_Label(0x0A, 0x0402020101000000);
    return label;
}
const std::string& Undefined_Coding() {
    static const std::string label = Make_ArdZdf_Label(0x01, 0x040202017F000000);
    return label;
}
const std::string& Dolby_E_Coding() {
    static const std::string label = Make_ArdZdf_Label(0x01, 0x04020202031C0000);
    return label;
}

// AES3 channel status (batches of one item): the mode, and the 24 bytes of fixed data.
constexpr std::size_t Channel_Status_Size = 24;
// An MXF batch starts with the item count and the item size, four bytes each. Mode 2 therefore
// becomes 00 00 00 01 00 00 00 01 02, nine bytes in total.
std::string Channel_Status_Mode(std::uint8_t mode) {
    return Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(mode, 1);
}
// Gives 32 bytes: the batch header of eight and the block of 24, in which bytes 0, 2 and 23 are
// set and the others stay zero. AES3 keeps a CRC over the block in byte 23, so a standard block
// with another first or third byte also needs another last byte.
std::string Fixed_Channel_Status(std::uint8_t first, std::uint8_t third, std::uint8_t last) {
    std::string block(Channel_Status_Size, '\0');
    block[0] = static_cast<char>(first);
    block[2] = static_cast<char>(third);
    block[Channel_Status_Size - 1] = static_cast<char>(last);
    return Make_Mxf_UInt_BE(1, 4) + Make_Mxf_UInt_BE(Channel_Status_Size, 4) + block;
}
constexpr std::uint8_t Mode_Minimum = 1, Mode_Standard = 2;
// Accepted: standard mode with the PCM block (no Dolby E coding) or with the non-audio block (no PCM coding), or
// the minimum mode with the minimum block (no Dolby E coding).
bool Check_Channel_Status(Mxf_ArdZdf_Run& run, const Mxf_Set_Items& items) {
    const std::string* mode = Find_Mxf_Property_Value(items, Item_Channel_Status_Mode);
    const std::string* fixed = Find_Mxf_Property_Value(items, Item_Fixed_Channel_Status);
    // Without both values there is no combination to judge. If both are absent, the message names
    // the mode.
    if (!mode || !fixed)
        return run.Add(mode ? "Fixed Channel Status Data is missing" : "Channel Status Mode is missing");
    const std::string* coding = Find_Mxf_Property_Value(items, Item_Sound_Coding);
    // A missing sound coding makes both flags false, so it excludes neither standard block.
    const bool pcm = coding && Equal_Mxf_Values(*coding, Pcm_Coding());
    const bool dolby_e = coding && Equal_Mxf_Values(*coding, Dolby_E_Coding());
    // The batches are compared byte for byte, so a batch with two items fails even if its first
    // item is right.
    const bool standard = *mode == Channel_Status_Mode(Mode_Standard);
    // The coding is tested by exclusion: the non-audio block passes with the Undefined or the
    // Dolby E coding and fails with PCM, while the two blocks that start with 0x85 fail with Dolby
    // E alone.
    const bool accepted =
        (standard && *fixed == Fixed_Channel_Status(0x85, 0x04, 0x60) && !dolby_e) ||
        (standard && *fixed == Fixed_Channel_Status(0x83, 0x04, 0x39) && !pcm) ||
        (*mode == Channel_Status_Mode(Mode_Minimum) && *fixed == Fixed_Channel_Status(0x85, 0x00, 0x00) && !dolby_e);
    return !accepted && run.Add("Fixed Channel Status Data is not the expected one for the Channel Status Mode and "
                                "the Sound Essence Coding (actual Channel Status Mode " +
                                Format_Mxf_Value_Text(*mode) + " and Fixed Channel Status Data " +
                                Format_Mxf_Value_Text(*fixed) + ")");
}

} // namespace

bool Check_Mxf_ArdZdf_Sound_Track(Mxf_ArdZdf_Run& run, const Mxf_TrackKindEntry& entry, const Mxf_Set_Items& items) {
    const std::string number_text = Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(entry.TrackNumber, 4));
    // Null when the descriptor has no duration. It is handed on as it is, so whoever reads
    // Audio_Durations must expect null entries.
    const std::string* duration = Find_Mxf_Property_Value(items, Item_Container_Duration);

    // D-10 carries its sound as one element with eight channels, so the key is a constant and the
    // element numbering further down does not apply. Its sample rate item is the frame rate, where
    // the other kinds expect 48000/1.
    if (run.Kind == ArdZdf_SDF_01) {
        if (entry.TrackNumber != Element_Key_D10_Sound &&
            run.Add("Sound Element Key is wrong (actual " + number_text + ", expected " +
                    Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(Element_Key_D10_Sound, 4)) + ")"))
            return true;
        const std::vector<Mxf_ExpectedItem> list = {
            {0x3004, "Audio Essence Container", {D10_Container()}, false},
            {0x3001, "Audio Sample Rate", {Make_Mxf_Rational(run.Frame_Rate, 1)}, false},
            {Item_Container_Duration, "Audio Container Duration", {}, false},
            {0x3D03, "Audio Sampling Rate", {Make_Mxf_Rational(48000, 1)}, false},
            {0x3D02, "Locked", {Make_Mxf_UInt_BE(1, 1)}, false},
            {0x3D07, "Channel Count", {Make_Mxf_UInt_BE(8, 4)}, false},
            {0x3D01, "Quantization Bits", {Make_Mxf_UInt_BE(16, 4)}, false},
        };
        if (Check_Mxf_Items_Against_Expected(items, list, run.List)) return true;
        // The id is stored with the duration so that a later message can be tied to the right
        // descriptor.
        run.Audio_Durations.emplace_back(run.List.Current_Id, duration);
        return false;
    }

    // Generic-container sound elements: the count byte is the file's own sound track count, the element numbers
    // grow in walk order.
    const auto sound_tracks =
        static_cast<std::uint32_t>(std::count(run.Source_Kinds.begin(), run.Source_Kinds.end(), 'A') & 0xFF);
    // Two sound tracks give 0x16020300; the lowest byte stays zero for the element number. The
    // count is cut to one byte above, so it cannot spill into the item byte.
    const std::uint32_t expected_key = Element_Key_Sound_Item << 24 | sound_tracks << 16 | Element_Key_Aes3 << 8;
    const auto element_number = static_cast<std::uint16_t>(entry.TrackNumber & 0xFF);
    // 0xFFFF marks that no sound track was seen yet. It cannot clash with a real number, because
    // element_number is at most 0xFF. Equal numbers fail as well as falling ones: 1, 2, 2 is
    // reported at the third track.
    const bool key_right =
        (entry.TrackNumber & 0xFFFFFF00) == expected_key &&
        (run.Previous_Sound_Element_Number == 0xFFFF || element_number > run.Previous_Sound_Element_Number);
    // Updated also after a wrong key, so the next track is compared with its direct predecessor.
    // The tracks must therefore be passed in walk order.
    run.Previous_Sound_Element_Number = element_number;
    if (!key_right &&
        run.Add("Sound Element Key is wrong (actual " + number_text + ", expected " +
                Format_Mxf_Bytes_Hex(Make_Mxf_UInt_BE(expected_key >> 8, 3)) + "xx with increasing element numbers)"))
        return true;

    const bool xdf = Is_ArdZdf_XDF_Kind(run.Kind);
    const bool hd = Is_ArdZdf_HDF_Kind(run.Kind);
    std::vector<Mxf_ExpectedItem> list = {
        {0x3004, "Audio Essence Container", {Aes3_Container()}, false},
        {Item_Sound_Coding, "Sound Essence Coding",
         xdf ? std::vector<std::string>{Pcm_Coding()}
             : std::vector<std::string>{Pcm_Coding(), Undefined_Coding(), Dolby_E_Coding()},
         false},
        {0x3001, "Audio Sample Rate", {Make_Mxf_Rational(48000, 1)}, false},
    };
    // The XDF kinds are not asked for a duration, which matches the early return below that leaves
    // them out of Audio_Durations.
    if (!xdf) list.push_back({Item_Container_Duration, "Audio Container Duration", {}, false});
    list.push_back({0x3D03, "Audio Sampling Rate", {Make_Mxf_Rational(48000, 1)}, false});
    list.push_back({0x3D02, "Locked", {Make_Mxf_UInt_BE(1, 1)}, false});
    list.push_back({0x3D07, "Channel Count", {Make_Mxf_UInt_BE(1, 4)}, false});
    // SDF-02 has 16-bit samples, the other kinds that get here 24-bit.
    list.push_back({0x3D01, "Quantization Bits", {Make_Mxf_UInt_BE(run.Kind == ArdZdf_SDF_02 ? 16 : 24, 4)}, false});
    // One channel of 24 bits takes 3 bytes per sample, and 48000 * 3 = 144000 bytes per second.
    // These numbers depend on the channel count and sample size above and must follow them.
    if (run.Kind != ArdZdf_SDF_02) {
        list.push_back({0x3D0A, "Block Align", {Make_Mxf_UInt_BE(3, 2)}, false});
        list.push_back({0x3D09, "Average Bytes Per Second", {Make_Mxf_UInt_BE(144000, 4)}, false});
    }
    // XDF accepts one fixed pair, the minimum mode with its block, so the plain item list is
    // enough. The HD kinds allow combinations that depend on the coding and go through
    // Check_Channel_Status instead.
    if (xdf) {
        list.push_back({Item_Channel_Status_Mode, "Channel Status Mode", {Channel_Status_Mode(Mode_Minimum)}, false});
        list.push_back(
            {Item_Fixed_Channel_Status, "Fixed Channel Status Data", {Fixed_Channel_Status(0x85, 0, 0)}, false});
    }
    if (Check_Mxf_Items_Against_Expected(items, list, run.List)) return true;
    if (xdf) return false;
    run.Audio_Durations.emplace_back(run.List.Current_Id, duration);
    // SDF-02 ends here with false, as its channel status is not checked.
    return hd && Check_Channel_Status(run, items);
}

} // namespace orbicle
