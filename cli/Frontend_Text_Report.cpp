// Frontend_Core: the choice of report and the plain text report (per file an optional header, the frame lines, an
// optional footer with the library's DV summary, a frame-count warning, and a separator line between files).
#include "Frontend_Core.h"
#include "Frontend_Text.h"

namespace trelvox {

namespace {

using orbicle::StreamKind;

constexpr std::size_t Separator_Width = 75;

} // namespace

const std::string& Frontend_Core::Compose_Report() {
    // "--xml" wins over the Final Cut options, and the lowest Final Cut version over the others.
    if (Xml_Output) return Compose_Xml_Report();
    if (FinalCut_V3) return Compose_FinalCut_Report(3);
    if (FinalCut_V4) return Compose_FinalCut_Report(4);
    if (FinalCut_V5) return Compose_FinalCut_Report(5);

    Report_Text.clear();
    const std::vector<Report_Entry> entries = Collect_Report_Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Report_Entry& entry = entries[i];
        if (Show_Header) {
            Report_Text += Version_Banner;
            Report_Text += ", verbosity is ";
            Report_Text += Verbosity_Text();
            Report_Text += "\n\n";
            Append_File_Name(entry);
            Report_Text += To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_Begin"));
            Report_Text += "\n";
        }
        if (entry.Position) Format_Frame_Lines(Report_Text, *entry.Position);
        if (Show_Footer) {
            Report_Text += "\n";
            if (Verbosity >= 0.5f)
                Report_Text += To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_End_05"));
            else if (Verbosity >= 0.3f)
                Report_Text += To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_End_03"));
        }
        Check_Frame_Count(entry, i, entries.size());
    }
    // The library's summaries separate their lines by "&".
    for (char& c : Report_Text)
        if (c == '&') c = '\n';
    return Report_Text;
}

void Frontend_Core::Append_File_Name(const Report_Entry& entry) {
    Report_Text += To_Utf8(Entry_Complete_Name(entry));
    Report_Text += "\n\n";
}

void Frontend_Core::Check_Frame_Count(const Report_Entry& entry, std::size_t index, std::size_t count) {
    const vosk::WideString frame_count = Entry_Field(entry, StreamKind::Video, "FrameCount");
    if (Entry_Field(entry, StreamKind::Video, "Format") == u"DV" && !frame_count.empty() &&
        Entry_Field(entry, StreamKind::Video, "FrameCount_Speed") != frame_count) {
        Report_Text += "\nWarning, frame count is maybe incoherant (reported by Orbicle: ";
        Report_Text += To_Utf8(frame_count);
        Report_Text += ")\n";
    }
    if (index + 1 < count) {
        Report_Text += "\n";
        Report_Text.append(Separator_Width, '*');
        Report_Text += "\n\n";
    }
}

} // namespace trelvox
