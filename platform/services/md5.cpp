/*
 * Hashes bytes in one OpenSSL call, and the text form is built from that same digest through a
 * digit table.
 */
#include "platform/services/md5.h"

#include <openssl/evp.h>

#include "platform/core/log.h"

namespace platform {

std::array<std::uint8_t, 16> Md5(std::string_view bytes) {
    std::array<std::uint8_t, 16> digest{};
    unsigned int size = 0;
    // EVP_Digest fails only when the algorithm is unavailable (an OpenSSL built without it).
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1 ||
        size != digest.size()) {
        Log::Error("Md5: the digest is not available from OpenSSL");
        // Failure reaches the caller only as sixteen zero bytes, which Md5Hex spells as 32 '0'
        // characters.
        digest.fill(0);
    }
    return digest;
}

std::string Md5Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const std::array<std::uint8_t, 16> digest = Md5(bytes);
    std::string hex(32, '0');
    for (size_t i = 0; i < digest.size(); ++i) {
        // High nibble first: byte 0xa7 at index 1 puts 'a' in hex[2] and '7' in hex[3].
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0xf];
    }
    return hex;
}

}  // namespace platform
