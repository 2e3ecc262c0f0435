// DV seeking and frame numbering. DV has a constant number of bytes per frame (IEC 61834-2: 10 or 12 DIF sequences
// of 12000 bytes per channel), so a time or a frame number is a byte offset, and after a jump the frame number and
// the time stamps follow from the offset.
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "framework/Nested_Analysis.h"

#include <cmath>

namespace orbicle {

namespace {

constexpr double Nanoseconds = 1000000000.0;

std::uint64_t Round_To_UInt64(double value) {
    if (!(value > 0)) return 0;
    if (value >= 9.0e18) return No_Value;
    return static_cast<std::uint64_t>(std::llround(value));
}

} // namespace

double File_DvDif::Seek_Frame_Rate() const {
    return Dif.DSF ? 25.0 : 30000.0 / 1001.0;
}

// Bytes of a whole frame of every channel; 0 at 100 Mbit/s, where frames are not numbered from offsets.
std::uint64_t File_DvDif::Seek_Bytes_Per_Frame() const {
    if (Stream_FSP_Zero()) return 0;
    const std::uint64_t channel = Dif.DSF ? 144000 : 120000;
    return Stream_Two_Channels() ? 2 * channel : channel;
}

// Learns the system and the data rate family by analysing the same source once more in quick mode, with a
// temporary analysis whose options are its own: the process-wide options of other analyses stay as they are.
bool File_DvDif::Probe_System() {
    vosk::WideString name = Source_Name;
    if (name.empty() && Per_File_Config) name = Per_File_Config->Get_File_FileName();
    if (!Can_Reopen_Source(name)) {
        // What this parser has seen of the stream is all there is to go by.
        if (!Header_Seen && Analysis.State.Frame_Start_Offset == -1) return false;
        System_Probed = true;
        return true;
    }

    const std::unique_ptr<Nested_Analysis> probe = Make_Nested_Analysis();
    if (!probe) return false;
    probe->Options().Set_File_KeepInfo(true);
    probe->Options().Set_File_ParseSpeed(0);
    if (probe->Open_File(name) == 0) return false;
    if (probe->Get_Field_By_Name(StreamKind::General, 0, u"Format") != u"DV") return false;

    const vosk::WideString bit_rate_text = probe->Get_Field_By_Name(StreamKind::Video, 0, u"BitRate");
    const std::uint64_t bit_rate = bit_rate_text.empty() ? 0 : bit_rate_text.Parse_Int64u();
    if (bit_rate == 0 || bit_rate >= 50000000) {
        // No bit rate is published for high definition (100 Mbit/s).
        Dif.Two_Channels_Seen = Dif.Two_Channels_In_Stream = true;
        Dif.FSP_Zero_Seen = Dif.FSP_Zero_In_Stream = true;
    } else if (bit_rate >= 30000000) {
        Dif.Two_Channels_Seen = Dif.Two_Channels_In_Stream = true;
    }
    const double frame_rate = probe->Get_Field_By_Name(StreamKind::Video, 0, u"FrameRate").Parse_Float64();
    if (frame_rate >= 24 && frame_rate < 26) {
        Dif.System_Is_50 = Dif.DSF = true;
    } else if (frame_rate >= 29 && frame_rate < 31) {
        Dif.System_Is_50 = Dif.DSF = false;
    }
    System_Probed = true;
    return true;
}

std::int64_t File_DvDif::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    if (method > 3) return -1;
    if (!System_Probed && !Probe_System()) return 0;

    std::uint64_t frame = value;
    switch (method) {
    case 0:
        Jump_To_Offset(value);
        Resync_After_Jump();
        return 1;
    case 1: {
        if (Source_Size == No_Value) return 2;
        const auto target = static_cast<unsigned __int128>(value) * Source_Size / 10000;
        Jump_To_Offset(target > Source_Size ? Source_Size : static_cast<std::uint64_t>(target));
        Resync_After_Jump();
        return 1;
    }
    case 2:
        frame = Round_To_UInt64(static_cast<double>(value) * Seek_Frame_Rate() / Nanoseconds);
        break;
    default:
        break;
    }

    const std::uint64_t bytes_per_frame = Seek_Bytes_Per_Frame();
    if (bytes_per_frame == 0) return -1;
    if (frame > No_Value / bytes_per_frame) return 2;
    Jump_To_Offset(frame * bytes_per_frame);
    Resync_After_Jump();
    Frame_Number = frame;
    Timing_Current.PTS = Timing_Current.DTS =
        Round_To_UInt64(static_cast<double>(frame) / Seek_Frame_Rate() * Nanoseconds);
    return 1;
}

void File_DvDif::Handle_Discontinuity() {
    Reset_Block_Order();
    In_Sync = false;
    Scanned_Until = No_Value;
    Restore_Scan_Header_State();
    Analysis.Handle_Jump();
    Frame_Check_Offset = 0;
    // The caption screens no longer follow from the pairs to come.
    for (const std::unique_ptr<File__Analyze>& parser : Caption_Parsers)
        if (parser) parser->Resync_After_Jump();
    if (Is_Sub_Parser) return;

    const bool frames_seen = Frame_Count != 0 || Analysis.State.Frame_Start_Offset != -1;
    if (Goto_Offset == No_Value || (!frames_seen && !System_Probed)) return;
    const std::uint64_t bytes_per_frame = Seek_Bytes_Per_Frame();
    if (bytes_per_frame == 0) return;
    Frame_Number = Goto_Offset / bytes_per_frame; // a partial frame counts as the frame it lies in
    Timing_Current.PTS = Timing_Current.DTS =
        Round_To_UInt64(static_cast<double>(Frame_Number) / Seek_Frame_Rate() * Nanoseconds);
}

} // namespace orbicle
