// File_StarDiva: the time-line data block that a meeting-recording system stores in the second half of a
// 614400-byte NSV file header. Its time-stamped lines (agenda items, sequence marks, pauses, speaker changes)
// become the chapter fields of a Menu stream, and its closing record (meeting, commission, room, begin and end)
// General fields. The NSV parser hands it the whole block in one buffer.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orbicle {

class File_StarDiva : public File__Analyze {
public:
    File_StarDiva();

    // "DD.MM.YYYY HH:MM:SS" (trailing zero bytes removed) becomes "YYYY-MM-DD HH:MM:SS"; other texts stay.
    static void Normalize_Date_Text(std::string& text);

protected:
    void Parse_Whole_Buffer() override;

private:
    struct Line;
    // The time-line part; false on a structural error, with unterminated set when a text lacked its zero byte.
    bool Parse_Time_Line(std::vector<Line>& lines, bool& unterminated, std::uint64_t& data_end);
    bool Read_Nibbles(std::uint64_t count, std::uint64_t limit, const char* name, std::vector<std::uint8_t>& out,
                      const char* const* infos = nullptr);
    void Fill_Chapters(const std::vector<Line>& lines, const std::vector<std::uint64_t>& sequence_marks);
    void Parse_File_Data(std::uint64_t from);
};

} // namespace orbicle
