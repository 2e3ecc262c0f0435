// Per-file analysis: life cycle, reader choice and run, side-car index.
#include "core/Orbicle_Internal.h"

#include "config/Global_Config.h"
#include "core/File__MultipleParsing.h"
#include "core/Reader__Base.h"
#include "core/readers/Reader_Cin_Thread.h"
#include "core/readers/Reader_Directory.h"
#include "core/readers/Reader_File.h"
#include "core/readers/Reader_libcurl.h"
#include "framework/Analysis_Row_Names.h"
#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"
#include "framework/Trace_Node.h"
#include "framework/Url_Display_Form.h"

#include "Os_Directory.h"
#include "Os_File.h"
#include "WideStringList.h"

#include <algorithm>
#include <array>

#include <unistd.h>

namespace orbicle {

namespace {

// Messages of the readers: kind and severity of their log events.
constexpr std::uint8_t Reader_Message_Kind = 0xC0;
constexpr std::uint8_t Reader_Message_Severity = 0xFF;

bool Starts_With(const vosk::WideString& text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// A folder is opened through the parser of its package kind, by a reader that lives for this call only.
int Open_Directory_Source(Orbicle_Internal& analysis, const vosk::WideString& name) {
    Reader_Directory reader;
    return reader.Open_And_Parse(&analysis, name);
}

// Standard input, read on a thread of its own; false (nothing read) when the process has none.
bool Open_Standard_Input_Source(Orbicle_Internal& analysis) {
    return Reader_Cin_Thread::Read_Standard_Input(analysis);
}

// Side-car files looked for beside a source, by extension, in this order.
constexpr std::array<const char16_t*, 13> Side_Car_Extensions = {
    u"cap", u"dfxp", u"sami", u"sc2", u"scc", u"smi", u"srt", u"stl", u"ttml", u"ssa", u"ass", u"vtt", u"xml"};

// Files of a delivery named "<prefix>_<anything><suffix>" beside the source.
constexpr std::array<const char16_t*, 25> Side_Car_Patterns = {
    u"_*_audio.mp4",     u"_*_sub.dfxp",     u"_*_sub.sami",     u"_*_sub.sc2",      u"_*_sub.scc",
    u"_*_sub.smi",       u"_*_sub.srt",      u"_*_sub.stl",      u"_*_sub.vtt",      u"_*_forcesub.dfxp",
    u"_*_forcesub.sami", u"_*_forcesub.sc2", u"_*_forcesub.scc", u"_*_forcesub.smi", u"_*_forcesub.srt",
    u"_*_forcesub.stl",  u"_*_forcesub.vtt", u"_*_cc.dfxp",      u"_*_cc.sami",      u"_*_cc.sc2",
    u"_*_cc.scc",        u"_*_cc.smi",       u"_*_cc.srt",       u"_*_cc.stl",       u"_*_cc.vtt"};

// A name as the value of an XML attribute: the markup characters and line breaks as references, so that any name
// (one holding "&" or a quote) reads back as written.
std::string Xml_Attribute_Text(const vosk::WideString& name) {
    std::string text;
    for (const char c : name.Encode_Utf8()) {
        switch (c) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        case '\'': text += "&apos;"; break;
        case '\t': text += "&#9;"; break;
        case '\n': text += "&#10;"; break;
        case '\r': text += "&#13;"; break;
        default: text += c;
        }
    }
    return text;
}

void Append_Clip_Line(std::string& index, const vosk::WideString& name) {
    index += " <clip file=\"";
    index += Xml_Attribute_Text(name);
    index += "\" />\r\n";
}

// A folder and a name in it; a name without folder stays as it is.
vosk::WideString Join_Path(const vosk::WideString& folder, const vosk::WideString& name) {
    if (folder.empty()) return name;
    return folder + vosk::WideString(vosk::Path_Separator) + name;
}

// The analysis that parsers run beside their own (framework/Nested_Analysis.h): a whole analysis of this kind.
class Nested_Orbicle_Analysis final : public Nested_Analysis {
public:
    Analysis_Config& Options() override { return Analysis.Config; }
    std::uint64_t Open_File(const vosk::WideString& name) override { return Analysis.Open_File(name); }
    vosk::WideString Get_Field_By_Name(StreamKind kind, std::uint64_t stream_pos,
                                       const vosk::WideString& name) override {
        return Analysis.Get_Field_By_Name(kind, stream_pos, name);
    }
    void Trace_Buffer(const std::uint8_t* data, std::uint64_t size, TraceNode& target) override {
        Analysis.Config.Set_File_IsReferenced(true);
        Analysis.Config.Set_File_KeepInfo(true);
        Analysis.Start_Buffer_Feed(size);
        Analysis.Feed_Buffer(data, size);
        Analysis.Finish_Buffer_Feed();
        File__Analyze* parser = Analysis.Parser.get();
        if (auto* prober = dynamic_cast<File__MultipleParsing*>(parser); prober && prober->Get_Candidate_Count() == 1)
            parser = prober->Get_Candidate(0);
        if (!parser || parser->Element_Stack.empty() || !parser->Element_Stack[0].Trace_Node) return;
        target.Take_SubNodes(*parser->Element_Stack[0].Trace_Node);
    }
    vosk::WideString Set_Option(const vosk::WideString& key, const vosk::WideString& value) override {
        return Analysis.Set_Option(key, value);
    }
    File__Analyze* Result_Parser() override {
        vosk::Mutex_Guard guard(Analysis.Analysis_Lock);
        File__Analyze* parser = Analysis.Parser.get();
        if (auto* prober = dynamic_cast<File__MultipleParsing*>(parser); prober && prober->Get_Candidate_Count() == 1)
            parser = prober->Get_Candidate(0);
        return parser;
    }
    std::uint32_t Parse_Next_Packet() override { return Analysis.Parse_Next_Packet(); }
    std::uint64_t Get_Progress() override { return Analysis.Get_Progress_State(); }
    void Reset_After_Jump() override { Analysis.Reset_Parser_After_Jump(); }
    void Start_Buffer_Feed_At_Offset(std::uint64_t total_size, std::uint64_t offset) override {
        Analysis.Start_Buffer_Feed_At_Offset(total_size, offset);
    }
    void Set_Parser_Offset(std::uint64_t offset) override { Analysis.Set_Parser_Offset(offset); }
    std::uint32_t Feed_Buffer(const std::uint8_t* data, std::uint64_t size) override {
        return Analysis.Feed_Buffer(data, size);
    }
    std::uint64_t Get_Seek_Request() override { return Analysis.Get_Seek_Request(); }
    std::uint64_t Get_Stream_Count(StreamKind kind, std::uint64_t stream_pos) override {
        return Analysis.Get_Stream_Count(kind, stream_pos);
    }
    vosk::WideString Get_Field_By_Index(StreamKind kind, std::uint64_t stream_pos, std::uint64_t field_index,
                                        InfoColumn info) override {
        return Analysis.Get_Field_By_Index(kind, stream_pos, field_index, info);
    }
    bool Visit_Field_Values(StreamKind kind, std::uint64_t stream_pos, const Field_Value_Visitor& visit) override {
        return Analysis.Visit_Field_Values(kind, stream_pos, visit);
    }

private:
    Orbicle_Internal Analysis;
};

std::unique_ptr<Nested_Analysis> Make_Orbicle_Analysis() {
    return std::make_unique<Nested_Orbicle_Analysis>();
}

[[maybe_unused]] const bool Nested_Analysis_Registered = (Register_Nested_Analysis(&Make_Orbicle_Analysis), true);

// An analysis of the library names its definition rows as the definitions do (Get_Field_By_Index).
bool Is_Orbicle_Analysis(const Nested_Analysis& analysis) {
    return dynamic_cast<const Nested_Orbicle_Analysis*>(&analysis) != nullptr;
}

[[maybe_unused]] const bool Row_Names_Check_Registered =
    (Register_Analysis_Row_Names_Check(&Is_Orbicle_Analysis), true);

std::unique_ptr<File__Analyze> Make_Probe_All() {
    return std::make_unique<File__MultipleParsing>();
}

[[maybe_unused]] const bool Probe_All_Registered = (Register_Probe_All_Parser(&Make_Probe_All), true);

} // namespace

Orbicle_Internal::Orbicle_Internal() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    Global_Config::Instance().Reset_To_Defaults(false);
}

