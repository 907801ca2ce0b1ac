// The management service's 64 call stubs end to end: against a fake
// management server generated from the same schema header (what it read is
// written back by its own binding and read again here), and against the
// Python peer for the wire form, the failures and the MIME attachments.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "agent/soap/SoapAttachments.h"
#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapFault.h"
#include "agent/soap/SoapServices.h"
#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/peers/soap/FakeManagementServer.h"
#include "tests/peers/soap/PythonSoapPeer.h"
#include "tests/support/Python.h"

namespace {

namespace ms = XavoVorunManagementService;
using xatest::SoapEnvelope;
using xatest::SoapFixture;

// The session id that every stub here sends; recorded requests are checked against it, and the
// wire-form test expects it as "sessionId(5)".
constexpr unsigned kSession = 5;
// The server id, expected as "serverId(12)" in the wire-form test.
constexpr ULONG64 kServer = 12;

// Every byte value, so that no transfer step may change one unnoticed.
std::string AllBytes()
{
    std::string bytes;
    // 512 iterations run through 0..255 twice, because the byte is `i & 0xff`; for example, i =
    // 300 gives byte 44. The download test uses substr(7) to get a picture with a different start
    // and length.
    for (int i = 0; i < 512; ++i)
        bytes.push_back(static_cast<char>(i & 0xff));
    return bytes;
}

// A listening socket on 127.0.0.1 that never accepts or answers; with
// `listening` false the port is closed again, so connecting is refused.
class SilentPort {
public:
    // The zero-initialised address has port 0, so bind lets the kernel choose a free loopback
    // port, and getsockname reads it back. If bind, listen or getsockname fails, m_port stays 0.
    explicit SilentPort(bool listening)
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname both reads and rewrites `length`, so it must start at the size of the
        // buffer.
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_socket, 4) == 0
            && getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        // The port is known before the socket is closed, so Endpoint still names it while nothing
        // listens there.
        if (!listening) {
            close(m_socket);
            // -1 tells the destructor the socket is already closed, so it is not closed a second
            // time.
            m_socket = -1;
        }
    }
    ~SilentPort()
    {
        if (m_socket >= 0)
            close(m_socket);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/api/RPC"; }

    // Takes the next connection and drops it at once with a reset.
    void AcceptAndReset()
    {
        // accept blocks until a client connects. If it fails, for example on a socket that never
        // listened, nothing is reset.
        const int client = accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        // Linger on with a zero time makes close abort the connection with a TCP reset instead of
        // an orderly shutdown, so the client sees the connection fail mid-send.
        const linger reset{1, 0};
        setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        close(client);
    }

private:
    // Stays -1 after a non-listening construction; the destructor closes only non-negative
    // handles.
    int m_socket = -1;
    // Stays 0 when bind, listen or getsockname failed.
    int m_port = 0;
};

// Takes the last request text the fake received for `operation` and parses it again with the
// generated `soap_read_*` function. The tests then check the result's `rc` and its parsed
// `request`.
template <class Request>
std::unique_ptr<xatest::ReadBack<Request>> Recorded(const xatest::FakeManagementServer& fake,
                                                    const std::string& operation, int (*read)(soap*, Request*))
{
    return xatest::ReadRequestText(fake.LastRequest(operation), read);
}

class ManagementCall : public testing::Test {
protected:
    // Stops the test before any call when the fake server did not start listening.
    void SetUp() override { ASSERT_TRUE(m_fake.IsListening()); }

    const char* Endpoint() { return m_endpoint.c_str(); }

    xatest::FakeManagementServer m_fake;
    // Members are initialised in declaration order, so m_fake is already constructed here; placing
    // this member above m_fake would ask an unconstructed server for its endpoint.
    std::string m_endpoint = m_fake.Endpoint();
    // One context shared by all calls of a test, so state left by one call is carried into the
    // next.
    xasoap::SoapContextPtr m_context = xasoap::NewSoapContext();
};

