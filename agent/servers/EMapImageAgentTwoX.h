#pragma once
// The e-map image agent of the 2.x management servers: the management SOAP
// service's e-map operations, the pictures as MIME attachments, the id lists
// kept in the management agent's setting cache.
#include "agent/servers/EMapImageAgent.h"

struct soap;

class CEMapImageAgentTwoX : public CEMapImageAgent {
public:
    // Starts the agent's thread at once.
    explicit CEMapImageAgentTwoX(CLocalServerSettingCache* cache);
    ~CEMapImageAgentTwoX() override;

    // Setting cache types of the two id lists (their response elements).
    static constexpr int kTypeEMapImageIDList = 1166;
    static constexpr int kTypeEMapIconImageIDList = 1170;
    static constexpr int kTimeoutSeconds = 15;

protected:
    void FetchImage(int id, bool overwrite) override;
    void FetchIcon(int id, bool overwrite) override;
    int FetchImageIdList() override;
    int FetchIconIdList() override;
    void SendImage(IEMapDataWrapper* eMap) override;
    bool LoadImageIdList() override;
    bool LoadIconIdList() override;

    // The first attachment of the last reply on `context` with exactly this
    // content id and one of the five picture types goes to `prefix`, the
    // decimal id and that type's extension (kept when it exists and
    // `overwrite` is false). True when one was written; nothing without a
    // prefix (no folder set).
    static bool SaveAttachment(soap* context, const char* attachmentId, const QString& prefix, int id,
                               bool overwrite);

private:
    std::string Endpoint();
    template <class Reply, class Call, class Rebuild>
    int FetchIdList(Call call, int cacheType, Rebuild rebuild);
};