Orbicle_Internal::~Orbicle_Internal() {
    Close();
}

std::uint64_t Orbicle_Internal::Open_File(const vosk::WideString& name) {
    Close();
    {
        vosk::Mutex_Guard guard(Analysis_Lock);
        Config.File_Names.clear();
        if (Config.Get_File_FileNameFormat() == u"CSV") {
            Config.File_Names.Set_Separator(0, u",");
            Config.File_Names.Split_Text(name);
        } else if (!name.empty()) {
            Config.File_Names.push_back(name);
        }
        if (Config.File_Names.empty()) return 0;
        Config.File_Names_Pos = 1;
        Config.Finalize_Input_Done = false;
        File_Start_Sent = false;
    }

    if (Threaded != 1) {
        Run_Analysis();
        return Get_Stream_Count(StreamKind::General);
    }
    // The analysis thread runs once in the life of the object.
    if (!Thread_Started) {
        Start();
        Thread_Started = true;
    }
    return 0;
}

Orbicle_Internal::Run_Scope::Run_Scope(Orbicle_Internal& analysis, Entry entry)
    : Analysis(analysis), Stopping(analysis.Config) {
    if (entry == Entry::Run) In_Run.emplace();
    const std::lock_guard<std::mutex> guard(Analysis.Run_Mutex);
    Analysis.Running_Threads.push_back(std::this_thread::get_id());
}

