// Reports of data that a parser cannot read as its format says: parse errors, data running out inside an
// element, a file shorter than announced, counts larger than their element, a duration shorter than announced,
// loss of synchronisation and frames out of order. Each becomes a conformance message with fixed wording.
#include "framework/File__Analyze.h"
#include "framework/Fill_Helpers.h"
#include "framework/Trace_Node.h"

#include "Smpte_Timecode.h"

#include <algorithm>
#include <memory>

namespace orbicle {

namespace {

constexpr const char* General_Compliance = "GeneralCompliance";

// "AREA-name:detail" (an "FFV1-" prefix dropped) as the field "AREA name" and the text "name".
void Split_Coded_Error(const std::string& code, std::string& field, std::string& text) {
    field = code.substr(0, code.find(':'));
    if (field.starts_with("FFV1-")) field.erase(0, 5);
    const std::size_t last_dash = field.rfind('-');
    text = last_dash == std::string::npos ? field : field.substr(last_dash + 1);
    std::replace(field.begin(), field.end(), '-', ' ');
}

// A duration in milliseconds as HH:MM:SS.mmm, or HH:MM:SS when it is a whole number of seconds and the caller
// asks for that form.
std::string Duration_Text(std::uint64_t milliseconds, bool whole_seconds) {
    using vosk::Smpte_Timecode;
    if (whole_seconds)
        return Smpte_Timecode::Construct_From_Frame_Count(milliseconds / 1000, 0, Smpte_Timecode::Flag_Fraction_Form)
            .Format_Text();
    return Smpte_Timecode::Construct_From_Frame_Count(milliseconds, 999, Smpte_Timecode::Flag_Fraction_Form)
        .Format_Text();
}

} // namespace

void File__Analyze::Report_Parse_Error(const std::string& text) {
    if (Trace_Active) Trace_FieldInfo_Add_Text(text.c_str(), "Error");
    if (text == "TRUNCATED-ELEMENT:1") return;
    if (text.find(' ') != std::string::npos) {
        Add_Conformance_Message(General_Compliance, text, 0);
        return;
    }
    std::string field, message;
    Split_Coded_Error(text, field, message);
    Add_Conformance_Message(field, message, 0);
}

void File__Analyze::Report_Parse_Error_Traced(const std::string& text) {
    if (Trace_Active && Element_Depth < Element_Stack.size()) {
        if (TraceNode* node = Element_Stack[Element_Depth].Trace_Node) {
            auto info = std::make_unique<TraceInfo>();
            info->Construct_Text(text.c_str(), "Error", 3);
            node->InfoList.push_back(info.release());
            node->ContainsError = true;
        }
    }
    if (text.find(' ') != std::string::npos) {
        Add_Conformance_Message(General_Compliance, text, 0);
        return;
    }
    std::string field, message;
    Split_Coded_Error(text, field, message);
    Add_Conformance_Message(field, message, 0);
}

void File__Analyze::Report_Out_Of_Data(const char* prefix) {
    // An element cut by the end of the source is the truncation's business, not a malformed syntax.
    const std::uint64_t element_start = Source_Offset + Buffer_Cursor;
    if (Source_Size != No_Value && (element_start >= Source_Size || Element_Data_Size >= Source_Size - element_start))
        return;
    if (Blocks_Are_Whole && Frames_In_Block == 0) {
        // The container handed a whole frame: it counts even though it could not be read to its end.
        ++Frame_Count;
        if (Frame_Number != No_Value) ++Frame_Number;
        Frames_In_Block = 1;
    }
    if (Conformance)
        for (std::vector<Conformance_Message>& pending : Conformance->Pending)
            pending.clear();
    Add_Conformance_Message(Make_Conformance_Field_Name(prefix, General_Compliance),
                            "Bitstream parsing ran out of data to read before the end of the syntax was reached, most "
                            "probably the bitstream is malformed",
                            0);
    Mark_Data_Untrusted("out of data");
}

void File__Analyze::Report_Truncated_File(std::uint64_t expected_size, bool at_least, const char* prefix) {
    if (Is_Sub_Parser) return;
    // The message describes the file, not a frame.
    const std::uint64_t saved_count = Frame_Count;
    const std::uint64_t saved_number = Frame_Number;
    Frame_Count = No_Value;
    Frame_Number = No_Value;

    Fill_Field_By_Name(StreamKind::General, 0, "IsTruncated", vosk::WideString(u"Yes"), true);
    Set_Field_Options(StreamKind::General, 0, "IsTruncated", "N NT");

    // A stream of unknown size ended where its reading ended.
    const std::uint64_t actual = Source_Size != No_Value ? Source_Size : Source_Offset + Buffer_Length;
    std::string text = "File size is less than expected size (actual ";
    Format_Count_And_Percent(text, actual, expected_size, expected_size == No_Value || at_least);
    if (expected_size != No_Value) {
        text += ", expected ";
        if (at_least) text += ">=";
        text += std::to_string(expected_size);
    }
    text += ')';
    Add_Conformance_Message(Make_Conformance_Field_Name(prefix, General_Compliance), text, 0);
    Conformance->Merge_Pending(false);

    Frame_Count = saved_count;
    Frame_Number = saved_number;
}

void File__Analyze::Clamp_Count_To_Element(std::uint64_t& count, std::uint64_t available, std::uint64_t item_size,
                                           const char* suffix) {
    if (item_size == 0) {
        count = 0;
        return;
    }
    const std::uint64_t maximum = available / item_size;
    if (count <= maximum) return;

    // The path of the innermost element that has a code.
    std::uint64_t level = std::min<std::uint64_t>(Element_Depth, Element_Stack.size() - 1);
    while (level > 0 && Element_Stack[level].Code == 0)
        --level;
    const std::uint64_t saved_depth = Element_Depth;
    Element_Depth = level + 1;
    std::string field;
    Describe_Element_Path(field);
    Element_Depth = saved_depth;
    if (!field.empty()) field += ' ';
    if (suffix) field += suffix;

    Add_Conformance_Message(field,
                            "Value " + std::to_string(count) + " is bigger than what the element can contain " +
                                std::to_string(maximum),
                            0);
    count = maximum;
}

void File__Analyze::Clamp_Count_To_Element_8(std::uint8_t& count, std::uint64_t available, std::uint64_t item_size,
                                             const char* suffix) {
    std::uint64_t wide = count;
    Clamp_Count_To_Element(wide, available, item_size, suffix);
    count = static_cast<std::uint8_t>(wide);
}

void File__Analyze::Report_Duration_Shortfall(std::uint64_t actual_ms, std::uint64_t expected_ms, const char* prefix) {
    const bool whole_seconds = expected_ms % 1000 == 0;
    // A whole number of seconds is often a rounded announcement: a second of slack.
    const bool short_of =
        whole_seconds ? expected_ms >= 1000 && actual_ms < expected_ms - 1000 : actual_ms <= expected_ms;
    if (!short_of) return;

    std::string percent;
    Format_Count_And_Percent(percent, actual_ms, expected_ms, false);
    std::string text = "Duration is less than expected duration (actual " + Duration_Text(actual_ms, false);
    text += percent.substr(percent.find(' '));
    text += ", expected " + Duration_Text(expected_ms, whole_seconds) + ")";
    Add_Conformance_Message(Make_Conformance_Field_Name(prefix ? prefix : "", "Duration"), text, 0);
}

void File__Analyze::Report_Sync_Loss(const char* prefix, std::uint64_t count, bool zeroed) {
    In_Sync = false;
    std::string text = "Bitstream synchronization is lost";
    std::uint8_t level = 0;
    if (count != 0) {
        if (zeroed) text += ", zeroed bytes";
        const std::uint64_t position = Buffer_Cursor + Source_Offset;
        if (Source_Size != No_Value && (position >= Source_Size || count >= Source_Size - position)) {
            // Bytes that run to the end of the source: padding rather than damage.
            if (!zeroed) text += ',';
            text += " at the end";
            level = 2;
        }
        text += " (count ";
        Format_Count_And_Percent(text, count, Source_Size, Source_Size == No_Value);
        text += ')';
    }

    // The message points at where the skipped bytes begin.
    const std::uint64_t saved_offset = Source_Offset;
    Source_Offset -= std::min(count, Read_Position());
    Add_Conformance_Message(Make_Conformance_Field_Name(prefix, General_Compliance), text, level);
    Mark_Data_Untrusted("Synchronization lost");
    Source_Offset = saved_offset;
    Conformance->Merge_Pending(false);
}

void File__Analyze::Add_Expected_Frame(std::uint64_t value) {
    Expected_Frames.insert(value);
}

void File__Analyze::Clear_Expected_Frames() {
    Expected_Frames.clear();
}

bool File__Analyze::Check_Frame_Order() {
    if (Expected_Frames.contains(Current_Element_Code)) return true;
    Mark_Data_Untrusted("Frames are not in the right order");
    return false;
}

} // namespace orbicle
