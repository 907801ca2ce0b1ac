// The call stubs end to end: against fake servers generated from the same
// headers, and against a Python HTTP peer that checks the wire form and
// serves hand-written replies and faults.
#include <gtest/gtest.h>

#include <cstring>

#include "agent/soap/SoapBindings.h"
#include "agent/soap/SoapFault.h"
#include "agent/soap/SoapTransport.h"
#include "tests/agent/soap/SoapTestSupport.h"
#include "tests/peers/soap/FakeSoapServer.h"
#include "tests/peers/soap/PythonSoapPeer.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/Python.h"
#include "tests/support/WaitUntil.h"

namespace soap_call_test {
namespace {

namespace br = XavoVorunBasicRecordingService;
using xatest::SoapFixture;

// Values sit at the edges of their members so a width or sign error shows: bitrateUnit is 255,
// cpuFanSpeed is 65535, and one capacity is 4000000000, above 2^31 - 1. validBitMask 0x7ff has the
// low 11 bits set.
xatest::FakeBasicStatus CannedStatus()
{
    xatest::FakeBasicStatus status;
    status.bitrateUnit = 255;
    status.validBitMask = 0x7ff;
    status.ulBitrate1 = 1000;
    status.dlBitrate1 = 2000;
    status.ulBitrate2 = 3000;
    status.dlBitrate2 = 4000;
    status.cpuTemperature = 45.5f;
    status.systemTemperature = 38.25f;
    status.cpuFanSpeed = 65535;
    status.systemFanSpeed = 1200;
    status.cpuLoading = 0.75f;
    status.volumeCapacities = {{0, 100}, {1, 2000}, {255, 4000000000u}};
    status.storageModuleStatus = 2;
    return status;
}

// Generates one binding per service namespace: the service label a fake server takes, the response
// type, and a Call that sends sessionId 5 and serverId 12 with no SOAPAction.
#define XA_BASIC_STATUS_BINDING(Name, label, NS)                                   \
    struct Name {                                                                  \
        static constexpr const char* kService = label;                             \
        using Response = NS::np__getPresentServerBasicStatusResponse;              \
        static int Call(soap* s, const std::string& endpoint, Response* result)    \
        {                                                                          \
            return NS::soap_call_np__getPresentServerBasicStatus(s, endpoint.c_str(), nullptr, 5, 12, result); \
        }                                                                          \
    }

// The three services declare the same operation, so one macro and one typed suite cover them all.
XA_BASIC_STATUS_BINDING(Management, "management", XavoVorunManagementService);
XA_BASIC_STATUS_BINDING(Recording, "recording", XavoVorunRecordingService);
XA_BASIC_STATUS_BINDING(BasicRecording, "basicrecording", XavoVorunBasicRecordingService);

template <class Binding>
class BasicStatusCallTest : public testing::Test {};
using Bindings = testing::Types<Management, Recording, BasicRecording>;
// Each typed test below runs once for each binding in Bindings.
TYPED_TEST_SUITE(BasicStatusCallTest, Bindings);

TYPED_TEST(BasicStatusCallTest, FakeServerAnswersAllThirteenMembers)
{
    // The fake server answers with the canned status in the named service's namespace.
    xatest::FakeSoapServer server(TypeParam::kService, CannedStatus());
    ASSERT_TRUE(server.IsListening());
    auto context = xasoap::NewSoapContext();
    typename TypeParam::Response response;
    // Each member checked below has made a round trip through the fake server's writer and the
    // binding's reader.
    ASSERT_EQ(TypeParam::Call(context.get(), server.Endpoint(), &response), SOAP_OK);

    EXPECT_EQ(response.bitrateUnit, 255);
    EXPECT_EQ(response.validBitMask, 0x7ffu);
    EXPECT_EQ(response.ulBitrate1, 1000u);
    EXPECT_EQ(response.dlBitrate1, 2000u);
    EXPECT_EQ(response.ulBitrate2, 3000u);
    EXPECT_EQ(response.dlBitrate2, 4000u);
    EXPECT_FLOAT_EQ(response.cpuTemperature, 45.5f);
    EXPECT_FLOAT_EQ(response.systemTemperature, 38.25f);
    EXPECT_EQ(response.cpuFanSpeed, 65535);
    EXPECT_EQ(response.systemFanSpeed, 1200);
    EXPECT_FLOAT_EQ(response.cpuLoading, 0.75f);
    // Only the last capacity is checked in detail, since it holds the edge values 255 and
    // 4000000000.
    ASSERT_EQ(response.volumeCapacityList.item.size(), 3u);
    EXPECT_EQ(response.volumeCapacityList.item[2].index, 255);
    EXPECT_EQ(response.volumeCapacityList.item[2].capacity, 4000000000u);
    EXPECT_EQ(response.storageModuleStatus, 2);

    // The server records each request, and this one carries the 5 and 12 that Call sends.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sessionId, 5u);
    EXPECT_EQ(requests[0].serverId, 12u);
}

TYPED_TEST(BasicStatusCallTest, NullResultOnlySends)
{
    xatest::FakeSoapServer server(TypeParam::kService, CannedStatus());
    auto context = xasoap::NewSoapContext();
    // With a null result the stub only sends the request, and it still returns SOAP_OK.
    EXPECT_EQ(TypeParam::Call(context.get(), server.Endpoint(), nullptr), SOAP_OK);
    // The server may record the request after the call returns, so the test waits for the count
    // instead of reading it once.
    EXPECT_TRUE(xatest::WaitUntil([&] { return server.Requests().size() == 1; }));
}

// What the request looks like to a peer that is not gSOAP: Python's HTTP
// server for the transport, its XML parser for the envelope.
TEST(SoapWireForm, RequestAsTheServerSeesIt)
{
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // Two replies are queued, one for each call below.
    ASSERT_TRUE(peer.Reply(200, SoapFixture("basic-status.xml")));
    ASSERT_TRUE(peer.Reply(200, SoapFixture("basic-status.xml")));

    auto context = xasoap::NewSoapContext();
    br::np__getPresentServerBasicStatusResponse response;
    ASSERT_EQ(BasicRecording::Call(context.get(), peer.Endpoint(), &response), SOAP_OK);
    EXPECT_EQ(response.cpuFanSpeed, 65535);
    EXPECT_EQ(response.volumeCapacityList.item.size(), 3u);

    auto request = peer.Request(0);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // The request goes to /api/RPC by POST with the XML content type. It carries no SOAPAction
    // header, and no credentials until they are set below.
    EXPECT_EQ(request->path, "/api/RPC");
    EXPECT_EQ(request->Header("Content-Type").value_or(""), "text/xml; charset=utf-8");
    EXPECT_FALSE(request->Header("SOAPAction"));
    EXPECT_FALSE(request->Header("Authorization"));

    // The script prints, one per line, the root's tag, its children, the number of encodingStyle
    // attributes anywhere in the tree, the Body's children, and the first body child's members as
    // tag=text. All tags come in ElementTree's {namespace}name form.
    const auto lines = xatest::AskPython(R"(
import sys, xml.etree.ElementTree as ET
env = '{http://schemas.xmlsoap.org/soap/envelope/}'
root = ET.parse(sys.argv[1]).getroot()
print(root.tag)
print('children', ' '.join(child.tag for child in root))
print('encodingStyle', sum(1 for el in root.iter() for key in el.attrib if key.endswith('encodingStyle')))
body = root.find(env + 'Body')
print('body', ' '.join(child.tag for child in body))
print('members', ' '.join(f'{m.tag}={m.text}' for m in body[0]))
)",
                                         request->body);
    // The operation element is expected in the namespace XA_SOAP_NAMESPACE names, in the same
    // {namespace}name form.
    const std::string np = std::string("{") + XA_SOAP_NAMESPACE + "}";
    const std::vector<std::string> expected{
        "{http://schemas.xmlsoap.org/soap/envelope/}Envelope",
        "children {http://schemas.xmlsoap.org/soap/envelope/}Body",
        "encodingStyle 0",
        "body " + np + "getPresentServerBasicStatus",
        "members sessionId=5 serverId=12",
    };
    // On a mismatch the raw request body is printed.
    EXPECT_EQ(lines, expected) << request->body;

