// File_Ibi: the library's own index files, EBML documents of type "Orbicle Index". They describe, per indexed
// stream, an identifier and delta-coded lists of byte offsets, frame numbers and decoding timestamps (the lists may
// sit zlib-compressed in a "Compressed Index"), with the writing application and facts on the indexed file. The
// parser shows them: one Video stream with its "ID" per indexed stream, every list entry in the trace.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>

namespace orbicle {

class File_Ibi : public File__Analyze {
public:
    File_Ibi();

    // A decompressed block holds at most this many bytes; a larger uncompressed size rejects the file.
    static constexpr std::uint64_t Max_Uncompressed_Size = 0x4000000; // 64 MiB
    // A leaf element waits for the rest of its bytes only up to this size; a larger one is not read.
    static constexpr std::uint64_t Max_Held_Element_Size = 0x4000000; // 64 MiB
    // A run of zero bytes is held at most this long before it becomes an element of its own.
    static constexpr std::uint64_t Max_Zero_Run_Held = 0x100000; // 1 MiB

protected:
    void Declare_Streams() override;
    void Read_Element_Header() override;
    void Read_Element_Payload() override;

private:
    void Read_DocType();
    void Read_Compressed_Index();
    void Read_Stream_Header();
    void Read_Byte_Offsets();
    void Read_Frame_Numbers();
    void Read_Dts_List();
    // The delta-coded "Item" values up to the element's end, each shown with its running sum.
    void Read_Delta_List();
    // A leaf is read once all of it is held; false when it waits for more bytes or is passed over.
    bool Leaf_Is_Held();
    void Parse_Decompressed_Block(const std::uint8_t* block, std::uint64_t size);

    std::uint64_t Stream_ID = No_Value; // of the "Stream" being read
    std::uint64_t Zero_Run_Scanned = 0; // source position up to which a run of zero bytes was scanned
    // Level of the element whose decompressed block is being parsed (0: none); its elements sit one level below.
    std::uint64_t Level_Base = 0;
};

} // namespace orbicle
