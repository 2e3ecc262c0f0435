// Blocks and SimpleBlocks: lacing, frames handed to the track's sub-parser with their times, and the choice of
// that sub-parser from the track's CodecID.
//
// A DV track reaches this file as "V_MS/VFW/FOURCC" with a DV compression code in its BITMAPINFOHEADER: the
// codec-private record (File_Mk_CodecPrivate.cpp) switches the track to the RIFF codec table and calls
// Create_Track_Parser again, which makes the File_DvDif. Every block of the track is then one DV frame.
#include "parsers/container/matroska/File_Mk.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/dv/File_DvDif.h"
#include "parsers/shared/Stream_Parsers.h"

#include "Byte_Order.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Column of the container codec tables.
constexpr std::size_t Codec_Column_Format = 1;

// Track records that blocks of undeclared TrackNumbers may add: blocks of further numbers are skipped.
constexpr std::size_t Track_Record_Maximum = 1024;

// Blocks of a track fed to its sub-parser below ParseSpeed 1 (Matroska ParseSpeed 0 and 0.5), and frames of the
// file, per track, after which the parser fills.
constexpr std::uint64_t Blocks_Quick = 3;
constexpr std::uint64_t Blocks_Default = 300;
constexpr std::uint64_t Frames_Per_Track_Quick = 3;
constexpr std::uint64_t Frames_Per_Track_Default = 512;

// Blocks of a track whose details stay in the trace.
constexpr std::uint64_t Trace_Block_Maximum = 10;

// Lacing values of the block flags (Matroska, "Block Lacing").
constexpr std::uint8_t Lacing_Xiph = 1;
constexpr std::uint8_t Lacing_Fixed = 2;
constexpr std::uint8_t Lacing_Ebml = 3;

// Header stripping, the ContentCompAlgo that leaves the frames readable with the stripped bytes put back.
constexpr std::int32_t Compression_None = -1;
constexpr std::int32_t Compression_Header_Stripping = 3;

// The frame time stamp in nanoseconds: (Cluster Timecode + block TimeCode) x TimecodeScale, all ones when the sum
// is negative or the product does not fit.
std::uint64_t Frame_Time_Ns(std::uint64_t cluster_timecode, std::int16_t block_timecode, std::uint64_t scale) {
    std::uint64_t ticks = 0;
    if (block_timecode < 0) {
        const auto back = static_cast<std::uint64_t>(-static_cast<std::int32_t>(block_timecode));
        if (cluster_timecode < back) return No_Value;
        ticks = cluster_timecode - back;
    } else if (__builtin_add_overflow(cluster_timecode, static_cast<std::uint64_t>(block_timecode), &ticks)) {
        return No_Value;
    }
    std::uint64_t time = 0;
    if (__builtin_mul_overflow(ticks, scale, &time) || time == No_Value) return No_Value;
    return time;
}

// Settings of the AAC profiles that a Matroska CodecID names (the codec carries no AudioSpecificConfig).
struct Aac_Profile {
    const char16_t* CodecID;
    const char16_t* Format_Version; // null: not filled
    const char16_t* Format_Profile;
    const char16_t* Sbr; // null: not filled
    const char16_t* Ps;
    std::uint8_t Object_Type;
};

constexpr Aac_Profile Aac_Profiles[] = {
    {u"A_AAC/MPEG2/MAIN", u"Version 2", u"Main", nullptr, nullptr, 1},
    {u"A_AAC/MPEG2/LC", u"Version 2", u"LC", u"No", nullptr, 2},
    {u"A_AAC/MPEG2/LC/SBR", u"Version 2", u"HE-AAC / LC", u"Yes", nullptr, 2},
    {u"A_AAC/MPEG2/SSR", u"Version 2", u"SSR", nullptr, nullptr, 3},
    {u"A_AAC/MPEG4/MAIN", u"Version 4", u"Main", nullptr, nullptr, 1},
    {u"A_AAC/MPEG4/LC", u"Version 4", u"LC", u"No", nullptr, 2},
    {u"A_AAC/MPEG4/LC/SBR", u"Version 4", u"HE-AAC / LC", u"Yes", u"No", 2},
    {u"A_AAC/MPEG4/LC/SBR/PS", u"Version 4", u"HE-AACv2 / HE-AAC / LC", u"Yes", u"Yes", 2},
    {u"A_AAC/MPEG4/SSR", u"Version 4", u"SSR", nullptr, nullptr, 3},
    {u"A_AAC/MPEG4/LTP", u"Version 4", u"LTP", nullptr, nullptr, 4},
};

