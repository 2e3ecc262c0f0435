// Os_File: one open file with a cached position and size, and questions about file names. A thin layer over the
// POSIX calls; names are WideString values written in the character set of the current locale.
#pragma once

#include "WideString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace vosk {

// The bytes that the system takes for a name: the name in the character set of the current C locale, as the
// command line is read, with the bytes that did not decode there given back as they were. False (and no bytes)
// when the name cannot be written exactly, because it holds a character the set cannot hold, a zero unit, or
// nothing at all: a name is never silently turned into another.
bool Encode_Os_Name(const WideString& name, std::string& bytes);
// A name given by the system (a command-line argument, a folder entry), read in the character set of the current
// C locale; a byte that does not decode is kept as an escaped byte (WideString::Is_Escaped_Byte), never lost.
WideString Decode_Os_Name(const std::string& bytes);

// Milliseconds from 1601-01-01 to 1970-01-01, the origin of file times.
inline constexpr uint64_t File_Time_Milliseconds_To_1970 = 11644473600000ULL;
// The local time text "YYYY-MM-DD hh:mm:ss.mmm" of a file time (100-nanosecond units since 1601-01-01 UTC),
// with the offset from UTC that was in force at that time; empty before 1970.
WideString Format_File_Time_Local(uint64_t file_time);

class Os_File {
public:
    // Access modes of Open.
    static constexpr uint32_t Access_Read = 0;       // existing file, position 0
    static constexpr uint32_t Access_Write = 1;      // created when missing, never truncated, position 0
    static constexpr uint32_t Access_Read_Write = 2; // created when missing, never truncated, position 0
    static constexpr uint32_t Access_Append = 3;     // created when missing; every write goes to the end
    // Bases of Seek.
    static constexpr uint32_t Seek_Begin = 0;
    static constexpr uint32_t Seek_Current = 1;
    static constexpr uint32_t Seek_End = 2;
    // Answer of Get_Position and Get_Size when nothing is known.
    static constexpr uint64_t No_Value = ~uint64_t(0);

    Os_File() = default;
    Os_File(const WideString& name, uint32_t mode) { Open(name, mode); }
    ~Os_File() { Close(); }
    Os_File(const Os_File&) = delete;
    Os_File& operator=(const Os_File&) = delete;

    // Closes any open file, stores the name and opens it in the mode. A directory is never opened; neither is a
    // name that Encode_Os_Name refuses, nor any other mode value. On failure no file is held.
    bool Open(const WideString& name, uint32_t mode = Access_Read);
    // Clears both caches; false when no file was open or the system reports an error.
    bool Close();
    bool Is_Open() const { return Descriptor >= 0; }
    // Exchanges the files (and what is known of them) that this and the other hold.
    void Swap(Os_File& other) noexcept;
    // The name given to the last Open.
    const WideString& Get_Name() const { return Name; }

    // Up to count bytes; fewer only at the end of the file (or of what a pipe holds now). 0 when no file is open
    // or the read fails. A cached position advances by the bytes read.
    size_t Read_Bytes(void* buffer, size_t count);
    // All count bytes, or 0 when no file is open or the write fails (the cached position is then cleared).
    size_t Write_Bytes(const void* buffer, size_t count);
    // Moves the file position by the offset from the base. False when no file is open, the base is unknown or the
    // system refuses (a position before the start, a pipe). A regular file opened for reading keeps its position
    // here and is read at it (a seek within its size known is no call; a refused one leaves the position as it
    // was); for another file the cached position is cleared.
    bool Seek(int64_t offset, uint32_t base = Seek_Begin);
    // The cached position, else the system's (then cached); No_Value when no file is open.
    uint64_t Get_Position();
    // The size the system reports now (then cached); 0 when no file is open, No_Value when the system fails.
    uint64_t Get_Size();
    // The size the system reported last (at Open or to Get_Size), asked only when none is known.
    uint64_t Get_Size_Known();
    // Tells the system that the file is read from here to its end, so that it reads further ahead.
    void Advise_Sequential();
    // A second descriptor of a regular file opened for reading (the same open file, close-on-exec), for reads at
    // positions (pread) on another thread; the caller closes it. -1 for any other file, or when the system refuses.
    int Duplicate_For_Reading() const;

    // "UTC YYYY-MM-DD hh:mm:ss.mmm"; empty when no file is open or the system does not know the time (the
    // creation time is known only where the file system records it).
    WideString Get_Created_Time_Utc();
    WideString Get_Modified_Time_Utc();
    // "YYYY-MM-DD hh:mm:ss.mmm" in local time (Format_File_Time_Local).
    WideString Get_Created_Time_Local();
    WideString Get_Modified_Time_Local();

    // True when the name denotes an existing entry that is not a directory.
    static bool Test_Exists(const WideString& name);
    // True when the name (links followed) is a named pipe or a character device: data that arrives, to be read
    // as a stream and not as a file of a known size.
    static bool Test_Stream(const WideString& name);
    // Opens a stream for reading (blocking until a pipe has a writer); the descriptor, or -1 with errno set.
    static int Open_Stream(const WideString& name);
    // The device and inode of the named entry, links followed; false when it does not exist.
    static bool Get_Identity(const WideString& name, uint64_t& device, uint64_t& inode);
    // The size of the named file; 0 when it cannot be opened, No_Value when its size cannot be read.
    static uint64_t Get_Size_Of_Named(const WideString& name);
    // Copies a regular file with its permission bits and modification time. Without overwrite an existing
    // target makes it fail. A file is never copied onto itself; a failed copy leaves no partial target.
    static bool Copy_File(const WideString& source, const WideString& target, bool overwrite = false);

    // Every file that this process opened for reading (device and inode), so that a program that writes a file
    // of its own can make sure it never replaces one that it read. Forget_Files_Read starts a new record.
    static bool Was_Read(uint64_t device, uint64_t inode);
    static void Forget_Files_Read();

private:
    // File times as 100-nanosecond units since 1601; No_Value when unknown.
    uint64_t Get_File_Time(bool created);

    WideString Name;
    uint64_t Position = No_Value;
    uint64_t Size = No_Value;
    int Descriptor = -1;
    bool Appending = false;  // every write goes to the end, wherever a seek put the position
    bool Positioned = false; // a regular file read at Position (pread): the system's position is not used
};

} // namespace vosk
