// Referenced files: the streams of a parsed reference become streams of the parser that refers to it.
#include "framework/File__References_Resolver.h"

#include "config/Analysis_Config.h"
#include "config/Event_Sender.h"
#include "config/Piece_Sequence.h"
#include "framework/File__Analyze.h"
#include "framework/Stream_Limits.h"
#include "framework/Url_Display_Form.h"

#include "Digest.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>

namespace orbicle {

namespace {

using vosk::WideString;

WideString Merge_Decimal(std::uint64_t value) {
    return vosk::Make_WideString_Int64u(value);
}

StreamKind Kind_Of(std::uint32_t kind) {
    return static_cast<StreamKind>(kind);
}

// Splits at " / ", prefixes each item with "prefix-" and joins them again.
WideString Prefix_List(const WideString& list, const WideString& prefix) {
    if (prefix.empty() || list.empty()) return list;
    WideString result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = list.find(u" / ", start);
        if (!result.empty()) result += u" / ";
        result +=
            prefix + u"-" + WideString(list.substr(start, end == WideString::npos ? WideString::npos : end - start));
        if (end == WideString::npos) break;
        start = end + 3;
    }
    return result;
}

WideString Prefixed(const WideString& prefix, const WideString& value) {
    if (prefix.empty()) return value;
    return prefix + u"-" + value;
}

} // namespace

void File__References_Resolver::Merge_Current_Source() {
    Referenced_Source& source = *Sources[Source_Current];
    if (!source.Analysis) return;
    File__Analyze* sub = source.Analysis->Result_Parser();
    if (!sub || !sub->Stream_Values) return;

    const bool known_kind = source.StreamKind > 0 && source.StreamKind < Referenced_Source::Kind_Unknown;
    // A placeholder of the wrong kind gives way to what the file holds (a file reached again keeps it: what the
    // file holds is described where it was first reached).
    if (known_kind && source.StreamPos != No_Value && !source.Reused &&
        sub->Count_Streams(static_cast<StreamKind>(source.StreamKind)) == 0) {
        bool holds_streams = false;
        for (std::uint32_t kind = 1; kind <= 5; ++kind)
            holds_streams = holds_streams || sub->Count_Streams(Kind_Of(kind)) != 0;
        if (holds_streams) {
            Parent->Remove_Stream(static_cast<StreamKind>(source.StreamKind), source.StreamPos);
            for (auto& other : Sources)
                if (other.get() != &source && other->StreamKind == source.StreamKind && other->StreamPos != No_Value &&
                    other->StreamPos > source.StreamPos)
                    --other->StreamPos;
            source.StreamPos = No_Value;
        }
    }

    // A file that another road of the source's reference tree reached first (a master naming a variant again, or
    // masters that name one master) brings its streams once, where it was first reached: a later reference only
    // completes the stream its parser made for it, so that a diamond of masters describes its one segment once,
    // not once per road. The cost of a merge is the streams it brings, and nothing for those the parent cannot
    // hold any more.
    bool own_stream_used = false;
    Measured_Source = No_Value;
    for (std::uint32_t kind = 1; kind <= 6; ++kind) {
        const std::int32_t kind_number = static_cast<std::int32_t>(kind);
        const std::uint64_t count = sub->Count_Streams(Kind_Of(kind));
        if (count == 0) continue;
        const bool own = source.StreamPos != No_Value && source.StreamKind == kind_number;
        // The new streams go, in one run, before those of the first reference of the kind with a larger ID
        // (appended when there is none, or when it has no stream yet); the references at or after the run move
        // up by its length.
        const bool others = Others_Of_Kind(source, kind_number);
        const Referenced_Source* next = nullptr;
        for (std::size_t i = 0; others && i < Sources.size(); ++i) {
            const Referenced_Source* other = Sources[i].get();
            if (other->StreamKind == kind_number && other->StreamID > source.StreamID && other->StreamID != No_Value) {
                next = other;
                break;
            }
        }
        const std::uint64_t run_start = next ? next->StreamPos : No_Value;
        const auto merge = [&](std::uint64_t j, std::uint64_t target) {
            Merge_Kind = kind;
            Merge_Pos_In_Source = j;
            Merge_Pos_In_Parent = target;
            Merge_Stream();
        };

        WideString title;
        if (own) {
            own_stream_used = true;
            title = Parent->Query_Field_By_Name(Kind_Of(kind), source.StreamPos, "Title");
            merge(0, source.StreamPos);
        }
        const std::uint64_t wanted = source.Reused ? 0 : own ? count - 1 : count;
        std::uint64_t made = 0;
        std::uint64_t first = No_Value;
        if (wanted != 0 && !Refuse_Streams_When_Full(*Parent, Kind_Of(kind), wanted)) {
            first = Parent->Create_Streams(Kind_Of(kind), run_start, wanted, made);
            // The stream that found the kind full is counted; so are those after it.
            if (made < wanted) Refuse_Streams_When_Full(*Parent, Kind_Of(kind), wanted - made - 1);
        }
        if (made != 0 && run_start != No_Value && others)
            for (auto& other : Sources)
                if (other->StreamKind == kind_number && other->StreamPos != No_Value && other->StreamPos >= run_start)
                    other->StreamPos += made;
        for (std::uint64_t i = 0; i < made; ++i) {
            const std::uint64_t j = (own ? 1 : 0) + i;
            if (j != 0 && !title.empty()) Parent->Fill_Field_By_Name(Kind_Of(kind), first + i, "Title", title);
            merge(j, first + i);
        }
    }

    Measured_Source = No_Value;
    Piece_Measures.clear();
    Measure_Of_Piece.clear();

    if (!own_stream_used && known_kind && source.StreamPos != No_Value) {
        const StreamKind kind = static_cast<StreamKind>(source.StreamKind);
        const WideString previous = Parent->Query_Field_By_Name(kind, source.StreamPos, "MuxingMode");
        WideString muxing = sub->Query_Field_By_Name(StreamKind::General, 0, "Format");
        if (!previous.empty()) muxing += u" / " + previous;
        Parent->Fill_Field_By_Name(kind, source.StreamPos, "MuxingMode", muxing, true);
    }
}

