#include "outside/xaclientengine/CannedScript.h"

#include "agent/api/ClientEngine.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

namespace xaengine {

namespace {

// A block may come at most a day after its session opened.
constexpr double kLatestBlockMs = 86400000.0;
// Integers a JSON number holds exactly.
constexpr double kLargestExactNumber = 9007199254740992.0;

// Wraps the key in double quotes for error texts without escaping anything, so foo becomes "foo".
std::string Quoted(const QString& key)
{
    std::string quoted(1, '"');
    quoted.append(key.toStdString()).push_back('"');
    return quoted;
}

// The first key of `object` that `allowed` lacks, empty when none.
QString UnknownKey(const QJsonObject& object, const std::set<QString>& allowed)
{
    // QJsonObject iterates its keys in sorted order, so the key reported is the alphabetically
    // first unknown one, not the first in the file.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (allowed.count(it.key()) == 0)
            return it.key();
    return {};
}

// Accepts a JSON number that is a non-negative integer no larger than kLargestExactNumber, or a
// text of 1 to 20 decimal digits. For example, 3.5, -1 and "+7" fail, "18446744073709551615"
// parses, and "18446744073709551616" fails through strtoull's range error.
std::optional<uint64_t> WholeNumber(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (number >= 0 && number <= kLargestExactNumber && std::floor(number) == number)
            return static_cast<uint64_t>(number);
        return std::nullopt;
    }
    if (!value.isString())
        return std::nullopt;
    const std::string text = value.toString().toStdString();
    // The digits-only test rules out the signs and leading spaces that strtoull would otherwise
    // accept, and 20 digits are enough for every uint64_t.
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // errno is reset because strtoull reports overflow only by setting ERANGE.
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0)
        return std::nullopt;
    return static_cast<uint64_t>(parsed);
}

std::string_view WithoutLeadingSlashes(std::string_view path)
{
    // Strips every leading slash so that "/live" and "live" compare equal; a path of slashes alone
    // becomes empty.
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return path;
}

// Whether the session's keys answer the record; false with `error` set when
// a key has the wrong type.
bool Matches(const QJsonObject& session, const SConnectSessionInfo& record, const std::string& where,
             std::string& error)
{
    // An absent key matches anything. A present key must have the right type, or error is set and
    // false returned before later keys are read; for example, "port": "554" fails because the port
    // must be a JSON number, not a text.
    bool matches = true;
    if (session.contains("host")) {
        if (!session["host"].isString()) {
            error = where + ": \"host\" must be a text";
            return false;
        }
        matches = matches && session["host"].toString().toStdString() == record.HostAddress();
    }
    if (session.contains("port")) {
        const auto port = WholeNumber(session["port"]);
        if (!port || !session["port"].isDouble() || *port > 65535) {
            error = where + ": \"port\" must be a number from 0 to 65535";
            return false;
        }
        matches = matches && static_cast<int64_t>(*port) == record.port;
    }
    if (session.contains("device")) {
        const auto device = WholeNumber(session["device"]);
        if (!device) {
            error = where + ": \"device\" must be a whole number or a text of digits";
            return false;
        }
        // The device may also be a digit text, so ids beyond what a JSON number holds exactly can
        // still be given.
        matches = matches && *device == record.deviceId;
    }
    if (session.contains("path")) {
        if (!session["path"].isString()) {
            error = where + ": \"path\" must be a text";
            return false;
        }
        const std::string path = session["path"].toString().toStdString();
        // Both paths lose their leading slashes before the comparison, so "/a/b" in the script
        // matches a record path of "a/b".
        matches = matches && WithoutLeadingSlashes(path) == WithoutLeadingSlashes(record.StreamPath());
    }
    return matches;
}

bool ReadBlocks(const QJsonObject& session, const std::string& where, std::vector<CannedBlock>& blocks,
                std::string& error)
{
    // On a fault, blocks keeps the blocks appended before it; the Find callers read into a local
    // vector for that reason.
    if (!session["blocks"].isArray()) {
        error = where + ": \"blocks\" must be a list";
        return false;
    }
    const QJsonArray list = session["blocks"].toArray();
    // previous starts at 0, so the first block only needs a non-negative time. Equal times are
    // allowed: 0, 0, 40 passes, while 40, 20 fails at block 1.
    double previous = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::string at = where + " block " + std::to_string(i);
        if (!list[i].isObject()) {
            error = at + ": must be an object";
            return false;
        }
        const QJsonObject block = list[i].toObject();
        const QString unknown = UnknownKey(block, {"at", "text", "base64"});
        if (!unknown.isEmpty()) {
            error = at + ": unknown key " + Quoted(unknown);
            return false;
        }
        // The time must be an integer JSON number from 0 to kLatestBlockMs, so 12.5 and "40" both
        // fail.
        const double ms = block["at"].toDouble(-1);
        if (!block["at"].isDouble() || ms < 0 || ms > kLatestBlockMs || std::floor(ms) != ms) {
            error = at + ": \"at\" must be whole milliseconds from 0 to 86400000";
            return false;
        }
        if (ms < previous) {
            error = at + ": \"at\" comes before the block before it";
            return false;
        }
        previous = ms;
        CannedBlock canned;
        canned.atMs = static_cast<int64_t>(ms);
        // Exactly one of "text" and "base64" is wanted; with both present or both absent the two
        // tests are equal and the block fails.
        if (block.contains("text") == block.contains("base64")) {
            error = at + ": needs either \"text\" or \"base64\"";
            return false;
        }
        if (block.contains("text")) {
            if (!block["text"].isString()) {
                error = at + ": \"text\" must be a text";
                return false;
            }
            // The text is stored as its UTF-8 bytes.
            canned.bytes = block["text"].toString().toStdString();
        } else {
            // AbortOnBase64DecodingErrors makes a stray character fail the decode instead of being
            // skipped; a non-text value is rejected by the isString test that follows.
            const auto decoded = block["base64"].isString()
                                     ? QByteArray::fromBase64Encoding(block["base64"].toString().toLatin1(),
                                                                      QByteArray::AbortOnBase64DecodingErrors)
                                     : QByteArray::FromBase64Result{};
            if (!block["base64"].isString() || !decoded) {
                error = at + ": \"base64\" must be base64 text";
                return false;
            }
            canned.bytes = decoded.decoded.toStdString();
        }
        // An empty text, or base64 that decodes to nothing, is refused.
        if (canned.bytes.empty()) {
            error = at + ": a block needs at least one byte";
            return false;
        }
        blocks.push_back(std::move(canned));
    }
    return true;
}

