#pragma once
// CMatrixConfig, the station's settings object, and its store on disk.
//
// The store is "MatrixConfig.cfg" in the data folder, or one instance file
// "MatrixConfig_<name>.cfg" per station instance: a zip archive, encrypted
// with the archive password of the product settings, holding one INI file
// "MatrixConfig.ini" with the sections "Host" and "FacadeCache". The INI is
// only ever handled in memory. Beside the stored values the object holds the
// display options the management client sets at run time, the point-of-sale
// white list, the auto-scan clock and the list of station instances.
//
// Locks, in the order they are taken:
//   1. the configuration lock (ConfigLock()): guards every member; every
//      accessor takes it, and callers hold it around several calls that must
//      see one state (SETOPTION, the settings dialog's save). Re-entrant.
//   2. the store file lock (StoreLock(), a flock on
//      "XAVO.QVTMATRIXCFG.MUTEX.lock" in the data folder): held while a store
//      file or the credential key is read or replaced, so station processes
//      sharing the folder never see half-written files. Re-entrant too, so
//      start-up may hold it while it picks and loads its instance (taking it
//      before the configuration lock is allowed only while no other thread
//      uses the object).
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/XaThread.h"
#include "platform/CredentialCipher.h"
#include "platform/FileLock.h"
#include "station/core/FacadeCacheEntries.h"
#include "station/core/StoreSecrets.h"

// Black (0) or white (0xFFFFFF) text to contrast with a colour 0x00BBGGRR.
constexpr uint32_t ContrastTextColor(uint32_t color)
{
    const double red = color & 0xFF;
    const double green = (color >> 8) & 0xFF;
    const double blue = (color >> 16) & 0xFF;
    return 0.587 * green + 0.299 * red + 0.114 * blue > 127 ? 0x000000 : 0xFFFFFF;
}

struct FontSetting {
    std::string face = "Tahoma";
    int size = 9;
    int bold = 1;
    int italic = 0;
    int edge = 1;
    uint32_t textColor = 0x80FFFF;
    uint32_t contrastColor = ContrastTextColor(0x80FFFF);  // edge colour of the text
    uint32_t backgroundColor = 0xFF0000;
    int backgroundOpacity = 40;

    void SetTextColor(uint32_t color)
    {
        textColor = color;
        contrastColor = ContrastTextColor(color);
    }
};

// What the management client sets with SETOPTION; never stored.
struct DisplayOptions {
    int fixedScreenRatio = 0;
    int showEventText = 0;
    int displayServerName = 1;
    int displayCameraName = 1;
    int displayCameraType = 0;
    int displayCameraBitrate = 0;
    int displayCameraFrameRate = 0;  // nothing draws a frame rate
    FontSetting cameraFont;          // "Cam-" options
    FontSetting posFont;             // "POS-" options
    int displayPos = 0;
    int displayCameraCaption = 1;
    bool showDate = false;
    bool showTime = false;
    int dateFormat = 0;
    int timeFormat = 0;
    int timeZoneOption = 0;          // 0 local, 1 the client's bias, 2 the camera server's bias
    int clientTimeZoneBias = 0;      // minutes
};

struct MatrixInstanceInfo {
    std::string name;
    int port = 5210;
    int monitor = 0;
    int autoStartup = 0;
};

class CMatrixConfig {
public:
    struct Options {
        std::string folder;           // empty: the data folder
        std::string archivePassword;  // empty: the product settings' archive password
        IFacadeCacheEntries* facadeCache = nullptr;  // none until the cache exists
        PasswordHashCost hashCost = PasswordHashCost::Interactive();
    };

    static constexpr const char* kStoreFileName = "MatrixConfig.cfg";
    static constexpr const char* kIniEntryName = "MatrixConfig.ini";
    static constexpr const char* kLockFileName = "XAVO.QVTMATRIXCFG.MUTEX.lock";
    static constexpr const char* kKeyFileName = "MatrixConfig.key";
    static constexpr const char* kMonitorInstancePrefix = "[ClientDurovUzevud";

    // Loads "MatrixConfig.cfg" of the data folder.
    CMatrixConfig();
    explicit CMatrixConfig(Options options);
    // Writes the store in use.
    virtual ~CMatrixConfig();
    CMatrixConfig(const CMatrixConfig&) = delete;
    CMatrixConfig& operator=(const CMatrixConfig&) = delete;

    CCriticalSectionObject& ConfigLock() { return m_lock; }
    platform::FileLock& StoreLock() { return m_fileLock; }

    // --- the store ---------------------------------------------------------
    // Reads the stored keys from INI text (empty text: every key missing).
    void Load(std::string_view iniText);
    // The INI text of the stored keys; false when a server password cannot
    // be encrypted (the credential key can be neither read nor made).
    bool Save(std::string& iniText);
    // Save, packed into the store in use. False, with a log line, when the
    // store could not be written; the old file is then unchanged.
    bool WriteStore();

