// Frontend_Core: the XML report of our own (root element "trelvox"): the configuration, then per file every
// reported frame with its values, flags and events, the frame count, a frame-count warning, a summary of the error
// events and a reverse edit decision list of the recording ranges, both read back from the library's DV summary.
// Every text and attribute value is escaped, and every element opened is closed.
#include "Frontend_Core.h"
#include "Frontend_Text.h"

namespace trelvox {

namespace {

using orbicle::StreamKind;

// Cell is a column of the tab-split frame line and Value the exact text it must hold after
// trimming. Line is a finished line of XML, written as it stands, so a new entry has to carry its
// own escaping, indent and line end.
struct Info_Event {
    std::size_t Cell;
    const char* Value;
    const char* Line;
};
// Columns 3, 5 and 7 are also the ones write_frame tests to decide whether a row has an info
// event. An entry for another column would need that test widened too, or its event would be lost
// on rows without other events.
constexpr Info_Event Info_Events[] = {
    {3, "N", "\t\t\t\t\t<event type=\"info\" event_id=\"NTC\">non-consecutive DV timecode</event>\n"},
    {3, "R", "\t\t\t\t\t<event type=\"info\" event_id=\"RTC\">repeating DV timecode</event>\n"},
    {5, "N", "\t\t\t\t\t<event type=\"info\" event_id=\"NRT\">non-consecutive recdate/rectime</event>\n"},
    {5, "R", "\t\t\t\t\t<event type=\"info\" event_id=\"RRT\">repeating recdate/rectime</event>\n"},
    {7, "N", "\t\t\t\t\t<event type=\"info\" event_id=\"NAB\">non-consecutive arbitrary bit</event>\n"},
    {7, "R", "\t\t\t\t\t<event type=\"info\" event_id=\"RAB\">repeating arbitrary bit</event>\n"},
};

// A filled marker cell means that the event occurred; its text stands in a separate cell. Clean_Up
// sends that text through Clean_Error_Text before it is escaped.
struct Error_Event {
    std::size_t Marker_Cell;
    const char* Id;
    const char* Type;
    bool Clean_Up;
};
// With Text_Cell_Offset added, markers 10 to 15 take their texts from cells 20 to 25.
constexpr Error_Event Error_Events[] = {
    {10, "1", "video error concealment", true},      {11, "2", "audio error code", true},
    {12, "3", "DV timecode incoherency", false},     {13, "4", "DIF incoherency", false},
    {14, "5", "Arbitrary bit inconsistency", false}, {15, "6", "Stts fluctuation", false},
};
// Offset from a marker cell to its text cell.
constexpr std::size_t Text_Cell_Offset = 10;

// For summary rows that stand alone, without a totals row after them. Line holds the opening tag;
// the loop that uses it writes the closing one.
struct Summary_Count {
    const char* Prefix;
    const char* Line;
};
constexpr Summary_Count Summary_Counts[] = {
    {"Frame count with DV timecode incoherency: ",
     "\t\t\t<event type=\"error\" event_id=\"3\" event_type=\"DV timecode incoherency\">\n"},
    {"Frame count with DIF incoherency: ",
     "\t\t\t<event type=\"error\" event_id=\"4\" event_type=\"DIF incoherency\">\n"},
    {"Frame count with Arbitrary bit inconsistency: ",
     "\t\t\t<event type=\"error\" event_id=\"5\" event_type=\"Arbitrary bit inconsistency\">\n"},
    {"Frame count with stts fluctuation: ",
     "\t\t\t<event type=\"error\" event_id=\"6\" event_type=\"stts fluctuation\">\n"},
};

// The text is escaped here, so callers pass it raw; escaping it beforehand would double the
// entities. The name goes out unescaped and must be a valid element name. An empty text still
// writes the element, with nothing in it.
void Append_Element(Report_Sink& out, const char* indent, const char* name, std::string_view text) {
    out += indent;
    out += '<';
    out += name;
    out += '>';
    out += Xml_Escape(text);
    out += "</";
    out += name;
    out += ">\n";
}

using Row = std::vector<std::string>;

// Rows may have fewer cells than the report asks for, so a missing cell reads as an empty one. The
// static empty text keeps the returned reference valid in that case; otherwise it lives as long as
// the row.
const std::string& Row_Cell(const Row& row, std::size_t column) {
    static const std::string empty;
    return column < row.size() ? row[column] : empty;
}

// Both ends are included. Cells that held nothing but blanks count as empty, because the caller
// has trimmed them.
bool Any_Filled(const Row& row, std::size_t first, std::size_t last) {
    for (std::size_t cell = first; cell <= last; ++cell)
        if (!Row_Cell(row, cell).empty()) return true;
    return false;
}

// The part of the banner after " by ", and the version between "v." and " by ".
std::string Banner_Company() {
    return Text_After(Version_Banner, " by ");
}
// For a banner such as "name v.1.2 by Someone" this gives "1.2", and Banner_Company gives
// "Someone". If a marker is missing the result is empty and so is the element.
std::string Banner_Version() {
    return Extract_Between(Version_Banner, "v.", " by ");
}

} // namespace

// Writes XML whichever report options are set, unlike Compose_Report. The reference is to the
// shared Report_Text, which the next composed report overwrites.
const std::string& Frontend_Core::Compose_Xml_Report() {
    return Compose_Text([this](Report_Sink& sink) { Write_Xml_Report(sink); });
}

void Frontend_Core::Write_Xml_Report(Report_Sink& out) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<trelvox>\n";
    out += "\t<configuration>\n";
    Append_Element(out, "\t\t", "company", Banner_Company());
    Append_Element(out, "\t\t", "version", Banner_Version());
    Append_Element(out, "\t\t", "verbosity", Verbosity_Text());
    out += "\t</configuration>\n";

