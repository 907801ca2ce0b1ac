// The multisite helper's address book operations: the settings file, the
// main server's copy (read without a session, written inside a commit), the
// edition query and the credentials probe.
#include "agent/session/MultisiteHelper.h"

#include "agent/api/IManagementServerAgent.h"
#include "agent/core/HttpAddress.h"
#include "agent/core/OneXProtocolLibrary.h"
#include "agent/core/Progress.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapResultCodes.h"
#include "agent/session/EventDispatcher.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

namespace {

constexpr int kTimeoutSeconds = 15;

std::string Endpoint(const std::string& address, int port)
{
    return MakeHttpAddress(address, port).toStdString() + "/api/RPC";
}

// A server that does not know the operation answers as if all went well
// (an empty book, an empty edition text).
int ResultOf(soap* ctx, int rc)
{
    const int code = xaagent::GetSoapCallResultCode(ctx, rc);
    // Both the mapped code and the raw rc are tested for 13, so the mapping to 1000 holds whether
    // or not GetSoapCallResultCode passes 13 through; 1000 lies inside the range VerifyLogIn
    // accepts.
    return code == 1023 || code == 13 || rc == 13 ? 1000 : code;
}

} // namespace

std::list<IMultisiteHelper::SAddressBookRecord> CMultisiteHelper::LoadSavedAddressBook()
{
    {
        QMutexLocker lock(&loginMutex);
        if (savedBook)
            return *savedBook;
    }
    // The password pair comes from a copy of the main login; a login change during the read is
    // caught by the path check below, which then leaves the cache alone.
    const SMainLogIn main = MainLogIn();
    const multisite::SettingsFile file = Settings();
    std::list<SAddressBookRecord> book = file.Load(main.password, main.secondPassword);
    QMutexLocker lock(&loginMutex);
    // Only when the login did not change meanwhile.
    if (file.Path() == settingsPath && !file.Path().isEmpty())
        savedBook = book;
    // The book is returned even when it was not cached, as when the settings path is empty.
    return book;
}

void CMultisiteHelper::SaveAddressBook(const std::list<SAddressBookRecord>& book)
{
    const SMainLogIn main = MainLogIn();
    const multisite::SettingsFile file = Settings();
    const bool saved = file.Save(book, main.password, main.secondPassword);
    if (!saved)
        xaagent::PrintProgressOf("multisite: the address book could not be saved\n");
    QMutexLocker lock(&loginMutex);
    // A failed save or a changed login drops the cache, so the next LoadSavedAddressBook reads the
    // file again instead of returning a book that may differ from it.
    if (file.Path() == settingsPath && saved)
        savedBook = book;
    else
        savedBook.reset();
}

