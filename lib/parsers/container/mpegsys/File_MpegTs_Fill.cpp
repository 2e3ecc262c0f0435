// The refresh pass: each PES PID becomes the streams its PES parser found (or that its registration or stream type
// names), with the PID as its identity and its programs in MenuID and StreamOrder; each program becomes a Menu
// stream listing its elementary streams; the PCR spans give the duration and the overall bit rate.
#include "parsers/container/mpegsys/File_MpegTs.h"

#include "config/Analysis_Config.h"
#include "parsers/container/mpegsys/File_MpegPs.h"
#include "parsers/container/mpegsys/MpegTs_Tables.h"
#include "parsers/container/mpegsys/Mpeg_Psi_Names.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orbicle {

namespace {

// The four characters are packed with the first in the highest byte: 0x48 is H, 0x44 is D, 0x4D is
// M and 0x56 is V.
constexpr std::uint32_t Registration_Hdmv = 0x48444D56; // "HDMV"
constexpr std::uint32_t Registration_Tshv = 0x54534856; // "TSHV"
// The order matters. When a parser makes streams of several kinds at once, the last kind in this
// table that grew becomes the PID's main stream. The counts taken before the import are held in an
// array with the same indexes.
constexpr StreamKind Fill_Output_Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                            StreamKind::Other, StreamKind::Image, StreamKind::Menu};
// A PCR is a 33-bit count at 90 kHz times 300, so it wraps at 2^33 * 300 = 2576980377600 ticks of
// 27 MHz, which is about 26.5 hours.
constexpr std::uint64_t Fill_Pcr_Wrap = 0x25800000000ULL;
// Half the wrap tells a clock that wrapped from one that merely stands a little lower.
constexpr std::uint64_t Fill_Pcr_Half_Wrap = 0x12C00000000ULL;
// Ticks per second. Elsewhere in this code a division by 27000 turns the same ticks into
// milliseconds.
constexpr double Fill_Pcr_Clock = 27000000.0;

vosk::WideString Wide(const char* text) {
    vosk::WideString value;
    value.Decode_Utf8(text);
    return value;
}

// Drops the " / " that ends every item of a list.
vosk::WideString Without_Last_Separator(vosk::WideString list) {
    // The last three characters are dropped without looking at them, so the list must be empty or
    // end with the separator: "17 / 18 / " becomes "17 / 18".
    if (list.size() >= 3) list.resize(list.size() - 3);
    return list;
}

// A list of texts shown as they are, without the empty items at its end (the streams whose format, codec or
// language is unknown): the items are those of the first streams of the "List".
vosk::WideString Without_Trailing_Empty_Items(vosk::WideString list) {
    // "AVC /  / " holds a named and an unnamed item; two rounds leave "AVC". An empty item in
    // front of a named one stays, as in " / AAC", so the items keep their places relative to the
    // "List".
    while (list.size() >= 3 && list.compare(list.size() - 3, 3, u" / ") == 0)
        list.resize(list.size() - 3);
    return list;
}

} // namespace

// The decoder configuration parser that the descriptor made, when the PES parser did not take it (it was made
// before the descriptor came), has read the stream's decoder-specific information: its stream completes the one of
// the PES parser. An SL configuration makes an Audio stream's muxing mode "SL", whoever holds it now.
void File_MpegTs::Import_Iod_Stream(const MpegTs_PidEntry& entry, StreamKind kind, std::uint64_t position) {
    // A PID without such a stream, or one for which no output stream was made, has nothing to
    // complete.
    if (!entry.Is_Iod_Stream || kind == StreamKind::None) return;
    auto& iod_streams = Tables->Current_Transport_Stream().Iod_Streams;
    const auto iod = iod_streams.find(entry.Es_Id);
    if (iod == iod_streams.end()) return;
    if (File__Analyze* parser = iod->second.Parser.get()) {
        // The parser is finished before its streams are counted, and it adds nothing if it has
        // none of the wanted kind.
        Finish_Sub_Parser(parser);
        if (parser->Count_Streams(kind) != 0) Import_Stream(*parser, kind, 0, position);
    }
    // Only an empty mode is filled. This runs before the caller tries "LATM", so "SL" takes
    // precedence over it.
    if (iod->second.Has_Sl_Config && kind == StreamKind::Audio &&
        Query_Field_By_Name(StreamKind::Audio, position, "MuxingMode").empty())
        Fill_Field_By_Name(StreamKind::Audio, position, "MuxingMode", vosk::WideString(u"SL"));
}

