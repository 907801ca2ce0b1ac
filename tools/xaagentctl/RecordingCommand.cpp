// xaagentctl recording --variant twox|jqd|onex|xaxp --host H --port P --session N
//   --server S [--target T] [--host-server H] [--user U] OPERATION ARGS...
// The agent gets S as its original server id and its own device id, T (S
// when not given) as its target server id, H as the JQD host server id, and
// is told it is connected. The operation runs on this thread; requests it
// queues run on the agent's thread, and the run waits until the agent has
// handled them. A return value is printed on standard output as
// "result ...".
#include "RecordingCommand.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <condition_variable>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "agent/core/Progress.h"
#include "agent/core/Time64.h"
#include "agent/servers/RecordingServerAgentJQD.h"
#include "agent/servers/RecordingServerAgentOneX.h"
#include "agent/servers/RecordingServerAgentTwoX.h"
#include "agent/servers/RecordingServerAgentXaxp.h"
#include "CommandOptions.h"
#include "ExitCodes.h"

namespace {

const char* const kRecordingUsage =
    "usage: xaagentctl recording --variant twox|jqd|onex|xaxp --host H --port P --session N --server S [--target T]\n"
    "                            [--host-server H] [--user U] OPERATION ARGS...\n"
    "  (password from --password or XAAGENTCTL_PASSWORD; OPERATION ARGS as listed by 'recording --list')\n";

// How long the run waits for the agent to get through the operation.
constexpr int kWaitMs = 60000;

int Usage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n" << kRecordingUsage;
    return kExitUsage;
}

struct SConnectOptions {
    quint64 hostServerId = 0;
};

// ---- the variants: how each kind of recording agent is made

template <class Agent>
class CCtlAgent;

struct SVariant {
    const char* name;
    std::unique_ptr<CRecordingServerAgent> (*make)(const SConnectOptions& options);
};

// The request the run queues after the operation: when the agent handles it,
// everything the operation queued before has run.
constexpr int kRequestDone = 9001;

template <class Agent>
class CCtlAgent : public Agent {
public:
    // Stopping the thread in the most derived destructor means the agent's thread can no longer
    // call the overridden HandleRequest once this destructor returns and m_lock and m_changed are
    // destroyed.
    ~CCtlAgent() override { this->StopAgentThread(); }

    // Runs on the agent's thread. Every request except the marker is passed to the wrapped agent
    // unchanged. The marker sets m_done under the lock and wakes the waiter in WaitDone.
    void HandleRequest(SServerAgentRequest request) override
    {
        if (request.type != kRequestDone) {
            Agent::HandleRequest(std::move(request));
            return;
        }
        {
            // The flag is written under the same lock that the waiter's predicate reads it under,
            // so the wakeup cannot fall between the predicate check and the wait.
            const std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
    }

    // Queues the marker behind whatever the operation already queued, then blocks for at most ms
    // milliseconds. It returns true once the marker has been handled and false when the time runs
    // out first.
    bool WaitDone(int ms)
    {
        this->PushRequest({kRequestDone, QVariant(), QVariant(), nullptr});
        std::unique_lock lock(m_lock);
        // The predicate guards against spurious wakeups. It also returns at once when the marker
        // was handled before the wait began. m_done is never reset, so a second call would return
        // true straight away.
        return m_changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_done; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Set only by the marker request and read only in WaitDone's predicate, always under m_lock.
    bool m_done = false;
};

// RunRecording searches this table by name and keeps the last match, so the names must stay
// distinct. Each factory returns a CCtlAgent wrapper, which lets the free WaitDone below recognise
// it.
const SVariant kVariants[] = {
    {"twox", [](const SConnectOptions&) -> std::unique_ptr<CRecordingServerAgent> {
         return std::make_unique<CCtlAgent<CRecordingServerAgentTwoX>>();
     }},
    {"jqd", [](const SConnectOptions& options) -> std::unique_ptr<CRecordingServerAgent> {
         // Only the JQD agent takes the host server id. It is set here, before RunRecording
         // applies the device id, connection and credentials.
         auto agent = std::make_unique<CCtlAgent<CRecordingServerAgentJQD>>();
         agent->SetHostServerId(options.hostServerId);
         return agent;
     }},
    // Answered by the streaming engine's Xaxp manager.
    {"xaxp", [](const SConnectOptions&) -> std::unique_ptr<CRecordingServerAgent> {
         return std::make_unique<CCtlAgent<CRecordingServerAgentXaxp>>();
     }},
    // The 1.x servers: the protocol library "Vorun1XRPCProtocol" beside the
    // program; --session is not used.
    {"onex", [](const SConnectOptions&) -> std::unique_ptr<CRecordingServerAgent> {
         return std::make_unique<CCtlAgent<CRecordingServerAgentOneX>>();
     }},
};

// WaitDone belongs to the wrapper and not to CRecordingServerAgent, so the concrete wrapper is
// recovered by trying each variant's type in turn. A variant added to kVariants needs a branch
// here. An agent that matches none of them gives false, which RunRecording reports as
// kExitNoAnswer.
bool WaitDone(CRecordingServerAgent& agent, int ms)
{
    if (auto* twoX = dynamic_cast<CCtlAgent<CRecordingServerAgentTwoX>*>(&agent))
        return twoX->WaitDone(ms);
    if (auto* jqd = dynamic_cast<CCtlAgent<CRecordingServerAgentJQD>*>(&agent))
        return jqd->WaitDone(ms);
    if (auto* xaxp = dynamic_cast<CCtlAgent<CRecordingServerAgentXaxp>*>(&agent))
        return xaxp->WaitDone(ms);
    if (auto* oneX = dynamic_cast<CCtlAgent<CRecordingServerAgentOneX>*>(&agent))
        return oneX->WaitDone(ms);
    return false;
}

// ---- printing the signals

std::mutex g_printLock;
// The library's progress texts carry no line ends: a signal line that
// follows one starts on a line of its own.
bool g_lineOpen = false;

// This is the sink handed to the progress library. It writes the text exactly as given and flushes
// at once, so progress shows while the agent is still working. An empty text leaves g_lineOpen as
// it was.
void PrintProgressText(std::string_view text)
{
    const std::lock_guard lock(g_printLock);
    std::cerr << text;
    std::cerr.flush();
    // A text whose last character is not a newline leaves the line open. The next PrintSignal or
    // PrintResult then ends that line before it writes.
    if (!text.empty())
        g_lineOpen = text.back() != '\n';
}

// Produces compact JSON for any value. QJsonDocument can wrap only an object or an array, so those
// two are serialized directly.
std::string Json(const QJsonValue& value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact).toStdString();
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact).toStdString();
    // A lone string: inside an array, then the brackets cut off.
    const std::string text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    // For the string ab, the wrapping array serializes as ["ab"]. Dropping the first and last
    // characters leaves "ab" with its quotes and escapes intact. Numbers and booleans come out
    // bare in the same way.
    return text.substr(1, text.size() - 2);
}

