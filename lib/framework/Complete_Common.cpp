// Completion common to all stream kinds: values that follow from other values of the same stream (format from
// the codec identifier, bit rates, durations and sizes from one another), the constant-bit-rate mark, and the
// merge of the two impaired-service items.
#include "framework/Completion_Steps.h"
#include "framework/File__Analyze.h"

#include <algorithm>

namespace orbicle {

using namespace completion;

namespace {

std::uint64_t Index_Of_Generic(StreamKind kind, std::int32_t generic) {
    return File__Analyze::Get_Generic_Field_Index(kind, generic);
}

// The first item equal to either text, or npos.
std::size_t Find_Either(const std::vector<vosk::WideString>& items, std::u16string_view a, std::u16string_view b) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == a || items[i] == b) return i;
    return vosk::WideString::npos;
}

// The size a stream contributes to the others' room: its encoded size, else its size; unknown without either.
bool Stream_Size_Of(File__Analyze& parser, StreamKind kind, std::uint64_t position, double& bytes) {
    vosk::WideString size = Text_Generic(parser, kind, position, Generic_StreamSize_Encoded);
    if (size.empty()) size = Text_Generic(parser, kind, position, Generic_StreamSize);
    if (size.empty()) return false;
    bytes = As_Float(size);
    return true;
}

constexpr StreamKind Sized_Kinds[] = {StreamKind::Video, StreamKind::Audio, StreamKind::Text, StreamKind::Image};

// The bytes of the file that the stream may hold: the file less the sizes of the other streams and the header.
// A stream of unknown size among the others leaves the whole file.
double Room_For_Stream(File__Analyze& parser, StreamKind kind, std::uint64_t position) {
    const double room = static_cast<double>(parser.Source_Size);
    double others = As_Float(Text(parser, StreamKind::General, 0, "HeaderSize"));
    if (Stream_Size_Sum* sum = Stream_Size_Sum::Of(parser)) {
        double streams = 0;
        if (!sum->Sum_Of_Others(kind, position, streams)) return room;
        others += streams;
    } else {
        for (StreamKind other : Sized_Kinds)
            for (std::uint64_t i = 0; i < parser.Count_Streams(other); ++i) {
                if (other == kind && i == position) continue;
                double bytes = 0;
                if (!Stream_Size_Of(parser, other, i, bytes)) return room;
                others += bytes;
            }
    }
    return others < room ? room - others : room;
}

// The sum in use on this thread (the innermost, when passes of several parsers nest).
thread_local Stream_Size_Sum* Current_Sum = nullptr;

} // namespace

Stream_Size_Sum::Stream_Size_Sum(File__Analyze& parser) : Parser(parser), Outer(Current_Sum) {
    Current_Sum = this;
}

Stream_Size_Sum::~Stream_Size_Sum() {
    Current_Sum = Outer;
}

Stream_Size_Sum* Stream_Size_Sum::Of(const File__Analyze& parser) {
    for (Stream_Size_Sum* sum = Current_Sum; sum; sum = sum->Outer)
        if (&sum->Parser == &parser) return sum;
    return nullptr;
}

std::size_t Stream_Size_Sum::Slot_Of(StreamKind kind) {
    switch (kind) {
    case StreamKind::Video:
        return 0;
    case StreamKind::Audio:
        return 1;
    case StreamKind::Text:
        return 2;
    case StreamKind::Image:
        return 3;
    default:
        return Kinds;
    }
}

Stream_Size_Sum::Size Stream_Size_Sum::Read(StreamKind kind, std::uint64_t position) const {
    Size size;
    size.Known = Stream_Size_Of(Parser, kind, position, size.Bytes);
    return size;
}

void Stream_Size_Sum::Sum_All() {
    Known_Bytes = 0;
    Unknown = 0;
    for (StreamKind kind : Sized_Kinds) {
        std::vector<Size>& sizes = Sizes[Slot_Of(kind)];
        sizes.clear();
        const std::uint64_t count = Parser.Count_Streams(kind);
        sizes.reserve(count);
        for (std::uint64_t position = 0; position < count; ++position) {
            sizes.push_back(Read(kind, position));
            if (sizes.back().Known)
                Known_Bytes += sizes.back().Bytes;
            else
                ++Unknown;
        }
    }
    Summed = true;
}

void Stream_Size_Sum::Refresh(StreamKind kind, std::uint64_t position) {
    const std::size_t slot = Slot_Of(kind);
    if (!Summed || slot == Kinds || position >= Sizes[slot].size()) return;
    Size& stored = Sizes[slot][position];
    const Size now = Read(kind, position);
    if (stored.Known)
        Known_Bytes -= stored.Bytes;
    else
        --Unknown;
    if (now.Known)
        Known_Bytes += now.Bytes;
    else
        ++Unknown;
    stored = now;
}

