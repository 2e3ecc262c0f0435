// Test harness of the DV error analysis: a builder of DIF frames in memory (IEC 61834-2 block order), a host that
// records what the analysis sends and fills, and a feeder that hands a stream over in buffers of a chosen size,
// keeping unconsumed bytes as the parser framework does.
#pragma once

#include "parsers/shared/DvDif_Events.h"
#include "parsers/dv/File_DvDif_Analysis.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace dv_test {

// Tests describe a frame with options, have it built into bytes, patch single blocks through the
// offset functions and string frames together into a stream. The stream goes to the analysis in
// buffers, and the analysis calls back into the recording host, which copies each event while its
// pointers can still be read. Tests then look at the recorded events and summary fields. Finishing
// comes after the last buffer, because it runs the summary.
inline constexpr std::size_t Block = 80;

// The defaults give a one-channel 625/50 frame with audio packs but no time code, date or time.
// Numbers are plain values here; the builder turns them into BCD.
struct Frame_Options {
    bool Pal = true; // 625/50 (12 DIF sequences per channel), else 525/60 (10)
    bool Two_Channels = false;
    std::uint8_t Stype = 0;
    std::uint8_t Apt = 0;
    std::uint8_t Disp = 0;
    std::uint8_t Arb = 0; // arbitrary bits of every video block

    bool Has_Timecode = false;
    std::uint8_t Tc_Hours = 0, Tc_Minutes = 0, Tc_Seconds = 0, Tc_Frames = 0;
    bool Tc_Drop = false;

    bool Has_Date = false; // subcode and VAUX recording date
    std::uint8_t Year = 0, Month = 0, Day = 0;
    bool Has_Time = false; // subcode and VAUX recording time
    std::uint8_t Hours = 0, Minutes = 0, Seconds = 0, Frames = 0;

    bool Has_Audio_Source = true;
    std::uint8_t Audio_Qu = 0;  // 0 16 bits, 1 12 bits
    std::uint8_t Audio_Smp = 0; // 0 48 kHz
    bool Has_Audio_Control = true;
    bool Rec_Start = true; // 1: not a recording start
    bool Rec_End = true;
};

// Puts the tens in the high nibble and the units in the low one: 34 gives 3 << 4 | 4 = 0x34. The
// value must be below 100, since a tens digit above 9 is no longer BCD.
inline std::uint8_t To_Bcd(unsigned value) {
    return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
}

class Frame_Builder {
public:
    explicit Frame_Builder(const Frame_Options& options) : Options(options) {}

    unsigned Sequences() const { return Options.Pal ? 12 : 10; }
    std::size_t Channel_Count() const { return Options.Two_Channels ? 2 : 1; }
    // One 625/50 channel takes 12 * 150 * 80 = 144000 bytes, one 525/60 channel 120000; a second
    // channel doubles this.
    std::size_t Size() const { return Sequences() * 150 * Block * Channel_Count(); }

    // Offsets of blocks in the frame: header 0, subcode 1-2, VAUX 3-5, then 9 x (audio + 15 video).
    std::size_t Sequence_Offset(unsigned channel, unsigned sequence) const {
        // The channels lie one after the other, not interleaved: with 12 sequences, channel 1,
        // sequence 2 starts at (12 + 2) * 12000 = 168000.
        return (channel * Sequences() + sequence) * 150 * Block;
    }
    // dbn runs from 0 to 8. Each audio block is followed by 15 video blocks, hence the step of 16:
    // dbn 2 is block 6 + 32 = 38 of its sequence.
    std::size_t Audio_Offset(unsigned channel, unsigned sequence, unsigned dbn) const {
        return Sequence_Offset(channel, sequence) + (6 + 16 * dbn) * Block;
    }
    // dbn runs from 0 to 134. The division finds the group and the + 1 skips that group's audio
    // block: dbn 17 is block 6 + 16 + 1 + 2 = 25, byte 2000 of its sequence.
    std::size_t Video_Offset(unsigned channel, unsigned sequence, unsigned dbn) const {
        return Sequence_Offset(channel, sequence) + (6 + 16 * (dbn / 15) + 1 + dbn % 15) * Block;
    }

