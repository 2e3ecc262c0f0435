// DV DIF parser: container refusal, synchronisation on a frame start, the block-order check and the per-section
// parsing of the 80-byte DIF blocks (IEC 61834-2, SMPTE 314M/370M).
#include "parsers/dv/File_DvDif.h"

#include "config/Analysis_Config.h"
#include "parsers/dv/DvDif_Sync.h"

#include <algorithm>
#include <cstring>

namespace orbicle {

namespace {

using dvdif::Block_Size;
// Find_Sync and Is_Frame_Complete test the IDs of a frame's first eight blocks.
constexpr std::uint64_t Frame_Start_Bytes = dvdif::Sequence_Start_Bytes;

constexpr const char* Section_Names[8] = {"Header", "Subcode", "VAUX", "Audio", "Video", "", "", ""};

} // namespace

File_DvDif::File_DvDif() {
    Parser_Label = "DV";
    Demux_Level_Mask = 3;
    Stream_Id_Widths[0] = 4;
    Stream_Id_Formats[0] = 3;
    Must_Synchronise = true;
    Frame_Count_Counts_Frames = true; // one per DV frame (the VAUX source pack of its first DIF sequence)
}

// Caption sub-parsers, audio descriptions and the analysis state go with their owning members.
File_DvDif::~File_DvDif() = default;

// ---------------------------------------------------------------------------------------------------------------
// Input and the analysis scan

void File_DvDif::Start_Input(std::uint64_t) {
    const bool sub = Is_Sub_Parser || (Per_File_Config && Per_File_Config->Get_File_IsSub());
    const bool option = Per_File_Config && Per_File_Config->Get_File_DvDif_Analysis();
    const bool whole_frames = !sub && Per_File_Config && Per_File_Config->Get_File_FrameIsAlwaysComplete();
    Analysis.Start_Input(option, whole_frames);
}

void File_DvDif::Parse_Whole_Buffer() {
    if (!Analysis.Is_Enabled()) return;
    const bool was_accepted = Is_Accepted();
    const std::uint64_t element_cursor = Buffer_Cursor;

    // Bytes the scan already read (held back by the element loop behind it) are not scanned a second time.
    if (was_accepted && Scanned_Until != No_Value && Scanned_Until > Source_Offset + Buffer_Cursor &&
        Scanned_Until - Source_Offset <= Buffer_Length)
        Buffer_Cursor = Scanned_Until - Source_Offset;

    Restore_Scan_Header_State();
    DvDif_Parser_Host::Run_Scan(*this, Analysis);
    // The element loop that reads the bytes after the scan (below) takes the values of every block it parses into
    // the header state, out of step too after bytes lost (a DSF bit of a block it takes for a header): what it
    // leaves there depends on where the buffer ended, and the scan goes on with its own.
    Scan_Dif = Dif;
    Scan_Dif_Kept = Is_Accepted() && !Is_Filled();
    if (Element_Stack[Element_Depth].Waiting || !Is_Accepted()) return;
    Scanned_Until = Source_Offset + Buffer_Cursor;

    // Until the stream is described (Frames_Before_Fill frames, Parse_Video_Block), the blocks also go through
    // the element loop: their packs give the audio streams, time code, recording date, camera and captions, which
    // the scan does not keep. From the first frame start when the parser was accepted in this buffer.
    if (Is_Filled()) return;
    std::uint64_t resume = element_cursor;
    if (!was_accepted && First_Sync_Offset != No_Value && First_Sync_Offset >= Source_Offset)
        resume = std::max(resume, First_Sync_Offset - Source_Offset);
    if (resume < Buffer_Cursor) Buffer_Cursor = resume;
}

// The header state the scan left before the element loop read the same bytes: the analysis's again, but for the
// block-order state of the element loop itself and what the stream is known to have.
void File_DvDif::Restore_Scan_Header_State() {
    if (!Scan_Dif_Kept) return;
    Scan_Dif_Kept = false;
    const DvDif_Header_State walked = Dif;
    Dif = Scan_Dif;
    Dif.Previous_SCT = walked.Previous_SCT;
    Dif.Previous_Dseq = walked.Previous_Dseq;
    Dif.Two_Channels_In_Stream = Dif.Two_Channels_In_Stream || walked.Two_Channels_In_Stream;
    Dif.FSP_Zero_In_Stream = Dif.FSP_Zero_In_Stream || walked.FSP_Zero_In_Stream;
}

// ---------------------------------------------------------------------------------------------------------------
// File header and synchronisation

bool File_DvDif::Test_File_Header() {
    // Packs handed over by a container come 4 bytes at a time and have no file header.
    if (Container_Pack_Code) return true;
    if (Buffer_Length < 8) return false;
    const std::uint8_t* b = Buffer_Data;
    // A GXF packet's leader (00 00 00 00 01) is told by its trailer (E1 E2 at bytes 14-15).
    static constexpr std::uint8_t Gxf_Leader[5] = {0x00, 0x00, 0x00, 0x00, 0x01};
    const bool gxf_leader = std::memcmp(b, Gxf_Leader, 5) == 0;
    if (gxf_leader && Buffer_Length < 16) return false;
    static constexpr const char* Box_Types[] = {"ftyp", "free", "mdat", "moov", "skip", "wide"};
    bool container = std::memcmp(b, "RIFF", 4) == 0;                                         // AVI, WAV
    container = container || (b[0] == 0x06 && b[1] == 0x0E && b[2] == 0x2B && b[3] == 0x34); // MXF (SMPTE UL)
    container = container || (b[0] == 0x1A && b[1] == 0x45 && b[2] == 0xDF && b[3] == 0xA3); // Matroska (EBML)
    container = container || (gxf_leader && b[14] == 0xE1 && b[15] == 0xE2);                 // GXF
    container = container || std::memcmp(b, "LEITCH\0\0", 8) == 0;                           // LXF
    for (const char* type : Box_Types)
        container = container || std::memcmp(b + 4, type, 4) == 0; // QuickTime, MP4
    if (!container) return true;
    // A container that carries DV is read by its own parser, which hands the DV track over. Rejected at once:
    // asking to finish would, at full parse speed, keep the whole file waiting for nothing.
    Reject_Parser();
    return false;
}

bool File_DvDif::Find_Sync() {
    if (Container_Pack_Code) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Frame_Start_Bytes) return false;
    const std::uint64_t found =
        dvdif::Find_Sequence_Start(Buffer_Data, Buffer_Cursor, Buffer_Length - Frame_Start_Bytes);
    if (found == dvdif::No_Position) {
        // A stream that begins inside a frame is DV by its blocks' IDs too, a file as a pipe: it is known at once,
        // before the frame start that may lie more than a frame further (the scan of the analysis takes the blocks
        // before it as the frames they are).
        constexpr std::uint64_t Run_Bytes = dvdif::Block_Run * Block_Size;
        if (!Is_Accepted() && !Is_Sub_Parser && Buffer_Length - Buffer_Cursor >= Run_Bytes) {
            const std::uint64_t run = dvdif::Find_Block_Run(Buffer_Data, Buffer_Cursor, Buffer_Length - Run_Bytes);
            if (run != dvdif::No_Position) {
                Buffer_Cursor = run;
                return true;
            }
        }
        // Or by its 480-byte packets, each in order, when they come out of order.
        constexpr std::uint64_t Packets_Bytes = dvdif::Packet_Run * dvdif::Packet_Blocks * Block_Size;
        if (!Is_Accepted() && !Is_Sub_Parser && Buffer_Length - Buffer_Cursor >= Packets_Bytes) {
            const std::uint64_t run =
                dvdif::Find_Packet_Run(Buffer_Data, Buffer_Cursor, Buffer_Length - Packets_Bytes);
            if (run != dvdif::No_Position) {
                Buffer_Cursor = run;
                return true;
            }
        }
        // The last positions that cannot hold eight blocks yet are searched again with the next bytes.
        Buffer_Cursor = Buffer_Length - (Frame_Start_Bytes - 1);
        return false;
    }
    Buffer_Cursor = found;
    return true;
}

