// Program-stream parser: the refusal of other containers, start-code synchronisation with the quick skip of
// unwanted packets, the PES packet header with its time stamps (ISO/IEC 11172-1 and 13818-1 2.4.3.7), pack and
// system headers (2.5.3) and the handlers of each stream_id.
#include "parsers/container/mpegsys/File_MpegPs.h"

#include "Date_Text.h"
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orbicle {

namespace {

// PTS, DTS and SCR are 33-bit counts of a 90 kHz clock. They start again at 0 after 8589934592 /
// 90000, about 95444 seconds or 26.5 hours, so a long recording can cross this point.
constexpr std::uint64_t Wrap = 0x200000000ULL;           // 2^33
// The limit for telling a wrap from an ordinary step back. A value that lies more than this behind
// its reference is taken to have wrapped; a smaller step back, such as the PTS of reordered
// pictures, is left as it is.
constexpr std::uint64_t Half_Wrap = 0x100000000ULL;      // 2^32
// 324000000 ticks are 3600 seconds at 90 kHz. Store_Timestamp treats values above this point as
// lying just before zero when the stream starts near zero.
constexpr std::uint64_t Near_Wrap = Wrap - 324000000ULL; // one hour below the wrap
constexpr std::uint64_t Held_Ceiling = 0x1000000;        // a length-less element waits for at most 16 MiB

// Stream ids whose packets have no optional PES header.
bool Has_No_Pes_Header(std::uint8_t id) {
    // In packets of these ids the payload follows the length field directly. Quick_Skip_Unwanted
    // and Read_Pes_Packet_Header both ask here, so they agree on whether flags and time stamps can
    // be looked for. Without the test, payload bytes would be read as header flags.
    return id == 0xBB || id == 0xBC || id == 0xBE || id == 0xBF || id == 0xF0 || id == 0xF1 || id == 0xF2 ||
           id == 0xF8 || id == 0xFF;
}

std::uint64_t Timestamp_From_Bytes(const std::uint8_t* b) {
    // Gathers the 3 + 8 + 7 + 8 + 7 value bits and drops the 4-bit prefix and the marker bit at
    // the end of bytes 0, 2 and 4. For the bytes 21 00 05 BF 21 the parts are 0, 0, 4 << 14 =
    // 65536, 191 << 7 = 24448 and 0x21 >> 1 = 16, in total 90000 ticks, which is one second.
    return (static_cast<std::uint64_t>(b[0] & 0x0E) << 29) | (static_cast<std::uint64_t>(b[1]) << 22) |
           (static_cast<std::uint64_t>(b[2] & 0xFE) << 14) | (static_cast<std::uint64_t>(b[3]) << 7) | (b[4] >> 1);
}

} // namespace

// A value without a name gives an empty string and not a null, so the trace calls can pass the
// result on without a test.
const char* Get_Stream_Id_Extension_Name(std::uint8_t value) {
    if (value == 0x00) return "IPMP Control Information Streams";
    if (value == 0x01) return "IPMP Streams";
    if (value >= 0x02 && value <= 0x11) return "ISO/IEC 14496-17 text Streams";
    if (value >= 0x12 && value <= 0x21) return "ISO/IEC 23002-3 auxiliary video data Streams";
    if (value >= 0x55 && value <= 0x5F) return "VC-1";
    if (value >= 0x60 && value <= 0x6F) return "Dirac";
    if (value == 0x71 || value == 0x76) return "Audio";
    if (value == 0x72) return "Audio Ext";
    if (value == 0x75 || (value >= 0x77 && value <= 0x7F)) return "VC-1";
    return "";
}

File_MpegPs::File_MpegPs() {
    Parser_Label = "MpegPs";
    Stream_Id_Widths[0] = 2;
    Stream_Id_Formats[0] = 2;
    Demux_Level_Mask = 2;
    Must_Synchronise = true;
    Error_Budget_Multiplier = 2;
    Save_Resume_Point();
}

File_MpegPs::~File_MpegPs() = default;

// A lookup that creates nothing. An id with a record gives that record, an id that is preset but
// not met yet gives the shared preset flags, and any other id, including one beyond the table,
// gives a default record. Callers may therefore ask about an id before its first packet.
const MpegPs_Stream& MpegPs_Stream_Table::operator[](std::size_t id) const {
    static const MpegPs_Stream Default_Record;
    if (Has(id)) return *Slots[id];
    return id < Id_Count && Is_Preset(id) ? Preset_Record : Default_Record;
}

// Gives the record of an id and creates it on the first call; later calls return the same one.
MpegPs_Stream& MpegPs_Stream_Table::Make(std::size_t id) {
    // Ids are 8 bits: a wider value (never made by the parser) takes the slot of its low byte.
    id &= Id_Count - 1;
    if (Slots.empty()) Slots.resize(Id_Count, nullptr);
    if (!Slots[id]) {
        // Records are handed out from arrays of Chunk_Size that are not moved afterwards. Growing
        // Chunks moves the owning pointers but not the records, so a reference to one stream's
        // record survives the creation of another's. The parser depends on this, as it holds
        // references while it touches other ids.
        if (Chunk_Used == Chunk_Size) {
            Chunks.push_back(std::make_unique<MpegPs_Stream[]>(Chunk_Size));
            Chunk_Used = 0;
        }
        MpegPs_Stream& record = Chunks.back()[Chunk_Used++];
        Slots[id] = &record;
        // One bit per id, 64 to a word. For id 0xBD, which is 189, this is word 2, bit 61.
        Made_Bits[id / 64] |= std::uint64_t(1) << (id % 64);
        // The new record starts with the flags that the const lookup reported for this id until
        // now, so creating the record does not change what is wanted of the stream.
        if (Is_Preset(id)) {
            record.Parse_Payload = Preset_Record.Parse_Payload;
            record.Want_Start_Timestamp = Preset_Record.Want_Start_Timestamp;
            record.Want_End_Timestamp = Preset_Record.Want_End_Timestamp;
        }
    }
    return *Slots[id];
}

// Destroys the records together with the parsers they own, so a reference or pointer into the
// table must not be kept across this call.
void MpegPs_Stream_Table::Reset() {
    Slots.clear();
    Chunks.clear();
    // Marks the current chunk as full. The next Make then allocates one and does not reach for the
    // last element of the now empty Chunks.
    Chunk_Used = Chunk_Size;
    Made_Bits = {};
    Preset_Bits = {};
    Preset_Record = MpegPs_Stream();
    Ready = true;
}

// Marks the ids of the mask as wanted without creating a record for each. Records that exist
// already are changed in place; for the others the bit is kept, and the const lookup and Make
// apply the flags later. A second call adds to the earlier mask, because the bits are combined
// with OR.
void MpegPs_Stream_Table::Preset_Wanted(const std::array<std::uint64_t, 4>& mask) {
    for (std::size_t id = Next_Made(0); id < Id_Count; id = Next_Made(id + 1)) {
        if ((mask[id / 64] >> (id % 64) & 1) == 0) continue;
        MpegPs_Stream& record = *Slots[id];
        record.Parse_Payload = record.Want_Start_Timestamp = record.Want_End_Timestamp = true;
    }
    for (std::size_t word = 0; word < Preset_Bits.size(); ++word)
        Preset_Bits[word] |= mask[word];
    Preset_Record.Parse_Payload = Preset_Record.Want_Start_Timestamp = Preset_Record.Want_End_Timestamp = true;
}

// ---------------------------------------------------------------------------------------------------------------
// File header and synchronisation

bool File_MpegPs::Test_File_Header() {
    return Is_Not_Other_Container();
}

// Looks for 00 00 01 followed by an id of at least 0xB9. Lower codes belong to the video
// elementary stream, such as slices and sequence headers, and turn up inside payloads, so they
// cannot mark the start of a packet. False means that the bytes held contain no such place.
bool File_MpegPs::Find_Sync() {
    // The cursor is compared with the length first because the subtraction is unsigned: a cursor
    // past the end would give a huge number of remaining bytes.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor <= 3) return false;
    while (Buffer_Length - Buffer_Cursor >= 4) {
        if (!Find_Start_Code(false)) return false;
        if (Buffer_Length - Buffer_Cursor < 4) return false;
        if (Buffer_Data[Buffer_Cursor + 3] >= 0xB9) return true;
        // Moves off the refused prefix, otherwise the next search would find the same one again.
        ++Buffer_Cursor;
    }
    return false;
}

// Puts the parser into its starting state at the first packet. The tables are reset before any
// flag is set, because a reset would wipe the flags, and the kind of input is settled here from
// the first stream_id.
void File_MpegPs::Begin_Synced_Parsing() {
    Private1_Sub_Id = 0;
    Private1_Header_Size = 0;
    Private1_Has_Sub_Headers = false;
    // 255 stands for "number of streams not known yet". It keeps Finish_Buffer waiting until a
    // system header, a first packet on PES input or the end of the analysis window puts a real
    // number in its place.
    Set_Awaited(255);
    Program_Mux_Rate = 0;
    First_Packet_Counter = 0;
    // The extension id assumed for 0xFD packets until a PES extension gives one. The value found
    // there then stays in force for later packets that carry none.
    Stream_Id_Extension = 0x55;
    Main_Streams.Reset();
    Private1_Streams.Reset();
    Extension_Streams.Reset();
    // In a program stream the pack header is the one element wanted at first. The other streams
    // are switched on by the first good pack header in Read_Pack_Header, which also tells the MPEG
    // version needed to read their headers.
    Main_Streams[0xBA].Parse_Payload = true;

    const std::uint64_t offset = Source_Offset + Buffer_Cursor;
    // An input whose very first bytes are a PES packet of a media stream has no pack layer around
    // it. No pack header will then tell the version, so MPEG-2 is set here and the stream's
    // payload is wanted at once.
    if (offset == 0 && Buffer_Length - Buffer_Cursor >= 4) {
        const std::uint8_t id = Buffer_Data[Buffer_Cursor + 3];
        if ((id >= 0xC0 && id <= 0xEF) || id == 0xBD || id == 0xFA || id == 0xFD || id == 0xFE) {
            Pes_Input = true;
            Mpeg_Version = 2;
            Main_Streams[id].Parse_Payload = true;
        }
    }
    if (Pes_Input) {
        // Collects the ids that may carry media in bare PES input: the two private streams, audio
        // and video 0xC0 to 0xEF, and 0xFA, 0xFD and 0xFE. They are preset in one call, so that
        // records come into being only for the ids that occur.
        std::array<std::uint64_t, 4> mask{};
        for (std::uint32_t id = 0xBD; id <= 0xFE; ++id)
            if (id == 0xBD || id == 0xBF || (id >= 0xC0 && id <= 0xEF) || id == 0xFA || id == 0xFD || id == 0xFE)
                mask[id / 64] |= std::uint64_t(1) << (id % 64);
        Main_Streams.Preset_Wanted(mask);
    }
    Stream_Clock_Rate = 90000;
}

bool File_MpegPs::Check_Sync() {
    // Passes over 0xFF padding and surplus zeros between packets. The zero loop moves on while
    // three zeros are in front, so 00 00 00 00 01 ends with the cursor on the last two zeros,
    // right at the prefix. Stepping over all zeros would lose the start code.
    while (Buffer_Cursor < Buffer_Length && Buffer_Data[Buffer_Cursor] == 0xFF)
        ++Buffer_Cursor;
    while (Buffer_Length - Buffer_Cursor >= 3 && Buffer_Data[Buffer_Cursor] == 0x00 &&
           Buffer_Data[Buffer_Cursor + 1] == 0x00 && Buffer_Data[Buffer_Cursor + 2] == 0x00)
        ++Buffer_Cursor;
    if (Buffer_Length - Buffer_Cursor < 3) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    if (b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01) return Quick_Skip_Unwanted();

    Frame_Count = No_Value;
    Frame_Number = No_Value;
    Report_Sync_Loss("MPEG-PS", 0, false);
    In_Sync = false;
    // The count goes back to 0 after the report. Store_Timestamp looks for time stamps near zero
    // during the first 16 frames, so that test is open again after a loss of sync.
    Frame_Count = 0;
    return true;
}

// Searches for the 0x01 of a prefix and then checks the two zeros before it and the id after it.
// The result is the position of the first zero: with 00 00 01 E0 at 100, the hit is at 102 and 100
// is returned. A prefix whose id byte is not held yet does not count.
std::uint64_t File_MpegPs::Next_Start_Code(std::uint64_t from) const {
    for (std::uint64_t q = from; q + 4 <= Buffer_Length; ++q) {
        const auto* hit = static_cast<const std::uint8_t*>(
            std::memchr(Buffer_Data + q, 0x01, static_cast<std::size_t>(Buffer_Length - q)));
        if (!hit) return No_Value;
        const auto one = static_cast<std::uint64_t>(hit - Buffer_Data);
        // Both zeros must lie at or after from, so bytes of the element's own start code cannot
        // take part in a match. As in Find_Sync, ids below 0xB9 are passed over as payload.
        if (one >= from + 2 && one + 1 < Buffer_Length && Buffer_Data[one - 1] == 0 && Buffer_Data[one - 2] == 0 &&
            Buffer_Data[one + 1] >= 0xB9)
            return one - 2;
        q = one; // the loop steps past this 0x01
    }
    return No_Value;
}

// Moves over whole packets that nobody wants, without opening an element for them. True means that
// the cursor stands on something the element reader has to handle; false means that more bytes are
// needed. The cursor stays in front of a packet that is not held completely.
bool File_MpegPs::Quick_Skip_Unwanted() {
    while (Buffer_Length - Buffer_Cursor >= 4) {
        const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
        if (!(b[0] == 0x00 && b[1] == 0x00 && b[2] == 0x01)) break;
        const std::uint8_t id = b[3];
        // Read only: a packet passed over makes no record.
        const MpegPs_Stream& record = std::as_const(Main_Streams)[id];
        if (record.Parse_Payload) {
            // A private stream 1 packet may belong to a sub-stream that is no longer wanted
            // although the stream as a whole is. The sub-stream id is the first payload byte,
            // behind 9 fixed bytes and the b[8] header bytes: with b[8] = 5 it lies at offset 14.
            if (id != 0xBD || !Private1_Has_Sub_Headers) return true;
            if (Buffer_Length - Buffer_Cursor < 10) return false;
            const std::uint64_t at = Buffer_Cursor + 9 + b[8];
            if (at >= Buffer_Length) return false;
            const MpegPs_Stream& sub = std::as_const(Private1_Streams)[Buffer_Data[at]];
            // The first packet of a sub-stream must be read even though its flags are not set,
            // because Read_Private_Stream_1 chooses its parsers and sets the flags at that moment.
            if (sub.Packet_Count == 0 || sub.Parse_Payload) return true;
        }
        // The payload is not wanted here, but the end time is, so a packet that carries a time
        // stamp still goes to the element reader. Packets without one are skipped.
        if (record.Want_End_Timestamp && !Has_No_Pes_Header(id) && id != 0xB9 && id != 0xBA) {
            if (Mpeg_Version == 1) {
                std::uint64_t at = Buffer_Cursor + 6;
                while (at < Buffer_Length && Buffer_Data[at] == 0xFF)
                    ++at;
                if (at + 1 >= Buffer_Length) return false;
                // After the stuffing, an MPEG-1 header without buffer size or time stamps has the
                // byte 0x0F. A larger value means that one of those fields is present.
                if (Buffer_Data[at] > 0x0F) return true;
            } else if (Mpeg_Version == 2) {
                if (Buffer_Length - Buffer_Cursor < 8) return false;
                // The top two bits of b[7] are PTS_DTS_flags. Any value above 0x3F has at least
                // one of them set, for example 0x80 for a PTS alone.
                if (b[7] > 0x3F) return true;
            }
        }
        if (id == 0xB9 || id == 0xBA) {
            const std::uint64_t next = Next_Start_Code(Buffer_Cursor + 4);
            if (next == No_Value) return false; // the element reader sizes it once more bytes are held
            Buffer_Cursor = next;
        } else {
            // The two length bytes have to be held before they are read. The length counts what
            // follows them, so the packet takes 6 more bytes for the prefix, the id and the length
            // field itself.
            if (Buffer_Cursor + 6 >= Buffer_Length) return false;
            const std::uint64_t length = static_cast<std::uint64_t>(b[4]) << 8 | b[5];
            if (length == 0) return true; // runs to the next start code: the element reader sizes it
            if (Buffer_Cursor + 6 + length > Buffer_Length) return false; // ends in a later buffer
            Buffer_Cursor += 6 + length;
            while (Buffer_Cursor < Buffer_Length && Buffer_Data[Buffer_Cursor] == 0xFF)
                ++Buffer_Cursor;
            while (Buffer_Length - Buffer_Cursor >= 4 && Buffer_Data[Buffer_Cursor] == 0x00 &&
                   Buffer_Data[Buffer_Cursor + 1] == 0x00 && Buffer_Data[Buffer_Cursor + 2] == 0x00)
                ++Buffer_Cursor;
        }
    }
    // Fewer than four bytes cannot show a start code, so this is a wait and not a loss. With four
    // or more held, the loop ended because no prefix stands where the next packet should begin,
    // and the search starts again from here.
    if (Buffer_Length - Buffer_Cursor < 4) return false;
    Mark_Data_Untrusted("MPEG-PS, Synchronization lost");
    In_Sync = false;
    return Find_Sync();
}

// ---------------------------------------------------------------------------------------------------------------
// Element header

// Sizes a length-less element (program end, pack header, PES packet of length 0) to the next start code. At the end
// of the input the element runs to the buffer end; otherwise it waits, up to the held-bytes ceiling.
bool File_MpegPs::Size_To_Next_Start_Code(std::uint64_t from) {
    // A search that waited for more bytes goes on where it stopped.
    const std::uint64_t start = Source_Offset + Buffer_Cursor;
    // Search_From is an offset in the source, so it stays correct when the buffer has been shifted
    // or refilled. It is used only if it lies past the normal starting point and inside the bytes
    // now held; otherwise the search starts at from.
    if (Search_From != No_Value && Search_From > start + (from - Buffer_Cursor) &&
        Search_From - Source_Offset < Buffer_Length)
        from = Search_From - Source_Offset;
    Search_From = No_Value;
    const std::uint64_t next = Next_Start_Code(from);
    const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
    // Three ways to settle the size: the next start code is found, the input ends, or the element
    // has reached the ceiling. The last one keeps a stream without any further start code from
    // filling memory. In the last two cases the element takes the bytes held.
    if (next != No_Value || at_end || Buffer_Length - Buffer_Cursor >= Held_Ceiling) {
        const std::uint64_t size = (next != No_Value ? next : Buffer_Length) - Buffer_Cursor;
        Set_Header_Size(size);
        Element_Data_Size = size;
        return true;
    }
    // The last three bytes are searched again next time, because a prefix 00 00 01 at the end of
    // the buffer could not be accepted while its id byte was missing.
    Search_From = Source_Offset + (Buffer_Length > 3 ? Buffer_Length - 3 : 0);
    Mark_Element_Waiting();
    return false;
}

void File_MpegPs::Read_Element_Header() {
    Pes_Start_Available = Pes_Start_Value = true;
    // Time stamps belong to one packet, so those of the packet before are forgotten. Within ARIB
    // captions the times in place are left alone, and Store_Timestamp likewise does not replace
    // them.
    if (!Inside_Arib_Captions) {
        Timing_Current.PTS = No_Value;
        Timing_Current.DTS = No_Value;
    }
    Header_Pts = Header_Dts = MpegPs_Timestamp();
    if (Element_Data_Size < 4) {
        Mark_Element_Waiting();
        return;
    }
    Stream_Id = Buffer_Data[Buffer_Cursor + 3];
    Skip_UInt24_BE("synchro");
    Skip_UInt8("stream_id");
    if (Stream_Id == 0xB9 || Stream_Id == 0xBA) {
        // Pack headers and the program end code have no length field, so their size comes from the
        // position of the next start code.
        if (!Size_To_Next_Start_Code(Buffer_Cursor + 4)) return;
    } else {
        Read_Pes_Packet_Header();
        if (Awaits_More_Data()) return;
    }
    Set_Header_Code(Stream_Id);
}

void File_MpegPs::Read_Pes_Packet_Header() {
    std::uint16_t length = 0;
    Read_UInt16_BE(length, "PES_packet_length");
    if (!Is_Element_Usable()) {
        Mark_Element_Waiting();
        return;
    }
    const std::uint64_t whole = static_cast<std::uint64_t>(length) + 6;
    // The declared end of the packet is compared with the size of the source. A packet of 2054
    // bytes at 10000 in a file of 11000 should end at 12054, which is reported as the size the
    // file ought to have. A sub-parser sees pieces of another container and makes no such report.
    if (!Is_Sub_Parser && Source_Size != No_Value && Source_Offset + Buffer_Cursor + whole > Source_Size)
        Report_Truncated_File(Source_Offset + Buffer_Cursor + whole, false, "MPEG-PS");
    if (length != 0) {
        // At the end of the input no further bytes can come, so a packet that is cut short is read
        // with what there is. Waiting for the rest would not end.
        const bool at_end = Source_Size != No_Value && Source_Offset + Buffer_Length >= Source_Size;
        if (Buffer_Length - Buffer_Cursor < whole && !at_end) {
            // The whole packet is held before it is read: at most 65541 bytes.
            Mark_Element_Waiting();
            return;
        }
        Set_Header_Size(whole);
        // The header size keeps the declared length, while the readable size is limited to the
        // bytes held, so the readers cannot run past the buffer on a packet cut by the end of the
        // input.
        Element_Data_Size = std::min(whole, Buffer_Length - Buffer_Cursor);
    } else {
        if (!Size_To_Next_Start_Code(Buffer_Cursor + 6)) return;
    }
    if (Has_No_Pes_Header(Stream_Id)) return;
    // Mpeg_Version must be settled before this point, by a pack header, a program stream map or
    // PES input. With any value but 1 or 2 no PES header is read.
    if (Mpeg_Version == 1)
        Read_Pes_Header_Mpeg1();
    else if (Mpeg_Version == 2)
        Read_Pes_Header_Mpeg2();
    // In a program stream a packet without a PTS does not begin a stamped unit, and Feed_Parsers
    // passes this on to the stream's parser. Bare PES input keeps the flag set.
    if (!Header_Pts.Known() && !Pes_Input) Pes_Start_Value = false;
    // MPEG-1 private packets leave here because Store_Timestamp does not write their times to the
    // record, so there is nothing to copy from the PTS to the DTS.
    if (!Header_Pts.Known() || (Mpeg_Version == 1 && (Stream_Id == 0xBD || Stream_Id == 0xFD))) return;
    MpegPs_Stream& record = Main_Streams[Stream_Id];
    if (!Header_Dts.Known()) {
        // A PTS alone: the DTS is the PTS.
        if (record.Want_End_Timestamp) record.End_Dts = record.End_Pts;
        if (Want_Start_Timestamps && record.Want_Start_Timestamp) record.Start_Dts = record.Start_Pts;
    }
    // The start time is taken from the first packet with a PTS. The flag is cleared after both
    // stamps were stored; cleared any earlier, the DTS of that same packet would be lost.
    if (Want_Start_Timestamps) record.Want_Start_Timestamp = false;
}

// ---------------------------------------------------------------------------------------------------------------
// PES header and time stamps

void File_MpegPs::Store_Timestamp(bool is_dts, std::uint64_t value, std::uint64_t packet_offset) {
    // With a file configuration the flag lives there and is common to the parsers that use that
    // configuration; otherwise this parser's own flag is used.
    bool& near_zero = Per_File_Config ? Per_File_Config->Timestamps_Near_Zero : Timestamps_Near_Zero;
    // A stream that starts within one second (90000 ticks) of zero, on either side of the wrap, is
    // marked during the first 16 frames. From then on, values in the last hour before the wrap
    // count as 0. A first value of 8589934000 lies 592 ticks before zero and becomes 0; otherwise
    // the duration would come out as some 26 hours.
    if (!near_zero && Frame_Count < 16 && (value < 90000 || value > Wrap - 90000)) near_zero = true;
    if (near_zero && value > Near_Wrap) value = 0;
    MpegPs_Stream& record = Main_Streams[Stream_Id];
    const bool mpeg1_private = Mpeg_Version == 1 && (Stream_Id == 0xBD || Stream_Id == 0xFD);
    if (record.Want_End_Timestamp && !mpeg1_private) {
        MpegPs_Timestamp& end = is_dts ? record.End_Dts : record.End_Pts;
        // After a jump the stream's last time stamp is forgotten; its first one stands in, so that time stamps
        // that wrapped in between still increase for the stream's parsers.
        const MpegPs_Timestamp& start = is_dts ? record.Start_Dts : record.Start_Pts;
        const std::uint64_t reference = end.Known() ? end.Value : start.Known() ? start.Value : value;
        if (!end.Known()) end.Value = value;
        // Brings a wrapped value back above its reference. With a reference of 8589900000 and a
        // new value of 1000, 1000 + 4294967296 is still below the reference, so 8589934592 is
        // added and 8589935592 is stored. The loop repeats for a stream that has wrapped more than
        // once.
        if (!Inside_Arib_Captions)
            while (value + Half_Wrap < reference)
                value += Wrap;
        end.Offset = packet_offset;
        end.Value = value;
        record.End_Past_Last_Frame = false;
    }
    // Start values are written while the record still wants them; Read_Pes_Packet_Header clears
    // the wish once the whole header is read. Both stamps come from one packet, so the packet's
    // offset is kept with the PTS alone.
    if (Want_Start_Timestamps && record.Want_Start_Timestamp && !mpeg1_private) {
        if (is_dts) {
            record.Start_Dts.Value = value;
        } else {
            record.Start_Pts.Offset = packet_offset;
            record.Start_Pts.Value = value;
        }
    }
    (is_dts ? Header_Dts : Header_Pts) = MpegPs_Timestamp{packet_offset, value};
    if (!is_dts && Stream_Id >= 0xE0 && Stream_Id <= 0xEF && !Is_Filled() && Video_Pts_List.size() < 64) {
        // Only the first video stream_id that carries a PTS feeds the list.
        bool first_video = true;
        // A lower video id with a PTS already seen means that this is not the first video stream.
        // The const lookup keeps the search from making records for ids that do not occur.
        for (std::uint32_t id = 0xE0; id < Stream_Id; ++id)
            if (std::as_const(Main_Streams)[id].End_Pts.Known()) first_video = false;
        if (first_video) Video_Pts_List.push_back(value);
    }
    // 90 ticks are one millisecond, and adding 45 rounds to the nearest: 134 ticks give 1 ms and
    // 135 give 2 ms.
    if (Trace_Active) Trace_ElementInfo_Add_Milliseconds((value + 45) / 90);
    if (!Inside_Arib_Captions) {
        // One tick is 1000000000 / 90000 = 100000 / 9 nanoseconds. Multiplying first keeps the
        // precision, so 90000 ticks give exactly 1000000000.
        const std::uint64_t ns = value * 100000 / 9;
        if (is_dts) {
            Timing_Current.DTS = ns;
        } else {
            Timing_Current.PTS = ns;
            // A PTS also sets the DTS, which is right for a packet with a PTS alone. If a DTS
            // follows, it is stored afterwards and replaces this value, so the PTS has to be read
            // first.
            Timing_Current.DTS = ns;
        }
    }
}

// Reads the 5-byte time stamp at the element offset; false when the bytes or their marker bits are wrong.
bool File_MpegPs::Read_Timestamp(bool is_dts, std::uint64_t packet_offset) {
    if (Getter_Bytes_Left() < 5) {
        // The packet is held whole: a time stamp cut by its end is a broken header.
        Mark_Data_Untrusted("");
        return false;
    }
    const std::uint8_t* b = Getter_Position();
    // The marker is the lowest bit of bytes 0, 2 and 4. If one is 0, these bytes are no time stamp
    // and nothing is stored.
    if ((b[0] & 0x01) != 0x01 || (b[2] & 0x01) != 0x01 || (b[4] & 0x01) != 0x01) {
        Mark_Data_Untrusted("Mark bit is wrong");
        return false;
    }
    const std::uint64_t value = Timestamp_From_Bytes(b);
    if (Trace_Active) {
        // The value was taken from the bytes above, so the traced and the plain path store the
        // same result. Both move on by the same five bytes: 4 + 3 + 1 + 15 + 1 + 15 + 1 = 40 bits.
        Push_Element_Named(is_dts ? "DTS" : "PTS");
        Trace_Timestamp_Fields(is_dts, b[0] >> 4);
        Pop_Element();
    } else {
        Skip_UInt40_BE(is_dts ? "DTS" : "PTS");
    }
    Store_Timestamp(is_dts, value, packet_offset);
    return true;
}

// The five bytes of a time stamp field by field. Its prefix and marker bits were checked from the bytes already.
void File_MpegPs::Trace_Timestamp_Fields(bool is_dts, std::uint8_t prefix) {
    static const char* const Prefixes[] = {"'0000'", "'0001'", "'0010'", "'0011'"};
    Begin_BitReading();
    Skip_Bits_UInt8(4, prefix < 4 ? Prefixes[prefix] : "prefix");
    Skip_Bits_UInt8(3, is_dts ? "DTS_32" : "PTS_32");
    Skip_MarkBit_1_WarnOnly();
    Skip_Bits_UInt16(15, is_dts ? "DTS_29" : "PTS_29");
    Skip_MarkBit_1_WarnOnly();
    Skip_Bits_UInt16(15, is_dts ? "DTS_14" : "PTS_14");
    Skip_MarkBit_1_WarnOnly();
    End_BitReading();
}

// The three fixed bytes of an MPEG-2 PES header field by field (their leading '10' was checked already).
void File_MpegPs::Trace_Pes_Fixed_Fields() {
    Begin_BitReading();
    Skip_MarkBit_1_WarnOnly();
    Skip_MarkBit_0_WarnOnly();
    Skip_Bits_UInt8(2, "PES_scrambling_control");
    Skip_Bit_Flag("PES_priority");
    Skip_Bit_Flag("data_alignment_indicator");
    Skip_Bit_Flag("copyright");
    Skip_Bit_Flag("original_or_copy");
    Skip_Bits_UInt8(2, "PTS_DTS_flags");
    Skip_Bit_Flag("ESCR_flag");
    Skip_Bit_Flag("ES_rate_flag");
    Skip_Bit_Flag("DSM_trick_mode_flag");
    Skip_Bit_Flag("additional_copy_info_flag");
    Skip_Bit_Flag("PES_CRC_flag");
    Skip_Bit_Flag("PES_extension_flag");
    Skip_Bits_UInt8(8, "PES_header_data_length");
    End_BitReading();
}

void File_MpegPs::Read_Pes_Header_Mpeg1() {
    const std::uint64_t packet_offset = Source_Offset + Buffer_Cursor;
    // The MPEG-1 header has no length of its own. Its parts are recognised by their leading bits:
    // first 0xFF stuffing, then the optional buffer size with '01', then the time stamps or a
    // closing byte.
    while (Getter_Bytes_Left() > 0 && *Getter_Position() == 0xFF)
        Skip_UInt8("stuffing_byte");
    if (Getter_Bytes_Left() == 0) return;
    if ((*Getter_Position() & 0xC0) == 0x40) {
        if (Getter_Bytes_Left() < 2) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        Begin_BitReading();
        Skip_MarkBit_0();
        Skip_MarkBit_1();
        Skip_Bit_Flag("STD_buffer_scale");
        Skip_Bits_UInt16(13, "STD_buffer_size");
        End_BitReading();
    }
    if (Getter_Bytes_Left() == 0) return;
    const std::uint8_t nibble = *Getter_Position() >> 4;
    // The high digit of the next byte tells what follows: 2 is a PTS alone, 3 is a PTS and a DTS.
    if (nibble == 0x2) {
        if ((*Getter_Position() & 0xF0) != 0x20) Mark_Data_Untrusted("Mark bit is wrong");
        if (Read_Timestamp(false, packet_offset)) Has_Timestamps = true;
    } else if (nibble == 0x3) {
        if (Read_Timestamp(false, packet_offset)) {
            Has_Timestamps = true;
            // The DTS behind a PTS must begin with '0001'. A wrong prefix marks the element as
            // bad, and the test below then keeps the DTS from being read; the PTS stays stored.
            if (Getter_Bytes_Left() >= 1 && (*Getter_Position() >> 4) != 0x1) Mark_Data_Untrusted("Mark bit is wrong");
            if (Is_Element_Usable()) Read_Timestamp(true, packet_offset);
        }
    } else {
        // Without time stamps the header ends with the byte 0x0F, which is checked here as four
        // zeros and four ones.
        Begin_BitReading();
        for (int k = 0; k < 4; ++k)
            Skip_MarkBit_0();
        for (int k = 0; k < 4; ++k)
            Skip_MarkBit_1();
        End_BitReading();
    }
}

void File_MpegPs::Read_Pes_Header_Mpeg2() {
    const std::uint64_t packet_offset = Source_Offset + Buffer_Cursor;
    if (Getter_Bytes_Left() < 3) {
        Mark_Data_Untrusted("");
        return;
    }
    const std::uint8_t* fixed = Getter_Position();
    // An MPEG-2 PES header starts with the bits '10'. Anything else means that what follows is not
    // such a header, and no field is read from it.
    if ((fixed[0] & 0xC0) != 0x80) {
        Mark_Data_Untrusted("");
        return;
    }
    const std::uint8_t flags = fixed[1];
    const std::uint8_t header_length = fixed[2];
    if (Trace_Active)
        Trace_Pes_Fixed_Fields();
    else
        Skip_Bytes(3, "PES header flags");
    // The header length counts from behind the three fixed bytes. With 9 bytes read so far and a
    // length of 5, which is one PTS, the payload begins at offset 14.
    const std::uint64_t header_end = Element_Read_Offset + header_length;
    if (header_end > Element_Data_Size) {
        // The packet is held whole, so waiting would never end: the header is broken.
        Mark_Data_Untrusted("");
        return;
    }
    const std::uint8_t pts_dts = flags >> 6;
    // The two bits give 2 for a PTS and 3 for a PTS and a DTS. The value 1, a DTS without a PTS,
    // is forbidden by the standard and no time stamp is read for it.
    if (pts_dts >= 2) {
        // The prefixes '0010' and '0011' both begin with two zero bits, so a byte with either of
        // those bits set cannot start a PTS.
        if (Getter_Bytes_Left() >= 1 && (*Getter_Position() & 0xC0) != 0) {
            Mark_Data_Untrusted("");
            return;
        }
        if (Trace_Active) Push_Element_Named("PTS_DTS_flags");
        bool read = Read_Timestamp(false, packet_offset);
        if (read) Has_Timestamps = true;
        if (read && pts_dts == 3) read = Read_Timestamp(true, packet_offset);
        if (Trace_Active) Pop_Element();
        if (!read) return;
    }

    Read_Pes_Optional_Fields(flags, header_end);
    // Moves to the payload by the declared length, whatever fields were read. A field that was
    // left out for lack of room thus does not shift the start of the payload.
    if (Element_Read_Offset < header_end && Is_Element_Usable())
        Skip_Bytes(header_end - Element_Read_Offset, "stuffing_bytes");
}

// The optional fields of an MPEG-2 PES header that its flags announce, each read only while inside the header.
void File_MpegPs::Read_Pes_Optional_Fields(std::uint8_t flags, std::uint64_t header_end) {
    // Keeps the fields inside the header: a flag can announce more than PES_header_data_length has
    // room for, and the bytes behind header_end are payload. It also stops the reading once the
    // element was marked as bad.
    const auto room = [&](std::uint64_t bytes) {
        return Is_Element_Usable() && Element_Read_Offset + bytes <= header_end;
    };
    // The fields follow in the order of their flag bits, from 0x20 down to 0x01, and have no marks
    // of their own. The order of these blocks is therefore the order in the stream and cannot be
    // changed.
    if ((flags & 0x20) && room(6)) {
        Push_Element_Named("ESCR_flag");
        Begin_BitReading();
        Skip_Bits_UInt8(2, "reserved");
        Skip_Bits_UInt8(3, "ESCR_base32");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(15, "ESCR_base29");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(15, "ESCR_base14");
        Skip_MarkBit_1();
        Skip_Bits_UInt16(9, "ESCR_extension");
        Skip_MarkBit_1();
        End_BitReading();
        Pop_Element();
    }
    if ((flags & 0x10) && room(3)) {
        Push_Element_Named("ES_rate_flag");
        Begin_BitReading();
        Skip_MarkBit_1();
        Skip_Bits_UInt32(22, "ES_rate");
        Skip_MarkBit_1();
        End_BitReading();
        Pop_Element();
    }
    if ((flags & 0x08) && room(1)) {
        Push_Element_Named("DSM_trick_mode_flag");
        static const char* const Trick_Names[] = {"Fast forward", "Slow motion", "Freeze frame", "Fast reverse",
                                                  "Slow reverse", "Reserved",    "Reserved",     "Reserved"};
        std::uint8_t control = 0;
        Begin_BitReading();
        Read_Bits_UInt8(3, control, "trick_mode_control");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Trick_Names[control & 7]);
        // Each branch reads five bits, which together with the three of trick_mode_control fill
        // the one byte of this field. A new branch has to do the same, or the fields behind it are
        // read out of step.
        if (control == 0 || control == 3) {
            Skip_Bits_UInt8(2, "field_id");
            Skip_Bit_Flag("intra_slice_refresh");
            Skip_Bits_UInt8(2, "frequency_truncation");
        } else if (control == 1 || control == 4) {
            Skip_Bits_UInt8(5, "rep_cntrl");
        } else if (control == 2) {
            Skip_Bits_UInt8(2, "field_id");
            Skip_Bits_UInt8(3, "reserved");
        } else {
            Skip_Bits_UInt8(5, "reserved");
        }
        End_BitReading();
        Pop_Element();
    }
    if ((flags & 0x04) && room(1)) {
        Push_Element_Named("additional_copy_info_flag");
        Begin_BitReading();
        Skip_MarkBit_1();
        Skip_Bits_UInt8(7, "additional_copy_info");
        End_BitReading();
        Pop_Element();
    }
    if ((flags & 0x02) && room(2)) {
        Push_Element_Named("PES_CRC_flag");
        Skip_UInt16_BE("previous_PES_packet_CRC");
        Pop_Element();
    }
    if ((flags & 0x01) && room(1)) {
        Push_Element_Named("PES_extension_flag");
        Read_Pes_Extension(header_end);
        Pop_Element();
    }
}