// Every stub of the table reaches the fake with its request and hands back
// its response element.
TEST_F(ManagementCall, EveryStubOfTheTableReachesTheServer)
{
    const xasoap::SoapService* service = xasoap::FindSoapService("management");
    ASSERT_TRUE(service);
    // The service table must list all 64 operations; the loop below calls each one.
    EXPECT_EQ(service->operations.size(), 64u);
    for (const auto& operation : service->operations) {
        SCOPED_TRACE(operation.name);
        // A fresh context per operation keeps one stub's records and errors away from the next.
        auto context = xasoap::NewSoapContext();
        xasoap::SoapElement request;
        request.type = operation.requestType;
        // Given no type text, the schema-wide allocator makes the operation's own request class
        // with its default members, so each stub is called with an empty request.
        request.object = ms::XavoVorunManagementService_instantiate(context.get(), operation.requestType, nullptr,
                                                                    nullptr, nullptr);
        ASSERT_TRUE(request.object);
        xasoap::SoapElement response;
        EXPECT_EQ(operation.call(context.get(), Endpoint(), request, response), SOAP_OK);
        EXPECT_TRUE(response.object);
        // The response element is named after the operation with the "Response" suffix and the
        // "np:" prefix.
        EXPECT_EQ(response.tag, "np:" + std::string(operation.name) + "Response");
        const auto calls = m_fake.Calls();
        ASSERT_FALSE(calls.empty());
        // Calls() lists the fake's calls in order, so the last entry is the one this stub just
        // made.
        EXPECT_EQ(calls.back().operation, operation.name);
        // What the fake read is this operation's request element.
        const int readType = xatest::ReadFromText(calls.back().request, [&](soap* s) {
            int type = 0;
            if (soap_begin_recv(s))
                return -1;
            return service->getelement(s, nullptr, &type) ? type : -2;
        });
        EXPECT_EQ(readType, operation.requestType) << calls.back().request;
    }
}

