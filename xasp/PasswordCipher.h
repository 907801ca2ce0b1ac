#pragma once
// Encoding of passwords in XASP login requests. This is obfuscation on the
// wire, not protection: the stream cipher (RC4) runs under one key that every
// station and server shares, so anyone who knows the key reads the
// passwords. It is kept because the servers decode exactly this form.
//
// The key is a product setting ("XASP_LOGIN_KEY" in xa_config.ini,
// ProductConfig) whose default is the key the servers use unless they are
// configured alike.
//
// Callers hold passwords in buffers they wipe (WipeSecret) when done; none of
// these functions logs what it is given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The key in force: the product setting.
std::string PasswordCipherKey();

// Encodes the first `length` bytes in place under the key in force; applying
// it twice restores them.
void PasswordCipherApply(uint8_t* buffer, size_t length);
// The same under a given key of 1 to 256 bytes (nothing happens for another
// key length).
void PasswordCipherApply(std::string_view key, uint8_t* buffer, size_t length);

// The encoded bytes of a text of any length; same length as the text, zero
// bytes possible.
std::string PasswordCipherString(std::string_view text);

// Base64 (RFC 4648, padded, no line breaks) of PasswordCipherString, for a
// header value. Empty when the Base64 text would need more than 1024
// characters (a text above 768 bytes): such a password cannot travel, and the
// caller must refuse it rather than send an empty value.
std::string PasswordCipherBase64(std::string_view text);
inline constexpr size_t kMaxPasswordBase64Length = 1024;
inline constexpr size_t kMaxPasswordBase64Input = kMaxPasswordBase64Length / 4 * 3;

// Base64 of bytes (RFC 4648 alphabet, "=" padding).
std::string EncodeBase64(std::string_view bytes);

// Overwrites the text's bytes with zeros in a way the compiler keeps, then
// empties it.
void WipeSecret(std::string& text);