    // Credentials go as Basic authorization, and only when set.
    context->userid = "op";
    context->passwd = "s3cret";
    ASSERT_EQ(BasicRecording::Call(context.get(), peer.Endpoint(), &response), SOAP_OK);
    request = peer.Request(1);
    ASSERT_TRUE(request);
    // Basic authorization carries userid and passwd joined by a colon, encoded in Base64.
    EXPECT_EQ(request->Header("Authorization").value_or(""), "Basic b3A6czNjcmV0");
}

// The typed detail of one detail element (the SOAP 1.1 or the 1.2 one).
const errorData* TypedDetail(const SOAP_ENV__Detail* detail)
{
    // A missing detail, or one holding another type, yields null, so each caller asserts on the
    // result before using it.
    if (!detail || detail->__type != SOAP_TYPE_errorData)
        return nullptr;
    return static_cast<const errorData*>(detail->__fault);
}

// How a reply other than the response ends the call: the stub's code, and
// what the fault record holds for the agent's call helpers.
TEST(SoapFaults, EachKindOfFailureGivesItsCode)
{
    // One kind of reply. A status of 0 sends the call to a port nothing listens on, a null fixture
    // answers with an empty text/html body, and a null check means only the code is compared.
    struct Case {
        const char* name;
        int status;           // HTTP status the peer answers with; 0: nothing listens
        const char* fixture;  // reply body
        int rc;
        std::function<void(soap*, const br::np__getPresentServerBasicStatusResponse&)> check;
    };
    const Case cases[] = {
        {"1.1 Server with errorData", 500, "fault11-server-errordata.xml", SOAP_SVR_FAULT,
         [](soap* s, const auto&) {
             EXPECT_EQ(s->version, 1);
             ASSERT_TRUE(s->fault);
             const errorData* data = TypedDetail(s->fault->detail);
             ASSERT_TRUE(data);
             EXPECT_EQ(data->errorCode, 17);
             EXPECT_EQ(data->errorInfo, "x");
             EXPECT_STREQ(*soap_faultstring(s), "operation failed");
             EXPECT_FALSE(s->fault->SOAP_ENV__Code);
         }},
        {"1.1 Client", 500, "fault11-client.xml", SOAP_CLI_FAULT, nullptr},
        {"1.1 unlisted code", 500, "fault11-other-code.xml", SOAP_FAULT, nullptr},
        {"1.1 code of another namespace", 500, "fault11-foreign-code.xml", SOAP_FAULT, nullptr},
        {"1.2 Receiver", 500, "fault12-receiver.xml", SOAP_SVR_FAULT,
         [](soap* s, const auto&) {
             EXPECT_EQ(s->version, 2);
             ASSERT_TRUE(s->fault);
             ASSERT_TRUE(s->fault->SOAP_ENV__Code);
             EXPECT_STREQ(s->fault->SOAP_ENV__Code->SOAP_ENV__Value, "SOAP-ENV:Receiver");
             EXPECT_EQ(soap_faultcode(s), &s->fault->SOAP_ENV__Code->SOAP_ENV__Value);
             ASSERT_TRUE(s->fault->SOAP_ENV__Reason);
             EXPECT_STREQ(s->fault->SOAP_ENV__Reason->SOAP_ENV__Text, "busy");
             const errorData* data = TypedDetail(s->fault->SOAP_ENV__Detail);
             ASSERT_TRUE(data);
             EXPECT_EQ(data->errorCode, 17);
             EXPECT_FALSE(s->fault->detail);
         }},
        {"detail children unknown, errorData, unknown", 500, "fault11-detail-order.xml", SOAP_SVR_FAULT,
         [](soap* s, const auto&) {
             ASSERT_TRUE(s->fault && s->fault->detail);
             const errorData* data = TypedDetail(s->fault->detail);
             ASSERT_TRUE(data);
             EXPECT_EQ(data->errorCode, 33);
             EXPECT_EQ(data->errorInfo, "later");
             ASSERT_TRUE(s->fault->detail->__any);
             EXPECT_NE(std::strstr(s->fault->detail->__any, "one"), nullptr);
             EXPECT_EQ(std::strstr(s->fault->detail->__any, "three"), nullptr);
         }},
        {"two errorData children", 500, "fault11-two-errordata.xml", SOAP_SVR_FAULT,
         [](soap* s, const auto&) {
             ASSERT_TRUE(s->fault && s->fault->detail);
             const errorData* data = TypedDetail(s->fault->detail);
             ASSERT_TRUE(data);
             EXPECT_EQ(data->errorInfo, "first");
             ASSERT_TRUE(s->fault->detail->__any);
             EXPECT_NE(std::strstr(s->fault->detail->__any, "second"), nullptr);
         }},
        {"header entry that must be understood", 200, "mustunderstand.xml", SOAP_MUSTUNDERSTAND, nullptr},
        {"HTTP 404", 404, nullptr, 404,
         [](soap*, const auto& response) {
             EXPECT_EQ(response.bitrateUnit, 0);
             EXPECT_EQ(response.cpuFanSpeed, 0);
             EXPECT_TRUE(response.volumeCapacityList.item.empty());
         }},
        {"another element in the body", 200, "other-body.xml", SOAP_TAG_MISMATCH,
         [](soap* s, const auto&) { EXPECT_STREQ(*soap_faultcode(s), "SOAP-ENV:Client"); }},
        {"connection refused", 0, nullptr, SOAP_TCP_ERROR, nullptr},
    };

    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // ClosedPort supplies the port that the connection-refused case dials.
    xatest::ClosedPort closed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the closed port; a case with a status switches to the peer after
        // queuing its reply.
        std::string endpoint = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/api/RPC";
        if (c.status != 0) {
            ASSERT_TRUE(peer.Reply(c.status, c.fixture ? SoapFixture(c.fixture) : "", c.fixture ? "text/xml" : "text/html"));
            endpoint = peer.Endpoint();
        }
        auto context = xasoap::NewSoapContext();
        br::np__getPresentServerBasicStatusResponse response;
        // The nonzero presets let the 404 check see whether the stub clears the response.
        response.bitrateUnit = 9;
        response.cpuFanSpeed = 9;
        response.volumeCapacityList.item.resize(1);
        // SoapCallResult takes the stub's code together with the context; on a mismatch the fault
        // code and string are printed.
        const int rc = xasoap::SoapCallResult(context.get(), BasicRecording::Call(context.get(), endpoint, &response));
        EXPECT_EQ(rc, c.rc) << "fault code " << xasoap::SoapFaultCode(context.get()) << ", string "
                            << xasoap::SoapFaultString(context.get());
        if (c.check)
            c.check(context.get(), response);
    }
}

