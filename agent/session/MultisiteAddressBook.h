#pragma once
// The multisite address book outside the helper: its server form (the
// management service's ServerAddressBook), its XML text, the version-3 text
// cipher its credentials travel under on the server, and the settings file
// that keeps one user's book per main server.
//
// The settings file is an INI file (QSettings) in a folder of the user's
// own (0700; the file 0600). It never holds a password: "pw" and "scdpw" are
// salted Argon2id verifiers of the main password and second password, and
// the book's credentials are sealed (XSalsa20-Poly1305) under a key derived
// with Argon2id from both passwords and the file's salt ("salt"). The book
// is therefore readable only with both passwords given at login, and a
// changed main password leaves it unusable until it is written again.
#include <QString>

#include <list>
#include <string>

#include "agent/api/IMultisiteHelper.h"

namespace XavoVorunManagementService {
struct ServerAddressBook;
}

namespace multisite {

using Record = IMultisiteHelper::SAddressBookRecord;
using Book = std::list<Record>;

// Server form, field by field; oemString is neither written nor read.
void BookFromServerItems(const XavoVorunManagementService::ServerAddressBook* items, Book& book);
void BookToServerItems(const Book& book, XavoVorunManagementService::ServerAddressBook& items);

// The book as a getServerAddressBookResponse object's XML text, credentials
// as they are in `book`. False when it cannot be written.
bool BookToXmlText(const Book& book, std::string& text);
// Appends one record per item of such a text; text of another type or that
// does not read appends nothing.
void ParseSavedAddressBook(const std::string& text, Book& book);

// The credentials of every record through the version-3 text cipher under
// the agent's key (the form other clients read from the server).
void EncipherCredentials(Book& book);
void DecipherCredentials(Book& book);

// The edition of a getSyncOEMString answer: 1, 3 or -1.
int EditionOf(const std::string& answer);
// With `adapted`: drops the records that point at the main server by either
// address, and gives the others the main account.
void AdaptBookToEdition(Book& book, bool adapted, const std::string& mainAddress, int mainPort,
                        const std::string& mainUser, const std::string& mainPassword);

// The settings file of one main login.
class SettingsFile {
public:
    SettingsFile(QString folder, QString path) : m_folder(std::move(folder)), m_path(std::move(path)) {}

    // The saved book when both passwords match those it was written with;
    // empty otherwise (also for a missing or damaged file).
    Book Load(const std::string& password, const std::string& secondPassword) const;
    // Writes the file (the folder made first). False when it cannot be.
    bool Save(const Book& book, const std::string& password, const std::string& secondPassword) const;
    // Deletes the file when it exists.
    void Remove() const;
    bool Exists() const;
    const QString& Path() const { return m_path; }

private:
    QString m_folder;
    QString m_path;
};

} // namespace multisite