// The sessions of the script: the parsed list, or false with `error` set.
std::string SessionWhere(const std::string& file, qsizetype index)
{
    return file + ": session " + std::to_string(index);
}

bool ReadScript(const std::string& file, QJsonArray& sessions, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    // Read up to one byte past the cap, so a larger file costs no more.
    std::string text;
    char block[65536];
    // Each pass appends what gcount reports, so a short final read still counts; the loop ends at
    // end of file or once text is larger than kMaxEngineScriptBytes.
    while (text.size() <= kMaxEngineScriptBytes && in.read(block, sizeof block).gcount() > 0)
        text.append(block, static_cast<size_t>(in.gcount()));
    // Only bad() marks a read failure; reaching the end of the file sets eof and fail, which are
    // expected here.
    if (in.bad()) {
        error = "cannot read " + file;
        return false;
    }
    if (text.size() > kMaxEngineScriptBytes) {
        // The cap is shown in MiB by shifting it right 20 bits.
        error = file + ": larger than " + std::to_string(kMaxEngineScriptBytes >> 20) +
                " MiB, the most an engine script may hold";
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parse);
    // parse.offset is the byte at which Qt found the fault.
    if (parse.error != QJsonParseError::NoError) {
        error = file + ": not JSON (" + parse.errorString().toStdString() + " at byte " +
                std::to_string(parse.offset) + ")";
        return false;
    }
    // object() of an array document is empty, so root is safe to query before the isObject test
    // below rejects such a document.
    const QJsonObject root = document.object();
    const QString unknown = UnknownKey(root, {"sessions"});
    // sessions is the only top-level key allowed; an empty list passes here and later ends in a
    // "no ..." error.
    if (!document.isObject() || !root["sessions"].isArray() || !unknown.isEmpty()) {
        error = file + ": must be an object holding only \"sessions\", a list";
        return false;
    }
    sessions = root["sessions"].toArray();
    return true;
}

// Builds the request part of FindCannedMetadata's no-match error, such as host cam1 port 554
// device 3 path "live".
std::string Describe(const SConnectSessionInfo& record)
{
    return "host " + std::string(record.HostAddress()) + " port " + std::to_string(record.port) + " device " +
           std::to_string(record.deviceId) + " path \"" + std::string(record.StreamPath()) + "\"";
}

// Takes only JSON numbers, never texts, within plus or minus kLargestExactNumber; -4 passes, while
// 0.5 or 1e20 fails.
std::optional<int64_t> SignedNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::fabs(number) > kLargestExactNumber || std::floor(number) != number)
        return std::nullopt;
    return static_cast<int64_t>(number);
}

bool ReadEvent(const QJsonValue& value, const std::string& at, CannedEvent& event, std::string& error)
{
    // Keys absent from the object leave the event's fields as the caller passed them.
    const QJsonObject object = value.toObject();
    const QString unknown = UnknownKey(object, {"time", "ms", "type", "server", "device", "text1", "text2",
                                                "text3", "text4"});
    if (!value.isObject() || !unknown.isEmpty()) {
        // For a non-object value, toObject is empty and so unknown is empty, which is why the
        // message depends only on isObject.
        error = at + (value.isObject() ? ": unknown key " + Quoted(unknown) : ": must be an object");
        return false;
    }
    if (object.contains("time")) {
        // Ticks outgrow what a JSON number holds exactly: a text of digits
        // serves too.
        std::optional<int64_t> time = SignedNumber(object["time"]);
        // A digit text replaces the numeric reading and must fit int64_t, so "9223372036854775808"
        // fails.
        if (object["time"].isString()) {
            const auto digits = WholeNumber(object["time"]);
            time = digits && *digits <= static_cast<uint64_t>(INT64_MAX) ? std::optional<int64_t>(*digits)
                                                                         : std::nullopt;
        }
        if (!time) {
            error = at + ": \"time\" must be a whole number or a text of digits";
            return false;
        }
        event.time = *time;
    }
    if (object.contains("ms") || object.contains("type")) {
        // ms and type are read together: giving either one sets both, with the absent one as 0. ms
        // may be a digit text up to 0xffffffff, while type must be a JSON number within int32_t.
        const auto ms = object.contains("ms") ? WholeNumber(object["ms"]) : std::optional<uint64_t>(0);
        const auto type = object.contains("type") ? SignedNumber(object["type"]) : std::optional<int64_t>(0);
        if (!ms || *ms > 0xffffffffull || !type || *type < INT32_MIN || *type > INT32_MAX) {
            error = at + ": \"ms\" and \"type\" must be 32-bit whole numbers";
            return false;
        }
        event.milliseconds = static_cast<uint32_t>(*ms);
        event.type = static_cast<int32_t>(*type);
    }
    // server and device share one parse, and the assignment goes to the field the key names.
    for (const char* key : {"server", "device"}) {
        if (!object.contains(key))
            continue;
        const auto id = WholeNumber(object[key]);
        if (!id) {
            error = at + ": " + Quoted(key) + " must be a whole number or a text of digits";
            return false;
        }
        (std::string(key) == "server" ? event.server : event.device) = *id;
    }
    // text1 to text4 fill texts[0] to texts[3]; a non-text value fails.
    for (int i = 0; i < 4; ++i) {
        const QString key = QStringLiteral("text%1").arg(i + 1);
        if (!object.contains(key))
            continue;
        if (!object[key].isString()) {
            error = at + ": " + Quoted(key) + " must be a text";
            return false;
        }
        event.texts[i] = object[key].toString().toStdString();
    }
    return true;
}

