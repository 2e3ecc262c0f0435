// File_Ptx: the session files of the Pro Tools workstation (format text "Pro Tools Session File", the layout of
// version 10). The file is read whole in one pass; most of it is read past. The audio track names and the session's
// file list are matched (File_Ptx_Matching.cpp) to choose the WAV files that the tracks play, which the
// referenced-files resolver opens inside the session's folder; their audio streams become the report's.
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include "WideString.h"

#include <cstdint>
#include <vector>

namespace orbicle {

// One item of the session's file list.
struct Ptx_File_Entry {
    std::uint8_t Role = 0; // 2 for WAV files
    vosk::WideString Name;
    vosk::WideString Name_Lower;
    std::uint32_t Purpose = 0; // character code, big-endian: "EVAW" for .wav files
};

// False for the names of the reference tones that sessions list beside their audio files.
bool Ptx_Is_Not_Reference_Tone(const vosk::WideString& name);

class File_Ptx : public File__Analyze, public File__HasReferences {
public:
    File_Ptx();

    // A session file is read whole: a larger one is not taken.
    static constexpr std::uint64_t Max_File_Size = 0x4000000; // 64 MiB

protected:
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;

private:
    // The reading of the whole file; false when it rejected the file.
    bool Read_Session();
    // The track record common to the three track lists: its name, and the name length it gives.
    std::uint32_t Read_Track_Record(vosk::WideString& name);
    void Read_Opaque1(std::uint16_t length);
    void Read_Opaque3(std::uint32_t length);
    // Closes the levels opened by the reading and rejects the file.
    void Reject_Reading();
    // Chooses the files of the tracks and hands them to the resolver.
    void Match_Tracks_To_Files();
    bool Match_By_Track_Order(bool by_purpose);
    void Add_Reference(const Ptx_File_Entry& entry);

    std::uint64_t Base_Depth = 0;
    vosk::WideString Library_Name;
    vosk::WideString Library_Version;
    std::vector<vosk::WideString> Ptx_Track_Names;
    vosk::WideString Directory;
    std::vector<Ptx_File_Entry> Files;
};

} // namespace orbicle
