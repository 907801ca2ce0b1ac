// The multisite address book outside the helper: the settings file (sealed
// credentials, password verifiers, its permissions), the XML text and the
// server form's version-3 credentials, and the edition adaptation.
#include "agent/session/MultisiteAddressBook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>

#include <sys/stat.h>

#include "agent/core/CipherKeySetting.h"
#include "agent/core/StringCipher.h"
#include "agent/rpc/SoapXmlText.h"
#include "agent/soap/SoapBindings.h"
#include "tests/support/TempDir.h"

namespace {

using multisite::Book;
using multisite::Record;

// Two records that differ in every kind of field the tests compare. The second copies the first,
// then is disabled and takes an empty LAN address, port 0, an empty password and a second password
// made only of XML special characters.
Book SampleBook()
{
    Record one;
    one.enable = true;
    one.wanAddress = "203.0.113.7";
    one.wanPort = 8080;
    one.lanAddress = "10.0.0.7";
    one.lanPort = 80;
    one.account = "operator";
    one.password = "s3cret-one";
    one.secondPassword = "second-one";
    // A UTF-8 name with a non-ASCII character checks that the round trips keep multibyte text
    // intact.
    one.name = "Site \xc3\xa9 one";
    Record two = one;
    two.enable = false;
    two.wanAddress = "198.51.100.2";
    two.lanAddress = "";
    two.lanPort = 0;
    two.password = "";
    two.secondPassword = "<&>\"'";
    two.name = "two";
    return {one, two};
}

// Returns only the permission bits, for example 0600 for a file that only its owner reads and
// writes. It returns 0 when stat fails, so a missing path never matches an expected mode.
mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The folder lies two levels below the temporary root and does not exist yet, so Save has to
// create it; the mode checks below cover both the folder and the file.
TEST(MultisiteSettingsFile, ReloadsEqualOnlyWithBothPasswords)
{
    xatest::TempDir root;
    const QString folder = QString::fromStdString(root.File("127.0.0.1_80/sites"));
    const QString path = folder + "/admin.ini";
    const multisite::SettingsFile file(folder, path);
    EXPECT_TRUE(file.Load("pw", "2nd").empty()) << "no file yet";
    ASSERT_TRUE(file.Save(SampleBook(), "pw", "2nd"));
    EXPECT_EQ(file.Load("pw", "2nd"), SampleBook());

    // A changed main password (or second password) leaves the book unusable
    // until it is written again under the new one.
    EXPECT_TRUE(file.Load("changed", "2nd").empty());
    // Either password alone being wrong is enough to refuse the book, and the empty pair opens
    // nothing either.
    EXPECT_TRUE(file.Load("pw", "other").empty());
    EXPECT_TRUE(file.Load("", "").empty());
    ASSERT_TRUE(file.Save(SampleBook(), "changed", "2nd"));
    EXPECT_EQ(file.Load("changed", "2nd"), SampleBook());
    EXPECT_TRUE(file.Load("pw", "2nd").empty());

    // Nothing of a password in the clear; the folder and file are the user's.
    const std::string text = xatest::ReadFile(path.toStdString());
    for (const char* secret : {"s3cret-one", "second-one", "changed", "2nd"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_NE(text.find("argon2id"), std::string::npos);
    EXPECT_EQ(ModeOf(path.toStdString()), 0600u);
    EXPECT_EQ(ModeOf(folder.toStdString()), 0700u);

    // After Remove a load finds no file and returns an empty book rather than failing.
    file.Remove();
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(file.Load("changed", "2nd").empty());
}

TEST(MultisiteSettingsFile, DamagedContentReadsAsEmpty)
{
    xatest::TempDir root;
    const QString folder = QString::fromStdString(root.Path().string());
    const QString path = folder + "/admin.ini";
    const multisite::SettingsFile file(folder, path);
    // This book is saved with an empty second password, and every load below passes the same pair.
    ASSERT_TRUE(file.Save(SampleBook(), "pw", ""));

    // The book's text replaced by XML of another type, by garbage, by a
    // sealed credential that does not open.
    XavoVorunManagementService::np__beginCommitResponse other;
    other.commitId = 5;
    std::string otherText;
    // A commit response serialised with the same SOAP text helper is well-formed XML of the wrong
    // type. The loader must reject it instead of yielding a partial book.
    ASSERT_TRUE(xaagent::SoapObjectToXmlText(235, &other, otherText));
    // Three replacements in turn: XML of another type, a truncated tag and an empty value. Each
    // must load as an empty book.
    for (const std::string& text : {otherText, std::string("<SOAP"), std::string()}) {
        SCOPED_TRACE(text);
        {
            // The inner scope destroys the QSettings object, which writes the change to disk
            // before the load reads the file.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("ab", QString::fromStdString(text));
        }
        EXPECT_TRUE(file.Load("pw", "").empty());
    }
    Book parsed;
    // The parser on its own also yields nothing for the other type's XML.
    multisite::ParseSavedAddressBook(otherText, parsed);
    EXPECT_TRUE(parsed.empty());

    ASSERT_TRUE(file.Save(SampleBook(), "pw", ""));
    {
        QSettings settings(path, QSettings::IniFormat);
        QString text = settings.value("ab").toString();
        // "s1:" marks a sealed credential in the stored text. The assertions below expect the
        // first record's password to be the one spoiled.
        const int at = text.indexOf("s1:");
        ASSERT_GE(at, 0);
        // Flips one character ten positions after the marker: 'A' becomes 'B' and anything else
        // becomes 'A', so the character always changes and the credential no longer opens.
        text[at + 10] = text[at + 10] == 'A' ? 'B' : 'A';
        settings.setValue("ab", text);
    }
    // Only the credential fails: both records still load, with the spoiled password empty and the
    // other fields intact.
    const Book tampered = file.Load("pw", "");
    ASSERT_EQ(tampered.size(), 2u);
    EXPECT_EQ(tampered.front().password, "") << "a credential that does not open reads as empty";
    EXPECT_EQ(tampered.front().name, SampleBook().front().name);
}

// The server copy: XML text of the book's response type, credentials in the
// version-3 text cipher other clients read.
TEST(MultisiteServerForm, CredentialsTravelInTheVersionThreeCipher)
{
    Book book = SampleBook();
    // EncipherCredentials rewrites each password and second password in place, and the loop checks
    // every one against the plain SampleBook in the same order.
    multisite::EncipherCredentials(book);
    const uint64_t key = AgentStringCipherKey();
    // The 64-bit key is split into two 32-bit halves for the cipher, the low half first and the
    // high half (key >> 32) second.
    CStringCipher cipher(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));
    const Book original = SampleBook();
    auto plain = original.begin();
    for (const Record& record : book) {
        for (const auto& [sent, original] : {std::pair{record.password, plain->password},
                                             std::pair{record.secondPassword, plain->secondPassword}}) {
            // Each sent credential is base64. Decoded, even the empty password must give at least
            // three bytes, starting with the byte 3.
            const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(sent));
            ASSERT_GE(bytes.size(), 3);
            EXPECT_EQ(bytes.at(0), 3);
            EXPECT_EQ(cipher.DecryptToString(QString::fromStdString(sent)).toStdString(), original);
        }
        ++plain;
    }
    std::string text;
    // The enciphered book goes through the XML text and back, and DecipherCredentials then undoes
    // the cipher, so the whole path must restore SampleBook exactly.
    ASSERT_TRUE(multisite::BookToXmlText(book, text));
    Book back;
    multisite::ParseSavedAddressBook(text, back);
    multisite::DecipherCredentials(back);
    EXPECT_EQ(back, SampleBook());
}

TEST(MultisiteEdition, AnswersAndAdaptation)
{
    EXPECT_EQ(multisite::EditionOf("WGFWb3J1"), 1);
    EXPECT_EQ(multisite::EditionOf("XaJQD20"), 3);
    // Only exact texts name an edition; these near misses lack a character, change case or add a
    // trailing space.
    for (const char* other : {"", "XaJQD2", "xajqd20", "XaJQD20 "})
        EXPECT_EQ(multisite::EditionOf(other), -1) << other;

    Book book = SampleBook();
    book.front().wanAddress = "10.1.1.1";  // the main server by its WAN address
    book.front().wanPort = 443;
    // With the flag off the book must come back unchanged.
    Book unchanged = book;
    multisite::AdaptBookToEdition(unchanged, false, "10.1.1.1", 443, "admin", "pw");
    EXPECT_EQ(unchanged, book);

    Book byLan = SampleBook();
    byLan.back().lanAddress = "10.1.1.1";
    byLan.back().lanPort = 443;
    for (Book* adapted : {&book, &byLan}) {
        multisite::AdaptBookToEdition(*adapted, true, "10.1.1.1", 443, "admin", "pw");
        ASSERT_EQ(adapted->size(), 1u);
        EXPECT_EQ(adapted->front().account, "admin");
        EXPECT_EQ(adapted->front().password, "pw");
    }
    // So in book the second record, named two, survives, and in byLan the first does.
    EXPECT_EQ(book.front().name, "two");
    EXPECT_EQ(byLan.front().name, SampleBook().front().name);
    // Same address on another port is another server.
    Book otherPort = SampleBook();
    multisite::AdaptBookToEdition(otherPort, true, "10.0.0.7", 81, "admin", "pw");
    EXPECT_EQ(otherPort.size(), 2u);
}

} // namespace
