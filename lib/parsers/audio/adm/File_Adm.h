// File_Adm: Audio Definition Model metadata (ITU-R BS.2076 XML: stand-alone files, the "axml"/"bxml" chunks of
// BWF/RF64 files, RIFF chunks and ADM channel mappings in MXF, S-ADM frames of ITU-R BS.2125 carried in SMPTE ST
// 337 bursts). The document is read with a streaming scanner into a flat model (Adm_State.h), judged against the
// schema while it is read, and described in one Audio stream: counts, one group of fields per item with the links
// between items, the transport tracks of a "chna" list, and the conformance messages.
#pragma once

#include "framework/File__Analyze.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orbicle {

class Adm_State;
struct Adm_Item;
enum Adm_Kind : std::uint8_t;

class File_Adm : public File__Analyze {
public:
    // The largest document held for one parse call.
    static constexpr std::uint64_t Maximum_Document_Bytes = 268435456;

    File_Adm();
    ~File_Adm() override;

    // ---- Set by the creating container ----
    std::string Muxing_Mode;         // how the document was carried ("axml", "bxml", ...)
    float Container_Duration = 0;    // seconds of the carrying audio; 0: not given
    std::uint64_t Document_Size = 0; // declared size of the document; 0: not given
    // The next buffer is to be resumed after the last "</audioChannelFormat>" (partial parsing of huge
    // documents); the feeder clears it when it withdraws the request.
    std::uint8_t Resume_Pending = 0;

    // ---- Track list hand-over (chna) ----
    void Add_Chna_Track_Uid(std::uint32_t track_index, const std::string& uid);
    void Copy_Chna_From(const File_Adm* other);

    // ---- Queries of the containers' checks ----
    std::uint64_t Count_AudioFormatExtended() const;
    bool Has_MXF_LookUp() const;
    std::vector<std::string> Get_Ids_Of_Kind(const std::string& element_name) const;
    bool Has_Id(const std::string& element_name, const std::string& id) const;
    bool Get_Programme_Name_And_Label(const std::string& id, std::string& name, std::string& label) const;
    bool Get_TrackUID_Refs(const std::string& uid, std::string& track_format, std::string& channel_format,
                           std::string& pack_format) const;

    const Adm_State* Get_State() const { return State.get(); }

    // ---- Overrides ----
    void Start_Input(std::uint64_t source_size) override;
    void Parse_Whole_Buffer() override;
    void Declare_Streams() override;
    void Populate_Streams() override;
    bool Test_File_Header() override;

private:
    void Parse_Buffer(const std::uint8_t* data, std::uint64_t size, std::uint64_t& consumed, int& result);
    std::string Fill_Item_Field(const char* short_name, std::uint64_t position, const std::string& title);
    // The positions of the items of the target kind that the references of the source's list name.
    void Fill_Link_Fields(const std::string& field, Adm_Item& source, std::size_t list, Adm_Kind target, bool quiet);
    std::string Build_Pack_Layout_Text(const Adm_Item& pack) const;
    void Fill_Transport_Order();
    void Fill_Profile_Fields();

    std::unique_ptr<Adm_State> State;
    std::uint64_t Audio_Position = 0;
    std::vector<std::string> Channel_Speaker_Labels;
};

} // namespace orbicle
