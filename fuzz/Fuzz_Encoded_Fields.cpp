// Fuzz target of the writing application, library and device names: the input, cut at its zero bytes, fills the
// General fields that the normalisation reads (as UTF-8, so invalid sequences and control characters reach it as
// the decoder leaves them), the pass runs twice as the completion may, and every field is read back.
#include "Fuzz_Support.h"

#include "config/Analysis_Config.h"
#include "framework/File__Analyze.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* Filled_Fields[] = {
    "Encoded_Application",
    "Encoded_Application_CompanyName",
    "Encoded_Application_Name",
    "Encoded_Application_Version",
    "Encoded_Application/String",
    "Encoded_Library",
    "Encoded_Library_CompanyName",
    "Encoded_Library_Name",
    "Encoded_Library_Version",
    "Encoded_Hardware_CompanyName",
    "Encoded_Hardware_Name",
    "Encoded_Hardware_Model",
    "Encoded_Hardware_Version",
    "Copyright",
    "Comment",
    "Description",
    "LensMake",
};

class Names_Parser : public orbicle::File__Analyze {};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    trelvox_fuzz::Prepare_Process();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orbicle::Analysis_Config config;
    Names_Parser parser;
    parser.Attach_Analysis(&config, nullptr);
    parser.Create_Stream(orbicle::StreamKind::General);

    const char* text = reinterpret_cast<const char*>(data);
    std::size_t start = 0;
    for (const char* name : Filled_Fields) {
        if (start > size) break;
        const void* zero = std::memchr(text + start, 0, size - start);
        const std::size_t end = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - text) : size;
        vosk::WideString value;
        value.Decode_Utf8_Range(text, start, end - start);
        parser.Fill_Field_By_Name(orbicle::StreamKind::General, 0, name, value);
        start = end + 1;
    }

    parser.Complete_Encoded_Application(0);
    parser.Complete_Encoded_Application(0);
    trelvox_fuzz::Read_All_Fields(parser);
    return 0;
}
