// Import of a sub-parser's streams into the container's streams: the sub-parser's fields are copied through the
// fill (so that every fill rule runs here), then the values that both sides gave are reconciled: the
// container's value stays in the field and the stream's differing value goes to the "_Original" companion.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace orbicle {

namespace {

constexpr std::uint64_t Import_Bookkeeping_Rows = 9; // "Count" to "FirstPacketOrder": never copied

// An empty prefix matches every text. Exchange_Color_Space relies on this: when the target holds
// no colour space after the copy, the "one is a form of the other" test succeeds and nothing is
// exchanged.
bool Import_Starts_With(const vosk::WideString& text, const vosk::WideString& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const vosk::WideString& text, const char16_t* part) {
    return text.find(part) != vosk::WideString::npos;
}

// A parser without a per-file configuration counts as not referenced. Import_Stream joins two
// codec identifiers only when this answer is the same for both parsers.
bool Is_Referenced(const File__Analyze& parser) {
    return parser.Per_File_Config && parser.Per_File_Config->Get_File_IsReferenced();
}

// "ChannelPositions/String2" -> "ChannelPositions_Original/String2", "Channel(s)" -> "Channel(s)_Original".
std::string Original_Name(const std::string& name) {
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos) return name + "_Original";
    return name.substr(0, slash) + "_Original" + name.substr(slash);
}

// The fields whose container value is kept aside before the copy, per kind.
constexpr const char* Saved_All[] = {"Source", "Source_Kind", "Source_Info", "BitRate", "CodecID", "Title"};
// The last nine entries, from "HDR_Format" on, must stay at the end and in this order:
// Reconcile_Video finds them by counting back from the end of the list. A new name that is not
// part of that group belongs before them.
constexpr const char* Saved_Video[] = {"Width",
                                       "Height",
                                       "PixelAspectRatio",
                                       "DisplayAspectRatio",
                                       "FrameRate",
                                       "FrameRate_Num",
                                       "FrameRate_Den",
                                       "FrameRate_Mode",
                                       "ScanType",
                                       "ScanOrder",
                                       "ColorSpace",
                                       "HDR_Format",
                                       "HDR_Format/String",
                                       "HDR_Format_Commercial",
                                       "HDR_Format_Version",
                                       "HDR_Format_Profile",
                                       "HDR_Format_Level",
                                       "HDR_Format_Settings",
                                       "HDR_Format_Compression",
                                       "HDR_Format_Compatibility"};
// Reconcile_Audio walks the same four names. A name listed there but not here would always look as
// if the container had given no value.
constexpr const char* Saved_Audio[] = {"Channel(s)", "ChannelLayout", "ChannelPositions", "ChannelPositions/String2"};
constexpr const char* Saved_Text[] = {"FrameRate", "FrameRate_Num", "FrameRate_Den", "FrameRate_Mode"};
constexpr const char* Saved_Image[] = {"ColorSpace"};

// Holds both parsers by reference, the two stream positions and the container's values set aside
// before the copy. The order matters: Save has to run before Copy_Fields, the Exchange methods
// after it, because Current reads the target live and by then may answer with the stream's value.
class Stream_Merge {
public:
    Stream_Merge(File__Analyze& target, File__Analyze& source, StreamKind kind, std::uint64_t source_position,
                 std::uint64_t target_position)
        : Target(target), Source(source), Kind(kind), Source_Position(source_position),
          Target_Position(target_position) {}

    vosk::WideString Current(const char* name) { return Target.Query_Field_By_Name(Kind, Target_Position, name); }
    // Gives the stream's own value whatever the copy did, so it also works where the target kept
    // its value because overwriting was off.
    vosk::WideString From_Source(const char* name) { return Source.Query_Field_By_Name(Kind, Source_Position, name); }
    // The reference points into Saved or to the shared empty text. Fills of the target do not
    // touch either, so it stays usable across calls of Set.
    const vosk::WideString& Saved_Value(const char* name) const {
        const auto found = Saved.find(name);
        return found == Saved.end() ? Global_Config::Get_Empty_String() : found->second;
    }
    // An empty value is not kept: Saved_Value answers it as empty all the same.
    void Save(const char* name) {
        const vosk::WideString& value = Target.Query_Field_By_Name_Ref(Kind, Target_Position, name);
        if (!value.empty()) Saved[name] = value;
    }
    void Set(const char* name, const vosk::WideString& value) {
        Target.Fill_Field_By_Name(Kind, Target_Position, name, value, true);
    }
    void Set(const std::string& name, const vosk::WideString& value) { Set(name.c_str(), value); }

