// PBCore documents (the Public Broadcasting Metadata Dictionary): the instantiation document of schema 2.0 and 2.1,
// and the description document of schema 1.2.1, whose identifier, title and description parts are left empty.
#include "output/export/Export_PBCore.h"

#include "output/Output_Node.h"
#include "output/Output_Writers.h"
#include "output/export/Export_Namespaces.h"

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace orbicle {

namespace {

using vosk::WideString;

// Namespace and schema locations, as the PBCore project publishes them.
constexpr char PBCore_Namespace[] = "http://www.pbcore.org/PBCore/PBCoreNamespace.html";
// Compose_PBCore2_Report picks this or the 2.1 location by its flag. Both versions share one
// namespace and the same elements; the schema location is all that differs between the two
// outputs.
constexpr char PBCore2_0_Schema_Location[] = "http://www.pbcore.org/xsd/pbcore-2.0.xsd";
constexpr char PBCore2_1_Schema_Location[] = "http://www.pbcore.org/xsd/pbcore-2.1.xsd";
constexpr char PBCore1_Schema_Location[] = "http://www.pbcore.org/PBCore/PBCoreXSD_Ver_1-2-1.xsd";
// Value of the "version" attribute that the 1.2.1 document puts on the identifier source, media
// type, generations and bit depth elements.
constexpr char PBCore1_Version_Attribute[] = "PBCoreXSD_Ver_1.2_D1";
// PBCore_Render inserts this text directly before the root tag. Its "\n" is part of the constant
// and is converted to the configured line separator together with the rest of the document.
constexpr char16_t PBCore1_Warning[] =
    u"<!-- Warning: Orbicle outputs only pbcoreInstantiation, other mandatory PBCore data is junk -->\n";

// General fields that the instantiation writes in elements of its own, or that describe the file system rather
// than the content: they are no annotation.
constexpr std::u16string_view PBCore2_General_Unannotated[] = {
    u"AudioCount",
    u"Audio_Codec_List",
    u"Audio_Format_List",
    u"Audio_Format_WithHint_List",
    u"Audio_Language_List",
    u"Codec",
    u"Codec/Extensions",
    u"Codec/Url",
    u"CodecID",
    u"CodecID/Url",
    u"CodecID_Compatible",
    u"CodecID_Version",
    u"CompleteName",
    u"com.apple.quicktime.player.movie.audio.mute",
    u"Copyright",
    u"Count",
    u"DataSize",
    u"Duration",
    u"Encoded_Date",
    u"Encoded_Library_Name",
    u"Encoded_Library_Version",
    u"FileExtension",
    u"FileName",
    u"FileNameExtension",
    u"FileSize",
    u"File_Modified_Date",
    u"File_Modified_Date_Local",
    u"FolderName",
    u"FooterSize",
    u"Format",
    u"Format/Extensions",
    u"Format/Url",
    u"Format_Commercial",
    u"Format_Profile",
    u"Format_Version",
    u"FrameRate",
    u"HeaderSize",
    u"ImageCount",
    u"instantiationGenerations",
    u"instantiationLocation",
    u"InternetMediaType",
    u"IsStreamable",
    u"MenuCount",
    u"OtherCount",
    u"Other_Format_List",
    u"Other_Format_WithHint_List",
    u"Other_Language_List",
    u"OverallBitRate",
    u"OverallBitRate_Mode",
    u"Recorded_Date",
    u"StreamCount",
    u"StreamKind",
    u"StreamKindID",
    u"StreamSize",
    u"StreamSize_Proportion",
    u"Tagged_Date",
    u"TextCount",
    u"Text_Codec_List",
    u"Text_Format_List",
    u"Text_Format_WithHint_List",
    u"Text_Language_List",
    u"UMID",
    u"UniqueID",
    u"VideoCount",
    u"Video_Codec_List",
    u"Video_Language_List",
};

// Stream fields that the essence track writes in elements or attributes of its own.
constexpr std::u16string_view PBCore2_Track_Unannotated[] = {
    u"BitDepth",
    u"BitRate",
    u"BitRate_Mode",
    u"Bits-(Pixel*Frame)",
    u"Channel(s)",
    u"ChannelLayout",
    u"ChannelPositions",
    u"Codec",
    u"Codec/CC",
    u"Codec/Family",
    u"Codec/Info",
    u"Codec/Url",
    u"CodecID",
    u"CodecID/Info",
    u"CodecID/Url",
    u"Codec_Profile",
    u"Codec_Settings",
    u"Codec_Settings_CABAC",
    u"Codec_Settings_Endianness",
    u"Codec_Settings_Floor",
    u"Codec_Settings_RefFrames",
    u"Codec_Settings_Sign",
    u"Colorimetry",
    u"Compression_Mode",
    u"Count",
    u"Default",
    u"Delay",
    u"Delay_DropFrame",
    u"Delay_Settings",
    u"Delay_Source",
    u"Density_Unit",
    u"Density_X",
    u"Density_Y",
    u"DisplayAspectRatio",
    u"Duration",
    u"Encoded_Date",
    u"Encoded_Library",
    u"Forced",
    u"Format",
    u"Format_Compression",
    u"Format_Settings",
    u"Format_Settings_Packing",
    u"Format/Info",
    u"Format/Url",
    u"Format_Commercial",
    u"Format_Profile",
    u"Format_Settings_Endianness",
    u"Format_Settings_Sign",
    u"Format_Version",
    u"FrameRate",
    u"FrameRate_Den",
    u"FrameRate_Mode",
    u"FrameRate_Num",
    u"Height",
    u"ID",
    u"InternetMediaType",
    u"Language",
    u"MenuID",
    u"PixelAspectRatio",
    u"Resolution",
    u"Sampled_Height",
    u"Sampled_Width",
    u"SamplingCount",
    u"SamplingRate",
    u"ScanType",
    u"ScanOrder",
    u"Standard",
    u"StreamCount",
    u"StreamKind",
    u"StreamKindID",
    u"StreamKindPos",
    u"StreamOrder",
    u"StreamSize_Proportion",
    u"Tagged_Date",
    u"UniqueID",
    u"Video_Delay",
    u"Video_DisplayAspectRatio",
    u"Video_FrameRate",
    u"Video_FrameRate_Mode",
    u"Video_Height",
    u"Video_Standard",
    u"Video_Width",
    u"Width",
};

// Compares the whole name, case included, with each entry, so the order of a table has no meaning.
// N is deduced from the array, so a table can grow without a count to maintain.
template <std::size_t N> bool PBCore_Listed(const std::u16string_view (&names)[N], const WideString& name) {
    for (const std::u16string_view listed : names)
        if (name == listed) return true;
    return false;
}

// A match at any position counts. Callers use it to drop whole families of field names, such as
// all those with "String" in them.
bool PBCore_Contains(const WideString& text, std::u16string_view part) {
    return text.find(part) != WideString::npos;
}

WideString PBCore_Field(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, const char16_t* name) {
    return analysis.Get_Field_By_Name(kind, stream, name);
}

WideString PBCore_General(Orbicle_Internal& analysis, const char16_t* name) {
    return analysis.Get_Field_By_Name(StreamKind::General, 0, name);
}

// Gives the row of a field in the definitions of its stream kind, for the node calls that take a
// row number where others take a name.
std::uint64_t PBCore_Row(StreamKind kind, const char16_t* name) {
    return Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name, Index_Of(InfoColumn::Name));
}

// The first non-empty of two fields read by name.
WideString PBCore_First_Of(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, const char16_t* first,
                           const char16_t* second) {
    // The second field is read only when the first is empty; the result is empty when both are.
    WideString value = PBCore_Field(analysis, kind, stream, first);
    return value.empty() ? PBCore_Field(analysis, kind, stream, second) : value;
}

// The library writes "YYYY-MM-DD hh:mm:ss UTC"; ISO 8601 wants "YYYY-MM-DDThh:mm:ssZ". A trailing " UTC" becomes
// "Z" and the first blank "T".
WideString PBCore_Date_Time(WideString text) {
    constexpr std::u16string_view Utc_Suffix = u" UTC";
    // The length is tested first because the unsigned subtraction would wrap around for a text
    // shorter than the suffix.
    if (text.size() >= Utc_Suffix.size() &&
        text.compare(text.size() - Utc_Suffix.size(), Utc_Suffix.size(), Utc_Suffix.data(), Utc_Suffix.size()) == 0)
        text.replace(text.size() - Utc_Suffix.size(), Utc_Suffix.size(), u"Z");
    // Runs after the suffix is replaced, so that the blank before "UTC" is no longer there to be
    // found: "2009-05-12 UTC" becomes "2009-05-12Z" and gets no "T", while "2009-05-12 10:11:12
    // UTC" becomes "2009-05-12T10:11:12Z".
    const std::size_t blank = text.find(u' ');
    if (blank != WideString::npos) text[blank] = u'T';
    return text;
}

// Meant for a text that PBCore_Date_Time has already converted, where a trailing " UTC" has turned
// into the "Z" looked for here.
bool PBCore_Has_Zone(const WideString& text) {
    return text.find(u'Z') != WideString::npos;
}

// A recorded date without a zone is taken as UTC when it carries a time (13 characters or more).
WideString PBCore2_Recorded_Date(const WideString& value) {
    WideString text = PBCore_Date_Time(value);
    // "2009-05-12T10" is the shortest date with an hour: 10 characters of date, the "T" and 2
    // digits make 13. A bare "2009-05-12" or "2009" is shorter and gets no zone.
    if (text.size() >= 13 && !PBCore_Has_Zone(text)) text += u'Z';
    return text;
}

// A date of PBCore 1 gets "Z" when it carries a time; a year or a day alone stays as it is.
WideString PBCore1_Date(const WideString& value) {
    WideString text = PBCore_Date_Time(value);
    // The colon is the sign of a time here, not the length as in PBCore 2: "2009-05-12 10:11:12"
    // becomes "2009-05-12T10:11:12Z", but "2009-05-12 10" gets its "T" and no "Z".
    if (text.find(u':') != WideString::npos && !PBCore_Has_Zone(text)) text += u'Z';
    return text;
}

// The number both documents state as their track count. Menu streams are not part of the sum, even
// though a time code menu gets an essence track of its own.
std::uint64_t PBCore_Track_Count(Orbicle_Internal& analysis) {
    return analysis.Get_Stream_Count(StreamKind::Video) + analysis.Get_Stream_Count(StreamKind::Audio) +
           analysis.Get_Stream_Count(StreamKind::Text) + analysis.Get_Stream_Count(StreamKind::Image);
}

// "video/x-dv" and the like, when the file states no media type.
WideString PBCore_Digital_Type(Orbicle_Internal& analysis) {
    // A media type stated by the file wins. Otherwise the prefix follows the first kind present in
    // the order video, image, audio, and the lower-case format name is added: format "DV" with a
    // video stream gives "video/x-dv". The media type functions further down test audio before
    // image, so the two orders are not interchangeable.
    WideString type = PBCore_General(analysis, u"InternetMediaType");
    if (!type.empty()) return type;
    if (analysis.Get_Stream_Count(StreamKind::Video))
        type = u"video/x-";
    else if (analysis.Get_Stream_Count(StreamKind::Image))
        type = u"image/x-";
    else if (analysis.Get_Stream_Count(StreamKind::Audio))
        type = u"audio/x-";
    else
        type = u"application/x-";
    WideString format = PBCore_General(analysis, u"Format");
    format.Convert_To_Lower();
    return type + format;
}

// The track type, empty for a stream that gets no track.
WideString PBCore_Track_Type(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream, bool with_images) {
    // Decides for both schema versions which streams become tracks, since the callers skip a
    // stream with an empty type. PBCore 2 passes true for with_images and PBCore 1 false, so
    // images get a track only in PBCore 2. A menu qualifies only when its format is "TimeCode".
    switch (kind) {
    case StreamKind::Video:
        return WideString(u"Video");
    case StreamKind::Audio:
        return WideString(u"Audio");
    // The caption formats EIA-608 and EIA-708 are reported as "CC", any other text format as
    // "Text".
    case StreamKind::Text: {
        const WideString format = PBCore_Field(analysis, kind, stream, u"Format");
        return WideString(format == u"EIA-608" || format == u"EIA-708" ? u"CC" : u"Text");
    }
    case StreamKind::Image:
        return with_images ? WideString(u"Image") : WideString();
    case StreamKind::Menu:
        return PBCore_Field(analysis, kind, stream, u"Format") == u"TimeCode" ? WideString(u"TimeCode") : WideString();
    default:
        return {};
    }
}

WideString PBCore_Language(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream) {
    const WideString language = PBCore_Field(analysis, kind, stream, u"Language");
    // An unset language is returned as it is, without asking the configuration for a three-letter
    // code.
    if (language.empty()) return language;
    return Global_Config::Instance().Get_Iso639_2_From_Iso639_1(language);
}

// Text from parts " name:" + field, each only when its field is set, without the leading blank.
WideString PBCore_Joined_Parts(Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream,
                               std::initializer_list<std::pair<const char16_t*, const char16_t*>> parts) {
    // Each label must begin with a blank: it separates the parts, and the first one is cut off at
    // the end. With Default "Yes" and Forced "No" the text grows to " default:Yes forced:No" and
    // is returned as "default:Yes forced:No". A label without the blank would lose its first
    // letter when it comes first.
    WideString text;
    for (const auto& [label, name] : parts) {
        const WideString value = PBCore_Field(analysis, kind, stream, name);
        if (!value.empty()) text += label + value;
    }
    if (!text.empty()) text.erase(0, 1);
    return text;
}

WideString PBCore_Channel_Configuration(Orbicle_Internal& analysis) {
    // Joins the audio streams into one text, for example "Track 1: 2 channels (L R), Track 2: 1
    // channel". Streams without a channel count are left out, and the result is empty when none
    // has one.
    WideString text;
    const std::uint64_t streams = analysis.Get_Stream_Count(StreamKind::Audio);
    for (std::uint64_t stream = 0; stream < streams; ++stream) {
        const WideString channels = PBCore_Field(analysis, StreamKind::Audio, stream, u"Channel(s)");
        if (channels.empty()) continue;
        text += u", Track " + PBCore_Field(analysis, StreamKind::Audio, stream, u"ID") + u": " + channels;
        // The singular is chosen by comparing the text with exactly "1".
        text += channels == u"1" ? u" channel" : u" channels";
        const WideString layout = PBCore_Field(analysis, StreamKind::Audio, stream, u"ChannelLayout");
        if (!layout.empty()) text += u" (" + layout + u")";
    }
    // Each entry was added with a leading ", ", so two characters go; the test keeps the erase
    // away from an empty text.
    if (!text.empty()) text.erase(0, 2);
    return text;
}

void PBCore2_Append_Time_Start(Output_Node& track, Orbicle_Internal& analysis, StreamKind kind, std::uint64_t stream) {
    // Writes at most one time start and returns at the first field that yields an element. The
    // original delay comes before the delay of the container, and within each the String4 form
    // comes before String3. Reordering the loops would change which time is reported.
    for (const char16_t* name : {u"Delay_Original/String4", u"Delay_Original/String3"})
        if (track.Append_Child_From_Field_With_Attribute(analysis, kind, stream, PBCore_Row(kind, name),
                                                         "essenceTrackTimeStart", "source", "from encoding"))
            return;
    // Only the second group takes its source from the stream; the original delay is always
    // labelled "from encoding".
    const std::string source = PBCore_Field(analysis, kind, stream, u"Delay_Source").Encode_Utf8();
    for (const char16_t* name : {u"Delay/String4", u"Delay/String3"})
        if (track.Append_Child_From_Field_With_Attribute(analysis, kind, stream, PBCore_Row(kind, name),
                                                         "essenceTrackTimeStart", "source", source))
            return;
}

// Renders the document and gives it the configured line ends.
WideString PBCore_Render(Output_Node& root, const char16_t* comment_before_root, const char16_t* root_start) {
    WideString text;
    text.Decode_Utf8(Render_Node_As_Xml(root, 0, true, true));
    // The text begins with the XML declaration, so the comment cannot simply go to the front; the
    // start of the root tag is looked up instead. If it is not found, the document goes out
    // without the comment. PBCore 2 passes null for both pointers, and root_start is then not
    // read.
    if (comment_before_root) {
        const std::size_t at = text.find(root_start);
        if (at != WideString::npos) text.insert(at, comment_before_root);
    }
    const WideString separator = Global_Config::Instance().Get_LineSeparator();
    // Comes after the insertion so that the line end of the comment is converted as well.
    if (separator != u"\n") text.Replace_Text(u"\n", separator, 0, WideString::Option_All);
    return text;
}

} // namespace

