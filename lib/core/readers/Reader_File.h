// Reader_File: reads a local file, or a numbered file sequence, into the parser of a per-file analysis.
//
// It announces the source, picks the parser (the one the format table gives for a forced format or for the file's
// extension, then every registered parser in turn), and feeds it buffer by buffer, honouring its seek requests,
// a partial range ("file_partial_begin", "file_partial_end"), moving from one file of a sequence to the next and
// waiting for a file that grows.
#pragma once

#include "config/Byte_Ranges.h"
#include "core/Reader__Base.h"
#include "core/readers/File_Read_Ahead.h"
#include "core/readers/Page_Aligned_Bytes.h"

#include "Mutex.h"
#include "Os_File.h"
#include "WideString.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orbicle {

class Analysis_Config;

class Reader_File : public Reader__Base {
public:
    // The largest read buffer.
    static constexpr std::uint64_t Read_Size_Maximum = 0x4000000; // 64 MiB
    // A forward seek less than this far ahead of the read position is served by reading on.
    static constexpr std::uint64_t Read_Ahead_Window = 0x20000; // 128 KiB
    // Message code of the log event "File read error".
    static constexpr std::uint32_t Read_Error_Code = 0xF0F00101;

    Reader_File();
    ~Reader_File() override;

    // Sends the file-start event, chooses the parser and reads the file: 1 when the parser the format table
    // suggests accepted it, else the answer of the trial of every parser (1 accepted, 0 not).
    int Open_And_Parse(Orbicle_Internal* analysis, const vosk::WideString& name) override;
    // Opens the file (or the first file of a sequence) from its configured start, prepares sizes and offsets and
    // feeds the analysis's current parser; 0 when the file cannot be opened or the parser did not accept.
    int Test_Current_Parser(Orbicle_Internal* analysis, const vosk::WideString& name);
    // The read loop.
    int Continue_Parsing(Orbicle_Internal* analysis) override;
    std::uint64_t Seek_Source(Orbicle_Internal* analysis, std::uint64_t method, std::uint64_t value,
                              std::uint64_t id) override;

    // A partial-range option value: empty or not starting with a digit gives the default; "N%" is N percent of
    // the total size (rounded, halves up); else a decimal byte offset.
    static std::uint64_t Parse_Partial_Offset(const vosk::WideString& text, std::uint64_t total_size,
                                              std::uint64_t default_value);

    // At full parse speed, a regular file read in order for Read_Ahead_After_Default bytes since its opening or the
    // last seek is read ahead on threads of its own (File_Read_Ahead) from there on. Tests set another amount.
    static constexpr std::uint64_t Read_Ahead_After_Default = 0x400000; // 4 MiB
    static std::uint64_t Read_Ahead_After();
    static void Set_Read_Ahead_After(std::uint64_t bytes);