// The members of the requests arrive as sent (lists by value are the
// caller's still), and the replies fill the caller's records.
TEST_F(ManagementCall, MembersArriveAndRepliesFillTheRecords)
{
    ms::Entity camera;
    camera.id = 9;
    camera.name = "gate";
    ms::np__getDeviceListResponse devices;
    // The list holds a pointer to the local `camera`, which must outlive SetReply and the call.
    devices.deviceList.item.push_back(&camera);
    m_fake.SetReply("getDeviceList", devices);
    ms::BITS64_IDList units;
    // The unit ids go by value; `unitsBefore` is a copy, so the check below can see whether the
    // stub changed the caller's list.
    units.id = {3, 4};
    const ms::BITS64_IDList unitsBefore = units;
    ms::np__getDeviceListResponse deviceResult;
    ASSERT_EQ(ms::soap_call_np__getDeviceList(m_context.get(), Endpoint(), nullptr, kSession, kServer, units,
                                              &deviceResult),
              SOAP_OK);
    EXPECT_EQ(units.id, unitsBefore.id);
    ASSERT_EQ(deviceResult.deviceList.item.size(), 1u);
    EXPECT_EQ(deviceResult.deviceList.item[0]->id, 9u);
    EXPECT_EQ(deviceResult.deviceList.item[0]->name, "gate");
    auto deviceRequest = Recorded(m_fake, "getDeviceList", ms::soap_read_np__getDeviceList);
    ASSERT_EQ(deviceRequest->rc, SOAP_OK);
    EXPECT_EQ(deviceRequest->request.sessionId, kSession);
    EXPECT_EQ(deviceRequest->request.serverId, kServer);
    EXPECT_EQ(deviceRequest->request.unitDeviceIdList.id, unitsBefore.id);

    ms::np__getSyncOEMStringResponse edition;
    // A non-ASCII character checks that UTF-8 text survives the whole round trip.
    edition.syncOEMString = "edition Ä";
    m_fake.SetReply("getSyncOEMString", edition);
    ms::OEMStringCodeList codes;
    codes.code = {"a", "b"};
    ms::np__getSyncOEMStringResponse editionResult;
    ASSERT_EQ(ms::soap_call_np__getSyncOEMString(m_context.get(), Endpoint(), nullptr, codes, &editionResult),
              SOAP_OK);
    EXPECT_EQ(editionResult.syncOEMString, "edition Ä");
    EXPECT_EQ(codes.code, (std::vector<std::string>{"a", "b"}));
    auto codeRequest = Recorded(m_fake, "getSyncOEMString", ms::soap_read_np__getSyncOEMString);
    ASSERT_EQ(codeRequest->rc, SOAP_OK);
    EXPECT_EQ(codeRequest->request.oemStringCodeList.code, codes.code);

    ms::np__compareUserMatrixPriorityResponse priority;
    // A negative result checks that the sign of the int survives the reply.
    priority.result = -1;
    m_fake.SetReply("compareUserMatrixPriority", priority);
    ms::np__compareUserMatrixPriorityResponse priorityResult;
    ASSERT_EQ(ms::soap_call_np__compareUserMatrixPriority(m_context.get(), Endpoint(), nullptr, kSession, 6,
                                                          &priorityResult),
              SOAP_OK);
    EXPECT_EQ(priorityResult.result, -1);
    auto priorityRequest = Recorded(m_fake, "compareUserMatrixPriority", ms::soap_read_np__compareUserMatrixPriority);
    // `seccondSessionId` is the stub's second number, 6 here.
    EXPECT_EQ(priorityRequest->request.seccondSessionId, 6u);

    ms::np__getFailoverLogResponse failoverResult;
    ms::BITS64_IDList standard;
    standard.id = {1};
    // An endTime of 1 << 40 = 1099511627776 does not fit in 32 bits, and a startTime of -5 is
    // negative, so both check that the 64-bit members arrive unchanged.
    ASSERT_EQ(ms::soap_call_np__getFailoverLog(m_context.get(), Endpoint(), nullptr, kSession, standard, -5,
                                               LONG64(1) << 40, &failoverResult),
              SOAP_OK);
    auto failoverRequest = Recorded(m_fake, "getFailoverLog", ms::soap_read_np__getFailoverLog);
    ASSERT_EQ(failoverRequest->rc, SOAP_OK);
    EXPECT_EQ(failoverRequest->request.standardServerIdList.id, standard.id);
    EXPECT_EQ(failoverRequest->request.startTime, -5);
    EXPECT_EQ(failoverRequest->request.endTime, LONG64(1) << 40);

    ms::SysConfigReadSwitchableSimpleItem user;
    user.id = 77;
    user.name = "operator";
    user.enable = true;
    ms::SysConfigReadSwitchableSimpleItemList users;
    users.item.push_back(&user);
    ms::np__getUserListResponse userReply;
    // userList is a pointer member; here it points at the local list above.
    userReply.userList = &users;
    m_fake.SetReply("getUserList", userReply);
    ms::np__getUserListResponse userResult;
    ASSERT_EQ(ms::soap_call_np__getUserList(m_context.get(), Endpoint(), nullptr, kSession, &userResult), SOAP_OK);
    ASSERT_TRUE(userResult.userList);
    ASSERT_EQ(userResult.userList->item.size(), 1u);
    EXPECT_EQ(userResult.userList->item[0]->id, 77u);
    EXPECT_EQ(userResult.userList->item[0]->name, "operator");
    EXPECT_TRUE(userResult.userList->item[0]->enable);

    int stored = 42;
    ms::np__setEMapImageResponse stored42;
    // The response holds returnId by pointer, and the stub copies the value into the caller's int.
    // The int starts at -1 below, so reading 42 shows the copy happened.
    stored42.returnId = &stored;
    m_fake.SetReply("setEMapImage", stored42);
    int returnId = -1;
    ASSERT_EQ(ms::soap_call_np__setEMapImage(m_context.get(), Endpoint(), nullptr, kSession, 7, 3, &returnId),
              SOAP_OK);
    EXPECT_EQ(returnId, 42);
    auto imageRequest = Recorded(m_fake, "setEMapImage", ms::soap_read_np__setEMapImage);
    EXPECT_EQ(imageRequest->request.commitId, 7u);
    EXPECT_EQ(imageRequest->request.id, 3);

    // Without a record the stub only sends: the server has the request. The
    // fake serves one connection after the other, so once a full call is
    // answered the two before it were read.
    ASSERT_EQ(ms::soap_call_np__getUserList(m_context.get(), Endpoint(), nullptr, kSession + 1, nullptr), SOAP_OK);
    // Id 4 instead of 3 marks this setEMapImage request apart from the earlier one.
    ASSERT_EQ(ms::soap_call_np__setEMapImage(m_context.get(), Endpoint(), nullptr, kSession, 7, 4, nullptr),
              SOAP_OK);
    ms::np__beginCommitResponse synced;
    // This full call serves as a barrier: once it is answered, the two sends before it are in the
    // fake's record.
    ASSERT_EQ(ms::soap_call_np__beginCommit(m_context.get(), Endpoint(), nullptr, kSession, &synced), SOAP_OK);
    EXPECT_EQ(Recorded(m_fake, "getUserList", ms::soap_read_np__getUserList)->request.sessionId, kSession + 1);
    EXPECT_EQ(Recorded(m_fake, "setEMapImage", ms::soap_read_np__setEMapImage)->request.id, 4);
}

