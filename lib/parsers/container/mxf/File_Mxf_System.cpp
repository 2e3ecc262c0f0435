// System items: the SDTI-CP system metadata pack and package metadata set (SMPTE ST 326 and ST 331), the System
// Scheme 1 element of the generic container (SMPTE ST 405), the SMPTE 12M time code both carry, and the lines they
// write into the time-code report.
#include "parsers/container/mxf/File_Mxf.h"

#include "config/Analysis_Config.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace orbicle {

namespace {

// Traced in full; later packs stay in the trace only when they hold an error.
constexpr std::uint64_t Traced_Packs = 10;

// The content-package rate of a Package Rate code (1-12), and the repeat multiplier index; rate 0 when unknown.
void Decode_Package_Rate(std::uint8_t code, std::uint8_t& rate, std::uint8_t& multiplier) {
    // Callers read rate 0 as an unknown code, so both results are set before the range test. Codes
    // run in threes over 24, 25 and 30, and each further group of three adds one more multiple.
    // Code 5 gives multiplier 4 / 3 = 1 and base index 4 % 3 = 1, so the rate is 2 * 25 = 50. The
    // multiplier is an index from 0 to 3; the factor is one more.
    rate = 0;
    multiplier = 0;
    if (code < 1 || code > 12) return;
    static constexpr std::uint8_t Bases[3] = {24, 25, 30};
    multiplier = static_cast<std::uint8_t>((code - 1) / 3);
    rate = static_cast<std::uint8_t>((multiplier + 1) * Bases[(code - 1) % 3]);
}

// The leading space lets calls be joined directly after an element name or after one another. The
// value is written as it is, without escaping, so it must not contain a quote or other markup.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + '"';
}

} // namespace

// Turns the item letters into counted runs. Only neighbouring equal letters are joined, so order
// is kept: "VAAT" gives "1 Video, 2 Audio, 1 Timecode", while "AVA" gives three separate entries.
// Letters other than V, A and T count as ancillary data, and an empty string gives an empty text.
std::string Describe_Mxf_Content_Package_Items(const std::string& letters) {
    std::string text;
    for (std::size_t at = 0; at < letters.size();) {
        std::size_t end = at;
        // The inner loop takes at least the letter at the start position, so the outer loop moves
        // forward on every pass.
        while (end < letters.size() && letters[end] == letters[at])
            ++end;
        const char* kind = letters[at] == 'V'   ? "Video"
                           : letters[at] == 'A' ? "Audio"
                           : letters[at] == 'T' ? "Timecode"
                                                : "ANC Data";
        if (!text.empty()) text += ", ";
        text += std::to_string(end - at) + ' ' + kind;
        at = end;
    }
    return text;
}

// Consumes eight bytes: a big-endian word of binary-coded decimal digits with flags in the spare
// bits, then the binary groups. The word 0x12452310 is 10:23:45:12, with frames in the top byte
// and hours in the lowest. Setting bit 30, which makes it 0x52452310, adds drop frame without
// changing the digits. Digits are not range checked here, so a units nibble of 0xF counts as 15.
File_Mxf::Timecode_12M File_Mxf::Read_Timecode_12M() {
    Timecode_12M tc;
    Push_Element_Named("TimeCode");
    std::uint32_t bits = 0;
    Read_UInt32_BE(bits, "SMPTE 12M");
    tc.Drop_Frame = bits >> 30 & 1;
    tc.Frames = (bits >> 28 & 3) * 10 + (bits >> 24 & 0xF);
    tc.Field_Phase = bits >> 23 & 1;
    tc.Seconds = (bits >> 20 & 7) * 10 + (bits >> 16 & 0xF);
    tc.Bgf0 = bits >> 15 & 1;
    tc.Minutes = (bits >> 12 & 7) * 10 + (bits >> 8 & 0xF);
    tc.Bgf2 = bits >> 7 & 1;
    tc.Bgf1 = bits >> 6 & 1;
    tc.Hours = (bits >> 4 & 3) * 10 + (bits & 0xF);
    Read_UInt32_LE(tc.Binary_Groups, "BG");
    Pop_Element();
    return tc;
}

