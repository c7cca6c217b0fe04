// SHA-256 digests, to tell that large contents are the same as before without keeping them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

using Sha256Digest = std::array<std::uint8_t, 32>;

// None when the cryptography library fails.
std::optional<Sha256Digest> sha256_of(std::string_view bytes);

}  // namespace engine
