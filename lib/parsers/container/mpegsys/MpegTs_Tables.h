// MpegTs_Tables: the picture of one transport stream (or of one program stream map) that the transport-stream
// parser, the section parser and the descriptor parser share: one record per PID, the transport streams with their
// programs, and the lists that drive the refresh of the output streams. All writers run on the analysis's thread.
#pragma once

#include "config/Stream_Kind.h"
#include "framework/Caption_Service_Map.h"
#include "framework/File__Analyze.h"
#include "framework/Sub_Stream_Map.h"
#include "parsers/container/mpeg4/File_Mpeg4_Descriptors.h"
#include "parsers/container/mpegsys/MpegTs_Duplicate.h"

#include "WideString.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace orbicle {

// The sections of one table_id already met on a PID: per table_id_extension, the version and the section_numbers.
struct Section_Version_Table {
    struct Extension {
        std::bitset<256> Sections;
        std::uint8_t Version = 0xFF; // none yet
    };
    std::map<std::uint16_t, Extension> Extensions;
    // A table_id_extension not yet in the map is added at its first section; when false, only the extensions
    // already in the map are accepted (a PMT PID takes only the programs a PAT gave it).
    bool Accept_Any_Extension = true;
};

// The SCTE 35 splice information of a program; its segmentation records are added by the splice table parser.
struct Splice_Segmentations {
    std::uint16_t Pid = 0;
    // segmentation_event_id -> segmentation type that starts the segment -> 0 started, 1 ended, 2 terminated early.
    std::map<std::uint32_t, std::map<std::uint8_t, std::uint8_t>> Segmentations;
};

// A DVB programme-guide event: its texts as the event information table and its descriptors give them.
struct MpegTs_DvbEvent {
    vosk::WideString Start_Time; // date, time of day, " UTC"
    vosk::WideString Duration;
    vosk::WideString Event_Name;        // language:name
    vosk::WideString Short_Description; // language:text
    vosk::WideString Content_Text;      // genre names
    vosk::WideString Running_Status;
};

// An ATSC programme-guide event (event information table, extended text table).
struct MpegTs_AtscEvent {
    std::unique_ptr<Caption_Service_Map> Caption_Services;
    std::uint32_t Start_Time = 0xFFFFFFFF; // GPS seconds since 1980-01-06; all ones: none
    vosk::WideString Duration;
    vosk::WideString Title;
    std::map<std::uint16_t, vosk::WideString> Texts; // by ETT table_id_extension
};

// The guide of one ATSC source (a virtual channel's source_id).
struct MpegTs_AtscSource {
    std::map<std::uint16_t, vosk::WideString> Channel_Texts;                       // by ETT table_id_extension
    std::map<std::uint16_t, std::map<std::uint16_t, MpegTs_AtscEvent>> Eit_Tables; // table number, event_id
    bool Changed = false;
};