// Adds one line to the stream's text and moves its state on. The fp, bgf and bg attributes are
// written only when not zero; the callers put the zero values in the closing attributes. The entry
// must belong to a single stream, because the continuity test compares with the line appended
// before.
void File_Mxf::Append_Timecode_Report_Line(Timecode_Stream_Record& entry, const vosk::Smpte_Timecode& value,
                                           const Timecode_12M& fields) {
    std::string line = "    <tc" + Attribute("v", value.Format_Text());
    if (fields.Field_Phase) line += Attribute("fp", "1");
    // Packs the three flags into one number with Bgf2 highest: Bgf2 and Bgf0 set without Bgf1 give
    // 4 + 1 = 5.
    const unsigned flags = (fields.Bgf2 ? 4u : 0u) + (fields.Bgf1 ? 2u : 0u) + (fields.Bgf0 ? 1u : 0u);
    if (flags != 0) line += Attribute("bgf", std::to_string(flags));
    if (fields.Binary_Groups != 0) line += Attribute("bg", std::to_string(fields.Binary_Groups));
    // A time code that does not follow the last one by one frame.
    const vosk::Smpte_Timecode& last = entry.Last_Timecode;
    if (last.Is_Valid() && last.Frame_Max() != 0) {
        vosk::Smpte_Timecode next = last;
        next.Set_Frame_Count_Signed(last.Get_Frame_Count() + 1);
        // The two time codes can have different frame maxima, so frames are compared as fractions
        // of a second by cross-multiplying: frame 10 of 25 matches frame 20 of 50, since 10 * 50 =
        // 20 * 25. The 1ull makes the sum 64-bit, so a maximum of 0xFFFFFFFF does not wrap to
        // zero.
        const bool same = next.Is_Valid() == value.Is_Valid() && next.Hours() == value.Hours() &&
                          next.Minutes() == value.Minutes() && next.Seconds() == value.Seconds() &&
                          std::uint64_t(next.Frames()) * (value.Frame_Max() + 1ull) ==
                              std::uint64_t(value.Frames()) * (next.Frame_Max() + 1ull);
        if (!same) line += Attribute("nc", "1");
    }
    line += "/>\n";
    entry.Content_Text += line;
    // Stored even when the value is not valid; the next line then skips the continuity test and
    // carries no nc attribute.
    entry.Last_Timecode = value;
    ++entry.Frame_Count;
}

// ---------------------------------------------------------------------------------------------------------------
// SDTI-CP system item

