// An analysis whose streams and fields a test fills directly, for report shapes no fixture has; and the output
// options put back to their defaults around each test.
#pragma once

#include "config/Global_Config.h"
#include "core/Orbicle_Internal.h"
#include "core/Report_Composition.h"
#include "output/Output_Writers.h"

#include "WideStringTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace report_test {

using orbicle::Global_Config;
using orbicle::InfoColumn;
using orbicle::StreamKind;
using vosk::WideString;

inline std::string U8(const WideString& text) {
    return text.Encode_Utf8();
}

class Report_Double : public ::testing::Test {
protected:
    void SetUp() override { Analysis = std::make_unique<orbicle::Orbicle_Internal>(); }
    void TearDown() override {
        Global_Config& config = Global_Config::Instance();
        for (const char16_t* option : {u"Inform", u"Complete", u"SkipBinaryData", u"Cover_Data", u"Language",
                                       u"Inform_Version", u"Inform_Timestamp"})
            config.Set_Option(option, u"");
        config.Set_Option(u"https", u"1");
        config.Set_Trace_Level(0.0F);
        orbicle::Set_Report_Clock(nullptr);
    }
    static void Inform(const WideString& form) { Global_Config::Instance().Set_Option(u"Inform", form); }

    // A new stream of the kind, with its kind fields; the kind's other streams get their positions.
    std::uint64_t Add_Stream(StreamKind kind) {
        const std::size_t k = orbicle::Index_Of(kind);
        auto& streams = Analysis->Streams[k];
        streams.emplace_back(Global_Config::Instance().Get_Field_Definitions(kind)->size());
        Analysis->Stream_Extras[k].resize(streams.size());
        const std::uint64_t position = streams.size() - 1;
        static const char16_t* Names[] = {u"General", u"Video", u"Audio", u"Text", u"Other", u"Image", u"Menu"};
        Set(kind, position, u"StreamKind", Names[k]);
        Set(kind, position, u"StreamKind/String", Names[k]);
        if (streams.size() > 1)
            for (std::uint64_t stream = 0; stream < streams.size(); ++stream)
                Set(kind, stream, u"StreamKindPos", vosk::Make_WideString_Int64u(stream + 1));
        return position;
    }
    // A defined field, or an extra one (with these options) when the kind has no row of that name.
    void Set(StreamKind kind, std::uint64_t position, const WideString& name, const WideString& value,
             const WideString& options = u"Y YTY") {
        const std::size_t k = orbicle::Index_Of(kind);
        const std::uint64_t row = Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(name, 0);
        if (row != ~std::uint64_t(0)) {
            Analysis->Streams[k][position].Get_Item_Growing(row) = value;
            return;
        }
        vosk::WideStringTable& extras = Analysis->Stream_Extras[k][position];
        vosk::WideStringList& field = extras.Get_Row_Growing(extras.size());
        field.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Name)) = name;
        field.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Value)) = value;
        field.Get_Item_Growing(orbicle::Index_Of(InfoColumn::Flags)) = options;
    }
    std::string Stream(StreamKind kind, std::uint64_t position = 0) {
        return U8(orbicle::Compose_Stream_Report(*Analysis, kind, position, false));
    }
    std::string Report() { return U8(orbicle::Get_Report_Text({Analysis.get()})); }

    std::unique_ptr<orbicle::Orbicle_Internal> Analysis;
};

} // namespace report_test