// The PES extension: the flags of the fields that follow, then each field whose flag is set. Fields that would not
// fit before the header end are all passed over.
void File_MpegPs::Read_Pes_Extension(std::uint64_t header_end) {
    bool private_data = false, pack_field = false, counter = false, p_std = false, extension_2 = false;
    Begin_BitReading();
    Read_Bit_Flag(private_data, "PES_private_data_flag");
    Read_Bit_Flag(pack_field, "pack_header_field_flag");
    Read_Bit_Flag(counter, "program_packet_sequence_counter_flag");
    Read_Bit_Flag(p_std, "P-STD_buffer_flag");
    Skip_Bits_UInt8(3, "reserved");
    Read_Bit_Flag(extension_2, "PES_extension_flag_2");
    End_BitReading();
    const auto room = [&](std::uint64_t bytes) {
        return Is_Element_Usable() && Element_Read_Offset + bytes <= header_end;
    };
    // The least number of bytes that the announced fields take: one for the length of the pack
    // header field, since its content is not known yet, and two each for the last three. Private
    // data together with the second extension needs 16 + 2 = 18 bytes.
    const std::uint64_t needed =
        (private_data ? 16 : 0) + (pack_field ? 1 : 0) + (counter ? 2 : 0) + (p_std ? 2 : 0) + (extension_2 ? 2 : 0);
    if (!room(needed)) return;
    if (private_data) {
        Push_Element_Named("PES_private_data");
        Read_Pes_Private_Data();
        Pop_Element();
    }
    if (pack_field) {
        std::uint8_t pack_length = 0;
        Read_UInt8(pack_length, "pack_field_length");
        // The length comes from the stream and was not part of the sum above, so it is checked by
        // itself. The later fields ask for room again for the same reason, as this one may have
        // used it up.
        if (room(pack_length)) Skip_Bytes(pack_length, "pack_header");
    }
    if (counter && room(2)) {
        Push_Element_Named("program_packet_sequence_counter_flag");
        Begin_BitReading();
        Skip_MarkBit_1();
        Skip_Bits_UInt8(7, "program_packet_sequence_counter");
        Skip_MarkBit_1();
        Skip_Bit_Flag("MPEG1_MPEG2_identifier");
        Skip_Bits_UInt8(6, "original_stuff_length");
        End_BitReading();
        Pop_Element();
    }
    if (p_std && room(2)) {
        Push_Element_Named("p_STD_buffer_flag");
        Begin_BitReading();
        Skip_MarkBit_0();
        Skip_Bit_Flag("Should be 1");
        Skip_Bit_Flag("P-STD_buffer_scale");
        Skip_Bits_UInt16(13, "P-STD_buffer_size");
        End_BitReading();
        Pop_Element();
    }
    if (extension_2 && room(2)) {
        Push_Element_Named("PES_extension_flag_2");
        std::uint8_t field_length = 0, id = 0;
        bool no_id = false;
        Begin_BitReading();
        Skip_MarkBit_1();
        Read_Bits_UInt8(7, field_length, "PES_extension_field_length");
        Read_Bit_Flag(no_id, "stream_id_extension_flag");
        // The flag is inverted: 0 means that a stream_id_extension follows. It is kept in the
        // parser because the header is read before the payload, where Read_Extension_Stream uses
        // it to pick the stream.
        if (!no_id) {
            Read_Bits_UInt8(7, id, "stream_id_extension");
            Stream_Id_Extension = id;
            if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Stream_Id_Extension_Name(id));
        } else {
            Skip_Bits_UInt8(7, "reserved");
        }
        End_BitReading();
        // The field length counts the byte that holds the flag and the id, which was read already,
        // so length - 1 bytes remain.
        if (field_length > 1 && room(field_length - 1u)) Skip_Bytes(field_length - 1u, "reserved");
        Pop_Element();
    }
}

