/*
 * Checks device descriptions and element readings from input backends before they are used.
 * validate_device throws std::invalid_argument with one of four fixed messages on the first failed
 * check. element_value_valid returns false instead, checking a value against the range its element
 * kind allows.
 */
#include "input_device.h"

#include "input_profile_validation.h"

#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

namespace harlix {
namespace {

constexpr std::size_t kMaxElements = 8192;
constexpr std::size_t kMaxKeyBytes = 1024;
constexpr std::size_t kMaxNameBytes = 256;
constexpr float kMaxRelativeMagnitude = 1000000.0f;

// Keys and names come from drivers and may be any UTF-8, but never carry control bytes: they end
// up in logs, documents and the interface.
bool printable_bytes(std::string_view text, std::size_t maxBytes) noexcept
{
    // Bytes from 0x80 up pass, so multi-byte UTF-8 is accepted, though its well-formedness is not
    // checked here.
    if (text.empty() || text.size() > maxBytes)
        return false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

} // namespace

void validate_device(const device_descriptor &descriptor)
{
    if (!is_profile_identifier(descriptor.backend) || !printable_bytes(descriptor.key, kMaxKeyBytes)
        || !printable_bytes(descriptor.name, kMaxNameBytes))
        throw std::invalid_argument("Invalid device identity");
    // Any kind value above 5 is refused.
    if (static_cast<unsigned>(descriptor.kind) > 5)
        throw std::invalid_argument("Invalid device kind");
    if (descriptor.elements.empty() || descriptor.elements.size() > kMaxElements)
        throw std::invalid_argument("Invalid device element count");
    // element_order judges duplicates: two elements it ranks as equivalent fail the insert even if
    // they differ in other fields.
    std::set<input_element, element_order> seen;
    for (const input_element &element : descriptor.elements) {
        if (!element.valid() || !seen.insert(element).second)
            throw std::invalid_argument("Invalid or duplicate device element");
    }
}

bool element_value_valid(const input_element &element, float value) noexcept
{
    if (!element.valid() || !std::isfinite(value))
        return false;
    switch (element.kind) {
    case element_kind::key:
    case element_kind::button:
    case element_kind::contact:
    case element_kind::hat:
        // Two-state kinds accept exactly 0 or 1, while relative deltas only need a finite
        // magnitude of at most one million.
        return value == 0.0f || value == 1.0f;
    case element_kind::axis:
    case element_kind::pitch_bend:
        return value >= -1.0f && value <= 1.0f;
    case element_kind::relative:
        return std::fabs(value) <= kMaxRelativeMagnitude;
    case element_kind::absolute:
    case element_kind::note:
    case element_kind::control_change:
    case element_kind::poly_pressure:
    case element_kind::channel_pressure:
        return value >= 0.0f && value <= 1.0f;
    }
    // Reached only for a kind value outside the listed enumerators.
    return false;
}

} // namespace harlix
