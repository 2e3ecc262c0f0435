// File_Ancillary: SMPTE ST 291 ancillary data packets (VANC/HANC) that a container hands over one frame or one line
// at a time, in the word layout (8-bit words or 16-bit little-endian words, with or without checksum and sync
// words) or in the SMPTE ST 2038 bit-packed layout.
//
// Each packet is one element, routed by its DID/SDID: caption distribution packets and CEA-608 packets go to their
// decoders (at once, or queued until the video parser knows the picture's aspect ratio and frame rate), OP-47,
// ARIB STD-B37 and RDD 18 packets to their parsers, ancillary time codes to a time-code parser, AFD and bar data
// into a queue that the MPEG video parser takes one entry per picture from; every other kind is described once per
// DID/SDID pair (or per line for time codes) and becomes an Other stream at the end.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/shared/Stream_Parsers.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbicle {

// The name of a DID/SDID pair, for the trace.
const char* Get_Ancillary_Name(std::uint8_t did, std::uint8_t sdid);

// A packet's user data words kept for later.
struct Buffered_Packet {
    std::uint64_t Size = 0;
    std::vector<std::uint8_t> Data;
};

// What is recorded of a packet kind that no parser takes: a stream kind (always Other) and its fields by name.
struct Ancillary_Description {
    StreamKind Kind = StreamKind::Other;
    std::map<std::string, std::string> Fields;
};

class File_Ancillary : public File__Analyze, public Ancillary_Picture_Feed {
public:
    // Packets each waiting queue holds at most; the oldest then goes on (captions) or is dropped (AFD).
    static constexpr std::size_t Queue_Limit = 256;

    File_Ancillary();
    ~File_Ancillary() override;

    // ---- Set by the creator ----
    bool WithTenBit = false;           // 16-bit little-endian words: the data byte, then parity and unused bits
    bool WithChecksum = false;         // word layout: a checksum word ends each packet
    bool HasBFrames = false;           // captions wait for the video parser's flush
    bool FeedCaptionsDirectly = false; // captions go to their decoders at once, whatever the video says
    bool IsSecondField = false;
    double AspectRatio = 0;                // display aspect ratio of the video; 0 unknown
    double FrameRate = 0;                  // 0 unknown
    std::uint32_t LineNumber = 0xFFFFFFFF; // all ones: unknown
    std::uint32_t PacketLayout = 0;        // 0 word layout, 1 SMPTE ST 2038

    // ---- The MPEG video parser's view ----
    void Set_Aspect_Ratio(double aspect_ratio) override { AspectRatio = aspect_ratio; }
    void Set_Frame_Rate(double frame_rate) override { FrameRate = frame_rate; }
    bool Take_Afd_Block(std::vector<std::uint8_t>& block) override;
    bool Has_Afd_Block() const override { return !AfdBarData_Queue.empty(); }
    bool Is_Idle() const override { return Cdp_Queue.empty() && Eia608_Queue.empty() && AfdBarData_Queue.empty(); }

    // ---- State, readable by the tests ----
    std::uint8_t DataID = 0;
    std::uint8_t SecondaryDataID = 0;
    std::uint8_t DataCount = 0;
    std::deque<Buffered_Packet> Cdp_Queue;
    std::deque<std::int64_t> Cdp_Queue_Dts; // -1: unknown
    std::deque<Buffered_Packet> Eia608_Queue;
    std::deque<std::int64_t> Eia608_Queue_Dts;
    std::deque<Buffered_Packet> AfdBarData_Queue;
    std::unique_ptr<File__Analyze> Cdp_Parser;
    std::unique_ptr<File__Analyze> Eia608_Parser;
    std::unique_ptr<File__Analyze> Arib_Parser;
    std::unique_ptr<File__Analyze> Sdp_Parser;
    std::unique_ptr<File__Analyze> Rdd18_Parser;
    // By DID, then SDID (0 for DIDs from 0x80 on), then key; the two outer levels grow to the highest seen.
    std::vector<std::vector<std::map<std::string, Ancillary_Description>>> Ancillary_Descriptions;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Finish_Buffer() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

    // Grows the store to the current pair; whether the pair (no key) or the key has no description yet.
    bool Is_New_Description(const std::optional<std::string>& key = std::nullopt);
    void Describe_Unknown_Pair();

private:
    void Dispatch(const std::vector<std::uint8_t>& words);
    void Describe_Packet();
    void Read_Time_Code(const std::vector<std::uint8_t>& words);
    void Caption_Packet(const std::vector<std::uint8_t>& words);
    bool Captions_Fed_At_Once() const;
    void Feed_Cdp(const std::vector<std::uint8_t>& words, std::uint64_t dts);
    void Feed_Eia608(const std::vector<std::uint8_t>& words, std::uint64_t dts);
    void Queue_Caption(bool cdp, const std::vector<std::uint8_t>& words);
    void Flush_Caption_Queues(bool whatever_the_video);
    Ancillary_Description& Description(const std::string& key);
    void Start_Packet_Parser(std::unique_ptr<File__Analyze>& slot, std::unique_ptr<File__Analyze> parser);
    void Give_Timing(File__Analyze& parser, std::uint64_t dts);

    bool Has_Checksum = false; // of the packet being read
};

} // namespace orbicle
