/*
 * Implements the fetch and upload steps over SOAP, each call on its own context built with the
 * agent's credentials. Id lists are read under m_stateMutex, saved in the setting cache and
 * rebuilt into the tables. The Load methods rebuild the tables from that cache without calling the
 * server. Pictures come back as MIME attachments and are written by their content type. An upload
 * runs as a begin-commit, set, end-commit sequence.
 */
#include "agent/servers/EMapImageAgentTwoX.h"

#include <QMutexLocker>

#include <cstring>
#include <iostream>

#include "agent/api/IEMapDataWrapper.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapAttachments.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

namespace {

// SOAP_EOM: no context could be allocated.
constexpr int kNoContext = 20;

std::vector<EMapImageInfo> ImagesOf(const ms::EMapImageIDList& list)
{
    std::vector<EMapImageInfo> entries;
    // Copies the generated list's fields into the agent's own entry type, keeping the server's
    // order.
    entries.reserve(list.item.size());
    for (const ms::EMapImageInfo& item : list.item)
        entries.push_back({item.id, item.size, item.imageType});
    return entries;
}

std::vector<EMapIconImageInfo> IconsOf(const ms::EMapIconImageIDList& list)
{
    std::vector<EMapIconImageInfo> entries;
    entries.reserve(list.item.size());
    for (const ms::EMapIconImageInfo& item : list.item)
        entries.push_back({item.id, item.size, item.iconType, item.imageType});
    return entries;
}

void PrintFailure(soap* context, int result)
{
    if (result != SOAP_OK)
        std::cout << xaagent::FormatSoapCallResult(context, result) << std::endl;
}

} // namespace

CEMapImageAgentTwoX::CEMapImageAgentTwoX(CLocalServerSettingCache* cache) : CEMapImageAgent(cache)
{
    // The thread is started in the variant's constructor, so the base's pure virtual calls already
    // reach this class's overrides.
    start(QThread::InheritPriority);
}

CEMapImageAgentTwoX::~CEMapImageAgentTwoX()
{
    StopThread();
}

std::string CEMapImageAgentTwoX::Endpoint()
{
    // The base address is followed by "/api/RPC"; an empty address leaves "/api/RPC" alone.
    return (BaseAddress() + "/api/RPC").toStdString();
}

// One id-list read: the call under the state lock with the agent's login,
// the reply kept in the setting cache under `cacheType` and handed to
// `rebuild` on success.
template <class Reply, class Call, class Rebuild>
int CEMapImageAgentTwoX::FetchIdList(Call call, int cacheType, Rebuild rebuild)
{
    // The state mutex is held across the whole server call, so table readers such as GetImagePath
    // and FindIconIdByType wait up to the time-outs. For the same reason, credentials come from
    // CredentialsLocked and the rebuild uses the Locked forms. GetUserName and RebuildImageTable
    // would lock this non-recursive mutex a second time.
    QMutexLocker lock(&m_stateMutex);
    std::string user, password;
    CredentialsLocked(user, password);
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    if (!wrapper.Context())
        return kNoContext;
    const std::string endpoint = Endpoint();
    Reply reply;
    const int result = call(wrapper.Context(), endpoint.c_str(), nullptr, SessionId(), &reply);
    PrintFailure(wrapper.Context(), result);
    if (result == SOAP_OK) {
        // The reply is cached before the tables change, for a later LoadImageIdList or
        // LoadIconIdList. Without a cache, only the tables are updated.
        if (SettingCache())
            SettingCache()->SaveSoapObject(cacheType, &reply, 0);
        rebuild(reply);
    }
    return xaagent::GetSoapCallResultCode(wrapper.Context(), result);
}

int CEMapImageAgentTwoX::FetchImageIdList()
{
    return FetchIdList<ms::np__getEMapImageIDListResponse>(
        ms::soap_call_np__getEMapImageIDList, kTypeEMapImageIDList,
        [this](const ms::np__getEMapImageIDListResponse& reply) {
            RebuildImageTableLocked(ImagesOf(reply.eMapImageIDList));
        });
}

int CEMapImageAgentTwoX::FetchIconIdList()
{
    return FetchIdList<ms::np__getEMapIconImageIDListResponse>(
        ms::soap_call_np__getEMapIconImageIDList, kTypeEMapIconImageIDList,
        [this](const ms::np__getEMapIconImageIDListResponse& reply) {
            RebuildIconTableLocked(IconsOf(reply.eMapIconImageIDList));
        });
}

bool CEMapImageAgentTwoX::LoadImageIdList()
{
    if (!SettingCache())
        return false;
    // A fresh context is made only to hold the object the cache decodes; no server call is made.
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    // A missing cache, a failed read or no object returns false and leaves the table as it was.
    if (!SettingCache()->ReadSoapObject(wrapper.Context(), kTypeEMapImageIDList, &object, 0) || !object)
        return false;
    // No lock is held here, so the locking RebuildImageTable is used.
    RebuildImageTable(ImagesOf(static_cast<const ms::np__getEMapImageIDListResponse*>(object)->eMapImageIDList));
    return true;
}

