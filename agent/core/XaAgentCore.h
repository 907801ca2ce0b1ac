#pragma once
// The agent library's one entry object (the export GetXaAgentCore hands it
// out): the factories through which a host makes objects inside the library
// and hands them back to be freed there, and the owner of the library's
// memory-usage logger.
//
// Slots whose classes this library does not hold yet (backup controller,
// task manager) answer false and null, and their release operations do
// nothing.
#include <memory>
#include <string>

#include "agent/api/IXaAgentCore.h"
#include "agent/core/SysInfoLogger.h"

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
    std::string m_logFolder;
    std::unique_ptr<CSysInfoLogger> sysInfoLogger;
};