// A change runs on one context: beginCommit, the write, endCommit with the
// commit id; endCommit also after the write failed.
TEST_F(ManagementCall, CommitWriteAndEndOnOneContext)
{
    ms::np__beginCommitResponse begun;
    // Every beginCommit answers with commit id 31, which both passes then send with the write and
    // with endCommit.
    begun.commitId = 31;
    m_fake.SetReply("beginCommit", begun);
    ms::View view;
    view.viewId = 8;
    view.name = "lobby";
    ms::ViewFolder root;
    root.name = "root";
    root.viewList.item.push_back(&view);

    // Both passes use the same fake and context. The second pass arms a fault on setViewTree, and
    // `callsBefore` confines each pass's checks to its own three calls.
    for (const bool writeFails : {false, true}) {
        SCOPED_TRACE(writeFails ? "failed write" : "write");
        if (writeFails)
            m_fake.SetFault("setViewTree",
                            {true, "locked", "<errorData><errorCode>9</errorCode><errorInfo>busy</errorInfo></errorData>"});
        const size_t callsBefore = m_fake.Calls().size();
        ms::np__beginCommitResponse commit;
        ASSERT_EQ(ms::soap_call_np__beginCommit(m_context.get(), Endpoint(), nullptr, kSession, &commit), SOAP_OK);
        EXPECT_EQ(commit.commitId, 31u);
        ms::np__setViewTreeResponse written;
        const int rc = xasoap::SoapCallResult(
            m_context.get(), ms::soap_call_np__setViewTree(m_context.get(), Endpoint(), nullptr, kSession,
                                                           commit.commitId, 1, &root, &written));
        // With the fault armed, the call must come back as a server fault, not as a transport
        // error.
        EXPECT_EQ(rc, writeFails ? SOAP_SVR_FAULT : SOAP_OK);
        if (writeFails) {
            const errorData* data = xasoap::SoapFaultErrorData(m_context.get());
            ASSERT_TRUE(data);
            EXPECT_EQ(data->errorCode, 9);
            EXPECT_EQ(data->errorInfo, "busy");
        }
        ms::np__endCommitResponse ended;
        // endCommit runs in both passes, also after the failed write, with the id from this pass's
        // beginCommit.
        EXPECT_EQ(ms::soap_call_np__endCommit(m_context.get(), Endpoint(), nullptr, kSession, commit.commitId, &ended),
                  SOAP_OK);

        const auto calls = m_fake.Calls();
        // Exactly three new calls, in the order begin, write, end.
        ASSERT_EQ(calls.size(), callsBefore + 3);
        EXPECT_EQ(calls[callsBefore].operation, "beginCommit");
        EXPECT_EQ(calls[callsBefore + 1].operation, "setViewTree");
        EXPECT_EQ(calls[callsBefore + 2].operation, "endCommit");
        // The fake records setViewTree even when it answers with a fault, so the sent tree is
        // checked in both passes.
        auto tree = Recorded(m_fake, "setViewTree", ms::soap_read_np__setViewTree);
        ASSERT_EQ(tree->rc, SOAP_OK);
        EXPECT_EQ(tree->request.commitId, 31u);
        ASSERT_TRUE(tree->request.viewFolder);
        EXPECT_EQ(tree->request.viewFolder->name, "root");
        ASSERT_EQ(tree->request.viewFolder->viewList.item.size(), 1u);
        EXPECT_EQ(tree->request.viewFolder->viewList.item[0]->name, "lobby");
        EXPECT_EQ(Recorded(m_fake, "endCommit", ms::soap_read_np__endCommit)->request.commitId, 31u);
    }
}

