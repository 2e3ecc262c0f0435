// Active picture area (the area inside black borders) measured by FFmpeg's cropdetect filter, run as an outside
// program on the analysed file.
#include "framework/Completion_Steps.h"

#include "Os_File.h"
#include "Process_Runner.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>
#include <vector>

namespace orbicle {

namespace {

// The converter runs at most this long; then it is stopped and the stream gets no fields.
constexpr std::uint64_t Converter_Time_Limit_Milliseconds = 60000;
// Only the end of its log is read: the crop line is the last one.
constexpr std::size_t Converter_Log_Bytes_Maximum = 4 << 20;

std::atomic<std::uint64_t> Time_Limit{Converter_Time_Limit_Milliseconds};

// The analysed file as the converter must read it: a local regular file named by its absolute path behind
// "file:", so that no name reads as an option, a protocol or standard input. Empty when the source is none.
vosk::WideString Converter_Input(const vosk::WideString& name) {
    if (name.empty() || name == u"-" || name.find(u"://") != vosk::WideString::npos) return {};
    if (!vosk::Os_File::Test_Exists(name) || vosk::Os_File::Test_Stream(name)) return {};
    vosk::WideString path = name;
    if (name[0] != u'/') {
        std::vector<char> folder(PATH_MAX + 1);
        if (!getcwd(folder.data(), folder.size())) return {};
        path.Decode_Utf8(folder.data());
        if (path.empty() || path.back() != u'/') path += u"/";
        path += name;
    }
    return u"file:" + path;
}

} // namespace

std::uint64_t Set_Crop_Detection_Time_Limit(std::uint64_t milliseconds) {
    return Time_Limit.exchange(milliseconds);
}

void Apply_Crop_Line(File__Analyze& parser, StreamKind kind, std::uint64_t position, const vosk::WideString& log) {
    const std::size_t start = log.rfind(u"[Parsed_cropdetect_");
    if (start == vosk::WideString::npos) return;
    std::size_t end = log.find(u'\n', start);
    if (end == vosk::WideString::npos) end = log.size();
    const std::u16string_view line = std::u16string_view(log).substr(start, end - start);

    // x1, x2, y1, y2; -1 while not given.
    std::int64_t bounds[4] = {-1, -1, -1, -1};
    std::size_t token_start = 0;
    while (token_start < line.size()) {
        std::size_t token_end = line.find(u' ', token_start);
        if (token_end == std::u16string_view::npos) token_end = line.size();
        const std::u16string_view token = line.substr(token_start, token_end - token_start);
        token_start = token_end + 1;
        if (token.size() <= 3 || (token[0] != u'x' && token[0] != u'y') || (token[1] != u'1' && token[1] != u'2') ||
            token[2] != u':' || token[3] < u'0' || token[3] > u'9')
            continue;
        const std::uint64_t value =
            completion::As_Integer(vosk::WideString(token.substr(3))) & std::uint64_t(0xFFFFFFFFu);
        bounds[(token[0] == u'y' ? 2 : 0) + (token[1] == u'2' ? 1 : 0)] = static_cast<std::int64_t>(value);
    }

    const std::uint64_t width = completion::As_Integer(completion::Text(parser, kind, position, "Width")) & 0xFFFFFFFFu;
    const std::uint64_t height =
        completion::As_Integer(completion::Text(parser, kind, position, "Height")) & 0xFFFFFFFFu;
    const auto measure = [&](std::int64_t low, std::int64_t high, std::uint64_t full, const char* name) {
        if (low < 0 || high < 0 || high < low) return std::int64_t(-1);
        const std::int64_t size = high - low + 1;
        if (static_cast<std::uint64_t>(size) != full)
            parser.Fill_Field_By_Name_UInt64(kind, position, name, static_cast<std::uint64_t>(size));
        return size;
    };
    const std::int64_t w = measure(bounds[0], bounds[1], width, "Active_Width");
    const std::int64_t h = measure(bounds[2], bounds[3], height, "Active_Height");
    if (w < 0 || h <= 0 || (static_cast<std::uint64_t>(w) == width && static_cast<std::uint64_t>(h) == height)) return;
    const float pixel_ratio =
        static_cast<float>(completion::As_Float(completion::Text(parser, kind, position, "PixelAspectRatio")));
    if (pixel_ratio == 0) return;
    parser.Fill_Field_By_Name_Float32(kind, position, "Active_DisplayAspectRatio",
                                      static_cast<float>(w) / static_cast<float>(h) * pixel_ratio, 2);
}

void Run_Crop_Detection(File__Analyze& parser) {
    const std::uint64_t videos = parser.Count_Streams(StreamKind::Video);
    const StreamKind kind = videos ? StreamKind::Video : StreamKind::Image;
    const std::uint64_t streams = videos ? videos : parser.Count_Streams(StreamKind::Image);
    if (streams == 0) return;
    const vosk::WideString input = Converter_Input(completion::Text(parser, StreamKind::General, 0, "CompleteName"));
    if (input.empty()) return;
    vosk::WideStringList candidates;
    candidates.push_back(u"ffmpeg");
    const vosk::WideString converter = vosk::Find_Executable(candidates);
    if (converter.empty()) return;

    // The video form seeks to the middle of the file and looks at 4 intra-coded pictures.
    const vosk::WideString start = vosk::Make_WideString_Int64u(
        completion::As_Integer(completion::Text_Generic(parser, StreamKind::Video, 0, completion::Generic_Duration)) /
        2000);
    vosk::Process_Limits limits;
    limits.Time_Limit_Milliseconds = Time_Limit.load();
    limits.Max_Output_Bytes = Converter_Log_Bytes_Maximum;
    for (std::uint64_t position = 0; position < streams; ++position) {
        vosk::WideStringList arguments;
        if (kind == StreamKind::Video) {
            for (const char16_t* argument : {u"-noaccurate_seek", u"-ss"})
                arguments.push_back(argument);
            arguments.push_back(start);
            arguments.push_back(u"-i");
            arguments.push_back(input);
            arguments.push_back(u"-map");
            arguments.push_back(u"v:" + vosk::Make_WideString_Int64u(position));
            for (const char16_t* argument : {u"-vf", u"select='eq(pict_type,I)',cropdetect=skip=0:round=1", u"-copyts",
                                             u"-vframes", u"4", u"-f", u"null", u"-"})
                arguments.push_back(argument);
        } else {
            arguments.push_back(u"-i");
            arguments.push_back(input);
            for (const char16_t* argument : {u"-vf", u"cropdetect=skip=0:round=1", u"-f", u"null", u"-"})
                arguments.push_back(argument);
        }
        vosk::WideString log;
        // A converter that fails to start, is stopped at the time limit or ends by a signal measured nothing.
        if (vosk::Run_Process_Capture(converter, arguments, nullptr, &log, limits) == vosk::Process_Failed) continue;
        Apply_Crop_Line(parser, kind, position, log);
    }
}

} // namespace orbicle