    // Makes an instance's file the store in use and loads it; false for a
    // name that cannot be a file name part (IsValidInstanceName).
    bool LoadInstance(const std::string& name);
    // Loads an instance's file into this object, sets the monitor (when it
    // is a valid one), port and start-with-system flag, and writes it back;
    // that file stays the store in use.
    bool SaveInstance(const std::string& name, int monitor, int port, int autoStartup);
    // Deletes an instance's file; a missing file is no error.
    bool RemoveInstance(const std::string& name);
    // Rebuilds the instance list from the instance files of the data folder,
    // per-monitor instances left out; never empty.
    void EnumInstances();
    std::vector<MatrixInstanceInfo> GetInstances() const;
    // Replaces the instance list (the instance option dialog's OK); the
    // instance files are written by the caller.
    void SetInstances(std::vector<MatrixInstanceInfo> instances);

    // Refuses path separators, "..", control characters and quotes.
    static bool IsValidInstanceName(const std::string& name);
    std::string InstanceFilePath(const std::string& name) const;

    std::string GetInstanceName() const;
    std::string GetStorePath() const;

    // --- stored settings ---------------------------------------------------
    int GetPort() const;
    void SetPort(int port);
    bool HasPassword() const;
    // The station password prompt: exact comparison with the stored password
    // (verified against its hash). Slow on purpose; takes the configuration
    // lock only to copy the hash.
    bool CheckPassword(const std::string& typed) const;
    // Stores the password as typed (hashed; empty removes it). False when it
    // could not be hashed; the old password then stays.
    bool SetPassword(const std::string& plain);
    int GetAutoStartup() const;
    void SetAutoStartup(int autoStartup);
    int GetAllowAll() const;
    std::vector<std::string> GetAllowList() const;
    void SetAllowList(int allowAll, std::vector<std::string> allowList);
    bool GetGpuDewarp() const;
    void SetGpuDewarp(bool enabled);
    // The facade entries the store keeps while no facade cache takes them.
    std::vector<FacadeCacheEntry> GetFacadeEntries() const;

    // --- monitors ----------------------------------------------------------
    // The application counts the monitors; a stored Monitor value becomes
    // the current monitor only when it is below the count.
    void SetMonitorCount(int count);
    int GetCurrentMonitor() const;
    // The number given with "-monitor"; -1 otherwise.
    int GetMonitorSwitch() const;
    void SetMonitorSwitch(int monitor);
    int GetSlideAway() const;

    // --- run-time options --------------------------------------------------
    DisplayOptions GetDisplayOptions() const;
    void SetDisplayOptions(const DisplayOptions& options);
    void SetPosWhiteList(std::vector<std::string> list);
    // Is the text in the point-of-sale white list (exact, case-sensitive)?
    bool IsAllowedAddress(const std::string& text) const;

    // --- auto-scan clock ---------------------------------------------------
    void SetAutoScanRunning(bool running);
    bool IsAutoScanRunning() const;
    // Stops the clock and clears its tick count (reset of the matrix server).
    void ResetAutoScan();
    void SetAutoScanInterval(uint32_t ticks);
    uint32_t GetAutoScanInterval() const;
    // One tick of the main window's 1000 ms timer: true when an auto-scan
    // step is due. An interval of 0 is never due.
    bool IsAutoScanDue();

private:
    void ReadStoreFile(const std::string& path);
    bool WriteStoreFile(const std::string& path);
    bool SetAsideUnreadable(const std::string& path);
    void LoadFacadeEntries(const class CInitialFile& ini);
    bool SaveFacadeEntries(class CInitialFile& ini);
    void RewriteLegacySecrets();

    mutable CCriticalSectionObject m_lock;
    std::string m_folder;  // before the lock file and the key, named after it
    platform::FileLock m_fileLock;
    platform::CredentialCipher m_cipher;
    std::string m_archivePassword;
    IFacadeCacheEntries* m_facadeCache;
    PasswordHashCost m_hashCost;

    std::string m_instanceName;
    int m_port = 5210;
    std::string m_password;  // hash, or empty for none
    int m_autoStartup = 0;
    int m_allowAll = 1;
    std::vector<std::string> m_allowList;
    int m_slideAway = 1;
    DisplayOptions m_display;
    std::string m_storePath;
    std::vector<MatrixInstanceInfo> m_instances;
    int m_monitorSwitch = -1;
    int m_monitorCount = 1;
    int m_currentMonitor = 0;
    std::vector<std::string> m_posWhiteList;
    bool m_gpuDewarp = true;
    bool m_autoScanRunning = false;
    uint32_t m_autoScanTicks = 0;
    uint32_t m_autoScanInterval = 3;

    std::vector<FacadeCacheEntry> m_facadeEntries;
    // Stored server passwords that could not be decrypted, by entry, written
    // back unchanged so that a missing key never erases them.
    std::vector<FacadeCacheEntry> m_undecryptable;
    // Store files that exist but could not be read; set aside, not
    // overwritten, when the store is next written.
    std::set<std::string> m_unreadableStores;
    bool m_legacySecretsFound = false;
};
