/*
 * Holds the station's stored settings in memory and moves them to and from a password-protected
 * zip archive of one INI entry. Construction reads the main store and rewrites it when clear-text
 * passwords turned up; destruction writes memory back to the current store path, which
 * LoadInstance and SaveInstance switch to an instance file. ReadStoreFile and WriteStoreFile wrap
 * Load and Save with the lock file and the archive, and server passwords pass through the
 * credential cipher both ways. Nested calls take m_lock again, so it must allow re-entry. Display
 * options, the POS list and auto-scan state are never stored.
 */
#include "station/core/MatrixConfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <utility>

#include "common/InitialFile.h"
#include "common/Logger.h"
#include "common/ProductConfig.h"
#include "platform/DataFolder.h"
#include "station/core/StringResources.h"
#include "station/core/XaTrans.h"
#include "station/core/ZipArchive.h"

namespace {

constexpr const char* kHost = "Host";
constexpr const char* kFacadeCache = "FacadeCache";
// Instance files are prefix + name + suffix in the data folder, so instance "Hall" lives in
// "MatrixConfig_Hall.cfg".
constexpr const char* kInstancePrefix = "MatrixConfig_";
constexpr const char* kInstanceSuffix = ".cfg";
// Far more than any installation configures; a damaged count must not make
// the store read millions of keys.
constexpr int kMaxListEntries = 1024;

void Log(const std::string& text)
{
    LogStream(LoggerMgr::Instance().GetLogger("MATRIX_CONFIG")) << text;
}

// The name of the instance list's only entry when no instance file exists,
// in the station's language.
std::string DefaultInstanceName()
{
    std::string name;
    LoadTranslatedString(name, StationString::kDefaultInstanceName);
    return name;
}

// The C library's decimal conversion: leading blanks and digits count, a
// text without a number reads as 0; beyond int saturates.
int DecimalValue(const std::string& text)
{
    // strtol reads "  42abc" as 42 and "abc" as 0; the clamp turns "99999999999" into INT_MAX
    // instead of letting it wrap.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// An int key: its default when missing or empty, else its decimal value.
int ReadInt(const CInitialFile& ini, const std::string& key, const char* section, int missing)
{
    const std::string value = ini.GetValue(key, section);
    // A key that is present but empty also takes the default, so "Port=" loads as 5210.
    return value.empty() ? missing : DecimalValue(value);
}

int ReadCount(const CInitialFile& ini, const std::string& key, const char* section)
{
    const int count = ReadInt(ini, key, section, 0);
    // A missing or negative count makes the reading loops run zero times; "Count=5000" reads as
    // 1024 and logs the cut.
    if (count > kMaxListEntries) {
        Log(std::string("[") + section + "] " + key + " " + std::to_string(count) + " cut to " +
            std::to_string(kMaxListEntries));
        return kMaxListEntries;
    }
    return count;
}

// Taken as an allow-list address when it begins with four dotted numbers; a
// text holding a line break could not be written back and is no address.
bool IsDottedQuad(const std::string& text)
{
    if (text.find_first_of("\r\n") != std::string::npos)
        return false;
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
    return std::sscanf(text.c_str(), "%d.%d.%d.%d", &a, &b, &c, &d) == 4;
}

// A text key; a value with a line break would split its line, so it is left
// out with a log line.
void SetText(CInitialFile& ini, const std::string& key, const std::string& value, const char* section)
{
    // When SetValue refuses, the key is simply absent from the text, so the next Load gives it its
    // default.
    if (!ini.SetValue(key, value, section))
        Log(std::string("[") + section + "] " + key + " holds a line break and is not stored");
}

std::string Numbered(const char* key, int index)
{
    // Numbered("Addr", 3) is "Addr3"; list keys count from 0.
    return key + std::to_string(index);
}

bool SameServer(const FacadeCacheEntry& a, const FacadeCacheEntry& b)
{
    // The password is left out because a kept entry holds encrypted text while the cache's copy of
    // the same server does not.
    return a.address == b.address && a.port == b.port && a.userName == b.userName;
}

} // namespace

CMatrixConfig::CMatrixConfig() : CMatrixConfig(Options{})
{
}

// m_fileLock and m_cipher are built from m_folder, which is only correct while m_folder is
// declared before them in the class. An empty folder option means the platform data folder, an
// empty archive password the product configuration's.
CMatrixConfig::CMatrixConfig(Options options)
    : m_folder(options.folder.empty() ? platform::DataFolder() : std::move(options.folder)),
      m_fileLock(m_folder + "/" + kLockFileName),
      m_cipher(m_folder + "/" + kKeyFileName,
               [](const std::string& text) { Log(text); }),
      m_archivePassword(options.archivePassword.empty() ? ProductConfig::Instance().GetArchivePassword()
                                                        : std::move(options.archivePassword)),
      m_facadeCache(options.facadeCache),
      m_hashCost(options.hashCost)
{
    m_storePath = m_folder + "/" + kStoreFileName;
    // Reading must come first: only Load sets m_legacySecretsFound, which RewriteLegacySecrets
    // then turns into an immediate protected write.
    ReadStoreFile(m_storePath);
    RewriteLegacySecrets();
}

CMatrixConfig::~CMatrixConfig()
{
    // Setter changes therefore persist without an explicit WriteStore; the result is not checked,
    // so a failed write shows only in the log.
    WriteStore();
}

// --- the store -------------------------------------------------------------

void CMatrixConfig::Load(std::string_view iniText)
{
    // Parsing happens before m_lock is taken; only the member updates are serialised. Empty text
    // gives all defaults: port 5210, AllowAll 1, GPU dewarp on.
    CInitialFile ini;
    ini.LoadText(iniText);
    CScopedLock guard(m_lock);

    m_port = ReadInt(ini, "Port", kHost, 5210);
    const int monitor = ReadInt(ini, "Monitor", kHost, 0);
    // A stored monitor outside 0 to m_monitorCount-1 leaves the current monitor as it is;
    // Monitor=3 with two monitors keeps the old one.
    if (monitor >= 0 && monitor < m_monitorCount)
        m_currentMonitor = monitor;

    const std::string password = ini.GetValue("Password", kHost);
    if (password.empty() || IsStationPasswordHash(password)) {
        m_password = password;
    } else {
        // Written by an older station in the clear: keep it hashed from now on.
        const std::string hash = HashStationPassword(password, m_hashCost);
        // If hashing fails, the clear text stays the stored value and no rewrite is scheduled.
        m_password = hash.empty() ? password : hash;
        m_legacySecretsFound = !hash.empty();
    }

    m_autoStartup = ReadInt(ini, "AutoStartup", kHost, 0);
    m_allowAll = ReadInt(ini, "AllowAll", kHost, 1);
    // The list is rebuilt from scratch; values that are not dotted quads are dropped, so a gap
    // such as a missing AllowList1 only shortens it.
    m_allowList.clear();
    const int allowCount = ReadCount(ini, "AllowListCount", kHost);
    for (int i = 0; i < allowCount; ++i) {
        const std::string address = ini.GetValue(Numbered("AllowList", i), kHost);
        if (IsDottedQuad(address))
            m_allowList.push_back(address);
    }
    // Any non-zero value enables it; a missing key means enabled.
    m_gpuDewarp = ReadInt(ini, "EnableGPUDewarp", kHost, 1) != 0;
    LoadFacadeEntries(ini);
}

void CMatrixConfig::LoadFacadeEntries(const CInitialFile& ini)
{
    const int count = ReadCount(ini, "Count", kFacadeCache);
    // A count of 0 or less returns before anything is touched: the cache, m_facadeEntries and
    // m_undecryptable keep what they held, so a store without servers clears none.
    if (count <= 0)
        return;
    std::vector<FacadeCacheEntry> entries;
    m_undecryptable.clear();
    for (int i = 0; i < count; ++i) {
        FacadeCacheEntry entry;
        entry.address = ini.GetValue(Numbered("Addr", i), kFacadeCache);
        entry.port = ReadInt(ini, Numbered("Port", i), kFacadeCache, 5250);
        entry.userName = ini.GetValue(Numbered("Username", i), kFacadeCache);
        const std::string stored = ini.GetValue(Numbered("Password", i), kFacadeCache);
        // A value that is not encrypted is a clear-text password from an older station, used as
        // is, and a non-empty one schedules the protected rewrite.
        if (!platform::CredentialCipher::IsEncrypted(stored)) {
            entry.password = stored;
            m_legacySecretsFound = m_legacySecretsFound || !stored.empty();
        } else if (!m_cipher.Decrypt(stored, entry.password)) {
            Log("the stored password of server " + entry.address + ":" + std::to_string(entry.port) +
                " cannot be decrypted with this installation's key; it is kept but not used");
            FacadeCacheEntry kept = entry;
            kept.password = stored;
            m_undecryptable.push_back(std::move(kept));
        }
        entries.push_back(std::move(entry));
    }
    // With a cache attached, the entries go only to it and m_facadeEntries is not updated, so
    // GetFacadeEntries reflects only loads done without a cache.
    if (m_facadeCache != nullptr)
        m_facadeCache->SetEntries(entries);
    else
        m_facadeEntries = std::move(entries);
}

bool CMatrixConfig::Save(std::string& iniText)
{
    CScopedLock guard(m_lock);
    // The text is built in a fresh INI object, and iniText is assigned only on success, so a
    // failed server save leaves the caller's text untouched.
    CInitialFile ini;
    ini.SetInt("Port", m_port, kHost);
    ini.SetInt("Monitor", m_currentMonitor, kHost);
    SetText(ini, "Password", m_password, kHost);
    ini.SetInt("AutoStartup", m_autoStartup, kHost);
    ini.SetInt("AllowAll", m_allowAll, kHost);
    // Only what Load would take back, so the count always matches the keys.
    std::vector<std::string> addresses;
    std::copy_if(m_allowList.begin(), m_allowList.end(), std::back_inserter(addresses), IsDottedQuad);
    ini.SetInt("AllowListCount", static_cast<int>(addresses.size()), kHost);
    for (size_t i = 0; i < addresses.size(); ++i)
        ini.SetValue(Numbered("AllowList", static_cast<int>(i)), addresses[i], kHost);
    ini.SetInt("EnableGPUDewarp", m_gpuDewarp ? 1 : 0, kHost);
    if (!SaveFacadeEntries(ini))
        return false;
    iniText = ini.Text();
    return true;
}

bool CMatrixConfig::SaveFacadeEntries(CInitialFile& ini)
{
    std::vector<FacadeCacheEntry> entries;
    // With a cache, its current servers are written; otherwise the copy from the last Load.
    if (m_facadeCache != nullptr)
        m_facadeCache->TakeEntries(entries);
    else
        entries = m_facadeEntries;
    ini.SetInt("Count", static_cast<int>(entries.size()), kFacadeCache);
    for (size_t i = 0; i < entries.size(); ++i) {
        const FacadeCacheEntry& entry = entries[i];
        const int n = static_cast<int>(i);
        std::string stored;
        const auto kept = std::find_if(m_undecryptable.begin(), m_undecryptable.end(),
                                       [&](const FacadeCacheEntry& e) { return SameServer(e, entry); });
        // A server with no password in memory that had an undecryptable stored password keeps that
        // encrypted text, so a password this installation's key cannot read survives the round
        // trip; every other password, empty ones included, is encrypted anew.
        if (entry.password.empty() && kept != m_undecryptable.end()) {
            stored = kept->password;
        } else if (!m_cipher.Encrypt(entry.password, stored)) {
            Log("cannot encrypt the password of server " + entry.address + ":" + std::to_string(entry.port) +
                "; the store is not written");
            // One failed encryption abandons the whole save, so no store with a partial server
            // list is written.
            return false;
        }
        SetText(ini, Numbered("Addr", n), entry.address, kFacadeCache);
        ini.SetInt(Numbered("Port", n), entry.port, kFacadeCache);
        SetText(ini, Numbered("Username", n), entry.userName, kFacadeCache);
        SetText(ini, Numbered("Password", n), stored, kFacadeCache);
    }
    return true;
}

bool CMatrixConfig::WriteStore()
{
    CScopedLock guard(m_lock);
    return WriteStoreFile(m_storePath);
}

void CMatrixConfig::ReadStoreFile(const std::string& path)
{
    // The lock file is held only around the archive read, not around Load.
    CScopedLock guard(m_lock);
    std::string iniText;
    ZipReadStatus status = ZipReadStatus::Unreadable;
    {
        platform::FileLockGuard files(m_fileLock);
        status = ReadZipEntry(path, kIniEntryName, m_archivePassword, iniText);
    }
    if (status != ZipReadStatus::Ok) {
        iniText.clear();
        // A missing archive quietly gives the defaults; any other failure also does, but records
        // the path so the next write sets the damaged file aside instead of overwriting it.
        if (status != ZipReadStatus::NoArchive) {
            Log("store " + path + ": " + ZipReadStatusText(status) + "; using the defaults (the file is kept)");
            m_unreadableStores.insert(path);
        }
    }
    // On failure Load runs on empty text, resetting port, password and allow list, while the
    // server entries stay (a count of 0 returns early).
    Load(iniText);
}

bool CMatrixConfig::SetAsideUnreadable(const std::string& path)
{
    // Tries "<path>.unreadable", then ".unreadable.1" up to ".99", skipping names that exist;
    // lstat makes even a dangling link count as taken.
    for (int n = 0; n < 100; ++n) {
        std::string aside = path + ".unreadable";
        if (n != 0)
            aside += '.' + std::to_string(n);
        struct stat info {};
        if (::lstat(aside.c_str(), &info) == 0)
            continue;
        if (::rename(path.c_str(), aside.c_str()) == 0) {
            Log("unreadable store " + path + " kept as " + aside);
            return true;
        }
        // Only the first free name is tried: a vanished source (ENOENT) counts as success, since
        // nothing is left to overwrite; any other error fails, as do 100 taken names.
        return errno == ENOENT;
    }
    return false;
}

bool CMatrixConfig::WriteStoreFile(const std::string& path)
{
    CScopedLock guard(m_lock);
    // Steps run in order: lock file, INI text, archive, set-aside, atomic replace; a failure
    // before the set-aside leaves the file on disk unchanged.
    platform::FileLockGuard files(m_fileLock);
    if (!files.Held()) {
        Log("cannot take the configuration lock file " + m_fileLock.Path() + "; store " + path + " not written");
        return false;
    }
    std::string iniText;
    if (!Save(iniText))
        return false;
    const std::string archive = BuildZipArchive(kIniEntryName, iniText, m_archivePassword);
    if (archive.empty()) {
        Log("cannot pack the store " + path);
        return false;
    }
    if (m_unreadableStores.count(path) != 0) {
        if (!SetAsideUnreadable(path)) {
            Log("cannot set the unreadable store " + path + " aside; it is not overwritten");
            return false;
        }
        // The path is forgotten only after a successful rename, so a failed set-aside is tried
        // again on the next write.
        m_unreadableStores.erase(path);
    }
    if (!ReplaceFileAtomically(path, archive)) {
        Log("cannot write the store " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void CMatrixConfig::RewriteLegacySecrets()
{
    CScopedLock guard(m_lock);
    if (!m_legacySecretsFound)
        return;
    // The flag is cleared before the write, so a failed write is not repeated until a later Load
    // finds clear-text passwords again.
    m_legacySecretsFound = false;
    if (WriteStore())
        Log("store " + m_storePath + ": passwords written by an older station are now stored protected");
}

bool CMatrixConfig::IsValidInstanceName(const std::string& name)
{
    // Rejects whatever could leave the data folder or break the file name; bytes from 0x80 up
    // pass, so UTF-8 names are allowed, and an empty name gives "MatrixConfig_.cfg".
    if (name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == '"' || c == '\'';
    });
}

std::string CMatrixConfig::InstanceFilePath(const std::string& name) const
{
    return m_folder + "/" + kInstancePrefix + name + kInstanceSuffix;
}

bool CMatrixConfig::LoadInstance(const std::string& name)
{
    if (!IsValidInstanceName(name)) {
        Log("instance name refused (path separator, \"..\", control character or quote): " + name);
        return false;
    }
    CScopedLock guard(m_lock);
    m_instanceName = name;
    // The store path switches before reading, so later WriteStore calls and the destructor write
    // the instance file, not the main store.
    m_storePath = InstanceFilePath(name);
    ReadStoreFile(m_storePath);
    RewriteLegacySecrets();
    return true;
}

bool CMatrixConfig::SaveInstance(const std::string& name, int monitor, int port, int autoStartup)
{
    if (!IsValidInstanceName(name)) {
        Log("instance name refused (path separator, \"..\", control character or quote): " + name);
        return false;
    }
    CScopedLock guard(m_lock);
    m_storePath = InstanceFilePath(name);
    // Reading first lets every field not passed in keep the instance file's value; the flag is
    // cleared because the write below stores all secrets protected anyway. m_instanceName is not
    // changed here.
    ReadStoreFile(m_storePath);
    m_legacySecretsFound = false;
    if (monitor >= 0 && monitor < m_monitorCount)
        m_currentMonitor = monitor;
    m_port = port;
    m_autoStartup = autoStartup;
    return WriteStoreFile(m_storePath);
}

bool CMatrixConfig::RemoveInstance(const std::string& name)
{
    if (!IsValidInstanceName(name))
        return false;
    const std::string path = InstanceFilePath(name);
    platform::FileLockGuard files(m_fileLock);
    // A file that is already gone counts as removed; only the lock file is taken, not m_lock.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        Log("cannot remove the instance file " + path + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void CMatrixConfig::EnumInstances()
{
    std::vector<std::string> names;
    std::error_code error;
    // A directory error just ends the loop with no names.
    for (const auto& file : std::filesystem::directory_iterator(m_folder, error)) {
        const std::string fileName = file.path().filename().string();
        const std::string_view prefix = kInstancePrefix;
        const std::string_view suffix = kInstanceSuffix;
        if (fileName.size() < prefix.size() + suffix.size() || fileName.rfind(prefix, 0) != 0 ||
            fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string rest = fileName.substr(prefix.size());
        // Files whose part after the prefix starts with kMonitorInstancePrefix are not listed.
        if (rest.rfind(kMonitorInstancePrefix, 0) == 0)
            continue;
        // The name is cut at the last '.', so "MatrixConfig_a.b.cfg" gives "a.b".
        const std::string name = rest.substr(0, rest.rfind('.'));
        if (!IsValidInstanceName(name)) {
            Log("instance file with a name the station refuses is not listed: " + fileName);
            continue;
        }
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());

    std::vector<MatrixInstanceInfo> instances;
    for (const std::string& name : names) {
        std::string iniText;
        {
            platform::FileLockGuard files(m_fileLock);
            const ZipReadStatus status = ReadZipEntry(InstanceFilePath(name), kIniEntryName, m_archivePassword, iniText);
            // An unreadable file is still listed, with port 5210, monitor 0 and auto-start 0.
            if (status != ZipReadStatus::Ok) {
                Log("instance file " + InstanceFilePath(name) + ": " + ZipReadStatusText(status));
                iniText.clear();
            }
        }
        CInitialFile ini;
        ini.LoadText(iniText);
        instances.push_back({name, ReadInt(ini, "Port", kHost, 5210), ReadInt(ini, "Monitor", kHost, 0),
                             ReadInt(ini, "AutoStartup", kHost, 0)});
    }
    if (instances.empty())
        instances.push_back({DefaultInstanceName(), 5210, 0, 0});

    // m_lock is taken only for the swap, so file reading never holds it.
    CScopedLock guard(m_lock);
    m_instances = std::move(instances);
}

std::vector<MatrixInstanceInfo> CMatrixConfig::GetInstances() const
{
    CScopedLock guard(m_lock);
    return m_instances;
}

void CMatrixConfig::SetInstances(std::vector<MatrixInstanceInfo> instances)
{
    CScopedLock guard(m_lock);
    m_instances = std::move(instances);
}

std::string CMatrixConfig::GetInstanceName() const
{
    CScopedLock guard(m_lock);
    return m_instanceName;
}

std::string CMatrixConfig::GetStorePath() const
{
    CScopedLock guard(m_lock);
    return m_storePath;
}

// --- stored settings ---------------------------------------------------------

int CMatrixConfig::GetPort() const
{
    CScopedLock guard(m_lock);
    return m_port;
}

void CMatrixConfig::SetPort(int port)
{
    CScopedLock guard(m_lock);
    m_port = port;
}

bool CMatrixConfig::HasPassword() const
{
    CScopedLock guard(m_lock);
    return !m_password.empty();
}

bool CMatrixConfig::CheckPassword(const std::string& typed) const
{
    std::string stored;
    {
        CScopedLock guard(m_lock);
        // The stored hash is copied under the lock and checked outside it, so the verification
        // runs without blocking other callers.
        stored = m_password;
    }
    return CheckStationPassword(stored, typed);
}

bool CMatrixConfig::SetPassword(const std::string& plain)
{
    const std::string hash = HashStationPassword(plain, m_hashCost);
    // Only a non-empty password whose hash came back empty is refused, leaving m_password
    // untouched; for an empty text the hash result is stored whatever it is.
    if (!plain.empty() && hash.empty()) {
        Log("cannot hash the new station password; the old one stays");
        return false;
    }
    CScopedLock guard(m_lock);
    m_password = hash;
    return true;
}

int CMatrixConfig::GetAutoStartup() const
{
    CScopedLock guard(m_lock);
    return m_autoStartup;
}

void CMatrixConfig::SetAutoStartup(int autoStartup)
{
    CScopedLock guard(m_lock);
    m_autoStartup = autoStartup;
}

int CMatrixConfig::GetAllowAll() const
{
    CScopedLock guard(m_lock);
    return m_allowAll;
}

std::vector<std::string> CMatrixConfig::GetAllowList() const
{
    CScopedLock guard(m_lock);
    return m_allowList;
}

void CMatrixConfig::SetAllowList(int allowAll, std::vector<std::string> allowList)
{
    CScopedLock guard(m_lock);
    m_allowAll = allowAll;
    // Entries are stored unchecked; Save writes only dotted quads, so anything else is gone after
    // the next Load.
    m_allowList = std::move(allowList);
}

bool CMatrixConfig::GetGpuDewarp() const
{
    CScopedLock guard(m_lock);
    return m_gpuDewarp;
}

void CMatrixConfig::SetGpuDewarp(bool enabled)
{
    CScopedLock guard(m_lock);
    m_gpuDewarp = enabled;
}

std::vector<FacadeCacheEntry> CMatrixConfig::GetFacadeEntries() const
{
    CScopedLock guard(m_lock);
    return m_facadeEntries;
}

// --- monitors ------------------------------------------------------------------

void CMatrixConfig::SetMonitorCount(int count)
{
    CScopedLock guard(m_lock);
    // The count only bounds the Monitor value that Load and SaveInstance accept; m_currentMonitor
    // is not rechecked.
    m_monitorCount = count;
}

int CMatrixConfig::GetCurrentMonitor() const
{
    CScopedLock guard(m_lock);
    return m_currentMonitor;
}

int CMatrixConfig::GetMonitorSwitch() const
{
    CScopedLock guard(m_lock);
    return m_monitorSwitch;
}

void CMatrixConfig::SetMonitorSwitch(int monitor)
{
    CScopedLock guard(m_lock);
    m_monitorSwitch = monitor;
}

int CMatrixConfig::GetSlideAway() const
{
    CScopedLock guard(m_lock);
    return m_slideAway;
}

// --- run-time options ------------------------------------------------------------

DisplayOptions CMatrixConfig::GetDisplayOptions() const
{
    CScopedLock guard(m_lock);
    return m_display;
}

void CMatrixConfig::SetDisplayOptions(const DisplayOptions& options)
{
    CScopedLock guard(m_lock);
    m_display = options;
}

void CMatrixConfig::SetPosWhiteList(std::vector<std::string> list)
{
    CScopedLock guard(m_lock);
    m_posWhiteList = std::move(list);
}

bool CMatrixConfig::IsAllowedAddress(const std::string& text) const
{
    CScopedLock guard(m_lock);
    // Exact string match against the list given to SetPosWhiteList, not the stored allow list; an
    // empty list allows nothing.
    return std::find(m_posWhiteList.begin(), m_posWhiteList.end(), text) != m_posWhiteList.end();
}

// --- auto-scan clock ----------------------------------------------------------------

void CMatrixConfig::SetAutoScanRunning(bool running)
{
    CScopedLock guard(m_lock);
    m_autoScanRunning = running;
}

bool CMatrixConfig::IsAutoScanRunning() const
{
    CScopedLock guard(m_lock);
    return m_autoScanRunning;
}

void CMatrixConfig::ResetAutoScan()
{
    CScopedLock guard(m_lock);
    // Unlike SetAutoScanRunning(false), which only pauses, this also restarts the tick count.
    m_autoScanRunning = false;
    m_autoScanTicks = 0;
}

void CMatrixConfig::SetAutoScanInterval(uint32_t ticks)
{
    CScopedLock guard(m_lock);
    m_autoScanInterval = ticks;
}

uint32_t CMatrixConfig::GetAutoScanInterval() const
{
    CScopedLock guard(m_lock);
    return m_autoScanInterval;
}

bool CMatrixConfig::IsAutoScanDue()
{
    CScopedLock guard(m_lock);
    if (!m_autoScanRunning)
        return false;
    // Each call while running counts one tick: with interval 3, the 3rd, 6th and 9th calls are
    // due, and interval 0 never is.
    ++m_autoScanTicks;
    return m_autoScanInterval != 0 && m_autoScanTicks % m_autoScanInterval == 0;
}
