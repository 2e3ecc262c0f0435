// The payload dispatch over the Matroska element tree, and the way the parser moves through a Segment.
#include "parsers/container/matroska/File_Mk.h"

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// Turns the element at the top of the parser's stack into an action. A static table maps the pair
// of parent and element code to a name, a kind and a handler; Read_Element_Payload looks the pair
// up, then waits for, reads, opens or skips the payload. Handlers cooperate through File_Mk's
// fields: a value stays in a current or pending field until the element that completes it comes,
// because sibling order is not relied on. Direct children of a Segment first pass a navigation
// step, which may jump ahead to a late Tracks element and afterwards return to the first Cluster.
constexpr std::uint64_t Sixty_Four_MiB = 0x4000000;

// An identifier as stored (RFC 8794 and the Matroska element register) without its length marker, as the header
// reader gives it.
constexpr std::uint64_t Code(std::uint64_t stored) {
    // The marker of an n-byte identifier is bit 7n.
    std::uint64_t bytes = 1;
    // Counts the bytes the identifier occupies. The test on 8 comes first because a shift by 64
    // bits would be undefined.
    while (bytes < 8 && stored >> (8 * bytes) != 0)
        ++bytes;
    // For 0x4286 the count is 2, so bit 14 (0x4000) is cleared and 0x0286 is left. The length is
    // lost with the marker: identifiers of different lengths can end up with the same code.
    return stored & ~(std::uint64_t(1) << (7 * bytes));
}
// These checks tie the stored identifiers used in the tree to the codes the header reader
// delivers, over lengths of one to four bytes. If the two forms drifted apart, lookups would miss
// and elements would be skipped as unknown.
static_assert(Code(0x1A45DFA3) == File_Mk::Code_Ebml);
static_assert(Code(0x18538067) == File_Mk::Code_Segment);
static_assert(Code(0xA3) == File_Mk::Code_SimpleBlock);
static_assert(Code(0x4286) == 0x0286);
static_assert(Code(0x2AD7B1) == 0x0AD7B1);
static_assert(Code(0x207262) == 0x7262);

// The kind decides who deals with a payload that is not yet in the buffer. Leaf and the traced
// kinds are held back by the dispatcher, Data is skipped without being held, and Master and Whole
// run at once, so their actions must cope with a partial payload themselves.
enum class Element_Kind : std::uint8_t {
    Master,   // opening action, then the children
    Leaf,     // action once the payload is held
    Whole,    // action at once, held or not (it waits itself when it must)
    UInteger, // traced
    Float,    // traced
    Utf8,     // traced
    Ascii,    // traced
    Data,     // skipped as "Data"
};

using Action = void (*)(File_Mk&);

// One row of the tree. Both identifiers keep their length marker here, so they can be compared
// with the specification; Tree_Index removes it when it builds its keys.
struct Tree_Entry {
    std::uint64_t Parent; // 0: top level
    std::uint64_t Id;     // as stored
    const char* Name;
    Element_Kind Kind;
    // May be null for a Master, which is then simply opened, and is ignored for the traced kinds
    // and Data. Leaf and Whole rows must set it, because the dispatcher calls it there without a
    // test.
    Action Run;
};

// ---- Actions ----

Mk_Track& Current_Track(File_Mk& mk) {
    // Before its TrackNumber, a TrackEntry's values go to the record under the key all ones.
    return mk.Tracks[mk.TrackNumber_Current];
}

// The value goes to the stream created last, not to one looked up by track number, so it lands on
// the right track only while that track's TrackEntry is being read. By default a later value
// replaces an earlier one.
void Fill_Track_Field(File_Mk& mk, const char* name, const vosk::WideString& value, bool replace = true) {
    mk.Fill_Field_By_Name(mk.Last_Stream_Kind, mk.Last_Stream_Position, name, value, replace);
}

// Numeric counterpart of Fill_Track_Field, with the same dependence on the last stream; here
// replacing is fixed.
void Fill_Track_Number(File_Mk& mk, const char* name, std::uint64_t value) {
    mk.Fill_Field_By_Name_UInt64(mk.Last_Stream_Kind, mk.Last_Stream_Position, name, value, 10, true);
}

// EBML header.
void Read_EBMLMaxSizeLength(File_Mk& mk) {
    // Limited to 8 so that the subtraction in the shift below cannot wrap around for a larger
    // value in the file.
    const std::uint64_t value = std::min<std::uint64_t>(mk.Read_UInteger(), 8);
    // The first byte of an EBML number of n bytes is at least 2^(8-n), so this is the largest byte
    // too small to open a size of the permitted length. A maximum of 8 gives 0, and a maximum of 4
    // gives (1 << 4) - 1 = 15.
    mk.Junk_Byte_Max = static_cast<std::uint8_t>((1u << (8 - value)) - 1);
}

// Decides whether the file belongs to this parser. A known document type accepts it and sets the
// format name; another one rejects it and leaves the General stream untouched.
void Read_DocType(File_Mk& mk) {
    const std::string doc_type = mk.Read_Ascii().Encode_Utf8();
    const char* format = nullptr;
    if (doc_type == "matroska") {
        format = "Matroska";
    } else if (doc_type == "webm") {
        format = "WebM";
    } else if (doc_type == "brinemold") {
        // Set before the common code below, which passes the label to Accept_Parser.
        mk.Parser_Label = "Brinemold";
        format = "Brinemold";
    } else {
        mk.Reject_Parser("Matroska");
        return;
    }
    mk.Accept_Parser(mk.Parser_Label.c_str());
    mk.Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString().Decode_Utf8(format), true);
    if (doc_type == "matroska") {
        // Maximum_Element_Size is the limit up to which an incomplete element is waited for;
        // larger ones are reported and skipped. Only this document type changes it here, the other
        // two keep the limit already in force.
        mk.Maximum_Element_Size = Sixty_Four_MiB;
        // Keeps a pointer into the per-file configuration, not a copy of the value, so the
        // configuration object has to outlive its use through this parser.
        if (mk.Per_File_Config) mk.Buffer_Size_Hint = mk.Per_File_Config->Get_File_Buffer_Size_Hint_Pointer();
    }
}

vosk::WideString Version_Text(std::uint64_t value) {
    return vosk::WideString(u"Version ") + vosk::Make_WideString_Int64u(value);
}

void Read_DocTypeVersion(File_Mk& mk) {
    // Stored before the usability test because Read_DocTypeReadVersion compares its own value with
    // it. The displayed field is filled only from a usable element.
    mk.DocTypeVersion_Value = mk.Read_UInteger();
    if (mk.Is_Element_Usable())
        mk.Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", Version_Text(mk.DocTypeVersion_Value), true);
}

void Read_DocTypeReadVersion(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // The read version is added only where it says something new: a file with version 4 and read
    // version 2 gives the additional text "Version 2" if the legacy display is on, while equal
    // values add nothing.
    if (mk.Is_Element_Usable() && value != mk.DocTypeVersion_Value &&
        Global_Config::Instance().Get_LegacyStreamDisplay())
        mk.Fill_Field_By_Name(StreamKind::General, 0, "Format_Version", Version_Text(value));
}

// Segment and SeekHead.
void Begin_Segment(File_Mk& mk) {
    // A Segment can be met without an accepted DocType before it, for instance when the EBML
    // header is absent. The parser then accepts the file on the strength of the Segment alone and
    // names the format itself.
    if (!mk.Is_Accepted()) {
        mk.Accept_Parser("Matroska");
        mk.Fill_Field_By_Name(StreamKind::General, 0, "Format", vosk::WideString(u"Matroska"), true);
    }
    // The header is already behind the cursor, so this is the first payload byte. SeekPosition
    // values are counted from here, which makes it the base for the absolute offsets in
    // Seek_Entries.
    mk.Segment_Payload_Begin = mk.Source_Offset + mk.Buffer_Cursor;
    // The end of the element on top of the stack, which is the Segment itself.
    // Navigate_Segment_Child jumps here when the Segment has no reachable Tracks element.
    mk.Segment_End = mk.Element_Stack[mk.Element_Depth].End_Offset;
    // The state below belongs to one Segment. Without the reset, a second Segment would count as
    // having had its Tracks and its first Cluster, and the search for a late Tracks element would
    // not start.
    mk.Tracks_Count = 0;
    mk.First_Cluster_Seen = false;
    mk.First_Cluster_Offset = No_Value;
    mk.Cluster_Trace_Count = 0;
}

// Entries of an earlier SeekHead are dropped, so a lookup sees the entries of the SeekHead opened
// last.
void Begin_SeekHead(File_Mk& mk) {
    mk.Seek_Entries.clear();
    mk.Seek_Trace_Count = 0;
}

void Begin_Seek(File_Mk& mk) {
    // The first ten Seek elements (counts 0 to 9) stay in the trace; from the eleventh on, one is
    // kept only if it has an error. The entry below is recorded either way, so navigation does not
    // depend on tracing.
    if (mk.Trace_Active && mk.Seek_Trace_Count >= 10) mk.Keep_Element_Only_If_Error();
    ++mk.Seek_Trace_Count;
    // An empty entry is added first and then filled through back() by SeekID and SeekPosition,
    // which may therefore come in either order.
    mk.Seek_Entries.push_back({});
}

void Read_SeekID(File_Mk& mk) {
    std::uint64_t id = 0;
    // Read as an EBML number, the form in which Navigate_Segment_Child compares it with element
    // codes.
    mk.Read_EbmlInteger_UInt64(id, "Data");
    if (mk.Is_Element_Usable() && !mk.Seek_Entries.empty()) mk.Seek_Entries.back().SeekID = id;
}