// What a failed call hands back: the code, the fault and its errorData in
// the context, and the record untouched (no connection) or at its defaults.
TEST(ManagementFailures, CodesFaultsAndRecords)
{
    // A value no reply carries, so it shows when the record was not touched at all.
    constexpr unsigned kUntouched = 99;
    struct Case {
        const char* name;
        int status;  // 0: no reply, the connection is refused
        std::string reply;
        int rc;
        unsigned commitId;           // the record after the call
        const char* faultCode;       // null: not checked
        int errorCode;               // -1: no errorData
    };
    const Case cases[] = {
        {"refused", 0, "", SOAP_TCP_ERROR, kUntouched, nullptr, -1},
        {"not found", 404, "<html>missing</html>", 404, 0, nullptr, -1},
        {"server fault", 500, SoapFixture("fault11-server-errordata.xml"), SOAP_SVR_FAULT, 0, "SOAP-ENV:Server", 17},
        {"client fault without errorData", 500, SoapFixture("fault11-client.xml"), SOAP_CLI_FAULT, 0,
         "SOAP-ENV:Client", -1},
        {"another body element", 200, SoapFixture("other-body.xml"), SOAP_TAG_MISMATCH, 0, "SOAP-ENV:Client", -1},
        {"text in a number", 200, SoapEnvelope("<np:beginCommitResponse><commitId>seven</commitId></np:beginCommitResponse>"),
         SOAP_TYPE, 0, nullptr, -1},
    };
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    const SilentPort closed(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A status of 0 queues no reply; only the 404 case is sent as text/html.
        if (c.status) {
            ASSERT_TRUE(peer.Reply(c.status, c.reply, c.status == 404 ? "text/html" : "text/xml; charset=utf-8"));
        }
        const std::string endpoint = c.status ? peer.Endpoint() : closed.Endpoint();
        // A fresh context per case, so the fault and errorData of one case cannot show up in the
        // next.
        auto context = xasoap::NewSoapContext();
        ms::np__beginCommitResponse record;
        record.commitId = kUntouched;
        const int rc = xasoap::SoapCallResult(
            context.get(), ms::soap_call_np__beginCommit(context.get(), endpoint.c_str(), nullptr, kSession, &record));
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(record.commitId, c.commitId);
        if (c.faultCode) {
            EXPECT_STREQ(xasoap::SoapFaultCode(context.get()), c.faultCode);
        }
        const errorData* data = xasoap::SoapFaultErrorData(context.get());
        if (c.errorCode < 0) {
            EXPECT_FALSE(data);
        } else {
            ASSERT_TRUE(data);
            EXPECT_EQ(data->errorCode, c.errorCode);
        }
    }

    // np:setEMapImage answered without returnId: success, and the int is 0.
    ASSERT_TRUE(peer.Reply(200, SoapEnvelope("<np:setEMapImageResponse/>")));
    auto context = xasoap::NewSoapContext();
    // Starts at 5 so that the expected 0 shows the stub wrote the int.
    int returnId = 5;
    EXPECT_EQ(ms::soap_call_np__setEMapImage(context.get(), peer.Endpoint().c_str(), nullptr, kSession, 1, 2, &returnId),
              SOAP_OK);
    EXPECT_EQ(returnId, 0);
}

