// The loopback HTTP(S) server of the URL reader tests (tests/support/url_fixture_server.py), run for the life of
// the object in a scratch folder of its own: it serves the files of a root folder and logs every request.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace url_test {

class Url_Fixture_Server {
public:
    // Serves the files of root; with tls, HTTPS with a certificate made now for 127.0.0.1.
    explicit Url_Fixture_Server(const std::string& root, bool tls = false) {
        std::string pattern = (std::filesystem::temp_directory_path() / "url-server-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return;
        Folder = pattern;
        Log = Folder + "/requests.log";
        std::vector<std::string> arguments = {"python3", Script(), root, Log};
        if (tls) {
            const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + Folder +
                                     "/key.pem' -out '" + Folder + "/cert.pem' -days 1 -subj /CN=127.0.0.1 " +
                                     ">/dev/null 2>&1";
            if (std::system(make.c_str()) != 0) return;
            arguments.push_back(Folder + "/cert.pem");
            arguments.push_back(Folder + "/key.pem");
        }
        // Made before the fork: the child only calls what is safe between fork and exec.
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int output[2];
        if (pipe(output) != 0) return;
        Process = fork();
        if (Process == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            execvp("python3", argv.data());
            _exit(127);
        }
        close(output[1]);
        std::string line;
        char byte;
        while (read(output[0], &byte, 1) == 1 && byte != '\n')
            line += byte;
        close(output[0]);
        Port = std::atoi(line.c_str());
    }
    ~Url_Fixture_Server() {
        if (Process > 0) {
            kill(Process, SIGTERM);
            waitpid(Process, nullptr, 0);
        }
        std::error_code ignored;
        if (!Folder.empty()) std::filesystem::remove_all(Folder, ignored);
    }
    Url_Fixture_Server(const Url_Fixture_Server&) = delete;
    Url_Fixture_Server& operator=(const Url_Fixture_Server&) = delete;

    bool Ready() const { return Port > 0; }
    // "http://127.0.0.1:PORT" (or https).
    std::string Base(bool tls = false) const {
        return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port);
    }
    // Everything logged so far: each request line, its header lines, an empty line.
    std::string Requests() const {
        std::ifstream file(Log);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static std::string Script() { return std::string(TRELVOX_FIXTURES) + "/../support/url_fixture_server.py"; }

    std::string Folder;
    std::string Log;
    int Port = 0;
    pid_t Process = -1;
};

} // namespace url_test
