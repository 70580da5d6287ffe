// Number readers for the texts inside source keys and device ids.
// Threads: pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vesperine {

// An unsigned decimal number: an optional "+", then the digits 0-9 only, fitting in 64 bits.
std::optional<uint64_t> read_key_unsigned(std::string_view text);

// A plain decimal number: optional sign, digits with an optional point, optional exponent.
// "nan", "inf", hex forms and values beyond the float range are not numbers here.
std::optional<float> read_key_float(std::string_view text);

}  // namespace vesperine