void Read_SeekPosition(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // Turns the Segment-relative position into an absolute file offset. With the payload beginning
    // at 48, a value of 4096 gives 4144. A sum that would overflow becomes No_Value instead of
    // wrapping round to a small offset that looks valid.
    const std::uint64_t position =
        value > No_Value - mk.Segment_Payload_Begin ? No_Value : value + mk.Segment_Payload_Begin;
    mk.Trace_ElementInfo_Add_UInt64(position, nullptr, 16);
    if (mk.Is_Element_Usable() && !mk.Seek_Entries.empty()) mk.Seek_Entries.back().Position = position;
}

// Info.
void Begin_Info(File_Mk& mk) {
    // Skipping is detected by the dispatcher: if this call moves the read offset or has to wait,
    // the Master is not opened and its children are not visited.
    mk.Skip_Repeated_Info(mk.Info_Count);
}

void Read_TimecodeScale(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // The payload is read in any case, so that it is consumed and traced, but the value is taken
    // only while Info_Count is below 2. A repeated Info element thus cannot change the time base.
    if (mk.Is_Element_Usable() && mk.Info_Count < 2) mk.TimecodeScale = value;
}

void Read_Duration(File_Mk& mk) {
    const double value = mk.Read_Float();
    // Guarded like the timecode scale, so that the duration and its scale come from the same Info
    // element.
    if (mk.Is_Element_Usable() && mk.Info_Count < 2) mk.Segment_Duration = value;
}

// Shared by the text elements of Info; the table rows pass the name of the General field. It fills
// without asking for replacement, unlike the track helpers.
void Read_General_Text(File_Mk& mk, const char* field) {
    const vosk::WideString value = mk.Read_Utf8();
    if (mk.Is_Element_Usable() && mk.Info_Count < 2) mk.Fill_Field_By_Name(StreamKind::General, 0, field, value);
}

// Tracks and TrackEntry.
void Begin_Tracks(File_Mk& mk) {
    mk.Skip_Repeated_Info(mk.Tracks_Count);
    // Recorded only when this Tracks element is really going to be opened, not when it is skipped
    // or waits. A value other than 0 means that a Tracks element was entered, and the offset
    // identifies which one; both the navigation step and the return to the first Cluster rely on
    // that.
    if (!mk.Awaits_More_Data() && mk.Element_Read_Offset == 0)
        mk.Tracks_End = mk.Element_Stack[mk.Element_Depth].End_Offset;
}

// Binds what the TrackEntry has delivered so far to its number. Since TrackNumber may come after
// TrackType, Video or Audio, values gathered earlier are picked up here from the provisional
// record and from the current fields.
void Read_TrackNumber(File_Mk& mk) {
    const std::uint64_t number = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    // Set before the record is touched: from here on Current_Track resolves to the numbered record
    // for the rest of the TrackEntry.
    mk.TrackNumber_Current = number;
    if (mk.Info_Count >= 2) return;
    Fill_Track_Number(mk, "ID", number);
    // If TrackType came first, its stream is stored under the all-ones key; on reading number 3
    // that record moves to key 3 and the provisional key is removed, so the next TrackEntry does
    // not inherit it. A number equal to the key itself is left out, as the record would be moved
    // onto itself and then erased.
    if (number != No_Value) {
        const auto provisional = mk.Tracks.find(No_Value);
        if (provisional != mk.Tracks.end()) {
            mk.Tracks[number] = std::move(provisional->second);
            mk.Tracks.erase(No_Value);
        }
    }
    Mk_Track& track = mk.Tracks[number];
    track.StreamKind = mk.Last_Stream_Kind;
    track.StreamPos = mk.Last_Stream_Position;
    // Covers a Video element that came before the number, when Read_DisplaySize could not store
    // the ratio. Both sizes must be known, which also rules out a division by zero; 1920 by 1080
    // gives about 1.778.
    if (mk.DisplayWidth_Current != 0 && mk.DisplayHeight_Current != 0)
        track.DisplayAspectRatio =
            static_cast<float>(mk.DisplayWidth_Current) / static_cast<float>(mk.DisplayHeight_Current);
    track.AvgBytesPerSec = mk.AvgBytesPerSec_Current;
    // Number, type and codec identifier may arrive in any order, so each of the three actions
    // tries to create the parser. The replay has to come after that attempt, as a CodecPrivate met
    // earlier needs a parser to go to.
    mk.Create_Track_Parser();
    mk.Replay_Pending_CodecPrivate();
}

// Links the track record to the stream created last, so that later code can find the stream from
// the track number.
void Take_Last_Stream(File_Mk& mk) {
    Mk_Track& track = Current_Track(mk);
    track.StreamKind = mk.Last_Stream_Kind;
    track.StreamPos = mk.Last_Stream_Position;
}

void Create_Track_Stream(File_Mk& mk, StreamKind kind) {
    // TrackType and the Video or Audio element can both ask for the stream; the first one creates
    // it and the second does nothing. This needs Last_Stream_Kind to be None when a TrackEntry
    // begins, or the track would write into its predecessor's stream.
    if (mk.Last_Stream_Kind != StreamKind::None) return;
    mk.Create_Stream(kind);
    Take_Last_Stream(mk);
}

void Read_TrackType(File_Mk& mk) {
    const std::uint64_t type = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    mk.TrackType_Current = type;
    // Matroska numbers video 1, audio 2 and subtitles 17 (0x11). Other types, such as buttons or
    // control tracks, get no stream here.
    switch (type) {
    case 1:
        Create_Track_Stream(mk, StreamKind::Video);
        break;
    case 2:
        Create_Track_Stream(mk, StreamKind::Audio);
        break;
    case 0x11:
        Create_Track_Stream(mk, StreamKind::Text);
        break;
    default:
        break;
    }
    // Repeated outside the switch because the stream may exist already, created by a Video or
    // Audio element, in which case Create_Track_Stream returned before linking it.
    Take_Last_Stream(mk);
    mk.Create_Track_Parser();
    mk.Replay_Pending_CodecPrivate();
}

void Read_CodecID(File_Mk& mk) {
    const vosk::WideString value = mk.Read_Ascii();
    if (!mk.Is_Element_Usable()) return;
    // Stored before the two calls below, so that they find the identifier of this track and not
    // the one read before.
    mk.CodecID_Current = value;
    mk.Create_Track_Parser();
    mk.Replay_Pending_CodecPrivate();
}

void Read_CodecPrivate(File_Mk& mk) {
    // The track data of a repeated header are not parsed again; the payload is still consumed so
    // that reading goes on behind it.
    if (mk.Info_Count >= 2) {
        mk.Skip_Bytes(mk.Payload_Size(), "Data (not parsed)");
        return;
    }
    mk.Read_CodecPrivate_Element();
}

void Read_TrackUID(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    // Kept twice: in the record for use by the parser, and in the stream as a visible field.
    Current_Track(mk).TrackUID = value;
    Fill_Track_Number(mk, "UniqueID", value);
}

void Read_TrackFlag(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    unsigned bit = 0;
    // The seven flag elements share this action and are told apart by the current element code,
    // which has no length marker, hence Code() around the identifiers. A further flag added to the
    // tree needs its own case, since whatever is not listed counts as FlagForced.
    switch (mk.Current_Element_Code) {
    case Code(0x55AB): // FlagHearingImpaired
        bit = 0;
        break;
    case Code(0x55AC): // FlagVisualImpaired
        bit = 1;
        break;
    case Code(0x55AD): // FlagTextDescriptions
        bit = 2;
        break;
    case Code(0x55AE): // FlagOriginal
        bit = 3;
        break;
    case Code(0x55AF): // FlagCommentary
        bit = 4;
        break;
    case Code(0x88): // FlagDefault
        bit = 5;
        break;
    default: // FlagForced
        bit = 6;
        break;
    }
    Mk_Track& track = Current_Track(mk);
    // A zero clears the bit instead of leaving it, so an explicit 0 overrides a value set earlier.
    // FlagDefault with 1 sets 1 << 5, that is 0x20; with 0 it removes just that bit.
    if (value != 0)
        track.Flags |= 1u << bit;
    else
        track.Flags &= ~(1u << bit);
}

void Read_TrackName(File_Mk& mk) {
    const vosk::WideString value = mk.Read_Utf8();
    if (mk.Is_Element_Usable()) Fill_Track_Field(mk, "Title", value);
}

void Read_Language(File_Mk& mk) {
    const vosk::WideString value = mk.Read_Ascii();
    // The newer LanguageIETF has priority in both orders: once it was seen, Language is ignored,
    // and if it comes second, it replaces the field.
    if (mk.Is_Element_Usable() && !mk.LanguageIETF_Seen) Fill_Track_Field(mk, "Language", value);
}

void Read_LanguageIETF(File_Mk& mk) {
    const vosk::WideString value = mk.Read_Ascii();
    // An empty LanguageIETF does not count as seen, so a plain Language before or after it stays
    // in effect.
    if (!mk.Is_Element_Usable() || value.empty()) return;
    mk.LanguageIETF_Seen = true;
    Fill_Track_Field(mk, "Language", value);
}

void Read_DefaultDuration(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (mk.Is_Element_Usable()) Current_Track(mk).DefaultDuration = value;
}

