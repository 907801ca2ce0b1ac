/*
 * Implements the password encoding for login requests. A stream cipher keyed by the product
 * setting XORs the bytes in place. PasswordCipherString and PasswordCipherBase64 wrap it for text
 * and for header values, and WipeSecret zeroes the copies of keys and encoded passwords after use.
 */
#include "xasp/PasswordCipher.h"

#include <string.h>

#include <array>
#include <utility>

#include "common/ProductConfig.h"

namespace {

constexpr size_t kMaxKeyLength = ProductConfig::kMaxXaspLoginKeyLength;

} // namespace

std::string PasswordCipherKey()
{
    return ProductConfig::Instance().xaspLoginKey;
}

void PasswordCipherApply(std::string_view key, uint8_t* buffer, size_t length)
{
    // An empty or over-long key, or a null buffer with bytes to encode, leaves the buffer
    // unchanged.
    if (key.empty() || key.size() > kMaxKeyLength || (buffer == nullptr && length != 0))
        return;
    // The key schedule shuffles the identity permutation 0..255 while cycling through the key
    // bytes, so a 3-byte key repeats every 3 positions.
    std::array<uint8_t, 256> state{};
    for (size_t i = 0; i < state.size(); ++i)
        state[i] = static_cast<uint8_t>(i);
    uint8_t j = 0;
    for (size_t i = 0; i < state.size(); ++i) {
        j = static_cast<uint8_t>(j + state[i] + static_cast<uint8_t>(key[i % key.size()]));
        std::swap(state[i], state[j]);
    }
    uint8_t a = 0;
    uint8_t b = 0;
    // Each byte is XORed with the next key stream byte, which is why encoding twice with the same
    // key restores the input.
    for (size_t n = 0; n < length; ++n) {
        a = static_cast<uint8_t>(a + 1);
        b = static_cast<uint8_t>(b + state[a]);
        std::swap(state[a], state[b]);
        buffer[n] ^= state[static_cast<uint8_t>(state[a] + state[b])];
    }
    // The key stream state is as good as the password it encoded.
    explicit_bzero(state.data(), state.size());
}

void PasswordCipherApply(uint8_t* buffer, size_t length)
{
    std::string key = PasswordCipherKey();
    PasswordCipherApply(key, buffer, length);
    WipeSecret(key);
}

std::string PasswordCipherString(std::string_view text)
{
    std::string encoded(text);
    PasswordCipherApply(reinterpret_cast<uint8_t*>(encoded.data()), encoded.size());
    return encoded;
}

std::string EncodeBase64(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every 3 input bytes become 4 characters, rounded up, so 5 bytes reserve 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (left > 1)
            group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        // A last group of one byte gives two characters and "==", and a group of two bytes gives
        // one "="; for example, "M" encodes as "TQ==".
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

std::string PasswordCipherBase64(std::string_view text)
{
    // 768 bytes is the most input whose Base64 fits in 1024 characters; 769 bytes would need 1028.
    if (text.size() > kMaxPasswordBase64Input)
        return {};
    std::string encoded = PasswordCipherString(text);
    std::string base64 = EncodeBase64(encoded);
    // The encoded bytes turn back into the password, so they are wiped before returning.
    WipeSecret(encoded);
    return base64;
}

void WipeSecret(std::string& text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}
