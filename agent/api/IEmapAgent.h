#pragma once
// The e-map image agent of a management agent: it keeps the server's e-map
// background images and icons as files in a folder of the server's cache,
// knows from the server's id lists which exist, downloads them and uploads a
// new map image. Queued requests run on the agent's own thread, in the order
// they were pushed; every operation may be called from any thread.
//
// The management agent owns it and hands every change of the login on (the
// owner's operations at the end).
#include <QMetaType>
#include <QString>
#include <QThread>

#include <cstdint>
#include <string>

#include "agent/api/IEMapDataWrapper.h"

class IEmapAgent : public QThread {
    Q_OBJECT

public:
    ~IEmapAgent() override = default;

    // The icon of that type that came last in the server's list, -1 when none.
    virtual int FindIconIdByType(int iconType) = 0;
    // The local file of a listed image (icon): prefix, decimal id and the
    // extension of its imageType. Empty when the id is not listed or its
    // imageType names no known extension.
    virtual QString GetImagePath(int id) = 0;
    virtual QString GetIconPath(int id) = 0;
    virtual QString GetFolder() = 0;
    // With `now` the list is read on the caller's thread and its result code
    // returned (1000 on success); otherwise the read is queued and the
    // result is 1000.
    virtual int RequestImageIdList(bool now) = 0;
    virtual int RequestIconIdList(bool now) = 0;
    // Queued downloads. DownloadImage and DownloadIcon keep an existing file;
    // DownloadChangedImages overwrites every listed image whose file size
    // differs from the listed size and emits ImageDownloaded after each.
    virtual void DownloadImage(int id) = 0;
    virtual void DownloadChangedImages() = 0;
    virtual void DownloadIcon(int id) = 0;
    virtual void DownloadAllIcons() = 0;
    // Uploads the map's image file; the map gets the id the server stored it
    // under. The outcome comes as ImageUploaded or ImageUploadFail.
    virtual void UploadImage(IEMapDataWrapper* eMap, bool now) = 0;
    // The folder of the files (made when missing).
    virtual void SetFolder(const QString& folder) = 0;
    // True when the image's file size differs from `size` (a missing file,
    // or an image that is not listed, has size 0).
    virtual bool IsImageOutdated(int id, int size) = 0;

    // The owner's operations. The reloads restore the id lists from the
    // setting cache (no server call): `now` returns whether a list was there,
    // otherwise the reload is queued and the result is true.
    virtual bool ReloadImageIdList(bool now) = 0;
    virtual bool ReloadIconIdList(bool now) = 0;
    virtual void SetUserName(const std::string& userName) = 0;
    virtual void SetPassword(const std::string& password) = 0;
    virtual void SetSessionId(uint32_t sessionId) = 0;
    virtual void SetSessionTextA(const std::string& text) = 0;
    virtual void SetSessionTextB(const std::string& text) = 0;
    // "http://host:port", the base of the endpoint of every call.
    virtual void SetAddressText(const QString& address) = 0;

signals:
    void ImageUploaded();
    void ImageUploadFail(int code);
    void ImageDownloaded(int id);
};

Q_DECLARE_METATYPE(IEMapDataWrapper*)
