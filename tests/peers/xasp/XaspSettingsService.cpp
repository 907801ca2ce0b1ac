/*
 * Serves the fake server's file and settings methods from one XaspSettingsOptions value, which
 * handlers read and change under m_lock, so uploads and sets show in later queries and in the
 * getters. Install registers a handler per method; most copy a field under the lock and answer
 * outside it through Answer. The POS methods use a chain of parts, each ending with the
 * Content-Length of the next. ChainParts builds that chain for QUERYPOSSETTING, and OnSetPos
 * follows it by reading each next length from the connection, then regroups the parts into sources
 * by their Association-Count.
 */
#include "tests/peers/xasp/XaspSettingsService.h"

#include <cstdlib>
#include <utility>

namespace xatest {

namespace {

// How long to wait for each further POS part and for the acknowledgement after a query.
constexpr int kReadMs = 5000;

using Headers = std::vector<std::pair<std::string, std::string>>;

// Content-Length is added only when a body is given, so header-only answers carry none. headers is
// taken by value, so the extra header stays local.
void Answer(LoopbackConnection& connection, const XaspRecordedRequest& request, int status, Headers headers,
            const std::string* body = nullptr)
{
    if (body != nullptr)
        headers.emplace_back("Content-Length", std::to_string(body->size()));
    connection.Send(ReplyHead(request.token, status, request.cseq, headers) + (body != nullptr ? *body : std::string()));
}

// The number after "Content-Length:" at a line start; 0 when missing.
long PartLength(const std::string& part)
{
    // Only a key at the start of a line counts, and strtol skips the space after the colon:
    // "Pos-ID: 1\r\nContent-Length: 42\r\n\r\n" gives 42, and text that is not a number gives 0.
    const std::string key = "Content-Length:";
    for (size_t at = part.find(key); at != std::string::npos; at = part.find(key, at + 1))
        if (at == 0 || part[at - 1] == '\n')
            return std::strtol(part.c_str() + at + key.size(), nullptr, 10);
    return 0;
}

// A received part without its "Content-Length:" line and the empty line.
std::string WithoutLength(const std::string& part)
{
    // Cuts at the last "Content-Length:", dropping that line, the empty line and anything after
    // them; a part without the key comes back whole.
    const size_t at = part.rfind("Content-Length:");
    return at == std::string::npos ? part : part.substr(0, at);
}

} // namespace

XaspSettingsService::XaspSettingsService(XaspFakeServer& server, XaspSettingsOptions options)
    : m_server(server), m_options(std::move(options))
{
    Install(server);
}

XaspSettingsService::~XaspSettingsService()
{
    // The handlers capture this, so the server is stopped here before the members they use are
    // destroyed.
    m_server.Stop();
}

void XaspSettingsService::SetSnapshot(std::string jpeg)
{
    std::lock_guard lock(m_lock);
    m_options.snapshot = std::move(jpeg);
}

std::vector<std::string> XaspSettingsService::ChainParts(const std::vector<XaspFakePosSource>& sources)
{
    std::vector<std::string> parts;
    for (const XaspFakePosSource& source : sources) {
        parts.push_back(source.part);
        for (const std::string& association : source.associations)
            parts.push_back(association);
    }
    // Walking backwards lets each part count the next part with that part's own length line
    // already appended. For parts A of 10 bytes and B of 8, B gets "Content-Length: 0\r\n\r\n" and
    // grows to 29 bytes, then A gets "Content-Length: 29".
    for (size_t i = parts.size(); i-- > 0;) {
        const size_t next = i + 1 < parts.size() ? parts[i + 1].size() : 0;
        parts[i] += "Content-Length: " + std::to_string(next) + "\r\n\r\n";
    }
    return parts;
}

void XaspSettingsService::Install(XaspFakeServer& server)
{
    // A method answered with one of the texts as its body.
    auto text = [this](std::string XaspSettingsOptions::*field) {
        return [this, field](const XaspRecordedRequest& request, LoopbackConnection& connection) {
            std::string body;
            {
                std::lock_guard lock(m_lock);
                body = m_options.*field;
            }
            Answer(connection, request, 200, {}, &body);
        };
    };
    server.SetHandler("EMAPGETVERSION", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        std::lock_guard lock(m_lock);
        Answer(connection, request, 200, {{"EMap-Version", std::to_string(m_options.emapVersion)}});
    });
    server.SetHandler("LANGPACKGETVERSION",
                      [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
                          std::lock_guard lock(m_lock);
                          Answer(connection, request, 200, {{"LangPack-Version", m_options.langPackVersion}});
                      });
    server.SetHandler("EMAPGETFILE", [this](const XaspRecordedRequest& r, LoopbackConnection& c) {
        OnGetFile(r, c, true);
    });
    server.SetHandler("LANGPACKGETFILE", [this](const XaspRecordedRequest& r, LoopbackConnection& c) {
        OnGetFile(r, c, false);
    });
    server.SetHandler("EMAPSETFILE", [this](const XaspRecordedRequest& r, LoopbackConnection& c) {
        OnSetEMapFile(r, c);
    });
    server.SetHandler("GETPROFILES", text(&XaspSettingsOptions::profiles));
    server.SetHandler("GETPRIVACYMASKINFO", text(&XaspSettingsOptions::privacyMasks));
    server.SetHandler("GETSNAPSHOT", text(&XaspSettingsOptions::snapshot));
    server.SetHandler("QUERYIVSSETTING", text(&XaspSettingsOptions::ivsSettings));
    server.SetHandler("GETCAMERAPROFILES", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        std::string body;
        {
            std::lock_guard lock(m_lock);
            // An unknown DeviceID gets 200 with an empty body.
            const auto found = m_options.cameraProfiles.find(request.Header("DeviceID"));
            if (found != m_options.cameraProfiles.end())
                body = found->second;
        }
        Answer(connection, request, 200, {}, &body);
    });
    server.SetHandler("SETPRIVACYMASKINFO", [this](const XaspRecordedRequest& request, LoopbackConnection& connection) {
        {
            std::lock_guard lock(m_lock);
            m_options.privacyMasks = request.body;
        }
        Answer(connection, request, 200, {});
    });
    server.SetHandler("QUERYIVSSETTINGTEXTSESSION",
                      [](const XaspRecordedRequest& request, LoopbackConnection& connection) {
                          Answer(connection, request, 200, {});
                      });
    server.SetHandler("QUERYPOSSETTING", [this](const XaspRecordedRequest& r, LoopbackConnection& c) {
        OnQueryPos(r, c);
    });
    server.SetHandler("SETPOSSETTING", [this](const XaspRecordedRequest& r, LoopbackConnection& c) {
        OnSetPos(r, c);
    });
}

