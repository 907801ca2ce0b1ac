#pragma once
// The e-map image agent (IEmapAgent) common to both server generations: the
// image and icon tables, the local files, the request queue and its thread,
// and the upload's local half. The variants (EMapImageAgentTwoX.h,
// EMapImageAgentOneX.h) make the server calls.
//
// Files: "<folder>/Image_<id><ext>" and "<folder>/Icon_<id><ext>", the
// extension ".jpg", ".bmp", ".gif", ".png" or ".tiff" by the entry's
// imageType 0 to 4 (or, for a download, by the type of the received data).
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWaitCondition>

#include <cstdint>
#include <string>
#include <vector>

#include "agent/api/IEmapAgent.h"
#include "agent/api/IServerAgent.h"

class CLocalServerSettingCache;

struct EMapImageInfo {
    int id = 0;
    int size = 0;  // bytes
    int imageType = 0;
};

struct EMapIconImageInfo {
    int id = 0;
    int size = 0;
    int iconType = 0;
    int imageType = 0;
};

struct SEMapImageRequest {
    int type = 0;
    QVariant first;
    QVariant second;
};

class CEMapImageAgent : public IEmapAgent, public virtual IAgent {
public:
    ~CEMapImageAgent() override;

    // Request types of the queue.
    enum ERequest {
        kFetchImageIdList = 1,
        kFetchIconIdList = 2,
        kLoadImageIdList = 3,
        kLoadIconIdList = 4,
        kFetchImage = 5,
        kFetchChangedImages = 6,
        kFetchIcon = 7,
        kFetchAllIcons = 8,
        kSendImage = 9,
    };
    static constexpr int kResultOk = 1000;
    static constexpr unsigned long kStopWaitMs = 5000;

    // IEmapAgent
    int FindIconIdByType(int iconType) override;
    QString GetImagePath(int id) override;
    QString GetIconPath(int id) override;
    QString GetFolder() override;
    int RequestImageIdList(bool now) override;
    int RequestIconIdList(bool now) override;
    void DownloadImage(int id) override;
    void DownloadChangedImages() override;
    void DownloadIcon(int id) override;
    void DownloadAllIcons() override;
    void UploadImage(IEMapDataWrapper* eMap, bool now) override;
    void SetFolder(const QString& folder) override;
    bool IsImageOutdated(int id, int size) override;
    bool ReloadImageIdList(bool now) override;
    bool ReloadIconIdList(bool now) override;
    void SetUserName(const std::string& userName) override;
    void SetPassword(const std::string& password) override;
    void SetSessionId(uint32_t sessionId) override;
    void SetSessionTextA(const std::string& text) override;
    void SetSessionTextB(const std::string& text) override;
    void SetAddressText(const QString& address) override;

    // IAgent: the agent stands for no server of its own.
    quint64 GetOriginalServerId() const override { return 0; }
    quint64 GetTargetServerId() const override { return 0; }
    std::string GetHostAddress() const override { return {}; }
    int GetPort() const override { return 0; }
    QString GetDisplayName() const override { return {}; }
    std::string GetUserName() const override;
    std::string GetPassword() const override;

    void PushRequest(int type, const QVariant& first = {}, const QVariant& second = {});

    // The extension of an imageType ("" outside 0 to 4), the extension of a
    // MIME type ("" for an unknown one), the MIME type of a file suffix
    // (case-blind; "" for an unknown one).
    static QString ExtensionOfImageType(int imageType);
    static QString ExtensionOfMimeType(const QString& mimeType);
    static QString MimeTypeOfSuffix(const QString& suffix);

protected:
    explicit CEMapImageAgent(CLocalServerSettingCache* cache);

    void run() override;
    void HandleRequest(const SEMapImageRequest& request);

    virtual void FetchImage(int id, bool overwrite) = 0;
    virtual void FetchIcon(int id, bool overwrite) = 0;
    virtual int FetchImageIdList() = 0;
    virtual int FetchIconIdList() = 0;
    virtual void SendImage(IEMapDataWrapper* eMap) = 0;
    virtual bool LoadImageIdList() = 0;
    virtual bool LoadIconIdList() = 0;

    // Sets the stop flag, wakes the thread and waits for it: a variant's
    // destructor calls it first, so that no request runs into a variant
    // that is already gone.
    void StopThread();
    bool IsStopping();

    // The tables rebuilt from a server list; the Locked forms for a caller
    // that holds the state mutex.
    void RebuildImageTable(const std::vector<EMapImageInfo>& entries);
    void RebuildIconTable(const std::vector<EMapIconImageInfo>& entries);
    void RebuildImageTableLocked(const std::vector<EMapImageInfo>& entries);
    void RebuildIconTableLocked(const std::vector<EMapIconImageInfo>& entries);

    // The upload's local steps: the file of the map and its suffix (lower
    // case) and bytes; false (upload ends without a signal) for an unknown
    // suffix or an empty or unreadable file.
    static bool ReadUploadFile(IEMapDataWrapper* eMap, QString& suffix, QByteArray& bytes);
    // After the server stored the image under `newId`: the map gets the id,
    // ImageUploaded, a copy of the file under the image prefix and the table
    // entry.
    void FinishUpload(IEMapDataWrapper* eMap, int newId, const QString& suffix, qint64 size);

    // Writes `bytes` to the file unless it exists and `overwrite` is false.
    static bool WriteFile(const QString& path, const char* bytes, qint64 size, bool overwrite);

    QString ImagePrefix();
    QString IconPrefix();
    QString BaseAddress();
    uint32_t SessionId();
    // The credentials; the Locked form for a caller holding the state mutex.
    void CredentialsLocked(std::string& userName, std::string& password) const;

    CLocalServerSettingCache* SettingCache() const { return m_cache; }
    QMutex m_stateMutex;

private:
    // Guards the folder, prefixes, address and session values.
    mutable QMutex m_valueMutex;
    QString m_baseAddress;
    std::string m_userName;
    std::string m_password;
    uint32_t m_sessionId = 0;
    std::string m_sessionTextA;
    std::string m_sessionTextB;
    QString m_folder;
    QString m_imagePrefix;
    QString m_iconPrefix;

    QList<EMapImageInfo> m_images;
    QHash<int, int> m_imageIndex;
    QList<EMapIconImageInfo> m_icons;
    QHash<int, int> m_iconIndex;
    QMultiHash<int, int> m_iconsByType;

    CLocalServerSettingCache* m_cache;

    QList<SEMapImageRequest> m_requests;
    QMutex m_queueMutex;
    QWaitCondition m_queueWait;
    bool m_stop = false;
    bool m_stopped = false;
};