    // When the container gave a value that the stream's differs from: the stream's goes to the companion, the
    // container's back into the field.
    void Exchange(const char* field, const char* companion) {
        // Both texts are copied before the first Set, since the field is about to be replaced.
        // With a saved width of 1920 and a current one of 1440, "Width_Original" becomes 1440 and
        // "Width" returns to 1920. Where the copy left the container's value alone, the two are
        // equal and nothing is written.
        const vosk::WideString saved = Saved_Value(field);
        const vosk::WideString current = Current(field);
        if (saved.empty() || saved == current) return;
        Set(companion, current);
        Set(field, saved);
    }

    // Frame rate of Video and Text streams.
    void Exchange_Frame_Rate() {
        // A container that packs several frames in a block gives the rate of blocks, so it is
        // scaled before the comparison: 25 blocks per second with 2 frames each compare as 50,
        // written with three decimals. Without this, such a stream would be reported as differing
        // from its container.
        vosk::WideString saved_rate = Saved_Value("FrameRate");
        const vosk::WideString per_block = Current("FramesPerContainerBlock");
        if (!saved_rate.empty() && !per_block.empty())
            saved_rate = Make_WideString_From_Float64(saved_rate.Parse_Float64() * per_block.Parse_Float64(), 3);
        const vosk::WideString& saved_num = Saved_Value("FrameRate_Num");
        const vosk::WideString& saved_den = Saved_Value("FrameRate_Den");
        // One differing part is enough to exchange all three, so that the rate and its fraction
        // move as a group. A part the container did not give never starts an exchange.
        const bool exchange = (!saved_rate.empty() && saved_rate != Current("FrameRate")) ||
                              (!saved_num.empty() && saved_num != Current("FrameRate_Num")) ||
                              (!saved_den.empty() && saved_den != Current("FrameRate_Den"));
        if (!exchange) return;
        // Read from the source and not from the target, whose fields may still hold the
        // container's values after a copy that does not overwrite.
        Set("FrameRate_Original", From_Source("FrameRate"));
        Set("FrameRate_Original_Num", From_Source("FrameRate_Num"));
        Set("FrameRate_Original_Den", From_Source("FrameRate_Den"));
        Set("FrameRate", saved_rate);
        Set("FrameRate_Num", vosk::WideString(saved_num));
        Set("FrameRate_Den", vosk::WideString(saved_den));
    }

    // A colour space is kept unless one text is a form of the other ("YUV" under "YUVA"). The container's
    // text, kept by a copy that does not overwrite, gives way to the stream's fuller form of it: a container
    // that derives "YUV" or "RGB" from its matrix coefficients cannot tell the stream's alpha plane.
    void Exchange_Color_Space() {
        const vosk::WideString saved = Saved_Value("ColorSpace");
        const vosk::WideString current = Current("ColorSpace");
        const vosk::WideString stream = From_Source("ColorSpace");
        // Only a strictly longer text counts as fuller: "YUV" kept over a stream's "YUVA" becomes
        // "YUVA", while equal texts fall through and are left as they are.
        if (!saved.empty() && current == saved && stream.size() > saved.size() && Import_Starts_With(stream, saved)) {
            Set("ColorSpace", stream);
            return;
        }
        // Unrelated texts are the ones that get past this test: a saved "RGB" over a current "YUV"
        // ends as "ColorSpace" RGB and "ColorSpace_Original" YUV.
        if (saved.empty() || saved == current || Import_Starts_With(saved, current) ||
            Import_Starts_With(current, saved))
            return;
        Set("ColorSpace_Original", current);
        Set("ColorSpace", saved);
    }

