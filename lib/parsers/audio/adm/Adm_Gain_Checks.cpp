// Gains of audioBlockFormat elements and of matrix coefficients (ITU-R BS.2076), with the AdvSS emission upper
// limits (+10 dB for a block gain, +20 dB for a coefficient gain), the uniqueness of the input channels of one
// matrix, and the record of the coefficient sets of each channel format as they change from block to block.
#include "Adm_Numbers.h"
#include "Adm_State.h"

namespace orbicle {

namespace {

constexpr std::size_t Coefficient_Records_Kept = 256;

struct Gain_Limits {
    double Linear;
    double Decibels;
};
constexpr Gain_Limits Block_Gain_Limits{3.1622776601683795, 10}; // +10 dB as a linear factor
constexpr Gain_Limits Coefficient_Gain_Limits{10, 20};

// The unit of a gain item's gainUnit attribute (index 0): 0 linear, 1 dB, -1 invalid (reported on the item).
int Gain_Unit(Adm_State& state, Adm_Item& gain_item) {
    if (!(gain_item.Present_Attributes & 1) || gain_item.Attributes.empty()) return 0;
    const std::string& unit = gain_item.Attributes[0];
    if (unit == "linear") return 0;
    if (unit == "dB") return 1;
    Add_Coded_Value_Message(gain_item, Error, 0x80, Value_Malformed, state, unit, General);
    return -1;
}

// true when the text is a gain above the limit of its unit; a malformed text is reported on the target.
bool Above_Limit(Adm_State& state, int unit, const std::string& text, const Gain_Limits& limits, Adm_Item& target,
                 std::uint8_t index) {
    double value = 0;
    if (!Adm_Read_Double(text, value)) {
        Add_Coded_Value_Message(target, Error, index, Value_Malformed, state, text, General);
        return false;
    }
    if (unit < 0) return false;
    return value > (unit == 1 ? limits.Decibels : limits.Linear);
}

} // namespace

void Adm_State::Check_Block_Gain() {
    std::vector<Adm_Item>& gains = Kinds[Kind_gain].Items;
    std::vector<Adm_Item>& blocks = Kinds[Kind_audioBlockFormat].Items;
    if (gains.empty() || blocks.empty() || blocks.back().Elements.empty() || blocks.back().Elements[0].empty()) return;
    Adm_Item& block = blocks.back();
    const std::string text = block.Elements[0].back();
    const int unit = Gain_Unit(*this, gains.back());
    if (Above_Limit(*this, unit, text, Block_Gain_Limits, block, 0))
        Add_Message(block, Error, ":gain:gain element value \"" + text + "\" is not permitted", AdvSS_Emission);
}

void Adm_State::Check_Coefficient() {
    std::vector<Adm_Item>& coefficients = Kinds[Kind_coefficient].Items;
    std::vector<Adm_Item>& matrices = Kinds[Kind_matrix].Items;
    if (coefficients.empty() || matrices.empty() || matrices.back().Elements.empty() ||
        matrices.back().Elements[0].empty())
        return;
    Adm_Item& coefficient = coefficients.back();
    const int unit = Gain_Unit(*this, coefficient);
    if ((coefficient.Present_Attributes & 2) && coefficient.Attributes.size() > 1) {
        const std::string text = coefficient.Attributes[1];
        if (Above_Limit(*this, unit, text, Coefficient_Gain_Limits, coefficient, 0x81))
            Add_Message(coefficient, Error, ":gain:gain attribute value \"" + text + "\" is not permitted",
                        AdvSS_Emission);
    }
    Adm_Item& matrix = matrices.back();
    const std::string& channel = matrix.Elements[0].back();
    if (Matrix_Coefficient_Set.insert(channel).second) {
        Matrix_Coefficients.push_back(channel);
        return;
    }
    Add_Item_Message(matrix, Error, Kind_matrix, 0,
                     ":coefficient" + std::to_string(matrix.Elements[0].size() - 1) + ":coefficient value \"" +
                         channel + "\" shall be unique",
                     General);
}

void Adm_State::Record_Matrix_Coefficients() {
    const std::vector<Adm_Item>& channels = Kinds[Kind_audioChannelFormat].Items;
    if (!channels.empty()) {
        if (Coefficient_Records.size() < channels.size()) Coefficient_Records.resize(channels.size());
        std::vector<Block_Value_Record>& records = Coefficient_Records[channels.size() - 1];
        const std::size_t kept = channels.back().Elements.empty() ? 0 : channels.back().Elements[0].size();
        if ((records.empty() || records.back().Texts != Matrix_Coefficients) &&
            records.size() < Coefficient_Records_Kept)
            records.push_back({kept ? kept - 1 : 0, std::move(Matrix_Coefficients)});
    }
    Matrix_Coefficients.clear();
    Matrix_Coefficient_Set.clear();
}

} // namespace orbicle
