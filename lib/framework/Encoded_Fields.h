// Encoded_Fields: the text operations that turn the free texts naming the writing application, the encoding library
// and the recording device (General stream) into company, name, version and model fields, and the built-in word
// lists and model tables they use. File__Analyze::Complete_Encoded_Application (Encoded_Fields.cpp) runs them.
//
// Every comparison with a word list or a table upper-cases the field's text with the ASCII mapping only (the lists
// are ASCII), so the process locale never changes a result: with a Turkish mapping "i" would not become "I".
#pragma once

#include "framework/File__Analyze.h"

#include "WideString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orbicle {

// One maker's table of model codes: lines KEY ";" NAME, each ended by a line feed (ASCII).
struct Maker_Model_Row {
    const char* Maker;
    std::string_view Models;
    const char* Name_Prefix; // nullptr: none
};

inline constexpr std::size_t Camera_Model_Row_Count = 2;
inline constexpr std::size_t Phone_Model_Row_Count = 4;
extern const Maker_Model_Row Camera_Model_Names[Camera_Model_Row_Count];
extern const Maker_Model_Row Phone_Model_Names[Phone_Model_Row_Count];

// Word lists, in the order they are tried (Encoded_Fields_Lists.cpp).
extern const std::string_view Maker_Suffix_Words[51];
extern const std::string_view Known_Maker_Words[77];
extern const std::string_view Version_Words[6];
// Lines KEY ";" VALUE: upper-case maker texts and the maker's usual name (empty: no maker).
extern const std::string_view Maker_Alias_Map;

// The value of KEY in a text of KEY ";" VALUE lines (the first line holding it), or false. With upper_keys the
// table's keys are compared upper-cased. A key holding ";" or a line feed finds nothing.
bool Find_Key_Value(std::string_view table, std::string_view key, bool upper_keys, std::string_view& value);

class Encoded_Fields {
public:
    // Works on the General stream at position of parser; fields are General definition rows.
    Encoded_Fields(File__Analyze& parser, std::uint64_t position) : Parser(parser), Position(position) {}

    void Clean_Text(std::uint64_t field);
    void Normalize_Maker(std::uint64_t field);
    // name_field No_Value: the name goes back to text_field.
    void Split_Name_Version(std::uint64_t text_field, std::uint64_t version_field, std::uint64_t name_field);
    void Split_Maker_Prefix(std::uint64_t name_field, std::uint64_t company_field);
    void Case_Known_Maker(std::uint64_t company_field);

    void Lookup_Camera_Model(std::uint64_t company_field, std::uint64_t model_field);
    void Lookup_Phone_Model(std::uint64_t company_field, std::uint64_t model_field, std::uint64_t name_field);
    void Derive_Samsung_Model(std::uint64_t company_field, std::uint64_t application_field, std::uint64_t model_field);

    enum class Group : std::uint8_t { Application, Library, Hardware };
    void Split_Known_Company(std::uint64_t company_field, Group group, bool whole);
    void Copy_Company_If_Same_Name(std::uint64_t source_company, std::uint64_t target_company,
                                   std::uint64_t source_name, std::uint64_t target_name);
    void Build_Display_Text(Group group, bool with_model);
    void Move_Model_To_Name();
    void Split_Nokia_Name();

    // The text of a field (empty when missing), and the three ways of writing one.
    vosk::WideString Get(std::uint64_t field) const;
    void Replace(std::uint64_t field, const vosk::WideString& text);
    void Add(std::uint64_t field, const vosk::WideString& text);
    void Clear(std::uint64_t field);

private:
    File__Analyze& Parser;
    std::uint64_t Position;
};

} // namespace orbicle