    // Neither parser is owned; both have to outlive the merge, which Import_Stream keeps as a
    // local.
    File__Analyze& Target;
    File__Analyze& Source;
    const StreamKind Kind;
    const std::uint64_t Source_Position;
    const std::uint64_t Target_Position;
    std::map<std::string, vosk::WideString, std::less<>> Saved; // looked up by the names' texts, without a copy
};

// Walks the source's fields by index. Defined rows have the same index on both sides and are
// copied by it; the extra fields after them are matched by name. Without overwrite, a field
// already filled in the target is kept. Colour fields with a "_Source" companion follow their own
// rule and do not look at overwrite.
void Copy_Fields(Stream_Merge& merge, bool overwrite) {
    File__Analyze& target = merge.Target;
    const StreamKind kind = merge.Kind;
    const std::uint64_t position = merge.Target_Position;
    const Field_Rows& rows = Field_Rows::Of(kind);
    const std::uint64_t defined = rows.Size();
    // With a position given, the count is that of the stream's fields. It is taken once before the
    // loop, so fields added by fills to shared tables do not lengthen the walk.
    const std::uint64_t count = merge.Source.Count_Streams(kind, merge.Source_Position);
    const vosk::WideString separator = Global_Config::Instance().Get_TagSeparator();
    // The source's values are read in place (the fills copy what they store) unless both parsers fill the same
    // tables, which a fill of the target may grow.
    const bool shared_tables = merge.Source.Stream_Values == target.Stream_Values ||
                               merge.Source.Stream_Extra_Fields == target.Stream_Extra_Fields;
    // The values of the source's defined rows, read straight from its list when the target's fills cannot touch it.
    const Stream_Value_List* source_values = nullptr;
    // A position beyond the list leaves the pointer null, and the loop then asks
    // Get_Field_By_Index for each value.
    if (!shared_tables && merge.Source.Stream_Values &&
        merge.Source_Position < (*merge.Source.Stream_Values)[Index_Of(kind)].size())
        source_values = &(*merge.Source.Stream_Values)[Index_Of(kind)][merge.Source_Position];
    const bool video = kind == StreamKind::Video;
    vosk::WideString held;
    for (std::uint64_t i = Import_Bookkeeping_Rows; i < count; ++i) {
        const vosk::WideString& source_value =
            source_values && i < defined ? source_values->Get_Item(i)
                                         : merge.Source.Get_Field_By_Index(kind, merge.Source_Position, i);
        // The copy must be made before any fill in this round: a table that grows may move the
        // text the reference points to.
        if (shared_tables) held = source_value;
        const vosk::WideString& value = shared_tables ? held : source_value;
        // The offset is the distance from a colour field to the row of its "_Source" text; 0 means
        // that the row has no companion.
        const std::uint64_t offset = video && i < defined ? rows.Source_Offset(i) : 0;
        if (offset != 0) {
            // A colour field and its "_Source" text travel together; the value is used after fills of the target.
            const vosk::WideString colour = value;
            const vosk::WideString source_companion =
                merge.Source.Get_Field_By_Index(kind, merge.Source_Position, i + offset);
            // A colour value whose origin the source does not name is not copied at all.
            if (source_companion.empty()) continue;
            const vosk::WideString companion = target.Query_Field_By_Index(kind, position, i + offset);
            // The target has no origin recorded yet, so the source's pair is filled in as it
            // stands.
            if (companion.empty()) {
                target.Fill_Field(kind, position, i + offset, source_companion);
                target.Fill_Field(kind, position, i, colour);
            } else if (colour == target.Query_Field_By_Index(kind, position, i)) {
                // Same colour value from another origin: only the origins are joined with the tag
                // separator, for instance "Container" followed by "Stream". Equal origins are not
                // repeated.
                if (companion != source_companion)
                    target.Fill_Field(kind, position, i + offset, companion + separator + source_companion, true);
            } else {
                // The values disagree: the target's pair stays, and the source's goes to
                // "_Original" and "_Original_Source".
                const std::string& name = rows.Name(i);
                target.Fill_Field_By_Name(kind, position, (name + "_Original").c_str(), colour);
                target.Fill_Field_By_Name(kind, position, (name + "_Original_Source").c_str(), source_companion);
            }
            continue;
        }
        // Companions lie one or two rows after their field, so both distances are looked up
        // backwards. If row 40 has offset 2, row 42 is passed over here because row 40 has already
        // dealt with it. Copying it again would replace a joined origin text with the source's
        // alone.
        if (video && i < defined &&
            ((i >= 1 && rows.Source_Offset(i - 1) == 1) || (i >= 2 && rows.Source_Offset(i - 2) == 2)))
            continue; // a "_Source" companion, handled with its field
        // An empty source value never erases what the target holds, even with overwrite.
        if (value.empty()) continue;
        if (i < defined) {
            if (!overwrite && !target.Query_Field_By_Index_Ref(kind, position, i).empty()) continue;
            target.Fill_Field(kind, position, i, value, true);
            continue;
        }
        // An extra field's index depends on the order in which its parser added it, so only its
        // name can identify it in the target. One without a name cannot be placed and is dropped.
        const std::string name =
            merge.Source.Get_Field_By_Index(kind, merge.Source_Position, i, InfoColumn::Name).Encode_Utf8();
        if (name.empty()) continue;
        if (!overwrite && !target.Query_Field_By_Name_Ref(kind, position, name.c_str()).empty()) continue;
        target.Fill_Field_By_Name(kind, position, name.c_str(), value, true);
        // The flags travel with the extra field, after its value has been filled in. Defined rows
        // do not need this step.
        const vosk::WideString options =
            merge.Source.Get_Field_By_Index(kind, merge.Source_Position, i, InfoColumn::Flags);
        if (!options.empty()) target.Set_Field_Options(kind, position, name.c_str(), options.Encode_Utf8().c_str());
    }
}