// Video.
void Begin_Video(File_Mk& mk) {
    // Needed when the Video element comes before TrackType: the children below write to the last
    // stream, which must exist by then.
    Create_Track_Stream(mk, StreamKind::Video);
    // Cleared so that a track without its own display size does not take over the size of the
    // previous video track.
    mk.DisplayWidth_Current = 0;
    mk.DisplayHeight_Current = 0;
}

void Read_PixelSize(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    const bool width = mk.Current_Element_Code == Code(0xB0);
    Fill_Track_Number(mk, width ? "Width" : "Height", value);
    // The pixel size stands in for a display size that has not been given. In the order PixelWidth
    // 1440, DisplayWidth 1920 the display width becomes 1440 and is then overwritten; in the
    // reverse order it is no longer 0 and stays 1920.
    std::uint64_t& display = width ? mk.DisplayWidth_Current : mk.DisplayHeight_Current;
    if (display == 0) display = value;
}

void Read_DisplaySize(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    if (mk.Current_Element_Code == Code(0x54B0))
        mk.DisplayWidth_Current = value;
    else
        mk.DisplayHeight_Current = value;
    if (mk.TrackNumber_Current != No_Value && mk.DisplayWidth_Current != 0 && mk.DisplayHeight_Current != 0)
        Current_Track(mk).DisplayAspectRatio =
            static_cast<float>(mk.DisplayWidth_Current) / static_cast<float>(mk.DisplayHeight_Current);
}

void Read_PixelCrop(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    Mk_Track& track = Current_Track(mk);
    // The four crop elements share this action. The default branch takes PixelCropRight, the one
    // remaining identifier that the tree routes here.
    switch (mk.Current_Element_Code) {
    case Code(0x54AA):
        track.PixelCropBottom = value;
        break;
    case Code(0x54BB):
        track.PixelCropTop = value;
        break;
    case Code(0x54CC):
        track.PixelCropLeft = value;
        break;
    default:
        track.PixelCropRight = value;
        break;
    }
}

void Read_StereoMode(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // An empty name means there is no layout to show, so neither the view count nor the layout is
    // filled. The payload has been consumed by then.
    const char* name = Get_StereoMode_Name(value);
    if (*name == 0) return;
    mk.Trace_ElementInfo_Add_Text(name);
    if (!mk.Is_Element_Usable()) return;
    // Set for a named mode of either element, StereoMode or OldStereoMode, as both are routed here
    // and use the same name lookup.
    Fill_Track_Number(mk, "MultiView_Count", 2);
    Fill_Track_Field(mk, "MultiView_Layout", vosk::WideString().Decode_Utf8(name));
}

void Read_FrameRate(File_Mk& mk) {
    const double value = mk.Read_Float();
    // Goes to the track record and not directly to the stream field.
    if (mk.Is_Element_Usable()) Current_Track(mk).FrameRate = value;
}

void Begin_Projection(File_Mk& mk) {
    // The mere presence of Projection marks the track as spatial, even if its children are missing
    // or ProjectionType is 0.
    Fill_Track_Field(mk, "Spatial", vosk::WideString(u"Yes"));
}

void Read_ProjectionType(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // Type 0 is the plain rectangular projection and adds no field of its own.
    if (mk.Is_Element_Usable() && value != 0)
        Fill_Track_Field(mk, "Spatial ProjectionType", vosk::WideString().Decode_Utf8(Get_Projection_Type_Name(value)));
}

void Read_ProjectionPose(File_Mk& mk) {
    const double value = mk.Read_Float();
    if (!mk.Is_Element_Usable()) return;
    // One action for the three pose angles; roll is what remains when the code is neither yaw nor
    // pitch.
    const char* field = mk.Current_Element_Code == Code(0x7673)   ? "Spatial PoseYaw"
                        : mk.Current_Element_Code == Code(0x7674) ? "Spatial PosePitch"
                                                                  : "Spatial PoseRoll";
    mk.Fill_Field_By_Name_Float(mk.Last_Stream_Kind, mk.Last_Stream_Position, field, value, 3, true);
}

// Audio.
void Begin_Audio(File_Mk& mk) {
    Create_Track_Stream(mk, StreamKind::Audio);
    // One channel and 8000 Hz are the Matroska defaults for elements left out of the file. They
    // are filled before the children are read, so a Channels element that follows replaces the 1;
    // a value already present is not overwritten.
    if (mk.Query_Field_By_Name_Ref(mk.Last_Stream_Kind, mk.Last_Stream_Position, "Channel(s)").empty())
        Fill_Track_Number(mk, "Channel(s)", 1);
    if (mk.Query_Field_By_Name_Ref(mk.Last_Stream_Kind, mk.Last_Stream_Position, "SamplingRate").empty())
        Fill_Track_Number(mk, "SamplingRate", 8000);
    // Applied to the defaults as well, because an Audio element without children would otherwise
    // not trigger it. Read_Audio_Number repeats the call whenever a number changes.
    mk.Apply_Pcm_Settings();
}

void Read_Audio_Number(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // A zero is treated as not given: the channel count keeps its default, and the bit depth stays
    // as it was.
    if (!mk.Is_Element_Usable() || value == 0) return;
    Fill_Track_Number(mk, mk.Current_Element_Code == Code(0x9F) ? "Channel(s)" : "BitDepth", value);
    mk.Apply_Pcm_Settings();
}

void Read_OutputSamplingFrequency(File_Mk& mk) {
    const double value = mk.Read_Float();
    // The output rate is meant for codecs whose decoder raises the sampling rate, so it replaces
    // the rate in the field. Zero is ignored.
    if (mk.Is_Element_Usable() && value != 0)
        mk.Fill_Field_By_Name_Float(mk.Last_Stream_Kind, mk.Last_Stream_Position, "SamplingRate", value, 0, true);
}

// Content encodings and block additions.
void Begin_ContentCompression(File_Mk& mk) {
    // Algorithm 0, zlib, is the Matroska default, so it is assumed as soon as the element opens. A
    // ContentCompAlgo child is read afterwards and can correct both the record and the displayed
    // mode.
    Current_Track(mk).ContentCompAlgo = 0;
    Fill_Track_Field(mk, "MuxingMode", vosk::WideString(u"zlib"));
}

void Begin_BlockAdditionMapping(File_Mk& mk) {
    // Both halves of the mapping are forgotten, so that the type of one mapping cannot be combined
    // with the value of the previous one.
    mk.BlockAddIDType_Current = No_Value;
    mk.BlockAddID_Current = No_Value;
}

void Read_BlockAddIDType(File_Mk& mk) {
    std::uint64_t value = 0;
    // A type of four bytes is read as a four-character code, as registered types usually are;
    // other lengths are read as plain integers. Both ways end in the same variable.
    if (mk.Payload_Size() == 4) {
        std::uint32_t code = 0;
        mk.Read_CharCode4(code, "Value");
        value = code;
    } else {
        value = mk.Read_UInteger();
    }
    if (!mk.Is_Element_Usable()) return;
    mk.BlockAddIDType_Current = value;
    // Called after the type as well as after the value, as either may come last.
    mk.Create_BlockAddition_Parser();
}

void Read_BlockAddIDValue(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    mk.BlockAddID_Current = value;
    mk.Create_BlockAddition_Parser();
}

// Cluster and blocks.
void Read_Cluster_Timecode(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    // Block times in Matroska are relative to this value, so it applies to the blocks that follow
    // it in the Cluster.
    if (mk.Is_Element_Usable()) mk.Cluster_Timecode = value;
}

// A block larger than the buffer may hold is not waited for.
bool Block_Is_Too_Big(File_Mk& mk) {
    // False in two cases: the payload is all held, whatever its size, or it is small enough to be
    // waited for. With a limit of 64 MiB, a block of 70 MiB with 1 MiB held is reported and
    // skipped, while one of 10 MiB goes on to Read_Block_Header, which can wait for it.
    if (mk.Payload_Size() <= mk.Element_Data_Size || mk.Payload_Size() <= mk.Maximum_Element_Size) return false;
    mk.Trace_ElementInfo_Add_Text("Block is too big");
    mk.Report_Parse_Error("Block is too big");
    mk.Skip_Bytes(mk.Payload_Size(), "Data");
    return true;
}

void Read_Block(File_Mk& mk) {
    // Tested here because Block and SimpleBlock are of the kind Whole, for which the dispatcher
    // makes no size check.
    if (Block_Is_Too_Big(mk)) return;
    mk.Read_Block_Header();
    // The frames found by the header are then visited as children with the code Code_Lace, and the
    // dispatcher hands them to the track. While more data is awaited the sizes are not yet final;
    // without sizes there is nothing to visit.
    if (!mk.Awaits_More_Data() && !mk.Lace_Sizes.empty()) mk.Mark_Element_As_Container();
}

void Begin_SimpleBlock(File_Mk& mk) {
    // A SimpleBlock stands outside a BlockGroup, so a duration or track number left by an earlier
    // group must not be applied to it.
    mk.BlockDuration_Pending = No_Value;
    mk.BlockGroup_TrackNumber = No_Value;
    Read_Block(mk);
}

void Begin_BlockGroup(File_Mk& mk) {
    // Cleared at the start of the group and not in Read_Block, because a BlockDuration may come
    // before the Block and would be lost there.
    mk.BlockDuration_Pending = No_Value;
    mk.BlockGroup_TrackNumber = No_Value;
}

