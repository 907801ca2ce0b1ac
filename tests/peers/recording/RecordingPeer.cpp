/*
 * Puts the fake recording SOAP service and an optional fake XASP server behind one loopback
 * listener, and loads canned replies for the recording fake from JSON. Each accepted connection is
 * first peeked, without consuming bytes, for its request line. A line whose last token starts with
 * "HTTP/1." hands the socket to the recording fake; any other line goes to the XASP fake.
 * RecordingReplyStore parses each reply's XML with the recording service's binding into its own
 * context and checks its type against a table of operation names; ApplyTo then puts the replies
 * and faults onto a fake. With a log folder set, each call the fake reports is written to a
 * numbered file.
 */
#include "tests/peers/recording/RecordingPeer.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include <QJsonDocument>
#include <QJsonObject>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapLimits.h"
#include "agent/soap/SoapNamespaces.h"
#include "agent/soap/SoapServices.h"
#include "tests/peers/soapmgmt/ScriptedServerGate.h"
#include "tests/peers/xasp/XaspFakeServer.h"

namespace xatest {

namespace rs = XavoVorunRecordingService;

namespace {

// How long the front waits for a client's first request line.
constexpr int kFirstLineMs = 10000;
// Size of the peek buffer. A first line this long with no newline is taken as it stands, so a
// longer line is judged by its first 1024 bytes.
constexpr size_t kFirstLineMax = 1024;

// The first request line, left in the socket for whoever serves it; empty
// when the client sent none in time.
std::string PeekFirstLine(int fd)
{
    char buffer[kFirstLineMax];
    // At most 200 rounds, each ending in a poll of up to 50 ms. MSG_DONTWAIT keeps recv from
    // blocking, so this count is the only deadline.
    for (int waited = 0; waited < kFirstLineMs; waited += 50) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
        // Zero means the client closed before sending a line.
        if (got == 0)
            return {};
        if (got > 0) {
            const std::string_view seen(buffer, static_cast<size_t>(got));
            const size_t end = seen.find('\n');
            if (end != std::string_view::npos)
                return std::string(seen.substr(0, end));
            // The buffer is full and holds no newline, so the line is cut at the buffer's size
            // instead of being waited on further.
            if (static_cast<size_t>(got) == sizeof buffer)
                return std::string(seen);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // EAGAIN, EWOULDBLOCK and EINTR mean there is nothing to read yet. Any other error
            // gives up with no line.
            return {};
        }
        pollfd wait{fd, POLLIN, 0};
        ::poll(&wait, 1, 50);
    }
    return {};
}

// Takes the line by value so trailing CR and spaces can be trimmed in place. Example: "POST
// /api/RPC HTTP/1.1\r" trims to end in "HTTP/1.1", whose token after the last space starts with
// "HTTP/1.", giving true. A line with no space gives false.
bool IsHttpLine(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.pop_back();
    const size_t token = line.rfind(' ');
    return token != std::string::npos && line.compare(token + 1, 7, "HTTP/1.") == 0;
}

using ReplySetter = std::function<bool(const xasoap::SoapElement&, FakeRecordingReplies&)>;

// Pairs an operation name with a setter. The setter accepts only a parsed element of Response's
// own soap type and copies it into that member of FakeRecordingReplies. A null or wrong element
// leaves the replies untouched and returns false.
template <class Response>
std::pair<std::string, ReplySetter> Slot(const char* operation, Response FakeRecordingReplies::*member)
{
    return {operation, [member](const xasoap::SoapElement& element, FakeRecordingReplies& replies) {
                // A default Response is built only to learn its type id.
                if (element.object == nullptr || element.type != static_cast<int>(Response().soap_type()))
                    return false;
                replies.*member = *static_cast<const Response*>(element.object);
                return true;
            }};
}

// Built once, on first use. Its keys are the operation names a reply file may use under "replies".
const std::map<std::string, ReplySetter>& ReplySlots()
{
    static const std::map<std::string, ReplySetter> table = {
        Slot("getPresentServerBasicStatus", &FakeRecordingReplies::getPresentServerBasicStatus),
        Slot("getDeviceStatus", &FakeRecordingReplies::getDeviceStatus),
        Slot("getRecordingDates", &FakeRecordingReplies::getRecordingDates),
        Slot("getPTZSpeedParameter", &FakeRecordingReplies::getPTZSpeedParameter),
        Slot("getPtzPreset", &FakeRecordingReplies::getPtzPreset),
        Slot("getPtzPatrol", &FakeRecordingReplies::getPtzPatrol),
        Slot("getPtzPatrolStatus", &FakeRecordingReplies::getPtzPatrolStatus),
        Slot("getPtzPatrolParameterLimit", &FakeRecordingReplies::getPtzPatrolParameterLimit),
        Slot("queryBackupDataSize", &FakeRecordingReplies::queryBackupDataSize),
        Slot("getBookmark", &FakeRecordingReplies::getBookmark),
        Slot("addBookmark", &FakeRecordingReplies::addBookmark),
        Slot("getStorageModuleStatus", &FakeRecordingReplies::getStorageModuleStatus),
        Slot("getFisheyeCalibrateParameterList", &FakeRecordingReplies::getFisheyeCalibrateParameterList),
    };
    return table;
}

// The element inside an envelope that declares the services' prefixes.
std::string Envelope(const std::string& element)
{
    // Binds np to the service namespace so canned XML written with the "np:" prefix parses. The
    // other prefixes are the usual SOAP 1.1 and XML Schema ones.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                       "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
                       " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
                       " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                       " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:np=\"")
           + xasoap::NpNamespace() + "\"><SOAP-ENV:Body>" + element + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

} // namespace

