// Per-field completion: the readable companions of measured and enumerated fields.
#include "framework/Completion_Display.h"

namespace orbicle {

vosk::WideString Compose_Encoded_Library_String(const vosk::WideString& company_name, const vosk::WideString& name,
                                                const vosk::WideString& version, const vosk::WideString& date,
                                                const vosk::WideString& library) {
    if (name.empty()) return library;
    vosk::WideString text;
    if (!company_name.empty()) text += company_name + u" ";
    text += name;
    if (!version.empty()) text += u" " + version;
    if (!date.empty()) text += u" (" + date + u")";
    return text;
}

void File__Analyze::Complete_Field(StreamKind, std::uint64_t, std::uint64_t) {}
void File__Analyze::Complete_YesNo_Field(StreamKind, std::uint64_t, std::uint64_t) {}
void File__Analyze::Complete_Duration_Field(StreamKind, std::uint64_t, std::uint64_t) {}
void File__Analyze::Complete_Size_Field(StreamKind, std::uint64_t, std::uint64_t) {}
void File__Analyze::Complete_Rate_Field(StreamKind, std::uint64_t, std::uint64_t) {}
void File__Analyze::Complete_Measured_Field(StreamKind, std::uint64_t, std::uint64_t) {}

} // namespace orbicle
