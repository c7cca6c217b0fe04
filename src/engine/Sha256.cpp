/*
 * Hashes a whole buffer in one OpenSSL call and gives the 32 bytes back, or nothing when the call
 * fails.
 */
#include "engine/Sha256.hpp"

#include <openssl/evp.h>

namespace engine {

std::optional<Sha256Digest> sha256_of(std::string_view bytes)
{
    Sha256Digest digest{};
    unsigned int len = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr) != 1 || len != digest.size())
        return std::nullopt;
    return digest;
}

}  // namespace engine