bool ReadOutcomes(const QJsonObject& session, const std::string& where, std::vector<CannedOutcome>& outcomes,
                  std::string& error)
{
    // Device and path are not allowed in an events session, so Matches sees only its host and
    // port.
    const QString unknown = UnknownKey(session, {"kind", "host", "port", "server", "outcomes"});
    if (!unknown.isEmpty()) {
        error = where + ": unknown key " + Quoted(unknown);
        return false;
    }
    if (!session["outcomes"].isArray()) {
        error = where + ": \"outcomes\" must be a list";
        return false;
    }
    const QJsonArray list = session["outcomes"].toArray();
    double previous = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::string at = where + " outcome " + std::to_string(i);
        const QJsonObject object = list[i].toObject();
        const QString unknownKey = UnknownKey(object, {"at", "type", "code", "records"});
        if (!list[i].isObject() || !unknownKey.isEmpty()) {
            error = at + (list[i].isObject() ? ": unknown key " + Quoted(unknownKey) : ": must be an object");
            return false;
        }
        const double ms = object["at"].toDouble(-1);
        // Order and range share one test here; previous starts at 0, so the times must be
        // non-decreasing from 0 to kLatestBlockMs.
        if (!object["at"].isDouble() || ms < previous || ms > kLatestBlockMs || std::floor(ms) != ms) {
            error = at + ": \"at\" must be whole milliseconds up to 86400000, not before the outcome before it";
            return false;
        }
        previous = ms;
        CannedOutcome outcome;
        outcome.atMs = static_cast<int64_t>(ms);
        // The type must be a JSON number from 0 to 255; a digit text fails the isDouble test even
        // though WholeNumber would take it.
        const auto type = WholeNumber(object["type"]);
        if (!object["type"].isDouble() || !type || *type > 255) {
            error = at + ": \"type\" must be a number from 0 to 255";
            return false;
        }
        outcome.type = static_cast<uint32_t>(*type);
        // Either code or records marks the outcome as carrying a result; with neither, hasResult
        // keeps its initial value.
        if (object.contains("code")) {
            const auto code = SignedNumber(object["code"]);
            if (!code || *code < INT32_MIN || *code > INT32_MAX) {
                error = at + ": \"code\" must be a 32-bit whole number";
                return false;
            }
            outcome.code = static_cast<int32_t>(*code);
            outcome.hasResult = true;
        }
        if (object.contains("records")) {
            if (!object["records"].isArray()) {
                error = at + ": \"records\" must be a list";
                return false;
            }
            const QJsonArray records = object["records"].toArray();
            for (qsizetype r = 0; r < records.size(); ++r) {
                CannedEvent event;
                if (!ReadEvent(records[r], at + " record " + std::to_string(r), event, error))
                    return false;
                outcome.records.push_back(std::move(event));
            }
            outcome.hasResult = true;
        }
        outcomes.push_back(std::move(outcome));
    }
    return true;
}

} // namespace

namespace {

// The entries of the file the script variable names, each checked to be an
// object with a "kind" text; `what` names what has no source without a file.
bool ReadSessions(const char* what, std::string& file, std::vector<QJsonObject>& sessions, std::string& error)
{
    const char* name = std::getenv(kEngineScriptVariable);
    // An unset and an empty variable both count as naming no file.
    if (name == nullptr || *name == '\0') {
        error = std::string(kEngineScriptVariable) + " names no file: no source of " + what;
        return false;
    }
    // file is set before reading so that the callers can name it in later errors.
    file = name;
    QJsonArray list;
    if (!ReadScript(file, list, error))
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Every entry is checked before any kind-specific reading, so one entry without a "kind"
        // text fails every Find call, whatever kind it asks for.
        if (!list[i].isObject() || !list[i].toObject()["kind"].isString()) {
            error = SessionWhere(file, i) + ": must be an object with a \"kind\" text";
            return false;
        }
        sessions.push_back(list[i].toObject());
    }
    return true;
}

using SessionCheck = std::function<bool(const QJsonObject& session, const std::string& where, std::string& error)>;

// The first session of `kind` in the script that `matches` what is asked,
// each one read by `read` before (so a fault in a session up to it shows).
// False with `error` at a fault, or when no session matches ("<file>: no
// <asked>").
bool FindFirstSession(const char* what, const char* kind, const SessionCheck& read, const SessionCheck& matches,
                      const std::string& asked, std::string& error)
{
    // error is cleared because the match callback can return false both for no match and for a
    // fault, and only a non-empty error tells the two apart.
    error.clear();
    std::string file;
    std::vector<QJsonObject> sessions;
    if (!ReadSessions(what, file, sessions, error))
        return false;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const std::string where = SessionWhere(file, qsizetype(i));
        const QJsonObject& session = sessions[i];
        if (session["kind"].toString() != kind)
            continue;
        // read runs before matches, so a malformed session of this kind fails the call even when
        // it would not match; sessions after the first match are never read.
        if (!read(session, where, error))
            return false;
        const bool match = matches(session, where, error);
        if (!error.empty())
            return false;
        if (match)
            return true;
    }
    // The asked text comes from the caller, such as "videologs session for host cam1 port 80".
    error = file + ": no " + asked;
    return false;
}

