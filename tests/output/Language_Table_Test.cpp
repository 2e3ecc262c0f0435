// The English language table against the text reports of the fixtures: every defined field that a text report of
// a fixture shows has its label in the table, so that no report shows a raw field name.
#include "config/Global_Config.h"
#include "config/Language_Tables.h"
#include "core/Orbicle_Internal.h"
#include "framework/Field_Rows.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace language_table_test {

namespace {

using orbicle::InfoColumn;
using orbicle::StreamKind;

// The terms a text report looks up for a field name: "Duration/String3" is labelled as "Duration"; a name with a
// "/" takes the labels of both parts.
std::vector<vosk::WideString> Label_Terms(vosk::WideString name) {
    static constexpr std::array<const char16_t*, 10> Suffixes = {u"/String1", u"/String2", u"/String3", u"/String4",
                                                                 u"/String5", u"/String6", u"/String7", u"/String8",
                                                                 u"/String9", u"/String"};
    for (const char16_t* suffix : Suffixes) {
        const std::size_t at = name.find(suffix);
        if (at != vosk::WideString::npos) name.erase(at, std::char_traits<char16_t>::length(suffix));
    }
    const std::size_t slash = name.find(u'/');
    if (slash == vosk::WideString::npos) return {name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

} // namespace

TEST(LanguageTable, EveryFieldOfTheFixturesTextReportsHasItsLabel) {
    orbicle::Global_Config::Instance().Reset_To_Defaults(false);
    vosk::WideStringMap english;
    orbicle::Load_Language_English(english);

    std::set<std::string> missing;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TRELVOX_FIXTURES)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
        ++files;
        orbicle::Orbicle_Internal analysis;
        vosk::WideString name;
        name.Decode_Local_Name(entry.path().string());
        analysis.Open_File(name);
        for (const StreamKind kind : {StreamKind::General, StreamKind::Video, StreamKind::Audio, StreamKind::Text,
                                      StreamKind::Other, StreamKind::Image, StreamKind::Menu}) {
            const std::uint64_t defined = orbicle::Field_Rows::Of(kind).Size();
            for (std::uint64_t position = 0; position < analysis.Get_Stream_Count(kind); ++position) {
                const std::uint64_t count = analysis.Get_Stream_Count(kind, position);
                for (std::uint64_t index = 0; index < count; ++index) {
                    const vosk::WideString flags =
                        analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Flags);
                    if (flags.empty() || flags[0] != u'Y') continue; // not shown in text
                    if (analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Value).empty()) continue;
                    const vosk::WideString field = analysis.Get_Field_By_Index(kind, position, index, InfoColumn::Name);
                    // Extra fields are named by what the file holds (tags) as often as by the library.
                    if (index >= defined) continue;
                    for (const vosk::WideString& term : Label_Terms(field))
                        if (english.find(term) == english.end())
                            missing.insert(term.Encode_Utf8() + " (" + entry.path().filename().string() + ")");
                }
            }
        }
    }
    EXPECT_GT(files, 50u);
    std::string list;
    for (const std::string& term : missing)
        list += term + "\n";
    EXPECT_TRUE(missing.empty()) << list;
}

} // namespace language_table_test
