// Fields taken over, by name, from another file analysed to its end (a referenced file, a companion file): the
// analysis's values replace this parser's, without the reconciliation of Import_Stream.
#include "framework/File__Analyze.h"
#include "framework/Nested_Analysis.h"

#include <array>
#include <string_view>

namespace orbicle {

namespace {

// Bookkeeping rows ("Count" to "FirstPacketOrder") that stream creation keeps.
constexpr std::uint64_t Bookkeeping_Rows = 9;

// General fields that describe this parser's own file: its name, format, size and dates.
constexpr std::array<std::u16string_view, 22> Own_File_Fields = {u"CompleteName",       u"FolderName",
                                                                 u"FileName",           u"FileExtension",
                                                                 u"CompleteName_Last",  u"Format",
                                                                 u"Format/String",      u"Format/Info",
                                                                 u"Format/Extensions",  u"Codec",
                                                                 u"Codec/String",       u"Codec/Extensions",
                                                                 u"FileSize",           u"FileSize/String",
                                                                 u"FileSize/String1",   u"FileSize/String2",
                                                                 u"FileSize/String3",   u"FileSize/String4",
                                                                 u"File_Created_Date",  u"File_Created_Date_Local",
                                                                 u"File_Modified_Date", u"File_Modified_Date_Local"};

bool Is_Own_File_Field(const vosk::WideString& name) {
    for (const std::u16string_view own : Own_File_Fields)
        if (std::u16string_view(name) == own) return true;
    return false;
}

} // namespace

std::uint64_t File__Analyze::Import_Streams_From_Analysis(Nested_Analysis& analysis) {
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < StreamKind_Count; ++k) {
        const auto kind = static_cast<StreamKind>(k);
        const std::uint64_t streams = analysis.Get_Stream_Count(kind);
        total += streams;
        for (std::uint64_t j = 0; j < streams; ++j) {
            // Streams are matched by position.
            while (Count_Streams(kind) <= j)
                Create_Stream(kind);
            const std::uint64_t fields = analysis.Get_Stream_Count(kind, j);
            for (std::uint64_t index = 0; index < fields; ++index) {
                const vosk::WideString name = analysis.Get_Field_By_Index(kind, j, index, InfoColumn::Name);
                if (name.empty() || (kind == StreamKind::General && Is_Own_File_Field(name))) continue;
                // An empty value is copied too: the field is emptied here.
                const vosk::WideString value = analysis.Get_Field_By_Index(kind, j, index, InfoColumn::Value);
                Fill_Field_By_Name(kind, j, name.Encode_Utf8().c_str(), value, true);
            }
        }
    }
    return total;
}

bool File__Analyze::Import_Stream_Fields_From_Analysis(Nested_Analysis& analysis, StreamKind kind,
                                                       std::uint64_t source_position, std::uint64_t target_position) {
    const std::uint64_t fields = analysis.Get_Stream_Count(kind, source_position);
    for (std::uint64_t index = Bookkeeping_Rows; index < fields; ++index) {
        const vosk::WideString value = analysis.Get_Field_By_Index(kind, source_position, index, InfoColumn::Value);
        if (value.empty()) continue;
        const vosk::WideString name = analysis.Get_Field_By_Index(kind, source_position, index, InfoColumn::Name);
        if (name.empty()) continue;
        Fill_Field_By_Name(kind, target_position, name.Encode_Utf8().c_str(), value, true);
    }
    return true;
}

} // namespace orbicle
