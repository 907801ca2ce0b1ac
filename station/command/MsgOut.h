#pragma once
// Message-output base carried beside the socket holder by the TCP service and
// its responders. It holds one sink pointer, which the service copies into
// every responder it creates; the station itself never sets one, so the sink
// type stays opaque here.
class IMsgSink;

class CMsgOut {
public:
    CMsgOut() = default;
    virtual ~CMsgOut() = default;

    IMsgSink* MsgSink() const { return m_msgSink; }
    void SetMsgSink(IMsgSink* sink) { m_msgSink = sink; }

private:
    IMsgSink* m_msgSink = nullptr;
};
