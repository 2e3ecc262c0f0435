// Helpers of the front-end tests: a field source that answers from a table, DV frame events built in memory and
// delivered through the library's callback, and a runner of the built command that keeps both of its outputs.
#pragma once

#include "Frontend_Core.h"

#include "config/Event_Records.h"
#include "parsers/shared/DvDif_Events.h"
#include "support/File_Bytes.h"
#include "support/Scratch_Folder.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace cli_test {

inline vosk::WideString W(const std::string& utf8) {
    vosk::WideString text;
    text.Decode_Utf8(utf8);
    return text;
}

// Fields by (file position, kind, name); every other field is empty. A position with a field was opened.
class Fake_Field_Source : public trelvox::Field_Source {
public:
    std::uint64_t Files = 0;
    std::map<std::tuple<std::uint64_t, orbicle::StreamKind, std::string>, std::string> Values;

    void Set(std::uint64_t position, orbicle::StreamKind kind, const std::string& name, const std::string& value) {
        Values[{position, kind, name}] = value;
    }
    // A DV file as the library describes it.
    void Set_Dv_File(std::uint64_t position, const std::string& name, const std::string& rate, bool ntsc,
                     const std::string& frame_count) {
        Set(position, orbicle::StreamKind::General, "CompleteName", name);
        Set(position, orbicle::StreamKind::General, "FileName", std::filesystem::path(name).filename().string());
        Set(position, orbicle::StreamKind::Video, "Format", "DV");
        Set(position, orbicle::StreamKind::Video, "FrameRate", rate);
        if (ntsc) Set(position, orbicle::StreamKind::Video, "Standard", "NTSC");
        Set(position, orbicle::StreamKind::Video, "FrameCount", frame_count);
        Set(position, orbicle::StreamKind::Video, "FrameCount_Speed", frame_count);
    }

    std::uint64_t Get_File_Count() override { return Files; }
    vosk::WideString Get_Field(std::uint64_t position, orbicle::StreamKind kind,
                               const vosk::WideString& name) override {
        auto found = Values.find({position, kind, name.Encode_Utf8()});
        return found == Values.end() ? vosk::WideString() : W(found->second);
    }
    bool Was_Opened(std::uint64_t position) override {
        for (const auto& [key, value] : Values)
            if (std::get<0>(key) == position) return true;
        return false;
    }
};

// A frame event with no time code, no recorded date and time and no arbitrary bit, at level 10.
inline orbicle::DvDif_Frame_Event Blank_Frame() {
    orbicle::DvDif_Frame_Event event{};
    event.Code = orbicle::Event_Code_DvDif_Frame;
    event.Timecode_Word = orbicle::DvDif_Timecode_None;
    event.Recorded_Date_Time_Word = orbicle::DvDif_Date_None | orbicle::DvDif_Time_None;
    event.Month_Day_Frames = orbicle::DvDif_Month_Day_None | orbicle::DvDif_Frames_None;
    event.Arbitrary_Bits = 0;
    event.Level = 10;
    event.Error_Text = nullptr;
    return event;
}

inline std::uint32_t Timecode(unsigned h, unsigned m, unsigned s, unsigned f, bool drop = false) {
    return ((h * 3600 + m * 60 + s) << 8) | f | (drop ? orbicle::DvDif_Timecode_Drop_Frame : 0);
}
inline std::uint32_t Date_Time(unsigned year, unsigned h, unsigned m, unsigned s) {
    return year << 17 | (h * 3600 + m * 60 + s);
}
inline std::uint16_t Month_Day(unsigned month, unsigned day, unsigned frames) {
    return static_cast<std::uint16_t>(month << orbicle::DvDif_Month_Shift | day << orbicle::DvDif_Day_Shift | frames);
}

// Sends a source start through the library's callback, as the library does (the user handle is the core).
inline void Send_File_Start(trelvox::Frontend_Core& core, std::uint8_t version = 0) {
    std::array<unsigned char, orbicle::Event_Size_File_Start> record{};
    orbicle::Init_General_Event_Header(record.data(), orbicle::Event_Code_File_Start | version, record.size());
    trelvox::Frontend_Core::Receive_Library_Event(record.data(), record.size(),
                                                  reinterpret_cast<std::uintptr_t>(&core));
}