float Blocks_Parse_Speed(const File__Analyze& parser) {
    return parser.Per_File_Config ? parser.Per_File_Config->Get_File_ParseSpeed()
                                  : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Codec selection

void File_Mk::Create_Track_Parser() {
    if (TrackType_Current == No_Value || TrackNumber_Current == No_Value || CodecID_Current.empty()) return;
    Mk_Track& track = Tracks[TrackNumber_Current];
    if (track.Parser) return;
    const StreamKind kind = track.StreamKind;
    const std::uint64_t pos = track.StreamPos;

    if (kind != StreamKind::None && Query_Field_By_Name_Ref(kind, pos, "CodecID").empty()) {
        Apply_CodecID_Table(CodecID_Current, kind, pos, Global_Config::Container_Matroska);
        Fill_Field_By_Name(kind, pos, "Codec", CodecID_Current);
    }
    const vosk::WideString format(Global_Config::Instance().Get_Codec_Info_By_Container(
        kind, CodecID_Family, CodecID_Current, Codec_Column_Format));
    const vosk::WideString& codec_id = CodecID_Current;
    const bool matroska_table = CodecID_Family == Global_Config::Container_Matroska;

    // The classes not part of this library answer null: the stream keeps what the codec table gave.
    std::unique_ptr<File__Analyze> parser;
    bool whole_frames = false;
    if (format == u"MPEG-4 Visual") {
        parser = Make_Mpeg4v_Parser(true);
        whole_frames = true;
    } else if (format == u"AV1") {
        parser = Make_Av1_Parser();
        whole_frames = true;
    } else if (format == u"AV2") {
        parser = Make_Av2_Parser(true);
        whole_frames = true;
    } else if (format == u"AVC" || format == u"HEVC") {
        const bool avc = format == u"AVC";
        // The Matroska CodecIDs carry the configuration record and length-prefixed NAL units; the RIFF codes do not.
        if (avc)
            parser = Make_Avc_Parser(true, matroska_table);
        else
            parser = matroska_table ? Make_Hevc_Hvcc_Parser(Hevc_Record_Origin::Matroska) : Make_Hevc_Parser();
        whole_frames = true;
        const bool transcode = Per_File_Config && (avc ? Per_File_Config->Get_File_Demux_Avc_Transcode()
                                                       : Per_File_Config->Get_File_Demux_Hevc_Transcode());
        if (parser && matroska_table) {
            parser->Must_Synchronise = false;
            if (transcode) {
                parser->Demux_Level_Mask = 2;
                parser->Frame_Check_Active = 1;
            }
        }
    } else if (format == u"AVS3 Video") {
        parser = Make_Avs3V_Parser();
    } else if (format == u"DV") {
        // No setting: the frames carry everything the DV parser needs. Each block is one whole frame.
        parser = std::make_unique<File_DvDif>();
        whole_frames = true;
        track.Frames_For_Analysis = Per_File_Config && Per_File_Config->Get_File_DvDif_Analysis();
    } else if (format == u"FFV1") {
        const std::uint32_t width = Query_Field_By_Name_Ref(StreamKind::Video, pos, "Width").Parse_Int32u();
        const std::uint32_t height = Query_Field_By_Name_Ref(StreamKind::Video, pos, "Height").Parse_Int32u();
        parser = Make_Ffv1_Parser(width, height);
    } else if (format == u"HuffYUV") {
        parser = Make_HuffYuv_Parser();
    } else if (format == u"VC-1") {
        parser = Make_Vc1_Parser();
        whole_frames = true;
    } else if (format == u"Dirac") {
        parser = Make_Dirac_Parser();
    } else if (format == u"MPEG Video") {
        parser = Make_Mpegv_Parser(true, false);
        whole_frames = true;
    } else if (format == u"ProRes") {
        parser = Make_ProRes_Parser();
        track.ProRes_Frames = true;
    } else if (format == u"VP8") {
        parser = Make_Vp8_Parser();
    } else if (format == u"VP9") {
        parser = Make_Vp9_Parser();
    } else if (format == u"Theora" || format == u"Vorbis") {
        parser = Make_Ogg_Laced_Block_Parser();
        if (parser) parser->Must_Synchronise = false;
    } else if (codec_id.starts_with(u"V_REAL/")) {
        parser = Make_Rm_Parser(1);
    } else if (format == u"AC-3" || format == u"E-AC-3" || format == u"TrueHD") {
        parser = Make_Ac3_Parser(0, false);
    } else if (format == u"DTS") {
        parser = Make_Dts_Parser(0);
    } else if (codec_id == u"A_AAC") {
        parser = Make_Aac_Parser(1, 0); // AudioSpecificConfig in the CodecPrivate
    } else if (codec_id.starts_with(u"A_AAC/")) {
        parser = Make_Aac_Parser(1, 0);
        const Aac_Profile* profile = nullptr;
        for (const Aac_Profile& row : Aac_Profiles)
            if (codec_id == row.CodecID) profile = &row;
        if (kind == StreamKind::Audio) {
            if (profile && profile->Format_Version)
                Fill_Field_By_Name(StreamKind::Audio, pos, "Format_Version", profile->Format_Version);
            Fill_Field_By_Name(StreamKind::Audio, pos, "Format_Profile",
                               profile ? vosk::WideString(profile->Format_Profile) : vosk::WideString());
            if (profile && profile->Sbr)
                Fill_Field_By_Name(StreamKind::Audio, pos, "Format_Settings_SBR", profile->Sbr);
            if (profile && profile->Ps) Fill_Field_By_Name(StreamKind::Audio, pos, "Format_Settings_PS", profile->Ps);
        }
        if (parser) {
            const std::uint32_t rate =
                kind == StreamKind::Audio
                    ? Query_Field_By_Name_Ref(StreamKind::Audio, pos, "SamplingRate").Parse_Int32u()
                    : 0;
            const bool sbr = profile && profile->Sbr && vosk::WideString(profile->Sbr) == u"Yes";
            const bool ps = profile && profile->Ps && vosk::WideString(profile->Ps) == u"Yes";
            Set_Aac_Audio_Config(*parser, rate, profile ? profile->Object_Type : 0, sbr, ps);
        }
    } else if (format == u"AAC") {
        parser = Make_Aac_Parser(4, 0); // ADTS
    } else if (format == u"MPEG Audio") {
        parser = Make_Mpega_Parser(false);
    } else if (format == u"FLAC") {
        parser = Make_Flac_Parser();
    } else if (codec_id.starts_with(u"A_OPUS")) {
        parser = Make_Opus_Parser();
        track.Opus = true;
    } else if (format == u"WavPack") {
        parser = Make_Wvpk_Parser(true);
    } else if (format == u"TTA") {
        // No parser reads TTA frames.
    } else if (format == u"PCM") {
        parser = Make_Pcm_Parser(codec_id, 0, 0, 0);
    } else if (codec_id.starts_with(u"A_REAL/")) {
        parser = Make_Rm_Parser(2);
    }
    if (parser && whole_frames) parser->Blocks_Are_Whole = true;

    // The sub-parser's stream-identifier path ends in the TrackNumber.
    if (parser) {
        const std::uint64_t saved_code = Current_Element_Code;
        Current_Element_Code = TrackNumber_Current;
        Start_Sub_Parser(parser.get());
        Current_Element_Code = saved_code;
        track.Parser = std::move(parser);
    }
    Apply_Pcm_Settings();
    CodecID_Current.clear();
}

void File_Mk::Apply_Pcm_Settings() {
    if (TrackNumber_Current == No_Value) return;
    const auto found = Tracks.find(TrackNumber_Current);
    if (found == Tracks.end() || !found->second.Parser || found->second.StreamKind != StreamKind::Audio) return;
    const std::uint64_t pos = found->second.StreamPos;
    if (Query_Field_By_Name_Ref(StreamKind::Audio, pos, "Format") != u"PCM") return;
    const std::uint16_t channels = Query_Field_By_Name_Ref(StreamKind::Audio, pos, "Channel(s)").Parse_Int16u();
    const std::uint32_t rate = Query_Field_By_Name_Ref(StreamKind::Audio, pos, "SamplingRate").Parse_Int32u();
    const std::uint16_t bit_depth = Query_Field_By_Name_Ref(StreamKind::Audio, pos, "BitDepth").Parse_Int16u();
    const char sign = bit_depth == 0 ? 0 : bit_depth == 8 ? 'U' : 'S';
    Set_Pcm_Settings(*found->second.Parser, channels, rate, bit_depth, sign);
}

// ---------------------------------------------------------------------------------------------------------------
// Block header and lacing

void File_Mk::Read_Block_Header() {
    Lace_Sizes.clear();
    Lace_Index = 0;
    Lace_Unread = 0;

    // Frames are handed from the buffer: the whole block is held first (a block larger than the buffer may hold
    // is passed over by the dispatch). A block that the end of the source cuts is never held whole: the partial
    // last frame of a DV track under the error analysis is handed over as far as it goes, as a raw DV file cut at
    // the same byte is read; the cut block of any other track is left unread.
    const bool cut = Block_Cut && Cut_Block_Is_Analysed();
    if (Block_Cut ? !cut : Payload_Size() > Element_Data_Size) {
        Mark_Element_Waiting();
        return;
    }

    // The elements that hold a cut block end past the source: their CRC-32 covers bytes that are not there.
    if (cut) Abandon_Crc32_Checks();

    const std::uint64_t block_size = cut ? Element_Data_Size : Payload_Size();
    std::uint64_t track_number = 0;
    const std::uint64_t number_offset = Element_Read_Offset;
    Read_EbmlInteger_UInt64(track_number, "TrackNumber");
    if (!Is_Element_Usable()) return;
    // The track number, the 16-bit time and the flags byte; the rest is the frames (with a lacing header).
    const std::uint64_t header_size = Element_Read_Offset - number_offset + 3;
    if (Trace_Active) Trace_ElementInfo_Add_UInt64(track_number);
    TrackNumber_Current = track_number;
    if (Tracks.find(track_number) == Tracks.end() && Tracks.size() >= Track_Record_Maximum) {
        if (Trace_Active) Trace_ElementInfo_Add_Text("Too many tracks");
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    Mk_Track& track = Tracks[track_number];
    if (Trace_Active && track.Trace_Block_Count <= Trace_Block_Maximum) ++track.Trace_Block_Count;
    ++track.Block_Count;
    track.Cluster_Bytes = std::min(track.Cluster_Bytes, No_Value - block_size) + block_size;
    // The flags byte after the 16-bit time: lacing (bits 1 and 2) puts a header of sizes before the frames.
    if (Getter_Bytes_Left() < 3 || (Getter_Position()[2] & 0x06) != 0)
        track.Laced = true;
    else if (block_size > header_size)
        track.Unlaced_Frame_Bytes =
            std::min(track.Unlaced_Frame_Bytes, No_Value - block_size) + block_size - header_size;
    if (!track.Frames_For_Analysis) Cluster_Bytes_Most = std::max(Cluster_Bytes_Most, track.Cluster_Bytes);

    if (track.Parse_Frames || track.Collect_TimeCodes || track.Read_Block_Times) {
        std::uint16_t timecode_bits = 0;
        Read_UInt16_BE(timecode_bits, "TimeCode");
        const auto timecode = static_cast<std::int16_t>(timecode_bits);
        if (Trace_Active) Trace_ElementInfo_Add_String(std::to_string(timecode));
        Timing_Current.DTS = Frame_Time_Ns(Cluster_Timecode, timecode, TimecodeScale);
        if (Is_Element_Usable()) {
            // Block times in ticks; a time before 0 or beyond 64 bits is not a block time.
            std::uint64_t block_time = 0;
            const bool time_known =
                timecode >= 0
                    ? !__builtin_add_overflow(Cluster_Timecode, static_cast<std::uint64_t>(timecode), &block_time)
                    : Cluster_Timecode >= static_cast<std::uint64_t>(-static_cast<std::int32_t>(timecode));
            if (timecode < 0 && time_known)
                block_time = Cluster_Timecode - static_cast<std::uint64_t>(-static_cast<std::int32_t>(timecode));
            if (time_known) {
                track.TimeCode_Min = std::min(track.TimeCode_Min, block_time);
                if (track.Timed_First == No_Value) track.Timed_First = block_time;
                if (track.Timed_Last != No_Value)
                    track.Timed_Bytes =
                        std::min(track.Timed_Bytes, No_Value - track.Timed_Last_Bytes) + track.Timed_Last_Bytes;
                track.Timed_Last = block_time;
                track.Timed_Last_Bytes = block_size > header_size ? block_size - header_size : 0;
                if (track.Collect_TimeCodes) {
                    track.TimeCodes.push_back(block_time);
                    if (track.TimeCodes.size() > 128) track.Collect_TimeCodes = false;
                }
            }
            if (BlockDuration_Pending != No_Value) {
                ++track.BlockDuration_Counts[BlockDuration_Pending];
                BlockDuration_Pending = No_Value;
            } else {
                BlockGroup_TrackNumber = track_number;
            }
        }

        if (track.Parse_Frames) {
            std::uint8_t lacing = 0;
            Push_Element_Named("Flags");
            Begin_BitReading();
            Skip_Bit_Flag("KeyFrame");
            Skip_Bits_UInt8(3, "Reserved");
            Skip_Bit_Flag("Invisible");
            Read_Bits_UInt8(2, lacing, "Lacing");
            Skip_Bit_Flag("Discardable");
            End_BitReading();
            Pop_Element();

            if (lacing != 0 && Is_Element_Usable()) {
                Push_Element_Named("Lacing");
                std::uint8_t count_minus_1 = 0;
                Read_UInt8(count_minus_1, "Frame count minus 1");
                // Explicit sizes are compared with what is left as they are read: one that is negative or passes
                // the block makes the rest of the block one frame.
                bool sizes_fit = Is_Element_Usable();
                std::uint64_t total = 0;
                const auto keep = [&](std::uint64_t size) {
                    const std::uint64_t left = Getter_Bytes_Left();
                    if (total > left || size > left - total) {
                        sizes_fit = false;
                        return;
                    }
                    if (Trace_Active) Trace_FieldInfo_Add_UInt64(size);
                    Lace_Sizes.push_back(size);
                    total += size;
                };
                if (lacing == Lacing_Xiph) {
                    for (std::uint16_t i = 0; i < count_minus_1 && sizes_fit; ++i) {
                        // A size is the sum of its bytes up to and including the first byte below 255.
                        const std::uint8_t* bytes = Getter_Position();
                        const std::uint64_t available = Getter_Bytes_Left();
                        std::uint64_t used = 0;
                        std::uint64_t size = 0;
                        bool ended = false;
                        while (used < available && !ended) {
                            size += bytes[used];
                            ended = bytes[used++] != 0xFF;
                        }
                        Skip_Bytes(used, "Size");
                        if (!ended) {
                            sizes_fit = false;
                            break;
                        }
                        keep(size);
                    }
                } else if (lacing == Lacing_Fixed) {
                    const std::uint64_t frames = std::uint64_t(count_minus_1) + 1;
                    const std::uint64_t left = Getter_Bytes_Left();
                    Lace_Sizes.assign(frames, left / frames);
                    Lace_Unread = left % frames;
                } else if (lacing == Lacing_Ebml) {
                    std::uint64_t size = 0;
                    Read_EbmlInteger_UInt64(size, "Size");
                    if (Is_Element_Usable()) keep(size);
                    while (Lace_Sizes.size() < count_minus_1 && sizes_fit && Is_Element_Usable()) {
                        std::int64_t difference = 0;
                        Read_EbmlInteger_Int64(difference, "Difference");
                        if (!Is_Element_Usable()) break;
                        // The previous size is at most the block's size: the sum cannot wrap.
                        const std::int64_t next = static_cast<std::int64_t>(Lace_Sizes.back()) + difference;
                        if (next < 0) {
                            sizes_fit = false;
                            break;
                        }
                        keep(static_cast<std::uint64_t>(next));
                    }
                }
                if (lacing != Lacing_Fixed && Is_Element_Usable()) {
                    if (sizes_fit) {
                        Lace_Sizes.push_back(Getter_Bytes_Left() - total); // the last frame is the rest
                    } else {
                        if (Trace_Active) Trace_ElementInfo_Add_Text("Lace sizes pass the block, one frame");
                        Lace_Sizes.clear();
                    }
                }
                Pop_Element();
            }
        }
    }
    if (!Is_Element_Usable()) {
        Lace_Sizes.clear();
        Lace_Unread = 0;
        return;
    }
    if (cut && Lace_Sizes.size() > 1) {
        // The laces' sizes are those of the whole block: what is held of it is no frame of a known size.
        Lace_Sizes.clear();
        Lace_Unread = 0;
        Skip_Bytes(Getter_Bytes_Left(), "Data");
        return;
    }
    if (Lace_Sizes.empty()) Lace_Sizes.push_back(Getter_Bytes_Left());

    Pass_Over_Empty_Laces();
    if (Lace_Sizes.empty()) {
        // Only empty frames: what is left is not a frame.
        if (const std::uint64_t left = Getter_Bytes_Left()) Skip_Bytes(left, "Padding");
    } else if (Lace_Index + 1 == Lace_Sizes.size() && Lace_Unread == 0) {
        Push_Element_Named("Data");
        Hand_Frame_To_Track();
        Pop_Element();
    } else {
        // The header reader cuts the rest of the block into the laces; the last one also reads the unread bytes.
        Lace_Sizes.back() += Lace_Unread;
        Mark_Element_As_Container();
    }

    if (Trace_Active) {
        const auto found = Tracks.find(track_number);
        if (found != Tracks.end() && found->second.Trace_Block_Count > Trace_Block_Maximum)
            Drop_SubNodes_Unless_Error();
    }
}

bool File_Mk::Cut_Block_Is_Analysed() const {
    // The TrackNumber, an EBML integer of 1 to 8 bytes, read without moving the getter; the TimeCode and the flags
    // that follow it must be there too.
    const std::uint8_t* bytes = Getter_Position();
    const std::uint64_t available = Getter_Bytes_Left();
    if (available == 0 || bytes[0] == 0) return false;
    const unsigned length = static_cast<unsigned>(std::countl_zero(bytes[0])) + 1;
    if (length + 3 > available) return false;
    std::uint64_t track_number = bytes[0] & (0xFFu >> length);
    for (unsigned i = 1; i < length; ++i)
        track_number = track_number << 8 | bytes[i];
    const auto found = Tracks.find(track_number);
    return found != Tracks.end() && found->second.Frames_For_Analysis && found->second.Parse_Frames &&
           found->second.Parser;
}

void File_Mk::Pass_Over_Empty_Laces() {
    // Counted as frames, but neither an element nor fed: the element loop must always advance.
    while (Lace_Index < Lace_Sizes.size() && Lace_Sizes[Lace_Index] == 0) {
        ++Lace_Index;
        ++Frame_Count;
    }
    if (Lace_Index >= Lace_Sizes.size()) {
        Lace_Sizes.clear();
        Lace_Index = 0;
        Lace_Unread = 0;
    }
}

void File_Mk::Next_Lace() {
    if (Lace_Sizes.empty()) return;
    ++Lace_Index;
    if (Lace_Index >= Lace_Sizes.size()) {
        Lace_Sizes.clear();
        Lace_Index = 0;
        Lace_Unread = 0;
        return;
    }
    Pass_Over_Empty_Laces();
}

// ---------------------------------------------------------------------------------------------------------------
// Frame hand-over

void File_Mk::Hand_Frame_To_Track() {
    const bool last_lace = Lace_Index + 1 >= Lace_Sizes.size();
    const std::uint64_t element_left =
        Element_Data_Size > Element_Read_Offset ? Element_Data_Size - Element_Read_Offset : 0;
    const std::uint64_t padding = last_lace && Lace_Unread <= element_left ? Lace_Unread : 0;
    const std::uint64_t frame_size = element_left - padding;
    // A block element holds the frame; the laces are its children.
    const std::uint64_t block_end = Element_Stack[Element_Depth >= 1 ? Element_Depth - 1 : 0].End_Offset;

    const auto found = Tracks.find(TrackNumber_Current);
    Mk_Track* track = found == Tracks.end() ? nullptr : &found->second;
    if (track && track->ContentCompAlgo != Compression_None && track->ContentCompAlgo != Compression_Header_Stripping)
        track->Parse_Frames = false; // zlib, bzlib and lzo1x frames are not decoded
    File__Analyze* parser = track && track->Parse_Frames ? track->Parser.get() : nullptr;
    const float speed = Blocks_Parse_Speed(*this);

    if (!parser) {
        Skip_Bytes(frame_size, "Data");
    } else {
        if (Trace_Active) Trace_ElementInfo_Add_Text(parser->Parser_Label.c_str(), "Parser");
        const std::uint64_t saved_code = Current_Element_Code;
        Current_Element_Code = TrackNumber_Current;

        if (Lace_Index == 0) {
            if (Timing_Current.DTS != No_Value) parser->Timing_Pending.DTS = Timing_Current.DTS;
        } else {
            Timing_Current.DTS = parser->Timing_Current.DTS; // the sub-parser moved it on by the frames before
        }
        Frame_Number = track->Block_Count == 1 && Lace_Index == 0 ? 0 : parser->Frame_Number;
        if (Lace_Index == 0) ++track->Blocks_Fed;

        const bool held = frame_size <= Getter_Bytes_Left();
        const std::uint8_t* frame = Getter_Position();

        // Header stripping: the sub-parser gets the stripped bytes followed by the frame, placed so that the
        // frame's own bytes keep their positions in the file.
        std::unique_ptr<std::uint8_t[]> joined;
        const std::uint8_t* saved_data = Buffer_Data;
        const std::uint64_t saved_length = Buffer_Length;
        const std::uint64_t saved_cursor = Buffer_Cursor;
        const std::uint64_t saved_read = Element_Read_Offset;
        const std::uint64_t saved_size = Element_Data_Size;
        const std::uint64_t saved_source = Source_Offset;
        std::uint64_t prefix = track->ContentCompAlgo == Compression_Header_Stripping && track->ContentCompSettings
                                   ? track->ContentCompSettings_Size
                                   : 0;
        const std::uint8_t* prefix_bytes = track->ContentCompSettings.get();
        // A ProRes frame gets back the atom header Matroska leaves out (a frame that still has it is fed as it is).
        std::uint8_t atom_header[8];
        if (held && prefix == 0 && track->ProRes_Frames && frame_size + 8 <= 0xFFFFFFFFu &&
            !(frame_size >= 8 && std::memcmp(frame + 4, "icpf", 4) == 0)) {
            vosk::Write_UInt32_BE(atom_header, static_cast<std::uint32_t>(frame_size + 8));
            std::memcpy(atom_header + 4, "icpf", 4);
            prefix_bytes = atom_header;
            prefix = 8;
        }
        std::uint64_t fed_size = frame_size;
        if (held && prefix != 0) {
            fed_size = prefix + frame_size;
            joined = std::make_unique<std::uint8_t[]>(fed_size);
            std::memcpy(joined.get(), prefix_bytes, prefix);
            if (frame_size) std::memcpy(joined.get() + prefix, frame, frame_size);
            const std::uint64_t frame_offset = Source_Offset + Buffer_Cursor + Element_Read_Offset;
            frame = joined.get();
            Buffer_Data = joined.get();
            Buffer_Length = fed_size;
            Buffer_Cursor = 0;
            Element_Read_Offset = 0;
            Element_Data_Size = fed_size;
            Source_Offset = frame_offset >= prefix ? frame_offset - prefix : 0;
        }

        const std::uint8_t saved_mask = Demux_Level_Mask;
        if (parser->Demux_Level_Mask == 2) Demux_Level_Mask = 4;
        if (held) Emit_Demux_Event(frame, fed_size, 0);
        Demux_Level_Mask = saved_mask;
        if (Timing_Current.DTS != No_Value) parser->Timing_Pending.DTS = Timing_Current.DTS;

        if (held) {
            const std::uint64_t consumed_before = parser->Bytes_Consumed_Total;
            Feed_Sub_Parser(parser, frame, fed_size);
            // The bytes put back are not in the file: they are no part of the stream's size.
            if (prefix != 0 && parser->Bytes_Consumed_Total > consumed_before)
                parser->Bytes_Not_In_Stream += std::min(prefix, parser->Bytes_Consumed_Total - consumed_before);
        }

        if (joined) {
            Buffer_Data = saved_data;
            Buffer_Length = saved_length;
            Buffer_Cursor = saved_cursor;
            Element_Read_Offset = saved_read;
            Element_Data_Size = saved_size;
            Source_Offset = saved_source;
            joined.reset();
        }
        Element_Read_Offset += frame_size;
        Current_Element_Code = saved_code;

        const bool wanted =
            !parser->Is_Finished() &&
            (track->Block_Count < Blocks_Quick || (speed != 0 && (track->Block_Count < Blocks_Default || speed >= 1)));
        if (!wanted) {
            track->Parse_Frames = false;
            if (!track->Collect_TimeCodes && !track->Read_Block_Times && Tracks_To_Parse != 0) --Tracks_To_Parse;
        }
        Timing_Current.DTS = No_Value;
        Frame_Number = No_Value;
        if (Per_File_Config && Per_File_Config->Demux_Event_Sent && Per_File_Config->Get_File_Demux_Unpacketize())
            Demux_Pending_TrackNumber = TrackNumber_Current;
    }
    if (padding != 0) Skip_Bytes(padding, "Padding");

    ++Frame_Count;
    bool jumped = false;
    if (!Is_Filled()) {
        const std::uint64_t per_track = speed == 0 ? Frames_Per_Track_Quick : Frames_Per_Track_Default;
        if (Tracks_To_Parse == 0 || Frame_Count > per_track * Tracks.size() ||
            (speed < 1 && Cluster_Bytes_Most >= Cluster_Bytes_Per_Track)) {
            Fill_After_Frames(block_end);
            jumped = Goto_Offset != No_Value;
            // An analysis finished in the fill (the jump went to the end of the file) has released a file's track
            // records.
            if (Is_Finished()) track = nullptr;
        }
    }
    if (jumped) {
        Lace_Sizes.clear();
        Lace_Index = 0;
        Lace_Unread = 0;
    } else {
        Next_Lace();
    }

    Unsuppress_Element();
    if (track && Trace_Active && track->Trace_Block_Count > Trace_Block_Maximum) Suppress_Element();
}

void File_Mk::Fill_After_Frames(std::uint64_t from) {
    Run_Fill();
    if (Blocks_Parse_Speed(*this) >= 1 || Reads_Sound_To_End()) return;
    Fill_Segment_End = Segment_End;
    Clusters_Left_Unread = from < Segment_End && (Source_Size == No_Value || from < Source_Size);
    // The frames of the Clusters left are not counted: the count is not the file's.
    if (Clusters_Left_Unread) Frame_Count_Counts_Frames = false;
    Jump_After_Fill(from);
}

void File_Mk::Jump_After_Fill(std::uint64_t from) {
    // The elements stored after the Clusters (Cues, Tags, Chapters, Attachments), in file order; an offset already
    // jumped to and entries outside the Segment are not used, nor entries that the file cannot hold or that lead
    // back among the Clusters already read.
    std::stable_sort(Seek_Entries.begin(), Seek_Entries.end(),
                     [](const Mk_Seek_Entry& a, const Mk_Seek_Entry& b) { return a.Position < b.Position; });
    for (Mk_Seek_Entry& entry : Seek_Entries) {
        if (entry.Reported || Navigation_Targets.count(entry.Position)) continue;
        if (Source_Size != No_Value && entry.Position >= Source_Size) {
            entry.Reported = true;
            Report_Parse_Error("SeekHead position " + std::to_string(entry.Position) +
                               " is beyond the end of the file");
            continue;
        }
        if (entry.Position < Segment_Payload_Begin || entry.Position >= Segment_End) continue;
        if (entry.Position < from) {
            if (entry.SeekID == Code_Cues && First_Cluster_Offset != No_Value &&
                entry.Position >= First_Cluster_Offset) {
                entry.Reported = true;
                Report_Parse_Error("SeekHead position " + std::to_string(entry.Position) +
                                   " of the Cues lies back among the Clusters read");
            }
            continue;
        }
        Navigation_Targets.insert(entry.Position);
        Seek_Landing = entry;
        Abandon_Crc32_And_Jump(entry.Position);
        return;
    }
    if (Goto_Offset == No_Value && Segment_End != 0 && !Navigation_Targets.count(Segment_End)) {
        Navigation_Targets.insert(Segment_End);
        Abandon_Crc32_And_Jump(Segment_End);
    }
}

bool File_Mk::Reads_Sound_To_End() const {
    if (Source_Size == No_Value || Source_Size > Cluster_Bytes_Per_Track || Tracks.empty()) return false;
    bool opus = false;
    for (const auto& [number, track] : Tracks) {
        if (track.StreamKind != StreamKind::Audio) return false;
        opus = opus || track.Opus;
    }
    return opus;
}

bool File_Mk::Pass_Over_Cluster(std::uint64_t position) {
    if (!Is_Filled() && Cluster_Bytes_Most >= Cluster_Bytes_Per_Track && Blocks_Parse_Speed(*this) < 1)
        Fill_After_Frames(position + 1);
    if (!Is_Filled() || Fill_Segment_End == 0 || position >= Fill_Segment_End) return false;
    if (Goto_Offset == No_Value) Jump_After_Fill(position + 1);
    if (Goto_Offset == No_Value) Skip_Bytes(Payload_Size(), "Data");
    return true;
}

} // namespace orbicle