bool Stream_Size_Sum::Sum_Of_Others(StreamKind kind, std::uint64_t position, double& others) {
    bool counts_held = Summed;
    for (StreamKind sized : Sized_Kinds)
        counts_held = counts_held && Sizes[Slot_Of(sized)].size() == Parser.Count_Streams(sized);
    if (!counts_held) Sum_All();
    const std::size_t slot = Slot_Of(kind);
    const Size* own = slot != Kinds && position < Sizes[slot].size() ? &Sizes[slot][position] : nullptr;
    if (Unknown > (own && !own->Known ? 1u : 0u)) return false;
    others = own && own->Known ? Known_Bytes - own->Bytes : Known_Bytes;
    return true;
}

double completion::Audio_Frames_Duration(File__Analyze& parser, std::uint64_t position) {
    const vosk::WideString count = Text(parser, StreamKind::Audio, position, "FrameCount");
    const vosk::WideString samples = Text(parser, StreamKind::Audio, position, "SamplesPerFrame");
    const vosk::WideString rate = Text(parser, StreamKind::Audio, position, "SamplingRate");
    // A count derived from a duration is no count of frames.
    if (count.empty() || samples.empty() || rate.empty() ||
        !Text(parser, StreamKind::Audio, position, "FrameCount_Source").empty())
        return 0;
    for (const vosk::WideString* text : {&count, &samples, &rate})
        if (text->find(u" / ") != vosk::WideString::npos) return 0;
    const double hertz = As_Float(rate);
    if (hertz <= 0) return 0;
    return static_cast<double>(As_Integer(count)) * As_Float(samples) * 1000 / hertz;
}

double completion::Derived_Stream_Size(File__Analyze& parser, StreamKind kind, std::uint64_t position, double bit_rate,
                                       double duration, bool exact) {
    const double size = duration * bit_rate * 0.125 / 1000;
    if (parser.Is_Sub_Parser || parser.Source_Size == No_Value || parser.Source_Size == 0) return size;
    const double room = Room_For_Stream(parser, kind, position);
    // The bytes of the half millisecond a rounded duration may be off by (and of a rounding of the product).
    const double slack = (exact ? 0 : bit_rate * 0.5 * 0.125 / 1000) + 1;
    if (size > room) return size <= room + slack ? room : -1;
    // A raw stream alone in its file is the file less its header.
    const bool alone = parser.Count_Streams(StreamKind::Video) + parser.Count_Streams(StreamKind::Audio) +
                           parser.Count_Streams(StreamKind::Text) + parser.Count_Streams(StreamKind::Image) ==
                       1;
    if (!exact && alone && size + slack >= room &&
        Text_Generic(parser, kind, position, Generic_Format) == Text(parser, StreamKind::General, 0, "Format"))
        return room;
    return size;
}

