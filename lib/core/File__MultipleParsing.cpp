#include "core/File__MultipleParsing.h"

namespace orbicle {

File__MultipleParsing::File__MultipleParsing() = default;
File__MultipleParsing::File__MultipleParsing(std::vector<std::unique_ptr<File__Analyze>> candidates)
    : Candidates(std::move(candidates)) {}
File__MultipleParsing::~File__MultipleParsing() = default;

std::unique_ptr<File__Analyze> File__MultipleParsing::Take_Chosen_Parser() {
    return nullptr;
}
void File__MultipleParsing::Start_Input(std::uint64_t) {}
void File__MultipleParsing::Handle_Discontinuity() {}
void File__MultipleParsing::Parse_Whole_Buffer() {}
void File__MultipleParsing::Conclude_Streams() {}

} // namespace orbicle
