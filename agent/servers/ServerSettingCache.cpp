/*
 * Keeps the last text of each server reply type and each client-defined setting in maps guarded by
 * one recursive lock, and sets a changed flag when a save brings new text. The local subclass
 * overrides both saves so that only a changed entry goes on to WriteValue, which seals it with the
 * credential cipher and writes it into the INI file chosen by SetFile. Reads open the file,
 * decrypt sealed values and read older unsealed values with the version 3 text cipher. Public
 * methods take the lock and then call helpers that take it again, so it has to be recursive. Until
 * SetFile names a file, writes do nothing and reads return false.
 */
#include "agent/servers/ServerSettingCache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <regex>

#include "agent/core/CipherKeySetting.h"
#include "agent/core/Progress.h"
#include "agent/core/StringCipher.h"
#include "agent/rpc/SoapXmlText.h"
#include "agent/soap/ManagementTypeIds.h"
#include "platform/CredentialCipher.h"

using xaagent::PrintProgressOf;

namespace {

// Empties the schema's password members (logins of devices, users'
// passwords and second passwords, ...); flags such as isDualPassword stay.
std::string BlankPasswords(const std::string& xml)
{
    // The namespace prefix is optional, and the closing tag must repeat it through \1; the content
    // may hold no '<'. So `<np:password a="1">x</np:password>` becomes `<np:password
    // a="1"></np:password>`, while self-closing or nested elements stay as they are.
    static const std::regex element(
        R"(<((?:[A-Za-z_][\w.-]*:)?(?:password|secondPassword|defaultPassword|oldPassword|newPassword))(\s[^>]*)?>[^<]*</\1>)");
    return std::regex_replace(xml, element, "<$1$2></$1>");
}

// Makes the missing folders of `path` (0700 each).
void MakeFolders(const QString& path)
{
    // Builds each prefix in turn: "/a/b/c" gives "/a", then "/a/b", then "/a/b/c". A prefix that
    // exists is skipped, and a mkdir that fails because the folder appeared in the meantime is not
    // an error; a real failure stops the loop and leaves the deeper folders unmade.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split('/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += '/' + part;
        if (QFileInfo::exists(current))
            continue;
        if (::mkdir(QFile::encodeName(current).constData(), 0700) != 0 && !QFileInfo(current).isDir()) {
            PrintProgressOf("setting cache: cannot make folder ", current.toStdString(), "\n");
            return;
        }
    }
}

std::string ToUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

// ---- CServerSettingCache

bool CServerSettingCache::SaveSoapObject(int typeId, const void* soapObject, quint64 id)
{
    // A failed serialisation returns false and leaves the maps untouched. Passwords are blanked
    // before the comparison, so a reply that differs only in its passwords counts as unchanged.
    std::string text;
    if (!xaagent::SoapObjectToXmlText(typeId, soapObject, text))
        return false;
    return SaveTyped(typeId, BlankPasswords(text), id);
}

bool CServerSettingCache::SaveTyped(int typeId, const std::string& text, quint64 id)
{
    std::lock_guard guard(m_lock);
    // operator[] creates an empty entry for a new key, which is why a never-saved entry compares
    // equal to empty text: saving "" there returns false and leaves the flag as it is.
    std::string& kept = m_typed[typeId][id];
    if (kept == text)
        return false;
    kept = text;
    m_changed = true;
    return true;
}

bool CServerSettingCache::SaveClientDefined(int type, const std::string& name, const std::string& text)
{
    std::lock_guard guard(m_lock);
    std::string& kept = m_clientDefined[type][name];
    if (kept == text)
        return false;
    kept = text;
    m_changed = true;
    return true;
}

void CServerSettingCache::ClearTypedEntries()
{
    // Only m_typed is emptied; m_clientDefined survives, although the changed flag is cleared for
    // both.
    std::lock_guard guard(m_lock);
    m_typed.clear();
    m_changed = false;
}

