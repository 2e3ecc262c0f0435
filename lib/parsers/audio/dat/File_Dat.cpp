// DAT tape dumps: the subcode packs (IEC 61119-1: time codes, dates, program numbers), the main-id codes and their
// votes, acceptance by the plausibility of the subcode, the stream fields and the per-frame event records.
#include "parsers/audio/dat/File_Dat.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "parsers/shared/DvDif_Events.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace orbicle {

namespace {

// Cuts the input into frames of fixed size and reads the subcode behind the audio of each. A
// working set starts as a copy of State->Latest, is updated by the packs, compared with Latest for
// the events, and then replaces it; State->First keeps the set of the first usable frame. Counts
// of usable and problem frames decide acceptance, and votes on the main-id codes decide the audio
// fields. Declare_Streams describes the start from First and Conclude_Streams adds the last time
// codes from Latest, both walking the slots in the same order so that stream positions agree.
constexpr std::uint64_t Dat_Frame_Duration = 30000000; // ns: 33 1/3 frames per second
constexpr std::uint64_t Dat_Pack_Size = 8;
constexpr std::uint64_t Dat_Subcode_Size = 62;
// The Part of the frame demuxed when the frame's own codes do not give its audio size: 44.1 kHz stereo 16-bit.
constexpr std::uint32_t Dat_Default_Audio_Bytes = 5292;
constexpr std::uint32_t Dat_Default_Bit_Rate = 1411200;
constexpr double Dat_Frame_Rate = 33.333333333333336;

// The main-id tables, by 2-bit code (0: no value).
constexpr const char* Dat_Emphasis_Names[4] = {"off", "50/15 ms", nullptr, nullptr};
// A frame lasts 30 ms, so count x 100 / 3 gives the rate: 1440 is 48000 Hz, 1323 is 44100 Hz and
// 960 is 32000 Hz. Each count divides by 3, so the integer result is exact.
constexpr std::uint32_t Dat_Samples_Per_Frame[4] = {1440, 1323, 960, 0};
constexpr std::uint32_t Dat_Channels[4] = {2, 4, 0, 0};
constexpr std::uint32_t Dat_Quantization[4] = {16, 12, 0, 0};
constexpr std::uint32_t Dat_Track_Pitch[4] = {1, 2, 0, 0};
constexpr const char* Dat_Copy_Names[4] = {"Yes", nullptr, "No", "Once"};
constexpr const char* Dat_Pack_Names[9] = {nullptr,
                                           "Program Time",
                                           "Absolute Time",
                                           "Running Time",
                                           "Table of Contents",
                                           "Date",
                                           "Catalog Number",
                                           "International Standard Recording Code",
                                           "Pro Binary"};
constexpr const char* Dat_Source_Id_Names[4] = {"SMPTE", "Local Pro DIO", "Time-of-day Pro DIO", nullptr};
constexpr double Dat_Pro_Rates[8] = {30.0, 29.97003, 29.97003, 25.0, 24.0, 0, 0, 0};

// Audio bytes of a frame by its codes; 0 when the codes give no size or more than the frame holds.
std::uint32_t Dat_Audio_Bytes(std::uint8_t sampling, std::uint8_t channels, std::uint8_t quantization) {
    // 1440 samples x 2 channels x 16 bits / 8 is 5760 bytes. A code without a value contributes 0
    // and makes the product 0, which callers take as unknown.
    const std::uint32_t bytes =
        Dat_Samples_Per_Frame[sampling & 3] * Dat_Channels[channels & 3] * Dat_Quantization[quantization & 3] / 8;
    return bytes <= File_Dat::Audio_Size ? bytes : 0;
}

// Two BCD digits: the special codes 0xAA, 0xBB and 0xEE stand for themselves, other non-decimal pairs give 255.
std::uint8_t Dat_Digit_Pair(std::uint8_t high, std::uint8_t low) {
    // Digits 2 and 5 give 25, A and A give 0xAA (170), C and 1 give 255. Everything that is not a
    // decimal pair is thus above 99, which Read_Date_Pack relies on.
    const auto both = static_cast<std::uint8_t>(high << 4 | low);
    if (both == 0xAA || both == 0xBB || both == 0xEE) return both;
    if (high < 10 && low < 10) return static_cast<std::uint8_t>(high * 10 + low);
    return 255;
}

bool Dat_Is_Special(std::uint8_t value) {
    return value == 0xAA || value == 0xBB || value == 0xEE;
}

// The winning code of a vote: the first of the highest count, unless that count is 0 or another count is above a
// quarter of it. -1: no winner.
int Dat_Vote_Winner(const std::array<std::uint32_t, 4>& votes) {
    // Votes of 100 and 25 let the first code win, since 25 is not above 100 / 4; with 26 there is
    // no winner. A tie has no winner either, and below four votes a single dissenting one is
    // enough to prevent a result.
    int best = 0;
    for (int code = 1; code < 4; ++code)
        if (votes[code] > votes[best]) best = code;
    if (votes[best] == 0) return -1;
    for (int code = 0; code < 4; ++code)
        if (code != best && votes[code] > votes[best] / 4) return -1;
    return best;
}

// The time code word of the DV frame event: frames, drop-frame bit, whole seconds.
std::uint32_t Dat_Time_Code_Word(const vosk::Smpte_Timecode& value) {
    if (!value.Is_Known_Value()) return DvDif_Timecode_None;
    const auto seconds = static_cast<std::uint32_t>(value.Get_Seconds());
    // Seconds take 19 bits from bit 8 and frames the low 6 bits: one hour and 10 frames is 3600 <<
    // 8 | 10, or 0xE100A.
    std::uint32_t word = (seconds & 0x7FFFF) << 8 | (value.Frames() & 0x3F);
    if (value.Is_Drop_Frame()) word |= DvDif_Timecode_Drop_Frame;
    return word;
}

// Compares the displayed fields alone; the frame maximum and the rate flags may differ between two
// equal clocks.
bool Dat_Same_Clock(const vosk::Smpte_Timecode& a, const vosk::Smpte_Timecode& b) {
    return a.Hours() == b.Hours() && a.Minutes() == b.Minutes() && a.Seconds() == b.Seconds() &&
           a.Frames() == b.Frames();
}

// Appends one item as length, type, value and moves the cursor past it. The length leaves out the
// two leading bytes, and the caller must have sized the buffer for length + 2.
void Dat_Put_Item(std::uint8_t*& at, std::uint8_t type, const std::uint8_t* value, std::uint8_t length) {
    *at++ = length;
    *at++ = type;
    std::memcpy(at, value, length);
    at += length;
}

// Writes the 8-byte length at the head of an item list, not counting those 8 bytes. Call it after
// the last item: an emphasis item (3 bytes) and a program number item (4 bytes) give 7.
void Dat_Put_Length(std::uint8_t* list, const std::uint8_t* end) {
    const std::uint64_t length = static_cast<std::uint64_t>(end - list) - 8;
    std::memcpy(list, &length, sizeof length);
}

} // namespace

