// File_Nsv: NSV files and streams. An optional file header ("NSVf": sizes, duration, metadata items, a table of
// contents, and in a 614400-byte header a StarDiva time-line block) precedes frames that begin with a sync header
// ("NSVs": the video and audio format codes, picture size, frame-rate index, audio offset) or a two-byte no-sync
// header (EF BE) and carry one video and one audio block. Each stream's blocks go to a sub-parser chosen from the
// codes of the first sync header; its streams are imported at the end.
#pragma once

#include "framework/File__Analyze.h"

#include <memory>

namespace orbicle {

struct Nsv_Private;

class File_Nsv : public File__Analyze {
public:
    File_Nsv();
    ~File_Nsv() override;

protected:
    void Declare_Streams() override;
    void Conclude_Streams() override;
    bool Find_Sync() override;
    bool Check_Sync() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_Metadata(std::uint64_t end);
    void Read_Toc(std::uint32_t toc_alloc, std::uint32_t toc_size, std::uint32_t header_size);
    void Read_StarDiva(std::uint32_t header_size);
    void Create_Stream_Parser(std::size_t index);
    void Feed_Stream(std::size_t index);
    float Parse_Speed_Setting() const;

    std::unique_ptr<Nsv_Private> Private; // null until the parser is accepted
};

} // namespace orbicle
