// The common head of the event records that parsers send.
#include "config/Event_Records.h"
#include "framework/File__Analyze.h"

#include <cstring>

namespace orbicle {

static_assert(File__Analyze::Stream_Id_Capacity == Event_Stream_Id_Levels);

void File__Analyze::Init_Event_Record(void* record, std::uint32_t code, std::uint64_t size) const {
    std::memset(record, 0, size);
    if (size < sizeof(Event_Record_Header)) {
        if (size >= sizeof code) std::memcpy(record, &code, sizeof code);
        return;
    }
    auto* head = static_cast<Event_Record_Header*>(record);
    head->Code = code;
    head->Record_Size = size;
    head->Stream_Id_Depth = Stream_Id_Count;
    std::memcpy(head->Stream_Ids, Stream_Ids, sizeof Stream_Ids);
    std::memcpy(head->Stream_Id_Widths, Stream_Id_Widths, sizeof Stream_Id_Widths);
    std::memcpy(head->Stream_Id_Formats, Stream_Id_Formats, sizeof Stream_Id_Formats);
    head->Stream_Offset = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    head->Frame_Number = Frame_Number;
    head->PCR = Timing_Current.PCR;
    head->PTS = Timing_Current.PTS;
    head->DTS = Timing_Current.DTS != No_Value ? Timing_Current.DTS : Timing_Current.PTS;
    head->Duration = Timing_Current.Duration;
}

} // namespace orbicle