File_Dat::File_Dat() {
    Parser_Label = "DAT";
    Set_Trace_Layer(8);
    // Counting starts at 0 so that the first frame gets time 0.
    Frame_Number = 0;
}

File_Dat::~File_Dat() = default;

// Forgets what the next frame would be compared with. The first subcode set, the votes and the
// counters stay, since they describe the whole stream; State is null until the first whole frame
// has been read.
void File_Dat::Handle_Discontinuity() {
    if (State) State->Latest = Dat_Subcode_Set();
    Timing_Current.Reset();
}

// ---------------------------------------------------------------------------------------------------------------
// Frames

void File_Dat::Read_Element_Header() {
    std::uint64_t size = Frame_Size;
    // A frame cut by the end of the file is an element of what remains.
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // The subtraction comes after the test that the source reaches past this position, so it
    // cannot wrap. The shortened size is what sends Read_Element_Payload to the partial frame
    // path.
    if (Source_Size != No_Value && Source_Size > position && Source_Size - position < size)
        size = Source_Size - position;
    Set_Header_Size(size);
    Set_Header_Code_Named(0, "dtframe");
}

void File_Dat::Read_Partial_Frame() {
    // A short file may end before the usual threshold is met, so a quarter of it is enough here,
    // provided no frame had a problem. The test for at least one usable frame matters when the
    // quarter rounds down to 0.
    if (State && State->Usable_Frames != 0 && State->Problem_Frames == 0 &&
        State->Usable_Frames >= State->Threshold / 4)
        Accept_Parser("DAT");
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    // The expected end of the frame is start + Frame_Size; near the top of the range it becomes
    // No_Value instead of wrapping to a small offset.
    Report_Truncated_File(start > No_Value - Frame_Size ? No_Value : start + Frame_Size, true, "DAT");
    Label_Element("Partial frame");
    Skip_Bytes(Element_Data_Size, "Data");
}