// The 16 bytes of PES private data: "CCIS" starts an ARIB caption information block for the caption parser of the
// current private stream 1 sub-stream.
void File_MpegPs::Read_Pes_Private_Data() {
    // The 16 bytes are known to be there, since Read_Pes_Extension checked the room for all
    // announced fields before it called this method.
    const std::uint8_t* b = Getter_Position();
    if (std::memcmp(b, "CCIS", 4) == 0) {
        MpegPs_Stream& record = Private1_Streams[Private1_Sub_Id];
        // More than one parser means that the format is still being tried out. The caption block
        // settles it, so the candidates are dropped and the count is set to 0 to let the caption
        // parser take their place.
        if (record.Parsers.size() > 1) {
            record.Parsers.clear();
            record.Packet_Count = 0;
        }
        if (record.Packet_Count == 0) {
            if (std::unique_ptr<File__Analyze> parser = Create_AribStdB24B37_Parser(true)) {
                Hand_Over_Demux(*parser, Demux_Handover::Full);
                Start_Sub_Parser(parser.get());
                record.Parsers.push_back(std::move(parser));
                // With a count of 1, Read_Private_Stream_1 sees a stream that has been set up and
                // does not choose parsers for it again.
                record.Packet_Count = 1;
            }
        }
        if (record.Parsers.size() == 1 && record.Parsers[0]) {
            Set_Ccis_Block_Next(*record.Parsers[0]);
            Feed_Sub_Parser(record.Parsers[0].get(), b, 16);
            Skip_Bytes(16, "CCIS");
            return;
        }
    }
    Skip_Bytes(16, "PES_private_data");
}