// A SOAP 1.2 envelope is read as SOAP 1.2 whatever year its namespace
// carries (the drafts of 2001 and 2002 as well as 2003): the response is read,
// and a fault ends the call with its code and the server's errorData.
TEST(SoapFaults, Soap12EnvelopeOfAnyYear)
{
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";
    // Replaces every occurrence of from. The search resumes after the inserted text, so a
    // replacement that contains from is not replaced again.
    auto withEnvelope = [](std::string text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    };
    xatest::PythonSoapPeer peer;
    ASSERT_NE(peer.Port(), 0);
    // Four envelope namespaces that differ only in year and month; each must be read as version 2.
    for (const char* year : {"2003/05", "2002/06", "2001/12", "2001/09"}) {
        const std::string envelope = std::string("http://www.w3.org/") + year + "/soap-envelope";
        SCOPED_TRACE(envelope);
        // The SOAP 1.1 response fixture is rewritten into this namespace.
        ASSERT_TRUE(peer.Reply(200, withEnvelope(SoapFixture("basic-status.xml"), soap11, envelope)));
        auto context = xasoap::NewSoapContext();
        br::np__getPresentServerBasicStatusResponse response;
        EXPECT_EQ(xasoap::SoapCallResult(context.get(), BasicRecording::Call(context.get(), peer.Endpoint(), &response)),
                  SOAP_OK);
        EXPECT_EQ(context->version, 2);
        EXPECT_EQ(response.cpuFanSpeed, 65535);
        EXPECT_EQ(response.volumeCapacityList.item.size(), 3u);

        // The 1.2 fault fixture is rewritten from its 2003 namespace into this one and read with a
        // fresh context.
        ASSERT_TRUE(peer.Reply(500, withEnvelope(SoapFixture("fault12-receiver.xml"), soap12, envelope)));
        auto faulted = xasoap::NewSoapContext();
        EXPECT_EQ(xasoap::SoapCallResult(faulted.get(), BasicRecording::Call(faulted.get(), peer.Endpoint(), &response)),
                  SOAP_SVR_FAULT);
        EXPECT_EQ(faulted->version, 2);
        EXPECT_STREQ(xasoap::SoapFaultCode(faulted.get()), "SOAP-ENV:Receiver");
        EXPECT_STREQ(xasoap::SoapFaultString(faulted.get()), "busy");
        const errorData* data = xasoap::SoapFaultErrorData(faulted.get());
        ASSERT_TRUE(data);
        EXPECT_EQ(data->errorCode, 17);
    }
    // Only an envelope namespace of the pattern's form is one.
    ASSERT_TRUE(peer.Reply(200, withEnvelope(SoapFixture("basic-status.xml"), soap11,
                                             "http://www.w3.org/2002/06/soap-encoding")));
    auto context = xasoap::NewSoapContext();
    br::np__getPresentServerBasicStatusResponse response;
    EXPECT_NE(xasoap::SoapCallResult(context.get(), BasicRecording::Call(context.get(), peer.Endpoint(), &response)),
              SOAP_OK);
    // Nothing was read into the fresh response, so cpuFanSpeed keeps 0.
    EXPECT_EQ(response.cpuFanSpeed, 0);
}