// Parses one whole frame: audio, subcode packs, sub-id, main-id, then the counters, acceptance,
// events and demux. The order of the later steps matters, because events compare the new set with
// State->Latest and a jump clears it.
void File_Dat::Read_Element_Payload() {
    if (Element_Data_Size < Frame_Size) {
        Read_Partial_Frame();
        return;
    }
    const std::uint64_t frame_offset = Source_Offset + Buffer_Cursor;
    // Both the packs' parity and the demux event need the raw bytes, so the start of the frame is
    // kept while the reader moves on.
    const std::uint8_t* frame = Buffer_Data + Buffer_Cursor;

    Skip_Bytes(Audio_Size, "audio");
    Push_Element_Named("dtsubcode");
    // Starting from the latest set lets a slot keep its time code or date when its pack is empty
    // or damaged in this frame.
    Dat_Subcode_Set set = State ? State->Latest : Dat_Subcode_Set();
    Begin_BitReading();
    for (std::size_t slot = 0; slot < Dat_Subcode_Set::Slot_Count; ++slot) {
        Push_Element_Named("dtsubcodepack");
        const std::uint8_t* pack = frame + Audio_Size + slot * Dat_Pack_Size;
        std::uint8_t parity = 0;
        // The parity byte makes the XOR of all eight bytes 0 in an intact pack. An all-zero pack
        // passes too and is then taken as padding because its id is 0.
        for (std::uint64_t k = 0; k < Dat_Pack_Size; ++k)
            parity ^= pack[k];
        std::uint8_t id = 0;
        Read_Bits_UInt8(4, id, "id");
        if (id >= 1 && id <= 8) Trace_ElementInfo_Add_Text(Dat_Pack_Names[id]);
        if (parity != 0) {
            Trace_ElementInfo_Add_Text("Parity error");
            // Each branch must consume 52 bits, the 64 of a pack less the 4-bit id and the 8-bit
            // parity, or the following packs would be read out of step.
            Skip_Bits(52, "(Skipped)");
        } else if (id == 0) {
            Skip_Bits(52, "padding");
        } else if (id <= 3) {
            // The kind is recorded before the pack is read, so a slot counts as a time code slot
            // even if this pack turns out to carry no time.
            set.Kinds[slot] = id;
            Read_Time_Code_Pack(set, slot);
        } else if (id == 5) {
            Read_Date_Pack(set, slot);
        } else {
            Skip_Bits(52, "(Unknown)");
        }
        Skip_Bits_UInt8(8, "parity");
        Pop_Element();
    }

    Push_Element_Named("dtsubid");
    std::uint8_t data_id = 0, pno1 = 0, pack_count = 0, pno2 = 0, pno3 = 0, interpolation = 0;
    Skip_Bit_Flag("ctrlid - Priority ID");
    Skip_Bit_Flag("ctrlid - Start ID");
    Skip_Bit_Flag("ctrlid - Shortening ID");
    Skip_Bit_Flag("ctrlid - TOC ID");
    Read_Bits_UInt8(4, data_id, "dataid");
    Read_Bits_UInt8(4, pno1, "pno (program number) - 1");
    Read_Bits_UInt8(4, pack_count, "numpacks");
    Read_Bits_UInt8(4, pno2, "pno (program number) - 2");
    Read_Bits_UInt8(4, pno3, "pno (program number) - 3");
    Read_Bits_UInt8(8, interpolation, "ipf (interpolation flags)");
    if (Trace_Active && (interpolation & 0x40)) Trace_ElementInfo_Add_Text("left ipf");
    if (Trace_Active && (interpolation & 0x80)) Trace_ElementInfo_Add_Text("right ipf");
    // The three digits stay as nibbles, so program 12 is 0x012; the special codes are looked for
    // in the low byte alone.
    const auto pno = static_cast<std::uint16_t>(pno1 << 8 | pno2 << 4 | pno3);
    const auto pno_low = static_cast<std::uint8_t>(pno2 << 4 | pno3);
    const bool special = Dat_Is_Special(pno_low);
    bool plausible = false;
    if ((pno1 < 8 && pno2 < 10 && pno3 < 10) || special) {
        const std::uint16_t stored = set.Program_Number;
        // A number is believed when it repeats or follows the stored one, or when either side is a
        // special code; a plain 0 is not.
        plausible = special || Dat_Is_Special(static_cast<std::uint8_t>(stored & 0xFF)) ||
                    (pno != 0 && (pno == stored || pno == stored + 1));
        // Stored even when not plausible: after a change from 3 to 7 the first frame with 7 counts
        // as a problem, and the next one repeats the stored 7 and passes.
        set.Program_Number = pno;
    }
    const bool subid_problem = data_id != 0 || pack_count >= 8 || !plausible;
    if (subid_problem) Trace_ElementInfo_Add_Text("Problem");
    Pop_Element();

    Push_Element_Named("dtmainid");
    Main_Codes codes;
    Read_Bits_UInt8(2, codes.Format, "fmtid");
    if (Trace_Active && codes.Format == 0) Trace_FieldInfo_Add_Text("for audio use");
    Read_Bits_UInt8(2, codes.Emphasis, "emphasis");
    if (Trace_Active && Dat_Emphasis_Names[codes.Emphasis])
        Trace_FieldInfo_Add_Text(Dat_Emphasis_Names[codes.Emphasis]);
    Read_Bits_UInt8(2, codes.Sampling, "sampfreq");
    if (Trace_Active && Dat_Samples_Per_Frame[codes.Sampling])
        Trace_FieldInfo_Add_String(std::to_string(Dat_Samples_Per_Frame[codes.Sampling]) + " samples");
    Read_Bits_UInt8(2, codes.Channels, "numchans");
    if (Trace_Active && Dat_Channels[codes.Channels])
        Trace_FieldInfo_Add_String(std::to_string(Dat_Channels[codes.Channels]) + " channels");
    Read_Bits_UInt8(2, codes.Quantization, "quantization");
    if (Trace_Active && Dat_Quantization[codes.Quantization])
        Trace_FieldInfo_Add_String(std::to_string(Dat_Quantization[codes.Quantization]) + " bits");
    Read_Bits_UInt8(2, codes.Pitch, "trackpitch");
    Read_Bits_UInt8(2, codes.Copy, "copy");
    if (Trace_Active && Dat_Copy_Names[codes.Copy]) Trace_FieldInfo_Add_Text(Dat_Copy_Names[codes.Copy]);
    Skip_Bits_UInt8(2, "pack");
    if (codes.Format != 0) Trace_ElementInfo_Add_Text("Problem");
    Pop_Element();
    End_BitReading();
    Pop_Element();

    if (!State) State = std::make_unique<Dat_Analysis_State>();
    // A frame counts once here however many of the checks failed. Problems inside the packs are
    // traced but do not count.
    if (subid_problem || codes.Format != 0) ++State->Problem_Frames;
    // Overwritten by each frame until one is counted as usable, so that frame's set is the one
    // that stays.
    if (State->Usable_Frames == 0) State->First = set;

    if (!Is_Element_Usable()) {
        // A frame whose reading failed must not leave half-read values behind, neither as the
        // start of the stream nor as the base of the next frame. Its problem, if one was found,
        // has already been counted.
        if (State->Usable_Frames == 0) State->First = Dat_Subcode_Set();
        State->Latest = Dat_Subcode_Set();
        return;
    }

    // The number of this frame is taken before the counter moves on; after a jump it is No_Value
    // and stays so.
    const std::uint64_t index = Frame_Number;
    if (Frame_Number != No_Value) ++Frame_Number;
    const std::uint8_t frame_codes[5] = {codes.Emphasis, codes.Sampling, codes.Channels, codes.Quantization,
                                         codes.Pitch};
    // The order of these five votes is the order in which Declare_Streams reads them back.
    for (std::size_t vote = 0; vote < 5; ++vote)
        ++State->Votes[vote][frame_codes[vote]];
    ++State->Usable_Frames;

    bool jump = false;
    if (!Is_Accepted()) {
        // A usable frame with a problem is in both counts, so the difference gives the frames that
        // speak for this format. The min keeps it from wrapping: 3 usable and 5 problem frames
        // give 0.
        if (State->Usable_Frames - std::min(State->Usable_Frames, State->Problem_Frames) >= State->Threshold) {
            Accept_Parser("DAT");
            Run_Fill();
            // Without a configuration the speed counts as 1, which means the whole file is read
            // and no jump is made.
            const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 1.0F;
            // The jump is only noted here, since this frame still has to send its events and its
            // audio. A sub-parser does not control the position in the file and so does not jump.
            jump = !Is_Sub_Parser && speed < 1;
        } else if (State->Problem_Frames >= State->Threshold) {
            Reject_Parser("DAT");
            return;
        }
    }

    // Must come before State->Latest is replaced, as the repeated and not consecutive flags come
    // from comparing the two sets.
    Send_Frame_Events(set, codes, interpolation, frame_offset, index);

    std::uint32_t audio_bytes = Dat_Audio_Bytes(codes.Sampling, codes.Channels, codes.Quantization);
    if (audio_bytes == 0) audio_bytes = Dat_Default_Audio_Bytes;
    // Frame 100 starts at 3,000,000,000 ns. PCM needs no reordering, so decoding and presentation
    // times are equal.
    Timing_Current.PTS = index == No_Value ? No_Value : index * Dat_Frame_Duration;
    Timing_Current.DTS = Timing_Current.PTS;
    Timing_Current.Duration = Dat_Frame_Duration;
    // The event is emitted with the read position at the start of the frame, although the subcode
    // has been read; afterwards the position goes to the end so that the frame counts as consumed.
    Element_Read_Offset = 0;
    Emit_Demux_Event(frame, audio_bytes, 0);
    Element_Read_Offset = Element_Data_Size;

    State->Latest = set;
    // Comes last because the jump clears State->Latest and the current times; any earlier, the
    // assignment above would bring this frame's subcode back as the base for the frame after the
    // jump.
    if (jump) Jump_To_Last_Frame();
}