// The order of the steps matters. The PIDs come first, as the program menus read the stream
// positions and formats set there; the General fields and the menus follow; the HDV test comes
// last because it reads the finished Video and Audio streams.
void File_MpegTs::Refresh_Programs() {
    MpegTs_Tables& tables = *Tables;
    MpegTs_TransportStreamEntry& current = tables.Current_Transport_Stream();
    bool show_all = Force_Stream_Display || current.Programs.size() > 2;
    if (!show_all) {
        // Starts as true and is turned off by the first program that has a number other than 0 and
        // is not registered as HDMV. With no programs at all it stays true, so PIDs that belong to
        // no program are still shown.
        show_all = true;
        for (const auto& [number, program] : current.Programs)
            if (number != 0 && program.Registration != Registration_Hdmv) show_all = false;
    }
    // Refreshing a PID may not add to the set; a copy keeps the walk safe all the same.
    const std::vector<std::uint16_t> pids(tables.Pes_Pids.begin(), tables.Pes_Pids.end());
    for (const std::uint16_t pid : pids) {
        MpegTs_PidEntry& entry = *tables.Pids[pid];
        // Without show_all, only PIDs that asked for a refresh are handled. Both flags are reset
        // afterwards, so the next pass skips the PID until something sets one again.
        if (!show_all && !entry.Pes_Registered && !entry.Needs_Refresh) continue;
        Refresh_Elementary_Stream(pid);
        entry.Pes_Registered = false;
        entry.Needs_Refresh = false;
    }

    if (tables.Transport_Stream_Id_Known) {
        Fill_Field_By_Name_UInt16(StreamKind::General, 0, "ID", tables.Transport_Stream_Id, 10, true);
        Fill_Field_By_Name(StreamKind::General, 0, "ID/String", Format_UInt64_DecimalHex(tables.Transport_Stream_Id),
                           true);
    }
    if (!tables.Network_Name.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "NetworkName", tables.Network_Name, true);
        // Cleared once written, so a later pass writes the field again only when a new name has
        // come. The other table texts below follow the same rule.
        tables.Network_Name.clear();
    }
    if (!tables.Original_Network_Name.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "OriginalNetworkName", tables.Original_Network_Name, true);
        tables.Original_Network_Name.clear();
    }
    if (!tables.Country_Time_Zones.empty()) {
        vosk::WideString countries, zones;
        // Both lists are built in one walk, so the first time zone belongs to the first country,
        // and so on.
        for (const auto& [country, zone] : tables.Country_Time_Zones) {
            countries += country;
            countries += u" / ";
            zones += zone;
            zones += u" / ";
        }
        Fill_Field_By_Name(StreamKind::General, 0, "Country", Without_Last_Separator(countries), true);
        Fill_Field_By_Name(StreamKind::General, 0, "TimeZone", Without_Last_Separator(zones), true);
        tables.Country_Time_Zones.clear();
    }
    if (!tables.Start_Time_Text.empty()) {
        Fill_Field_By_Name(StreamKind::General, 0, "Duration_Start", tables.Start_Time_Text, true);
        tables.Start_Time_Text.clear();
    }
    if (tables.Transport_Stream_Id_Known) {
        MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
        for (const auto& [name, value] : stream.Infos)
            Fill_Field_By_Name(StreamKind::General, 0, name.c_str(), value, true);
        stream.Infos.clear();
        // An unknown source id and an id without an entry both end as the end iterator, which the
        // next test handles.
        const auto source =
            stream.Source_Id_Known ? tables.Atsc_Sources.find(stream.Source_Id) : tables.Atsc_Sources.end();
        if (source != tables.Atsc_Sources.end() && !source->second.Channel_Texts.empty()) {
            vosk::WideString provider;
            for (const auto& [key, text] : source->second.Channel_Texts) {
                provider += text;
                provider += u" - ";
            }
            // At least one channel text was added, so the text ends with " - " and is long enough
            // to be cut by three.
            provider.resize(provider.size() - 3);
            Fill_Field_By_Name(StreamKind::General, 0, "ServiceProvider", provider);
        }
        for (auto& [number, program] : stream.Programs)
            if (program.Shown) Fill_Program_Menu(number, program, show_all);
    }

    // HDV: one MPEG video stream named HDV with one MPEG-1 Layer 2 audio stream at 384 kb/s.
    if (Count_Streams(StreamKind::Video) != 1 || Count_Streams(StreamKind::Audio) != 1) return;
    if (Query_Field_By_Name(StreamKind::Video, 0, "Format") != u"MPEG Video") return;
    const vosk::WideString commercial = Query_Field_By_Name(StreamKind::Video, 0, "Format_Commercial_IfAny");
    // Only the start is compared, so longer names beginning with HDV match too, and the General
    // stream gets the video's full text.
    if (!commercial.starts_with(u"HDV")) return;
    if (Query_Field_By_Name(StreamKind::Audio, 0, "Format") != u"MPEG Audio") return;
    if (Query_Field_By_Name(StreamKind::Audio, 0, "Format_Version") != u"Version 1") return;
    if (Query_Field_By_Name(StreamKind::Audio, 0, "Format_Profile") != u"Layer 2") return;
    if (Query_Field_By_Name(StreamKind::Audio, 0, "BitRate") != u"384000") return;
    Fill_Field_By_Name(StreamKind::General, 0, "Format_Commercial_IfAny", commercial);
}