// ---------------------------------------------------------------------------------------------------------------
// Payloads

void File_MpegPs::Accept_Program_Stream() {
    // May be called from each payload reader, since only the first call has an effect. A
    // sub-parser leaves the General format alone, because that belongs to the container around it.
    if (Is_Accepted()) return;
    Accept_Parser_Traced("MPEG-PS");
    if (!Is_Sub_Parser) Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString(u"MPEG-PS"));
}

void File_MpegPs::Set_Awaited(std::uint8_t count) {
    Awaited_Video = Awaited_Audio = Awaited_Private1 = Awaited_Private2 = Awaited_Extension = Awaited_Sl = count;
}

void File_MpegPs::Read_Element_Payload() {
    ++Frame_Count;
    // The packet was read for its time stamps, which the header reader has stored by now. Its
    // payload is passed over and the element is left out of the output.
    if (!Main_Streams[Stream_Id].Parse_Payload) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        Suppress_Element();
        return;
    }
    if (Pes_Input) Accept_Program_Stream();
    const std::uint8_t id = Stream_Id;
    const char* name = nullptr;
    // The ids are tested in rising order, so a branch with a single upper bound covers just the
    // ids that the branches before it left: id <= 0xDF means 0xC0 to 0xDF here.
    if (id < 0xB9) {
        Mark_Data_Untrusted("Unattended element!");
    } else if (id == 0xB9) {
        Label_Element("MPEG_program_end");
    } else if (id == 0xBA) {
        Read_Pack_Header();
    } else if (id == 0xBB) {
        Read_System_Header();
    } else if (id == 0xBC) {
        Read_Program_Stream_Map();
    } else if (id == 0xBD) {
        Read_Private_Stream_1();
    } else if (id == 0xBE) {
        Label_Element("padding_stream");
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "stuffing_bytes");
    } else if (id == 0xBF) {
        Read_Private_Stream_2();
    } else if (id <= 0xDF) {
        Read_Audio_Video(false);
    } else if (id <= 0xEF || id == 0xFE) {
        Read_Audio_Video(true);
    } else if (id == 0xFD) {
        Read_Extension_Stream();
    } else if (id == 0xFA) {
        Read_Sl_Packetized_Stream();
    } else {
        // Indexed by id - 0xF0, so there is a place for all 16 ids. 0xFA, 0xFD and 0xFE were
        // handled above, and their places remain to keep the later names in position.
        static const char* const Names[] = {"ECM_Stream",
                                            "EMM_Stream",
                                            "DSMCC_stream",
                                            "ISO/IEC_13522_stream",
                                            "ITU-T Rec. H.222.1 type A",
                                            "ITU-T Rec. H.222.1 type B",
                                            "ITU-T Rec. H.222.1 type C",
                                            "ITU-T Rec. H.222.1 type D",
                                            "ITU-T Rec. H.222.1 type E",
                                            "ancillary_stream",
                                            "SL-packetized_stream",
                                            "FlexMux_stream",
                                            "descriptive data stream",
                                            "",
                                            "",
                                            "program_stream_directory"};
        name = Names[id - 0xF0];
    }
    if (name) {
        Label_Element(name);
        if (Element_Read_Offset < Element_Data_Size) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    }
    Pes_Start_Available = false;
}

void File_MpegPs::Read_Pack_Header() {
    Label_Element("pack_start");
    if (Getter_Bytes_Left() < 1) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    const std::uint8_t* b = Getter_Position();
    // An MPEG-2 pack header begins with the bits '01' and an MPEG-1 one with '0010'. This decides
    // how the rest is read, and the first accepted pack header fixes Mpeg_Version for the PES
    // headers.
    const bool mpeg2 = (b[0] & 0xC0) == 0x40;
    std::uint64_t scr = 0;
    if (Trace_Active) {
        scr = Read_Pack_Fields_Traced(mpeg2);
    } else if (mpeg2) {
        if (Getter_Bytes_Left() < 10) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        // The SCR has 33 bits like a PTS, but in this layout the marker bits stand in the middle
        // of bytes 0, 2 and 4, so Timestamp_From_Bytes does not fit. The 9-bit extension, which
        // counts parts of a tick, is not used.
        scr = (static_cast<std::uint64_t>((b[0] >> 3) & 7) << 30) | (static_cast<std::uint64_t>(b[0] & 3) << 28) |
              (static_cast<std::uint64_t>(b[1]) << 20) | (static_cast<std::uint64_t>(b[2] >> 3) << 15) |
              (static_cast<std::uint64_t>(b[2] & 3) << 13) | (static_cast<std::uint64_t>(b[3]) << 5) | (b[4] >> 3);
        if (!Is_Accepted())
            Program_Mux_Rate =
                static_cast<std::uint32_t>(b[6]) << 14 | static_cast<std::uint32_t>(b[7]) << 6 | b[8] >> 2;
        const std::uint64_t stuffing = b[9] & 7;
        Skip_Bytes(10, "pack_header");
        if (stuffing != 0) {
            if (Getter_Bytes_Left() < stuffing) {
                // Stuffing that is longer than the element puts the offset past the end on
                // purpose. The comparison of offset and size below then fails and the pack header
                // is refused.
                Element_Read_Offset += stuffing; // measured against the element size below
            } else {
                Skip_Bytes(stuffing, "padding");
            }
        }
    } else {
        if (Getter_Bytes_Left() < 8) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        if ((b[0] & 0xF0) != 0x20 || !(b[0] & 1) || !(b[2] & 1) || !(b[4] & 1) || !(b[5] & 0x80) || !(b[7] & 1))
            Mark_Data_Untrusted("Mark bit is wrong");
        // The MPEG-1 SCR is laid out like a PTS, with a 4-bit prefix and a marker after 3, 15 and
        // 15 bits, so the same decoding serves.
        scr = Timestamp_From_Bytes(b);
        Program_Mux_Rate =
            (static_cast<std::uint32_t>(b[5] & 0x7F) << 15) | static_cast<std::uint32_t>(b[6]) << 7 | b[7] >> 1;
        Skip_Bytes(8, "pack_header");
    }
    // The SCR is kept in the record of 0xBA. Read_Program_Stream_Map takes it from there, since a
    // map has no time stamps of its own.
    Main_Streams[0xBA].End_Pts.Value = scr;
    // The element reaches to the next start code, so the fields and the stuffing must fill it
    // exactly. Bytes left over or missing show that this was no real pack header, and it is then
    // not used to accept the stream.
    if (Element_Read_Offset != Element_Data_Size) Mark_Data_Untrusted("Size is wrong");
    if (!Is_Element_Usable() || Is_Accepted()) return;

    // From here on the steps are done once, for the first good pack header. It is the proof that
    // this is a program stream, and it switches on the payloads and time stamps that were held
    // back until now.
    Accept_Program_Stream();
    for (const std::uint32_t id : {0xB9u, 0xBBu, 0xBDu, 0xBFu, 0xFDu})
        Main_Streams[id].Parse_Payload = true;
    for (std::uint32_t id = 0xC0; id <= 0xEF; ++id)
        Main_Streams[id].Parse_Payload = true;
    for (std::uint32_t id = 0xBD; id <= 0xFD; ++id) {
        if (id != 0xBD && id != 0xFD && (id < 0xC0 || id > 0xEF)) continue;
        Main_Streams[id].Want_Start_Timestamp = Main_Streams[id].Want_End_Timestamp = true;
    }
    Mpeg_Version = mpeg2 ? 2 : 1;
    // The rate is in units of 50 bytes per second, so a factor of 200 makes a window of four
    // seconds and 800 one of sixteen, for captions that may come late. A rate of 25200 gives 25200
    // * 200 = 5040000 bytes. The limits are 2 MiB and 16 MiB.
    const std::uint64_t window = static_cast<std::uint64_t>(Program_Mux_Rate) * (Caption_Data_Seen ? 800 : 200);
    Analysis_Window = std::clamp<std::uint64_t>(window, 0x200000, 0x1000000);
}

