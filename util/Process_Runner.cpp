#include "Process_Runner.h"

#include "Os_File.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vosk {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t Read_Chunk_Size = 1 << 16;
constexpr int Max_Wait_Step_Milliseconds = 10;

bool Is_Executable_File(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A candidate must name a file inside the folder, never a path that leads elsewhere.
bool Is_Plain_File_Name(const WideString& name) {
    return !name.empty() && name != u"." && name != u".." && name.find(u'/') == WideString::npos;
}

// The captured bytes of one stream: the last Max bytes are kept.
struct Capture {
    int Descriptor = -1;
    std::string Bytes;
    size_t Max = 0;
    bool Cut = false;

    void Append(const char* bytes, size_t count) {
        Bytes.append(bytes, count);
        // Dropping the front only when twice the bound is reached keeps the cost linear.
        if (Bytes.size() > Max && Bytes.size() - Max > Max) {
            Bytes.erase(0, Bytes.size() - Max);
            Cut = true;
        }
    }
    std::string Take() {
        if (Bytes.size() > Max) {
            Bytes.erase(0, Bytes.size() - Max);
            Cut = true;
        }
        if (Cut) {
            // The cut may fall inside a UTF-8 sequence: start at the next character.
            size_t start = 0;
            while (start < Bytes.size() && start < 3 && (static_cast<unsigned char>(Bytes[start]) & 0xC0) == 0x80)
                ++start;
            Bytes.erase(0, start);
        }
        return std::move(Bytes);
    }
};

WideString Decode_Output(const std::string& bytes) {
    WideString text;
    if (bytes.empty()) return text;
    text.Decode_Utf8(bytes);
    if (text.empty()) text.Decode_Local_String(bytes);
    return text;
}

void Close_Descriptor(int& descriptor) {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

} // namespace

WideString Quote_Command_Argument(const WideString& argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == WideString::npos) return argument;
    WideString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += u'"';
    for (std::size_t i = 0; i < argument.size();) {
        std::size_t backslashes = 0;
        while (i < argument.size() && argument[i] == u'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, u'\\');
        } else if (argument[i] == u'"') {
            quoted.append(backslashes * 2 + 1, u'\\');
            quoted += u'"';
            ++i;
        } else {
            quoted.append(backslashes, u'\\');
            quoted += argument[i];
            ++i;
        }
    }
    quoted += u'"';
    return quoted;
}

WideString Find_Executable(const WideStringList& candidates) {
    const char* value = std::getenv("PATH");
    if (!value) return WideString();
    std::vector<std::string> folders;
    std::string list = value;
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::string folder = list.substr(start, end - start);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && folder[0] == '/') folders.push_back(folder == "/" ? std::string() : folder);
        start = end + 1;
    }

    for (const WideString& name : candidates) {
        std::string name_bytes;
        if (!Is_Plain_File_Name(name) || !Encode_Os_Name(name, name_bytes)) continue;
        for (const std::string& folder : folders) {
            std::string path = folder + '/' + name_bytes;
            if (!Is_Executable_File(path)) continue;
            // Answered as text, the path must lead back to the same bytes.
            WideString found = Decode_Os_Name(path);
            std::string again;
            if (Encode_Os_Name(found, again) && again == path) return found;
        }
    }
    return WideString();
}

uint32_t Run_Process_Capture(const WideString& program, const WideStringList& arguments, WideString* standard_output,
                             WideString* standard_error, const Process_Limits& limits) {
    WideString resolved = program;
    if (program.find(u'/') == WideString::npos) {
        WideStringList candidates;
        candidates.push_back(program);
        resolved = Find_Executable(candidates);
    }
    std::string path;
    if (!Encode_Os_Name(resolved, path) || !Is_Executable_File(path)) return Process_Failed;
    std::vector<std::string> words{path};
    for (const WideString& argument : arguments) {
        std::string bytes;
        if (!argument.empty() && !Encode_Os_Name(argument, bytes)) return Process_Failed;
        words.push_back(std::move(bytes));
    }
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    Capture captures[2];
    WideString* texts[2] = {standard_output, standard_error};
    int write_ends[2] = {-1, -1};
    for (int stream = 0; stream < 2; ++stream) {
        captures[stream].Max = limits.Max_Output_Bytes;
        if (!texts[stream]) continue;
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            for (int opened = 0; opened < stream; ++opened) {
                Close_Descriptor(captures[opened].Descriptor);
                Close_Descriptor(write_ends[opened]);
            }
            return Process_Failed;
        }
        captures[stream].Descriptor = ends[0];
        write_ends[stream] = ends[1];
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (int stream = 0; stream < 2; ++stream) {
        int target = stream == 0 ? STDOUT_FILENO : STDERR_FILENO;
        if (write_ends[stream] >= 0)
            posix_spawn_file_actions_adddup2(&actions, write_ends[stream], target);
        else
            posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Descriptors that another part of the process opened without close-on-exec stay with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
#endif
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t child;
    int spawned = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Closed here so that each pipe reports its end when the child (and whatever it started) has closed it.
    for (int& descriptor : write_ends)
        Close_Descriptor(descriptor);
    if (spawned != 0) {
        for (Capture& capture : captures)
            Close_Descriptor(capture.Descriptor);
        return Process_Failed;
    }

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits.Time_Limit_Milliseconds);
    auto remaining_milliseconds = [&deadline]() -> int64_t {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    };
    bool timed_out = false;
    std::vector<char> chunk(Read_Chunk_Size);
    for (;;) {
        pollfd waiting[2];
        Capture* owners[2];
        nfds_t count = 0;
        for (Capture& capture : captures) {
            if (capture.Descriptor < 0) continue;
            waiting[count] = {capture.Descriptor, POLLIN, 0};
            owners[count++] = &capture;
        }
        if (!count) break;
        int64_t remaining = remaining_milliseconds();
        if (remaining <= 0) {
            timed_out = true;
            break;
        }
        int ready = ::poll(waiting, count, static_cast<int>(std::min<int64_t>(remaining, INT_MAX)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            timed_out = true; // cannot watch the pipes any more: end the child rather than wait blindly
            break;
        }
        for (nfds_t index = 0; index < count; ++index) {
            if (!waiting[index].revents) continue;
            ssize_t got = ::read(waiting[index].fd, chunk.data(), chunk.size());
            if (got > 0)
                owners[index]->Append(chunk.data(), static_cast<size_t>(got));
            else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                Close_Descriptor(owners[index]->Descriptor);
        }
    }
    for (Capture& capture : captures)
        Close_Descriptor(capture.Descriptor);

    int status = 0;
    bool reaped = false;
    int step = 1;
    while (!timed_out) {
        pid_t result = ::waitpid(child, &status, WNOHANG);
        if (result == child) {
            reaped = true;
            break;
        }
        if (result < 0 && errno != EINTR) break; // not ours to wait for any more
        int64_t remaining = remaining_milliseconds();
        if (remaining <= 0) {
            timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(step, remaining)));
        step = std::min(step * 2, Max_Wait_Step_Milliseconds);
    }
    if (timed_out) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = false;
    }

    for (int stream = 0; stream < 2; ++stream)
        if (texts[stream]) *texts[stream] += Decode_Output(captures[stream].Take());
    if (!reaped || !WIFEXITED(status)) return Process_Failed;
    return static_cast<uint32_t>(WEXITSTATUS(status));
}

} // namespace vosk
