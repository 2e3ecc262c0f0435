// SMPTE ST 302 packets: header check, sample rebuilding, and the burst and PCM candidates fed with the samples.
#include "parsers/audio/aes3/File_SmpteSt0302.h"

#include "config/Analysis_Config.h"
#include "parsers/audio/File_Pcm.h"
#include "parsers/audio/smpte337/File_SmpteSt0337.h"

#include <array>
#include <bit>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// Turns each packet into plain little-endian samples and offers them to two candidate parsers, one
// for bursts and one for PCM. Parse_Whole_Buffer checks the header against the buffer size,
// unpacks into Samples and feeds the candidates until one accepts; that one is kept and the other
// dropped. Channel_Code and Bits_Code from the packet header drive the unpacking, the candidates'
// setup and the bit rates. Populate_Streams imports the winner's streams and adds the ST 302
// fields, and Conclude_Streams settles streams that ended undecided.
constexpr std::uint32_t Aes3_Sampling_Rate = 48000; // ST 302 carries 48 kHz audio only

// Built at compile time; entry 0x01 is 0x80 and entry 0x04 is 0x20.
constexpr std::array<std::uint8_t, 256> Make_Bit_Reversal() {
    std::array<std::uint8_t, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (value & (1u << bit)) reversed |= 0x80u >> bit;
        table[value] = static_cast<std::uint8_t>(reversed);
    }
    return table;
}
constexpr std::array<std::uint8_t, 256> Aes3_Bit_Reversal = Make_Bit_Reversal();

// The bits of each of the eight bytes of a word in reverse order.
constexpr std::uint64_t Reverse_Bits_Of_Each_Byte(std::uint64_t word) {
    // Swaps neighbouring bits, then pairs, then nibbles: 0x01 becomes 0x02, 0x08 and finally 0x80.
    // The masks keep bits from crossing into the next byte.
    word = (word >> 1 & 0x5555555555555555u) | (word & 0x5555555555555555u) << 1;
    word = (word >> 2 & 0x3333333333333333u) | (word & 0x3333333333333333u) << 2;
    return (word >> 4 & 0x0F0F0F0F0F0F0F0Fu) | (word & 0x0F0F0F0F0F0F0F0Fu) << 4;
}
static_assert(Reverse_Bits_Of_Each_Byte(0x0102040810204080u) == 0x8040201008040201u);

// Eight bytes as a little-endian number.
inline std::uint64_t Load_Le64(const std::uint8_t* in) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // memcpy, because the groups are 5 to 7 bytes long and the address is often unaligned.
        std::memcpy(&word, in, 8);
    } else {
        for (unsigned k = 8; k-- > 0;)
            word = word << 8 | in[k];
    }
    return word;
}

// Each group of 5, 6 or 7 bytes holds two samples and becomes 4, 5 or 6 bytes, low byte first. For
// 16 bits, 80 00 04 00 00 reverses to 01 00 20 00 00, which holds samples 1 and 2 and is written
// as 01 00 02 00. 20-bit samples are packed without padding.
template <unsigned Group> void Unpack_Aes3_Groups_Of(const std::uint8_t* in, std::uint64_t groups, std::uint8_t* out) {
    constexpr unsigned Bits = (Group - 1) * 4; // sample bits: 16, 20 or 24
    constexpr std::uint64_t Mask = (std::uint64_t{1} << Bits) - 1;
    constexpr unsigned Out_Bytes = Bits / 4;
    // The group as one number, its first byte lowest: the first sample, 4 auxiliary bits, the second sample (and
    // its 4 auxiliary bits, dropped).
    const auto write_pair = [](std::uint64_t value, std::uint8_t* to) {
        // Masking the second sample also removes the bytes of the next group that an eight-byte
        // load brings along.
        const std::uint64_t pair = (value & Mask) | ((value >> (Bits + 4)) & Mask) << Bits;
        for (unsigned k = 0; k < Out_Bytes; ++k)
            to[k] = static_cast<std::uint8_t>(pair >> (8 * k));
    };
    std::uint64_t g = 0;
    // Eight bytes are loaded at once while they stay inside the input: all groups but the last.
    for (; g + 1 < groups; ++g, in += Group, out += Out_Bytes)
        write_pair(Reverse_Bits_Of_Each_Byte(Load_Le64(in)), out);
    // The last group goes byte by byte, as an eight-byte load could read past the input. With no
    // groups neither loop runs.
    for (; g < groups; ++g, in += Group, out += Out_Bytes) {
        std::uint64_t value = 0;
        for (unsigned k = 0; k < Group; ++k)
            value |= static_cast<std::uint64_t>(Aes3_Bit_Reversal[in[k]]) << (8 * k);
        write_pair(value, out);
    }
}

} // namespace