void File_Mxf::Parse_SDTISystemMetadataPack() {
    if (Trace_Active) {
        if (SystemMetadataPack_Traced < Traced_Packs)
            ++SystemMetadataPack_Traced;
        else
            Keep_Element_Only_If_Error();
    }
    const std::uint64_t value_offset = Source_Offset + Buffer_Cursor;
    // The distance between packs is measured from the start of the header, not of the value. The
    // subtraction is held at 0 so that it cannot wrap near the start of the file.
    const std::uint64_t pack_offset = value_offset >= Header_Size ? value_offset - Header_Size : 0;
    if (!SystemMetadataPack_Seen) {
        // The partition index may lie outside the list, hence the bounds test. The comparison of
        // BodyOffset with the room left above PackOffset comes first so that the sum after it
        // cannot overflow.
        if (Current_Partition_Index < Partitions.size()) {
            const Mxf_Partition& partition = Partitions[Current_Partition_Index];
            if (partition.BodyOffset <= ~std::uint64_t(0) - partition.PackOffset &&
                value_offset < partition.PackOffset + partition.BodyOffset)
                Content_Package_Lead_Blocked = false;
        }
        SystemMetadataPack_Seen = true;
    }

    std::uint8_t bitmap = 0, rate_byte = 0, type = 0;
    std::uint16_t handle = 0, continuity = 0;
    Read_UInt8(bitmap, "System Metadata Bitmap");
    Read_UInt8(rate_byte, "Content Package Rate");
    Read_UInt8(type, "Content Package Type");
    Read_UInt16_BE(handle, "channel handle");
    Read_UInt16_BE(continuity, "continuity count");

    // Content-package size and uniformity.
    if (SDTI_Previous_Pack_Offset != No_Value && pack_offset > SDTI_Previous_Pack_Offset) {
        // Two sentinels are used for the size: -1 is not measured yet, -2 is varying. Packs at
        // 1000, 5000 and 9000 give 4000; a next pack at 13500 is 4500 away and sets -2, which no
        // later distance can undo because distances are positive. A pack at or before the previous
        // offset, as after a jump back, is not measured.
        const auto distance = static_cast<std::int64_t>(pack_offset - SDTI_Previous_Pack_Offset);
        if (SDTI_Content_Package_Size == -1)
            SDTI_Content_Package_Size = distance;
        else if (SDTI_Content_Package_Size != distance)
            SDTI_Content_Package_Size = -2;
        if (First_Content_Package_Items.empty())
            First_Content_Package_Items = Content_Package_Items;
        else if (First_Content_Package_Items != Content_Package_Items)
            Content_Package_Items_Vary = true;
    }
    SDTI_Previous_Pack_Offset = pack_offset;
    // The letters gathered since the previous pack were compared above, so clearing must come
    // after that test; from here they describe the new package.
    Content_Package_Items.clear();

    // Bit 0 is the 1000/1001 flag and bits 1 to 5 are the rate code. A byte of 0x07 gives code 3
    // with the flag, so 30000/1001, and a combined value of 1 + 2 * 3 = 7. The combined value lies
    // between 0 and 63 and so cannot be mistaken for -1 (none yet) or -2 (varying).
    const std::uint8_t package_rate = rate_byte >> 1 & 0x1F;
    const bool fractional = rate_byte & 1;
    const auto code = static_cast<std::int16_t>(fractional + 2 * package_rate);
    if (SDTI_PackageRate_Code == -1)
        SDTI_PackageRate_Code = code;
    else if (SDTI_PackageRate_Code != code)
        SDTI_PackageRate_Code = -2;
    std::uint8_t rate = 0, multiplier = 0;
    Decode_Package_Rate(package_rate, rate, multiplier);

    if (bitmap & 0x40) {
        vosk::Unsigned128 label;
        Read_UL(label, "SMPTE Universal label");
    }
    // The 17 bytes are consumed whether or not the bit is set; the bit changes only the name
    // shown. The user time stamp after it has the same size: 1 format byte, 8 bytes of time code
    // and 8 more, matching the 17 skipped in the other branch.
    Skip_Bytes(17, bitmap & 0x20 ? "Creation Date/Time stamp" : "Junk");
    if (bitmap & 0x10) {
        Skip_Bytes(1, "Format");
        const Timecode_12M tc = Read_Timecode_12M();
        Skip_Bytes(8, "Zero");
        if (Is_Element_Usable()) {
            // The continuity check counts plain frames, seconds times rate plus frames, which does
            // not hold for drop-frame numbering. Such a time code is therefore reported as
            // discontinuous without being checked.
            if (tc.Drop_Frame)
                SDTI_Timecode_Discontinuous = true;
            else
                Check_SDTI_Timecode_Continuity(tc.Hours * 3600 + tc.Minutes * 60 + tc.Seconds,
                                               static_cast<std::uint8_t>(tc.Frames), rate,
                                               static_cast<std::uint8_t>(multiplier + 1));
            // An unknown rate makes the time code not valid (no frame maximum of all ones).
            const std::uint8_t flags =
                static_cast<std::uint8_t>((tc.Drop_Frame ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0) |
                                          (fractional ? vosk::Smpte_Timecode::Flag_Fractional : 0));
            vosk::Smpte_Timecode value;
            // The stored frame number counts at the base rate, so it is scaled to the package
            // rate: at 50 per second, stored frame 12 becomes frame 24 with a frame maximum of 49.
            if (rate != 0)
                value = vosk::Smpte_Timecode::Construct_From_Fields(tc.Hours, tc.Minutes, tc.Seconds,
                                                                    tc.Frames * (multiplier + 1u), rate - 1u, flags);
            // Above 30 per second the same stored time code is expected in multiplier + 1
            // consecutive packs. The previous value is kept without the increment below, so that
            // repeats still compare equal to it.
            if (multiplier > 0) {
                if (SDTI_Previous_Timecode.Is_Known_Value() && SDTI_Previous_Timecode.Equals(value)) {
                    ++SDTI_Timecode_Repeat_Count;
                    value.Increment_Frame();
                    if (!SDTI_TimeCode.Is_Known_Value() && SDTI_Timecode_Repeat_Count >= multiplier)
                        SDTI_TimeCode = SDTI_Previous_Timecode;
                } else {
                    // The first group ended before its full number of repeats, so the file starts
                    // inside a group and the start time code is moved on by the packs not present.
                    // At 50 per second, a stored frame 12 seen once and followed by 13 gives 24,
                    // advanced once to 25.
                    if (!SDTI_TimeCode.Is_Known_Value() && SDTI_Previous_Timecode.Is_Known_Value()) {
                        SDTI_TimeCode = SDTI_Previous_Timecode;
                        for (std::uint64_t k = SDTI_Timecode_Repeat_Count; k < multiplier; ++k)
                            SDTI_TimeCode.Increment_Frame();
                    }
                    SDTI_Timecode_Repeat_Count = 0;
                    SDTI_Previous_Timecode = value;
                }
            } else if (!SDTI_TimeCode.Is_Known_Value()) {
                SDTI_TimeCode = value;
            }
            if (Trace_Active && value.Is_Valid()) Trace_ElementInfo_Add_String(value.Format_Text());

            if (Per_File_Config && Per_File_Config->TimeCode_Report_Store) {
                Timecode_Stream_Record& entry = (*Per_File_Config->TimeCode_Report_Store)["SDTI"];
                // Empty text marks a new stream. The line appended below fills it, so these
                // attributes are set once, from the first usable time code.
                if (entry.Content_Text.empty()) {
                    entry.Attribute_Text = Attribute("id", "SDTI") + Attribute("format", "smpte-st326");
                    if (rate != 0)
                        entry.Attribute_Text +=
                            Attribute("frame_rate", std::to_string(rate) + (fractional ? "000/1001" : ""));
                    entry.Closing_Attribute_Text = Attribute("fp", "0") + Attribute("bgf", "0") + Attribute("bg", "0");
                }
                // The report keeps a time code of unknown rate, unlike the value above. The
                // maximum of 99 exceeds the largest frame number the reader can return, 3 * 10 +
                // 15 = 45.
                const vosk::Smpte_Timecode line = vosk::Smpte_Timecode::Construct_From_Fields(
                    tc.Hours, tc.Minutes, tc.Seconds, tc.Frames, rate != 0 ? rate - 1u : 99u, flags);
                Append_Timecode_Report_Line(entry, line, tc);
            }
        }
    } else {
        Skip_Bytes(17, "Junk");
        SDTI_UserTimecode_Missing = true;
    }
    if (Header_To_Essence_Gap == 0) Measure_Content_Package_Lead = true;
    if (Element_Read_Offset != Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (Is_Element_Usable() && !Is_Accepted()) Accept_Parser();
}

// Tests several ways of counting at once and drops those that a pack contradicts. Bit 0 of the
// mask stands for frame numbers that rise with every pack; bit i + 1 stands for numbers held for
// multiplier packs, with the first pack at position i of its group. The sequence is discontinuous
// once no bit is left. Here the multiplier is the factor, not the index.
void File_Mxf::Check_SDTI_Timecode_Continuity(std::uint32_t seconds, std::uint8_t frames, std::uint8_t rate,
                                              std::uint8_t multiplier) {
    // The upper limit of 7 keeps the mask of multiplier + 1 bits within its 8-bit field.
    if (rate == 0 || multiplier < 1 || multiplier > 7) {
        SDTI_Timecode_Discontinuous = true;
        return;
    }
    if (SDTI_Timecode_Count == 0) {
        SDTI_First_Timecode_Seconds = seconds;
        SDTI_First_Timecode_Frames = frames;
        SDTI_Timecode_Phase_Mask = static_cast<std::uint8_t>((1u << (multiplier + 1)) - 1);
        SDTI_Timecode_Count = 1;
        return;
    }
    // The count equals the packs since the first one, so it is the expected advance in frames.
    // Taking the sums modulo a day's frames lets a sequence run on past midnight.
    const std::uint64_t c = SDTI_Timecode_Count;
    const std::uint64_t r = rate;
    const std::uint64_t g = r * SDTI_First_Timecode_Seconds;
    const std::uint64_t h = r * 86400;
    // The range test on frames is needed because the sum alone is ambiguous: at 50 per second,
    // second 0 frame 50 has the same total as second 1 frame 0.
    if (frames >= rate || (seconds * r + frames) != (c + SDTI_First_Timecode_Frames + g) % h)
        SDTI_Timecode_Phase_Mask &= static_cast<std::uint8_t>(~1u);
    // With rate 50, factor 2 and a first time code of 0 s frame 12, the second pack has c = 1.
    // Position 0 expects (24 + 1) / 2 = 12 and position 1 expects (1 + 24 + 1) / 2 = 13. A stored
    // 12 keeps position 0 alone; a stored 13 keeps position 1 and also bit 0, which expects 12 +
    // 1.
    for (std::uint64_t i = 0; i < multiplier; ++i) {
        const std::uint64_t x = (i + std::uint64_t(SDTI_First_Timecode_Frames) * multiplier + c + g) % h;
        if (seconds != x / r || frames != (x % r) / multiplier)
            SDTI_Timecode_Phase_Mask &= static_cast<std::uint8_t>(~(2u << i));
    }
    if (SDTI_Timecode_Phase_Mask == 0) SDTI_Timecode_Discontinuous = true;
    ++SDTI_Timecode_Count;
}

// Reads both halves so that they appear in the trace under the given name, then discards them.
void File_Mxf::Skip_UMID(const char* name) {
    vosk::Unsigned128 first, second;
    Read_UMID(first, second, name);
}

// Walks items made of a one-byte type, a two-byte length and a value. An item that claims more
// than is left is cut to the end of the element and still shown; the size error is kept in a flag
// and raised after the loop.
void File_Mxf::Parse_SDTIPackageMetadataSet() {
    if (Trace_Active) {
        if (PackageMetadataSet_Traced < Traced_Packs)
            ++PackageMetadataSet_Traced;
        else
            Keep_Element_Only_If_Error();
    }
    bool overrun = false;
    while (Element_Read_Offset < Element_Data_Size) {
        Push_Element_Named("Item");
        std::uint8_t type = 0;
        std::uint16_t length = 0;
        Read_UInt8(type, "Type");
        Read_UInt16_BE(length, "Length");
        if (!Is_Element_Usable()) {
            Pop_Element();
            overrun = true;
            break;
        }
        std::uint64_t left = Element_Data_Size - Element_Read_Offset;
        if (length > left) overrun = true;
        const std::uint64_t item_end = Element_Read_Offset + std::min<std::uint64_t>(length, left);
        if (type == 0x83 && (length == 32 || length == 64)) {
            Skip_UMID("UMID");
            if (length == 64) Skip_Bytes(std::min<std::uint64_t>(32, Getter_Bytes_Left()), "Source Pack");
        } else if (type == 0x88 && item_end - Element_Read_Offset >= 16) {
            vosk::Unsigned128 key;
            Read_UL(key, "Key");
            while (Element_Read_Offset < item_end && Is_Element_Usable()) {
                std::uint64_t value_length = 0;
                Read_BER(value_length, "Length");
                // This test must come before the subtraction below: the length field itself may
                // run past the item's end, and the unsigned difference would then wrap to a huge
                // size.
                if (!Is_Element_Usable() || Element_Read_Offset > item_end) break;
                value_length = std::min(value_length, item_end - Element_Read_Offset);
                Skip_Bytes(value_length, "Data");
            }
        }
        if (Element_Read_Offset < item_end)
            Skip_Bytes(item_end - Element_Read_Offset, type == 0x83 ? "(Unknown UMID size)" : "Unknown");
        // The next item starts where the declared length puts it, even if the reads above stopped
        // early. Taking the larger offset keeps the position from moving backwards.
        Element_Read_Offset = std::max(Element_Read_Offset, item_end);
        Pop_Element();
    }
    SystemItem_Seen = true;
    if (Header_To_Essence_Gap == 0) Measure_Content_Package_Lead = true;
    if (overrun) Mark_Data_Untrusted("Size is wrong");
    if (Is_Element_Usable() && !Is_Accepted()) Accept_Parser();
}

void File_Mxf::Parse_SDTISystemItemData() {
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    if (Header_To_Essence_Gap == 0) Measure_Content_Package_Lead = true;
}

// ---------------------------------------------------------------------------------------------------------------
// System Scheme 1

void File_Mxf::Parse_SystemScheme1FirstElement() {
    const auto value = [this](const char* name) {
        std::uint32_t v = 0;
        Read_UInt32_BE(v, name);
    };
    // Every tag, known or not, reaches the common handling after the switch, so cases leave with
    // break and not with return.
    switch (Current_Local_Tag) {
    case 0x0101:
        value("Value");
        break;
    case 0x0102:
        Read_SystemScheme1_TimecodeArray();
        break;
    case 0x0103: {
        const std::uint32_t count = Read_Batch_Header(32);
        // A count of 0xFFFFFFFF means that the batch header gave no usable count. The test on the
        // bytes left ends the loop early when the count is larger than the data can hold.
        for (std::uint32_t i = 0; count != 0xFFFFFFFF && i < count && Getter_Bytes_Left() >= 32; ++i)
            Skip_UMID("Clip ID");
        break;
    }
    case 0x0104: {
        const std::uint32_t count = Read_Batch_Header(64);
        for (std::uint32_t i = 0; count != 0xFFFFFFFF && i < count && Getter_Bytes_Left() >= 64; ++i) {
            Skip_UMID("Clip ID");
            Skip_UMID("Clip ID");
        }
        break;
    }
    case 0x0105:
    case 0x6803: {
        const std::uint64_t start = Element_Read_Offset;
        const std::uint32_t count = Read_Batch_Header();
        if (count == 0xFFFFFFFF || count == 0) break;
        // The item size is not fixed for these tags, so it is taken again from the raw buffer: the
        // second big-endian word of an 8-byte batch header. Bytes 00 00 00 0B give items of 11
        // bytes. If the header did not take 8 bytes the size stays 0, and the loop then skips
        // nothing.
        const std::uint64_t item =
            (Element_Read_Offset - start == 8)
                ? (std::uint64_t(Buffer_Data[Buffer_Cursor + start + 4]) << 24 |
                   std::uint64_t(Buffer_Data[Buffer_Cursor + start + 5]) << 16 |
                   std::uint64_t(Buffer_Data[Buffer_Cursor + start + 6]) << 8 | Buffer_Data[Buffer_Cursor + start + 7])
                : 0;
        for (std::uint32_t i = 0; i < count && item != 0 && Getter_Bytes_Left() >= item; ++i)
            Skip_Bytes(item, Current_Local_Tag == 0x0105 ? "Video Index" : "Index Entry");
        break;
    }
    case 0x0106:
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "KLV");
        break;
    case 0x3001:
        Skip_Bytes(std::min<std::uint64_t>(8, Getter_Bytes_Left()), "Value");
        break;
    case 0x4804:
        value("Value");
        break;
    case 0x6801: {
        const std::uint32_t count = Read_Batch_Header(4);
        for (std::uint32_t i = 0; count != 0xFFFFFFFF && i < count && Getter_Bytes_Left() >= 4; ++i)
            value("Track Number");
        break;
    }
    default:
        break;
    }
    Parse_InstanceUID_Tag();
}