// Replies and attachments past the context's size cap fail the call; a
// server that never answers ends it after the receive time-out.
TEST_F(ManagementCall, OversizedRepliesAndASilentServerFailTheCall)
{
    constexpr size_t kCap = 8192;
    ms::np__getSyncOEMStringResponse big;
    // 16 * 8192 = 131072 bytes, sixteen times the cap set below.
    big.syncOEMString = std::string(16 * kCap, 'x');
    m_fake.SetReply("getSyncOEMString", big);
    m_fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", std::string(16 * kCap, 'p')}});

    const std::vector<std::pair<const char*, std::function<int(soap*)>>> calls = {
        {"reply",
         [this](soap* s) {
             ms::np__getSyncOEMStringResponse r;
             // An empty code list is enough; only the size of the reply matters here.
             return ms::soap_call_np__getSyncOEMString(s, Endpoint(), nullptr, ms::OEMStringCodeList(), &r);
         }},
        {"attachment",
         [this](soap* s) {
             ms::np__getEMapImageResponse r;
             return ms::soap_call_np__getEMapImage(s, Endpoint(), nullptr, kSession, 1, &r);
         }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        auto context = xasoap::NewSoapContext();
        // The cap goes on each fresh context before its call, so both the reply text and the
        // attachment exceed it.
        context->recv_maxlength = kCap;
        EXPECT_NE(xasoap::SoapCallResult(context.get(), call(context.get())), SOAP_OK);
        // A failed call leaves no attachment to find under the id the fake used.
        EXPECT_FALSE(xasoap::ReceivedAttachment(context.get(), "<getEMapImage attachment>"));
    }

    // The port listens but never accepts, so the connection is made but no answer ever comes.
    const SilentPort silent(true);
    auto context = xasoap::NewSoapContext();
    // A one-second receive time-out keeps the wait for the silent server short.
    context->recv_timeout = 1;
    ms::np__beginCommitResponse record;
    EXPECT_NE(ms::soap_call_np__beginCommit(context.get(), silent.Endpoint().c_str(), nullptr, kSession, &record),
              SOAP_OK);
}

// A server that hangs up while a large picture is going out fails the call
// before anything is read.
TEST(ManagementAttachments, ServerHangingUpDuringAnUploadFailsTheCall)
{
    SilentPort server(true);
    // The thread accepts one connection and resets it while the client is still sending.
    std::thread hangUp([&server] { server.AcceptAndReset(); });
    auto context = xasoap::NewSoapContext();
    // 32 << 20 = 33554432 bytes, large enough that the upload is still being written when the
    // reset arrives.
    ASSERT_EQ(xasoap::AttachToRequest(context.get(), "setEMapImage", std::string(32 << 20, 'p'), "image/png"),
              SOAP_OK);
    int returnId = 5;
    const int rc = ms::soap_call_np__setEMapImage(context.get(), server.Endpoint().c_str(), nullptr, kSession, 1, 2,
                                                  &returnId);
    // Join before the checks, so the thread has finished with `server` before it goes out of
    // scope.
    hangUp.join();
    EXPECT_NE(rc, SOAP_OK);
    // Still 5: the call failed before any reply was read.
    EXPECT_EQ(returnId, 5);
}

// The requests as Python's XML parser reads them: members and their
// children, the empty elements of the operations without members, no
// sessionId where the operation has none, and no xsi:type anywhere.
TEST(ManagementWireForm, RequestsAsPythonReadsThem)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // One empty response per call below, queued in the same order as the calls.
    for (const char* response : {"getDeviceListResponse", "getServerAddressBookResponse",
                                 "managementServiceAddressConfirmResponse", "getSyncOEMStringResponse",
                                 "setUserListResponse"})
        ASSERT_TRUE(peer.Reply(200, SoapEnvelope("<np:" + std::string(response) + "/>")));
    auto context = xasoap::NewSoapContext();
    const std::string peerEndpoint = peer.Endpoint();
    const char* endpoint = peerEndpoint.c_str();

    ms::BITS64_IDList units;
    units.id = {3, 4};
    ms::np__getDeviceListResponse devices;
    ASSERT_EQ(ms::soap_call_np__getDeviceList(context.get(), endpoint, nullptr, kSession, kServer, units, &devices),
              SOAP_OK);
    ms::np__getServerAddressBookResponse book;
    ASSERT_EQ(ms::soap_call_np__getServerAddressBook(context.get(), endpoint, nullptr, &book), SOAP_OK);
    ms::np__managementServiceAddressConfirmResponse confirmed;
    ASSERT_EQ(ms::soap_call_np__managementServiceAddressConfirm(context.get(), endpoint, nullptr, &confirmed), SOAP_OK);
    ms::OEMStringCodeList codes;
    codes.code = {"c1"};
    ms::np__getSyncOEMStringResponse edition;
    ASSERT_EQ(ms::soap_call_np__getSyncOEMString(context.get(), endpoint, nullptr, codes, &edition), SOAP_OK);
    // The same item twice: written twice, with no id or href.
    ms::SysConfigBasicSimpleItem item;
    item.id = 2;
    item.order = 1;
    ms::SysConfigBasicSimpleItemList order;
    // The same pointer twice, so the writer meets one object twice within a single list.
    order.item = {&item, &item};
    ms::np__setUserListResponse ordered;
    ASSERT_EQ(ms::soap_call_np__setUserList(context.get(), endpoint, nullptr, kSession, 3, &order, &ordered), SOAP_OK);

    // The script takes the first child of the SOAP Body and prints it as nested tag(children) or
    // tag(text). A second line prints whether "xsi:type", ` id="` or "href=" appear anywhere in
    // the raw text.
    const char* script = R"(
import sys, xml.etree.ElementTree as ET
text = open(sys.argv[1], encoding='utf-8').read()
body = ET.fromstring(text).find('{http://schemas.xmlsoap.org/soap/envelope/}Body')
request = body[0]
def show(e):
    kids = ' '.join(show(c) for c in e)
    inner = kids if len(e) else (e.text or '')
    return e.tag + '(' + inner + ')'
print(show(request))
print('xsi:type' in text, ' id="' in text, 'href=' in text)
)";
    // ElementTree writes namespaced tags as "{uri}local", so the service's URI in braces is the
    // prefix to strip. For example, "{uri}getServerAddressBook()" becomes
    // "getServerAddressBook()".
    const std::string np = "{" + std::string(XA_SOAP_NAMESPACE) + "}";
    auto strip = [&](std::string line) {
        // Erases every occurrence, one at a time, until find returns npos.
        for (size_t at; (at = line.find(np)) != std::string::npos;)
            line.erase(at, np.size());
        return line;
    };
    const std::vector<std::string> expected = {
        "getDeviceList(sessionId(5) serverId(12) unitDeviceIdList(id(3) id(4)))",
        "getServerAddressBook()",
        "managementServiceAddressConfirm()",
        "getSyncOEMString(oemStringCodeList(code(c1)))",
        "setUserList(sessionId(5) commitId(3) userList(item(id(2) order(1)) item(id(2) order(1))))",
    };
    // One request per call above, in call order, so `expected[i]` matches `peer.Request(i)`.
    ASSERT_EQ(peer.RequestCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i]);
        const auto request = peer.Request(i);
        ASSERT_TRUE(request);
        auto lines = xatest::AskPython(script, request->body);
        ASSERT_EQ(lines.size(), 2u) << request->body;
        EXPECT_EQ(strip(lines[0]), expected[i]) << request->body;
        // The twice-listed item is written out in full both times, with no id/href link and no
        // type attribute.
        EXPECT_EQ(lines[1], "False False False") << request->body;
        EXPECT_EQ(request->Header("Content-Type").value_or(""), "text/xml; charset=utf-8");
        EXPECT_FALSE(request->Header("SOAPAction"));
    }
}

