// The programme guide: the DVB and ATSC events of the stream tables become extra fields named by their start time,
// in the General stream for the transport stream's own ATSC source and in each program's Menu, between position
// fields that let a later refresh replace them.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/File_Mpeg_Psi.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"

namespace orbicle {

namespace {

using Event_Map = std::map<vosk::WideString, vosk::WideString>;

// Gives the same six positions as the DVB text: title, description, two empty ones, duration, and
// a last empty one where the DVB text has the running status. A reader can split both on " / ", so
// the number of separators must stay equal in the two methods.
vosk::WideString Atsc_Event_Text(const MpegTs_AtscEvent& event) {
    vosk::WideString text = event.Title;
    text += u" / ";
    vosk::WideString description;
    for (const auto& [key, value] : event.Texts) {
        // The separator goes before each part but the first, so no trailing one has to be cut off.
        if (!description.empty()) description += u" - ";
        description += value;
    }
    text += description;
    text += u" /  /  / ";
    text += event.Duration;
    text += u" / ";
    return text;
}

// The fourth of the six positions stays empty, between the content text and the duration.
vosk::WideString Dvb_Event_Text(const MpegTs_DvbEvent& event) {
    vosk::WideString text = event.Event_Name;
    text += u" / ";
    text += event.Short_Description;
    text += u" / ";
    text += event.Content_Text;
    text += u" /  / ";
    text += event.Duration;
    text += u" / ";
    text += event.Running_Status;
    return text;
}

// Every timed event of the source, by start-time text; a later event with the same start replaces the earlier.
void Add_Atsc_Events(const MpegTs_AtscSource& source, std::uint8_t gps_utc_offset, Event_Map& events) {
    for (const auto& [number, table] : source.Eit_Tables)
        for (const auto& [id, event] : table) {
            // This value marks an event without a start time, which could not be given a field
            // name.
            if (event.Start_Time == 0xFFFFFFFF) continue;
            // The formatted start is the map key, so the events come out sorted by that text.
            events[Format_Atsc_Utc_Time(event.Start_Time, gps_utc_offset)] = Atsc_Event_Text(event);
        }
}

// Reads a position field. An empty text or one with a character other than a digit, such as "12a",
// gives 0, which the callers take as "no position stored"; "12" gives 1, then 1 * 10 + 2 = 12.
std::uint64_t Number_Of(const vosk::WideString& text) {
    std::uint64_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9') return 0;
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    return value;
}

} // namespace

void File_MpegTs::Refresh_EPG() {
    MpegTs_Tables& tables = *Tables;
    // The early returns leave the change flags set, so the events are still pending when the
    // transport stream becomes known.
    if (!tables.Transport_Stream_Id_Known) return;
    const auto found = tables.Transport_Streams.find(tables.Transport_Stream_Id);
    if (found == tables.Transport_Streams.end()) return;
    MpegTs_TransportStreamEntry& stream = found->second;

    if (stream.Source_Id_Known) {
        const auto source = tables.Atsc_Sources.find(stream.Source_Id);
        Event_Map events;
        if (source != tables.Atsc_Sources.end()) Add_Atsc_Events(source->second, tables.Gps_Utc_Offset, events);
        // Without events the fields of an earlier refresh are left as they are.
        if (!events.empty()) {
            const std::uint64_t begin = Number_Of(Query_Field_By_Name(StreamKind::General, 0, "EPG_Positions_Begin"));
            const std::uint64_t end = Number_Of(Query_Field_By_Name(StreamKind::General, 0, "EPG_Positions_End"));
            // The test compares before it decrements: with begin 20 and end 25, the indexes 24
            // down to 20 are cleared.
            if (begin != 0 && end != 0 && begin < end)
                for (std::uint64_t index = end; index-- > begin;)
                    Clear_Field(StreamKind::General, 0, index);
            Fill_Field_By_Name(StreamKind::General, 0, "EPG_Positions_Begin",
                               vosk::Make_WideString_Int64u(Count_Streams(StreamKind::General, 0)), true);
            for (const auto& [start, text] : events)
                Fill_Field_By_Name(StreamKind::General, 0, start.Encode_Utf8().c_str(), text, true);
            Fill_Field_By_Name(StreamKind::General, 0, "EPG_Positions_End",
                               vosk::Make_WideString_Int64u(Count_Streams(StreamKind::General, 0)), true);
        }
    }

    // Programs get guide fields when there are several of them, when the menu is forced, or when a
    // lone program has something of its own to show: infos, DVB events or a known ATSC source.
    bool look = stream.Programs.size() > 1 || (Per_File_Config && Per_File_Config->Get_File_MpegTs_ForceMenu());
    if (!look && stream.Programs.size() == 1) {
        const MpegTs_ProgramEntry& lone = stream.Programs.begin()->second;
        look = !lone.Infos.empty() || !lone.Dvb_Events.empty() ||
               (lone.Source_Id_Known && tables.Atsc_Sources.count(lone.Source_Id) != 0);
    }
    if (look) {
        for (auto& [number, program] : stream.Programs) {
            // A program that is not shown keeps its change flag, so its events are taken up if it
            // is shown later.
            if (!program.Shown) continue;
            Event_Map events;
            bool changed = false;
            if (program.Dvb_Epg_Changed) {
                for (const auto& [table, table_events] : program.Dvb_Events)
                    for (const auto& [id, event] : table_events)
                        if (!event.Start_Time.empty() &&
                            (table == 0x4E || events.find(event.Start_Time) == events.end()))
                            events[event.Start_Time] = Dvb_Event_Text(event);
                program.Dvb_Epg_Changed = false;
                changed = true;
            }
            // Both ways of having no source give the end iterator, so the one test below covers
            // them.
            const auto source =
                program.Source_Id_Known ? tables.Atsc_Sources.find(program.Source_Id) : tables.Atsc_Sources.end();
            if (source != tables.Atsc_Sources.end()) {
                if (!source->second.Channel_Texts.empty()) {
                    vosk::WideString provider;
                    for (const auto& [key, text] : source->second.Channel_Texts) {
                        if (!provider.empty()) provider += u" - ";
                        provider += text;
                    }
                    Fill_Field_By_Name(StreamKind::Menu, Program_Menu(number, program), "ServiceProvider", provider,
                                       true);
                }
                if (source->second.Changed) {
                    // Added after the DVB events, so for an equal start text the ATSC event
                    // replaces the DVB one.
                    Add_Atsc_Events(source->second, tables.Gps_Utc_Offset, events);
                    source->second.Changed = false;
                    changed = true;
                }
            }
            // A changed program goes on even with no events, because the call below must then
            // remove the old guide fields.
            if (!changed) continue;
            // Called for its effect: it makes sure that the Menu exists and that Menu_Position is
            // valid, which Fill_Program_EPG relies on.
            Program_Menu(number, program);
            program.Epg_Events = std::move(events);
            Fill_Program_EPG(program);
        }
    }
    tables.Dvb_Epg_Changed = false;
    tables.Atsc_Epg_Changed = false;
}

// The program's Menu, appended after the others when it has none yet.
std::uint64_t File_MpegTs::Program_Menu(std::uint16_t program_number, MpegTs_ProgramEntry& program) {
    // A position at or past the number of Menus no longer names a stream, so it is treated like
    // none.
    if (program.Menu_Position == No_Value || program.Menu_Position >= Count_Streams(StreamKind::Menu)) {
        // The number is appended together with its Menu, so both end up at the end of their lists.
        Tables->Menu_Program_Numbers.push_back(program_number);
        program.Menu_Position = Create_Stream(StreamKind::Menu);
    }
    return program.Menu_Position;
}

// Replaces the program's guide fields: the old range goes first, then the events of Epg_Events are
// written between two new position fields. Menu_Position must be valid on entry.
void File_MpegTs::Fill_Program_EPG(MpegTs_ProgramEntry& program) {
    const std::uint64_t menu = program.Menu_Position;
    const std::uint64_t begin = Number_Of(Query_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_Begin"));
    const std::uint64_t end = Number_Of(Query_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_End"));
    if (begin != 0 && end != 0) {
        // Counting down keeps the indexes still to be cleared valid even where a clear moves the
        // fields behind it. If end is not above begin, the loop does not run.
        for (std::uint64_t index = end; index-- > begin;)
            Clear_Field(StreamKind::Menu, menu, index);
        Clear_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_Begin");
        Clear_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_End");
    }
    // With no events, the clearing above was the whole job, and no position fields are left
    // behind.
    if (program.Epg_Events.empty()) return;
    Fill_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_Begin",
                       vosk::Make_WideString_Int64u(Count_Streams(StreamKind::Menu, menu)), true);
    // The map order writes the fields sorted by their start text.
    for (const auto& [start, text] : program.Epg_Events)
        Fill_Field_By_Name(StreamKind::Menu, menu, start.Encode_Utf8().c_str(), text, true);
    Fill_Field_By_Name(StreamKind::Menu, menu, "Chapters_Pos_End",
                       vosk::Make_WideString_Int64u(Count_Streams(StreamKind::Menu, menu)), true);
}

} // namespace orbicle
