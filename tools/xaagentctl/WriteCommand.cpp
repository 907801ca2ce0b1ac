// Runs one write transaction of the 2.x management agent with records read
// from a JSON file and prints the operation's signal as one JSON object:
//   matrices  [{"id","name","info","ip","port","monitorNumbers","isShowInfo","infoMask","rows":[],"cols":[]}]
//   users     --op add|modify: [{"id","info","name","defaultDataType","enable","password",
//                                "isSameAsUserGroup","whichUserGroup","isLogOnSchedule","roleId",
//                                "logonSchedules":[{"scheduleId","attribute"}]}]
//             --op remove: [ids]   --op order: [{"id","order"}]
//   groups    --op add|modify: [{"id","info","name","defaultDataType","enable","isLogOnSchedule","roleId",
//                                 "logonSchedules"}]
//             --op remove: [ids]   --op order: [{"id","order"}]   --op mapping: [{"groupId","userIds":[]}]
//   commit    {"modifyUserGroups","removeUserGroupIds","addUserGroups","userGroupOrder",
//              "passwordChanges":[{"userId","useLoginPasswordAsOld","newPassword"}],"modifyUsers",
//              "removeUserIds","addUsers","userOrder","userGroupMapping"} (any may be left out)
// Ids are numbers or decimal strings. Passwords are never printed.
#include "WriteCommand.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include <iostream>
#include <map>

#include "CommandOptions.h"
#include "ConsoleManagementAgent.h"
#include "ExitCodes.h"

namespace {

// Usage text that WriteUsage prints after the problem line; the environment-variable password and
// the --op choices for each --what are only described here.
const char* const kWriteUsage =
    "usage: xaagentctl write --what matrices|users|groups|commit [--op add|modify|remove|order|mapping]\n"
    "                        --input FILE.json --address H --port P --user U [--password W] [--session N]\n"
    "       (password also from XAAGENTCTL_PASSWORD; --op for users: add, modify, remove, order; for\n"
    "        groups also mapping)\n";

// Argument problems come back through here as kExitUsage. Problems with the input file print their
// own line instead and return the same status, without this usage text.
int WriteUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kWriteUsage;
    return kExitUsage;
}

void PrintLine(const QJsonObject& object)
{
    // Compact form keeps each signal's object on one line. The flush sends each line out as soon
    // as its signal fires, rather than when the process ends.
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    std::cout.flush();
}

// Decimal strings carry all 64 bits, while a JSON number passes through a double, which is exact
// only up to 2^53. A missing or non-numeric value gives 0, and so does a string that is not wholly
// decimal: "12a" gives 0.
quint64 Id(const QJsonValue& value)
{
    if (value.isString())
        return value.toString().toULongLong();
    return static_cast<quint64>(value.toDouble());
}

// A missing field or a non-string field gives an empty string.
std::string Text(const QJsonObject& object, const char* name)
{
    return object[name].toString().toStdString();
}

// A value that is not an array gives an empty list. Each element is read by Id, so [3,"4"] gives
// {3,4}.
std::vector<quint64> Ids(const QJsonValue& value)
{
    std::vector<quint64> ids;
    for (const QJsonValue& id : value.toArray())
        ids.push_back(Id(id));
    return ids;
}

// Each entry becomes a schedule id and an attribute. A non-object entry still adds an item, with
// id 0 and attribute 0.
std::vector<SLogonScheduleItem> Schedules(const QJsonValue& value)
{
    std::vector<SLogonScheduleItem> schedules;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        schedules.push_back({Id(object["scheduleId"]), object["attribute"].toInt()});
    }
    return schedules;
}

// The fields users and user groups share.
template <class Item>
Item Account(const QJsonObject& object)
{
    Item item;
    item.id = Id(object["id"]);
    item.info = Text(object, "info");
    item.name = Text(object, "name");
    // The cast keeps only the low 8 bits, so 257 becomes 1.
    item.defaultDataType = static_cast<quint8>(object["defaultDataType"].toInt());
    item.enable = object["enable"].toBool();
    item.isLogOnSchedule = object["isLogOnSchedule"].toBool();
    item.roleId = Id(object["roleId"]);
    item.logonSchedules = Schedules(object["logonSchedules"]);
    return item;
}

