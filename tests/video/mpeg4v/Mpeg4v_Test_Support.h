// What the MPEG-4 Visual tests share: the parser run over bytes as a file reader feeds it, streams of the start-code
// writer padded to the size a raw file needs, fields read through the library, and the picture events.
#pragma once

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "parsers/video/mpeg4v/File_Mpeg4v.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Start_Code_Writer.h"

#include <cstring>
#include <string>
#include <vector>

namespace mpeg4v_test {

using Mpeg4v_Run = trelvox_test::Container_Run<orbicle::File_Mpeg4v>;
namespace scw = start_code_writer;
namespace m4w = start_code_writer::mpeg4v;

// A raw stream is tested as a file only from 768 bytes on: short streams end with a reserved element of filler,
// which the parser passes over.
inline std::string Padded(std::string bytes) {
    if (bytes.size() < 800) bytes += scw::Start_Code(0x30) + std::string(800, '\x5A');
    return bytes;
}

// A file through the library: the named fields of one stream, "name=value;" each.
inline std::string Library_Fields(const std::string& path, orbicle::StreamKind kind,
                                  std::initializer_list<const char*> names) {
    orbicle::AnalysisList list;
    vosk::WideString wide;
    wide.Decode_Utf8(path);
    list.Open(wide);
    std::string text;
    for (const char* name : names) {
        vosk::WideString field;
        field.Decode_Utf8(name);
        text += std::string(name) + '=' + list.Get_Field(0, kind, 0, field).Encode_Utf8() + ';';
    }
    return text;
}

inline std::string Fields(orbicle::File__Analyze& parser, orbicle::StreamKind kind,
                          std::initializer_list<const char*> names) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(kind, 0, name).Encode_Utf8() + ';';
    return text;
}

// The picture events of an analysis: the 344-byte records, copied.
struct Picture_Events {
    std::vector<orbicle::Video_Frame_Event_Record> Records;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Video_Frame || size != orbicle::Event_Size_Video_Frame) return;
        orbicle::Video_Frame_Event_Record copy{};
        std::memcpy(&copy, record, sizeof copy);
        reinterpret_cast<Picture_Events*>(handle)->Records.push_back(copy);
    }
    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Picture_Events::Receive, this);
    }
};

} // namespace mpeg4v_test
