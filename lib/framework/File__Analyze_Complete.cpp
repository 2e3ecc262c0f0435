// The stream completion driver: the last step of every top-level parse, which turns the fields a parser filled
// into their final form. Companion files and external metadata come first, then the values only a lone video
// stream allows, then the completion passes (per stream, and the General totals between them, so that values
// derived from derived values settle), and last the display forms of every field.
#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/Completion_Display.h"
#include "framework/Completion_Steps.h"
#include "framework/Field_Rows.h"
#include "framework/File__Analyze.h"
#include "framework/Stream_Table_Changes.h"

#include <cstdint>
#include <vector>

namespace orbicle {

namespace completion {

std::vector<vosk::WideString> Split_Items(const vosk::WideString& text, std::u16string_view separator) {
    std::vector<vosk::WideString> items;
    if (text.empty() || separator.empty()) {
        if (!text.empty()) items.push_back(text);
        return items;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t found = text.find(separator, from);
        if (found == vosk::WideString::npos) {
            items.emplace_back(text.substr(from));
            return items;
        }
        items.emplace_back(text.substr(from, found - from));
        from = found + separator.size();
    }
}

vosk::WideString Join_Items(const std::vector<vosk::WideString>& items, std::u16string_view separator) {
    vosk::WideString text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i != 0) text += separator;
        text += items[i];
    }
    return text;
}

} // namespace completion

using namespace completion;

namespace {

constexpr StreamKind All_Kinds[] = {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                    StreamKind::Other,   StreamKind::Image, StreamKind::Menu};

} // namespace

