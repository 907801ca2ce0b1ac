#pragma once
// The multisite helper: one login for a whole site group. The client names a
// main management server and its credentials; the helper logs in to it
// through the event dispatcher centre, reads the user's address book of
// further servers, confirms which address of each answers and logs in to
// each through the same centre. It keeps a login state per server and tells
// the client through its signals when the group session must end (KickOut),
// when every server failed, and when saving an address book ended.
//
// The agent library's factory makes it (IXaAgentCore::CreateMultisiteHelper)
// and deletes it (ReleaseMultisiteHelper).
#include <QMetaType>
#include <QThread>

#include <list>
#include <string>

#include "agent/api/IEventDispatcher.h"

class IMultisiteHelper : public QThread {
    Q_OBJECT

public:
    // Kick-out reasons of the helper's own; the main server's fatal login
    // errors are passed on as the reason too.
    static constexpr int kKickOutAddressBookChanged = static_cast<int>(0x80001001u);
    static constexpr int kKickOutLoginEnded = static_cast<int>(0x80001002u);

    // One server of an address book. In memory the credentials are plain
    // text; every stored or sent form carries them enciphered.
    struct SAddressBookRecord {
        bool enable = false;
        std::string wanAddress;
        int wanPort = 0;
        std::string lanAddress;
        int lanPort = 0;
        std::string account;
        std::string password;
        std::string secondPassword;
        std::string name;

        bool operator==(const SAddressBookRecord&) const = default;
    };

    // A failed server: index 0 is the main server, 1 the book's first record.
    struct SLoginErrorRecord {
        std::string address;
        int port = 0;
        int error = 0;
        int index = 0;
    };

    explicit IMultisiteHelper(QObject* parent = nullptr) : QThread(parent) {}
    ~IMultisiteHelper() override = default;

    virtual void LogIn(const std::string& address, int port, const std::string& user, const std::string& password,
                       SClientIdentity identity, const std::string& secondPassword, bool changePassword,
                       const std::string& newPassword) = 0;
    virtual void LogInWithAddressBook(std::list<SAddressBookRecord> book, SClientIdentity identity) = 0;
    virtual void CancelLogIn() = 0;
    // True when the server accepts the credentials.
    virtual bool VerifyLogIn(const std::string& address, int port, const std::string& user,
                             const std::string& password) = 0;
    virtual void GetAddressBook(std::list<SAddressBookRecord>& book) = 0;
    virtual void SetAddressBook(std::list<SAddressBookRecord> book) = 0;
    // The server's position (0 the main server, 1.. the book's records), -1
    // for a server the group has not started to log in.
    virtual int GetServerIndex(const std::string& address, int port) = 0;
    virtual bool HasEnabledServer() = 0;

signals:
    void LoggedOut(std::string address, int port);
    void KickOut(int reason);
    void AllServersErrorOccurred(std::list<IMultisiteHelper::SLoginErrorRecord> errors);
    void SetAddressBookFinished(int result);
    void IPConfirmResult(std::string address, int port, int result);
    void ErrorOccurred(std::string address, int port, int error);
};

Q_DECLARE_METATYPE(IMultisiteHelper::SAddressBookRecord)
Q_DECLARE_METATYPE(IMultisiteHelper::SLoginErrorRecord)
Q_DECLARE_METATYPE(std::list<IMultisiteHelper::SAddressBookRecord>)
Q_DECLARE_METATYPE(std::list<IMultisiteHelper::SLoginErrorRecord>)