// Handles one PID in two ways. If it has a stream and a parser, the parser's fields are imported
// again over that stream. Otherwise a stream is looked for in turn from the parser, the
// registration, the stream type and the descriptors, stopping at the first that gives one. The
// streams made during this call then get their ID, menu and order fields; a stream that existed
// before is not touched by that second half.
void File_MpegTs::Refresh_Elementary_Stream(std::uint16_t pid) {
    MpegTs_Tables& tables = *Tables;
    MpegTs_PidEntry& entry = *tables.Pids[pid];
    // A PID of this type with a partner gets no stream of its own. A PID of another type that has
    // a partner shows both PIDs in the ID of its Video stream.
    if (entry.Stream_Type == 0x20 && entry.Partner_Pid != 0) return;
    File__Analyze* parser = entry.Parser.get();
    // Run before the parser's streams are counted or imported, so that they reflect what it has
    // read so far.
    if (parser) parser->Run_Update();

    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    // The lambda is called on the spot. It gives null when the PID has no program or its first one
    // is not in the table, so each use has to test it.
    const auto first_program = [&]() -> MpegTs_ProgramEntry* {
        if (entry.Program_Numbers.empty()) return nullptr;
        const auto found = stream.Programs.find(entry.Program_Numbers.front());
        return found == stream.Programs.end() ? nullptr : &found->second;
    }();
    // The PID's own registration goes before the one of its first program; 0 means that neither
    // has one.
    const std::uint32_t registration = entry.Registration != 0 ? entry.Registration
                                       : first_program         ? first_program->Registration
                                                               : 0;

    // Taken before any stream can be made. Whatever lies between these counts and the later ones
    // was made by this call.
    std::uint64_t before[std::size(Fill_Output_Kinds)];
    for (std::size_t k = 0; k < std::size(Fill_Output_Kinds); ++k)
        before[k] = Count_Streams(Fill_Output_Kinds[k]);

    StreamKind kind = StreamKind::None;
    std::uint64_t position = No_Value;
    const auto set_current = [&](StreamKind k, std::uint64_t p) {
        kind = k;
        position = p;
    };
    if (entry.Stream_Kind != StreamKind::None && entry.Stream_Position != No_Value && parser) {
        // Nothing is imported when the stored position no longer exists or the parser has no
        // stream of that kind now; the PID still keeps its stream.
        if (entry.Stream_Position < Count_Streams(entry.Stream_Kind) && parser->Count_Streams(entry.Stream_Kind)) {
            // Later refreshes take the parser's fields again, the identity kept.
            const vosk::WideString id = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "ID");
            const vosk::WideString shown = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "ID/String");
            const vosk::WideString menu = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "MenuID");
            const vosk::WideString menu_shown =
                Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "MenuID/String");
            const vosk::WideString order = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "StreamOrder");
            const vosk::WideString format = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Format");
            const vosk::WideString codec = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Codec");
            const vosk::WideString encryption =
                Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Encryption");
            Import_Stream(*parser, entry.Stream_Kind, 0, entry.Stream_Position, true);
            const std::pair<const char*, const vosk::WideString*> kept[] = {{"ID", &id},
                                                                            {"ID/String", &shown},
                                                                            {"MenuID", &menu},
                                                                            {"MenuID/String", &menu_shown},
                                                                            {"StreamOrder", &order},
                                                                            {"Encryption", &encryption}};
            // An empty saved value is not written back, so it cannot erase one that the import has
            // brought.
            for (const auto& [name, value] : kept)
                if (!value->empty()) Fill_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, name, *value, true);
            // A format named by the registration or the stream type stays until the parser names one.
            if (Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Format").empty() && !format.empty()) {
                Fill_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Format", format, true);
                // Codec goes with Format, so that the pair keeps coming from the same source.
                Fill_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Codec", codec, true);
            }
        }
        set_current(entry.Stream_Kind, entry.Stream_Position);
    } else {
        // True when there is program information for this PID that the fallbacks below can rely
        // on.
        const bool linked_programs =
            tables.Transport_Stream_Id_Known && !entry.Program_Numbers.empty() && !stream.Programs.empty();
        if (parser && parser->Is_Accepted()) {
            // The partner is filled before this PID's import, since the joined Format_Profile
            // further down reads the partner's own fields.
            if (entry.Partner_Pid != 0 && tables.Pids.Has(entry.Partner_Pid))
                Run_Fill_Of(tables.Pids[entry.Partner_Pid]->Parser.get());
            std::uint64_t made = 0;
            // When a parser has both Video and Text, only its first Video stream is imported here
            // and its Text streams are left out; other parsers hand over all their streams.
            if (parser->Count_Streams(StreamKind::Video) != 0 && parser->Count_Streams(StreamKind::Text) != 0) {
                const std::uint64_t video = Create_Stream(StreamKind::Video);
                Import_Stream(*parser, StreamKind::Video, 0, video);
                made = 1;
            } else {
                made = Import_All_Streams(*parser);
            }
            // The loop has no early exit, so the last kind that grew wins, and within it the
            // newest stream. If Audio went from 1 to 2 streams, the position is 1. When nothing
            // was made, the kind stays None and the fallbacks get their turn.
            for (std::size_t k = 0; made != 0 && k < std::size(Fill_Output_Kinds); ++k)
                if (Count_Streams(Fill_Output_Kinds[k]) > before[k])
                    set_current(Fill_Output_Kinds[k], Count_Streams(Fill_Output_Kinds[k]) - 1);
            // Needs the kind and position just set, and returns at once when there are none.
            Import_Iod_Stream(entry, kind, position);
            if (kind == StreamKind::Audio && entry.Stream_Type == 0x11 &&
                Query_Field_By_Name(StreamKind::Audio, position, "MuxingMode").empty())
                Fill_Field_By_Name(StreamKind::Audio, position, "MuxingMode", vosk::WideString(u"LATM"));
        }
        // Makes a stream of the kind that a registration stands for and names it after that
        // registration. If the registration has no kind, nothing is made and the next fallback is
        // tried.
        const auto create_by_registration = [&](std::uint32_t from) {
            const StreamKind by_registration = Get_Stream_Kind_Of_Registration(from);
            if (by_registration == StreamKind::None) return;
            const std::uint64_t made = Create_Stream(by_registration);
            const vosk::WideString name = Wide(Get_Registration_Format_Name(from));
            Fill_Field_By_Name(by_registration, made, "Format", name);
            Fill_Field_By_Name(by_registration, made, "Codec", name);
            set_current(by_registration, made);
        };
        // The first try uses the registration of the PID or its program and needs a known program.
        // The second takes only the PID's own, so it also works before the programs are known.
        if (kind == StreamKind::None && linked_programs && entry.Programs_Linked) create_by_registration(registration);
        if (kind == StreamKind::None && entry.Registration != 0 && entry.Programs_Linked)
            create_by_registration(entry.Registration);
        if (kind == StreamKind::None && linked_programs) {
            // The registration is passed along because the same stream type number can mean
            // different formats under different registrations.
            const StreamKind by_type = Get_Stream_Type_Kind(entry.Stream_Type, registration);
            // A PID that is not linked gets a stream only when streams are forced or its first
            // program is registered as HDMV.
            const bool allowed = entry.Programs_Linked || Force_Stream_Display ||
                                 (first_program && first_program->Registration == Registration_Hdmv);
            // A type of this kind describes the whole file: its fields go into the General stream,
            // the kind stays None, and the PID gets no stream.
            if (by_type == StreamKind::General) {
                if (allowed && parser && registration == Registration_Tshv)
                    Import_Stream(*parser, StreamKind::General, 0, 0);
            } else if (by_type != StreamKind::None && allowed) {
                set_current(by_type, Create_Stream(by_type));
            }
        }
        // Names the format from the stream type when the steps above left it empty, whether the
        // stream came from the parser or from the type itself.
        if (kind != StreamKind::None && Query_Field_By_Name(kind, position, "Format").empty()) {
            Fill_Field_By_Name(kind, position, "Format", Wide(Get_Stream_Type_Format(entry.Stream_Type, registration)),
                               true);
            Fill_Field_By_Name(kind, position, "Codec", Wide(Get_Stream_Type_Codec_Id(entry.Stream_Type, registration)),
                               true);
        }
        // The last resort, behind the format step, so a stream made here begins without a format;
        // the descriptor infos merged below can still bring one.
        if (kind == StreamKind::None && entry.Stream_Kind_From_Descriptor != StreamKind::None &&
            (entry.Programs_Linked || Force_Stream_Display ||
             (Force_Text_Stream_Display && entry.Stream_Kind_From_Descriptor == StreamKind::Text) ||
             (first_program && first_program->Registration == Registration_Hdmv)))
            set_current(entry.Stream_Kind_From_Descriptor, Create_Stream(entry.Stream_Kind_From_Descriptor));
    }
    if (kind == StreamKind::None) {
        // No stream was made, so the infos are not cleared: a later refresh can still merge them,
        // and the program menu can read a format from them.
        Finish_Elementary_Stream(pid, entry);
        return;
    }

    for (std::size_t k = 0; k < std::size(Fill_Output_Kinds); ++k) {
        const StreamKind made_kind = Fill_Output_Kinds[k];
        // One parser can give several streams, and each of them gets the fields below. For a
        // stream that was only imported again the counts have not changed, so the loop has nothing
        // to do.
        for (std::uint64_t made = before[k]; made < Count_Streams(made_kind); ++made) {
            // The entry names each made stream in turn while its fields are filled; the main one
            // is put back after the loop.
            entry.Stream_Kind = made_kind;
            entry.Stream_Position = made;
            // A known conditional access system gives its name. Without one, at least 17 scrambled
            // packets are needed, so a few stray ones do not mark the stream as encrypted.
            if (entry.Ca_System_Id != 0)
                Fill_Field_By_Name(made_kind, made, "Encryption", Wide(Get_CA_System_Name(entry.Ca_System_Id)));
            else if (entry.Scrambled_Packets > 16)
                Fill_Field_By_Name(made_kind, made, "Encryption", vosk::WideString(u"Encrypted"));
            Merge_Descriptor_Infos(entry, made_kind, made);

            if (entry.Partner_Pid != 0 && made_kind == StreamKind::Video) {
                // The partner's PID comes first: partner 100 and PID 101 give "100 / 101".
                vosk::WideString id = vosk::Make_WideString_Int64u(entry.Partner_Pid);
                id += u" / ";
                id += vosk::Make_WideString_Int64u(pid);
                vosk::WideString shown = Format_UInt64_DecimalHex(entry.Partner_Pid);
                shown += u" / ";
                shown += Format_UInt64_DecimalHex(pid);
                Fill_Field_By_Name(made_kind, made, "ID", id, true);
                Fill_Field_By_Name(made_kind, made, "ID/String", shown, true);
                const vosk::WideString profile = Query_Field_By_Name(made_kind, made, "Format_Profile");
                // The table is asked first whether it has the partner, so a PID without an entry
                // gives null and the profile stays as it is.
                File__Analyze* partner =
                    tables.Pids.Has(entry.Partner_Pid) ? tables.Pids[entry.Partner_Pid]->Parser.get() : nullptr;
                if (!profile.empty() && partner) {
                    // Joined in the same order as the ID, the partner's profile before this PID's.
                    vosk::WideString joined = partner->Query_Field_By_Name(StreamKind::Video, 0, "Format_Profile");
                    joined += u" / ";
                    joined += profile;
                    Fill_Field_By_Name(made_kind, made, "Format_Profile", joined, true);
                }
            } else {
                const vosk::WideString inner = Query_Field_By_Name(made_kind, made, "ID");
                // An ID with a dash names a stream inside the PID. The part up to the first dash
                // is replaced by this PID: "189-32" on PID 256 becomes "256-32". Without a dash,
                // the PID becomes the whole ID.
                const std::size_t dash = inner.find(u'-');
                if (dash == vosk::WideString::npos) {
                    Fill_Field_By_Name_UInt16(made_kind, made, "ID", pid, 10, true);
                    Fill_Field_By_Name(made_kind, made, "ID/String", Format_UInt64_DecimalHex(pid), true);
                } else {
                    const vosk::WideString inner_shown = Query_Field_By_Name(made_kind, made, "ID/String");
                    const std::size_t shown_dash = inner_shown.find(u'-');
                    vosk::WideString id, shown;
                    // In embedded mode the PID is left off and only the inner part stays, "32" in
                    // the same example.
                    if (!Embedded_Mode) {
                        id = vosk::Make_WideString_Int64u(pid);
                        id += u"-";
                        shown = Format_UInt64_DecimalHex(pid);
                        shown += u"-";
                    }
                    id += inner.substr(dash + 1);
                    if (shown_dash != vosk::WideString::npos) shown += inner_shown.substr(shown_dash + 1);
                    Fill_Field_By_Name(made_kind, made, "ID", id, true);
                    Fill_Field_By_Name(made_kind, made, "ID/String", shown, true);
                }
            }
            for (std::size_t p = 0; p < entry.Program_Numbers.size(); ++p) {
                const std::uint16_t number = entry.Program_Numbers[p];
                // The flag is true for the first program only, so its number replaces the old
                // value and the numbers of further programs are added to it.
                Fill_Field_By_Name_UInt16(made_kind, made, "MenuID", number, 10, p == 0);
                Fill_Field_By_Name(made_kind, made, "MenuID/String", Format_UInt64_DecimalHex(number), p == 0);
            }
            // The values below are added one by one, so those of an earlier pass have to go first.
            Clear_Field_By_Name(made_kind, made, "StreamOrder");
            for (const std::uint16_t number : entry.Program_Numbers)
                for (std::size_t i = 0; i < stream.Program_Order.size(); ++i) {
                    if (stream.Program_Order[i] != number) continue;
                    const std::vector<std::uint16_t>& pids = stream.Programs[number].Elementary_Pids;
                    for (std::size_t k2 = 0; k2 < pids.size(); ++k2) {
                        if (pids[k2] != pid) continue;
                        // Both numbers count from 0: the program's place in the program order,
                        // then the PID's place in that program. The second PID of the first
                        // program gets "0-1", and a PID shared by two programs gets one value for
                        // each.
                        vosk::WideString order = vosk::Make_WideString_Int64u(i);
                        order += u"-";
                        order += vosk::Make_WideString_Int64u(k2);
                        Fill_Field_By_Name(made_kind, made, "StreamOrder", order);
                    }
                }
        }
    }
    entry.Infos.clear();
    entry.Infos_Options.clear();
    Refresh_Captions(entry, kind, position);
    // Puts the main stream back, as the loop above left the entry on the last one it filled. The
    // next refresh imports into this position.
    entry.Stream_Kind = kind;
    entry.Stream_Position = position;
    Finish_Elementary_Stream(pid, entry);
}