bool CServerSettingCache::IsChanged() const
{
    std::lock_guard guard(m_lock);
    return m_changed;
}

void CServerSettingCache::ClearChanged()
{
    std::lock_guard guard(m_lock);
    m_changed = false;
}

// ---- CLocalServerSettingCache

CLocalServerSettingCache::CLocalServerSettingCache(QString keyFile)
    : m_keyFile(std::move(keyFile))
    , m_keyFileGiven(!m_keyFile.isEmpty())
{
    // Fills the key-name table ahead of time for the stored response types; TypedKey adds any
    // other type the first time it is asked for.
    for (const xasoap::ManagementFixedTypeId& row : xasoap::ManagementFixedTypeIds()) {
        if (row.kind == xasoap::ManagementTypeKind::Response && row.replyStore)
            m_cacheKeyTable[row.fixed] = KeyNameOfType(row.fixed);
    }
}

QString CLocalServerSettingCache::KeyNameOfType(int typeId)
{
    const xasoap::ManagementFixedTypeId* row = xasoap::FindManagementFixedTypeId(typeId);
    // A number with no row, or one whose row is not a response, gets "Type<n>", so it never shares
    // a group with a known reply.
    if (!row || row->kind != xasoap::ManagementTypeKind::Response)
        return QStringLiteral("Type%1").arg(typeId);
    std::string_view name = row->xmlName;
    // "np:get" is tried before "np:" and the loop stops at the first match, so only one prefix is
    // removed. For example, "np:XResponse" becomes "XResponse" and then "X".
    for (std::string_view prefix : {std::string_view("np:get"), std::string_view("np:")}) {
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    constexpr std::string_view suffix = "Response";
    // The suffix is cut only when something would be left, so a bare "Response" keeps its name.
    if (name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix)
        name.remove_suffix(suffix.size());
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

int CLocalServerSettingCache::TypeOfKeyName(const QString& keyName)
{
    if (keyName.startsWith(QStringLiteral("Type"))) {
        bool ok = false;
        // "Type<n>" is accepted only when KeyNameOfType(n) gives the same string back, so
        // "Type007" fails (that call gives "Type7"), and so does a number whose real key name is a
        // response name.
        const int number = keyName.mid(4).toInt(&ok);
        if (ok && KeyNameOfType(number) == keyName)
            return number;
    }
    // A linear scan over every response row. The first row whose key name matches wins, and 0
    // means none matched.
    for (const xasoap::ManagementFixedTypeId& row : xasoap::ManagementFixedTypeIds()) {
        if (row.kind == xasoap::ManagementTypeKind::Response && KeyNameOfType(row.fixed) == keyName)
            return row.fixed;
    }
    return 0;
}

std::vector<std::pair<QString, std::string>> CLocalServerSettingCache::ReadAllEntries() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::pair<QString, std::string>> entries;
    // Returns nothing when the file does not exist, even if a path is set.
    if (!HasFile())
        return entries;
    QStringList keys;
    {
        QSettings settings(m_filePath, QSettings::IniFormat);
        keys = settings.allKeys();
    }
    for (const QString& key : keys) {
        std::string text;
        bool present = false;
        // Each key opens the file again through ReadValue. A key whose value does not open is
        // still listed, with empty text.
        ReadValue(key, text, present);
        entries.emplace_back(key, text);
    }
    return entries;
}

QString CLocalServerSettingCache::TypedKey(int typeId, quint64 id) const
{
    // The table is mutable and filled lazily. Every caller already holds m_lock, so no other lock
    // is needed here. The id is written in full decimal: id 42 of key name "X" gives "X/42".
    auto found = m_cacheKeyTable.find(typeId);
    if (found == m_cacheKeyTable.end())
        found = m_cacheKeyTable.emplace(typeId, KeyNameOfType(typeId)).first;
    return QStringLiteral("%1/%2").arg(found->second).arg(id, 0, 10);
}

bool CLocalServerSettingCache::SaveTyped(int typeId, const std::string& text, quint64 id)
{
    std::lock_guard guard(m_lock);
    // The base compares and stores under the same recursive lock, so the file is written only
    // after a change; a failed write does not alter the return value.
    const bool changed = CServerSettingCache::SaveTyped(typeId, text, id);
    if (changed)
        WriteTyped(typeId, text, id);
    return changed;
}

bool CLocalServerSettingCache::SaveClientDefined(int type, const std::string& name, const std::string& text)
{
    std::lock_guard guard(m_lock);
    const bool changed = CServerSettingCache::SaveClientDefined(type, name, text);
    if (changed)
        WriteClientDefined(type, name, text);
    return changed;
}

void CLocalServerSettingCache::SetFile(const QString& folder, const QString& name, MissingFolder missing)
{
    std::lock_guard guard(m_lock);
    // The name is the login's user name: it must not lead out of the folder.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains('/')
        || name.contains(QChar(0))) {
        PrintProgressOf("setting cache: user name unfit for a file name; nothing is cached\n");
        m_filePath.clear();
        return;
    }
    m_filePath = folder + QDir::separator() + name + QStringLiteral(".ini");
    // The default key file follows the folder of the latest SetFile; a key file given to the
    // constructor never moves.
    if (!m_keyFileGiven)
        m_keyFile = folder + QDir::separator() + QStringLiteral("ServerSettingCache.key");
    if (missing == MissingFolder::Make && !QDir(folder).exists())
        MakeFolders(folder);
}

