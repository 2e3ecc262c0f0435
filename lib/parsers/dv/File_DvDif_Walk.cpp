// DV DIF parser: the direct walk of whole blocks. Once the stream is described, a whole parse spends its time on
// blocks that change nothing but a few flags: the walk reads a run of them straight from the buffer, as one
// element, and leaves every block that needs more to the element-by-element parse (File_DvDif.cpp).
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/dv/DvDif_Sync.h"

#include <algorithm>

namespace orbicle {

namespace {

using dvdif::Block_Size;

// Offsets inside a block (IEC 61834-2): the 3-byte ID, then the payload.
constexpr std::uint64_t Payload_Offset = 3;
constexpr std::uint64_t Ssyb_Size = 8; // ID0-ID1, a reserved byte and one pack
constexpr std::uint64_t Ssyb_Pack_Offset = 3;
constexpr int Ssyb_Count = 6;
constexpr std::uint64_t Pack_Size = 5;
constexpr int Vaux_Pack_Count = 15;

} // namespace

bool File_DvDif::Can_Walk_Blocks() const {
    return Trace_Level == 0 && !Container_Pack_Code && Is_Filled() && !Is_Finished() && !Analysis.Is_Enabled() &&
           !Frame_Check_Active && !Conformance && Offset_Map_Buffer.empty() &&
           Timing_Current.Applies_Until == No_Value && Goto_Offset == No_Value && Hash_Skip_Until == 0 && !Hasher &&
           Element_Depth == 2 &&
           (Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed()) >= 1;
}

// The run starts at the block the element loop just checked for order (Check_Sync); the next blocks are checked
// here. Returns the bytes walked, 0 when the first block is left to the element parse.
std::uint64_t File_DvDif::Walk_Blocks() {
    const std::uint64_t count = std::min(Element_Data_Size, Maximum_Element_Size) / Block_Size;
    const std::uint8_t* block = Buffer_Data + Buffer_Cursor;
    if (count == 0 || !Walk_Is_Plain(block)) return 0;
    const bool ignore_flags = Per_File_Config && Per_File_Config->Get_File_DvDif_IgnoreTransmittingFlags();
    Walk_Block(block, ignore_flags);
    std::uint64_t walked = 1;
    while (walked < count) {
        const std::uint8_t* next = block + Block_Size;
        // Within a DIF sequence of one channel (the same ID byte 1), audio blocks 1 to 8 and video blocks that
        // come in order move the block order and, for an audio block, what its pack changes: most of a stream.
        if (!Header_Seen || Current_Dseq == Dif.Previous_Dseq) {
            const std::uint8_t id1 = block[1];
            std::uint8_t previous = Dif.Previous_SCT;
            std::uint8_t audio = Last_DBN[3];
            std::uint8_t video = Last_DBN[4];
            const std::uint64_t before = walked;
            // Video blocks are compared as one word: section type, ID byte 1 and the next block number.
            const std::uint32_t video_id = std::uint32_t{4} << 21 | std::uint32_t{id1} << 8;
            for (;;) {
                if (previous == 3 || previous == 4) {
                    const std::uint64_t first_video = walked;
                    while (walked < count &&
                           (dvdif::Block_Id(next) & 0xE0FFFF) == (video_id | static_cast<std::uint8_t>(video + 1))) {
                        ++video;
                        next += Block_Size;
                        ++walked;
                    }
                    if (walked != first_video) previous = 4;
                }
                if (walked == count) break;
                const std::uint8_t dbn = next[2];
                if ((next[0] >> 5) != 3 || next[1] != id1 || previous != 4 || dbn == 0 ||
                    dbn != static_cast<std::uint8_t>(audio + 1) || !(TF1 || Walk_Pack_Is_Plain(next[Payload_Offset])))
                    break;
                audio = dbn;
                if (!TF1) {
                    Current_SCT = 3;
                    Current_DBN = dbn;
                    Walk_Pack(next + Payload_Offset);
                }
                previous = 3;
                next += Block_Size;
                ++walked;
            }
            block = next - Block_Size;
            if (walked != before) {
                Current_SCT = previous;
                Current_DBN = block[2];
                Dif.Previous_SCT = previous;
                Last_DBN[3] = audio;
                Last_DBN[4] = video;
            }
            if (walked == count) break;
        }
        if (!Walk_Keeps_Order(next)) break;
        Walk_Block(next, ignore_flags);
        block = next;
        ++walked;
    }
    Walked_Blocks += walked;
    return walked * Block_Size;
}

// Check_Sync's test of the block order, without its handling of a wrong order: such a block ends the run, and the
// element loop checks it again. The state changes only when the block is taken.
bool File_DvDif::Walk_Keeps_Order(const std::uint8_t* block) {
    const std::uint8_t sct = block[0] >> 5;
    const std::uint8_t dseq = block[1] >> 4;
    const std::uint8_t dbn = block[2];
    if ((block[0] | block[1] | dbn) == 0 || sct > 4) return false;
    const bool new_sequence = Header_Seen && dseq != Dif.Previous_Dseq;
    if (new_sequence && dseq == 0 && Dif.Previous_Dseq != (Dif.DSF ? 11 : 9)) return false;

    if (!Block_Follows(sct, dbn, Dif.Previous_SCT, Last_DBN[sct])) return false;
    if (!Walk_Is_Plain(block)) return false;

    Current_SCT = sct;
    Current_Dseq = dseq;
    Current_DBN = dbn;
    if (new_sequence) Dif.Previous_Dseq = dseq;
    Dif.Previous_SCT = sct;
    Last_DBN[sct] = dbn;
    return true;
}

// Whether every pack of the block changes no more than Walk_Pack changes. The transmitting flags only change in
// header blocks, which hold no pack.
bool File_DvDif::Walk_Is_Plain(const std::uint8_t* block) const {
    switch (block[0] >> 5) {
    case 0:
    case 4:
        return true;
    case 1:
        if (TF3) return true;
        for (int ssyb = 0; ssyb < Ssyb_Count; ++ssyb)
            if (!Walk_Pack_Is_Plain(block[Payload_Offset + Ssyb_Size * ssyb + Ssyb_Pack_Offset])) return false;
        return true;
    case 2:
        if (TF2) return true;
        for (int pack = 0; pack < Vaux_Pack_Count; ++pack)
            if (!Walk_Pack_Is_Plain(block[Payload_Offset + Pack_Size * pack])) return false;
        return true;
    case 3:
        return TF1 || Walk_Pack_Is_Plain(block[Payload_Offset]);
    default:
        return false; // reserved section types
    }
}

inline bool File_DvDif::Walk_Pack_Is_Plain(std::uint8_t type) const {
    switch (type) {
    case 0x13: // the first time code is kept
        return First_Timecode.Is_Valid();
    case 0x50: // the first source pack gives the audio streams
        return TF1 || Container_Ignore_Audio || !Audio_Descriptions.empty();
    case 0x62: // the first frame's recording date and time
    case 0x63:
        return TF2 || Frame_Count >= 2;
    case 0x65: // caption pairs go to their parsers
        return false;
    case 0x70: // the first camera pack gives the camera summary
        return !Camera_Settings.empty();
    default:
        return true;
    }
}

// What Read_Element_Header, Read_Element_Payload and the block parsers change for a plain block.
void File_DvDif::Walk_Block(const std::uint8_t* block, bool ignore_flags) {
    const std::uint8_t id1 = block[1];
    Current_SCT = block[0] >> 5;
    Current_Dseq = id1 >> 4;
    Dif.FSC = (id1 & 0x08) != 0;
    Dif.FSP = (id1 & 0x04) != 0;
    Current_DBN = block[2];
    if (Dif.FSC) Dif.Two_Channels_Seen = true;
    if (!Dif.FSP) Dif.FSP_Zero_Seen = true;

    const std::uint8_t* payload = block + Payload_Offset;
    switch (Current_SCT) {
    case 0:
        Dif.DSF = (payload[0] & 0x80) != 0;
        Dif.APT = payload[1] & 0x07;
        TF1 = (payload[2] & 0x80) != 0;
        TF2 = (payload[3] & 0x80) != 0;
        TF3 = (payload[4] & 0x80) != 0;
        if (ignore_flags) TF1 = TF2 = TF3 = false;
        Header_Seen = true;
        if (Current_Dseq == 0 && !Dif.FSC && Dif.FSP) Frame_Counted = false;
        Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
        Bytes_Per_Frame = Dif.DSF ? 144000 : 120000;
        if (TF1 && TF2) TF1 = TF2 = TF3 = false;
        break;
    case 1:
        if (TF3) break;
        for (int ssyb = 0; ssyb < Ssyb_Count; ++ssyb) {
            const std::uint8_t* sync_block = payload + Ssyb_Size * ssyb;
            if (ssyb == 0 && !Dif.FSC) Dif.AP3 = (sync_block[0] >> 4) & 0x07;
            Walk_Pack(sync_block + Ssyb_Pack_Offset);
        }
        break;
    case 2:
        if (TF2) break;
        for (int pack = 0; pack < Vaux_Pack_Count; ++pack)
            Walk_Pack(payload + Pack_Size * pack);
        break;
    case 3:
        if (!TF1) Walk_Pack(payload);
        break;
    default:
        // Video blocks: the stream is described already, so the last block of a sequence changes nothing.
        break;
    }
}

// The packs of a plain block that change the state: the audio and video source and the video control.
inline void File_DvDif::Walk_Pack(const std::uint8_t* pack) {
    switch (pack[0]) {
    case 0x50:
        if (TF1) break;
        Locked_Mode = (pack[1] & 0x80) != 0;
        Audio_STYPE = pack[3] & 0x1F;
        break;
    case 0x60:
        if (TF2) break;
        Dif.System_Is_50 = (pack[3] & 0x20) != 0;
        Dif.Video_STYPE = pack[3] & 0x1F;
        Count_Video_Frame();
        break;
    case 0x61:
        if (TF2) break;
        Dif.DISP = pack[2] & 0x07;
        FF = (pack[3] & 0x80) != 0;
        FS = (pack[3] & 0x40) != 0;
        IL = (pack[3] & 0x10) != 0;
        Video_Control_Seen = true;
        break;
    default:
        break;
    }
}

} // namespace orbicle
