// The delivery profiles: which ARD_ZDF profile fits the content, the order the profile checks run in, how their
// findings are recorded, and the General "CompliantWith" list of the profiles a file meets.
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/container/mxf/Mxf_Codes.h"
#include "parsers/container/mxf/Mxf_Conformance.h"

namespace orbicle {

namespace {

// Taken from the table, so that a row added there is checked without a change here.
constexpr std::size_t Ard_Zdf_Profile_Count = std::size(Mxf_Profile_Table);

// The video of each content kind (kind = index).
struct Content_Kind {
    // Compared as exact text with the Format field of the video stream.
    const char* Format;
    std::uint64_t Height;
    std::uint64_t Other_Height; // 0: none
    // Compared with ==, which works because 25 and 50 are exact in a double; a rate of 24.975
    // matches no row.
    double FrameRate;
};
// The order is part of the data: a row's index must equal the low byte of the matching profile
// codes. A row inserted in the middle would shift the kinds after it. Index 3, for instance, is
// MPEG Video at 25 fps with 576 or 608 lines.
constexpr Content_Kind Content_Kinds[] = {
    {"MPEG Video", 1080, 0, 25}, {"AVC", 1080, 0, 25}, {"AVC", 720, 0, 50},  {"MPEG Video", 576, 608, 25},
    {"DV", 576, 0, 25},          {"AVC", 1080, 0, 50}, {"AVC", 2160, 0, 50},
};
// The audio class stands in a profile code above the low byte; this one is preferred for more than
// 8 channels.
constexpr std::uint32_t Audio_Class_Many = 16;

} // namespace

// Returns an index into Mxf_Profile_Table, or -1 if nothing fits. content is filled in either
// case, so the caller can say what was found.
int File_Mxf::Detect_Mxf_ArdZdf_Profile(std::string& content) {
    const std::uint64_t videos = Count_Streams(StreamKind::Video);
    if (videos != 1) {
        content = std::to_string(videos) + " video streams";
        return -1;
    }
    const vosk::WideString& format = Query_Field_By_Name_Ref(StreamKind::Video, 0, "Format");
    const vosk::WideString& height = Query_Field_By_Name_Ref(StreamKind::Video, 0, "Height");
    const vosk::WideString& rate = Query_Field_By_Name_Ref(StreamKind::Video, 0, "FrameRate");
    content = format.Encode_Utf8() + " " + height.Encode_Utf8() + " at " + rate.Encode_Utf8() + " fps";

    const std::string format_text = format.Encode_Utf8();
    const std::uint64_t lines = height.Parse_Int64u();
    const double frame_rate = rate.Parse_Float64();
    int kind = -1;
    // Stops at the first matching row, as kind is then no longer negative.
    for (std::size_t k = 0; k < std::size(Content_Kinds) && kind < 0; ++k) {
        const Content_Kind& candidate = Content_Kinds[k];
        if (format_text == candidate.Format &&
            (lines == candidate.Height || (candidate.Other_Height != 0 && lines == candidate.Other_Height)) &&
            frame_rate == candidate.FrameRate)
            kind = static_cast<int>(k);
    }
    if (kind < 0) return -1;

    std::uint64_t channels = 0;
    // Channels are summed over the audio streams, so sixteen mono streams count the same as one
    // stream of sixteen channels.
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Audio); ++position)
        channels += Query_Field_By_Name_Ref(StreamKind::Audio, position, "Channel(s)").Parse_Int64u();
    int found = -1;
    // A code of 0x1003 means kind 3 with audio class 16. With more than 8 channels the first such
    // row of the kind is returned at once; otherwise, or if there is none, the first row of the
    // kind is used.
    for (std::size_t index = 0; index < Ard_Zdf_Profile_Count; ++index) {
        const std::uint32_t code = Mxf_Profile_Table[index].Code;
        if (static_cast<int>(code & 0xFF) != kind) continue;
        if (found < 0) found = static_cast<int>(index);
        if (channels > 8 && (code >> 8) == Audio_Class_Many) return static_cast<int>(index);
    }
    return found;
}

// The MCA labels of each sound descriptor that carries the SMPTE ST 2067-2 channel assignment, reported for its
// track's stream.
void File_Mxf::Check_Mxf_Channel_Assignments() {
    const std::string assignment = Make_Mxf_UL(0x060E2B340401010D, 0x0402021004010000);
    for (const auto& [uid, descriptor] : Descriptors) {
        // A negative StreamPos means the descriptor has no stream to report for.
        if (descriptor.StreamKind != StreamKind::Audio || descriptor.StreamPos < 0) continue;
        const Mxf_Set_Items& items = Get_Mxf_Set_Values_Of_Kind(uid, Get_Mxf_Set_Kind(uid));
        const std::string* value = Find_Mxf_Property_Value(items, Item_ChannelAssignment);
        if (!value || !Equal_Mxf_Values(*value, assignment)) continue;
        // A fresh list for each descriptor keeps its findings under its own track identifier.
        Conformance_Message_List list;
        // 0xFFFFFFFF marks a descriptor without a linked track; the ID of its audio stream is used
        // in its place.
        if (descriptor.LinkedTrackID != 0xFFFFFFFF)
            list.Current_Id = std::to_string(descriptor.LinkedTrackID);
        else
            list.Current_Id =
                Query_Field_By_Name_Ref(StreamKind::Audio, static_cast<std::uint64_t>(descriptor.StreamPos), "ID")
                    .Encode_Utf8();
        Check_Mxf_MCA_Track_Labels(items, Get_SubDescriptor_References(uid), list);
        Add_Conformance_List_Messages("MXF ChannelAssignment", "SMPTE_ST_2067-2", list, 0);
    }
}

