// Fuzz target of the agents' version-3 text cipher: the input is a stored
// text as a file or a server holds it, read both as cipher bytes and as its
// Base64 form, under the built-in key.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "agent/core/CipherKeySetting.h"
#include "agent/core/StringCipher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CStringCipher cipher(static_cast<uint32_t>(kDefaultStringCipherKey),
                         static_cast<uint32_t>(kDefaultStringCipherKey >> 32));
    const QByteArray plain = cipher.DecryptToByteArray(input);
    // A text that opens is never larger than the unpacking limit.
    if (plain.size() > CStringCipher::kMaxUncompressedSize && plain.size() > input.size())
        __builtin_trap();
    cipher.DecryptToString(QString::fromLatin1(input));
    return 0;
}