// Whether a session's optional "server" names the asked server.
bool MatchesServer(const QJsonObject& session, const SConnectSessionInfo& record, const std::string& where,
                   std::string& error)
{
    if (!session.contains("server"))
        return true;
    // The server is compared with record.originalServerId and may be a number or a digit text.
    const auto server = WholeNumber(session["server"]);
    if (!server) {
        error = where + ": \"server\" must be a whole number or a text of digits";
        return false;
    }
    return *server == record.originalServerId;
}

} // namespace

bool FindCannedEvents(const SConnectSessionInfo& record, std::vector<CannedOutcome>& outcomes, std::string& error)
{
    outcomes.clear();
    error.clear();
    std::string file;
    std::vector<QJsonObject> sessions;
    if (!ReadSessions("event queries", file, sessions, error))
        return false;
    // Every events session is read and checked, even after a match, so a fault later in the file
    // still fails the call; only the first match's outcomes are kept.
    bool found = false;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const std::string where = SessionWhere(file, qsizetype(i));
        const QJsonObject& session = sessions[i];
        if (session["kind"].toString() != "events")
            continue;
        std::vector<CannedOutcome> read;
        if (!ReadOutcomes(session, where, read, error))
            return false;
        bool matches = Matches(session, record, where, error);
        if (!error.empty())
            return false;
        // MatchesServer is called before "&& matches", so its type check runs even when host or
        // port already failed to match.
        matches = MatchesServer(session, record, where, error) && matches;
        if (!error.empty())
            return false;
        if (matches && !found) {
            found = true;
            outcomes = std::move(read);
        }
    }
    if (!found) {
        // This message names only host and port, since events sessions take no device or path.
        error = file + ": no events session for host " + std::string(record.HostAddress()) + " port " +
                std::to_string(record.port);
        return false;
    }
    return true;
}

bool FindCannedMetadata(const SConnectSessionInfo& record, std::vector<CannedBlock>& blocks, std::string& error)
{
    blocks.clear();
    error.clear();
    std::string file;
    std::vector<QJsonObject> sessions;
    if (!ReadSessions("live metadata", file, sessions, error))
        return false;
    // The whole file is checked, so a fault shows whichever session is asked.
    std::optional<size_t> found;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const std::string where = SessionWhere(file, qsizetype(i));
        const QJsonObject& session = sessions[i];
        if (session["kind"].toString() == "events") {
            // Checked here too, so a faulty events entry is never skipped.
            std::vector<CannedOutcome> ignored;
            if (!ReadOutcomes(session, where, ignored, error))
                return false;
            continue;
        }
        if (session["kind"].toString() != "metadata")
            continue;
        // A metadata session allows device and path besides host and port, but no server key.
        const QString unknown = UnknownKey(session, {"kind", "host", "port", "device", "path", "blocks"});
        if (!unknown.isEmpty()) {
            error = where + ": unknown key " + Quoted(unknown);
            return false;
        }
        std::vector<CannedBlock> read;
        if (!ReadBlocks(session, where, read, error))
            return false;
        const bool matches = Matches(session, record, where, error);
        if (!error.empty())
            return false;
        // found holds the index of the first match; later matching sessions are still checked, but
        // their blocks are dropped.
        if (matches && !found) {
            found = i;
            blocks = std::move(read);
        }
    }
    if (!found) {
        error = file + ": no metadata session for " + Describe(record);
        return false;
    }
    return true;
}

namespace {

std::optional<uint32_t> Unsigned32(const QJsonObject& object, const char* key)
{
    // An absent key counts as 0; a present one may be a number or a digit text up to 0xFFFFFFFF.
    if (!object.contains(key))
        return 0;
    const auto value = WholeNumber(object[key]);
    if (!value || *value > 0xFFFFFFFFULL)
        return std::nullopt;
    return static_cast<uint32_t>(*value);
}

bool ReadVideoLogs(const QJsonObject& session, const std::string& where, CannedVideoLogs& logs, std::string& error)
{
    const QString unknown = UnknownKey(session, {"kind", "host", "port", "entries", "error"});
    if (!unknown.isEmpty()) {
        error = where + ": unknown key " + Quoted(unknown);
        return false;
    }
    if (!session["entries"].isArray()) {
        error = where + ": \"entries\" must be a list";
        return false;
    }
    const QJsonArray entries = session["entries"].toArray();
    for (qsizetype e = 0; e < entries.size(); ++e) {
        const std::string at = where + " entry " + std::to_string(e);
        // For a non-object entry, toObject is empty, and the isObject test below catches it.
        const QJsonObject object = entries[e].toObject();
        if (!entries[e].isObject()) {
            error = at + ": must be an object";
            return false;
        }
        const QString bad = UnknownKey(object, {"server", "device", "start", "length", "value1", "value2"});
        if (!bad.isEmpty()) {
            error = at + ": unknown key " + Quoted(bad);
            return false;
        }
        const auto server = WholeNumber(object["server"]);
        const auto device = WholeNumber(object["device"]);
        const auto start = WholeNumber(object["start"]);
        const auto length = Unsigned32(object, "length");
        const auto value1 = Unsigned32(object, "value1");
        const auto value2 = Unsigned32(object, "value2");
        // server, device and start are required, since an absent key is neither a number nor a
        // text and WholeNumber refuses it; start must also fit int64_t.
        if (!server || !device || !start || *start > static_cast<uint64_t>(INT64_MAX)) {
            error = at + ": \"server\", \"device\" and \"start\" must be whole numbers or texts of digits";
            return false;
        }
        if (!length || !value1 || !value2) {
            error = at + ": \"length\", \"value1\" and \"value2\" must be 32-bit whole numbers";
            return false;
        }
        // The fields go into the entry in the order server, device, start, length, value1, value2.
        logs.entries.push_back({*server, *device, static_cast<int64_t>(*start), *length, *value1, *value2});
    }
    if (session.contains("error")) {
        const QJsonObject object = session["error"].toObject();
        const auto type = WholeNumber(object["type"]);
        const auto code = SignedNumber(object["code"]);
        // error, when present, must hold only a type of 3 or 4 and a 32-bit code, and is stored as
        // the pair (type, code).
        if (!session["error"].isObject() || !type || (*type != 3 && *type != 4) || !code ||
            *code < INT32_MIN || *code > INT32_MAX || !UnknownKey(object, {"type", "code"}).isEmpty()) {
            error = where + ": \"error\" must be {\"type\": 3 or 4, \"code\": a whole number}";
            return false;
        }
        logs.error = std::make_pair(static_cast<uint32_t>(*type), static_cast<int32_t>(*code));
    }
    return true;
}

} // namespace

