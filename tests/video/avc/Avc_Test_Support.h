// What the AVC tests share: streams made by the AVC writer, the parser run on them as a file or as a container's
// sub-parser, and the recording parsers put in the place of the caption and active-format parsers.
#pragma once

#include "parsers/shared/Stream_Parsers.h"
#include "parsers/video/avc/File_Avc.h"
#include "support/Avc_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace avc_test_support {

namespace aw = avc_writer;
using orbicle::StreamKind;

// A source the file reader's trials take for a stream: at least the 768 bytes a stream's header test asks for.
inline std::string Padded(std::string bytes) {
    if (bytes.size() < 2048) bytes.append(2048 - bytes.size(), '\0');
    return bytes;
}

// The parser run on the bytes as a file.
struct Avc_Run : trelvox_test::Container_Run<orbicle::File_Avc> {
    explicit Avc_Run(float parse_speed = 1.0F) : Container_Run(parse_speed) {}
    std::string Video(const char* name) { return Field(StreamKind::Video, name); }
    std::string General(const char* name) { return Field(StreamKind::General, name); }
};

// An SPS and a PPS of a small stream (1920x1088 coded, High@L4, pic_order_cnt_type 0 with 8-bit lsb).
struct Avc_Sets {
    aw::Sps Sps;
    aw::Pps Pps;
    std::string Units() const { return aw::Annex_B({Sps.Unit(), Pps.Unit()}); }
};

// A picture of one slice: frame_num and lsb as given.
inline std::string Picture(const Avc_Sets& sets, std::uint32_t slice_type, std::uint32_t frame_num,
                           std::uint32_t poc_lsb, bool idr = false, std::uint8_t nal_ref_idc = 2) {
    aw::Slice slice;
    slice.nal_unit_type = idr ? 5 : 1;
    slice.nal_ref_idc = idr ? 3 : nal_ref_idc;
    slice.slice_type = slice_type;
    slice.frame_num = frame_num;
    slice.pic_order_cnt_lsb = poc_lsb;
    return aw::Annex_B({slice.Unit(sets.Sps, sets.Pps)});
}

// What a recording parser received: the payloads, the carrier and the shape or aspect ratio it was made with.
struct Caption_Record {
    std::vector<std::string> Payloads;
    std::uint32_t Carrier = 0;
    double Aspect_Ratio = -1;
    std::uint8_t Frame_Shape = 0;
    int Made = 0;
};

inline Caption_Record& Recorded_Captions() {
    static Caption_Record record;
    return record;
}
inline Caption_Record& Recorded_Afd() {
    static Caption_Record record;
    return record;
}

// A parser that keeps each block it is fed and accepts itself with a Text (captions) or Video (AFD) stream.
class Recording_Parser : public orbicle::File__Analyze {
public:
    Recording_Parser(Caption_Record& record, StreamKind kind) : Record(record), Kind(kind) { Needs_Time_Stamps = true; }
    void Read_Element_Header() override { Set_Header_Size(Buffer_Length - Buffer_Cursor); }
    void Read_Element_Payload() override {
        Record.Payloads.emplace_back(reinterpret_cast<const char*>(Buffer_Data + Buffer_Cursor),
                                     static_cast<std::size_t>(Element_Data_Size));
        if (!Is_Accepted()) {
            Accept_Parser("Recorder");
            Create_Stream(Kind);
            if (Kind == StreamKind::Text) {
                Fill_Field_By_Name(Kind, 0, "Format", u"EIA-608");
                Fill_Field_By_Name(Kind, 0, "MuxingMode", u"A/53 / DTVCC Transport");
            } else {
                Fill_Field_By_Name(Kind, 0, "ActiveFormatDescription", u"10");
            }
        }
        Element_Read_Offset = Element_Data_Size;
    }

private:
    Caption_Record& Record;
    StreamKind Kind;
};

// Puts the recording parsers in the creation points while it lives.
class Recorders_On {
public:
    Recorders_On() {
        Recorded_Captions() = Caption_Record();
        Recorded_Afd() = Caption_Record();
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::DtvccTransport, &Make_Caption);
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::AfdBarData, &Make_Afd);
    }
    ~Recorders_On() {
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::DtvccTransport, nullptr);
        orbicle::Set_Caption_Parser_Maker(orbicle::Caption_Parser_Kind::AfdBarData, nullptr);
    }
    Recorders_On(const Recorders_On&) = delete;
    Recorders_On& operator=(const Recorders_On&) = delete;

private:
    static std::unique_ptr<orbicle::File__Analyze> Make_Caption(std::uint32_t carrier, double ratio, std::uint8_t) {
        Caption_Record& record = Recorded_Captions();
        record.Carrier = carrier;
        record.Aspect_Ratio = ratio;
        ++record.Made;
        return std::make_unique<Recording_Parser>(record, StreamKind::Text);
    }
    static std::unique_ptr<orbicle::File__Analyze> Make_Afd(std::uint32_t carrier, double, std::uint8_t shape) {
        Caption_Record& record = Recorded_Afd();
        record.Carrier = carrier;
        record.Frame_Shape = shape;
        ++record.Made;
        return std::make_unique<Recording_Parser>(record, StreamKind::Video);
    }
};

} // namespace avc_test_support
