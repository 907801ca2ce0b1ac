/*
 * Hands library-made objects to a host and takes them back to be deleted here, tracking each one
 * by its interface address in m_handedOut under m_objectsLock. Each Create method builds with
 * nothrow new, records the object and answers false on a null out pointer or a failed allocation.
 * Each Release method goes through DeleteHandedBack, which deletes only objects of the expected
 * class, untracks them and then calls Released. Retire marks the core ended and leaves its
 * deletion to Released once the set is empty. Event dispatcher centres are also listed in
 * m_centres, newest last, for backup controllers to use.
 */
#include "agent/core/XaAgentCore.h"

#include <algorithm>
#include <new>
#include <utility>

#include "agent/export/BackupController.h"

#include "agent/session/EventDispatcherCentre.h"
#include "agent/session/MultisiteHelper.h"
#include "agent/tasks/TaskManager.h"
#include "agent/wrappers/DataWrapperFactory.h"

XaAgentCore::XaAgentCore(CSysInfoLogger::Options loggerOptions)
    : m_loggerOptions(std::move(loggerOptions))
{
}

// Stops the logger thread and waits for it.
XaAgentCore::~XaAgentCore() = default;

void XaAgentCore::Retire(XaAgentCore* core)
{
    // Its thread must not run on while the library's objects go.
    core->sysInfoLogger.reset();
    {
        const std::lock_guard lock(core->m_objectsLock);
        core->m_retired = true;
        if (!core->m_handedOut.empty())
            return;
    }
    // Nothing is outstanding, so no later release would delete the core. The lock is let go first
    // because deleting the core destroys the mutex.
    delete core;
}

size_t XaAgentCore::OutstandingObjects()
{
    const std::lock_guard lock(m_objectsLock);
    return m_handedOut.size();
}

void XaAgentCore::HandedOut(const void* object)
{
    const std::lock_guard lock(m_objectsLock);
    m_handedOut.insert(object);
}

bool XaAgentCore::Untrack(const void* object)
{
    const std::lock_guard lock(m_objectsLock);
    return m_handedOut.erase(object) != 0;
}

void XaAgentCore::Released()
{
    {
        const std::lock_guard lock(m_objectsLock);
        // A core the library still uses, or one with objects still out, stays.
        if (!m_retired || !m_handedOut.empty())
            return;
    }
    // The library has ended and this was the last object it handed out.
    delete this;
}

template <typename Own, typename Handed>
void XaAgentCore::DeleteHandedBack(Handed* object)
{
    // Null and objects of any other class both fail the cast, so nothing is deleted or untracked
    // for them.
    auto* own = dynamic_cast<Own*>(object);
    if (!own)
        return;
    // Untracked before the delete, so the set never holds a freed address. The key is the
    // interface-typed pointer that the Create method stored.
    const bool ours = Untrack(object);
    delete own;
    // An object this core did not hand out is still deleted, but it cannot end the core.
    if (ours)
        Released();
}

void XaAgentCore::StartSysInfoLogger()
{
    // Later calls keep the running logger, so every Create method can call this.
    if (!sysInfoLogger)
        sysInfoLogger = std::make_unique<CSysInfoLogger>(m_loggerOptions);
}

void XaAgentCore::Initialize(const std::string& logFolder)
{
    m_logFolder = logFolder;
    StartSysInfoLogger();
}

bool XaAgentCore::CreateEventDispatcher(IEventDispatcher** out)
{
    if (!out)
        return false;
    auto* centre = new (std::nothrow) CEventDispatcherCentre;
    StartSysInfoLogger();
    if (!centre)
        return false;
    {
        const std::lock_guard lock(m_objectsLock);
        m_centres.push_back(centre);
        // Stored as the IEventDispatcher address, which is the pointer handed to the host and
        // later passed back to Release; under multiple inheritance it can differ from the class
        // address.
        m_handedOut.insert(static_cast<IEventDispatcher*>(centre));
    }
    *out = centre;
    return true;
}

void XaAgentCore::ReleaseEventDispatcher(IEventDispatcher* dispatcher)
{
    if (!dispatcher)
        return;
    {
        const std::lock_guard lock(m_objectsLock);
        // Dropped from the centre list first, so no later backup controller picks up this centre
        // once it is deleted.
        m_centres.erase(std::remove(m_centres.begin(), m_centres.end(), dispatcher), m_centres.end());
    }
    DeleteHandedBack<IEventDispatcher>(dispatcher);
}

bool XaAgentCore::CreateMultisiteHelper(QObject* eventDispatcher, const std::string& rootFolder,
                                        const std::string& subFolder, IMultisiteHelper** out)
{
    if (!out)
        return false;
    auto* helper = new (std::nothrow) CMultisiteHelper(eventDispatcher, rootFolder, subFolder);
    StartSysInfoLogger();
    if (!helper)
        return false;
    *out = helper;
    HandedOut(*out);
    return true;
}

void XaAgentCore::ReleaseMultisiteHelper(IMultisiteHelper* helper)
{
    DeleteHandedBack<CMultisiteHelper>(helper);
}

bool XaAgentCore::CreateBackupController(int, IBackupController** out)
{
    if (!out)
        return false;
    CEventDispatcherCentre* centre = nullptr;
    {
        const std::lock_guard lock(m_objectsLock);
        if (!m_centres.empty())
            centre = m_centres.back();
    }
    // With no centre held, the controller gets no device manager and a period source that answers
    // every query with an empty list.
    IDeviceManager* devices = centre != nullptr ? centre->GetDeviceManager() : nullptr;
    FailoverPeriodSource periods = [centre](quint64 serverId, time64_t start, time64_t end) {
        return centre != nullptr ? centre->GetFailoverPeriods(serverId, start, end) : std::vector<SFailoverPeriod>{};
    };
    auto* controller = new (std::nothrow)
        CBackupController(devices, std::move(periods), SBackupEngineFunctions::FromEngineLibrary());
    if (!controller)
        return false;
    *out = controller;
    HandedOut(*out);
    return true;
}

void XaAgentCore::ReleaseBackupController(IBackupController* controller)
{
    DeleteHandedBack<CBackupController>(controller);
}

bool XaAgentCore::CreateDataWrapperFactory(IDataWrapperFactory** out)
{
    if (!out)
        return false;
    *out = new (std::nothrow) CDataWrapperFactory;
    if (*out == nullptr)
        return false;
    HandedOut(*out);
    return true;
}

void XaAgentCore::ReleaseDataWrapperFactory(IDataWrapperFactory* factory)
{
    DeleteHandedBack<CDataWrapperFactory>(factory);
}

bool XaAgentCore::CreateTaskManager(ITaskManager** out)
{
    if (!out)
        return false;
    *out = new (std::nothrow) CTaskManager;
    if (*out == nullptr)
        return false;
    HandedOut(*out);
    return true;
}

void XaAgentCore::ReleaseTaskManager(ITaskManager** manager)
{
    if (!manager)
        return;
    // A null *manager fails the cast inside DeleteHandedBack, so nothing happens.
    DeleteHandedBack<CTaskManager>(*manager);
}