    vosk::Os_File Source_File;
    // The sizes of a sequence's other files (File_Names from the second), measured once for the trials of every
    // parser on one source instead of for each trial, and the names they were measured for.
    std::vector<vosk::WideString> Measured_Member_Names;
    std::vector<std::uint64_t> Measured_Member_Sizes;
    // Written by the feed and by a seek of another thread.
    std::atomic<std::uint32_t> Last_Status{0};
    std::uint64_t Partial_Begin = 0;
    std::uint64_t Partial_End = ~std::uint64_t(0);
    // The parts of the file read, in their order, when a reference names two or more (config's
    // File_Partial_Ranges, within the file), the one being read, and the end of the part being read (Partial_End
    // when there are none).
    std::vector<Byte_Range> Parts;
    std::size_t Current_Part = 0;
    std::uint64_t Read_Limit = ~std::uint64_t(0);
    // The file position of an offset in the parts (the part that holds it becomes the current one), and the offset
    // in the parts of a file position in the current part.
    std::uint64_t Position_In_File(std::uint64_t offset);
    std::uint64_t Position_In_Parts(std::uint64_t position) const;
    std::uint64_t Growing_Waits = 0;
    // Total size of the source's files, in file positions (the parser is told the size of the partial range).
    std::uint64_t Source_Total = ~std::uint64_t(0);
    // The source is a file that grows (or may grow) while it is read.
    bool Source_Is_Growing = false;
    // The bytes of the last buffer fed: in the read buffer, or in Read_Window with the file's bytes before them, of
    // which Fed_Bytes_Before may be read.
    const std::uint8_t* Fed_Bytes = nullptr;
    std::size_t Fed_Bytes_Before = 0;
    // A regular file of a settled size is read into Read_Window after Tail_Room bytes, where the end of the bytes
    // fed before is copied first (as much of it as the parser still holds): the parser's kept tail then lies just
    // before the new bytes, and it parses the two where they are instead of copying the new bytes behind its tail.
    // Reading costs a copy from the page cache; a map of the file costs more than that in page faults and the
    // unmapping of every window.
    static constexpr std::size_t Tail_Room = 0x10000;
    Page_Aligned_Bytes Read_Window;
    std::uint64_t Read_Window_Capacity = 0; // bytes after the tail room
    static constexpr std::size_t Tail_Carry_Minimum = 0x1000;
    // Bytes of Read_Window ending at Read_Window_End (the end of the last buffer fed) that are the source's, and
    // the position in the source (the files of a sequence one after the other) that follows them.
    std::size_t Read_Window_Valid = 0;
    std::size_t Read_Window_End = 0;
    std::uint64_t Read_Window_Next = ~std::uint64_t(0);
    // The file is announced to the system as read in order (it then reads twice as far ahead) at its opening at full
    // parse speed; below it, a parser reads bounded windows and jumps, and the doubled read-ahead read far past each
    // window for nothing (16 MiB on a disk of 8 MiB of read-ahead), so it waits for Sequential_After bytes read in
    // order since the last seek.
    static constexpr std::uint64_t Sequential_After = 0x2000000; // 32 MiB
    std::uint64_t Read_In_Order = 0;
    bool Sequential_Advised = false;
    // Adds bytes read in order, and announces the file as read in order once they are enough.
    void Count_Read_In_Order(std::size_t count);
    // The read-ahead of the file read (none until it is read in order long enough), whether the system refused one
    // for this opening, and the end of the bytes last fed from it with how many bytes readable end there.
    std::unique_ptr<File_Read_Ahead> Read_Ahead;
    bool Read_Ahead_Refused = false;
    const std::uint8_t* Read_Ahead_Fed_End = nullptr;
    std::size_t Read_Ahead_Valid = 0;
    // Feeds the bytes at position (of the current file, which begins at file_start in the source) from the
    // read-ahead, started here when the reading allows it, a buffer of it at most whatever the read size (fewer
    // copies of the elements a parser holds); held: the bytes the parser holds. The bytes fed, 0 when the
    // read-ahead does not hold them.
    std::size_t Feed_From_Read_Ahead(std::uint64_t position, std::uint64_t held, std::uint64_t file_start);
    // Ends the read-ahead (the file changes, or is not read in order any more).
    void End_Read_Ahead();
    // The parser copies the bytes it holds lent from the read-ahead's buffers.
    void Keep_Lent_Bytes_Of_Parser();
    // The memory of the bytes fed last when they are the read-ahead's: the parser may hold its tail there.
    std::shared_ptr<const void> Fed_Keeper;
    // A checked build poisons a window outside the bytes that may be read: the part left readable, which holds the
    // end of the tail room (a window just made is readable whole), is known, so that a read changes the poisoning
    // only where the readable part grows or shrinks.
    std::size_t Read_Window_Readable_Begin = 0;
    std::size_t Read_Window_Readable_End = 0;
    // Reads length bytes of the current file (which begins at file_start in the source) into Read_Window behind
    // the end of the buffer fed before, of which the parser holds held bytes; sets Fed_Bytes and Fed_Bytes_Before
    // and answers the bytes read.
    std::size_t Read_Behind_Tail(std::uint64_t length, std::uint64_t held, std::uint64_t file_start);
    // Frees the read window; keep_spare: keeps it as Spare_Window instead.
    void Release_Read_Window(bool keep_spare = false);
    // The read window and read buffer that a parser which did not accept the source let go, taken again by the next
    // parser's trial when it would allocate one of the same size (a window: of that size or a smaller one; every
    // parser is tried on a file that none recognises: one allocation for all the trials instead of two for each, and
    // one opening of the file); released when the trials end.
    Page_Aligned_Bytes Spare_Window;
    std::uint64_t Spare_Window_Capacity = 0;
    std::size_t Spare_Window_Readable_Begin = 0;
    std::size_t Spare_Window_Readable_End = 0;
    // Hands the spare window, readable whole again, to the thread's kept window.
    void Give_Back_Spare_Window();
    std::unique_ptr<std::uint8_t[]> Spare_Read_Buffer;
    std::uint64_t Spare_Read_Buffer_Capacity = 0;
    // The file a parser's trial left open for the next one (Trial_File_Open), by the name it was opened with.
    vosk::WideString Trial_File_Name;
    bool Trial_File_Open = false;
    // The growing-file check found the file's size unchanged at its end, and nothing was read since
    // (End_Size_Checked); the next parser's trial, which reads the same file again at once, takes that size for its
    // first check instead of measuring the file once more (End_Size_Carried).
    bool End_Size_Checked = false;
    bool End_Size_Carried = false;
    // The first files of a sequence that a trial read, kept open for the next parsers' trials (the first one as
    // the trial file); closed when the trials end.
    static constexpr std::size_t Kept_Members_Maximum = 16;
    std::array<vosk::Os_File, Kept_Members_Maximum> Kept_Members;
    // Leaves the sequence's file index that Source_File holds: kept open when it is one of the first ones, else
    // closed.
    void Leave_Member(std::size_t index);
    bool Is_Member_Kept(std::size_t index, const vosk::WideString& name) const;
    // Makes Source_File the sequence's file index, at its start: the one kept open, else opened; false when it
    // cannot be opened.
    bool Enter_Member(std::size_t index, const vosk::WideString& name);
    void Close_Kept_Members();
    // The first bytes of each file kept open (at most Trial_Image_Maximum of the trial file, Member_Image_Maximum of
    // the sequence's files after it), kept as they were read the first time: the next parsers' trials read them
    // again from here, not from the system. Only while that file is the one read and its size known is the one they
    // were read at; forgotten with the file.
    struct Member_Image {
        std::unique_ptr<std::uint8_t[]> Bytes;
        std::size_t Capacity = 0;
        std::size_t Length = 0;
        std::uint64_t File_Size = 0;
    };
    static constexpr std::size_t Trial_Image_Maximum = 0x40000;
    static constexpr std::size_t Member_Image_Maximum = 0x10000;
    std::array<Member_Image, Kept_Members_Maximum> Member_Images;
    // The index of the file of the sequence that Source_File holds, when its image is the one in Member_Images
    // (the trial file, or a file kept open or to be kept); else No_Member.
    static constexpr std::size_t No_Member = ~std::size_t(0);
    std::size_t Reading_Member = No_Member;
    // Reads length bytes of the current file at its position into into, from the image where it holds them.
    std::size_t Read_Source_Bytes(std::uint8_t* into, std::size_t length);
    // Releases the spares and closes the file that the trials left open (unless the analysis keeps its source).
    void Release_Spares(const Analysis_Config& config);
    vosk::Mutex Reader_Lock;
    Orbicle_Internal* Owner = nullptr;
};

} // namespace orbicle
