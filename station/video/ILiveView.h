#pragma once
// What the matrix server, the main window and the screen window ask of the
// station's one live view (CLiveView): connecting and disconnecting the live
// channels 0..255 (the matrix server's cells are channels 0..127), the view
// manager of each screen, the state and bit rate of a channel, the channel
// event store, and the two preview switches the matrix server needs.
//
// Every operation may be called from any thread; the live view takes its own
// channel locks. DisconnectChannel waits for the connect workers, so a caller
// must not hold a lock that a connect worker takes.
#include <cstdint>
#include <string>
#include <vector>

class CCloseLanes;
class IViewMgr;
class IXASPClient;

class ILiveView {
public:
    virtual ~ILiveView() = default;

    // --- channels ------------------------------------------------------------
    // Queues a connect of the channel's stream on the connect workers and
    // returns 0 at once; success shows later in the channel's state. The
    // channel's server client (SetChannelClient) must be set first.
    // sessionNumber is the login handle of the cell's server slot; the two
    // identity numbers go unchanged to IXASPClient::OpenLiveStream; reconnect
    // set keeps the channel's last picture on screen while it reconnects.
    virtual int Connect(uint32_t sessionNumber, int channel, const std::string& url, int port,
                        uint64_t serverNumber, uint64_t deviceNumber, int reconnect) = 0;
    // Queues a disconnect and waits until it was carried out or discarded;
    // 1, or 0 at once for a channel over 255.
    virtual int DisconnectChannel(int channel) = 0;
    // Disconnects every channel that has a live client; 1.
    virtual int DisconnectAll() = 0;
    // The server client that opens the channel's streams; not owned, the
    // caller keeps it alive while the channel may connect.
    virtual void SetChannelClient(int channel, IXASPClient* client) = 0;
    // The server type text and the four numbers of "ServerVersion:" of the
    // camera that the channel carries; true.
    virtual bool SetChannelServer(int channel, const std::string& serverType, const int version[4]) = 0;
    // True when the channel's stream is connected and delivers pictures;
    // false for a channel over 255 or without a live client.
    virtual bool CheckChannelState(int channel) = 0;
    // The channel's current kbit/s; 0 without a live client.
    virtual float GetChannelBitrate(int channel) = 0;
    // Sums the live clients' bit rates (main window's 1000 ms tick).
    virtual void UpdateBitrates() = 0;
    // Releases every channel, the preview and the live view's thread
    // (shutdown).
    virtual void StopAll() = 0;
    // Where the live view ends the sessions it disconnects, one lane per
    // server client: the owner of the server clients posts their logouts
    // there too (after the TEARDOWNs of the same server) and keeps a client
    // while its lane is busy. Null: the live view closes on the caller's
    // thread.
    virtual CCloseLanes* CloseLanes() { return nullptr; }

    // --- screens -------------------------------------------------------------
    // The first screen's view manager; null while the live view has no screen.
    virtual IViewMgr* GetFirstViewMgr() = 0;
    // The displayed layout type of the screen's view manager; kNoLayout (19)
    // for a screen the live view does not have.
    virtual int GetLayoutType(int screen) = 0;
    // Stores the value in the first view manager's suspend flag (atomically);
    // nothing without a first screen.
    virtual void SetScreenValue(int value) = 0;
    // Moves the channel of the source pane of the screen's displayed layout
    // to the target pane, exchanging it with the channel there; nothing unless
    // both panes lie inside the layout, differ, and the source shows a channel.
    virtual void MovePane(int screen, int sourcePane, int targetPane) = 0;

    // --- channel event store -------------------------------------------------
    // The record type kept for (first key, second key) at index 0 or 1; 500
    // when the pair is unknown.
    virtual int GetRecordType(uint32_t firstKey, uint32_t secondKey, int index) = 0;
    // The newest message kept for the pair, the texts of all its messages
    // joined; 1 when there is one, else 0 with zeroWord 0.
    virtual int PeekChannelMessage(uint32_t firstKey, uint32_t secondKey, std::string& text,
                                   std::vector<uint32_t>& values, int& zeroWord, int extra[3]) = 0;

    // --- preview -------------------------------------------------------------
    // Pause and resume drawing (pictures are still stored), around a view
    // change so the wall does not show it half done.
    virtual void PausePreviewThread() = 0;
    virtual void StartPreviewThread() = 0;
    // Lets the view manager dewarp the channel's pictures before they are
    // drawn (a fisheye pane).
    virtual void EnablePostProcess(IViewMgr* context, int channel) = 0;
};