struct MpegTs_PidEntry {
    std::unique_ptr<File__Analyze> Parser; // a PES parser or a section parser
    std::vector<std::uint16_t> Program_Numbers;
    std::vector<std::unique_ptr<Section_Version_Table>> Table_Slots; // 256 once a section PID, by table_id
    std::map<std::string, vosk::WideString> Infos;
    std::map<std::string, vosk::WideString> Infos_Options;
    std::map<std::uint16_t, MpegTs_Sub_Stream> Sub_Streams;
    vosk::WideString Kind_Text;
    StreamKind Stream_Kind = StreamKind::None;
    StreamKind Stream_Kind_From_Descriptor = StreamKind::None;
    std::uint64_t Stream_Position = No_Value;
    std::uint32_t Pid_Kind = 0; // 0 unknown, 1 PES, 2 sections
    bool Given_Up = false;
    bool Carries_Pcr = false;
    double Pcr_Duration = 0;
    std::uint64_t First_Pcr = No_Value;
    std::uint64_t First_Pcr_Offset = No_Value;
    std::uint64_t Last_Pcr = No_Value;
    std::uint64_t Last_Pcr_Offset = No_Value;
    std::uint16_t Pcr_Pid = 0;
    bool Pcr_Updated = false;
    double Rate_Lower_Bound = 0;
    double Rate_Last = 0;
    double Rate_Upper_Bound = 0;
    std::uint64_t Cbr_Interval_Count = 0;
    std::uint64_t Vbr_Interval_Count = 0;
    double Rate_Min = std::numeric_limits<double>::max();
    double Rate_Max = 0;
    std::uint64_t Pcr_Interval_Min = No_Value;
    std::uint64_t Pcr_Interval_Max = 0;
    std::uint64_t Pcr_Interval_Sum = 0;
    std::uint64_t Pcr_Interval_Count = 0;
    std::uint64_t Pcr_Invalid_Count = 0;
    // PCR discontinuities as a running sum, so that a long file costs no memory: the PCR expected at the first
    // one, the spans between later ones (from the PCR received at one to the PCR expected at the next) and the PCR
    // received at the last one.
    std::uint64_t Pcr_Discontinuity_Count = 0;
    std::uint64_t Pcr_First_Expected = 0;
    std::int64_t Pcr_Middle_Spans = 0;
    std::uint64_t Pcr_Last_Received = 0;
    std::uint32_t Registration = 0;
    std::uint16_t Es_Id = 0;
    std::uint16_t Atsc_Table_Number = 0;
    std::uint8_t Stream_Type = 0xFF;
    std::uint8_t Coding_Descriptor_Tag = 0xFF;
    bool Is_Iod_Stream = false;
    // Any_Wanted is the OR of the six wanted flags; Update_Any_Wanted keeps it so after every change.
    bool Any_Wanted = false;
    bool Wants_Section_Start = false;
    bool Wants_Continuation = false;
    bool Wants_First_Pcr = false;
    bool Wants_Last_Pcr = false;
    bool Wants_Parser_Timestamps_Start = false;
    bool Wants_Parser_Timestamps_End = false;
    bool Pcr_Scan_Done = false;
    bool Duplicate_This_Pid = false;
    bool Programs_Linked = false;
    bool Pes_Registered = false;
    bool Needs_Refresh = false;
    bool Encrypted = false;
    bool Ebp_Time_Stored = false;
    std::uint64_t Scrambled_Packets = 0;
    std::uint16_t Ca_System_Id = 0;
    std::uint16_t Partner_Pid = 0;
    Caption_Service_Map Caption_Services;
    bool Has_Caption_Services = false;

    void Update_Any_Wanted() {
        Any_Wanted = Wants_Section_Start || Wants_Continuation || Wants_First_Pcr || Wants_Last_Pcr ||
                     Wants_Parser_Timestamps_Start || Wants_Parser_Timestamps_End;
    }
    // The slot of the table_id, created (accepting any extension) when missing; makes the 256 slots first.
    Section_Version_Table& Slot(std::uint8_t table_id);
    bool Has_Slot(std::uint8_t table_id) const {
        return (table_id < Table_Slots.size() && Table_Slots[table_id]) || Preset_Slots[table_id];
    }
    // Every table_id of the mask that has no slot gets one, made by Slot at its first use: a network PID waits
    // for some 250 tables, of which a stream carries a few.
    void Preset_Slots_For(const std::bitset<256>& mask);
    // 256 empty slots, none preset.
    void Reset_Slots();
    std::bitset<256> Preset_Slots; // table_ids whose slot is made at first use
};

struct MpegTs_ProgramEntry {
    std::unique_ptr<Caption_Service_Map> Caption_Services;
    std::map<std::string, vosk::WideString> Infos;
    std::map<std::string, vosk::WideString> Infos_2;
    std::map<std::string, vosk::WideString> Infos_Options;
    std::map<vosk::WideString, vosk::WideString> Epg_Events;
    std::vector<std::uint16_t> Elementary_Pids;
    std::uint64_t Menu_Position = No_Value;
    std::uint32_t Registration = 0;
    std::uint16_t Pmt_Pid = 0;
    std::uint16_t Pcr_Pid = 0;
    std::uint16_t Source_Id = 0xFFFF;
    bool Source_Id_Known = false;
    bool Shown = false;
    bool Has_Pes = false;
    bool Unknown_Format = false;
    bool Update_Delayed = false;
    bool Update_Pmt_Removal = false;
    bool Update_Stream_Removal = false;
    bool Update_Extra = false;
    std::map<std::uint8_t, std::map<std::uint16_t, MpegTs_DvbEvent>> Dvb_Events; // table_id, event_id
    bool Dvb_Epg_Changed = false;
    std::unique_ptr<Splice_Segmentations> Splice;
};