// np:setEMapImage sends the picture as a MIME part, byte for byte as
// Python's email package reads it; the fake finds it by content id.
TEST(ManagementAttachments, UploadIsAMimePartOfTheRequest)
{
    const std::string picture = AllBytes();
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    ASSERT_TRUE(peer.Reply(200, SoapEnvelope("<np:setEMapImageResponse><returnId>6</returnId></np:setEMapImageResponse>")));
    auto context = xasoap::NewSoapContext();
    // PictureContentType matches the suffix regardless of case, so "map.PNG" gives "image/png".
    ASSERT_EQ(xasoap::AttachToRequest(context.get(), "setEMapImage", picture, xasoap::PictureContentType("map.PNG")),
              SOAP_OK);
    int returnId = 0;
    ASSERT_EQ(ms::soap_call_np__setEMapImage(context.get(), peer.Endpoint().c_str(), nullptr, kSession, 4, 2, &returnId),
              SOAP_OK);
    EXPECT_EQ(returnId, 6);
    const auto request = peer.Request(0);
    ASSERT_TRUE(request);
    const std::string contentType = request->Header("Content-Type").value_or("");
    // AskPython's input is the Content-Type value on the first line, then the body. The script
    // puts that line back in front as a header with a blank line after it, so the email package
    // parses the whole request as one MIME message. It prints the message's type, boundary and
    // start. Then, for each part, it prints the part's id, type and encoding, followed by either
    // the hex of the image bytes or how often "setEMapImage" occurs in the XML part.
    const char* script = R"(
import sys, email, email.policy
raw = open(sys.argv[1], 'rb').read()
head, body = raw.split(b'\n', 1)
message = email.message_from_bytes(b'Content-Type: ' + head + b'\r\n\r\n' + body, policy=email.policy.compat32)
print(message.get_content_type(), message.get_param('boundary'), message.get_param('start'))
for part in message.get_payload():
    data = part.get_payload(decode=True)
    print(part.get('Content-ID'), part.get_content_type(), part.get('Content-Transfer-Encoding'), data.hex() if part.get_content_type().startswith('image') else data.count(b'setEMapImage'))
)";
    // The "\n" joins the header and the body, and it is the first newline, which is where the
    // script splits.
    const auto lines = xatest::AskPython(script, contentType + "\n" + request->body);
    ASSERT_EQ(lines.size(), 3u) << contentType;
    EXPECT_EQ(lines[0], "multipart/related MIME_boundary <setEMapImage>");
    // `rfind(..., 0) == 0` is a prefix test, so only the content id and type of the XML part are
    // checked.
    EXPECT_EQ(lines[1].rfind("<setEMapImage> text/xml", 0), 0u) << lines[1];
    std::string hex;
    // Builds lowercase hex in the form bytes.hex() prints; for example, byte 0xab becomes "ab",
    // and the 512 bytes give 1024 digits.
    for (unsigned char c : picture) {
        static const char digits[] = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(lines[2], "<setEMapImage attachment> image/png binary " + hex);

    // The fake server reads the same part.
    xatest::FakeManagementServer fake;
    auto fakeContext = xasoap::NewSoapContext();
    // This time the type is "image/jpeg", and the fake must report the type that was given.
    ASSERT_EQ(xasoap::AttachToRequest(fakeContext.get(), "setEMapImage", picture, "image/jpeg"), SOAP_OK);
    ASSERT_EQ(ms::soap_call_np__setEMapImage(fakeContext.get(), fake.Endpoint().c_str(), nullptr, kSession, 4, 2,
                                             &returnId),
              SOAP_OK);
    const auto calls = fake.Calls();
    // A fresh fake, so its only call is this upload.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].attachments.size(), 1u);
    EXPECT_EQ(calls[0].attachments[0].contentId, "<setEMapImage attachment>");
    EXPECT_EQ(calls[0].attachments[0].type, "image/jpeg");
    EXPECT_EQ(calls[0].attachments[0].bytes, picture);
}

