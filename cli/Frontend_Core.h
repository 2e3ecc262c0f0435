// Frontend_Core: the one object of the trelvox command. It holds what the command line sets, owns the library's
// list interface through which every source is opened, receives the library's events (one DV frame event per
// analysed frame), keeps a compact copy of every DV frame event per source, and writes the reports from those
// copies and from a few fields read by name.
//
// The report writers read fields through Field_Source, so that they can be driven without the library; by default
// the source is the owned AnalysisList. They append to a Report_Sink, which hands the report on in pieces as it is
// made; the Compose_ functions collect those pieces into one text.
#pragma once

#include "Frontend_Frame_Store.h"
#include "Frontend_Report_Sink.h"

#include "core/AnalysisList.h"
#include "parsers/shared/DvDif_Events.h"

#include "WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trelvox {

// Whether the first bytes of a file are those of a report of this command: its own XML, its Final Cut XML, or its
// text with a header.
bool Is_Report_Start(std::string_view start);
// Whether they begin with a frame line of the text report (a text report without header).
bool Is_Frame_Line_Start(std::string_view start);

// The width of the line of "*" between two sources of the text report.
inline constexpr std::size_t Separator_Width = 75;

// The command's one-line identification.
inline constexpr const char* Version_Banner = "Trelvox v.1.4.2.20261107 by Orvane, Inc. https://orvane.example";

// Where the report writers read the library's fields from: stream 0 of a kind, the value, searched by name.
class Field_Source {
public:
    virtual ~Field_Source() = default;
    virtual std::uint64_t Get_File_Count() = 0;
    virtual vosk::WideString Get_Field(std::uint64_t file_position, orbicle::StreamKind kind,
                                       const vosk::WideString& name) = 0;
    // Whether the source at the position could be opened (the library gave it a general stream).
    virtual bool Was_Opened(std::uint64_t file_position) = 0;
    // The name the source at the position was opened by, also when it could not be opened; empty when unknown.
    virtual vosk::WideString Get_Source_Name(std::uint64_t) { return vosk::WideString(); }
    // The kind of the stream of the source at the position that names the file as its "Source" and says it is
    // missing ("Source_Info"): a referenced essence that was not found; StreamKind::None when no stream does.
    virtual orbicle::StreamKind Get_Missing_Source_Kind(std::uint64_t, const vosk::WideString&) {
        return orbicle::StreamKind::None;
    }
};

// A kept DV frame event as the reports read it: the record, and the kept copy of its error text (null when the
// library passed none).
struct Kept_Frame_Event : Frame_Record {
    const char* Text = nullptr;
};

// The kept events of one file position, in the order they came; valid until another source starts or the events
// are cleared.
class Kept_Frame_Events {
public:
    Kept_Frame_Events(const Frame_Record_Blocks* records, const Error_Text_Arena& texts)
        : Records(records), Texts(&texts) {}
    std::size_t size() const { return Records ? Records->Size() : 0; }
    bool empty() const { return size() == 0; }
    Kept_Frame_Event operator[](std::size_t index) const;

private:
    const Frame_Record_Blocks* Records;
    const Error_Text_Arena* Texts;
};

// One file of the report: a file position of the list, or a name that got no position at all (a folder without
// files); Name stands in for "CompleteName" when the library has no name for the position. Failures: what went
// wrong with it (Frontend_Core::Source_Failures), shown in the report.
struct Report_Entry;

class Frontend_Core {
public:
    Frontend_Core();
    ~Frontend_Core();
    Frontend_Core(const Frontend_Core&) = delete;
    Frontend_Core& operator=(const Frontend_Core&) = delete;

    // Report flags and verbosity, set by the command line.
    bool Show_Header = false;
    bool Show_Footer = false;
    bool Xml_Output = false;
    bool FinalCut_V3 = false;
    bool FinalCut_V4 = false;
    bool FinalCut_V5 = false;
    float Verbosity = 0.5f;

    orbicle::AnalysisList& Analyses() { return *Analysis_List; }
    // Replaces the field source of the reports (tests); null restores the list.
    void Set_Field_Source(Field_Source* source);

