// SMPTE ST 291 ancillary data packets, in the word layout of SMPTE ST 436 and GXF/LXF carriage or the bit-packed
// layout of SMPTE ST 2038; names of the DID/SDID pairs (SMPTE ST 291 register) and what is recorded of the packets
// that no parser takes.
#include "parsers/text/File_Ancillary.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/text/File_AribStdB24B37.h"
#include "parsers/text/File_Sdp.h"

#include <algorithm>
#include <cstdio>

namespace orbicle {

namespace {

// Splits ancillary data into packets and routes each by its DID/SDID pair to a caption, metadata
// or time code parser, to the AFD queue, or to a table of descriptions. The header step finds the
// pair and the packet size, the payload step collects the user data words, and Dispatch chooses
// the destination. Captions may wait in queues until the picture's aspect ratio and frame rate are
// known; an empty feed or the end of the data releases them. Conclude_Streams then rebuilds the
// streams from the sub-parsers and from the descriptions. Sub-parsers are created at the first
// packet that needs them, so the pointers may be null.
constexpr std::uint8_t Ancillary_Stream_Id_Format = 4;

// Two upper-case digits with a leading zero, so 10 becomes "0A"; the third character of the buffer
// is the terminator.
std::string Ancillary_Hex2(std::uint8_t value) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

// DID 0x43 with SDID 0x03 gives "43-03". The text names the element in the trace and serves as the
// format of pairs that have no name of their own.
std::string Ancillary_Pair_Text(std::uint8_t did, std::uint8_t sdid) {
    return Ancillary_Hex2(did) + "-" + Ancillary_Hex2(sdid);
}

// Big-endian bits of a byte string, for the look-ahead of the ST 2038 header.
std::uint32_t Ancillary_Peek_Bits(const std::uint8_t* data, std::uint64_t bit, unsigned count) {
    // Bit 0 is the top bit of the first byte. Reading 11 bits from bit 7 takes the last bit of
    // byte 0, the whole of byte 1 and the top two bits of byte 2. Nothing is checked against the
    // length: the caller must hold the bytes, and count may not exceed 32.
    std::uint32_t value = 0;
    for (unsigned k = 0; k < count; ++k, ++bit)
        value = (value << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1u);
    return value;
}

// The per-file setting wins over the global one, which serves parsers without a configuration.
float Ancillary_Parse_Speed(const Analysis_Config* config) {
    return config ? config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
}

} // namespace

// Tests run in ascending DID order, and each range check relies on the lower values having
// returned already, so moving one changes the result. Inside the two registered ranges the pair is
// joined as DID * 256 + SDID: 0x45 and 0x02 make 0x4502, "Audio Metadata - Channels 1/2". The
// result is a string literal in every case, not null, so callers can use it without a check.
const char* Get_Ancillary_Name(std::uint8_t did, std::uint8_t sdid) {
    if (did == 0x00) return "Undefined";
    if (did <= 0x03) return "(Reserved)";
    // Has to come before the next test, which would claim this DID for the whole 8-bit range.
    if (did == 0x08 && sdid == 0x0C) return "MPEG-2 Recoding Information";
    if (did <= 0x0F) return "(Reserved for 8-bit applications)";
    if (did <= 0x3F) return "(Reserved)";
    if (did <= 0x4F) {
        switch (did * 256 + sdid) {
        case 0x4001:
        case 0x4002:
            return "SDTI";
        case 0x4004:
        case 0x4005:
        case 0x4006:
            return "Link Encryption Key";
        case 0x4101:
            return "Payload identifier";
        case 0x4105:
            return "Bar Data";
        case 0x4106:
            return "Pan-Scan Information";
        case 0x4107:
            return "ANSI/SCTE 104 Messages";
        case 0x4108:
            return "DVB/SCTE VBI Data";
        case 0x4302:
            return "SDP";
        case 0x4303:
            return "Multipacket";
        case 0x4305:
            return "Acquisition Metadata";
        case 0x4444:
            return "ISAN or UMID";
        case 0x4501:
            return "Audio Metadata - No association";
        case 0x4502:
            return "Audio Metadata - Channels 1/2";
        case 0x4503:
            return "Audio Metadata - Channels 3/4";
        case 0x4504:
            return "Audio Metadata - Channels 5/6";
        case 0x4505:
            return "Audio Metadata - Channels 7/8";
        case 0x4506:
            return "Audio Metadata - Channels 9/10";
        case 0x4507:
            return "Audio Metadata - Channels 11/12";
        case 0x4508:
            return "Audio Metadata - Channels 13/14";
        case 0x4509:
            return "Audio Metadata - Channels 15/16";
        case 0x4601:
            return "Two-Frame Marker";
        default:
            return "(Internationally registered)";
        }
    }
    if (did <= 0x5F) {
        if (did == 0x50 && sdid == 0x01) return "WSS";
        if (did == 0x51 && sdid == 0x01) return "Film Transfer and Video Production Information";
        // All sixteen SDIDs from 0xD0 to 0xDF share this name; Dispatch sends the same range to
        // the ARIB parser.
        if (did == 0x5F && sdid >= 0xD0 && sdid <= 0xDF) return "ARIB STD B37";
        return "(Reserved)";
    }
    if (did <= 0x7F) {
        switch (did * 256 + sdid) {
        case 0x6060:
            return "ATC";
        case 0x6101:
            return "CDP";
        case 0x6102:
            return "CEA-608";
        case 0x6201:
            return "Program description";
        case 0x6202:
            return "Data broadcast";
        case 0x6203:
            return "VBI data";
        case 0x6464:
            return "LTC";
        case 0x647F:
            return "VITC";
        default:
            return "(Internationally registered)";
        }
    }
    // These three exact values lie inside the reserved range tested below them, so they are picked
    // out first.
    if (did == 0x80) return "Marked for deletion";
    if (did == 0x84) return "Data end marker";
    if (did == 0x88) return "Data start marker";
    if (did <= 0x9F) return "(Reserved)";
    if (did <= 0xBF) return "(Internationally registered)";
    if (did <= 0xCF) return "User application";
    return "(Internationally registered)";
}

File_Ancillary::File_Ancillary() {
    Parser_Label = "Ancillary";
    Stream_Id_Formats[0] = Ancillary_Stream_Id_Format;
    Uses_Container_Timing = true;
    Needs_Time_Stamps = true;
    Blocks_Are_Whole = true; // a frame or a line per buffer: a packet cut short is not continued by the next one
}

File_Ancillary::~File_Ancillary() = default;

// Hands over the oldest waiting AFD and bar data block and removes it. When none waits it returns
// false and leaves the caller's vector as it was.
bool File_Ancillary::Take_Afd_Block(std::vector<std::uint8_t>& block) {
    if (AfdBarData_Queue.empty()) return false;
    // The bytes are moved out before pop_front destroys the entry that holds them.
    block = std::move(AfdBarData_Queue.front().Data);
    AfdBarData_Queue.pop_front();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Buffers, flushes and synchronisation

void File_Ancillary::Parse_Whole_Buffer() {
    if (Getter_Bytes_Left() != 0) {
        // Without sync words there is nothing to look for, so the first bytes are enough to
        // accept; otherwise Find_Sync accepts once it sees a sync word.
        if (!Is_Accepted() && !Must_Synchronise) Accept_Parser();
        return;
    }
    // A feed of no bytes: the video parser knows the picture now.
    if (AspectRatio != 0 && FrameRate != 0) Flush_Caption_Queues(false);
    // After an empty feed only the oldest waiting AFD block is kept; blocks queued behind it are
    // dropped.
    if (AfdBarData_Queue.size() > 1) AfdBarData_Queue.erase(AfdBarData_Queue.begin() + 1, AfdBarData_Queue.end());
}

// Moves the cursor to the next 00 FF FF. A match counts only with six bytes at hand, the sync word
// plus DID, SDID and count in single-byte words. On false the cursor rests on the first byte that
// may still start a sync word, or at the end of the buffer.
bool File_Ancillary::Find_Sync() {
    while (Buffer_Cursor + 6 <= Buffer_Length) {
        const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
        if (b[0] == 0x00 && b[1] == 0xFF && b[2] == 0xFF) {
            if (!Is_Accepted()) Accept_Parser();
            return true;
        }
        ++Buffer_Cursor;
    }
    // The tail may begin a sync word that the next bytes complete.
    while (Buffer_Cursor < Buffer_Length) {
        const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
        const std::uint64_t left = Buffer_Length - Buffer_Cursor;
        bool candidate;
        // The shorter the tail, the less of the sync word can be compared. A buffer ending in 00
        // FF stops at the 00, while one ending in 00 12 is skipped to its end.
        if (left >= 3)
            candidate = b[0] == 0x00 && b[1] == 0xFF && b[2] == 0xFF;
        else if (left == 2)
            candidate = b[0] == 0x00 && b[1] == 0xFF;
        else
            candidate = b[0] == 0x00;
        if (candidate) break;
        ++Buffer_Cursor;
    }
    return false;
}

// Returns false only when fewer than six bytes remain. A missing sync word is reported through
// In_Sync, with the result still true.
bool File_Ancillary::Check_Sync() {
    if (Buffer_Cursor > Buffer_Length || Buffer_Length - Buffer_Cursor < 6) return false;
    const std::uint8_t* b = Buffer_Data + Buffer_Cursor;
    if (b[0] != 0x00 || b[1] != 0xFF || b[2] != 0xFF) {
        In_Sync = false;
        // As a sub-parser, the rest of the buffer is given up, so no search for another packet
        // takes place in it.
        if (Is_Sub_Parser) Buffer_Cursor = Buffer_Length;
    }
    return true;
}

void File_Ancillary::Finish_Buffer() {
    if (Buffer_Length == 0) return; // a flush is no frame
    // One non-empty buffer counts as one frame, however many packets it holds. Frame_Number
    // advances only if it was known, since adding to No_Value would turn "unknown" into a number.
    ++Frame_Count;
    if (Frame_Number != No_Value) ++Frame_Number;
    // Leftover bytes are dropped here and do not run into the next buffer.
    Buffer_Cursor = Buffer_Length;
    if (!Is_Filled() && Ancillary_Parse_Speed(Per_File_Config) <= 0) Run_Fill();
}

// Queued captions and AFD blocks belong to the time before the jump, so they are discarded, not
// fed. Each time queue is cleared together with its packet queue, because entries are matched by
// index.
void File_Ancillary::Handle_Discontinuity() {
    Cdp_Queue.clear();
    Cdp_Queue_Dts.clear();
    Eia608_Queue.clear();
    Eia608_Queue_Dts.clear();
    if (Cdp_Parser) Cdp_Parser->Resync_After_Jump();
    AfdBarData_Queue.clear();
    for (File__Analyze* parser : {Arib_Parser.get(), Sdp_Parser.get(), Rdd18_Parser.get()})
        if (parser) parser->Resync_After_Jump();
    // With the ratio at zero, Captions_Fed_At_Once is false unless FeedCaptionsDirectly is set, so
    // captions are queued again until the ratio is known, and an empty feed does not release them
    // before that.
    AspectRatio = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Packets

void File_Ancillary::Read_Element_Header() {
    std::uint64_t size = 0;
    if (PacketLayout == 1) {
        // SMPTE ST 2038: 70 fixed bits and 10 bits per word, in whole bytes; the payload reads the header again.
        const std::uint64_t held = Getter_Bytes_Left();
        // Eight bytes cover the 60 bits up to the end of the data count, so the look-ahead below
        // stays inside the buffer.
        if (held < 8) {
            Mark_Data_Untrusted("Size is wrong");
            return;
        }
        const std::uint8_t* b = Getter_Position();
        // Offsets follow the fields the payload reads: 6 zero bits and 1 channel bit put the line
        // number at bit 7, 11 and 12 bits more plus 2 of parity put the DID at bit 32, and SDID
        // and count follow at steps of 10. Peeking does not move the read position.
        LineNumber = Ancillary_Peek_Bits(b, 7, 11);
        DataID = static_cast<std::uint8_t>(Ancillary_Peek_Bits(b, 32, 8));
        SecondaryDataID = static_cast<std::uint8_t>(Ancillary_Peek_Bits(b, 42, 8));
        DataCount = static_cast<std::uint8_t>(Ancillary_Peek_Bits(b, 52, 8));
        // The added 77 is the 70 fixed bits plus 7 to round up to whole bytes. Three words make
        // 100 bits, and 107 / 8 gives 13 bytes; no words give 77 / 8, or 9.
        size = (std::uint64_t(DataCount) * 10 + 77) / 8;
        // Stuffing bytes of 0xFF are counted into this packet. They cannot be the start of another
        // one, which begins with six zero bits.
        while (size < held && b[size] == 0xFF)
            ++size;
    } else {
        // One word is one byte, or two with WithTenBit, where the second byte holds parity and
        // unused bits and is skipped. A null destination skips the value as well.
        const auto read_word = [this](std::uint8_t* out, const char* name) {
            if (out)
                Read_UInt8(*out, name);
            else
                Skip_UInt8(name);
            if (WithTenBit) Skip_UInt8("Parity+Unused");
        };
        if (Must_Synchronise)
            for (int k = 0; k < 3; ++k)
                read_word(nullptr, "Ancillary data flag");
        read_word(&DataID, "Data ID");
        read_word(&SecondaryDataID, "Secondary Data ID");
        if (Trace_Active) Trace_FieldInfo_Add_Text(Get_Ancillary_Name(DataID, SecondaryDataID));
        read_word(&DataCount, "Data count");
        const std::uint64_t word_size = WithTenBit ? 2 : 1;
        // If the carrier did not announce a checksum and there are no sync words, the buffer's
        // length decides: it must fit one packet of three header words, the data and one checksum
        // word exactly. Ten data words make 14 bytes in single-byte words and 28 in two-byte
        // words.
        Has_Checksum = WithChecksum;
        if (!WithChecksum && !Must_Synchronise)
            Has_Checksum =
                Buffer_Length == (WithTenBit ? std::uint64_t(DataCount) * 2 + 8 : std::uint64_t(DataCount) + 4);
        // Counted in words, then scaled to bytes. With sync words, ten data words and a checksum
        // in two-byte words, this is (3 + 3 + 10 + 1) * 2, or 34 bytes.
        size = (3 + (Must_Synchronise ? 3 : 0) + std::uint64_t(DataCount) + (Has_Checksum ? 1 : 0)) * word_size;
    }
    // After a failed read the members may hold values from an earlier packet, so no code or size
    // is set from them.
    if (!Is_Element_Usable()) return;
    Set_Header_Code_Named_Wide(DataID * 256u + SecondaryDataID,
                               vosk::WideString().Decode_Utf8(Ancillary_Pair_Text(DataID, SecondaryDataID)));
    Set_Header_Size(size);
}

void File_Ancillary::Read_Element_Payload() {
    if (Trace_Active) Trace_ElementInfo_Add_Text(Get_Ancillary_Name(DataID, SecondaryDataID));
    // Sized before reading, so the loops can store by index. DataCount is one byte, which limits a
    // packet to 255 words.
    std::vector<std::uint8_t> words(DataCount);
    Push_Element_Named("Raw data");
    if (PacketLayout == 1) {
        // The header step only peeked at this layout, so the fields are passed over here from the
        // first bit, this time with trace names. The user data words are the only values kept.
        Begin_BitReading();
        Skip_Bits_UInt8(6, "000000");
        Skip_Bit_Flag("c_not_y_channel_flag");
        Skip_Bits_UInt16(11, "line_number");
        Skip_Bits_UInt16(12, "horizontal_offset");
        Skip_Bits_UInt8(2, "parity");
        Skip_Bits_UInt8(8, "DID");
        Skip_Bits_UInt8(2, "parity");
        Skip_Bits_UInt8(8, "SDID");
        Skip_Bits_UInt8(2, "parity");
        Skip_Bits_UInt8(8, "data_count");
        for (std::uint8_t k = 0; k < DataCount && Is_Element_Usable(); ++k) {
            Skip_Bits_UInt8(2, "parity");
            Read_Bits_UInt8(8, words[k], "user_data_word");
        }
        Skip_Bits_UInt8(2, "parity");
        Skip_Bits_UInt8(8, "checksum_word");
        End_BitReading();
        // What remains after the checksum is the run of 0xFF that the header step added to the
        // size, along with the padding up to a whole byte.
        if (Getter_Bytes_Left() != 0) Skip_Bytes(Getter_Bytes_Left(), "stuffing_bytes");
    } else {
        for (std::uint8_t k = 0; k < DataCount && Is_Element_Usable(); ++k) {
            Read_UInt8(words[k], "Data");
            if (WithTenBit) Skip_UInt8("Parity+Unused");
        }
        if (WithChecksum) {
            Skip_UInt8("Checksum");
            if (WithTenBit) Skip_UInt8("Parity+Unused");
        }
        // A checksum guessed from the buffer's size stays in the element, untraced.
        if (Getter_Bytes_Left() != 0 && Is_Element_Usable()) Element_Read_Offset += Getter_Bytes_Left();
    }
    Pop_Element();
    // A packet cut short is dropped here; otherwise the words that were not read would reach a
    // parser as zeros.
    if (!Is_Element_Usable()) return;
    Dispatch(words);
}

// Copies the frame number and times to a parser that asks for either; others are left alone. It
// has to run before the feed it applies to. PTS is set to the same value as DTS, and the time is a
// parameter because queued captions carry an older one than the current buffer.
void File_Ancillary::Give_Timing(File__Analyze& parser, std::uint64_t dts) {
    if (!parser.Needs_Time_Stamps && !parser.Uses_Container_Timing) return;
    parser.Frame_Number = Frame_Number;
    parser.Timing_Current.DTS = dts;
    parser.Timing_Current.PTS = dts;
    parser.Timing_Current.Duration = Timing_Current.Duration;
}

// The slot takes ownership before the parser is started. A null parser leaves the slot empty,
// which callers test where the factory may return none.
void File_Ancillary::Start_Packet_Parser(std::unique_ptr<File__Analyze>& slot, std::unique_ptr<File__Analyze> parser) {
    slot = std::move(parser);
    if (slot) Start_Sub_Parser(slot.get());
}

// Routes one complete packet by its pair. Branches for pairs with a destination return, so
// Describe_Packet sees only what is left.
void File_Ancillary::Dispatch(const std::vector<std::uint8_t>& words) {
    const std::uint8_t did = DataID, sdid = SecondaryDataID;
    const std::uint8_t* data = words.data();
    const std::uint64_t size = words.size();
    // Undefined packets, packets marked for deletion and the start and end markers carry nothing
    // to report, so they leave no description either.
    if (did == 0x00 || did == 0x80 || did == 0x84 || did == 0x88) return;
    if (did == 0x41 && sdid == 0x05) {
        // AFD and bar data are not decoded here but wait for Take_Afd_Block. At the limit the
        // oldest block gives way, which bounds the memory if nobody collects them.
        if (AfdBarData_Queue.size() >= Queue_Limit) AfdBarData_Queue.pop_front();
        AfdBarData_Queue.push_back(Buffered_Packet{size, words});
        return;
    }
    if (did == 0x43 && sdid == 0x02) {
        if (!Sdp_Parser) Start_Packet_Parser(Sdp_Parser, std::make_unique<File_Sdp>());
        if (Sdp_Parser->Is_Finished()) return;
        Give_Timing(*Sdp_Parser, Timing_Current.DTS);
        Emit_Demux_Event(data, size);
        Feed_Sub_Parser(Sdp_Parser.get(), data, size);
        return;
    }
    if (did == 0x43 && sdid == 0x05) {
        if (!Rdd18_Parser) Start_Packet_Parser(Rdd18_Parser, Make_Mxf_Rtmd_Parser());
        if (!Rdd18_Parser || Rdd18_Parser->Is_Finished()) return;
        // This parser gets the frame count directly, not through Give_Timing.
        Rdd18_Parser->Frame_Count = Frame_Count;
        // The first word is not passed on. The size test also keeps an empty packet from giving
        // size - 1 a huge unsigned value.
        if (size > 0) Feed_Sub_Parser(Rdd18_Parser.get(), data + 1, size - 1);
        return;
    }
    if (did == 0x5F && sdid >= 0xD0 && sdid <= 0xDF) {
        if (!Arib_Parser) {
            auto arib = std::make_unique<File_AribStdB24B37>();
            // Both settings are made before the parser is started and fed, as they determine how
            // it reads its first packet.
            arib->B37_Packet_Mode = true;
            arib->Ccis_Header_Pending = true;
            Start_Packet_Parser(Arib_Parser, std::move(arib));
        }
        if (Arib_Parser->Is_Finished()) return;
        Give_Timing(*Arib_Parser, Timing_Current.DTS);
        Feed_Sub_Parser(Arib_Parser.get(), data, size);
        return;
    }
    if (did == 0x60 && sdid == 0x60) {
        Read_Time_Code(words);
        return;
    }
    if (did == 0x61 && (sdid == 0x01 || sdid == 0x02)) {
        Caption_Packet(words);
        return;
    }
    Describe_Packet();
}

// ---------------------------------------------------------------------------------------------------------------
// Captions

bool File_Ancillary::Captions_Fed_At_Once() const {
    // False means captions are queued. With HasBFrames set, knowing the ratio and frame rate is
    // not enough, and captions wait for an empty feed unless FeedCaptionsDirectly is set.
    return FeedCaptionsDirectly || (!HasBFrames && AspectRatio != 0 && FrameRate != 0);
}

// SDID 0x01 is a CDP; the other SDID that Dispatch sends here, 0x02, is CEA-608. The slot is taken
// by reference, so a parser created here stays for later packets. The demux event goes out in
// arrival order, even if the captions themselves are queued.
void File_Ancillary::Caption_Packet(const std::vector<std::uint8_t>& words) {
    const bool cdp = SecondaryDataID == 0x01;
    std::unique_ptr<File__Analyze>& slot = cdp ? Cdp_Parser : Eia608_Parser;
    if (!slot) Start_Packet_Parser(slot, cdp ? Make_Cdp_Parser() : Make_Eia608_Parser(255));
    if (!slot) return;
    Emit_Demux_Event(words.data(), words.size());
    if (Captions_Fed_At_Once()) {
        if (cdp)
            Feed_Cdp(words, Timing_Current.DTS);
        else
            Feed_Eia608(words, Timing_Current.DTS);
        return;
    }
    Queue_Caption(cdp, words);
}

void File_Ancillary::Feed_Cdp(const std::vector<std::uint8_t>& words, std::uint64_t dts) {
    if (!Cdp_Parser || Cdp_Parser->Is_Finished()) return;
    Give_Timing(*Cdp_Parser, dts);
    // Set at each feed, since a queued packet may have arrived before the ratio was known.
    Set_Caption_Aspect_Ratio(*Cdp_Parser, AspectRatio);
    Feed_Sub_Parser(Cdp_Parser.get(), words.data(), words.size());
}

// The first word tells the field and line; the pairs follow it, one per feed as the decoder reads them.
void File_Ancillary::Feed_Eia608(const std::vector<std::uint8_t>& words, std::uint64_t dts) {
    if (!Eia608_Parser) return;
    // Starts after the first word and steps by two, feeding only full pairs: three words give one
    // pair, five give two. An empty or single-word packet feeds nothing, and a last word without a
    // partner is left out.
    for (std::size_t k = 1; k + 1 < words.size(); k += 2) {
        // Tested for each pair, because the decoder may finish in the middle of a packet.
        if (Eia608_Parser->Is_Finished()) return;
        Give_Timing(*Eia608_Parser, dts);
        Feed_Sub_Parser(Eia608_Parser.get(), words.data() + k, 2);
    }
}

// Packet and time queues grow and shrink together; entry i of one belongs to entry i of the other.
void File_Ancillary::Queue_Caption(bool cdp, const std::vector<std::uint8_t>& words) {
    std::deque<Buffered_Packet>& queue = cdp ? Cdp_Queue : Eia608_Queue;
    std::deque<std::int64_t>& times = cdp ? Cdp_Queue_Dts : Eia608_Queue_Dts;
    if (queue.size() >= Queue_Limit) {
        // A carrier that does not flush: the oldest packet goes on now, with the time noted for it.
        const std::int64_t dts = times.front();
        // Moved out and removed before the feed, so the entry is already off the queue when the
        // decoder runs.
        const std::vector<std::uint8_t> oldest = std::move(queue.front().Data);
        queue.pop_front();
        times.pop_front();
        const std::uint64_t time = dts < 0 ? No_Value : static_cast<std::uint64_t>(dts);
        if (cdp)
            Feed_Cdp(oldest, time);
        else
            Feed_Eia608(oldest, time);
    }
    queue.push_back(Buffered_Packet{words.size(), words});
    // A time of -1 marks an unknown one. It is noted also when the frame number is unknown, even
    // if a DTS exists, and Flush_Caption_Queues then works the time out from its position in the
    // queue.
    times.push_back(Frame_Number == No_Value || Timing_Current.DTS == No_Value
                        ? -1
                        : static_cast<std::int64_t>(Timing_Current.DTS));
}

// Feeds both queues in arrival order, CDP first, then empties them, so a second call has nothing
// to repeat.
void File_Ancillary::Flush_Caption_Queues(bool whatever_the_video) {
    static_cast<void>(whatever_the_video);
    for (const bool cdp : {true, false}) {
        std::deque<Buffered_Packet>& queue = cdp ? Cdp_Queue : Eia608_Queue;
        std::deque<std::int64_t>& times = cdp ? Cdp_Queue_Dts : Eia608_Queue_Dts;
        const std::size_t n = queue.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t dts = No_Value;
            if (times[i] >= 0) {
                dts = static_cast<std::uint64_t>(times[i]);
            } else if (Timing_Current.DTS != No_Value && Timing_Current.Duration != No_Value) {
                // Packets without a time are spread backwards from the current DTS, one duration
                // apart. With three packets and a duration of 40, they get the DTS minus 120, 80
                // and 40. A result below zero becomes 0 and does not wrap around.
                const std::uint64_t back = (n - i) * Timing_Current.Duration;
                dts = Timing_Current.DTS >= back ? Timing_Current.DTS - back : 0;
            }
            if (cdp)
                Feed_Cdp(queue[i].Data, dts);
            else
                Feed_Eia608(queue[i].Data, dts);
        }
        queue.clear();
        times.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Time codes and descriptions

void File_Ancillary::Read_Time_Code(const std::vector<std::uint8_t>& words) {
    std::unique_ptr<File__Analyze> parser = Make_Atc_TimeCode_Parser();
    if (!parser) return;
    Start_Sub_Parser(parser.get());
    Feed_Sub_Parser(parser.get(), words.data(), words.size());
    std::string first_frame, settings;
    Get_TimeCode_Texts(*parser, first_frame, settings);
    std::string key = std::to_string(LineNumber);
    if (IsSecondField) key += "IsSecondField";
    key += settings;
    if (!Is_New_Description(key)) return;
    Ancillary_Description& entry = Description(key);
    entry.Fields["Type"] = "Time code";
    entry.Fields["Format"] = "SMPTE ATC";
    entry.Fields["TimeCode_FirstFrame"] = first_frame;
    entry.Fields["TimeCode_Settings"] = settings;
    entry.Fields["MuxingMode"] = "Ancillary data / SMPTE RP 188";
    // 0xFFFFFFFF stands for no line number, and the entry then gets no ID.
    if (LineNumber != 0xFFFFFFFF) entry.Fields["ID"] = "Line" + std::to_string(LineNumber);
    if (IsSecondField) entry.Fields["IsSecondField"] = "Yes";
}

// Tells whether the current pair still lacks this key or, without a key, lacks any entry at all.
// It also grows the table to hold the pair: DID 0x45 with SDID 0x01 needs at least 0x46 outer and
// 2 inner slots.
bool File_Ancillary::Is_New_Description(const std::optional<std::string>& key) {
    const std::size_t did = DataID;
    // From DID 0x80 on, the second header word is not a secondary ID, so these packets share slot
    // 0 whatever it holds.
    const std::size_t sdid = DataID >= 0x80 ? 0 : SecondaryDataID;
    if (Ancillary_Descriptions.size() <= did) Ancillary_Descriptions.resize(did + 1);
    auto& by_sdid = Ancillary_Descriptions[did];
    if (by_sdid.size() <= sdid) by_sdid.resize(sdid + 1);
    const auto& keys = by_sdid[sdid];
    return key ? keys.find(*key) == keys.end() : keys.empty();
}

// Returns the entry for the current pair, creating it if needed. The indexes are not checked:
// Is_New_Description must have been called for the same packet, as it makes the slots. The SDID
// rule has to match the one there.
Ancillary_Description& File_Ancillary::Description(const std::string& key) {
    const std::size_t sdid = DataID >= 0x80 ? 0 : SecondaryDataID;
    return Ancillary_Descriptions[DataID][sdid][key];
}

void File_Ancillary::Describe_Unknown_Pair() {
    if (!Is_New_Description()) return;
    // Without a known name the identifiers serve as the format: "C0" for a DID from 0x80 on,
    // "43-01" for a pair below it.
    Description("").Fields["Format"] =
        DataID >= 0x80 ? Ancillary_Hex2(DataID) : Ancillary_Pair_Text(DataID, SecondaryDataID);
}

// Records a packet that no parser took, under its well-known name where there is one. Most pairs
// are described once, by their first packet; LTC and VITC are described once per line.
void File_Ancillary::Describe_Packet() {
    const std::uint8_t did = DataID, sdid = SecondaryDataID;
    const auto describe = [this](const char* format, const char* muxing) {
        // Further packets of a pair change nothing, so a file with thousands of them still yields
        // one entry.
        if (!Is_New_Description()) return;
        Ancillary_Description& entry = Description("");
        // A null format leaves the field out, while the muxing mode is still recorded.
        if (format) entry.Fields["Format"] = format;
        entry.Fields["MuxingMode"] = muxing;
    };
    const auto describe_line = [this](const char* format) {
        const std::string key = std::to_string(LineNumber);
        if (!Is_New_Description(key)) return;
        Ancillary_Description& entry = Description(key);
        entry.Fields["Type"] = "Time code";
        entry.Fields["Format"] = format;
        entry.Fields["MuxingMode"] = "Ancillary data / SMPTE RP 196";
        if (LineNumber != 0xFFFFFFFF) entry.Fields["ID"] = "Line" + std::to_string(LineNumber);
    };
    switch (did * 256 + sdid) {
    case 0x080C:
        return describe("MPEG-2 Recoding Information", "Ancillary data / SMPTE ST 353");
    case 0x4001:
        return describe("SDTI", "Ancillary data / SMPTE ST 305");
    case 0x4002:
        return describe("SDTI", "Ancillary data / SMPTE ST 348");
    case 0x4004:
    case 0x4005:
    case 0x4006:
        return describe("Link Encryption Key", "Ancillary data / SMPTE ST 427");
    case 0x4101:
        return describe("Payload identifier", "Ancillary data / SMPTE ST 352");
    case 0x4106:
        return describe("Pan-Scan Information", "Ancillary data / SMPTE ST 2016");
    case 0x4107:
        return describe("ANSI/SCTE 104 Messages", "Ancillary data / SMPTE ST 2010");
    case 0x4108:
        return describe("DVB/SCTE VBI Data", "Ancillary data / SMPTE ST 2031");
    case 0x4303:
        return describe(nullptr, "Ancillary data / OP-47 / Multipacket");
    case 0x4444:
        // The word count tells the two identifiers apart: 25 words are an ISAN, 32 or 64 a UMID.
        // Other counts get no format. As the pair is described once, the first packet decides.
        return describe(DataCount == 25                      ? "ISAN"
                        : DataCount == 32 || DataCount == 64 ? "UMID"
                                                             : nullptr,
                        "Ancillary data / SMPTE RP 223");
    case 0x4601:
        return describe("Two-Frame Marker", "Ancillary data / SMPTE ST 2051");
    case 0x5001:
        return describe("WSS", "Ancillary data / RDD 8");
    case 0x6201:
        return describe("Program description", "Ancillary data / SMPTE ST 334");
    case 0x6202:
        return describe("Data broadcast", "Ancillary data / SMPTE ST 334");
    case 0x6203:
        return describe("VBI data", "Ancillary data / SMPTE ST 334");
    case 0x6464:
        return describe_line("LTC");
    case 0x647F:
        return describe_line("VITC");
    default:
        break;
    }
    if (did == 0x45 && sdid >= 0x01 && sdid <= 0x09) {
        if (!Is_New_Description()) return;
        Ancillary_Description& entry = Description("");
        entry.Fields["Format"] = "Audio Metadata";
        // SDID 0x01 has no channel association and gets no settings. From 0x02 on, the pair
        // follows from the SDID: 2 gives 1/2, and 9 gives 15/16.
        if (sdid >= 0x02)
            entry.Fields["Format_Settings"] =
                "Channel pair " + std::to_string(2 * sdid - 3) + "/" + std::to_string(2 * sdid - 2);
        entry.Fields["MuxingMode"] = "Ancillary data / SMPTE ST 2020";
        return;
    }
    Describe_Unknown_Pair();
}

// ---------------------------------------------------------------------------------------------------------------
// End

void File_Ancillary::Conclude_Streams() {
    // Captions still waiting go to their decoders first: none is lost.
    Flush_Caption_Queues(true);

    // The streams are rebuilt from nothing, so positions taken below start at zero. This must
    // follow the flush, which may still add to the sub-parsers.
    Clear_All_Streams();
    Create_Stream(StreamKind::General);
    Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Ancillary");

    // Appends a parser's Text streams after those already here: if the CDP parser gave two, the
    // first CEA-608 stream lands at position 2. A given muxing text is used as it is; without one,
    // the parser's own mode is prefixed with "Ancillary data / ". With general set, the rating and
    // title are taken over too.
    const auto import_texts = [this](File__Analyze& parser, const vosk::WideString* muxing, bool general) {
        // Taken before the loop, because the count grows with each import.
        const std::uint64_t base = Count_Streams(StreamKind::Text);
        const std::uint64_t count = parser.Count_Streams(StreamKind::Text);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t position = base + i;
            Import_Stream(parser, StreamKind::Text, i, position);
            vosk::WideString mode;
            if (muxing)
                mode = *muxing;
            else
                mode = u"Ancillary data / " + parser.Query_Field_By_Name(StreamKind::Text, i, "MuxingMode");
            Fill_Field_By_Name(StreamKind::Text, position, "MuxingMode", mode, true);
        }
        if (!general) return;
        const vosk::WideString law = parser.Query_Field_By_Name(StreamKind::General, 0, "LawRating");
        if (!law.empty()) Fill_Field_By_Name(StreamKind::General, 0, "LawRating", law, true);
        const vosk::WideString title = parser.Query_Field_By_Name(StreamKind::General, 0, "Title");
        // The first title found stays; one from a later parser does not replace it.
        if (!title.empty() && Query_Field_By_Name_Ref(StreamKind::General, 0, "Title").empty())
            Fill_Field_By_Name(StreamKind::General, 0, "Title", title);
    };

    if (Cdp_Parser && Cdp_Parser->Is_Accepted() && !Cdp_Parser->Is_Finished()) {
        // Finishing comes before the import, so that what the decoder fills at its end is
        // included.
        Finish_Sub_Parser(Cdp_Parser.get());
        import_texts(*Cdp_Parser, nullptr, true);
    }
    if (Eia608_Parser && Eia608_Parser->Is_Accepted()) {
        if (!Eia608_Parser->Is_Finished()) Finish_Sub_Parser(Eia608_Parser.get());
        const vosk::WideString mode = u"Ancillary data / SMPTE ST 334";
        import_texts(*Eia608_Parser, &mode, true);
    }
    if (Arib_Parser && Arib_Parser->Is_Accepted() && !Arib_Parser->Is_Finished()) {
        Finish_Sub_Parser(Arib_Parser.get());
        import_texts(*Arib_Parser, nullptr, false);
    }
    if (Sdp_Parser && Sdp_Parser->Is_Accepted() && !Sdp_Parser->Is_Finished()) {
        Finish_Sub_Parser(Sdp_Parser.get());
        // Read once the parser has finished; it becomes the last part of the muxing mode of the
        // streams imported below.
        const vosk::WideString format = Sdp_Parser->Query_Field_By_Name(StreamKind::General, 0, "Format");
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                                      StreamKind::Image, StreamKind::Menu}) {
            const std::uint64_t count = Sdp_Parser->Count_Streams(kind);
            for (std::uint64_t j = 0; j < count; ++j) {
                if (Count_Streams(kind) <= j) Create_Stream(kind);
                Import_Stream(*Sdp_Parser, kind, j, j);
                Fill_Field_By_Name(kind, j, "MuxingMode", u"Ancillary data / OP-47 / " + format, true);
            }
        }
    }
    if (Rdd18_Parser && Rdd18_Parser->Is_Accepted() && !Rdd18_Parser->Is_Finished()) {
        const std::uint64_t base = Count_Streams(StreamKind::Other);
        Finish_Sub_Parser(Rdd18_Parser.get());
        const std::uint64_t count = Rdd18_Parser->Count_Streams(StreamKind::Other);
        for (std::uint64_t i = 0; i < count; ++i) {
            Import_Stream(*Rdd18_Parser, StreamKind::Other, i, base + i);
            // The imported stream is named by what it carries, in place of a format from the
            // sub-parser.
            Fill_Field_By_Name(StreamKind::Other, base + i, "Format", u"Acquisition Metadata", true);
            Fill_Field_By_Name(StreamKind::Other, base + i, "MuxingMode", u"Ancillary data / RDD 18");
        }
    }

    // One stream per entry, ordered by DID and then SDID, not by arrival. Slots created only to
    // reach a higher index hold no entries and add no streams.
    for (const auto& by_sdid : Ancillary_Descriptions)
        for (const auto& by_key : by_sdid)
            for (const auto& [key, entry] : by_key) {
                const std::uint64_t position = Create_Stream(entry.Kind);
                // No stream was created for this entry, so there is no position to fill.
                if (position == No_Value) continue;
                for (const auto& [name, value] : entry.Fields)
                    Fill_Field_By_Name_String(entry.Kind, position, name.c_str(), value);
            }
}

} // namespace orbicle
