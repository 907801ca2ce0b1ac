#pragma once
// The client's background tasks: the manager that owns them and the motion
// search, which plays a camera's recorded range through the streaming
// engine's search playback, decoded small, and collects the times at which
// motion begins.
#include <list>
#include <string>

#include <QReadWriteLock>

#include "agent/api/ClientEngine.h"
#include "agent/api/ITaskManager.h"
#include "agent/tasks/MotionDetect.h"

class CBaseTask : public virtual IBaseTask {
public:
    int GetType() override { return m_type; }
    quint64 GetServerId() override { return m_serverId; }
    quint64 GetDeviceId() override { return m_deviceId; }
    int GetStatus() override { return m_status; }
    bool IsRunning() override { return m_running; }
    void Start() override { m_running = true; }
    void Stop() override { m_running = false; }
    // Everything but the type back to zero.
    void Reset() override;

protected:
    int m_type = 0;
    quint64 m_serverId = 0;
    quint64 m_deviceId = 0;
    int m_status = 0;
    bool m_running = false;
};

class CMotionSearchTask : public CBaseTask, public IMotionSearchTask {
public:
    CMotionSearchTask();
    // Stops a search that still runs on the engine. The engine is the
    // client's: it must outlive the task, or the task must be stopped before
    // the engine is released.
    ~CMotionSearchTask() override;

    void Start() override;
    void Stop() override;
    void Reset() override;

    float GetDetectParameter(int kind) override;
    void GetTimeRange(time64_t* start, time64_t* end) override;
    void GetMask(int* columns, int* rows, unsigned char** cells) override;
    QList<time64_t>& GetResults() override { return m_results; }
    bool IsParameterKindValid(int kind) override { return kind == 0 || kind == 1; }
    bool SetDetectParameter(int kind, float value) override;
    void SetTimeRange(time64_t start, time64_t end) override;
    bool SetMask(int columns, int rows, const unsigned char* cells) override;
    void SetCamera(ICameraAgent* camera, int sessionId, QString userName, QString password, QString caption,
                   int kind) override;
    void SetSearchEngine(ISearchPlayback* engine) override { m_engine = engine; }
    void SetSource(quint64 sourceId, std::string address, int port) override;
    QList<time64_t> TakeResults() override;
    void AddListener(IMotionSearchListener* listener) override;
    void RemoveListener(IMotionSearchListener* listener) override;

    // What Start hands the engine.
    SExportItem BuildSearchItem() const;

    // The engine's callbacks; the context is the task.
    static void OnFrame(time64_t time, SysUtils::RefcntPointer frame, SSearchFrameInfo info, void* context);
    static void OnStatus(int code, void* context);

private:
    void HandleFrame(time64_t time, const SysUtils::RefcntPointer& frame, const SSearchFrameInfo& info);
    void HandleStatus(int code);
    template <typename Call>
    void TellListeners(Call call);

    std::string m_address;
    int m_port = 0;
    int m_sessionId = 0;
    quint64 m_sourceId = 0;
    int m_kind = 1;
    QString m_userName;
    QString m_password;
    QString m_streamText;
    QString m_caption;
    time64_t m_start = 0;
    time64_t m_end = 0;
    CMotionDetect m_detector;
    int m_playback = 0;
    ISearchPlayback* m_engine = nullptr;
    QList<time64_t> m_results;
    QReadWriteLock m_listenerLock;
    std::list<IMotionSearchListener*> m_listeners;
};

class CTaskManager : public ITaskManager {
public:
    ~CTaskManager() override;

    IBaseTask* CreateTask(int type) override;
    void RemoveTask(IBaseTask* task) override;
    IBaseTask* FindTask(int type, quint64 serverId, quint64 deviceId) override;
    QList<IBaseTask*>& GetTaskList() override { return m_tasks; }
    int CountRunningTasks(int type) override;
    void RemoveAllTasks() override;

private:
    QList<IBaseTask*> m_tasks;
};