// After acceptance at a parse speed below 1: the last whole frame tells the last time codes.
void File_Dat::Jump_To_Last_Frame() {
    // With no known size there is no last frame to go to, and the start has told enough to finish.
    if (Source_Size == No_Value) {
        Request_Finish("DAT");
        return;
    }
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    // From the second half on, reading simply continues. The second test keeps the subtraction
    // below from wrapping when the source holds less than one frame.
    if (position >= Source_Size / 2 || Source_Size / Frame_Size < 1) return;
    // Rounded down to whole frames: a file of 10.5 frames gives 9 x Frame_Size, the tenth frame,
    // and leaves the cut one behind it.
    const std::uint64_t last = (Source_Size / Frame_Size) * Frame_Size - Frame_Size;
    // What a resynchronisation does to this parser, without dropping the buffer of the frame being parsed: the
    // frames after the jump have no known number, and the latest subcode is forgotten.
    Frame_Number = No_Value;
    Handle_Discontinuity();
    Jump_To_Offset(last);
}

// Reads 52 bits in either layout: the pro flag, 19 bits of source data or of program and index
// numbers, and eight time digits. Stores the time in the slot unless the pack says it has none. A
// problem is shown in the trace and does not affect acceptance.
void File_Dat::Read_Time_Code_Pack(Dat_Subcode_Set& set, std::size_t slot) {
    bool pro = false;
    Read_Bit_Flag(pro, "pro");
    std::uint8_t source_id = 0, frequency = 0, rate_code = 0;
    std::uint16_t sample = 0;
    std::uint8_t pno1 = 0, pno2 = 0, pno3 = 0, index1 = 0, index2 = 0;
    if (pro) {
        Skip_Bit_Flag("fill");
        Read_Bits_UInt8(2, source_id, "sid");
        if (Trace_Active && Dat_Source_Id_Names[source_id]) Trace_FieldInfo_Add_Text(Dat_Source_Id_Names[source_id]);
        Read_Bits_UInt8(2, frequency, "freq");
        Read_Bits_UInt8(3, rate_code, "xrate");
        Read_Bits_UInt16(11, sample, "sample");
    } else {
        Read_Bits_UInt8(3, pno1, "pno (program number) - 1");
        Read_Bits_UInt8(4, pno2, "pno (program number) - 2");
        Read_Bits_UInt8(4, pno3, "pno (program number) - 3");
        Read_Bits_UInt8(4, index1, "index1");
        Read_Bits_UInt8(4, index2, "index2");
    }
    Push_Element_Named("dttimecode");
    std::uint8_t digits[8] = {};
    static constexpr const char* Digit_Names[8] = {"h1", "h2", "m1", "m2", "s1", "s2", "f1", "f2"};
    for (int k = 0; k < 8; ++k)
        Read_Bits_UInt8(4, digits[k], Digit_Names[k]);
    const std::uint8_t hours = Dat_Digit_Pair(digits[0], digits[1]);
    const std::uint8_t minutes = Dat_Digit_Pair(digits[2], digits[3]);
    const std::uint8_t seconds = Dat_Digit_Pair(digits[4], digits[5]);
    const std::uint8_t frames = Dat_Digit_Pair(digits[6], digits[7]);

    // For a pro pack these digits were not read and stay 0, so both pairs are 0 and raise no
    // problem.
    const std::uint8_t pno_pair = Dat_Digit_Pair(pno2, pno3);
    const std::uint8_t index_pair = Dat_Digit_Pair(index1, index2);
    bool problem = false;
    // The special hours are meaningful in a non-pro pack only; in a pro pack the same digits go on
    // to be stored and checked for validity.
    if (!pro && (hours == 0xAA || hours == 0xBB)) {
        // No time code in this pack: the slot keeps its value.
        problem = pno_pair == 255 || index_pair == 255;
    } else {
        const std::uint32_t non_pro_max = seconds % 3 == 2 ? 34 : 33;
        std::uint32_t computed = non_pro_max;
        // Frame numbers start at 0, so 25 per second gives 24 and 24 per second gives 23; the
        // first three codes count to 29 whether the rate is 30 or 29.97.
        if (pro) computed = rate_code <= 2 ? 29 : static_cast<std::uint32_t>(Dat_Pro_Rates[rate_code]) - 1;
        const std::uint32_t previous = set.Time_Codes[slot].Frame_Max();
        std::uint32_t maximum = computed;
        if (frames <= computed) {
            // The maximum of a slot does not shrink while its frame numbers fit: a slot that
            // already had 34 keeps 34 in a second that computes 33.
            maximum = std::max(previous, computed);
        } else if (previous > computed) {
            // The frame number is too high for the rate of this pack, but the slot has had a
            // larger maximum before, so that one is kept.
            maximum = previous;
        } else if (pro) {
            Add_Conformance_Message("dttimepack",
                                    "dttimepack is indicated as pro time code but contains frame numbers as if it "
                                    "is non pro time code",
                                    0);
            maximum = non_pro_max;
        }
        std::uint8_t flags = 0;
        // Codes 1 and 2 both stand for 29.97 frames per second; the second one also drops frame
        // numbers, so the two need different flags to count alike with real time.
        if (pro && rate_code == 1) flags = vosk::Smpte_Timecode::Flag_Fractional;
        if (pro && rate_code == 2)
            flags = vosk::Smpte_Timecode::Flag_Fractional | vosk::Smpte_Timecode::Flag_Drop_Frame;
        set.Time_Codes[slot] =
            vosk::Smpte_Timecode::Construct_From_Fields(hours, minutes, seconds, frames, maximum, flags);
        if (Trace_Active) {
            const std::string text = set.Time_Codes[slot].Format_Text();
            Trace_ElementInfo_Add_String(text);
        }
        // Sample positions run from 0 to 1439, as the longest frame has 1440 samples.
        if (pro)
            problem = frequency == 3 || (frequency != 0 && Dat_Pro_Rates[rate_code] == 0) || sample >= 1440;
        else
            problem = pno_pair == 255 || index_pair == 255;
        if (!set.Time_Codes[slot].Is_Valid()) problem = true;
    }
    Pop_Element();
    if (problem) Trace_ElementInfo_Add_Text("Problem");
}