// Sends a frame event; the error text lives only during the call, as the library's does.
inline void Send_Frame(trelvox::Frontend_Core& core, orbicle::DvDif_Frame_Event event,
                       const char* error_text = nullptr) {
    std::string text = error_text ? error_text : "";
    event.Error_Text = error_text ? text.c_str() : nullptr;
    unsigned char record[sizeof event];
    std::memcpy(record, &event, sizeof event);
    trelvox::Frontend_Core::Receive_Library_Event(record, sizeof record, reinterpret_cast<std::uintptr_t>(&core));
    std::fill(text.begin(), text.end(), '#');
}

// An error text of ten tab-ended columns; the given columns (1 to 10) hold their texts.
inline std::string Error_Columns(const std::map<int, std::string>& columns) {
    std::string text;
    for (int column = 1; column <= 10; ++column) {
        auto found = columns.find(column);
        if (found != columns.end()) text += found->second;
        text += '\t';
    }
    return text;
}

using trelvox_test::Scratch_Folder;

// A scratch folder holding X.dv, a copy of the damaged fixture.
struct Damaged_Work_Folder : Scratch_Folder {
    Damaged_Work_Folder() {
        if (!Path.empty())
            std::filesystem::copy_file(std::string(TRELVOX_FIXTURES) + "/pal-damaged-25.dv", Path + "/X.dv");
    }
};

struct Command_Result {
    std::string Out;
    std::string Err;
    int Code = -1;
};

// Runs a shell command line; answers what it writes on its outputs and its exit code.
inline Command_Result Run_Shell(const std::string& command) {
    Command_Result result;
    Scratch_Folder errors;
    if (errors.Path.empty()) return result;
    const std::string error_file = errors.Path + "/stderr";
    FILE* pipe = popen((command + " 2>'" + error_file + "'").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> chunk{};
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        result.Out.append(chunk.data(), n);
    const int status = pclose(pipe);
    result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Err = trelvox_test::Read_File_Bytes(error_file);
    return result;
}

// Runs the built command with the arguments (already quoted for the shell) in a folder.
inline Command_Result Run_Command(const std::string& arguments, const std::string& folder = std::string()) {
    std::string command;
    if (!folder.empty()) command = "cd '" + folder + "' && ";
    return Run_Shell(command + std::string(TRELVOX_BINARY) + " " + arguments);
}

// Runs a bash script in a folder, with T set to the built command.
inline Command_Result Run_Script(const std::string& folder, const std::string& script) {
    Scratch_Folder own;
    if (own.Path.empty()) return {};
    {
        std::ofstream file(own.Path + "/run.sh", std::ios::binary);
        file << "T='" << TRELVOX_BINARY << "'\n" << script << "\n";
    }
    return Run_Shell("cd '" + folder + "' && bash '" + own.Path + "/run.sh'");
}

inline std::string Read_Bytes(const std::string& path) {
    return trelvox_test::Read_File_Bytes(path);
}

inline std::vector<std::string> Split_Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Readers of the command's report shared by the tests that compare two reports. In a namespace of their own, apart
// from the helpers above, so that a test file with helpers of the same names keeps its own.
namespace report {

// A frame line: the frame number right-aligned in 8 characters, then a tab.
inline bool Is_Frame_Line(const std::string& line) {
    const std::size_t digit = line.find_first_not_of(' ');
    return line.size() > 9 && line[8] == '\t' && digit < 8 && line[digit] >= '0' && line[digit] <= '9';
}

inline std::vector<std::string> Frame_Lines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Split_Lines(out))
        if (Is_Frame_Line(line)) lines.push_back(line);
    return lines;
}

// The report with every occurrence of the source's name replaced.
inline std::string Without_Name(std::string out, const std::string& name) {
    for (std::size_t at = out.find(name); at != std::string::npos; at = out.find(name, at))
        out.replace(at, name.size(), "<source>");
    return out;
}

// Writes the bytes as a file of the folder; answers its path.
inline std::string Write_Text(const Scratch_Folder& folder, const std::string& name, const std::string& bytes) {
    return folder.Write(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

} // namespace report

} // namespace cli_test
