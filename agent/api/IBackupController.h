#pragma once
// The backup controller as the station sees it: tasks are export requests
// (IExportController.h) of which the backup reads the range, the server,
// the device and the text.
#include <map>
#include <string>
#include <vector>

#include "agent/api/IExportController.h"

class IBackupObserver {
public:
    virtual ~IBackupObserver() = default;
    virtual void OnBackupProgress(int percent) = 0;
    // Failed pieces: their error texts by error code.
    virtual void OnBackupFinished(std::map<int, std::vector<std::string>>* failures) = 0;
};

class IBackupObservable {
public:
    virtual ~IBackupObservable() = default;
    virtual void AddObserver(IBackupObserver* observer) = 0;
    virtual void RemoveObserver(IBackupObserver* observer) = 0;
};

class IBackupController : public virtual IBackupObservable {
public:
    virtual void StartBackup(const std::vector<SExportTask>* tasks) = 0;
    virtual void StopBackup() = 0;
    virtual void SetBackupFolder(const std::string& folder) = 0;
    // Hands the arguments to the engine's utilities unchanged and answers
    // their result (-1 without them).
    virtual int CallEngineUtility(int command, const char* text, int value) = 0;
    // Answers 1000 when every piece was answered; adds the sizes to *size.
    virtual int QueryBackupSize(qulonglong server, qulonglong device, time64_t start, time64_t end,
                                qint64* size) = 0;
};
