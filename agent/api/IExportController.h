#pragma once
// The export controller as the station sees it: export requests (also the
// backup tasks), the observers' callbacks and the controller's operations.
#include <QList>
#include <QString>
#include <QStringList>

#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agent/api/AgentTypes.h"
#include "agent/api/ClientEngine.h"

// One export request, and one job of the export it becomes (same layout).
struct SExportTask {
    bool done = false;      // ended well (also when skipped)
    bool started = false;
    bool finished = false;  // over, whatever the outcome
    bool skipped = false;
    time64_t start = 0;
    time64_t end = 0;
    bool withVideo = true;
    bool itemFlag = true;
    quint64 serverId = 0;
    quint64 servingServerId = 0;
    quint64 deviceId = 0;
    std::vector<std::pair<quint64, quint64>> metadataSources;
    QString name;
    QString outputPath;     // without extension
    int format = 0;         // 0 ".asf", 1 and 2 ".avi", 4 ".mov", others none
    int option = 0;
    int profile = 0;
    int value0 = 0;
    int value1 = 0;
    int status = 0;         // 0, 6, 7, 12, 13
    std::string text;
};

// Failure kinds of the final report.
namespace ExportFailureKind {
inline constexpr int kFailedOrRefused = 1; // statuses 6 and 7
inline constexpr int kNoData = 4;          // status 13
inline constexpr int kNotSupported = 5;    // status 12
} // namespace ExportFailureKind

class IExportController;

// What the metadata record callback's context points at.
struct SMetadataExportContext {
    IExportController* controller = nullptr;
    SExportTask* job = nullptr;
    quint64 serverId = 0;
    quint64 deviceId = 0;
};

class IExportObserver {
public:
    virtual ~IExportObserver() = default;
    virtual void OnExportProgress(int percent) = 0;
    virtual void OnExportFailures(std::map<int, std::list<SExportTask>>* failures) = 0;
    virtual void OnExportFinished() = 0;
    virtual void OnMetadataRecord(time64_t time, SysUtils::RefcntPointer data, int size, int a, int b,
                                  IPBPlayer::frameInfo info, SMetadataExportContext* context) = 0;
    virtual void OnExportInfo(SExportTask* job, int d, int e, int a, int b, int c) = 0;
};

// A stretch of a request as the centre's resolvers cut it: the failover
// resolver names the recording server and the server that serves the
// stretch; the switch resolver the stream profile.
struct SExportSegment {
    quint64 serverId = 0;
    quint64 servingServerId = 0;
    quint64 deviceId = 0;
    time64_t start = 0;
    time64_t end = 0;
    int profile = 0;
};
using ExportSegmentResolver = std::vector<SExportSegment> (*)(void* context, quint64 serverId, quint64 deviceId,
                                                              time64_t start, time64_t end);

class IExportController {
public:
    virtual ~IExportController() = default;
    virtual void StartExport(const std::vector<SExportTask>* requests) = 0;
    virtual void CreateVideoExporter() = 0;
    virtual void ReleaseVideoExporter() = 0;
    virtual void SetExportItems(QStringList* names, std::vector<QStringList>* options) = 0;
    virtual bool ExportVideoItem(SExportItem item, ExportInfoCallback info, void* infoContext,
                                 ExportStatusCallback status, void* statusContext, int value0, int value1) = 0;
    virtual void CreateMetadataExporter() = 0;
    virtual void ReleaseMetadataExporter() = 0;
    virtual bool ExportMetadataItem(SMetadataExportItem item, MetadataExportRecordCallback record,
                                    void* recordContext, MetadataExportStatusCallback status,
                                    void* statusContext) = 0;
    virtual void CancelExport() = 0;
    virtual void NotifyMetadataExportDone() = 0;
    virtual void AddObserver(IExportObserver* observer) = 0;
    virtual void RemoveObserver(IExportObserver* observer) = 0;
};
