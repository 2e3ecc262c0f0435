// The parser object and its parse state: accept, fill, update, finish, reject, and the end of input.
#include "framework/File__Analyze.h"

#include "config/Analysis_Config.h"
#include "config/Event_Records.h"
#include "config/Global_Config.h"

#include <cstring>

namespace orbicle {

File__Analyze::File__Analyze() {
    Global_Config& global = Global_Config::Instance();
    Trace_Level = global.Get_Trace_Level();
    Trace_Layer_Mask = global.Get_Trace_Modificators();
    Trace_Format = global.Get_Trace_Format();
    Demux_Option = global.Get_Demux();
    Line_Separator = global.Get_LineSeparator();
    Trace_Active = Trace_Level != 0 && (Trace_Layer_Bits & Trace_Layer_Mask) != 0;

    const std::int64_t maximum_offset = global.Get_FormatDetection_MaximumOffset();
    if (maximum_offset != 0) {
        Detection_Limit = static_cast<std::uint64_t>(maximum_offset);
        Detection_Limit_Full = Detection_Limit > No_Value - 0x4000000 ? No_Value : Detection_Limit + 0x4000000;
    } else {
        Detection_Limit = 0x1000000;
        Detection_Limit_Full = 0x5000000;
    }

    Element_Stack.resize(Element_Stack_Size);
    Element_Stack[0].End_Offset = Source_Size;
}

File__Analyze::~File__Analyze() = default;

} // namespace orbicle
