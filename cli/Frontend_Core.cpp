// Frontend_Core: construction, the library options, event intake and the files of the report.
#include "Frontend_Core.h"

#include "Frontend_Text.h"

#include "config/Event_Records.h"
#include "framework/Url_Display_Form.h"

#include "Os_Directory.h"
#include "Os_File.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trelvox {

namespace {

using orbicle::StreamKind;

// The fields of the owned list.
class List_Field_Source final : public Field_Source {
public:
    explicit List_Field_Source(orbicle::AnalysisList& list) : List(list) {}
    std::uint64_t Get_File_Count() override { return List.Get_File_Count(); }
    vosk::WideString Get_Field(std::uint64_t file_position, StreamKind kind, const vosk::WideString& name) override {
        return List.Get_Field(file_position, kind, 0, name, orbicle::InfoColumn::Value, orbicle::InfoColumn::Name);
    }
    // The list counts a source as opened by the same test.
    bool Was_Opened(std::uint64_t file_position) override {
        return List.Get_Stream_Count(file_position, StreamKind::General) != 0;
    }
    vosk::WideString Get_Source_Name(std::uint64_t file_position) override {
        return List.Get_Source_Name(file_position);
    }
    StreamKind Get_Missing_Source_Kind(std::uint64_t file_position, const vosk::WideString& name) override {
        for (const StreamKind kind : {StreamKind::Video, StreamKind::Audio, StreamKind::Text}) {
            const std::uint64_t streams = List.Get_Stream_Count(file_position, kind);
            for (std::uint64_t stream = 0; stream < streams; ++stream)
                if (List.Get_Field(file_position, kind, stream, u"Source_Info") == u"Missing" &&
                    List.Get_Field(file_position, kind, stream, u"Source") == name)
                    return kind;
        }
        return StreamKind::None;
    }

private:
    orbicle::AnalysisList& List;
};

vosk::WideString Wide(const char* text) {
    vosk::WideString result;
    result.Decode_Utf8(text);
    return result;
}

} // namespace

Frontend_Core::Frontend_Core()
    : Analysis_List(std::make_unique<orbicle::AnalysisList>(64)),
      List_Fields(std::make_unique<List_Field_Source>(*Analysis_List)), Fields(List_Fields.get()) {
    // The library calls Receive_Library_Event for every event of every file, with this object as user handle.
    const std::string registration =
        "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Frontend_Core::Receive_Library_Event)) +
        ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    Analysis_List->Set_Option(Wide("File_Event_CallBackFunction"), Wide(registration.c_str()));
    // Every file is read to its end, so that every frame is analysed.
    Analysis_List->Set_Option(Wide("ParseSpeed"), Wide("1.000"));
    Analysis_List->Set_Option(Wide("File_DvDif_Analysis"), Wide("1"));
    // The command answers Ctrl+C, SIGTERM and SIGHUP itself, for every kind of source (its handler asks every analysis
    // to stop and the report is still written); the library's own handler would end only a reading of standard input.
    Analysis_List->Set_Option(Wide("AcceptSignals"), Wide("0"));
}

Frontend_Core::~Frontend_Core() {
    // The list goes first; whatever it still sends while it closes its files is not kept.
    Accepting_Events = false;
    Analysis_List.reset();
    Clear_Frame_Events();
}

void Frontend_Core::Set_Field_Source(Field_Source* source) {
    Fields = source ? source : List_Fields.get();
}

void Frontend_Core::Clear_Frame_Events() {
    Frame_Records.clear();
    Frame_Records.shrink_to_fit();
    Dv_Streams.clear();
    Missing.clear();
    Current_Stream_Path.clear();
    Current_Stream_Id = 0;
    Error_Texts.Clear();
    Current_Position.reset();
}

void Frontend_Core::Prepare_Open() {
    Clear_Frame_Events();
    Noted_Sources.clear();
    Own_Logs.clear();
    Interrupted = false;
    Interrupted_Position.reset();
    Open_Floor = 0;
    Analysis_List->Close(orbicle::AnalysisList::All_Files);
}