void File_DvDif::Reset_Block_Order() {
    Current_SCT = 255;
    Dif.Previous_SCT = 4;
    Last_DBN = Last_DBN_Initial;
}

void File_DvDif::Wrong_Block_Order() {
    if (Is_Accepted()) {
        // Silent resynchronisation on the next frame start.
        Reset_Block_Order();
        In_Sync = false;
    } else {
        Mark_Data_Untrusted("Wrong order");
    }
}

bool File_DvDif::Check_Sync() {
    if (Container_Pack_Code) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Block_Size) return false;
    const std::uint8_t* id = Buffer_Data + Buffer_Cursor;
    if ((id[0] | id[1] | id[2]) == 0) return true; // junk block: the order state is left as it is

    Current_SCT = id[0] >> 5;
    Current_Dseq = id[1] >> 4;
    Current_DBN = id[2];

    // DIF sequences: sequence 0 must follow the last sequence of the system (9 in 525/60, 11 in 625/50).
    if (Header_Seen && Current_Dseq != Dif.Previous_Dseq) {
        const bool wrong = Current_Dseq == 0 && Dif.Previous_Dseq != (Dif.DSF ? 11 : 9);
        Dif.Previous_Dseq = Current_Dseq;
        if (wrong) Wrong_Block_Order();
    }
    if (Current_SCT == 255) return true;

    const std::uint8_t dbn = Current_DBN;
    const std::uint8_t previous = Dif.Previous_SCT;
    const bool right = Current_SCT > 4 || Block_Follows(Current_SCT, dbn, previous, Last_DBN[Current_SCT]);
    if (!right) Wrong_Block_Order();

    if (Current_SCT != 255) {
        Dif.Previous_SCT = Current_SCT;
        // Reserved section types (5-7) have no block-number record.
        if (Current_SCT <= 4) Last_DBN[Current_SCT] = dbn;
    }
    return true;
}

