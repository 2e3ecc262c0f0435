#include "WideStringList.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace vosk {

const WideString& Shared_Empty_WideString() {
    static const WideString Empty;
    return Empty;
}

namespace {

// Capacity to reserve before growing a container so that the given index exists: the next power of two, so that
// repeated growth stays amortised linear.
std::size_t Growth_Capacity(std::uint64_t index) {
    if (index >= (std::uint64_t(1) << 62)) return index; // beyond any real allocation: let reserve fail as usual
    return std::bit_ceil(index + 1);
}

// A place for writes through a growing accessor given the index that names nothing: they land here and are lost.
WideString& Discarded_WideString() {
    thread_local WideString Scratch;
    Scratch.clear();
    return Scratch;
}

// Every occurrence of the quote written twice becomes one quote, left to right without overlap.
void Unescape_Quotes(WideString& item, const WideString& quote, const WideString& doubledQuote) {
    std::size_t found = item.find(doubledQuote);
    if (found == WideString::npos) return;
    WideString result;
    result.reserve(item.size());
    std::size_t from = 0;
    for (; found != WideString::npos; found = item.find(doubledQuote, from)) {
        result.append(item, from, found - from);
        result += quote;
        from = found + doubledQuote.size();
    }
    result.append(item, from, WideString::npos);
    item = std::move(result);
}

} // namespace

WideStringList::WideStringList() : Separator(u";"), Quote(u"\""), Max(No_Index) {}

WideStringList::WideStringList(const WideString& text) : WideStringList() {
    Split_Text(text);
}

WideStringList::WideStringList(const char16_t* text) : WideStringList() {
    if (text) Split_Text(WideString(text));
}

WideStringList& WideStringList::operator=(WideStringList&& other) noexcept {
    if (this != &other) std::vector<WideString>::operator=(std::move(other));
    return *this;
}

WideStringList& WideStringList::Assign_Items(const WideStringList& other) {
    if (this != &other) std::vector<WideString>::operator=(other);
    return *this;
}

void WideStringList::Set_Separator(std::uint64_t level, const WideString& separator) {
    if (level != 0 || separator.empty() || separator == Separator) return;
    Separator = separator;
}

void WideStringList::Set_Quote(const WideString& quote) {
    if (quote != Quote) Quote = quote;
}

void WideStringList::Set_Max(std::uint64_t level, std::uint64_t count) {
    if (level != 0 || count == 0) return;
    Max = count;
}

const WideString& WideStringList::Get_Item(std::uint64_t index) const {
    if (index >= size()) return Shared_Empty_WideString();
    return (*this)[index];
}

WideString& WideStringList::Get_Item_Growing(std::uint64_t index) {
    if (index == No_Index) return Discarded_WideString();
    if (index >= size()) Set_Item(WideString(), index);
    return (*this)[index];
}

void WideStringList::Set_Item(const WideString& text, std::uint64_t index) {
    if (index == No_Index) return;
    if (index < size()) {
        (*this)[index] = text;
        return;
    }
    WideString value(text); // the text may be one of our items, which growing would move
    reserve(Growth_Capacity(index));
    resize(index);
    push_back(std::move(value));
}

std::uint64_t WideStringList::Find_Item(const WideString& text, std::uint64_t start, const WideString& op,
                                        std::uint8_t options) const {
    for (std::uint64_t index = start; index < size(); ++index)
        if ((*this)[index].Compare_By_Operator(text, op, options)) return index;
    return No_Index;
}

void WideStringList::Append_Items(const WideStringList& other) {
    const std::size_t count = other.size(); // other may be this list
    reserve(size() + count);
    for (std::size_t index = 0; index < count; ++index)
        push_back(other[index]);
}

void WideStringList::Split_Text(const WideString& text) {
    clear();
    const std::size_t length = text.size();
    const std::size_t quoteLength = Quote.size();
    const WideString doubledQuote = Quote + Quote;
    std::size_t position = 0;
    while (position < length) {
        WideString item;
        if (quoteLength && text[position] == Quote[0]) {
            // Quoted item: runs to the first quote character that is not doubled, or to the end of the text.
            const char16_t quoteChar = Quote[0];
            std::size_t end = length;
            std::size_t scan = position + 1;
            while (scan < length) {
                if (text[scan] == quoteChar) {
                    if (scan + 1 < length && text[scan + 1] == quoteChar) {
                        scan += 2;
                        continue;
                    }
                    end = scan + 1; // the closing quote is part of the item for now
                    break;
                }
                ++scan;
            }
            const std::size_t begin = std::min(position + quoteLength, length);
            if (end > begin) item.assign(text, begin, end - begin);
            position += item.size() + quoteLength;
            if (!item.empty() && item.back() == quoteChar) {
                item.pop_back();
                position += quoteLength; // the one character after the closing quote (normally the separator)
            }
        } else {
            // Plain item: up to the next separator, or the rest of the text.
            std::size_t end = text.find(Separator, position);
            if (end == WideString::npos) end = length;
            item.assign(text, position, end - position);
            position += item.size() + Separator.size();
        }
        if (quoteLength) Unescape_Quotes(item, Quote, doubledQuote);
        if (size() < Max) push_back(std::move(item));
    }
}

WideString WideStringList::Join_Text() const {
    WideString result;
    if (empty()) return result;
    std::size_t total = 0;
    for (const WideString& item : *this)
        total += item.size() + Separator.size() + 2 * Quote.size();
    result.reserve(total);
    for (const WideString& item : *this) {
        const bool hasQuote = !Quote.empty() && item.find(Quote) != WideString::npos;
        if (!hasQuote && item.find(Separator) == WideString::npos && item.find_first_of(u"\r\n") == WideString::npos) {
            result += item;
        } else if (hasQuote) {
            result += Quote;
            std::size_t from = 0;
            for (std::size_t found = item.find(Quote); found != WideString::npos; found = item.find(Quote, from)) {
                result.append(item, from, found + Quote.size() - from);
                result += Quote;
                from = found + Quote.size();
            }
            result.append(item, from, WideString::npos);
            result += Quote;
        } else {
            result += Quote;
            result += item;
            result += Quote;
        }
        result += Separator;
    }
    result.resize(result.size() - Separator.size());
    return result;
}

} // namespace vosk