// ---- PBCore 2 ----

vosk::WideString Get_PBCore2_Media_Type(Orbicle_Internal& analysis) {
    // The first kind present decides, in the order video, audio, image, text: a file with sound
    // and a picture is "Sound". Without any of the four the result is empty and the caller leaves
    // the element out.
    if (analysis.Get_Stream_Count(StreamKind::Video)) return WideString(u"Moving Image");
    if (analysis.Get_Stream_Count(StreamKind::Audio)) return WideString(u"Sound");
    if (analysis.Get_Stream_Count(StreamKind::Image)) return WideString(u"Static Image");
    if (analysis.Get_Stream_Count(StreamKind::Text)) return WideString(u"Text");
    return {};
}

void Append_PBCore2_Essence_Track(Output_Node& parent, Orbicle_Internal& analysis, StreamKind kind,
                                  std::uint64_t stream) {
    // The type is settled before a node is created, so a stream without a track leaves nothing
    // behind in the parent.
    const WideString type = PBCore_Track_Type(analysis, kind, stream, true);
    if (type.empty()) return;
    Output_Node* track = parent.Append_Child("instantiationEssenceTrack");
    track->Append_Child_Wide("essenceTrackType", type);

    // Several essenceTrackIdentifier elements can follow one another, told apart by their "source"
    // attribute. The default and forced flags hang on the one for "ID", so a stream without an ID
    // does not show them here.
    if (Output_Node* id = track->Append_Child_From_Named_Field(analysis, kind, stream, "ID", "essenceTrackIdentifier",
                                                               "source", "ID")) {
        const WideString flags =
            PBCore_Joined_Parts(analysis, kind, stream, {{u" default:", u"Default"}, {u" forced:", u"Forced"}});
        if (!flags.empty()) id->Append_Attribute_Wide("annotation", flags);
    }
    track->Append_Child_From_Named_Field(analysis, kind, stream, "UniqueID", "essenceTrackIdentifier", "source",
                                         "UniqueID");
    track->Append_Child_From_Named_Field(analysis, kind, stream, "MenuID", "essenceTrackIdentifier", "source",
                                         "MenuID");
    track->Append_Child_From_Named_Field(analysis, kind, stream, "StreamKindID", "essenceTrackIdentifier", "source",
                                         "StreamKindID (Orbicle)");
    track->Append_Child_From_Named_Field(analysis, kind, stream, "StreamOrder", "essenceTrackIdentifier", "source",
                                         "StreamOrder (Orbicle)");
    if (kind == StreamKind::Video)
        track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "Standard", "essenceTrackStandard");

    // Everything about the coding hangs on this element, so without a "Format" neither codec ID
    // nor profile is written here. "source" and "ref" are set together, only when there is a codec
    // ID.
    if (Output_Node* encoding =
            track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "Format", "essenceTrackEncoding")) {
        const WideString codec_id = PBCore_Field(analysis, kind, stream, u"CodecID");
        if (!codec_id.empty()) {
            encoding->Append_Attribute("source", "codecid");
            encoding->Append_Attribute_Wide("ref", codec_id);
        }
        encoding->Append_Attribute_From_Named_Field(analysis, kind, stream, "Format_Version", "version");
        // Builds one text from the parts that are set, such as "profile:High@L4
        // endianness:Little", in the order of this list.
        const WideString annotation = PBCore_Joined_Parts(analysis, kind, stream,
                                                          {{u" profile:", u"Format_Profile"},
                                                           {u" endianness:", u"Format_Settings_Endianness"},
                                                           {u" signedness:", u"Format_Settings_Sign"},
                                                           {u" packing:", u"Format_Settings_Packing"},
                                                           {u" compression:", u"Format_Compression"},
                                                           {u" compression_mode:", u"Compression_Mode"}});
        if (!annotation.empty()) encoding->Append_Attribute_Wide("annotation", annotation);
    }

    // The bit rate mode becomes an annotation of the rate, so it appears only when the rate itself
    // does.
    if (Output_Node* rate = track->Append_Child_From_Named_Field(
            analysis, kind, stream, "BitRate", "essenceTrackDataRate", "unitsOfMeasure", "bit/second"))
        rate->Append_Attribute_From_Named_Field(analysis, kind, stream, "BitRate_Mode", "annotation");

    if (kind == StreamKind::Video) {
        if (Output_Node* rate = track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "FrameRate",
                                                                           "essenceTrackFrameRate")) {
            WideString annotation;
            const WideString mode = PBCore_Field(analysis, kind, stream, u"Video_FrameRate_Mode");
            if (!mode.empty()) annotation += u" mode:" + mode;
            const WideString numerator = PBCore_Field(analysis, kind, stream, u"FrameRate_Num");
            // The numerator decides whether the fraction is written; 30000 and 1001 give
            // "rational_frame_rate:30000/1001".
            if (!numerator.empty())
                annotation += u" rational_frame_rate:" + numerator + u"/" +
                              PBCore_Field(analysis, kind, stream, u"FrameRate_Den");
            // The scan order says more than the scan type, so the type is used only when no order
            // is known.
            const WideString order = PBCore_First_Of(analysis, kind, stream, u"ScanOrder", u"ScanType");
            if (!order.empty()) annotation += u" interlacement:" + order;
            // Every part above starts with a blank, and substr(1) drops the first one. The empty
            // test matters, as substr(1) on an empty text would be out of range.
            if (!annotation.empty()) rate->Append_Attribute_Wide("annotation", annotation.substr(1));
        }
    }
    if (kind == StreamKind::Audio)
        track->Append_Child_From_Field_With_Attribute(analysis, kind, stream, PBCore_Row(kind, u"SamplingRate"),
                                                      "essenceTrackSamplingRate", "unitsOfMeasure", "Hz");
    track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "BitDepth", "essenceTrackBitDepth");
    const WideString width = PBCore_Field(analysis, kind, stream, u"Width");
    // Only the width is tested; with 1920 and 1080 the text is "1920x1080". The test is on the
    // field, not the stream kind, so images get a frame size as well as video.
    if (!width.empty())
        track->Append_Child_Wide("essenceTrackFrameSize",
                                 width + u"x" + PBCore_Field(analysis, kind, stream, u"Height"));
    if (kind == StreamKind::Video)
        track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "DisplayAspectRatio",
                                                   "essenceTrackAspectRatio");
    if (kind == StreamKind::Video || kind == StreamKind::Audio)
        PBCore2_Append_Time_Start(*track, analysis, kind, stream);
    if (!track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "Duration_String4", "essenceTrackDuration"))
        track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "Duration_String3", "essenceTrackDuration");
    // The test is on the stored language, before it is turned into its ISO 639-2 code.
    if (!PBCore_Field(analysis, kind, stream, u"Language").empty())
        track->Append_Child_Wide("essenceTrackLanguage", PBCore_Language(analysis, kind, stream));

    // With a stream number, Get_Stream_Count returns how many fields that stream has, which bounds
    // the walk below.
    const std::uint64_t fields = analysis.Get_Stream_Count(kind, stream);
    for (std::uint64_t row = 0; row < fields; ++row) {
        const WideString name = analysis.Get_Field_By_Index(kind, stream, row, InfoColumn::Name);
        // Names with "String" are formatted variants of other fields, and the table holds those
        // that have a place above or are not wanted. A field given an element of its own above has
        // to be added to the table too, or its value is written twice.
        if (PBCore_Contains(name, u"String") || PBCore_Listed(PBCore2_Track_Unannotated, name)) continue;
        const WideString value = analysis.Get_Field_By_Index(kind, stream, row, InfoColumn::Value);
        if (value.empty()) continue;
        track->Append_Child_With_Attribute_WideValue("essenceTrackAnnotation", value, "annotationType",
                                                     name.Encode_Utf8());
    }
}

