#pragma once
// The agent library's one entry object (the export GetXaAgentCore hands it
// out): the factories through which a host makes objects inside the library
// and hands them back to be freed there, and the owner of the library's
// memory-usage logger.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/api/IXaAgentCore.h"
#include "agent/core/SysInfoLogger.h"

class CEventDispatcherCentre;

class XaAgentCore final : public IXaAgentCore {
public:
    // Tests build their own with a fast logger; the library's own one is the
    // static object of GetXaAgentCore.
    XaAgentCore() = default;
    explicit XaAgentCore(CSysInfoLogger::Options loggerOptions);
    ~XaAgentCore() override;

    XaAgentCore(const XaAgentCore&) = delete;
    XaAgentCore& operator=(const XaAgentCore&) = delete;

    void Initialize(const std::string& logFolder) override;
    bool CreateEventDispatcher(IEventDispatcher** out) override;
    void ReleaseEventDispatcher(IEventDispatcher* dispatcher) override;
    bool CreateMultisiteHelper(QObject* eventDispatcher, const std::string& rootFolder,
                               const std::string& subFolder, IMultisiteHelper** out) override;
    void ReleaseMultisiteHelper(IMultisiteHelper* helper) override;
    // The controller works with the newest event dispatcher centre this
    // object made and has not released (its device manager and failover
    // periods), which must outlive it; `value` is not read: the centre's
    // address, which it carried, does not fit an int on 64-bit systems.
    bool CreateBackupController(int value, IBackupController** out) override;
    void ReleaseBackupController(IBackupController* controller) override;
    bool CreateDataWrapperFactory(IDataWrapperFactory** out) override;
    void ReleaseDataWrapperFactory(IDataWrapperFactory* factory) override;
    bool CreateTaskManager(ITaskManager** out) override;
    void ReleaseTaskManager(ITaskManager** manager) override;

    // The running memory-usage logger, null before the first operation that
    // starts it.
    const CSysInfoLogger* SysInfoLogger() const { return sysInfoLogger.get(); }
    const std::string& LogFolder() const { return m_logFolder; }

private:
    void StartSysInfoLogger();

    CSysInfoLogger::Options m_loggerOptions;
    std::mutex m_centresLock;
    std::vector<CEventDispatcherCentre*> m_centres; // made here and not yet released
    std::string m_logFolder;
    std::unique_ptr<CSysInfoLogger> sysInfoLogger;
};