// The output must hold group - 1 bytes for each whole group of the input. Bytes after the last
// whole group are ignored, and any other code writes nothing.
void Unpack_Aes3_Groups(const std::uint8_t* in, std::uint64_t size, std::uint8_t bits_code, std::uint8_t* out) {
    switch (bits_code) {
    case 0:
        Unpack_Aes3_Groups_Of<5>(in, size / 5, out);
        break;
    case 1:
        Unpack_Aes3_Groups_Of<6>(in, size / 6, out);
        break;
    case 2:
        Unpack_Aes3_Groups_Of<7>(in, size / 7, out);
        break;
    default:
        break;
    }
}

File_SmpteSt0302::File_SmpteSt0302() {
    Parser_Label = "SMPTE ST 302";
    Stream_Id_Formats[0] = 0xA5;
    Stream_Id_Widths[0] = 0;
    Uses_Container_Timing = true;
    Demux_Level_Mask = 1;
    // One PES payload per buffer: a packet of a wrong size is skipped whole.
    Blocks_Are_Whole = true;
}

File_SmpteSt0302::~File_SmpteSt0302() = default;

void File_SmpteSt0302::Handle_Discontinuity() {
    for (const std::unique_ptr<File__Analyze>& candidate : Candidates)
        candidate->Resync_After_Jump();
}

