#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Compact JSON output for the input profile encoder. Reals use the shortest text that reads back
// to the same double, laid out as Python's repr does (a zero fraction on integral values, exponent
// form below 1e-4 and from 1e16), so profiles written here are byte-identical to what common JSON
// tools produce for the same values.
namespace harlix::json_text {

// Appends `text` as a JSON string: quotes, backslash and control characters escaped, everything
// else (UTF-8 included) as is. Throws std::invalid_argument when `text` is not valid UTF-8.
void append_string(std::string &out, std::string_view text);

// Appends a finite double in shortest round-trip form ("1.0", "0.5", "1e-05", "1e+16").
// Throws std::invalid_argument for NaN or infinity, which JSON cannot hold.
void append_real(std::string &out, double value);

void append_unsigned(std::string &out, std::uint64_t value);

} // namespace harlix::json_text
