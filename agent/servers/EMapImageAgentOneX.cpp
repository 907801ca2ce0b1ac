/*
 * Implements the fetch and upload steps through the 1.x protocol object. Each call locks
 * m_callMutex, sets the object up with the current address and credentials, makes one library call
 * and closes the object. Id lists rebuild the in-memory tables, pictures are written under the
 * image or icon prefix, and uploads finish through FinishUpload.
 */
#include "agent/servers/EMapImageAgentOneX.h"

#include <QMutexLocker>

#include <cstring>
#include <iostream>
#include <vector>

#include "agent/api/IEMapDataWrapper.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/rpc/SoapResultCodes.h"

namespace {

// The library's code of a server that cannot be reached: what a call without
// the library reports.
constexpr int kUnreachable = 10003;

void PrintFailure(int error)
{
    // 0 means success. Any other code is printed, and the caller still goes on to close the
    // protocol object.
    if (error != 0)
        std::cout << xaagent::FormatOneXRpcResult(error) << std::endl;
}

} // namespace

CEMapImageAgentOneX::CEMapImageAgentOneX(CLocalServerSettingCache* cache, const char* libraryName)
    : CEMapImageAgent(cache), m_protocol(std::make_unique<COneXProtocolLibrary>(false, libraryName))
{
    // The thread is started in the variant's body, after m_protocol exists, so the base's pure
    // virtual calls already reach this class's overrides.
    start(QThread::InheritPriority);
}

CEMapImageAgentOneX::~CEMapImageAgentOneX()
{
    // The thread ends before the protocol object goes.
    StopThread();
    m_protocol.reset();
}

bool CEMapImageAgentOneX::SetUpCall()
{
    // Address and credentials are read afresh on each call, so a later SetAddressText, SetUserName
    // or SetPassword applies to the next request.
    return m_protocol->SetUp(kTimeoutSeconds, BaseAddress().toStdString(), GetUserName(), GetPassword());
}

int CEMapImageAgentOneX::FetchImageIdList()
{
    QMutexLocker call(&m_callMutex);
    // On failure it returns the mapped unreachable code and leaves the table untouched.
    if (!SetUpCall())
        return xaagent::MapOneXRpcResultCode(kUnreachable);
    IVorun1XRPCProtocol* protocol = m_protocol->Object();
    int error = 0;
    const VORUN_EMapImageIDList* list = protocol->getEMapImageIDList(&error);
    PrintFailure(error);
    if (error == 0) {
        std::vector<EMapImageInfo> entries;
        // A successful reply with no list or no items gives an empty table, which drops every
        // earlier entry.
        if (list && list->items)
            for (std::uint32_t i = 0; i < list->count; ++i)
                entries.push_back({list->items[i].id, list->items[i].size, list->items[i].imageType});
        // The lock order here is m_callMutex first, then m_stateMutex inside RebuildImageTable.
        RebuildImageTable(entries);
    }
    // After a successful setup, the object is closed whether the call succeeded or not.
    protocol->close();
    return xaagent::MapOneXRpcResultCode(error);
}

int CEMapImageAgentOneX::FetchIconIdList()
{
    QMutexLocker call(&m_callMutex);
    if (!SetUpCall())
        return xaagent::MapOneXRpcResultCode(kUnreachable);
    IVorun1XRPCProtocol* protocol = m_protocol->Object();
    int error = 0;
    const VORUN_EMapIconImageIDList* list = protocol->getEMapIconImageIDList(&error);
    PrintFailure(error);
    if (error == 0) {
        std::vector<EMapIconImageInfo> entries;
        if (list && list->items)
            for (std::uint32_t i = 0; i < list->count; ++i)
                entries.push_back(
                    {list->items[i].id, list->items[i].size, list->items[i].iconType, list->items[i].imageType});
        RebuildIconTable(entries);
    }
    protocol->close();
    return xaagent::MapOneXRpcResultCode(error);
}

void CEMapImageAgentOneX::FetchImage(int id, bool overwrite)
{
    FetchPicture(false, id, overwrite);
}

void CEMapImageAgentOneX::FetchIcon(int id, bool overwrite)
{
    FetchPicture(true, id, overwrite);
}

void CEMapImageAgentOneX::FetchPicture(bool icon, int id, bool overwrite)
{
    QMutexLocker call(&m_callMutex);
    if (!SetUpCall())
        return;
    IVorun1XRPCProtocol* protocol = m_protocol->Object();
    int error = 0;
    const VORUN_ImageData* image = icon ? protocol->getEMapIconImage(id, &error) : protocol->getEMapImage(id, &error);
    PrintFailure(error);
    if (error == 0 && image)
        WriteImageFile(icon ? IconPrefix() : ImagePrefix(), id, *image, overwrite);
    protocol->close();
}

bool CEMapImageAgentOneX::WriteImageFile(const QString& prefix, int id, const VORUN_ImageData& image, bool overwrite)
{
    // The server's format text picks one of the known extensions and never
    // becomes part of the file name itself.
    const QString format = QString::fromUtf8(image.format ? image.format : "").toLower();
    // Example: "JPEG" gives ".jpg", "png" goes through "image/png" to ".png", and "jpg" gives
    // ".jpg". An unknown or empty format gives "", and nothing is written.
    const QString extension = format == "jpeg" ? QStringLiteral(".jpg") : ExtensionOfMimeType(MimeTypeOfSuffix(format));
    if (prefix.isEmpty() || extension.isEmpty() || image.size < 0 || (image.size > 0 && !image.data))
        return false;
    return WriteFile(prefix + QString::number(id) + extension, reinterpret_cast<const char*>(image.data), image.size,
                     overwrite);
}

void CEMapImageAgentOneX::SendImage(IEMapDataWrapper* eMap)
{
    const int imageId = eMap->GetImageId();
    QString suffix;
    QByteArray bytes;
    if (!ReadUploadFile(eMap, suffix, bytes))
        return;
    VORUN_ImageData image;
    // The bytes are copied into the library's structure before m_callMutex is taken, so reading
    // the file never holds up another call.
    image.size = static_cast<std::int32_t>(bytes.size());
    image.data = new unsigned char[static_cast<size_t>(bytes.size())];
    std::memcpy(image.data, bytes.constData(), static_cast<size_t>(bytes.size()));
    const QByteArray format = suffix.toUtf8();
    image.format = Vorun1XNewText(format.constData(), static_cast<size_t>(format.size()));

    int error = 0;
    int newId = 0;
    {
        QMutexLocker call(&m_callMutex);
        if (!SetUpCall()) {
            // A failed setup becomes the unreachable code and is reported through ImageUploadFail,
            // the same way as a server error.
            error = kUnreachable;
        } else {
            IVorun1XRPCProtocol* protocol = m_protocol->Object();
            newId = protocol->setEMapImage(imageId, &image, &error);
            protocol->close();
        }
    }
    if (error != 0) {
        emit ImageUploadFail(xaagent::MapOneXRpcResultCode(error));
        return;
    }
    // Reached only when error is 0. FinishUpload gives the map newId, copies the file and adds the
    // table entry.
    FinishUpload(eMap, newId, suffix, bytes.size());
}
