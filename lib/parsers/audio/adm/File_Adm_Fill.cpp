// The Audio stream of an ADM document: format and version, counts of the main element kinds, the beds of a Dolby
// Atmos master, one group of fields per item with the links between items (" LinkedTo_..._Pos": 0-based positions,
// with a "/String" twin of 1-based positions), the transport tracks, and the conformance fields of every item.
#include "File_Adm.h"

#include "Adm_State.h"

#include "config/Global_Config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace orbicle {

namespace {

// From this many items before the blocks on, the per-item identifiers and the track-level groups are left out.
constexpr std::uint64_t Partial_Display_Items = 4096;
// Stands in for the label of a channel format whose blocks name different speakers. A single NUL
// character is not empty and cannot occur in XML text, so it is distinct both from "no label" and
// from a label read out of a document.
const std::string Blocks_Disagree(1, '\0');

std::string Join(const std::vector<std::string>& texts, const char* separator) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) joined += separator;
        joined += texts[i];
    }
    return joined;
}

// An index past the end gives an empty text, so callers can ask for optional attributes without
// checking the item's size. The result refers into the item and must not be kept once its
// attributes change.
const std::string& Attribute(const Adm_Item& item, std::size_t index) {
    static const std::string empty;
    return index < item.Attributes.size() ? item.Attributes[index] : empty;
}

// Same contract as Attribute, for the element lists: a missing list reads as one without entries,
// which lets the loops below run zero times instead of testing first.
const std::vector<std::string>& List(const Adm_Item& item, std::size_t index) {
    static const std::vector<std::string> empty;
    return index < item.Elements.size() ? item.Elements[index] : empty;
}

// A decimal text read to the nearest whole number, without the process locale; -1 when it is not a number.
long long Whole_Number(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // The number must fill the whole text: "12" gives 12 and "2.6" gives 3, while "12abc", " 12"
    // and an empty text give -1.
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != end || !std::isfinite(value)) return -1;
    // Negative values share the error result. The upper bound keeps the rounded value well inside
    // the range of long long.
    if (value < 0 || value > 1e18) return -1;
    return std::llround(value);
}

// Turns a dialogue value into a readable mode. The value picks a row of the table, and the row
// tells which attribute of the dialogue item refines it. Value "1" with attribute 1 equal to "5"
// gives "Commentary"; with "9" it gives "Dialogue (9)"; with "0", an empty attribute or no item it
// gives plain "Dialogue". A value outside the table is returned as it came.
std::string Mode_Name(const std::string& dialogue, const Adm_Item* kinds) {
    struct Names {
        const char* Text;
        std::size_t Attribute;
        const char* Values[4][2];
        const char* Other;
    };
    static constexpr Names table[3] = {
        {"0", 0, {{"1", "Music"}, {"2", "Effect"}, {nullptr, nullptr}, {nullptr, nullptr}}, "No Dialogue"},
        {"1",
         1,
         {{"3", "Spoken Subtitle"}, {"4", "Visually Impaired"}, {"5", "Commentary"}, {"6", "Emergency"}},
         "Dialogue"},
        {"2",
         2,
         {{"1", "Complete Main"}, {"2", "Mixed (Mixed)"}, {"3", "Hearing Impaired"}, {nullptr, nullptr}},
         "Mixed"},
    };
    for (const Names& names : table) {
        if (dialogue != names.Text) continue;
        const std::string value = kinds ? Attribute(*kinds, names.Attribute) : std::string();
        // Rows with fewer than four names are padded with null pointers, which have to be tested
        // before the comparison with the text.
        for (const auto& pair : names.Values)
            if (pair[0] && value == pair[0]) return pair[1];
        std::string name = names.Other;
        if (!value.empty() && value != "0") name += " (" + value + ")";
        return name;
    }
    return dialogue;
}

} // namespace

// Opens the field group of one item and returns its name prefix, for example "Programme0", to
// which the callers append the names of the item's other fields. An item without a title gets
// "Yes" as its value, so that the group still has a head field.
std::string File_Adm::Fill_Item_Field(const char* short_name, std::uint64_t position, const std::string& title) {
    const std::string prefix = short_name + std::to_string(position);
    if (title.empty())
        Fill_Field_By_Name(StreamKind::Audio, Audio_Position, prefix.c_str(), u"Yes");
    else
        Fill_Field_By_Name_String(StreamKind::Audio, Audio_Position, prefix.c_str(), title);
    const std::string pos = prefix + " Pos";
    Fill_Field_By_Name_UInt64(StreamKind::Audio, Audio_Position, pos.c_str(), position);
    Set_Field_Options(StreamKind::Audio, Audio_Position, pos.c_str(), "N NIY");
    return prefix;
}