// Adds the user-only fields to the shared ones from Account. The password goes to the agent, and
// none of the printed signal objects contain it.
std::vector<SUserItem> Users(const QJsonValue& value)
{
    std::vector<SUserItem> users;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        SUserItem user = Account<SUserItem>(object);
        user.password = Text(object, "password");
        user.isSameAsUserGroup = object["isSameAsUserGroup"].toBool();
        user.whichUserGroup = Id(object["whichUserGroup"]);
        users.push_back(std::move(user));
    }
    return users;
}

// Groups use only the shared fields; "password", "isSameAsUserGroup" and "whichUserGroup" are not
// read.
std::vector<SUserGroupItem> Groups(const QJsonValue& value)
{
    std::vector<SUserGroupItem> groups;
    for (const QJsonValue& entry : value.toArray())
        groups.push_back(Account<SUserGroupItem>(entry.toObject()));
    return groups;
}

// Each entry gives one id/order pair, and entries are kept in file order. A missing "order" gives
// 0.
std::vector<SSysConfigReadSwitchableSimpleItem> Order(const QJsonValue& value)
{
    std::vector<SSysConfigReadSwitchableSimpleItem> order;
    for (const QJsonValue& entry : value.toArray()) {
        SSysConfigReadSwitchableSimpleItem item;
        item.id = Id(entry.toObject()["id"]);
        item.order = static_cast<quint32>(entry.toObject()["order"].toInt());
        order.push_back(item);
    }
    return order;
}

// One item per group, holding the ids of its users; a missing "userIds" gives a group with an
// empty user list.
std::vector<UserGroupMappingListItem> Mapping(const QJsonValue& value)
{
    std::vector<UserGroupMappingListItem> mapping;
    for (const QJsonValue& entry : value.toArray())
        mapping.push_back({Id(entry.toObject()["groupId"]), Ids(entry.toObject()["userIds"])});
    return mapping;
}

std::vector<MatrixInfo> Matrices(const QJsonValue& value)
{
    std::vector<MatrixInfo> matrices;
    for (const QJsonValue& entry : value.toArray()) {
        const QJsonObject object = entry.toObject();
        MatrixInfo matrix;
        matrix.id = Id(object["id"]);
        matrix.name = Text(object, "name");
        matrix.info = Text(object, "info");
        matrix.ip = Text(object, "ip");
        matrix.port = object["port"].toInt();
        matrix.monitorNumbers = object["monitorNumbers"].toInt();
        matrix.isShowInfo = object["isShowInfo"].toBool();
        matrix.infoMask = object["infoMask"].toInt();
        const QJsonArray rows = object["rows"].toArray();
        const QJsonArray cols = object["cols"].toArray();
        // Fills exactly kMonitorSlots row and column slots. If only 3 rows are given, slots 3
        // onward become 0, and array entries past kMonitorSlots are dropped.
        for (int k = 0; k < MatrixInfo::kMonitorSlots; ++k) {
            matrix.rows[static_cast<std::size_t>(k)] = k < rows.size() ? rows[k].toInt() : 0;
            matrix.cols[static_cast<std::size_t>(k)] = k < cols.size() ? cols[k].toInt() : 0;
        }
        matrices.push_back(std::move(matrix));
    }
    return matrices;
}