std::uint64_t Frontend_Core::Open_Source(const vosk::WideString& name) {
    const std::uint64_t first = Analysis_List->Get_File_Count();
    Open_Floor = first;
    Current_Position.reset();
    // The list expands a name into a folder's files by the same test.
    const bool folder = vosk::Os_Directory::Test_Exists(name);
    const std::uint64_t opened = Analysis_List->Open(name, 0);
    const std::uint64_t end = Analysis_List->Get_File_Count();
    Current_Position.reset();
    Note_Source_Positions(name, first, end, folder);
    // The source that was read when the interruption came is the last one started; the list opens no further one.
    if (orbicle::AnalysisList::Is_Interruption_Requested() && !Interrupted) {
        Interrupted = true;
        if (end > first) Interrupted_Position = end - 1;
    }
    return opened;
}

void Frontend_Core::Note_Not_Analysed(const vosk::WideString& name) {
    const std::uint64_t count = Fields->Get_File_Count();
    Interrupted = true;
    Noted_Sources.push_back({name, count, count, false, true});
}

void Frontend_Core::Note_Source_Positions(const vosk::WideString& name, std::uint64_t first, std::uint64_t end,
                                          bool folder) {
    Noted_Sources.push_back({name, first, end < first ? first : end, folder});
}

void Frontend_Core::Receive_Library_Event(const unsigned char* record, std::uint64_t size, std::uint64_t user_handle) {
    if (!user_handle) return;
    reinterpret_cast<Frontend_Core*>(static_cast<std::uintptr_t>(user_handle))->Take_Event(record, size);
}

void Frontend_Core::Take_Event(const unsigned char* record, std::uint64_t size) {
    if (!Accepting_Events || !record || size < 4) return;
    orbicle::Event_Code code;
    std::memcpy(&code, record, sizeof code);

    if (code == orbicle::Event_Code_File_Start && size == orbicle::Event_Size_File_Start) {
        // The library appends a source's position before it opens it, so the source that starts is the last
        // position of the list; never one that an earlier name of the command line gave.
        const std::uint64_t count = Fields->Get_File_Count();
        std::uint64_t position = count ? count - 1 : 0;
        if (position < Open_Floor) position = Open_Floor;
        // A source that announces itself again keeps its position and what it sent so far.
        if (Frame_Records.size() <= position) Frame_Records.resize(position + 1);
        if (Dv_Streams.size() <= position) Dv_Streams.resize(position + 1);
        Current_Position = position;
        Current_Stream_Path.clear();
        Current_Stream_Id = 0;
        return;
    }

    // The stream description that comes before each frame's records tells which DV stream the frame belongs to.
    if (code == orbicle::Event_Code_DvDif_Stream_Info && size >= sizeof(orbicle::Event_Record_Header)) {
        orbicle::Event_Record_Header header;
        std::memcpy(&header, record, sizeof header);
        const std::uint64_t depth = std::min<std::uint64_t>(header.Stream_Id_Depth, orbicle::Event_Stream_Id_Levels);
        Current_Stream_Path.assign(reinterpret_cast<const char*>(header.Stream_Ids), depth * sizeof(std::uint64_t));
        // The ID of the innermost level that has one (a track ID, a PID); else that of the innermost level.
        Current_Stream_Id = depth ? header.Stream_Ids[depth - 1] : 0;
        for (std::uint64_t level = depth; level-- > 0;)
            if (header.Stream_Id_Widths[level] != orbicle::Stream_Id_Width_None) {
                Current_Stream_Id = header.Stream_Ids[level];
                break;
            }
        return;
    }

    // A file that the source refers to is missing or not opened (a reference's name, or a file of a sequence).
    if (code == orbicle::Event_Code_File_Missing && size == orbicle::Event_Size_File_Missing) {
        if (!Current_Position) return;
        orbicle::File_Name_Event_Record event;
        std::memcpy(&event, record, sizeof event);
        const char16_t* name = event.Full_Name_Wide ? event.Full_Name_Wide : event.Short_Name_Wide;
        if (Missing.size() <= *Current_Position) Missing.resize(*Current_Position + 1);
        Missing_Media& missing = Missing[*Current_Position];
        if (missing.Count++ == 0 && name) missing.First = name;
        return;
    }

    if (code == orbicle::Event_Code_DvDif_Frame && size == orbicle::Event_Size_DvDif_Frame) {
        // A frame of no started source has no place in the report.
        if (!Current_Position) return;
        // Only the first DV stream of a source is reported; the others are named on the error output.
        if (Dv_Streams.size() <= *Current_Position) Dv_Streams.resize(*Current_Position + 1);
        Dv_Streams_Seen& streams = Dv_Streams[*Current_Position];
        if (!streams.First) {
            streams.First = Current_Stream_Path;
        } else if (*streams.First != Current_Stream_Path) {
            if (std::find(streams.Other_Paths.begin(), streams.Other_Paths.end(), Current_Stream_Path) ==
                streams.Other_Paths.end()) {
                streams.Other_Paths.push_back(Current_Stream_Path);
                streams.Others.push_back(Current_Stream_Id);
            }
            return;
        }
        orbicle::DvDif_Frame_Event event;
        std::memcpy(&event, record, sizeof event);
        Frame_Record kept;
        kept.Timecode_Word = event.Timecode_Word;
        kept.Recorded_Date_Time_Word = event.Recorded_Date_Time_Word;
        kept.Month_Day_Frames = event.Month_Day_Frames;
        kept.Arbitrary_Bits = event.Arbitrary_Bits;
        kept.Level = event.Level;
        // The sender's text lives only during this call.
        if (event.Error_Text) kept.Error_Text = Error_Texts.Add(event.Error_Text);
        Frame_Records[*Current_Position].Push(kept);
    }
    // Every other event (other general events, the other DV records, other parsers) is not kept.
}

