// trelvox: frame-by-frame analysis of DV transfers.
#include "Command_Line.h"

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    // Arguments, file names and the console all use the character set of the user's locale.
    std::setlocale(LC_ALL, "");
    std::vector<vosk::WideString> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(vosk::Make_WideString_From_Local(argv[i]));
    const int code = trelvox::Run_Trelvox(
        arguments, [](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); },
        [](std::string_view bytes) {
            // The report comes first wherever both outputs go.
            std::fflush(stdout);
            std::fwrite(bytes.data(), 1, bytes.size(), stderr);
        });
    std::fflush(stdout);
    return code;
}