// The pictures that come back are found by their content id among the
// reply's attachments; a reply without one is a success without picture.
TEST_F(ManagementCall, DownloadsFindTheirAttachmentByContentId)
{
    const std::string picture = AllBytes();
    // The "<other>" part comes first, so the lookup must pick the picture by content id and not by
    // position.
    m_fake.SetAttachments("getEMapImage", {{"<other>", "text/plain", "no"},
                                           {"<getEMapImage attachment>", "image/png", picture}});
    // substr(7) gives 505 bytes starting at byte 7, so the icon differs from the map picture.
    m_fake.SetAttachments("getEMapIconImage", {{"<getEMapIconImage attachment>", "image/gif", picture.substr(7)}});

    ms::np__getEMapImageResponse image;
    ASSERT_EQ(ms::soap_call_np__getEMapImage(m_context.get(), Endpoint(), nullptr, kSession, 1, &image), SOAP_OK);
    // The content id that AttachmentContentId gives for the operation must find the map picture.
    EXPECT_EQ(xasoap::ReceivedAttachment(m_context.get(), xasoap::AttachmentContentId("getEMapImage")), picture);
    // Only this reply's parts are searched, so the icon's id is not found after getEMapImage.
    EXPECT_FALSE(xasoap::ReceivedAttachment(m_context.get(), "<getEMapIconImage attachment>"));

    ms::np__getEMapIconImageResponse icon;
    ASSERT_EQ(ms::soap_call_np__getEMapIconImage(m_context.get(), Endpoint(), nullptr, kSession, 1, &icon), SOAP_OK);
    EXPECT_EQ(xasoap::ReceivedAttachment(m_context.get(), "<getEMapIconImage attachment>"), picture.substr(7));

    m_fake.SetAttachments("getEMapImage", {});
    // The same context as before, and the picture from the first reply is no longer found once
    // this reply without parts is read.
    ASSERT_EQ(ms::soap_call_np__getEMapImage(m_context.get(), Endpoint(), nullptr, kSession, 2, &image), SOAP_OK);
    EXPECT_FALSE(xasoap::ReceivedAttachment(m_context.get(), "<getEMapImage attachment>"));
}

TEST(ManagementAttachments, PictureTypeBySuffix)
{
    // Only the spelt-out suffixes count: ".tif" gives null, a name with no suffix gives null,
    // ".png" in a directory name gives null, and ".svg" gives null. The suffix's case does not
    // matter.
    const std::pair<const char*, const char*> cases[] = {
        {"a.jpg", "image/jpeg"}, {"b.JPEG", "image/jpeg"}, {"c.bmp", "image/bmp"},  {"d.gif", "image/gif"},
        {"e.Png", "image/png"},  {"f.tiff", "image/tiff"}, {"g.tif", nullptr},      {"h", nullptr},
        {"dir.png/file", nullptr}, {"i.svg", nullptr},
    };
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        const char* got = xasoap::PictureContentType(path);
        // A null expectation is checked by pointer, so any string returned for an unknown suffix
        // fails.
        if (type)
            EXPECT_STREQ(got, type);
        else
            EXPECT_EQ(got, nullptr);
    }
}

} // namespace
