// Brinemold reversibility data: the bytes a Brinemold encoding keeps beside the Matroska streams to rebuild its
// source files exactly (file headers and trailers, names, hashes, and masks that make consecutive headers cheap to
// store). It is decoded for the element trace only: without tracing every payload is skipped unread, and no stream
// field is filled from it. A file header is shown as analysed by the parser of its own format.
#include "parsers/container/matroska/File_Mk.h"

#include "framework/Nested_Analysis.h"
#include "framework/Trace_Node.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace orbicle {

namespace {

// zlib cannot expand data by more than about 1032 to 1; a larger "Size" is not believed, and no payload is
// decompressed into more than 64 MiB.
constexpr std::uint64_t Inflate_Ratio_Max = 1032;
constexpr std::uint64_t Decompressed_Size_Max = 0x4000000;
// BrinemoldBlock elements of a BrinemoldTrack decoded into the trace; the rest are counted.
constexpr std::uint64_t Traced_Block_Max = 10;
// Bytes of an MD5 hash.
constexpr std::uint64_t Md5_Size = 16;

} // namespace

bool File_Mk::Brinemold_Payload_Held() {
    if (!Trace_Active) {
        Skip_Bytes(Payload_Size(), "Data");
        return false;
    }
    if (Payload_Size() <= Element_Data_Size) return true;
    if (Payload_Size() > Maximum_Element_Size) {
        Trace_ElementInfo_Add_Text("Block is too big");
        Skip_Bytes(Payload_Size(), "Data");
    } else {
        Mark_Element_Waiting();
    }
    return false;
}

bool File_Mk::Decompress_Brinemold_Payload(Brinemold_Bytes* base, bool addition) {
    std::uint64_t size = 0;
    Read_EbmlInteger_UInt64(size, "Size");
    if (!Is_Element_Usable()) return false;
    const std::uint64_t rest = Element_Data_Size - Element_Read_Offset;
    if (!Trace_Active) {
        Skip_Bytes(rest, "Data");
        return false;
    }
    if (rest == 0) return true;

    const std::uint8_t* const stored = Buffer_Data + Buffer_Cursor + Element_Read_Offset;
    const std::uint64_t stored_position = Source_Offset + Buffer_Cursor + Element_Read_Offset;
    Brinemold_Bytes decompressed;
    if (size == 0) {
        // Stored as it is; a copy, so that the masks below apply to it as to decompressed bytes.
        decompressed.Size = rest;
    } else {
        Skip_Bytes(rest, "Compressed data");
        if (size > Decompressed_Size_Max || size / Inflate_Ratio_Max > rest || rest > 0xFFFFFFFF) {
            Trace_ElementInfo_Add_Text("Problem during the decompression");
            return false;
        }
        decompressed.Size = size;
    }
    const bool adds = base && addition && base->Bytes;
    const std::uint64_t allocated = adds ? std::max(decompressed.Size, base->Size) : decompressed.Size;
    decompressed.Bytes = std::make_unique<std::uint8_t[]>(allocated);
    if (size == 0) {
        std::memcpy(decompressed.Bytes.get(), stored, rest);
    } else {
        uLongf length = static_cast<uLongf>(size);
        if (uncompress(decompressed.Bytes.get(), &length, stored, static_cast<uLong>(rest)) != Z_OK) {
            Trace_ElementInfo_Add_Text("Problem during the decompression");
            return false;
        }
        decompressed.Size = length;
    }

    if (adds) {
        const std::uint64_t common = std::min(decompressed.Size, base->Size);
        for (std::uint64_t i = 0; i < common; ++i)
            decompressed.Bytes[i] = static_cast<std::uint8_t>(decompressed.Bytes[i] + base->Bytes[i]);
        // A shorter addition leaves the rest of the base as it is: the bytes are as long as the base.
        if (base->Size > decompressed.Size) {
            std::memcpy(decompressed.Bytes.get() + decompressed.Size, base->Bytes.get() + decompressed.Size,
                        base->Size - decompressed.Size);
            decompressed.Size = base->Size;
        }
    }

    // The bytes take the place of the element's; trace positions keep pointing at the stored payload.
    Brinemold_Saved = {Buffer_Data,
                       Buffer_Length,
                       Buffer_Cursor,
                       Source_Offset,
                       Element_Data_Size, // read to its end once the caller is done
                       Element_Data_Size,
                       Element_Stack[Element_Depth].End_Offset,
                       true};
    Buffer_Data = decompressed.Bytes.get();
    Buffer_Length = decompressed.Size;
    Buffer_Cursor = 0;
    Source_Offset = stored_position;
    Element_Read_Offset = 0;
    Element_Data_Size = decompressed.Size;
    Element_Stack[Element_Depth].End_Offset = stored_position + decompressed.Size;

    if (base && !addition) {
        // The new base of the masks; it stays valid while it stands in the element's place.
        base->Size = decompressed.Size;
        base->Bytes = std::move(decompressed.Bytes);
        Brinemold_Payload = {};
    } else {
        Brinemold_Payload = std::move(decompressed);
    }
    return true;
}