    std::vector<std::uint8_t> Build() const {
        // Bytes that no later step writes stay 0xFF, so a pack whose option is off keeps 0xFF as
        // its type as well as its data.
        std::vector<std::uint8_t> frame(Size(), 0xFF);
        for (unsigned channel = 0; channel < Channel_Count(); ++channel)
            for (unsigned sequence = 0; sequence < Sequences(); ++sequence)
                Build_Sequence(frame.data() + Sequence_Offset(channel, sequence), channel, sequence);
        return frame;
    }

    // Read anew by each Build, so a test can change the options between two builds. A change of
    // Pal or Two_Channels also moves the offsets returned above.
    Frame_Options Options;

private:
    // Writes the three ID bytes. arb must fit in 4 bits, or it would spill into the section type
    // above it. Section type 4 with arb 0 gives 0x90; sequence 11 of channel 1 gives 0xB0 | 0x08 |
    // 0x07 = 0xBF.
    static void Set_Id(std::uint8_t* block, unsigned sct, unsigned arb, unsigned channel, unsigned sequence,
                       unsigned dbn) {
        block[0] = static_cast<std::uint8_t>(sct << 5 | 0x10 | arb);
        block[1] = static_cast<std::uint8_t>(sequence << 4 | channel << 3 | 0x04 | 0x03);
        block[2] = static_cast<std::uint8_t>(dbn);
    }

    void Timecode_Pack(std::uint8_t* pack) const {
        pack[0] = 0x13;
        // The drop flag shares the byte with the frame number, whose tens need only the two bits
        // below it: frame 29 with drop is 0x40 | 0x29 = 0x69.
        pack[1] = static_cast<std::uint8_t>((Options.Tc_Drop ? 0x40 : 0) | To_Bcd(Options.Tc_Frames));
        pack[2] = To_Bcd(Options.Tc_Seconds);
        pack[3] = To_Bcd(Options.Tc_Minutes);
        pack[4] = To_Bcd(Options.Tc_Hours);
    }
    // The type is a parameter because subcode and VAUX both use this layout. The unused high bits
    // are set to ones: day 20 becomes 0xE0 and month 12 becomes 0xF2. The year holds two digits
    // only, so 2003 is given as 3.
    void Date_Pack(std::uint8_t* pack, std::uint8_t type) const {
        pack[0] = type;
        pack[1] = 0xFF; // time zone
        pack[2] = static_cast<std::uint8_t>(0xC0 | To_Bcd(Options.Day));
        pack[3] = static_cast<std::uint8_t>(0xE0 | To_Bcd(Options.Month));
        pack[4] = To_Bcd(Options.Year);
    }
    void Time_Pack(std::uint8_t* pack, std::uint8_t type) const {
        pack[0] = type;
        // 45 stands for the all-ones frame field (no value).
        pack[1] = Options.Frames == 45 ? 0xFF : static_cast<std::uint8_t>(0xC0 | To_Bcd(Options.Frames));
        // Seconds and minutes need seven bits, hours only six, so the filler bits differ: 56
        // seconds give 0xD6 and 12 hours give 0xD2.
        pack[2] = static_cast<std::uint8_t>(0x80 | To_Bcd(Options.Seconds));
        pack[3] = static_cast<std::uint8_t>(0x80 | To_Bcd(Options.Minutes));
        pack[4] = static_cast<std::uint8_t>(0xC0 | To_Bcd(Options.Hours));
    }