// What an initial object descriptor told of one MPEG-4 elementary stream: the parser made from its decoder
// configuration and its SL packet header layout. Both move to the PES parser of the PID that carries the ES_ID.
struct MpegTs_IodStream {
    std::unique_ptr<File__Analyze> Parser;
    std::unique_ptr<Mpeg4_SL_Config> Sl_Config;
    // The descriptor gave an SL configuration: still known once the configuration went to the PID's PES parser.
    bool Has_Sl_Config = false;
};

struct MpegTs_TransportStreamEntry {
    std::unique_ptr<Caption_Service_Map> Caption_Services;
    std::map<std::string, vosk::WideString> Infos;
    std::map<std::uint16_t, MpegTs_ProgramEntry> Programs;
    std::vector<std::uint16_t> Program_Order;
    std::uint64_t Programs_Awaiting_Pmt = No_Value; // unknown until a PAT
    // Message texts by message_id, then by ISO 639-2 language code (three characters, the first in bits 16-23).
    std::map<std::uint8_t, std::map<std::uint32_t, vosk::WideString>> Preselection_Labels;
    std::map<std::uint16_t, MpegTs_IodStream> Iod_Streams; // by ES_ID
    std::uint16_t Source_Id = 0xFFFF;
    bool Source_Id_Known = false;
};

// The PID entries, each made on first use: most of the 8192 PIDs never appear in a stream, and making them all up
// front would cost more than reading a short stream. The slots are held in blocks of 128, each made with its first
// entry, so that a fresh table is a few pointers and not 64 KiB to clear; an entry stays where it was made.
class MpegTs_Pid_Table {
public:
    MpegTs_Pid_Table() = default;
    ~MpegTs_Pid_Table() { clear(); }
    MpegTs_Pid_Table(const MpegTs_Pid_Table&) = delete;
    MpegTs_Pid_Table& operator=(const MpegTs_Pid_Table&) = delete;

    // The entry of a PID, made on first use (every packet asks: the made entry is answered inline).
    std::unique_ptr<MpegTs_PidEntry>& operator[](std::size_t pid) {
        if (pid < Count) {
            if (Slot_Block* block = Blocks[pid / Block_Size].get()) {
                std::unique_ptr<MpegTs_PidEntry>& slot = (*block)[pid % Block_Size];
                if (slot) return slot;
            }
        }
        return Make(pid);
    }
    std::size_t size() const { return Count; }
    // Whether the PID's entry has been made (a PID never used has none).
    bool Has(std::size_t pid) const {
        if (pid >= Count) return false;
        const Slot_Block* block = Blocks[pid / Block_Size].get();
        return block && (*block)[pid % Block_Size] != nullptr;
    }
    // The first PID from pid on whose entry has been made (blocks without entries are passed over whole); all
    // ones when there is none.
    std::size_t Next_Made(std::size_t pid) const {
        while (pid < Count) {
            const Slot_Block* block = Blocks[pid / Block_Size].get();
            if (!block) {
                pid = (pid / Block_Size + 1) * Block_Size;
                continue;
            }
            if ((*block)[pid % Block_Size]) return pid;
            ++pid;
        }
        return ~std::size_t(0);
    }
    // Destroys the entries in PID order.
    void clear();
    // count empty slots; the PIDs from Pes_From up to the null-packet PID start as PES PIDs (streams without PAT
    // and PMT), traced as "PES" when kind_text is set.
    void Reset(std::size_t count, std::uint32_t pes_from = 0x2000, bool kind_text = false);

private:
    static constexpr std::size_t Block_Size = 128;
    using Slot_Block = std::array<std::unique_ptr<MpegTs_PidEntry>, Block_Size>;

    std::unique_ptr<MpegTs_PidEntry>& Make(std::size_t pid);
    std::vector<std::unique_ptr<Slot_Block>> Blocks;
    std::size_t Count = 0;
    std::uint32_t Pes_From = 0x2000;
    bool Pes_Kind_Text = false;
};

struct MpegTs_Tables {
    static constexpr std::size_t Pid_Count = 8192;
    // Programs held per transport stream: real multiplexes carry a few hundred at most; a crafted PAT must not
    // make the per-program bookkeeping quadratic.
    static constexpr std::size_t Maximum_Programs = 4096;

    MpegTs_Tables();
    ~MpegTs_Tables();
    MpegTs_Tables(const MpegTs_Tables&) = delete;
    MpegTs_Tables& operator=(const MpegTs_Tables&) = delete;