vosk::WideString Compose_PBCore2_Report(Orbicle_Internal& analysis, bool version_2_1) {
    constexpr StreamKind General = StreamKind::General;
    // The root owns the whole tree and frees it on return; the Output_Node pointers obtained from
    // append calls below are borrowed and must not be deleted.
    auto root = std::make_unique<Output_Node>("pbcoreInstantiationDocument", std::string(), false);
    root->Append_Attribute("xsi:schemaLocation",
                           std::string(PBCore_Namespace) + " " +
                               (version_2_1 ? PBCore2_1_Schema_Location : PBCore2_0_Schema_Location));
    root->Append_Attribute("xmlns:xsi", Schema_Instance_Namespace);
    root->Append_Attribute("xmlns", PBCore_Namespace);

    // The identifier is the file name with its extension, "clip" and "mov" giving "clip.mov". It
    // is written even when both are empty, unlike the identifiers that follow.
    WideString file_name = PBCore_General(analysis, u"FileName");
    const WideString extension = PBCore_General(analysis, u"FileExtension");
    if (!extension.empty()) file_name += u"." + extension;
    root->Append_Child_With_Attribute_WideValue("instantiationIdentifier", file_name, "source", "File Name");
    const WideString format = PBCore_General(analysis, u"Format");
    // The value is taken from "UniqueID" in each case; the format only selects the name under
    // which that container type knows it, with "UniqueID" for all the rest.
    const char* unique_source = format == u"Matroska"        ? "SegmentUID"
                                : format == u"P2 Clip"       ? "GlobalClipID"
                                : format == u"Windows Media" ? "WM/UniqueFileIdentifier"
                                                             : "UniqueID";
    root->Append_Child_From_Field_With_Attribute(analysis, General, 0, PBCore_Row(General, u"UniqueID"),
                                                 "instantiationIdentifier", "source", unique_source);
    root->Append_Child_From_Named_Field(analysis, General, 0, "Media/UUID", "instantiationIdentifier", "source",
                                        "com.apple.finalcutstudio.media.uuid");
    root->Append_Child_From_Named_Field(analysis, General, 0, "UMID", "instantiationIdentifier", "source", "UMID");

    // The recorded date has a conversion of its own because it may lack a zone. The three dates in
    // the loop below get a "Z" only where the library wrote " UTC".
    const WideString recorded = PBCore_General(analysis, u"Recorded_Date");
    if (!recorded.empty())
        root->Append_Child_With_Attribute_WideValue("instantiationDate", PBCore2_Recorded_Date(recorded), "dateType",
                                                    "recorded");
    for (const auto& [name, type] : {std::pair{u"File_Modified_Date", "file modification"},
                                     std::pair{u"Encoded_Date", "encoded"}, std::pair{u"Tagged_Date", "tagged"}}) {
        const WideString date = PBCore_General(analysis, name);
        if (!date.empty())
            root->Append_Child_With_Attribute_WideValue("instantiationDate", PBCore_Date_Time(date), "dateType", type);
    }

    // Only the first image is consulted, and the density stands in for the dimensions: 300 and 300
    // give "300x300", with the density unit as the unit of measure.
    if (analysis.Get_Stream_Count(StreamKind::Image)) {
        const WideString density = PBCore_Field(analysis, StreamKind::Image, 0, u"Density_X");
        if (!density.empty()) {
            Output_Node* dimensions = root->Append_Child_Wide(
                "instantiationDimensions", density + u"x" + PBCore_Field(analysis, StreamKind::Image, 0, u"Density_Y"));
            dimensions->Append_Attribute_From_Named_Field(analysis, StreamKind::Image, 0, "Density_Unit",
                                                          "unitsOfMeasure");
        }
    }
    root->Append_Child_Wide("instantiationDigital", PBCore_Digital_Type(analysis));
    // The commercial name is added in parentheses only when the file has one, so the plain format
    // name remains the usual text.
    WideString standard = format;
    const WideString commercial = PBCore_General(analysis, u"Format_Commercial_IfAny");
    if (!commercial.empty()) standard += u" (" + commercial + u")";
    Output_Node* standard_node = root->Append_Child_Wide("instantiationStandard", standard);
    standard_node->Append_Attribute_From_Named_Field(analysis, General, 0, "Format_Profile", "profile");
    standard_node->Append_Attribute_From_Named_Field(analysis, General, 0, "Format_Version", "annotation");
    // A location supplied as a field of that name takes precedence; otherwise the complete name of
    // the file is used.
    WideString location = PBCore_General(analysis, u"instantiationLocation");
    if (location.empty()) location = PBCore_General(analysis, u"CompleteName");
    root->Append_Child_Wide("instantiationLocation", location);
    const WideString media_type = Get_PBCore2_Media_Type(analysis);
    if (!media_type.empty()) root->Append_Child_Wide("instantiationMediaType", media_type);
    root->Append_Plain_Child_From_Named_Field(analysis, General, 0, "instantiationGenerations",
                                              "instantiationGenerations");
    root->Append_Child_From_Field_With_Attribute(analysis, General, 0, PBCore_Row(General, u"FileSize"),
                                                 "instantiationFileSize", "unitsOfMeasure", "byte");
    const WideString start = PBCore_First_Of(analysis, General, 0, u"Delay/String4", u"Delay/String3");
    if (!start.empty()) root->Append_Child_Wide("instantiationTimeStart", start);
    // As with the time start above, the String4 form is preferred and String3 serves as the
    // fallback.
    const WideString duration = PBCore_First_Of(analysis, General, 0, u"Duration/String4", u"Duration/String3");
    if (!duration.empty()) root->Append_Child_Wide("instantiationDuration", duration);
    if (Output_Node* rate = root->Append_Child_From_Named_Field(
            analysis, General, 0, "OverallBitRate", "instantiationDataRate", "unitsOfMeasure", "bit/second"))
        rate->Append_Attribute_From_Named_Field(analysis, General, 0, "OverallBitRate_Mode", "annotation");
    root->Append_Child_Wide("instantiationTracks", vosk::Make_WideString_Int64u(PBCore_Track_Count(analysis)));
    const WideString channels = PBCore_Channel_Configuration(analysis);
    if (!channels.empty()) root->Append_Child_Wide("instantiationChannelConfiguration", channels);

    // Walks the stream kinds in index order from Video to the last, and the streams within each
    // kind. Which of them become tracks is left to Append_PBCore2_Essence_Track, so no kind is
    // filtered here.
    for (std::size_t k = Index_Of(StreamKind::Video); k < StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        const std::uint64_t streams = analysis.Get_Stream_Count(kind);
        for (std::uint64_t stream = 0; stream < streams; ++stream)
            Append_PBCore2_Essence_Track(*root, analysis, kind, stream);
    }

    const WideString copyright = PBCore_General(analysis, u"Copyright");
    if (!copyright.empty())
        root->Append_Child("instantiationRights")
            ->Append_Child_With_Attribute_WideValue("rightsSummary", copyright, "annotation",
                                                    "embedded copyright statement");

    const std::uint64_t fields = analysis.Get_Stream_Count(General, 0);
    for (std::uint64_t row = 0; row < fields; ++row) {
        const WideString name = analysis.Get_Field_By_Index(General, 0, row, InfoColumn::Name);
        // The two substring tests catch the format lists of every stream kind, including names
        // that the table lacks, such as "Video_Format_List".
        if (PBCore_Contains(name, u"String") || PBCore_Contains(name, u"_Format_List") ||
            PBCore_Contains(name, u"_Format_WithHint_List") || PBCore_Listed(PBCore2_General_Unannotated, name))
            continue;
        const WideString value = analysis.Get_Field_By_Index(General, 0, row, InfoColumn::Value);
        if (value.empty()) continue;
        root->Append_Child_With_Attribute_WideValue("instantiationAnnotation", value, "annotationType",
                                                    name.Encode_Utf8());
    }

    return PBCore_Render(*root, nullptr, nullptr);
}