// The pack header field by field, for the trace; answers the SCR.
std::uint64_t File_MpegPs::Read_Pack_Fields_Traced(bool mpeg2) {
    std::uint64_t scr = 0;
    std::uint8_t base32 = 0, stuffing = 0;
    std::uint16_t base29 = 0, base14 = 0;
    std::uint32_t mux_rate = 0;
    Begin_BitReading();
    if (mpeg2) {
        Skip_Bits_UInt8(2, "'01'");
    } else {
        // The MPEG-1 prefix '0010', bit by bit. With the markers, the SCR and the rate this form
        // takes 64 bits, or 8 bytes, and the MPEG-2 form 80 bits, or 10 bytes, the same as the
        // untraced path skips.
        Skip_MarkBit_0();
        Skip_MarkBit_0();
        Skip_MarkBit_1();
        Skip_MarkBit_0();
    }
    Read_Bits_UInt8(3, base32, "system_clock_reference_base32");
    Skip_MarkBit_1();
    Read_Bits_UInt16(15, base29, "system_clock_reference_base29");
    Skip_MarkBit_1();
    Read_Bits_UInt16(15, base14, "system_clock_reference_base14");
    Skip_MarkBit_1();
    scr = static_cast<std::uint64_t>(base32) << 30 | static_cast<std::uint64_t>(base29) << 15 | base14;
    Trace_FieldInfo_Add_Milliseconds(scr / 90);
    if (mpeg2) {
        Skip_Bits_UInt16(9, "system_clock_reference_extension");
        Skip_MarkBit_1();
        Read_Bits_UInt32(22, mux_rate, "program_mux_rate");
        Trace_FieldInfo_Add_UInt64(static_cast<std::uint64_t>(mux_rate) * 400, " bps");
        Skip_MarkBit_1();
        Skip_MarkBit_1();
        Skip_Bits_UInt8(5, "reserved");
        Read_Bits_UInt8(3, stuffing, "pack_stuffing_length");
    } else {
        Skip_MarkBit_1();
        Read_Bits_UInt32(22, mux_rate, "mux_rate");
        Trace_FieldInfo_Add_UInt64(static_cast<std::uint64_t>(mux_rate) * 400, " bps");
        Skip_MarkBit_1();
    }
    End_BitReading();
    Program_Mux_Rate = mux_rate;
    if (stuffing != 0) {
        if (Getter_Bytes_Left() < stuffing)
            Element_Read_Offset += stuffing; // measured against the element size by the caller
        else
            Skip_Bytes(stuffing, "padding");
    }
    return scr;
}

void File_MpegPs::Read_System_Header() {
    Label_Element("system_header_start");
    // The list of streams below decides on these three: they are set to 0 now, and an entry for
    // the stream sets its count back to 255. A private or SL stream that is not listed is thus not
    // waited for.
    Awaited_Private1 = Awaited_Private2 = Awaited_Sl = 0;
    std::uint64_t order = 0;
    std::uint32_t rate_bound = 0;
    std::uint8_t audio_bound = 0, video_bound = 0;
    bool fixed = false;
    Begin_BitReading();
    Skip_MarkBit_1();
    Read_Bits_UInt32(22, rate_bound, "rate_bound");
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(static_cast<std::uint64_t>(rate_bound) * 400, " bps");
    Skip_MarkBit_1();
    Read_Bits_UInt8(6, audio_bound, "audio_bound");
    Read_Bit_Flag(fixed, "fixed_flag");
    if (Trace_Active) Trace_FieldInfo_Add_Text(fixed ? "CBR" : "VBR");
    Skip_Bit_Flag("CSPS_flag");
    Skip_Bit_Flag("system_audio_lock_flag");
    Skip_Bit_Flag("system_video_lock_flag");
    Skip_MarkBit_1();
    Read_Bits_UInt8(5, video_bound, "video_bound");
    Skip_Bit_Flag("packet_rate_restriction_flag");
    Skip_Bits_UInt8(7, "reserved_byte");
    bool more = false;
    // A stream entry begins with its stream_id, whose top bit is 1. The bit is looked at without
    // being consumed, so the entry reader still finds the whole id, and a 0 bit ends the list.
    while (Is_Element_Usable() && Has_More_Bits() && (Peek_Bit_Flag(more), more))
        Read_System_Header_Entry(order);
    End_BitReading();
    if (Getter_Bytes_Left() > 0) Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    // An unknown count of 255 is replaced by the announced number, while a known one is added to:
    // 255 with an audio_bound of 2 becomes 2.
    Awaited_Audio = static_cast<std::uint8_t>((Awaited_Audio == 255 ? 0 : Awaited_Audio) + audio_bound);
    Awaited_Video = static_cast<std::uint8_t>((Awaited_Video == 255 ? 0 : Awaited_Video) + video_bound);
    if (Awaited_Private1 != 0 && Analysis_Window == static_cast<std::uint32_t>(50 * Program_Mux_Rate))
        Analysis_Window *= 32;
    Analysis_Window = std::min<std::uint64_t>(Analysis_Window, 0x800000);
    // Once the counts are known, further system headers are passed over. Reading the repeats would
    // add the same bounds to the counts again.
    if ((Awaited_Private1 != 0 || Awaited_Audio != 0) && Awaited_Video != 0) Main_Streams[0xBB].Parse_Payload = false;
    Main_Streams[0xBC].Parse_Payload = true;
}

// One stream of the system header, as an element named by its stream_id: the counters of the streams to await and
// the order of the stream.
void File_MpegPs::Read_System_Header_Entry(std::uint64_t& order) {
    static const char Hex[] = "0123456789ABCDEF";
    std::uint8_t id = 0;
    // The id is read ahead of its turn because the element needs its name before the bits inside
    // it are consumed.
    Peek_Bits_UInt8(8, id);
    const char name[3] = {Hex[id >> 4], Hex[id & 0x0F], 0};
    Push_Element_Named(name);
    Read_Bits_UInt8(8, id, "stream_id");
    if (Trace_Active) {
        const char* info = id >= 0xC0 && id <= 0xDF   ? "MPEG Audio"
                           : id >= 0xE0 && id <= 0xEF ? "MPEG Video"
                           : id == 0xB8               ? "For all MPEG Audio streams"
                           : id == 0xB9               ? "For all MPEG Video streams"
                           : id == 0xBD               ? "Private 1"
                           : id == 0xBF               ? "Private 2"
                           : id == 0xFD               ? "Private HD"
                                                      : "";
        Trace_ElementInfo_Add_Text(info);
    }
    // 0xB7 announces the long form of an entry: 24 more bits with a stream_id_extension come
    // before the buffer fields that all entries share.
    if (id == 0xB7) {
        Skip_MarkBit_1();
        Skip_MarkBit_1();
        for (int k = 0; k < 7; ++k)
            Skip_MarkBit_0();
        Skip_Bits_UInt8(7, "stream_id_extension");
        Skip_Bits_UInt8(8, "'10110110'");
    }
    bool scale = false;
    std::uint16_t bound = 0;
    Skip_MarkBit_1();
    Skip_MarkBit_1();
    Read_Bit_Flag(scale, "STD_buffer_bound_scale");
    Read_Bits_UInt16(13, bound, "STD_buffer_size_bound");
    // The bound counts in units of 128 bytes, or of 1024 when the scale bit is set: 232 with the
    // scale bit is 237568 bytes.
    if (Trace_Active) Trace_FieldInfo_Add_UInt64(static_cast<std::uint64_t>(bound) * (scale ? 1024 : 128), " bytes");
    Pop_Element();
    if (!Is_Element_Usable()) return;
    if (id == 0xBD) Awaited_Private1 = 255;
    if (id == 0xBF) Awaited_Private2 = 255;
    if (id == 0xFA) Awaited_Sl = 255;
    if (id == 0xFD) Awaited_Extension = 255;
    if (id == 0xBD) {
        // Private stream 1 can be listed several times. The first entry gives it its order and the
        // others are only counted.
        if (Main_Streams[id].Stream_Order == No_Value)
            Main_Streams[id].Stream_Order = order++;
        else
            ++Private1_Extra_Entries;
    } else if (id > 0xB9) {
        Main_Streams[id].Stream_Order = order++;
    }
}

// The program stream map gives the stream_type and registrations of the streams it lists; they steer the parsers
// chosen at each stream's first packet and name formats at fill time. A section parser reads it into tables of its
// own, indexed by stream_id; its CRC is not checked.
void File_MpegPs::Read_Program_Stream_Map() {
    Label_Element("program_stream_map");
    Mpeg_Version = 2;
    MpegTs_Tables tables;
    // The tables are indexed by an 8-bit stream_id here, so 256 places are enough. They are local
    // to this call, and what is needed later is copied into the stream records below.
    tables.Pids.Reset(256);
    File_Mpeg_Psi map;
    map.From_TS = false;
    map.Tables = &tables;
    Start_Sub_Parser(&map);
    if (Element_Read_Offset <= Element_Data_Size) Feed_Sub_Parser(&map, Getter_Position(), Getter_Bytes_Left());
    Element_Read_Offset = Element_Data_Size;
    Finish_Sub_Parser(&map);
    if (!Is_Element_Usable()) return;
    MpegPs_Stream& self = Main_Streams[0xBC];
    // A map packet carries no time stamp, so it is dated with the SCR of the last pack header. The
    // first map also sets the start.
    self.End_Pts = self.End_Dts = Main_Streams[0xBA].End_Pts;
    if (!self.Start_Pts.Known()) self.Start_Pts = self.Start_Dts = Main_Streams[0xBA].End_Pts;
    const MpegTs_ProgramEntry* program = nullptr;
    if (!tables.Transport_Streams.empty() && !tables.Transport_Streams.begin()->second.Programs.empty())
        program = &tables.Transport_Streams.begin()->second.Programs.begin()->second;
    for (std::size_t id = 0; id < 255; ++id) {
        // An entry the map did not make has no stream type.
        if (!tables.Pids.Has(id)) continue;
        const MpegTs_PidEntry& entry = *tables.Pids[id];
        // 0xFF marks an entry without a stream type. Copying it would overwrite what is known of
        // the stream.
        if (entry.Stream_Type == 0xFF) continue;
        MpegPs_Stream& record = Main_Streams[id];
        if (program) record.Program_Registration = program->Registration;
        record.Stream_Registration = entry.Registration;
        record.Stream_Type = entry.Stream_Type;
    }
}

