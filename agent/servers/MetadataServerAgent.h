#pragma once
// The agent of a metadata server: searches of the server's recorded metadata
// (as the analytics agent), the server's metadata logs for the log
// listeners, three maps of information the management agent fills (plug-ins,
// display options, source-node tags) and the basic status of its own server.
//
// Metadata logs: the engine hands each log record with its (server id,
// device id) key; records are collected per key and handed on (request type
// 4, on the agent thread) whenever a record of a new key comes and at the end
// of the query, each list with the date of the query's start.
#include <map>
#include <string>

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QReadWriteLock>

#include "agent/api/IMetadataServerAgent.h"
#include "agent/api/LogEntries.h"
#include "agent/servers/MetadataQueryAgent.h"

class CMetadataServerAgent : public CMetadataQueryAgent, public IMetadataServerAgent {
public:
    static constexpr int kRequestDeliverLogs = 4;
    // The record kind of a metadata log read as the device manager asks it.
    static constexpr int kKindMetadataLog = 3;
    // Log type of the finished notice.
    static constexpr qint32 kMetadataLogType = 1;

    CMetadataServerAgent();
    ~CMetadataServerAgent() override;

    // IMetadataServerAgent
    SourceNodeTagList GetSourceNodeTags(const std::string& key) const override;
    DisplayOptionList GetDisplayOptions(const std::string& key) const override;
    void StartMetadataQuery(const SMetadataQueryRequest* request) override { StartSearch(request); }
    void StopMetadataQuery() override { StopSearch(); }
    void AddQueryListener(IQueryMetadataListener* listener) override { AddListener(listener); }
    void RemoveQueryListener(IQueryMetadataListener* listener) override { RemoveListener(listener); }
    bool HasPluginInfo(const std::string& key) const override;

    // Set by the management agent: each replaces what it sets.
    void SetPluginInfoMap(const std::map<std::string, std::string>& map) override;
    void SetDisplayOptions(const std::string& key, const DisplayOptionList& options) override;
    void SetSourceNodeTags(const std::string& key, const SourceNodeTagList& tags) override;
    // The key's plug-in text, empty when absent.
    std::string FindPluginInfo(const std::string& key) const;

    // The metadata logs of the devices over [start, end], queued with `kind`
    // (the device manager passes 3).
    void QueryRecordingLogs(const QList<QPair<qulonglong, qulonglong>*>& devices, time64_t start, time64_t end,
                            int kind);
    using CServerAgent::QueryRecordingLogs;

    void HandleRequest(SServerAgentRequest request) override;

protected:
    quint64 BasicStatusServerId() const override { return GetOriginalServerId(); }
    void OnOtherKindData(int kind, const IPBPlayer::frameInfo& info) override;
    void OnOtherKindDone(int kind, int code, const SQueryMetadataParam& record) override;
    void AfterQueryDone() override;

private:
    using LogKey = QPair<qulonglong, qulonglong>;
    using LogMap = QMap<LogKey, QList<SRecordingLogEntry>>;

    // Moves the collected lists to the delivery map and queues the delivery.
    void FlushCollectedLogs();
    // Request type 4.
    void DeliverMetadataLogs();

    // The three information maps, under one lock: the management agent
    // writes them while the device manager reads them.
    mutable QReadWriteLock m_mapLock;
    std::map<std::string, SourceNodeTagList> m_sourceNodeTags;
    std::map<std::string, DisplayOptionList> m_displayOptions;
    std::map<std::string, std::string> m_pluginInfo;

    QMutex m_collectedLock;
    LogMap m_collected;
    QMutex m_deliveryLock;
    LogMap m_delivery;
};
