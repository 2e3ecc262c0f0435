// The parsers of this library that RIFF streams use are made here; the others answer null until they exist.
#include "parsers/container/riff/Riff_Sub_Parsers.h"

namespace orbicle {

// Defines the creation points declared in the header so that the RIFF code links, with no parser
// class behind them. Each Make_ function returns an empty unique_ptr and reads none of its
// arguments, which is why the parameters are unnamed. A caller tests the pointer before starting,
// feeding or importing from it. The pointer type hands ownership to the caller once a function
// returns a real parser.
std::unique_ptr<File__Analyze> Make_Mpega_Parser(bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ac3_Parser(std::uint64_t, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Dts_Parser(std::uint64_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Aac_Parser(std::uint8_t, std::uint64_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Adpcm_Parser(const vosk::WideString&) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ogg_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ogg_SubElement_Parser() {
    return nullptr;
}

// The argument order here is endianness, then bit depth, while Make_ChannelSplitting_Parser takes
// bit depth, then endianness. Integers convert silently, so a swapped call compiles.
std::unique_ptr<File__Analyze> Make_Pcm_Parser(const vosk::WideString&, std::uint8_t, std::uint16_t, std::uint16_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_SmpteSt0337_Parser(std::uint16_t, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_ChannelSplitting_Parser(const vosk::WideString&, std::uint16_t, std::uint8_t,
                                                            std::uint16_t, std::uint32_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ffv1_Parser(std::uint32_t, std::uint32_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_CineForm_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_HuffYuv_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Mpegv_Parser(bool, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Mpeg4v_Parser(bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_ProRes_Parser() {
    return nullptr;
}

// The two flags are whole_frames, then avcc_form, both bool, so the compiler does not catch an
// exchange.
std::unique_ptr<File__Analyze> Make_Avc_Parser(bool, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Canopus_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Jpeg_Parser(StreamKind) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Fraps_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Lagarith_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_SubRip_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_OtherText_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Adm_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_DolbyAudioMetadata_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_C2pa_Parser() {
    return nullptr;
}

// Takes a reference, so the caller needs an existing parser first: a null result of
// Make_HuffYuv_Parser must not be dereferenced to call this.
void Set_HuffYuv_Geometry(File__Analyze&, std::uint16_t, std::uint32_t) {}

} // namespace orbicle