    // One row of the frame lines: its cells, trimmed.
    const auto write_frame = [&out](const Row& row, std::size_t r, bool last) {
        // The explicit return type keeps this a reference; without it each call would copy the
        // cell.
        const auto cell = [&row](std::size_t column) -> const std::string& { return Row_Cell(row, column); };
        const bool error = Any_Filled(row, 10, 19);
        const bool info = !cell(3).empty() || !cell(5).empty() || !cell(7).empty();
        // Row 0 opens the list that the caller closes after the last row, so rows must be numbered
        // from 0 for each file.
        if (r == 0) out += "\t\t<frames>\n";
        out += "\t\t\t<frame";
        // One type per frame, the most important first: an error on the first row gives "error",
        // not "first". A file with a single row gets "first", as that is tested before "last".
        if (error)
            out += " type=\"error\"";
        else if (info)
            out += " type=\"info\"";
        else if (r == 0)
            out += " type=\"first\"";
        else if (last)
            out += " type=\"last\"";
        out += ">\n";
        Append_Element(out, "\t\t\t\t", "frame", cell(0));
        Append_Element(out, "\t\t\t\t", "abs_time", cell(1));
        Append_Element(out, "\t\t\t\t", "dv_timecode", cell(2));
        Append_Element(out, "\t\t\t\t", "recdate_rectime", cell(4));
        Append_Element(out, "\t\t\t\t", "arbitrary_bit", cell(6));
        if (!cell(8).empty() || !cell(9).empty()) {
            out += "\t\t\t\t<flags>\n";
            if (!cell(8).empty()) out += "\t\t\t\t\t<flag>REC_START</flag>\n";
            if (!cell(9).empty()) out += "\t\t\t\t\t<flag>REC_END</flag>\n";
            out += "\t\t\t\t</flags>\n";
        }
        if (info || error) {
            out += "\t\t\t\t<events>\n";
            // The comparison is exact: another value in one of these cells marks the frame as
            // "info" but adds no event line.
            for (const Info_Event& event : Info_Events)
                if (cell(event.Cell) == event.Value) out += event.Line;
            for (const Error_Event& event : Error_Events) {
                if (cell(event.Marker_Cell).empty()) continue;
                // A copy, since cleaning may change it. For marker cell 11 the text comes from
                // cell 21.
                std::string text = cell(event.Marker_Cell + Text_Cell_Offset);
                if (event.Clean_Up) text = Clean_Error_Text(text);
                out += "\t\t\t\t\t<event type=\"error\" event_id=\"";
                out += event.Id;
                out += "\" event_type=\"";
                out += event.Type;
                out += "\">";
                // Escaped after the cleaning, which has to see the raw characters and not
                // entities.
                out += Xml_Escape(text);
                out += "</event>\n";
            }
            out += "\t\t\t\t</events>\n";
        }
        out += "\t\t\t</frame>\n";
    };

