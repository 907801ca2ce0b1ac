#pragma once
// Background tasks of the client and the manager that keeps them. The one
// task kind is the motion search: it plays a camera's recorded video of a
// time range through the streaming engine's search playback, decoded small,
// and collects the times at which motion begins. The manager is made and
// deleted by the library's entry object (CreateTaskManager,
// ReleaseTaskManager). Operation orders are part of the contract.
#include <list>

#include <QList>
#include <QString>
#include <QtGlobal>

#include "agent/api/AgentTypes.h"

class ICameraAgent;
class ISearchPlayback;

inline constexpr int kMotionSearchTaskType = 1;

class IBaseTask {
public:
    virtual int GetType() = 0;
    virtual quint64 GetServerId() = 0;
    virtual quint64 GetDeviceId() = 0;
    // Progress in percent (0 to 100).
    virtual int GetStatus() = 0;
    virtual bool IsRunning() = 0;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reset() = 0;

protected:
    virtual ~IBaseTask() = default;
};

// Told about a motion search from the engine's threads.
class IMotionSearchListener {
public:
    virtual void OnMotionFound(time64_t time) = 0;
    virtual void OnSearchEnded() = 0;
    virtual void OnSearchError(int code, QString caption) = 0;
    virtual void OnSearchProgress(int percent) = 0;

protected:
    virtual ~IMotionSearchListener() = default;
};

class IMotionSearchTask {
public:
    // Kind 0: the sensitivity level, 1: the duration level; others 0.
    virtual float GetDetectParameter(int kind) = 0;
    virtual void GetTimeRange(time64_t* start, time64_t* end) = 0;
    // The detector's own mask, not a copy.
    virtual void GetMask(int* columns, int* rows, unsigned char** cells) = 0;
    virtual QList<time64_t>& GetResults() = 0;
    virtual bool IsParameterKindValid(int kind) = 0;
    // The value is truncated to a level; false for other kinds and levels
    // outside 0 to 4.
    virtual bool SetDetectParameter(int kind, float value) = 0;
    // A negative time becomes 0.
    virtual void SetTimeRange(time64_t start, time64_t end) = 0;
    virtual bool SetMask(int columns, int rows, const unsigned char* cells) = 0;
    virtual void SetCamera(ICameraAgent* camera, int sessionId, QString userName, QString password, QString caption,
                           int kind) = 0;
    // The engine's search playback; not owned.
    virtual void SetSearchEngine(ISearchPlayback* engine) = 0;
    // The port is ignored for kind 4.
    virtual void SetSource(quint64 sourceId, std::string address, int port) = 0;
    // The results found so far; the task keeps an empty list.
    virtual QList<time64_t> TakeResults() = 0;
    virtual void AddListener(IMotionSearchListener* listener) = 0;
    virtual void RemoveListener(IMotionSearchListener* listener) = 0;

protected:
    virtual ~IMotionSearchTask() = default;
};

class ITaskManager {
public:
    // Type 1 makes a motion search task (it is also an IMotionSearchTask);
    // other types answer null.
    virtual IBaseTask* CreateTask(int type) = 0;
    // Deletes the task when the manager has it.
    virtual void RemoveTask(IBaseTask* task) = 0;
    virtual IBaseTask* FindTask(int type, quint64 serverId, quint64 deviceId) = 0;
    virtual QList<IBaseTask*>& GetTaskList() = 0;
    // Running tasks of `type`, or of every type for 0.
    virtual int CountRunningTasks(int type) = 0;
    virtual void RemoveAllTasks() = 0;
    virtual ~ITaskManager() = default;
};