void Read_BlockDuration(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (!mk.Is_Element_Usable()) return;
    // Until the Block header has named the track, the duration cannot be assigned and is parked.
    if (mk.BlockGroup_TrackNumber == No_Value) {
        mk.BlockDuration_Pending = value;
        return;
    }
    // Counts how often each duration occurs on the track: three groups with duration 40 leave the
    // entry for 40 at 3.
    ++mk.Tracks[mk.BlockGroup_TrackNumber].BlockDuration_Counts[value];
    // The duration of this group is accounted for. A second BlockDuration in the same group would
    // go to the pending value instead of being counted again.
    mk.BlockGroup_TrackNumber = No_Value;
}

void Begin_BlockMore(File_Mk& mk) {
    // Keeps the identifier of the previous BlockMore from being applied to an addition that does
    // not carry its own.
    mk.BlockAddID_Current = No_Value;
}

void Read_BlockAddID(File_Mk& mk) {
    const std::uint64_t value = mk.Read_UInteger();
    if (mk.Is_Element_Usable()) mk.BlockAddID_Current = value;
}

// Cues.
bool Cues_Needed(File_Mk& mk) {
    if (mk.Trace_Active) return true;
    // The setting for this file has priority over the global one.
    const float speed =
        mk.Per_File_Config ? mk.Per_File_Config->Get_File_ParseSpeed() : Global_Config::Instance().Get_ParseSpeed();
    // Without a trace, Cues are of use only for their checksum: 0xBF is the EBML identifier of
    // CRC-32, so the first payload byte tells whether one is present. The size test before it
    // keeps the read inside the buffer when none of the payload is held.
    return speed >= 1 && mk.Element_Data_Size != 0 && mk.Buffer_Data[mk.Buffer_Cursor] == 0xBF;
}

void Begin_Cues(File_Mk& mk) {
    if (!Cues_Needed(mk)) {
        // Skipping moves the read offset, which keeps the dispatcher from opening the Master. A
        // large index thus costs no visit to its children.
        mk.Skip_Bytes(mk.Payload_Size(), "No need, skipping");
        return;
    }
    mk.CuePoint_Trace_Count = 0;
}

void Begin_CuePoint(File_Mk& mk) {
    // Same limit as for Seek: ten CuePoints are traced normally, later ones only with an error.
    if (mk.Trace_Active && mk.CuePoint_Trace_Count >= 10) mk.Keep_Element_Only_If_Error();
    ++mk.CuePoint_Trace_Count;
}

// Chapters and attachments.
void Begin_EditionEntry(File_Mk& mk) {
    mk.Editions.emplace_back();
    // An index and not a pointer, because adding another edition can move the existing ones in
    // memory.
    mk.Edition_Current = mk.Editions.size() - 1;
}

void Begin_AttachedFile(File_Mk& mk) {
    // Files are read one after the other into the same fields; without clearing, one that lacks a
    // description would show that of the file before it.
    mk.AttachedFile_Name.clear();
    mk.AttachedFile_MimeType.clear();
    mk.AttachedFile_Description.clear();
}

void Read_FileMimeType(File_Mk& mk) {
    const vosk::WideString value = mk.Read_Ascii();
    // Kept until the file's data are dealt with; converted to UTF-8 as the fields hold byte
    // strings.
    if (mk.Is_Element_Usable()) mk.AttachedFile_MimeType = value.Encode_Utf8();
}

void Read_FileDescription(File_Mk& mk) {
    const vosk::WideString value = mk.Read_Utf8();
    if (mk.Is_Element_Usable()) mk.AttachedFile_Description = value.Encode_Utf8();
}

// ---- Segment navigation ----

// The first Cluster of a Segment whose Tracks element was not met yet: the Tracks element the SeekHead names is
// read first, then the parser comes back to this Cluster; without such an entry nothing of the Segment can be
// understood, and the rest of it is passed over. A Tracks element read that way is passed over when reached again.
// Below ParseSpeed 1 a Cluster is not read once the frames read are enough (File_Mk::Pass_Over_Cluster), and the
// element where a jump to a SeekHead entry lands is checked. True when a jump is pending or the element was skipped.
bool Navigate_Segment_Child(File_Mk& mk, std::uint64_t code) {
    // The offset of the element's header, the form in which SeekHead entries point at elements and
    // the place to jump back to. With Source_Offset 1000, cursor 12 and a header of 12 bytes it is
    // 1000. The minimum prevents the subtraction from going below the buffer's start.
    const std::uint64_t position = mk.Source_Offset + mk.Buffer_Cursor - std::min(mk.Header_Size, mk.Buffer_Cursor);
    if (mk.Seek_Landing.Position != No_Value) {
        // The first element after the jump to a SeekHead entry: the one the entry names, or the entry is wrong
        // (it points into a Cluster, at junk or at another element).
        const Mk_Seek_Entry landing = mk.Seek_Landing;
        // Cleared before the comparison, so just the first element after the jump is checked. The
        // copy above is needed for the comparison and the message.
        mk.Seek_Landing.Position = No_Value;
        // Both the place and the identifier must match. A mismatch is only reported; the element
        // found there is then treated like any other.
        if (position != landing.Position || code != landing.SeekID)
            mk.Report_Parse_Error("SeekHead position " + std::to_string(landing.Position) +
                                  " does not hold the element it names");
    }
    if (code == File_Mk::Code_Cluster) {
        // Recorded before the Cluster may be passed over, so the offset is known even if its
        // content is not read.
        if (mk.First_Cluster_Offset == No_Value) mk.First_Cluster_Offset = position;
        if (mk.Pass_Over_Cluster(position)) return true;
    }
    if (code == File_Mk::Code_Cluster && mk.Tracks_Count == 0 && !mk.First_Cluster_Seen) {
        // Set before the attempt, which makes it a single one per Segment. When the parser returns
        // to this Cluster, the condition above is false and the Cluster is read.
        mk.First_Cluster_Seen = true;
        const auto tracks =
            std::find_if(mk.Seek_Entries.begin(), mk.Seek_Entries.end(),
                         [](const Mk_Seek_Entry& entry) { return entry.SeekID == File_Mk::Code_Tracks; });
        if (tracks != mk.Seek_Entries.end() && mk.Jump_In_Segment(tracks->Position)) {
            // The frames precede the headers needed to decode them, so the file cannot be played
            // while it is being received.
            mk.Fill_Field_By_Name(StreamKind::General, 0, "IsStreamable", vosk::WideString(u"No"), true);
            // The Cluster will be met a second time after the return, so this first encounter is
            // suppressed.
            mk.Suppress_Element();
            // The header offset, so that the Cluster is parsed again from its beginning. A value
            // other than 0 also tells Read_Element_Payload that a return is due.
            mk.Return_After_Tracks = position;
        }
        // No jump is pending if the SeekHead has no entry for Tracks or the jump to it was
        // refused. The fallback is to leave the Segment; if that is not possible either, the
        // result is false and the Cluster is read after all.
        if (mk.Goto_Offset == No_Value) mk.Jump_In_Segment(mk.Segment_End);
        return mk.Goto_Offset != No_Value;
    }
    // The end offset serves as the identity of the element. During the early visit Tracks_End is
    // still 0, so that pass is not caught here, and another Tracks element with a different end is
    // not caught either.
    if (code == File_Mk::Code_Tracks && mk.Tracks_End != 0 &&
        mk.Element_Stack[mk.Element_Depth].End_Offset == mk.Tracks_End) {
        // Read before, out of order.
        mk.Suppress_Element();
        // Saved first, because the field is cleared before the jump and the jump still needs the
        // offset.
        const std::uint64_t end = mk.Tracks_End;
        mk.Tracks_End = 0;
        mk.Abandon_Crc32_And_Jump(end);
        return mk.Goto_Offset != No_Value;
    }
    return false;
}

// ---- The tree ----

constexpr std::uint64_t Top = 0;

