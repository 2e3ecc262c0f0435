// The DTS-HD file container: header chunks before the stream data, footer chunks after it. All numbers are
// big-endian; a chunk is an 8-character name, a 64-bit payload size and the payload.
#include "parsers/audio/dts/File_Dts_Common.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/audio/dts/Dts_Helpers.h"

#include "Smpte_Timecode.h"

#include <algorithm>

namespace orbicle {

namespace {

// Reads the chunks around the audio of a DTS-HD file and turns them into stream fields.
// Test_File_Header turns away data that belongs to other parsers and chooses the acceptance count;
// Read_File_Header then walks the chunks before the audio, gathers their values in local variables
// and fills the fields once "STRMDATA" is reached. That step also stores Stream_Data_End, which
// Test_Element_Header compares with the current position to recognise the footer and hand its
// chunks to Read_Footer_Chunk. The values gathered are lost when the walk has to wait for data, so
// a later call must gather them again from the first chunk.
constexpr std::uint64_t Chunk_Header_Size = 16;

// Packs the first character into the highest byte, the order of a big-endian 64-bit read:
// "DTSHDHDR" becomes 0x4454534844484452. The parameter type accepts just arrays of eight
// characters and a NUL, so a name of another length does not compile. Being constexpr, the results
// can serve as case labels.
constexpr std::uint64_t Chunk_Code(const char (&name)[9]) {
    std::uint64_t code = 0;
    for (int i = 0; i < 8; ++i)
        code = code << 8 | static_cast<unsigned char>(name[i]);
    return code;
}
constexpr std::uint64_t Chunk_Dtshdhdr = Chunk_Code("DTSHDHDR");
constexpr std::uint64_t Chunk_Aupr_Hdr = Chunk_Code("AUPR-HDR");
constexpr std::uint64_t Chunk_Coressmd = Chunk_Code("CORESSMD");
constexpr std::uint64_t Chunk_Extss_Md = Chunk_Code("EXTSS_MD");
constexpr std::uint64_t Chunk_Strmdata = Chunk_Code("STRMDATA");
constexpr std::uint64_t Chunk_Buildver = Chunk_Code("BUILDVER");
constexpr std::uint64_t Chunk_Fileinfo = Chunk_Code("FILEINFO");
constexpr std::uint64_t Chunk_Timecode = Chunk_Code("TIMECODE");

// Indexed by the frame rate code of the file. Entry 0 stands for no rate, and codes 4 and 5 share
// one rate.
constexpr float Timecode_Frame_Rates[6] = {0.0F, 23.976025F, 24.0F, 25.0F, 29.97003F, 29.97003F};

// The code is a raw byte from the file, so it is checked before it indexes the table; 6 to 255
// give 0.0, the same as code 0.
float Timecode_Frame_Rate(std::uint8_t code) {
    return code < 6 ? Timecode_Frame_Rates[code] : 0.0F;
}

// The reverse of Chunk_Code, used to label trace elements. The step through unsigned char keeps a
// byte above 0x7F from being sign-extended: 0xE9 becomes U+00E9, not 0xFFE9.
vosk::WideString Chunk_Name(std::uint64_t code) {
    char text[9] = {};
    for (int i = 0; i < 8; ++i)
        text[i] = static_cast<char>(code >> (56 - 8 * i));
    vosk::WideString name;
    for (int i = 0; i < 8; ++i)
        name += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return name;
}

} // namespace

// A configuration attached to this file takes precedence over the global one.
float File_Dts_Common::Parse_Speed_Value() const {
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

// Forgets the current times, since those read before a jump do not apply to the data after it.
void File_Dts_Common::Handle_Discontinuity() {
    Timing_Current.Applies_Until = No_Value;
    Timing_Current.PCR = No_Value;
    Timing_Current.PTS = No_Value;
    Timing_Current.DTS = No_Value;
    Timing_Current.Duration = No_Value;
    Timing_Current.Flags = 0;
}

bool File_Dts_Common::Test_File_Header() {
    // The cursor is compared first because the subtraction is unsigned and would wrap to a huge
    // count if the cursor were past the end. Twelve bytes are also what Read_File_Header looks at
    // directly.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 12) return false;
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    const std::uint32_t first = static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    // Program streams and RIFF files carry DTS in their own packets: their parsers describe it.
    if (first == 0x000001FD || first == 0x52494646) {
        Request_Finish("DTS");
        return false;
    }
    // Zero means that no count was chosen yet; a count set beforehand is kept. A parse speed of
    // 0.5 gives 32 frames, a speed of 0.1 gives 1 in a sub-parser and 2 otherwise.
    if (Frames_To_Accept == 0) Frames_To_Accept = Parse_Speed_Value() >= 0.3F ? 32 : (Is_Sub_Parser ? 1 : 2);
    return true;
}

// Does nothing unless the data starts with "DTSHDHDR", so a bare stream goes straight on to the
// frame search. On success it returns with the read offset on the first byte of the "STRMDATA"
// payload.
void File_Dts_Common::Read_File_Header() {
    if (Is_Sub_Parser || Element_Data_Size < 12) return;
    const std::uint8_t* p = Buffer_Data + Buffer_Cursor;
    std::uint64_t first = 0;
    for (int i = 0; i < 8; ++i)
        first = first << 8 | p[i];
    // Bytes 8 to 11 are the upper half of the 64-bit chunk size. Requiring zeros there limits the
    // first chunk to less than 4 GiB and makes a chance match less likely.
    if (first != Chunk_Dtshdhdr || p[8] || p[9] || p[10] || p[11]) return;

    std::uint8_t clock_code = 0, frame_rate_code = 255;
    std::uint32_t time_stamp = 0, max_rate = 0, frames_total = 0, ext_avg = 0, ext_peak = 0;
    std::uint16_t stream_flags = 0, samples_per_frame = 0, codec_delay = 0, core_rate = 0;
    std::uint64_t samples_total = 0;
    for (;;) {
        // Tested before an element is pushed, so this exit has nothing to pop, unlike the ones
        // below.
        if (Element_Data_Size - Element_Read_Offset < Chunk_Header_Size) {
            Mark_Element_Waiting();
            return;
        }
        // Kept so that a refused chunk can be handed back from its name onwards.
        const std::uint64_t chunk_start = Element_Read_Offset;
        std::uint64_t name = 0, size = 0;
        Push_Element();
        Push_Element_Named("Header");
        Read_CharCode8(name, "Name");
        Read_UInt64_BE(size, "Size");
        Pop_Element();
        Label_Element_Wide(Chunk_Name(name));
        // The size of "STRMDATA" is exempt from these checks: its payload is the audio, which is
        // not read here.
        if (name != Chunk_Strmdata) {
            // A header chunk larger than the file or than an element may be is not read (its payload would be
            // held in memory whole); the rest of the file is searched for frames.
            const std::uint64_t file_left = Source_Size == No_Value
                                                ? No_Value
                                                : Source_Size - std::min(Source_Size, Source_Offset + Buffer_Cursor +
                                                                                          Element_Read_Offset);
            // Refusal must come before the wait below, otherwise a size that can't be met would
            // keep the parser waiting for bytes that do not come. With an unknown file size, just
            // the element limit has an effect.
            if (size > file_left || size > Maximum_Element_Size) {
                if (Trace_Active) Trace_ElementInfo_Add_Text("Invalid chunk size", "Error");
                Pop_Element();
                Element_Read_Offset = chunk_start;
                return;
            }
            if (size > Element_Data_Size - Element_Read_Offset) {
                Pop_Element();
                Mark_Element_Waiting();
                return;
            }
        }
        // For "STRMDATA" the size was not checked and this sum may wrap, but it is not used for
        // that chunk.
        const std::uint64_t payload_end = Element_Read_Offset + size;
        switch (name) {
        case Chunk_Dtshdhdr: {
            std::uint8_t clock = 0;
            Skip_UInt32_BE("Hdr_Version");
            Read_UInt8(clock, "Time_Code RefClockCode");
            // The clock code is the top two bits, so 0 to 3 are possible; 3 has no rate and is
            // kept out of the table by the tests for less than 3.
            clock_code = clock >> 6;
            if (Trace_Active && clock_code < 3) Trace_FieldInfo_Add_UInt32(Dts_Reference_Clock_Rates[clock_code], " Hz");
            Read_UInt32_BE(time_stamp, "Time_Code TimeStamp");
            Read_UInt8(frame_rate_code, "TC_Frame_Rate");
            if (Trace_Active && frame_rate_code >= 1 && frame_rate_code <= 5)
                Trace_FieldInfo_Add_Float32(Timecode_Frame_Rate(frame_rate_code), " fps");
            // Bit 0 matters beyond this chunk: it selects the layout of "EXTSS_MD" and the value
            // of BitRate_Mode.
            Read_UInt16_BE(stream_flags, "Bitw_Stream_Metadata");
            Skip_Flag_Bit(stream_flags, 4, "Presence of an extension sub-stream(s)");
            Skip_Flag_Bit(stream_flags, 3, "Presence of a core sub-stream");
            Skip_Flag_Bit(stream_flags, 2, "Navigation table");
            Skip_Flag_Bit(stream_flags, 1, "Peak bit rate smoothing");
            Skip_Flag_Bit(stream_flags, 0, "Variable bit-rate");
            Skip_UInt8("Num_Audio_Presentations");
            Skip_UInt8("Number_Of_Ext_Sub_Streams");
            break;
        }
        case Chunk_Aupr_Hdr: {
            std::uint16_t flags = 0;
            std::uint64_t samples = 0;
            Skip_UInt8("Audio_Pres_Index");
            Read_UInt16_BE(flags, "Bitw_Aupres_Metadata");
            Skip_Flag_Bit(flags, 3, "Presence of a LBR coding componen");
            Skip_Flag_Bit(flags, 2, "Presence of a lossless coding component");
            Skip_Flag_Bit(flags, 1, "Location of a backward compatible core coding component");
            Skip_Flag_Bit(flags, 0, "Presence of a backward compatible core coding component");
            Read_UInt24_BE(max_rate, "Max_Sample_Rate_Hz");
            Read_UInt32_BE(frames_total, "Num_Frames_Total");
            Read_UInt16_BE(samples_per_frame, "Samples_Per_Frame_At_Max_Fs");
            Read_UInt40_BE(samples, "Num_Samples_Orig_Audio_At_Max_Fs");
            samples_total = samples;
            Skip_UInt16_BE("Channel_Mask");
            Read_UInt16_BE(codec_delay, "Codec_Delay_At_Max_Fs");
            // The three core fields are present when both low bits are set; one of them alone is
            // not enough.
            if ((flags & 0x3) == 0x3) {
                Skip_UInt24_BE("BC_Core_Max_Sample_Rate_Hz");
                Skip_UInt16_BE("BC_Core_Bit_Rate_Kbps");
                Skip_UInt16_BE("BC_Core_Channel_Mask");
            }
            if (flags & 0x4) Skip_UInt8("LSB_Trim_Percent");
            break;
        }
        case Chunk_Coressmd:
            Skip_UInt24_BE("Core_Ss_Max_Sample_Rate_Hz");
            Read_UInt16_BE(core_rate, "Core_Ss_Bit_Rate_Kbps");
            Skip_UInt16_BE("Core_Ss_Channel_Mask");
            Skip_UInt32_BE("Core_Ss_Frame_Payload_In_Bytes");
            break;
        case Chunk_Extss_Md:
            Read_UInt24_BE(ext_avg, "Ext_Ss_Avg_Bit_Rate_Kbps");
            // The flags are known by now because "DTSHDHDR" was required to be the first chunk.
            // With bit 0 set, a 3-byte peak rate and a 2-byte buffer size follow; otherwise one
            // 4-byte frame size does.
            if (stream_flags & 0x1) {
                Read_UInt24_BE(ext_peak, "Ext_Ss_Peak_Bit_Rate_Kbps");
                Skip_UInt16_BE("Pbr_Smooth_Buff_Size_Kb");
            } else {
                Skip_UInt32_BE("Ext_Ss_Frame_Payload_In_Bytes");
            }
            break;
        default:
            break;
        }
        if (name != Chunk_Strmdata) {
            if (Element_Read_Offset < payload_end) {
                const std::uint64_t rest = payload_end - Element_Read_Offset;
                Skip_Bytes(rest, rest < 4 ? "Dword_Align" : "(Unknown)");
            }
            // Taken from the declared size, so the next chunk is found even if the fields above
            // ran past the end of a short payload.
            Element_Read_Offset = payload_end;
            const bool usable = Is_Element_Usable();
            Pop_Element();
            if (!usable) return;
            continue;
        }

        Pop_Element();
        if (!Is_Element_Usable()) return;
        Stream_Data_End = Source_Offset + Buffer_Cursor + Element_Read_Offset + size;
        // A sum below one of its terms has wrapped: a size of 0xFFFFFFFFFFFFFFF0 at position 0x100
        // gives 0xF0. No footer is looked for then.
        if (Stream_Data_End < size) Stream_Data_End = No_Value;
        Fill_Field_By_Name(StreamKind::Audio, 0, "BitRate_Mode", (stream_flags & 0x1) ? u"VBR" : u"CBR");
        // The time stamp counts ticks of the reference clock, so it needs a known clock, and a
        // frame rate code of 0 means no time code. With a clock of 48000 Hz, a stamp of 172800000
        // is one hour, a delay of 3600000 ms.
        if (clock_code < 3 && frame_rate_code != 0) {
            const std::uint32_t clock_rate = Dts_Reference_Clock_Rates[clock_code];
            const vosk::Smpte_Timecode timecode = vosk::Smpte_Timecode::Construct_From_Frame_Count(
                time_stamp, clock_rate - 1, vosk::Smpte_Timecode::Flag_Fraction_Form);
            Fill_Field_By_Name_Float(StreamKind::Audio, 0, "Delay", timecode.Get_Seconds() * 1000, 3);
            Fill_TimeCode_Companions("TimeCode", timecode, Timecode_Frame_Rate(frame_rate_code),
                                     (frame_rate_code == 4 || frame_rate_code == 6) ? 1 : 0, 1, clock_rate);
        }
        if (frames_total != 0) Fill_Field_By_Name_UInt32(StreamKind::Audio, 0, "FrameCount", frames_total);
        // The codec delay is added when it is at least one frame long. For 480000 samples and
        // frames of 512, a delay of 1024 gives 481024, while a delay of 256 leaves 480000.
        if (max_rate != 0 && samples_per_frame != 0 && samples_total != 0)
            Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "SamplingCount",
                                      samples_total + (codec_delay >= samples_per_frame ? codec_delay : 0));
        // Both rates are in kbps and the sum is 64 bits wide, so the multiplication can't
        // overflow: 1509 and 2000 give 3509000 bits per second.
        const std::uint64_t sum = std::uint64_t{core_rate} + ext_avg;
        if (sum != 0) {
            Fill_Field_By_Name_UInt64(StreamKind::General, 0, "OverallBitRate", sum * 1000);
            Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "BitRate_Nominal", sum * 1000);
        }
        // The peak read covers the extension substream alone, so the core rate is added to it.
        if (ext_peak != 0) {
            const std::uint64_t peak = (std::uint64_t{ext_peak} + core_rate) * 1000;
            Fill_Field_By_Name_UInt64(StreamKind::General, 0, "OverallBitRate_Maximum", peak);
            Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "BitRate_Maximum", peak);
        }
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", size);
        return;
    }
}

