// Payload routing: a section PID's payload goes to a fresh section parser at each payload unit start, whose
// completion accepts the parser (the first PAT) and drops the output streams a new PAT or PMT made obsolete; a PES
// PID's payload registers the PID's first data, counts scrambled packets and feeds the PID's own PES parser, made at
// the first packet that starts a PES packet.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include <algorithm>

namespace orbicle {

namespace {

// The caption services that the parsers of a PID see: the PID's own, else those of its programs, else those of the
// first ATSC guide event of its programs' sources that declares some, else the PID's empty record.
const Caption_Service_Map* MpegTs_Declared_Caption_Services(MpegTs_Tables& tables, MpegTs_PidEntry& entry) {
    const auto declares = [](const Caption_Service_Map& map) {
        return !map.Line21_Languages.empty() || !map.Dtvcc_Services.empty();
    };
    if (entry.Has_Caption_Services && declares(entry.Caption_Services)) return &entry.Caption_Services;
    if (!tables.Transport_Stream_Id_Known) return &entry.Caption_Services;
    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    for (const std::uint16_t number : entry.Program_Numbers) {
        const auto program = stream.Programs.find(number);
        if (program != stream.Programs.end() && program->second.Caption_Services &&
            declares(*program->second.Caption_Services))
            return program->second.Caption_Services.get();
    }
    for (const std::uint16_t number : entry.Program_Numbers) {
        const auto program = stream.Programs.find(number);
        if (program == stream.Programs.end() || !program->second.Source_Id_Known) continue;
        const auto source = tables.Atsc_Sources.find(program->second.Source_Id);
        if (source == tables.Atsc_Sources.end()) continue;
        for (const auto& [table_number, events] : source->second.Eit_Tables)
            for (const auto& [event_id, event] : events)
                if (event.Caption_Services && declares(*event.Caption_Services)) return event.Caption_Services.get();
    }
    return &entry.Caption_Services;
}

constexpr std::uint64_t Scrambled_Packets_Limit = 16;

// The demux buffer an MVC sub-bitstream (stream_type 0x20) shares with its base view, the PID it is paired with:
// made with the sub-bitstream's parser and given to the base view's parser, whichever of the two comes first.
void Share_Mvc_Demux_Buffer(MpegTs_Tables& tables, const MpegTs_PidEntry& entry, File_MpegPs& pes) {
    if (entry.Partner_Pid == 0) return;
    auto* partner = tables.Pids.Has(entry.Partner_Pid)
                        ? dynamic_cast<File_MpegPs*>(tables.Pids[entry.Partner_Pid]->Parser.get())
                        : nullptr;
    if (entry.Stream_Type == 0x20) {
        pes.Substream_Demux_Buffer = std::make_shared<MpegPs_Demux_Buffer>();
        if (partner) partner->Substream_Demux_Buffer = pes.Substream_Demux_Buffer;
    } else if (partner) {
        pes.Substream_Demux_Buffer = partner->Substream_Demux_Buffer;
    }
}

} // namespace

// The PID stops wanting anything and no longer holds back the fill.
void File_MpegTs::Give_Up_Pid(MpegTs_PidEntry& entry) {
    MpegTs_Tables& tables = *Tables;
    if (!entry.Given_Up && tables.Pes_Pids_Pending != 0 && tables.Pes_Pids_Pending != No_Value) {
        entry.Given_Up = true;
        --tables.Pes_Pids_Pending;
    }
}

void File_MpegTs::Route_Pes_Payload() {
    MpegTs_Tables& tables = *Tables;
    MpegTs_PidEntry& entry = *tables.Pids[Current_Pid];
    const std::uint32_t program_registration = [&]() -> std::uint32_t {
        if (entry.Program_Numbers.empty() || !tables.Transport_Stream_Id_Known) return 0;
        const auto& programs = tables.Current_Transport_Stream().Programs;
        const auto found = programs.find(entry.Program_Numbers.front());
        return found == programs.end() ? 0 : found->second.Registration;
    }();
    if (Trace_Active && tables.Transport_Stream_Id_Known)
        Trace_ElementInfo_Add_Text(Get_Stream_Type_Info(entry.Stream_Type, program_registration));
    Emit_Demux_Event(Buffer_Data + Buffer_Cursor + Element_Read_Offset, Element_Data_Size - Element_Read_Offset);

    if (!entry.Programs_Linked) {
        entry.Programs_Linked = true;
        if (tables.Transport_Stream_Id_Known) {
            MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
            for (const std::uint16_t number : entry.Program_Numbers) {
                auto program = stream.Programs.find(number);
                if (program == stream.Programs.end() || program->second.Has_Pes) continue;
                program->second.Update_Delayed = true;
                program->second.Has_Pes = true;
            }
        }
        entry.Pes_Registered = true;
        tables.Pes_Pids.insert(Current_Pid);
        Mark_Updated(0x80000);
    }
    if (Scrambling != 0) {
        entry.Wants_Continuation = true;
        if (entry.Scrambled_Packets > Scrambled_Packets_Limit) {
            entry.Wants_Section_Start = false;
            entry.Wants_Continuation = false;
            entry.Wants_Parser_Timestamps_Start = false;
            Give_Up_Pid(entry);
        }
        entry.Update_Any_Wanted();
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Scrambled data");
        return;
    }
    if (entry.Scrambled_Packets > 0) --entry.Scrambled_Packets;

    if (!entry.Parser) {
        if (!Payload_Start) {
            Element_Read_Offset = Element_Data_Size; // nothing to start from: dropped untraced
            return;
        }
        const bool trust = Per_File_Config ? Per_File_Config->Get_File_MpegTs_StreamTypeTrust() : true;
        // An SL-packetized stream (stream_type 0x12) names no kind by its type: the initial object descriptor that
        // describes its ES_ID says what it carries, so it is not given up for its type.
        const bool described_by_iod =
            entry.Is_Iod_Stream && tables.Current_Transport_Stream().Iod_Streams.count(entry.Es_Id) != 0;
        if (trust && !described_by_iod && tables.Transport_Stream_Id_Known &&
            Get_Stream_Type_Kind(entry.Stream_Type, program_registration) == StreamKind::None &&
            entry.Stream_Type != 0x06 && entry.Stream_Type < 0x80 &&
            Get_Stream_Kind_Of_Registration(program_registration) == StreamKind::None) {
            entry.Wants_Section_Start = false;
            entry.Wants_Continuation = false;
            entry.Wants_Parser_Timestamps_Start = false;
            entry.Wants_Parser_Timestamps_End = false;
            entry.Update_Any_Wanted();
            Give_Up_Pid(entry);
            Element_Read_Offset = Element_Data_Size;
            return;
        }
        auto pes = std::make_unique<File_MpegPs>();
        pes->Pes_Input = true;
        if (trust) pes->Transport_Stream_Type = entry.Stream_Type;
        pes->Transport_Descriptor_Tag = entry.Coding_Descriptor_Tag;
        pes->Transport_Program_Registration = program_registration;
        pes->Transport_Stream_Registration = entry.Registration;
        pes->Mpeg_Version = 2;
        pes->Inside_Arib_Captions = Embedded_Mode;
        if (described_by_iod) {
            // The initial object descriptor's parser and SL layout for this ES_ID go to the PES parser.
            MpegTs_IodStream& iod = tables.Current_Transport_Stream().Iod_Streams[entry.Es_Id];
            pes->Transport_Es_Parser = std::move(iod.Parser);
            pes->Sl_Config = std::move(iod.Sl_Config);
        }
        pes->Must_Continue = true; // the transport stream decides when its PES parsers stop
        if (Demux_Option != 0) Share_Mvc_Demux_Buffer(tables, entry, *pes);
        if (Search_Start_Timestamps) entry.Wants_Parser_Timestamps_Start = true;
        pes->Want_Start_Timestamps = entry.Wants_Parser_Timestamps_Start;
        entry.Wants_Continuation = true;
        entry.Update_Any_Wanted();
        // The PES parser's path names its PID at this parser's level: the PID and the stream_id of the level below
        // are what the events of the streams carried (caption alignment, demux files) are told apart by.
        const std::uint64_t own_level = Stream_Id_Count - 1;
        const bool named = Stream_Id_Count >= 1 && Stream_Id_Count <= Stream_Id_Capacity;
        const std::uint64_t own_id = named ? Stream_Ids[own_level] : 0;
        if (named) Stream_Ids[own_level] = Current_Pid;
        Start_Sub_Parser(pes.get());
        if (named) Stream_Ids[own_level] = own_id;
        entry.Parser = std::move(pes);
    }
    File__Analyze* parser = entry.Parser.get();
    if (!parser->In_Sync && !Payload_Start) {
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    if (Embedded_Mode) parser->Timing_Current = Timing_Current;
    parser->Caption_Services_Declared = MpegTs_Declared_Caption_Services(tables, entry);
    parser->Sub_Streams_Declared = &entry.Sub_Streams;
    Feed_Element_Rest_To_Sub_Parser(parser);
    After_Pes_Feed();
}

void File_MpegTs::After_Pes_Feed() {
    MpegTs_Tables& tables = *Tables;
    MpegTs_PidEntry& entry = *tables.Pids[Current_Pid];
    File__Analyze* parser = entry.Parser.get();
    if (!parser) return;
    if (No_Pat_Pmt && !Is_Accepted() && parser->Is_Accepted()) Accept_Parser("MPEG-TS");
    if (parser->Is_Updated()) {
        parser->Status_Word &= ~File__Analyze::Status_Updated;
        entry.Needs_Refresh = true;
        if (tables.Transport_Stream_Id_Known) {
            MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
            for (const std::uint16_t number : entry.Program_Numbers) {
                auto program = stream.Programs.find(number);
                if (program != stream.Programs.end()) program->second.Update_Delayed = true;
            }
        }
        Mark_Updated(0x80000);
    }
    auto* pes = static_cast<File_MpegPs*>(parser);
    if (entry.Pid_Kind == 1 && Whole_File_In_Windows() && !entry.Wants_Parser_Timestamps_End && pes->Has_Timestamps) {
        entry.Wants_Parser_Timestamps_Start = false;
        entry.Wants_Parser_Timestamps_End = true;
    }
    if (parser->Is_Filled() || parser->Is_Finished()) {
        if ((entry.Wants_Section_Start || entry.Wants_Continuation) && Analysis_Parse_Speed() < 1 && End_Size != 0) {
            if (Per_File_Config && Per_File_Config->Get_File_StopSubStreamAfterFilled()) {
                entry.Wants_Section_Start = false;
                entry.Wants_Continuation = false;
            }
            Give_Up_Pid(entry);
        }
        entry.Wants_Parser_Timestamps_Start = false;
    }
    entry.Update_Any_Wanted();
}

void File_MpegTs::Route_Section_Payload() {
    MpegTs_Tables& tables = *Tables;
    const std::uint16_t pid = Current_Pid;
    if (Payload_Start) {
        // A new payload unit: an unfinished section is dropped.
        auto section = std::make_unique<File_Mpeg_Psi>();
        section->Tables = Tables.get();
        section->Pid = pid;
        // The file's name: a stereoscopic stream of a Blu-ray disc looks for its partner in the disc's playlists.
        section->Source_Name = Source_Name;
        tables.Pids[pid]->Parser.reset();
        Start_Sub_Parser(section.get());
        tables.Pids[pid]->Parser = std::move(section);
    } else if (!tables.Pids[pid]->Parser) {
        Skip_Bytes(Element_Data_Size - Element_Read_Offset, "data");
        return;
    }

    File__Analyze* parser = tables.Pids[pid]->Parser.get();
    tables.Running_Parser = parser;
    Feed_Element_Rest_To_Sub_Parser(parser);
    tables.Running_Parser = nullptr;
    const bool retired = !tables.Retired_Parsers.empty();
    const bool filled = parser->Is_Filled();
    const bool accepted = parser->Is_Accepted();
    const bool failed = parser->Is_Finished() && !filled;
    const bool overfull = parser->Saved_Bytes_Size > File_Mpeg_Psi::Section_Hold_Maximum;
    tables.Retired_Parsers.clear();

    if (tables.Program_Limit_Hit && !tables.Program_Limit_Reported) {
        tables.Program_Limit_Reported = true;
        Add_Conformance_Message(Make_Conformance_Field_Name("MPEG-TS", "GeneralCompliance"),
                                "Program count is over 4096, the rest is ignored", 0);
    }

    MpegTs_PidEntry& entry = *tables.Pids[pid];
    if (!filled && !retired) {
        if (failed || overfull) {
            // A section that failed its checks, or that never ends, is given up until the next payload unit.
            entry.Parser.reset();
            entry.Wants_Continuation = false;
        } else {
            entry.Wants_Continuation = true;
        }
        entry.Update_Any_Wanted();
        return;
    }

    if (!Is_Accepted() && pid == 0 && filled && accepted) Accept_Parser("MPEG-TS");
    entry.Parser.reset();
    if (entry.Pid_Kind == 2) entry.Wants_Section_Start = true;
    entry.Wants_Continuation = false;
    entry.Update_Any_Wanted();
    if (tables.Dvb_Epg_Changed || tables.Atsc_Epg_Changed) Mark_Updated(0x40000);
    if (tables.End_Time_Changed) Mark_Updated(0x20000);
    if (pid == 0) {
        Status_Word &= ~Status_Filled;
        Mark_Updated(0x80000);
    } else if (entry.Has_Slot(0x02)) {
        Status_Word &= ~Status_Filled;
    } else {
        return;
    }
    Remove_Obsolete_Streams();
}

// Output streams that a new PAT or PMT made obsolete, highest position first, with the caption and teletext Text
// streams whose "ID" continues theirs.
void File_MpegTs::Remove_Obsolete_Streams() {
    MpegTs_Tables& tables = *Tables;
    bool removed = false;
    for (std::size_t k = 1; k < tables.Streams_To_Remove.size(); ++k) {
        std::vector<std::uint64_t>& positions = tables.Streams_To_Remove[k];
        if (positions.empty()) continue;
        const auto kind = static_cast<StreamKind>(k);
        std::sort(positions.begin(), positions.end());
        for (std::size_t i = positions.size(); i-- > 0;) {
            const std::uint64_t position = positions[i];
            if (position >= Count_Streams(kind)) continue;
            const vosk::WideString prefix = Query_Field_By_Name(kind, position, "ID") + u"-";
            for (std::uint64_t text = Count_Streams(StreamKind::Text); text-- > 0;)
                if (Query_Field_By_Name(StreamKind::Text, text, "ID").starts_with(prefix))
                    Remove_Stream(StreamKind::Text, text);
            Remove_Stream(kind, position);
            for (std::size_t j = i + 1; j < positions.size(); ++j)
                if (positions[j] > position) --positions[j];
            if (kind == StreamKind::Menu) {
                if (position < tables.Menu_Program_Numbers.size())
                    tables.Menu_Program_Numbers.erase(tables.Menu_Program_Numbers.begin() +
                                                      static_cast<std::ptrdiff_t>(position));
            } else if (tables.Transport_Stream_Id_Known) {
                for (auto& program : tables.Current_Transport_Stream().Programs)
                    program.second.Update_Stream_Removal = true;
            }
        }
        positions.clear();
        removed = true;
    }
    if (removed) Mark_Updated(0x80000);
}

} // namespace orbicle