// Reads 52 bits, the day of the week and twelve digits, and stores the date as text in the slot if
// the six pairs are all decimal. Month, day and time are not checked against their ranges.
void File_Dat::Read_Date_Pack(Dat_Subcode_Set& set, std::size_t slot) {
    Skip_Bits_UInt8(4, "dayow");
    static constexpr const char* Digit_Names[12] = {"year1", "year2", "month1", "month2", "day1", "day2",
                                                    "h1",    "h2",    "m1",     "m2",     "s1",   "s2"};
    std::uint8_t digits[12] = {};
    for (int k = 0; k < 12; ++k)
        Read_Bits_UInt8(4, digits[k], Digit_Names[k]);
    std::uint8_t values[6];
    bool decimal = true;
    for (int k = 0; k < 6; ++k) {
        values[k] = Dat_Digit_Pair(digits[2 * k], digits[2 * k + 1]);
        // Catches the special codes as well as 255, since the smallest of them, 0xAA, is 170.
        if (values[k] > 99) decimal = false;
    }
    // A pair that is not decimal leaves the slot's date as it was.
    if (!decimal) return;
    // Written in place: no allocation for a pack that every frame may carry.
    std::array<char, 32>& date = set.Dates[slot];
    // Two-digit years split at 70: 69 becomes 2069 and 70 becomes 1970. With pairs of at most 99
    // the text is 19 characters, which fits the array with its terminator.
    const unsigned year = values[0] < 70 ? 2000u + values[0] : 1900u + values[0];
    std::snprintf(date.data(), date.size(), "%04u-%02u-%02u %02u:%02u:%02u", year, unsigned{values[1]},
                  unsigned{values[2]}, unsigned{values[3]}, unsigned{values[4]}, unsigned{values[5]});
    if (Trace_Active) Trace_ElementInfo_Add_Text(date.data());
}

