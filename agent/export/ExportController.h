#pragma once
// The export controller: splits export requests into jobs at the failover
// and stream-switch segments the centre's resolvers give, runs the jobs one
// after another on its worker thread through the engine's video and
// metadata exporters, reports progress, failures and the end to its
// observers, and deletes the file of a job that fails.
#include <QMutex>
#include <QReadWriteLock>
#include <QThread>
#include <QWaitCondition>
#include <QVariant>

#include <atomic>
#include <list>

#include "agent/api/IExportController.h"
#include "agent/playback/PlaybackController.h"

class IDeviceManager;

// The engine's exporter entry points; a null entry leaves the controller
// without that exporter.
struct SExportEngineFunctions {
    CreateVideoExporterFunction createVideoExporter = nullptr;
    ReleaseVideoExporterFunction releaseVideoExporter = nullptr;
    CreateMetadataExporterFunction createMetadataExporter = nullptr;
    ReleaseMetadataExporterFunction releaseMetadataExporter = nullptr;
    // The playback player the video exporter is made over when no outside
    // controller lends one (made on the first CreateVideoExporter).
    SPlaybackEngineFunctions player;

    // The entry points of the loaded streaming engine (null when missing).
    static SExportEngineFunctions FromEngineLibrary();
};

// The file a job writes: the path and the format's extension.
QString FileNameWithExtension(const QString& path, int format);

// Also a playback controller: its player (or that of the outside controller
// it was given) is the one its video exporter is made over.
class CExportController : public QThread, public IExportController, public CPlaybackController {
    Q_OBJECT

public:
    // Access right and kind a job's device must grant.
    static constexpr int kExportRightKind = 13;
    static constexpr int kExportRight = 206;
    // How long the worker waits after a metadata export.
    static constexpr int kMetadataWaitMs = 5000;
    // Metadata items with data start this much earlier (60 s).
    static constexpr time64_t kMetadataLead = 600000000;

    // `external` (may be null, not owned) lends its player to the video
    // exporter when it is a playback controller that has one.
    CExportController(IDeviceManager* deviceManager, SExportEngineFunctions engine,
                      IPlaybackController* external = nullptr);
    ~CExportController() override;

    void SetCenterCallbackA(ExportSegmentResolver resolver, void* context);
    void SetCenterCallbackB(ExportSegmentResolver resolver, void* context);

    void StartExport(const std::vector<SExportTask>* requests) override;
    void CreateVideoExporter() override;
    void ReleaseVideoExporter() override;
    void SetExportItems(QStringList* names, std::vector<QStringList>* options) override;
    bool ExportVideoItem(SExportItem item, ExportInfoCallback info, void* infoContext, ExportStatusCallback status,
                         void* statusContext, int value0, int value1) override;
    void CreateMetadataExporter() override;
    void ReleaseMetadataExporter() override;
    bool ExportMetadataItem(SMetadataExportItem item, MetadataExportRecordCallback record, void* recordContext,
                            MetadataExportStatusCallback status, void* statusContext) override;
    void CancelExport() override;
    void NotifyMetadataExportDone() override;
    void AddObserver(IExportObserver* observer) override;
    void RemoveObserver(IExportObserver* observer) override;

    // Sets the stop flag and wakes the worker (in place of the playback
    // controller's).
    void DetachAllStreams() override;
    // The player the video exporter is made over (null when none).
    IPBPlayer* ExporterPlayer();

    // A copy of the jobs of the current export.
    QList<SExportTask> Jobs() const;

protected:
    void run() override;

private:
    struct Request {
        int type = 0; // 1 run a job, 2 send the final report
        QVariant argument;
        int value = 0;
    };

    static void OnVideoStatus(int jobIndex, int status, int value, int unused, void* context);
    static void OnVideoInfo(int jobIndex, int a, int b, int c, int d, int e, void* context);
    static void OnMetadataRecord(time64_t time, SysUtils::RefcntPointer data, int size, int a, int b,
                                 IPBPlayer::frameInfo info, void* context);
    static void OnMetadataStatus(int status, int value, void* context);

    void Queue(int type, int argument);
    void QueueNextJob();
    void ExportWorker(int index);
    bool MetadataPart(int index);
    void VideoPart(int index);
    void HandleVideoStatus(int index, int status, int value);
    void EndJob(int index, int status);
    void SendFinalReport();
    int FirstUnfinished() const;

    IDeviceManager* m_devices;
    IPlaybackController* m_external = nullptr;
    SExportEngineFunctions m_engine;
    IVideoExporter* m_videoExporter = nullptr;
    IMetadataExporter* m_metadataExporter = nullptr;
    // Guards the jobs and the report flag between the worker, the engine's
    // callbacks and the callers.
    mutable QMutex m_jobsLock;
    QList<SExportTask> m_jobs;
    std::list<SMetadataExportContext> m_metadataContexts;
    bool m_reportPending = false;
    QMutex m_exportMutex;
    QMutex m_metadataMutex;
    QWaitCondition m_metadataCondition;
    ExportSegmentResolver m_failoverResolver = nullptr;
    void* m_failoverContext = nullptr;
    ExportSegmentResolver m_switchResolver = nullptr;
    void* m_switchContext = nullptr;
    QReadWriteLock m_observerLock;
    std::list<IExportObserver*> m_observers;
    std::atomic<bool> m_stop{false};
    QMutex m_queueMutex;
    QWaitCondition m_queueCondition;
    std::list<Request> m_requests;
};