bool CLocalServerSettingCache::HasFile() const
{
    std::lock_guard guard(m_lock);
    return !m_filePath.isEmpty() && QFile::exists(m_filePath);
}

QString CLocalServerSettingCache::FilePath() const
{
    std::lock_guard guard(m_lock);
    return m_filePath;
}

QString CLocalServerSettingCache::KeyFilePath() const
{
    std::lock_guard guard(m_lock);
    return m_keyFile;
}

void CLocalServerSettingCache::WriteTyped(int typeId, const std::string& text, quint64 id)
{
    WriteValue(TypedKey(typeId, id), text);
}

void CLocalServerSettingCache::WriteClientDefined(int type, const std::string& name, const std::string& text)
{
    WriteValue(QStringLiteral("ClientDefined/%1/%2").arg(type, 0, 10).arg(QString::fromUtf8(name)), text);
}

void CLocalServerSettingCache::WriteValue(const QString& key, const std::string& text)
{
    std::lock_guard guard(m_lock);
    // The problem is reset at the start of every write, so an unset file path leaves it empty.
    m_lastWriteProblem.clear();
    if (m_filePath.isEmpty())
        return;
    std::string sealed;
    std::string keyProblem;
    platform::CredentialCipher cipher(QFile::encodeName(m_keyFile).toStdString(),
                                      [&keyProblem](const std::string& problem) { keyProblem = problem; });
    // The round trip through QString replaces invalid UTF-8 sequences before sealing. The cipher
    // is built for each write, and its callback catches the key problem for the message.
    if (!cipher.Encrypt(ToUtf8(QString::fromUtf8(text)), sealed)) {
        // No key: nothing is written in the clear.
        WriteFailed(keyProblem.empty() ? std::string("the entry cannot be sealed") : keyProblem);
        return;
    }
    // The file is made private before QSettings writes into it; QSettings
    // keeps the mode of an existing file when it replaces it.
    const QByteArray path = QFile::encodeName(m_filePath);
    // O_CREAT makes an empty private file when none exists, and fchmod tightens an existing one.
    // errno is saved at once, for the message below.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const int openError = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // QSettings replaces the file through a new one beside it, which may
    // succeed where the open did not (a read-only file in a writable folder).
    QSettings::Status status = QSettings::NoError;
    {
        // The scope ends the QSettings object before the chmod, so the mode is set on the file it
        // actually left behind.
        QSettings settings(m_filePath, QSettings::IniFormat);
        settings.setValue(key, QString::fromStdString(sealed));
        settings.sync();
        status = settings.status();
    }
    ::chmod(path.constData(), 0600);
    // Only an access error counts as a failed write. The open's errno is used as the reason when
    // that open had failed too.
    if (status == QSettings::AccessError)
        WriteFailed(openError != 0 ? std::string(std::strerror(openError)) : std::string("the file cannot be saved"));
}

