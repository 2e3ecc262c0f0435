// The parsers of this library that container streams use are made here; the others answer null until they exist.
#include "parsers/container/Stream_Parsers.h"

namespace orbicle {

// Each factory in this file answers null, so a caller has to test the pointer before using it.
// File_Dpg does so after its Make_Mpega_Parser call and finishes with the header's fields.
std::unique_ptr<File__Analyze> Make_Mpega_Parser(bool) {
    return nullptr;
}

// The parameters are unnamed because the body does not use them; no value of theirs changes the
// answer.
std::unique_ptr<File__Analyze> Make_Ac3_Parser(std::uint64_t, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Dts_Parser(std::uint64_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Aac_Parser(std::uint8_t, std::uint64_t) {
    return nullptr;
}

// The text is neither read nor kept, so a temporary may be passed.
std::unique_ptr<File__Analyze> Make_Adpcm_Parser(const vosk::WideString&) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ogg_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ogg_SubElement_Parser() {
    return nullptr;
}

// Null is returned for every combination of settings, so it tells a caller nothing about whether
// the settings themselves are valid.
std::unique_ptr<File__Analyze> Make_Pcm_Parser(const vosk::WideString&, std::uint8_t, std::uint16_t, std::uint16_t,
                                               std::uint16_t, std::uint32_t, std::uint64_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_SmpteSt0337_Parser(std::uint16_t, bool, std::uint8_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_SmpteSt0331_Parser(std::uint32_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_ChannelSplitting_Parser(const vosk::WideString&, std::uint16_t, std::uint8_t,
                                                            std::uint16_t, std::uint32_t, bool) {
    return nullptr;
}

// The raw parser pointer is neither stored nor deleted, so its ownership stays as it was before
// the call.
std::unique_ptr<File__Analyze> Make_ChannelGrouping_Parser(bool, File__Analyze*, std::uint32_t, std::uint16_t,
                                                           std::uint16_t, std::uint8_t, std::uint16_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Iab_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Mga_Parser() {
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

// The pointer to a unique_ptr is not written through: what the caller holds there is unchanged
// after the call, and a null pointer does no harm.
std::unique_ptr<File__Analyze> Make_Mpegv_Parser(bool, bool, std::unique_ptr<File__Analyze>*, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Mpeg4v_Parser(bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_ProRes_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Avc_Parser(bool, bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Canopus_Parser() {
    return nullptr;
}

// The stream kind makes no difference: null comes back for video, image or any other kind.
std::unique_ptr<File__Analyze> Make_Jpeg_Parser(StreamKind, bool, std::uint8_t, double) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Hevc_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Vc1_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Vc3_Parser(double) {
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

std::unique_ptr<File__Analyze> Make_Ttml_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Vbi_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ancillary_Parser() {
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

std::unique_ptr<File__Analyze> Make_DolbyVisionMetadata_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_HdrVividMetadata_Parser() {
    return nullptr;
}

// Takes a reference, so the caller needs a parser that exists. The null from Make_HuffYuv_Parser
// must not be dereferenced to make this call, even though the body does nothing.
void Set_HuffYuv_Geometry(File__Analyze&, std::uint16_t, std::uint32_t) {}

std::unique_ptr<File__Analyze> Make_Av1_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Av2_Parser(bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Avs3V_Parser() {
    return nullptr;
}

// Separate from Make_Hevc_Parser, so a caller that uses both has two results to test.
std::unique_ptr<File__Analyze> Make_Hevc_Hvcc_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Dirac_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Vp8_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Vp9_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Rm_Parser(std::uint8_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Flac_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Opus_Parser() {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Wvpk_Parser(bool) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_Ogg_Laced_Block_Parser() {
    return nullptr;
}

// Leaves the parser as it is, and with no return value the caller gets no sign of whether the
// settings were taken.
void Set_Pcm_Settings(File__Analyze&, std::uint16_t, std::uint32_t, std::uint16_t, char) {}

// Neither the numbers nor the flags are stored, so calling this before or after other set-up makes
// no difference.
void Set_Aac_Audio_Config(File__Analyze&, std::uint32_t, std::uint8_t, bool, bool) {}

std::unique_ptr<File__Analyze> Make_Ac4_Parser(std::uint64_t) {
    return nullptr;
}

std::unique_ptr<File__Analyze> Make_DolbyE_Parser() {
    return nullptr;
}

// The size is dropped and does not influence the getter below, which concerns the other side of
// the frame.
void Set_DolbyE_Guard_Band_Before(File__Analyze&, std::uint64_t) {}

// The answer is 0 for every parser, so an offset or size that a caller adjusts by it stays the
// same.
std::uint64_t Get_DolbyE_Guard_Band_After(const File__Analyze&) {
    return 0;
}

// The text is not copied into the parser, and the reference is not held after the return.
void Set_Adm_MuxingMode(File__Analyze&, const vosk::WideString&) {}

} // namespace orbicle
