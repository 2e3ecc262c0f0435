// JIS X 0208 characters of ARIB captions as UTF-16: Arib_Jis_Table[row - 0x21][cell - 0x21], 0 for a code that
// Windows code page 932 does not map to one unit. The table is generated (make_arib_jis_table.py), so the result
// depends on no locale and no converter of the system.
#pragma once

namespace orbicle {

extern const char16_t Arib_Jis_Table[94][94];

} // namespace orbicle