// Resolves every reference in one element list of the source and writes the hits as two parallel
// texts: hits at positions 0 and 2 become "0 + 2" in the field and "1 + 3" in its "/String" twin.
// The source is not const because an unresolved reference may add a warning to it.
void File_Adm::Fill_Link_Fields(const std::string& field, Adm_Item& source, std::size_t list, Adm_Kind target,
                                bool quiet) {
    if (list >= source.Elements.size()) return;
    std::vector<std::string> positions;
    std::vector<std::string> numbers;
    for (const std::string& reference : source.Elements[list]) {
        // As written, else with the hexadecimal digits after the first "_" in either case.
        std::size_t found = State->Find_Item(target, reference);
        const std::size_t underscore = reference.find('_');
        // The exact text is tried first, so the looser match decides only where no item carries
        // the reference as written.
        if (found == Adm_State::No_Item && underscore != std::string::npos)
            found = State->Find_Item(target, reference, Adm_State::Id_Match::Hex_After_First_Underscore);
        if (found != Adm_State::No_Item) {
            positions.push_back(std::to_string(found));
            numbers.push_back(std::to_string(found + 1));
            continue;
        }
        // A reference whose digits after the underscore are all zeros, such as "ATU_00000000", is
        // not reported as missing.
        const bool all_zero =
            underscore != std::string::npos && reference.find_first_not_of('0', underscore + 1) == std::string::npos;
        const std::size_t link = field.find(" LinkedTo_TrackUID_Pos");
        // The warning is meant for transport rows alone. Their names have a space ahead of the
        // link part, as in "Transport0 TrackIndex3 LinkedTo_TrackUID_Pos"; in "Object0
        // LinkedTo_TrackUID_Pos" the first space is the start of the link part itself, so the test
        // fails. "Transport0" must have been filled before, which Populate_Streams does ahead of
        // its rows.
        if (!quiet && !Query_Field_By_Name(StreamKind::Audio, Audio_Position, "Transport0").empty() &&
            link != std::string::npos && field.find(' ') < link && !all_zero)
            source.Messages[Warning][General].push_back(":transportTrackFormat:audioTrack:audioTrackUIDRef:\"" +
                                                        reference + "\" is referenced but its description is missing");
    }
    // With no hit neither field is written, so a link field that exists holds at least one
    // position.
    if (positions.empty()) return;
    Fill_Field_By_Name_String(StreamKind::Audio, Audio_Position, field.c_str(), Join(positions, " + "));
    Set_Field_Options(StreamKind::Audio, Audio_Position, field.c_str(), "N NIY");
    const std::string text_field = field + "/String";
    Fill_Field_By_Name_String(StreamKind::Audio, Audio_Position, text_field.c_str(), Join(numbers, " + "));
    Set_Field_Options(StreamKind::Audio, Audio_Position, text_field.c_str(), "Y NIN");
}

// Joins the speaker labels of the channels a pack refers to, in the order of the references. It
// reads Channel_Speaker_Labels, so that list has to be built first. Channels without a label are
// left out, and one whose blocks disagree shows as "?": labels "M+030", none and disagreeing give
// "M+030 ?".
std::string File_Adm::Build_Pack_Layout_Text(const Adm_Item& pack) const {
    std::string layout;
    const std::vector<Adm_Item>& channels = State->Kinds[Kind_audioChannelFormat].Items;
    for (const std::string& reference : List(pack, 0))
        for (const std::size_t k : State->Find_Items(Kind_audioChannelFormat, reference)) {
            if (k >= channels.size() || k >= Channel_Speaker_Labels.size() || Channel_Speaker_Labels[k].empty())
                continue;
            if (!layout.empty()) layout += ' ';
            layout += Channel_Speaker_Labels[k] == Blocks_Disagree ? "?" : Channel_Speaker_Labels[k];
        }
    return layout;
}

// Puts the audioTrack items in trackID order: the track of trackID N at position N - 1, empty tracks in the gaps.
void File_Adm::Fill_Transport_Order() {
    Adm_Kind_Items& tracks = State->Kinds[Kind_audioTrack];
    Adm_Kind_Items& transports = State->Kinds[Kind_transportTrackFormat];
    // Tracks may be there without any transport element, for example when they came from a chna
    // list. One transport with a marker entry per track is then made up, because the rows written
    // later are limited by the length of the first transport's list.
    if (transports.Items.empty() && !tracks.Items.empty()) {
        Adm_Item& transport = transports.Add_Item();
        if (!transport.Elements.empty()) transport.Elements[0].resize(tracks.Items.size(), Element_Marker);
    }
    // Filler tracks get the same number of attributes and lists as other tracks of the kind, so
    // that code indexing them by position finds the slots it expects.
    const auto empty_track = [&tracks] {
        Adm_Item item;
        item.Attributes.resize(static_cast<std::size_t>(tracks.Attribute_Count));
        item.Elements.resize(static_cast<std::size_t>(tracks.Element_Count));
        return item;
    };
    // p runs on through the tracks of all transports, while v starts again at 0 for each
    // transport's own list.
    std::size_t p = 0;
    for (Adm_Item& transport : transports.Items) {
        if (transport.Elements.empty()) continue;
        std::vector<std::string>& list = transport.Elements[0];
        for (std::size_t v = 0; v < list.size() && p < tracks.Items.size(); ++v, ++p) {
            const long long n = Whole_Number(Attribute(tracks.Items[p], 0));
            // A track whose trackID is missing, not a number or outside 1 to 65536 stays where it
            // is.
            if (n < 1 || n - 1 > 65535) continue;
            const auto target = static_cast<std::size_t>(n - 1);
            // In the first transport, a third track (v = 2) with trackID 1 is copied to position 0
            // and its old place becomes an empty track. What stood at position 0 is overwritten,
            // so of two tracks with the same trackID the later one remains.
            if (target < v) {
                if (target < tracks.Items.size()) tracks.Items[target] = tracks.Items[p];
                tracks.Items[p] = empty_track();
            } else if (target > v) {
                // In the first transport, trackIDs 1 and 4 give v = 1 and target = 3 at the second
                // track, so two empty tracks are inserted before it. The transport's list receives
                // as many markers in order to stay in step with the tracks.
                const std::size_t gap = target - v;
                if (!State->Has_Room()) continue;
                tracks.Items.insert(tracks.Items.begin() + static_cast<std::ptrdiff_t>(p), gap, empty_track());
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(v), gap, Element_Marker);
                // Both indexes jump over the inserted entries and land on the track just moved;
                // the loop then goes on to the one after it.
                p += gap;
                v += gap;
            }
        }
    }
    // Tracks and a transport may have been added directly to the lists, so the stored item total
    // is brought up to date.
    State->Recount_Items();
}

