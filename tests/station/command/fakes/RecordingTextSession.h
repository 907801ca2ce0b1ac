#pragma once
// A server slot's text session for the matrix server's tests: it writes down
// what the matrix server sets and lets the test call the observers as the
// session thread would when the server sends privacy masks or analytics.
#include <mutex>
#include <string>

#include "station/command/ISlotTextSession.h"

namespace xatest {

class RecordingTextSession : public ISlotTextSession {
public:
    IXaspTextSession* Session() override { return nullptr; }
    void Disconnect() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++disconnects;
    }
    void SetServerId(int id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        serverId = id;
    }
    void SetPrivacyMaskObserver(BodyObserver observer, void* user) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_maskObserver = observer;
        m_maskUser = user;
    }
    void SetIVSObserver(IVSObserver observer, void* user) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ivsObserver = observer;
        m_ivsUser = user;
    }
    bool GetPOSSetting(uint64_t, PosTransactionInfo&) override { return false; }
    bool GetPOSDisplayRect(uint64_t, int&, int&, PosRect&, PosPoint&, int) override { return false; }
    bool GetMdx(uint64_t, CMdxRecord&) override { return false; }

    // The server sent its privacy masks or an analytics result; false when
    // no observer is installed.
    bool SendPrivacyMasks(const std::string& text)
    {
        BodyObserver observer = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            observer = m_maskObserver;
            user = m_maskUser;
        }
        if (observer == nullptr)
            return false;
        observer(text, user);
        return true;
    }
    bool SendIvsResult(uint32_t cameraId, const std::string& metadata)
    {
        IVSObserver observer = nullptr;
        void* user = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            observer = m_ivsObserver;
            user = m_ivsUser;
        }
        if (observer == nullptr)
            return false;
        const std::string scramble(8, '\0');
        observer(cameraId, 0, nullptr, nullptr, nullptr, &metadata, &scramble, user);
        return true;
    }

    int disconnects = 0;
    int serverId = -1;

private:
    std::mutex m_mutex;
    BodyObserver m_maskObserver = nullptr;
    void* m_maskUser = nullptr;
    IVSObserver m_ivsObserver = nullptr;
    void* m_ivsUser = nullptr;
};

} // namespace xatest