// These overloads turn each signal argument into one token. PrintSignal chooses an overload by the
// argument's static type, so a watched signal whose argument type has no overload here does not
// compile.
std::string Format(int value) { return std::to_string(value); }
std::string Format(uint value) { return std::to_string(value); }
std::string Format(qulonglong value) { return std::to_string(value); }
std::string Format(bool value) { return value ? "true" : "false"; }
// Texts are printed as quoted JSON strings, so any spaces or quotes inside them stay within a
// single token.
std::string Format(const QString& text) { return Json(text); }
// Qt::ISODate writes year-month-day. An invalid date gives an empty string.
std::string Format(const QDate& date) { return date.toString(Qt::ISODate).toStdString(); }

// Each constraint field becomes a key of the same name in one compact JSON object.
std::string Format(const SPatrolConstraints& c)
{
    return Json(QJsonObject{{"maxPatrolNameLength", c.maxPatrolNameLength},
                            {"maxPatrolAmount", c.maxPatrolAmount},
                            {"maxPresetAmountPerPatrol", c.maxPresetAmountPerPatrol},
                            {"maxPresetDuration", c.maxPresetDuration},
                            {"minPresetDuration", c.minPresetDuration},
                            {"defaultPresetDuration", c.defaultPresetDuration},
                            {"maxPatrolIdleTime", c.maxPatrolIdleTime},
                            {"minPatrolIdleTime", c.minPatrolIdleTime},
                            {"defaultPatrolIdleTime", c.defaultPatrolIdleTime}});
}

std::string Format(const SPatrolStatus& s)
{
    return Json(QJsonObject{{"doingPatrol", s.doingPatrol}, {"appliedPatrolIndex", static_cast<qint64>(s.appliedPatrolIndex)}});
}

// Each patrol becomes an object with name, autoContinue, idleTime and presets, where presets holds
// [presetNo, presetDuration] pairs. CArgs::Patrols reads this same shape, so a printed patrol list
// can be passed back to SetPatrolSettings.
QJsonArray PatrolsJson(const SPatrolSettings& settings)
{
    QJsonArray patrols;
    for (const SPatrolItem& patrol : settings.patrols) {
        QJsonArray presets;
        for (const SPatrolPresetItem& preset : patrol.presets)
            presets.append(QJsonArray{preset.presetNo, preset.presetDuration});
        patrols.append(QJsonObject{{"name", patrol.name},
                                   {"autoContinue", patrol.autoContinue},
                                   {"idleTime", patrol.idleTime},
                                   {"presets", presets}});
    }
    return patrols;
}