void CLocalServerSettingCache::WriteFailed(const std::string& why)
{
    m_lastWriteProblem = why;
    PrintProgressOf("setting cache: cannot write ", m_filePath.toStdString(), ": ", why, "\n");
}

std::string CLocalServerSettingCache::LastWriteProblem() const
{
    std::lock_guard guard(m_lock);
    return m_lastWriteProblem;
}

bool CLocalServerSettingCache::ReadValue(const QString& key, std::string& text, bool& present) const
{
    std::lock_guard guard(m_lock);
    // The outputs are reset first, so every return leaves them defined.
    text.clear();
    present = false;
    if (!HasFile())
        return false;
    QString stored;
    {
        QSettings settings(m_filePath, QSettings::IniFormat);
        present = settings.contains(key);
        stored = settings.value(key).toString();
    }
    // A missing key and an empty value both land here: success with empty text.
    if (stored.isEmpty())
        return true;
    const std::string raw = stored.toStdString();
    if (platform::CredentialCipher::IsEncrypted(raw)) {
        platform::CredentialCipher cipher(QFile::encodeName(m_keyFile).toStdString(),
                                          [](const std::string& problem) { PrintProgressOf("setting cache: ", problem, "\n"); });
        std::string plain;
        // A sealed value that does not decrypt is logged and read as empty, and the read still
        // counts as done.
        if (cipher.Decrypt(raw, plain))
            text = plain;
        else
            PrintProgressOf("setting cache: an entry of ", m_filePath.toStdString(), " does not open; read as empty\n");
        return true;
    }
    // A value written before sealing: the text cipher, version 3.
    const uint64_t key64 = AgentStringCipherKey();
    // The 64-bit key is split into its low and high halves.
    CStringCipher older(static_cast<uint32_t>(key64), static_cast<uint32_t>(key64 >> 32));
    text = ToUtf8(older.DecryptToString(stored));
    return true;
}

bool CLocalServerSettingCache::ReadClientDefined(int type, const std::string& name, std::string& text) const
{
    bool present = false;
    const QString key = QStringLiteral("ClientDefined/%1/%2").arg(type, 0, 10).arg(QString::fromUtf8(name));
    // ReadValue takes the lock itself; a missing file or a missing key gives false.
    const bool file = ReadValue(key, text, present);
    return file && present;
}

bool CLocalServerSettingCache::ReadTyped(int typeId, std::string& text, quint64 id) const
{
    // The lock covers TypedKey's lazy insertion as well as the read.
    std::lock_guard guard(m_lock);
    bool present = false;
    return ReadValue(TypedKey(typeId, id), text, present);
}

bool CLocalServerSettingCache::FindTyped(int typeId, std::string& text, quint64 id) const
{
    std::lock_guard guard(m_lock);
    bool present = false;
    return ReadValue(TypedKey(typeId, id), text, present) && present;
}

bool CLocalServerSettingCache::ReadSoapObject(soap* ctx, int typeId, void** soapObject, quint64 id) const
{
    // Cleared first, so every failure and every empty entry leave it null.
    if (soapObject)
        *soapObject = nullptr;
    std::string text;
    if (!ReadTyped(typeId, text, id))
        return false;
    if (!text.empty())
        xaagent::SoapObjectFromXmlText(ctx, typeId, soapObject, text);
    return true;
}