void File_Mk::End_Brinemold_Payload() {
    if (Brinemold_Saved.Swapped) {
        Buffer_Data = Brinemold_Saved.Buffer_Data;
        Buffer_Length = Brinemold_Saved.Buffer_Length;
        Buffer_Cursor = Brinemold_Saved.Buffer_Cursor;
        Source_Offset = Brinemold_Saved.Source_Offset;
        Element_Data_Size = Brinemold_Saved.Element_Data_Size;
        Element_Stack[Element_Depth].End_Offset = Brinemold_Saved.End_Offset;
        Brinemold_Saved.Swapped = false;
    }
    // Whatever the trace did not read of the payload is passed over.
    Element_Read_Offset = Element_Data_Size;
    Brinemold_Payload = {};
}

void File_Mk::Begin_Brinemold_Block() {
    if (!Trace_Active) return;
    Trace_ElementInfo_Add_UInt64(Brinemold_Block_Count);
    ++Brinemold_Block_Count;
    if (Brinemold_Block_Count > Traced_Block_Max) {
        // Tracing comes back at the next top-level element.
        Skip_Bytes(Payload_Size(), "Data");
        Trace_Active = false;
        Trace_Resume_Pending = true;
    }
}

void File_Mk::Read_Brinemold_BeforeData() {
    Read_Brinemold_Masked_BeforeData(nullptr, false);
}

void File_Mk::Read_Brinemold_Masked_BeforeData(Brinemold_Bytes* base, bool addition) {
    if (!Brinemold_Payload_Held()) return;
    if (Decompress_Brinemold_Payload(base, addition)) Trace_Brinemold_Embedded_File();
    End_Brinemold_Payload();
}

void File_Mk::Read_Brinemold_Data() {
    if (!Brinemold_Payload_Held()) return;
    if (Decompress_Brinemold_Payload(nullptr, false)) Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
    End_Brinemold_Payload();
}

void File_Mk::Read_Brinemold_FileName() {
    Read_Brinemold_Masked_FileName(nullptr, false);
}

void File_Mk::Read_Brinemold_Masked_FileName(Brinemold_Bytes* base, bool addition) {
    if (!Brinemold_Payload_Held()) return;
    if (Decompress_Brinemold_Payload(base, addition)) {
        vosk::WideString name;
        Read_Text_ISO_8859_1(Element_Data_Size - Element_Read_Offset, name, "Data");
    }
    End_Brinemold_Payload();
}

void File_Mk::Read_Brinemold_FileHash() {
    if (!Brinemold_Payload_Held()) return;
    std::uint64_t type = 0;
    Read_EbmlInteger_UInt64(type, "Type");
    if (!Is_Element_Usable()) return;
    const std::uint64_t rest = Element_Data_Size - Element_Read_Offset;
    if (type == 0 && rest >= Md5_Size) {
        Trace_ElementInfo_Add_Text("MD5");
        Skip_Bytes_AsHex(static_cast<std::uint8_t>(Md5_Size), "Data");
    }
    Skip_Bytes(Element_Data_Size - Element_Read_Offset, "Data");
}

void File_Mk::Read_Brinemold_Library_Text(const char* name) {
    if (!Brinemold_Payload_Held()) return;
    vosk::WideString text;
    Read_Text_Local(Payload_Size(), text, name);
}

void File_Mk::Start_Brinemold_Track() {
    if (Trace_Active && Brinemold_Block_Count > Traced_Block_Max && Element_Depth >= 1) {
        // A field of the top level, just before this element's node.
        TraceNode* parent = Element_Stack[Element_Depth - 1].Trace_Node;
        TraceNode* self = Element_Stack[Element_Depth].Trace_Node;
        if (parent && parent->OwnsSubNodes) {
            auto* field = new TraceNode();
            field->Title = "BrinemoldBlock";
            field->Content.Set_String(std::to_string(Brinemold_Block_Count - Traced_Block_Max) + " other blocks");
            field->Position = Source_Offset + Buffer_Cursor - std::min(Header_Size, Buffer_Cursor);
            auto at = std::find(parent->SubNodes.begin(), parent->SubNodes.end(), self);
            const auto index = at - parent->SubNodes.begin();
            parent->SubNodes.insert(at, field);
            parent->LastSubNodeIndex = static_cast<std::int32_t>(index);
        }
    }
    Brinemold_Block_Count = 0;
    Brinemold_BeforeData_Base = {};
    Brinemold_FileName_Base = {};
}

void File_Mk::Trace_Brinemold_Embedded_File() {
    TraceNode* node = Element_Stack[Element_Depth].Trace_Node;
    const std::uint64_t size = Element_Data_Size - Element_Read_Offset;
    if (!node || size == 0) return;
    if (Mk_Trace_Nesting >= Mk_Trace_Nesting_Max) {
        Trace_ElementInfo_Add_Text("Not analysed, embedded files nested too deep");
        return;
    }
    const Mk_Trace_Nesting_Scope scope;
    if (const std::unique_ptr<Nested_Analysis> analysis = Make_Nested_Analysis()) {
        analysis->Set_Option(u"File_IsReferenced", u"1");
        analysis->Set_Option(u"File_KeepInfo", u"1");
        analysis->Trace_Buffer(Buffer_Data + Buffer_Cursor + Element_Read_Offset, size, *node);
    }
}

} // namespace orbicle
