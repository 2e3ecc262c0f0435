#include "Os_File.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vosk {

namespace {

// Linux moves at most this many bytes in one read or write call.
constexpr size_t Max_Transfer = 0x7FFFF000;
constexpr size_t Copy_Buffer_Size = 1 << 16;
constexpr int64_t Seconds_1601_To_1970 = 11644473600;
constexpr uint64_t File_Time_Units_Per_Second = 10000000;

// 100-nanosecond units since 1601 of a POSIX time; No_Value before 1601 or beyond what 64 bits hold.
uint64_t Make_File_Time(int64_t seconds, uint32_t nanoseconds) {
    if (seconds < -Seconds_1601_To_1970) return Os_File::No_Value;
    uint64_t since1601 = static_cast<uint64_t>(seconds + Seconds_1601_To_1970);
    if (since1601 >= (Os_File::No_Value - File_Time_Units_Per_Second) / File_Time_Units_Per_Second)
        return Os_File::No_Value;
    return since1601 * File_Time_Units_Per_Second + nanoseconds / 100;
}

WideString Format_File_Time_Utc(uint64_t file_time) {
    WideString text;
    if (file_time != Os_File::No_Value) text.Format_Date_Milliseconds1601(file_time / 10000);
    return text;
}

int Open_Retrying(const char* path, int flags, mode_t mode = 0) {
    int descriptor;
    do
        descriptor = ::open(path, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Writes every byte; false on an error.
bool Write_All(int descriptor, const uint8_t* bytes, size_t count) {
    while (count) {
        ssize_t written = ::write(descriptor, bytes, std::min(count, Max_Transfer));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

// The files opened for reading, by device and inode; one entry per distinct file.
struct Files_Read_Record {
    std::mutex Lock;
    std::set<std::pair<uint64_t, uint64_t>> Files;
};

Files_Read_Record& Files_Read() {
    static Files_Read_Record record;
    return record;
}

void Note_File_Read(const struct stat& status) {
    Files_Read_Record& record = Files_Read();
    const std::lock_guard<std::mutex> guard(record.Lock);
    record.Files.emplace(static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino));
}

} // namespace

bool Os_File::Was_Read(uint64_t device, uint64_t inode) {
    Files_Read_Record& record = Files_Read();
    const std::lock_guard<std::mutex> guard(record.Lock);
    return record.Files.count({device, inode}) != 0;
}

void Os_File::Forget_Files_Read() {
    Files_Read_Record& record = Files_Read();
    const std::lock_guard<std::mutex> guard(record.Lock);
    record.Files.clear();
}

bool Encode_Os_Name(const WideString& name, std::string& bytes) {
    bytes.clear();
    if (name.empty() || name.find(u'\0') != WideString::npos) return false;
    // A character that the character set cannot hold refuses the name: written as "?", it would open another file.
    std::string encoded;
    if (!name.Encode_Local_Name(encoded) || encoded.find('\0') != std::string::npos) return false;
    bytes = std::move(encoded);
    return true;
}

WideString Decode_Os_Name(const std::string& bytes) {
    WideString name;
    name.Decode_Local_Name(bytes);
    return name;
}

WideString Format_File_Time_Local(uint64_t file_time) {
    WideString text;
    uint64_t milliseconds = file_time / 10000;
    int64_t since1970 = static_cast<int64_t>(milliseconds / 1000) - Seconds_1601_To_1970;
    time_t when = static_cast<time_t>(since1970);
    struct tm local;
    if (!localtime_r(&when, &local)) return text;
    // The offset in force at that time (not the one in force now), so that a winter date keeps its winter time.
    int64_t offset = static_cast<int64_t>(local.tm_gmtoff) * 1000;
    if (offset < 0 && milliseconds < static_cast<uint64_t>(-offset)) return text;
    text.Format_Date_Milliseconds1601(milliseconds + static_cast<uint64_t>(offset));
    size_t utc = text.find(u"UTC ");
    if (utc != WideString::npos) text.erase(utc, 4);
    return text;
}

bool Os_File::Open(const WideString& name, uint32_t mode) {
    Close();
    Name = name;

    int flags;
    switch (mode) {
    case Access_Read:
        flags = O_RDONLY;
        break;
    case Access_Write:
        flags = O_WRONLY | O_CREAT;
        break;
    case Access_Read_Write:
        flags = O_RDWR | O_CREAT;
        break;
    case Access_Append:
        flags = O_WRONLY | O_CREAT | O_APPEND;
        break;
    default:
        return false;
    }
    std::string path;
    if (!Encode_Os_Name(name, path)) return false;
    // Not blocking while opening, so that a named pipe without a partner fails or reads as empty instead of
    // hanging; reads and writes block as usual afterwards.
    int descriptor = Open_Retrying(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (descriptor < 0) return false;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        return false;
    }
    int status_flags = ::fcntl(descriptor, F_GETFL);
    if (status_flags != -1) ::fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK);

    Descriptor = descriptor;
    Size = static_cast<uint64_t>(status.st_size);
    Appending = mode == Access_Append;
    // A regular file opened for reading is read at the position kept here: a seek within its size asks nothing of
    // the system.
    Positioned = mode == Access_Read && S_ISREG(status.st_mode);
    if (!Appending) Position = 0;
    if (mode == Access_Read) Note_File_Read(status);
    return true;
}

bool Os_File::Close() {
    Position = No_Value;
    Size = No_Value;
    Positioned = false;
    if (Descriptor < 0) return false;
    // Not retried on EINTR: Linux has released the descriptor whatever close answers.
    int result = ::close(Descriptor);
    Descriptor = -1;
    return result == 0;
}

void Os_File::Swap(Os_File& other) noexcept {
    Name.swap(other.Name);
    std::swap(Position, other.Position);
    std::swap(Size, other.Size);
    std::swap(Descriptor, other.Descriptor);
    std::swap(Appending, other.Appending);
    std::swap(Positioned, other.Positioned);
}

size_t Os_File::Read_Bytes(void* buffer, size_t count) {
    if (Descriptor < 0 || !buffer) return 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        size_t wanted = std::min(count - total, Max_Transfer);
        ssize_t got = Positioned ? ::pread(Descriptor, bytes + total, wanted, static_cast<off_t>(Position + total))
                                 : ::read(Descriptor, bytes + total, wanted);
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        total += static_cast<size_t>(got);
        if (static_cast<size_t>(got) < wanted) break; // the end of the file, or all that a pipe holds now
    }
    if (Position != No_Value) Position += total;
    return total;
}

size_t Os_File::Write_Bytes(const void* buffer, size_t count) {
    if (Descriptor < 0 || (!buffer && count)) return 0;
    if (!Write_All(Descriptor, static_cast<const uint8_t*>(buffer), count)) {
        // A file opened for reading writes nothing and stays where it was.
        if (!Positioned) Position = No_Value;
        Size = No_Value;
        return 0;
    }
    if (Position != No_Value) Position += count;
    Size = No_Value;
    return count;
}

void Os_File::Advise_Sequential() {
    if (Descriptor >= 0) ::posix_fadvise(Descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int Os_File::Duplicate_For_Reading() const {
    if (Descriptor < 0 || !Positioned) return -1;
    return ::fcntl(Descriptor, F_DUPFD_CLOEXEC, 0);
}

bool Os_File::Seek(int64_t offset, uint32_t base) {
    const uint64_t kept = Position;
    Position = No_Value;
    if (Descriptor < 0) return false;
    int whence;
    switch (base) {
    case Seek_Begin:
        whence = SEEK_SET;
        break;
    case Seek_Current:
        whence = SEEK_CUR;
        break;
    case Seek_End:
        whence = SEEK_END;
        break;
    default:
        return false;
    }
    if (Positioned && base != Seek_End) {
        // Reads take the position kept here, not the system's. A place within the size known is where the system
        // would put it; another one (before the start, beyond the end) is the system's to accept or refuse.
        // A refused seek leaves the position where it was, as the system's would be.
        const uint64_t from = base == Seek_Begin ? 0 : kept;
        const uint64_t distance = offset >= 0 ? static_cast<uint64_t>(offset) : 0 - static_cast<uint64_t>(offset);
        if (Size != No_Value && (offset >= 0 ? distance <= Size && from <= Size - distance : distance <= from)) {
            Position = offset >= 0 ? from + distance : from - distance;
            return true;
        }
        if (offset < 0 || from > static_cast<uint64_t>(INT64_MAX) - distance) {
            Position = kept;
            return false;
        }
        offset = static_cast<int64_t>(from + distance);
        whence = SEEK_SET;
    }
    const off_t position = ::lseek(Descriptor, static_cast<off_t>(offset), whence);
    if (position < 0) {
        if (Positioned) Position = kept;
        return false;
    }
    // Where a seek went is where the next read starts; in append mode a write goes elsewhere.
    if (!Appending) Position = static_cast<uint64_t>(position);
    return true;
}

uint64_t Os_File::Get_Position() {
    if (Position != No_Value) return Position;
    if (Descriptor < 0) return No_Value;
    off_t position = ::lseek(Descriptor, 0, SEEK_CUR);
    if (position < 0) return No_Value;
    Position = static_cast<uint64_t>(position);
    return Position;
}

uint64_t Os_File::Get_Size() {
    if (Descriptor < 0) return 0;
    struct stat status;
    if (::fstat(Descriptor, &status) != 0) return No_Value;
    Size = static_cast<uint64_t>(status.st_size);
    return Size;
}

uint64_t Os_File::Get_Size_Known() {
    if (Descriptor < 0) return 0;
    return Size != No_Value ? Size : Get_Size();
}

uint64_t Os_File::Get_File_Time(bool created) {
    if (Descriptor < 0) return No_Value;
    if (created) {
        struct statx status;
        if (::statx(Descriptor, "", AT_EMPTY_PATH, STATX_BTIME, &status) != 0 || !(status.stx_mask & STATX_BTIME))
            return No_Value;
        return Make_File_Time(status.stx_btime.tv_sec, status.stx_btime.tv_nsec);
    }
    struct stat status;
    if (::fstat(Descriptor, &status) != 0) return No_Value;
    return Make_File_Time(status.st_mtim.tv_sec, static_cast<uint32_t>(status.st_mtim.tv_nsec));
}

WideString Os_File::Get_Created_Time_Utc() {
    return Format_File_Time_Utc(Get_File_Time(true));
}

WideString Os_File::Get_Modified_Time_Utc() {
    return Format_File_Time_Utc(Get_File_Time(false));
}

WideString Os_File::Get_Created_Time_Local() {
    uint64_t file_time = Get_File_Time(true);
    return file_time == No_Value ? WideString() : Format_File_Time_Local(file_time);
}

WideString Os_File::Get_Modified_Time_Local() {
    uint64_t file_time = Get_File_Time(false);
    return file_time == No_Value ? WideString() : Format_File_Time_Local(file_time);
}

bool Os_File::Test_Exists(const WideString& name) {
    std::string path;
    struct stat status;
    return Encode_Os_Name(name, path) && ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

bool Os_File::Test_Stream(const WideString& name) {
    std::string path;
    struct stat status;
    return Encode_Os_Name(name, path) && ::stat(path.c_str(), &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
}

bool Os_File::Get_Identity(const WideString& name, uint64_t& device, uint64_t& inode) {
    std::string path;
    struct stat status;
    if (!Encode_Os_Name(name, path) || ::stat(path.c_str(), &status) != 0) return false;
    device = static_cast<uint64_t>(status.st_dev);
    inode = static_cast<uint64_t>(status.st_ino);
    return true;
}

int Os_File::Open_Stream(const WideString& name) {
    std::string path;
    if (!Encode_Os_Name(name, path)) {
        errno = ENOENT;
        return -1;
    }
    // No retry on EINTR: a signal while a pipe waits for its writer is a request to stop.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0) Note_File_Read(status);
    return descriptor;
}

uint64_t Os_File::Get_Size_Of_Named(const WideString& name) {
    Os_File file;
    if (!file.Open(name, Access_Read)) return 0;
    return file.Get_Size_Known();
}

bool Os_File::Copy_File(const WideString& source, const WideString& target, bool overwrite) {
    std::string source_path, target_path;
    if (!Encode_Os_Name(source, source_path) || !Encode_Os_Name(target, target_path)) return false;
    int input = Open_Retrying(source_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (input < 0) return false;
    struct stat source_status;
    if (::fstat(input, &source_status) != 0 || !S_ISREG(source_status.st_mode)) {
        ::close(input);
        return false;
    }
    // Not truncated on opening: the target may be the source itself under another name.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (overwrite ? 0 : O_EXCL);
    int output = Open_Retrying(target_path.c_str(), flags, source_status.st_mode & 07777);
    if (output < 0) {
        ::close(input);
        return false;
    }
    struct stat target_status;
    if (::fstat(output, &target_status) != 0 || !S_ISREG(target_status.st_mode) ||
        (target_status.st_dev == source_status.st_dev && target_status.st_ino == source_status.st_ino)) {
        ::close(input);
        ::close(output);
        return false;
    }

    bool copied = ::ftruncate(output, 0) == 0;
    std::string buffer(Copy_Buffer_Size, '\0');
    uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer.data());
    while (copied) {
        ssize_t got = ::read(input, bytes, buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            copied = false;
        } else if (got == 0) {
            break;
        } else {
            copied = Write_All(output, bytes, static_cast<size_t>(got));
        }
    }
    if (copied) {
        struct timespec times[2] = {source_status.st_atim, source_status.st_mtim};
        ::futimens(output, times);
    }
    ::close(input);
    if (::close(output) != 0) copied = false;
    if (!copied) ::unlink(target_path.c_str());
    return copied;
}

} // namespace vosk
