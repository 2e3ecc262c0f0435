// Placeholder bodies: until the date and location forms are recognised here, every value is stored as it came.
#include "framework/Fill_Normalisers.h"

namespace orbicle {

bool Normalize_Date_Text(std::string&) {
    return false;
}

bool Normalize_Iso6709_Location(std::string&) {
    return false;
}

bool Is_Same_Location(const std::string&, const std::string&, bool&) {
    return false;
}

} // namespace orbicle