    // 8192 fresh PID entries (made as they are used); the PIDs from pes_from on start as PES PIDs.
    void Fill_Pids(std::uint32_t pes_from = 0x2000, bool kind_text = false);
    // Destroys the entry (its parser and section tables with it) and puts a fresh one in its place.
    void Reset_Pid(std::uint16_t pid);
    // The entry of Transport_Stream_Id, created on first use.
    MpegTs_TransportStreamEntry& Current_Transport_Stream() { return Transport_Streams[Transport_Stream_Id]; }
    // The program of a transport stream, created with the transport stream when missing; null when creating it
    // would go beyond Maximum_Programs (Program_Limit_Hit is then set).
    MpegTs_ProgramEntry* Find_Or_Add_Program(std::uint16_t transport_stream_id, std::uint16_t program_number);

    std::uint16_t Transport_Stream_Id = 0xFFFF;
    bool Transport_Stream_Id_Known = false;
    vosk::WideString Original_Network_Name;
    vosk::WideString Network_Name;
    vosk::WideString Start_Time_Text;
    vosk::WideString End_Time_Text;
    bool End_Time_Changed = false;
    std::map<vosk::WideString, vosk::WideString> Country_Time_Zones;
    std::map<std::uint16_t, MpegTs_TransportStreamEntry> Transport_Streams;
    MpegTs_Pid_Table Pids;
    std::map<std::uint16_t, MpegTs_AtscSource> Atsc_Sources;
    std::uint64_t Pes_Pids_Pending = No_Value;
    std::uint64_t Pcr_Pids_Started = 0;
    std::uint64_t Pcr_Pids_Done = 0;
    std::uint8_t Gps_Utc_Offset = 0;
    bool Atsc_Epg_Changed = false;
    bool Dvb_Epg_Changed = false;
    std::vector<std::vector<std::uint64_t>> Streams_To_Remove; // by StreamKind
    std::map<std::uint16_t, std::uint16_t> Pcr_Pids;           // PCR PID -> programs using it
    std::set<std::uint16_t> Pes_Pids;
    std::vector<std::uint16_t> Menu_Program_Numbers;
    bool Program_Limit_Hit = false; // a program beyond Maximum_Programs was refused; the owner reports it once
    bool Program_Limit_Reported = false;
    std::set<std::uint16_t> Stereoscopic_Lookups; // elementary PIDs whose partner view was looked for
    // The sub-parser being fed: a table it parses may reset the PID that carries it, which must not destroy it
    // while it runs. Its owner keeps it here and lets it go after the feed.
    File__Analyze* Running_Parser = nullptr;
    std::vector<std::unique_ptr<File__Analyze>> Retired_Parsers;
    // Duplicate output: the targets by their text, by their index in the analysis's table of targets, and the
    // targets that take each PID's packets, for the PIDs some target takes (a target takes a handful of PIDs: a
    // table of all 8192 would cost more to make and rebuild than the packets cost to copy).
    static constexpr std::size_t Maximum_Duplicate_Targets = 4096;
    std::map<vosk::WideString, std::unique_ptr<MpegTs_Duplicate_Target>> Duplicate_Targets;
    std::vector<MpegTs_Duplicate_Target*> Duplicate_Targets_By_Index;
    std::map<std::uint16_t, std::vector<MpegTs_Duplicate_Target*>> Duplicate_Pid_Lists;
    bool Duplicate_Pid_Lists_Made = false; // at the first duplicate option
    // Whether some target takes the packets of the PID.
    bool Duplicates_Pid(std::uint16_t pid) const {
        const auto found = Duplicate_Pid_Lists.find(pid);
        return found != Duplicate_Pid_Lists.end() && !found->second.empty();
    }
};

// The service-information PIDs (0x10 network, 0x11 service description, 0x12 events, 0x14 time, 0x1FFB ATSC) become
// section PIDs for their tables, each only while nothing else uses it.
void Enable_Service_Information_Pids(MpegTs_Tables& tables);

// Makes the entry a section PID waiting for table_id, with a slot that accepts any table_id_extension.
void Prepare_Section_Pid(MpegTs_PidEntry& entry, std::uint8_t table_id);

// The kind of stream a registration format_identifier implies: Audio for "AC-3", "BSSD", "DTS1" to "DTS3" and
// "Opus", Video for "AVSV", "HEVC" and "VC-1", none otherwise.
StreamKind Get_Stream_Kind_Of_Registration(std::uint32_t format_identifier);

} // namespace orbicle