// ---- PBCore 1.2.1 ----

vosk::WideString Get_PBCore1_Media_Type(Orbicle_Internal& analysis) {
    // Same order of kinds as in PBCore 2, but a file with video is "Video" here and "Moving Image"
    // there. The caller replaces an empty result with a general type.
    if (analysis.Get_Stream_Count(StreamKind::Video)) return WideString(u"Video");
    if (analysis.Get_Stream_Count(StreamKind::Audio)) return WideString(u"Sound");
    if (analysis.Get_Stream_Count(StreamKind::Image)) return WideString(u"Static Image");
    if (analysis.Get_Stream_Count(StreamKind::Text)) return WideString(u"Text");
    return {};
}

void Append_PBCore1_Essence_Track(Output_Node& instantiation, Orbicle_Internal& analysis, StreamKind kind,
                                  std::uint64_t stream) {
    // Passing false leaves images without an essence track in this schema version.
    const WideString type = PBCore_Track_Type(analysis, kind, stream, false);
    if (type.empty()) return;
    Output_Node* track = instantiation.Append_Child("pbcoreEssenceTrack");
    track->Append_Child_Wide("essenceTrackType", type);

    // Unlike PBCore 2, a track gets a single identifier: the ID, else the unique ID, else the
    // number of the stream within its kind. The source element beside it is left empty.
    WideString identifier = PBCore_First_Of(analysis, kind, stream, u"ID", u"UniqueID");
    if (identifier.empty()) identifier = PBCore_Field(analysis, kind, stream, u"StreamKindID");
    if (!identifier.empty()) {
        track->Append_Child_Wide("essenceTrackIdentifier", identifier);
        track->Append_Child("essenceTrackIdentifierSource");
    }
    if (kind == StreamKind::Video)
        track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "Standard", "essenceTrackStandard");

    // Format, profile and codec ID are merged into one text here, where PBCore 2 uses attributes:
    // "AVC", "High@L4" and "avc1" give "AVC High@L4 (avc1)". Without a format the other two are
    // not written in this element.
    WideString encoding = PBCore_Field(analysis, kind, stream, u"Format");
    if (!encoding.empty()) {
        const WideString profile = PBCore_Field(analysis, kind, stream, u"Format_Profile");
        if (!profile.empty()) encoding += u" " + profile;
        const WideString codec_id = PBCore_Field(analysis, kind, stream, u"CodecID");
        if (!codec_id.empty()) encoding += u" (" + codec_id + u")";
        track->Append_Child_Wide("essenceTrackEncoding", encoding);
    }
    // Value and mode in one text: "24441600 CBR", "25.000 CFR".
    const auto with_mode = [&](const char16_t* name, const char16_t* mode_name, const std::string& element) {
        WideString value = PBCore_Field(analysis, kind, stream, name);
        // Leaves only the lambda: without a value no element is written, and a mode alone is
        // ignored.
        if (value.empty()) return;
        const WideString mode = PBCore_Field(analysis, kind, stream, mode_name);
        if (!mode.empty()) value += u" " + mode;
        track->Append_Child_Wide(element, value);
    };
    with_mode(u"BitRate", u"BitRate_Mode", "essenceTrackDataRate");
    // The bit rate applies to any track, the frame rate to video only.
    if (kind == StreamKind::Video) with_mode(u"FrameRate", u"FrameRate_Mode", "essenceTrackFrameRate");
    if (kind == StreamKind::Audio)
        track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "SamplingRate", "essenceTrackSamplingRate");
    track->Append_Child_From_Named_Field(analysis, kind, stream, "BitDepth", "essenceTrackBitDepth", "version",
                                         PBCore1_Version_Attribute);
    // Frame size and aspect ratio are limited to video in this version, while PBCore 2 writes a
    // frame size for any stream that has a width.
    if (kind == StreamKind::Video) {
        const WideString width = PBCore_Field(analysis, kind, stream, u"Width");
        if (!width.empty())
            track->Append_Child_Wide("essenceTrackFrameSize",
                                     width + u"x" + PBCore_Field(analysis, kind, stream, u"Height"));
        track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "DisplayAspectRatio",
                                                   "essenceTrackAspectRatio");
    }
    track->Append_Plain_Child_From_Named_Field(analysis, kind, stream, "Duration", "essenceTrackDuration");
    if (!PBCore_Field(analysis, kind, stream, u"Language").empty())
        track->Append_Child_Wide("essenceTrackLanguage", PBCore_Language(analysis, kind, stream));

    // Collects the fields into one element, in the form "BitRate: 24441600|BitRate_Mode: CBR". No
    // table of exclusions applies here, so fields that already have an element above are listed
    // again; only "String" variants and empty values are skipped.
    WideString annotation;
    const std::uint64_t fields = analysis.Get_Stream_Count(kind, stream);
    for (std::uint64_t row = 0; row < fields; ++row) {
        const WideString name = analysis.Get_Field_By_Index(kind, stream, row, InfoColumn::Name);
        if (PBCore_Contains(name, u"String")) continue;
        const WideString value = analysis.Get_Field_By_Index(kind, stream, row, InfoColumn::Value);
        if (!value.empty()) annotation += name + u": " + value + u"|";
    }
    if (!annotation.empty()) {
        // Removes the "|" behind the last entry. The test above is needed, since pop_back on an
        // empty text is undefined.
        annotation.pop_back();
        track->Append_Child_Wide("essenceTrackAnnotation", annotation);
    }
}

