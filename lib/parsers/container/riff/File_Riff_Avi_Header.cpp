// AVI main header, stream headers, stream formats and video properties (the "hdrl" list of the AVI form, "AVI
// RIFF File Reference" and the OpenDML AVI File Format Extensions 1.02). The stream format creates the stream and
// chooses the parsers its movi chunks go to. The WAVEFORMATEX reader also serves the "fmt " chunk of the WAVE
// family.
//
// DV reaches this library through AVI in two forms: type 2, a "vids" stream whose compression is a DV code, with
// the audio in "auds" streams of its own (the DV parser ignores the DV audio); type 1, one "iavs" stream whose
// chunks are whole DV frames, audio included, and whose format holds four DV packs (DVINFO).
#include "parsers/shared/Wave_Speaker_Masks.h"
#include "parsers/container/riff/File_Riff.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/dv/File_DvDif.h"

#include "Byte_Order.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orbicle {

namespace {

using vosk::Four_CC;

// Sizes of the fixed structures.
constexpr std::uint64_t Bitmap_Info_Header_Size = 40; // BITMAPINFOHEADER
constexpr std::uint64_t Dv_Info_Size = 32;            // DVINFO: eight 32-bit words
constexpr std::uint64_t Dv_Info_With_Bitmap_Size = Bitmap_Info_Header_Size + Dv_Info_Size;
constexpr std::uint64_t Text_Format_Size = 32; // the format name, then bytes of unknown use
constexpr std::uint64_t Text_Format_Name_Size = 10;
constexpr std::uint64_t Vprp_Field_Size = 32; // VIDEO_FIELD_DESC: eight 32-bit words
constexpr std::uint64_t Mpeg_Audio_Options_Size = 12;

// A strh duration is trusted only when it agrees this closely with the main header's frame count and rate.
constexpr double Duration_Tolerance = 0.10;

// Format tags (RFC 2361 and the Windows SDK mmreg.h).
constexpr std::uint16_t Tag_Pcm = 0x0001;
constexpr std::uint16_t Tag_Aac_Heaac_Wave_Info = 0x1610;
constexpr std::uint16_t Tag_Vorbis_Options = 0x566F;
constexpr std::uint16_t Tag_Vorbis_Ogg = 0x6750;
constexpr std::uint16_t Tag_Extensible = 0xFFFE;
constexpr std::uint16_t Block_Align_Unset = 0xFFFF;

// KSDATAFORMAT_SUBTYPE_* identifiers built on a format tag: xxxxxxxx-0000-0010-8000-00AA00389B71, read as the 16
// bytes in file order (the tag is the first two, little-endian).
constexpr std::uint64_t Base_Format_High_Mask = 0x0000FFFFFFFFFFFFull;
constexpr std::uint64_t Base_Format_High = 0x0000000000001000ull;
constexpr std::uint64_t Base_Format_Low = 0x800000AA00389B71ull;
// A7FB87AF-2D02-42FB-A4D4-05CD93843BDD (E-AC-3), read as the 16 bytes in file order.
constexpr std::uint64_t Eac3_Sub_Format_High = 0xAF87FBA7022DFB42ull;
constexpr std::uint64_t Eac3_Sub_Format_Low = 0xA4D405CD93843BDDull;

// The bitmap header of a video stream format.
struct Bitmap_Info {
    std::uint32_t Size = 0;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0; // negative for top-down bitmaps
    std::uint16_t Bit_Count = 0;
    std::uint32_t Compression = 0;

