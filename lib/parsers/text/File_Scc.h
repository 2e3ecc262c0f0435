// File_Scc: Scenarist SCC caption files.
//
// The first line is "Scenarist_SCC V1.0"; each caption line is a time code ("HH:MM:SS:FF", ";" before the frames for
// drop-frame counting) followed by CEA-608 byte pairs written as four hexadecimal digits, each after a tab or a
// space. The file is read whole (up to 64 MiB). Every pair, timed by its line, goes to one CEA-608 decoder; the
// frame numbers of the time codes are scanned first to tell how large they get. One Text stream per caption service.
#pragma once

#include "framework/File__Analyze.h"

#include "Smpte_Timecode.h"

#include <cstdint>
#include <memory>

namespace orbicle {

class File_Eia608;

class File_Scc : public File__Analyze {
public:
    static constexpr std::uint64_t Whole_File_Limit = 0x4000000; // 64 MiB

    File_Scc();
    ~File_Scc() override;

    // ---- State, readable by the tests ----
    std::unique_ptr<File_Eia608> Decoder;
    vosk::Smpte_Timecode First_Time_Code;
    std::int64_t Frame_Duration = 0; // ns
    std::uint8_t Frames_Per_Second = 0;
    bool Fractional_Rate = false;

    // ---- Overrides ----
    void Handle_Discontinuity() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Analyse_Time_Codes(const std::uint8_t* bytes, std::size_t size);
};

} // namespace orbicle
