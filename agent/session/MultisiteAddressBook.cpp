/*
 * Converts the multisite address book between its record list, the management service's server
 * items and their saved XML text, and keeps one copy per login in an INI file. Save draws a fresh
 * salt, derives a key from both passwords, seals each record's two credentials, serialises the
 * book and writes it beside Argon2id verifiers of both passwords. Load reverses this only after
 * both verifiers match. Credentials exchanged with the server go instead through the agent-keyed
 * string cipher. libsodium is initialised lazily, once, by whichever helper needs it first.
 */
#include "agent/session/MultisiteAddressBook.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sodium.h>

#include <algorithm>

#include "agent/core/CipherKeySetting.h"
#include "agent/core/StringCipher.h"
#include "agent/rpc/SoapContextWrapper.h"
#include "agent/rpc/SoapXmlText.h"
#include "agent/session/EventDispatcher.h"
#include "agent/soap/SoapBindings.h"

namespace ms = XavoVorunManagementService;

namespace multisite {

namespace {

// The fixed type number of np:getServerAddressBookResponse in saved texts.
constexpr int kAddressBookTypeId = 615;

// INI keys for the password verifier, the second-password verifier, the book's XML text and the
// base64 salt; Load and Save must read and write the same keys.
constexpr char kKeyPassword[] = "pw";
constexpr char kKeySecondPassword[] = "scdpw";
constexpr char kKeyBook[] = "ab";
constexpr char kKeySalt[] = "salt";
// Marks a credential sealed under the file's key.
constexpr char kSealedPrefix[] = "s1:";
// Argon2id cost: two passes over 19 MiB (the common recommendation for
// interactive logins); a load runs it three times.
constexpr unsigned long long kArgonOps = 2;
constexpr size_t kArgonMemory = 19u * 1024u * 1024u;

// Splits the agent's 64-bit key into its low and high 32-bit halves, in that order; e.g.
// 0x0000000200000001 gives 1 and 2.
CStringCipher ServerCipher()
{
    const uint64_t key = AgentStringCipherKey();
    return CStringCipher(static_cast<uint32_t>(key & 0xffffffffu), static_cast<uint32_t>(key >> 32));
}

bool SodiumReady()
{
    // The function-local static runs sodium_init once even across threads; sodium_init returns 1
    // when already initialised, hence >= 0, and a failure makes every later call report not ready.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A salted Argon2id verifier of a password ("$argon2id$..."); empty when it
// cannot be made.
QString MakeVerifier(const std::string& password)
{
    // crypto_pwhash_STRBYTES fits the whole NUL-terminated encoded string, which carries
    // algorithm, cost and salt, so no salt is stored separately for the verifiers.
    char out[crypto_pwhash_STRBYTES];
    if (!SodiumReady() || crypto_pwhash_str(out, password.data(), password.size(), kArgonOps, kArgonMemory) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool MatchesVerifier(const QString& verifier, const std::string& password)
{
    const QByteArray text = verifier.toLatin1();
    // An empty or missing INI value fails here without hashing; a text of STRBYTES or more is
    // refused before the verify call, which expects a NUL-terminated string shorter than that.
    if (!SodiumReady() || text.isEmpty() || text.size() >= crypto_pwhash_STRBYTES)
        return false;
    return crypto_pwhash_str_verify(text.constData(), password.data(), password.size()) == 0;
}

// The key the credentials are sealed under: Argon2id of both passwords
// (each preceded by its length, so no two pairs give the same input).
bool DeriveKey(const std::string& password, const std::string& secondPassword, const QByteArray& salt,
               unsigned char (&key)[crypto_secretbox_KEYBYTES])
{
    // A salt of any other length, such as a missing "salt" value that base64-decodes to nothing,
    // ends the derivation with false before any hashing.
    if (!SodiumReady() || salt.size() != crypto_pwhash_SALTBYTES)
        return false;
    std::string input;
    // Each part is written as its 4-byte size in host byte order followed by its bytes: "ab","c"
    // gives 2,"ab",1,"c" while "a","bc" gives 1,"a",2,"bc".
    for (const std::string* part : {&password, &secondPassword}) {
        const uint32_t size = static_cast<uint32_t>(part->size());
        input.append(reinterpret_cast<const char*>(&size), sizeof size);
        input.append(*part);
    }
    const int rc = crypto_pwhash(key, sizeof key, input.data(), input.size(),
                                 reinterpret_cast<const unsigned char*>(salt.constData()),
                                 kArgonOps, kArgonMemory, crypto_pwhash_ALG_ARGON2ID13);
    // The joined passwords are wiped whether or not the hash succeeded.
    sodium_memzero(input.data(), input.size());
    return rc == 0;
}

// Lays out a random nonce followed by the MAC and ciphertext, base64-encodes the buffer and
// prefixes "s1:"; a new nonce per call makes equal passwords seal differently. An empty password
// gives 24 + 16 = 40 bytes, i.e. 56 base64 characters after the prefix.
std::string Seal(const std::string& plain, const unsigned char* key)
{
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + static_cast<qsizetype>(plain.size()),
                   Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(box.data());
    randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          plain.size(), bytes, key);
    return kSealedPrefix + box.toBase64().toStdString();
}

// False when the text is not sealed under this key.
bool Open(const std::string& sealed, const unsigned char* key, std::string& plain)
{
    // rfind from position 0 matches the prefix only at the very start of the text.
    if (sealed.rfind(kSealedPrefix, 0) != 0)
        return false;
    // sizeof counts the terminating NUL, so subtracting one skips exactly the three prefix
    // characters.
    const QByteArray box = QByteArray::fromBase64(QByteArray::fromStdString(sealed.substr(sizeof kSealedPrefix - 1)));
    // Anything shorter than nonce plus MAC cannot hold even an empty message.
    if (box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(box.constData());
    // The ciphertext passed on is the box minus its nonce, i.e. MAC plus message, so the plain
    // length is that minus the MAC.
    std::string out(static_cast<size_t>(box.size()) - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Authentication fails for a key derived from other passwords or salt and for altered bytes;
    // `plain` is then left untouched.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), bytes + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size()) - crypto_secretbox_NONCEBYTES, bytes,
                                   key) != 0)
        return false;
    plain = std::move(out);
    return true;
}

} // namespace

// Appends to whatever `book` already holds; a null pointer, e.g. a response carrying no book, adds
// nothing.
void BookFromServerItems(const ms::ServerAddressBook* items, Book& book)
{
    if (!items)
        return;
    for (const ms::ServerAddressBookItem& item : items->item) {
        Record record;
        record.enable = item.enable;
        record.wanAddress = item.wanAddress;
        record.wanPort = static_cast<int>(item.wanPort);
        record.lanAddress = item.lanAddress;
        record.lanPort = static_cast<int>(item.lanPort);
        record.account = item.account;
        record.password = item.password;
        record.secondPassword = item.secondPassword;
        record.name = item.name;
        book.push_back(std::move(record));
    }
}

// Appends to items.item without clearing it first.
void BookToServerItems(const Book& book, ms::ServerAddressBook& items)
{
    for (const Record& record : book) {
        ms::ServerAddressBookItem item;
        item.enable = record.enable;
        item.wanAddress = record.wanAddress;
        item.wanPort = static_cast<unsigned>(record.wanPort);
        item.lanAddress = record.lanAddress;
        item.lanPort = static_cast<unsigned>(record.lanPort);
        item.account = record.account;
        item.password = record.password;
        item.secondPassword = record.secondPassword;
        item.name = record.name;
        items.item.push_back(std::move(item));
    }
}

// `response` points at the local `items`, so it must be serialised before this function returns.
bool BookToXmlText(const Book& book, std::string& text)
{
    ms::ServerAddressBook items;
    BookToServerItems(book, items);
    ms::np__getServerAddressBookResponse response;
    response.serverAddressBook = &items;
    return xaagent::SoapObjectToXmlText(kAddressBookTypeId, &response, text);
}

void ParseSavedAddressBook(const std::string& text, Book& book)
{
    xaagent::SoapContextWrapper wrapper;
    void* object = nullptr;
    // `object` stays null when the text does not read or is of another type, and the book is then
    // left as it was.
    xaagent::SoapObjectFromXmlText(wrapper.Context(), kAddressBookTypeId, &object, text);
    if (object)
        BookFromServerItems(static_cast<ms::np__getServerAddressBookResponse*>(object)->serverAddressBook, book);
}

// Both functions rewrite the two credential fields in place, through QString and back; empty
// credentials go through the cipher too.
void EncipherCredentials(Book& book)
{
    CStringCipher cipher = ServerCipher();
    for (Record& record : book) {
        record.password = cipher.EncryptToString(QString::fromStdString(record.password)).toStdString();
        record.secondPassword = cipher.EncryptToString(QString::fromStdString(record.secondPassword)).toStdString();
    }
}

void DecipherCredentials(Book& book)
{
    CStringCipher cipher = ServerCipher();
    for (Record& record : book) {
        record.password = cipher.DecryptToString(QString::fromStdString(record.password)).toStdString();
        record.secondPassword = cipher.DecryptToString(QString::fromStdString(record.secondPassword)).toStdString();
    }
}

int EditionOf(const std::string& answer)
{
    return CEventDispatcher::ClassifyEditionText(answer.c_str());
}

void AdaptBookToEdition(Book& book, bool adapted, const std::string& mainAddress, int mainPort,
                        const std::string& mainUser, const std::string& mainPassword)
{
    // Without adaptation the book is returned unchanged.
    if (!adapted)
        return;
    // A record goes when either its LAN pair or its WAN pair equals the main address and port;
    // e.g. with main A:80, a record with WAN A:80 and LAN B:80 is dropped.
    book.remove_if([&](const Record& record) {
        return (record.lanAddress == mainAddress && record.lanPort == mainPort) ||
               (record.wanAddress == mainAddress && record.wanPort == mainPort);
    });
    for (Record& record : book) {
        record.account = mainUser;
        record.password = mainPassword;
    }
}

// ---- The settings file ----

bool SettingsFile::Exists() const
{
    // An empty path, which LogIn leaves for names it refuses, counts as no file, so Load returns
    // an empty book and Remove does nothing.
    return !m_path.isEmpty() && QFileInfo::exists(m_path);
}

void SettingsFile::Remove() const
{
    if (Exists())
        QFile::remove(m_path);
}

Book SettingsFile::Load(const std::string& password, const std::string& secondPassword) const
{
    Book book;
    if (!Exists())
        return book;
    QSettings settings(m_path, QSettings::IniFormat);
    // Both verifiers must match before the key is derived, so wrong passwords return an empty book
    // without the third Argon2id run.
    if (!MatchesVerifier(settings.value(kKeyPassword).toString(), password) ||
        !MatchesVerifier(settings.value(kKeySecondPassword).toString(), secondPassword))
        return book;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!DeriveKey(password, secondPassword, QByteArray::fromBase64(settings.value(kKeySalt).toString().toLatin1()),
                   key))
        return book;
    // A book that does not parse leaves `book` empty.
    ParseSavedAddressBook(settings.value(kKeyBook).toString().toStdString(), book);
    for (Record& record : book) {
        // A credential that does not open reads as empty.
        for (std::string* field : {&record.password, &record.secondPassword}) {
            std::string plain;
            *field = Open(*field, key, plain) ? plain : std::string();
        }
    }
    // The key is wiped before returning the opened book.
    sodium_memzero(key, sizeof key);
    return book;
}

bool SettingsFile::Save(const Book& book, const std::string& password, const std::string& secondPassword) const
{
    // A missing path or a folder that cannot be created fails before anything is written.
    if (m_path.isEmpty() || !QDir().mkpath(m_folder))
        return false;
    // The folder is limited to its owner before the file is created inside it.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    unsigned char key[crypto_secretbox_KEYBYTES];
    // randombytes_buf needs libsodium initialised, so readiness is checked before the salt is
    // filled.
    if (!SodiumReady())
        return false;
    // Each save draws a new salt, so the key and every sealed credential change even when the
    // passwords stay the same.
    randombytes_buf(salt.data(), static_cast<size_t>(salt.size()));
    if (!DeriveKey(password, secondPassword, salt, key))
        return false;
    // The sealing is done on a copy, so the caller's book keeps its plain credentials.
    Book sealed = book;
    for (Record& record : sealed) {
        record.password = Seal(record.password, key);
        record.secondPassword = Seal(record.secondPassword, key);
    }
    // The key is wiped as soon as sealing ends, before the slower verifier hashing.
    sodium_memzero(key, sizeof key);
    std::string text;
    const QString passwordVerifier = MakeVerifier(password);
    const QString secondVerifier = MakeVerifier(secondPassword);
    // Every failure so far returns before the INI file is opened, so an existing file stays as it
    // was.
    if (!BookToXmlText(sealed, text) || passwordVerifier.isEmpty() || secondVerifier.isEmpty())
        return false;
    {
        // The inner scope destroys QSettings, and so releases the file, before its permissions are
        // changed.
        QSettings settings(m_path, QSettings::IniFormat);
        settings.setValue(kKeyPassword, passwordVerifier);
        settings.setValue(kKeySecondPassword, secondVerifier);
        settings.setValue(kKeySalt, QString::fromLatin1(salt.toBase64()));
        settings.setValue(kKeyBook, QString::fromStdString(text));
        // sync forces the write now, so status() reports a write error here instead of at
        // destruction.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    // The written file is made readable and writable by its owner only.
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace multisite