void XaspSettingsService::OnGetFile(const XaspRecordedRequest& request, LoopbackConnection& connection, bool emap)
{
    const std::string name = request.Header(emap ? "EMap-FileName" : "LangPack-FileName");
    std::string body;
    bool found = false;
    {
        std::lock_guard lock(m_lock);
        const auto& files = emap ? m_options.emapFiles : m_options.langPackFiles;
        const auto file = files.find(name);
        if (file != files.end()) {
            body = file->second;
            found = true;
        }
    }
    // An unknown name gets 404 without a body.
    if (!found)
        return Answer(connection, request, 404, {});
    Answer(connection, request, 200, {}, &body);
}

void XaspSettingsService::OnSetEMapFile(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    const std::string name = request.Header("File-Name");
    {
        std::lock_guard lock(m_lock);
        // Deleting a name that is absent changes nothing; an upload replaces any file of the same
        // name.
        if (request.Header("DeleteFile") == "1")
            m_options.emapFiles.erase(name);
        else
            m_options.emapFiles[name] = request.body;
    }
    Answer(connection, request, 200, {});
}

void XaspSettingsService::OnQueryPos(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    std::vector<std::string> parts;
    uint32_t nextPosId = 0;
    size_t count = 0;
    {
        std::lock_guard lock(m_lock);
        // Parts and counts are copied under the lock, so sending and waiting for the
        // acknowledgement run without holding it.
        parts = ChainParts(m_options.posSources);
        nextPosId = m_options.nextPosId;
        count = m_options.posSources.size();
    }
    std::string body;
    for (const std::string& part : parts)
        body += part;
    // The head's Content-Length is that of the first part only; the client finds the rest through
    // the chain in the body sent next. With no sources it is 0 and the body is empty.
    Answer(connection, request, 200,
           {{"Next-PosID", std::to_string(nextPosId)},
            {"Pos-Count", std::to_string(count)},
            {"Content-Length", std::to_string(parts.empty() ? 0 : parts.front().size())}});
    connection.Send(body);
    // Whatever arrives up to the empty line within the read time is recorded, including an empty
    // string when nothing does.
    const std::string acknowledgement = connection.ReadUntil("\r\n\r\n", kReadMs).bytes;
    std::lock_guard lock(m_lock);
    m_posAcknowledgements.push_back(acknowledgement);
}

void XaspSettingsService::OnSetPos(const XaspRecordedRequest& request, LoopbackConnection& connection)
{
    // The server's reader took the first part as the request body; the rest
    // follow its chain.
    XaspSeenPosSet seen;
    seen.posCount = std::atoi(request.Header("Pos-Count").c_str());
    std::string part = request.body;
    // Each part names the length of the next. A part with 0 or no length line ends the loop, as
    // does a read that returns nothing.
    while (!part.empty()) {
        seen.parts.push_back(part);
        const long next = PartLength(part);
        if (next <= 0)
            break;
        part = connection.ReadExactly(static_cast<size_t>(next), kReadMs).bytes;
    }
    std::vector<XaspFakePosSource> sources;
    for (size_t i = 0; i < seen.parts.size();) {
        XaspFakePosSource source;
        source.part = WithoutLength(seen.parts[i++]);
        XaspRecordedRequest fields;
        fields.head = source.part;
        // Association-Count is read from the part's own header lines, and that many following
        // parts become its associations, fewer when the chain ends first. Parts [S1 with count 2,
        // A1, A2, S2 with count 0] give S1 with A1 and A2, then S2 alone.
        for (int j = std::atoi(fields.Header("Association-Count").c_str()); j > 0 && i < seen.parts.size(); --j)
            source.associations.push_back(WithoutLength(seen.parts[i++]));
        sources.push_back(std::move(source));
    }
    {
        std::lock_guard lock(m_lock);
        // The list is replaced, not merged, so the next QUERYPOSSETTING returns exactly what was
        // set.
        m_options.posSources = std::move(sources);
        m_posSets.push_back(std::move(seen));
    }
    Answer(connection, request, 200, {});
}

std::map<std::string, std::string> XaspSettingsService::EMapFiles() const
{
    // Each getter copies under the lock, so the caller gets a consistent copy while handlers keep
    // running.
    std::lock_guard lock(m_lock);
    return m_options.emapFiles;
}

std::string XaspSettingsService::PrivacyMasks() const
{
    std::lock_guard lock(m_lock);
    return m_options.privacyMasks;
}

std::vector<XaspSeenPosSet> XaspSettingsService::PosSets() const
{
    std::lock_guard lock(m_lock);
    return m_posSets;
}

std::vector<std::string> XaspSettingsService::PosAcknowledgements() const
{
    std::lock_guard lock(m_lock);
    return m_posAcknowledgements;
}

} // namespace xatest