    // Declared outside the loops so that its storage can be reused from line to line.
    std::string line_text;
    for (const Report_Entry& entry : Collect_Report_Entries()) {
        out += "\t<file>\n";
        Append_Element(out, "\t\t", "filepath", Name_For_Display(Entry_Complete_Name(entry)));
        // What went wrong with the source: an error, or a note for what is no failure.
        for (const Source_Failure& failure : entry.Failures) {
            const char* element = Is_Failure(failure.Kind) ? "error" : "note";
            out += "\t\t<";
            out += element;
            out += " kind=\"";
            out += Failure_Kind_Name(failure.Kind);
            out += "\">";
            out += Xml_Escape(Failure_Text(failure));
            out += "</";
            out += element;
            out += ">\n";
        }

        // A row is written once the next one is known, so that the last row can be told. An error text holding
        // a line end makes more than one row of its frame line.
        Row pending;
        // Counts rows, not frames. With three rows, the second one's arrival writes row 0, the
        // third's writes row 1, and row 2 is written after the loop with last set.
        std::size_t frame_rows = 0;
        if (entry.Position) {
            For_Each_Frame_Line(*entry.Position, [&](std::string_view line) {
                line_text.assign(line);
                line_text.push_back('\n');
                // The table is a temporary that lives until the loop ends, so its cells can be
                // trimmed in place and the row moved out. The line end added above closes the last
                // row without opening another.
                for (Row& row : Split_Table(line_text, '\n', '\t')) {
                    for (std::string& cell : row)
                        cell = Trim_Blanks(cell);
                    if (frame_rows) write_frame(pending, frame_rows - 1, false);
                    pending = std::move(row);
                    ++frame_rows;
                }
            });
        }

        // Without a row no list was opened, so there is nothing to close, and the frame count and
        // its warning are left out as well.
        if (frame_rows) {
            write_frame(pending, frame_rows - 1, true);
            out += "\t\t</frames>\n";

            const std::string speed = To_Utf8(Entry_Field(entry, StreamKind::Video, "FrameCount_Speed"));
            if (!speed.empty()) {
                // The two counts are compared as texts: "1500" against "1498" gives the warning.
                Append_Element(out, "\t\t", "frames_count", speed);
                const std::string frame_count = To_Utf8(Entry_Field(entry, StreamKind::Video, "FrameCount"));
                // As in the text report, a file that declares no count has nothing to disagree with.
                if (!entry.Was_Interrupted() && Entry_Field(entry, StreamKind::Video, "Format") == u"DV" &&
                    !frame_count.empty() && frame_count != speed) {
                    out += "\t\t<warnings>\n";
                    out += "\t\t\t<warning code=\"1\">Warning, frame count is maybe incoherant (reported by Orbicle: ";
                    out += Xml_Escape(frame_count);
                    out += ")</warning>\n";
                    out += "\t\t</warnings>\n";
                }
            }
        }

        // The library's summary, its lines separated by "&".
        std::string summary;
        // A verbosity of 0.4 takes the "03" summary and 0.5 the "05" one; below 0.3 the summary
        // stays empty and neither counts nor ranges are written.
        if (Verbosity >= 0.5f)
            summary = To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_End_05"));
        else if (Verbosity >= 0.3f)
            summary = To_Utf8(Entry_Field(entry, StreamKind::Video, "Errors_Stats_End_03"));
        // The rows are views into summary, which must not change or go away before the loop below
        // is done.
        const std::vector<std::string_view> rows = Split_Lines(summary, '&');
        bool summary_open = false;
        // Opened by the first count found, so a summary without counts leaves no empty element.
        // Later calls do nothing until the element has been closed.
        const auto open_summary = [&] {
            if (summary_open) return;
            out += "\t\t<events_summary>\n";
            summary_open = true;
        };
        // A row past the end reads as empty, which lets counted_event look at row r + 1 even when
        // r is the last.
        const auto cell = [&rows](std::size_t r, std::size_t column) {
            return r < rows.size() ? Line_Cell(rows[r], column, '\t') : std::string_view();
        };
        const auto first_cell = [&cell](std::size_t r) { return cell(r, 0); };
        // An error-count row and the totals row that follows it.
        const auto counted_event = [&](std::size_t& r, const char* opening, bool with_summary) {
            open_summary();
            out += opening;
            // The number of errors is in the totals row, the number of frames in the row before
            // it: ": 12 errors" gives "12".
            Append_Element(out, "\t\t\t\t", "count",
                           Trim_Leading_Blanks(Extract_Between(first_cell(r + 1), ": ", " errors")));
            Append_Element(out, "\t\t\t\t", "frames_count", Extract_Between(first_cell(r), ": ", " frames"));
            if (with_summary) Append_Element(out, "\t\t\t\t", "summary", Extract_Between(first_cell(r + 1), "(", ")"));
            out += "\t\t\t</event>\n";
            // r is the loop's own index. If the count is in row 4, r becomes 5, the remaining
            // tests of this pass look at row 5, and the loop goes on with row 6.
            ++r;
        };
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // An empty row ends the group of counts; a count after it would open a new element.
            if (first_cell(r).empty() && summary_open) {
                out += "\t\t</events_summary>\n";
                summary_open = false;
            }
            if (Begins_With(first_cell(r), "Frame count with video error concealment: "))
                counted_event(r, "\t\t\t<event type=\"error\" event_id=\"1\" event_type=\"video error concealment\">\n",
                              false);
            if (Begins_With(first_cell(r), "Frame count with CH1 audio error code: "))
                counted_event(
                    r, "\t\t\t<event type=\"error\" event_id=\"2\" event_type=\"audio error code\" ch=\"1\" >\n", true);
            if (Begins_With(first_cell(r), "Frame count with CH2 audio error code: "))
                counted_event(
                    r, "\t\t\t<event type=\"error\" event_id=\"2\" event_type=\"audio error code\" ch=\"2\" >\n", true);
            for (const Summary_Count& count : Summary_Counts) {
                if (!Begins_With(first_cell(r), count.Prefix)) continue;
                open_summary();
                out += count.Line;
                Append_Element(out, "\t\t\t\t", "frames_count", Extract_Between(first_cell(r), ": ", " frames"));
                out += "\t\t\t</event>\n";
            }
            // The heading row of the table. r is not moved past the table, so the outer loop
            // visits its rows again; they add nothing as long as their first cells begin with none
            // of the prefixes tested here.
            if (Begins_With(first_cell(r), "Absolute time")) {
                // The range table: rows up to the first empty one. It stands beside the counts, never inside.
                if (summary_open) {
                    out += "\t\t</events_summary>\n";
                    summary_open = false;
                }
                out += "\t\t<reverse_edl>\n";
                for (std::size_t k = r + 1; k < rows.size() && !first_cell(k).empty(); ++k) {
                    const std::string_view timecodes = cell(k, 1);
                    const std::string_view dates = cell(k, 2);
                    const std::string_view frames_range = cell(k, 3);
                    out += "\t\t\t<edit>\n";
                    // "10 - 250" gives start "10" and end "250". A cell without the separator
                    // gives all its text as the start and an empty end.
                    Append_Element(out, "\t\t\t\t", "frame_start",
                                   Trim_Leading_Blanks(Text_Before(frames_range, " -")));
                    Append_Element(out, "\t\t\t\t", "frame_end", Trim_Leading_Blanks(Text_After(frames_range, "- ")));
                    Append_Element(out, "\t\t\t\t", "abstime_start", first_cell(k));
                    Append_Element(out, "\t\t\t\t", "timecode_start", Text_Before(timecodes, " -"));
                    Append_Element(out, "\t\t\t\t", "timecode_end", Text_After(timecodes, "- "));
                    // The markers include a blank, so hyphens inside a date such as "2005-01-02"
                    // do not split it.
                    Append_Element(out, "\t\t\t\t", "recdatetime_start",
                                   Trim_Trailing_Blanks(Text_Before(dates, " -")));
                    Append_Element(out, "\t\t\t\t", "recdatetime_end", Trim_Trailing_Blanks(Text_After(dates, "- ")));
                    out += "\t\t\t</edit>\n";
                }
                out += "\t\t</reverse_edl>\n";
            }
        }
        // A summary that ends without an empty line still closes its element.
        if (summary_open) out += "\t\t</events_summary>\n";
        out += "\t</file>\n";
    }
    // Written even when there are no entries; the document then holds just the configuration.
    out += "</trelvox>\n";
}

} // namespace trelvox