// Walks the program's PIDs once to build the texts of the menu, then writes them only if one of
// the update flags asks for it. The PIDs must have been refreshed before, since their positions
// and formats are read here.
void File_MpegTs::Fill_Program_Menu(std::uint16_t program_number, MpegTs_ProgramEntry& program, bool show_all) {
    MpegTs_Tables& tables = *Tables;
    MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
    if (Force_Text_Stream_Display) {
        bool video = false;
        for (const std::uint16_t pid : program.Elementary_Pids) {
            const MpegTs_PidEntry& entry = *tables.Pids[pid];
            video = video || (entry.Stream_Kind == StreamKind::Video && entry.Programs_Linked);
        }
        // Unlinked text PIDs are refreshed only when the program has a linked Video stream. This
        // comes before the lists are built, so a stream made here is already in them.
        if (video)
            for (const std::uint16_t pid : program.Elementary_Pids) {
                const MpegTs_PidEntry& entry = *tables.Pids[pid];
                if (entry.Stream_Kind_From_Descriptor == StreamKind::Text && !entry.Programs_Linked)
                    Refresh_Elementary_Stream(pid);
            }
    }

    // The lists of formats, codecs, kinds, positions, PIDs and languages run in parallel. Each
    // stream adds one item to every one of them, an empty one where a value is unknown, so the
    // same place always means the same stream. Ratings and titles are not aligned; they hold only
    // what was found.
    vosk::WideString formats, codecs, kinds, positions, pid_list, languages, described, law_ratings, titles, delay;
    for (const std::uint16_t pid : program.Elementary_Pids) {
        MpegTs_PidEntry& entry = *tables.Pids[pid];
        if (!show_all && !entry.Programs_Linked) continue;
        // The position is checked against the current count, so one that no longer names a stream
        // is treated as no stream.
        const bool has_stream = entry.Stream_Kind != StreamKind::None && entry.Stream_Position != No_Value &&
                                entry.Stream_Position < Count_Streams(entry.Stream_Kind);
        if (!entry.Sub_Streams.empty()) {
            // A PID with sub-streams adds an item for each of them and none for itself. Sub-stream
            // 32 of PID 256 is listed as "256-32".
            for (const auto& [sub_id, sub] : entry.Sub_Streams) {
                vosk::WideString format, language;
                const bool sub_shown = sub.Kind != StreamKind::None && sub.Position < Count_Streams(sub.Kind);
                if (sub_shown) {
                    kinds += vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(sub.Kind));
                    positions += vosk::Make_WideString_Int64u(sub.Position);
                    format = Query_Field_By_Name(sub.Kind, sub.Position, "Format");
                    language = Query_Field_By_Name(sub.Kind, sub.Position, "Language");
                }
                formats += format;
                formats += u" / ";
                // The format stands in the codec list too, which keeps the two lists the same
                // length.
                codecs += format;
                codecs += u" / ";
                kinds += u" / ";
                positions += u" / ";
                pid_list += vosk::Make_WideString_Int64u(pid);
                pid_list += u"-";
                pid_list += vosk::Make_WideString_Int64u(sub_id);
                pid_list += u" / ";
                languages += language;
                languages += u" / ";
                described += Format_UInt64_DecimalHex(pid);
                described += u"-";
                described += vosk::Make_WideString_Int64u(sub_id);
                described += u" (";
                described += format;
                if (!language.empty()) {
                    described += u", ";
                    described += language;
                }
                described += u") / ";
            }
        } else {
            vosk::WideString format, codec, language;
            if (has_stream) {
                format = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Format");
                codec = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Codec");
                language = Query_Field_By_Name(entry.Stream_Kind, entry.Stream_Position, "Language/String");
            }
            // The stream's own format comes first, then the name of the stream type, then a format
            // left by the descriptors.
            if (format.empty())
                format = Wide(Get_Stream_Type_Format(
                    entry.Stream_Type, entry.Registration != 0 ? entry.Registration : program.Registration));
            if (format.empty()) {
                const auto info = entry.Infos.find("Format");
                if (info != entry.Infos.end()) format = info->second;
            }
            // Remembered on the program, because a lone program with an unknown format gets a Menu
            // where one with only known formats does not.
            if (format.empty()) program.Unknown_Format = true;
            formats += format;
            formats += u" / ";
            codecs += codec;
            codecs += u" / ";
            // Without a stream only the separators are added, so the item is empty but still
            // counts.
            if (has_stream) {
                kinds += vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(entry.Stream_Kind));
                positions += vosk::Make_WideString_Int64u(entry.Stream_Position);
            }
            kinds += u" / ";
            positions += u" / ";
            pid_list += vosk::Make_WideString_Int64u(pid);
            pid_list += u" / ";
            languages += language;
            languages += u" / ";
            described += Format_UInt64_DecimalHex(pid);
            described += u" (";
            described += format;
            if (!language.empty()) {
                described += u", ";
                described += language;
            }
            described += u") / ";
        }
        if (entry.Carries_Pcr && entry.First_Pcr != No_Value) {
            // Cleared first, so if several PIDs carry a PCR, the last one in the program's order
            // gives the delay. A first PCR of 2700000 ticks gives 100 milliseconds.
            delay.clear();
            delay.Format_Float64(static_cast<double>(entry.First_Pcr) / 27000, 6);
        }
        // Rating and title are read from the General stream of the PID's own parser, not from the
        // file's.
        if (entry.Parser) {
            const vosk::WideString law = entry.Parser->Query_Field_By_Name(StreamKind::General, 0, "LawRating");
            if (!law.empty()) {
                law_ratings += law;
                law_ratings += u" / ";
            }
            const vosk::WideString title = entry.Parser->Query_Field_By_Name(StreamKind::General, 0, "Title");
            if (!title.empty()) {
                titles += title;
                titles += u" / ";
            }
        }
    }

    // Without a flag, the texts built above are dropped and an existing Menu stays as it is.
    if (program.Update_Delayed || program.Update_Pmt_Removal || program.Update_Stream_Removal || program.Update_Extra) {
        const bool force_menu = Per_File_Config && Per_File_Config->Get_File_MpegTs_ForceMenu();
        // A single program with known formats and no infos or events would add nothing to the
        // streams themselves, so it gets no Menu unless one is forced.
        const bool lone = stream.Programs.size() == 1 && !program.Unknown_Format && program.Infos.empty() &&
                          program.Dvb_Events.empty() &&
                          !(program.Source_Id_Known && tables.Atsc_Sources.count(program.Source_Id) != 0);
        if (!lone || force_menu) {
            if (program.Menu_Position == No_Value || program.Menu_Position >= Count_Streams(StreamKind::Menu)) {
                std::vector<std::uint16_t>& numbers = tables.Menu_Program_Numbers;
                // Finds the first program with a higher number, in front of which the new Menu
                // goes. With Menus for programs 1 and 5, program 3 gets position 1.
                const auto after = std::upper_bound(numbers.begin(), numbers.end(), program_number);
                const auto at = static_cast<std::uint64_t>(after - numbers.begin());
                if (after != numbers.end()) {
                    // Inserting a Menu moves those behind it by one, so their stored positions
                    // must follow: program 5 of the example goes from 1 to 2. Without this, later
                    // passes would write into the Menu of another program.
                    for (auto moved = after; moved != numbers.end(); ++moved) {
                        auto other = stream.Programs.find(*moved);
                        if (other != stream.Programs.end() && other->second.Menu_Position != No_Value)
                            ++other->second.Menu_Position;
                    }
                    numbers.insert(after, program_number);
                    program.Menu_Position = Create_Stream(StreamKind::Menu, at);
                } else {
                    numbers.push_back(program_number);
                    program.Menu_Position = Create_Stream(StreamKind::Menu);
                }
            }
            const std::uint64_t menu = program.Menu_Position;
            Fill_Field_By_Name_UInt16(StreamKind::Menu, menu, "ID", program.Pmt_Pid, 10, true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "ID/String", Format_UInt64_DecimalHex(program.Pmt_Pid), true);
            Fill_Field_By_Name_UInt16(StreamKind::Menu, menu, "MenuID", program_number, 10, true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "MenuID/String", Format_UInt64_DecimalHex(program_number), true);
            // Cleared because the loop below adds its value instead of replacing one. The number
            // is the program's place in the program order, counted from 0.
            Clear_Field_By_Name(StreamKind::Menu, menu, "StreamOrder");
            for (std::size_t n = 0; n < stream.Program_Order.size(); ++n)
                if (stream.Program_Order[n] == program_number)
                    Fill_Field_By_Name(StreamKind::Menu, menu, "StreamOrder", vosk::Make_WideString_Int64u(n));
            // Infos_2 comes second, so where both have the same name its value is the one that
            // stays.
            for (const auto* infos : {&program.Infos, &program.Infos_2})
                for (const auto& [name, value] : *infos)
                    Fill_Field_By_Name(StreamKind::Menu, menu, name.c_str(), value, true);
            // Set after the fields have been written, since the options belong to fields that must
            // exist.
            for (const auto& [name, options] : program.Infos_Options)
                Set_Field_Options(StreamKind::Menu, menu, name.c_str(), options.Encode_Utf8().c_str());
            // Cleared once they are in the Menu, so the next pass writes only what has come since.
            program.Infos.clear();
            program.Infos_2.clear();
            program.Infos_Options.clear();
            Fill_Field_By_Name(StreamKind::Menu, menu, "Format", Without_Trailing_Empty_Items(formats), true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "Codec", Without_Trailing_Empty_Items(codecs), true);
            // Only the last separator is cut here, so an empty last item survives: "1 /  / "
            // becomes "1 / ", still two items like the "List". The format, codec and language
            // texts drop such empty items instead.
            Fill_Field_By_Name(StreamKind::Menu, menu, "List_StreamKind", Without_Last_Separator(kinds), true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "List/String", Without_Last_Separator(described), true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "List", Without_Last_Separator(pid_list), true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "List_StreamPos", Without_Last_Separator(positions), true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "Language", Without_Trailing_Empty_Items(languages), true);
            Fill_Field_By_Name(StreamKind::Menu, menu, "LawRating", Without_Last_Separator(law_ratings), true);
            // From the second Menu on, the General stream's value is cleared, as ratings and
            // titles are then told for each program.
            if (menu != 0) Clear_Field_By_Name(StreamKind::General, 0, "LawRating");
            Fill_Field_By_Name(StreamKind::Menu, menu, "Title", Without_Last_Separator(titles), true);
            if (menu != 0) Clear_Field_By_Name(StreamKind::General, 0, "Title");
            // Filled: the removals and extras that asked for it are done.
            program.Update_Pmt_Removal = program.Update_Stream_Removal = program.Update_Extra = false;
        }
    }
    // The delay goes to the program's Menu, or to the General stream while there are no Menus at
    // all. If only other programs have Menus, it is not written.
    if (program.Update_Delayed) {
        if (Count_Streams(StreamKind::Menu) != 0 && program.Menu_Position != No_Value)
            Fill_Field_By_Name(StreamKind::Menu, program.Menu_Position, "Delay", delay, true);
        else if (Count_Streams(StreamKind::Menu) == 0)
            Fill_Field_By_Name(StreamKind::General, 0, "Delay", delay, true);
        program.Update_Delayed = false;
    }
    if (Count_Streams(StreamKind::Menu) == 2) Clear_Field_By_Name(StreamKind::General, 0, "Delay");
}

