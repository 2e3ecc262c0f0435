// File_Aaf: AAF files, stored in the compound file format (structured storage): a 512-byte header, a FAT that
// chains fixed-size sectors (its sectors listed in the header and, beyond the first 109, in the DIFAT chain), a
// MiniFAT that chains 64-byte mini sectors inside the root entry's mini stream, and a directory of storages and
// streams. The parser walks sectors with jumps (the file is never held whole), assembles each stream below 16 MiB
// and reads it as an AAF property set: every "NetworkLocator" property names a media file, handed to the
// referenced-files resolver, which opens it inside the AAF file's folder when the parser finishes.
//
// Files: File_Aaf.cpp (header, FAT, DIFAT, MiniFAT, directory, stream sectors), File_Aaf_Properties.cpp (property
// sets and locators).
#pragma once

#include "framework/File__Analyze.h"
#include "framework/File__HasReferences.h"

#include "WideString.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace orbicle {

struct Aaf_Stream {
    vosk::WideString Name;
    std::uint64_t Entry_Number = 0; // of the directory entry, from 0
    std::uint64_t Size = 0;
    std::unique_ptr<std::uint8_t[]> Data; // assembled sectors; only for streams of more than one sector
    std::uint64_t Data_Capacity = 0;
    std::vector<std::uint64_t> Sector_Offsets; // file offset of each sector (or mini sector), in chain order
};

// The FAT or the MiniFAT: for each sector, the next sector of its chain. Held as runs: entries that each name the
// next sector (a chain written in order), entries of one repeated value (free sectors), and literal values, so that
// the memory of a file written in order does not grow with the file.
class Aaf_Sector_Table {
public:
    void push_back(std::uint32_t value);
    std::uint64_t size() const { return Count; }
    std::uint32_t operator[](std::uint64_t index) const;

private:
    // Values repeated this many times in a row become a run of their own.
    static constexpr std::uint64_t Min_Pattern = 4;
    enum class Run_Kind : std::uint8_t { Sequential, Constant, Literal };
    struct Run {
        std::uint64_t First = 0; // index of the run's first entry
        std::uint64_t Count = 0;
        std::uint32_t Value = 0;      // Sequential: the first entry's value; Constant: every entry's
        std::uint64_t Literal_At = 0; // Literal: index in Literals of the first entry's value
        Run_Kind Kind = Run_Kind::Literal;
    };
    std::vector<Run> Runs;
    std::vector<std::uint32_t> Literals;
    std::uint64_t Count = 0;
};

class File_Aaf : public File__Analyze, public File__HasReferences {
public:
    File_Aaf();

    // Special sector numbers: any value from Max_Regular_Sector on ends a chain.
    static constexpr std::uint32_t Max_Regular_Sector = 0xFFFFFFF0;
    static constexpr std::uint32_t End_Of_Chain = 0xFFFFFFFE;
    // FAT sector numbers held in the header.
    static constexpr std::uint32_t Header_Fat_Sectors = 109;
    // Streams of this size or more are never assembled.
    static constexpr std::uint64_t Max_Stream_Size = 0x1000000; // 16 MiB

protected:
    void Parse_Whole_Buffer() override;
    void Conclude_Streams() override;
    std::int64_t Seek_To(std::uint64_t method, std::uint64_t value, std::uint64_t id) override;
    bool Test_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    enum Step_Kind : std::int32_t {
        Step_Header = 0,
        Step_Fat = 1,
        Step_MiniFat = 2,
        Step_Directory = 3,
        Step_Stream = 4,
        Step_Difat = 5,
    };

    void Read_Fat_Sector();
    void Read_Difat_Sector();
    void Read_MiniFat_Sector();
    void Read_Directory_Entry();
    void Read_Stream_Sector();
    void Parse_Property_Stream();
    // After a MiniFAT or directory sector: the next sector of its chain, or the next step.
    void Follow_Chain();
    void Start_Fat();
    void Start_MiniFat();
    void Start_Directory();
    void Start_Streams();
    // The next stream after the current one that has a sector; its first sector, else the end.
    void Next_Stream();
    std::uint64_t Sector_Offset(std::uint64_t sector) const { return (sector + 1) << SectorShift; }

    std::uint16_t SectorShift = 0;
    std::uint16_t MiniSectorShift = 0;
    std::uint32_t sectMiniFatStart = 0;
    std::uint32_t sectDirStart = 0;
    std::uint32_t MiniSectorCutoff = 0;
    std::int32_t Step = Step_Header;
    std::vector<std::uint32_t> Fat_Sector_List;
    std::vector<std::uint32_t> Mini_Stream_Sectors;
    Aaf_Sector_Table Fat;
    Aaf_Sector_Table MiniFat;
    std::vector<std::unique_ptr<Aaf_Stream>> Streams;
    std::uint64_t Fat_Sector_Index = 0;
    std::uint64_t Stream_Index = 0;
    std::uint64_t Stream_Sector_Index = 0;
    std::uint64_t Directory_Entry_Count = 0;
    std::uint64_t Chain_Link_Count = 0;
    std::uint16_t Property_Size = 0;

    // The DIFAT: FAT sectors beyond the header's, read from this chain before the FAT.
    std::uint32_t Difat_Next = End_Of_Chain;
    std::uint64_t Fat_Sectors_Wanted = 0; // "csectFat", bounded by the sectors the file can hold
    // Sectors already read in the chain being followed (DIFAT, MiniFAT, directory): a chain ends where it loops.
    std::set<std::uint32_t> Chain_Visited;
    // Sector offsets that the stream chains may still list in all (each sector belongs to one stream at most).
    std::uint64_t Sector_Offsets_Left = 0;
    bool Sector_Offsets_Reported = false;
};

} // namespace orbicle