// clang-format off
const Tree_Entry Tree[] = {
    // EBML header
    {Top, 0x1A45DFA3, "EBML", Element_Kind::Master, nullptr},
    {0x1A45DFA3, 0x4286, "EBMLVersion", Element_Kind::UInteger, nullptr},
    {0x1A45DFA3, 0x42F7, "EBMLReadVersion", Element_Kind::UInteger, nullptr},
    {0x1A45DFA3, 0x42F2, "EBMLMaxIDLength", Element_Kind::UInteger, nullptr},
    {0x1A45DFA3, 0x42F3, "EBMLMaxSizeLength", Element_Kind::Leaf, &Read_EBMLMaxSizeLength},
    {0x1A45DFA3, 0x4282, "DocType", Element_Kind::Leaf, &Read_DocType},
    {0x1A45DFA3, 0x4287, "DocTypeVersion", Element_Kind::Leaf, &Read_DocTypeVersion},
    {0x1A45DFA3, 0x4285, "DocTypeReadVersion", Element_Kind::Leaf, &Read_DocTypeReadVersion},

    // Segment
    {Top, 0x18538067, "Segment", Element_Kind::Master, &Begin_Segment},
    {0x18538067, 0x114D9B74, "SeekHead", Element_Kind::Master, &Begin_SeekHead},
    {0x114D9B74, 0x4DBB, "Seek", Element_Kind::Master, &Begin_Seek},
    {0x4DBB, 0x53AB, "SeekID", Element_Kind::Leaf, &Read_SeekID},
    {0x4DBB, 0x53AC, "SeekPosition", Element_Kind::Leaf, &Read_SeekPosition},

    // Info
    {0x18538067, 0x1549A966, "Info", Element_Kind::Master, &Begin_Info},
    {0x1549A966, 0x2AD7B1, "TimecodeScale", Element_Kind::Leaf, &Read_TimecodeScale},
    {0x1549A966, 0x4489, "Duration", Element_Kind::Leaf, &Read_Duration},
    {0x1549A966, 0x7BA9, "Title", Element_Kind::Leaf, [](File_Mk& mk) { Read_General_Text(mk, "Title"); }},
    {0x1549A966, 0x4D80, "MuxingApp", Element_Kind::Leaf, [](File_Mk& mk) { Read_General_Text(mk, "Encoded_Library"); }},
    {0x1549A966, 0x5741, "WritingApp", Element_Kind::Leaf,
     [](File_Mk& mk) { Read_General_Text(mk, "Encoded_Application"); }},
    {0x1549A966, 0x4461, "DateUTC", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_DateUTC(); }},
    {0x1549A966, 0x73A4, "SegmentUID", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_SegmentUID(); }},
    {0x1549A966, 0x7384, "SegmentFilename", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Utf8_Traced(); }},
    {0x1549A966, 0x3C83AB, "PrevFilename", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Utf8_Traced(); }},
    {0x1549A966, 0x3E83BB, "NextFilename", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Utf8_Traced(); }},
    {0x1549A966, 0x3CB923, "PrevUID", Element_Kind::Data, nullptr},
    {0x1549A966, 0x3EB923, "NextUID", Element_Kind::Data, nullptr},
    {0x1549A966, 0x4444, "SegmentFamily", Element_Kind::Data, nullptr},
    {0x1549A966, 0x6924, "ChapterTranslate", Element_Kind::Master, nullptr},
    {0x6924, 0x69FC, "ChapterTranslateEditionUID", Element_Kind::UInteger, nullptr},
    {0x6924, 0x69BF, "ChapterTranslateCodec", Element_Kind::UInteger, nullptr},
    {0x6924, 0x69A5, "ChapterTranslateID", Element_Kind::Data, nullptr},

    // Tracks
    {0x18538067, 0x1654AE6B, "Tracks", Element_Kind::Master, &Begin_Tracks},
    {0x1654AE6B, 0xAE, "TrackEntry", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_TrackEntry(); }},
    {0xAE, 0xD7, "TrackNumber", Element_Kind::Leaf, &Read_TrackNumber},
    {0xAE, 0x83, "TrackType", Element_Kind::Leaf, &Read_TrackType},
    {0xAE, 0x86, "CodecID", Element_Kind::Leaf, &Read_CodecID},
    {0xAE, 0x63A2, "CodecPrivate", Element_Kind::Leaf, &Read_CodecPrivate},
    {0xAE, 0x73C5, "TrackUID", Element_Kind::Leaf, &Read_TrackUID},
    {0xAE, 0x88, "FlagDefault", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x55AA, "FlagForced", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x55AB, "FlagHearingImpaired", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x55AC, "FlagVisualImpaired", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x55AD, "FlagTextDescriptions", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x55AE, "FlagOriginal", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x55AF, "FlagCommentary", Element_Kind::Leaf, &Read_TrackFlag},
    {0xAE, 0x536E, "Name", Element_Kind::Leaf, &Read_TrackName},
    {0xAE, 0x22B59C, "Language", Element_Kind::Leaf, &Read_Language},
    {0xAE, 0x22B59D, "LanguageIETF", Element_Kind::Leaf, &Read_LanguageIETF},
    {0xAE, 0x23E383, "DefaultDuration", Element_Kind::Leaf, &Read_DefaultDuration},
    {0xAE, 0x23314F, "TrackTimecodeScale", Element_Kind::Float, nullptr},
    {0xAE, 0x258688, "CodecName", Element_Kind::Utf8, nullptr},
    {0xAE, 0x3A9697, "CodecSettings", Element_Kind::Utf8, nullptr},
    {0xAE, 0x3B4040, "CodecInfoURL", Element_Kind::Ascii, nullptr},
    {0xAE, 0x26B240, "CodecDownloadURL", Element_Kind::Ascii, nullptr},
    {0xAE, 0xB9, "FlagEnabled", Element_Kind::UInteger, nullptr},
    {0xAE, 0x9C, "FlagLacing", Element_Kind::UInteger, nullptr},
    {0xAE, 0xAA, "CodecDecodeAll", Element_Kind::UInteger, nullptr},
    {0xAE, 0x537F, "TrackOffset", Element_Kind::UInteger, nullptr},
    {0xAE, 0x6DE7, "MinCache", Element_Kind::UInteger, nullptr},
    {0xAE, 0x6DF8, "MaxCache", Element_Kind::UInteger, nullptr},
    {0xAE, 0x55EE, "MaxBlockAdditionID", Element_Kind::UInteger, nullptr},
    {0xAE, 0x56AA, "CodecDelay", Element_Kind::UInteger, nullptr},
    {0xAE, 0x56BB, "SeekPreRoll", Element_Kind::UInteger, nullptr},
    {0xAE, 0x6FAB, "TrackOverlay", Element_Kind::UInteger, nullptr},
    {0xAE, 0x7446, "AttachmentLink", Element_Kind::UInteger, nullptr},
    {0xAE, 0x234E7A, "DefaultDecodedFieldDuration", Element_Kind::UInteger, nullptr},
    {0xAE, 0xC0, "TrickTrackUID", Element_Kind::UInteger, nullptr},
    {0xAE, 0xC1, "TrickTrackSegmentUID", Element_Kind::UInteger, nullptr},
    {0xAE, 0xC6, "TrickTrackFlag", Element_Kind::UInteger, nullptr},
    {0xAE, 0xC7, "TrickMasterTrackUID", Element_Kind::UInteger, nullptr},
    {0xAE, 0xC4, "TrickMasterTrackSegmentUID", Element_Kind::UInteger, nullptr},
    {0xAE, 0x6624, "TrackTranslate", Element_Kind::Master, nullptr},
    {0x6624, 0x66FC, "TrackTranslateEditionUID", Element_Kind::UInteger, nullptr},
    {0x6624, 0x66BF, "TrackTranslateCodec", Element_Kind::UInteger, nullptr},
    {0x6624, 0x66A5, "TrackTranslateTrackID", Element_Kind::Data, nullptr},
    {0xAE, 0xE2, "TrackOperation", Element_Kind::Master, nullptr},
    {0xE2, 0xE3, "TrackCombinePlanes", Element_Kind::Master, nullptr},
    {0xE3, 0xE4, "TrackPlane", Element_Kind::Master, nullptr},
    {0xE4, 0xE5, "TrackPlaneUID", Element_Kind::UInteger, nullptr},
    {0xE4, 0xE6, "TrackPlaneType", Element_Kind::UInteger, nullptr},
    {0xE2, 0xE9, "TrackJoinBlocks", Element_Kind::Master, nullptr},
    {0xE9, 0xED, "TrackJoinUID", Element_Kind::UInteger, nullptr},

    // TrackEntry / Video
    {0xAE, 0xE0, "Video", Element_Kind::Master, &Begin_Video},
    {0xE0, 0xB0, "PixelWidth", Element_Kind::Leaf, &Read_PixelSize},
    {0xE0, 0xBA, "PixelHeight", Element_Kind::Leaf, &Read_PixelSize},
    {0xE0, 0x54B0, "DisplayWidth", Element_Kind::Leaf, &Read_DisplaySize},
    {0xE0, 0x54BA, "DisplayHeight", Element_Kind::Leaf, &Read_DisplaySize},
    {0xE0, 0x54AA, "PixelCropBottom", Element_Kind::Leaf, &Read_PixelCrop},
    {0xE0, 0x54BB, "PixelCropTop", Element_Kind::Leaf, &Read_PixelCrop},
    {0xE0, 0x54CC, "PixelCropLeft", Element_Kind::Leaf, &Read_PixelCrop},
    {0xE0, 0x54DD, "PixelCropRight", Element_Kind::Leaf, &Read_PixelCrop},
    {0xE0, 0x53B8, "StereoMode", Element_Kind::Leaf, &Read_StereoMode},
    {0xE0, 0x53B9, "OldStereoMode", Element_Kind::Leaf, &Read_StereoMode},
    {0xE0, 0x2383E3, "FrameRate", Element_Kind::Leaf, &Read_FrameRate},
    {0xE0, 0x9D, "FieldOrder", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_FieldOrder(); }},
    {0xE0, 0x55B0, "Colour", Element_Kind::Master, nullptr},
    {0x55B0, 0x55B1, "MatrixCoefficients", Element_Kind::Leaf,
     [](File_Mk& mk) { mk.Read_Colour_Code("matrix_coefficients"); }},
    {0x55B0, 0x55B2, "BitsPerChannel", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B3, "ChromaSubsamplingHorz", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B4, "ChromaSubsamplingVert", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B5, "CbSubsamplingHorz", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B6, "CbSubsamplingVert", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B7, "ChromaSitingHorz", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B8, "ChromaSitingVert", Element_Kind::UInteger, nullptr},
    {0x55B0, 0x55B9, "Range", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Range(); }},
    {0x55B0, 0x55BA, "TransferCharacteristics", Element_Kind::Leaf,
     [](File_Mk& mk) { mk.Read_Colour_Code("transfer_characteristics"); }},
    {0x55B0, 0x55BB, "Primaries", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Colour_Code("colour_primaries"); }},
    {0x55B0, 0x55BC, "MaxCLL", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Content_Light_Level("MaxCLL"); }},
    {0x55B0, 0x55BD, "MaxFALL", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Content_Light_Level("MaxFALL"); }},
    {0x55B0, 0x55D0, "MasteringMetadata", Element_Kind::Master, nullptr},
    {0x55D0, 0x55D1, "PrimaryRChromaticityX", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(4); }},
    {0x55D0, 0x55D2, "PrimaryRChromaticityY", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(5); }},
    {0x55D0, 0x55D3, "PrimaryGChromaticityX", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(0); }},
    {0x55D0, 0x55D4, "PrimaryGChromaticityY", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(1); }},
    {0x55D0, 0x55D5, "PrimaryBChromaticityX", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(2); }},
    {0x55D0, 0x55D6, "PrimaryBChromaticityY", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(3); }},
    {0x55D0, 0x55D7, "WhitePointChromaticityX", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(6); }},
    {0x55D0, 0x55D8, "WhitePointChromaticityY", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Chromaticity(7); }},
    {0x55D0, 0x55D9, "LuminanceMax", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Luminance(1); }},
    {0x55D0, 0x55DA, "LuminanceMin", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_Luminance(0); }},
    {0xE0, 0x7670, "Projection", Element_Kind::Master, &Begin_Projection},
    {0x7670, 0x7671, "ProjectionType", Element_Kind::Leaf, &Read_ProjectionType},
    {0x7670, 0x7672, "ProjectionPrivate", Element_Kind::Data, nullptr},
    {0x7670, 0x7673, "ProjectionPoseYaw", Element_Kind::Leaf, &Read_ProjectionPose},
    {0x7670, 0x7674, "ProjectionPosePitch", Element_Kind::Leaf, &Read_ProjectionPose},
    {0x7670, 0x7675, "ProjectionPoseRoll", Element_Kind::Leaf, &Read_ProjectionPose},
    {0xE0, 0x9A, "FlagInterlaced", Element_Kind::UInteger, nullptr},
    {0xE0, 0x53C0, "AlphaMode", Element_Kind::UInteger, nullptr},
    {0xE0, 0x54B2, "DisplayUnit", Element_Kind::UInteger, nullptr},
    {0xE0, 0x54B3, "AspectRatioType", Element_Kind::UInteger, nullptr},
    {0xE0, 0x2EB524, "ColourSpace", Element_Kind::Data, nullptr},
    {0xE0, 0x2FB523, "GammaValue", Element_Kind::Float, nullptr},

    // TrackEntry / Audio
    {0xAE, 0xE1, "Audio", Element_Kind::Master, &Begin_Audio},
    {0xE1, 0x9F, "Channels", Element_Kind::Leaf, &Read_Audio_Number},
    {0xE1, 0x6264, "BitDepth", Element_Kind::Leaf, &Read_Audio_Number},
    {0xE1, 0xB5, "SamplingFrequency", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_SamplingFrequency(); }},
    {0xE1, 0x78B5, "OutputSamplingFrequency", Element_Kind::Leaf, &Read_OutputSamplingFrequency},
    {0xE1, 0x7D7B, "ChannelPositions", Element_Kind::Data, nullptr},

    // TrackEntry / ContentEncodings
    {0xAE, 0x6D80, "ContentEncodings", Element_Kind::Master, nullptr},
    {0x6D80, 0x6240, "ContentEncoding", Element_Kind::Master, nullptr},
    {0x6240, 0x5031, "ContentEncodingOrder", Element_Kind::UInteger, nullptr},
    {0x6240, 0x5032, "ContentEncodingScope", Element_Kind::UInteger, nullptr},
    {0x6240, 0x5033, "ContentEncodingType", Element_Kind::UInteger, nullptr},
    {0x6240, 0x5034, "ContentCompression", Element_Kind::Master, &Begin_ContentCompression},
    {0x5034, 0x4254, "ContentCompAlgo", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_ContentCompAlgo(); }},
    {0x5034, 0x4255, "ContentCompSettings", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_ContentCompSettings(); }},
    {0x6240, 0x5035, "ContentEncryption", Element_Kind::Master, nullptr},
    {0x5035, 0x47E1, "ContentEncAlgo", Element_Kind::UInteger, nullptr},
    {0x5035, 0x47E2, "ContentEncKeyID", Element_Kind::Data, nullptr},
    {0x5035, 0x47E3, "ContentSignature", Element_Kind::Data, nullptr},
    {0x5035, 0x47E4, "ContentSigKeyID", Element_Kind::Data, nullptr},
    {0x5035, 0x47E5, "ContentSigAlgo", Element_Kind::UInteger, nullptr},
    {0x5035, 0x47E6, "ContentSigHashAlgo", Element_Kind::UInteger, nullptr},

    // TrackEntry / BlockAdditionMapping
    {0xAE, 0x41E4, "BlockAdditionMapping", Element_Kind::Master, &Begin_BlockAdditionMapping},
    {0x41E4, 0x41A4, "BlockAddIDName", Element_Kind::Ascii, nullptr},
    {0x41E4, 0x41E7, "BlockAddIDType", Element_Kind::Leaf, &Read_BlockAddIDType},
    {0x41E4, 0x41F0, "BlockAddIDValue", Element_Kind::Leaf, &Read_BlockAddIDValue},
    {0x41E4, 0x41ED, "BlockAddIDExtraData", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_BlockAddIDExtraData(); }},

    // Cluster
    {0x18538067, 0x1F43B675, "Cluster", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_Cluster(); }},
    {0x1F43B675, 0xE7, "Timecode", Element_Kind::Leaf, &Read_Cluster_Timecode},
    {0x1F43B675, 0xA3, "SimpleBlock", Element_Kind::Whole, &Begin_SimpleBlock},
    {0x1F43B675, 0xA0, "BlockGroup", Element_Kind::Master, &Begin_BlockGroup},
    {0x1F43B675, 0xA7, "Position", Element_Kind::UInteger, nullptr},
    {0x1F43B675, 0xAB, "PrevSize", Element_Kind::UInteger, nullptr},
    {0x1F43B675, 0x5854, "SilentTracks", Element_Kind::Master, nullptr},
    {0x5854, 0x58D7, "SilentTrackNumber", Element_Kind::UInteger, nullptr},
    {0x1F43B675, 0xAF, "EncryptedBlock", Element_Kind::Data, nullptr},
    {0xA0, 0xA1, "Block", Element_Kind::Whole, &Read_Block},
    {0xA0, 0x9B, "BlockDuration", Element_Kind::Leaf, &Read_BlockDuration},
    {0xA0, 0xFA, "ReferencePriority", Element_Kind::UInteger, nullptr},
    {0xA0, 0xFB, "ReferenceBlock", Element_Kind::UInteger, nullptr},
    {0xA0, 0xFD, "ReferenceVirtual", Element_Kind::UInteger, nullptr},
    {0xA0, 0x75A2, "DiscardPadding", Element_Kind::UInteger, nullptr},
    {0xA0, 0xA2, "BlockVirtual", Element_Kind::Data, nullptr},
    {0xA0, 0xA4, "CodecState", Element_Kind::Data, nullptr},
    {0xA0, 0x8E, "Slices", Element_Kind::Master, nullptr},
    {0x8E, 0xE8, "TimeSlice", Element_Kind::Master, nullptr},
    {0xE8, 0xCC, "LaceNumber", Element_Kind::UInteger, nullptr},
    {0xE8, 0xCD, "FrameNumber", Element_Kind::UInteger, nullptr},
    {0xE8, 0xCB, "BlockAdditionID", Element_Kind::UInteger, nullptr},
    {0xE8, 0xCE, "Delay", Element_Kind::UInteger, nullptr},
    {0xE8, 0xCF, "SliceDuration", Element_Kind::UInteger, nullptr},
    {0xA0, 0xC8, "ReferenceFrame", Element_Kind::Master, nullptr},
    {0xC8, 0xC9, "ReferenceOffset", Element_Kind::UInteger, nullptr},
    {0xC8, 0xCA, "ReferenceTimeCode", Element_Kind::UInteger, nullptr},
    {0xA0, 0x75A1, "BlockAdditions", Element_Kind::Master, nullptr},
    {0x75A1, 0xA6, "BlockMore", Element_Kind::Master, &Begin_BlockMore},
    {0xA6, 0xEE, "BlockAddID", Element_Kind::Leaf, &Read_BlockAddID},
    {0xA6, 0xA5, "BlockAdditional", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_BlockAdditional(); }},

    // Cues
    {0x18538067, 0x1C53BB6B, "Cues", Element_Kind::Master, &Begin_Cues},
    {0x1C53BB6B, 0xBB, "CuePoint", Element_Kind::Master, &Begin_CuePoint},
    {0xBB, 0xB3, "CueTime", Element_Kind::UInteger, nullptr},
    {0xBB, 0xB7, "CueTrackPositions", Element_Kind::Master, nullptr},
    {0xB7, 0xF7, "CueTrack", Element_Kind::UInteger, nullptr},
    {0xB7, 0xF1, "CueClusterPosition", Element_Kind::UInteger, nullptr},
    {0xB7, 0xF0, "CueRelativePosition", Element_Kind::UInteger, nullptr},
    {0xB7, 0xB2, "CueDuration", Element_Kind::UInteger, nullptr},
    {0xB7, 0x5378, "CueBlockNumber", Element_Kind::UInteger, nullptr},
    {0xB7, 0xEA, "CueCodecState", Element_Kind::UInteger, nullptr},
    {0xB7, 0xDB, "CueReference", Element_Kind::Master, nullptr},
    {0xDB, 0x96, "CueRefTime", Element_Kind::UInteger, nullptr},
    {0xDB, 0x97, "CueRefCluster", Element_Kind::UInteger, nullptr},
    {0xDB, 0x535F, "CueRefNumber", Element_Kind::UInteger, nullptr},
    {0xDB, 0xEB, "CueRefCodecState", Element_Kind::UInteger, nullptr},

    // Attachments
    {0x18538067, 0x1941A469, "Attachments", Element_Kind::Master, nullptr},
    {0x1941A469, 0x61A7, "AttachedFile", Element_Kind::Master, &Begin_AttachedFile},
    {0x61A7, 0x467E, "FileDescription", Element_Kind::Leaf, &Read_FileDescription},
    {0x61A7, 0x4660, "FileMimeType", Element_Kind::Leaf, &Read_FileMimeType},
    {0x61A7, 0x466E, "FileName", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_FileName(); }},
    {0x61A7, 0x465C, "FileData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_FileData(); }},
    {0x61A7, 0x46AE, "FileUID", Element_Kind::UInteger, nullptr},
    {0x61A7, 0x4661, "FileUsedStartTime", Element_Kind::UInteger, nullptr},
    {0x61A7, 0x4662, "FileUsedEndTime", Element_Kind::UInteger, nullptr},
    {0x61A7, 0x4675, "FileReferral", Element_Kind::Data, nullptr},

    // Chapters
    {0x18538067, 0x1043A770, "Chapters", Element_Kind::Master, nullptr},
    {0x1043A770, 0x45B9, "EditionEntry", Element_Kind::Master, &Begin_EditionEntry},
    {0x45B9, 0x45BC, "EditionUID", Element_Kind::UInteger, nullptr},
    {0x45B9, 0x45BD, "EditionFlagHidden", Element_Kind::UInteger, nullptr},
    {0x45B9, 0x45DB, "EditionFlagDefault", Element_Kind::UInteger, nullptr},
    {0x45B9, 0x45DD, "EditionFlagOrdered", Element_Kind::UInteger, nullptr},
    {0x45B9, 0xB6, "ChapterAtom", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_ChapterAtom(); }},
    {0xB6, 0xB6, "ChapterAtom", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_ChapterAtom(); }},
    {0xB6, 0x73C4, "ChapterUID", Element_Kind::UInteger, nullptr},
    {0xB6, 0x5654, "ChapterStringUID", Element_Kind::Utf8, nullptr},
    {0xB6, 0x91, "ChapterTimeStart", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_ChapterTimeStart(); }},
    {0xB6, 0x92, "ChapterTimeEnd", Element_Kind::UInteger, nullptr},
    {0xB6, 0x98, "ChapterFlagHidden", Element_Kind::UInteger, nullptr},
    {0xB6, 0x4598, "ChapterFlagEnabled", Element_Kind::UInteger, nullptr},
    {0xB6, 0x6E67, "ChapterSegmentUID", Element_Kind::Data, nullptr},
    {0xB6, 0x6EBC, "ChapterSegmentEditionUID", Element_Kind::UInteger, nullptr},
    {0xB6, 0x63C3, "ChapterPhysicalEquiv", Element_Kind::UInteger, nullptr},
    {0xB6, 0x8F, "ChapterTrack", Element_Kind::Master, nullptr},
    {0x8F, 0x89, "ChapterTrackUID", Element_Kind::UInteger, nullptr},
    {0xB6, 0x80, "ChapterDisplay", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_ChapterDisplay(); }},
    {0x80, 0x85, "ChapString", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_ChapString(); }},
    {0x80, 0x437C, "ChapLanguage", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_ChapLanguage(); }},
    {0x80, 0x437D, "ChapLanguageIETF", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_ChapLanguageIETF(); }},
    {0x80, 0x437E, "ChapCountry", Element_Kind::Ascii, nullptr},
    {0xB6, 0x6944, "ChapProcess", Element_Kind::Master, nullptr},
    {0x6944, 0x6955, "ChapProcessCodecID", Element_Kind::UInteger, nullptr},
    {0x6944, 0x450D, "ChapProcessPrivate", Element_Kind::Data, nullptr},
    {0x6944, 0x6911, "ChapProcessCommand", Element_Kind::Master, nullptr},
    {0x6911, 0x6922, "ChapProcessTime", Element_Kind::UInteger, nullptr},
    {0x6911, 0x6933, "ChapProcessData", Element_Kind::Data, nullptr},

    // Tags
    {0x18538067, 0x1254C367, "Tags", Element_Kind::Master, nullptr},
    {0x1254C367, 0x7373, "Tag", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_Tag(); }},
    {0x7373, 0x63C0, "Targets", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_Targets(); }},
    {0x63C0, 0x68CA, "TargetTypeValue", Element_Kind::UInteger, nullptr},
    {0x63C0, 0x63CA, "TargetType", Element_Kind::Ascii, nullptr},
    {0x63C0, 0x63C5, "TagTrackUID", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_TagTrackUID(); }},
    {0x63C0, 0x63C9, "TagEditionUID", Element_Kind::UInteger, nullptr},
    {0x63C0, 0x63C4, "TagChapterUID", Element_Kind::UInteger, nullptr},
    {0x63C0, 0x63C6, "TagAttachmentUID", Element_Kind::UInteger, nullptr},
    {0x7373, 0x67C8, "SimpleTag", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_SimpleTag(); }},
    {0x67C8, 0x67C8, "SimpleTag", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_SimpleTag(); }},
    {0x67C8, 0x45A3, "TagName", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_TagName(); }},
    {0x67C8, 0x4487, "TagString", Element_Kind::Leaf, [](File_Mk& mk) { mk.Read_TagString(); }},
    {0x67C8, 0x447A, "TagLanguage", Element_Kind::Ascii, nullptr},
    {0x67C8, 0x447B, "TagLanguageIETF", Element_Kind::Ascii, nullptr},
    {0x67C8, 0x4484, "TagDefault", Element_Kind::UInteger, nullptr},
    {0x67C8, 0x4485, "TagBinary", Element_Kind::Data, nullptr},

    // Brinemold reversibility data
    {Top, 0x207262, "BrinemoldBlock", Element_Kind::Master, [](File_Mk& mk) { mk.Begin_Brinemold_Block(); }},
    {0x207262, 0x81, "BeforeData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_BeforeData(); }},
    {0x207262, 0x82, "AfterData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207262, 0x83, "MaskAdditionBeforeData", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Masked_BeforeData(&mk.Brinemold_BeforeData_Base, true); }},
    {0x207262, 0x84, "MaskAdditionAfterData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207262, 0x85, "InData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207262, 0x86, "MaskAdditionInData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207262, 0x90, "FileName", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_FileName(); }},
    {0x207262, 0x91, "MaskAdditionFileName", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Masked_FileName(&mk.Brinemold_FileName_Base, true); }},
    {0x207262, 0xA0, "FileHash", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_FileHash(); }},
    {Top, 0x207274, "BrinemoldTrack", Element_Kind::Master, [](File_Mk& mk) { mk.Start_Brinemold_Track(); }},
    {0x207274, 0x81, "BeforeData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_BeforeData(); }},
    {0x207274, 0x82, "AfterData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207274, 0x83, "MaskBaseBeforeData", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Masked_BeforeData(&mk.Brinemold_BeforeData_Base, false); }},
    {0x207274, 0x84, "MaskBaseAfterData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207274, 0x85, "InData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207274, 0x86, "MaskBaseInData", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_Data(); }},
    {0x207274, 0x90, "FileName", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_FileName(); }},
    {0x207274, 0x91, "MaskBaseFileName", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Masked_FileName(&mk.Brinemold_FileName_Base, false); }},
    {0x207274, 0xA0, "FileHash", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_FileHash(); }},
    {Top, 0x207273, "BrinemoldSegment", Element_Kind::Master, nullptr},
    {0x207273, 0x85, "InData", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Masked_BeforeData(nullptr, false); }},
    {0x207273, 0x90, "FileName", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Masked_FileName(nullptr, false); }},
    {0x207273, 0xA0, "FileHash", Element_Kind::Whole, [](File_Mk& mk) { mk.Read_Brinemold_FileHash(); }},
    {0x207273, 0xF0, "LibraryName", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Library_Text("LibraryName"); }},
    {0x207273, 0xF1, "LibraryVersion", Element_Kind::Whole,
     [](File_Mk& mk) { mk.Read_Brinemold_Library_Text("LibraryVersion"); }},
};
// clang-format on