    // Fills the 150 blocks of one sequence in place; seq must point to 12000 writable bytes
    // already set to 0xFF, since several pack bytes are left as they are.
    void Build_Sequence(std::uint8_t* seq, unsigned channel, unsigned sequence) const {
        // Header.
        std::uint8_t* block = seq;
        Set_Id(block, 0, 0xF, channel, sequence, 0);
        // Bit 7 tells the system: 0xBF for 625/50, 0x3F for 525/60.
        block[3] = static_cast<std::uint8_t>((Options.Pal ? 0x80 : 0) | 0x3F);
        block[4] = static_cast<std::uint8_t>(0xF8 | Options.Apt);
        // Subcode: six SSYBs (ID0, ID1, reserved, pack); absolute track numbers all ones (none).
        for (unsigned s = 0; s < 2; ++s) {
            block = seq + (1 + s) * Block;
            Set_Id(block, 1, 0xF, channel, sequence, s);
            for (unsigned k = 0; k < 6; ++k) {
                // Each SSYB takes 8 bytes after the 3 ID bytes, so the sixth ends at byte 51 and
                // the rest of the block stays 0xFF.
                std::uint8_t* ssyb = block + 3 + 8 * k;
                ssyb[0] = 0x8F; // FR 1, AP3 0, ABST high nibble all ones
                ssyb[1] = static_cast<std::uint8_t>(0xF0 | k);
                ssyb[2] = 0xFF;
                std::uint8_t* pack = ssyb + 3;
                // Each pack goes into two SSYBs of both subcode blocks, so every sequence carries
                // it four times. A test that wants a wrong or absent value must change all the
                // copies, in all sequences.
                if ((k == 0 || k == 3) && Options.Has_Timecode) Timecode_Pack(pack);
                if ((k == 1 || k == 4) && Options.Has_Date) Date_Pack(pack, 0x62);
                if ((k == 2 || k == 5) && Options.Has_Time) Time_Pack(pack, 0x63);
            }
        }
        // VAUX.
        for (unsigned v = 0; v < 3; ++v) {
            block = seq + (3 + v) * Block;
            Set_Id(block, 2, 0xF, channel, sequence, v);
            // Only the first VAUX block holds packs, at bytes 3, 8, 13 and 18; the other two have
            // an ID and 0xFF.
            if (v != 0) continue;
            std::uint8_t* pack = block + 3;
            pack[0] = 0x60;
            pack[3] = static_cast<std::uint8_t>((Options.Pal ? 0x20 : 0) | Options.Stype);
            pack += 5;
            pack[0] = 0x61;
            pack[2] = static_cast<std::uint8_t>(0xF8 | Options.Disp);
            pack += 5;
            if (Options.Has_Date) Date_Pack(pack, 0x62);
            pack += 5;
            if (Options.Has_Time) Time_Pack(pack, 0x63);
        }
        // Audio and video.
        for (unsigned a = 0; a < 9; ++a) {
            block = seq + (6 + 16 * a) * Block;
            Set_Id(block, 3, 0xF, channel, sequence, a);
            std::uint8_t* pack = block + 3;
            // The source pack sits in the first audio block of each sequence and the control pack
            // in the second. The other seven keep 0xFF in their pack bytes.
            if (a == 0 && Options.Has_Audio_Source) {
                pack[0] = 0x50;
                pack[1] = 0xD0;
                pack[2] = 0x00; // audio mode 0
                pack[3] = static_cast<std::uint8_t>((Options.Pal ? 0x20 : 0) | 0x00);
                pack[4] = static_cast<std::uint8_t>(0xC0 | Options.Audio_Smp << 3 | Options.Audio_Qu);
            }
            if (a == 1 && Options.Has_Audio_Control) {
                pack[0] = 0x51;
                pack[1] = 0xFF;
                // Both flags are active when clear: with both options true the byte is 0xFF, and
                // Rec_Start false gives 0x7F.
                pack[2] =
                    static_cast<std::uint8_t>((Options.Rec_Start ? 0x80 : 0) | (Options.Rec_End ? 0x40 : 0) | 0x3F);
                pack[3] = 0xA0;
                pack[4] = 0xFF;
            }
            // Starts at 8, after the 3 ID bytes and the 5 pack bytes. A step of 7 modulo 256 does
            // not come back to the same value within 72 bytes.
            for (unsigned i = 8; i < Block; ++i) // samples that repeat no pattern
                block[i] = static_cast<std::uint8_t>(i * 7 + a * 13 + sequence);
            for (unsigned v = 0; v < 15; ++v) {
                block = seq + (6 + 16 * a + 1 + v) * Block;
                // The block number runs on across the groups: a = 1, v = 2 gives 17, the same dbn
                // that Video_Offset takes.
                Set_Id(block, 4, Options.Arb, channel, sequence, a * 15 + v);
                block[3] = 0x0F; // STA 0, QNO 15
                std::memset(block + 4, 0x55, Block - 4);
            }
        }
    }
};

