// Runs a test body under a process locale whose numbers read "1.234,5": a German or French C locale when one is
// installed, and in any case a global C++ locale with those separators. Both are put back afterwards.
#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace locale_test {

class Comma_Decimal_Point : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

class Foreign_Locale_Scope {
public:
    Foreign_Locale_Scope() : Previous_C(std::setlocale(LC_ALL, nullptr)), Previous_Cpp(std::locale()) {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
            if (std::setlocale(LC_ALL, name)) {
                C_Locale_Active = true;
                break;
            }
        std::locale::global(std::locale(std::locale::classic(), new Comma_Decimal_Point));
    }
    ~Foreign_Locale_Scope() {
        std::locale::global(Previous_Cpp);
        std::setlocale(LC_ALL, Previous_C.c_str());
    }
    Foreign_Locale_Scope(const Foreign_Locale_Scope&) = delete;
    Foreign_Locale_Scope& operator=(const Foreign_Locale_Scope&) = delete;

    // Whether the C library's locale changed too (no German or French locale may be installed).
    bool C_Locale_Active = false;

private:
    std::string Previous_C;
    std::locale Previous_Cpp;
};

} // namespace locale_test
