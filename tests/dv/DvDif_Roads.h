// The roads by which a DV stream reaches the analysis in the library: a file by name (the file reader, with the
// parser trials of a named file) and a stream without a size in buffers of a chosen size (the road of standard input
// and of a pipe: the probe-all parser). Each gives the frames as the frame events told them and the summary, in the
// form of dv/DvDif_Frame_Lines.h, so that the lines of every road can be compared with one another and judged.
#pragma once

#include "dv/DvDif_Frame_Lines.h"

#include "core/Orbicle_Internal.h"
#include "framework/File__Analyze.h"
#include "parsers/shared/DvDif_Events.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace dv_test {

class Road_Recorder {
public:
    Analysed Result;

    static void Receive(const unsigned char* record, std::uint64_t size, std::uint64_t handle) {
        auto* recorder = reinterpret_cast<Road_Recorder*>(static_cast<std::uintptr_t>(handle));
        std::uint32_t code = 0;
        if (!record || size < 4) return;
        std::memcpy(&code, record, sizeof code);
        if (code == orbicle::Event_Code_DvDif_Frame_Counts && size >= sizeof(orbicle::DvDif_Frame_Counts_Event)) {
            orbicle::DvDif_Frame_Counts_Event counts;
            std::memcpy(&counts, record, sizeof counts);
            recorder->Status.clear();
            if (counts.Block_Status)
                recorder->Status.assign(counts.Block_Status, counts.Block_Status + counts.Blocks_Per_Frame);
        } else if (code == orbicle::Event_Code_DvDif_Frame && size >= sizeof(orbicle::DvDif_Frame_Event)) {
            orbicle::DvDif_Frame_Event event;
            std::memcpy(&event, record, sizeof event);
            recorder->Result.Frames.push_back(
                {event.Timecode_Word, event.Recorded_Date_Time_Word, event.Month_Day_Frames, event.Arbitrary_Bits,
                 event.Error_Text ? std::string(event.Error_Text) : std::string(), recorder->Status, event.Level});
        }
    }

    vosk::WideString Registration() const {
        const std::string text = "CallBack=memory://" +
                                 std::to_string(reinterpret_cast<std::uintptr_t>(&Road_Recorder::Receive)) +
                                 ";UserHandler=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        vosk::WideString value;
        value.Decode_Utf8(text);
        return value;
    }

    // The analysis set up as the command sets it: every frame analysed, the events to this recorder.
    void Set_Up(orbicle::Orbicle_Internal& analysis) const {
        analysis.Set_Option(u"File_Event_CallBackFunction", Registration());
        analysis.Set_Option(u"ParseSpeed", u"1.000");
        analysis.Set_Option(u"File_DvDif_Analysis", u"1");
    }

    void Take_Summary(orbicle::Orbicle_Internal& analysis) {
        Result.Summary =
            analysis.Get_Field_By_Name(orbicle::StreamKind::Video, 0, u"Errors_Stats_End_05").Encode_Utf8();
        Result.Frame_Count = Result.Summary.substr(0, Result.Summary.find('&'));
    }

private:
    std::vector<std::uint8_t> Status;
};

// The file at path, by name.
inline Analysed Library_By_Name(const std::string& path) {
    Road_Recorder recorder;
    orbicle::Orbicle_Internal analysis;
    recorder.Set_Up(analysis);
    vosk::WideString name;
    name.Decode_Utf8(path);
    analysis.Open_File(name);
    recorder.Take_Summary(analysis);
    return recorder.Result;
}

// The bytes as a stream without a size, in buffers of chunk bytes.
inline Analysed Library_As_Stream(const std::vector<std::uint8_t>& bytes, std::size_t chunk) {
    Road_Recorder recorder;
    orbicle::Orbicle_Internal analysis;
    recorder.Set_Up(analysis);
    analysis.Set_Option(u"File_KeepInfo", u"1");
    analysis.Start_Buffer_Feed(orbicle::No_Value);
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        const std::uint32_t status = analysis.Feed_Buffer(bytes.data() + at, std::min(chunk, bytes.size() - at));
        if (status & orbicle::File__Analyze::Status_Finished) break;
    }
    analysis.Finish_Buffer_Feed();
    recorder.Take_Summary(analysis);
    return recorder.Result;
}

// The first difference between the lines of two roads ("" when they agree): frame count, then each line.
inline std::string First_Difference(const Analysed& a, const Analysed& b) {
    for (std::size_t k = 0; k < a.Frames.size() && k < b.Frames.size(); ++k)
        if (!a.Frames[k].Same_Line(b.Frames[k]))
            return "line " + std::to_string(k) + ": [" + a.Frames[k].Errors + "] / [" + b.Frames[k].Errors + "]";
    if (a.Frames.size() != b.Frames.size())
        return std::to_string(a.Frames.size()) + " lines / " + std::to_string(b.Frames.size());
    if (a.Summary != b.Summary) return "summary [" + a.Summary + "] / [" + b.Summary + "]";
    return {};
}

} // namespace dv_test
