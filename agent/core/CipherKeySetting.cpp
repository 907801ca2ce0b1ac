/*
 * Finds the 64-bit key for the agent's texts from the SETUP/AGENT_CIPHER_KEY value of
 * xa_config.ini beside the module, falling back to the built-in key.
 */
#include "agent/core/CipherKeySetting.h"

#include <QFileInfo>
#include <QSettings>

#include "agent/core/Progress.h"
#include "platform/AsciiText.h"
#include "platform/ModulePath.h"

// Reads exactly 16 hex digits, most significant first, four bits each; any other length or
// non-digit fails and leaves `key` unchanged.
bool ParseCipherKeyHex(const std::string& text, uint64_t& key)
{
    if (text.size() != 16)
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        const int digit = platform::HexDigitValue(c);
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<uint64_t>(digit);
    }
    key = value;
    return true;
}

uint64_t ReadStringCipherKey(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (!QFileInfo(file).isFile())
        return kDefaultStringCipherKey;
    const QSettings settings(file, QSettings::IniFormat);
    const QString text = settings.value(QStringLiteral("SETUP/AGENT_CIPHER_KEY")).toString().trimmed();
    if (text.isEmpty())
        return kDefaultStringCipherKey;
    uint64_t key = 0;
    // A zero key counts as invalid too.
    if (!ParseCipherKeyHex(text.toStdString(), key) || key == 0) {
        xaagent::PrintProgressOf(path, ": AGENT_CIPHER_KEY is not 16 hexadecimal digits; using the built-in key\n");
        return kDefaultStringCipherKey;
    }
    return key;
}

uint64_t AgentStringCipherKey()
{
    // Read once per process; the anchor's address locates this library's own file, not the host
    // program's.
    static const uint64_t key = [] {
        static const int anchor = 0;
        const std::string folder = platform::FolderOf(platform::ModuleFilePathOf(&anchor));
        return ReadStringCipherKey(folder + "/xa_config.ini");
    }();
    return key;
}