// The entries by parent and element code (both without marker), in an open-addressing table: every element of the
// file is looked up, and a probe or two costs less than a search through the sorted entries.
struct Tree_Index {
    // Entry, not Key, tells whether a slot is in use; 0 is a key like others.
    struct Slot {
        std::uint64_t Key = 0;
        const Tree_Entry* Entry = nullptr; // null: the slot is free
    };
    // A power of two, more than three times the entries: the probes stay short.
    static constexpr std::size_t Slot_Count = 1024;
    // Besides keeping probes short, this guarantees free slots. Both loops below depend on that: a
    // search for an absent key ends only at a free slot.
    static_assert(std::size(Tree) * 3 < Slot_Count);
    std::array<Slot, Slot_Count> Slots{};

    // The parent takes the upper 32 bits and the element the lower 32, so both must fit in 32
    // bits. TrackNumber (D7) in TrackEntry (AE) has the codes 57 and 2E and the key 0x2E00000057.
    static std::uint64_t Key(std::uint64_t parent, std::uint64_t code) { return parent << 32 | code; }
    // Fibonacci hashing: the top bits of the key times 2^64 over the golden ratio.
    static std::size_t First_Slot(std::uint64_t key) {
        // A shift by 54 leaves the top 10 bits, a number from 0 to 1023, which matches Slot_Count.
        // If the size is changed, the shift must change with it.
        return static_cast<std::size_t>(key * 0x9E3779B97F4A7C15u >> 54);
    }
    // The mask takes slot 1023 back to 0; it works because the size is a power of two.
    static std::size_t Next_Slot(std::size_t slot) { return (slot + 1) & (Slot_Count - 1); }