Orbicle_Internal::Run_Scope::~Run_Scope() {
    bool release = false;
    {
        const std::lock_guard<std::mutex> guard(Analysis.Run_Mutex);
        release = Analysis.Running_Threads.size() == 1 && Analysis.Release_When_Run_Ends;
        if (release) Analysis.Release_When_Run_Ends = false;
    }
    // A Close made from inside the run: what the run used goes now that nothing uses it.
    if (release) Analysis.Release_Source();
    // Notified under the lock: a Close that was waiting may delete the analysis once it has it.
    const std::lock_guard<std::mutex> guard(Analysis.Run_Mutex);
    std::vector<std::thread::id>& running = Analysis.Running_Threads;
    running.erase(std::find(running.begin(), running.end(), std::this_thread::get_id()));
    if (running.empty()) Analysis.Run_Left.notify_all();
}

void Orbicle_Internal::Close() {
    {
        std::unique_lock<std::mutex> guard(Run_Mutex);
        if (!Running_Threads.empty()) {
            // The run stops as at the end of its input, and completes with what it read.
            Config.Request_Terminate();
            const std::thread::id self = std::this_thread::get_id();
            if (std::find(Running_Threads.begin(), Running_Threads.end(), self) != Running_Threads.end()) {
                // Inside the run, whose reader and parser are on this thread's stack: nothing is waited for or
                // released here.
                Release_When_Run_Ends = true;
                return;
            }
            Run_Left.wait(guard, [this] { return Running_Threads.empty(); });
        }
    }
    if (Is_Running() || Is_Stop_Requested()) {
        Request_Stop();
        while (!Is_Finished())
            Yield_Time_Slice();
    }
    Release_Source();
}

void Orbicle_Internal::Release_Source() {
    vosk::Mutex_Guard guard(Analysis_Lock);
    // The parser first: it writes into the tables until it is gone.
    if (Parser) Config.Discard_Pending_Events(Parser.get());
    Parser.reset();
    Probe_All_Pending = false;
    Reader.reset();
    for (auto& streams : Streams)
        streams.clear();
    for (auto& tables : Stream_Extras)
        tables.clear();
    File_Start_Sent = false;
}

void Orbicle_Internal::Run_Body() {
    Run_Analysis();
}