bool FindCannedVideoLogs(const SConnectSessionInfo& record, CannedVideoLogs& logs, std::string& error)
{
    logs = {};
    CannedVideoLogs read;
    const bool found = FindFirstSession(
        "video logs", "videologs",
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            // read is reset before each session is read, so a non-matching session read earlier
            // leaves nothing in the result.
            read = {};
            return ReadVideoLogs(session, where, read, fault);
        },
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            return Matches(session, record, where, fault);
        },
        "videologs session for host " + std::string(record.HostAddress()) + " port " + std::to_string(record.port),
        error);
    if (found)
        logs = std::move(read);
    return found;
}

namespace {

// Whether "host" and "port" (when given) answer; false with `error` set when
// a key has the wrong type.
bool MatchesAddress(const QJsonObject& session, const std::string& host, int port, const std::string& where,
                    std::string& error)
{
    // Applies the same host and port rules as Matches, for sessions looked up by address alone; an
    // absent key matches anything.
    bool matches = true;
    if (session.contains("host")) {
        if (!session["host"].isString()) {
            error = where + ": \"host\" must be a text";
            return false;
        }
        matches = session["host"].toString().toStdString() == host;
    }
    if (session.contains("port")) {
        const auto value = WholeNumber(session["port"]);
        if (!value || !session["port"].isDouble() || *value > 65535) {
            error = where + ": \"port\" must be a number from 0 to 65535";
            return false;
        }
        matches = matches && static_cast<int64_t>(*value) == port;
    }
    return matches;
}

// A whole number or a text of digits that fits int64_t.
std::optional<int64_t> Ticks(const QJsonValue& value)
{
    // An absent key gives an undefined value and counts as 0, while an explicit null fails.
    if (value.isUndefined())
        return 0;
    const auto number = WholeNumber(value);
    if (!number || *number > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    return static_cast<int64_t>(*number);
}

std::optional<int32_t> Signed32(const QJsonObject& object, const char* key)
{
    // An absent key gives 0; a present one must be a JSON number within int32_t, and digit texts
    // are refused.
    if (!object.contains(key))
        return 0;
    const auto value = SignedNumber(object[key]);
    if (!value || *value < INT32_MIN || *value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

bool ReadMetadataQuery(const QJsonObject& session, const std::string& where, CannedMetadataQuery& query,
                       std::string& error)
{
    // queryKind is allowed but not read here; the matcher in FindCannedMetadataQuery reads it.
    const QString unknown = UnknownKey(session, {"kind", "host", "port", "queryKind", "records", "code"});
    if (!unknown.isEmpty()) {
        error = where + ": unknown key " + Quoted(unknown);
        return false;
    }
    const auto code = Signed32(session, "code");
    if (!code) {
        error = where + ": \"code\" must be a 32-bit whole number";
        return false;
    }
    query.code = *code;
    // records is optional; when absent, toArray gives an empty list and the query has no records.
    if (session.contains("records") && !session["records"].isArray()) {
        error = where + ": \"records\" must be a list";
        return false;
    }
    const QJsonArray records = session["records"].toArray();
    for (qsizetype r = 0; r < records.size(); ++r) {
        const std::string at = where + " record " + std::to_string(r);
        const QJsonObject object = records[r].toObject();
        const QString bad =
            UnknownKey(object, {"time", "value", "text", "server", "device", "start", "length"});
        if (!records[r].isObject() || !bad.isEmpty()) {
            error = at + (records[r].isObject() ? ": unknown key " + Quoted(bad) : ": must be an object");
            return false;
        }
        CannedMetadataRecord record;
        const auto time = Ticks(object["time"]);
        const auto start = Ticks(object["start"]);
        const auto length = Ticks(object["length"]);
        // server and device default to 0 when absent, but may be digit texts when present.
        const auto server = object.contains("server") ? WholeNumber(object["server"]) : std::optional<uint64_t>(0);
        const auto device = object.contains("device") ? WholeNumber(object["device"]) : std::optional<uint64_t>(0);
        const auto value = Signed32(object, "value");
        if (!time || !start || !length || !server || !device || !value) {
            error = at + ": \"time\", \"start\", \"length\", \"server\" and \"device\" must be whole numbers or "
                         "texts of digits, \"value\" a 32-bit whole number";
            return false;
        }
        record.time = *time;
        record.start = *start;
        record.length = *length;
        record.server = *server;
        record.device = *device;
        record.value = *value;
        // hasText tells an absent text from an empty one.
        if (object.contains("text")) {
            if (!object["text"].isString()) {
                error = at + ": \"text\" must be a text";
                return false;
            }
            record.text = object["text"].toString().toStdString();
            record.hasText = true;
        }
        query.records.push_back(std::move(record));
    }
    return true;
}

bool ReadXaxpPatrols(const QJsonValue& value, const std::string& where, CannedXaxp& xaxp, std::string& error)
{
    const QJsonObject patrol = value.toObject();
    const QString unknown = UnknownKey(patrol, {"doing", "applied", "count", "patrols"});
    // patrols is required and may hold at most SXaxpPatrolInfo::kMaxPatrols entries.
    if (!value.isObject() || !unknown.isEmpty() || !patrol["patrols"].isArray() ||
        patrol["patrols"].toArray().size() > SXaxpPatrolInfo::kMaxPatrols) {
        error = where + ": \"patrol\" must be {\"doing\", \"applied\", \"count\", \"patrols\": up to four}";
        return false;
    }
    const auto applied = Signed32(patrol, "applied");
    // count defaults to the number of patrols listed, but an explicit count up to 0xFFFF may
    // differ from it.
    const auto count = patrol.contains("count") ? WholeNumber(patrol["count"])
                                                : std::optional<uint64_t>(patrol["patrols"].toArray().size());
    if (!applied || !count || *count > 0xFFFF) {
        error = where + ": \"applied\" must be a 32-bit whole number and \"count\" a 16-bit one";
        return false;
    }
    // doing reads as false when absent or not a boolean.
    xaxp.doingPatrol = patrol["doing"].toBool();
    xaxp.appliedPatrol = *applied;
    xaxp.patrolCount = static_cast<uint16_t>(*count);
    const QJsonArray list = patrol["patrols"].toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const std::string at = where + " patrol " + std::to_string(i);
        const QJsonObject object = list[i].toObject();
        const QString bad = UnknownKey(object, {"name", "dwell", "presets", "count"});
        if (!list[i].isObject() || !bad.isEmpty() || !object["presets"].isArray() ||
            object["presets"].toArray().size() > SXaxpPatrol::kMaxPresets) {
            error = at + ": must be {\"name\", \"dwell\", \"presets\": up to 80, \"count\"}";
            return false;
        }
        CannedXaxpPatrol canned;
        // A missing or non-text name becomes an empty UTF-16 text.
        canned.name = object["name"].toString().toStdU16String();
        const auto dwell = Signed32(object, "dwell");
        for (const QJsonValue& preset : object["presets"].toArray()) {
            const auto number = SignedNumber(preset);
            if (!number || *number < INT32_MIN || *number > INT32_MAX) {
                error = at + ": a preset must be a 32-bit whole number";
                return false;
            }
            canned.presets.push_back(static_cast<int32_t>(*number));
        }
        // The preset count defaults to the number of presets listed; an explicit count may differ.
        const auto presetCount =
            object.contains("count") ? Signed32(object, "count")
                                     : std::optional<int32_t>(static_cast<int32_t>(canned.presets.size()));
        if (!dwell || !presetCount) {
            error = at + ": \"dwell\" and \"count\" must be 32-bit whole numbers";
            return false;
        }
        canned.dwell = *dwell;
        canned.count = *presetCount;
        xaxp.patrols.push_back(std::move(canned));
    }
    return true;
}

// The canned texts of the Xaxp queries are bounded.
constexpr qsizetype kXaxpTextLimit = 256;

// `key` of `object` as a wide text (absent: empty); false when it is not a
// text or too long.
bool XaxpText(const QJsonObject& object, const char* key, std::wstring& out)
{
    // An absent key clears out and passes, so earlier contents of out never survive.
    if (!object.contains(key)) {
        out.clear();
        return true;
    }
    // The limit counts QString UTF-16 units, so a 257-unit text fails while a 256-unit one passes.
    if (!object[key].isString() || object[key].toString().size() > kXaxpTextLimit)
        return false;
    out = object[key].toString().toStdWString();
    return true;
}

// Sets error to "<at>: <what>" and answers false, so the readers can return its result directly.
bool XaxpFail(const std::string& at, const std::string& what, std::string& error)
{
    error = at + ": " + what;
    return false;
}

bool ReadXaxpChannel(const QJsonValue& value, const std::string& at, CannedXaxpChannel& channel, std::string& error)
{
    const QJsonObject object = value.toObject();
    const auto id = WholeNumber(object["id"]);
    // id is required and name optional; streams, when present, must be a list.
    if (!value.isObject() || !UnknownKey(object, {"id", "name", "streams"}).isEmpty() || !id ||
        !XaxpText(object, "name", channel.name) || (object.contains("streams") && !object["streams"].isArray()))
        return XaxpFail(at, "a channel must be {\"id\": a whole number, \"name\": a text, \"streams\": a list}",
                        error);
    channel.id = *id;
    for (const QJsonValue& entry : object["streams"].toArray()) {
        const QJsonObject stream = entry.toObject();
        CannedXaxpStream canned;
        // An absent type counts as 0 through Signed32, so a stream needs no keys at all.
        const auto type = Signed32(stream, "type");
        if (!entry.isObject() ||
            !UnknownKey(stream, {"type", "bitrate", "resolution", "description", "quality"}).isEmpty() || !type ||
            !XaxpText(stream, "bitrate", canned.bitrate) || !XaxpText(stream, "resolution", canned.resolution) ||
            !XaxpText(stream, "description", canned.description) || !XaxpText(stream, "quality", canned.quality))
            return XaxpFail(at, "a stream must be {\"type\": a 32-bit whole number, \"bitrate\", \"resolution\", "
                                "\"description\", \"quality\": texts of at most 256 characters}",
                            error);
        canned.type = *type;
        channel.streams.push_back(std::move(canned));
    }
    return true;
}

bool ReadXaxpTree(const QJsonObject& session, const std::string& where, CannedXaxp& xaxp, std::string& error)
{
    // server is optional; useAlias reads as false unless it is the JSON true.
    if (session.contains("server")) {
        const QJsonObject server = session["server"].toObject();
        if (!session["server"].isObject() || !UnknownKey(server, {"name", "version", "alias", "useAlias"}).isEmpty() ||
            !XaxpText(server, "name", xaxp.serverInfo.name) || !XaxpText(server, "version", xaxp.serverInfo.version) ||
            !XaxpText(server, "alias", xaxp.serverInfo.alias))
            return XaxpFail(where, "\"server\" must be {\"name\", \"version\", \"alias\": texts of at most 256 "
                                   "characters, \"useAlias\"}",
                            error);
        xaxp.serverInfo.useAlias = server["useAlias"].toBool();
    }
    // deviceGroups, channelNumbers and ptzCapabilities are optional; a missing key or a non-list
    // value reads as an empty list through toArray.
    const QJsonArray groups = session["deviceGroups"].toArray();
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (!groups[g].isArray())
            return XaxpFail(where, "\"deviceGroups\" must be a list of lists of devices", error);
        std::vector<CannedXaxpDevice> devices;
        const QJsonArray list = groups[g].toArray();
        for (qsizetype d = 0; d < list.size(); ++d) {
            const std::string at = where + " device group " + std::to_string(g) + " device " + std::to_string(d);
            const QJsonObject object = list[d].toObject();
            CannedXaxpDevice device;
            const auto id = WholeNumber(object["id"]);
            if (!list[d].isObject() || !UnknownKey(object, {"id", "name", "channels", "ptz"}).isEmpty() || !id ||
                !XaxpText(object, "name", device.name))
                return XaxpFail(at, "a device must be {\"id\": a whole number, \"name\": a text, \"channels\", "
                                    "\"ptz\"}",
                                error);
            device.id = *id;
            // A missing or non-list channels or ptz also reads as empty.
            for (const QJsonValue& channel : object["channels"].toArray()) {
                CannedXaxpChannel canned;
                if (!ReadXaxpChannel(channel, at, canned, error))
                    return false;
                device.channels.push_back(std::move(canned));
            }
            for (const QJsonValue& motor : object["ptz"].toArray()) {
                // PTZ motor ids may be numbers or digit texts.
                const auto motorId = WholeNumber(motor);
                if (!motorId)
                    return XaxpFail(at, "\"ptz\" must be a list of whole numbers", error);
                device.ptz.push_back(*motorId);
            }
            devices.push_back(std::move(device));
        }
        xaxp.deviceGroups.push_back(std::move(devices));
    }
    const QJsonArray numbers = session["channelNumbers"].toArray();
    for (const QJsonValue& group : numbers) {
        if (!group.isArray())
            return XaxpFail(where, "\"channelNumbers\" must be a list of lists", error);
        std::vector<SXaxpChannelNumber> records;
        for (const QJsonValue& entry : group.toArray()) {
            const QJsonObject object = entry.toObject();
            const auto channel = WholeNumber(object["channel"]);
            const auto number = Signed32(object, "number");
            if (!entry.isObject() || !UnknownKey(object, {"channel", "number"}).isEmpty() || !channel || !number)
                return XaxpFail(where, "a channel number must be {\"channel\": a whole number, \"number\": a "
                                       "32-bit whole number}",
                                error);
            // The record is built as {number, channel}, the reverse of the JSON key order.
            records.push_back({*number, *channel});
        }
        xaxp.channelNumberGroups.push_back(std::move(records));
    }
    for (const QJsonValue& entry : session["ptzCapabilities"].toArray()) {
        const QJsonObject object = entry.toObject();
        const auto motor = WholeNumber(object["motor"]);
        const auto flags = WholeNumber(object["flags"]);
        // motor must fit 32 bits, while flags takes any value WholeNumber accepts.
        if (!entry.isObject() || !UnknownKey(object, {"motor", "flags"}).isEmpty() || !motor || !flags ||
            *motor > UINT32_MAX)
            return XaxpFail(where, "a PTZ capability must be {\"motor\": a 32-bit whole number, \"flags\": a "
                                   "whole number}",
                            error);
        xaxp.ptzCapabilities.emplace_back(static_cast<uint32_t>(*motor), *flags);
    }
    return true;
}

bool ReadXaxp(const QJsonObject& session, const std::string& where, CannedXaxp& xaxp, std::string& error)
{
    const QString unknown = UnknownKey(session, {"kind", "host", "port", "fail", "presets", "setPresetByIndex",
                                                 "patrol", "loginState", "server", "deviceGroups",
                                                 "channelNumbers", "ptzCapabilities"});
    if (!unknown.isEmpty()) {
        error = where + ": unknown key " + Quoted(unknown);
        return false;
    }
    // A missing or non-list fail gives no failing operations.
    for (const QJsonValue& name : session["fail"].toArray()) {
        if (!name.isString()) {
            error = where + ": \"fail\" must be a list of operation names";
            return false;
        }
        xaxp.failing.push_back(name.toString().toStdString());
    }
    for (const QJsonValue& value : session["presets"].toArray()) {
        const QJsonObject preset = value.toObject();
        const auto number = Signed32(preset, "number");
        // The name is not type-checked; a non-text name reads as empty.
        if (!value.isObject() || !number || !UnknownKey(preset, {"number", "name"}).isEmpty()) {
            error = where + ": a preset must be {\"number\": a 32-bit whole number, \"name\": a text}";
            return false;
        }
        xaxp.presets.emplace_back(*number, preset["name"].toString().toStdWString());
    }
    // setPresetByIndex is false unless it is the JSON true.
    xaxp.setPresetByIndex = session["setPresetByIndex"].toBool();
    // Without loginState, the field keeps the value it has in a fresh CannedXaxp.
    if (session.contains("loginState")) {
        const auto state = Signed32(session, "loginState");
        if (!state) {
            error = where + ": \"loginState\" must be a 32-bit whole number";
            return false;
        }
        xaxp.loginState = *state;
    }
    if (!ReadXaxpTree(session, where, xaxp, error))
        return false;
    // patrol is optional; when present, ReadXaxpPatrols fills the patrol fields or sets the error.
    return !session.contains("patrol") || ReadXaxpPatrols(session["patrol"], where, xaxp, error);
}

} // namespace

bool FindCannedMetadataQuery(const std::string& host, int port, int queryKind, CannedMetadataQuery& query,
                             std::string& error)
{
    query = {};
    CannedMetadataQuery read;
    const bool found = FindFirstSession(
        "metadata queries", "metadataquery",
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            read = {};
            return ReadMetadataQuery(session, where, read, fault);
        },
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            const bool matches = MatchesAddress(session, host, port, where, fault);
            // On an address fault, or when the session has no queryKind, the address result
            // stands, so a session without queryKind answers every kind.
            if (!fault.empty() || !session.contains("queryKind"))
                return matches;
            const auto kind = Signed32(session, "queryKind");
            if (!kind) {
                fault = where + ": \"queryKind\" must be a whole number";
                return false;
            }
            return matches && *kind == queryKind;
        },
        "metadataquery session for host " + host + " port " + std::to_string(port) + " query kind " +
            std::to_string(queryKind),
        error);
    if (found)
        query = std::move(read);
    return found;
}

