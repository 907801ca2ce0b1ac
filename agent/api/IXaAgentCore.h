#pragma once
// The agent library's entry object, returned by its export GetXaAgentCore.
// Through it the host creates and releases every long-lived object of the
// library. Objects it creates belong to the caller until they go back to the
// matching release operation, which deletes them inside the library; release
// operations ignore null and objects the library did not make. The order of
// the operations is part of the contract with the station: add new ones at
// the end only.
#include <string>

class QObject;
class IEventDispatcher;
class IMultisiteHelper;
class IBackupController;
class IDataWrapperFactory;
class ITaskManager;

class IXaAgentCore {
public:
    // Keeps the log folder; starts the memory-usage logger once.
    virtual void Initialize(const std::string& logFolder) = 0;
    // The event dispatcher centre: the host's way to log in to servers.
    // False (and `out` untouched) when it cannot be made.
    virtual bool CreateEventDispatcher(IEventDispatcher** out) = 0;
    virtual void ReleaseEventDispatcher(IEventDispatcher* dispatcher) = 0;
    virtual bool CreateMultisiteHelper(QObject* eventDispatcher, const std::string& rootFolder,
                                       const std::string& subFolder, IMultisiteHelper** out) = 0;
    virtual void ReleaseMultisiteHelper(IMultisiteHelper* helper) = 0;
    virtual bool CreateBackupController(int value, IBackupController** out) = 0;
    virtual void ReleaseBackupController(IBackupController* controller) = 0;
    // False when the factory cannot be made (or `out` is null).
    virtual bool CreateDataWrapperFactory(IDataWrapperFactory** out) = 0;
    virtual void ReleaseDataWrapperFactory(IDataWrapperFactory* factory) = 0;
    // Writes the result into `out` in every case: null when it failed.
    virtual bool CreateTaskManager(ITaskManager** out) = 0;
    // The caller's pointer is not cleared.
    virtual void ReleaseTaskManager(ITaskManager** manager) = 0;

protected:
    // The entry object lives as long as the loaded library; hosts never
    // delete it.
    virtual ~IXaAgentCore() = default;
};

// The export, looked up by name after the library is loaded.
extern "C" IXaAgentCore* GetXaAgentCore();
using GetXaAgentCoreFunction = IXaAgentCore* (*)();