bool CEMapImageAgentTwoX::LoadIconIdList()
{
    if (!SettingCache())
        return false;
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    if (!SettingCache()->ReadSoapObject(wrapper.Context(), kTypeEMapIconImageIDList, &object, 0) || !object)
        return false;
    RebuildIconTable(
        IconsOf(static_cast<const ms::np__getEMapIconImageIDListResponse*>(object)->eMapIconImageIDList));
    return true;
}

void CEMapImageAgentTwoX::FetchImage(int id, bool overwrite)
{
    // Credentials are read through the locking getters, one at a time. Unlike FetchIdList, no
    // state lock is held over this call.
    const std::string user = GetUserName();
    const std::string password = GetPassword();
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    if (!wrapper.Context())
        return;
    const std::string endpoint = Endpoint();
    ms::np__getEMapImageResponse reply;
    const int result =
        ms::soap_call_np__getEMapImage(wrapper.Context(), endpoint.c_str(), nullptr, SessionId(), id, &reply);
    PrintFailure(wrapper.Context(), result);
    // The file's extension comes from the attachment's content type, and GetImagePath finds the
    // file only when that type matches the entry's imageType.
    if (result == SOAP_OK)
        SaveAttachment(wrapper.Context(), "<getEMapImage attachment>", ImagePrefix(), id, overwrite);
}

void CEMapImageAgentTwoX::FetchIcon(int id, bool overwrite)
{
    const std::string user = GetUserName();
    const std::string password = GetPassword();
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    if (!wrapper.Context())
        return;
    const std::string endpoint = Endpoint();
    ms::np__getEMapIconImageResponse reply;
    const int result =
        ms::soap_call_np__getEMapIconImage(wrapper.Context(), endpoint.c_str(), nullptr, SessionId(), id, &reply);
    PrintFailure(wrapper.Context(), result);
    if (result == SOAP_OK)
        SaveAttachment(wrapper.Context(), "<getEMapIconImage attachment>", IconPrefix(), id, overwrite);
}

bool CEMapImageAgentTwoX::SaveAttachment(soap* context, const char* attachmentId, const QString& prefix, int id,
                                         bool overwrite)
{
    if (!context || prefix.isEmpty())
        return false;
    const QString basePath = prefix + QString::number(id);
    const size_t idLength = std::strlen(attachmentId);
    // Parts are matched on the exact attachment id, by length and bytes. A matching part with an
    // unknown content type is skipped and the search goes on. The first usable part is written,
    // and that ends the search.
    for (const soap_multipart* part = context->mime.list; part; part = part->next) {
        if (!part->id || std::strlen(part->id) != idLength || std::memcmp(part->id, attachmentId, idLength) != 0)
            continue;
        const QString extension = ExtensionOfMimeType(QString::fromLatin1(part->type ? part->type : ""));
        if (extension.isEmpty())
            continue;
        return WriteFile(basePath + extension, part->ptr ? part->ptr : "", static_cast<qint64>(part->size),
                         overwrite);
    }
    // When no part has both the id and a known type, nothing is written.
    return false;
}

void CEMapImageAgentTwoX::SendImage(IEMapDataWrapper* eMap)
{
    const int imageId = eMap->GetImageId();
    QString suffix;
    QByteArray bytes;
    if (!ReadUploadFile(eMap, suffix, bytes))
        return;
    // ReadUploadFile has already refused unknown suffixes, so this MIME type is never empty.
    const std::string mimeType = MimeTypeOfSuffix(suffix).toStdString();
    const std::string user = GetUserName();
    const std::string password = GetPassword();
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    if (!wrapper.Context()) {
        emit ImageUploadFail(kNoContext);
        return;
    }
    const std::string endpoint = Endpoint();
    const uint32_t session = SessionId();

    // Each of the three server calls starts from a Reset context.
    wrapper.Reset();
    ms::np__beginCommitResponse commit;
    int result = ms::soap_call_np__beginCommit(wrapper.Context(), endpoint.c_str(), nullptr, session, &commit);
    // A failed begin ends the upload before any transaction exists, so no endCommit is sent.
    if (result != SOAP_OK) {
        emit ImageUploadFail(xaagent::GetSoapCallResultCode(wrapper.Context(), result));
        return;
    }
    const unsigned commitId = commit.commitId;

    wrapper.Reset();
    int newId = 0;
    int failure = 0;
    // The picture bytes go as an attachment named "setEMapImage". If attaching fails, the set call
    // is skipped and the failure is reported the same way.
    result = xasoap::AttachToRequest(wrapper.Context(), "setEMapImage",
                                     std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                     mimeType.c_str());
    if (result == SOAP_OK)
        result = ms::soap_call_np__setEMapImage(wrapper.Context(), endpoint.c_str(), nullptr, session, commitId,
                                                imageId, &newId);
    if (result != SOAP_OK)
        failure = xaagent::GetSoapCallResultCode(wrapper.Context(), result);

    // The transaction is closed whatever the write gave.
    wrapper.Reset();
    ms::np__endCommitResponse end;
    // Its result is ignored. The outcome reported is that of the attach and set steps.
    ms::soap_call_np__endCommit(wrapper.Context(), endpoint.c_str(), nullptr, session, commitId, &end);

    if (result != SOAP_OK) {
        emit ImageUploadFail(failure);
        return;
    }
    // The map takes the new id only after the commit has been closed.
    FinishUpload(eMap, newId, suffix, bytes.size());
}