void File_MpegPs::Read_Private_Stream_1() {
    Label_Element("private_stream_1");
    // A program stream does not say whether private stream 1 carries DVD sub-streams, so the first
    // payload bytes are examined anew for each packet. The outcome is the sub-stream id, the size
    // of the header in front of the data, and whether Quick_Skip_Unwanted may look for sub-stream
    // ids. Bare PES input has no such header.
    if (!Pes_Input) {
        Private1_Sub_Id = 0;
        Private1_Header_Size = 0;
        const std::uint64_t left = Getter_Bytes_Left();
        const std::uint8_t* p = Getter_Position();
        bool recognised = false;
        if (left >= 4) {
            const std::uint8_t id = p[0];
            // 0B 77 is the sync word of AC-3: the frames begin at once, there is no sub-stream
            // header, and the stream is kept under id 0.
            if (p[0] == 0x0B && p[1] == 0x77) {
                recognised = true;
                Private1_Has_Sub_Headers = false;
            } else if (id <= 0x0F || (id >= 0x20 && id <= 0x3F) || (id >= 0x70 && id <= 0x7F)) {
                recognised = true;
                Private1_Sub_Id = id;
                Private1_Header_Size = 1;
                Private1_Has_Sub_Headers = true;
            } else if (id == 0x80 && p[1] == 0 && p[2] == 0 && p[3] == 0) {
                recognised = true;
                Private1_Sub_Id = id;
                Private1_Header_Size = 4;
                Private1_Has_Sub_Headers = true;
            } else if (id >= 0xA0 && id <= 0xAF && left >= 7 && p[6] == 0x80) {
                recognised = true;
                Private1_Sub_Id = id;
                Private1_Header_Size = 1;
                Private1_Has_Sub_Headers = true;
            } else if (id == 0xFF) {
                if (p[1] == 0xA0 || p[1] == 0xA1 || p[1] == 0x90) {
                    recognised = true;
                    Private1_Sub_Id = p[3];
                    Private1_Header_Size = 4;
                    Private1_Has_Sub_Headers = false;
                }
            } else {
                const std::uint8_t count = p[1];
                // Read as a DVD audio header, byte 1 is the number of frames that begin in this
                // packet and bytes 2 and 3 point to the first of them, high byte first.
                const std::uint64_t next = static_cast<std::uint64_t>(p[2]) << 8 | p[3];
                const bool ac3 = (id >= 0x80 && id <= 0x87) || (id >= 0xB0 && id <= 0xCF);
                const bool dts = (id >= 0x88 && id <= 0x8F) || (id >= 0x98 && id <= 0x9F);
                // A DVD audio packet in which no frame begins (the end of the last frame) keeps its header
                // (DVD-Video: sub-stream id, number of frame headers 0, first access unit pointer).
                const bool continues = count == 0 && (ac3 || dts) && Private1_Streams.Has(id) &&
                                       std::as_const(Private1_Streams)[id].Packet_Count != 0;
                if (continues) {
                    recognised = true;
                    Private1_Sub_Id = id;
                    Private1_Header_Size = 4;
                    Private1_Has_Sub_Headers = true;
                } else if (count == 0 || next + 8 > left) {
                    recognised = true;
                    Private1_Sub_Id = id;
                    Private1_Header_Size = 0;
                    Private1_Has_Sub_Headers = false;
                } else {
                    // A header is believed only if a sync word of the matching format stands where
                    // the pointer leads. The pointer counts from its own last byte, so 1 means the
                    // byte right behind the 4-byte header, next + 3 = 4; one place on either side
                    // is accepted as well.
                    for (const std::uint64_t at : {next + 4, next + 3, next + 2}) {
                        if (recognised || at + 4 > left) continue;
                        if ((ac3 && p[at] == 0x0B && p[at + 1] == 0x77) ||
                            (dts && p[at] == 0x7F && p[at + 1] == 0xFE && p[at + 2] == 0x80 && p[at + 3] == 0x01))
                            recognised = true;
                    }
                    if (recognised) {
                        Private1_Sub_Id = id;
                        Private1_Header_Size = 4;
                        Private1_Has_Sub_Headers = true;
                    }
                }
            }
        }
        if (!recognised) {
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
            return;
        }
        if (Trace_Active && Private1_Sub_Id != 0) Trace_ElementInfo_Add_UInt8(Private1_Sub_Id, nullptr, 16);
    }
    MpegPs_Stream& record = Private1_Streams[Private1_Sub_Id];
    if (record.Packet_Count == 0) {
        if (Pes_Input) {
            // The first stream on bare PES input is taken as the single one, so the other classes
            // are set to 0 and this one to 1. The container around it knows the stream type, which
            // no pack layer could supply here.
            if (Awaited_Video == 255 && Awaited_Audio == 255) {
                Set_Awaited(0);
                Awaited_Private1 = 1;
                Private1_Sub_Id = 0;
                Private1_Header_Size = 0;
                Private1_Streams[0].Stream_Type = Transport_Stream_Type;
            } else if (!Is_Sub_Parser) {
                // A second kind of stream in a file that began with a PES packet shows that it is
                // a program stream after all. A sub-parser keeps the setting its container gave
                // it.
                Set_Awaited(255);
                Pes_Input = false;
            }
        }
        Accept_Program_Stream();
        ++Main_Streams[0xBD].Packet_Count;
        record.Parse_Payload = record.Want_Start_Timestamp = record.Want_End_Timestamp = true;
        record.First_Packet_Order = First_Packet_Counter++;
        // The sub-stream id is put one level below 0xBD while the parsers are chosen, so that
        // sub-streams of the same private stream can be told apart.
        if (Private1_Header_Size != 0) Push_Stream_Id_Level(Private1_Sub_Id);
        Choose_Parsers(record, Stream_Parser_Choice::Handler::Private1);
        if (Private1_Header_Size != 0) Pop_Stream_Id_Level();
    } else {
        ++record.Packet_Count;
    }
    // The branch for a first packet does not count it in the sub-stream's own record. Without this
    // line the next packet would choose the parsers again.
    if (record.Packet_Count == 0) record.Packet_Count = 1;

    Take_Header_Timestamps(record);
    if (!record.Parse_Payload) {
        Skip_Bytes(Getter_Bytes_Left(), "data");
        return;
    }
    const std::uint64_t left = Getter_Bytes_Left();
    if (Private1_Header_Size == 0)
        Emit_Demux_Event(Getter_Position(), left);
    else if (left >= Private1_Header_Size)
        Emit_Sub_Stream_Demux_Event(Private1_Sub_Id, Getter_Position() + Private1_Header_Size,
                                    left - Private1_Header_Size);
    // The header has been used and is taken off before the parsers see the data. The demux output
    // above likewise starts behind it.
    if (Private1_Header_Size != 0 && left >= Private1_Header_Size) Skip_Bytes(Private1_Header_Size, "DVD-Video data");
    Feed_Parsers(record, Awaited_Private1);
    Remember_Demux_Resume(1, Private1_Sub_Id);
}

void File_MpegPs::Read_Private_Stream_2() {
    Label_Element("private_stream_2");
    if (Pes_Input) {
        // HDV transport streams carry DV packs in private stream 2.
        if (Transport_Program_Registration == 0x54534856 && Transport_Stream_Type == 0xA0) { // "TSHV"
            Label_Element("DV A0");
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
            if (!Is_Accepted()) Accept_Parser_Traced("MPEG-PS");
            Request_Finish("MPEG-PS");
            return;
        }
        if (Transport_Program_Registration == 0x54534856 && Transport_Stream_Type == 0xA1)
            Read_Dv_A1();
        else
            Skip_Bytes(Getter_Bytes_Left(), "Unknown");
        if (!Is_Accepted()) Accept_Parser_Traced("MPEG-PS");
        return;
    }
    Skip_Bytes(Getter_Bytes_Left(), "DVD-Video");
    MpegPs_Stream& record = Main_Streams[0xBF];
    // The DVD navigation data becomes one Menu stream, unless the file is read as part of another
    // one that refers to it.
    if (!(Per_File_Config && Per_File_Config->Get_File_IsReferenced())) {
        record.Stream_Position = Create_Stream(StreamKind::Menu);
        record.Stream_Kind = StreamKind::Menu;
        Fill_Field_By_Name(StreamKind::Menu, record.Stream_Position, "Format", vosk::WideString(u"DVD-Video"));
        Fill_Field_By_Name(StreamKind::Menu, record.Stream_Position, "Codec", vosk::WideString(u"DVD-Video"));
    }
    // One packet is enough to know that the stream is there. The later ones are passed over, and
    // nothing waits for this class any more.
    record.Parse_Payload = false;
    Awaited_Private2 = 0;
}

// The recording date and time of an HDV "DV A1" pack, as "UTC YYYY-MM-DD hh:mm:ss" in the General stream: the first
// one gives Encoded_Date and Duration_Start, the last one Duration_End.
void File_MpegPs::Read_Dv_A1() {
    Label_Element("DV A1");
    // 31 bytes in front and the 13-byte pack make 44, so the fixed positions used below are all
    // inside the payload.
    if (Getter_Bytes_Left() < 44) {
        Mark_Data_Untrusted("Size is wrong");
        return;
    }
    Skip_Bytes(31, "Unknown");
    const std::uint8_t* b = Getter_Position();
    // Two decimal digits in one byte: 0x59 gives 5 * 10 + 9 = 59. The masks at the calls remove
    // the flag bits that share a byte with the tens digit.
    const auto number = [](std::uint8_t bcd) { return static_cast<std::uint8_t>((bcd >> 4) * 10 + (bcd & 0x0F)); };
    const std::uint8_t day = number(b[5] & 0x3F), month = number(b[6] & 0x1F), year = number(b[7]);
    const std::uint8_t second = number(b[9] & 0x7F), minute = number(b[10] & 0x7F), hour = number(b[11] & 0x3F);
    Skip_Bytes(13, "DV A1 pack");
    if (Getter_Bytes_Left() > 0) Skip_Bytes(Getter_Bytes_Left(), "Unknown");
    if (!Is_Element_Usable()) return;
    const vosk::WideString date =
        vosk::WideString().Decode_Utf8(vosk::Format_Date_Time_Utc(year, month, day, hour, minute, second));
    if (Query_Field_By_Name(StreamKind::General, 0, "Encoded_Date").empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "Encoded_Date", date);
        Fill_Field_By_Name(StreamKind::General, 0, "Duration_Start", date);
    }
    Fill_Field_By_Name(StreamKind::General, 0, "Duration_End", date, true);
}

void File_MpegPs::Read_Audio_Video(bool video) {
    Label_Element(video ? "Video" : "Audio");
    MpegPs_Stream& record = Main_Streams[Stream_Id];
    if (record.Packet_Count == 0) {
        if (Pes_Input) {
            // Both counts still unknown means that this is the first stream of the PES input. It
            // is then the one stream to wait for, and its type comes from the transport stream.
            if (Awaited_Video == 255 && Awaited_Audio == 255) {
                Set_Awaited(0);
                (video ? Awaited_Video : Awaited_Audio) = 1;
                record.Stream_Type = Transport_Stream_Type;
            } else if (!Is_Sub_Parser) {
                Set_Awaited(255);
                Pes_Input = false;
            }
        }
        // Without a stream map the type is still 0. An audio id means MPEG audio then, as type
        // 0x04 for MPEG-2 and 0x03 for MPEG-1, so that the choice of parsers has something to go
        // by.
        if (!video && record.Stream_Type == 0 && !Pes_Input) record.Stream_Type = Mpeg_Version == 2 ? 0x04 : 0x03;
        // An audio stream id (ISO/IEC 13818-1, Table 2-22) in PES packets of private data (stream type 0x06, which
        // names no format; some Blu-ray muxers write it for MPEG audio): the audio the id says.
        if (!video && Pes_Input && Transport_Stream_Type == 0x06 && record.Stream_Type == 0x06 && Stream_Id >= 0xC0 &&
            Stream_Id <= 0xDF)
            record.Stream_Type = Mpeg_Version == 2 ? 0x04 : 0x03;
        Accept_Program_Stream();
        record.First_Packet_Order = First_Packet_Counter++;
        Choose_Parsers(record, video ? Stream_Parser_Choice::Handler::Video : Stream_Parser_Choice::Handler::Audio);
    }
    ++record.Packet_Count;
    // The packet goes to the demux output whole unless its stream parser demuxes its own frames; an MVC
    // sub-bitstream waits in its demux buffer for the base view.
    const bool held_for_base_view = video && Transport_Stream_Type == 0x20 && Substream_Demux_Buffer;
    if (!held_for_base_view && (record.Parsers.empty() || !record.Parsers[0] || !record.Parsers[0]->Demux_Unpacketize))
        Emit_Demux_Event(Getter_Position(), Getter_Bytes_Left());
    Feed_Parsers(record, video ? Awaited_Video : Awaited_Audio);
    Remember_Demux_Resume(0, Stream_Id);
}