// Adds up the time spans and byte spans of the PCR PIDs, derives the overall rate from the sums,
// and returns it in bits per second, or 0 when no rate could be made. Several PIDs thus give an
// average weighted by how long each was seen.
double File_MpegTs::Refresh_Pcr_Statistics() {
    MpegTs_Tables& tables = *Tables;
    double clock_rate = 0;
    // The minimum, maximum and interval values are given only at a parse speed of at least 1.
    const bool full = Analysis_Parse_Speed() >= 1;
    std::uint64_t n = 0, bytes = 0;
    double spans = 0, longest = 0;
    bool variable = false, constant = false;
    // The starting values double as "nothing seen": the largest double for the lowest rate,
    // No_Value for the shortest interval, and 0 for the maxima. The tests at the end rely on them.
    double rate_min = std::numeric_limits<double>::max(), rate_max = 0;
    std::uint64_t interval_min = No_Value, interval_max = 0, interval_sum = 0, interval_count = 0, invalid = 0;
    for (const auto& [pcr_pid, users] : tables.Pcr_Pids) {
        MpegTs_PidEntry& entry = *tables.Pids[pcr_pid];
        // Every PCR PID with a known span takes part, so that the result does not depend on which PIDs had a PCR
        // in the buffers since the last pass.
        if (entry.First_Pcr == No_Value || entry.Last_Pcr == No_Value) continue;
        // A low last value after a high first one means that the clock wrapped in between. With a
        // first PCR at 95440 s and a last at 10 s, adding the wrap of about 95443.7 s gives a span
        // of 13.7 s. The corrected value is stored and is then above the half, so a later pass
        // does not add the wrap twice.
        if (entry.Last_Pcr < Fill_Pcr_Half_Wrap && entry.First_Pcr > Fill_Pcr_Half_Wrap)
            entry.Last_Pcr += Fill_Pcr_Wrap;
        // Equal or reversed values give no span, so such a PID counts neither in the sums nor in
        // n.
        if (entry.First_Pcr < entry.Last_Pcr) {
            double d = static_cast<double>(entry.Last_Pcr - entry.First_Pcr);
            // Around jumps of the clock the span is put together from its pieces: from the first
            // PCR to the one expected at the first jump, the middle spans, and from the value
            // received at the last jump to the last PCR. Starting at 0 s, expecting 10 s,
            // receiving 100 s and ending at 105 s gives 15 s, not 105. The values become doubles
            // before the subtraction, so a negative piece does not wrap around.
            if (full && entry.Pcr_Discontinuity_Count != 0)
                d = (static_cast<double>(entry.Pcr_First_Expected) - static_cast<double>(entry.First_Pcr)) +
                    static_cast<double>(entry.Pcr_Middle_Spans) +
                    (static_cast<double>(entry.Last_Pcr) - static_cast<double>(entry.Pcr_Last_Received));
            ++n;
            spans += d;
            // The offsets are unsigned, so they are compared before being subtracted.
            if (entry.Last_Pcr_Offset > entry.First_Pcr_Offset) bytes += entry.Last_Pcr_Offset - entry.First_Pcr_Offset;
            // Kept for the case where no rate can be made; the longest single span is then the
            // duration.
            longest = std::max(longest, d);
            entry.Pcr_Updated = false;
            entry.Pcr_Duration = d;
            if (Count_Streams(StreamKind::Menu) != 0 && tables.Transport_Stream_Id_Known) {
                MpegTs_TransportStreamEntry& stream = tables.Current_Transport_Stream();
                for (const std::uint16_t number : entry.Program_Numbers) {
                    const MpegTs_ProgramEntry& program = stream.Programs[number];
                    // Each program's Menu gets the span of its own PCR PID in milliseconds,
                    // provided the program has PES streams and its Menu position is still valid.
                    if (program.Has_Pes && program.Menu_Position != No_Value &&
                        program.Menu_Position < Count_Streams(StreamKind::Menu))
                        Fill_Field_By_Name_Float(StreamKind::Menu, program.Menu_Position, "Duration", d / 27000, 6,
                                                 true);
                }
            }
        }
        // One constant interval is enough to count as constant, but variable needs a minimum
        // number of occurrences. One PID that reaches it marks the whole file.
        variable = variable || entry.Vbr_Interval_Count >= Vbr_Occurrences;
        constant = constant || entry.Cbr_Interval_Count != 0;
        if (full) {
            rate_min = std::min(rate_min, entry.Rate_Min);
            rate_max = std::max(rate_max, entry.Rate_Max);
            interval_sum += entry.Pcr_Interval_Sum;
            interval_count += entry.Pcr_Interval_Count;
            invalid += entry.Pcr_Invalid_Count;
            interval_min = std::min(interval_min, entry.Pcr_Interval_Min);
            interval_max = std::max(interval_max, entry.Pcr_Interval_Max);
        }
    }
    if (tables.Pcr_Pids.empty()) {
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode");
    } else {
        // All three are needed: a time to divide by, and bytes without which the rate would be 0
        // and the duration infinite.
        if (n != 0 && spans > 0 && bytes != 0) {
            // Bytes times 8 over seconds: 2500000 bytes in 270000000 ticks, which is 10 s, give
            // 2500000 / 1.25 = 2000000 bits per second.
            const double rate = static_cast<double>(bytes) / (spans / (Fill_Pcr_Clock * 8));
            clock_rate = rate;
            // The rate is extended to the whole file, in milliseconds: 5000000 bytes at 2000000
            // bits per second give 5000000 / 250 = 20000. An unknown size leaves the duration
            // alone.
            if (Source_Size != No_Value)
                Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration",
                                         static_cast<double>(Source_Size) / (rate / 8000), 6, true);
            Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", rate, 0, true);
            // Half a millisecond is 13500 ticks of 27 MHz, counted once for each PID that
            // contributed.
            const double half_ms = static_cast<double>(n) * 13500;
            // A span of half a millisecond or less per PID gives no precision: the bound would be negative or
            // infinite.
            if (spans > half_ms) {
                // The lower bound takes one byte less per PID over a longer time. The minimum
                // keeps the unsigned subtraction from going below 0.
                const double precision_min =
                    static_cast<double>(bytes - std::min(bytes, n)) * 8 / ((spans + half_ms) / Fill_Pcr_Clock);
                Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate_Precision_Min", precision_min, 0,
                                         true);
                Set_Field_Options(StreamKind::General, 0, "OverallBitRate_Precision_Min", "N NT");
                // The upper bound takes one byte more per PID over a shorter time.
                const double precision_max = static_cast<double>(bytes + n) * 8 / ((spans - half_ms) / Fill_Pcr_Clock);
                Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate_Precision_Max", precision_max, 0,
                                         true);
                Set_Field_Options(StreamKind::General, 0, "OverallBitRate_Precision_Max", "N NT");
            }
        } else if (longest != 0) {
            Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", longest / 27000, 6, true);
        }
        // Variable is tested first, so a file with both kinds of intervals is shown as VBR. With
        // neither, a mode left by an earlier pass is removed.
        if (variable)
            Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode", vosk::WideString(u"VBR"), true);
        else if (constant)
            Fill_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode", vosk::WideString(u"CBR"), true);
        else
            Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Mode");
    }
    // The returned rate does not depend on the parse speed; only the fields below do.
    if (!full) return clock_rate;
    const bool constant_rate = constant && !variable;
    // At a constant rate the extremes would only repeat the overall rate. The negated test is true
    // when the lowest rate still has its starting value, which means that no PID gave one.
    if (constant_rate || !(rate_min < std::numeric_limits<double>::max()))
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Minimum");
    else
        Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate_Minimum", rate_min, 0, true);
    if (constant_rate || rate_max == 0)
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Maximum");
    else
        Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate_Maximum", rate_max, 0, true);
    // Writes a time in seconds with nine decimals, fine enough for one tick of 27 MHz, about 37
    // nanoseconds.
    const auto fill_seconds = [&](const char* name, double seconds) {
        vosk::WideString text;
        text.Format_Float64(seconds, 9);
        Fill_Field_By_Name(StreamKind::General, 0, name, text, true);
        Set_Field_Options(StreamKind::General, 0, name, "N NT");
    };
    // The count is tested first, as the average is divided by it.
    if (interval_count != 0)
        fill_seconds("PCR_Distance_Average",
                     static_cast<double>(interval_sum) / Fill_Pcr_Clock / static_cast<double>(interval_count));
    if (interval_min != No_Value) fill_seconds("PCR_Distance_Min", static_cast<double>(interval_min) / Fill_Pcr_Clock);
    if (interval_max != 0) fill_seconds("PCR_Distance_Max", static_cast<double>(interval_max) / Fill_Pcr_Clock);
    // Written even when it is 0, so a full parse always tells the number.
    Fill_Field_By_Name(StreamKind::General, 0, "PCR_Invalid_Count", vosk::Make_WideString_Int64u(invalid), true);
    Set_Field_Options(StreamKind::General, 0, "PCR_Invalid_Count", "N NT");
    return clock_rate;
}