// ---------------------------------------------------------------------------------------------------------------
// Events

void File_Dat::Send_Frame_Events(const Dat_Subcode_Set& set, const Main_Codes& codes, std::uint8_t interpolation,
                                 std::uint64_t frame_offset, std::uint64_t index) {
    if (!Per_File_Config) return;
    const vosk::WideString& source = Is_Sub_Parser ? Sub_Source_Name : Source_Name;
    const File__Analyze* key = Is_Accepted() ? nullptr : this;
    const auto set_head = [&](Event_Record_Header& head) {
        head.Stream_Offset = frame_offset;
        head.Frame_Number = index;
        head.PTS = index == No_Value ? No_Value : index * Dat_Frame_Duration;
        head.Duration = Dat_Frame_Duration;
    };

    // The stream description, with the emphasis and the program number.
    DvDif_Stream_Info_Event info;
    Init_Event_Record(&info, Event_Code_DvDif_Stream_Info, sizeof info);
    set_head(info.Header);
    // There is no picture, so the chroma field gets -1 rather than a 0 that could be read as a
    // value.
    info.Chroma_Subsampling = -1;
    if (Dat_Samples_Per_Frame[codes.Sampling] != 0) {
        info.Audio_Sampling_Rate = Dat_Samples_Per_Frame[codes.Sampling] * 100 / 3;
        info.Audio_Rate_Present = 1;
    }
    info.Audio_Channels = Dat_Channels[codes.Channels];
    info.Audio_Bits_Per_Sample = Dat_Quantization[codes.Quantization];
    // Room for the length head, a 1-byte emphasis item and a 2-byte program number item, each with
    // its two leading bytes.
    std::uint8_t info_items[8 + 3 + 4];
    std::uint8_t* at = info_items + 8;
    Dat_Put_Item(at, Dat_Item_Emphasis, &codes.Emphasis, 1);
    // 0xFFFF means that no number has been read, and the item is then left out. Otherwise the low
    // byte goes first.
    if (set.Program_Number != 0xFFFF) {
        const std::uint8_t number[2] = {static_cast<std::uint8_t>(set.Program_Number & 0xFF),
                                        static_cast<std::uint8_t>(set.Program_Number >> 8)};
        Dat_Put_Item(at, Dat_Item_Program_Number, number, 2);
    }
    Dat_Put_Length(info_items, at);
    const std::uint8_t* info_list = info_items;
    // The record carries the address of the list, not its bytes. The list is on this function's
    // stack, so the pointer holds only until the function returns.
    std::memcpy(reinterpret_cast<std::uint8_t*>(&info) + DvDif_Stream_Info_Block_Offset, &info_list, sizeof info_list);
    Per_File_Config->Send_Event(key, &info, sizeof info, source);

    // The per-frame counters, with one time code per slot that holds one.
    DvDif_Frame_Counts_Event counts;
    Init_Event_Record(&counts, Event_Code_DvDif_Frame_Counts, sizeof counts);
    set_head(counts.Header);
    // The single time code and date words are marked as absent, because a frame may have several
    // time codes; they travel as items in the extra data.
    counts.Timecode_Word = DvDif_Timecode_None;
    counts.Recorded_Date_Time_Word = DvDif_Date_None | DvDif_Time_None;
    const bool left = (interpolation & 0x40) != 0;
    const bool right = (interpolation & 0x80) != 0;
    // The flag needs both channels to be interpolated, while the direction bits below tell left
    // and right apart.
    if (left && right) counts.Flags = DvDif_Flag_Audio_Threshold;
    counts.Month_Day_Frames_2 = 0xFFFF;
    counts.Direction_Flags = (left ? 0x10u : 0u) | (right ? 0x20u : 0u);

    // Each slot can add one item of 11 bytes: length, type and a 9-byte value.
    std::uint8_t counts_items[8 + Dat_Subcode_Set::Slot_Count * 11];
    at = counts_items + 8;
    for (std::size_t slot = 0; slot < Dat_Subcode_Set::Slot_Count; ++slot) {
        if (set.Kinds[slot] < 1 || set.Kinds[slot] > 3) continue;
        const vosk::Smpte_Timecode& current = set.Time_Codes[slot];
        vosk::Smpte_Timecode previous, expected;
        // The counter already includes this frame, so above 1 there was a frame before it. After a
        // jump the number is unknown and previous stays unset, so the distance jumped is not
        // reported as a break.
        if (Frame_Number != No_Value && Frame_Number > 1 && State) {
            previous = State->Latest.Time_Codes[slot];
            // With the same maximum on both sides the step wraps where the current code does: at
            // 29, 00:00:01:29 is followed by 00:00:02:00.
            previous.Set_Frame_Max(current.Frame_Max());
            expected = previous;
            // A negative time code is stepped by decrementing, so its expected successor is built
            // the other way.
            if (expected.Is_Negative())
                expected.Decrement_Frame();
            else
                expected.Increment_Frame();
        }
        std::uint32_t word = Dat_Time_Code_Word(current);
        const bool current_usable = current.Is_Known_Value();
        // Two unknown time codes in a row count as repeated, just like two equal clocks.
        if (previous.Is_Valid() && ((!current_usable && previous.Is_Unknown()) || Dat_Same_Clock(current, previous))) {
            word |= DvDif_Timecode_Repeated;
        } else if (previous.Is_Valid()) {
            // An unknown current code is replaced by the expected one, which equals itself, so a
            // missing time code is not reported as a break.
            const vosk::Smpte_Timecode& compared = current_usable ? current : expected;
            if (compared.Is_Known_Value() && !Dat_Same_Clock(compared, expected))
                word |= DvDif_Timecode_Not_Consecutive;
        }
        // The value holds the word in bytes 0 to 3, zeros in 4 to 7 and the kind less 1 in byte 8,
        // so Program, Absolute and Running Time become 0, 1 and 2.
        std::uint8_t value[9] = {};
        std::memcpy(value, &word, 4);
        value[8] = static_cast<std::uint8_t>(set.Kinds[slot] - 1);
        Dat_Put_Item(at, Dat_Item_Time_Code, value, 9);
    }
    // With no time code slot the list would be empty, and the record then goes out without extra
    // data.
    if (at != counts_items + 8) {
        Dat_Put_Length(counts_items, at);
        counts.Extra_Data = counts_items;
    }
    Per_File_Config->Send_Event(key, &counts, sizeof counts, source);
}

