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

void XaAgentCore::StartSysInfoLogger()
{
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
        const std::lock_guard lock(m_centresLock);
        m_centres.push_back(centre);
    }
    *out = centre;
    return true;
}

void XaAgentCore::ReleaseEventDispatcher(IEventDispatcher* dispatcher)
{
    {
        const std::lock_guard lock(m_centresLock);
        m_centres.erase(std::remove(m_centres.begin(), m_centres.end(), dispatcher), m_centres.end());
    }
    delete dispatcher;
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
    return true;
}

void XaAgentCore::ReleaseMultisiteHelper(IMultisiteHelper* helper)
{
    delete dynamic_cast<CMultisiteHelper*>(helper);
}

bool XaAgentCore::CreateBackupController(int, IBackupController** out)
{
    if (!out)
        return false;
    CEventDispatcherCentre* centre = nullptr;
    {
        const std::lock_guard lock(m_centresLock);
        if (!m_centres.empty())
            centre = m_centres.back();
    }
    IDeviceManager* devices = centre != nullptr ? centre->GetDeviceManager() : nullptr;
    FailoverPeriodSource periods = [centre](quint64 serverId, time64_t start, time64_t end) {
        return centre != nullptr ? centre->GetFailoverPeriods(serverId, start, end) : std::vector<SFailoverPeriod>{};
    };
    auto* controller = new (std::nothrow)
        CBackupController(devices, std::move(periods), SBackupEngineFunctions::FromEngineLibrary());
    if (!controller)
        return false;
    *out = controller;
    return true;
}

void XaAgentCore::ReleaseBackupController(IBackupController* controller)
{
    delete dynamic_cast<CBackupController*>(controller);
}

bool XaAgentCore::CreateDataWrapperFactory(IDataWrapperFactory** out)
{
    if (!out)
        return false;
    *out = new (std::nothrow) CDataWrapperFactory;
    return *out != nullptr;
}

void XaAgentCore::ReleaseDataWrapperFactory(IDataWrapperFactory* factory)
{
    delete dynamic_cast<CDataWrapperFactory*>(factory);
}

bool XaAgentCore::CreateTaskManager(ITaskManager** out)
{
    if (!out)
        return false;
    *out = new (std::nothrow) CTaskManager;
    return *out != nullptr;
}

void XaAgentCore::ReleaseTaskManager(ITaskManager** manager)
{
    if (manager)
        delete dynamic_cast<CTaskManager*>(*manager);
}