// The clock references give the duration of the bytes read, extrapolated to the file, which overshoots on short
// files: once every stream's first and last time stamps are known, the longest span of them is the duration. On a
// variable-rate stream the clock references run ahead of the content and leave out the bytes after the last one, so
// the overall bit rate is then the file's size over that duration; the clock references' rate stays as the nominal
// one where it differs.
void File_MpegTs::Refresh_Presentation_Duration(double clock_rate) {
    // This has to come after the PCR statistics, since it replaces the Duration and the
    // OverallBitRate written there and takes their rate as its argument.
    std::uint64_t longest = No_Value;
    for (std::size_t pid = Tables->Pids.Next_Made(0); pid < MpegTs_Tables::Pid_Count;
         pid = Tables->Pids.Next_Made(pid + 1)) {
        const MpegTs_PidEntry& entry = *Tables->Pids[pid];
        if (entry.Pid_Kind != 1 || !entry.Parser) continue;
        // A parser of another class gives null and is skipped, as it has no presentation span to
        // ask for.
        auto* pes = dynamic_cast<File_MpegPs*>(entry.Parser.get());
        if (!pes) continue;
        const std::uint64_t ticks = pes->Longest_Presentation_Span();
        // The first known span is taken as it is; after that only a longer one replaces it.
        if (ticks != No_Value && (longest == No_Value || ticks > longest)) longest = ticks;
    }
    // Without any known span, the values from the clock references stay in place.
    if (longest == No_Value) return;
    // Time stamps count at 90 kHz, so dividing by 90 gives milliseconds: 900000 ticks are 10000.
    Fill_Field_By_Name_Float(StreamKind::General, 0, "Duration", static_cast<double>(longest) / 90, 6, true);
    // A span of 0 would be a division by zero in the rate below.
    if (Source_Size == No_Value || longest == 0) return;
    // 5000000 bytes over 1800000 ticks, which is 20 s, give 5000000 * 8 * 90000 / 1800000 =
    // 2000000 bits per second.
    const double rate = static_cast<double>(Source_Size) * 8 * 90000 / static_cast<double>(longest);
    Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate", rate, 0, true);
    // Both rates are compared as whole bits per second, so a difference in the decimals does not
    // give a nominal rate. A clock rate of 0 means that there was none.
    if (clock_rate != 0 && std::llround(clock_rate) != std::llround(rate)) {
        Fill_Field_By_Name_Float(StreamKind::General, 0, "OverallBitRate_Nominal", clock_rate, 0, true);
        // The precision of the clock references' rate bounds that rate, not the file's.
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Precision_Min");
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Precision_Max");
    } else {
        // Removes a nominal rate that an earlier pass may have written before the two rates
        // agreed.
        Clear_Field_By_Name(StreamKind::General, 0, "OverallBitRate_Nominal");
    }
}

} // namespace orbicle