void File__Analyze::Complete_Streams() {
    // A sub-parser's streams are merged into its parent's, which completes them.
    if (Is_Sub_Parser) return;
    Global_Config& global = Global_Config::Instance();

    Import_Source_Files(*this);

    // External metadata is left to the export that uses it when a configuration for it is given.
    if (global.Get_ExternalMetadataConfig().empty()) {
        const vosk::WideString table = global.Get_ExternalMetadata();
        if (!table.empty()) Apply_External_Metadata_Table(*this, table);
    }

    const std::uint64_t video_count = Count_Streams(StreamKind::Video);

    // Frame rate given by the user for a lone video stream that states none.
    if (video_count == 1 && Per_File_Config) {
        const double rate = Per_File_Config->Get_File_DefaultFrameRate();
        if (rate != 0 && Text_Generic(*this, StreamKind::Video, 0, Generic_FrameRate).empty())
            Fill_Field_Float(StreamKind::Video, 0, Get_Generic_Field_Index(StreamKind::Video, Generic_FrameRate), rate,
                             3);
    }

    // Frame count of a lone video stream: the frames counted to the end of the file, or one frame per file of a
    // sequence read by an elementary-stream parser. The frames were counted to the end when the parser read up to
    // it or its input was ended there; a parser that stopped early (the rest of a small file in its buffer)
    // counted only the frames before it stopped.
    if (video_count == 1 && Count_Streams(StreamKind::Audio) == 0 &&
        Text_Generic(*this, StreamKind::Video, 0, Generic_FrameCount).empty()) {
        const std::uint64_t frame_count_index = Get_Generic_Field_Index(StreamKind::Video, Generic_FrameCount);
        const bool read_to_end =
            Source_Size != No_Value && Source_Offset + Buffer_Length == Source_Size &&
            (Source_Offset + Buffer_Cursor >= Source_Size || (Per_File_Config && Per_File_Config->Finalize_Input_Done));
        if (Frame_Number != No_Value && read_to_end)
            Fill_Field_UInt64(StreamKind::Video, 0, frame_count_index, Frame_Number);
        else if (Per_File_Config && Per_File_Config->File_Names.size() >= 2 && Value_Origin == 1)
            Fill_Field_UInt64(StreamKind::Video, 0, frame_count_index, Per_File_Config->File_Names.size());
    }

    // A raw AC-3 file holding dependent E-AC-3 substreams also takes the E-AC-3 file extensions.
    if (Text(*this, StreamKind::General, 0, "Format") == u"AC-3" &&
        (Starts_With(Text(*this, StreamKind::General, 0, "Format_Profile"), u"E-AC-3") ||
         Text(*this, StreamKind::General, 0, "Format_AdditionalFeatures").find(u"Dep") != vosk::WideString::npos)) {
        const vosk::WideString extensions = Text(*this, StreamKind::General, 0, "Format/Extensions");
        if (extensions.find(u" eb3") == vosk::WideString::npos) {
            const vosk::WideString text = extensions + u" " + global.Get_Format_Info(u"E-AC-3", 6) + u" eb3";
            Fill_Field_By_Name(StreamKind::General, 0, "Format/Extensions", text, true);
            if (global.Get_Legacy()) Fill_Field_By_Name(StreamKind::General, 0, "Codec/Extensions", text, true);
        }
    }

    if ((video_count != 0 || Count_Streams(StreamKind::Image) != 0) &&
        (global.Get_Output_Flags() & Global_Config::Output_Enable_Ffmpeg))
        Run_Crop_Detection(*this);

    // Later passes see what earlier ones derived. A pass reads nothing but the stream tables and what stays fixed
    // while they are completed (the file's size and position, the configuration), so a pass that changed nothing
    // has found all it can: until something else changes the tables, running it again is skipped.
    enum Pass : std::uint8_t { Each_Stream, General_Overall };
    static constexpr Pass Passes[] = {Each_Stream,     Each_Stream, General_Overall, Each_Stream,
                                      General_Overall, Each_Stream, General_Overall, Each_Stream};
    bool settled[2] = {false, false};
    for (const Pass pass : Passes) {
        if (settled[pass]) continue;
        const std::uint64_t before = Stream_Table_Changes;
        if (pass == Each_Stream)
            Complete_Each_Stream();
        else
            Complete_General_Overall();
        if (Stream_Table_Changes != before) settled[Each_Stream] = settled[General_Overall] = false;
        settled[pass] = Stream_Table_Changes == before;
    }

    Complete_Encoded_Application(0);

    // Display texts of the fields that link streams to one another. The configuration keeps the tables, so only
    // tables that outlive this parser (those of the analysis) are handed over.
    if (Per_File_Config && Stream_Extra_Fields && !Owns_Stream_Tables)
        Per_File_Config->Expand_Linked_Fields(Stream_Extra_Fields);

    // The next lookup by name rebuilds the index of the extra fields.
    Forget_Extra_Field_Index();

    // Display forms are made for a human reader of a file opened on its own.
    if (!(Per_File_Config && Per_File_Config->Get_File_IsReferenced()) && global.Get_ReadByHuman())
        Complete_All_Fields();
}

void File__Analyze::Complete_Each_Stream() {
    // Counts are read again before every step: a step may add or remove streams. The steps that derive a
    // stream's size from the room the others leave take the sum of the sizes, made once for their loop and told of
    // each stream's own change.
    {
        completion::Stream_Size_Sum sizes(*this);
        for (StreamKind kind : All_Kinds)
            for (std::uint64_t position = 0; position < Count_Streams(kind); ++position) {
                Complete_Stream_Common(kind, position);
                sizes.Refresh(kind, position);
            }
    }
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::General); ++position)
        Complete_General_Stream(position);
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Video); ++position)
        Complete_Video_Stream(position);
    {
        completion::Stream_Size_Sum sizes(*this);
        for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Audio); ++position) {
            Complete_Audio_Stream(position);
            sizes.Refresh(StreamKind::Audio, position);
        }
    }
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Text); ++position)
        Complete_Text_Stream(position);
    for (std::uint64_t position = 0; position < Count_Streams(StreamKind::Image); ++position)
        Complete_Image_Stream(position);
}

} // namespace orbicle