// Runs after the copy, when the target may show the stream's values. ScanType has to be settled
// before ScanOrder, which looks at "ScanType_Original" to decide.
void Reconcile_Video(Stream_Merge& merge) {
    // A DV stream under a container that declares 1920 (HDV-style) keeps its own 1280 or 1440.
    const vosk::WideString saved_width = merge.Saved_Value("Width");
    const vosk::WideString width = merge.Current("Width");
    if (!(merge.Current("Format") == u"DV" && saved_width == u"1920" && (width == u"1280" || width == u"1440")))
        merge.Exchange("Width", "Width_Original");
    merge.Exchange("Height", "Height_Original");
    merge.Exchange("PixelAspectRatio", "PixelAspectRatio_Original");
    merge.Exchange("DisplayAspectRatio", "DisplayAspectRatio_Original");
    merge.Exchange_Frame_Rate();
    merge.Exchange("FrameRate_Mode", "FrameRate_Mode_Original");
    // MBAFF is a way of coding interlaced pictures, so the two do not contradict each other: the
    // more precise text stays and no companion is written.
    if (!(merge.Saved_Value("ScanType") == u"Interlaced" && merge.Current("ScanType") == u"MBAFF"))
        merge.Exchange("ScanType", "ScanType_Original");
    const vosk::WideString scan_type_original = merge.Current("ScanType_Original");
    // A stream that called itself progressive has no field order worth keeping aside, so the order
    // is left as it is.
    if (scan_type_original != u"Progressive") {
        const vosk::WideString saved_order = merge.Saved_Value("ScanOrder");
        const vosk::WideString order = merge.Current("ScanOrder");
        // A moved scan type takes the order with it, even when the orders do not differ. With a
        // container type of "Progressive", a stream type of "Interlaced" and a stream order of
        // "TFF", "ScanOrder_Original" becomes TFF and "ScanOrder" the container's order, or is
        // cleared if it gave none.
        if ((!saved_order.empty() && saved_order != order) || !scan_type_original.empty()) {
            merge.Set("ScanOrder_Original", order);
            if (!saved_order.empty()) {
                merge.Set("ScanOrder", saved_order);
            } else {
                // Left in place, the stream's order would describe the container's scan type. The
                // "/String" form is cleared too, so that no text of it remains.
                merge.Target.Clear_Field_By_Name(merge.Kind, merge.Target_Position, "ScanOrder");
                merge.Target.Clear_Field_By_Name(merge.Kind, merge.Target_Position, "ScanOrder/String");
            }
        }
    }
    merge.Exchange_Color_Space();
    // The container's Dolby Vision configuration against what the stream's RPUs showed; merged HDR texts.
    vosk::WideString container_hdr[9], stream_hdr[9];
    for (std::size_t i = 0; i < 9; ++i) {
        // With 20 names in the list, i = 0 gives index 11, "HDR_Format", and i = 8 gives index 19,
        // "HDR_Format_Compatibility".
        const char* name = Saved_Video[std::size(Saved_Video) - 9 + i];
        container_hdr[i] = merge.Saved_Value(name);
        stream_hdr[i] = merge.From_Source(name);
    }
    // Both sets are passed untouched by the merge: the container's as saved before the copy, the
    // stream's straight from the source.
    merge.Target.Crosscheck_DolbyVision_Configuration(merge.Target_Position, container_hdr, stream_hdr,
                                                      merge.From_Source("colour_range"),
                                                      merge.From_Source("matrix_coefficients"));
}

