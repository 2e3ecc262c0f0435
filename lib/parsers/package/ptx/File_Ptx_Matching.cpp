// Which of a session's files are the audio of its tracks. A session lists more files than its tracks play (other
// roles and purposes, reference tones), and a file name need not equal its track name: up to five passes, from the
// strictest to the loosest, each run only while none has found a file.
#include "parsers/package/ptx/File_Ptx.h"

#include "framework/Referenced_Source.h"

#include <array>
#include <string_view>

namespace orbicle {

namespace {

// "EVAW": the purpose of WAV files.
constexpr std::uint32_t Purpose_Wav = 0x45564157;
constexpr std::uint8_t Role_Audio_File = 2;

constexpr std::array<std::u16string_view, 5> Reference_Tone_Names = {
    u"1 kHz @ -20dB.wav", u"1K@-20db.wav", u"1K@0VU-20REF.wav", u"1k@0vu -20.wav", u"1Khz@-20dB.wav",
};

} // namespace

bool Ptx_Is_Not_Reference_Tone(const vosk::WideString& name) {
    const std::u16string_view text(name);
    for (const std::u16string_view tone : Reference_Tone_Names)
        if (text == tone) return false;
    return text.find(u".1Khz.wav") == std::u16string_view::npos && text.find(u"_1KTONE_") == std::u16string_view::npos;
}

void File_Ptx::Add_Reference(const Ptx_File_Entry& entry) {
    if (!Resolver) return;
    auto source = std::make_unique<Referenced_Source>();
    source->StreamKind = static_cast<std::int32_t>(StreamKind::Audio);
    source->Append_Path(Directory + u"/" + entry.Name);
    Resolver->Add_Source(std::move(source));
}

// Passes 1 and 2: entry i goes with track i - s, s counting the entries passed over before the first match.
bool File_Ptx::Match_By_Track_Order(bool by_purpose) {
    std::uint64_t skipped = 0;
    for (std::size_t i = 0; i < Files.size(); ++i) {
        const Ptx_File_Entry& entry = Files[i];
        const std::size_t j = i - skipped;
        bool match = false;
        if (entry.Role == Role_Audio_File && j < Ptx_Track_Names.size() && Ptx_Is_Not_Reference_Tone(entry.Name) &&
            (!by_purpose || entry.Purpose == Purpose_Wav)) {
            const vosk::WideString wav_name = Ptx_Track_Names[j] + u".wav";
            const std::size_t at = entry.Name_Lower.find(wav_name);
            if (by_purpose) {
                // The track name and ".wav" end the file name.
                match = at != vosk::WideString::npos && at + wav_name.size() == entry.Name_Lower.size();
            } else {
                // The file name begins with the track name, or holds the track name and ".wav" where a name one
                // character longer than the track name would end.
                match = entry.Name_Lower.compare(0, Ptx_Track_Names[j].size(), Ptx_Track_Names[j]) == 0 ||
                        (at != vosk::WideString::npos && at + 5 == Ptx_Track_Names[j].size());
            }
        }
        if (match)
            Add_Reference(entry);
        else if (Resolver->Count_Sources() == 0)
            ++skipped;
    }
    if (Resolver->Count_Sources() != 0 && Resolver->Count_Sources() != Ptx_Track_Names.size()) {
        Resolver->Sources.clear();
        return false;
    }
    return Resolver->Count_Sources() != 0;
}

void File_Ptx::Match_Tracks_To_Files() {
    if (!Resolver) return;
    const bool several = Ptx_Track_Names.size() >= 2 || Files.size() == 1;
    const auto candidate = [](const Ptx_File_Entry& entry) {
        return entry.Role == Role_Audio_File && Ptx_Is_Not_Reference_Tone(entry.Name);
    };

    if (several && Match_By_Track_Order(true)) return;
    if (several && Match_By_Track_Order(false)) return;
    if (several) {
        // Pass 3: any track name that begins the file name.
        for (const Ptx_File_Entry& entry : Files) {
            if (!candidate(entry) || entry.Purpose != Purpose_Wav) continue;
            for (const vosk::WideString& track : Ptx_Track_Names)
                if (track.size() <= entry.Name_Lower.size() && entry.Name_Lower.compare(0, track.size(), track) == 0) {
                    Add_Reference(entry);
                    break;
                }
        }
        if (Resolver->Count_Sources() != 0) return;
    }
    // Pass 4: every WAV file; pass 5: every file.
    for (const Ptx_File_Entry& entry : Files)
        if (candidate(entry) && entry.Purpose == Purpose_Wav) Add_Reference(entry);
    if (Resolver->Count_Sources() != 0) return;
    for (const Ptx_File_Entry& entry : Files)
        if (candidate(entry)) Add_Reference(entry);
}

} // namespace orbicle
