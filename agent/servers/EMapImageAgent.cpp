/*
 * Keeps the e-map image and icon tables, maps image types to file extensions, and runs a queue of
 * id-list, download and upload requests on the agent's own thread. Callers push requests with
 * PushRequest, or run some at once with now set. run takes the whole queue as one batch and hands
 * each request to HandleRequest, which calls the variant's fetch, load and send methods. Three
 * mutexes split the state: m_queueMutex for the queue and stop flags, m_stateMutex for the tables
 * and credentials, and m_valueMutex for folder, prefixes, address and session.
 */
#include "agent/servers/EMapImageAgent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <iostream>

#include "agent/api/IEMapDataWrapper.h"

namespace {

// Indexed by imageType, so 0 gives ".jpg" and 4 gives ".tiff". FinishUpload also searches it to
// turn an upload's suffix back into an imageType.
const char* const kExtensions[] = {".jpg", ".bmp", ".gif", ".png", ".tiff"};

} // namespace

CEMapImageAgent::CEMapImageAgent(CLocalServerSettingCache* cache) : m_cache(cache)
{
    // Registers the pointer type by name with the Qt meta-type system, because kSendImage requests
    // carry it inside a QVariant.
    qRegisterMetaType<IEMapDataWrapper*>("IEMapDataWrapper*");
}

CEMapImageAgent::~CEMapImageAgent()
{
    // When a variant's destructor has already run StopThread, m_stopped is set, so this call
    // returns at once.
    StopThread();
}

void CEMapImageAgent::StopThread()
{
    {
        QMutexLocker lock(&m_queueMutex);
        // m_stopped lets a second call, first from the variant's destructor and then from this
        // one, return without waiting again.
        if (m_stopped)
            return;
        m_stop = true;
        m_stopped = true;
        // Queued requests are dropped, not run. A batch that run has already taken is cut short
        // through IsStopping.
        m_requests.clear();
        m_queueWait.wakeAll();
    }
    // A request in flight ends within its call's time-outs; the thread is
    // never left running under an object that is going away.
    if (!wait(kStopWaitMs))
        wait();
}

bool CEMapImageAgent::IsStopping()
{
    // The flag is read under the same mutex StopThread sets it under, so run sees it between any
    // two requests of a batch.
    QMutexLocker lock(&m_queueMutex);
    return m_stop;
}

// ---- tables and paths ----

QString CEMapImageAgent::ExtensionOfImageType(int imageType)
{
    // The bounds check keeps an unknown imageType from indexing past the five entries. Callers
    // treat the empty result as meaning no file.
    if (imageType < 0 || imageType >= static_cast<int>(std::size(kExtensions)))
        return {};
    return QString::fromLatin1(kExtensions[imageType]);
}

QString CEMapImageAgent::ExtensionOfMimeType(const QString& mimeType)
{
    static const QHash<QString, QString> kByType = {{"image/jpeg", ".jpg"},
                                                   {"image/bmp", ".bmp"},
                                                   {"image/gif", ".gif"},
                                                   {"image/png", ".png"},
                                                   {"image/tiff", ".tiff"}};
    return kByType.value(mimeType);
}

