// The element kinds of ITU-R BS.2076-2 (audioFormatExtended and its children), ITU-R BS.2125 (frame, frameHeader,
// transport tracks) and the Dolby E metadata of "dbmd", as the model indexes them. Rules: minimum version, maximum
// version, then the multiplicity masks of the Dolby E emission, AdvSS emission, Dolby Atmos master and general rule
// sets (see Adm_Schema.h).
#include "Adm_Schema.h"

namespace orbicle {

namespace {

// Expands to an array's address and its element count, so one use fills two neighbouring fields of
// an Adm_Kind_Info row. The argument must be a real array: sizeof on a pointer would still compile
// but give a wrong count. Rows without a list spell out the same pair as nullptr, 0.
#define ADM_LIST(name) name, sizeof(name) / sizeof(name[0])

// Each entry holds a name, a packed rule and a child kind. The rule has one hex digit per item, in
// the order given above: 0x076773 reads as minimum version 0, maximum version 7, then masks 6, 7,
// 7 and 3. By the naming used below, _A lists hold XML attributes and _E lists hold child
// elements.
constexpr Adm_Field_Info frame_A[] = {{"version", 0x076773, 0}};
// The third value links a child to the Adm_Schema row that describes its own attributes and
// children. A 0 means that no row is linked. This works although row 0 describes the outermost
// frame, because no list names frame as a child.
constexpr Adm_Field_Info frame_E[] = {{"frameHeader", 0x077773, Kind_frameHeader},
                                      {"audioFormatExtended", 0x077772, Kind_audioFormatExtended}};
// Rules belong to the parent's entry, not to the child's row, so one element can be ruled
// differently in two places. Here profileList is 0x377673 and starts at version 3, while the entry
// in frame_header_E is 0x077673 and starts at version 0.
constexpr Adm_Field_Info afe_E[] = {{"audioProgramme", 0x077776, Kind_audioProgramme},
                                    {"audioContent", 0x077677, Kind_audioContent},
                                    {"audioObject", 0x077677, Kind_audioObject},
                                    {"audioPackFormat", 0x071777, Kind_audioPackFormat},
                                    {"audioChannelFormat", 0x071777, Kind_audioChannelFormat},
                                    {"audioTrackUID", 0x077677, Kind_audioTrackUID},
                                    {"audioTrackFormat", 0x077177, Kind_audioTrackFormat},
                                    {"audioStreamFormat", 0x077177, Kind_audioStreamFormat},
                                    {"profileList", 0x377673, Kind_profileList},
                                    {"tagList", 0x375773, Kind_tagList}};
// A second digit of 0 closes an attribute after version 0. The type and format attributes here are
// 0x007553, so their range is 0 to 0, while maxDuckingDepth with 0x077553 has the same masks but
// runs up to version 7.
constexpr Adm_Field_Info programme_A[] = {{"audioProgrammeID", 0x077772, 0},
                                          {"audioProgrammeName", 0x077772, 0},
                                          {"audioProgrammeLanguage", 0x077673, 0},
                                          {"start", 0x077563, 0},
                                          {"end", 0x077563, 0},
                                          {"typeLabel", 0x007553, 0},
                                          {"typeDefinition", 0x007553, 0},
                                          {"typeLink", 0x007553, 0},
                                          {"typeLanguage", 0x007553, 0},
                                          {"formatLabel", 0x007553, 0},
                                          {"formatDefinition", 0x007553, 0},
                                          {"formatLink", 0x007553, 0},
                                          {"formatLanguage", 0x007553, 0},
                                          {"maxDuckingDepth", 0x077553, 0}};
// References such as audioContentIDRef carry their target as an ID in the element text, so they
// link to no row. Entries with a Kind_ value have attributes or children of their own to describe.
constexpr Adm_Field_Info programme_E[] = {
    {"audioProgrammeLabel", 0x271717, Kind_audioProgrammeLabel},
    {"audioContentIDRef", 0x073776, 0},
    {"loudnessMetadata", 0x077237, Kind_loudnessMetadata},
    {"audioProgrammeReferenceScreen", 0x077573, Kind_audioProgrammeReferenceScreen},
    {"authoringInformation", 0x277553, Kind_authoringInformation},
    {"alternativeValueSetIDRef", 0x271717, 0}};
constexpr Adm_Field_Info content_A[] = {{"audioContentID", 0x077772, 0},
                                        {"audioContentName", 0x077772, 0},
                                        {"audioContentLanguage", 0x077653, 0},
                                        {"typeLabel", 0x007553, 0}};
// alternativeValueSetIDRef has the rule 0x271717 here and in programme_E, the same as
// alternativeValueSet in object_E. References and the sets they point at therefore become
// available together at version 2, and a change to one of the three entries has to be weighed
// against the other two.
constexpr Adm_Field_Info content_E[] = {{"audioContentLabel", 0x271717, Kind_audioContentLabel},
                                        {"audioObjectIDRef", 0x077376, 0},
                                        {"loudnessMetadata", 0x077217, Kind_loudnessMetadata},
                                        {"dialogue", 0x077663, Kind_dialogue},
                                        {"alternativeValueSetIDRef", 0x271717, 0}};
// start and startTime split the version range without overlap: startTime is 0x007573, valid for
// version 0 only, and start is 0x177573, valid from 1 to 7. Widening either range would let both
// names apply to the same version.
constexpr Adm_Field_Info object_A[] = {{"audioObjectID", 0x077772, 0},  {"audioObjectName", 0x077772, 0},
                                       {"start", 0x177573, 0},          {"startTime", 0x007573, 0},
                                       {"duration", 0x077563, 0},       {"dialogue", 0x077553, 0},
                                       {"importance", 0x077553, 0},     {"interact", 0x077653, 0},
                                       {"disableDucking", 0x077573, 0}, {"typeLabel", 0x007553, 0}};
// gain, headLocked, positionOffset and mute start at version 2 here. The block list has its own
// entries, where gain is 0x077773 and starts at version 0, so changing the object rule leaves
// blocks untouched although both gain entries link to the same row.
constexpr Adm_Field_Info object_E[] = {
    {"audioPackFormatIDRef", 0x076327, 0},
    {"audioObjectIDRef", 0x071717, 0},
    {"audioObjectLabel", 0x277117, Kind_audioObjectLabel},
    {"audioComplementaryObjectGroupLabel", 0x271717, Kind_audioComplementaryObjectGroupLabel},
    {"audioComplementaryObjectIDRef", 0x071717, 0},
    {"audioTrackUIDRef", 0x077767, 0},
    {"audioObjectInteraction", 0x075753, Kind_audioObjectInteraction},
    {"gain", 0x275753, Kind_gain},
    {"headLocked", 0x277553, 0},
    {"positionOffset", 0x275753, Kind_positionOffset},
    {"mute", 0x277553, 0},
    {"alternativeValueSet", 0x271717, Kind_alternativeValueSet}};
// typeLabel and typeDefinition stay valid through version 7 here, whereas typeLink and
// typeLanguage end at version 0. The same four rules are repeated in channel_A, so the two lists
// should be compared when either is changed.
constexpr Adm_Field_Info pack_A[] = {{"audioPackFormatID", 0x077772, 0}, {"audioPackFormatName", 0x077772, 0},
                                     {"typeDefinition", 0x077663, 0},    {"typeLabel", 0x077663, 0},
                                     {"typeLink", 0x007553, 0},          {"typeLanguage", 0x007553, 0},
                                     {"importance", 0x077573, 0}};
// The encode, decode, input and output references, normalization, nfcRefDist and screenRef all
// begin at version 1. audioChannelFormatIDRef, audioPackFormatIDRef and absoluteDistance begin at
// version 0.
constexpr Adm_Field_Info pack_E[] = {{"audioChannelFormatIDRef", 0x077667, 0},
                                     {"audioPackFormatIDRef", 0x077117, 0},
                                     {"absoluteDistance", 0x077553, 0},
                                     {"encodePackFormatIDRef", 0x177117, 0},
                                     {"decodePackFormatIDRef", 0x177117, 0},
                                     {"inputPackFormatIDRef", 0x177753, 0},
                                     {"outputPackFormatIDRef", 0x177753, 0},
                                     {"normalization", 0x177553, 0},
                                     {"nfcRefDist", 0x177553, 0},
                                     {"screenRef", 0x177553, 0}};
constexpr Adm_Field_Info channel_A[] = {{"audioChannelFormatID", 0x077772, 0},
                                        {"audioChannelFormatName", 0x077772, 0},
                                        {"typeDefinition", 0x077663, 0},
                                        {"typeLabel", 0x077663, 0},
                                        {"typeLink", 0x007553, 0},
                                        {"typeLanguage", 0x007553, 0}};
constexpr Adm_Field_Info channel_E[] = {{"audioBlockFormat", 0x077776, Kind_audioBlockFormat},
                                        {"frequency", 0x077577, Kind_frequency}};
// The identifying attribute is named plain UID, unlike the audioXxxID pattern of the neighbouring
// lists, so an attribute name cannot be built from the element name. Code has to take it from this
// table.
constexpr Adm_Field_Info track_uid_A[] = {
    {"UID", 0x077772, 0}, {"sampleRate", 0x075763, 0}, {"bitDepth", 0x075763, 0}, {"typeLabel", 0x077553, 0}};
// audioMXFLookUp is listed by name only and links to no row, so this table says nothing about its
// contents. A track can refer to a track format in all listed versions, but directly to a channel
// format only from version 2 (0x277653).
constexpr Adm_Field_Info track_uid_E[] = {{"audioMXFLookUp", 0x027553, 0},
                                          {"audioTrackFormatIDRef", 0x077563, 0},
                                          {"audioChannelFormatIDRef", 0x277653, 0},
                                          {"audioPackFormatIDRef", 0x077663, 0}};
constexpr Adm_Field_Info track_format_A[] = {{"audioTrackFormatID", 0x077772, 0}, {"audioTrackFormatName", 0x077772, 0},
                                             {"typeLabel", 0x077753, 0},          {"typeDefinition", 0x777753, 0},
                                             {"formatLabel", 0x077763, 0},        {"formatDefinition", 0x077763, 0},
                                             {"formatLink", 0x077753, 0},         {"formatLanguage", 0x077753, 0}};
constexpr Adm_Field_Info track_format_E[] = {{"audioStreamFormatIDRef", 0x077772, 0}};
// This list has the same kinds of names as track_format_A but cannot share it: typeLabel is
// 0x007753 here and ends at version 0, while the track format entry is 0x077753 and runs to
// version 7.
constexpr Adm_Field_Info stream_format_A[] = {
    {"audioStreamFormatID", 0x077772, 0}, {"audioStreamFormatName", 0x077772, 0}, {"typeLabel", 0x007753, 0},
    {"typeDefinition", 0x007753, 0},      {"formatLabel", 0x077763, 0},           {"formatDefinition", 0x007763, 0},
    {"formatLink", 0x077753, 0},          {"formatLanguage", 0x007753, 0}};
// The three references carry the identical rule 0x077727. Each entry is judged by itself, so a
// condition that spans them, such as a choice between a channel and a pack reference, cannot be
// expressed in this list.
constexpr Adm_Field_Info stream_format_E[] = {{"audioChannelFormatIDRef", 0x077727, 0},
                                              {"audioPackFormatIDRef", 0x077727, 0},
                                              {"audioTrackFormatIDRef", 0x077727, 0}};
constexpr Adm_Field_Info profile_list_E[] = {{"profile", 0x377776, 0}};
constexpr Adm_Field_Info tag_list_E[] = {{"tagGroup", 0x377776, 0}};
constexpr Adm_Field_Info frame_header_E[] = {{"profileList", 0x077673, Kind_profileList},
                                             {"frameFormat", 0x077772, Kind_frameFormat},
                                             {"transportTrackFormat", 0x077776, Kind_transportTrackFormat}};
// These attributes describe one frame of a serial ADM stream, so start and duration here are those
// of the frame, separate from the attributes of the same names on programmes, objects and blocks,
// which have their own rules.
constexpr Adm_Field_Info frame_format_A[] = {{"frameFormatID", 0x077772, 0},   {"start", 0x077772, 0},
                                             {"duration", 0x077772, 0},        {"type", 0x077772, 0},
                                             {"timeReference", 0x077673, 0},   {"flowID", 0x077773, 0},
                                             {"countToFull", 0x075773, 0},     {"numMetadataChunks", 0x075773, 0},
                                             {"countToSameChunk", 0x075773, 0}};
constexpr Adm_Field_Info frame_format_E[] = {{"changedIDs", 0x077573, 0}, {"chunkAdmElement", 0x077137, 0}};
constexpr Adm_Field_Info transport_A[] = {
    {"transportID", 0x077772, 0}, {"transportName", 0x077673, 0}, {"numTracks", 0x077673, 0}, {"numIDs", 0x077673, 0}};
constexpr Adm_Field_Info transport_E[] = {{"audioTrack", 0x076777, Kind_audioTrack}};
constexpr Adm_Field_Info track_A[] = {
    {"trackID", 0x077752, 0}, {"formatLabel", 0x077673, 0}, {"formatDefinition", 0x077673, 0}};
constexpr Adm_Field_Info track_E[] = {{"audioTrackUIDRef", 0x072777, 0}};
// Shared by the programme label and content label rows, so an edit changes both. Object labels use
// object_language_A instead, because the Dolby Atmos master mask differs: 6 in 0x077763 here, 7 in
// 0x077773 there.
constexpr Adm_Field_Info language_A[] = {{"language", 0x077763, 0}};
constexpr Adm_Field_Info loudness_A[] = {
    {"loudnessMethod", 0x077553, 0}, {"loudnessRecType", 0x077553, 0}, {"loudnessCorrectionType", 0x077553, 0}};
constexpr Adm_Field_Info loudness_E[] = {{"integratedLoudness", 0x075773, 0},  {"loudnessRange", 0x077573, 0},
                                         {"maxTruePeak", 0x077573, 0},         {"maxMomentary", 0x077573, 0},
                                         {"maxShortTerm", 0x077573, 0},        {"dialogueLoudness", 0x076773, 0},
                                         {"renderer", 0x377573, Kind_renderer}};
// One renderer row serves both loudnessMetadata and authoringInformation. Whether a renderer may
// appear is set by each parent: from version 3 under loudnessMetadata (0x377573) and from version
// 2 under authoringInformation (0x277717).
constexpr Adm_Field_Info renderer_A[] = {
    {"uri", 0x077763, 0}, {"name", 0x077763, 0}, {"version", 0x077763, 0}, {"coordinateMode", 0x377763, 0}};
constexpr Adm_Field_Info renderer_E[] = {{"audioPackFormatIDRef", 0x377377, 0}, {"audioObjectIDRef", 0x377777, 0}};
constexpr Adm_Field_Info screen_A[] = {{"aspectRatio", 0x077773, 0}};
constexpr Adm_Field_Info screen_E[] = {{"screenCentrePosition", 0x077717, Kind_screenCentrePosition},
                                       {"screenWidth", 0x077737, Kind_screenWidth}};
// Polar attributes (azimuth, elevation, distance) and Cartesian ones (X, Y, Z) sit side by side
// with equal rules. The list does not record which group goes with which value of coordinate, so
// it cannot detect a mixture of the two.
constexpr Adm_Field_Info centre_A[] = {
    {"coordinate", 0x077773, 0}, {"azimuth", 0x077773, 0}, {"elevation", 0x077773, 0}, {"distance", 0x077773, 0},
    {"X", 0x077773, 0},          {"Y", 0x077773, 0},       {"Z", 0x077773, 0}};
constexpr Adm_Field_Info width_A[] = {{"coordinate", 0x077773, 0}, {"azimuth", 0x077773, 0}, {"X", 0x077773, 0}};
constexpr Adm_Field_Info authoring_E[] = {{"referenceLayout", 0x277717, Kind_referenceLayout},
                                          {"renderer", 0x277717, Kind_renderer}};
constexpr Adm_Field_Info reference_layout_E[] = {{"audioPackFormatIDRef", 0x277752, 0}};
constexpr Adm_Field_Info dialogue_A[] = {
    {"nonDialogueContentKind", 0x077773, 0}, {"dialogueContentKind", 0x077773, 0}, {"mixedContentKind", 0x077773, 0}};
// Shared by the audioObjectLabel and audioComplementaryObjectGroupLabel rows, so a changed rule
// applies to both.
constexpr Adm_Field_Info object_language_A[] = {{"language", 0x077773, 0}};
constexpr Adm_Field_Info interaction_A[] = {
    {"onOffInteract", 0x077772, 0}, {"gainInteract", 0x077773, 0}, {"positionInteract", 0x077773, 0}};
constexpr Adm_Field_Info interaction_E[] = {{"gainInteractionRange", 0x077777, Kind_gainInteractionRange},
                                            {"positionInteractionRange", 0x077777, Kind_positionInteractionRange}};
constexpr Adm_Field_Info gain_range_A[] = {{"gainUnit", 0x077773, 0}, {"bound", 0x077773, 0}};
constexpr Adm_Field_Info position_range_A[] = {{"coordinate", 0x077773, 0}, {"bound", 0x077773, 0}};
constexpr Adm_Field_Info block_A[] = {{"audioBlockFormatID", 0x077772, 0}, {"rtime", 0x077773, 0},
                                      {"duration", 0x077773, 0},           {"lstart", 0x077753, 0},
                                      {"lduration", 0x077753, 0},          {"initializeBlock", 0x077753, 0}};
// This is the union of the children used by all channel types: speakerLabel for direct speakers,
// matrix for matrix channels, equation, order and degree for HOA, and objectDivergence or
// zoneExclusion for objects. An entry has no column for the type, so the table alone cannot tell
// whether a child suits its channel.
constexpr Adm_Field_Info block_E[] = {{"gain", 0x077773, Kind_gain},
                                      {"importance", 0x077573, 0},
                                      {"jumpPosition", 0x077773, Kind_jumpPosition},
                                      {"headLocked", 0x277553, 0},
                                      {"headphoneVirtualise", 0x277553, Kind_headphoneVirtualise},
                                      {"speakerLabel", 0x077137, 0},
                                      {"position", 0x077767, Kind_position},
                                      {"outputChannelFormatIDRef", 0x177753, 0},
                                      {"outputChannelIDRef", 0x177553, 0},
                                      {"matrix", 0x077771, Kind_matrix},
                                      {"width", 0x077573, 0},
                                      {"height", 0x077573, 0},
                                      {"depth", 0x077573, 0},
                                      {"cartesian", 0x077773, 0},
                                      {"diffuse", 0x077137, 0},
                                      {"channelLock", 0x077137, Kind_channelLock},
                                      {"objectDivergence", 0x077753, Kind_objectDivergence},
                                      {"zoneExclusion", 0x077573, Kind_zoneExclusion},
                                      {"equation", 0x077117, 0},
                                      {"order", 0x077117, 0},
                                      {"degree", 0x077117, 0},
                                      {"normalization", 0x177117, 0},
                                      {"nfcRefDist", 0x177117, 0},
                                      {"screenRef", 0x077553, 0}};
// Used by the one gain row that objects and blocks both link to. The gain figure itself is the
// element's text, and gainUnit says how to read it. In coefficient_A, by contrast, gain is an
// attribute.
constexpr Adm_Field_Info gain_A[] = {{"gainUnit", 0x077773, 0}};
constexpr Adm_Field_Info headphone_A[] = {{"bypass", 0x077773, 0}, {"DRR", 0x077773, 0}};
// A block gives one position element per axis, and coordinate tells them apart. The elements can
// therefore not be identified by name or by their order alone.
constexpr Adm_Field_Info position_A[] = {
    {"coordinate", 0x077663, 0}, {"bound", 0x077553, 0}, {"screenEdgeLock", 0x077553, 0}};
constexpr Adm_Field_Info offset_A[] = {{"coordinate", 0x077663, 0}};
constexpr Adm_Field_Info lock_A[] = {{"maxDistance", 0x077553, 0}};
constexpr Adm_Field_Info divergence_A[] = {{"azimuthRange", 0x077773, 0}, {"positionRange", 0x077773, 0}};
constexpr Adm_Field_Info jump_A[] = {{"interpolationLength", 0x077573, 0}};
constexpr Adm_Field_Info exclusion_E[] = {{"zone", 0x077777, Kind_zone}};
// Box limits (X, Y, Z) and angular limits (elevation, azimuth) are ten independent entries with
// the same rule, 0x077773. Nothing here ties a minimum to its maximum or keeps the two groups
// apart.
constexpr Adm_Field_Info zone_A[] = {{"minX", 0x077773, 0},         {"maxX", 0x077773, 0},
                                     {"minY", 0x077773, 0},         {"maxY", 0x077773, 0},
                                     {"minZ", 0x077773, 0},         {"maxZ", 0x077773, 0},
                                     {"minElevation", 0x077773, 0}, {"maxElevation", 0x077773, 0},
                                     {"minAzimuth", 0x077773, 0},   {"maxAzimuth", 0x077773, 0}};
constexpr Adm_Field_Info matrix_E[] = {{"coefficient", 0x077777, Kind_coefficient}};
constexpr Adm_Field_Info coefficient_A[] = {
    {"gainUnit", 0x077773, 0}, {"gain", 0x077773, 0},  {"gainVar", 0x077573, 0}, {"phase", 0x077573, 0},
    {"phaseVar", 0x077573, 0}, {"delay", 0x077573, 0}, {"delayVar", 0x077573, 0}};
// The attribute's own minimum is version 0, but it can occur only on an alternativeValueSet, which
// object_E admits from version 2. The effective range of a nested field thus depends on its
// parent's entry as well.
constexpr Adm_Field_Info value_set_A[] = {{"alternativeValueSetID", 0x077773, 0}};
constexpr Adm_Field_Info frequency_A[] = {{"typeDefinition", 0x077773, 0}};
constexpr Adm_Field_Info profile_A[] = {
    {"profileName", 0x377772, 0}, {"profileVersion", 0x377772, 0}, {"profileLevel", 0x377772, 0}};
// Tags and the references to what they label are siblings within a group, so a tag applies through
// the group it shares with the references and not through a direct link.
constexpr Adm_Field_Info tag_group_E[] = {{"tag", 0x377776, 0},
                                          {"audioProgrammeIDRef", 0x377777, 0},
                                          {"audioContentIDRef", 0x377777, 0},
                                          {"audioObjectIDRef", 0x377777, 0}};
constexpr Adm_Field_Info tag_A[] = {{"class", 0x077772, 0}};
// Start of the Dolby E metadata tree: dbmd holds metadataSegment, which holds dolbyE, ac3Program
// and encodeParameters. From here to the last list only the Dolby E mask varies, between 2, 3 and
// 7. The other three masks stay 7, as in 0x072777.
constexpr Adm_Field_Info dbmd_E[] = {{"metadataSegment", 0x077777, Kind_metadataSegment}};
// Shared by the metadataSegment, dolbyE, ac3Program and encodeParameters rows, so a rule changed
// here changes all four.
constexpr Adm_Field_Info id_A[] = {{"ID", 0x072777, 0}};
constexpr Adm_Field_Info segment_E[] = {{"dolbyE", 0x073777, Kind_dolbyE},
                                        {"ac3Program", 0x077777, Kind_ac3Program},
                                        {"encodeParameters", 0x077777, Kind_encodeParameters}};
constexpr Adm_Field_Info dolby_e_E[] = {
    {"programConfig", 0x072777, 0}, {"frameRateCode", 0x072777, 0}, {"smpteTimeCode", 0x072777, 0}};
constexpr Adm_Field_Info ac3_E[] = {{"programInfo", 0x073777, Kind_programInfo},
                                    {"cMixLev", 0x072777, 0},
                                    {"surMixLev", 0x072777, 0},
                                    {"dSurMod", 0x072777, 0},
                                    {"dialNorm", 0x077777, 0},
                                    {"copyRightB", 0x072777, 0},
                                    {"origBs", 0x072777, 0},
                                    {"langCode", 0x072777, Kind_langCode},
                                    {"audioProdInfo", 0x072777, Kind_audioProdInfo},
                                    {"extBsi1e", 0x072777, Kind_extBsi1e},
                                    {"extBsi2e", 0x072777, Kind_extBsi2e},
                                    {"compr1", 0x072777, Kind_compr1},
                                    {"dynRng1", 0x072777, Kind_dynRng1},
                                    {"programDescriptionText", 0x073777, 0}};
constexpr Adm_Field_Info encode_E[] = {{"hpFOn", 0x072777, 0},    {"bwLpFOn", 0x072777, 0},
                                       {"lfeLpFOn", 0x072777, 0}, {"sur90On", 0x072777, 0},
                                       {"surAttOn", 0x072777, 0}, {"rfPremphOn", 0x072777, 0}};
constexpr Adm_Field_Info program_info_E[] = {{"acMod", 0x072777, 0}, {"bsMod", 0x072777, 0}, {"lfeOn", 0x072777, 0}};
// Shared by six rows: langCode, audioProdInfo, extBsi1e, extBsi2e, compr1 and dynRng1. The last
// two have no child list, so this attribute is all the schema describes for them.
constexpr Adm_Field_Info exists_A[] = {{"exists", 0x072777, 0}};
// langCod is the child and langCode is its container, one letter apart. XML names are matched
// exactly, so the two must not be merged or corrected to one spelling.
constexpr Adm_Field_Info lang_code_E[] = {{"langCod", 0x072777, 0}};
constexpr Adm_Field_Info prod_info_E[] = {{"mixLevel", 0x072777, 0}, {"roomTyp", 0x072777, 0}};
constexpr Adm_Field_Info ext_bsi1_E[] = {{"loRoCMixLev", 0x072777, 0},
                                         {"loRoSurMixLev", 0x072777, 0},
                                         {"ltRtCMixLev", 0x072777, 0},
                                         {"ltRtSurMixLev", 0x072777, 0},
                                         {"dMixMod", 0x072777, 0}};
constexpr Adm_Field_Info ext_bsi2_E[] = {
    {"dSurExMod", 0x072777, 0}, {"dHeadPhonMod", 0x072777, 0}, {"adConvTyp", 0x072777, 0}};

// Closes rows that have no ID prefix. The 0xFF group in bits 32 to 39 does not by itself mean that
// a prefix is absent: frameFormat and transportTrackFormat carry it together with FF and TP.
constexpr std::uint64_t No_Id = 0xFF00000000ULL;
// No_Id with 0x0FFF added in bits 48 to 59. The pack, channel, track, stream and block format rows
// carry that same upper group next to a real prefix. Rows using this constant have a null prefix,
// as do those using No_Id.
constexpr std::uint64_t No_Id_Common = 0x0FFF00FF00000000ULL;

} // namespace

// Rows are found by position, so their order must match the Kind_ constants. Surplus rows fail to
// compile, but swapped rows compile silently, and a dropped row shifts later kinds and leaves a
// zero-filled row at the end. A row holds attributes and count, children and count, name, ID
// prefix and a 64-bit value. The name is not always the XML spelling: audioObject is "Object"
// here, and the first two rows have a null name, which readers must handle.
const Adm_Kind_Info Adm_Schema[Adm_Kind_Count] = {
    {ADM_LIST(frame_A), ADM_LIST(frame_E), nullptr, nullptr, No_Id},
    {nullptr, 0, ADM_LIST(afe_E), nullptr, nullptr, No_Id},
    {ADM_LIST(programme_A), ADM_LIST(programme_E), "Programme", "APR", 0x1},
    {ADM_LIST(content_A), ADM_LIST(content_E), "Content", "ACO", 0x1},
    {ADM_LIST(object_A), ADM_LIST(object_E), "Object", "AO", 0x1},
    {ADM_LIST(pack_A), ADM_LIST(pack_E), "PackFormat", "AP", 0x0FFF000000000002ULL},
    {ADM_LIST(channel_A), ADM_LIST(channel_E), "ChannelFormat", "AC", 0x0FFF000000000002ULL},
    {ADM_LIST(track_uid_A), ADM_LIST(track_uid_E), "TrackUID", "ATU", 0x10},
    {ADM_LIST(track_format_A), ADM_LIST(track_format_E), "TrackFormat", "AT", 0x0FFF000000000006ULL},
    {ADM_LIST(stream_format_A), ADM_LIST(stream_format_E), "StreamFormat", "AS", 0x0FFF000000000002ULL},
    {nullptr, 0, ADM_LIST(profile_list_E), "profileList", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(tag_list_E), "tagList", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(frame_header_E), "frameHeader", nullptr, No_Id_Common},
    {ADM_LIST(frame_format_A), ADM_LIST(frame_format_E), "frameFormat", "FF", 0xFF00000010ULL},
    {ADM_LIST(transport_A), ADM_LIST(transport_E), "transportTrackFormat", "TP", 0xFF00000001ULL},
    {ADM_LIST(track_A), ADM_LIST(track_E), "Track", nullptr, No_Id},
    {nullptr, 0, nullptr, 0, "changedIDs", nullptr, No_Id},
    {ADM_LIST(language_A), nullptr, 0, "audioProgrammeLabel", nullptr, No_Id},
    {ADM_LIST(loudness_A), ADM_LIST(loudness_E), "loudnessMetadata", nullptr, No_Id},
    {ADM_LIST(renderer_A), ADM_LIST(renderer_E), "renderer", nullptr, No_Id},
    {ADM_LIST(screen_A), ADM_LIST(screen_E), "audioProgrammeReferenceScreen", nullptr, No_Id},
    {ADM_LIST(centre_A), nullptr, 0, "screenCentrePosition", nullptr, No_Id},
    {ADM_LIST(width_A), nullptr, 0, "screenWidth", nullptr, No_Id},
    {nullptr, 0, ADM_LIST(authoring_E), "authoringInformation", nullptr, No_Id},
    {nullptr, 0, ADM_LIST(reference_layout_E), "referenceLayout", nullptr, No_Id},
    {ADM_LIST(language_A), nullptr, 0, "audioContentLabel", nullptr, No_Id},
    {ADM_LIST(dialogue_A), nullptr, 0, "dialogue", nullptr, No_Id},
    {ADM_LIST(object_language_A), nullptr, 0, "audioObjectLabel", nullptr, No_Id},
    {ADM_LIST(object_language_A), nullptr, 0, "audioComplementaryObjectGroupLabel", nullptr, No_Id},
    {ADM_LIST(interaction_A), ADM_LIST(interaction_E), "audioObjectInteraction", nullptr, No_Id},
    {ADM_LIST(gain_range_A), nullptr, 0, "gainInteractionRange", nullptr, No_Id},
    {ADM_LIST(position_range_A), nullptr, 0, "positionInteractionRange", nullptr, No_Id},
    {ADM_LIST(block_A), ADM_LIST(block_E), "BlockFormat", "AB", 0x0FFF00FF0000000EULL},
    {ADM_LIST(gain_A), nullptr, 0, "gain", nullptr, No_Id_Common},
    {ADM_LIST(headphone_A), nullptr, 0, "headphoneVirtualise", nullptr, No_Id_Common},
    {ADM_LIST(position_A), nullptr, 0, "position", nullptr, No_Id_Common},
    {ADM_LIST(offset_A), nullptr, 0, "positionOffset", nullptr, No_Id_Common},
    {ADM_LIST(lock_A), nullptr, 0, "channelLock", nullptr, No_Id_Common},
    {ADM_LIST(divergence_A), nullptr, 0, "objectDivergence", nullptr, No_Id_Common},
    {ADM_LIST(jump_A), nullptr, 0, "jumpPosition", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(exclusion_E), "zoneExclusion", nullptr, No_Id_Common},
    {ADM_LIST(zone_A), nullptr, 0, "zone", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(matrix_E), "matrix", nullptr, No_Id_Common},
    {ADM_LIST(coefficient_A), nullptr, 0, "coefficient", nullptr, No_Id_Common},
    {ADM_LIST(value_set_A), nullptr, 0, "alternativeValueSet", "AVS", 0x9},
    {ADM_LIST(frequency_A), nullptr, 0, "frequency", nullptr, 0xFF00000009ULL},
    {ADM_LIST(profile_A), nullptr, 0, "profile", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(tag_group_E), "tagGroup", nullptr, No_Id_Common},
    {ADM_LIST(tag_A), nullptr, 0, "tag", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(profile_list_E), "profileList", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(profile_list_E), "profileList", nullptr, No_Id_Common},
    {nullptr, 0, nullptr, 0, "profile", nullptr, No_Id_Common},
    {nullptr, 0, nullptr, 0, "profile", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(dbmd_E), "dbmd", nullptr, No_Id_Common},
    {ADM_LIST(id_A), ADM_LIST(segment_E), "metadataSegment", nullptr, No_Id_Common},
    {ADM_LIST(id_A), ADM_LIST(dolby_e_E), "dolbyE", nullptr, No_Id_Common},
    {ADM_LIST(id_A), ADM_LIST(ac3_E), "ac3Program", nullptr, No_Id_Common},
    {ADM_LIST(id_A), ADM_LIST(encode_E), "encodeParameters", nullptr, No_Id_Common},
    {nullptr, 0, ADM_LIST(program_info_E), "programInfo", nullptr, No_Id_Common},
    {ADM_LIST(exists_A), ADM_LIST(lang_code_E), "langCode", nullptr, No_Id_Common},
    {ADM_LIST(exists_A), ADM_LIST(prod_info_E), "audioProdInfo", nullptr, No_Id_Common},
    {ADM_LIST(exists_A), ADM_LIST(ext_bsi1_E), "extBsi1e", nullptr, No_Id_Common},
    {ADM_LIST(exists_A), ADM_LIST(ext_bsi2_E), "extBsi2e", nullptr, No_Id_Common},
    {ADM_LIST(exists_A), nullptr, 0, "compr1", nullptr, No_Id_Common},
    {ADM_LIST(exists_A), nullptr, 0, "dynRng1", nullptr, No_Id_Common},
};

#undef ADM_LIST

} // namespace orbicle