void File_MpegPs::Read_Extension_Stream() {
    Label_Element("With Extension");
    if (Trace_Active) Trace_ElementInfo_Add_Text(Get_Stream_Id_Extension_Name(Stream_Id_Extension));
    MpegPs_Stream& record = Extension_Streams[Stream_Id_Extension];
    const std::uint8_t id = Stream_Id_Extension;
    // The first packet of an extension id sets up its own record. 0xFD is one stream_id shared by
    // many streams, so the parsers and time spans hang on the extension id and not on the record
    // of 0xFD.
    if (record.Packet_Count == 0) {
        if (!Is_Accepted()) Accept_Parser_Traced("MPEG-PS");
        record.Parse_Payload = record.Want_Start_Timestamp = record.Want_End_Timestamp = true;
        record.First_Packet_Order = First_Packet_Counter++;
        Push_Stream_Id_Level(id);
        Choose_Parsers(record, Stream_Parser_Choice::Handler::Extension);
        Pop_Stream_Id_Level();
    }
    ++record.Packet_Count;
    ++Main_Streams[0xFD].Packet_Count;
    Take_Header_Timestamps(record);
    // An extension 0x72 packet extends the core stream of 0x71 or 0x76 when one of them has parsers: it goes to
    // those parsers, and to the demux output as a continuation of that core stream.
    const bool core_71 = id == 0x72 && !Extension_Streams[0x71].Parsers.empty();
    const bool core_76 = id == 0x72 && !Extension_Streams[0x76].Parsers.empty();
    if (record.Parse_Payload)
        Emit_Sub_Stream_Demux_Event(core_76   ? 0x76
                                    : core_71 ? 0x71
                                              : id,
                                    Getter_Position(), Getter_Bytes_Left(), core_71 || core_76 ? 1 : 0);
    if (!core_71 && !core_76) {
        Feed_Parsers(record, Awaited_Extension);
        Remember_Demux_Resume(2, id);
        return;
    }
    // Feeding consumes the payload and clears the current times. Both are saved here and put back
    // for each core stream, so that a second one gets the same bytes with the same time stamps as
    // the first.
    const std::uint64_t start = Element_Read_Offset;
    const std::uint64_t pts = Timing_Current.PTS, dts = Timing_Current.DTS;
    for (const std::uint8_t core : {std::uint8_t(0x71), std::uint8_t(0x76)}) {
        if (Extension_Streams[core].Parsers.empty()) continue;
        Element_Read_Offset = start;
        Timing_Current.PTS = pts;
        Timing_Current.DTS = dts;
        Feed_Parsers(Extension_Streams[core], Awaited_Extension);
        Remember_Demux_Resume(2, core);
    }
}

namespace {

// The kind of a DVD private stream 1 sub-stream, by its id.
const char* Private1_Sub_Name(std::uint8_t id) {
    // The ranges are the sub-stream numbers of DVD-Video and its successor. A null for the
    // remaining ids lets the caller leave out the text.
    if (id >= 0x20 && id <= 0x3F) return "RLE";
    if (id >= 0x80 && id <= 0x87) return "AC3";
    if ((id >= 0x88 && id <= 0x8F) || (id >= 0x98 && id <= 0x9F)) return "DTS";
    if (id >= 0x90 && id <= 0x97) return "SDDS";
    if (id >= 0xA0 && id <= 0xAF) return "LPCM";
    if (id >= 0xB0 && id <= 0xBF) return "MLP";
    if (id >= 0xC0 && id <= 0xCF) return "AC3+";
    return nullptr;
}

// Nanoseconds to 90 kHz ticks, halves up.
std::uint64_t Ticks_From_Ns(std::uint64_t ns) {
    // One tick is 100000 / 9 ns, so the inverse is * 9 / 100000, with half the divisor added for
    // rounding: 1000000000 ns give 90000. The product is formed in 128 bits because a 64-bit one
    // could overflow for large times.
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(ns) * 9 + 50000) / 100000);
}

} // namespace

// The time span of a private stream 1 sub-stream or an extension stream, from the headers of its packets.
void File_MpegPs::Take_Header_Timestamps(MpegPs_Stream& record) {
    if (!Header_Pts.Known()) return;
    if (record.Want_End_Timestamp) {
        std::uint64_t value = Header_Pts.Value;
        const MpegPs_Timestamp& reference = record.End_Pts.Known() ? record.End_Pts : record.Start_Pts;
        // The same wrap rule as in Store_Timestamp, applied to the sub-stream's own times: several
        // sub-streams share one stream_id, and each has to increase by itself. The start time
        // stands in when the end was forgotten after a jump.
        while (reference.Known() && value + Half_Wrap < reference.Value)
            value += Wrap;
        record.End_Pts = MpegPs_Timestamp{Header_Pts.Offset, value};
        record.End_Dts = Header_Dts.Known() ? Header_Dts : record.End_Pts;
        record.End_Past_Last_Frame = false;
    }
    if (Want_Start_Timestamps && record.Want_Start_Timestamp) {
        record.Start_Pts = Header_Pts;
        record.Start_Dts = Header_Dts.Known() ? Header_Dts : Header_Pts;
        record.Want_Start_Timestamp = false;
    }
}

// Feeds the rest of the element to the stream's candidate parsers. A candidate that gives up is dropped; the first
// one that accepts is kept alone; a stream whose parser is filled lowers the awaited count of its class once. An
// accepted parser's own time stamps become the stream's latest ones.
void File_MpegPs::Feed_Parsers(MpegPs_Stream& record, std::uint8_t& awaited) {
    const std::uint64_t left = Getter_Bytes_Left();
    const std::uint8_t* data = Getter_Position();
    // A stream that is settled on one parser which has finished needs no more data. The bytes are
    // skipped and the times cleared as at the normal end of this method.
    if (record.Parsers.size() == 1 && record.Parsers[0] && record.Parsers[0]->Is_Finished()) {
        if (left != 0) Skip_Bytes(left, "data");
        Timing_Current.PTS = Timing_Current.DTS = No_Value;
        return;
    }
    if (Stream_Id == 0xBD && !Pes_Input && Trace_Active)
        if (const char* name = Private1_Sub_Name(Private1_Sub_Id)) Trace_ElementInfo_Add_Text(name);
    // Noted before the parsers run, because it is needed afterwards to judge whether the packet
    // had a time stamp and to file the payload by its DTS.
    const std::uint64_t packet_dts = Timing_Current.DTS != No_Value ? Timing_Current.DTS : Timing_Current.PTS;
    for (std::size_t k = 0; k < record.Parsers.size();) {
        File__Analyze* parser = record.Parsers[k].get();
        if (!parser || parser->Is_Finished()) {
            ++k;
            continue;
        }
        if (parser->Uses_Container_Timing) {
            if (Timing_Current.PCR != No_Value) parser->Timing_Current.PCR = Timing_Current.PCR;
            Stamp_Sub_Parser(*parser, Timing_Current.PTS, Timing_Current.DTS);
        }
        const bool probing = record.Parsers.size() > 1;
        if (probing) Push_Element_Named("Test");
        const bool stamp_waits = parser->Packet_Stamp_At != No_Value;
        // The times the parser starts from, taken before it is fed. Comparing them with its times
        // afterwards shows whether it has read frames and moved on.
        const std::uint64_t given_pts = stamp_waits ? parser->Packet_Stamp_Pts : parser->Timing_Current.PTS;
        const std::uint64_t given_dts = stamp_waits ? parser->Packet_Stamp_Dts : parser->Timing_Current.DTS;
        parser->Pes_Start_Available = Pes_Start_Available;
        parser->Pes_Start_Value = Pes_Start_Value;
        parser->Caption_Services_Declared = Caption_Services_Declared;
        parser->Sub_Streams_Declared = Sub_Streams_Declared;
        Feed_Sub_Parser(parser, data, left);
        if (Is_Sub_Parser && parser->Frame_Number != No_Value) Frame_Number = parser->Frame_Number;
        if (parser->Is_Accepted()) {
            // The stream's own record: a private stream 1 sub-stream or an extension stream holds its time span.
            // A stamp still waiting for its packet's first frame is where the stream stands.
            const bool waiting = parser->Packet_Stamp_At != No_Value;
            const std::uint64_t pts = waiting ? parser->Packet_Stamp_Pts : parser->Timing_Current.PTS;
            const std::uint64_t dts = waiting ? parser->Packet_Stamp_Dts : parser->Timing_Current.DTS;
            if (pts != No_Value) record.End_Pts.Value = Ticks_From_Ns(pts);
            if (dts != No_Value) record.End_Dts.Value = Ticks_From_Ns(dts);
            // Past the last frame only when the parser moved the times on: one that keeps the packet's times (or
            // has not read the packet's last frame yet) leaves the last frame's duration to be added. A packet
            // without time stamps that the parser read no frame of leaves it as the packets before left it.
            const bool moved = pts != given_pts || dts != given_dts;
            if ((pts != No_Value || dts != No_Value) && (moved || packet_dts != No_Value))
                record.End_Past_Last_Frame = !parser->Uses_Container_Timing || moved;
        }
        if (!Caption_Data_Seen && parser->Caption_Data_Seen) {
            // The same step from four to sixteen seconds as the factors 200 and 800 in
            // Read_Pack_Header, for the case that captions turn up after the window was set.
            // Caption_Data_Seen makes sure that it happens once.
            Analysis_Window *= 4;
            // Below parse speed 1 a window holds at most 16 MiB, captions or not.
            const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 0.5F;
            if (speed < 1.0F) Analysis_Window = std::min(Analysis_Window, Mpeg_Window_Below_Full_Speed);
            Caption_Data_Seen = true;
        }
        if (probing) Pop_Element();
        if (probing) {
            if (parser->Is_Finished() && !parser->Is_Accepted()) {
                record.Parsers.erase(record.Parsers.begin() + static_cast<std::ptrdiff_t>(k));
                // The next candidate has moved to index k through the removal, so k must not be
                // raised.
                continue;
            }
            if (parser->Is_Accepted()) {
                // The accepted parser is moved out before the list is cleared, otherwise it would
                // be destroyed with the others. The pointer parser stays valid, since only its
                // owner changes. With k at 0 and one entry left, the loop ends after this round.
                auto kept = std::move(record.Parsers[k]);
                record.Parsers.clear();
                record.Parsers.push_back(std::move(kept));
                k = 0;
            }
        }
        if (record.Parsers.size() == 1) {
            if (!record.Is_Filled && parser->Is_Filled()) {
                record.Is_Filled = true;
                // 0 and 255 are not numbers of streams, so they are not lowered: 0 would turn into
                // 255 and make the parser wait again. Is_Filled sees to it that a stream is
                // counted once.
                if (awaited != 0 && awaited != 255) --awaited;
            }
            // A parser can find a first frame that is shown earlier than the first PTS of the
            // packets, for instance with reordered pictures. The start is then moved back.
            // First_PTS is in nanoseconds, and * 90 / 1000000 turns it into ticks.
            if (parser->First_PTS != No_Value && record.Start_Pts.Known()) {
                const std::uint64_t first = (static_cast<unsigned __int128>(parser->First_PTS) * 90 + 500000) / 1000000;
                if (first < record.Start_Pts.Value)
                    record.Start_Pts = MpegPs_Timestamp{Source_Offset + Buffer_Cursor, first};
            }
        }
        ++k;
    }
    Unsuppress_Element();
    if (Substream_Demux_Buffer) Demux_Substream(packet_dts, data, left);
    if (left != 0) Skip_Bytes(left, "data");
    if (record.Parsers.empty() && record.Packet_Count > 16 && !record.Is_Filled) {
        // Nothing reads this stream: it no longer holds the parser back.
        record.Is_Filled = true;
        if (awaited != 0 && awaited != 255) --awaited;
    }
    // The stamps belong to this packet's data. Left in place, they would be given to a later
    // packet that has none.
    Timing_Current.PTS = Timing_Current.DTS = No_Value;
}