QString CEMapImageAgent::MimeTypeOfSuffix(const QString& suffix)
{
    // Both "jpg" and "jpeg" give "image/jpeg", which ExtensionOfMimeType turns back into ".jpg".
    // "tif" is unknown and gives "".
    static const QHash<QString, QString> kBySuffix = {{"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
                                                     {"bmp", "image/bmp"},  {"gif", "image/gif"},
                                                     {"png", "image/png"},  {"tiff", "image/tiff"}};
    return kBySuffix.value(suffix.toLower());
}

int CEMapImageAgent::FindIconIdByType(int iconType)
{
    QMutexLocker lock(&m_stateMutex);
    // Returns -1 when no icon has the type. With several icons of one type, QMultiHash::value
    // gives the most recently inserted one, which is the last in the rebuilt list.
    return m_iconsByType.value(iconType, -1);
}

QString CEMapImageAgent::GetImagePath(int id)
{
    // The prefix is taken under the value mutex, which is released before the state mutex is
    // locked, so this method never holds both. Example: with prefix ".../Image_", id 7 and
    // imageType 3 give ".../Image_7.png". An unknown id, an imageType of 5 or a missing folder
    // gives "".
    const QString prefix = ImagePrefix();
    if (prefix.isEmpty())
        return {};
    QMutexLocker lock(&m_stateMutex);
    const auto at = m_imageIndex.constFind(id);
    if (at == m_imageIndex.constEnd())
        return {};
    const QString extension = ExtensionOfImageType(m_images.at(*at).imageType);
    return extension.isEmpty() ? QString() : prefix + QString::number(id) + extension;
}

QString CEMapImageAgent::GetIconPath(int id)
{
    // Works like GetImagePath but uses the icon prefix and table. An icon's imageType, not its
    // iconType, picks the extension.
    const QString prefix = IconPrefix();
    if (prefix.isEmpty())
        return {};
    QMutexLocker lock(&m_stateMutex);
    const auto at = m_iconIndex.constFind(id);
    if (at == m_iconIndex.constEnd())
        return {};
    const QString extension = ExtensionOfImageType(m_icons.at(*at).imageType);
    return extension.isEmpty() ? QString() : prefix + QString::number(id) + extension;
}

QString CEMapImageAgent::GetFolder()
{
    QMutexLocker lock(&m_valueMutex);
    return m_folder;
}

void CEMapImageAgent::SetFolder(const QString& folder)
{
    const QString native = QDir::toNativeSeparators(folder);
    {
        // Without a folder there are no files: nothing lands in the working
        // folder or the root.
        QMutexLocker lock(&m_valueMutex);
        m_folder = native;
        // Example: on Windows the folder "D:/maps" becomes "D:\maps", and the image prefix becomes
        // "D:\maps\Image_".
        m_imagePrefix = native.isEmpty() ? QString() : native + QDir::separator() + "Image_";
        m_iconPrefix = native.isEmpty() ? QString() : native + QDir::separator() + "Icon_";
    }
    // A missing folder is created together with its parents. A failed mkpath is not reported;
    // WriteFile then fails to open files there.
    if (!native.isEmpty() && !QDir(native).exists())
        QDir().mkpath(native);
}

bool CEMapImageAgent::IsImageOutdated(int id, int size)
{
    const QString path = GetImagePath(id);
    // QFileInfo reports size 0 for a missing file. So a listed size of 0 counts as current, even
    // when there is no file or no path. Example: a listed size of 2048 and a file of 2000 bytes
    // make the image outdated.
    const qint64 onDisk = path.isEmpty() ? 0 : QFileInfo(path).size();
    return onDisk != size;
}

void CEMapImageAgent::RebuildImageTable(const std::vector<EMapImageInfo>& entries)
{
    QMutexLocker lock(&m_stateMutex);
    RebuildImageTableLocked(entries);
}

void CEMapImageAgent::RebuildIconTable(const std::vector<EMapIconImageInfo>& entries)
{
    QMutexLocker lock(&m_stateMutex);
    RebuildIconTableLocked(entries);
}

void CEMapImageAgent::RebuildImageTableLocked(const std::vector<EMapImageInfo>& entries)
{
    // The list and the id index are rebuilt together, so every index value is a valid position in
    // m_images. With a duplicate id, all entries stay in the list but the index points to the last
    // one.
    m_images.clear();
    m_imageIndex.clear();
    for (const EMapImageInfo& entry : entries) {
        m_images.append(entry);
        m_imageIndex.insert(entry.id, static_cast<int>(m_images.size() - 1));
    }
}

void CEMapImageAgent::RebuildIconTableLocked(const std::vector<EMapIconImageInfo>& entries)
{
    m_icons.clear();
    m_iconIndex.clear();
    // The type index is cleared along with the rest, so FindIconIdByType never returns an id from
    // an earlier list.
    m_iconsByType.clear();
    for (const EMapIconImageInfo& entry : entries) {
        m_icons.append(entry);
        m_iconIndex.insert(entry.id, static_cast<int>(m_icons.size() - 1));
        m_iconsByType.insert(entry.iconType, entry.id);
    }
}

// ---- requests ----

int CEMapImageAgent::RequestImageIdList(bool now)
{
    // With now set, the variant's own result comes back at once on the caller's thread. When
    // queued, the caller only gets kResultOk and the table changes later.
    if (now)
        return FetchImageIdList();
    PushRequest(kFetchImageIdList);
    return kResultOk;
}

int CEMapImageAgent::RequestIconIdList(bool now)
{
    if (now)
        return FetchIconIdList();
    PushRequest(kFetchIconIdList);
    return kResultOk;
}

bool CEMapImageAgent::ReloadImageIdList(bool now)
{
    if (now)
        return LoadImageIdList();
    PushRequest(kLoadImageIdList);
    return true;
}

bool CEMapImageAgent::ReloadIconIdList(bool now)
{
    if (now)
        return LoadIconIdList();
    PushRequest(kLoadIconIdList);
    return true;
}

void CEMapImageAgent::DownloadImage(int id)
{
    // first is false, so this queued fetch never overwrites an existing file, unlike the fetches
    // made for kFetchChangedImages.
    PushRequest(kFetchImage, false, id);
}

void CEMapImageAgent::DownloadChangedImages()
{
    PushRequest(kFetchChangedImages);
}

void CEMapImageAgent::DownloadIcon(int id)
{
    PushRequest(kFetchIcon, false, id);
}

void CEMapImageAgent::DownloadAllIcons()
{
    // overwrite is false for every icon, so icon files already on disk are kept.
    PushRequest(kFetchAllIcons, false);
}

void CEMapImageAgent::UploadImage(IEMapDataWrapper* eMap, bool now)
{
    // now runs the upload on the caller's thread and bypasses the queue, so it may overlap a
    // request that run is handling.
    if (now)
        HandleRequest({kSendImage, QVariant::fromValue(eMap), {}});
    else
        PushRequest(kSendImage, QVariant::fromValue(eMap));
}

void CEMapImageAgent::PushRequest(int type, const QVariant& first, const QVariant& second)
{
    QMutexLocker lock(&m_queueMutex);
    std::cout << "Push Request, type = " << type << ", request size : " << m_requests.size() << std::endl;
    m_requests.append({type, first, second});
    // wakeOne is enough, because run is the only place in this class that waits on the condition.
    m_queueWait.wakeOne();
}

void CEMapImageAgent::run()
{
    for (;;) {
        QList<SEMapImageRequest> batch;
        {
            QMutexLocker lock(&m_queueMutex);
            // The loop guards against spurious wake-ups. The stop flag is checked before the
            // queue, so pending requests are not run once stopping begins.
            while (m_requests.isEmpty() && !m_stop)
                m_queueWait.wait(&m_queueMutex);
            if (m_stop)
                return;
            // The whole queue is taken at once. Requests pushed while this batch runs wait for the
            // next round, and the queue mutex is never held during server calls.
            batch.swap(m_requests);
        }
        while (!batch.isEmpty()) {
            if (IsStopping())
                return;
            const SEMapImageRequest request = batch.takeFirst();
            std::cout << "Consume Request, type = " << request.type << ", Handling request size : " << batch.size()
                      << std::endl;
            HandleRequest(request);
        }
    }
}

void CEMapImageAgent::HandleRequest(const SEMapImageRequest& request)
{
    switch (request.type) {
    case kFetchImageIdList:
        FetchImageIdList();
        break;
    case kFetchIconIdList:
        FetchIconIdList();
        break;
    case kLoadImageIdList:
        LoadImageIdList();
        break;
    case kLoadIconIdList:
        LoadIconIdList();
        break;
    case kFetchImage:
        FetchImage(request.second.toInt(), request.first.toBool());
        break;
    case kFetchChangedImages: {
        // The table is copied and the state mutex released before fetching. The fetches read
        // credentials through getters that lock the same non-recursive mutex.
        QList<EMapImageInfo> images;
        {
            QMutexLocker lock(&m_stateMutex);
            images = m_images;
        }
        for (const EMapImageInfo& image : images) {
            if (IsStopping())
                break;
            // Only entries whose file size differs are fetched, with overwrite set.
            // ImageDownloaded follows each such fetch whether or not a file was written.
            if (IsImageOutdated(image.id, image.size)) {
                FetchImage(image.id, true);
                emit ImageDownloaded(image.id);
            }
        }
        break;
    }
    case kFetchIcon:
        FetchIcon(request.second.toInt(), request.first.toBool());
        break;
    case kFetchAllIcons: {
        QList<EMapIconImageInfo> icons;
        {
            QMutexLocker lock(&m_stateMutex);
            icons = m_icons;
        }
        for (const EMapIconImageInfo& icon : icons) {
            if (IsStopping())
                break;
            FetchIcon(icon.id, request.first.toBool());
        }
        break;
    }
    case kSendImage:
        // A QVariant that does not hold the pointer type, or holds a null one, is ignored.
        if (auto* eMap = request.first.value<IEMapDataWrapper*>())
            SendImage(eMap);
        break;
    // Unknown request types are dropped silently.
    default:
        break;
    }
}

// ---- files and the upload ----

bool CEMapImageAgent::WriteFile(const QString& path, const char* bytes, qint64 size, bool overwrite)
{
    if (!overwrite && QFile::exists(path))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Opening WriteOnly truncates an existing file. A short write returns false but leaves the
    // partial file in place.
    return file.write(bytes, size) == size;
}

bool CEMapImageAgent::ReadUploadFile(IEMapDataWrapper* eMap, QString& suffix, QByteArray& bytes)
{
    const QString path = eMap->GetImagePath();
    // The suffix is lowercased so ".PNG" and ".png" behave alike. FinishUpload also uses it to
    // pick the table's imageType.
    suffix = QFileInfo(path).suffix().toLower();
    if (MimeTypeOfSuffix(suffix).isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bytes = file.readAll();
    return !bytes.isEmpty();
}

void CEMapImageAgent::FinishUpload(IEMapDataWrapper* eMap, int newId, const QString& suffix, qint64 size)
{
    // The source path is read before SetImageId gives the map its new id.
    const QString source = eMap->GetImagePath();
    eMap->SetImageId(newId);
    emit ImageUploaded();
    // The first extension that holds the suffix: "jpeg" is in none and
    // records 0, the ".jpg" of its content type.
    int extension = 0;
    for (int i = 0; i < static_cast<int>(std::size(kExtensions)); ++i)
        if (QString::fromLatin1(kExtensions[i]).contains(suffix, Qt::CaseInsensitive)) {
            extension = i;
            break;
        }
    // The copy goes where GetImagePath looks for the new id (a ".jpeg"
    // file becomes ".jpg").
    const QString prefix = ImagePrefix();
    const QString target = prefix + QString::number(newId) + ExtensionOfImageType(extension);
    // The copy is skipped when there is no folder, and when the map's file already is the target,
    // since the remove would delete the source. QFile::copy does not replace an existing file,
    // hence the remove first.
    if (!prefix.isEmpty() && QFileInfo(target).absoluteFilePath() != QFileInfo(source).absoluteFilePath()) {
        QFile::remove(target);
        QFile::copy(source, target);
    }
    QMutexLocker lock(&m_stateMutex);
    // The entry is appended rather than rebuilt, so GetImagePath finds the new id before the next
    // id-list fetch. The size is narrowed to int.
    m_images.append({newId, static_cast<int>(size), extension});
    m_imageIndex.insert(newId, static_cast<int>(m_images.size() - 1));
}

// ---- login values ----

QString CEMapImageAgent::ImagePrefix()
{
    QMutexLocker lock(&m_valueMutex);
    return m_imagePrefix;
}

QString CEMapImageAgent::IconPrefix()
{
    QMutexLocker lock(&m_valueMutex);
    return m_iconPrefix;
}

QString CEMapImageAgent::BaseAddress()
{
    QMutexLocker lock(&m_valueMutex);
    return m_baseAddress;
}

uint32_t CEMapImageAgent::SessionId()
{
    QMutexLocker lock(&m_valueMutex);
    return m_sessionId;
}

// Credentials live under m_stateMutex, not m_valueMutex. This form reads them without locking, for
// a caller that already holds that mutex.
void CEMapImageAgent::CredentialsLocked(std::string& userName, std::string& password) const
{
    userName = m_userName;
    password = m_password;
}

std::string CEMapImageAgent::GetUserName() const
{
    // const_cast is needed because the method is const and m_stateMutex is not mutable.
    QMutexLocker lock(const_cast<QMutex*>(&m_stateMutex));
    return m_userName;
}

std::string CEMapImageAgent::GetPassword() const
{
    QMutexLocker lock(const_cast<QMutex*>(&m_stateMutex));
    return m_password;
}

void CEMapImageAgent::SetUserName(const std::string& userName)
{
    QMutexLocker lock(&m_stateMutex);
    m_userName = userName;
}

void CEMapImageAgent::SetPassword(const std::string& password)
{
    QMutexLocker lock(&m_stateMutex);
    m_password = password;
}

void CEMapImageAgent::SetSessionId(uint32_t sessionId)
{
    QMutexLocker lock(&m_valueMutex);
    m_sessionId = sessionId;
}

void CEMapImageAgent::SetSessionTextA(const std::string& text)
{
    QMutexLocker lock(&m_valueMutex);
    m_sessionTextA = text;
}

void CEMapImageAgent::SetSessionTextB(const std::string& text)
{
    QMutexLocker lock(&m_valueMutex);
    m_sessionTextB = text;
}

void CEMapImageAgent::SetAddressText(const QString& address)
{
    QMutexLocker lock(&m_valueMutex);
    m_baseAddress = address;
}
