// Numbers written in ADM documents, read with the grammar of the C library's conversions in the "C" locale
// whatever the process locale is: leading white space and a sign accepted, "inf" and "nan" accepted, and the
// whole text consumed (the empty text reads as 0).
#pragma once

#include <cstdint>
#include <string>

namespace orbicle {

// true when the text is well-formed; value is then its value.
bool Adm_Read_Float(const std::string& text, float& value);
bool Adm_Read_Double(const std::string& text, double& value);
// An unsigned decimal integer written exactly as its decimal form ("01", "+1", " 1" and "" are not).
bool Adm_Read_Decimal(const std::string& text, std::uint32_t& value);

} // namespace orbicle