    Tree_Index() {
        for (const Tree_Entry& entry : Tree) {
            // Keys are built from codes without markers, as the dispatcher passes them.
            // ChapterDisplay (80) becomes 0 as a parent, the same as the top level, so its
            // children and the top-level elements share one range of keys and need codes that
            // differ from each other.
            const std::uint64_t key = Key(entry.Parent == Top ? 0 : Code(entry.Parent), Code(entry.Id));
            std::size_t slot = First_Slot(key);
            // Stops at a free slot or at the same key. Entries are not removed later, so a search
            // that follows the same path meets the entry before any free slot.
            while (Slots[slot].Entry && Slots[slot].Key != key)
                slot = Next_Slot(slot);
            // A pair listed twice keeps its first entry.
            if (!Slots[slot].Entry) Slots[slot] = {key, &entry};
        }
    }

    const Tree_Entry* Find(std::uint64_t parent, std::uint64_t code) const {
        // A larger code would spill into the parent's half of the key and could match an unrelated
        // entry. The identifiers in the tree have at most four bytes, so nothing is missed.
        if (parent > 0xFFFFFFFF || code > 0xFFFFFFFF) return nullptr;
        const std::uint64_t key = Key(parent, code);
        // Follows the same sequence of slots as the constructor; the first free slot proves that
        // the pair is not in the tree.
        for (std::size_t slot = First_Slot(key); Slots[slot].Entry; slot = Next_Slot(slot))
            if (Slots[slot].Key == key) return Slots[slot].Entry;
        return nullptr;
    }
};