void File_DvDif::Begin_Synced_Parsing() {
    if (!Is_Sub_Parser) {
        if (Timing_Current.PTS == No_Value) Timing_Current.PTS = 0;
        if (Timing_Current.DTS == No_Value) Timing_Current.DTS = 0;
        if (Frame_Number == No_Value) Frame_Number = 0;
    }
    if (!Is_Accepted()) {
        Accept_Parser();
        if (Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize()) Frame_Check_Active = 1;
        // The analysis reads every frame to the end of the stream: a long damaged stretch before the stream is
        // described must not make the element loop give up its search for the next frame start.
        if (Analysis.Is_Enabled()) Detection_Limit_Full = No_Value;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Blocks

void File_DvDif::Read_Element_Header() {
    Blocks_Walked = false;
    if (Container_Pack_Code) {
        Current_SCT = 255;
        vosk::WideString name;
        name.Format_Hex2(Container_Pack_Code);
        Set_Header_Code_Named_Wide(Container_Pack_Code, name);
        Set_Header_Size(4);
        return;
    }
    if (Element_Data_Size < Block_Size) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint8_t* id = Buffer_Data + Buffer_Cursor;
    if ((id[0] | id[1] | id[2]) == 0) {
        Current_SCT = 255;
        Set_Header_Code_Named(No_Value, "Junk");
        Set_Header_Size(Block_Size);
        return;
    }
    if (Can_Walk_Blocks()) {
        const std::uint64_t walked = Walk_Blocks();
        if (walked) {
            Blocks_Walked = true;
            Set_Header_Code(Current_SCT);
            Set_Header_Size(walked);
            return;
        }
    }

    std::uint8_t sct = 0;
    Begin_BitReading();
    Read_Bits_UInt8(3, sct, "SCT - Section Type");
    Trace_FieldInfo_Add_Text(Section_Names[sct & 7]);
    Skip_Bit_Flag("Res - Reserved");
    Skip_Bits_UInt8(4, "Arb - Arbitrary bits");
    Read_Bits_UInt8(4, Current_Dseq, "Dseq - DIF sequence number");
    Read_Bit_Flag(Dif.FSC, "FSC - Channel number");
    Read_Bit_Flag(Dif.FSP, "FSP - Channel number");
    Skip_Bits_UInt8(2, "Res - Reserved");
    End_BitReading();
    Read_UInt8(Current_DBN, "DBN - DIF block number");

    Current_SCT = sct & 7;
    Set_Header_Code_Named(Current_SCT, Section_Names[Current_SCT]);
    Set_Header_Size(Block_Size);
}

void File_DvDif::Read_Element_Payload() {
    if (Blocks_Walked) {
        // Every block of the run was read by the walk.
        Blocks_Walked = false;
        return;
    }
    if (Current_Element_Code == No_Value) {
        Skip_Bytes(Element_Data_Size, "Junk");
        return;
    }
    if (Current_SCT != 255) {
        if (Dif.FSC) Dif.Two_Channels_Seen = true;
        if (!Dif.FSP) Dif.FSP_Zero_Seen = true;
    }
    if (Container_Pack_Code) {
        Parse_Pack();
        return;
    }
    if (Trace_Active && Trace_Level >= 1) Trace_ElementInfo_Add_WideString(vosk::Make_WideString_Int8u(Current_DBN));

    switch (Current_SCT) {
    case 0:
        Parse_Header_Block();
        break;
    case 1:
        Parse_Subcode_Block();
        break;
    case 2:
        Parse_Vaux_Block();
        break;
    case 3:
        Parse_Audio_Block();
        break;
    case 4:
        Parse_Video_Block();
        break;
    default:
        Skip_Bytes(Element_Data_Size, "Unknown");
        break;
    }
}

void File_DvDif::Parse_Header_Block() {
    bool dsf = false;
    std::uint8_t apt = 0;
    bool tf1 = false, tf2 = false, tf3 = false;
    Begin_BitReading();
    Read_Bit_Flag(dsf, "DSF - DIF Sequence Flag");
    Skip_Bit_Flag("Zero");
    Skip_Bits_UInt8(6, "Reserved");
    Skip_Bits_UInt8(5, "Reserved");
    Read_Bits_UInt8(3, apt, "APT");
    Read_Bit_Flag(tf1, "TF1 - Audio data is not valid");
    Skip_Bits_UInt8(4, "Reserved");
    Skip_Bits_UInt8(3, "AP1 - Audio application ID");
    Read_Bit_Flag(tf2, "TF2 - Video data is not valid");
    Skip_Bits_UInt8(4, "Reserved");
    Skip_Bits_UInt8(3, "AP2 - Video application ID");
    Read_Bit_Flag(tf3, "TF3 - Subcode is not valid");
    Skip_Bits_UInt8(4, "Reserved");
    Skip_Bits_UInt8(3, "AP3 - Subcode application ID");
    End_BitReading();
    Skip_Bytes(72, "Reserved");

    Dif.DSF = dsf;
    Dif.APT = apt;
    TF1 = tf1;
    TF2 = tf2;
    TF3 = tf3;
    if (Per_File_Config && Per_File_Config->Get_File_DvDif_IgnoreTransmittingFlags()) TF1 = TF2 = TF3 = false;
    if (!Is_Element_Usable()) return;
    Header_Seen = true;
    if (Current_Dseq == 0 && !Dif.FSC && Dif.FSP) Frame_Counted = false;
    Dif.Previous_Dseq = Dif.DSF ? 11 : 9;
    Bytes_Per_Frame = Dif.DSF ? 144000 : 120000;
    // Audio and video both flagged as not valid is taken as a header of no meaning rather than an empty frame.
    if (TF1 && TF2) TF1 = TF2 = TF3 = false;
}

void File_DvDif::Parse_Subcode_Block() {
    if (TF3) {
        Skip_Bytes(Element_Data_Size, "Unused");
        return;
    }
    // Six sync blocks (SSYB), each: ID0-ID1, a reserved byte and one pack (IEC 61834-4).
    for (int ssyb = 0; ssyb < 6; ++ssyb) {
        Push_Element_Named("ssyb");
        Begin_BitReading();
        Skip_Bit_Flag("FR - Identification of half of channel");
        if (ssyb == 0) {
            if (!Dif.FSC)
                Read_Bits_UInt8(3, Dif.AP3, "AP3 - Subcode application ID");
            else
                Skip_Bits_UInt8(3, "AP3 - Subcode application ID");
        } else if (ssyb == 5 && Current_DBN == 1 && Dif.APT == 1) {
            Skip_Bits_UInt8(3, "APT - track application ID");
        } else {
            Skip_Bits_UInt8(3, "Res - Reserved");
        }
        Skip_Bits_UInt8(8, "ABST/BF - Absolute track number / Blank flag");
        Skip_Bits_UInt8(4, "Syb - SSYSB number");
        End_BitReading();
        Skip_UInt8("0xFF");
        Parse_Pack();
        Pop_Element();
    }
    Skip_Bytes(29, "Unused");
}

void File_DvDif::Parse_Vaux_Block() {
    if (TF2) {
        Skip_Bytes(Element_Data_Size, "Unused");
        return;
    }
    for (int pack = 0; pack < 15; ++pack)
        Parse_Pack();
    Skip_Bytes(2, "Unused");
}

void File_DvDif::Parse_Audio_Block() {
    if (TF1) {
        Skip_Bytes(Element_Data_Size, "Unused");
        return;
    }
    Label_Element("Audio");
    Parse_Pack(); // the AAUX pack
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");
}

void File_DvDif::Parse_Video_Block() {
    if (TF2) {
        Skip_Bytes(Element_Data_Size, "Unused");
        return;
    }
    Label_Element("Video");
    Begin_BitReading();
    Skip_Bits_UInt8(4, "STA");
    Skip_Bits_UInt8(4, "QNO");
    End_BitReading();
    if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Unknown");

    // The last video block of a DIF sequence.
    if (!Is_Element_Usable() || Current_DBN != 134 || Dif.Video_STYPE == 255) return;
    if (!Is_Accepted()) {
        Accept_Parser("DV DIF");
        if (!Is_Sub_Parser) Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DV");
    }
    if (Is_Filled() || Frame_Count < Frames_Before_Fill) return;
    if (Analysis.Is_Enabled())
        Run_Fill("DV DIF");
    else
        Request_Finish("DV DIF");
}

// ---------------------------------------------------------------------------------------------------------------
// Frame boundary of the demux output

bool File_DvDif::Is_Frame_Complete() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < Frame_Start_Bytes) return false;
    const auto is_frame_start = [this](std::uint64_t offset) { return dvdif::Is_Frame_Start(Buffer_Data + offset); };
    if (!is_frame_start(Buffer_Cursor)) return true;

    // Frame_Check_Offset holds, in the held buffer, the search position while the frame end is looked for (the
    // framework keeps it in step when the buffer moves), then the frame end handed to the demux output.
    std::uint64_t frame_end = Buffer_Length;
    if (!Analysis.State.Frame_Always_Complete) {
        std::uint64_t position = Buffer_Cursor + 1;
        if (Frame_Check_Offset > static_cast<std::int64_t>(Buffer_Cursor))
            position = static_cast<std::uint64_t>(Frame_Check_Offset);
        bool found = false;
        for (; position <= Buffer_Length && Buffer_Length - position >= Frame_Start_Bytes; ++position)
            if (is_frame_start(position)) {
                found = true;
                break;
            }
        if (found) {
            frame_end = position;
        } else if (Source_Size == No_Value || Source_Offset + Buffer_Length != Source_Size) {
            Frame_Check_Offset = static_cast<std::int64_t>(position);
            return false;
        }
    }
    Frame_Check_Offset = static_cast<std::int64_t>(frame_end);

    Current_Element_Code = No_Value;
    const std::uint64_t time =
        Analysis.State.Frame_Count_525_60 * 100100000 / 3 + Analysis.State.Frame_Count_625_50 * 40000000;
    Timing_Current.PTS = Timing_Current.DTS = time;
    Timing_Current.Duration = No_Value;
    Flush_Demux_Data(true);
    return true;
}

} // namespace orbicle