void File_Mxf::Read_SystemScheme1_TimecodeArray() {
    const std::uint32_t count = Read_Batch_Header(8);
    if (count == 0xFFFFFFFF) return;
    const auto element_number = static_cast<std::uint16_t>(Current_Key.Low);
    auto& kept = SystemScheme1_Timecodes[element_number];
    // Taken before the loop because the list grows while the first array is read; testing for an
    // empty list inside the loop would keep just the first time code.
    const bool first_array = kept.empty();
    const std::uint32_t base = TimeCode_Reference.StartTimecode != -1 ? TimeCode_Reference.RoundedTimecodeBase : 0;
    // Without a start time code the frame maximum is not known: 99, as for a system item of unknown rate, so that
    // the time code keeps its frame number.
    const std::uint32_t frame_max = base != 0 ? base - 1 : 99;
    for (std::uint32_t i = 0; i < count && Getter_Bytes_Left() >= 8; ++i) {
        const Timecode_12M tc = Read_Timecode_12M();
        const std::uint8_t flags =
            static_cast<std::uint8_t>((tc.Drop_Frame ? vosk::Smpte_Timecode::Flag_Drop_Frame : 0) |
                                      (Has_Fractional_EditRate ? vosk::Smpte_Timecode::Flag_Fractional : 0));
        const vosk::Smpte_Timecode value =
            vosk::Smpte_Timecode::Construct_From_Fields(tc.Hours, tc.Minutes, tc.Seconds, tc.Frames, frame_max, flags);
        if (first_array && !Essence_Skipped && Probe_End_Offset == -1) kept.push_back(value);

        if (!Per_File_Config || !Per_File_Config->TimeCode_Report_Store) continue;
        // The position in the array is part of the id, so each position is a stream of its own and
        // is compared with the same position in the previous array. Key byte 1 and position 0 give
        // "SystemScheme1-1-0".
        const std::string id = "SystemScheme1-" + std::to_string(Current_Key.Low & 0xFF) + '-' + std::to_string(i);
        Timecode_Stream_Record& entry = (*Per_File_Config->TimeCode_Report_Store)[id];
        if (entry.Content_Text.empty()) {
            entry.Attribute_Text = Attribute("id", id) + Attribute("format", "smpte-st331");
            // Without one rate shared by the tracks the frame maximum stays unknown (0: no continuity test).
            entry.Frame_Maximum = 0;
            // The rate all tracks share, written in the classic locale whatever the process locale.
            double rate = 0;
            bool shared = true;
            for (const auto& [uid, track] : Tracks) {
                // Tracks without an edit rate do not count against a shared one. Two different
                // rates, such as 25 and 48000, clear the flag for good, and no frame rate is
                // written.
                if (track.EditRate == 0) continue;
                if (rate != 0 && rate != track.EditRate) shared = false;
                rate = track.EditRate;
            }
            if (shared && rate > 0) {
                // The next whole number above the rate identifies 1000/1001 rates: 29.97 rounds up
                // to 30, and 30 / 29.97 = 1.001001 falls within the window, giving "30000/1001". A
                // rate of 12.5 gives 13 / 12.5 = 1.04, outside it, and is written as "12.500000".
                const double k = std::ceil(rate);
                std::string text;
                if (k == rate) {
                    text = std::to_string(static_cast<std::uint64_t>(k));
                } else if (k / rate >= 1.00005 && k / rate < 1.001005) {
                    text = std::to_string(static_cast<std::uint64_t>(k)) + "000/1001";
                } else {
                    // "%f", in the classic locale whatever the process locale.
                    std::ostringstream stream;
                    stream.imbue(std::locale::classic());
                    stream << std::fixed << std::setprecision(6) << rate;
                    text = stream.str();
                }
                entry.Attribute_Text += Attribute("frame_rate", text);
                // The bound keeps the conversion to 32 bits within range; above it the maximum
                // stays 0. A rate of 12.5 gives 12, and a rate of 1 or less gives 0, which also
                // turns the continuity test off.
                if (k - 1 <= 0xFFFFFFFF) entry.Frame_Maximum = static_cast<std::uint32_t>(k - 1);
            }
            entry.Closing_Attribute_Text = Attribute("fp", "0") + Attribute("bgf", "0") + Attribute("bg", "0");
        }
        Append_Timecode_Report_Line(entry,
                                    vosk::Smpte_Timecode::Construct_From_Fields(tc.Hours, tc.Minutes, tc.Seconds,
                                                                                tc.Frames, entry.Frame_Maximum, flags),
                                    tc);
    }
}

} // namespace orbicle
