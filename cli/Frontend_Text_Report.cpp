// Frontend_Core: the choice of report and the plain text report (per file an optional header, the frame lines, an
// optional footer with the library's DV summary, a frame-count warning, and a separator line between files).
#include "Frontend_Core.h"

#include "Frontend_Text.h"
#include <algorithm>

namespace trelvox {

namespace {

using orbicle::StreamKind;

} // namespace

const std::string& Frontend_Core::Compose_Text(const std::function<void(Report_Sink&)>& write) {
    Report_Text.clear();
    Report_Sink sink([this](std::string_view piece) { Report_Text += piece; });
    write(sink);
    sink.Finish();
    return Report_Text;
}

const std::string& Frontend_Core::Compose_Report() {
    return Compose_Text([this](Report_Sink& sink) { Write_Report(sink); });
}

void Frontend_Core::Write_Report(Report_Sink& sink) {
    // "--xml" wins over the Final Cut options, and the lowest Final Cut version over the others.
    if (Xml_Output) return Write_Xml_Report(sink);
    if (FinalCut_V3) return Write_FinalCut_Report(sink, 3);
    if (FinalCut_V4) return Write_FinalCut_Report(sink, 4);
    if (FinalCut_V5) return Write_FinalCut_Report(sink, 5);
    Write_Text_Report(sink);
}

void Frontend_Core::Write_Text_Report(Report_Sink& sink) {
    const std::vector<Report_Entry> entries = Collect_Report_Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Report_Entry& entry = entries[i];
        if (Show_Header) {
            sink += Version_Banner;
            sink += ", verbosity is ";
            sink += Verbosity_Text();
            sink += "\n\n";
            Append_File_Name(sink, entry);
            sink += To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_Begin"));
            sink += "\n";
        }
        if (entry.Position) {
            For_Each_Frame_Line(*entry.Position, [&sink](std::string_view line) {
                sink += line;
                sink += '\n';
            });
        }
        if (Show_Footer) {
            sink += "\n";
            // The library's summary separates its lines by "&" (a name elsewhere in the report keeps its own "&").
            std::string summary;
            if (Verbosity >= 0.5f)
                summary = To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_End_05"));
            else if (Verbosity >= 0.3f)
                summary = To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_End_03"));
            std::replace(summary.begin(), summary.end(), '&', '\n');
            sink += summary;
            if (!summary.empty() && summary.back() != '\n' && !entry.Failures.empty()) sink += "\n";
        }
        // What went wrong with the source, as the error output tells it.
        for (const Source_Failure& failure : entry.Failures) {
            sink += Failure_Line(failure);
            sink += "\n";
        }
        Check_Frame_Count(sink, entry, i, entries.size());
    }
}

void Frontend_Core::Append_File_Name(Report_Sink& sink, const Report_Entry& entry) {
    sink += Name_For_Display(Entry_Complete_Name(entry));
    sink += "\n\n";
}

void Frontend_Core::Check_Frame_Count(Report_Sink& sink, const Report_Entry& entry, std::size_t index,
                                      std::size_t count) {
    const vosk::WideString frame_count = Entry_Field(entry, StreamKind::Video, "FrameCount");
    // An interrupted analysis counts fewer frames than the file has: it says so itself; so does a source that gave
    // no frame at all ("no DV frame analysed"), whose count of none is no count to compare.
    const bool gave_frames = entry.Position && !Frame_Events_Of(*entry.Position).empty();
    if (!entry.Was_Interrupted() && gave_frames && Entry_Field(entry, StreamKind::Video, "Format") == u"DV" &&
        !frame_count.empty() && Entry_Field(entry, StreamKind::Video, "FrameCount_Speed") != frame_count) {
        sink += "\nWarning, frame count is maybe incoherant (reported by Orbicle: ";
        sink += To_Utf8(frame_count);
        sink += ")\n";
    }
    if (index + 1 < count) {
        sink += "\n";
        sink.Append(Separator_Width, '*');
        sink += "\n\n";
    }
}

} // namespace trelvox
