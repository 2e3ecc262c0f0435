// What the MPEG video tests share: the parser run over bytes as a file reader feeds it, fields read through the
// library, and the recording stand-ins that take the place of the caption, AFD and ancillary-data parsers.
#pragma once

#include "config/Event_Records.h"
#include "core/AnalysisList.h"
#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/mpegv/File_Mpegv.h"
#include "support/Demux_Capture.h"
#include "support/Parser_Run.h"
#include "support/Scratch_Folder.h"
#include "support/Start_Code_Writer.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mpegv_test {

using Mpegv_Run = trelvox_test::Container_Run<orbicle::File_Mpegv>;
namespace scw = start_code_writer;

// A raw stream is tested as a file only from 768 bytes on: short streams get a last slice of filler.
inline std::string Padded(std::string bytes) {
    if (bytes.size() < 800) bytes += scw::Slice(0xAF, std::string(800, '\x5A'));
    return bytes;
}

// A file through the library: the named fields of one stream, "name=value;" each. options: name and value pairs.
inline std::string Library_Fields(const std::string& path, orbicle::StreamKind kind,
                                  std::initializer_list<const char*> names,
                                  std::initializer_list<std::pair<const char16_t*, const char16_t*>> options = {},
                                  std::uint64_t stream = 0) {
    orbicle::AnalysisList list;
    for (const auto& [name, value] : options)
        list.Set_Option(name, value);
    vosk::WideString wide;
    wide.Decode_Utf8(path);
    list.Open(wide);
    std::string text;
    for (const char* name : names) {
        vosk::WideString field;
        field.Decode_Utf8(name);
        text += std::string(name) + '=' + list.Get_Field(0, kind, stream, field).Encode_Utf8() + ';';
    }
    return text;
}

// The same fields of a parser.
inline std::string Fields(orbicle::File__Analyze& parser, orbicle::StreamKind kind,
                          std::initializer_list<const char*> names, std::uint64_t stream = 0) {
    std::string text;
    for (const char* name : names)
        text += std::string(name) + '=' + parser.Query_Field_By_Name(kind, stream, name).Encode_Utf8() + ';';
    return text;
}

// ---- Recording stand-ins of the caption and AFD parsers ----

// One payload a stand-in was fed, with what it was told before.
struct Fed_Payload {
    std::string Bytes;
    std::uint64_t PTS = orbicle::No_Value;
    std::uint64_t DTS = orbicle::No_Value;
    double Aspect_Ratio = -1;
    orbicle::Scte20_Picture_Flags Flags;
    const orbicle::Caption_Service_Map* Services = nullptr;
};

struct Made_Stand_In {
    orbicle::Caption_Parser_Kind Kind;
    std::uint32_t Carrier = 0;
    double Aspect_Ratio = 0;
    std::uint8_t Frame_Shape = 255;
    std::vector<Fed_Payload> Fed;
};

// The stand-ins made since the guard began (one record per stand-in, in the order they were made).
inline std::deque<Made_Stand_In>& Stand_Ins() {
    static std::deque<Made_Stand_In> made;
    return made;
}

// Accepts at its first payload and then describes one Text stream (or Video stream for AFD) with an "ID" and a
// "MuxingMode" of its own; records every payload.
class Recording_Stand_In : public orbicle::File__Analyze, public orbicle::Caption_Feed_Settings {
public:
    explicit Recording_Stand_In(Made_Stand_In& record) : Record(record) { Uses_Container_Timing = true; }

    void Set_Feed_Aspect_Ratio(double aspect_ratio) override { Aspect_Ratio = aspect_ratio; }
    void Set_Feed_Scte20_Picture(const orbicle::Scte20_Picture_Flags& flags) override { Flags = flags; }