int CMultisiteHelper::GetAddressBookFromServer(std::list<SAddressBookRecord>& book)
{
    // Cleared first, so on any failure the caller gets an empty list along with the code.
    book.clear();
    const SMainLogIn main = MainLogIn();
    xaagent::SoapContextWrapper wrapper(main.user.c_str(), main.password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    soap* ctx = wrapper.Context();
    // Without a context no call is made, and SOAP_EOM is returned as is, not passed through
    // ResultOf.
    if (!ctx)
        return SOAP_EOM;
    ms::np__getServerAddressBookResponse response;
    const int rc =
        ms::soap_call_np__getServerAddressBook(ctx, Endpoint(main.address, main.port).c_str(), nullptr, &response);
    if (rc == SOAP_OK) {
        multisite::BookFromServerItems(response.serverAddressBook, book);
        // Conversion runs first; the credentials are then deciphered in place on the converted
        // records.
        multisite::DecipherCredentials(book);
    }
    return ResultOf(ctx, rc);
}

void CMultisiteHelper::SetAddressBookOnServer(const std::list<SAddressBookRecord>& book)
{
    const SMainLogIn main = MainLogIn();
    IManagementServerAgent* agent = ManagementAgentAt(main.address, main.port);
    // Writing needs a logged-in management agent for the main server; without one, -1 is reported
    // through SetAddressBookFinished and nothing is sent.
    if (!agent || agent->GetLoginState() != IManagementServerAgent::LoggedIn) {
        emit SetAddressBookFinished(-1);
        return;
    }
    const unsigned sessionId = agent->GetSessionId();
    xaagent::SoapContextWrapper wrapper(main.user.c_str(), main.password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    soap* ctx = wrapper.Context();
    if (!ctx) {
        emit SetAddressBookFinished(SOAP_EOM);
        return;
    }
    const std::string endpoint = Endpoint(main.address, main.port);
    ms::np__beginCommitResponse commit;
    // All three calls carry the same session id, and the commit id from beginCommit ties the write
    // and endCommit to one commit.
    int rc = ms::soap_call_np__beginCommit(ctx, endpoint.c_str(), nullptr, sessionId, &commit);
    if (rc != SOAP_OK) {
        emit SetAddressBookFinished(xaagent::GetSoapCallResultCode(ctx, rc));
        return;
    }
    const unsigned commitId = commit.commitId;
    // The caller's book is copied so that enciphering the credentials leaves it unchanged.
    std::list<SAddressBookRecord> sent = book;
    multisite::EncipherCredentials(sent);
    ms::ServerAddressBook items;
    multisite::BookToServerItems(sent, items);
    // item and items are locals reached through pointers from list, so they must stay alive until
    // setConfigServerAddressBook has returned.
    ms::UserServerAddressBookItem item;
    item.id = agent->GetCurrentUserId();
    item.serverAddressBook = &items;
    ms::UserServerAddressBookList list;
    list.item.push_back(&item);

    // The context is reset before each further call; the commit id was copied out before the first
    // reset.
    wrapper.Reset();
    ctx = wrapper.Context();
    ms::np__setConfigServerAddressBookResponse written;
    rc = ms::soap_call_np__setConfigServerAddressBook(ctx, endpoint.c_str(), nullptr, sessionId, commitId, &list,
                                                      &written);
    const int writeResult = xaagent::GetSoapCallResultCode(ctx, rc);
    wrapper.Reset();
    ctx = wrapper.Context();
    ms::np__endCommitResponse ended;
    // endCommit is sent whatever the write returned, and its own result is ignored.
    ms::soap_call_np__endCommit(ctx, endpoint.c_str(), nullptr, sessionId, commitId, &ended);
    // The finished signal goes out here only for a failed write; a successful write emits nothing
    // in this method.
    if (writeResult != xaagent::kAgentResultOk)
        emit SetAddressBookFinished(writeResult);
}

int CMultisiteHelper::QuerySyncOemString(const std::string& address, int port, const std::string& user,
                                         const std::string& password, std::string& answer)
{
    xaagent::SoapContextWrapper wrapper(user.c_str(), password.c_str(), kTimeoutSeconds, kTimeoutSeconds,
                                        kTimeoutSeconds);
    soap* ctx = wrapper.Context();
    if (!ctx)
        return SOAP_EOM;
    ms::OEMStringCodeList codes;
    // The dispatcher's two edition markers are the codes whose text is asked for.
    codes.code = {CEventDispatcher::EditionMarkerA(), CEventDispatcher::EditionMarkerB()};
    ms::np__getSyncOEMStringResponse response;
    const int rc = ms::soap_call_np__getSyncOEMString(ctx, Endpoint(address, port).c_str(), nullptr, codes, &response);
    // answer is set even when the call failed, from whatever the response holds.
    answer = response.syncOEMString;
    return ResultOf(ctx, rc);
}

void CMultisiteHelper::AdaptBookToEdition(std::list<SAddressBookRecord>& book)
{
    const SMainLogIn main = MainLogIn();
    // The shared editionAdapted flag and the main login's address and credentials are handed to
    // the free function that does the work.
    multisite::AdaptBookToEdition(book, editionAdapted, main.address, main.port, main.user, main.password);
}

bool CMultisiteHelper::VerifyLogIn(const std::string& address, int port, const std::string& user,
                                   const std::string& password)
{
    std::string answer;
    // Only -1 from the query leads to the fallback below; any other code is final.
    int code = QuerySyncOemString(address, port, user, password, answer);
    if (code == -1) {
        // No reply at all: perhaps an older server, which speaks its own
        // protocol.
        COneXProtocolLibrary library(true, oneXLibraryName.c_str());
        // If the library cannot be set up, code stays -1 and the login is not verified.
        if (library.SetUp(kTimeoutSeconds, MakeHttpAddress(address, port).toUtf8().toStdString(), user, password)) {
            // Starts at -1 in case checkLogin leaves it unset.
            int outcome = -1;
            library.Object()->checkLogin(&outcome);
            code = xaagent::MapOneXRpcResultCode(outcome);
        }
    }
    // Only codes 1000 to 1010 count as a verified login, so a server that ResultOf maps to 1000
    // passes.
    return code >= 1000 && code <= 1010;
}
