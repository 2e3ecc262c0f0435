// A stream parser fed as a container feeds it, for the video parser tests: the parser is started as the sub-parser
// of a test parent (which shares the analysis configuration and the trace), takes the settings a container gives
// it, gets an out-of-band configuration record through File__Analyze::Feed_Config_Record_To_Sub_Parser and then
// one frame per buffer; the end of the container's data finishes it. Also the cutting of start-code streams into the
// frames a container holds.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sub_parser_feed {

// The parent: it holds the bytes it hands over as its current buffer, as a container does, at their position in
// the container's data.
class Test_Parent : public orbicle::File__Analyze {
public:
    // Makes the bytes the current element of the parent (for the offsets the framework carries over).
    void Hold(const std::string& bytes, std::uint64_t position) {
        Source_Offset = position;
        Buffer_Data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        Buffer_Length = bytes.size();
        Buffer_Cursor = 0;
        Element_Read_Offset = 0;
        Element_Data_Size = bytes.size();
    }
    void Release() {
        Buffer_Data = nullptr;
        Buffer_Length = Element_Data_Size = Element_Read_Offset = 0;
    }
};

class Sub_Parser_Feed {
public:
    // source_size: the size of the container's data the parser takes part of (No_Value: unknown).
    explicit Sub_Parser_Feed(std::unique_ptr<orbicle::File__Analyze> parser, float parse_speed = 1.0F,
                             std::uint64_t source_size = orbicle::No_Value)
        : Sub(std::move(parser)) {
        Config.Set_File_ParseSpeed(parse_speed);
        Parent.Attach_Analysis(&Config, &Trace);
        Parent.Source_Size = source_size;
        Parent.Current_Element_Code = 0xE0;
    }

    // Starts the parser (the settings a container gives must be made before).
    void Start() {
        if (Started) return;
        Parent.Start_Sub_Parser(Sub.get());
        Started = true;
    }

    void Config_Record(const std::string& bytes) {
        Start();
        Parent.Hold(bytes, Position);
        Parent.Feed_Config_Record_To_Sub_Parser(Sub.get(), bytes.size());
        Parent.Release();
        Position += bytes.size();
    }

    void Frame(const std::string& bytes) {
        Start();
        Parent.Hold(bytes, Position);
        Parent.Feed_Sub_Parser(Sub.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        Parent.Release();
        Position += bytes.size();
    }

    void Frames(const std::vector<std::string>& frames) {
        for (const std::string& frame : frames)
            Frame(frame);
    }

    // The end of the container's data (its size now known): what the parser holds is parsed once more, then it is
    // finished.
    void Finish() {
        Start();
        if (!Sub->Is_Finished()) {
            static const std::uint8_t nothing = 0;
            if (Parent.Source_Size == orbicle::No_Value) Parent.Source_Size = Position;
            Parent.Source_Offset = Position;
            Parent.Feed_Sub_Parser(Sub.get(), &nothing, 0);
            Sub->Run_Finishing();
        }
    }

    std::string Field(orbicle::StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Sub->Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    orbicle::Analysis_Config Config;
    std::string Trace;
    Test_Parent Parent;
    std::unique_ptr<orbicle::File__Analyze> Sub;
    bool Started = false;
    std::uint64_t Position = 0; // of the next bytes in the container's data
};

// An MPEG video (or other 00 00 01 start-code) stream cut as a container holds it: a frame begins at each picture
// header (code 0x00), and a sequence header, extensions and a group of pictures go with the picture after them.
// With init_data_out_of_band the sequence headers (and the extensions right after them) after the first frame are
// left out.
inline std::vector<std::string> Mpegv_Frames(const std::string& stream, bool init_data_out_of_band = false) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 3 < stream.size(); ++at)
        if (stream[at] == 0 && stream[at + 1] == 0 && stream[at + 2] == 1) starts.push_back(at);
    std::vector<std::string> frames;
    std::string pending;
    bool in_picture = false, dropping = false;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t end = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        const auto code = static_cast<std::uint8_t>(stream[starts[k] + 3]);
        const std::string element = stream.substr(starts[k], end - starts[k]);
        const bool header = code == 0xB3 || code == 0xB8;
        if ((code == 0x00 || (header && in_picture)) && in_picture) {
            frames.push_back(pending);
            pending.clear();
            in_picture = false;
        }
        if (code == 0x00) in_picture = true;
        if (code == 0xB3)
            dropping = init_data_out_of_band && !frames.empty();
        else if (code != 0xB5)
            dropping = false;
        if (!dropping) pending += element;
    }
    if (!pending.empty()) frames.push_back(pending);
    return frames;
}

} // namespace sub_parser_feed