void File__References_Resolver::Merge_Stream() {
    Referenced_Source& source = *Sources[Source_Current];
    File__Analyze* sub = source.Analysis ? source.Analysis->Result_Parser() : nullptr;
    if (!sub) return;
    const StreamKind kind = Kind_Of(Merge_Kind);
    const std::uint64_t s = Merge_Pos_In_Source;
    const std::uint64_t p = Merge_Pos_In_Parent;

    const WideString codec_before = Parent->Query_Field_By_Name(kind, p, "CodecID");

    WideString prefix;
    if (!Main_General_Filled || source.IsMain) {
        if (source.StreamID != No_Value) prefix = Merge_Decimal(source.StreamID);
    } else if (source.StreamID != No_Value) {
        prefix = Merge_Decimal(source.StreamID + ID_Max - 1);
        Parent->Fill_Field_By_Name(kind, p, "SideCar_FilePos", Merge_Decimal(source.StreamID - 1));
        Parent->Set_Field_Options(kind, p, "SideCar_FilePos", "N NT");
    }

    if (!Main_General_Filled && source.IsMain) {
        for (const char* name : {"Format", "CompleteName", "FileExtension"})
            Parent->Fill_Field_By_Name(StreamKind::General, 0, name,
                                       sub->Query_Field_By_Name(StreamKind::General, 0, name), true);
        Main_Seen = true;
        Main_General_Filled = true;
    }
    if (source.IsMain) {
        const std::uint64_t id = sub->Query_Field_By_Name(kind, s, "ID").Parse_Int64u();
        if (id > ID_Max) ID_Max = id;
    }

    Parent->Clear_Field_By_Name(kind, p, "ID");
    Parent->Import_Stream(*sub, kind, s, p);

    if (!source.Pieces.empty()) {
        Measure_Pieces(source);
        Take_Sequence_Totals(source);
    }

    if (kind == StreamKind::Video && source.FrameRate != 0)
        Parent->Fill_Field_By_Name_Float(kind, p, "FrameRate", source.FrameRate, 3, true);

    if (!source.IsMain) {
        const WideString codec_after = Parent->Query_Field_By_Name(kind, p, "CodecID");
        if (codec_after != codec_before && !codec_before.empty())
            Parent->Fill_Field_By_Name(kind, p, "CodecID", codec_before + u" / " + codec_after, true);

        // Menus of references that hold both video and audio.
        const std::uint64_t av = sub->Count_Streams(StreamKind::Video) + sub->Count_Streams(StreamKind::Audio);
        if (av >= 2 && sub->Query_Field_By_Name(StreamKind::Video, 0, "Format") != u"DV" &&
            sub->Query_Field_By_Name(StreamKind::Audio, 0, "Format") != u"Dolby E") {
            if (kind == StreamKind::Menu) {
                for (const char* name : {"List", "List/String"})
                    Parent->Fill_Field_By_Name(kind, p, name,
                                               Prefix_List(Parent->Query_Field_By_Name(kind, p, name), prefix), true);
            } else if (Sources.size() >= 2 && sub->Count_Streams(StreamKind::Menu) == 0) {
                if (source.MenuPos == No_Value) {
                    source.MenuPos = Parent->Create_Stream(StreamKind::Menu);
                    Parent->Fill_Field_By_Name(StreamKind::Menu, source.MenuPos, "ID", prefix);
                    Parent->Fill_Field_By_Name(StreamKind::Menu, source.MenuPos, "Source", source.Source_Text);
                }
                const auto add = [&](const char* list, const char* field) {
                    const WideString value = sub->Query_Field_By_Name(kind, s, field);
                    WideString current = Parent->Query_Field_By_Name(StreamKind::Menu, source.MenuPos, list);
                    if (!current.empty()) current += u" / ";
                    current += Prefixed(prefix, value);
                    Parent->Fill_Field_By_Name(StreamKind::Menu, source.MenuPos, list, current, true);
                };
                add("List", "ID");
                add("List/String", "ID/String");
            }
        }

        // Identifiers.
        const bool keep_plain = !Single_Source_Without_ID && Config->Get_File_Id_OnlyRoot() &&
                                sub->Query_Field_By_Name(StreamKind::General, 0, "Format") != u"SCC" && av < 2;
        const WideString id = sub->Query_Field_By_Name(kind, s, "ID");
        if (!keep_plain && !id.empty()) {
            const WideString id_string = sub->Query_Field_By_Name(kind, s, "ID/String");
            Parent->Fill_Field_By_Name(kind, p, "ID", Prefixed(prefix, id), true);
            Parent->Fill_Field_By_Name(kind, p, "ID/String", Prefixed(prefix, id_string.empty() ? id : id_string),
                                       true);
            const WideString menu_id = sub->Query_Field_By_Name(kind, s, "MenuID");
            if (!menu_id.empty()) {
                const WideString menu_id_string = sub->Query_Field_By_Name(kind, s, "MenuID/String");
                Parent->Fill_Field_By_Name(kind, p, "MenuID", Prefixed(prefix, menu_id), true);
                Parent->Fill_Field_By_Name(kind, p, "MenuID/String", Prefixed(prefix, menu_id_string), true);
            } else if (source.MenuPos != No_Value) {
                Parent->Fill_Field_By_Name(kind, p, "MenuID", prefix, true);
                Parent->Fill_Field_By_Name(kind, p, "MenuID/String", prefix, true);
            }
        } else if (keep_plain || id.empty()) {
            Parent->Fill_Field_By_Name(kind, p, "ID", prefix, true);
            Parent->Fill_Field_By_Name(kind, p, "ID/String", prefix, true);
            Parent->Clear_Field_By_Name(kind, p, "MenuID");
            Parent->Clear_Field_By_Name(kind, p, "MenuID/String");
        }

        // Source names: the reference's own name; a name the file itself gave moves aside.
        const WideString inner = Parent->Query_Field_By_Name(kind, p, "Source");
        if (!inner.empty()) {
            if (Parent->Query_Field_By_Name(kind, p, "Source_Original").empty() && inner != source.Source_Text) {
                Parent->Fill_Field_By_Name(kind, p, "Source_Original", inner, true);
                Parent->Fill_Field_By_Name(kind, p, "Source_Original_Kind",
                                           Parent->Query_Field_By_Name(kind, p, "Source_Kind"), true);
                Parent->Fill_Field_By_Name(kind, p, "Source_Original_Info",
                                           Parent->Query_Field_By_Name(kind, p, "Source_Info"), true);
            }
            for (const char* name : {"Source", "Source_Kind", "Source_Info"})
                Parent->Clear_Field_By_Name(kind, p, name);
        }
        Parent->Fill_Field_By_Name(kind, p, "Source", source.Source_Text, true);
    }

    for (const auto& [key, value] : source.Fields)
        if (Parent->Query_Field_By_Name(kind, p, key.c_str()).empty())
            Parent->Fill_Field_By_Name(kind, p, key.c_str(), value);
    // Made of the members of its list that were there.
    if (source.Missing_Members != 0 && kind != StreamKind::Menu)
        Parent->Fill_Field_By_Name(kind, p, "Source_Info", u"Missing", true);

    if (!source.IsMain && kind != StreamKind::Menu) {
        const WideString container = sub->Query_Field_By_Name(StreamKind::General, 0, "Format");
        if (!container.empty() && container != Parent->Query_Field_By_Name(kind, p, "Format")) {
            const WideString previous = Parent->Query_Field_By_Name(kind, p, "MuxingMode");
            Parent->Fill_Field_By_Name(
                kind, p, "MuxingMode",
                previous.empty() || previous == container ? container : WideString(container + u" / " + previous),
                true);
        }
    }

    if (!source.Source_List_Done && (sub->Count_Streams(StreamKind::Menu) == 0 || kind == StreamKind::Menu)) {
        Fill_Source_List();
        source.Source_List_Done = true;
    }
}