// The MVC demux buffer: a base view hands out the oldest waiting block of its sub-bitstream once its own packets
// have passed that block's DTS (one block per packet); a sub-bitstream adds its payload to the block of its DTS.
void File_MpegPs::Demux_Substream(std::uint64_t dts, const std::uint8_t* data, std::uint64_t size) {
    MpegPs_Demux_Buffer& buffer = *Substream_Demux_Buffer;
    // Stream type 0x1B is the AVC base view and 0x20 its MVC sub-bitstream. The base view acts at
    // the start of a stamped packet, so a waiting block is not put into the middle of an access
    // unit.
    if (Transport_Stream_Type == 0x1B && Pes_Start_Available && Pes_Start_Value) {
        if (!buffer.Blocks.empty() && buffer.Blocks.front().Dts < dts) {
            const MpegPs_Demux_Buffer::Block& block = buffer.Blocks.front();
            Emit_Demux_Event(block.Data.data(), block.Data.size(), 1);
            // Held counts the reserved capacity and not the bytes used, in the same way as Append
            // adds it. The block is handed out before it is removed, as the event reads straight
            // from its memory.
            buffer.Held -= block.Data.capacity();
            buffer.Blocks.pop_front();
        }
    } else if (Transport_Stream_Type == 0x20) {
        buffer.Append(dts, data, size);
    }
}

void File_MpegPs::Push_Stream_Id_Level(std::uint8_t id) {
    // Set first, so that Pop_Stream_Id_Level knows that nothing was pushed when the level limit
    // makes this method return early. There is one place for the saved code, so two pushes must
    // not be nested.
    Pushed_Element_Code = No_Value;
    if (Stream_Id_Count < 1 || Stream_Id_Count >= Stream_Id_Capacity) return;
    Stream_Ids[Stream_Id_Count - 1] = Current_Element_Code;
    Stream_Id_Widths[Stream_Id_Count] = 2;
    Stream_Id_Formats[Stream_Id_Count] = 0x70;
    ++Stream_Id_Count;
    Pushed_Element_Code = Current_Element_Code;
    Current_Element_Code = id;
}

void File_MpegPs::Pop_Stream_Id_Level() {
    if (Pushed_Element_Code == No_Value) return;
    --Stream_Id_Count;
    Stream_Ids[Stream_Id_Count] = 0;
    Current_Element_Code = Pushed_Element_Code;
    Pushed_Element_Code = No_Value;
}

void File_MpegPs::Emit_Sub_Stream_Demux_Event(std::uint8_t id, const std::uint8_t* data, std::uint64_t size,
                                              std::uint8_t content_type) {
    Push_Stream_Id_Level(id);
    Emit_Demux_Event(data, size, content_type);
    Pop_Stream_Id_Level();
}

void File_MpegPs::Remember_Demux_Resume(std::uint8_t table, std::uint8_t id) {
    // Only a packet whose data caused a demux event is remembered. Parse_Whole_Buffer then returns
    // to the same stream's parser, which may hold further frames.
    if (!Per_File_Config || !Per_File_Config->Demux_Event_Sent) return;
    Demux_Resume_Table = table;
    Demux_Resume_Id = id;
}

// A stream parser that sent a demux event in packet-by-packet delivery goes on with what it holds before the new
// buffer is read.
void File_MpegPs::Parse_Whole_Buffer() {
    // 255 means that no stream is waiting to go on; 0, 1 and 2 name the three tables.
    if (Demux_Resume_Table > 2) return;
    MpegPs_Stream_Table& table = Demux_Resume_Table == 0   ? Main_Streams
                                 : Demux_Resume_Table == 1 ? Private1_Streams
                                                           : Extension_Streams;
    if (table.Has(Demux_Resume_Id) && !table[Demux_Resume_Id].Parsers.empty()) {
        if (File__Analyze* parser = table[Demux_Resume_Id].Parsers[0].get()) {
            // A length of 0 gives the parser no new bytes and lets it work on what it holds from
            // before.
            Feed_Sub_Parser(parser, Buffer_Data ? Buffer_Data + Buffer_Cursor : nullptr, 0);
            if (Is_Sub_Parser && parser->Frame_Number != No_Value) Frame_Number = parser->Frame_Number;
        }
    }
    // Another event was sent, so the parser may still have more: the stream stays marked for the
    // next call. Otherwise the mark is removed.
    if (Per_File_Config && Per_File_Config->Demux_Event_Sent) return;
    Demux_Resume_Table = 255;
}

void MpegPs_Demux_Buffer::Append(std::uint64_t dts, const std::uint8_t* data, std::uint64_t size) {
    // Consecutive packets with the same DTS are parts of one access unit and share a block. Only
    // the last block is compared, as the packets arrive in DTS order.
    if (Blocks.empty() || Blocks.back().Dts != dts) {
        // Data that would push the buffer over its limit is dropped here, before a block is made,
        // so no empty block is left behind.
        if (Held + size > Held_Limit) return;
        Blocks.emplace_back();
        Blocks.back().Dts = dts;
        Blocks.back().Data.reserve(static_cast<std::size_t>(size));
        Held += Blocks.back().Data.capacity();
    }
    std::vector<std::uint8_t>& bytes = Blocks.back().Data;
    const std::uint64_t needed = bytes.size() + size;
    const std::uint64_t capacity = bytes.capacity();
    if (needed > capacity) {
        // Doubling, as far as the limit of the whole buffer allows.
        if (Held - capacity + needed > Held_Limit) return;
        // At least what is needed, at best twice the capacity, and at most what the other blocks
        // leave of the limit. With a capacity of 1000 and 1200 needed, 2000 are reserved. The test
        // above has made sure that the needed size itself fits.
        const std::uint64_t grown = std::min(std::max(needed, capacity * 2), Held_Limit - (Held - capacity));
        bytes.reserve(static_cast<std::size_t>(grown));
        Held = Held - capacity + bytes.capacity();
    }
    if (size != 0) bytes.insert(bytes.end(), data, data + size);
}

// ---------------------------------------------------------------------------------------------------------------
// Settling, discontinuities and seeking

void File_MpegPs::Finish_Buffer() {
    if (Is_Filled() || Main_Streams.empty() || First_Sync_Offset == No_Value) return;
    // The distance read since the first packet. The smaller of the two offsets is subtracted, so
    // that the unsigned result is 0 and not huge when the position lies before the first packet,
    // as after a seek.
    const std::uint64_t read =
        Source_Offset + Buffer_Length - std::min(First_Sync_Offset, Source_Offset + Buffer_Length);
    // The window is used up. A stream that was not accepted by then is refused; for an accepted
    // one the waiting ends, and it is filled with what was found.
    if (read > Analysis_Window) {
        if (!Is_Accepted()) {
            Reject_Parser("MPEG-PS");
            return;
        }
        Set_Awaited(0);
    }
    // A single class still at 255 or with an unfilled stream keeps the analysis going. Once all
    // six are 0 the results are filled, which can happen long before the window ends.
    if (Awaited_Video != 0 || Awaited_Audio != 0 || Awaited_Private1 != 0 || Awaited_Private2 != 0 ||
        Awaited_Extension != 0 || Awaited_Sl != 0)
        return;
    if (!Is_Accepted()) {
        Accept_Parser("MPEG-PS");
        if (!Is_Sub_Parser) Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString(u"MPEG-PS"));
    }
    Run_Fill("MPEG-PS");
    const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 0.5F;
    // The jump is worth making only if more than one window lies between here and the end. At 20
    // MB read with a 5 MB window, a 24 MB file is read on to its end and a 1 GB file is not. At
    // full speed the whole file is read.
    if (!Must_Continue && Source_Size != No_Value && Source_Offset + Buffer_Length + Analysis_Window < Source_Size &&
        speed < 1.0F) {
        Jump_From_End(Analysis_Window);
        Resync_After_Jump();
    }
}

void File_MpegPs::Handle_Discontinuity() {
    // Everything read from here on lies somewhere else in the file, so no first time stamp may be
    // taken from it. The end times are forgotten below for the opposite reason: they are to be
    // found again after the jump.
    Want_Start_Timestamps = false;
    Sl_Last_Au_End = true;
    // The remembered search position belongs to an element that the jump has left.
    Search_From = No_Value;
    if (Main_Streams.empty()) return;
    Main_Streams[0xBB].Parse_Payload = false;
    for (auto* table : {&Main_Streams, &Private1_Streams, &Extension_Streams}) {
        for (MpegPs_Stream& record : *table) {
            record.End_Pts = record.End_Dts = MpegPs_Timestamp();
            record.End_Past_Last_Frame = false;
            record.Want_Start_Timestamp = false;
            // The stream parsers hold data from before the jump. They are told too, or they would
            // join it to the bytes that come after.
            for (auto& parser : record.Parsers)
                parser->Resync_After_Jump();
        }
        // Clears the wish for a start time in the preset flags as well, so a stream that first
        // appears after the jump does not take its start from there.
        table->Drop_Preset_Start_Timestamp();
    }
}

std::int64_t File_MpegPs::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    // Methods 2 and 3 get an answer of their own, -2, apart from the -1 for an unknown method or
    // an unknown source size. 1 reports that the jump was made.
    if (method == 2 || method == 3) return -2;
    if (method > 1 || Source_Size == No_Value) return -1;
    // Method 0 is a byte offset. Method 1 counts in ten-thousandths of the source, so 2500 is a
    // quarter of the way; the product is formed as a double and thus cannot overflow.
    const std::uint64_t offset =
        method == 0 ? value : static_cast<std::uint64_t>(static_cast<double>(value) * Source_Size / 10000);
    Jump_To_Offset(offset);
    Resync_After_Jump();
    return 1;
}

// Asks the parsers in turn and returns the first answer that is not 0, which means that none of
// them has the output.
std::uint64_t File_MpegPs::Get_Duplicate_Output_By_Index(std::uint64_t index) {
    for (MpegPs_Stream& record : Main_Streams)
        for (auto& parser : record.Parsers)
            if (const std::uint64_t answer = parser->Get_Duplicate_Output_By_Index(index)) return answer;
    return 0;
}

std::uint64_t File_MpegPs::Get_Duplicate_Output_By_Name(const vosk::WideString& target) {
    for (MpegPs_Stream& record : Main_Streams)
        for (auto& parser : record.Parsers)
            if (const std::uint64_t answer = parser->Get_Duplicate_Output_By_Name(target)) return answer;
    return 0;
}

// No second pass; at the default speed the streams whose end was seen read their payload again for the last
// window, so that their parsers see its frames.
bool File_MpegPs::Needs_Second_Pass() {
    const float speed = Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : 0.5F;
    if (Is_Sub_Parser || Main_Streams.empty() || speed >= 1.0F) return false;
    for (auto* table : {&Main_Streams, &Private1_Streams, &Extension_Streams})
        for (MpegPs_Stream& record : *table)
            if (record.End_Pts.Offset != No_Value || record.End_Dts.Offset != No_Value) record.Parse_Payload = true;
    return false;
}

bool Is_Dvd_Title_Set_Start(const vosk::WideString& name, std::uint64_t size) {
    static const std::u16string Ending = u"1.VOB";
    // The size must lie from 1008 MiB up to but not including 1 GiB, the size at which DVD title
    // sets are split. A first file that is smaller is taken to be complete. The length of the name
    // is tested first, so that the subtraction cannot go below zero.
    return name.size() >= Ending.size() && name.compare(name.size() - Ending.size(), Ending.size(), Ending) == 0 &&
           size >= 0x3F000000 && size < 0x40000000;
}

void File_MpegPs::Declare_Streams() {
    // A DVD title set's first file of a full size continues in the numbered files after it.
    if (Is_Sub_Parser || !Per_File_Config || Per_File_Config->File_Names.empty()) return;
    // The position may already stand behind the last name, so it is limited to the last one. The
    // list is not empty here, which the line above has made sure of, and size() - 1 is therefore a
    // real index.
    const std::uint64_t current =
        std::min<std::uint64_t>(Per_File_Config->File_Names_Pos, Per_File_Config->File_Names.size() - 1);
    if (Is_Dvd_Title_Set_Start(Per_File_Config->File_Names[current], Source_Size)) Gather_Title_Set();
}

// VTS_01_1.VOB, VTS_01_2.VOB ... are read as one program stream; no start delay from the file number.
void File_MpegPs::Gather_Title_Set() {
    Detect_File_Sequence(1, vosk::WideString(), true);
}

} // namespace orbicle
