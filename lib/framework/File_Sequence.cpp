// Numbered file sequences read as one input (clip0001.dpx, clip0002.dpx ...), and the companion sound file of a
// DPX sequence stored as NAME/dpx/NAME_xxxx.dpx beside NAME/NAME.wav.
#include "config/Analysis_Config.h"
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include "Os_File.h"
#include "WideString.h"

#include <array>
#include <atomic>
#include <cmath>

namespace orbicle {

namespace {

// A longer digit run is no frame number (it would not fit the arithmetic of the search).
constexpr std::size_t Sequence_Number_Digits_Maximum = 18;
// Offsets searched after the known file: bounds the names appended (and the existence tests of the skip-frames
// search) whatever the folder holds. Twelve hours at 24 frames per second is about a million files.
constexpr std::uint64_t Sequence_Offset_Maximum = std::uint64_t(1) << 20;

std::atomic<std::uint64_t> Existence_Tests{0};

bool Is_Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The name of one number of a sequence: stem, number padded with zeros to the digit count, suffix, extension.
struct Sequence_Name {
    vosk::WideString Stem;
    vosk::WideString Suffix;
    vosk::WideString Extension;
    std::size_t Digits = 0;

    vosk::WideString Of(std::uint64_t number) const {
        vosk::WideString digits = vosk::Make_WideString_Int64u(number);
        vosk::WideString name = Stem;
        if (digits.size() < Digits) name.append(Digits - digits.size(), u'0');
        name += digits;
        name += Suffix;
        if (!Extension.empty()) {
            name += u".";
            name += Extension;
        }
        return name;
    }
};

bool Exists(const vosk::WideString& name) {
    Existence_Tests.fetch_add(1, std::memory_order_relaxed);
    return vosk::Os_File::Test_Exists(name);
}

// Number of consecutive files from the known one (offset 0) on: doubling steps, then halving between the last
// step found and the first missing one.
std::uint64_t Count_By_Doubling(const Sequence_Name& names, std::uint64_t number, std::uint64_t minimum_count,
                                bool stop_early) {
    std::uint64_t step = 1;
    while (step < Sequence_Offset_Maximum && Exists(names.Of(number + step))) {
        step *= 2;
        if (stop_early && step >= minimum_count) break;
    }
    std::uint64_t low = step / 2;
    std::uint64_t high = step;
    while (low + 1 < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (Exists(names.Of(number + middle)))
            low = middle;
        else
            high = middle;
    }
    return high;
}

// The same, bridging up to skip missing numbers in a row.
std::uint64_t Count_With_Gaps(const Sequence_Name& names, std::uint64_t number, std::uint64_t skip) {
    std::uint64_t next = 1;
    for (;;) {
        const std::uint64_t last = skip >= Sequence_Offset_Maximum - next ? Sequence_Offset_Maximum : next + skip;
        bool found = false;
        for (std::uint64_t offset = next; offset <= last && offset < Sequence_Offset_Maximum; ++offset) {
            if (Exists(names.Of(number + offset))) {
                next = offset + 1;
                found = true;
                break;
            }
        }
        if (!found) return next;
    }
}

} // namespace

std::uint64_t Sequence_Existence_Tests() {
    return Existence_Tests.load(std::memory_order_relaxed);
}

void File__Analyze::Detect_File_Sequence(std::uint64_t minimum_count, const vosk::WideString& extension,
                                         bool no_delay) {
    if (Is_Sub_Parser || !Per_File_Config) return;
    Analysis_Config& config = *Per_File_Config;
    if (!config.Get_File_TestContinuousFileNames() || config.File_Names.empty()) return;
    const std::size_t first_count = config.File_Names.size();

    // The last run of digits of the base name is the number.
    const vosk::WideString last = config.File_Names.back();
    const vosk::WideString base = vosk::Get_Path_Base_Name(last);
    std::size_t end = base.size();
    while (end && !Is_Digit(base[end - 1]))
        --end;
    if (end == 0) return;
    std::size_t begin = end;
    while (begin && Is_Digit(base[begin - 1]))
        --begin;
    if (end - begin > Sequence_Number_Digits_Maximum) return;
    std::uint64_t number = 0;
    for (std::size_t i = begin; i < end; ++i)
        number = number * 10 + (base[i] - u'0');

    Sequence_Name names;
    const vosk::WideString directory = vosk::Get_Path_Directory(last);
    if (!directory.empty()) names.Stem = directory + vosk::WideString(vosk::Path_Separator);
    names.Stem += base.substr(0, begin);
    names.Suffix = base.substr(end);
    names.Extension = extension.empty() ? vosk::Get_Path_Extension(last) : extension;
    names.Digits = end - begin;

    const std::uint64_t skip = config.Get_File_SequenceFilesSkipFrames();
    const bool ignore_count = config.Get_File_IgnoreSequenceFilesCount();
    const std::uint64_t count = skip == 0 ? Count_By_Doubling(names, number, minimum_count, ignore_count)
                                          : Count_With_Gaps(names, number, skip);
    for (std::uint64_t offset = 1; offset < count; ++offset)
        config.File_Names.push_back(names.Of(number + offset));

    // A short run of numbered files is a set of single files, unless the file is a reference of another.
    if (!config.Get_File_IsReferenced() && config.File_Names.size() < minimum_count && first_count == 1)
        config.File_Names.resize(1);
    if (config.File_Names.size() == first_count) return;

    if (Value_Origin == 1) Frame_Number = number;
    double rate = config.Get_File_Demux_Rate();
    if (rate == 0) rate = 24;
    if (!no_delay && Frame_Number != No_Value)
        Fill_Field_By_Name_Int64(StreamKind::Video, 0, "Delay",
                                 static_cast<std::int64_t>(std::llround(Frame_Number * 1000.0 / rate)));

    const bool ignore_size = config.Get_File_IgnoreSequenceFileSize() && config.File_Names.size() > 1;
    if (ignore_size) {
        config.File_Size = No_Value;
        Source_Size = No_Value;
        Clear_Field_By_Name(StreamKind::General, 0, "FileSize");
    } else {
        // The sizes stay parallel to the names; a size not known yet is measured by the reader when it gets there.
        if (config.File_Sizes.size() < first_count) config.File_Sizes.resize(first_count, No_Value);
        config.File_Sizes.resize(first_count);
        for (std::size_t index = first_count; index < config.File_Names.size(); ++index) {
            std::uint64_t size = vosk::Os_File::Get_Size_Of_Named(config.File_Names[index]);
            if (size == No_Value) size = 0;
            config.File_Sizes.push_back(size);
            if (config.File_Size != No_Value)
                config.File_Size = size > No_Value - 1 - config.File_Size ? No_Value : config.File_Size + size;
        }
    }
    Source_Size = config.File_Size;
    if (!Element_Stack.empty()) Element_Stack[0].End_Offset = config.File_Size;
    if (!ignore_size && Source_Size != No_Value)
        Fill_Field_By_Name_UInt64(StreamKind::General, 0, "FileSize", Source_Size, 10, true);

    if (!ignore_count) {
        const vosk::WideString& name = config.File_Names.back();
        const vosk::WideString file_name = vosk::Get_Path_Base_Name(name);
        const vosk::WideString file_extension = vosk::Get_Path_Extension(name);
        Fill_Field_By_Name(StreamKind::General, 0, "CompleteName_Last", name, true);
        Fill_Field_By_Name(StreamKind::General, 0, "FolderName_Last", vosk::Get_Path_Directory(name), true);
        Fill_Field_By_Name(StreamKind::General, 0, "FileName_Last", file_name, true);
        Fill_Field_By_Name(StreamKind::General, 0, "FileExtension_Last", file_extension, true);
        // Replacing: a later call (files added while the sequence is read) names the new last file.
        Fill_Field_By_Name(StreamKind::General, 0, "FileNameExtension_Last",
                           file_extension.empty() ? file_name : vosk::WideString(file_name + u"." + file_extension),
                           true);
    }

    if (config.Get_File_Source_List()) {
        const vosk::WideString folder =
            vosk::Get_Path_Directory(Query_Field_By_Name(StreamKind::General, 0, "CompleteName"));
        const std::size_t cut = folder.empty() ? 0 : folder.size() + 1;
        // Rebuilt whole, so that a later call lists every file once.
        Clear_Field_By_Name(StreamKind::General, 0, "Source_List");
        for (const vosk::WideString& name : config.File_Names)
            Fill_Field_By_Name(StreamKind::General, 0, "Source_List",
                               name.size() > cut ? vosk::WideString(name.substr(cut)) : name);
        Set_Field_Options(StreamKind::General, 0, "Source_List", "N NT");
    }
}

void Find_Sequence_Companion_Files(const vosk::WideString& first_name, vosk::WideString& directory,
                                   vosk::WideStringList& names) {
    directory.clear();
    names.clear();
    if (!completion::Ends_With(first_name, u".dpx")) return;
    const std::size_t file = first_name.rfind(u'/');
    if (file == vosk::WideString::npos || file == 0) return;
    const std::size_t folder = first_name.rfind(u'/', file - 1);
    if (folder == vosk::WideString::npos) return;
    const std::size_t parent = folder == 0 ? vosk::WideString::npos : first_name.rfind(u'/', folder - 1);
    const std::size_t underscore = first_name.find(u'_', file);
    if (underscore == vosk::WideString::npos) return;
    if (first_name.compare(folder + 1, file - folder - 1, u"dpx") != 0) return;
    const vosk::WideString prefix = first_name.substr(file + 1, underscore - file - 1);
    const std::size_t parent_begin = parent == vosk::WideString::npos ? 0 : parent + 1;
    const vosk::WideString parent_name = first_name.substr(parent_begin, folder - parent_begin);
    if (prefix != parent_name) return;
    directory = first_name.substr(0, folder + 1);
    names.push_back(directory + parent_name + u".wav");
}

void Import_Source_Files(File__Analyze& parser) {
    if (parser.Is_Sub_Parser || !parser.Per_File_Config) return;
    Analysis_Config& config = *parser.Per_File_Config;
    if (!config.Get_File_TestDirectory() || config.File_Names.size() < 2) return;
    vosk::WideString directory;
    vosk::WideStringList companions;
    Find_Sequence_Companion_Files(config.File_Names[0], directory, companions);

    static constexpr std::array<StreamKind, 6> Kinds = {StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                                        StreamKind::Other, StreamKind::Image, StreamKind::Menu};
    bool opened = false;
    for (const vosk::WideString& name : companions) {
        if (!Can_Reopen_Source(name)) continue;
        std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis();
        if (!analysis) break;
        if (analysis->Open_File(name) == 0) continue;
        opened = true;
        const vosk::WideString full = analysis->Get_Field_By_Name(StreamKind::General, 0, u"CompleteName");
        const vosk::WideString format = analysis->Get_Field_By_Name(StreamKind::General, 0, u"Format");
        const vosk::WideString application =
            analysis->Get_Field_By_Name(StreamKind::General, 0, u"Encoded_Application");
        const vosk::WideString library = analysis->Get_Field_By_Name(StreamKind::General, 0, u"Encoded_Library");
        for (const StreamKind kind : Kinds) {
            const std::uint64_t streams = analysis->Get_Stream_Count(kind);
            for (std::uint64_t j = 0; j < streams; ++j) {
                const std::uint64_t position = parser.Create_Stream(kind);
                parser.Import_Stream_Fields_From_Analysis(*analysis, kind, j, position);
                if (directory.size() < full.size())
                    parser.Fill_Field_By_Name(kind, position, "Source", full.substr(directory.size()));
                parser.Fill_Field_By_Name(kind, position, "MuxingMode", format);
                if (completion::Text(parser, kind, position, "Encoded_Application").empty())
                    parser.Fill_Field_By_Name(kind, position, "Encoded_Application", application);
                if (completion::Text(parser, kind, position, "Encoded_Library").empty())
                    parser.Fill_Field_By_Name(kind, position, "Encoded_Library", library);
            }
        }
        if (!config.Get_File_IgnoreSequenceFileSize() && parser.Source_Size != No_Value) {
            const std::uint64_t size =
                completion::As_Integer(analysis->Get_Field_By_Name(StreamKind::General, 0, u"FileSize"));
            parser.Source_Size = size > No_Value - 1 - parser.Source_Size ? No_Value : parser.Source_Size + size;
        }
    }
    if (!opened) return;

    const vosk::WideString base = completion::Text(parser, StreamKind::General, 0, "CompleteName");
    const vosk::WideString last = completion::Text(parser, StreamKind::General, 0, "CompleteName_Last");
    const vosk::WideString format = completion::Text(parser, StreamKind::General, 0, "Format");
    if (directory.size() < base.size())
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "Source", base.substr(directory.size()));
    if (directory.size() < last.size())
        parser.Fill_Field_By_Name(StreamKind::Video, 0, "Source_Last", last.substr(directory.size()));
    parser.Fill_Field_By_Name(StreamKind::Video, 0, "MuxingMode", format);

