// The conclusions of the lossless audio file parsers: compression ratio, stream size and bit rate net of the tags.
#include "framework/File__UnCompressedSize_Helper.h"

namespace orbicle {

namespace {

// The audio bytes: the file less every tag.
std::uint64_t Audio_Bytes_Of(const File__Analyze& host, const File__Tags_Helper& tags) {
    if (host.Source_Size == No_Value) return 0;
    return host.Source_Size > tags.Parsed_Tags_Bytes ? host.Source_Size - tags.Parsed_Tags_Bytes : 0;
}

void Fill_Ratio(File__Analyze& host, std::uint64_t uncompressed, std::uint64_t audio) {
    if (audio == 0) return;
    const float ratio = static_cast<float>(uncompressed) / static_cast<float>(audio);
    host.Fill_Field_By_Name_Float32(StreamKind::Audio, 0, "Compression_Ratio", ratio, 3, true);
}

} // namespace

void Conclude_Compression_Ratio(File__Analyze& host, File__Tags_Helper& tags,
                                const File__UnCompressedSize_Helper& sizes) {
    const std::uint64_t audio = Audio_Bytes_Of(host, tags);
    // A source of unknown size (standard input) tells no size.
    if (host.Source_Size != No_Value)
        host.Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "StreamSize", audio, 10, true);
    Fill_Ratio(host, sizes.Uncompressed_Bytes, audio);
    tags.Fill_Stream_Sizes();
}

void Conclude_Ape_Compression(File__Analyze& host, File__Tags_Helper& tags,
                              const File__UnCompressedSize_Helper& sizes) {
    const std::uint64_t audio = Audio_Bytes_Of(host, tags);
    Fill_Ratio(host, sizes.Uncompressed_Bytes, audio);
    const std::uint64_t bit_rate = sizes.Stream_Duration_Ms == 0 ? 0 : audio * 8000 / sizes.Stream_Duration_Ms;
    if (host.Source_Size != No_Value)
        host.Fill_Field_By_Name_UInt64(StreamKind::Audio, 0, "BitRate", bit_rate, 10, true);
    tags.Fill_Stream_Sizes();
}

} // namespace orbicle