// Returns true where an ordinary frame may begin. At the end of the audio it returns false, either
// to wait for more data or after it has consumed the footer.
bool File_Dts_Common::Test_Element_Header() {
    const std::uint64_t position = Source_Offset + Buffer_Cursor;
    if (Stream_Data_End == No_Value || position != Stream_Data_End || Source_Size == No_Value) return true;
    // The footer is read in one pass, so it must be held up to the end of the file first.
    if (Source_Offset + Buffer_Length < Source_Size) return false;

    Push_Element_Named("File Footer");
    const std::uint64_t footer_size = Buffer_Length - Buffer_Cursor;
    const std::uint64_t saved_size = Element_Data_Size;
    // The element is stretched over the footer for the read calls; both exits below put the old
    // size back.
    Element_Data_Size = footer_size;
    // The subtraction can't wrap, because a payload is accepted only if it fits in what remains.
    while (footer_size - Element_Read_Offset >= Chunk_Header_Size) {
        std::uint64_t name = 0, size = 0;
        Push_Element();
        Push_Element_Named("Header");
        Read_CharCode8(name, "Name");
        Read_UInt64_BE(size, "Size");
        Pop_Element();
        Label_Element_Wide(Chunk_Name(name));
        if (size > footer_size - Element_Read_Offset) {
            if (Trace_Active) Trace_ElementInfo_Add_Text("Invalid footer size", "Error");
            // Two levels are open here, the chunk and "File Footer". Moving the cursor to the end
            // of the buffer gives up the rest of the footer.
            Pop_Element();
            Pop_Element();
            Element_Data_Size = saved_size;
            Element_Read_Offset = 0;
            Buffer_Cursor = Buffer_Length;
            return false;
        }
        const std::uint64_t payload_end = Element_Read_Offset + size;
        Read_Footer_Chunk(name, size);
        if (Element_Read_Offset < payload_end) {
            const std::uint64_t rest = payload_end - Element_Read_Offset;
            Skip_Bytes(rest, rest < 4 ? "Dword_Align" : "(Unknown)");
        }
        Element_Read_Offset = payload_end;
        Pop_Element();
    }
    Pop_Element();
    // Clears the mark on the enclosing level, so that a damaged footer chunk is not held against
    // what was read before it.
    Element_Stack[Element_Depth].Untrusted = false;
    Element_Data_Size = saved_size;
    Element_Read_Offset = 0;
    Buffer_Cursor = Buffer_Length;
    return false;
}