// Built on the first call and then shared by the parsers, which only read it. C++ makes the
// initialization of a local static safe when several threads arrive together. The entries point
// into Tree, which lives as long as the program.
const Tree_Index& Index() {
    static const Tree_Index index;
    return index;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Payload dispatch

void File_Mk::Read_Element_Payload() {
    const std::uint64_t code = Current_Element_Code;
    // The current element is at Element_Depth and its parent one below. At depth 1 the parent is
    // 0, the value the index uses for the top level.
    const std::uint64_t parent = Element_Depth >= 2 ? Element_Stack[Element_Depth - 1].Code : 0;
    const bool whole_held = Payload_Size() <= Element_Data_Size;

    // A leaf is read once it is all held; one the buffer cannot hold is passed over.
    const auto held_or_skipped = [&]() {
        // Three outcomes: true means the payload is complete and can be read; false means it was
        // either skipped for good or marked as waiting. Callers need not tell the last two apart,
        // as Awaits_More_Data does so after the dispatch.
        if (whole_held) return true;
        // With a limit of 64 MiB, an incomplete leaf of 70 MiB is skipped and one of 5 MiB is
        // waited for. Waiting for more than the buffer may hold would never end.
        if (Payload_Size() > Maximum_Element_Size) {
            Trace_ElementInfo_Add_Text("Block is too big");
            Report_Parse_Error("Block is too big");
            Skip_Bytes(Payload_Size(), "Data");
        } else {
            Mark_Element_Waiting();
        }
        return false;
    };

    // Comes before the lookup, since a jump makes the element's own action pointless. On true the
    // function leaves at once, without updating the checksums: the element was skipped or the
    // parser is about to move elsewhere.
    if (Element_Depth == 2 && parent == Code_Segment && Navigate_Segment_Child(*this, code)) return;

    // The helper's CRC-32 of a block runs while the block is read, and ends before its bytes can move.
    struct Crc32_Ahead_Scope {
        File_Mk& Mk;
        // Start and finish are paired by construction and destruction, so the helper is also ended
        // if an action leaves by an exception. Copying is forbidden because a second object would
        // finish the same work twice.
        explicit Crc32_Ahead_Scope(File_Mk& mk) : Mk(mk) { Mk.Start_Crc32_Ahead(); }
        ~Crc32_Ahead_Scope() { Mk.Finish_Crc32_Ahead(); }
        Crc32_Ahead_Scope(const Crc32_Ahead_Scope&) = delete;
        Crc32_Ahead_Scope& operator=(const Crc32_Ahead_Scope&) = delete;
    };
    // Held in an optional so that it can be ended at a chosen point below, before the function
    // returns.
    std::optional<Crc32_Ahead_Scope> crc32_ahead(std::in_place, *this);

    // The codes made up by the parser for frames and junk are tested before the tree, which has no
    // rows for them.
    if (code == Code_Lace) {
        Hand_Frame_To_Track();
    } else if (code == Code_Junk_Run) {
        Skip_Junk();
    } else if (code == Code_Invalid_Byte && Header_Size == 1) {
        // The byte was read with the header (ChapterDisplay, 80, has the same code but a header of 2 bytes or more).
    } else if (code == Code_Crc32) {
        // CRC-32 and Void may occur inside any EBML Master, so they are recognised before the
        // lookup by parent, which would otherwise need rows for them under each one.
        Label_Element("CRC-32");
        if (held_or_skipped()) Read_Crc32_Element();
    } else if (code == Code_Void) {
        Label_Element("Void");
        if (held_or_skipped()) Skip_Void();
    } else if (const Tree_Entry* entry = Index().Find(parent, code)) {
        Label_Element(entry->Name);
        // From here the kind alone decides; the name has been set first, so skipped and waiting
        // elements are labelled too.
        switch (entry->Kind) {
        case Element_Kind::Master:
            if (entry->Run) entry->Run(*this);
            // The Master is opened only if its action consumed nothing and is not waiting. This is
            // how Begin_Info, Begin_Tracks and Begin_Cues prevent their children from being
            // visited: they skip the payload.
            if (!Awaits_More_Data() && Element_Read_Offset == 0) Mark_Element_As_Container();
            break;
        case Element_Kind::Leaf:
            // When the payload is incomplete the action does not run at all, so a Leaf action has
            // no partial state to undo when the element is dispatched again.
            if (held_or_skipped()) entry->Run(*this);
            break;
        case Element_Kind::Whole:
            entry->Run(*this);
            break;
        case Element_Kind::UInteger:
            // The returned value is dropped; the call is made to consume the payload and show it
            // in the trace.
            if (held_or_skipped()) Read_UInteger();
            break;
        case Element_Kind::Float:
            if (held_or_skipped()) Read_Float();
            break;
        case Element_Kind::Utf8:
            if (held_or_skipped()) Read_Utf8();
            break;
        case Element_Kind::Ascii:
            if (held_or_skipped()) Read_Ascii();
            break;
        case Element_Kind::Data:
            // No test for held data is needed, because skipping does not look at the bytes.
            Skip_Bytes(Payload_Size(), "Data");
            break;
        }
    } else {
        // An identifier that is not listed under this parent is passed over by its size, even if
        // it is known elsewhere in the tree, and parsing goes on behind it.
        Skip_Bytes(Payload_Size(), "Unknown");
    }

    // Ended explicitly and before the return below, because the buffer may be moved or refilled
    // once this function has returned, and the helper reads from it.
    crc32_ahead.reset();
    // A waiting element has not been read, so it must neither enter the checksums nor count as the
    // end of Tracks.
    if (Awaits_More_Data()) return;
    Update_Crc32_Checks();

    // The late Tracks element is read: back to the first Cluster.
    if (Return_After_Tracks != 0 && Tracks_End != 0) {
        // The absolute offset just behind the bytes read so far; for a Master that was opened,
        // this is where its children begin.
        const std::uint64_t after = Source_Offset + Buffer_Cursor + Element_Read_Offset;
        // An element without children is finished, so its end is its own End_Offset. For an opened
        // Master the end reached is the start of its payload, which equals Tracks_End only if
        // nothing follows in Tracks.
        const bool read_to_end = !Payload_Has_Children;
        const std::uint64_t end = read_to_end ? Element_Stack[Element_Depth].End_Offset : after;
        // Met by the last element inside Tracks. If Tracks ends at 9000, a CodecPrivate ending at
        // 9000 triggers the return, while an earlier one ending at 5200 does not.
        if (end == Tracks_End) {
            // The Segment, at depth 1, stays on the stack in both cases. A finished element at
            // depth 4 leaves two levels, down to Tracks; an opened Master with nothing left in it
            // leaves the Segment alone.
            const std::uint64_t keep = read_to_end ? 2 : 1;
            while (Element_Depth > keep)
                Pop_Element();
            // Copied and cleared before the jump, so the return happens once. Tracks_End keeps its
            // value, which lets Navigate_Segment_Child recognise this Tracks element when the
            // parser reaches it again in file order.
            const std::uint64_t target = Return_After_Tracks;
            Return_After_Tracks = 0;
            // The target is registered before the jump to it is requested.
            Navigation_Targets.insert(target);
            Jump_To_Offset(target);
        }
    }
}

} // namespace orbicle
