#pragma once
// Records that the management agent's operations take and hand out: matrices,
// the user, user-group and role lists, the combined user and group change,
// and the server entries of a migration.
#include <QList>
#include <QMetaType>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "agent/api/ServerAgentTypes.h"

// One video-wall matrix.
struct MatrixInfo {
    static constexpr int kMonitorSlots = 64;
    quint64 id = 0;
    qint32 monitorNumbers = 0;
    qint32 port = 0;
    std::string ip;
    std::string name;
    std::string info;
    bool isShowInfo = false;
    qint32 infoMask = 0;
    std::array<qint32, kMonitorSlots> rows{}; // grid row of monitor 0 to 63
    std::array<qint32, kMonitorSlots> cols{}; // grid column of monitor 0 to 63

    bool operator==(const MatrixInfo&) const = default;
};

// One entry of the user or user-group list in its display order. The writes
// send only `id` and `order`.
struct SSysConfigReadSwitchableSimpleItem {
    quint64 id = 0;
    quint32 order = 0;
    bool enable = false;
    std::string name;
    std::string info;
    quint32 accessType = 0;
    quint8 defaultDataType = 0;

    bool operator==(const SSysConfigReadSwitchableSimpleItem&) const = default;
};

struct UserGroupMappingListItem {
    quint64 groupId = 0;
    std::vector<quint64> userIds;

    bool operator==(const UserGroupMappingListItem&) const = default;
};

struct SLogonScheduleItem {
    quint64 scheduleId = 0;
    qint32 attribute = 0;

    bool operator==(const SLogonScheduleItem&) const = default;
};

// One user group.
struct SUserGroupItem {
    quint64 id = 0;
    std::string info;
    std::string name;
    quint8 defaultDataType = 0;
    bool enable = false;
    bool isLogOnSchedule = false;
    quint64 roleId = 0;
    std::vector<SLogonScheduleItem> logonSchedules;

    bool operator==(const SUserGroupItem&) const = default;
};

// One user.
struct SUserItem {
    quint64 id = 0;
    std::string info;
    std::string name;
    quint8 defaultDataType = 0;
    bool enable = false;
    std::string password;
    bool isSameAsUserGroup = false;
    quint64 whichUserGroup = 0;
    bool isLogOnSchedule = false;
    quint64 roleId = 0;
    std::vector<SLogonScheduleItem> logonSchedules;

    bool operator==(const SUserItem&) const = default;
};

// One password change inside the combined user and group change.
struct SUserPasswordItem {
    quint64 userId = 0;
    bool useLoginPasswordAsOld = false;
    std::string newPassword;

    bool operator==(const SUserPasswordItem&) const = default;
};

// The combined user and group change, in the order the commit runs its steps
// (SCommitUserGroupsUsersResult reports them in the same order).
struct SCommitUserGroupsUsersParameter {
    std::vector<SUserGroupItem> modifyUserGroups;
    std::vector<quint64> removeUserGroupIds;
    std::vector<SUserGroupItem> addUserGroups;
    std::vector<SSysConfigReadSwitchableSimpleItem> userGroupOrder;
    std::vector<SUserPasswordItem> passwordChanges;
    std::vector<SUserItem> modifyUsers;
    std::vector<quint64> removeUserIds;
    std::vector<SUserItem> addUsers;
    std::vector<SSysConfigReadSwitchableSimpleItem> userOrder;
    std::vector<UserGroupMappingListItem> userGroupMapping;

    bool operator==(const SCommitUserGroupsUsersParameter&) const = default;
};

// One entry of the role list.
struct SRoleListItem {
    quint64 id = 0;
    quint32 order = 0;
    std::string name;
    std::string info;
    quint32 accessType = 0;
    quint8 defaultDataType = 0;

    bool operator==(const SRoleListItem&) const = default;
};

// What the last users read (or user-groups read) brought: the ids the server
// refused with their error codes, then the detailed records.
template <class Item>
struct SDetailedListRecord {
    std::vector<FailListItem> failures;
    std::vector<Item> items;
};
using SUsersRecord = SDetailedListRecord<SUserItem>;
using SUserGroupsRecord = SDetailedListRecord<SUserGroupItem>;

// A server of a migration: its kind and id.
struct SServerIdEntry {
    quint32 type = 0;
    quint64 id = 0;

    bool operator==(const SServerIdEntry&) const = default;
};

struct SServerPair {
    SServerIdEntry source;
    SServerIdEntry target;
};

Q_DECLARE_METATYPE(MatrixInfo)
Q_DECLARE_METATYPE(SSysConfigReadSwitchableSimpleItem)
Q_DECLARE_METATYPE(UserGroupMappingListItem)
Q_DECLARE_METATYPE(SUserGroupItem)
Q_DECLARE_METATYPE(SUserItem)
Q_DECLARE_METATYPE(SCommitUserGroupsUsersParameter)
