#include "core/readers/Url_Parts.h"

namespace orbicle {

void Url_Parts::Parse(const std::string&) {}

std::string Url_Parts::Build() const {
    return std::string();
}

int Classify_Url_Component(const std::string&, bool) {
    return Url_Component_Plain;
}

std::string Percent_Encode(const std::string& text) {
    return text;
}

std::string Percent_Decode(const std::string& text) {
    return text;
}

} // namespace orbicle
