// A parser attached to an analysis of its own, and the global settings that the fill tests change.
#pragma once

#include "config/Analysis_Config.h"
#include "config/Global_Config.h"
#include "framework/File__Analyze.h"

#include <gtest/gtest.h>

#include <string>

namespace fill_test {

using orbicle::InfoColumn;
using orbicle::No_Value;
using orbicle::StreamKind;

// Plain parser: the fill and stream operations need nothing of a format.
class Test_Parser : public orbicle::File__Analyze {};

// Keeps the global settings that a test changes and puts them back afterwards.
class Fill_Test : public ::testing::Test {
protected:
    Fill_Test() {
        orbicle::Global_Config& config = orbicle::Global_Config::Instance();
        config.Reset_To_Defaults(false);
        Saved_Legacy = config.Get_Legacy();
        Saved_Split = config.Get_Format_Profile_Split();
        Saved_ReadByHuman = config.Get_ReadByHuman();
        Saved_TagSeparator = config.Get_TagSeparator();
        Parser.Attach_Analysis(&Config, nullptr);
    }
    ~Fill_Test() override {
        orbicle::Global_Config& config = orbicle::Global_Config::Instance();
        config.Set_Legacy(Saved_Legacy);
        config.Set_Format_Profile_Split(Saved_Split);
        config.Set_ReadByHuman(Saved_ReadByHuman);
        config.Set_TagSeparator(Saved_TagSeparator);
    }

    vosk::WideString Get(StreamKind kind, std::uint64_t position, const char* name) {
        return Parser.Query_Field_By_Name(kind, position, name);
    }
    void Set(StreamKind kind, std::uint64_t position, const char* name, const char16_t* value, bool replace = false) {
        Parser.Fill_Field_By_Name(kind, position, name, value, replace);
    }
    // The row of a defined field.
    static std::uint64_t Row(StreamKind kind, const char* name) {
        vosk::WideString wide;
        wide.Decode_Utf8(name);
        return orbicle::Global_Config::Instance().Get_Field_Definitions(kind)->Find_Row(wide);
    }
    static std::uint64_t Rows(StreamKind kind) {
        return orbicle::Global_Config::Instance().Get_Field_Definitions(kind)->size();
    }

    orbicle::Analysis_Config Config;
    Test_Parser Parser;

private:
    bool Saved_Legacy = false;
    bool Saved_Split = false;
    bool Saved_ReadByHuman = true;
    vosk::WideString Saved_TagSeparator;
};

} // namespace fill_test