// Works in two passes: the first only decides whether any of the four fields contradicts the
// container, the second then moves them together, so that the channel count and layouts keep
// describing the same side.
void Reconcile_Audio(Stream_Merge& merge) {
    static const char* const fields[] = {"Channel(s)", "ChannelLayout", "ChannelPositions", "ChannelPositions/String2"};
    // DTS:X and similar: the stream describes height channels that the container cannot express.
    if (merge.From_Source("Format") == u"DTS" && Contains(merge.From_Source("ChannelLayout"), u" Tfl Tfr Tbl Tbr")) {
        // The stream's description wins outright here, even when the copy did not overwrite, and
        // the container's gets no companion.
        for (const char* field : fields)
            merge.Set(field, merge.From_Source(field));
        return;
    }
    // SMPTE ST 337 carries coded audio inside a PCM channel pair, so the container's channel
    // values describe the carrier. They are then not held against the stream's.
    const bool smpte_337 = Contains(merge.Current("MuxingMode"), u"SMPTE ST 337");
    bool agree = true;
    for (const char* field : fields) {
        const vosk::WideString& saved = merge.Saved_Value(field);
        const vosk::WideString current = merge.Current(field);
        if (saved.empty() || saved == current || smpte_337) continue;
        // The stream may list alternatives: a container value of "6" under "8 / 6" is one of the
        // items and counts as agreement.
        vosk::WideStringList items;
        items.Set_Separator(0, u" / ");
        items.Split_Text(current);
        if (items.Find_Item(saved) != vosk::WideStringList::No_Index) continue;
        agree = false;
    }
    if (agree) return;
    for (const char* field : fields) {
        const vosk::WideString saved = merge.Saved_Value(field);
        const vosk::WideString current = merge.Current(field);
        // Fields that match are skipped. One the container left empty still has its stream value
        // moved to the companion, since the group moves as a whole.
        if (current == saved) continue;
        const std::string companion = Original_Name(field);
        merge.Set(companion, current);
        vosk::WideString wide_field;
        wide_field.Decode_Utf8(field);
        // The companion takes over the flags of the field it stands beside, so both are treated
        // alike in that respect. The lookup wants the name as wide text, hence the conversion.
        const vosk::WideString options =
            Global_Config::Instance().Get_Field_Info_By_Name(merge.Kind, wide_field, InfoColumn::Flags);
        merge.Target.Set_Field_Options(merge.Kind, merge.Target_Position, companion.c_str(),
                                       options.Encode_Utf8().c_str());
        merge.Set(field, saved);
    }
}

