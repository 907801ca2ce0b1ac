#pragma once
// The backup controller: cuts each task at the failover periods of its
// camera's recording server, asks the serving servers how much data each
// piece holds, fetches the pieces one after another through the engine's
// video backuper into "<backup folder>/<host>.<port>/" of the server that
// serves them, and writes each camera's fisheye calibration into
// "FishEye.dat" beside them.
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>

#include "agent/api/IBackupController.h"
#include "agent/failover/FailoverPeriod.h"

class IDeviceManager;

// The engine's backuper entry points; null entries leave the controller
// without a backuper (every piece then fails).
struct SBackupEngineFunctions {
    CreateVideoBackuperFunction createVideoBackuper = nullptr;
    ReleaseVideoBackuperFunction releaseVideoBackuper = nullptr;
    CreateXaClientEngineUtilsFunction createUtilities = nullptr;
    ReleaseXaClientEngineUtilsFunction releaseUtilities = nullptr;

    static SBackupEngineFunctions FromEngineLibrary();
};

// The failover periods of a recording server within a range (the
// dispatcher's failover detector answers them).
using FailoverPeriodSource = std::function<std::vector<SFailoverPeriod>(quint64 serverId, time64_t start,
                                                                        time64_t end)>;

struct SBackupEntry {
    quint64 serverId = 0;
    quint64 failoverServerId = 0; // 0: the recording server serves the piece
    quint64 deviceId = 0;
    time64_t start = 0;
    time64_t end = 0;
    qint32 size = 0;              // MiB
    bool enabled = true;
    bool failed = false;
    QString errorText;
    std::string taskText;
    qint32 errorCode = 0;
};

class CBackupObservable : public virtual IBackupObservable {
public:
    void AddObserver(IBackupObserver* observer) override;
    void RemoveObserver(IBackupObserver* observer) override;
    virtual void NotifyProgress(int percent) = 0;
    virtual void NotifyFinished() = 0;

protected:
    std::list<IBackupObserver*> m_observers;
};

class CBackupController : public QObject, public IBackupController, public CBackupObservable {
    Q_OBJECT

public:
    // Error code of a piece without data.
    static constexpr int kNoDataCode = 1;

    CBackupController(IDeviceManager* deviceManager, FailoverPeriodSource failoverPeriods,
                      SBackupEngineFunctions engine);
    ~CBackupController() override;

    void StartBackup(const std::vector<SExportTask>* tasks) override;
    void StopBackup() override;
    void SetBackupFolder(const std::string& folder) override;
    // Hands its arguments unchanged to the engine utilities' operation 0 and
    // answers its result; kNoUtilities without the utility object.
    int CallEngineUtility(int command, const char* text, int value) override;
    static constexpr int kNoUtilities = -1;
    int QueryBackupSize(qulonglong server, qulonglong device, time64_t start, time64_t end, qint64* size) override;
    void NotifyProgress(int percent) override;
    void NotifyFinished() override;

    QList<SBackupEntry> Entries() const { return m_entries; }

    // Splits a range at the failover periods of its recording server.
    static QList<SBackupEntry> SplitAtFailover(const std::vector<SFailoverPeriod>& periods, quint64 serverId,
                                               quint64 deviceId, time64_t start, time64_t end,
                                               const std::string& text);

signals:
    void BackupOneMoreTask();
    void BackupErrorOccurred(int code, QString text);

public slots:
    void OnBackupOneTask();
    void OnBackupErrorOccurred(int code, QString text);

private:
    static void OnBackupData(int kind, const char* data, int length, void* context);
    void HandleBackupData(int kind, const char* data, int length);
    void SkipWithError(quint64 servingServer);
    QString ServerFolderName(const SBackupEntry& entry) const;
    void WriteFishEye(const SExportTask& task);

    IDeviceManager* m_devices;
    FailoverPeriodSource m_failoverPeriods;
    SBackupEngineFunctions m_engine;
    IVideoBackuper* m_backuper = nullptr;
    IXaClientEngineUtils* m_utilities = nullptr;
    QList<SBackupEntry> m_entries;
    int m_current = -1;
    QHash<quint64, bool> m_failedServers;
    qint64 m_bytesWritten = 0;
    qint64 m_totalBytes = 0;
    QString m_serverFolder;
    QFile m_output;
    // Set by an engine error: later callbacks of the same fetch are ignored.
    std::atomic<bool> m_fetchFailed{false};
    std::string m_backupFolder;
};
