#pragma once
// The multisite helper (IMultisiteHelper): its own thread executes queued
// requests (group login, a confirmed address, a failed check, saving the
// book, logging everything out); its slots run in the thread that emits the
// dispatcher's signals (direct connections); the address checks report from
// their own threads.
//
// Lock order: state mutex, then the address confirmation manager's mutexes.
// The queue mutex is never held while another is taken.
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "agent/api/IMultisiteHelper.h"
#include "agent/session/IPConfirm.h"
#include "agent/session/MultisiteAddressBook.h"

class IManagementServerAgent;
struct SIPInfo;

class CMultisiteHelper : public IMultisiteHelper {
    Q_OBJECT

public:
    // Request types.
    static constexpr int kRequestLogIn = 1;
    static constexpr int kRequestConfirmedAddress = 2;
    static constexpr int kRequestCheckFailed = 3;
    static constexpr int kRequestSaveBook = 4;
    static constexpr int kRequestLogOutAll = 5;

    // `dispatcher` is the event dispatcher centre (not owned; may be null).
    CMultisiteHelper(QObject* dispatcher, const std::string& rootFolder, const std::string& subFolder);
    ~CMultisiteHelper() override;

    void LogIn(const std::string& address, int port, const std::string& user, const std::string& password,
               SClientIdentity identity, const std::string& secondPassword, bool changePassword,
               const std::string& newPassword) override;
    void LogInWithAddressBook(std::list<SAddressBookRecord> book, SClientIdentity identity) override;
    void CancelLogIn() override;
    bool VerifyLogIn(const std::string& address, int port, const std::string& user,
                     const std::string& password) override;
    void GetAddressBook(std::list<SAddressBookRecord>& book) override;
    void SetAddressBook(std::list<SAddressBookRecord> book) override;
    int GetServerIndex(const std::string& address, int port) override;
    bool HasEnabledServer() override;

    // What an address check reports when it confirmed an address (tests and
    // tools queue one directly).
    void PushConfirmedAddress(const SIPInfo& info);
    // The settings file of the current main login ("" when the address or
    // user name cannot name a file).
    QString SettingsFilePath() const;
    // The time-outs of the address checks started later.
    void SetCheckTimeouts(const SIPConfirmTimeouts& timeouts) { ipConfirm->SetCheckTimeouts(timeouts); }
    // The library that stands in for the older servers' protocol (tests).
    void SetOneXLibraryName(const std::string& name) { oneXLibraryName = name; }

    // Address book operations (MultisiteAddressBook.cpp).
    std::list<SAddressBookRecord> LoadSavedAddressBook();
    void SaveAddressBook(const std::list<SAddressBookRecord>& book);
    int GetAddressBookFromServer(std::list<SAddressBookRecord>& book);
    void SetAddressBookOnServer(const std::list<SAddressBookRecord>& book);
    int QuerySyncOemString(const std::string& address, int port, const std::string& user,
                           const std::string& password, std::string& answer);
    void AdaptBookToEdition(std::list<SAddressBookRecord>& book);

public slots:
    void OnLoggedIn(std::string address, int port);
    void OnLoggedOut(std::string address, int port);
    void OnErrorOccurred(std::string address, int port, int error);
    void OnServerAddressBookChanged(std::string address, int port);
    void OnServerConnectionChanged(qulonglong serverId);

protected:
    void run() override;

private:
    struct SRequest {
        int type = 0;
        QVariant data;
    };
    struct SServerState {
        int index = 0;
        int error = 0;
        bool loggedIn = false;
        bool loggedOut = false;
    };
    struct SMainLogIn {
        std::string address;
        int port = 0;
        std::string user;
        std::string password;
        SClientIdentity identity;
        bool changePassword = false;
        std::string newPassword;
        std::string secondPassword;
    };

    void PushRequest(int type, const QVariant& data);
    void Execute(const SRequest& request);
    void LogInGroup();
    void SaveBookRequest(const std::list<SAddressBookRecord>& book);
    void LogInServer(const std::string& address, int port, const std::string& user, const std::string& password,
                     const SClientIdentity& identity, int index, int serverType, const std::string& sessionKey,
                     const std::string& extraLoginText, bool changePassword, const std::string& newPassword);
    void LogInAddressBook(const std::list<SAddressBookRecord>& book);
    void LogInConfirmedServer(const SIPInfo& info);
    static void ConfirmCallback(SIPConfirmResult result);
    bool AllServersFailed();
    void ReportAllServerErrors();
    std::list<SLoginErrorRecord> CollectErrorRecords();
    void LogOutAll();
    bool IsMainServer(const std::string& address, int port);
    SMainLogIn MainLogIn();
    multisite::SettingsFile Settings();
    // The management agent the dispatcher's sessions keep for the server,
    // or null.
    IManagementServerAgent* ManagementAgentAt(const std::string& address, int port);
    IManagementServerAgent* ManagementAgentById(quint64 serverId);

    IEventDispatcher* dispatcher = nullptr;
    const std::string rootFolder;
    const std::string subFolder;
    std::string oneXLibraryName = "Vorun1XRPCProtocol";

    std::atomic<bool> stop{false};
    std::atomic<bool> loginRunning{false};
    std::atomic<bool> stopping{false};

    QMutex queueMutex;
    QWaitCondition wake;
    std::list<SRequest> pending;
    std::list<SRequest> working;

    // The main login, the settings file paths, book mode and the given book.
    mutable QMutex loginMutex;
    SMainLogIn mainLogIn;
    QString folderPath;
    QString settingsPath;
    bool bookMode = false;
    std::list<SAddressBookRecord> givenBook;
    // The settings file's book as last read or written: each read of the
    // file costs three Argon2id runs.
    std::optional<std::list<SAddressBookRecord>> savedBook;
    std::atomic<bool> bookOnServer{false};
    std::atomic<bool> editionAdapted{false};

    std::unique_ptr<CIPConfirmManager> ipConfirm;

    QMutex stateMutex;
    std::map<QString, SServerState> states;
};