void File__Analyze::Complete_Stream_Common(StreamKind kind, std::uint64_t position) {
    const std::uint64_t format_index = Index_Of_Generic(kind, Generic_Format);
    const std::uint64_t duration_index = Index_Of_Generic(kind, Generic_Duration);
    const std::uint64_t stream_size_index = Index_Of_Generic(kind, Generic_StreamSize);

    // 1. Format from the codec identifier.
    if (Text_Generic(*this, kind, position, Generic_Format).empty())
        Fill_Field(kind, position, format_index, Text_Generic(*this, kind, position, Generic_CodecID));

    // 2. Bit rates from the stream size. An Image keeps a bit rate among its extra fields, hence by name.
    if (kind == StreamKind::Video || kind == StreamKind::Audio || kind == StreamKind::Text ||
        kind == StreamKind::Image) {
        const vosk::WideString duration_text = Text_Generic(*this, kind, position, Generic_Duration);
        double duration = As_Float(duration_text);
        // An audio parser's frames give the duration before its rounding to the millisecond.
        if (kind == StreamKind::Audio) {
            const double from_frames = Audio_Frames_Duration(*this, position);
            if (from_frames > 0) duration = from_frames;
        }
        if (kind == StreamKind::Video) {
            const vosk::WideString frame_count = Text_Generic(*this, kind, position, Generic_FrameCount);
            const vosk::WideString frame_rate = Text_Generic(*this, kind, position, Generic_FrameRate);
            if (!frame_count.empty() && !frame_rate.empty()) {
                const std::uint64_t count = As_Integer(frame_count);
                const double rate = As_Float(frame_rate);
                if (count != 0 && rate != 0) {
                    const double from_frames = static_cast<double>(count) * 1000 / rate;
                    if (from_frames != 0) duration = from_frames;
                }
            }
        }

        const vosk::WideString stream_size = Text_Generic(*this, kind, position, Generic_StreamSize);
        if (Text(*this, kind, position, "BitRate").empty() && !stream_size.empty() && !duration_text.empty()) {
            const std::uint64_t size = As_Integer(stream_size);
            if (duration > 0 && size != 0)
                Fill_Field_By_Name_Float(kind, position, "BitRate", static_cast<double>(size) * 8000 / duration, 0);
        }

        const vosk::WideString encoded_size = Text_Generic(*this, kind, position, Generic_StreamSize_Encoded);
        if (Text_Generic(*this, kind, position, Generic_BitRate_Encoded).empty() && !encoded_size.empty() &&
            !duration_text.empty()) {
            const std::uint64_t size = As_Integer(encoded_size);
            if (duration > 0)
                Fill_Field_Float(kind, position, Index_Of_Generic(kind, Generic_BitRate_Encoded),
                                 static_cast<double>(size) * 8000 / duration, 0);
        }
    }

    // 3. Duration and stream size from the bit rate. Other streams (time codes, chapters) have no such relation.
    if (kind != StreamKind::Other) {
        const vosk::WideString duration_text = Text_Generic(*this, kind, position, Generic_Duration);
        const vosk::WideString stream_size = Text_Generic(*this, kind, position, Generic_StreamSize);
        const vosk::WideString bit_rate = Text(*this, kind, position, "BitRate");
        if (duration_text.empty() && !stream_size.empty() && !bit_rate.empty()) {
            const std::uint64_t size = As_Integer(stream_size);
            const std::uint64_t rate = As_Integer(bit_rate);
            if (size != 0 && rate != 0) {
                const double duration = static_cast<double>(size) * 8 * 1000 / static_cast<double>(rate);
                Fill_Field_Float(kind, position, duration_index, duration, 0);
                // The sample count from the duration before its rounding to the millisecond (a 48 kHz stream of
                // 94 frames of 512 samples lasts 1002.667 ms, not 1003), unless the frames counted give it.
                const double sampling_rate =
                    kind == StreamKind::Audio ? As_Float(Text(*this, kind, position, "SamplingRate")) : 0;
                if (sampling_rate > 0 && Audio_Frames_Duration(*this, position) == 0 &&
                    Text(*this, kind, position, "SamplingCount").empty())
                    Fill_Field_By_Name_Float(kind, position, "SamplingCount", duration / 1000 * sampling_rate, 0);
            }
        }
        if (stream_size.empty() && !bit_rate.empty() && !duration_text.empty() &&
            bit_rate.find(u" / ") == vosk::WideString::npos) {
            const double from_frames = kind == StreamKind::Audio ? Audio_Frames_Duration(*this, position) : 0;
            const double duration = from_frames > 0 ? from_frames : As_Float(duration_text);
            const double rate = As_Float(bit_rate);
            // A rate that is a maximum (a VBR stream's declared rate) gives more bytes than the file holds: no
            // stream of a file is larger than the file.
            if (duration > 0 && rate > 0) {
                const double size = Derived_Stream_Size(*this, kind, position, rate, duration, from_frames > 0);
                if (size >= 0) Fill_Field_Float(kind, position, stream_size_index, size, 0);
            }
        }
    }

    // 4. A maximum equal to the bit rate says nothing more: the stream is constant-bit-rate.
    const vosk::WideString bit_rate = Text(*this, kind, position, "BitRate");
    if (!bit_rate.empty() && Text_Generic(*this, kind, position, Generic_BitRate_Maximum) == bit_rate) {
        Clear_Field(kind, position, Index_Of_Generic(kind, Generic_BitRate_Maximum));
        if (Text_Generic(*this, kind, position, Generic_BitRate_Mode).empty())
            Fill_Field(kind, position, Index_Of_Generic(kind, Generic_BitRate_Mode), u"CBR");
    }

    // 5. The music-and-effects and dialogue parts of a hearing- or visually-impaired service are one service.
    const vosk::WideString service_kind = Text(*this, kind, position, "ServiceKind");
    if (!service_kind.empty()) {
        std::vector<vosk::WideString> items = Split_Items(service_kind, u" / ");
        if (items.size() >= 2) {
            const std::size_t a = Find_Either(items, u"HI-ME", u"VI-ME");
            const std::size_t b = Find_Either(items, u"HI-D", u"VI-D");
            if (a != vosk::WideString::npos && b != vosk::WideString::npos) {
                const std::size_t low = std::min(a, b);
                const std::size_t high = std::max(a, b);
                items[low] = u"HI";
                items.erase(items.begin() + static_cast<std::ptrdiff_t>(high));
                Fill_Field_By_Name(kind, position, "ServiceKind", Join_Items(items, u" / "), true);

                // The display list holds one text per item; a shorter one is changed where it has the items.
                const vosk::WideString display = Text(*this, kind, position, "ServiceKind/String");
                if (!display.empty()) {
                    std::vector<vosk::WideString> texts = Split_Items(display, u" / ");
                    if (low < texts.size()) texts[low] = u"Hearing Impaired";
                    if (high < texts.size()) texts.erase(texts.begin() + static_cast<std::ptrdiff_t>(high));
                    Fill_Field_By_Name(kind, position, "ServiceKind/String", Join_Items(texts, u" / "), true);
                }
            }
        }
    }
}

} // namespace orbicle
