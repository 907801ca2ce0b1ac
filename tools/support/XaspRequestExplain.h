#pragma once
// Why a request of the station's XASP client failed, in words for the person
// at a console tool, from what the client's last request got.
#include <string>

#include "xasp/XASPClient.h"

namespace xatools {

inline std::string ExplainXaspLastRequest(const CXASPClient& client)
{
    const XaspRequestOutcome& last = client.LastRequest();
    const std::string to = last.method + " to " + client.Host() + ":" + std::to_string(client.CommandPort());
    if (last.method.empty())
        return "the request was refused before it was sent";
    switch (last.transport) {
    case XaspTransport::NoConnection:
        return "no connection to " + client.Host() + ":" + std::to_string(client.CommandPort());
    case XaspTransport::SocketError:
        return to + " got no usable reply";
    case XaspTransport::Replied:
        break;
    }
    if (!last.hasStatus)
        return to + " got a reply without an XASP status (\"" + last.statusLine + "\")";
    if (last.status != 200)
        return to + " was refused: \"" + last.statusLine + "\"";
    return to + " was answered \"" + last.statusLine + "\", but the reply could not be used";
}

} // namespace xatools