    // Empties the kept events and the noted names, and closes every file of the list.
    void Prepare_Open();
    // Opens one name given on the command line through the list and notes which file positions it gave. Answers
    // the number of sources it could open.
    std::uint64_t Open_Source(const vosk::WideString& name);
    // Notes that a name (a folder when told so) gave the file positions [first, end) (an empty range: no position
    // at all).
    void Note_Source_Positions(const vosk::WideString& name, std::uint64_t first, std::uint64_t end,
                               bool folder = false);
    // Notes a name of the command line that an interruption left unopened.
    void Note_Not_Analysed(const vosk::WideString& name);
    // Whether the run was interrupted (AnalysisList::Request_Interruption) while a source was read, or before a name
    // was opened.
    bool Was_Interrupted() const { return Interrupted; }
    // Frees every kept event.
    void Clear_Frame_Events();

    // The library's event callback; user_handle is the address of the Frontend_Core.
    static void Receive_Library_Event(const unsigned char* record, std::uint64_t size, std::uint64_t user_handle);
    // The same, on this object.
    void Take_Event(const unsigned char* record, std::uint64_t size);

    // The kept events of a file position (empty when there are none).
    Kept_Frame_Events Frame_Events_Of(std::uint64_t file_position) const;
    // Whether the file position holds a DV stream: the library sent DV frames for it or calls its video DV.
    bool Holds_Dv(std::uint64_t file_position);
    // What went wrong with a named source, in command-line order:
    // - Cannot_Open: it could not be opened (Reason tells why: the system's text for a name that cannot be opened,
    //   or that a folder holds nothing to read);
    // - No_Dv_Stream: it was opened but holds no DV stream;
    // - No_Dv_Frame: it declares a DV stream of which no frame was analysed (Reason tells why where it is known);
    // - Needs_Seeking: a QuickTime or MP4 movie read as a stream, whose samples can only be reached by seeking;
    // - Other_Dv_Stream: a further DV stream of the source, not reported (Stream_Id names it); no failure;
    // - Missing_Media: frames were analysed, but a file that the source refers to (a segment, a track file) is
    //   missing or was not opened (Reason names it); a failure, the source was not analysed whole;
    // - Interrupted: the source was being read when the run was interrupted; Frames were analysed;
    // - Not_Analysed: the run was interrupted before the source was opened;
    // - Own_Log: a file of a folder that is a log written by this command; skipped (no report entry), no failure;
    // - Not_Followed: a folder of a folder that is not read again: a link back to a folder being read (Reason "a
    //   loop"), or one read already under another name; no failure, its files are read once.
    // A source without analysed frame whose referenced files are missing is No_Dv_Frame, the files named in the
    // Reason, not No_Dv_Stream: the stream may be in them.
    // The name is the one given for a name that is one file, the library's complete name for each file of a folder.
    enum class Failure_Kind {
        Cannot_Open,
        No_Dv_Stream,
        No_Dv_Frame,
        Needs_Seeking,
        Other_Dv_Stream,
        Missing_Media,
        Interrupted,
        Not_Analysed,
        Own_Log,
        Not_Followed
    };
    struct Source_Failure {
        vosk::WideString Name;
        std::string Reason;
        Failure_Kind Kind = Failure_Kind::No_Dv_Stream;
        std::uint64_t Stream_Id = 0;
        std::uint64_t Frames = 0;
        // The file position it concerns; none for a name that got no position.
        std::optional<std::uint64_t> Position;
        // The index of the noted name it comes from.
        std::size_t Source_Index = 0;
    };
    std::vector<Source_Failure> Source_Failures();
    // The name given on the command line that a failure's Source_Index names; empty when there is none.
    vosk::WideString Noted_Name(std::size_t source_index) const;
    // What the failure says after the source's name (UTF-8, no line end): "cannot open: <reason>", "no DV stream
    // found", ...
    static std::string Failure_Text(const Source_Failure& failure);
    // The source's name as shown (a URL without password and query), ": " and the text.
    static std::string Failure_Line(const Source_Failure& failure);
    // Whether it makes the run fail (all but Other_Dv_Stream, Own_Log and Not_Followed).
    static bool Is_Failure(Failure_Kind kind);
    // The kind's name in the XML report: "cannot_open", "no_dv_stream", ...
    static const char* Failure_Kind_Name(Failure_Kind kind);
    // The complete names of the files that were analysed (a folder's files included), for the log-file check.
    std::vector<vosk::WideString> Analysed_Names();

