#pragma once
// Small records the server agents' operations and signals carry: the event
// query, a server's basic status, the patrol records of the recording
// servers and the outcome records of the management server's user saves.
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <string>

#include "agent/api/AgentTypes.h"

// What the station's event search asks a server agent for.
struct SEventQueryParameter {
    time64_t startTime = 0;
    time64_t endTime = 0;
    quint64 serverId = 0;  // 0: the agent's own original server id
    QList<quint64> deviceIds;
    QList<qint32> eventKinds;
    quint8 option = 1;  // handed to the engine unchanged
};

// One volume of a server's basic status: an 8-bit value and a 32-bit value.
struct SVolumeCapacity {
    quint8 volume = 0;
    quint32 capacity = 0;
};

// The basic status of a server.
struct stArchiveBasicStatus {
    QString displayName;
    quint64 serverId = 0;
    std::string hostAddress;
    QString timeZoneText;
    quint8 bitrateUnit = 0;
    quint32 validBitMask = 0;
    quint32 ulBitrate1 = 0;
    quint32 dlBitrate1 = 0;
    quint32 ulBitrate2 = 0;
    quint32 dlBitrate2 = 0;
    float cpuTemperature = 0;
    float systemTemperature = 0;
    quint16 cpuFanSpeed = 0;
    quint16 systemFanSpeed = 0;
    qint32 cpuLoading = 0;
    QList<SVolumeCapacity> volumes;
};

// The limits of a camera's patrols; a failed query keeps these defaults.
struct SPatrolConstraints {
    qint32 maxPatrolNameLength = 64;
    qint32 maxPatrolAmount = 4;
    qint32 maxPresetAmountPerPatrol = 32;
    qint32 maxPresetDuration = 99;
    qint32 minPresetDuration = 1;
    qint32 defaultPresetDuration = 3;
    qint32 maxPatrolIdleTime = 600;
    qint32 minPatrolIdleTime = 10;
    qint32 defaultPatrolIdleTime = 30;
};

struct SPatrolStatus {
    bool doingPatrol = false;
    quint32 appliedPatrolIndex = 0;
};

// One stop of a patrol.
struct SPatrolPresetItem {
    qint32 presetNo = 0;
    qint32 presetDuration = 0;
};

struct SPatrolItem {
    QString name;
    bool autoContinue = false;
    qint32 idleTime = 0;
    QList<SPatrolPresetItem> presets;
};

struct SPatrolSettings {
    QList<SPatrolItem> patrols;
};

// A server a migration could not move.
struct FailServer {
    quint32 type = 0;
    quint64 id = 0;
    quint32 errorCode = 0;
};

// One entry the server rejected.
struct FailListItem {
    quint64 id = 0;
    qint32 errorCode = 0;
};

struct SCommitStepResult {
    bool ok = false;
    qint32 code = 0;
    QList<FailListItem> failList;
};

// The outcome of a commit of user groups and users: the whole transaction,
// then the ten steps (modify groups, remove groups, add groups, group order,
// password changes, modify users, remove users, add users, user order, group
// mapping); steps that did not run keep the defaults.
struct SCommitUserGroupsUsersResult {
    static constexpr int kStepCount = 10;
    bool ok = false;
    qint32 code = 0;
    SCommitStepResult steps[kStepCount];
};

Q_DECLARE_METATYPE(SEventQueryParameter)
Q_DECLARE_METATYPE(stArchiveBasicStatus)
Q_DECLARE_METATYPE(SPatrolConstraints)
Q_DECLARE_METATYPE(SPatrolStatus)
Q_DECLARE_METATYPE(SPatrolSettings)
Q_DECLARE_METATYPE(FailServer)
Q_DECLARE_METATYPE(FailListItem)
Q_DECLARE_METATYPE(SCommitUserGroupsUsersResult)