bool FindCannedMetadataExport(const std::string& host, int port, CannedMetadataQuery& records, std::string& error)
{
    records = {};
    CannedMetadataQuery read;
    const bool found = FindFirstSession(
        "metadata exports", "metadataexport",
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            // An export session takes the same keys as a query except queryKind, which is refused
            // here before the shared reading.
            if (session.contains("queryKind")) {
                fault = where + ": unknown key \"queryKind\"";
                return false;
            }
            read = {};
            return ReadMetadataQuery(session, where, read, fault);
        },
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            return MatchesAddress(session, host, port, where, fault);
        },
        "metadataexport session for host " + host + " port " + std::to_string(port), error);
    if (found)
        records = std::move(read);
    return found;
}

bool FindCannedXaxp(const std::string& host, int port, CannedXaxp& xaxp, std::string& error)
{
    xaxp = {};
    CannedXaxp read;
    const bool found = FindFirstSession(
        "Xaxp servers", "xaxp",
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            // Resetting read keeps a non-matching xaxp session read earlier out of the result.
            read = {};
            return ReadXaxp(session, where, read, fault);
        },
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            return MatchesAddress(session, host, port, where, fault);
        },
        "xaxp session for host " + host + " port " + std::to_string(port), error);
    if (found)
        xaxp = std::move(read);
    return found;
}