// Every key is optional: a missing one gives an empty list, so {} builds a parameter whose lists
// are all empty.
SCommitUserGroupsUsersParameter Commit(const QJsonObject& object)
{
    SCommitUserGroupsUsersParameter change;
    change.modifyUserGroups = Groups(object["modifyUserGroups"]);
    change.removeUserGroupIds = Ids(object["removeUserGroupIds"]);
    change.addUserGroups = Groups(object["addUserGroups"]);
    change.userGroupOrder = Order(object["userGroupOrder"]);
    // Each password change is built from its user id, whether the login password serves as the old
    // one, and the new password.
    for (const QJsonValue& entry : object["passwordChanges"].toArray()) {
        const QJsonObject item = entry.toObject();
        change.passwordChanges.push_back(
            {Id(item["userId"]), item["useLoginPasswordAsOld"].toBool(), Text(item, "newPassword")});
    }
    change.modifyUsers = Users(object["modifyUsers"]);
    change.removeUserIds = Ids(object["removeUserIds"]);
    change.addUsers = Users(object["addUsers"]);
    change.userOrder = Order(object["userOrder"]);
    change.userGroupMapping = Mapping(object["userGroupMapping"]);
    return change;
}

QJsonArray FailList(const QList<FailListItem>& failures)
{
    QJsonArray out;
    for (const FailListItem& item : failures)
        out.append(QJsonObject{{"id", QString::number(item.id)}, {"errorCode", item.errorCode}});
    return out;
}

// Prints every Finished signal of the writes; `ok` keeps the last outcome.
void PrintSignals(IServerAgent& agent, bool& ok)
{
    using Two = void (IServerAgent::*)(bool, int);
    // Pointers to member signals let one lambda shape serve all four signals that carry only
    // success and a code.
    const std::vector<std::pair<Two, const char*>> two = {
        {&IServerAgent::SaveMatrixsFinished, "SaveMatrixsFinished"},
        {&IServerAgent::SaveUserListFinished, "SaveUserListFinished"},
        {&IServerAgent::SaveUserGroupListFinished, "SaveUserGroupListFinished"},
        {&IServerAgent::SaveUserGroupMappingFinished, "SaveUserGroupMappingFinished"},
    };
    for (const auto& [signal, name] : two)
        QObject::connect(
            &agent, signal, &agent,
            [&ok, name = name](bool success, int code) {
                // With several signals, `ok` ends with the last one's success, not with the
                // conjunction of them all.
                ok = success;
                PrintLine({{"signal", name}, {"ok", success}, {"code", code}});
            },
            Qt::DirectConnection);
    using Three = void (IServerAgent::*)(bool, int, QList<FailListItem>);
    // Same pattern for the signals that also carry a list of per-item failures.
    const std::vector<std::pair<Three, const char*>> three = {
        {&IServerAgent::AddUsersFinished, "AddUsersFinished"},
        {&IServerAgent::ModifyUsersFinished, "ModifyUsersFinished"},
        {&IServerAgent::RemoveUsersFinished, "RemoveUsersFinished"},
        {&IServerAgent::AddUserGroupsFinished, "AddUserGroupsFinished"},
        {&IServerAgent::ModifyUserGroupsFinished, "ModifyUserGroupsFinished"},
        {&IServerAgent::RemoveUserGroupsFinished, "RemoveUserGroupsFinished"},
    };
    for (const auto& [signal, name] : three)
        QObject::connect(
            &agent, signal, &agent,
            [&ok, name = name](bool success, int code, const QList<FailListItem>& failures) {
                ok = success;
                PrintLine({{"signal", name}, {"ok", success}, {"code", code}, {"failList", FailList(failures)}});
            },
            Qt::DirectConnection);
    QObject::connect(
        &agent, &IServerAgent::CommitUserGroupsUsersFinished, &agent,
        [&ok](const SCommitUserGroupsUsersResult& result) {
            // The overall outcome comes from result.ok. The steps are printed in the order the
            // result holds them, each with its own code and failures.
            ok = result.ok;
            QJsonArray steps;
            for (const SCommitStepResult& step : result.steps)
                steps.append(QJsonObject{{"ok", step.ok}, {"code", step.code}, {"failList", FailList(step.failList)}});
            PrintLine({{"signal", "CommitUserGroupsUsersFinished"},
                       {"ok", result.ok},
                       {"code", result.code},
                       {"steps", steps}});
        },
        Qt::DirectConnection);
}

} // namespace