    parser.Fill_Field_By_Name(StreamKind::General, 0, "CompleteName", directory, true);
    if (parser.Source_Size != No_Value)
        parser.Fill_Field_By_Name_UInt64(StreamKind::General, 0, "FileSize", parser.Source_Size, 10, true);
    parser.Fill_Field_By_Name(StreamKind::General, 0, "Format", u"Directory", true);
    static constexpr const char* Cleared[] = {"CompleteName_Last",
                                              "FolderName_Last",
                                              "FileName_Last",
                                              "FileNameExtension_Last",
                                              "FileExtension_Last",
                                              "Format/String",
                                              "Format/Info",
                                              "Format/Url",
                                              "Format_Commercial",
                                              "Format_Commercial_IfAny",
                                              "Format_Version",
                                              "Format_Profile",
                                              "Format_Level",
                                              "Format_Compression",
                                              "Format_Settings",
                                              "Format_AdditionalFeatures",
                                              "InternetMediaType",
                                              "Duration",
                                              "Encoded_Application",
                                              "Encoded_Application/String",
                                              "Encoded_Application_CompanyName",
                                              "Encoded_Application_Name",
                                              "Encoded_Application_Version",
                                              "Encoded_Application_Url",
                                              "Encoded_Library",
                                              "Encoded_Library/String",
                                              "Encoded_Library_CompanyName",
                                              "Encoded_Library_Name",
                                              "Encoded_Library_Version",
                                              "Encoded_Library_Date",
                                              "Encoded_Library_Settings",
                                              "Encoded_OperatingSystem",
                                              "FrameCount",
                                              "FrameRate"};
    for (const char* name : Cleared)
        parser.Clear_Field_By_Name(StreamKind::General, 0, name);
}

} // namespace orbicle
