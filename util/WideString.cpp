#include "WideString.h"

namespace vosk {

std::u16string WideString::Copy_As_Std() const {
    return std::u16string(c_str());
}
WideString& WideString::Assign_Wide_Chars(const char16_t*) {
    return *this;
}
WideString& WideString::Assign_Wide_Chars_Range(const char16_t*, size_t, size_t) {
    return *this;
}
WideString& WideString::Append_Char(char16_t unit) {
    push_back(unit);
    return *this;
}
WideString& WideString::Decode_Utf8(const char*) {
    return *this;
}
WideString& WideString::Decode_Utf8_Range(const char*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Utf16_Range(const uint8_t*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Utf16BE(const char16_t*) {
    return *this;
}
WideString& WideString::Decode_Utf16BE_Range(const uint8_t*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Utf16LE_Range(const uint8_t*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Latin1(const char*) {
    return *this;
}
WideString& WideString::Decode_Latin1_Range(const char*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Latin2_Range(const char*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Local(const char*) {
    return *this;
}
WideString& WideString::Decode_Local_Range(const char*, size_t, size_t) {
    return *this;
}
WideString& WideString::Decode_Local_String(const std::string&) {
    return *this;
}
std::string WideString::Encode_Utf8() const {
    return {};
}
std::string WideString::Encode_Local() const {
    return {};
}
bool WideString::Is_All_Digits() const {
    return false;
}
WideString& WideString::Convert_To_Lower() {
    return *this;
}
WideString& WideString::Convert_To_Upper() {
    return *this;
}
WideString& WideString::Trim_Char(char16_t) {
    return *this;
}
WideString& WideString::Trim_Char_Left(char16_t) {
    return *this;
}
WideString& WideString::Trim_Char_Right(char16_t) {
    return *this;
}
size_t WideString::Find_Any_Of(const char16_t*, size_t) const {
    return npos;
}
WideString WideString::Extract_Between(const WideString&, const WideString&, size_t, uint8_t) const {
    return {};
}
size_t WideString::Replace_Text(const WideString&, const WideString&, size_t, uint8_t) {
    return 0;
}
bool WideString::Compare_By_Operator(const WideString&, const WideString&, uint8_t) const {
    return false;
}
WideString& WideString::Format_Int8s(int8_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int8u(uint8_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int16s(int16_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int16u(uint16_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int32s(int32_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int32u(uint32_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int64s(int64_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Int64u(uint64_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Float32(float, uint8_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Float64(double, uint8_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Float80(double, uint8_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Hex2(uint8_t) {
    return *this;
}
WideString& WideString::Format_Hex4(uint16_t) {
    return *this;
}
WideString& WideString::Format_Code3(uint32_t) {
    return *this;
}
WideString& WideString::Format_Code4(uint32_t) {
    return *this;
}
uint8_t WideString::Parse_Int8u(uint8_t, uint8_t) const {
    return 0;
}
uint16_t WideString::Parse_Int16u(uint8_t, uint8_t) const {
    return 0;
}
int32_t WideString::Parse_Int32s(uint8_t, uint8_t) const {
    return 0;
}
uint32_t WideString::Parse_Int32u(uint8_t, uint8_t) const {
    return 0;
}
int64_t WideString::Parse_Int64s(uint8_t, uint8_t) const {
    return 0;
}
uint64_t WideString::Parse_Int64u(uint8_t, uint8_t) const {
    return 0;
}
float WideString::Parse_Float32() const {
    return 0;
}
double WideString::Parse_Float64() const {
    return 0;
}
double WideString::Parse_Float80() const {
    return 0;
}
WideString& WideString::Format_Date_Seconds1970(int64_t) {
    return *this;
}
WideString& WideString::Format_Date_Seconds1970_Int32u(uint32_t) {
    return *this;
}
WideString& WideString::Format_Date_Seconds1904(uint32_t) {
    return *this;
}
WideString& WideString::Format_Date_Seconds1904_Int64(int64_t) {
    return *this;
}
WideString& WideString::Format_Date_Seconds1601(uint64_t) {
    return *this;
}
WideString& WideString::Format_Date_Milliseconds1601(uint64_t) {
    return *this;
}
WideString& WideString::Format_Date_From_Fields(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {
    return *this;
}
WideString& WideString::Format_Date_From_Text(const char*, size_t) {
    return *this;
}
WideString& WideString::Format_Duration_Int64s(int64_t) {
    return *this;
}
WideString& WideString::Format_Duration_Int64u(uint64_t) {
    return *this;
}

WideString Make_WideString_From_Local(const char*) {
    return {};
}
std::string Make_Local_String(const WideString&) {
    return {};
}
WideString Make_WideString_Int8u(uint8_t, uint8_t) {
    return {};
}
WideString Make_WideString_Int32s(int32_t, uint8_t) {
    return {};
}
WideString Make_WideString_Int64u(uint64_t, uint8_t) {
    return {};
}
WideString Make_WideString_Float32(float, uint8_t) {
    return {};
}
std::string Encode_Percent_Escapes(const std::string&) {
    return {};
}
WideString Decode_Percent_Escapes(const WideString&) {
    return {};
}
WideString Get_Path_Extension(const WideString&) {
    return {};
}
WideString Get_Path_Base_Name(const WideString&) {
    return {};
}
WideString Get_Path_Directory(const WideString&) {
    return {};
}
void Set_Path_Extension(WideString&, const WideString&) {}

} // namespace vosk