// Reads the fields of the chunks it knows and leaves the rest to the caller, which moves to the
// end of the payload whatever was consumed here.
void File_Dts_Common::Read_Footer_Chunk(std::uint64_t name, std::uint64_t size) {
    switch (name) {
    case Chunk_Buildver: {
        const std::uint64_t text = Count_Bytes_Before_Nul(size);
        Skip_Text_UTF8(text, "Description");
        // Without a NUL in the payload the text fills it whole, and there is no terminator to
        // skip.
        if (text < size) Skip_UInt8("Zero");
        break;
    }
    case Chunk_Fileinfo: {
        // An empty payload has no length byte, and size - 1 below would wrap.
        if (size == 0) break;
        std::uint8_t text = 0;
        Read_UInt8(text, "FILEINFO_Text_Byte_Size");
        // The length counts the terminator: 10 means nine characters and a zero byte.
        if (text != 0 && text < size - 1) {
            Skip_Text_UTF8(text - 1u, "Description");
            Skip_UInt8("Zero");
        }
        break;
    }
    case Chunk_Timecode: {
        std::uint8_t rate = 0;
        Skip_UInt32_BE("Timecode Clock");
        Read_UInt8(rate, "Timecode Frame Rate");
        if (Trace_Active && rate >= 1 && rate <= 5) Trace_FieldInfo_Add_Float32(Timecode_Frame_Rate(rate), " fps");
        Skip_UInt64_BE("Start samples since midnight");
        Skip_UInt32_BE("Start Residual");
        Skip_UInt64_BE("Reference samples since midnight");
        Skip_UInt32_BE("Reference Residual");
        break;
    }
    default:
        break;
    }
}

} // namespace orbicle