std::string Format(const SPatrolSettings& settings)
{
    return Json(PatrolsJson(settings));
}

// serverId is written as a decimal string because a JSON number is a double and cannot hold every
// 64-bit id exactly. Volumes are written as [volume, capacity] pairs.
std::string Format(const stArchiveBasicStatus& s)
{
    QJsonArray volumes;
    for (const SVolumeCapacity& volume : s.volumes)
        volumes.append(QJsonArray{volume.volume, static_cast<qint64>(volume.capacity)});
    return Json(QJsonObject{{"name", s.displayName},
                            {"serverId", QString::number(s.serverId)},
                            {"host", QString::fromStdString(s.hostAddress)},
                            {"timeZone", s.timeZoneText},
                            {"bitrateUnit", s.bitrateUnit},
                            {"validBitMask", static_cast<qint64>(s.validBitMask)},
                            {"ulBitrate1", static_cast<qint64>(s.ulBitrate1)},
                            {"dlBitrate1", static_cast<qint64>(s.dlBitrate1)},
                            {"ulBitrate2", static_cast<qint64>(s.ulBitrate2)},
                            {"dlBitrate2", static_cast<qint64>(s.dlBitrate2)},
                            {"cpuTemperature", s.cpuTemperature},
                            {"systemTemperature", s.systemTemperature},
                            {"cpuFanSpeed", s.cpuFanSpeed},
                            {"systemFanSpeed", s.systemFanSpeed},
                            {"cpuLoading", s.cpuLoading},
                            {"volumes", volumes}});
}

// The calibration texts are std::string and are converted to QString for the JSON object. Each
// specific entry keeps its width and height beside its text.
std::string Format(const CalibrateParameterList& list)
{
    QJsonArray entries;
    for (const SCalibrateParameter& entry : list.specificList)
        entries.append(QJsonObject{{"width", entry.width},
                                   {"height", entry.height},
                                   {"calibrate", QString::fromStdString(entry.calibrate)}});
    return Json(QJsonObject{{"defaultCalibrate", QString::fromStdString(list.defaultCalibrate)},
                            {"specificList", entries}});
}

// The whole line is built first and then written under g_printLock, so text from other threads
// cannot land in the middle of it. The fold appends a space and the formatted value for each
// argument, in order. A signal with no arguments prints just its name.
template <class... Args>
void PrintSignal(const char* name, const Args&... args)
{
    std::string line = name;
    ((line += " " + Format(args)), ...);
    const std::lock_guard lock(g_printLock);
    // An open progress line is ended first. The flag is then cleared, because this line ends with
    // its own newline.
    std::cerr << (g_lineOpen ? "\n" : "") << line << std::endl;
    g_lineOpen = false;
}

// Every signal of a recording agent's operations, printed as it comes.
template <class... Args>
void Watch(CRecordingServerAgent& agent, void (IServerAgent::*signal)(Args...), const char* name)
{
    // Going through IServerAgent* lets connect match the signal's class. With Qt::DirectConnection
    // the lambda runs on the emitting thread, with no Qt event loop needed. The lambda captures
    // only the name, a string literal that lives as long as the program.
    IServerAgent* sender = &agent;
    QObject::connect(sender, signal, sender, [name](Args... args) { PrintSignal(name, args...); },
                     Qt::DirectConnection);
}

// Every listed signal is connected before the operation starts, so nothing emitted in answer to it
// is missed. A signal that is not listed here is never printed.
void WatchSignals(CRecordingServerAgent& agent)
{
    Watch(agent, &IServerAgent::ArchiveBasicStatusArrival, "ArchiveBasicStatusArrival");
    Watch(agent, &IServerAgent::RecordingDatesArrival, "RecordingDatesArrival");
    Watch(agent, &IServerAgent::ControlDigitalOutputFinished, "ControlDigitalOutputFinished");
    Watch(agent, &IServerAgent::GetPresetsFinished, "GetPresetsFinished");
    Watch(agent, &IServerAgent::SetPresetsFinished, "SetPresetsFinished");
    Watch(agent, &IServerAgent::RemovePresetsFinished, "RemovePresetsFinished");
    Watch(agent, &IServerAgent::GetPatrolConstraintsFinished, "GetPatrolConstraintsFinished");
    Watch(agent, &IServerAgent::GetPatrolStatusFinished, "GetPatrolStatusFinished");
    Watch(agent, &IServerAgent::GetPatrolSettingsFinished, "GetPatrolSettingsFinished");
    Watch(agent, &IServerAgent::SetPatrolSettingsFinished, "SetPatrolSettingsFinished");
    Watch(agent, &IServerAgent::StartPatrolFinished, "StartPatrolFinished");
    Watch(agent, &IServerAgent::StopPatrolFinished, "StopPatrolFinished");
    Watch(agent, &IServerAgent::StartAutoPanFinished, "StartAutoPanFinished");
    Watch(agent, &IServerAgent::StopAutoPanFinished, "StopAutoPanFinished");
    Watch(agent, &IServerAgent::GetPTZSpeedParameterFinished, "GetPTZSpeedParameterFinished");
    Watch(agent, &IServerAgent::SetPTZSpeedParameterFinished, "SetPTZSpeedParameterFinished");
    Watch(agent, &IServerAgent::SetPTZControlLockFinished, "SetPTZControlLockFinished");
    Watch(agent, &IServerAgent::RuDodivorCalibrationUpdated, "RuDodivorCalibrationUpdated");
    Watch(agent, &IServerAgent::GetBookmarkFinished, "GetBookmarkFinished");
}