// Sets the STA of a video block.
inline void Set_Sta(std::vector<std::uint8_t>& frame, std::size_t offset, unsigned sta) {
    // Keeps the low nibble (QNO) and replaces the high one: STA 0xA on a freshly built block turns
    // 0x0F into 0xAF. The offset is that of the block, as Video_Offset returns it, and sta must be
    // at most 15.
    frame[offset + 3] = static_cast<std::uint8_t>(sta << 4 | (frame[offset + 3] & 0x0F));
}

// Fills the 72 sample bytes of an audio block with a repeated pattern.
inline void Set_Samples(std::vector<std::uint8_t>& frame, std::size_t offset,
                        const std::vector<std::uint8_t>& pattern) {
    // The ID and pack bytes before byte 8 stay untouched. The pattern must not be empty, as its
    // size is the divisor; 72 need not be a multiple of it, the last repetition is then cut short.
    for (std::size_t b = 8, i = 0; b < Block; ++b, ++i)
        frame[offset + b] = pattern[i % pattern.size()];
}

// One record as the host received it, with copies of what its pointers designated.
struct Received_Record {
    std::uint32_t Code = 0;
    std::uint64_t Size = 0;
    bool With_Source_Name = false;
    // The raw record. Pointers inside it are copied as plain values and may no longer lead to live
    // data, so tests read the texts and tables from the members below.
    std::vector<std::uint8_t> Bytes;
    std::string Error_Text;
    // Tells a null text pointer from an empty text, which both leave Error_Text empty.
    bool Has_Error_Text = false;
    std::vector<std::uint8_t> Block_Status;
    std::vector<std::uint64_t> Sta_Table;
    std::vector<std::uint64_t> Audio_Table;
    std::vector<std::uint8_t> Extra_Data;
    bool Has_Extra_Data = false;

    // The caller picks the type that matches Code; Bytes must hold at least sizeof(Record) bytes.
    // Copying avoids reading the record through a byte buffer that may not be aligned for it.
    template <typename Record> Record As() const {
        Record record;
        std::memcpy(&record, Bytes.data(), sizeof record);
        return record;
    }
};

// The flags are what the analysis gets as answers to its queries, so a test sets them before
// feeding. The counters and containers collect what the analysis does in return.
class Test_Host : public orbicle::DvDif_Analysis_Host {
public:
    bool Option = true;
    bool Accepted = true;
    bool Finished = false;
    bool Callback = true;
    bool Stopped = false;
    float Verbosity_Value = 0.5f;
    int Synchronize_Calls = 0;
    int Waiting_Marks = 0;
    int Accept_Calls = 0;
    bool Video_Stream = false;
    std::vector<Received_Record> Records;
    std::map<std::string, vosk::WideString> Fields;
    std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> Captions;
    std::int64_t Pts = -1;
    std::int64_t Duration = -1;

