#pragma once
// The e-map image agent of the 1.x management servers: the older servers'
// protocol library "Vorun1XRPCProtocol". Its id lists live in memory only.
#include <QMutex>

#include <memory>

#include "agent/servers/EMapImageAgent.h"

class COneXProtocolLibrary;
class VORUN_ImageData;

class CEMapImageAgentOneX : public CEMapImageAgent {
public:
    // Starts the agent's thread and loads the protocol library. Without the
    // library (or its entries) every call fails with the unreachable
    // server's code and writes nothing. `libraryName` is for tests.
    explicit CEMapImageAgentOneX(CLocalServerSettingCache* cache, const char* libraryName = "Vorun1XRPCProtocol");
    ~CEMapImageAgentOneX() override;

    static constexpr int kTimeoutSeconds = 15;

protected:
    void FetchImage(int id, bool overwrite) override;
    void FetchIcon(int id, bool overwrite) override;
    int FetchImageIdList() override;
    int FetchIconIdList() override;
    void SendImage(IEMapDataWrapper* eMap) override;
    bool LoadImageIdList() override { return true; }
    bool LoadIconIdList() override { return true; }

    // Writes the picture to `prefix` + id + "." + its format, when the format
    // is one of the five picture extensions (case-blind; "jpeg" is ".jpg").
    static bool WriteImageFile(const QString& prefix, int id, const VORUN_ImageData& image, bool overwrite);

private:
    // Sets the protocol object up for one call (time-outs, address,
    // credentials); false without one.
    bool SetUpCall();
    void FetchPicture(bool icon, int id, bool overwrite);

    std::unique_ptr<COneXProtocolLibrary> m_protocol;
    // The protocol object serves one call at a time: the agent's thread and
    // a caller's synchronous call may come together.
    QMutex m_callMutex;
};