// Results go to standard output, while signals and progress go to standard error, so a script can
// read the results on their own. Holding g_printLock while ending an open progress line keeps the
// two streams' lines whole.
void PrintResult(const std::string& text)
{
    const std::lock_guard lock(g_printLock);
    if (g_lineOpen)
        std::cerr << std::endl;
    g_lineOpen = false;
    std::cout << "result " << text << std::endl;
}

// ---- the operations

// The positional arguments of one operation, read in order; the first bad
// one is remembered for the usage text.
class CArgs {
public:
    explicit CArgs(std::vector<std::string> args) : m_args(std::move(args)) {}

    // Accepts the full 64-bit range, with the limit given as ~0ULL.
    quint64 U64() { return Read<quint64>("a whole number", [](const std::string& t, quint64& v) {
        unsigned long long value = 0;
        const bool ok = ReadUnsigned(t, ~0ULL, value);
        v = value;
        return ok;
    }); }
    // The limit of 0xFFFFFFFF means the cast to uint never truncates. For example, 4294967296 is
    // rejected rather than wrapped to 0.
    uint U32() { return static_cast<uint>(Read<quint64>("a whole number below 2^32", [](const std::string& t, quint64& v) {
        unsigned long long value = 0;
        const bool ok = ReadUnsigned(t, 0xFFFFFFFFULL, value);
        v = value;
        return ok;
    })); }
    int Int() { return Read<int>("a number", [](const std::string& t, int& v) {
        return ReadNumber(t, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v);
    }); }
    // The eof check rejects trailing text. For 12x the stream reads 12 but leaves x unread, so the
    // parse fails.
    qint64 I64() { return Read<qint64>("a number", [](const std::string& t, qint64& v) {
        std::istringstream in(t);
        return static_cast<bool>(in >> v) && in.eof();
    }); }
    // v becomes true for true or 1. Otherwise it is false and is accepted only when the text is
    // false or 0, so yes fails.
    bool Bool() { return Read<bool>("true or false", [](const std::string& t, bool& v) {
        v = t == "true" || t == "1";
        return v || t == "false" || t == "0";
    }); }
    // YYYY-MM (the month's first day) or YYYY-MM-DD.
    QDate Date() { return Read<QDate>("a date YYYY-MM or YYYY-MM-DD", [](const std::string& t, QDate& v) {
        // A seven-character text is read as year and month and gives the first day of that month.
        // Any other length must be a full year-month-day. A date that does not exist is invalid
        // and fails.
        v = QDate::fromString(QString::fromStdString(t), t.size() == 7 ? "yyyy-MM" : "yyyy-MM-dd");
        return v.isValid();
    }); }
    // Any text is accepted. Only a missing argument makes this fail.
    QString Text() { return Read<QString>("a text", [](const std::string& t, QString& v) {
        v = QString::fromStdString(t);
        return true;
    }); }
    // The rest as whole numbers.
    std::vector<qulonglong> U64List()
    {
        // Consumes every remaining argument and stops at the first bad one; that failed read is
        // still pushed, but the recorded problem ends the run. With no arguments left, it returns
        // an empty list and records no problem.
        std::vector<qulonglong> values;
        while (m_next < m_args.size() && m_problem.empty())
            values.push_back(U64());
        return values;
    }
    // Reads three arguments in the order time, camera, profile, matching TIME CAMERA PROFILE in
    // the usage texts. A braced list is evaluated left to right, so the order holds.
    SPTZCommandHeader Header() { return {I64(), U64(), U32()}; }
    // The arguments are read in the usage order, starting from ID. When withId is false,
    // bookmarkId is 0 and no argument is consumed for it.
    SBookmarkItem Bookmark(bool withId)
    {
        SBookmarkItem item;
        item.bookmarkId = withId ? U64() : 0;
        item.serverId = U64();
        item.deviceId = U64();
        item.profileIndex = U32();
        item.startTime = I64();
        item.endTime = I64();
        item.isProtected = Bool();
        item.description = Text().toStdString();
        return item;
    }
    SPatrolSettings Patrols()
    {
        SPatrolSettings settings;
        // This Read only checks and consumes the argument. The array it fills is discarded, and
        // the text is parsed again below from the argument just consumed.
        Read<QJsonArray>("a JSON array of patrols", [&](const std::string& t, QJsonArray& v) {
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(t));
            v = document.array();
            return document.isArray();
        });
        // If the check failed, this document is not an array, so array() is empty and no patrols
        // are built. The recorded problem stops the run anyway.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(
            m_next > 0 ? m_args[m_next - 1] : std::string()));
        for (const QJsonValue& value : document.array()) {
            const QJsonObject object = value.toObject();
            SPatrolItem patrol;
            // Missing keys give an empty name, false or 0. A preset pair shorter than two elements
            // reads 0 for each missing element.
            patrol.name = object.value("name").toString();
            patrol.autoContinue = object.value("autoContinue").toBool();
            patrol.idleTime = object.value("idleTime").toInt();
            for (const QJsonValue& preset : object.value("presets").toArray())
                patrol.presets.append({preset.toArray().at(0).toInt(), preset.toArray().at(1).toInt()});
            settings.patrols.append(patrol);
        }
        return settings;
    }

    // Empty when every argument was read and valid.
    std::string Problem() const
    {
        // Only the first problem is kept, because Read stops once one is set.
        if (!m_problem.empty())
            return m_problem;
        // Extra arguments are noticed only here, after the operation has read what it needs. For
        // example, StartRecording 5 true x reports too many arguments.
        if (m_next != m_args.size())
            return "too many arguments";
        return {};
    }

