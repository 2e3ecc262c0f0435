// Inflation of gzip-compressed ADM documents (S-ADM payloads of SMPTE ST 2116 bursts and of metadata-guided audio).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbicle {

// The output of one compressed document stops here: an ADM document is far below it.
constexpr std::uint64_t Max_Adm_Inflated = 64u << 20;
constexpr std::uint64_t Adm_Inflate_Start = 64u << 10;

// A gzip stream inflated into a buffer that grows only once it is full, to four times the output so far, up to
// Max_Adm_Inflated. What was produced before an error or the ceiling is kept.
std::vector<std::uint8_t> Inflate_Adm_Gzip(const std::uint8_t* data, std::size_t size);

} // namespace orbicle
