#pragma once
// Serves one XAMX/1.0 connection: reads one request head, checks the protocol
// token and the user session, runs the method and sends one reply; the
// service then closes the connection.
//
// Two session checks: strict (the request's "UserSessionNo:" must equal the
// server's number, so a request without it passes only while nobody is logged
// in) and lenient (only a non-empty number is compared). Management clients
// rely on the lenient methods working without a session number, so both stay
// as the protocol has them.
#include <string>
#include <string_view>

#include "station/command/TCPResponder.h"

class CMatrixServer;

// The status line of a code, without the line end; 400's line for a code the
// protocol does not know.
const char* MatrixStatusLine(int code);

class CMatrixResponder : public CTCPResponder {
public:
    explicit CMatrixResponder(CMatrixServer& server);
    ~CMatrixResponder() override;

protected:
    void Handle() override;

private:
    // A handler returns false when its outcome must not write the
    // slow-request line (SHOW and HIDE refused with 406).
    using Handler = bool (CMatrixResponder::*)(std::string_view head);
    // Which "UserSessionNo:" a method runs with; any other is refused with
    // 408 before its handler runs. Exact: the current session number.
    // Lenient: that number or none at all.
    enum class Session { None, Exact, Lenient };
    struct Method {
        const char* name;
        Handler handler;
        Session session;
        // False where a 408 refusal writes no slow-request line (SHOW, HIDE,
        // CHANGEGRID, SWITCHCHANNEL).
        bool logRefusal = true;
    };
    static const Method kMethods[];

    void SendStatus(int code);
    void EndConnection();
    bool SessionAccepted(Session rule, std::string_view head) const;

    bool OnLogin(std::string_view head);
    bool OnLogout(std::string_view head);
    bool OnShow(std::string_view head);
    bool OnHide(std::string_view head);
    bool OnAlarmHappen(std::string_view head);
    bool OnAlarmDisappear(std::string_view head);
    bool OnChangeGrid(std::string_view head);
    bool OnSwitchChannel(std::string_view head);
    bool OnReset(std::string_view head);
    bool OnPing(std::string_view head);
    bool OnFocusCam(std::string_view head);
    bool OnStartFailover(std::string_view head);
    bool OnModifyStreamProfile(std::string_view head);
    bool OnSetOption(std::string_view head);
    bool OnPosWhiteList(std::string_view head);
    bool OnAutoScan(std::string_view head);
    bool OnImv(std::string_view head);
    bool OnGetImvInfo(std::string_view head);
    bool OnGetAllImvInfo(std::string_view head);
    bool OnDptzOp(std::string_view head);
    bool OnIvsOp(std::string_view head);
    bool OnViewSetting(std::string_view head);
    bool OnGotoView(std::string_view head);
    bool OnTour(std::string_view head);
    bool OnGetRecordMode(std::string_view head);

    CMatrixServer& m_server;
};