private:
    // This step is shared by every reader. Once a problem is recorded it consumes nothing and
    // returns T{}, so the later reads in an operation lambda are harmless. A failed parse still
    // advances m_next. Messages count from 1: for 7 x with a Bool as the second read, the message
    // says argument 2 "x" is not true or false.
    template <class T, class Parse>
    T Read(const char* what, Parse&& parse)
    {
        T value{};
        if (!m_problem.empty())
            return value;
        if (m_next >= m_args.size()) {
            m_problem = "argument " + std::to_string(m_next + 1) + " missing (" + what + ")";
            return value;
        }
        if (!parse(m_args[m_next], value))
            m_problem = "argument " + std::to_string(m_next + 1) + " \"" + m_args[m_next] + "\" is not " + what;
        ++m_next;
        return value;
    }

    std::vector<std::string> m_args;
    // This is the index of the next unread argument. Problem compares it with the argument count
    // to detect leftovers.
    size_t m_next = 0;
    std::string m_problem;
};

// Ids and times are written as decimal strings, so 64-bit values survive the JSON double.
std::string BookmarksText(const std::vector<SBookmarkItem>& bookmarks)
{
    QJsonArray list;
    for (const SBookmarkItem& b : bookmarks)
        list.append(QJsonObject{{"id", QString::number(b.bookmarkId)},
                                {"server", QString::number(b.serverId)},
                                {"device", QString::number(b.deviceId)},
                                {"profileIndex", static_cast<qint64>(b.profileIndex)},
                                {"start", QString::number(b.startTime)},
                                {"end", QString::number(b.endTime)},
                                {"protected", b.isProtected},
                                {"description", QString::fromStdString(b.description)}});
    return Json(list);
}

std::string NodesText(const std::vector<SDeviceStatusNode>& nodes)
{
    // The lambda is held in a std::function and captured by reference so that it can call itself
    // for the children. The tree is walked depth first, and the nesting of the output follows the
    // nesting of the nodes.
    std::function<QJsonArray(const std::vector<SDeviceStatusNode>&)> toJson = [&](const auto& list) {
        QJsonArray array;
        for (const SDeviceStatusNode& node : list) {
            QJsonObject statuses;
            for (const auto& [name, value] : node.statuses)
                statuses.insert(QString::fromStdString(name), QString::fromStdString(value));
            array.append(QJsonObject{{"id", QString::number(node.id)},
                                     {"statuses", statuses},
                                     {"children", toJson(node.children)}});
        }
        return array;
    };
    return Json(toJson(nodes));
}

// Each preset becomes a [presetNo, presetName] pair, next to the list's setPresetByIndex flag.
std::string PresetsText(const SPresetList& presets)
{
    QJsonArray list;
    for (const SPresetItem& preset : presets.presets)
        list.append(QJsonArray{preset.presetNo, preset.presetName});
    return Json(QJsonObject{{"setPresetByIndex", presets.setPresetByIndex}, {"presets", list}});
}

using Operation = std::function<void(CRecordingServerAgent&, CArgs&, bool run)>;