void File__References_Resolver::Measure_Pieces_Once(Referenced_Source& source) {
    if (Measured_Source == Source_Current) return;
    Measured_Source = Source_Current;
    Piece_Measures.clear();
    Measure_Of_Piece.clear();
    File__Analyze* sub = source.Analysis ? source.Analysis->Result_Parser() : nullptr;
    if (!sub) return;
    Referenced_Analyses* record = Config->Shared_Callback ? &Config->Shared_Callback->References : nullptr;
    std::map<std::string, std::size_t> measured; // by the part of the file
    for (const auto& piece : source.Pieces) {
        const std::string identity = Piece_Identity(*piece);
        if (!identity.empty()) {
            const auto found = measured.find(identity);
            if (found != measured.end()) {
                Measure_Of_Piece.push_back(found->second);
                continue;
            }
            measured.emplace(identity, Piece_Measures.size());
        }
        Measure_Of_Piece.push_back(Piece_Measures.size());
        Piece_Measure& result = Piece_Measures.emplace_back();
        // Each measure is an analysis: beyond the limit of referenced analyses the piece stays unmeasured.
        if (record && record->Measured >= record->Limit) {
            ++Left_Out;
            break;
        }
        if (record) ++record->Measured;
        std::unique_ptr<Nested_Analysis> measure = Make_Nested_Analysis();
        if (!measure) continue;
        measure->Set_Option(u"File_KeepInfo", u"1");
        measure->Set_Option(u"File_ParseSpeed", u"0");
        measure->Set_Option(u"File_FileNameFormat", u"CSV");
        measure->Options().Reference_Chain = Config->Reference_Chain;
        measure->Options().Reference_Chain.push_back(Parent->Source_Name);
        measure->Options().Edit_Range_Start = piece->Entry_Frame;
        measure->Options().Edit_Range_End = piece->End_Frame;
        measure->Options().Edit_Range_Rate = piece->EditRate;
        Confine_To_Names(*measure, piece->FileNames, piece->Ranges);
        // A piece measured alone: what it counts is its own.
        if (source.Pieces.size() >= 2) measure->Options().Piece_Sequence = std::make_shared<Piece_Sequence_Record>();
        result.Opened = measure->Open_File(piece->FileNames.Join_Text()) != 0;
        // The sums are unknown from a piece that does not open on: the pieces after it are not measured.
        if (!result.Opened) break;
        result.File_Size = measure->Get_Field_By_Name(StreamKind::General, 0, u"FileSize");
        for (std::uint32_t kind = 1; kind <= 6; ++kind)
            for (std::uint64_t s = 0; s < sub->Count_Streams(Kind_Of(kind)); ++s) {
                std::array<WideString, 8>& values = result.Values[{kind, s}];
                std::size_t i = 0;
                for (const char16_t* name :
                     {u"Duration", u"FrameCount", u"StreamSize", u"BitRate", u"Format_Profile_FromContainer",
                      u"Format_Profile", u"SamplingCount", u"Format_Settings_GOP"})
                    values[i++] = measure->Get_Field_By_Name(Kind_Of(kind), s, name);
            }
    }
}