    std::uint32_t Absolute_Height() const {
        const auto signed_height = static_cast<std::int64_t>(static_cast<std::int32_t>(Height));
        return static_cast<std::uint32_t>(signed_height < 0 ? -signed_height : signed_height);
    }
};

Bitmap_Info Read_Bitmap_Info(File_Riff& riff) {
    Bitmap_Info info;
    riff.Read_UInt32_LE(info.Size, "Size");
    riff.Read_UInt32_LE(info.Width, "Width");
    riff.Read_UInt32_LE(info.Height, "Height");
    riff.Skip_UInt16_LE("Planes");
    riff.Read_UInt16_LE(info.Bit_Count, "BitCount");
    riff.Read_CharCode4(info.Compression, "Compression");
    riff.Skip_UInt32_LE("SizeImage");
    riff.Skip_UInt32_LE("XPelsPerMeter");
    riff.Skip_UInt32_LE("YPelsPerMeter");
    riff.Skip_UInt32_LE("ClrUsed");
    riff.Skip_UInt32_LE("ClrImportant");
    return info;
}

// Bytes of the chunk payload not read yet (the dispatcher hands the payload over without its pad bytes).
bool Contains(const vosk::WideString& text, const char16_t* part) {
    return text.find(part) != vosk::WideString::npos;
}

const vosk::WideString& Riff_Codec_Info(StreamKind kind, const vosk::WideString& code, std::size_t column) {
    return Global_Config::Instance().Get_Codec_Info_By_Container(kind, Global_Config::Container_Riff, code, column);
}

// Column 0 of the container codec tables: the code of a row (empty when the table has no row for it).
constexpr std::size_t Codec_Column_Code = 0;
// Columns of the container codec tables.
constexpr std::size_t Codec_Column_Format = 1;
constexpr std::size_t Codec_Column_ColorSpace = 7;
// Column of the general codec table.
constexpr std::size_t General_Codec_Column_Name = 1;

// The code under which the table describes a FourCC: encoders write some registered codes in lower case ("xvid" is
// libxvid's default), so a code the table does not list is looked up by its upper-case form.
vosk::WideString Riff_Table_Code(StreamKind kind, const vosk::WideString& code) {
    if (!Riff_Codec_Info(kind, code, Codec_Column_Code).empty()) return code;
    vosk::WideString upper = code;
    upper.Convert_To_Upper();
    return Riff_Codec_Info(kind, upper, Codec_Column_Code).empty() ? code : upper;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Main header and stream header

void File_Riff::Parse_Avi_Main_Header() {
    Label_Element("File header");
    std::uint32_t microseconds_per_frame = 0;
    std::uint32_t flags = 0;
    std::uint32_t total_frames = 0;
    Read_UInt32_LE(microseconds_per_frame, "MicrosecPerFrame");
    Skip_UInt32_LE("MaxBytesPerSec");
    Skip_UInt32_LE("PaddingGranularity");
    Read_UInt32_LE(flags, "Flags");
    Skip_Flag_Bit(flags, 4, "HasIndex");
    Skip_Flag_Bit(flags, 5, "MustUseIndex");
    Skip_Flag_Bit(flags, 8, "IsInterleaved");
    Skip_Flag_Bit(flags, 9, "UseCKTypeToFindKeyFrames");
    Skip_Flag_Bit(flags, 11, "TrustCKType");
    Skip_Flag_Bit(flags, 16, "WasCaptureFile");
    Skip_Flag_Bit(flags, 17, "Copyrighted");
    Read_UInt32_LE(total_frames, "TotalFrames");
    Skip_UInt32_LE("InitialFrames");
    Skip_UInt32_LE("StreamsCount");
    Skip_UInt32_LE("SuggestedBufferSize");
    Skip_UInt32_LE("Width");
    Skip_UInt32_LE("Height");
    for (int i = 0; i < 4; ++i)
        Skip_UInt32_LE("Reserved");
    if (const std::uint64_t left = Getter_Bytes_Left()) Skip_Bytes(left, "Unknown");

    Avih_Total_Frames = total_frames;
    if (microseconds_per_frame != 0) Avih_Frame_Rate = 1000000.0 / microseconds_per_frame;
}

void File_Riff::Parse_Avi_Stream_Header() {
    Label_Element("Stream header");
    // Each strl list describes a new stream: what an earlier one left (a stream format that created no stream)
    // must not reach this one, and the values filled below wait for the stream that this list's format creates.
    Reset_Pending_Fields();

    std::uint32_t type = 0;
    std::uint32_t handler = 0;
    std::uint32_t scale = 0;
    std::uint32_t rate = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;
    Read_CharCode4(type, "fccType");
    if (type == Four_CC("auds"))
        Read_UInt32_LE(handler, "fccHandler");
    else
        Read_CharCode4(handler, "fccHandler");
    Skip_UInt32_LE("Flags");
    Skip_UInt16_LE("Priority");
    Skip_UInt16_LE("Language");
    Skip_UInt32_LE("InitialFrames");
    Read_UInt32_LE(scale, "Scale");
    Read_UInt32_LE(rate, "Rate");
    Read_UInt32_LE(start, "Start");
    Read_UInt32_LE(length, "Length");
    Skip_UInt32_LE("SuggestedBufferSize");
    Skip_UInt32_LE("Quality");
    Skip_UInt32_LE("SampleSize");
    // The first AVI writers wrote 48-byte headers, without the frame rectangle.
    if (Getter_Bytes_Left() >= 8) {
        Read_UInt16_LE(left, "Frame_Left");
        Read_UInt16_LE(top, "Frame_Top");
        Read_UInt16_LE(right, "Frame_Right");
        Read_UInt16_LE(bottom, "Frame_Bottom");
    }
    if (const std::uint64_t rest = Getter_Bytes_Left()) Skip_Bytes(rest, "Unknown");

    // Frame rate, snapped to the integer rate or to the NTSC-style rate N x 1000 / 1001 that Rate / Scale
    // approximates (writers round 29.97 to 2997/100, 29970/1000 and the like).
    float frame_rate = 0;
    if (rate != 0 && scale != 0) {
        frame_rate = static_cast<float>(rate) / static_cast<float>(scale);
        if (frame_rate > 1) {
            const float fraction = frame_rate - std::floor(frame_rate);
            if (fraction < 0.01F) {
                frame_rate -= fraction;
            } else if (fraction > 0.99F) {
                frame_rate += 1 - fraction;
            } else {
                const float ntsc = frame_rate * 1001 / 1000;
                const float ntsc_fraction = ntsc - std::floor(ntsc);
                if (ntsc_fraction < 0.001F)
                    frame_rate = std::floor(ntsc) * 1000 / 1001;
                else if (ntsc_fraction > 0.999F)
                    frame_rate = (std::floor(frame_rate * 1001 / 1000) + 1) * 1000 / 1001;
            }
        }
    }

    if (frame_rate != 0 && Avih_Total_Frames != 0) {
        // Some writers get every header field right but the audio Length: a duration that disagrees with the main
        // header by 10 % or more is left to the stream's parser and the index.
        const double duration = std::floor(static_cast<double>(length) * 1000 / frame_rate + 0.5);
        const double expected = Avih_Frame_Rate != 0 ? Avih_Total_Frames / Avih_Frame_Rate * 1000 : 0;
        const bool agrees = Avih_Frame_Rate == 0 || (duration > expected * (1 - Duration_Tolerance) &&
                                                     duration < expected * (1 + Duration_Tolerance));
        if (agrees && duration < 0x1p63)
            Fill_Field_By_Name_UInt64(Last_Stream_Kind, Last_Stream_Position, "Duration",
                                      static_cast<std::uint64_t>(duration));
    }

    if (type == Four_CC("txts")) {
        if (right > left)
            Fill_Field_By_Name_UInt16(StreamKind::Text, Last_Stream_Position, "Width",
                                      static_cast<std::uint16_t>(right - left));
        if (bottom > top)
            Fill_Field_By_Name_UInt16(StreamKind::Text, Last_Stream_Position, "Height",
                                      static_cast<std::uint16_t>(bottom - top));
    } else if (type == Four_CC("vids")) {
        if (frame_rate > 0)
            Fill_Field_By_Name_Float32(StreamKind::Video, Last_Stream_Position, "FrameRate", frame_rate);
        if (right > left)
            Fill_Field_By_Name_UInt16(StreamKind::Video, Last_Stream_Position, "Width",
                                      static_cast<std::uint16_t>(right - left));
        if (bottom > top)
            Fill_Field_By_Name_UInt16(StreamKind::Video, Last_Stream_Position, "Height",
                                      static_cast<std::uint16_t>(bottom - top));
    }

    Riff_Stream& stream = Stream_Record(Current_Stream_Key);
    stream.Type_Code = type;
    stream.Handler_Code = handler;
    stream.Scale = scale;
    stream.Rate = rate;
    stream.Start = start;
    stream.Length = length;
}

// ---------------------------------------------------------------------------------------------------------------
// Stream formats

void File_Riff::Parse_Stream_Format() {
    Label_Element("Stream format");
    Riff_Stream& stream = Stream_Record(Current_Stream_Key);
    if (stream.Stream_Kind != StreamKind::None) {
        // A second format in one strl list (or a stream number met again) would describe a second stream under
        // the same key, with the first one's parsers.
        Trace_ElementInfo_Add_Text("Stream format already read");
        if (const std::uint64_t left = Getter_Bytes_Left()) Skip_Bytes(left, "Unknown");
        return;
    }

    // Only a stream created here names the record's stream; otherwise it stays without one.
    Create_Stream(StreamKind::None);
    switch (stream.Type_Code) {
    case Four_CC("auds"):
        Parse_Stream_Format_Audio();
        break;
    case Four_CC("iavs"):
        Parse_Stream_Format_Dv();
        break;
    case Four_CC("mids"):
        Parse_Stream_Format_Midi();
        break;
    case Four_CC("txts"):
        Parse_Stream_Format_Text();
        break;
    case Four_CC("vids"):
        Parse_Stream_Format_Video();
        break;
    default:
        Trace_ElementInfo_Add_Text("Unknown");
        break;
    }
    stream.Stream_Kind = Last_Stream_Kind;
    stream.Stream_Pos = Last_Stream_Kind == StreamKind::None ? 0 : Last_Stream_Position;
}

void File_Riff::Parse_Stream_Format_Audio() {
    Trace_ElementInfo_Add_Text("Audio");
    Bits_Per_Sample = 0;
    std::uint16_t format_tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samples_per_sec = 0;
    std::uint32_t avg_bytes_per_sec = 0;
    std::uint16_t block_align = 0;
    Read_UInt16_LE(format_tag, "FormatTag");
    Read_UInt16_LE(channels, "Channels");
    Read_UInt32_LE(samples_per_sec, "SamplesPerSec");
    Read_UInt32_LE(avg_bytes_per_sec, "AvgBytesPerSec");
    Read_UInt16_LE(block_align, "BlockAlign");
    if (!Is_Element_Usable()) return; // not even a WAVEFORMAT: no stream
    Sampling_Rate = samples_per_sec;
    Avg_Bytes_Per_Sec = avg_bytes_per_sec;
    Block_Align = block_align;
    const std::uint64_t after_block_align = Getter_Bytes_Left();
    if (after_block_align == 0) Audio_Header_Form = std::max<std::uint8_t>(Audio_Header_Form, 1);
    if (after_block_align >= 2) Read_UInt16_LE(Bits_Per_Sample, "BitsPerSample");

    if (format_tag == Tag_Pcm) {
        // Writers that stored AvgBytesPerSec in bits, divided by 8 once too often.
        const std::uint64_t bytes_per_sec =
            static_cast<std::uint64_t>(Bits_Per_Sample) * channels * samples_per_sec / 8;
        if (Bits_Per_Sample != 0 && static_cast<std::uint64_t>(Avg_Bytes_Per_Sec) * 8 == bytes_per_sec &&
            bytes_per_sec <= 0xFFFFFFFFu)
            Avg_Bytes_Per_Sec = static_cast<std::uint32_t>(bytes_per_sec);
        if (Bits_Per_Sample == 0 && Avg_Bytes_Per_Sec != 0 && samples_per_sec != 0 && channels != 0) {
            const std::uint64_t bits = static_cast<std::uint64_t>(Avg_Bytes_Per_Sec) * 8 / samples_per_sec / channels;
            Bits_Per_Sample = static_cast<std::uint16_t>(std::min<std::uint64_t>(bits, 0xFFFF));
        }
    }

    Riff_Stream& stream = Stream_Record(Current_Stream_Key);
    const std::uint64_t pos = Create_Stream(StreamKind::Audio);
    stream.Compression = format_tag;

    vosk::WideString codec_id;
    codec_id.Format_Int16u(format_tag, 16);
    Apply_CodecID_Table(codec_id, StreamKind::Audio, pos, Global_Config::Container_Riff);
    // Kept only for the legacy outputs, as the framework decides.
    Fill_Field_By_Name(StreamKind::Audio, pos, "Codec", codec_id, true);
    Fill_Field_By_Name(StreamKind::Audio, pos, "Codec/CC", codec_id, true);
    const vosk::WideString format = Riff_Codec_Info(StreamKind::Audio, codec_id, Codec_Column_Format);

    // Five channels of AC-3 or DTS are often the five main channels of a 5.1 stream: the parser knows.
    if (channels != 0 && !(channels == 5 && (format == u"AC-3" || format == u"DTS")))
        Fill_Field_By_Name_UInt16(StreamKind::Audio, pos, "Channel(s)", channels);
    if (samples_per_sec != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, pos, "SamplingRate", samples_per_sec);
    if (Avg_Bytes_Per_Sec != 0)
        Fill_Field_By_Name_UInt64(StreamKind::Audio, pos, "BitRate", static_cast<std::uint64_t>(Avg_Bytes_Per_Sec) * 8);
    if (Bits_Per_Sample != 0) Fill_Field_By_Name_UInt16(StreamKind::Audio, pos, "BitDepth", Bits_Per_Sample);
    stream.Avg_Bytes_Per_Sec = Avg_Bytes_Per_Sec;

    if (samples_per_sec != 0 && Bext_Time_Reference != No_Value) {
        Fill_Field_By_Name_Float(StreamKind::Audio, pos, "Delay",
                                 static_cast<double>(Bext_Time_Reference) * 1000 / samples_per_sec, 6);
        Fill_Field_By_Name(StreamKind::Audio, pos, "Delay_Source", u"Container (bext)");
    }

    if (format == u"PCM")
        Create_Pcm_Parsers(stream, channels, Bits_Per_Sample, Bits_Per_Sample, samples_per_sec, 0);
    else
        Create_Coded_Audio_Parsers(stream, pos, format, format_tag);
    Start_Stream_Parsers();
    if (after_block_align >= 2 && Getter_Bytes_Left() == 0)
        Audio_Header_Form = std::max<std::uint8_t>(Audio_Header_Form, 2);

    // WAVEFORMATEX extension.
    if (Getter_Bytes_Left() >= 2) {
        std::uint16_t cb_size = 0;
        Read_UInt16_LE(cb_size, "cbSize");
        const std::uint64_t left = Getter_Bytes_Left();
        if (cb_size == left) Audio_Header_Form = std::max<std::uint8_t>(Audio_Header_Form, 3);
        if (cb_size != 0) {
            if (format == u"MPEG Audio") {
                if (cb_size == Mpeg_Audio_Options_Size) {
                    Push_Element_Named("MPEG Audio options");
                    Skip_UInt16_LE("ID");
                    Skip_UInt32_LE("Flags");
                    Skip_UInt16_LE("BlockSize");
                    Skip_UInt16_LE("FramesPerBlock");
                    Skip_UInt16_LE("CodecDelay");
                    Pop_Element();
                } else {
                    Skip_Bytes(cb_size, "MPEG Audio - Uknown");
                }
            } else if (codec_id == u"AAC" || codec_id == u"FF" || codec_id == u"8180") {
                Parse_Audio_Options_Aac(false);
            } else if (format_tag == Tag_Aac_Heaac_Wave_Info) {
                Parse_Audio_Options_Aac(true);
            } else if (format_tag == Tag_Vorbis_Options) {
                Parse_Audio_Options_Vorbis();
            } else if (format_tag == Tag_Vorbis_Ogg) {
                Skip_UInt64_LE("Vorbis Unknown");
                Push_Element_Named("Vorbis options");
                File__Analyze* ogg = stream.Parsers.empty() ? nullptr : stream.Parsers.front().get();
                if (ogg) {
                    Feed_Element_Rest_To_Sub_Parser(ogg);
                    Feed_Sub_Parser(ogg, nullptr, 0);
                    Finish_Sub_Parser(ogg);
                    if (ogg->Count_Streams(StreamKind::Audio) != 0)
                        Import_Stream(*ogg, StreamKind::Audio, 0, pos, true);
                    Unsuppress_Element();
                } else if (const std::uint64_t rest = Getter_Bytes_Left()) {
                    Skip_Bytes(rest, "Unknown");
                }
                Pop_Element();
            } else if (format_tag == Tag_Extensible) {
                Parse_Audio_Format_Extensible(Bits_Per_Sample);
            } else if (cb_size <= left) {
                Skip_Bytes(cb_size, "Unknown");
            } else if (left != 0) {
                Skip_Bytes(left, "Error");
            }
        }
    }

    // PCM block alignment, from what the header says of the samples.
    if (Query_Field_By_Name(StreamKind::Audio, pos, "Format") == u"PCM") {
        const std::uint32_t expected = static_cast<std::uint32_t>(Bits_Per_Sample) * channels / 8;
        if (Block_Align != Block_Align_Unset) {
            Block_Align = static_cast<std::uint16_t>(std::min<std::uint32_t>(expected, 0xFFFF));
        } else if (expected != Block_Align_Unset) {
            vosk::WideString issue;
            issue.Format_Int16u(Block_Align);
            issue += u", expected ";
            issue += vosk::Make_WideString_Int64u(expected);
            Fill_Field_By_Name(StreamKind::Audio, pos, "BlockAlignIssue", issue);
        }
    }
}

void File_Riff::Create_Coded_Audio_Parsers(Riff_Stream& stream, std::uint64_t pos, const vosk::WideString& format,
                                           std::uint16_t format_tag) {
    const auto append = [&stream](std::unique_ptr<File__Analyze> parser) {
        if (!parser) return; // the class is not part of this library: the stream keeps what its header gave
        parser->Must_Continue = true;
        stream.Parsers.push_back(std::move(parser));
    };
    if (format == u"MPEG Audio") {
        append(Make_Mpega_Parser(true));
    } else if (format == u"AC-3" || format == u"E-AC-3") {
        append(Make_Ac3_Parser(2, true));
    } else if (format == u"DTS") {
        append(Make_Dts_Parser(2));
    } else if (format == u"AAC") {
        append(Make_Aac_Parser(4, 1)); // ADTS stream
    } else if (format == u"ADPCM") {
        // The ADPCM parser describes the stream from its codec identifier alone (the format tag in decimal); it
        // reads no data.
        if (std::unique_ptr<File__Analyze> adpcm = Make_Adpcm_Parser(vosk::Make_WideString_Int64u(format_tag))) {
            Start_And_Finish_Sub_Parser(adpcm.get());
            if (adpcm->Count_Streams(StreamKind::Audio) != 0) Import_Stream(*adpcm, StreamKind::Audio, 0, pos, true);
        }
    } else if (format == u"Vorbis" && format_tag != Tag_Vorbis_Options) {
        append(Make_Ogg_Parser());
    }
}

void File_Riff::Parse_Audio_Options_Aac(bool heaac_wave_info) {
    Push_Element_Named("AAC options");
    // HEAACWAVEINFO (Windows SDK mmreg.h) then the AudioSpecificConfig, or the AudioSpecificConfig alone.
    std::unique_ptr<File__Analyze> aac = Make_Aac_Parser(heaac_wave_info ? 6 : 1, 0);
    if (aac) {
        Start_Sub_Parser(aac.get());
        Feed_Element_Rest_To_Sub_Parser(aac.get());
        Stream_Record(Current_Stream_Key).Parsers.push_back(std::move(aac));
    } else if (const std::uint64_t rest = Getter_Bytes_Left()) {
        Skip_Bytes(rest, "Unknown");
    }
    Pop_Element();
}

void File_Riff::Parse_Audio_Format_Extensible(std::uint16_t bits_per_sample) {
    std::uint16_t valid_bits_per_sample = 0;
    std::uint32_t channel_mask = 0;
    vosk::Unsigned128 sub_format;
    Read_UInt16_LE(valid_bits_per_sample, "ValidBitsPerSample / SamplesPerBlock");
    Read_UInt32_LE(channel_mask, "ChannelMask");
    Read_Guid(sub_format, "SubFormat");
    if (!Is_Element_Usable() || Last_Stream_Kind != StreamKind::Audio) return;
    const std::uint64_t pos = Last_Stream_Position;
    Audio_Header_Form = std::max<std::uint8_t>(Audio_Header_Form, 4);

    vosk::WideString identifier;
    identifier.Format_Guid(sub_format);
    if ((sub_format.High & Base_Format_High_Mask) == Base_Format_High && sub_format.Low == Base_Format_Low) {
        // The real format tag, stored little-endian in the identifier's first two bytes.
        const auto tag = static_cast<std::uint16_t>((sub_format.High >> 56) | ((sub_format.High >> 40) & 0xFF00));
        vosk::WideString codec_id;
        codec_id.Format_Int16u(tag, 16);
        Apply_CodecID_Table(codec_id, StreamKind::Audio, pos, Global_Config::Container_Riff);
        Fill_Field_By_Name(StreamKind::Audio, pos, "CodecID", identifier, true);
        Fill_Field_By_Name(
            StreamKind::Audio, pos, "Codec",
            vosk::WideString(Global_Config::Instance().Get_Codec_Info(codec_id, General_Codec_Column_Name)), true);
        // The stream is read as the plain format tag would have it read (AC-3, DTS, MPEG audio, ADPCM ...).
        Riff_Stream& stream = Stream_Record(Current_Stream_Key);
        const vosk::WideString format = Riff_Codec_Info(StreamKind::Audio, codec_id, Codec_Column_Format);
        if (format == u"PCM") {
            const std::uint16_t channels = Query_Field_By_Name(StreamKind::Audio, pos, "Channel(s)").Parse_Int16u();
            Create_Pcm_Parsers(stream, channels, bits_per_sample, valid_bits_per_sample, Sampling_Rate, 0);
        } else if (stream.Parsers.empty()) {
            Create_Coded_Audio_Parsers(stream, pos, format, tag);
        }
        Start_Stream_Parsers();
    } else {
        Apply_CodecID_Table(identifier, StreamKind::Audio, pos, Global_Config::Container_Riff);
        if (sub_format.High == Eac3_Sub_Format_High && sub_format.Low == Eac3_Sub_Format_Low) {
            // The DirectShow media subtype of Dolby Digital Plus: E-AC-3 syncframes, read by the AC-3 family parser.
            Fill_Field_By_Name(StreamKind::Audio, pos, "CodecID", identifier, true);
            Fill_Field_By_Name(StreamKind::Audio, pos, "Format", vosk::WideString(u"E-AC-3"), true);
            Riff_Stream& stream = Stream_Record(Current_Stream_Key);
            if (stream.Parsers.empty()) Create_Coded_Audio_Parsers(stream, pos, u"E-AC-3", Tag_Extensible);
            Start_Stream_Parsers();
        }
    }

    Fill_Speaker_Mask_Fields(*this, pos, channel_mask);
}

void File_Riff::Parse_Audio_Options_Vorbis() {
    Push_Element_Named("Vorbis options");
    std::unique_ptr<File__Analyze> ogg = Make_Ogg_SubElement_Parser();
    if (ogg) Start_Sub_Parser(ogg.get());

    // Xiph lacing of the three header packets: a count, then the sizes of all but the last.
    Push_Element_Named("Element sizes");
    std::uint8_t count = 0;
    Read_UInt8(count, "Element count");
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (std::uint8_t i = 0; i < count && Is_Element_Usable(); ++i) {
        std::uint8_t size = 0;
        Read_UInt8(size, "Size");
        sizes.push_back(size);
        total += size;
    }
    Pop_Element();

    if (ogg && Is_Element_Usable() && count != 0xFF && Getter_Bytes_Left() >= total) {
        sizes.push_back(Getter_Bytes_Left() - total); // the last packet takes the rest
        for (const std::uint64_t size : sizes) {
            Feed_Sub_Parser(ogg.get(), Buffer_Data + Buffer_Cursor + Element_Read_Offset, size);
            Feed_Sub_Parser(ogg.get(), nullptr, 0);
            Element_Read_Offset += size;
        }
    }
    if (ogg) {
        Finish_Sub_Parser(ogg.get());
        if (Last_Stream_Kind == StreamKind::Audio && ogg->Count_Streams(StreamKind::Audio) != 0) {
            Import_Stream(*ogg, StreamKind::Audio, 0, Last_Stream_Position, true);
            Clear_Field_By_Name(StreamKind::Audio, Last_Stream_Position, "BitDepth");
        }
        Unsuppress_Element();
    }
    if (const std::uint64_t rest = Getter_Bytes_Left()) Skip_Bytes(rest, "Unknown");
    Pop_Element();
}

void File_Riff::Parse_Stream_Format_Dv() {
    // A 72-byte format starts with a bitmap header. It describes the same DV stream as the DVINFO that follows:
    // read for the trace only, it creates no stream and no parser, so that the stream is one Video stream whose
    // DV parser keeps the DV audio.
    if (Getter_Bytes_Left() == Dv_Info_With_Bitmap_Size) {
        Push_Element();
        Read_Bitmap_Info(*this);
        Pop_Element();
    }

    Trace_ElementInfo_Add_Text("Interleaved Audio/Video");
    if (Getter_Bytes_Left() < Dv_Info_Size) return;

    // The DV packs of the format (IEC 61834-4): AAUX source and source control, VAUX source and source control,
    // each decoded by a DV parser that reads one 4-byte pack payload per call.
    auto packs_owner = std::make_unique<File_DvDif>();
    File_DvDif& packs = *packs_owner;
    Header_Dv_Parser = std::move(packs_owner);
    Start_Sub_Parser(&packs);
    // Four packs are no frame: the DV error analysis, which the per-file option turned on when the parser started,
    // is off for a parser fed packs (it would report a frame 0 before the stream's first).
    packs.Analysis.Start_Input(false, false);
    const auto feed_pack = [&](std::uint8_t pack_code) {
        packs.Container_Pack_Code = pack_code;
        Feed_Sub_Parser(&packs, Buffer_Data + Buffer_Cursor + Element_Read_Offset, 4);
        Element_Read_Offset += 4;
    };
    feed_pack(0x50);
    feed_pack(0x51);
    Skip_UInt32_LE("DVAAuxSrc1");
    Skip_UInt32_LE("DVAAuxCtl1");
    feed_pack(0x60);
    feed_pack(0x61);
    if (Getter_Bytes_Left() != 0) {
        Skip_UInt32_LE("DVReserved");
        Skip_UInt32_LE("DVReserved");
    }
    Finish_Sub_Parser(&packs);

    // The chunks are whole DV frames, audio included.
    Create_Stream(StreamKind::Video);
    Stream_Record(Current_Stream_Key).Parsers.push_back(std::make_unique<File_DvDif>());
    Start_Stream_Parsers();
}

void File_Riff::Parse_Stream_Format_Midi() {
    Trace_ElementInfo_Add_Text("Midi");
    const std::uint64_t pos = Create_Stream(StreamKind::Audio);
    Fill_Field_By_Name(StreamKind::Audio, pos, "Format", u"MIDI");
    Fill_Field_By_Name(StreamKind::Audio, pos, "Codec", u"Midi");
}

void File_Riff::Parse_Stream_Format_Text() {
    Trace_ElementInfo_Add_Text("Text");
    vosk::WideString format;
    if (Getter_Bytes_Left() != 0) {
        Read_Text_Local(Text_Format_Name_Size, format, "Format");
        Skip_Bytes(Text_Format_Size - Text_Format_Name_Size, "Unknown");
        if (Is_Element_Usable() && Getter_Bytes_Left() != 0) Mark_Data_Untrusted("Size is wrong");
    }
    if (!Is_Element_Usable()) return;

    const std::uint64_t pos = Create_Stream(StreamKind::Text);
    if (!format.empty()) {
        Fill_Field_By_Name(StreamKind::Text, pos, "Format", format);
        return;
    }
    // No format name: the chunks are tried as SubRip, then as other known text forms.
    Riff_Stream& stream = Stream_Record(Current_Stream_Key);
    if (auto subrip = Make_SubRip_Parser()) stream.Parsers.push_back(std::move(subrip));
    if (auto other = Make_OtherText_Parser()) stream.Parsers.push_back(std::move(other));
    Start_Stream_Parsers();
}

void File_Riff::Parse_Stream_Format_Video() {
    Trace_ElementInfo_Add_Text("Video");
    const Bitmap_Info info = Read_Bitmap_Info(*this);
    if (!Is_Element_Usable()) return; // not a whole bitmap header: no stream
    if (Getter_Bytes_Left() == 0) Video_Header_Form = std::max<std::uint8_t>(Video_Header_Form, 1);
    Riff_Stream& stream = Stream_Record(Current_Stream_Key);
    stream.Compression = info.Compression;

    const std::uint32_t code = info.Compression;
    StreamKind kind = StreamKind::Video;
    if (code == Four_CC("DXSB")) {
        // DivX subtitles: bitmaps in a "vids" stream of a file that DivX players read as their own format.
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"DivX", true);
        kind = StreamKind::Text;
    }
    const std::uint64_t pos = Create_Stream(kind);

    vosk::WideString code_text;
    code_text.Format_Code4(code);
    const vosk::WideString table_code = Riff_Table_Code(StreamKind::Video, code_text);
    Apply_CodecID_Table(table_code, kind, pos, Global_Config::Container_Riff);
    // The code as written, whichever row describes it.
    if (table_code != code_text) Fill_Field_By_Name(kind, pos, "CodecID", code_text, true);
    // Kept only for the legacy outputs, as the framework decides.
    Fill_Field_By_Name(kind, pos, "Codec", code_text, true);
    Fill_Field_By_Name(kind, pos, "Codec/CC", code_text, true);
    Fill_Field_By_Name_UInt32(kind, pos, "Width", info.Width, 10, true);
    Fill_Field_By_Name_UInt32(kind, pos, "Height", info.Absolute_Height(), 10, true);

    const vosk::WideString format = Riff_Codec_Info(StreamKind::Video, table_code, Codec_Column_Format);
    const vosk::WideString color_space = Riff_Codec_Info(StreamKind::Video, table_code, Codec_Column_ColorSpace);
    const std::uint16_t bit_count = info.Bit_Count;
    std::uint16_t bit_depth = 0;
    if (bit_count == 32 && code == Four_CC("tscc")) {
        bit_depth = 8;
    } else if (code == Four_CC("DIV3")) {
        bit_depth = 8;
    } else if (Contains(format, u"Canopus")) {
        bit_depth = bit_count / 3;
    } else if (code == Four_CC("DXSB")) {
        bit_depth = bit_count;
    } else if (Contains(color_space, u"RGBA")) {
        bit_depth = bit_count / 4;
    } else if (code == 0 || Contains(color_space, u"RGB")) {
        const char16_t* space = bit_count == 32 ? u"RGBA" : u"RGB";
        Fill_Field_By_Name(kind, pos, "Format", space, true);
        Fill_Field_By_Name(StreamKind::Video, pos, "ColorSpace", space, true);
        if (bit_count == 32)
            bit_depth = bit_count / 4;
        else
            bit_depth = bit_count > 16 ? bit_count / 3 : 8;
    } else if (code == Four_CC("VP62") || format == u"H.263" || format == u"VC-1") {
        bit_depth = bit_count / 3;
    }
    if (bit_depth != 0) Fill_Field_By_Name_UInt16(kind, pos, "BitDepth", bit_depth);
    stream.Stream_Kind = Last_Stream_Kind;

    // The stream's parser, by the format the codec table gives the code, or by the code itself.
    std::unique_ptr<File__Analyze> parser;
    if (format == u"FFV1") {
        parser = Make_Ffv1_Parser(info.Width, info.Absolute_Height());
    } else if (format == u"CineForm") {
        parser = Make_CineForm_Parser();
    } else if (format == u"HuffYUV") {
        parser = Make_HuffYuv_Parser();
    } else if (format == u"MPEG Video") {
        parser = Make_Mpegv_Parser(true, false);
    } else if (format == u"MPEG-4 Visual") {
        parser = Make_Mpeg4v_Parser(true);
        const float speed =
            Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
        if (parser && speed >= 0.5F) parser->Must_Continue = true;
        stream.Is_Mpeg4_Visual = true;
    } else if (format == u"ProRes") {
        parser = Make_ProRes_Parser();
    } else if (format == u"AVC") {
        parser = Make_Avc_Parser(true, false);
    } else if (format == u"Canopus HQ") {
        parser = Make_Canopus_Parser();
    } else if (format == u"JPEG") {
        parser = Make_Jpeg_Parser(StreamKind::Video);
    } else if (format == u"DV") {
        // AVI type 2: the DV audio is carried again in "auds" streams of the file's own.
        auto dv = std::make_unique<File_DvDif>();
        dv->Container_Ignore_Audio = true;
        parser = std::move(dv);
    } else if (code == Four_CC("FPS1")) {
        parser = Make_Fraps_Parser();
    } else if (code == Four_CC("LAGS")) {
        parser = Make_Lagarith_Parser();
    }
    if (!parser && code == Four_CC("HFYU")) {
        // Without the HuffYUV parser, what the bit count tells of the frames.
        const char16_t* space = nullptr;
        if (bit_count == 16) {
            space = u"YUV";
            Fill_Field_By_Name(StreamKind::Video, pos, "ChromaSubsampling", u"4:2:2");
        } else if (bit_count == 24) {
            space = u"RGB";
        } else if (bit_count == 32) {
            space = u"RGBA";
        }
        if (space) {
            Fill_Field_By_Name(StreamKind::Video, pos, "ColorSpace", space);
            Fill_Field_By_Name(StreamKind::Video, pos, "BitDepth", u"8");
        }
    }
    if (parser) stream.Parsers.push_back(std::move(parser));
    Start_Stream_Parsers();

    // Codec options, up to the header's own size; the rest of the chunk is not the codec's.
    if (Getter_Bytes_Left() == 0) return;
    const std::uint64_t saved_size = Element_Data_Size;
    if (info.Size < Element_Data_Size) Element_Data_Size = std::max<std::uint64_t>(info.Size, Element_Read_Offset);
    File__Analyze* first = stream.Parsers.empty() ? nullptr : stream.Parsers.front().get();
    if (Getter_Bytes_Left() == 0) {
        // The header's own size leaves no room for options.
    } else if (format == u"AVC" && first) {
        Push_Element_Named("AVC options");
        // Annex B start codes first; writers also store an avcC configuration record here.
        const std::uint64_t options_at = Element_Read_Offset;
        Feed_Element_Rest_To_Sub_Parser(first);
        if (!first->Is_Accepted()) {
            Element_Read_Offset = options_at;
            std::unique_ptr<File__Analyze> avcc = Make_Avc_Parser(true, true);
            if (avcc) Start_Sub_Parser(avcc.get());
            Feed_Config_Record_To_Sub_Parser(avcc.get(), Getter_Bytes_Left());
            if (avcc)
                stream.Parsers.front() = std::move(avcc);
            else
                stream.Parsers.erase(stream.Parsers.begin());
            Unsuppress_Element();
        }
        Pop_Element();
    } else if (format == u"FFV1") {
        Push_Element_Named("FFV1 options");
        Feed_Config_Record_To_Sub_Parser(first, Getter_Bytes_Left());
        Pop_Element();
    } else if (format == u"HuffYUV") {
        Push_Element_Named("HuffYUV options");
        if (first) Set_HuffYuv_Geometry(*first, bit_count, info.Absolute_Height());
        Feed_Config_Record_To_Sub_Parser(first, Getter_Bytes_Left());
        Pop_Element();
    } else {
        Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    }
    Element_Data_Size = saved_size;
    if (const std::uint64_t rest = Getter_Bytes_Left()) Skip_Bytes(rest, "Unknown");
}

void File_Riff::Parse_Avi_Video_Properties() {
    Label_Element("Video properties");
    std::uint16_t aspect_height = 0;
    std::uint16_t aspect_width = 0;
    std::uint32_t fields_declared = 0;
    Skip_UInt32_LE("VideoFormatToken");
    Skip_UInt32_LE("VideoStandard");
    Skip_UInt32_LE("VerticalRefreshRate");
    Skip_UInt32_LE("HTotalInT");
    Skip_UInt32_LE("VTotalInLines");
    // dwFrameAspectRatio: the width in the high word, the height in the low word.
    Read_UInt16_LE(aspect_height, "FrameAspectRatio Height");
    Read_UInt16_LE(aspect_width, "FrameAspectRatio Width");
    Skip_UInt32_LE("FrameWidthInPixels");
    Skip_UInt32_LE("FrameHeightInLines");
    Read_UInt32_LE(fields_declared, "FieldPerFrame");
    std::uint64_t fields = fields_declared;
    Clamp_Count_To_Element(fields, Getter_Bytes_Left(), Vprp_Field_Size, "FieldPerFrame");
    std::vector<std::uint32_t> start_lines;
    for (std::uint64_t i = 0; i < fields && Is_Element_Usable(); ++i) {
        Push_Element_Named("Field");
        std::uint32_t start_line = 0;
        Skip_UInt32_LE("CompressedBMHeight");
        Skip_UInt32_LE("CompressedBMWidth");
        Skip_UInt32_LE("ValidBMHeight");
        Skip_UInt32_LE("ValidBMWidth");
        Skip_UInt32_LE("ValidBMXOffset");
        Skip_UInt32_LE("ValidBMYOffset");
        Skip_UInt32_LE("VideoXOffsetInT");
        Read_UInt32_LE(start_line, "VideoYValidStartLine");
        start_lines.push_back(start_line);
        Pop_Element();
    }
    if (const std::uint64_t rest = Getter_Bytes_Left()) Skip_Bytes(rest, "Unknown");
    // These describe the video of the file; without a Video stream they have nowhere to go.
    if (!Is_Element_Usable() || Count_Streams(StreamKind::Video) == 0) return;

    if (aspect_height != 0 && aspect_width != 0)
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "DisplayAspectRatio",
                                 static_cast<double>(aspect_width) / aspect_height, 3);
    if (fields_declared == 1) {
        Vprp_One_Field = true; // applied when the streams are merged: the stream's own scan type comes first
    } else if (fields_declared == 2) {
        Fill_Field_By_Name(StreamKind::Video, 0, "ScanType", u"Interlaced");
        if (start_lines.size() == 2 && start_lines[0] != start_lines[1])
            Fill_Field_By_Name(StreamKind::Video, 0, "ScanOrder", start_lines[0] < start_lines[1] ? u"TFF" : u"BFF");
    }
}

} // namespace orbicle