// ---------------------------------------------------------------------------------------------------------------
// Stream description

void File_Dat::Declare_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DAT");
    Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, 0, "Format", u"PCM");
    if (!State) return;

    // The indices match the order in which Read_Element_Payload casts the votes; -1 means the
    // frames did not agree, and the field is then left out.
    const int emphasis = Dat_Vote_Winner(State->Votes[0]);
    const int sampling = Dat_Vote_Winner(State->Votes[1]);
    const int channels = Dat_Vote_Winner(State->Votes[2]);
    const int quantization = Dat_Vote_Winner(State->Votes[3]);
    const int pitch = Dat_Vote_Winner(State->Votes[4]);

    // The audio bytes and bit rate of the codes most frames agree on; 44.1 kHz stereo 16-bit when they do not say.
    std::uint32_t audio_bytes = 0;
    // The three codes must all have a winner before they may index the tables; a size other than 0
    // therefore also means that the indices used for the bit rate below are not negative.
    if (sampling >= 0 && channels >= 0 && quantization >= 0)
        audio_bytes = Dat_Audio_Bytes(static_cast<std::uint8_t>(sampling), static_cast<std::uint8_t>(channels),
                                      static_cast<std::uint8_t>(quantization));
    std::uint32_t bit_rate = Dat_Default_Bit_Rate;
    if (audio_bytes == 0)
        audio_bytes = Dat_Default_Audio_Bytes;
    else
        bit_rate = Dat_Samples_Per_Frame[sampling] * 100 / 3 * Dat_Channels[channels] * Dat_Quantization[quantization];
    Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "BitRate", bit_rate);
    // Counts whole frames and their audio part only, not the subcode: 1000 frames of 5760 bytes
    // give 5,760,000.
    if (Source_Size != No_Value)
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", Source_Size / Frame_Size * audio_bytes);

    // A code without a table entry is still reported, as its number: quantization code 2 becomes
    // "Value2". A negative code writes nothing.
    const auto fill_code = [this](const char* name, int code, bool known, const vosk::WideString& value) {
        if (code < 0) return;
        if (known) {
            Fill_Field_By_Name(StreamKind::Audio, 0, name, value);
        } else {
            vosk::WideString text(u"Value");
            text += vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(code));
            Fill_Field_By_Name(StreamKind::Audio, 0, name, text);
        }
    };
    vosk::WideString text;
    if (emphasis >= 0 && Dat_Emphasis_Names[emphasis]) text.Decode_Utf8(Dat_Emphasis_Names[emphasis]);
    fill_code("Format_Settings_Emphasis", emphasis, emphasis >= 0 && Dat_Emphasis_Names[emphasis], text);
    if (sampling >= 0)
        fill_code("SamplingRate", sampling, Dat_Samples_Per_Frame[sampling] != 0,
                  vosk::Make_WideString_Int64u(Dat_Samples_Per_Frame[sampling] * 100 / 3));
    if (channels >= 0)
        fill_code("Channel(s)", channels, Dat_Channels[channels] != 0,
                  vosk::Make_WideString_Int64u(Dat_Channels[channels]));
    if (quantization >= 0)
        fill_code("BitDepth", quantization, Dat_Quantization[quantization] != 0,
                  vosk::Make_WideString_Int64u(Dat_Quantization[quantization]));
    if (pitch >= 0) {
        // The second pitch code halves the rate: 33.333 becomes 16.667. The test also avoids a
        // division by zero for codes with no entry.
        if (Dat_Track_Pitch[pitch] != 0)
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "FrameRate", Dat_Frame_Rate / Dat_Track_Pitch[pitch], 3);
        else
            fill_code("FrameRate", pitch, false, vosk::WideString());
    }

    for (std::size_t slot = 0; slot < Dat_Subcode_Set::Slot_Count; ++slot) {
        const std::uint8_t kind = State->First.Kinds[slot];
        if (kind == 0) continue;
        // Created before the validity test, so a slot whose first time code is unusable still
        // takes a position. Conclude_Streams counts the slots in the same way and would otherwise
        // write to the wrong stream.
        const std::uint64_t other = Create_Stream(StreamKind::Other);
        vosk::Smpte_Timecode first = State->First.Time_Codes[slot];
        if (!first.Is_Valid()) continue;
        const vosk::Smpte_Timecode& latest = State->Latest.Time_Codes[slot];
        // The first time code is rebuilt with the maximum and rate flags of the latest one, as the
        // maximum of a slot may have grown since the first frame.
        if (latest.Is_Valid()) {
            const std::uint8_t rate_flags =
                latest.Flags() & (vosk::Smpte_Timecode::Flag_Drop_Frame | vosk::Smpte_Timecode::Flag_Fractional);
            first = vosk::Smpte_Timecode::Construct_From_Fields(first.Hours(), first.Minutes(), first.Seconds(),
                                                                first.Frames(), latest.Frame_Max(), rate_flags);
        }
        Fill_Field_By_Name(StreamKind::Other, other, "Type", u"Time code");
        Fill_Field_By_Name(StreamKind::Other, other, "Format", u"SMPTE TC");
        if (kind <= 3) Fill_Field_By_Name_Text(StreamKind::Other, other, "MuxingMode", Dat_Pack_Names[kind]);
        Fill_Field_By_Name_UInt32(StreamKind::Other, other, "BitRate", 0);
        Fill_Field_By_Name_String(StreamKind::Other, other, "TimeCode_FirstFrame", first.Format_Text());
        double rate = Dat_Frame_Rate;
        // A maximum of 32 or more cannot come from the pro rates of 24 to 30 and means the count
        // follows the tape's own 33.333 frames per second.
        if (first.Frame_Max() < 32) rate = static_cast<double>(first.Get_Frame_Rate());
        Fill_Field_By_Name_Float(StreamKind::Other, other, "FrameRate", rate, 3);
    }

    for (std::size_t slot = 0; slot < Dat_Subcode_Set::Slot_Count; ++slot)
        if (State->First.Dates[slot][0] != 0)
            Fill_Field_By_Name_Text(StreamKind::General, 0, "Recorded_Date", State->First.Dates[slot].data());
}