// Each operation reads its arguments first; it runs only when `run` is set
// (a first pass with `run` clear checks the arguments).
const std::map<std::string, std::pair<const char*, Operation>>& Operations()
{
    using A = CRecordingServerAgent;
    // The table is built once, on the first call. The map is ordered by name, so --list prints in
    // name order. Each entry maps a name to its argument words and its lambda. Each lambda reads
    // all its arguments before it tests run, so the checking pass reads exactly what the real pass
    // will.
    static const std::map<std::string, std::pair<const char*, Operation>> table = {
        // The device-unit requests, queued on the agent's thread.
        {"StartRecording", {"DEVICE START", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const bool s = r.Bool(); if (run) a.StartRecording(d, s); }}},
        {"ControlDigitalOutput", {"DEVICE ON", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const bool on = r.Bool(); if (run) a.ControlDigitalOutput(d, on); }}},
        {"PtzJoystick", {"DEVICE TIME CAMERA PROFILE X Y Z", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header(); const int x = r.Int(), y = r.Int(), z = r.Int();
             if (run) a.PtzJoystick(d, h.currentTime, h.cameraId, h.streamProfileId, x, y, z); }}},
        {"PtzMove", {"DEVICE TIME CAMERA PROFILE PAN TILT ZOOM FOCUS", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             const int p = r.Int(), t = r.Int(), z = r.Int(), f = r.Int();
             if (run) a.PtzMove(d, h.currentTime, h.cameraId, h.streamProfileId, p, t, z, f); }}},
        {"PtzStop", {"DEVICE TIME CAMERA PROFILE PAN TILT ZOOM FOCUS", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             const bool p = r.Bool(), t = r.Bool(), z = r.Bool(), f = r.Bool();
             if (run) a.PtzStop(d, h.currentTime, h.cameraId, h.streamProfileId, p, t, z, f); }}},
        {"PtzAutoFocus", {"DEVICE TIME CAMERA PROFILE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             if (run) a.PtzAutoFocus(d, h.currentTime, h.cameraId, h.streamProfileId); }}},
        {"PtzAreaZoomInView", {"DEVICE TIME CAMERA PROFILE VIEWWIDTH VIEWHEIGHT X Y WIDTH HEIGHT",
             [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             const int vw = r.Int(), vh = r.Int(), x = r.Int(), y = r.Int(), w = r.Int(), ht = r.Int();
             if (run) a.PtzAreaZoomInView(d, h.currentTime, h.cameraId, h.streamProfileId, vw, vh, x, y, w, ht); }}},
        {"PtzHome", {"DEVICE TIME CAMERA PROFILE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             if (run) a.PtzHome(d, h.currentTime, h.cameraId, h.streamProfileId); }}},
        {"SetPtzSpeedLevel", {"DEVICE LEVEL", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const int level = r.Int(); if (run) a.SetPtzSpeedLevel(d, level); }}},
        {"GetPresets", {"DEVICE WAIT", [](A& a, CArgs& r, bool run) {
             // This operation returns its presets directly, so the result is printed on this
             // thread. wait is passed on to the agent as given.
             const auto d = r.U64(); const bool wait = r.Bool(); if (run) PrintResult(PresetsText(a.GetPresets(d, wait))); }}},
        {"GotoPreset", {"DEVICE TIME CAMERA PROFILE PRESET", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header(); const int n = r.Int();
             if (run) a.GotoPreset(d, h.currentTime, h.cameraId, h.streamProfileId, n); }}},
        {"SetPreset", {"DEVICE TIME CAMERA PROFILE PRESET NAME", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header(); const int n = r.Int(); const QString name = r.Text();
             if (run) a.SetPreset(d, h.currentTime, h.cameraId, h.streamProfileId, n, name); }}},
        {"RemovePreset", {"DEVICE TIME CAMERA PROFILE PRESET", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header(); const int n = r.Int();
             if (run) a.RemovePreset(d, h.currentTime, h.cameraId, h.streamProfileId, n); }}},
        {"GetPatrolConstraints", {"DEVICE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); if (run) a.GetPatrolConstraints(d); }}},
        {"GetPatrolStatus", {"DEVICE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); if (run) a.GetPatrolStatus(d); }}},
        {"GetPatrolSettings", {"DEVICE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); if (run) a.GetPatrolSettings(d); }}},
        {"SetPatrolSettings", {"DEVICE PATROLS-JSON", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const SPatrolSettings s = r.Patrols(); if (run) a.SetPatrolSettings(d, s); }}},
        {"StartPatrol", {"DEVICE TIME CAMERA PROFILE INDEX", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header(); const uint i = r.U32();
             if (run) a.StartPatrol(d, h.currentTime, h.cameraId, h.streamProfileId, i); }}},
        {"StopPatrol", {"DEVICE TIME CAMERA PROFILE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             if (run) a.StopPatrol(d, h.currentTime, h.cameraId, h.streamProfileId); }}},
        {"StartAutoPan", {"DEVICE TIME CAMERA PROFILE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             if (run) a.StartAutoPan(d, h.currentTime, h.cameraId, h.streamProfileId); }}},
        {"StopAutoPan", {"DEVICE TIME CAMERA PROFILE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto h = r.Header();
             if (run) a.StopAutoPan(d, h.currentTime, h.cameraId, h.streamProfileId); }}},
        {"GetPTZSpeedParameter", {"DEVICE CAMERA PROFILE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto c = r.U64(); const uint p = r.U32();
             if (run) a.GetPTZSpeedParameter(d, c, p); }}},
        {"SetPTZSpeedParameter", {"DEVICE CAMERA PROFILE TEXT", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const auto c = r.U64(); const uint p = r.U32(); const QString t = r.Text();
             if (run) a.SetPTZSpeedParameter(d, c, p, t); }}},
        {"SetPTZControlLock", {"DEVICE LOCK", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); const bool l = r.Bool(); if (run) a.SetPTZControlLock(d, l); }}},
        // Reads of the server agent and the recording agent.
        {"GetRecordingDates", {"SERVER DEVICE MONTH OFFSET", [](A& a, CArgs& r, bool run) {
             const auto s = r.U64(); const auto d = r.U64(); const QDate m = r.Date(); const int o = r.Int();
             if (run) a.GetRecordingDates(s, d, m, o); }}},
        {"RequestBasicStatus", {"", [](A& a, CArgs&, bool run) { if (run) a.RequestBasicStatus(); }}},
        {"RequestFisheyeCalibration", {"DEVICE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); if (run) a.RequestFisheyeCalibration(d); }}},
        {"FetchDeviceStatus", {"UNIT...", [](A& a, CArgs& r, bool run) {
             const auto ids = r.U64List();
             // The checking pass stops here, after reading the ids, so neither the agent call nor
             // the printing happens then. The result is printed as result OK NODES.
             if (!run) return;
             std::vector<SDeviceStatusNode> nodes;
             const bool ok = a.FetchDeviceStatus(ids, nodes);
             PrintResult(Format(ok) + " " + NodesText(nodes)); }}},
        {"FetchStorageModuleStatus", {"", [](A& a, CArgs&, bool run) {
             // The two calls run on this thread in this order, so the flag is read after the
             // fetch. An empty argument list means only too many arguments can fail the check.
             if (run) PrintResult(Format(a.FetchStorageModuleStatus()) + " " + Format(a.IsStorageStatusFlagged())); }}},
        // Bookmarks and backup size.
        {"RequestBookmarks", {"", [](A& a, CArgs&, bool run) { if (run) PrintResult(Format(a.RequestBookmarks())); }}},
        {"AddBookmark", {"SERVER DEVICE PROFILE START END PROTECTED DESCRIPTION", [](A& a, CArgs& r, bool run) {
             const SBookmarkItem b = r.Bookmark(false);
             if (!run) return;
             quint32 id = 0;
             // The new id comes back through the out parameter and is printed after the code, as
             // result CODE ID. uint{id} selects the uint overload of Format.
             const int code = a.AddBookmark(b, id);
             PrintResult(Format(code) + " " + Format(uint{id})); }}},
        {"ModifyBookmark", {"ID SERVER DEVICE PROFILE START END PROTECTED DESCRIPTION", [](A& a, CArgs& r, bool run) {
             const SBookmarkItem b = r.Bookmark(true); if (run) PrintResult(Format(a.ModifyBookmark(b))); }}},
        {"RemoveBookmark", {"ID SERVER DEVICE PROFILE START END PROTECTED DESCRIPTION", [](A& a, CArgs& r, bool run) {
             const SBookmarkItem b = r.Bookmark(true); if (run) PrintResult(Format(a.RemoveBookmark(b))); }}},
        {"GetCachedBookmarks", {"DEVICE", [](A& a, CArgs& r, bool run) {
             const auto d = r.U64(); if (run) PrintResult(BookmarksText(a.GetCachedBookmarks(d))); }}},
        {"QueryBackupDataSize", {"SERVER DEVICE START END", [](A& a, CArgs& r, bool run) {
             const auto s = r.U64(); const auto d = r.U64(); const qint64 from = r.I64(); const qint64 to = r.I64();
             if (!run) return;
             int code = 0;
             // {s, d} builds the first parameter from the server and device. The code comes back
             // through the out parameter and is printed before the size.
             const quint64 size = a.QueryBackupDataSize({s, d}, from, to, code);
             PrintResult(Format(code) + " " + Format(qulonglong{size})); }}},
    };
    return table;
}

} // namespace

// Options are parsed first, then the operation's arguments are checked without sending anything.
// The agent is then built and set up, the operation runs, and the run waits for the agent's queue
// to drain. The return value is one of kExitOk, kExitUsage or kExitNoAnswer.
int RunRecording(const std::vector<std::string>& args)
{
    // --list must be the only argument, and it works without any option. Each line is the name
    // followed by its argument words, for example StartRecording DEVICE START. An operation with
    // no arguments prints just its name.
    if (args.size() == 1 && args[0] == "--list") {
        for (const auto& [name, operation] : Operations())
            std::cout << name << (*operation.first ? " " : "") << operation.first << "\n";
        return kExitOk;
    }
    // Options up to the operation's name.
    size_t split = 0;
    // Every option is taken as a name followed by one value, so the scan moves two at a time. The
    // first even-position argument that does not start with -- is taken as the operation's name.
    // For --variant twox --host h StartRecording 5 true, split ends at index 4.
    while (split < args.size() && args[split].rfind("--", 0) == 0)
        split += 2;
    // This also covers an empty argument list.
    if (split >= args.size())
        return Usage("recording needs an operation");
    std::map<std::string, std::string> options;
    std::string problem;
    // ReadOptions sees only the part before the operation. --password is accepted here but read
    // later, by PasswordOption.
    if (!ReadOptions({args.begin(), args.begin() + static_cast<long>(split)},
                     {"--variant", "--host", "--port", "--session", "--server", "--target", "--host-server",
                      "--user", "--password"},
                     options, problem))
        return Usage(problem);
    for (const char* needed : {"--variant", "--host", "--port", "--session", "--server"})
        if (!options.count(needed))
            return Usage(std::string("recording needs ") + needed);
    const SVariant* variant = nullptr;
    // Every candidate is compared, and the last match wins.
    for (const SVariant& candidate : kVariants)
        if (options["--variant"] == candidate.name)
            variant = &candidate;
    if (!variant)
        return Usage("unknown variant " + options["--variant"]);
    int port = 0;
    unsigned long long session = 0;
    unsigned long long server = 0;
    unsigned long long target = 0;
    SConnectOptions connect;
    // The port must be between 1 and 65535. The session is limited to 32 bits, because it is
    // passed on as int32_t.
    if (!ReadNumber(options["--port"], 1, 65535, port))
        return Usage("--port needs a number from 1 to 65535");
    if (!ReadUnsigned(options["--session"], 0xFFFFFFFFULL, session))
        return Usage("--session needs a whole number below 2^32");
    // Short-circuit evaluation means --target and --host-server are parsed only when present.
    // target stays 0 until the default below.
    if (!ReadUnsigned(options["--server"], ~0ULL, server)
        || (options.count("--target") && !ReadUnsigned(options["--target"], ~0ULL, target))
        || (options.count("--host-server")
            && !ReadUnsigned(options["--host-server"], ~0ULL, connect.hostServerId)))
        return Usage("--server, --target and --host-server need whole numbers");
    // Without --target, the target server id is the same as the server id.
    if (!options.count("--target"))
        target = server;

    // The operation's name is looked up only after the options are valid, so option errors are
    // reported first.
    const auto operation = Operations().find(args[split]);
    if (operation == Operations().end())
        return Usage("unknown operation " + args[split] + " (see 'xaagentctl recording --list')");
    const std::vector<std::string> positional(args.begin() + static_cast<long>(split) + 1, args.end());
    {
        // The check pass runs on its own copy of the arguments.
        CArgs check(positional);
        // Arguments are checked before anything is sent.
        CCtlAgent<CRecordingServerAgentTwoX> idle;
        operation->second.second(idle, check, false);
        if (!check.Problem().empty())
            return Usage(args[split] + " " + operation->second.first + ": " + check.Problem());
    }

    // The sink is installed before the agent is built, so any progress text from this point on
    // goes through PrintProgressText.
    xaagent::SetProgressSink(&PrintProgressText);
    std::unique_ptr<CRecordingServerAgent> agent = variant->make(connect);
    // The server id is also used as the agent's own device id.
    agent->SetDeviceId(server);
    agent->SetConnection(options["--host"], port, server, target);
    agent->SetCredentials(options.count("--user") ? options["--user"] : "", PasswordOption(options));
    agent->SetSessionId(static_cast<int32_t>(session));
    agent->SetConnectStatus(IServerAgent::Connected);
    // Signals are connected after setup but before the operation runs.
    WatchSignals(*agent);
    CArgs read(positional);
    // A fresh CArgs is made, because the checking pass consumed its own copy. The arguments are
    // already known to be valid, so Problem is not checked again.
    operation->second.second(*agent, read, true);
    // WaitDone queues the marker behind the operation's requests. A timeout gives kExitNoAnswer.
    // The agent is destroyed on return, which stops its thread.
    return WaitDone(*agent, kWaitMs) ? kExitOk : kExitNoAnswer;
}