void Reconcile_Image(Stream_Merge& merge) {
    merge.Exchange_Color_Space();
    const vosk::WideString saved = merge.Saved_Value("ColorSpace");
    const vosk::WideString icc = merge.Current("ColorSpace_ICC");
    // An ICC colour space that is only a longer or shorter form of the container's is dropped as a
    // near duplicate: "RGB" against "RGBA" clears it. An equal text stays, and so does an
    // unrelated one such as "CMYK" against "RGB", which tells something different.
    if (!saved.empty() && saved != icc && (Import_Starts_With(saved, icc) || Import_Starts_With(icc, saved)))
        merge.Target.Clear_Field_By_Name(merge.Kind, merge.Target_Position, "ColorSpace_ICC");
}

} // namespace

// Saves the container's values, copies the stream's fields over, then settles each field that both
// sides gave. The steps cannot be swapped: a value not saved before the copy may be overwritten
// and lost to the reconciliation. Returns false when the source stream does not exist or the
// target stream cannot be made.
bool File__Analyze::Import_Stream(File__Analyze& source, StreamKind kind, std::uint64_t source_position,
                                  std::uint64_t target_position, bool overwrite) {
    const std::size_t k = Index_Of(kind);
    // The kind is checked first because Copy_Fields later uses it to index the stream tables.
    if (k >= StreamKind_Count || !source.Stream_Values || source_position >= source.Count_Streams(kind)) return false;
    if (!Stream_Values) return false;
    // Missing streams up to the target position are created: position 2 in a target without any
    // makes three. A failed creation has to leave the loop, as the count would not grow.
    while (Count_Streams(kind) <= target_position)
        if (Create_Stream(kind) == No_Value) return false;

    Stream_Merge merge(*this, source, kind, source_position, target_position);
    for (const char* name : Saved_All)
        merge.Save(name);
    if (kind == StreamKind::Video)
        for (const char* name : Saved_Video)
            merge.Save(name);
    if (kind == StreamKind::Audio)
        for (const char* name : Saved_Audio)
            merge.Save(name);
    if (kind == StreamKind::Text)
        for (const char* name : Saved_Text)
            merge.Save(name);
    if (kind == StreamKind::Image)
        for (const char* name : Saved_Image)
            merge.Save(name);

    // The delay: a stream whose delay comes from the container itself takes precedence.
    bool delay_saved = false;
    // The old delay is put in the companions and its fields cleared before the copy. Clearing
    // matters when overwrite is off: a filled field would otherwise keep the stream's delay out.
    if (merge.From_Source("Delay_Source") == u"Container") {
        const auto move_aside = [&](const char* field, const char* companion) {
            merge.Set(companion, merge.Current(field));
            Clear_Field_By_Name(kind, target_position, field);
        };
        move_aside("Delay", "Delay_Original");
        move_aside("Delay_DropFrame", "Delay_Original_DropFrame");
        move_aside("Delay_Source", "Delay_Original_Source");
        // The settings are moved only when the source names a format; otherwise the target's
        // settings stay in their field.
        if (!merge.From_Source("Format").empty()) move_aside("Delay_Settings", "Delay_Original_Settings");
    } else {
        for (const char* name : {"Delay", "Delay_Settings", "Delay_DropFrame", "Delay_Source"})
            merge.Save(name);
        delay_saved = true;
    }

    // Every Save has been done by now; from here on Current may answer with the stream's values.
    Copy_Fields(merge, overwrite);

    switch (kind) {
    case StreamKind::Video:
        Reconcile_Video(merge);
        break;
    case StreamKind::Audio:
        Reconcile_Audio(merge);
        break;
    case StreamKind::Text:
        merge.Exchange_Frame_Rate();
        merge.Exchange("FrameRate_Mode", "FrameRate_Mode_Original");
        break;
    case StreamKind::Image:
        Reconcile_Image(merge);
        break;
    // Other kinds have no rules of their own and get only the common steps below.
    default:
        break;
    }

    if (delay_saved) {
        const vosk::WideString saved_source = merge.Saved_Value("Delay_Source");
        // The origin of the delay decides for all four fields. If both sides name the same origin,
        // or the container named none, the result of the copy stands.
        if (!saved_source.empty() && saved_source != merge.Current("Delay_Source")) {
            for (const auto& [field, companion] :
                 {std::pair{"Delay", "Delay_Original"}, std::pair{"Delay_Settings", "Delay_Original_Settings"},
                  std::pair{"Delay_DropFrame", "Delay_Original_DropFrame"},
                  std::pair{"Delay_Source", "Delay_Original_Source"}}) {
                // The companion is written first, while the field still holds the value left by
                // the copy.
                merge.Set(companion, merge.Current(field));
                merge.Set(field, merge.Saved_Value(field));
            }
        }
    }
    // The kind and info texts belong to the source text and follow it, even if they are equal on
    // both sides; compared one by one they could end up beside the wrong source.
    const vosk::WideString saved_source = merge.Saved_Value("Source");
    if (!saved_source.empty() && saved_source != merge.Current("Source")) {
        merge.Set("Source_Original", merge.Current("Source"));
        merge.Set("Source", saved_source);
        merge.Set("Source_Original_Kind", merge.Current("Source_Kind"));
        merge.Set("Source_Kind", merge.Saved_Value("Source_Kind"));
        merge.Set("Source_Original_Info", merge.Current("Source_Info"));
        merge.Set("Source_Info", merge.Saved_Value("Source_Info"));
    }
    // "Unknown / 1536000" under a container value of 448000 becomes "448000 / 1536000".
    const vosk::WideString saved_rate = merge.Saved_Value("BitRate");
    vosk::WideString rate = merge.Current("BitRate");
    // A saved text shorter than three characters cannot contain the separator " / ". A container
    // value that is itself a list is not put in place of "Unknown", since its items would mix with
    // those of the stream's list.
    if (!saved_rate.empty() && (saved_rate.size() < 3 || !Contains(saved_rate, u" / ")) && Contains(rate, u"Unknown")) {
        rate.Replace_Text(u"Unknown", saved_rate, 0, vosk::WideString::Option_All);
        merge.Set("BitRate", rate);
    }
    const vosk::WideString saved_codec = merge.Saved_Value("CodecID");
    // The stream's identifier is read from the source because the field may hold either side's
    // after the copy. A container's "161" over a stream's "2" gives "161-2".
    const vosk::WideString source_codec = merge.From_Source("CodecID");
    if (!saved_codec.empty() && !source_codec.empty() && saved_codec != source_codec &&
        Is_Referenced(*this) == Is_Referenced(source))
        merge.Set("CodecID", saved_codec + u'-' + source_codec);
    if (kind != StreamKind::General) {
        const vosk::WideString saved_title = merge.Saved_Value("Title");
        const vosk::WideString source_title = merge.From_Source("Title");
        // A stream title that already begins with the container's is not prefixed again: "Main"
        // and "Commentary" give "Main - Commentary", but "Main" and "Main - Commentary" are not
        // joined.
        if (!saved_title.empty() && !source_title.empty() && saved_title != source_title &&
            !Import_Starts_With(source_title, saved_title + u" - "))
            merge.Set("Title", saved_title + u" - " + source_title);
    }
    // The copy passes over the "Count" row, and the fills above may have added fields, so the
    // number is written anew as the last step.
    Fill_Field(kind, target_position, Field_Rows::Of(kind)[Known_Field::Count],
               vosk::Make_WideString_Int64u(Count_Streams(kind, target_position)), true);
    return true;
}

// Gives each source stream a new stream in the target and does not match it to those already
// there. General fields are not part of the walk. If a stream cannot be created the walk ends
// early, and the result counts those merged so far, which stay in the target.
std::uint64_t File__Analyze::Import_All_Streams(File__Analyze& source, bool overwrite) {
    std::uint64_t merged = 0;
    for (StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Other,
                            StreamKind::Image, StreamKind::Menu}) {
        const std::uint64_t count = source.Count_Streams(kind);
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t position = Create_Stream(kind);
            if (position == No_Value) return merged;
            // An import that fails is not counted, but the stream created for it remains.
            if (Import_Stream(source, kind, i, position, overwrite)) ++merged;
        }
    }
    return merged;
}

} // namespace orbicle