Kept_Frame_Event Kept_Frame_Events::operator[](std::size_t index) const {
    const Frame_Record& record = (*Records)[index];
    return {record, Texts->Text(record.Error_Text)};
}

Kept_Frame_Events Frontend_Core::Frame_Events_Of(std::uint64_t file_position) const {
    return {file_position < Frame_Records.size() ? &Frame_Records[file_position] : nullptr, Error_Texts};
}

bool Frontend_Core::Holds_Dv(std::uint64_t file_position) {
    if (!Frame_Events_Of(file_position).empty()) return true;
    return Fields->Get_Field(file_position, StreamKind::Video, Wide("Format")) == u"DV";
}

namespace {

// Why a name that the library could not open cannot be opened, as the system tells it.
std::string Open_Failure_Reason(const vosk::WideString& name) {
    if (name == u"-") return fcntl(STDIN_FILENO, F_GETFL) == -1 ? std::strerror(EBADF) : "nothing to read";
    // The library's message names what the transfer met.
    if (name.find(u"://") != vosk::WideString::npos) return "nothing could be read from the URL";
    std::string bytes;
    if (!vosk::Encode_Os_Name(name, bytes)) return "the name cannot be written in the locale's character set";
    const int descriptor = ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return std::strerror(errno);
    struct stat status {};
    const bool folder = fstat(descriptor, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(descriptor);
    return folder ? "the folder holds no file to read" : "it cannot be read";
}

// Why a folder of a folder run that the listing did not read again (it can be opened: a folder that cannot is
// told with the system's reason) was not: empty when it is no such folder. The listing of the named folder does not
// descend into a folder that is, or holds, one of the folders it is listing at that point (the named one and those
// between it and the folder's place), after following links: a loop; any other such folder was read under another
// name.
std::string Not_Followed_Reason(const vosk::WideString& name, const vosk::WideString& named_folder) {
    std::string bytes;
    std::string root;
    if (!vosk::Encode_Os_Name(name, bytes) || !vosk::Encode_Os_Name(named_folder, root)) return {};
    // A disc's BDMV folder is the one folder that a listing gives to be read as a source (a package).
    if (std::string_view(bytes).ends_with("/BDMV")) return {};
    const int descriptor = ::open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return {};
    ::close(descriptor);
    // The listing names the files of the folder by its name without its last slashes, then "/".
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    if (bytes.size() <= root.size() + 1 || bytes.compare(0, root.size() + 1, root + "/") != 0) return {};
    const auto real = [](const std::string& path) {
        char* resolved = ::realpath(path.empty() ? "/" : path.c_str(), nullptr);
        std::string result = resolved ? resolved : std::string();
        std::free(resolved);
        return result;
    };
    const std::string target = real(bytes);
    if (target.empty()) return {};
    // The folders being listed: the named one, then each folder of the name down to the one that holds it.
    for (std::size_t end = root.size(); end != std::string::npos && end < bytes.size();
         end = bytes.find('/', end + 1)) {
        const std::string listed = real(bytes.substr(0, end));
        if (listed == target || target == "/" ||
            (listed.size() > target.size() && listed.compare(0, target.size(), target) == 0 &&
             listed[target.size()] == '/'))
            return "a loop";
    }
    return "read under another name";
}

} // namespace

namespace {

// Whether the source is read as a stream (standard input, a pipe, a device), whose bytes cannot be sought.
bool Is_Stream_Source(const vosk::WideString& name) {
    if (name == u"-") return true;
    return name.find(u"://") == vosk::WideString::npos && vosk::Os_File::Test_Stream(name);
}

} // namespace

namespace {

// "its media file NAME is missing or not opened", with how many others were when there were more; a URL without
// its password and query. A file that a stream of the source names as its missing essence is called a video or an
// audio essence file.
std::string Missing_Media_Text(const vosk::WideString& first, std::uint64_t count, StreamKind kind) {
    const char* what = kind == StreamKind::Video   ? "its video essence file "
                       : kind == StreamKind::Audio ? "its audio essence file "
                       : kind == StreamKind::Text  ? "its text essence file "
                                                   : "its media file ";
    std::string text = what + Name_For_Display(orbicle::Url_Display_Form(first));
    if (count > 1) text += " and " + std::to_string(count - 1) + (count == 2 ? " other" : " others");
    return text + (count > 1 ? " are" : " is") + " missing or not opened";
}

} // namespace

// Whether a file begins as a report of this command does: its own XML, its Final Cut XML, or its text with a header
// (a text without header begins with a frame line, like any text).
bool Is_Report_Start(std::string_view start) {
    constexpr std::string_view Xml_Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    constexpr std::string_view Banner_Head = "Trelvox v.";
    if (start.starts_with(Xml_Head)) {
        const std::string_view rest = start.substr(Xml_Head.size());
        return rest.starts_with("<trelvox>\n") ||
               rest.starts_with(std::string("<!DOCTYPE xmeml>\n<!-- Generated by ").append(Banner_Head));
    }
    const std::string_view first_line = start.substr(0, start.find('\n'));
    return first_line.starts_with(Banner_Head) && first_line.find(", verbosity is ") != std::string_view::npos;
}

bool Is_Frame_Line_Start(std::string_view start) {
    // "%8u\tHH:MM:SS.mmm\t": the frame number right-aligned in 8 characters, then the absolute time.
    if (start.size() < 22 || start[8] != '\t' || start[21] != '\t') return false;
    const std::string_view number = start.substr(0, 8);
    const std::size_t digits = number.find_first_not_of(' ');
    if (digits == std::string_view::npos || number.find_first_not_of("0123456789", digits) != std::string_view::npos)
        return false;
    constexpr std::string_view Time_Shape = "00:00:00.000";
    for (std::size_t i = 0; i < Time_Shape.size(); ++i) {
        const char c = start[9 + i];
        if (Time_Shape[i] == '0' ? c < '0' || c > '9' : c != Time_Shape[i]) return false;
    }
    return true;
}

bool Frontend_Core::Is_Own_Log(std::uint64_t file_position) {
    if (Own_Logs.size() <= file_position) Own_Logs.resize(file_position + 1, 0);
    std::uint8_t& known = Own_Logs[file_position];
    if (known == 0) {
        known = 2;
        std::string bytes;
        const vosk::WideString name = Fields->Get_Field(file_position, StreamKind::General, Wide("CompleteName"));
        const int descriptor =
            vosk::Encode_Os_Name(name, bytes) ? ::open(bytes.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (descriptor >= 0) {
            struct stat status {};
            char head[256] = {};
            ssize_t got = 0;
            if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) got = ::read(descriptor, head, sizeof head);
            ::close(descriptor);
            const std::string_view start(head, got > 0 ? static_cast<std::size_t>(got) : 0);
            if (Is_Report_Start(start)) known = 1;
        }
    }
    return known == 1;
}

std::vector<Frontend_Core::Source_Failure> Frontend_Core::Source_Failures() {
    const std::uint64_t count = Fields->Get_File_Count();
    std::vector<Source_Failure> failures;
    std::vector<bool> covered(count, false);
    for (std::size_t index = 0; index < Noted_Sources.size(); ++index) {
        const Noted_Source& source = Noted_Sources[index];
        const auto add = [&](vosk::WideString name, std::string reason, Failure_Kind kind,
                             std::optional<std::uint64_t> position, std::uint64_t stream = 0) {
            Source_Failure failure{std::move(name), std::move(reason), kind, stream, 0, position, index};
            if (kind == Failure_Kind::Interrupted && position) failure.Frames = Frame_Events_Of(*position).size();
            failures.push_back(std::move(failure));
        };
        if (source.Not_Analysed) {
            add(source.Name, std::string(), Failure_Kind::Not_Analysed, std::nullopt);
            continue;
        }
        if (source.First == source.End) { // nothing of the name got a position
            add(source.Name, Open_Failure_Reason(source.Name), Failure_Kind::Cannot_Open, std::nullopt);
            continue;
        }
        const bool one_file = !source.Folder && source.End - source.First == 1;
        const std::size_t failures_before = failures.size();
        std::uint64_t own_logs = 0;
        for (std::uint64_t position = source.First; position < source.End && position < count; ++position) {
            if (covered[position]) continue;
            covered[position] = true;
            vosk::WideString name;
            if (!one_file) name = Fields->Get_Field(position, StreamKind::General, Wide("CompleteName"));
            // A file of a folder that could not be opened has no fields: its own name, not the folder's.
            if (name.empty() && !one_file) name = Fields->Get_Source_Name(position);
            if (name.empty()) name = source.Name;
            // What the source read when the run stopped is what it is: its other troubles may be the stop's.
            if (Interrupted_Position == position) {
                add(name, std::string(), Failure_Kind::Interrupted, position);
                continue;
            }
            if (!Fields->Was_Opened(position)) {
                std::string reason = source.Folder ? Not_Followed_Reason(name, source.Name) : std::string();
                if (!reason.empty())
                    add(name, std::move(reason), Failure_Kind::Not_Followed, position);
                else
                    add(name, Open_Failure_Reason(name), Failure_Kind::Cannot_Open, position);
                continue;
            }
            const bool missing = position < Missing.size() && Missing[position].Count != 0;
            const std::string missing_text =
                missing ? Missing_Media_Text(Missing[position].First, Missing[position].Count,
                                             Fields->Get_Missing_Source_Kind(position, Missing[position].First))
                        : std::string();
            if (!Holds_Dv(position)) {
                if (missing)
                    add(name, missing_text, Failure_Kind::No_Dv_Frame, position);
                else if (source.Folder && Is_Own_Log(position) && ++own_logs)
                    add(name, std::string(), Failure_Kind::Own_Log, position);
                else
                    add(name, std::string(), Failure_Kind::No_Dv_Stream, position);
                continue;
            }
            if (Frame_Events_Of(position).empty()) {
                // A movie's samples are found through its index, wherever they lie: a stream cannot go back.
                const vosk::WideString format = Fields->Get_Field(position, StreamKind::General, Wide("Format"));
                if ((format == u"MPEG-4" || format == u"QuickTime") && Is_Stream_Source(source.Name)) {
                    add(name, std::string(), Failure_Kind::Needs_Seeking, position);
                    continue;
                }
                std::string reason = missing_text;
                if (reason.empty() && Fields->Get_Field(position, StreamKind::Video, Wide("Source_Info")) == u"Missing")
                    reason = Missing_Media_Text(Fields->Get_Field(position, StreamKind::Video, Wide("Source")), 1,
                                                StreamKind::Video);
                add(name, reason, Failure_Kind::No_Dv_Frame, position);
                continue;
            }
            if (missing) add(name, missing_text, Failure_Kind::Missing_Media, position);
            if (position < Dv_Streams.size())
                for (const std::uint64_t id : Dv_Streams[position].Others)
                    add(name, std::string(), Failure_Kind::Other_Dv_Stream, position, id);
        }
        // A folder that holds nothing but logs of this command holds nothing to analyse.
        if (own_logs && own_logs == source.End - source.First && failures.size() - failures_before == own_logs)
            add(source.Name, "the folder holds no file to read but logs written by trelvox", Failure_Kind::Cannot_Open,
                std::nullopt);
    }
    return failures;
}

std::string Frontend_Core::Failure_Text(const Source_Failure& failure) {
    switch (failure.Kind) {
    case Failure_Kind::Cannot_Open:
        return "cannot open: " + Bytes_For_Display(failure.Reason);
    case Failure_Kind::No_Dv_Stream:
        return "no DV stream found";
    case Failure_Kind::No_Dv_Frame:
        return "no DV frame analysed" + (failure.Reason.empty() ? "" : " (" + failure.Reason + ")");
    case Failure_Kind::Needs_Seeking:
        return "cannot be analysed from a stream (the file must be seekable)";
    case Failure_Kind::Other_Dv_Stream:
        return "DV stream " + std::to_string(failure.Stream_Id) +
               " not analysed (only the first DV stream of a file is reported)";
    case Failure_Kind::Missing_Media:
        return failure.Reason + ", its DV frames are analysed";
    case Failure_Kind::Interrupted:
        return "the analysis was interrupted after " + std::to_string(failure.Frames) +
               (failure.Frames == 1 ? " frame" : " frames");
    case Failure_Kind::Not_Analysed:
        return "not analysed, the analysis was interrupted";
    case Failure_Kind::Own_Log:
        return "skipped, a log written by trelvox";
    case Failure_Kind::Not_Followed:
        return "not followed: " + failure.Reason;
    }
    return {};
}

std::string Frontend_Core::Failure_Line(const Source_Failure& failure) {
    return Name_For_Display(orbicle::Url_Display_Form(failure.Name)) + ": " + Failure_Text(failure);
}

const char* Frontend_Core::Failure_Kind_Name(Failure_Kind kind) {
    switch (kind) {
    case Failure_Kind::Cannot_Open:
        return "cannot_open";
    case Failure_Kind::No_Dv_Stream:
        return "no_dv_stream";
    case Failure_Kind::No_Dv_Frame:
        return "no_dv_frame";
    case Failure_Kind::Needs_Seeking:
        return "needs_seeking";
    case Failure_Kind::Other_Dv_Stream:
        return "other_dv_stream";
    case Failure_Kind::Missing_Media:
        return "missing_media";
    case Failure_Kind::Interrupted:
        return "interrupted";
    case Failure_Kind::Not_Analysed:
        return "not_analysed";
    case Failure_Kind::Own_Log:
        return "own_log";
    case Failure_Kind::Not_Followed:
        return "not_followed";
    }
    return "";
}

bool Report_Entry::Was_Interrupted() const {
    return std::any_of(Failures.begin(), Failures.end(), [](const Frontend_Core::Source_Failure& failure) {
        return failure.Kind == Frontend_Core::Failure_Kind::Interrupted;
    });
}

bool Frontend_Core::Is_Failure(Failure_Kind kind) {
    return kind != Failure_Kind::Other_Dv_Stream && kind != Failure_Kind::Own_Log && kind != Failure_Kind::Not_Followed;
}

vosk::WideString Frontend_Core::Noted_Name(std::size_t source_index) const {
    return source_index < Noted_Sources.size() ? Noted_Sources[source_index].Name : vosk::WideString();
}

std::vector<vosk::WideString> Frontend_Core::Analysed_Names() {
    std::vector<vosk::WideString> names;
    const std::uint64_t count = Fields->Get_File_Count();
    for (std::uint64_t position = 0; position < count; ++position) {
        const vosk::WideString name = Fields->Get_Field(position, StreamKind::General, Wide("CompleteName"));
        if (!name.empty()) names.push_back(name);
    }
    return names;
}

std::vector<Report_Entry> Frontend_Core::Collect_Report_Entries() {
    const std::uint64_t count = Fields->Get_File_Count();
    std::vector<Source_Failure> failures = Source_Failures();
    std::vector<Report_Entry> entries;
    std::vector<bool> covered(count, false);
    // A log of this command found in a folder is no source of the report.
    std::vector<bool> own_log(count, false);
    for (const Source_Failure& failure : failures)
        if (failure.Kind == Failure_Kind::Own_Log && failure.Position && *failure.Position < count)
            own_log[*failure.Position] = covered[*failure.Position] = true;
    const auto failures_of = [&failures](Report_Entry& entry, std::size_t source_index) {
        for (Source_Failure& failure : failures)
            if (failure.Kind != Failure_Kind::Own_Log &&
                (entry.Position ? failure.Position == entry.Position
                                : !failure.Position && failure.Source_Index == source_index))
                entry.Failures.push_back(failure);
    };
    for (std::size_t index = 0; index < Noted_Sources.size(); ++index) {
        const Noted_Source& source = Noted_Sources[index];
        if (source.First == source.End) {
            // Nothing of this name could be listed: it keeps a place of its own.
            failures_of(entries.emplace_back(Report_Entry{std::nullopt, source.Name, {}}), index);
            continue;
        }
        const std::size_t entries_before = entries.size();
        for (std::uint64_t position = source.First; position < source.End; ++position) {
            const bool single = source.End - source.First == 1;
            if (position >= count || covered[position]) {
                if (single && !(position < count && own_log[position]))
                    entries.push_back({std::nullopt, source.Name, {}});
                continue;
            }
            covered[position] = true;
            failures_of(entries.emplace_back(Report_Entry{position, single ? source.Name : vosk::WideString(), {}}),
                        index);
        }
        // A folder whose files were all skipped keeps a place, that says so.
        if (entries.size() == entries_before &&
            std::any_of(failures.begin(), failures.end(), [index](const Source_Failure& failure) {
                return failure.Source_Index == index && !failure.Position;
            }))
            failures_of(entries.emplace_back(Report_Entry{std::nullopt, source.Name, {}}), index);
    }
    // Positions that no noted name gave (the list was filled by other means).
    for (std::uint64_t position = 0; position < count; ++position)
        if (!covered[position]) entries.push_back({position, vosk::WideString(), {}});
    return entries;
}

vosk::WideString Frontend_Core::Entry_Field(const Report_Entry& entry, StreamKind kind, const char* name) {
    if (!entry.Position) return {};
    return Fields->Get_Field(*entry.Position, kind, Wide(name));
}

// A URL is shown without its password and query, also when the name comes from the command line (a source that
// could not be opened) or the library gave it as it was written.
// The library's name fields show a line end as " / " and another control character as U+FFFD: a local name that
// holds one is shown by the bytes the system gave, like any other name ("\x0A").
vosk::WideString Frontend_Core::Control_Named_Source(const Report_Entry& entry) {
    if (!entry.Position) return {};
    vosk::WideString source = Fields->Get_Source_Name(*entry.Position);
    const bool control =
        std::any_of(source.begin(), source.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
    return control && source.find(u"://") == vosk::WideString::npos ? source : vosk::WideString();
}

vosk::WideString Frontend_Core::Entry_File_Name(const Report_Entry& entry) {
    const vosk::WideString source = Control_Named_Source(entry);
    return source.empty() ? Entry_Field(entry, StreamKind::General, "FileName") : vosk::Get_Path_Base_Name(source);
}

vosk::WideString Frontend_Core::Entry_Complete_Name(const Report_Entry& entry) {
    const vosk::WideString source = Control_Named_Source(entry);
    if (!source.empty()) return source;
    vosk::WideString name = Entry_Field(entry, StreamKind::General, "CompleteName");
    if (name.empty()) name = entry.Name;
    // A file of a folder that could not be opened: the name it was listed by.
    if (name.empty() && entry.Position) name = Fields->Get_Source_Name(*entry.Position);
    return orbicle::Url_Display_Form(name);
}

} // namespace trelvox
