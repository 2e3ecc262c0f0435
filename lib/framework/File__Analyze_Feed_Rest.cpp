// The hand-over of the unread rest of the current element to a sub-parser.
#include "framework/File__Analyze.h"

namespace orbicle {

void File__Analyze::Feed_Element_Rest_To_Sub_Parser(File__Analyze* sub) {
    if (Element_Read_Offset > Element_Data_Size) {
        Element_Read_Offset = Element_Data_Size;
        return;
    }
    // Only held bytes are handed over, whatever the element claims.
    const std::uint64_t count = Getter_Bytes_Left();
    Feed_Sub_Parser(sub, count != 0 ? Getter_Position() : nullptr, count, true, 1.0);
    Element_Read_Offset = Element_Data_Size;
}

} // namespace orbicle