void File_SmpteSt0302::Parse_Whole_Buffer() {
    const std::uint64_t size = Buffer_Length > Buffer_Cursor ? Buffer_Length - Buffer_Cursor : 0;
    if (size < 4) {
        if (size != 0) Mark_Element_Waiting();
        return;
    }
    Read_UInt16_BE(Audio_Packet_Size, "audio_packet_size");
    Begin_BitReading();
    Read_Bits_UInt8(2, Channel_Code, "number_channels");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(2 * Channel_Code + 2) + " channels");
    Skip_Bits_UInt8(8, "channel_identification");
    Read_Bits_UInt8(2, Bits_Code, "bits_per_sample");
    if (Trace_Active) Trace_FieldInfo_Add_String(std::to_string(16 + 4 * Bits_Code) + " bits");
    Skip_Bits_UInt8(4, "alignment_bits");
    End_BitReading();

    if (size - 4 < Audio_Packet_Size) {
        // The header is rewound so that it is read again once more data has arrived.
        Element_Read_Offset = 0;
        Mark_Element_Waiting();
        return;
    }
    // Bytes for one pair of samples: 5, 6 or 7 for 16, 20 or 24 bits.
    const std::uint64_t group = Bits_Code + 5u;
    // One sample of every channel: four channels at 24 bits take 7 x 2 = 14 bytes.
    const std::uint64_t unit = group * (Channel_Code + 1u);
    // Bits code 3 has no unpacking. The multiple of the unit ensures whole groups, so the
    // divisions below are exact.
    if (size - 4 > Audio_Packet_Size || Bits_Code == 3 || Audio_Packet_Size % unit != 0) {
        Mark_Data_Untrusted("Wrong size");
        Skip_Bytes(size - 4, "Problem?");
        Element_Read_Offset = size;
        return;
    }
    if (!Is_Accepted()) Accept_Parser("SMPTE ST 302");

    // The PCM block: 4, 5 or 6 bytes for each group of 5, 6 or 7.
    const std::uint64_t out_size = Audio_Packet_Size / group * (group - 1);
    // Sized even when the unpacking is skipped, because the candidate still counts bytes; the
    // contents are then not meaningful.
    Samples.resize(static_cast<std::size_t>(out_size));
    if (Samples_Are_Read())
        Unpack_Aes3_Groups(Buffer_Data + Buffer_Cursor + 4, Audio_Packet_Size, Bits_Code, Samples.data());

    Timing_Current.PTS = Timing_Current.DTS;
    Element_Read_Offset = 4;
    Demux_Frame_Flag = 1;
    // In nanoseconds: 9600 bytes of 16-bit stereo are 1920 samples, or 40000000 ns. The product
    // needs 64 bits.
    Timing_Current.Duration = std::uint64_t{Audio_Packet_Size} * 1000000000u / (unit * Aes3_Sampling_Rate);
    Emit_Demux_Event(Samples.data(), Samples.size(), 0);

    // Unpacked bytes per packet byte, for instance 4/5 for 16 bits.
    const double ratio = static_cast<double>(group - 1) / static_cast<double>(group);
    for (std::size_t k = 0; k < Candidates.size(); ++k) {
        File__Analyze* candidate = Candidates[k].get();
        candidate->Timing_Pending = Timing_Current;
        Feed_Sub_Parser(candidate, Samples.data(), Samples.size(), true, ratio);
        if (Candidates.size() > 1 && candidate->Is_Accepted()) {
            // The first candidate that accepts describes the stream; the others go at once.
            std::unique_ptr<File__Analyze> winner = std::move(Candidates[k]);
            // The winner has been moved out first, otherwise clear() would destroy it. The loop
            // must then stop, since the list it was walking has been replaced.
            Candidates.clear();
            Candidates.push_back(std::move(winner));
            break;
        }
    }
    Element_Read_Offset = size;
    Trace_Frame_Times(static_cast<std::int64_t>(Audio_Packet_Size / unit), Frame_Time_PTS | Frame_Time_DTS);

    // Finishing waits for a sole candidate that is itself done; while two remain the stream is
    // undecided.
    if (!Is_Filled() && Candidates.size() == 1 && Candidates.front()->Is_Finished()) Request_Finish("SMPTE ST 302");
}

// Tells whether the sample values matter for this packet, so that the unpacking can be skipped
// when they do not. Demux, trace or an open choice between candidates needs them.
bool File_SmpteSt0302::Samples_Are_Read() const {
    if ((Demux_Level_Mask & Demux_Option) != 0 || Trace_Active || Candidates.size() != 1) return true;
    // A PCM candidate that only counts the samples (no demux, no trace, sound already found) is fed a block of the
    // right size whatever it holds.
    const auto* pcm = dynamic_cast<const File_Pcm*>(Candidates.front().get());
    // The cast gives null for the burst parser, which needs the real values.
    return !pcm || pcm->Reads_Sample_Values();
}

// Uses Channel_Code and Bits_Code, so a packet header must have been read before. Both candidates
// are told little-endian, the order in which Unpack_Aes3_Groups writes.
void File_SmpteSt0302::Declare_Streams() {
    const auto bits = static_cast<std::uint8_t>(16 + 4 * Bits_Code);
    auto bursts = std::make_unique<File_SmpteSt0337>();
    bursts->Container_Bits = bits;
    bursts->Endianness_Code = 'L';
    bursts->Burst_Aligned = true;
    auto pcm = std::make_unique<File_Pcm>();
    pcm->Codec_Text = vosk::WideString(u"SMPTE ST 302");
    pcm->Bit_Depth = bits;
    pcm->Channel_Count = static_cast<std::uint8_t>(2 * Channel_Code + 2);
    pcm->Sampling_Rate = Aes3_Sampling_Rate;
    pcm->Endianness_Code = 'L';
    if (Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize()) {
        bursts->Demux_Level_Mask = 2;
        pcm->Demux_Unpacketize = true;
        pcm->Demux_Level_Mask = 2;
    }
    // The burst parser comes first because the first candidate to accept wins, both while parsing
    // and at the end.
    Candidates.clear();
    Candidates.push_back(std::move(bursts));
    Candidates.push_back(std::move(pcm));
    for (const std::unique_ptr<File__Analyze>& candidate : Candidates)
        Start_Sub_Parser(candidate.get());
    Stream_Clock_Rate = Aes3_Sampling_Rate;
}