void Orbicle_Internal::Run_Analysis() {
    const Run_Scope running(*this);
    vosk::WideString name;
    {
        vosk::Mutex_Guard guard(Analysis_Lock);
        if (Config.File_Names.empty()) return;
        name = Config.File_Names[0];
    }
    Config.Set_Progress(0);

    // Refused stream names (case-sensitive: "MMS://" is an ordinary URL).
    if (Starts_With(name, u"mms://") || Starts_With(name, u"mmsh://")) {
        Global_Config::Instance().Send_Log_Event(Reader_Message_Kind, Reader_Message_Severity, 0,
                                                 u"Libmms cupport is disabled due to compilation options");
        Config.Set_Progress(1);
        return;
    }

    if (name.find(u"://") != vosk::WideString::npos) {
        Reader__Base* reader;
        {
            vosk::Mutex_Guard guard(Analysis_Lock);
            if (Reader) return;
            Reader = std::make_unique<Reader_libcurl>();
            reader = Reader.get();
        }
        reader->Open_And_Parse(this, name);
        if (Config.Get_File_NextPacket()) return;
        Config.Set_Progress(1);
        return;
    }

    if (vosk::Os_Directory::Test_Exists(name)) {
        Open_Directory_Source(*this, name);
        Config.Set_Progress(1);
        return;
    }

    // A named pipe or a character device (a piped /dev/stdin, a process substitution) is read as a stream, like
    // standard input: its size says nothing of what arrives.
    if (vosk::Os_File::Test_Stream(name)) {
        const int descriptor = vosk::Os_File::Open_Stream(name);
        if (descriptor >= 0) {
            Reader_Cin_Thread::Read_Stream(*this, descriptor, name);
            ::close(descriptor);
        }
        Config.Set_Progress(1);
        return;
    }

    if (vosk::Os_File::Test_Exists(name)) {
        std::string bytes;
        if (Config.Get_File_CheckSideCarFiles() && !Config.Get_File_IsReferenced()) bytes = Gather_Side_Car_Index(name);
        if (!bytes.empty()) {
            // The index goes to its own parser, whatever the analysis would force on the media file.
            Select_Parser_By_Name(u"Dxw");
            Start_Buffer_Feed(bytes.size(), Join_Path(vosk::Get_Path_Directory(name), vosk::Get_Path_Base_Name(name)));
            Feed_Buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            if (!Config.Get_File_NextPacket()) {
                Finish_Buffer_Feed();
                if (!Config.Get_File_NextPacket()) Config.Set_Progress(1);
            }
            return;
        }

        Reader__Base* reader;
        {
            vosk::Mutex_Guard guard(Analysis_Lock);
            if (Reader) return;
            Reader = std::make_unique<Reader_File>();
            reader = Reader.get();
        }
        reader->Open_And_Parse(this, name);
        if (!Config.Get_File_NextPacket()) Config.Set_Progress(1);
        return;
    }

    if (name == u"-") {
        // Without untranslated standard input nothing is read.
        Open_Standard_Input_Source(*this);
        Config.Set_Progress(1);
        return;
    }

    // Neither URL, folder, file nor standard input.
    Config.Set_Progress(1);
}

std::uint64_t Orbicle_Internal::Get_Progress_State() const {
    return static_cast<std::uint64_t>(Config.Get_Progress() * 10000.0f);
}

// The index document that lists a source with the caption and audio files delivered beside it. Answers the
// document in UTF-8, empty when no side-car file exists.
std::string Orbicle_Internal::Gather_Side_Car_Index(const vosk::WideString& name) {
    vosk::WideString extension = vosk::Get_Path_Extension(name);
    const vosk::WideString extension_lower = vosk::WideString(extension).Convert_To_Lower();
    const vosk::WideString base = vosk::Get_Path_Base_Name(name);
    const vosk::WideString folder = vosk::Get_Path_Directory(name);

    std::string clips;
    for (const char16_t* side_extension : Side_Car_Extensions) {
        if (extension_lower == side_extension) continue;
        vosk::WideString candidate = name;
        vosk::Set_Path_Extension(candidate, side_extension);
        if (!vosk::Os_File::Test_Exists(candidate)) continue;
        const vosk::WideString clip_name = base + u"." + side_extension;
        if (std::u16string_view(side_extension) != u"xml") {
            Append_Clip_Line(clips, clip_name);
            continue;
        }
        // An XML side-car counts only when it is a TTML document. The probe reads it at parse speed 0 without
        // demux, as settings of its own: the process-wide ones stay as they are.
        Orbicle_Internal probe;
        probe.Config.Set_File_ParseSpeed(0);
        probe.Config.Demux_Off = true;
        const std::uint64_t opened = probe.Open_File(candidate);
        if (opened != 0 && probe.Get_Field_By_Name(StreamKind::General, 0, u"Format") == u"TTML")
            Append_Clip_Line(clips, clip_name);
    }

    const std::size_t underscore = base.find(u'_');
    if (underscore != vosk::WideString::npos && underscore != 0) {
        const vosk::WideString prefix = base.substr(0, underscore);
        vosk::WideStringList found;
        for (const char16_t* suffix : Side_Car_Patterns) {
            const vosk::WideStringList names =
                vosk::Os_Directory::List_File_Names(Join_Path(folder, prefix + suffix), vosk::Os_Directory::List_Files);
            found.insert(found.end(), names.begin(), names.end());
        }
        for (const vosk::WideString& file : found)
            Append_Clip_Line(clips, file);
    }

    if (clips.empty()) return {};
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                           "<indexFile xmlns=\"urn:digimetrics-xml-wrapper\" "
                           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xsi:schemaLocation=\"urn:digimetrics-xml-wrapper DMSCLIP.XSD\">\r\n";
    document += " <clip source=\"main\" file=\"";
    document += Xml_Attribute_Text(base + u"." + extension);
    document += "\" />\r\n";
    document += clips;
    document += "</indexFile>\r\n";
    return document;
}

} // namespace orbicle