    bool Analysis_Option() const override { return Option; }
    bool Is_Accepted() const override { return Accepted; }
    bool Is_Finished() const override { return Finished; }
    bool Is_Stopped() const override { return Stopped; }
    void Accept() override {
        Accepted = true;
        ++Accept_Calls;
    }
    bool Synchronize(std::uint64_t&) override {
        ++Synchronize_Calls;
        return true;
    }
    void Mark_Element_Waiting() override { ++Waiting_Marks; }
    void Set_Progress(float) override {}
    // Kept for Init_Event_Record, which stamps the latest times on each record it prepares. Until
    // the first call both are -1, all ones in the unsigned header fields.
    void Set_Frame_Times(std::int64_t pts, std::int64_t duration) override {
        Pts = pts;
        Duration = duration;
    }
    void Emit_Caption_Demux(std::uint8_t dseq, const std::uint8_t* bytes, std::uint64_t size) override {
        Captions.emplace_back(dseq, std::vector<std::uint8_t>(bytes, bytes + size));
    }
    bool Has_Event_Callback() const override { return Callback; }
    void Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) override {
        std::memset(record, 0, size);
        auto* header = static_cast<orbicle::Event_Record_Header*>(record);
        // The order matters: the whole record is zeroed, then the header alone is set to ones,
        // then the known fields are written. Header fields not named below thus stay all ones,
        // while the payload starts at zero.
        std::memset(header, 0xFF, sizeof *header);
        header->Code = code;
        header->Record_Size = size;
        header->Stream_Id_Depth = 1;
        header->PTS = static_cast<std::uint64_t>(Pts);
        header->Duration = static_cast<std::uint64_t>(Duration);
    }
    void Send_Event(void* record, std::uint64_t size, bool with_source_name) override {
        Received_Record copy;
        const auto* bytes = static_cast<const std::uint8_t*>(record);
        // The first four bytes hold the code, which decides how the rest of the record may be
        // read.
        std::memcpy(&copy.Code, bytes, 4);
        copy.Size = size;
        copy.With_Source_Name = with_source_name;
        copy.Bytes.assign(bytes, bytes + size);
        if (copy.Code == orbicle::Event_Code_DvDif_Frame_Counts) {
            const auto& counts = *static_cast<const orbicle::DvDif_Frame_Counts_Event*>(record);
            Copy_Text(copy, counts.Error_Text);
            if (counts.Block_Status)
                copy.Block_Status.assign(counts.Block_Status, counts.Block_Status + counts.Blocks_Per_Frame);
            if (counts.Sta_Table) copy.Sta_Table.assign(counts.Sta_Table, counts.Sta_Table + counts.Sta_Table_Size);
            if (counts.Audio_Table)
                copy.Audio_Table.assign(counts.Audio_Table, counts.Audio_Table + counts.Audio_Table_Size);
            if (counts.Extra_Data) {
                std::uint64_t length;
                // The extra data begins with its own length in 8 bytes: a length of 5 means the
                // content is bytes 8 to 12. The flag set below keeps a length of zero apart from
                // no extra data.
                std::memcpy(&length, counts.Extra_Data, 8);
                copy.Extra_Data.assign(counts.Extra_Data + 8, counts.Extra_Data + 8 + length);
                copy.Has_Extra_Data = true;
            }
        } else if (copy.Code == orbicle::Event_Code_DvDif_Frame) {
            Copy_Text(copy, static_cast<const orbicle::DvDif_Frame_Event*>(record)->Error_Text);
        }
        Records.push_back(std::move(copy));
    }
    float Verbosity() const override { return Verbosity_Value; }
    void Ensure_Video_Stream() override { Video_Stream = true; }
    void Fill_Summary_Field(const char* name, const vosk::WideString& value) override { Fields[name] = value; }

    // The pointers lead into Records, so they are valid only until another event is recorded; call
    // this again after more feeding.
    std::vector<const Received_Record*> Of(std::uint32_t code) const {
        std::vector<const Received_Record*> found;
        for (const auto& record : Records)
            if (record.Code == code) found.push_back(&record);
        return found;
    }
    std::vector<orbicle::DvDif_Frame_Event> Frames() const {
        std::vector<orbicle::DvDif_Frame_Event> frames;
        for (const auto* record : Of(orbicle::Event_Code_DvDif_Frame))
            frames.push_back(record->As<orbicle::DvDif_Frame_Event>());
        return frames;
    }
    std::vector<const Received_Record*> Counts() const { return Of(orbicle::Event_Code_DvDif_Frame_Counts); }
    // The marker lets a test tell a field that was never filled from one filled with an empty
    // value.
    std::string Field(const char* name) const {
        auto found = Fields.find(name);
        return found == Fields.end() ? std::string("<missing>") : found->second.Encode_Utf8();
    }