// A server that stops halfway, or whose reply outgrows the cap, fails the
// call instead of hanging it or filling memory.
TEST(SoapTransport, TruncatedAndOversizedRepliesFail)
{
    // end stays empty when the transport stopped without a described cause.
    struct Outcome {
        int rc = -1;
        unsigned long long received = 0;
        std::string end;  // how the transport ended, as named for people
    };
    const std::string body = SoapFixture("basic-status.xml");
    // Reads the whole request, announces the full body's length, sends half of it and returns, so
    // the client meets the end of the stream early.
    xatest::LoopbackServer truncating([&](xatest::LoopbackConnection& connection) {
        connection.ReadUntil("</SOAP-ENV:Envelope>", 5000);
        connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size())
                        + "\r\n\r\n" + body.substr(0, body.size() / 2));
    });
    // Sends no Content-Length, so the reply runs until the connection closes. It opens a pad
    // element that up to 80 chunks of 1 MiB fill, 80 MiB in all, more than the 64 MiB cap. A
    // failed send ends the loop, as when the client stops reading.
    xatest::LoopbackServer flooding([&](xatest::LoopbackConnection& connection) {
        connection.ReadUntil("</SOAP-ENV:Envelope>", 5000);
        const std::string head = body.substr(0, body.find("<SOAP-ENV:Body>"));
        if (!connection.Send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + head
                             + "<SOAP-ENV:Body><np:getPresentServerBasicStatusResponse><pad>"))
            return;
        const std::string chunk(1 << 20, 'a');
        for (int i = 0; i < 80 && connection.Send(chunk); ++i) {
        }
    });
    auto call = [](int port) {
        auto context = xasoap::NewSoapContext();
        br::np__getPresentServerBasicStatusResponse response;
        Outcome outcome;
        outcome.rc = BasicRecording::Call(context.get(), "http://127.0.0.1:" + std::to_string(port) + "/api/RPC", &response);
        // context->count is the number of bytes received.
        outcome.received = context->count;
        outcome.end = xasoap::DescribeSoapTransportEnd(context.get());
        EXPECT_EQ(response.cpuFanSpeed, 0);
        return outcome;
    };
    // A server that hung up is no time-out.
    const Outcome truncated = call(truncating.Port());
    EXPECT_EQ(truncated.rc, SOAP_EOF);
    // The truncated reply ends with no description, since neither the cap nor a wait limit ended
    // it.
    EXPECT_EQ(truncated.end, "");
    const Outcome flooded = call(flooding.Port());
    EXPECT_EQ(flooded.rc, SOAP_EOF);
    // 67108864 is 64 x 1024 x 1024, the same cap the limits test checks.
    EXPECT_EQ(flooded.end, "reply larger than 67108864 bytes");
    // Reading stopped at the cap, not at the end of what the server sent.
    EXPECT_LE(flooded.received, xasoap::kSoapMaxReplyBytes + (1u << 16));
}

} // namespace
}  // namespace soap_call_test
