#include "tests/peers/xasp/XaspPtzService.h"

#include <utility>

namespace xatest {

namespace {

// A 200 reply with the request's token and CSeq, the lines, and the body
// with its "Content-Length:".
void AnswerLines(LoopbackConnection& connection, const XaspRecordedRequest& request, const std::string& lines,
                 const std::string& body = {})
{
    std::string head = request.token + " 200 OK\r\nCSeq: " + std::to_string(request.cseq) + "\r\n" + lines;
    if (!body.empty())
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    connection.Send(head + "\r\n" + body);
}

} // namespace

XaspPtzService::~XaspPtzService()
{
    m_server.Stop();
}

XaspPtzService::XaspPtzService(XaspFakeServer& server, XaspPtzOptions options)
    : m_server(server), m_options(std::move(options))
{
    auto acknowledge = [](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        AnswerLines(connection, request, {});
    };
    server.SetHandler("PTZCONTROL", acknowledge);
    server.SetHandler("JOYSTICKPTZCONTROL", acknowledge);
    server.SetHandler("SETPATROLSETTING", acknowledge);
    // The options do not change after construction: the handlers read them
    // without a lock.
    server.SetHandler("PTZGETPRESET", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        AnswerLines(connection, request, m_options.presetLines, m_options.presetBody);
    });
    server.SetHandler("PTZGETPTZINFO", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        AnswerLines(connection, request, m_options.ptzInfoLines);
    });
    server.SetHandler("GETUSERDEFINEPRESET",
                      [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
                          AnswerLines(connection, request, m_options.userPresetLines);
                      });
}

} // namespace xatest
