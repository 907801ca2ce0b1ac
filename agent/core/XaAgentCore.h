#pragma once
// The agent library's one entry object (the export GetXaAgentCore hands it
// out): the factories through which a host makes objects inside the library
// and hands them back to be freed there, and the owner of the library's
// memory-usage logger.
//
// The library's own core outlives every object it handed out: when the
// library is unloaded or the process ends while a host still holds some (a
// host object destroyed by the exit handlers after the library's), the core
// stops its logger and stays until the last of them comes back.
#include <memory>
#include <mutex>
#include <set>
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
    // Objects made here and not yet released.
    size_t OutstandingObjects();

    // The library's end (unload or process exit) for a core made with new:
    // the logger stops now; the core is deleted now when nothing it made is
    // outstanding, otherwise by the release of the last such object.
    static void Retire(XaAgentCore* core);

private:
    void StartSysInfoLogger();
    // Notes an object handed out, and one handed back (false: not one made
    // here). A release calls Released last: it may delete the core.
    void HandedOut(const void* object);
    bool Untrack(const void* object);
    void Released();
    // Deletes an object handed back as its own type (one of another type is
    // left alone), then notes it released.
    template <typename Own, typename Handed>
    void DeleteHandedBack(Handed* object);

    CSysInfoLogger::Options m_loggerOptions;
    std::mutex m_objectsLock;  // guards the three members below
    std::vector<CEventDispatcherCentre*> m_centres; // made here and not yet released
    std::set<const void*> m_handedOut;              // every object made here and not yet released
    bool m_retired = false;
    std::string m_logFolder;
    std::unique_ptr<CSysInfoLogger> sysInfoLogger;
};