// Adds the last time code to the streams made by Declare_Streams. After a jump, Latest was cleared
// and filled again by the frames at the end of the file, so it tells the end and not the point of
// the jump.
void File_Dat::Conclude_Streams() {
    if (!State) return;
    std::uint64_t other = 0;
    for (std::size_t slot = 0; slot < Dat_Subcode_Set::Slot_Count; ++slot) {
        if (State->First.Kinds[slot] == 0) continue;
        // Advanced for each slot with a kind, before the validity test, to stay in step with the
        // streams created; skipping an invalid slot first would shift the later ones.
        const std::uint64_t position = other++;
        vosk::Smpte_Timecode latest = State->Latest.Time_Codes[slot];
        if (!latest.Is_Valid()) continue;
        const vosk::Smpte_Timecode& first = State->First.Time_Codes[slot];
        // Rebuilt with the first code's maximum and flags so that both ends are written in the
        // same notation, such as drop-frame or not.
        if (first.Is_Valid()) {
            const std::uint8_t rate_flags =
                first.Flags() & (vosk::Smpte_Timecode::Flag_Drop_Frame | vosk::Smpte_Timecode::Flag_Fractional);
            latest = vosk::Smpte_Timecode::Construct_From_Fields(latest.Hours(), latest.Minutes(), latest.Seconds(),
                                                                 latest.Frames(), first.Frame_Max(), rate_flags);
        }
        // The streams may not have been created, for example when the parser was not accepted, so
        // the position is checked first.
        if (position < Count_Streams(StreamKind::Other))
            Fill_Field_By_Name_String(StreamKind::Other, position, "TimeCode_LastFrame", latest.Format_Text(), true);
    }
}

} // namespace orbicle