private:
    static void Copy_Text(Received_Record& copy, const char* text) {
        copy.Has_Error_Text = text != nullptr;
        if (text) copy.Error_Text = text;
    }
};

// The parser with its analysis, as the DV parser holds them.
struct Analysis_Under_Test {
    Test_Host Host;
    orbicle::DvDif_Header_State Dif;
    // Members are built in the order of their declaration, so Host and Dif must stay above the
    // analysis that is constructed from them.
    orbicle::DvDif_Analysis Analysis{Host, Dif};
    // Held bytes and the source position of their first byte, as the framework keeps them between buffers.
    std::vector<std::uint8_t> Held;
    std::uint64_t Held_Offset = 0;
    // All ones until Feed_Stream sets the real size; a test that calls Feed directly keeps this
    // value unless it sets its own.
    std::uint64_t Total_Size = ~std::uint64_t(0);

    Analysis_Under_Test() { Analysis.Start_Input(true, false); }

    // New bytes go behind those left from earlier calls, and the analysis reports in Offset how
    // many it has consumed. If it consumes none of a first 80 bytes, the next 80 make it see 160
    // from the same position.
    void Feed(const std::uint8_t* data, std::size_t size) {
        Held.insert(Held.end(), data, data + size);
        orbicle::DvDif_Scan_Buffer buffer;
        buffer.Data = Held.data();
        buffer.Size = Held.size();
        // Both positions are equal because the test stream starts at source position 0.
        buffer.File_Offset = Held_Offset;
        buffer.Stream_Bytes_Before = Held_Offset;
        buffer.File_Size = Total_Size;
        Analysis.Parse_Whole_Buffer(buffer);
        // Only after parsing, since buffer.Data points into Held and erasing moves the bytes.
        Held.erase(Held.begin(), Held.begin() + static_cast<std::ptrdiff_t>(buffer.Offset));
        Held_Offset += buffer.Offset;
    }
    // Feeds a whole stream in buffers of chunk bytes.
    void Feed_Stream(const std::vector<std::uint8_t>& stream, std::size_t chunk = 65536) {
        // Set before the first buffer, as each one carries the size. The chunk must be above zero
        // for the loop to advance; the last buffer may be shorter: 200 bytes in chunks of 80 go as
        // 80, 80 and 40.
        Total_Size = stream.size();
        for (std::size_t at = 0; at < stream.size(); at += chunk)
            Feed(stream.data() + at, std::min(chunk, stream.size() - at));
    }
    // End of the stream: the finishing sets the finished bit, then the summary runs.
    void Finish() {
        // Bytes still in Held are not offered again from here on.
        Host.Finished = true;
        Analysis.Summarize_Errors();
    }
};

// The two must be different vectors: inserting a vector's own range into itself is not allowed.
// Repeat is the way to double a frame.
inline void Append(std::vector<std::uint8_t>& stream, const std::vector<std::uint8_t>& frame) {
    stream.insert(stream.end(), frame.begin(), frame.end());
}

inline std::vector<std::uint8_t> Repeat(const std::vector<std::uint8_t>& frame, std::size_t count) {
    std::vector<std::uint8_t> stream;
    stream.reserve(frame.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        Append(stream, frame);
    return stream;
}

// The text of error column n (1-based) of a frame event's error text (tab-separated; empty when the record had
// no error text).
inline std::string Error_Column(const std::string& text, unsigned n) {
    if (text.empty()) return {};
    std::size_t start = 0;
    for (unsigned i = 1; i < n; ++i) {
        start = text.find('\t', start);
        if (start == std::string::npos) return "<none>";
        ++start;
    }
    const std::size_t end = text.find('\t', start);
    // The last column has no tab after it, so it runs to the end of the text.
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace dv_test
