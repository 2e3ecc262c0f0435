// The adaptation field (ISO/IEC 13818-1 2.4.3.4) and the PCR statistics of each PCR PID: first and last PCR, the
// intervals, the bit rate between PCRs with its constant or variable verdict, and the discontinuities.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <cmath>

namespace orbicle {

namespace {

// Reads the adaptation field of a packet and turns its PCR into timing and bit rate statistics for
// the current PID. Parse_Adaptation_Field extracts the PCR and the discontinuity flag, and
// Run_Pcr_Actions decides from the flags of the PID's entry whether to update statistics, store a
// first PCR or end the initial scan. Update_Pcr_Statistics compares each PCR with the previous one
// kept in the entry. Current_Pid must therefore already have an entry in Tables, and packets must
// arrive in file order for the byte distances to make sense.
constexpr std::uint64_t Pcr_Wrap = 2576980377600;       // 2^33 x 300
constexpr std::uint64_t Pcr_Half_Wrap = 1288490188800;  // half of it
constexpr std::uint64_t Pcr_Plausible_Step = 270000000; // 10 s at 27 MHz
constexpr std::uint64_t Timing_Margin = 810;            // 30 us, when no tolerance is configured
constexpr double Pcr_Clock = 27000000.0;
// A 188-byte packet less its 4-byte header and the length byte itself leaves 183 bytes.
constexpr std::uint64_t Adaptation_Maximum = 183;

} // namespace

void File_MpegTs::Parse_Adaptation_Field(std::uint64_t packet_offset) {
    std::uint8_t length = 0;
    Push_Element_Named("adaptation_field");
    Read_UInt8(length, "adaptation_field_length");
    // The end is fixed right after the length byte, and the optional parts below are checked
    // against it. A length above 183 can't fit the packet, so its content is skipped without being
    // interpreted.
    const std::uint64_t end = Element_Read_Offset + std::min<std::uint64_t>(length, Adaptation_Maximum);
    if (length > Adaptation_Maximum) {
        Skip_Bytes(Adaptation_Maximum, "stuffing_bytes");
        Pop_Element();
        return;
    }
    // A length of 0 is legal and means a single stuffing byte: there is no flags byte to read.
    if (length != 0) {
        std::uint8_t flags = 0;
        // Peeking leaves the flags byte in place, so it can be tested here as a whole and still be
        // shown bit by bit.
        Peek_UInt8(flags);
        Begin_BitReading();
        Skip_Bit_Flag("discontinuity_indicator");
        Skip_Bit_Flag("random_access_indicator");
        Skip_Bit_Flag("elementary_stream_priority_indicator");
        Skip_Bit_Flag("PCR_flag");
        Skip_Bit_Flag("OPCR_flag");
        Skip_Bit_Flag("splicing_point_flag");
        Skip_Bit_Flag("transport_private_data_flag");
        Skip_Bit_Flag("adaptation_field_extension_flag");
        // One flags byte and 6 PCR bytes make 7, the least length that can hold a PCR.
        if ((flags & 0x10) && length >= 7) {
            std::uint64_t base = 0;
            std::uint16_t extension = 0;
            Read_Bits_UInt64(33, base, "program_clock_reference_base");
            Skip_Bits_UInt8(6, "reserved");
            Read_Bits_UInt16(9, extension, "program_clock_reference_extension");
            // The base counts at 90 kHz and the extension at 27 MHz, so a base of 90000 with
            // extension 0 gives 27000000 ticks, or one second. Data cut short gives no PCR.
            if (Is_Element_Usable()) Run_Pcr_Actions(base * 300 + extension, (flags & 0x80) != 0, packet_offset);
        }
        // The OPCR comes after the PCR if there is one, hence 1 + 6 + 6 = 13 bytes instead of 7.
        if ((flags & 0x08) && length >= ((flags & 0x10) ? 13 : 7)) {
            Skip_Bits_UInt64(33, "original_program_clock_reference_base");
            Skip_Bits_UInt8(6, "reserved");
            Skip_Bits_UInt16(9, "original_program_clock_reference_extension");
        }
        End_BitReading();
        if ((flags & 0x04) && Element_Read_Offset < end) Skip_UInt8("splice_countdown");
        if ((flags & 0x02) && Element_Read_Offset < end) {
            std::uint8_t private_length = 0;
            Read_UInt8(private_length, "transport_private_data_length");
            // A length beyond the field uses up all that is left, so the extension test that
            // follows finds nothing more to read.
            if (private_length > end - Element_Read_Offset)
                Skip_Bytes(end - Element_Read_Offset, "problem");
            else if (private_length != 0)
                Parse_Transport_Private_Data(private_length);
        }
        if ((flags & 0x01) && Element_Read_Offset < end) {
            std::uint8_t extension_length = 0;
            Read_UInt8(extension_length, "adaptation_field_extension_length");
            if (extension_length > end - Element_Read_Offset) {
                Skip_Bytes(end - Element_Read_Offset, "problem");
            } else if (extension_length != 0) {
                const std::uint64_t extension_end = Element_Read_Offset + extension_length;
                std::uint8_t extension_flags = 0;
                Push_Element_Named("adaptation_field_extension");
                Peek_UInt8(extension_flags);
                Begin_BitReading();
                Skip_Bit_Flag("ltw_flag");
                Skip_Bit_Flag("piecewise_rate_flag");
                Skip_Bit_Flag("seamless_splice_flag");
                Skip_Bits_UInt8(5, "reserved");
                if (extension_flags & 0x80) {
                    Skip_Bit_Flag("ltw_valid_flag");
                    Skip_Bits_UInt16(15, "ltw_offset");
                }
                if (extension_flags & 0x40) {
                    Skip_Bits_UInt8(2, "reserved");
                    Skip_Bits_UInt32(22, "piecewise_rate");
                }
                if (extension_flags & 0x20) {
                    Skip_Bits_UInt8(4, "splice_type");
                    Skip_Bits_UInt8(3, "DTS_32");
                    Skip_Bit_Flag("marker_bit");
                    Skip_Bits_UInt16(15, "DTS_29");
                    Skip_Bit_Flag("marker_bit");
                    Skip_Bits_UInt16(15, "DTS_14");
                    Skip_Bit_Flag("marker_bit");
                }
                End_BitReading();
                // Bytes that the three known parts don't use still belong to the extension and are
                // skipped here, before the stuffing.
                if (Element_Read_Offset < extension_end) Skip_Bytes(extension_end - Element_Read_Offset, "reserved");
                Pop_Element();
            }
        }
        if (Element_Read_Offset < end) Skip_Bytes(end - Element_Read_Offset, "stuffing_bytes");
    }
    Pop_Element();
}

// The first PCR is just stored and switches on Wants_Last_Pcr, so intervals are measured from the
// second PCR onwards. The rest of the method limits the initial scan by duration.
void File_MpegTs::Run_Pcr_Actions(std::uint64_t pcr, bool discontinuity, std::uint64_t packet_offset) {
    MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
    // The call may add a full wrap to pcr, and the scan test below then works with that continued
    // value.
    if (entry.Wants_Last_Pcr && (!entry.Wants_Parser_Timestamps_End || entry.Carries_Pcr))
        Update_Pcr_Statistics(pcr, discontinuity, packet_offset);
    if (entry.Wants_First_Pcr) {
        entry.First_Pcr = entry.Last_Pcr = pcr;
        entry.First_Pcr_Offset = entry.Last_Pcr_Offset = packet_offset;
        entry.Pcr_Updated = true;
        entry.Wants_First_Pcr = false;
        entry.Wants_Last_Pcr = true;
        entry.Update_Any_Wanted();
        ++Tables->Pcr_Pids_Started;
        Mark_Updated(0x10000);
    }
    // The scan duration, measured in the first half of the file, where a PCR below the first is either a wrap
    // or a better first PCR.
    if (entry.Pcr_Scan_Done || entry.First_Pcr == No_Value || Source_Size == No_Value ||
        First_Sync_Offset == No_Value || packet_offset < First_Sync_Offset ||
        (packet_offset - First_Sync_Offset) >= Source_Size / 2 + Source_Size % 2)
        return;
    // With a first PCR of 54000000, a PCR of 53000000 is 1000000 ticks lower, well under 10 s, and
    // becomes the new first. A gap of 10 s or more is taken as a wrap.
    if (pcr < entry.First_Pcr) {
        if (entry.First_Pcr - pcr >= Pcr_Plausible_Step)
            pcr += Pcr_Wrap;
        else
            entry.First_Pcr = pcr;
    }
    if (pcr > entry.First_Pcr && pcr - entry.First_Pcr > Max_Scan_Ticks) {
        // Setting the flag makes later calls return early, so a PID is counted as done once. When
        // the last of the started PIDs is done and PES PIDs are still pending, the limit is set at
        // this packet.
        entry.Pcr_Scan_Done = true;
        ++Tables->Pcr_Pids_Done;
        if (Tables->Pes_Pids_Pending != 0 && Tables->Pcr_Pids_Started != 0 &&
            Tables->Pcr_Pids_Started == Tables->Pcr_Pids_Done)
            Begin_Limit = End_Size = packet_offset - First_Sync_Offset;
    }
}

// Takes pcr by reference because a wrapped value is continued past the maximum, for the caller as
// well as for Last_Pcr.
void File_MpegTs::Update_Pcr_Statistics(std::uint64_t& pcr, bool discontinuity, std::uint64_t packet_offset) {
    MpegTs_PidEntry& entry = *Tables->Pids[Current_Pid];
    // A repeated PCR leaves Last_Pcr_Offset alone, so the next interval spans all bytes since that
    // value first appeared.
    if (pcr == entry.Last_Pcr) return;
    if (entry.Last_Pcr_Offset != No_Value) {
        // A drop of more than half the range is a wrap: after 2576980000000, a PCR of 1000000
        // becomes 2576981377600, a step of 1377600 ticks or about 51 ms.
        if (pcr + Pcr_Half_Wrap < entry.Last_Pcr) pcr += Pcr_Wrap;
        const double bits =
            packet_offset > entry.Last_Pcr_Offset ? double(packet_offset - entry.Last_Pcr_Offset) * 8 : 0;
        if (!discontinuity && entry.Last_Pcr < pcr && pcr - entry.Last_Pcr < Pcr_Plausible_Step) {
            const std::uint64_t step = pcr - entry.Last_Pcr;
            // Without a configured tolerance, 30 us of jitter is allowed on either side of the
            // step. The test below also keeps step - margin and step - 1 above zero for the
            // divisions.
            const std::uint64_t margin = Vbr_Delta == 0 ? Timing_Margin : 0;
            // A step within the timing margin gives no rate: no infinite, negative or meaningless value.
            if (step > margin + 1 && bits > 0) {
                const double rate = bits / double(step - margin) * Pcr_Clock;
                // A lower bound of 0 means that no rate exists yet, so the verdict starts with the
                // second usable interval.
                if (entry.Rate_Lower_Bound != 0) {
                    // The interval counts as variable when even its highest possible rate is below
                    // the previous bounds, or its lowest is above them. After 150400 bits in
                    // 1080000 ticks (3760000 bit/s), 135360 bits in the same time give at most
                    // about 3386540 bit/s, below the lower bound of about 3759997.
                    const bool variable =
                        entry.Rate_Lower_Bound > (1 + Vbr_Delta) * rate ||
                        bits / double(step + margin) * Pcr_Clock * (1 - Vbr_Delta) > entry.Rate_Upper_Bound;
                    if (variable) {
                        ++entry.Vbr_Interval_Count;
                        if (Vbr_Give_Up && entry.Vbr_Interval_Count >= Vbr_Occurrences && Per_File_Config)
                            Per_File_Config->Set_File_ParseSpeed(0);
                    } else {
                        ++entry.Cbr_Interval_Count;
                    }
                }
                // The bounds are replaced after each usable interval, so the comparison is between
                // neighbours. One tick either way covers the rounding of the PCR itself.
                entry.Rate_Lower_Bound = bits / double(step + 1) * Pcr_Clock * (1 - Vbr_Delta);
                entry.Rate_Last = bits / double(step) * Pcr_Clock;
                entry.Rate_Upper_Bound = bits / double(step - 1) * Pcr_Clock * (1 + Vbr_Delta);
                if (rate < entry.Rate_Min) entry.Rate_Min = rate;
                if (rate > entry.Rate_Max) entry.Rate_Max = rate;
            }
            // Steps too short to give a rate still count for the interval statistics.
            if (step < entry.Pcr_Interval_Min) entry.Pcr_Interval_Min = step;
            if (step > entry.Pcr_Interval_Max) entry.Pcr_Interval_Max = step;
            entry.Pcr_Interval_Sum += step;
            ++entry.Pcr_Interval_Count;
        } else {
            // A jump announced by the discontinuity flag is legitimate and isn't counted as
            // invalid, but it splits the timeline just the same.
            if (!discontinuity) ++entry.Pcr_Invalid_Count;
            std::uint64_t expected = entry.Last_Pcr;
            // Estimates what the clock would have shown here without the jump: 150400 bits at
            // 3760000 bit/s add 1080000 ticks to the last PCR. With no rate known, the last PCR
            // itself is used.
            if (entry.Rate_Last != 0)
                expected += static_cast<std::uint64_t>(std::llround(bits / entry.Rate_Last * Pcr_Clock));
            // The first discontinuity records where the opening section ends. Later ones add the
            // length of the section just finished: received at 500000000 and expected at 554000000
            // adds 54000000 ticks, or 2 s.
            if (entry.Pcr_Discontinuity_Count == 0)
                entry.Pcr_First_Expected = expected;
            else
                entry.Pcr_Middle_Spans +=
                    static_cast<std::int64_t>(expected) - static_cast<std::int64_t>(entry.Pcr_Last_Received);
            entry.Pcr_Last_Received = pcr;
            ++entry.Pcr_Discontinuity_Count;
        }
    }
    // Also done after a discontinuity, so the next interval is measured on the new timeline.
    entry.Last_Pcr = pcr;
    entry.Pcr_Updated = true;
    entry.Last_Pcr_Offset = packet_offset;
    Mark_Updated(0x10000);
}

} // namespace orbicle