// The context holds what parsing allocates for the replies and lives as long as the store.
struct RecordingReplyStore::Data {
    xasoap::SoapContextPtr context = xasoap::NewSoapContext();
    FakeRecordingReplies replies;
    // Keyed by operation name. Names are not checked against the reply table, so a fault can be
    // set for any operation.
    std::map<std::string, FakeFault> faults;
};

RecordingReplyStore::RecordingReplyStore() : m_data(std::make_unique<Data>()) {}

RecordingReplyStore::~RecordingReplyStore() = default;

// Stops at the first bad entry and returns false; entries read before it stay in the store.
bool RecordingReplyStore::Load(const std::string& json, std::string& error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &parseError);
    if (!document.isObject()) {
        error = "not a JSON object: " + parseError.errorString().toStdString();
        return false;
    }
    const QJsonObject root = document.object();
    // Only "replies" and "faults" are allowed at the top. Either may be missing, since toObject on
    // an absent member gives an empty object.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() != "replies" && it.key() != "faults") {
            error = "unknown member \"" + it.key().toStdString() + "\"";
            return false;
        }
    }
    const QJsonObject replies = root.value("replies").toObject();
    // The "recording" service must be found here, because the result is dereferenced without a
    // check.
    const xasoap::SoapService& service = *xasoap::FindSoapService("recording");
    for (auto it = replies.begin(); it != replies.end(); ++it) {
        const std::string operation = it.key().toStdString();
        const auto slot = ReplySlots().find(operation);
        // An unknown operation and a non-string value get the same message.
        if (slot == ReplySlots().end() || !it.value().isString()) {
            error = "replies." + operation + ": no such reply, or not an XML text";
            return false;
        }
        // The element text is wrapped in a full envelope and read as a SOAP body. The slot's
        // setter then checks that it is that operation's response type.
        std::istringstream in(Envelope(it.value().toString().toStdString()));
        xasoap::SoapElement element;
        if (xasoap::ReadSoapBody(m_data->context.get(), service, in, element) != SOAP_OK
            || !slot->second(element, m_data->replies)) {
            error = "replies." + operation + ": not a valid np:" + operation + "Response element";
            return false;
        }
    }
    const QJsonObject faults = root.value("faults").toObject();
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        const QJsonObject fault = it.value().toObject();
        // Qt holds JSON numbers as doubles. errorCode is then cut to an int by toInt, and a
        // missing errorInfo becomes an empty string.
        if (!fault.value("errorCode").isDouble()) {
            error = "faults." + it.key().toStdString() + ": needs a numeric errorCode";
            return false;
        }
        // A later Load naming the same operation replaces its fault.
        m_data->faults[it.key().toStdString()] = ScriptedServerGate::ErrorDataFault(
            fault.value("errorCode").toInt(), fault.value("errorInfo").toString().toStdString());
    }
    return true;
}

void RecordingReplyStore::ApplyTo(FakeRecordingServer& fake) const
{
    // The replies go over as one FakeRecordingReplies, then each fault by its operation name.
    fake.SetReplies(m_data->replies);
    for (const auto& [operation, fault] : m_data->faults)
        fake.SetFault(operation, fault);
}

RecordingPeer::RecordingPeer(const RecordingPeerOptions& options, XaspFakeServer* xasp)
    : m_options(options), m_xasp(xasp), m_recording(options.address)
{
    // The observer is installed only with a log folder, so without one Log never runs and no files
    // are written.
    if (!m_options.logDir.empty())
        m_recording.SetCallObserver([this](const FakeRecordingCall& call) { Log(call); });
    // Every connection accepted on the front's address and port goes through Serve.
    m_front = std::make_unique<LoopbackServer>([this](LoopbackConnection& c) { Serve(c); }, m_options.address,
                                               m_options.port);
}

RecordingPeer::~RecordingPeer()
{
    // Stops the front first, while all the members its handler uses still exist.
    Stop();
}

void RecordingPeer::Stop()
{
    if (m_front)
        m_front->Stop();
}

void RecordingPeer::Serve(LoopbackConnection& connection)
{
    // Peeking leaves the line in the socket, so the chosen server reads the request from its
    // start.
    const std::string line = PeekFirstLine(connection.Fd());
    // No line in time, or a closed connection: neither server is given it.
    if (line.empty())
        return;
    // HTTP goes to the recording fake as a raw descriptor. A non-HTTP connection with no XASP fake
    // is left unanswered.
    if (IsHttpLine(line))
        m_recording.ServeConnection(connection.Fd());
    else if (m_xasp)
        m_xasp->ServeConnection(connection);
}

void RecordingPeer::Log(const FakeRecordingCall& call)
{
    char number[16];
    // The atomic increment gives each call its own number even when calls are logged concurrently.
    // %04d pads to four digits, so 7 becomes "0007", and a number above 9999 just grows wider.
    std::snprintf(number, sizeof number, "%04d", ++m_logged);
    // Binary mode writes the body's bytes unchanged; an existing file of the same name is
    // replaced.
    std::ofstream out(std::filesystem::path(m_options.logDir) / (std::string(number) + "-" + call.operation + ".xml"),
                      std::ios::binary);
    out << call.body;
}

} // namespace xatest