vosk::WideString Compose_PBCore1_Report(Orbicle_Internal& analysis) {
    constexpr StreamKind General = StreamKind::General;
    // The unique_ptr frees the tree on return; identifier, description, instantiation and the
    // other node pointers below are borrowed from it.
    auto root = std::make_unique<Output_Node>("PBCoreDescriptionDocument", std::string(), false);
    std::string location(PBCore_Namespace);
    location.append(" ").append(PBCore1_Schema_Location);
    root->Append_Attribute("xsi:schemaLocation", location);
    root->Append_Attribute("xmlns:xsi", Schema_Instance_Namespace);
    root->Append_Attribute("xmlns", PBCore_Namespace);

    // Identifier, title and description are created without text; the values of the analysed file
    // start with the instantiation node.
    Output_Node* identifier = root->Append_Child("pbcoreIdentifier");
    identifier->Append_Child("identifier");
    identifier->Append_Child("identifierSource");
    root->Append_Child("pbcoreTitle")->Append_Child("title");
    Output_Node* description = root->Append_Child("pbcoreDescription");
    description->Append_Child("description");
    description->Append_Child("descriptionType");
    Output_Node* instantiation = root->Append_Child("pbcoreInstantiation");

    Output_Node* format_id = instantiation->Append_Child("pbcoreFormatID");
    // This is the file name without its extension, whereas the PBCore 2 identifier includes it. It
    // is written even when empty.
    format_id->Append_Child_Wide("formatIdentifier", PBCore_General(analysis, u"FileName"));
    format_id->Append_Child_With_Attribute("formatIdentifierSource", "File Name", "version", PBCore1_Version_Attribute);
    instantiation->Append_Child_Wide("formatDigital", PBCore_Digital_Type(analysis));
    instantiation->Append_Child_Wide("formatLocation", PBCore_General(analysis, u"CompleteName"));
    // The encoding date becomes "dateCreated" and the recording date "dateIssued"; each is left
    // out when unknown.
    const WideString encoded = PBCore_General(analysis, u"Encoded_Date");
    if (!encoded.empty()) instantiation->Append_Child_Wide("dateCreated", PBCore1_Date(encoded));
    const WideString recorded = PBCore_General(analysis, u"Recorded_Date");
    if (!recorded.empty()) instantiation->Append_Child_Wide("dateIssued", PBCore1_Date(recorded));
    WideString media_type = Get_PBCore1_Media_Type(analysis);
    // Keeps the media type element present for a file without video, audio, image or text streams;
    // PBCore 2 omits the element in that case.
    if (media_type.empty()) media_type = u"application/octet-stream";
    instantiation->Append_Child_With_Attribute_WideValue("formatMediaType", media_type, "version",
                                                         PBCore1_Version_Attribute);
    instantiation->Append_Child_With_Attribute("formatGenerations", "", "version", PBCore1_Version_Attribute);
    instantiation->Append_Plain_Child_From_Named_Field(analysis, General, 0, "FileSize", "formatFileSize");
    // The start time is taken from the first video stream, its original delay before the delay of
    // the container. Files without video get no start time.
    if (analysis.Get_Stream_Count(StreamKind::Video)) {
        const WideString start =
            PBCore_First_Of(analysis, StreamKind::Video, 0, u"Delay_Original/String3", u"Delay/String3");
        if (!start.empty()) instantiation->Append_Child_Wide("formatTimeStart", start);
    }
    instantiation->Append_Plain_Child_From_Named_Field(analysis, General, 0, "Duration_String3", "formatDuration");
    WideString rate = PBCore_General(analysis, u"OverallBitRate");
    // Rate and mode share one text, as in the tracks: "24441600" and "CBR" give "24441600 CBR". A
    // mode without a rate is dropped.
    if (!rate.empty()) {
        const WideString mode = PBCore_General(analysis, u"OverallBitRate_Mode");
        if (!mode.empty()) rate += u" " + mode;
        instantiation->Append_Child_Wide("formatDataRate", rate);
    }
    instantiation->Append_Child_Wide("formatTracks", vosk::Make_WideString_Int64u(PBCore_Track_Count(analysis)));

    // Same walk as in PBCore 2, but the tracks go below the instantiation node, not the root.
    for (std::size_t k = Index_Of(StreamKind::Video); k < StreamKind_Count; ++k) {
        const StreamKind kind = static_cast<StreamKind>(k);
        const std::uint64_t streams = analysis.Get_Stream_Count(kind);
        for (std::uint64_t stream = 0; stream < streams; ++stream)
            Append_PBCore1_Essence_Track(*instantiation, analysis, kind, stream);
    }

    // The search text has no closing bracket because the attributes follow the tag name. It must
    // match the name given to the root node above, or the warning is silently left out.
    return PBCore_Render(*root, PBCore1_Warning, u"<PBCoreDescriptionDocument");
}

} // namespace orbicle
