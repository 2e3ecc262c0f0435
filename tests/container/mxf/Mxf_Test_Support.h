// What the unit tests of the MXF parser share: a run of File_Mxf fed as a file reader feeds it (buffers from the
// offset the parser asks for, a guard against a parser that never ends), with readers of its fields, its element
// trace and its DV parsers.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "parsers/container/mxf/File_Mxf.h"
#include "parsers/dv/File_DvDif.h"
#include "support/Klv_Writer.h"
#include "support/Parser_Run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mxf_test {

// Conformance messages are kept only under a limit above 0 (the library's default is set by its options): sets
// one for the scope and puts the previous one back.
class Conformance_Limit {
public:
    explicit Conformance_Limit(std::int64_t limit = 32)
        : Saved(orbicle::Global_Config::Instance().Get_Conformance_Limit()) {
        orbicle::Global_Config::Instance().Set_Conformance_Limit(limit);
    }
    ~Conformance_Limit() { orbicle::Global_Config::Instance().Set_Conformance_Limit(Saved); }
    Conformance_Limit(const Conformance_Limit&) = delete;
    Conformance_Limit& operator=(const Conformance_Limit&) = delete;

private:
    std::int64_t Saved;
};

using orbicle::No_Value;
using orbicle::StreamKind;

using trelvox_test::Count_Of;
using trelvox_test::Line_With;
using trelvox_test::Read_Fixture;
using trelvox_test::Trace_On;

using trelvox_test::Dv_Frames;
using trelvox_test::Ntsc_Frame;
using trelvox_test::Pal_Frame;

// A key or label of the KLV writer as the parser holds it: bytes 0-7 and 8-15, each read big-endian.
inline vosk::Unsigned128 Label_Of(const klv_writer::Key& key) {
    vosk::Unsigned128 label;
    for (int i = 0; i < 8; ++i) {
        label.High = label.High << 8 | key[i];
        label.Low = label.Low << 8 | key[8 + i];
    }
    return label;
}

// Makes a value the parser's current element, as the payload dispatch hands it: the key read, the value at the
// file offset just after a 16-byte key and a 4-byte length. The element may announce more bytes than the value
// holds (declared_size); it is then not complete. The caller keeps the value alive while the parser reads it.
inline void Place_Element(orbicle::File_Mxf& parser, const klv_writer::Key& key, const std::string& value,
                          std::uint64_t key_offset, std::uint64_t declared_size = orbicle::No_Value) {
    parser.Current_Key = Label_Of(key);
    parser.Buffer_Data = reinterpret_cast<const std::uint8_t*>(value.data());
    parser.Buffer_Length = value.size();
    parser.Buffer_Cursor = 0;
    parser.Source_Offset = key_offset + 20;
    parser.Header_Size = 20;
    parser.Element_Read_Offset = 0;
    parser.Element_Data_Size = value.size();
    parser.Element_Depth = 0;
    parser.Element_Stack[0].End_Offset =
        parser.Source_Offset + (declared_size == orbicle::No_Value ? value.size() : declared_size);
    parser.Element_Stack[0].Extent_Complete = declared_size == orbicle::No_Value;
    parser.Element_Stack[0].Untrusted = false;
    parser.Element_Stack[0].Waiting = false;
    parser.Goto_Offset = orbicle::No_Value;
}

// Raw DV run through File_DvDif with the same analysis settings as Mxf_Run.
class Raw_Dv_Run {
public:
    explicit Raw_Dv_Run(const std::string& dv) {
        Config.Set_File_ParseSpeed(1.0F);
        Config.Set_File_DvDif_Analysis(true);
        Parser.Attach_Analysis(&Config, nullptr);
        Parser.Open_Input(dv.size());
        trelvox_test::Reader_Feed feed;
        trelvox_test::Feed_Like_A_Reader(Parser, dv, dv.size(), 0, orbicle::No_Value, feed);
        Parser.Finalize_Input();
    }
    std::string Field(orbicle::StreamKind kind, const char* name, std::uint64_t position = 0) {
        return Parser.Query_Field_By_Name(kind, position, name).Encode_Utf8();
    }

    orbicle::Analysis_Config Config;
    orbicle::File_DvDif Parser;
};

// A File_Mxf with an analysis of its own (DV error analysis on), fed like a file reader feeds it.
class Mxf_Run : public trelvox_test::Container_Run<orbicle::File_Mxf> {
public:
    using Container_Run::Container_Run;

    // The DV parser of the essence of a track number (by default the first essence that has one); null when it
    // has none.
    orbicle::File_DvDif* Dv_Parser(std::uint32_t track_number = 0) {
        for (auto& [number, essence] : Parser.Essences) {
            if (track_number != 0 && number != track_number) continue;
            if (essence.Parsers.empty()) continue;
            if (auto* dv = dynamic_cast<orbicle::File_DvDif*>(essence.Parsers.front().get())) return dv;
        }
        return nullptr;
    }

    // Frames the DV error analysis of that DV parser went through.
    std::uint64_t Frames_Analysed(std::uint32_t track_number = 0) {
        const orbicle::File_DvDif* dv = Dv_Parser(track_number);
        return dv ? dv->Analysis.State.Analysis_Frame_Number : 0;
    }
};

} // namespace mxf_test