void File__References_Resolver::Measure_Pieces(Referenced_Source& source) {
    const StreamKind kind = Kind_Of(Merge_Kind);
    const std::uint64_t s = Merge_Pos_In_Source;
    const std::uint64_t p = Merge_Pos_In_Parent;
    for (const char* name : {"BitRate", "Duration", "FrameCount", "StreamSize", "SamplingCount"})
        Parent->Clear_Field_By_Name(kind, p, name);

    Measure_Pieces_Once(source);
    double duration = 0, frames = 0, stream_size = 0, file_size = 0, bit_rate = 0, samples = 0;
    bool duration_known = true, frames_known = true, size_known = true, file_known = true, samples_known = true;
    std::vector<WideString> stream_profiles, container_profiles, playlist_profiles;
    static const std::array<WideString, 8> none;
    // The GOP of the pieces that have one (a short time line shows too few GOPs to tell its own), when none
    // disagrees: the description's (the first piece's) and those the measures found.
    std::vector<WideString> gops;
    if (const WideString& described = Parent->Query_Field_By_Name_Ref(kind, p, "Format_Settings_GOP");
        !described.empty())
        gops.push_back(described);
    Bytes_Met counted; // the files (or parts of one) whose bytes are counted
    for (std::size_t i = 0; i < source.Pieces.size(); ++i) {
        const Referenced_Source_Piece& piece = *source.Pieces[i];
        const Piece_Measure* measure = i < Measure_Of_Piece.size() ? &Piece_Measures[Measure_Of_Piece[i]] : nullptr;
        if (!measure || !measure->Opened) {
            duration_known = frames_known = size_known = file_known = samples_known = false;
            break;
        }
        const auto found = measure->Values.find({Merge_Kind, s});
        const std::array<WideString, 8>& values = found == measure->Values.end() ? none : found->second;
        if (!values[7].empty()) gops.push_back(values[7]);
        // A piece played several times (IMF RepeatCount) counts every play.
        const double plays = double(piece.Repeat_Count == 0 ? 1 : piece.Repeat_Count);
        const auto add = [plays](const WideString& text, double& sum, bool& known) {
            if (text.empty())
                known = false;
            else
                sum += text.Parse_Float64() * plays;
        };
        // The bytes of its files count once, however often it plays.
        const auto add_once = [](const WideString& text, double& sum, bool& known) {
            if (text.empty())
                known = false;
            else
                sum += text.Parse_Float64();
        };
        add(values[0], duration, duration_known);
        add(values[1], frames, frames_known);
        add(values[2], stream_size, size_known);
        add(values[6], samples, samples_known);
        // A file that an earlier piece names (an initialization segment of every Period, a file whose byte ranges
        // make several time lines) counts once: the measure's size only when all the piece's files are new.
        bool all_new = true;
        const std::uint64_t new_bytes = Piece_Size(piece, counted, &all_new);
        if (all_new)
            add_once(measure->File_Size, file_size, file_known);
        else
            file_size += double(new_bytes);
        bit_rate = values[3].Parse_Float64();
        const auto playlist = piece.Fields.find("Format_Profile");
        playlist_profiles.push_back(playlist == piece.Fields.end() ? WideString()
                                                                   : WideString().Decode_Utf8(playlist->second));
        container_profiles.push_back(values[4]);
        stream_profiles.push_back(values[5]);
    }

    bool profiles_differ = false;
    for (const WideString& profile : stream_profiles)
        profiles_differ = profiles_differ || profile != stream_profiles.front();
    if (profiles_differ) {
        Parent->Clear_Field_By_Name(kind, p, "Format_Profile");
        WideString joined;
        for (const WideString& profile : stream_profiles)
            joined += (joined.empty() ? WideString() : WideString(u" / ")) + profile;
        Parent->Fill_Field_By_Name(kind, p, "Format_Profile", joined, true);
        Parent->Fill_Field_By_Name(kind, p, "Format_Profile_EssencesMismatch", u"Yes", true);
    }
    bool playlist_differs = false, any_container = false;
    for (std::size_t i = 0; i < stream_profiles.size(); ++i) {
        playlist_differs =
            playlist_differs || (!playlist_profiles[i].empty() && playlist_profiles[i] != stream_profiles[i]);
        any_container = any_container || !container_profiles[i].empty();
    }
    const auto fill_list = [&](const char* name, const std::vector<WideString>& values,
                               const std::vector<WideString>* fallback) {
        WideString joined;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const WideString& value = values[i].empty() && fallback ? (*fallback)[i] : values[i];
            joined += (i ? WideString(u" / ") : WideString()) + value;
        }
        Parent->Fill_Field_By_Name(kind, p, name, joined, true);
    };
    if (playlist_differs) {
        fill_list("Format_Profile_FromStream", stream_profiles, nullptr);
        if (any_container) fill_list("Format_Profile_FromContainer", container_profiles, &stream_profiles);
        fill_list("Format_Profile_FromPlaylist", playlist_profiles, nullptr);
    } else if (any_container) {
        fill_list("Format_Profile_FromStream", stream_profiles, nullptr);
        fill_list("Format_Profile_FromContainer", container_profiles, &stream_profiles);
    }

    if (!gops.empty()) {
        const bool agree = std::all_of(gops.begin(), gops.end(), [&](const WideString& gop) { return gop == gops[0]; });
        if (agree)
            Parent->Fill_Field_By_Name(kind, p, "Format_Settings_GOP", gops[0], true);
        else
            Parent->Clear_Field_By_Name(kind, p, "Format_Settings_GOP");
    }

    const auto whole = [](double value) {
        return vosk::Make_WideString_Int64u(static_cast<std::uint64_t>(std::llround(value)));
    };
    if (duration_known) Parent->Fill_Field_By_Name(kind, p, "Duration", whole(duration), true);
    if (frames_known) Parent->Fill_Field_By_Name(kind, p, "FrameCount", whole(frames), true);
    // Audio of several pieces: the samples of them all, beside their summed duration.
    if (samples_known) Parent->Fill_Field_By_Name(kind, p, "SamplingCount", whole(samples), true);
    if (size_known) Parent->Fill_Field_By_Name(kind, p, "StreamSize", whole(stream_size), true);
    if (file_known) source.Size = static_cast<std::uint64_t>(std::llround(file_size));
    if (bit_rate != 0 && duration_known && duration != 0 && size_known) {
        const double expected = stream_size * 8000.0 / duration;
        if (std::fabs(bit_rate - expected) < expected * 0.001)
            Parent->Fill_Field_By_Name(kind, p, "BitRate", whole(bit_rate), true);
    }
}