    // ---- Reports (UTF-8) ----
    // Writes the report that the flags choose into the sink; finishing the sink is the caller's.
    void Write_Report(Report_Sink& sink);
    void Write_Text_Report(Report_Sink& sink);
    void Write_Xml_Report(Report_Sink& sink);
    void Write_FinalCut_Report(Report_Sink& sink, int version);
    // The same reports as whole texts; every call rebuilds the text.
    const std::string& Compose_Report();
    const std::string& Compose_Xml_Report();
    const std::string& Compose_FinalCut_Report(int version);
    // Hands over the frame lines of a file position one by one, without their line ends.
    void For_Each_Frame_Line(std::uint64_t file_position, const std::function<void(std::string_view line)>& take);
    // Appends the frame lines of a file position, each with its line end.
    void Format_Frame_Lines(std::string& output, std::uint64_t file_position);
    void Append_File_Name(Report_Sink& sink, const Report_Entry& entry);
    void Check_Frame_Count(Report_Sink& sink, const Report_Entry& entry, std::size_t index, std::size_t count);
    // The Final Cut clip's duration in frames.
    std::string Clip_Duration(const Report_Entry& entry);

    // The files of the report, in command-line order.
    std::vector<Report_Entry> Collect_Report_Entries();
    // A field of an entry's file position; empty for an entry without position.
    vosk::WideString Entry_Field(const Report_Entry& entry, orbicle::StreamKind kind, const char* name);
    // "CompleteName", or the entry's own name when the library has none; a URL in its display form.
    vosk::WideString Entry_Complete_Name(const Report_Entry& entry);
    // "FileName" (the name without folder and extension), from the name the system gave where Entry_Complete_Name
    // takes that.
    vosk::WideString Entry_File_Name(const Report_Entry& entry);
    // The verbosity threshold of the frame levels (Verbosity x 10, halves up).
    std::int32_t Level_Threshold() const;
    // Verbosity x 10 without decimals.
    std::string Verbosity_Text() const;

private:
    struct Noted_Source {
        vosk::WideString Name;
        std::uint64_t First = 0;
        std::uint64_t End = 0;
        bool Folder = false;
        bool Not_Analysed = false;
    };
    // Whether the file at a position of a folder is a log that this command wrote (its first bytes tell).
    bool Is_Own_Log(std::uint64_t file_position);

    const std::string& Compose_Text(const std::function<void(Report_Sink&)>& write);
    // The name the source at the entry's position was opened by, when it is local and holds a control character
    // (which the library's name fields do not keep); else empty.
    vosk::WideString Control_Named_Source(const Report_Entry& entry);

    std::unique_ptr<orbicle::AnalysisList> Analysis_List;
    std::unique_ptr<Field_Source> List_Fields;
    Field_Source* Fields = nullptr;
    std::string Report_Text;
    // Per file position; a position gets its records when its source starts. The error texts of every position
    // share one arena.
    std::vector<Frame_Record_Blocks> Frame_Records;
    Error_Text_Arena Error_Texts;
    std::optional<std::uint64_t> Current_Position;
    // The lowest position that the source being opened can have.
    std::uint64_t Open_Floor = 0;
    std::vector<Noted_Source> Noted_Sources;
    bool Accepting_Events = true;
    // The interruption: whether it came, and the position being read then (none when it came between sources).
    bool Interrupted = false;
    std::optional<std::uint64_t> Interrupted_Position;
    // Per position: 0 not looked at, 1 a log of this command, 2 none.
    std::vector<std::uint8_t> Own_Logs;
    // The DV streams of each position: the frames of the first stream that sent a frame are kept; the IDs of the
    // others are noted once each, in the order they came.
    struct Dv_Streams_Seen {
        std::optional<std::string> First;  // the stream path of the reported stream
        std::vector<std::uint64_t> Others; // IDs of the streams that are not reported
        std::vector<std::string> Other_Paths;
    };
    std::vector<Dv_Streams_Seen> Dv_Streams;
    // The referenced files of each position that were missing or not opened (missing-file events): the first
    // one's name, and how many there were.
    struct Missing_Media {
        vosk::WideString First;
        std::uint64_t Count = 0;
    };
    std::vector<Missing_Media> Missing;
    // The path of the stream whose frame comes next (from its stream description), and its ID.
    std::string Current_Stream_Path;
    std::uint64_t Current_Stream_Id = 0;
};

struct Report_Entry {
    std::optional<std::uint64_t> Position;
    vosk::WideString Name;
    std::vector<Frontend_Core::Source_Failure> Failures;

    // Whether the source was being read when the run was interrupted.
    bool Was_Interrupted() const;
};

} // namespace trelvox