// Runs the ARD_ZDF profiles first, then ST 2067-204, then the IMF track file checks. A profile
// that is met adds a CompliantWith entry whether or not it was requested, while findings are added
// for requested or detected profiles. It needs the stream fields filled beforehand, as detection
// reads them.
void File_Mxf::Check_Mxf_Profiles() {
    if (Is_Sub_Parser) return;
    // Stays -1 without detection and so equals no index in the loop below.
    int detected = -1;
    if (Profile_Ard_Zdf) {
        std::string content;
        detected = Detect_Mxf_ArdZdf_Profile(content);
        if (detected < 0)
            Emit_Message_Without_Offset("MXF MxfProfile",
                                        "No ARD_ZDF profile is known for this kind of content (actual " + content + ")",
                                        Level_Info);
    }
    for (std::size_t index = 0; index < Ard_Zdf_Profile_Count; ++index) {
        const char* name = Mxf_Profile_Table[index].Name;
        // The findings of a profile are composed only where they are reported.
        const bool reported = (Profile_Bits >> index & 1) || static_cast<int>(index) == detected;
        // Empty in two cases: the profile is not reported, or the check gave no result.
        std::optional<Conformance_Message_List> findings;
        if (reported) findings = Check_Mxf_ArdZdf_Profile(index, false);
        // A reported profile is met when its check gave a list without items; a check without a
        // result yields neither an entry nor a message. A profile that is not reported takes the
        // yes-or-no answer of Meets_Mxf_ArdZdf_Profile.
        if (reported ? findings && findings->Items.empty() : Meets_Mxf_ArdZdf_Profile(index)) {
            vosk::WideString text;
            text.Decode_Utf8(name);
            Fill_Field_By_Name(StreamKind::General, 0, "CompliantWith", text);
        } else if (findings) {
            Add_Conformance_List_Messages("MXF MxfProfile", name, *findings, 0);
        }
    }

    if (St2067_204_Applies) {
        // Warnings do not prevent the entry; only errors do. Both are listed below solely when
        // this profile was requested.
        if (St2067_204_Errors.Items.empty())
            Fill_Field_By_Name(StreamKind::General, 0, "CompliantWith", vosk::WideString(u"SMPTE_ST_2067-204"));
        if (Profile_St2067_204) {
            Add_Conformance_List_Messages("MXF MxfProfile", "SMPTE_ST_2067-204", St2067_204_Errors, 0);
            Add_Conformance_List_Messages("MXF MxfProfile", "SMPTE_ST_2067-204", St2067_204_Warnings, 1);
        }
    }

    // The IMF track files.
    if (!Profile_St2067_2 && !Profile_St2067_5 && !Is_Mxf_IMF_Track_File()) return;
    // Warnings are collected apart from the errors, so they do not affect the compliance decision.
    Conformance_Message_List st2067_2_warnings;
    const std::optional<Conformance_Message_List> st2067_2 = Check_Mxf_ST2067_2(st2067_2_warnings);
    Conformance_Message_List st2067_5_warnings;
    const Conformance_Message_List st2067_5 = Check_Mxf_Essence_Component(st2067_5_warnings, 0);
    const bool channel_assignment = Has_Mxf_ST2067_2_Channel_Assignment();
    vosk::WideString compliant;
    // At most one of the two names is written, and ST 2067-2 goes first. If neither profile was
    // requested and the channel assignment is present, no name is written. If ST 2067-2 was
    // requested but fails, ST 2067-5 is considered only if it was requested as well.
    if (st2067_2 && st2067_2->Items.empty() && (Profile_St2067_2 || !channel_assignment))
        compliant = u"SMPTE_ST_2067-2";
    else if (st2067_5.Items.empty() && (Profile_St2067_5 || (!Profile_St2067_2 && !channel_assignment)))
        compliant = u"SMPTE_ST_2067-5";
    if (!compliant.empty()) Fill_Field_By_Name(StreamKind::General, 0, "CompliantWith", compliant);
    // The channel labels are checked on their own when the assignment is present but ST 2067-2 was
    // not requested.
    if (channel_assignment && !Profile_St2067_2) Check_Mxf_Channel_Assignments();
    // An ST 2067-2 check without a result adds neither its errors nor its warnings. Level 0 marks
    // errors and level 1 warnings.
    if (Profile_St2067_2 && st2067_2) {
        Add_Conformance_List_Messages("MXF MxfProfile", "SMPTE_ST_2067-2", *st2067_2, 0);
        Add_Conformance_List_Messages("MXF MxfProfile", "SMPTE_ST_2067-2", st2067_2_warnings, 1);
    }
    if (Profile_St2067_5) {
        Add_Conformance_List_Messages("MXF MxfProfile", "SMPTE_ST_2067-5", st2067_5, 0);
        Add_Conformance_List_Messages("MXF MxfProfile", "SMPTE_ST_2067-5", st2067_5_warnings, 1);
    }
}

} // namespace orbicle
