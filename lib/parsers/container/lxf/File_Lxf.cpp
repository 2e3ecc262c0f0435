// LXF packets: the signature search, packet headers (versions 0 and 1), the header packet's disk segment and
// extended fields, picture, vertical-blanking and audio blocks handed to their candidate parsers, the fill and the
// finishing, and seeking through an index of packet offsets.
#include "parsers/container/lxf/File_Lxf.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Nested_Analysis.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/dv/File_DvDif.h"

#include "Byte_Order.h"
#include "Os_File.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace orbicle {

namespace {

// The same eight bytes exist twice and must change together: the array serves the byte-wise
// comparison of a signature cut by the end of a buffer, the word below serves the comparison of a
// whole one.
constexpr std::uint8_t Signature[8] = {0x4C, 0x45, 0x49, 0x54, 0x43, 0x48, 0x00, 0x00}; // "LEITCH" 00 00
constexpr std::uint64_t Signature_Word = 0x4C45495443480000;

// The eight bytes of a packet header's signature, read as one word: a memcmp (intercepted by the sanitizers) for
// every packet and every position of a search cost more than the packet's parse.
bool Is_Signature(const std::uint8_t* bytes) {
    // The big-endian read keeps the bytes in file order, so the word compares equal on hosts of
    // either byte order. Callers make sure that eight bytes are there.
    return vosk::Read_UInt64_BE(bytes) == Signature_Word;
}
// The raw type cannot serve as the element code: a type of 0x102, for instance, would be taken for
// a picture block by Read_Element_Payload(). This value lies outside the codes 0 to 2, 0x100 to
// 0x102 and 0x200 to 0x21F that it tells apart.
constexpr std::uint64_t Code_Other_Type = 0xFFFFFFFE; // a packet type other than 0 to 2: no payload

std::uint32_t Read_Le32(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift; left as a promoted int, a top byte of
    // 0x80 or more would reach the sign bit. The bytes 78 56 34 12 give 0x12345678.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t Read_Le64(const std::uint8_t* bytes) {
    return Read_Le32(bytes) | static_cast<std::uint64_t>(Read_Le32(bytes + 4)) << 32;
}

std::uint64_t Round_Ns(double value) {
    // Negative input becomes 0 rather than wrapping in the unsigned result; halves round up, so
    // 2.5 gives 3. Callers also use it for milliseconds, ticks and packet counts, not for
    // nanoseconds alone.
    return value <= 0 ? 0 : static_cast<std::uint64_t>(std::llround(value));
}

const char* Video_Format_Name(std::uint8_t format) {
    static const char* const Names[16] = {"JPEG", "MPEG Video", "MPEG Video", "MPEG Video", "DV",  "DV",  "DV", "RGB",
                                          "Gray", "MPEG Video", "AVC",        "AVC",        "AVC", "AVC", "",   ""};
    // The mask keeps the index inside the 16 names whatever the caller passes. The name goes to
    // the trace only; the stream's format comes from the codec parsers.
    return Names[format & 15];
}

// The source is a regular file of the local file system (not standard input, a pipe, a URL or a device).
bool Is_Regular_Local_File(const vosk::WideString& name) {
    if (!Can_Reopen_Source(name)) return false;
    std::string bytes;
    if (!vosk::Encode_Os_Name(name, bytes)) return false;
    struct stat info {};
    // stat() follows symbolic links, so a link to a regular file counts as one. A file that cannot
    // be examined counts as not regular, and Build_Seek_Index() then gives up.
    return ::stat(bytes.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

File_Lxf::File_Lxf() {
    Parser_Label = "LXF";
    Stream_Id_Widths[0] = 4;
    Stream_Id_Formats[0] = 14;
    Demux_Level_Mask = 2;
    Must_Synchronise = true;
    // The pause of packet-by-packet mode comes after the header packet instead.
    Accept_Without_Pause = true;
}

File_Lxf::~File_Lxf() {
    // The ancillary parser is held by slot 1 too: let that copy go before the slots are destroyed.
    if (Ancillary_Parser && Video_Slots.size() > 1)
        for (auto& parser : Video_Slots[1].Parsers)
            if (parser.get() == Ancillary_Parser.get()) static_cast<void>(parser.release());
}

float File_Lxf::Current_Parse_Speed() const {
    // The speed set for this file goes before the process-wide one. It is asked for at each use,
    // so a change during the parse takes effect with the next block.
    return Per_File_Config ? Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

void File_Lxf::Handle_Discontinuity() {
    // What describes the current position is dropped, because the next packet may lie anywhere.
    // The first time stamps, the frame rate, the packet durations and the seek index stay:
    // Conclude_Streams() measures the length of the streams from the first time stamp to the last
    // end seen after the jump.
    Video_Block_Sizes.clear();
    Audio_Track_Sizes.clear();
    // Forgotten together with Last_Audio_Entry below: otherwise a picture after the jump whose
    // time matched the old audio packet would be indexed at that packet's offset.
    Last_Audio_Offset = No_Value;
    Video_Block_Pos = No_Value;
    Audio_Track_Pos = No_Value;
    Last_Video_End = No_Value;
    Last_Audio_End = No_Value;
    Last_Audio_Entry = Lxf_Index_Entry();
    for (auto* slots : {&Video_Slots, &Audio_Slots})
        for (Lxf_Stream_Slot& slot : *slots)
            for (auto& parser : slot.Parsers)
                parser->Resync_After_Jump();
}

bool File_Lxf::Blocks_Pending() const {
    // Blocks of size zero do not count, in step with Read_Element_Header(), which steps over them.
    // If they counted, a packet ending in empty blocks would keep Check_Sync() from looking for
    // the next signature.
    if (Video_Block_Pos != No_Value)
        for (std::uint64_t k = Video_Block_Pos; k < Video_Block_Sizes.size(); ++k)
            if (Video_Block_Sizes[k] != 0) return true;
    if (Audio_Track_Pos != No_Value)
        for (std::uint64_t k = Audio_Track_Pos; k < Audio_Track_Sizes.size(); ++k)
            if (Audio_Track_Sizes[k] != 0) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Synchronisation

bool File_Lxf::Test_File_Header() {
    // Too few bytes is not a refusal: the answer is false without a rejection, so the test can be
    // made again with more data. A wrong signature does reject the parser.
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 8) return false;
    if (Is_Signature(Buffer_Data + Buffer_Cursor)) return true;
    Reject_Parser("LXF");
    return false;
}

bool File_Lxf::Find_Sync() {
    std::uint64_t p = Buffer_Cursor;
    const std::uint64_t size = Buffer_Length;
    // Twenty bytes cover the signature, version, header size and packet type, so whoever goes on
    // from here can read the type at offset 16.
    while (p + 20 <= size) {
        if (Is_Signature(Buffer_Data + p)) break;
        // The signature ends with two zero bytes: every second byte is probed for one.
        std::uint64_t q = p + 8;
        // With p at 100, a signature starting at 101 has its zeros at 107 and 108, one starting at
        // 102 has them at 108 and 109. Both are met by the probe at 108, and a step of 2 cannot
        // jump over a pair of zeros.
        while (q < size && Buffer_Data[q] != 0)
            q += 2;
        if (q >= size) {
            // No zero was probed up to the end. A signature could still start in the last seven
            // bytes, its second zero not yet read, so p goes back to the first such place and the
            // tail check below decides.
            p = q - 7;
            break;
        }
        // The byte before the hit tells which zero was met: if it is zero too, the hit is the last
        // byte of the signature and the start is q - 7, otherwise q - 6. At 108 that gives 101 or
        // 102. As q is at least p + 8, p moves forward each time.
        p = Buffer_Data[q - 1] == 0 ? q - 7 : q - 6;
    }
    if (p + 20 > size) {
        // A signature cut by the end of the buffer stays for the next one.
        for (std::uint64_t left = 7; left >= 1; --left)
            if (p <= size && size - p == left && std::memcmp(Buffer_Data + p, Signature, left) != 0) ++p;
        // The cursor moves past everything that cannot start a signature, so the next call does
        // not search the same bytes again.
        Buffer_Cursor = std::min(p, size);
        return false;
    }
    Buffer_Cursor = p;
    // Acceptance waits for the first signature found here, and happens once. The buffer size hint
    // is fetched at the same time; until then it is null and Read_Element_Header() leaves the
    // reader's buffer alone.
    if (!Is_Accepted()) {
        Accept_Parser("LXF");
        Fill_Field_By_Name(StreamKind::General, 0, "Format", u"LXF");
        if (Per_File_Config) Buffer_Size_Hint = Per_File_Config->Get_File_Buffer_Size_Hint_Pointer();
    }
    if (Seek_Target == No_Value) return true;

    // A time seek is pending: the video packet found here joins the index, and the seek goes on.
    const std::uint64_t offset = Source_Offset + p;
    if (Seek_Index.find(offset) == Seek_Index.end()) {
        // The fields read below end at byte 42; a whole version 1 header of 72 bytes is waited
        // for. The cursor is already on the signature, so the next call finds it at once.
        if (size - p < 72) return false;
        const std::uint8_t* bytes = Buffer_Data + p;
        // Only a picture packet (type 0) joins the index here. For another type the seek goes on
        // with the index as it was, and the larger divisor makes it try another offset.
        if (Read_Le32(bytes + 16) == 0) {
            const std::uint32_t version = Read_Le32(bytes + 8);
            Lxf_Index_Entry entry;
            // Version 0 stores time stamp and duration in 32 bits at 24 and 28, version 1 in 64
            // bits at 24 and 32. These offsets must match the order of the reads in
            // Read_Element_Header().
            entry.TimeStamp = version == 0 ? Read_Le32(bytes + 24) : version == 1 ? Read_Le64(bytes + 24) : 0;
            entry.Duration = version == 0 ? Read_Le32(bytes + 28) : version == 1 ? Read_Le64(bytes + 32) : 0;
            entry.End = entry.TimeStamp + entry.Duration;
            // The picture type is the top two bits of the third byte of the format field, after 4
            // + 7 + 3 + 8 other bits. That field starts at 32 in version 0 and at 40 in version 1,
            // hence bytes 34 and 42.
            entry.Picture_Type = static_cast<std::uint8_t>(bytes[version == 0 ? 34 : 42] >> 6);
            Seek_Index[offset] = entry;
            // The new entry narrows the interval that holds the target, so the bisection starts
            // again from its middle.
            Bisection_Divisor = 2;
        }
    }
    // No_Value as the time means "go on with the pending target". A result of 0 means that no jump
    // was made and the packet found here is parsed; after a jump the buffer no longer matches the
    // position, so synchronisation is not reported.
    return Seek_To(2, No_Value, 0) == 0;
}

bool File_Lxf::Check_Sync() {
    // Between the blocks of a packet the cursor stands on payload, where no signature is to be
    // expected; testing for one there would lose synchronisation in the middle of each packet.
    if (Blocks_Pending()) return true;
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 16) return false;
    if (!Is_Signature(Buffer_Data + Buffer_Cursor)) In_Sync = false;
    return true;
}

bool File_Lxf::Test_Element_Header() {
    // Sixteen bytes hold the signature, version and header size, all that is needed to learn how
    // long the header is. A pending block needs none, its size being known from the packet header.
    return Blocks_Pending() || (Buffer_Cursor <= Buffer_Length && Buffer_Length - Buffer_Cursor >= 16);
}

// ---------------------------------------------------------------------------------------------------------------
// Packet headers and blocks

void File_Lxf::Read_Element_Header() {
    // The blocks of the last packet come before any new packet header. Each gets a code built from
    // its place: 0x100 metadata, 0x101 vertical blanking, 0x102 picture. With sizes 0, 0 and 5000
    // the first element returned is 0x102.
    if (Video_Block_Pos != No_Value) {
        while (Video_Block_Pos < Video_Block_Sizes.size() && Video_Block_Sizes[Video_Block_Pos] == 0)
            ++Video_Block_Pos;
        if (Video_Block_Pos < Video_Block_Sizes.size()) {
            Set_Header_Code_Named(0x100 + Video_Block_Pos, "Stream");
            Set_Header_Size(Video_Block_Sizes[Video_Block_Pos]);
            // The position moves on as soon as the block is announced, so Blocks_Pending() speaks
            // of the blocks after this one.
            ++Video_Block_Pos;
            return;
        }
    }
    if (Audio_Track_Pos != No_Value) {
        while (Audio_Track_Pos < Audio_Track_Sizes.size() && Audio_Track_Sizes[Audio_Track_Pos] == 0)
            ++Audio_Track_Pos;
        if (Audio_Track_Pos < Audio_Track_Sizes.size()) {
            Set_Header_Code_Named(0x200 + Audio_Track_Pos, "Stream");
            Set_Header_Size(Audio_Track_Sizes[Audio_Track_Pos]);
            ++Audio_Track_Pos;
            return;
        }
    }
    // All blocks are consumed, and what follows is a packet header. Both positions return to
    // No_Value, so the sizes read below do not count as pending until the packet's payload is
    // opened.
    Video_Block_Sizes.clear();
    Video_Block_Pos = No_Value;
    Audio_Track_Sizes.clear();
    Audio_Track_Pos = No_Value;

    std::uint32_t header_size = 0;
    Skip_CharCode8("Signature");
    Read_UInt32_LE(Version, "Version");
    Read_UInt32_LE(header_size, "Header size");
    // The 16 bytes already read belong to the header, so a smaller size would make the
    // subtractions below wrap. The upper limit keeps a damaged size from making the parser wait
    // for data without end.
    if (header_size < 16 || header_size > Maximum_Header_Size) {
        Mark_Data_Untrusted("Header size is wrong");
        return;
    }
    if (header_size > Element_Data_Size) {
        Mark_Element_Waiting();
        return;
    }
    // The layout after the first 16 bytes is known for versions 0 and 1. A later version is
    // skipped by its header size, and the next packet is found by searching, as the size of the
    // payload is not known.
    if (Version >= 2) {
        Set_Header_Code_Named(Code_Unknown_Header, "Unknown");
        Skip_Bytes(header_size - 16, "Unknown");
        Set_Header_Size(header_size);
        In_Sync = false;
        return;
    }

    std::uint32_t type = 0;
    std::uint64_t time_stamp = 0;
    std::uint64_t duration = 0;
    Read_UInt32_LE(type, "Type");
    Skip_UInt32_LE("Stream ID");
    if (Version == 0) {
        std::uint32_t value = 0;
        Read_UInt32_LE(value, "TimeStamp");
        time_stamp = value;
        Read_UInt32_LE(value, "Duration");
        duration = value;
    } else {
        Read_UInt64_LE(time_stamp, "TimeStamp");
        Read_UInt64_LE(duration, "Duration");
    }
    // Version 1 counts 720000 ticks a second. Version 0 uses Time_Base, which the extended fields
    // of the header packet set to twice the frame rate, so that packet has to come before the
    // media packets for their times to be right.
    const double time_base = Version == 0 ? Time_Base : 720000.0;

    std::uint64_t payload = 0;
    std::uint8_t format = 0;
    std::uint8_t gop_m = 0;
    std::uint8_t picture_type = 0;
    std::uint64_t meta_size = 0;
    std::uint64_t vbi_size = 0;
    std::uint64_t video_size = 0;
    std::uint64_t track_size = 0;
    std::uint32_t mask = 0;
    std::uint8_t sample_size = 0;
    std::uint64_t disk_size = 0;
    std::uint64_t extended_size = 0;
    switch (type) {
    case 0: {
        Begin_BitReading_LE();
        Read_BitsLE_UInt8(4, format, "Format");
        Skip_BitsLE_UInt8(7, "GOP (N)");
        Read_BitsLE_UInt8(3, gop_m, "GOP (M)");
        Skip_BitsLE_UInt8(8, "Bit rate");
        Read_BitsLE_UInt8(2, picture_type, "Picture type");
        End_BitReading_LE();
        Trace_ElementInfo_Add_Text(Video_Format_Name(format));
        Skip_UInt8("Reserved");
        std::uint32_t value = 0;
        Read_UInt32_LE(value, "Video data size");
        video_size = value;
        Skip_UInt32_LE("Zero");
        Read_UInt32_LE(value, "VBI data size");
        vbi_size = value;
        Skip_UInt32_LE("Zero");
        Read_UInt32_LE(value, "Meta data size");
        meta_size = value;
        // The fields have 32 bits each but are added in 64, so the sum cannot wrap. The header
        // gives the sizes as picture, blanking, metadata, while the blocks follow in the opposite
        // order.
        payload = meta_size + vbi_size + video_size;
        break;
    }
    case 1: {
        if (Version == 0) {
            Skip_UInt32_LE("First Active Field");
            Skip_UInt32_LE("Total fields in packet");
        }
        Begin_BitReading_LE();
        Read_BitsLE_UInt8(6, sample_size, "Sample size");
        Skip_BitsLE_UInt8(6, "Sample precision");
        Skip_BitsLE_UInt32(20, "Reserved");
        End_BitReading_LE();
        Read_UInt32_LE(mask, "Tracks mask");
        std::uint32_t value = 0;
        Read_UInt32_LE(value, "Track size");
        track_size = value;
        Skip_UInt32_LE("Zero");
        if (Version == 1) {
            Skip_UInt32_LE("Zero");
            Skip_UInt32_LE("Zero");
        }
        // One block of track_size bytes follows for each bit set in the mask. A mask of 0x0F with
        // a track size of 3840 makes four blocks, 15360 bytes.
        payload = static_cast<std::uint64_t>(std::popcount(mask)) * track_size;
        break;
    }
    case 2: {
        std::uint32_t segment_format = 0;
        std::uint32_t value = 0;
        Read_UInt32_LE(segment_format, "Segment format");
        Read_UInt32_LE(value, "Data size");
        disk_size = value;
        // The size of the extended fields is present only when the segment format is not zero;
        // otherwise it stays 0 and Parse_Extended_Fields() gets an empty area.
        if (segment_format != 0) {
            Read_UInt32_LE(value, "Extended fields size");
            extended_size = value;
        }
        Skip_UInt32_LE("Zero");
        Skip_UInt32_LE("Zero");
        Skip_UInt32_LE("Zero");
        payload = disk_size + extended_size;
        break;
    }
    default:
        break;
    }
    Skip_UInt32_LE("Checksum");
    if (Version == 1) Skip_UInt32_LE("Zero");
    // A header shorter than the fields of its version and type is not trusted.
    if (Element_Read_Offset > header_size) {
        Mark_Data_Untrusted("Header size is wrong");
        return;
    }
    // A header longer than the known fields is allowed, and its surplus is skipped so that the
    // payload starts where the header says.
    if (Element_Read_Offset < header_size) Skip_Bytes(header_size - Element_Read_Offset, "Unknown");

    Set_Header_Code_Named(type <= 2 ? type : Code_Other_Type, std::to_string(type).c_str());
    Set_Header_Size(header_size + (type <= 2 ? payload : 0));
    if (!Is_Element_Usable()) return;

    // Ticks become nanoseconds. In version 1 a duration of 28800 gives 28800 * 1e9 / 720000 =
    // 40000000 ns, one picture at 25 per second.
    Timing_Current.DTS = Timing_Current.PTS = Round_Ns(static_cast<double>(time_stamp) * 1e9 / time_base);
    Timing_Current.Duration = Round_Ns(static_cast<double>(duration) * 1e9 / time_base);
    const std::uint64_t packet_offset = Source_Offset + Buffer_Cursor;
    if (Buffer_Size_Hint && Buffer_Cursor + header_size + payload > Buffer_Length) {
        // The reader is asked for a buffer that holds the whole packet (the next read starts where the packet
        // does, so the bytes before it in this buffer do not count), never more than the largest element.
        const std::uint64_t wanted = std::min(header_size + payload + 144, Maximum_Element_Size);
        if (*Buffer_Size_Hint < wanted) *Buffer_Size_Hint = wanted;
    }

    switch (type) {
    case 0: {
        // The first time stamp is kept for the whole parse, jumps included; the end is replaced by
        // each packet. The difference of the two is the duration reported at the end.
        if (First_Video_TimeStamp == No_Value) First_Video_TimeStamp = time_stamp;
        Last_Video_End = time_stamp + duration;
        Video_Duration = duration;
        Lxf_Index_Entry entry{time_stamp, time_stamp + duration, duration, No_Value, picture_type};
        // A seek to this time lands on the audio packet of the same time before the picture.
        Seek_Index[time_stamp == Last_Audio_Entry.TimeStamp && Last_Audio_Offset != No_Value ? Last_Audio_Offset
                                                                                             : packet_offset] = entry;
        // Types 0 and 1 can be decoded on their own; 2 and 3 depend on other pictures. Seek_Time()
        // makes the same distinction by testing bit 1 of the type.
        Demux_Frame_Flag = picture_type <= 1;
        if (Video_Slots.size() < 3) Video_Slots.resize(3);
        Video_Slots[2].Format_Code = format;
        std::uint64_t presentation = time_stamp;
        // Pictures are stored in decoding order, so with reordering the presentation time is
        // shifted by type. For M = 3 and a duration of 28800, type 2 moves by 86400 ticks, types 0
        // and 1 by 28800, and type 3 stays. With M of 0 or 1 both times are equal.
        if (gop_m > 1) {
            if (picture_type == 2)
                presentation += std::uint64_t{gop_m} * duration;
            else if (picture_type <= 1)
                presentation += duration;
        }
        Timing_Current.PTS = Round_Ns(static_cast<double>(presentation) * 1e9 / time_base);
        // The order is that of the bytes in the payload, and the index of each size is also the
        // slot of its parsers in Video_Slots.
        Video_Block_Sizes = {meta_size, vbi_size, video_size};
        break;
    }
    case 1: {
        if (First_Audio_TimeStamp == No_Value) First_Audio_TimeStamp = time_stamp;
        Last_Audio_End = time_stamp + duration;
        Audio_Duration = duration;
        if (First_Audio_Duration == No_Value && duration != 0) First_Audio_Duration = duration;
        Last_Audio_Offset = packet_offset;
        // The picture type 255 marks an entry that is not a picture, which ends the walk back to
        // the start of a group in Seek_Time().
        Last_Audio_Entry = {time_stamp, time_stamp + duration, duration, No_Value, 255};
        Demux_Frame_Flag = 1;
        Sample_Size = sample_size;
        // Tracks are numbered by their order among the bits set, not by bit position: a mask of
        // 0x05 gives tracks 0 and 1.
        Audio_Track_Sizes.assign(static_cast<std::size_t>(std::popcount(mask)), track_size);
        break;
    }
    case 2:
        Header_Block_Sizes = {disk_size, extended_size};
        break;
    default:
        break;
    }
}

void File_Lxf::Read_Element_Payload() {
    const std::uint64_t code = Current_Element_Code;
    if (code == 0 || code == 1) {
        Label_Element(code == 0 ? "Video" : "Audio");
        const std::uint64_t end = code == 0 ? Last_Video_End : Last_Audio_End;
        const std::uint64_t first = code == 0 ? First_Video_TimeStamp : First_Audio_TimeStamp;
        // Used when the header packet gave no frame rate: the first packet with a duration
        // supplies it. At 720000 ticks a second, a first packet of 28800 ticks gives 25. Once set,
        // the rate is not computed again here.
        if (Frame_Rate == 0 && end != No_Value && first != No_Value && end > first)
            Frame_Rate = Time_Base / static_cast<double>(end - first);
        (code == 0 ? Video_Block_Pos : Audio_Track_Pos) = 0;
        // The payload is not consumed here. As a container, the packet stays open while
        // Read_Element_Header() hands out its blocks, starting from the position just set to 0.
        Mark_Element_As_Container();
        return;
    }
    if (code == 2) {
        Label_Element("Header");
        for (std::size_t k = 0; k < Header_Block_Sizes.size(); ++k) {
            // The sizes come from the packet header; each is cut to what is left of the element so
            // that no block reads beyond it.
            const std::uint64_t size = std::min(Header_Block_Sizes[k], Getter_Bytes_Left());
            if (k == 0)
                Parse_Disk_Segment(size);
            else if (k == 1)
                Parse_Extended_Fields(size);
            else
                Skip_Bytes(size, "Data");
        }
        Header_Block_Sizes.clear();
        // Assigned, not added: the header packet starts the count of bytes that are not picture
        // data. Conclude_Streams() adds 72 bytes for each audio and video packet, then the
        // blanking data.
        Overhead_Bytes = Element_Data_Size + 72;
        if (Per_File_Config && Per_File_Config->Get_File_NextPacket() && Per_File_Config->Has_Event_Callback())
            Per_File_Config->Packet_Ready = true;
        return;
    }
    if (code >= 0x100 && code <= 0x102) {
        const std::uint64_t slot = code - 0x100;
        const bool settled = slot < Video_Slots.size() && Video_Slots[slot].Settled;
        // At a parse speed below 1 a settled stream is not parsed further. Slot 1 is exempt, since
        // captions and other ancillary data may appear later; it stops when Skip_Payloads is set.
        if (Skip_Payloads || (Current_Parse_Speed() < 1 && settled && slot != 1)) {
            Skip_Bytes(Element_Data_Size, "Data");
        } else {
            // The end minus the duration is the time stamp of this packet. With 720000 ticks a
            // second and 25 frames, a time stamp of 288000 gives frame 10. While a seek is pending
            // no frame is emitted, as the packet may not be the one asked for.
            if (Seek_Target == No_Value && Last_Video_End != No_Value && Video_Duration != No_Value) {
                Frame_Number = Round_Ns(static_cast<double>(Last_Video_End - Video_Duration) / Time_Base * Frame_Rate);
                Emit_Demux_Event(Buffer_Data + Buffer_Cursor, Element_Data_Size);
            }
            if (Video_Slots.size() < slot + 1) Video_Slots.resize(slot + 1);
            if (slot == 1)
                Parse_Vbi_Block();
            else if (slot == 2)
                Parse_Video_Block();
            else
                Skip_Bytes(Element_Data_Size, "Data");
        }
        // The count covers picture blocks, skipped or parsed, and not packets: a packet without
        // picture data does not bring the fill nearer.
        if (slot == 2 && Is_Element_Usable()) {
            ++Picture_Count;
            After_Picture();
        }
        return;
    }
    if (code >= 0x200 && code < 0x220) {
        Parse_Audio_Track(code - 0x200);
        return;
    }
    Skip_Bytes(Element_Data_Size, "Unknown");
}

void File_Lxf::After_Picture() {
    if (Is_Filled() || Picture_Count <= 6) return;
    const float speed = Current_Parse_Speed();
    // From the seventh picture on, the fill waits until every stream has settled, but no longer
    // than 512 pictures, so a track whose format is not recognised cannot hold it up for the whole
    // file. At speed 0 it does not wait.
    if (Unsettled_Streams != 0 && speed != 0 && Picture_Count <= 512) return;
    Run_Fill();
    if (speed < 1) {
        Skip_Payloads = true;
        const std::uint64_t position = Source_Offset + Buffer_Cursor;
        // From here on packet headers are enough, and the end of the file gives the last time
        // stamps. The jump leaves about 12 average pictures to read: 7000000 bytes after 7
        // pictures give 12000000 from the end. Past the first third of the file the gain is not
        // sought and reading goes on.
        if (Source_Size != No_Value && position <= Source_Size / 3) {
            Jump_From_End(position * 12 / Picture_Count);
            Resync_After_Jump();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Header packet

void File_Lxf::Parse_Disk_Segment(std::uint64_t size) {
    // The fields of the table below add up to 120 bytes. A field added or resized there must
    // change this limit and the remainder computed after the loop.
    if (size < 120) {
        Skip_Bytes(size, "Disk segment");
        return;
    }
    Push_Element_Named("Disk segment");
    struct Field {
        const char* Name;
        std::uint8_t Size;
    };
    static const Field Fields[] = {
        {"prev", 4},
        {"next", 4},
        {"videoClusters", 4},
        {"audioClusters", 4},
        {"ID", 8},
        {"minFrame", 4},
        {"start", 4},
        {"duration", 4},
        {"tcOffset", 4},
        {"Format - GOP - Bit rate", 3},
        {"reserved", 1},
        {"base", 4},
        {"prev", 4},
        {"next", 4},
        {"recordDate - killDate", 4},
        {"tc_type", 1},
        {"status", 1},
        {"disk", 1},
        {"description", 26},
        {"agency", 16},
        {"description", 6},
        {"videoGain", 1},
        {"videoSetup", 1},
        {"chromaGain", 1},
        {"hueLSB", 1},
        {"reserved", 1},
        {"hueMSB - flags", 4},
    };
    for (const Field& field : Fields)
        Skip_Bytes(field.Size, field.Name);
    if (size > 120) Skip_Bytes(size - 120, "Unknown");
    Pop_Element();
}

void File_Lxf::Parse_Extended_Fields(std::uint64_t size) {
    Push_Element_Named("Extended fields area");
    const std::uint64_t end = Element_Read_Offset + size;
    static const char* const Text_Fields[18] = {nullptr, "Encoded_Library", nullptr,   nullptr,   nullptr,   nullptr,
                                                nullptr, "EncodedBy",       nullptr,   nullptr,   nullptr,   nullptr,
                                                "Title", "EncodedBy",       "Comment", "Comment", "Comment", "Comment"};
    // Each field is a length byte followed by its data, and its meaning depends on its position
    // alone. Empty fields therefore count as well: the loop advances the position even when it
    // goes on early.
    for (std::uint64_t position = 0; Element_Read_Offset < end && Is_Element_Usable(); ++position) {
        std::uint8_t length = 0;
        Read_UInt8(length, "Size");
        const std::uint64_t left = end > Element_Read_Offset ? end - Element_Read_Offset : 0;
        // A length beyond the area means that the field limits are lost, so the rest is skipped
        // instead of being read as further fields.
        if (length > left) {
            Skip_Bytes(left, "Unknown");
            break;
        }
        if (length == 0) continue;
        const char* field = position < 18 ? Text_Fields[position] : nullptr;
        if (position == 1) {
            vosk::WideString text;
            Read_Text_UTF8(length, text, "Codec Where Recorded");
            if (Is_Element_Usable()) Fill_Field_By_Name(StreamKind::General, 0, field, text);
        } else if (field || position == 8) {
            vosk::WideString text;
            Read_Text_UTF16LE(length, text, position == 8 ? "Department" : field);
            // The text is cut at its first zero character, which drops padding after it; a field
            // of zeros becomes empty and is not filled. The department is read for the trace only.
            const std::size_t nul = text.find(u'\0');
            if (nul != vosk::WideString::npos) text.resize(nul);
            if (field && Is_Element_Usable() && !text.empty()) Fill_Field_By_Name(StreamKind::General, 0, field, text);
        } else if (position == 4 && length == 16) {
            // One set bit among the first 96 is the format code; its low three bits give the frame rate.
            Push_Element_Named("Video size / rate info");
            const std::uint8_t* bytes = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
            std::uint32_t set = 0;
            std::uint32_t index = 0;
            for (std::uint32_t bit = 0; bit < 96; ++bit)
                if ((bytes[bit / 8] >> (bit % 8)) & 1) {
                    ++set;
                    index = bit;
                }
            Skip_Bytes(12, "formatCode");
            Skip_Bytes(4, "flags");
            // With no bit or several bits set the code is ambiguous, and rate and time base stay
            // as they are. Bit 10 alone (second byte 0x04) traces 0 and 1, and 10 & 7 = 2 selects
            // 25 frames a second.
            if (set == 1) {
                static const double Rates[8] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
                Trace_ElementInfo_Add_UInt32(index >> 4);
                Trace_ElementInfo_Add_UInt32((index >> 3) & 1);
                Frame_Rate = Rates[index & 7];
                Trace_ElementInfo_Add_String(std::to_string(Frame_Rate) + " fps");
                // Version 0 counts two ticks a frame: at 25 frames a second the base is 50, and a
                // duration of 2 lasts 40 ms. It applies from the next packet on, this packet's
                // times being computed already.
                if (Version == 0) Time_Base = Frame_Rate * 2;
            }
            Pop_Element();
        } else if (position == 23) {
            for (std::uint64_t n = 0; n < length; ++n) {
                std::uint8_t description = 0;
                Read_UInt8(description, "Audio track description");
                if (Audio_Slots.size() < n + 1) Audio_Slots.resize(n + 1);
                // One byte describes each track, its format being bits 4 to 6: 0x35 gives 3. The
                // slot may be created here before any audio arrives; without a parser it adds no
                // stream.
                Audio_Slots[n].Format_Code = static_cast<std::uint8_t>((description >> 4) & 7);
            }
        } else {
            Skip_Bytes(length, position >= 25 ? "Data" : "Content");
        }
    }
    if (Element_Read_Offset < end) Skip_Bytes(std::min(end - Element_Read_Offset, Getter_Bytes_Left()), "Unknown");
    Pop_Element();
}

// ---------------------------------------------------------------------------------------------------------------
// Blocks

void File_Lxf::Prune_Candidates(Lxf_Stream_Slot& slot, std::size_t& index) {
    // The last candidate is kept even if it has finished without accepting, so a slot that once
    // had parsers is not left empty and its candidates are not created anew for each block.
    if (slot.Parsers.size() < 2) {
        ++index;
        return;
    }
    File__Analyze& parser = *slot.Parsers[index];
    if (parser.Is_Accepted()) {
        std::unique_ptr<File__Analyze> kept = std::move(slot.Parsers[index]);
        slot.Parsers.clear();
        slot.Parsers.push_back(std::move(kept));
        // The accepted parser is alone now, and index 1 ends the caller's loop. It must not be fed
        // again, as it has already had this block.
        index = 1;
    } else if (parser.Is_Finished()) {
        // The index stays, because the next candidate moves into the freed place. The callers'
        // loops have no increment of their own for this reason.
        slot.Parsers.erase(slot.Parsers.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        ++index;
    }
}

void File_Lxf::Settle(Lxf_Stream_Slot& slot) {
    // A stream settles when one parser is left and it has filled its streams. The flag makes sure
    // that a stream is taken off Unsettled_Streams once, although this runs after each block.
    if (slot.Parsers.size() == 1 && !slot.Settled && slot.Parsers.front()->Is_Filled()) {
        slot.Settled = true;
        if (Unsettled_Streams > 0) --Unsettled_Streams;
    }
}

void File_Lxf::Parse_Vbi_Block() {
    const std::uint64_t n = Element_Data_Size;
    std::uint8_t allocated = 0;
    std::uint8_t used = 0;
    if (n < 2) {
        Skip_Bytes(n, "Unknown");
        return;
    }
    Read_UInt8(allocated, "Lines allocated");
    Read_UInt8(used, "Lines used");
    // The table has one byte for each allocated line, used or not, so it must fit in the block.
    // The test for zero also protects the division below.
    if (allocated == 0 || allocated < used || n < std::uint64_t{allocated} + 2) {
        Skip_Bytes(n - 2, "Unknown");
        return;
    }
    std::vector<std::uint8_t> lines(used);
    for (std::uint8_t k = 0; k < used; ++k)
        Read_UInt8(lines[k], "Field line");
    if (allocated > used) Skip_Bytes(allocated - used, "Padding");
    // The lines share the rest of the block equally. A block of 14412 bytes with 10 lines
    // allocated has 14412 - 10 - 2 = 14400 bytes of lines, 1440 each; with 4 used, 4 are parsed
    // and 6 skipped as padding.
    const std::uint64_t line_size = (n - allocated - 2) / allocated;
    Lxf_Stream_Slot& slot = Video_Slots[1];
    // The whole line area counts as overhead, padding included; Conclude_Streams() multiplies the
    // size of the latest block by the number of frames.
    slot.Overhead_Per_Frame = n - allocated - 2;
    for (std::uint8_t k = 0; k < used; ++k) {
        if (slot.Parsers.empty()) {
            Ancillary_Parser = Make_Ancillary_Parser(false, true, true);
            // Two pointers hold this parser from here on. Slot 1 must therefore not be cleared or
            // pruned like the others: that would delete the parser behind Ancillary_Parser.
            if (Ancillary_Parser) {
                Ancillary_Parser->Must_Synchronise = true;
                Start_Sub_Parser(Ancillary_Parser.get());
                // Slot 1 holds the same parser; the destructor lets this copy go first.
                slot.Parsers.emplace_back(Ancillary_Parser.get());
                ++Unsettled_Streams;
            }
        }
        if (!slot.Parsers.empty()) {
            File__Analyze* parser = slot.Parsers.front().get();
            parser->Timing_Pending.DTS = Timing_Current.DTS;
            parser->Timing_Pending.PTS = Timing_Current.PTS;
            parser->Timing_Pending.Duration = Timing_Current.Duration;
            // The table byte, least significant bit first: the line number in 7 bits, then the field bit.
            Set_Ancillary_Line(*parser, lines[k] & 0x7Fu, (lines[k] & 0x80) != 0);
            Feed_Sub_Parser(parser, Buffer_Data + Buffer_Cursor + Element_Read_Offset, line_size);
            Settle(slot);
        }
        Skip_Bytes(line_size, "VANC line");
    }
    if (allocated > used) Skip_Bytes(static_cast<std::uint64_t>(allocated - used) * line_size, "Padding");
    if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "Unknown");
}

void File_Lxf::Parse_Video_Block() {
    Lxf_Stream_Slot& slot = Video_Slots[2];
    if (slot.Parsers.empty()) {
        std::unique_ptr<File__Analyze> candidates[4] = {std::make_unique<File_DvDif>(),
                                                        Make_Mpegv_Parser(false, true, &Ancillary_Parser),
                                                        Make_Avc_Parser(false, false), Make_Vc3_Parser(0)};
        for (auto& candidate : candidates)
            if (candidate) {
                Start_Sub_Parser(candidate.get());
                slot.Parsers.push_back(std::move(candidate));
            }
        // The slot counts as one unsettled stream, however many candidates it has, matching the
        // single decrement in Settle().
        ++Unsettled_Streams;
    }
    const std::uint64_t size = Element_Data_Size;
    // Every remaining candidate gets the same bytes and times, until one accepts. The read offset
    // moves only after the loop, so that all of them start at the same byte.
    for (std::size_t k = 0; k < slot.Parsers.size();) {
        File__Analyze* parser = slot.Parsers[k].get();
        parser->Timing_Pending.DTS = Timing_Current.DTS;
        parser->Timing_Pending.PTS = Timing_Current.PTS;
        parser->Timing_Pending.Duration = Timing_Current.Duration;
        Feed_Sub_Parser(parser, Buffer_Data + Buffer_Cursor + Element_Read_Offset, size);
        Prune_Candidates(slot, k);
    }
    Settle(slot);
    Element_Read_Offset += size;
}

void File_Lxf::Parse_Audio_Track(std::uint64_t track) {
    const bool settled = track < Audio_Slots.size() && Audio_Slots[track].Settled;
    if (Skip_Payloads || (Current_Parse_Speed() < 1 && settled)) {
        Skip_Bytes(Element_Data_Size, "Data");
        return;
    }
    // The slots up to this track exist after this line, which the pairing below relies on when it
    // looks at track - 1.
    if (Audio_Slots.size() < track + 1) Audio_Slots.resize(track + 1);
    Lxf_Stream_Slot& slot = Audio_Slots[track];
    if (slot.Parsers.empty()) {
        // Tracks pair as 0 and 1, 2 and 3, and so on. An odd track gets a grouping candidate only
        // while the even one before it still has several candidates; once that track is decided,
        // the odd one is tried by itself.
        const bool paired = track % 2 && Audio_Slots[track - 1].Parsers.size() > 1;
        std::unique_ptr<File__Analyze> grouping;
        if (track % 2 == 0 || paired)
            grouping = Make_ChannelGrouping_Parser(
                paired, paired ? Audio_Slots[track - 1].Parsers.front().get() : nullptr,
                paired ? static_cast<std::uint32_t>(track - 1) : 0, 2, Sample_Size, 'L', 48000);
        // On the same block the earlier candidate wins, as an acceptance ends the loop below
        // before the later ones are fed. PCM comes last, after the formats that can be recognised
        // by their own structure.
        std::unique_ptr<File__Analyze> candidates[7] = {std::move(grouping),
                                                        Make_SmpteSt0337_Parser(Sample_Size, true, 'L'),
                                                        Make_Ac3_Parser(0, false),
                                                        Make_Dts_Parser(0),
                                                        Make_Mpega_Parser(false),
                                                        Make_Aac_Parser(4, 0),
                                                        Make_Pcm_Parser(u"", 'L', Sample_Size, 0, 1, 48000, 2)};
        const bool unpacketize = Per_File_Config && Per_File_Config->Get_File_Demux_Unpacketize();
        for (auto& candidate : candidates)
            if (candidate) {
                Start_Sub_Parser(candidate.get());
                if (unpacketize) candidate->Demux_Level_Mask = 2;
                slot.Parsers.push_back(std::move(candidate));
            }
        if (!slot.Parsers.empty()) ++Unsettled_Streams;
    }
    if (Last_Audio_End != No_Value && Audio_Duration != No_Value)
        Frame_Number = Round_Ns(static_cast<double>(Last_Audio_End - Audio_Duration) / Time_Base * Frame_Rate);
    if (Seek_Target == No_Value) Emit_Demux_Event(Buffer_Data + Buffer_Cursor, Element_Data_Size);

    const std::uint64_t size = Element_Data_Size;
    for (std::size_t k = 0; k < slot.Parsers.size();) {
        File__Analyze* parser = slot.Parsers[k].get();
        const std::uint64_t dts = Timing_Current.DTS;
        // The parser keeps its own clock while it is within half a packet of the packet's time. At
        // 1000 ms with a duration of 40 ms, a clock from 980 up to but not including 1020 is left
        // alone. An unknown duration gives half = 0, and the packet's time is then taken each
        // time.
        const std::uint64_t half = Timing_Current.Duration == No_Value ? 0 : Timing_Current.Duration / 2;
        // Near the start of the file the subtraction would wrap, so the lower bound stops at 0.
        const std::uint64_t low = half > dts ? 0 : dts - half;
        const std::uint64_t own = parser->Timing_Current.DTS;
        if (own == No_Value || own < low || own >= dts + half) {
            parser->Timing_Pending.DTS = Timing_Current.DTS;
            parser->Timing_Pending.PTS = Timing_Current.PTS;
            parser->Timing_Pending.Duration = Timing_Current.Duration;
        }
        Feed_Sub_Parser(parser, Buffer_Data + Buffer_Cursor + Element_Read_Offset, size);
        Prune_Candidates(slot, k);
    }
    Settle(slot);
    // A packet became ready during the feed, and the parser may hold more from the same bytes. It
    // is remembered so that Parse_Whole_Buffer() can let it go on before new data is read.
    if (Per_File_Config && Per_File_Config->Packet_Ready && !slot.Parsers.empty())
        Resume_Parser = slot.Parsers.front().get();
    Skip_Bytes(size, slot.Parsers.empty() ? "Data" : "Track");
}

void File_Lxf::Parse_Whole_Buffer() {
    if (!Resume_Parser) return;
    // No new bytes are given: the parser goes on with what it holds. It stays the one to resume as
    // long as each call makes another packet ready.
    Feed_Sub_Parser(Resume_Parser, Buffer_Data + Buffer_Cursor, 0);
    if (!Per_File_Config || !Per_File_Config->Packet_Ready) Resume_Parser = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Fill and finishing

void File_Lxf::Populate_Streams() {
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", u"Version " + vosk::Make_WideString_Int64u(Version));
    // The loop starts at slot 2, since the ancillary parser of slot 1 is merged in
    // Conclude_Streams(), after its last data. A slot that still has several candidates is
    // undecided and adds nothing.
    for (std::size_t k = 2; k < Video_Slots.size(); ++k)
        if (Video_Slots[k].Parsers.size() == 1)
            Merge_Sub_Parser_Streams(*Video_Slots[k].Parsers.front(), StreamKind::Video, k, Video_Slots[k].Format_Code);
    for (std::size_t k = 0; k < Audio_Slots.size(); ++k)
        if (Audio_Slots[k].Parsers.size() == 1)
            Merge_Sub_Parser_Streams(*Audio_Slots[k].Parsers.front(), StreamKind::Audio, k, Audio_Slots[k].Format_Code);
    // The rate from the container is a fallback: one found in the video stream itself is kept.
    if (Frame_Rate != 0 && Count_Streams(StreamKind::Video) != 0 &&
        Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate").empty())
        Fill_Field_By_Name_Float(StreamKind::Video, 0, "FrameRate", Frame_Rate, 3);
}

void File_Lxf::Merge_Sub_Parser_Streams(File__Analyze& parser, StreamKind kind, std::uint64_t position,
                                        std::uint8_t format_code) {
    // 255 stands for no format code, as passed for the ancillary data.
    if (format_code != 255)
        Fill_Field_By_Name(kind, kind == StreamKind::Video ? 0 : position, "CodecID",
                           vosk::Make_WideString_Int64u(format_code));
    Run_Fill_Of(&parser);
    const bool merge_mono = Per_File_Config && Per_File_Config->Get_File_Audio_MergeMonoStreams();
    const bool force_ids = Per_File_Config && Per_File_Config->Get_File_Demux_ForceIds();
    if (parser.Count_Streams(StreamKind::Audio) != 0 && merge_mono &&
        parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "Format") == u"PCM") {
        // The first PCM track stands for all of them: it is imported and its channel count and bit
        // rate are scaled by the number of tracks, 8 tracks of 1152000 bit/s becoming 8 channels
        // at 9216000. Later tracks find the stream present and stop here.
        if (Count_Streams(StreamKind::Audio) != 0) return;
        Import_All_Streams(parser);
        const std::uint64_t tracks = Audio_Slots.size();
        Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "Channel(s)", tracks, 10, true);
        const double bit_rate = Query_Field_By_Name(StreamKind::Audio, 0, "BitRate").Parse_Float64();
        Fill_Field_By_Name_Float(StreamKind::Audio, 0, "BitRate", bit_rate * static_cast<double>(tracks), 0, true);
        if (force_ids)
            for (std::uint64_t i = 0; i < tracks; ++i)
                Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "ID", 512 + i);
        return;
    }

    // The counts before the import tell the new streams from those of earlier parsers; a new
    // stream s is number s - before[k] in the sub-parser.
    std::uint64_t before[StreamKind_Count] = {};
    for (std::size_t k = 0; k < StreamKind_Count; ++k)
        before[k] = Count_Streams(static_cast<StreamKind>(k));
    Import_All_Streams(parser);
    const vosk::WideString law = parser.Query_Field_By_Name(StreamKind::General, 0, "LawRating");
    // A rating found later replaces an earlier one, while the title below is filled only if there
    // is none yet, so a title from the extended fields stays.
    if (!law.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law, true);
    const vosk::WideString title = parser.Query_Field_By_Name(StreamKind::General, 0, "Title");
    if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
        Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
    if (force_ids)
        for (std::size_t k = static_cast<std::size_t>(StreamKind::Video);
             k <= static_cast<std::size_t>(StreamKind::Menu); ++k) {
            const auto stream_kind = static_cast<StreamKind>(k);
            for (std::uint64_t s = before[k]; s < Count_Streams(stream_kind); ++s) {
                vosk::WideString id;
                // SMPTE ST 337 data can span a pair of tracks, and the stream then belongs to
                // both. At position 3 the identifier names 2 and 3, each plus 256 times the kind;
                // an identifier of the stream's own is appended after a hyphen.
                if (position % 2 &&
                    parser.Query_Field_By_Name_Ref(StreamKind::Audio, 0, "MuxingMode") == u"SMPTE ST 337")
                    id = vosk::Make_WideString_Int64u(position + 256 * k - 1) + u" / ";
                id += vosk::Make_WideString_Int64u(position + 256 * k);
                const vosk::WideString own = parser.Query_Field_By_Name(stream_kind, s - before[k], "ID");
                if (!own.empty()) id += u"-" + own;
                Fill_Field_By_Name(stream_kind, s, "ID", id, true);
            }
        }
    // Audio that comes out of a picture block is carried inside the video format, whose name
    // becomes its muxing mode.
    if (kind == StreamKind::Video) {
        const vosk::WideString format = parser.Query_Field_By_Name(StreamKind::General, 0, "Format");
        const std::size_t audio = static_cast<std::size_t>(StreamKind::Audio);
        for (std::uint64_t s = before[audio]; s < Count_Streams(StreamKind::Audio); ++s)
            Fill_Field_By_Name(StreamKind::Audio, s, "MuxingMode", format);
    }
}

void File_Lxf::Conclude_Streams() {
    if (Video_Slots.size() > 1 && Video_Slots[1].Parsers.size() == 1) {
        File__Analyze& parser = *Video_Slots[1].Parsers.front();
        Finish_Sub_Parser(&parser);
        Merge_Sub_Parser_Streams(parser, StreamKind::Video, 1, 255);
    }
    if (Video_Slots.size() > 2 && Video_Slots[2].Parsers.size() == 1) {
        File__Analyze& parser = *Video_Slots[2].Parsers.front();
        // The parser is finished before its import, so that what it can tell only at the end of
        // its data is included.
        Finish_Sub_Parser(&parser);
        if (parser.Count_Streams(StreamKind::Video) != 0) {
            if (Count_Streams(StreamKind::Video) == 0) Create_Stream(StreamKind::Video);
            Import_Stream(parser, StreamKind::Video, 0, 0, true);
        }
        const vosk::WideString law = parser.Query_Field_By_Name(StreamKind::General, 0, "LawRating");
        if (!law.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law, true);
        const vosk::WideString title = parser.Query_Field_By_Name(StreamKind::General, 0, "Title");
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
    }

    if (Last_Audio_End != No_Value && First_Audio_TimeStamp != No_Value && First_Audio_Duration != No_Value &&
        Last_Audio_End >= First_Audio_TimeStamp) {
        const double span = static_cast<double>(Last_Audio_End - First_Audio_TimeStamp);
        const std::uint64_t duration = Round_Ns(span / Time_Base * 1000);
        // Packets are counted from the time span, since after a jump most were not read. A span of
        // 720000 ticks with packets of 28800 gives 25, and each adds 72 bytes of header to the
        // overhead.
        const std::uint64_t packets = Round_Ns(span / static_cast<double>(First_Audio_Duration));
        for (std::uint64_t s = 0; s < Count_Streams(StreamKind::Audio); ++s) {
            // Values from the audio parsers go first here; for video, the duration below replaces
            // what the parser filled, as it covers the whole file.
            if (Query_Field_By_Name_Ref(StreamKind::Audio, s, "Duration").empty())
                Fill_Field_By_Name_UInt64(StreamKind::Audio, s, "Duration", duration);
            if (Query_Field_By_Name_Ref(StreamKind::Audio, s, "FrameCount").empty())
                Fill_Field_By_Name_UInt64(StreamKind::Audio, s, "FrameCount", packets);
        }
        Overhead_Bytes += packets * 72;
    }
    std::uint64_t frames = 0;
    if (Last_Video_End != No_Value && First_Video_TimeStamp != No_Value && Last_Video_End >= First_Video_TimeStamp) {
        const double span = static_cast<double>(Last_Video_End - First_Video_TimeStamp);
        const std::uint64_t duration = Round_Ns(span / Time_Base * 1000);
        // Without a usable packet duration the frame count is 0, which avoids the division and
        // adds no overhead for video.
        frames = Video_Duration == 0 || Video_Duration == No_Value
                     ? 0
                     : Round_Ns(span / static_cast<double>(Video_Duration));
        if (duration != 0)
            for (std::uint64_t s = 0; s < Count_Streams(StreamKind::Video); ++s)
                Fill_Field_By_Name_UInt64(StreamKind::Video, s, "Duration", duration, 10, true);
        Overhead_Bytes += frames * 72;
    }
    // What is left of the file after the overhead can be given to the video only when there is one
    // such stream, and is of use only while its bit rate is not known.
    if (Count_Streams(StreamKind::Video) == 1 && Query_Field_By_Name_Ref(StreamKind::Video, 0, "BitRate").empty()) {
        for (const Lxf_Stream_Slot& slot : Video_Slots)
            if (slot.Overhead_Per_Frame != No_Value) Overhead_Bytes += frames * slot.Overhead_Per_Frame;
        for (std::size_t k = 0; k < Audio_Slots.size(); ++k)
            if (Audio_Slots[k].Overhead_Per_Frame != No_Value)
                Overhead_Bytes += Audio_Slots[k].Overhead_Per_Frame *
                                  Query_Field_By_Name(StreamKind::Audio, k, "FrameCount").Parse_Int64u();
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "StreamSize", Overhead_Bytes);
        if (Source_Size != No_Value && Overhead_Bytes < Source_Size)
            Fill_Field_By_Name_UInt64(StreamKind::Video, 0, "StreamSize", Source_Size - Overhead_Bytes);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Seeking

bool File_Lxf::Build_Seek_Index() {
    vosk::WideString name = Source_Name;
    if (name.empty() && Per_File_Config) name = Per_File_Config->Get_File_FileName();
    // The index comes from a second analysis of the same file: only a regular local file is opened again.
    if (!Is_Regular_Local_File(name)) return false;
    const std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (!nested) return false;
    // Its own options: the process-wide "ParseSpeed" and "Demux" stay as they are.
    nested->Options().Set_File_KeepInfo(true);
    // At speed 0 the second analysis reads the first pictures, then may jump near the end. Its
    // index therefore holds packets of both ends rather than each one, and Seek_Time() bisects in
    // between.
    nested->Options().Set_File_ParseSpeed(0);
    nested->Options().Demux_Off = true;
    if (nested->Open_File(name) == 0) return false;
    if (nested->Get_Field_By_Name(StreamKind::General, 0, u"Format") != u"LXF") return false;
    const auto* other = dynamic_cast<const File_Lxf*>(nested->Result_Parser());
    if (!other) return false;
    for (const auto& [offset, entry] : other->Seek_Index)
        Seek_Index[offset] = entry;
    const double duration = nested->Get_Field_By_Name(StreamKind::General, 0, u"Duration").Parse_Float64();
    const std::uint64_t end = Round_Ns(duration * Time_Base / 1000);
    // An entry at the end of the file closes the index, so a target after the last known packet
    // still has an upper neighbour to bisect against.
    if (Source_Size != No_Value) Seek_Index[Source_Size] = {end, end, 0, No_Value, 255};
    Bisection_Divisor = 2;
    Seek_Index_Built = true;
    return true;
}

std::int64_t File_Lxf::Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t) {
    if (method > 3) return -1;
    // Each method needs the index first, even a plain jump to an offset. If it cannot be built,
    // the result is 0 and the position does not change.
    if (!Seek_Index_Built && !Build_Seek_Index()) return 0;
    switch (method) {
    case 0:
        Resync_After_Jump();
        Jump_To_Offset(value);
        return 1;
    case 1:
        if (Source_Size == No_Value) return 0;
        Resync_After_Jump();
        // The value is in ten-thousandths of the file: 2500 is a quarter. The product is formed in
        // 128 bits so that it cannot wrap for a large source.
        Jump_To_Offset(static_cast<std::uint64_t>(static_cast<unsigned __int128>(value) * Source_Size / 10000));
        return 1;
    case 2:
        return Seek_Time(value);
    default:
        if (Frame_Rate == 0 && Last_Video_End != No_Value && First_Video_TimeStamp != No_Value &&
            Last_Video_End > First_Video_TimeStamp)
            Frame_Rate = Time_Base / static_cast<double>(Last_Video_End - First_Video_TimeStamp);
        if (Frame_Rate == 0) return -1;
        // A frame number becomes a time in nanoseconds: frame 250 at 25 a second is 10000000000,
        // ten seconds.
        return Seek_Time(Round_Ns(static_cast<double>(value) / Frame_Rate * 1e9));
    }
}

std::int64_t File_Lxf::Seek_Time(std::uint64_t value) {
    if (Seek_Index.empty()) return 0;
    const bool to_zero = value == 0;
    if (value != No_Value) {
        const std::uint64_t target = Round_Ns(static_cast<double>(value) * Time_Base / 1e9);
        // The last entry by offset bounds the file; a time at or after its end gives 2, and no
        // jump is made.
        if (target >= Seek_Index.rbegin()->second.End) return 2;
        Seek_Target = target;
    }
    if (Seek_Target == No_Value) return 0;
    // Times are compared with a tolerance of one millisecond, to absorb rounding between
    // nanoseconds and ticks: 720 ticks at a base of 720000. With a base of 50 it rounds to 0 and
    // the comparison is exact.
    const std::uint64_t millisecond = Round_Ns(Time_Base / 1000);
    const std::uint64_t low = Seek_Target > 1000000 ? Seek_Target - millisecond : Seek_Target;
    const std::uint64_t high = Seek_Target + millisecond;

    // This is the final jump of a seek. Clearing the target tells Find_Sync() to parse from the
    // next packet it finds instead of going on searching.
    const auto jump_to = [&](std::uint64_t offset) {
        if (to_zero)
            for (Lxf_Stream_Slot& slot : Video_Slots)
                for (auto& parser : slot.Parsers)
                    parser->Pending_Frame_Number = 0;
        Resync_After_Jump();
        Jump_To_Offset(offset);
        Seek_Target = No_Value;
        return std::int64_t{1};
    };

    // The index is ordered by file offset. The first entry that reaches the target holds it; if
    // one starting after it comes first, the target lies in the gap before that entry.
    for (auto entry = Seek_Index.begin(); entry != Seek_Index.end(); ++entry) {
        if (entry->second.TimeStamp > high) {
            // Between two indexed packets: bisection, which the next synchronisation refines.
            if (entry == Seek_Index.begin()) return jump_to(entry->first);
            const auto lower = std::prev(entry);
            const std::uint64_t next =
                lower->first + (entry->first - lower->first) / std::max<std::uint64_t>(Bisection_Divisor, 2);
            // A target that does not move lands on the lower packet, so every seek ends.
            if (next == lower->first || Bisection_Divisor > (std::uint64_t{1} << 62)) return jump_to(lower->first);
            Resync_After_Jump();
            Jump_To_Offset(next);
            // If the next try finds no new picture packet, it lands nearer the lower one: between
            // 1000 and 9000 the tries are 5000, then 3000, then 2000. The target stays pending,
            // and Find_Sync() resumes the seek.
            Bisection_Divisor *= 2;
            return 1;
        }
        if (entry->second.End == No_Value || entry->second.End < low) continue;
        // A P or B picture: back to the picture that starts its group.
        auto current = entry;
        while (current != Seek_Index.begin() && current->second.Picture_Type != 255 &&
               (current->second.Picture_Type & 2)) {
            const auto previous = std::prev(current);
            // A neighbour in the index need not be a neighbour in the file. Unless its end meets
            // this picture's start, packets are missing between them, perhaps the start of the
            // group.
            if (previous->second.End != current->second.TimeStamp) {
                const std::uint64_t middle = previous->first + (current->first - previous->first) / 2;
                if (middle == previous->first) return jump_to(previous->first);
                // The target moves to just before this picture, so the search resumed after the
                // jump looks for the missing packet in front of it and then continues the walk
                // back from there.
                Seek_Target = current->second.TimeStamp > millisecond ? current->second.TimeStamp - millisecond - 1 : 0;
                Resync_After_Jump();
                Jump_To_Offset(middle);
                return 1;
            }
            current = previous;
        }
        return jump_to(current->first);
    }
    return 0;
}

} // namespace orbicle