void File__References_Resolver::Take_Sequence_Totals(Referenced_Source& source) {
    if (!source.Sequence) return;
    const StreamKind kind = Kind_Of(Merge_Kind);
    // What a parser counted over the pieces: the last piece's fields hold the whole sequence's counts.
    for (const std::string& name : source.Sequence->Total_Fields)
        for (std::size_t i = source.Pieces.size(); i-- > 0;) {
            Nested_Analysis* analysis = i == 0 ? source.Analysis.get() : source.Pieces[i]->Analysis.get();
            File__Analyze* piece = analysis ? analysis->Result_Parser() : nullptr;
            if (!piece) continue;
            const WideString& value = piece->Query_Field_By_Name_Ref(kind, Merge_Pos_In_Source, name.c_str());
            if (value.empty()) continue;
            Parent->Fill_Field_By_Name(kind, Merge_Pos_In_Parent, name.c_str(), value, true);
            break;
        }
}

void File__References_Resolver::Fill_Source_List() {
    Referenced_Source& source = *Sources[Source_Current];
    File__Analyze* sub = source.Analysis ? source.Analysis->Result_Parser() : nullptr;
    if (Main_Seen || !sub) return;
    StreamKind kind = Kind_Of(Merge_Kind);
    std::uint64_t position = Merge_Pos_In_Parent;
    if (Sources.size() == 1) {
        kind = StreamKind::General;
        position = 0;
    }
    if (source.MenuPos != No_Value) {
        kind = StreamKind::Menu;
        position = source.MenuPos;
    }

    // Names are shown relative to the parent's folder, unless the parent is itself a referenced analysis.
    const bool shorten = !Config->Get_File_IsReferenced();
    const WideString& parent_name = Parent->Source_Name;
    WideString folder;
    if (parent_name.find(u"://") == WideString::npos) {
        folder = vosk::Get_Path_Directory(parent_name);
    } else {
        const std::size_t slash = parent_name.rfind(u'/');
        if (slash != WideString::npos) folder = parent_name.substr(0, slash);
    }
    // A URL without its password and query.
    const auto shown = [&](const WideString& name) {
        if (shorten && !folder.empty() && name.size() > folder.size() + 1 &&
            std::u16string_view(name).substr(0, folder.size()) == std::u16string_view(folder))
            return Url_Display_Form(WideString(name.substr(folder.size() + 1)));
        return Url_Display_Form(name);
    };
    const auto append = [&](const char* field, const WideString& value) {
        WideString list = Parent->Query_Field_By_Name(kind, position, field);
        if (!list.empty()) list += u" / ";
        list += value;
        Parent->Fill_Field_By_Name(kind, position, field, list, true);
        Parent->Set_Field_Options(kind, position, field, "N NT");
    };

    // Digests of what the referenced analysis read.
    if (Config->Get_File_Hash() != 0) {
        const Analysis_Config& options = source.Analysis->Options();
        const bool one_file = options.File_Names.size() <= 1;
        for (unsigned digest = 0; digest < vosk::Digest_Kind_Count; ++digest) {
            const std::string name = vosk::Get_Digest_Name(digest);
            const std::string own = name + "_Generated";
            const std::string source_own = "Source_" + own;
            const std::string listed = "Source_List_" + own;
            const WideString value = sub->Query_Field_By_Name(StreamKind::General, 0, own.c_str());
            if (!value.empty()) {
                if (one_file) {
                    if (Parent->Query_Field_By_Name(kind, position, "Source").empty() && !source.FileNames.empty())
                        Parent->Fill_Field_By_Name(kind, position, "Source", shown(source.FileNames[0]));
                    Parent->Fill_Field_By_Name(kind, position, source_own.c_str(), value);
                    Parent->Set_Field_Options(kind, position, source_own.c_str(), "N NT");
                }
                append(listed.c_str(), value);
            }
            WideString sub_list = sub->Query_Field_By_Name(StreamKind::General, 0, listed.c_str());
            if (sub_list.empty()) sub_list = sub->Query_Field_By_Name(kind, Merge_Pos_In_Source, listed.c_str());
            if (!sub_list.empty()) append(listed.c_str(), sub_list);
        }
    }

    // Names of the files read, the reference's own and those its analysis read in turn.
    if (Config->Get_File_Source_List()) {
        for (const WideString& name : source.FileNames)
            append("Source_List", shown(name));
        const WideString inner = sub->Query_Field_By_Name(StreamKind::General, 0, "Source_List");
        std::size_t start = 0;
        while (!inner.empty() && start <= inner.size()) {
            std::size_t end = inner.find(u" / ", start);
            if (end == WideString::npos) end = inner.size();
            if (end > start) append("Source_List", shown(WideString(inner.substr(start, end - start))));
            start = end + 3;
        }
    }
}

} // namespace orbicle