// Writes the whole audio stream from the finished model. The order of the steps matters: the
// transport step moves items and must come before any position is published, the profiles are
// detected before their flags are read, the speaker labels are needed by the bed and pack texts,
// and the cross checks add to the messages before these are turned into fields at the end.
void File_Adm::Populate_Streams() {
    Adm_State& state = *State;
    // When an audio stream exists already, Audio_Position keeps its value and the fields go to
    // that stream.
    if (!Count_Streams(StreamKind::Audio)) Audio_Position = Create_Stream(StreamKind::Audio);
    const StreamKind audio = StreamKind::Audio;
    const std::uint64_t at = Audio_Position;

    // 1. Transport tracks.
    Fill_Transport_Order();
    // The references below are resolved through an index of the items as they now stand.
    state.Forget_Id_Index();

    // 2. Format.
    if (state.Sadm_Version != 255)
        Fill_Field_By_Name_String(audio, at, "Metadata_Format", "S-ADM, Version " + std::to_string(state.Sadm_Version));
    Fill_Field_By_Name_String(audio, at, "Metadata_Format",
                              "ADM, Version " + (state.Adm_Version_Text.empty() ? std::to_string(state.Adm_Version)
                                                                                : state.Adm_Version_Text));
    if (!Muxing_Mode.empty()) Fill_Field_By_Name_String(audio, at, "Metadata_MuxingMode", Muxing_Mode);
    for (const auto& [name, text] : state.Extra_Fields)
        if (!text.empty()) Fill_Field_By_Name_String(audio, at, name.c_str(), text);

    // 3. Profiles.
    Detect_Profiles(state);
    Fill_Profile_Fields();
    // Read after Detect_Profiles and kept until the conformance step, where both are passed on for
    // every item.
    const bool has_advss = state.Has_AdvSS_Emission;
    const bool has_dolby_e = state.Has_DolbyE_Emission;

    // 4. Counts.
    std::uint64_t item_total = 0;
    // Only the kinds that precede the block formats in the enumeration are added up, so a long
    // list of blocks does not by itself shorten the output. 4095 items are still shown in full;
    // 4096 switch to the partial display.
    for (std::size_t k = 0; k < Kind_audioBlockFormat; ++k)
        item_total += state.Kinds[k].Items.size();
    const bool partial_display = item_total >= Partial_Display_Items;
    static constexpr struct {
        Adm_Kind Kind;
        const char* Field;
    } counts[] = {{Kind_audioProgramme, "NumberOfProgrammes"},
                  {Kind_audioContent, "NumberOfContents"},
                  {Kind_audioObject, "NumberOfObjects"},
                  {Kind_audioPackFormat, "NumberOfPackFormats"},
                  {Kind_audioChannelFormat, "NumberOfChannelFormats"},
                  {Kind_audioTrackUID, "NumberOfTrackUIDs"},
                  {Kind_audioTrackFormat, "NumberOfTrackFormats"},
                  {Kind_audioStreamFormat, "NumberOfStreamFormats"}};
    for (const auto& count : counts) {
        // The comparison depends on the order of the enumeration: kinds from audioTrackUID onward
        // lose their count in a partial display, in line with their groups being left out further
        // down. Changing that order changes which counts appear.
        if (partial_display && count.Kind >= Kind_audioTrackUID) continue;
        if (!state.Kinds[count.Kind].Items.empty())
            Fill_Field_By_Name_UInt64(audio, at, count.Field, state.Kinds[count.Kind].Items.size());
    }

    // 5. Speaker labels of the channel formats, from their blocks.
    const std::vector<Adm_Item>& channels = state.Kinds[Kind_audioChannelFormat].Items;
    const std::vector<Adm_Item>& blocks = state.Kinds[Kind_audioBlockFormat].Items;
    Channel_Speaker_Labels.assign(channels.size(), std::string());
    // Blocks of all channels lie in one flat list. List 0 of a channel has one entry per block it
    // owns, so a running index finds them: channels with 2, 0 and 3 entries own blocks 0 and 1,
    // none, and 2 to 4.
    std::size_t block = 0;
    for (std::size_t j = 0; j < channels.size(); ++j) {
        const std::size_t owned = List(channels[j], 0).size();
        const std::size_t first = block;
        // The index moves on before any of the exits below; otherwise a channel that is skipped
        // would shift the blocks of all channels after it.
        block += owned;
        // The first block decides whether there is a label at all. A channel without blocks,
        // beyond the end of the block list or with an unlabelled first block keeps an empty text.
        if (!owned || first >= blocks.size() || List(blocks[first], 5).empty()) continue;
        std::string label = List(blocks[first], 5).front();
        // Later blocks without a label do not count against the first one; a different label does,
        // and ends the search. Only the first label of each block is compared.
        for (std::size_t b = first + 1; b < first + owned && b < blocks.size(); ++b)
            if (!List(blocks[b], 5).empty() && List(blocks[b], 5).front() != label) {
                label = Blocks_Disagree;
                break;
            }
        // The prefix goes only after the comparison, which therefore works on the labels as
        // written: "RC_M+030" in every block is stored as "M+030".
        if (label.compare(0, 3, "RC_") == 0) label.erase(0, 3);
        Channel_Speaker_Labels[j] = label;
    }

    // 6. Beds and dynamic objects of a single-programme Dolby Atmos master.
    const std::vector<Adm_Item>& programmes = state.Kinds[Kind_audioProgramme].Items;
    const std::vector<Adm_Item>& packs = state.Kinds[Kind_audioPackFormat].Items;
    // The step depends on exactly one programme whose name is this exact text; other documents get
    // none of these fields.
    if (programmes.size() == 1 && Attribute(programmes[0], 1) == "Atmos_Master") {
        std::vector<std::pair<std::uint64_t, std::string>> beds;
        std::uint64_t dynamic_objects = 0;
        for (const Adm_Item& object : state.Kinds[Kind_audioObject].Items) {
            if (List(object, 0).empty()) continue;
            // An object is judged by its first pack reference only, and one that has none or
            // cannot be resolved is passed over. Packs of type 2 count as dynamic objects and
            // those of type 0 as beds. Two objects that share a pack count twice.
            const std::size_t k = state.Find_Item(Kind_audioPackFormat, List(object, 0).front());
            if (k == Adm_State::No_Item) continue;
            const std::uint8_t type = Get_Item_Type(state, Kind_audioPackFormat, k);
            if (type == 2) ++dynamic_objects;
            if (type == 0) beds.emplace_back(List(packs[k], 0).size(), Build_Pack_Layout_Text(packs[k]));
        }
        if (dynamic_objects || !beds.empty()) {
            Fill_Field_By_Name_UInt64(audio, at, "NumberOfDynamicObjects", dynamic_objects);
            if (!beds.empty()) {
                Fill_Field_By_Name_UInt64(audio, at, "NumberOfBeds", beds.size());
                // Beds that agree in both channel count and layout are shown once. Two equal beds
                // of 10 channels give NumberOfBeds 2 and BedChannelCount "10", whereas beds of 10
                // and 8 channels give "10 / 8". NumberOfBeds is written before this reduction and
                // so keeps the real number.
                if (std::all_of(beds.begin(), beds.end(), [&beds](const auto& bed) { return bed == beds.front(); }))
                    beds.resize(1);
                vosk::WideString counts_text;
                vosk::WideString counts_string;
                std::vector<std::string> layouts;
                bool all_layouts = true;
                for (std::size_t i = 0; i < beds.size(); ++i) {
                    const vosk::WideString number = vosk::Make_WideString_Int64u(beds[i].first, 10);
                    if (i) {
                        counts_text += u" / ";
                        counts_string += u" / ";
                    }
                    counts_text += number;
                    counts_string += Global_Config::Instance().Translate_Number_With_Unit(number, u" channel");
                    layouts.push_back(beds[i].second);
                    all_layouts = all_layouts && !beds[i].second.empty();
                }
                Fill_Field_By_Name(audio, at, "BedChannelCount", counts_text);
                Set_Field_Options(audio, at, "BedChannelCount", "N NIY");
                Fill_Field_By_Name(audio, at, "BedChannelCount/String", counts_string);
                Set_Field_Options(audio, at, "BedChannelCount/String", "Y NIN");
                // A bed without a layout text would leave a hole in the list, and its entries
                // would no longer match those of BedChannelCount, so the field is then left out
                // altogether.
                if (all_layouts) Fill_Field_By_Name_String(audio, at, "BedChannelConfiguration", Join(layouts, " / "));
            }
        }
    }

    // 7. One group of fields per item.
    const bool quiet = state.Partial_Parsing || state.Kinds[Kind_audioFormatExtended].Items.empty();
    // Collects the conformance messages in three slots, in the order errors, warnings, infos. The
    // programme loop below already adds to the first slot, so its entries come ahead of those from
    // the last step.
    Render_Lists rendered;
    std::string field_name; // one buffer for the names of the items' fields
    const auto text = [&](const std::string& prefix, const char* word, const std::string& value) {
        field_name.assign(prefix).append(1, ' ').append(word);
        Fill_Field_By_Name_String(audio, at, field_name.c_str(), value, true);
    };
    // Label, loudness and mode merges: the values of earlier frames come first.
    const auto merge = [&](const std::string& field, const std::vector<std::string>& values) {
        std::vector<std::string> list;
        const std::string current = Query_Field_By_Name(audio, at, field.c_str()).Encode_Utf8();
        if (!current.empty() && current != "Yes") list.push_back(current);
        for (const std::string& value : values)
            list.push_back(value);
        if (list.empty()) return;
        Fill_Field_By_Name_String(audio, at, field.c_str(), Join(list, " + "), list.size() >= 2);
    };
    // Reads the label back from its field, so it has to run after the label merge of the same
    // item. Title "Main" with the label "(en)News" turns the head field into "Main ((en)News)".
    const auto label_suffix = [&](const std::string& prefix, const std::string& title) {
        const std::string label = Query_Field_By_Name(audio, at, (prefix + " Label").c_str()).Encode_Utf8();
        if (!label.empty()) Fill_Field_By_Name_String(audio, at, prefix.c_str(), title + " (" + label + ")", true);
    };
    // The texts of the labels are in the owning item, their languages in a separate flat list over
    // all owners. The running index pairs the two, so this has to be called once per item, in
    // document order.
    const auto labels = [&](const Adm_Item& item, std::size_t list, Adm_Kind label_kind, std::size_t& running) {
        std::vector<std::string> texts;
        const std::vector<Adm_Item>& label_items = state.Kinds[label_kind].Items;
        for (const std::string& label : List(item, list)) {
            std::string decorated = label;
            if (running < label_items.size()) {
                const std::string& language = Attribute(label_items[running], 0);
                if (!label.empty() && !language.empty()) decorated = "(" + language + ")" + label;
            }
            // Advances for empty labels too, since they also have an entry in the flat list.
            ++running;
            texts.push_back(decorated);
        }
        return texts;
    };
    // The loudness items of programmes and contents share one list, and Loudness_Parents tells the
    // owner of each. With owners P, C, P and one entry per item, programmes 0 and 1 take entries 0
    // and 2 and the first content takes entry 1.
    const auto loudness = [&](const Adm_Item& item, std::size_t list, std::uint8_t owner, std::size_t& running,
                              const std::string& prefix) {
        const std::vector<Adm_Item>& items = state.Kinds[Kind_loudnessMetadata].Items;
        while (running < state.Loudness_Parents.size() && state.Loudness_Parents[running] != owner)
            ++running;
        for (std::size_t i = 0; i < List(item, list).size(); ++i, ++running)
            if (running < items.size()) merge(prefix + " IntegratedLoudness", List(items[running], 0));
    };

    std::size_t label_running = 0;
    std::size_t loudness_running = 0;
    for (std::size_t n = 0; n < programmes.size(); ++n) {
        // Taken without const because Fill_Link_Fields may add messages to it. The title reference
        // stays valid, as only the messages of the item change.
        Adm_Item& item = state.Kinds[Kind_audioProgramme].Items[n];
        const std::string& title = Attribute(item, 1);
        const std::string prefix = Fill_Item_Field("Programme", n, title);
        if (!partial_display) text(prefix, "ID", Attribute(item, 0));
        text(prefix, "Title", title);
        merge(prefix + " Label", labels(item, 0, Kind_audioProgrammeLabel, label_running));
        text(prefix, "Language", Attribute(item, 2));
        // All five start fields receive the text as written in the document; nothing is converted
        // here. The end is handled the same way.
        for (const char* word :
             {"Start", "Start/String", "Start/TimeCode", "Start/TimeCodeSubFrames", "Start/TimeCodeSamples"})
            if (!Attribute(item, 3).empty()) text(prefix, word, Attribute(item, 3));
        for (const char* word : {"End", "End/String", "End/TimeCode", "End/TimeCodeSubFrames", "End/TimeCodeSamples"})
            if (!Attribute(item, 4).empty()) text(prefix, word, Attribute(item, 4));
        loudness(item, 2, 'P', loudness_running, prefix);
        Fill_Link_Fields(prefix + " LinkedTo_Content_Pos", item, 1, Kind_audioContent, quiet);
        // Comes last for the item, as it replaces the head field with the title and the merged
        // label.
        label_suffix(prefix, title);
        const Global_Config::Adm_Profile_Setting profile = Global_Config::Instance().Get_AdmProfile();
        if (profile.Profile == 1) {
            vosk::WideString name;
            name.Decode_Utf8(title);
            // The length is taken after decoding and not in UTF-8 bytes, so a name of 32 accented
            // letters passes although it takes 64 bytes. A length of 33 is reported.
            if (name.size() > 32) {
                // Keys and Texts are parallel lists, so each entry has to be added to both.
                rendered.Keys[0].push_back("audioProgramme");
                rendered.Texts[0].push_back("audioProgrammeName length is more than EBU Tech 3392 constraint");
            }
        }
    }
    // The reference layouts of the authoring information, in document order over all programmes.
    {
        // Both indexes run over all programmes and are not reset. If programme 0 has one authoring
        // entry with two layouts, it uses layouts 0 and 1, and programme 1 starts at layout 2.
        std::size_t authoring = 0;
        std::size_t layout = 0;
        const std::vector<Adm_Item>& authorings = state.Kinds[Kind_authoringInformation].Items;
        std::vector<Adm_Item>& layouts = state.Kinds[Kind_referenceLayout].Items;
        for (std::size_t n = 0; n < programmes.size(); ++n) {
            const std::string prefix = "Programme" + std::to_string(n) + " LinkedTo_PackFormat_Pos";
            for (std::size_t a = 0; a < List(programmes[n], 4).size(); ++a, ++authoring)
                for (std::size_t r = 0; authoring < authorings.size() && r < List(authorings[authoring], 0).size();
                     ++r, ++layout)
                    if (layout < layouts.size())
                        Fill_Link_Fields(prefix, layouts[layout], 0, Kind_audioPackFormat, quiet);
        }
    }

    // The counters start again: content labels have a list of their own, and the shared loudness
    // list is searched from the top for entries owned by contents.
    label_running = 0;
    loudness_running = 0;
    std::size_t dialogue_running = 0;
    for (std::size_t n = 0; n < state.Kinds[Kind_audioContent].Items.size(); ++n) {
        Adm_Item& item = state.Kinds[Kind_audioContent].Items[n];
        const std::string& title = Attribute(item, 1);
        const std::string prefix = Fill_Item_Field("Content", n, title);
        if (!partial_display) text(prefix, "ID", Attribute(item, 0));
        text(prefix, "Title", title);
        merge(prefix + " Label", labels(item, 0, Kind_audioContentLabel, label_running));
        text(prefix, "Language", Attribute(item, 2));
        std::vector<std::string> modes;
        const std::vector<Adm_Item>& dialogues = state.Kinds[Kind_dialogue].Items;
        for (const std::string& dialogue : List(item, 3)) {
            // Each dialogue value is paired with the dialogue item of the same running position.
            // When the items run out, Mode_Name gets a null pointer and uses the general name for
            // the value.
            modes.push_back(
                Mode_Name(dialogue, dialogue_running < dialogues.size() ? &dialogues[dialogue_running] : nullptr));
            ++dialogue_running;
        }
        merge(prefix + " Mode", modes);
        loudness(item, 2, 'C', loudness_running, prefix);
        Fill_Link_Fields(prefix + " LinkedTo_Object_Pos", item, 1, Kind_audioObject, quiet);
        label_suffix(prefix, title);
    }

    std::vector<Adm_Item>& objects = state.Kinds[Kind_audioObject].Items;
    for (std::size_t n = 0; n < objects.size(); ++n) {
        Adm_Item& item = objects[n];
        const std::string prefix = Fill_Item_Field("Object", n, Attribute(item, 1));
        if (!partial_display) text(prefix, "ID", Attribute(item, 0));
        text(prefix, "Title", Attribute(item, 1));
        if (!Attribute(item, 3).empty()) text(prefix, "Start", Attribute(item, 3));
        // Written after attribute 3 to the same field, so attribute 2 prevails when an object has
        // both.
        if (!Attribute(item, 2).empty()) text(prefix, "Start", Attribute(item, 2));
        if (!Attribute(item, 4).empty()) text(prefix, "Duration", Attribute(item, 4));
        Fill_Link_Fields(prefix + " LinkedTo_PackFormat_Pos", item, 0, Kind_audioPackFormat, quiet);
        Fill_Link_Fields(prefix + " LinkedTo_Object_Pos", item, 1, Kind_audioObject, quiet);
        Fill_Link_Fields(prefix + " LinkedTo_ComplementaryObject_Pos", item, 4, Kind_audioObject, quiet);
        // Track UIDs have no group in a partial display, so a link to them would point to fields
        // that do not exist.
        if (!partial_display) Fill_Link_Fields(prefix + " LinkedTo_TrackUID_Pos", item, 5, Kind_audioTrackUID, quiet);
    }

    for (std::size_t n = 0; n < packs.size(); ++n) {
        Adm_Item& item = state.Kinds[Kind_audioPackFormat].Items[n];
        const std::string prefix = Fill_Item_Field("PackFormat", n, Attribute(item, 1));
        if (!partial_display) text(prefix, "ID", Attribute(item, 0));
        text(prefix, "Title", Attribute(item, 1));
        if (!Attribute(item, 2).empty()) text(prefix, "TypeDefinition", Attribute(item, 2));
        // Relies on the speaker labels gathered in step 5; a pack without any labelled channel
        // gets no ChannelLayout.
        const std::string layout = Build_Pack_Layout_Text(item);
        if (!layout.empty()) text(prefix, "ChannelLayout", layout);
        Fill_Link_Fields(prefix + " LinkedTo_ChannelFormat_Pos", item, 0, Kind_audioChannelFormat, quiet);
    }

    for (std::size_t n = 0; n < channels.size(); ++n) {
        const Adm_Item& item = channels[n];
        const std::string prefix = Fill_Item_Field("ChannelFormat", n, Attribute(item, 1));
        if (!partial_display) text(prefix, "ID", Attribute(item, 0));
        text(prefix, "Title", Attribute(item, 1));
        if (!Attribute(item, 2).empty()) text(prefix, "TypeDefinition", Attribute(item, 2));
        const std::string& label = Channel_Speaker_Labels[n];
        // Blocks with different labels make the channel "Dynamic", one common label makes it
        // "Static" with that label as its layout. A channel without a label gets neither field,
        // since nothing is known about its position.
        if (label == Blocks_Disagree) {
            Fill_Field_By_Name_String(audio, at, (prefix + " Type").c_str(), "Dynamic");
        } else if (!label.empty()) {
            Fill_Field_By_Name_String(audio, at, (prefix + " ChannelLayout").c_str(), label);
            Fill_Field_By_Name_String(audio, at, (prefix + " Type").c_str(), "Static");
        }
    }

    const std::vector<Adm_Item>& tracks = state.Kinds[Kind_audioTrack].Items;
    if (!partial_display) {
        std::vector<Adm_Item>& uids = state.Kinds[Kind_audioTrackUID].Items;
        // The track positions that name each track UID, in track order, found in one pass over the tracks.
        std::unordered_map<std::string, std::vector<std::size_t>> track_positions;
        if (!uids.empty())
            for (std::size_t l = 0; l < tracks.size(); ++l)
                for (const std::string& ref : List(tracks[l], 0)) {
                    std::vector<std::size_t>& positions = track_positions[ref];
                    // A track that names the same UID twice is entered once. Comparing with the
                    // last entry is enough, because the tracks are visited in rising order.
                    if (positions.empty() || positions.back() != l) positions.push_back(l);
                }
        for (std::size_t n = 0; n < uids.size(); ++n) {
            Adm_Item& item = uids[n];
            const std::string prefix = Fill_Item_Field("TrackUID", n, Attribute(item, 0));
            text(prefix, "ID", Attribute(item, 0));
            if (!Attribute(item, 2).empty()) text(prefix, "BitDepth", Attribute(item, 2));
            if (!Attribute(item, 1).empty()) text(prefix, "SamplingRate", Attribute(item, 1));
            const auto found = track_positions.find(Attribute(item, 0));
            if (found != track_positions.end()) {
                const std::string field = prefix + " TrackIndex/String";
                for (const std::size_t l : found->second) {
                    // Tracks are numbered from 1 here, so the track at position 0 is given as 1. A
                    // UID named by several tracks adds one value for each.
                    Fill_Field_By_Name_UInt64(audio, at, field.c_str(), l + 1);
                    Set_Field_Options(audio, at, field.c_str(), "Y NIN");
                }
            }
            // The lists used are the ones Get_TrackUID_Refs reads: 1 for the track format, 2 for
            // the channel format, 3 for the pack format.
            Fill_Link_Fields(prefix + " LinkedTo_ChannelFormat_Pos", item, 2, Kind_audioChannelFormat, quiet);
            Fill_Link_Fields(prefix + " LinkedTo_PackFormat_Pos", item, 3, Kind_audioPackFormat, quiet);
            Fill_Link_Fields(prefix + " LinkedTo_TrackFormat_Pos", item, 1, Kind_audioTrackFormat, quiet);
        }
        std::vector<Adm_Item>& track_formats = state.Kinds[Kind_audioTrackFormat].Items;
        for (std::size_t n = 0; n < track_formats.size(); ++n) {
            Adm_Item& item = track_formats[n];
            const std::string prefix = Fill_Item_Field("TrackFormat", n, Attribute(item, 1));
            text(prefix, "ID", Attribute(item, 0));
            text(prefix, "Title", Attribute(item, 1));
            if (!Attribute(item, 5).empty()) text(prefix, "FormatDefinition", Attribute(item, 5));
            if (!Attribute(item, 3).empty()) text(prefix, "TypeDefinition", Attribute(item, 3));
            Fill_Link_Fields(prefix + " LinkedTo_StreamFormat_Pos", item, 0, Kind_audioStreamFormat, quiet);
        }
        std::vector<Adm_Item>& stream_formats = state.Kinds[Kind_audioStreamFormat].Items;
        for (std::size_t n = 0; n < stream_formats.size(); ++n) {
            Adm_Item& item = stream_formats[n];
            const std::string prefix = Fill_Item_Field("StreamFormat", n, Attribute(item, 1));
            text(prefix, "ID", Attribute(item, 0));
            text(prefix, "Title", Attribute(item, 1));
            if (!Attribute(item, 5).empty()) text(prefix, "Format", Attribute(item, 5));
            if (!Attribute(item, 3).empty()) text(prefix, "TypeDefinition", Attribute(item, 3));
            Fill_Link_Fields(prefix + " LinkedTo_ChannelFormat_Pos", item, 0, Kind_audioChannelFormat, quiet);
            Fill_Link_Fields(prefix + " LinkedTo_PackFormat_Pos", item, 1, Kind_audioPackFormat, quiet);
            Fill_Link_Fields(prefix + " LinkedTo_TrackFormat_Pos", item, 2, Kind_audioTrackFormat, quiet);
        }
    }

    // Transport tracks: the first transport track format only.
    if (!tracks.empty()) {
        // Has to be in place before the rows are written, because Fill_Link_Fields looks for this
        // field when it decides whether a missing track UID deserves a warning.
        Fill_Field_By_Name(audio, at, "Transport0", u"Yes");
        const std::vector<Adm_Item>& transports = state.Kinds[Kind_transportTrackFormat].Items;
        // The number of rows is limited both by the first transport's list and by the tracks;
        // Fill_Transport_Order made that list when the document had none.
        const std::size_t shown = transports.empty() ? 0 : List(transports[0], 0).size();
        std::vector<Adm_Item>& track_items = state.Kinds[Kind_audioTrack].Items;
        // The rows go to the end of the stream's own fields: room for all of them at once, so that the table does
        // not grow, and its name index is not made again, many times over a long track list.
        if (Stream_Extra_Fields && Index_Of(audio) < Stream_Extra_Fields->size() &&
            at < (*Stream_Extra_Fields)[Index_Of(audio)].size()) {
            std::size_t rows = 0;
            // An estimate that only steers the reservation: one row for a track without
            // references, five for a track with some. Being off affects the cost, not the result.
            for (std::size_t l = 0; l < shown && l < track_items.size(); ++l)
                rows += List(track_items[l], 0).empty() ? 1 : 5;
            vosk::WideStringTable& table = (*Stream_Extra_Fields)[Index_Of(audio)][at];
            table.reserve(table.size() + rows);
        }
        // One name buffer for all the rows: a position without a track (a gap in the track numbers, which may
        // run to tens of thousands) costs its position field and nothing else.
        std::string name = "Transport0 TrackIndex";
        const std::size_t name_base = name.size();
        for (std::size_t l = 0; l < shown && l < track_items.size(); ++l) {
            Adm_Item& track = track_items[l];
            const std::vector<std::string>& refs = List(track, 0);
            // The name is cut back to its fixed part for each track and to the numbered part
            // before the link. For track 7 it goes through "Transport0 TrackIndex7", the same with
            // " Pos", and the same with " LinkedTo_TrackUID_Pos".
            name.resize(name_base);
            name += std::to_string(l);
            const std::size_t name_row = name.size();
            // The track's field holds its audioTrackUIDRef values (none: no field, only its position). Filled once
            // with its final value: a row filled and then replaced or removed costs a pass over all the rows.
            if (!refs.empty()) {
                const std::string joined = Join(refs, " + ");
                // The joined text is still empty when the only reference is an empty one; the row
                // then has no value of its own.
                if (!joined.empty()) Fill_Field_By_Name_String(audio, at, name.c_str(), joined);
            }
            name += " Pos";
            Fill_Field_By_Name_UInt64(audio, at, name.c_str(), l);
            Set_Field_Options(audio, at, name.c_str(), "N NIY");
            // A track without references links to nothing.
            if (!partial_display && !refs.empty()) {
                name.resize(name_row);
                name += " LinkedTo_TrackUID_Pos";
                Fill_Link_Fields(name, track, 0, Kind_audioTrackUID, quiet);
            }
        }
    }

    // 8. What was left out.
    if (partial_display) Fill_Field_By_Name(audio, at, "PartialDisplay", u"Yes");
    if (state.Partial_Parsing) Fill_Field_By_Name(audio, at, "PartialParsing", u"Yes");

    // 9. Checks across items.
    Check_Cross_Items(state, Container_Duration);
    state.Forget_Id_Index();

    // 10. Conformance fields.
    const bool warnings_are_errors = Global_Config::Instance().Get_Warnings_Are_Errors();
    for (std::size_t k = 0; k < Adm_Kind_Count; ++k) {
        // The counters start again for each kind, while keys and texts pile up over all kinds, so
        // the fields follow the order of the enumeration and, within a kind, that of the items.
        rendered.Counters = {};
        for (std::size_t n = 0; n < state.Kinds[k].Items.size(); ++n)
            Render_Item_Messages(state, static_cast<Adm_Kind>(k), n, Adm_Schema[k].Name, rendered, warnings_are_errors,
                                 has_advss, has_dolby_e);
    }
    static constexpr const char* groups[3] = {"Errors", "Warnings", "Infos"};
    for (std::size_t slot = 0; slot < 3; ++slot) {
        // A group without messages leaves no field at all, not even a count of zero. For ADM
        // versions above 3 none of the three groups is written.
        if (rendered.Keys[slot].empty() || state.Adm_Version > 3) continue;
        const std::string base = std::string("Conformance") + groups[slot];
        Fill_Field_By_Name_UInt64(audio, at, base.c_str(), rendered.Keys[slot].size());
        for (std::size_t i = 0; i < rendered.Keys[slot].size(); ++i) {
            const std::string& key = rendered.Keys[slot][i];
            // A key is a path of words separated by spaces, and each shorter path needs a field of
            // its own: "a b c" first makes sure of "a" and "a b". The search starts at index 1, so
            // a space at the very beginning does not produce an empty parent. A parent that
            // already holds a message is left as it is.
            for (std::size_t blank = key.find(' ', 1); blank != std::string::npos; blank = key.find(' ', blank + 1)) {
                const std::string parent = base + " " + key.substr(0, blank);
                if (Query_Field_By_Name(audio, at, parent.c_str()).empty())
                    Fill_Field_By_Name(audio, at, parent.c_str(), u"Yes");
            }
            const std::string field = base + " " + key;
            // The same path may have been created earlier as the parent of a longer key. Its
            // placeholder "Yes" is removed so that the field holds just the message.
            if (Query_Field_By_Name(audio, at, field.c_str()) == u"Yes") Clear_Field_By_Name(audio, at, field.c_str());
            Fill_Field_By_Name_String(audio, at, field.c_str(), rendered.Texts[slot][i]);
        }
    }

    // The model stays as it is: the containers query it once the parser is finished, and the next S-ADM frame or
    // format element empties it when it starts.
}

} // namespace orbicle