    void Parse_Whole_Buffer() override {
        const std::uint64_t size = Buffer_Length - Buffer_Cursor;
        if (size == 0) return;
        Fed_Payload fed;
        fed.Bytes.assign(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor), size);
        fed.PTS = Timing_Current.PTS;
        fed.DTS = Timing_Current.DTS;
        fed.Aspect_Ratio = Aspect_Ratio;
        fed.Flags = Flags;
        fed.Services = Caption_Services_Declared;
        Record.Fed.push_back(fed);
        Element_Read_Offset = size;
        if (!Is_Accepted()) {
            Accept_Parser("Stand-in");
            const bool afd = Record.Kind == orbicle::Caption_Parser_Kind::AfdBarData;
            const orbicle::StreamKind kind = afd ? orbicle::StreamKind::Video : orbicle::StreamKind::Text;
            const std::uint64_t stream = Create_Stream(kind);
            if (!afd) {
                Fill_Field_By_Name(kind, stream, "ID", vosk::WideString(u"1"));
                Fill_Field_By_Name(kind, stream, "MuxingMode", vosk::WideString(u"CEA-608"));
            } else if (Record.Carrier != 2) {
                Fill_Field_By_Name(kind, stream, "ActiveFormatDescription", vosk::WideString(u"8"));
            }
        }
        Status_Word |= Status_Updated;
    }

private:
    Made_Stand_In& Record;
    double Aspect_Ratio = -1;
    orbicle::Scte20_Picture_Flags Flags;
};

template <orbicle::Caption_Parser_Kind Kind>
std::unique_ptr<orbicle::File__Analyze> Make_Stand_In(std::uint32_t carrier, double aspect_ratio,
                                                      std::uint8_t frame_shape) {
    Stand_Ins().push_back(Made_Stand_In{Kind, carrier, aspect_ratio, frame_shape, {}});
    return std::make_unique<Recording_Stand_In>(Stand_Ins().back());
}

// The three creation points answer stand-ins while it lives.
class Stand_In_Guard {
public:
    Stand_In_Guard() {
        Stand_Ins().clear();
        using K = orbicle::Caption_Parser_Kind;
        orbicle::Set_Caption_Parser_Maker(K::DtvccTransport, &Make_Stand_In<K::DtvccTransport>);
        orbicle::Set_Caption_Parser_Maker(K::AfdBarData, &Make_Stand_In<K::AfdBarData>);
        orbicle::Set_Caption_Parser_Maker(K::Scte20, &Make_Stand_In<K::Scte20>);
    }
    ~Stand_In_Guard() {
        using K = orbicle::Caption_Parser_Kind;
        for (const K kind : {K::DtvccTransport, K::AfdBarData, K::Scte20})
            orbicle::Set_Caption_Parser_Maker(kind, nullptr);
        Stand_Ins().clear();
    }
    Stand_In_Guard(const Stand_In_Guard&) = delete;
    Stand_In_Guard& operator=(const Stand_In_Guard&) = delete;

    // The first stand-in of that kind and carrier; null when none was made.
    static Made_Stand_In* Find(orbicle::Caption_Parser_Kind kind, std::uint32_t carrier) {
        for (Made_Stand_In& made : Stand_Ins())
            if (made.Kind == kind && made.Carrier == carrier) return &made;
        return nullptr;
    }
};

// A container's ancillary-data parser: queued AFD blocks, the aspect ratio and frame rate it was told.
class Ancillary_Stand_In : public orbicle::File__Analyze, public orbicle::Ancillary_Picture_Feed {
public:
    void Set_Aspect_Ratio(double aspect_ratio) override { Aspect_Ratio = aspect_ratio; }
    void Set_Frame_Rate(double frame_rate) override { Frame_Rate = frame_rate; }
    bool Take_Afd_Block(std::vector<std::uint8_t>& block) override {
        if (Queue.empty()) return false;
        block = Queue.front();
        Queue.pop_front();
        return true;
    }
    bool Has_Afd_Block() const override { return !Queue.empty(); }
    bool Is_Idle() const override { return true; }

    std::deque<std::vector<std::uint8_t>> Queue;
    double Aspect_Ratio = -1;
    double Frame_Rate = -1;
};

// The picture events of an analysis: the 344-byte records, copied.
struct Picture_Events {
    std::vector<orbicle::Video_Frame_Event_Record> Records;
    std::vector<std::uint64_t> Sizes;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        std::uint32_t code = 0;
        std::memcpy(&code, record, sizeof code);
        if (code != orbicle::Event_Code_Video_Frame) return;
        auto* events = reinterpret_cast<Picture_Events*>(handle);
        events->Sizes.push_back(size);
        orbicle::Video_Frame_Event_Record copy{};
        std::memcpy(&copy, record, std::min<std::uint64_t>(size, sizeof copy));
        events->Records.push_back(copy);
    }
    void Register(orbicle::Analysis_Config& config) {
        trelvox_test::Register_Event_Callback(config, &Picture_Events::Receive, this);
    }
};

} // namespace mpegv_test