void File_SmpteSt0302::Populate_Streams() {
    if (Candidates.size() == 1 && Candidates.front()->Is_Accepted()) {
        Run_Fill_Of(Candidates.front().get());
        Import_All_Streams(*Candidates.front());
    }
    constexpr StreamKind Audio = StreamKind::Audio;
    const std::uint64_t count = Count_Streams(Audio);
    for (std::uint64_t position = 0; position < count; ++position) {
        const vosk::WideString inner = Query_Field_By_Name(Audio, position, "MuxingMode");
        // The carriage is put in front of the winner's own mode, if any, as in "SMPTE ST 302 /
        // ...".
        vosk::WideString text(u"SMPTE ST 302");
        if (!inner.empty()) {
            text += u" / ";
            text += inner;
        }
        Fill_Field_By_Name(Audio, position, "MuxingMode", text, true);
    }
    if (count == 1) {
        // 384000 is 48000 x 8 bits, and Bits_Code + 4 is the bytes of a sample pair: 16-bit stereo
        // gives 4 x 1 x 384000 = 1536000.
        if (Query_Field_By_Name_Ref(Audio, 0, "BitRate").empty())
            Fill_Field_By_Name_UInt64(Audio, 0, "BitRate", (Bits_Code + 4u) * (Channel_Code + 1u) * 384000u);
        if (Query_Field_By_Name_Ref(Audio, 0, "Format") == u"PCM") {
            Fill_Field_By_Name(Audio, 0, "Codec", u"SMPTE ST 302", true);
            Fill_Field_By_Name(Audio, 0, "Codec/String", u"SMPTE ST 302", true);
            Clear_Field_By_Name(Audio, 0, "Codec/Family");
        }
    }
    // Counts the auxiliary bits too, so 16-bit stereo gives 1920000. Only the first stream carries
    // the rate and the others get 0, so adding them up does not count it twice.
    for (std::uint64_t position = 0; position < count; ++position)
        Fill_Field_By_Name_UInt64(Audio, position, "BitRate_Encoded",
                                  position == 0 ? (Bits_Code + 5u) * (Channel_Code + 1u) * 384000u : 0, 10, true);
}

void File_SmpteSt0302::Conclude_Streams() {
    if (Candidates.size() > 1) {
        // A stream shorter than the candidates need to decide: the end of the data is given to each in turn, and
        // the first that accepts with it describes the stream.
        for (std::size_t k = 0; k < Candidates.size(); ++k) {
            Start_And_Finish_Sub_Parser(Candidates[k].get());
            if (!Candidates[k]->Is_Accepted()) continue;
            std::unique_ptr<File__Analyze> winner = std::move(Candidates[k]);
            Candidates.clear();
            Candidates.push_back(std::move(winner));
            // Only when no Audio stream exists yet; a second run would import the winner's streams
            // again.
            if (Count_Streams(StreamKind::Audio) == 0) Populate_Streams();
            break;
        }
    }
    if (Candidates.size() != 1 || !Candidates.front()->Is_Accepted()) return;
    File__Analyze& winner = *Candidates.front();
    // Finished before the copy below, so that Duration and FrameCount are taken after its end of
    // data. Empty values are not copied and leave existing fields alone.
    Finish_Sub_Parser(&winner);
    constexpr StreamKind Audio = StreamKind::Audio;
    for (std::uint64_t position = 0; position < Count_Streams(Audio); ++position)
        for (const char* name : {"Duration", "FrameCount"}) {
            const vosk::WideString value = winner.Query_Field_By_Name(Audio, position, name);
            if (!value.empty()) Fill_Field_By_Name(Audio, position, name, value, true);
        }
}

} // namespace orbicle
