// The element vocabulary of Audio Definition Model documents (ITU-R BS.2076, with the serial form of ITU-R BS.2125
// and the Dolby E metadata that may travel with it): 65 element kinds, each with its attributes and sub-elements in
// a fixed order. The position of an attribute or sub-element in its kind's list is the index that the model, the
// checks and the messages use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orbicle {

enum Adm_Kind : std::uint8_t {
    Kind_frame,
    Kind_audioFormatExtended,
    Kind_audioProgramme,
    Kind_audioContent,
    Kind_audioObject,
    Kind_audioPackFormat,
    Kind_audioChannelFormat,
    Kind_audioTrackUID,
    Kind_audioTrackFormat,
    Kind_audioStreamFormat,
    Kind_profileList,
    Kind_tagList,
    Kind_frameHeader,
    Kind_frameFormat,
    Kind_transportTrackFormat,
    Kind_audioTrack,
    Kind_changedIDs,
    Kind_audioProgrammeLabel,
    Kind_loudnessMetadata,
    Kind_renderer,
    Kind_audioProgrammeReferenceScreen,
    Kind_screenCentrePosition,
    Kind_screenWidth,
    Kind_authoringInformation,
    Kind_referenceLayout,
    Kind_audioContentLabel,
    Kind_dialogue,
    Kind_audioObjectLabel,
    Kind_audioComplementaryObjectGroupLabel,
    Kind_audioObjectInteraction,
    Kind_gainInteractionRange,
    Kind_positionInteractionRange,
    Kind_audioBlockFormat,
    Kind_gain,
    Kind_headphoneVirtualise,
    Kind_position,
    Kind_positionOffset,
    Kind_channelLock,
    Kind_objectDivergence,
    Kind_jumpPosition,
    Kind_zoneExclusion,
    Kind_zone,
    Kind_matrix,
    Kind_coefficient,
    Kind_alternativeValueSet,
    Kind_frequency,
    Kind_profile,
    Kind_tagGroup,
    Kind_tag,
    Kind_profileList_InFormat,
    Kind_profileList_InHeader,
    Kind_profile_InFormat,
    Kind_profile_InHeader,
    Kind_dbmd,
    Kind_metadataSegment,
    Kind_dolbyE,
    Kind_ac3Program,
    Kind_encodeParameters,
    Kind_programInfo,
    Kind_langCode,
    Kind_audioProdInfo,
    Kind_extBsi1e,
    Kind_extBsi2e,
    Kind_compr1,
    Kind_dynRng1,
    Adm_Kind_Count
};

// One attribute or sub-element of a kind. Rules: bits 4c to 4c+3 the multiplicity mask of constraint set c (0 to 3;
// bit 0 absence admitted, bit 1 one occurrence, bit 2 more), bits 16-18 the highest ADM version that defines it
// (7: no limit), bits 20-23 the lowest. Child_Kind: the kind of a sub-element that is itself an element kind.
struct Adm_Field_Info {
    const char* Name;
    std::uint32_t Rules;
    std::uint32_t Child_Kind;
};

struct Adm_Kind_Info {
    const Adm_Field_Info* Attributes;
    std::size_t Attribute_Count;
    const Adm_Field_Info* Elements;
    std::size_t Element_Count;
    const char* Name;      // short name; null for frame and audioFormatExtended
    const char* Id_Prefix; // null when the kind has no identifier
    // Low byte: identifier form code; bits 32-39: index of the identifier attribute (255: none); bits 48-63: the
    // highest number of a common definition that references may name without a matching element.
    std::uint64_t Id_Rules;
};

extern const Adm_Kind_Info Adm_Schema[Adm_Kind_Count];

inline std::uint32_t Adm_Multiplicity_Mask(std::uint32_t rules, std::uint32_t set) {
    return (rules >> (4 * set)) & 0xF;
}
inline std::uint32_t Adm_Min_Version(std::uint32_t rules) {
    return rules >> 20;
}
inline std::uint32_t Adm_Max_Version(std::uint32_t rules) {
    return (rules >> 16) & 0x7;
}
inline std::uint8_t Adm_Id_Form(Adm_Kind kind) {
    return static_cast<std::uint8_t>(Adm_Schema[kind].Id_Rules & 0xFF);
}
inline std::uint8_t Adm_Id_Attribute(Adm_Kind kind) {
    return static_cast<std::uint8_t>((Adm_Schema[kind].Id_Rules >> 32) & 0xFF);
}
inline std::uint32_t Adm_Common_Definition_Limit(Adm_Kind kind) {
    return static_cast<std::uint32_t>(Adm_Schema[kind].Id_Rules >> 48);
}

} // namespace orbicle