// Checks the options, loads and checks the JSON file, connects the printers and then makes one Do
// call on a fresh agent. The exit status comes from whatever signal set `ok` during that call.
int RunWrite(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--what", "--op", "--input", "--address", "--port", "--user", "--password", "--session"},
                     options, problem))
        return WriteUsage(problem);
    // Presence is tested apart from the value because operator[] on a missing key inserts and
    // returns an empty string. For that reason, a missing --what reads as "" and fails the next
    // check.
    const bool hasOp = options.count("--op") != 0;
    const std::string what = options["--what"];
    const std::string op = hasOp ? options["--op"] : std::string();
    const bool listWhat = what == "users" || what == "groups";
    if (what != "matrices" && what != "commit" && !listWhat)
        return WriteUsage("--what needs matrices, users, groups or commit");
    // "mapping" is allowed only for groups, so users with --op mapping is refused here.
    if (listWhat && op != "add" && op != "modify" && op != "remove" && op != "order" &&
        !(what == "groups" && op == "mapping"))
        return WriteUsage("--op needs add, modify, remove or order (groups: also mapping)");
    // Matrices and commit take their whole input from the file, so they refuse any --op.
    if (!listWhat && hasOp)
        return WriteUsage("--op is for users and groups only");
    if (options["--input"].empty())
        return WriteUsage("write needs --input");
    SServerLoginOptions login;
    if (!ReadServerLogin(options, login, problem))
        return WriteUsage(problem);

    QFile file(QString::fromStdString(options["--input"]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "xaagentctl: cannot read " << options["--input"] << "\n";
        return kExitUsage;
    }
    QJsonParseError parseError;
    const QJsonDocument input = QJsonDocument::fromJson(file.readAll(), &parseError);
    // fromJson returns a null document on a syntax error, and parseError says why.
    if (input.isNull()) {
        std::cerr << "xaagentctl: " << options["--input"] << " is not JSON: "
                  << parseError.errorString().toStdString() << "\n";
        return kExitUsage;
    }
    // A commit needs one object of named lists; every other kind needs an array of records.
    if (what == "commit" ? !input.isObject() : !input.isArray()) {
        std::cerr << "xaagentctl: " << options["--input"] << " needs " << (what == "commit" ? "an object" : "an array")
                  << "\n";
        return kExitUsage;
    }
    // Wraps either form so that the per-kind readers below can take a QJsonValue.
    const QJsonValue records = input.isArray() ? QJsonValue(input.array()) : QJsonValue(input.object());

    CConsoleDeviceManager manager;
    CConsoleTwoXAgent agent(manager, login, 0);
    bool ok = false;
    // Connections are made before the Do call, so a signal emitted during that call is printed and
    // recorded.
    PrintSignals(agent, ok);
    // --what and --op are already validated, so the final else branches are fixed: users with any
    // other op means order, and a groups op that is none of add, modify, remove or order means
    // mapping.
    if (what == "matrices")
        agent.DoSaveMatrixs(Matrices(records));
    else if (what == "commit")
        agent.DoCommitUserGroupsUsers(Commit(records.toObject()));
    else if (what == "users" && op == "add")
        agent.DoAddUsers(Users(records));
    else if (what == "users" && op == "modify")
        agent.DoModifyUsers(Users(records));
    else if (what == "users" && op == "remove")
        agent.DoRemoveUsers(Ids(records));
    else if (what == "users")
        agent.DoSaveUserList(Order(records));
    else if (op == "add")
        agent.DoAddUserGroups(Groups(records));
    else if (op == "modify")
        agent.DoModifyUserGroups(Groups(records));
    else if (op == "remove")
        agent.DoRemoveUserGroups(Ids(records));
    else if (op == "order")
        agent.DoSaveUserGroupList(Order(records));
    else
        agent.DoSaveUserGroupMapping(Mapping(records));
    // `ok` is read as soon as the Do call returns. If no signal fired by then, it is still false
    // and the exit is kExitFailed.
    return ok ? kExitOk : kExitFailed;
}