bool FindCannedEventSession(const std::string& host, int port, QJsonObject& found, std::string& error)
{
    found = {};
    // The reader accepts everything, so an eventsession entry is checked only for its kind; the
    // whole object is handed back for the caller to read.
    return FindFirstSession(
        "event sessions", "eventsession", [](const QJsonObject&, const std::string&, std::string&) { return true; },
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            const bool matches = MatchesAddress(session, host, port, where, fault);
            // found is set only on a match, so it stays empty when no session answers.
            if (matches)
                found = session;
            return matches;
        },
        "eventsession entry for host " + host + " port " + std::to_string(port), error);
}

bool FindCannedSearch(const SConnectSessionInfo& record, CannedSearch& search, std::string& error)
{
    search = {};
    CannedSearch read;
    const bool found = FindFirstSession(
        "search playbacks", "search",
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            // file is required and must not be empty; start is optional and must fit int64_t.
            const QString unknown = UnknownKey(session, {"kind", "host", "port", "server", "device", "file", "start",
                                                         "error"});
            if (!unknown.isEmpty()) {
                fault = where + ": unknown key " + Quoted(unknown);
                return false;
            }
            if (!session["file"].isString() || session["file"].toString().isEmpty()) {
                fault = where + ": \"file\" must be a text naming the clip";
                return false;
            }
            read = {};
            read.file = session["file"].toString().toStdString();
            if (session.contains("start")) {
                const auto start = WholeNumber(session["start"]);
                if (!start || *start > static_cast<uint64_t>(INT64_MAX)) {
                    fault = where + ": \"start\" must be a whole number or a text of digits";
                    return false;
                }
                read.start = static_cast<int64_t>(*start);
            }
            if (session.contains("error")) {
                const QJsonObject object = session["error"].toObject();
                const auto code = SignedNumber(object["code"]);
                // afterFrames defaults to 0 when absent, and code is required whenever error is
                // present.
                const auto after = object.contains("afterFrames") ? WholeNumber(object["afterFrames"])
                                                                  : std::optional<uint64_t>(0);
                if (!session["error"].isObject() || !code || *code < INT32_MIN || *code > INT32_MAX || !after ||
                    *after > static_cast<uint64_t>(INT64_MAX) ||
                    !UnknownKey(object, {"code", "afterFrames"}).isEmpty()) {
                    fault = where + ": \"error\" must be {\"code\": a whole number, \"afterFrames\": a count}";
                    return false;
                }
                read.errorCode = static_cast<int32_t>(*code);
                read.errorAfterFrames = static_cast<int64_t>(*after);
            }
            return true;
        },
        [&](const QJsonObject& session, const std::string& where, std::string& fault) {
            const bool matches = Matches(session, record, where, fault);
            // Matches runs first. When it set a fault, MatchesServer is skipped; otherwise
            // MatchesServer's type check runs even if Matches said no, since it comes before "&&
            // matches".
            return fault.empty() && MatchesServer(session, record, where, fault) && matches;
        },
        "search session for server " + std::to_string(record.originalServerId) + " device " +
            std::to_string(record.deviceId),
        error);
    if (found)
        search = std::move(read);
    return found;
}

} // namespace xaengine
