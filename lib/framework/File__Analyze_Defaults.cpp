// Default bodies of the virtual operations: with these alone a parser is synchronised at once, answers true to
// every header test, takes the rest of each buffer as one element whose content it skips, and has no second pass.
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Declare_Streams() {}
void File__Analyze::Populate_Streams() {}
void File__Analyze::Refresh_Streams() {}
void File__Analyze::Conclude_Streams() {}

bool File__Analyze::Find_Sync() {
    In_Sync = true;
    return true;
}

bool File__Analyze::Check_Sync() {
    return true;
}

void File__Analyze::Begin_Synced_Parsing() {}

// A configuration record handed by a container is parsed as if it were the first bytes of the stream.
void File__Analyze::Parse_Config_Record() {
    const std::uint8_t* record = Buffer_Data;
    const std::uint64_t size = Buffer_Length;
    Buffer_Length = 0; // the record arrives as new bytes, not as bytes already held
    Feed_Buffer(record, size);
}

void File__Analyze::Load_Parse_Options() {}
void File__Analyze::Finish_Buffer() {}

bool File__Analyze::Test_File_Header() {
    return true;
}

// The "File Header" level opened around this call stays out of the trace.
void File__Analyze::Read_File_Header() {
    Suppress_Element();
}

bool File__Analyze::Test_Element_Header() {
    return true;
}

void File__Analyze::Read_Element_Header() {
    Set_Header_Code(0);
    Set_Header_Size(Element_Data_Size);
}

void File__Analyze::Read_Element_Payload() {}
void File__Analyze::Check_Quick_Parse_Progress() {}

bool File__Analyze::Needs_Second_Pass() {
    return false;
}

bool File__Analyze::Is_Frame_Complete() {
    return true;
}

} // namespace orbicle
