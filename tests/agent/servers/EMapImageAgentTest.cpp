// The e-map image agent of the 2.x servers against the fake management
// service with MIME attachments: id lists from the server and back from the
// setting cache, downloads under prefix, id and extension, icons by type,
// the upload's transaction and its failures, and input that must write
// nothing.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "agent/rpc/SoapContextWrapper.h"
#include "agent/servers/EMapImageAgentTwoX.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/soap/SoapBindings.h"
#include "agent/wrappers/EMapWrapper.h"
#include "tests/peers/soap/FakeManagementServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace e_map_image_agent_test {
namespace ms = XavoVorunManagementService;

namespace {

// Session id handed to the agent in SetUp; the first test checks that every call the fake recorded
// carried it.
constexpr unsigned kSession = 77;

// Lets paths and endpoints built as std::string go straight to the agent's Qt setters and into Qt
// comparisons.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Builds a fixed header, then the tag, then filler up to `size` bytes, so different tags or sizes
// compare unequal. For tag "one" and size 300 the header and tag take 11 bytes, and the first
// filler byte is (11*7+3)&0xff = 80. A tag long enough to pass `size` gets no filler, and the
// result is then longer than `size`.
std::string Picture(const std::string& tag, size_t size = 300)
{
    std::string bytes = "\x89PNG\r\n\x1a\n" + tag;
    for (size_t i = bytes.size(); i < size; ++i)
        bytes.push_back(static_cast<char>((i * 7 + tag.size()) & 0xff));
    return bytes;
}

// The agent's signals in order, each with its argument (0 for
// ImageUploaded), straight from the thread that emits them.
class SignalLog {
public:
    // DirectConnection runs each lambda on whichever thread emits, usually the agent's own thread.
    // That is why Add and Of take the mutex.
    explicit SignalLog(IEmapAgent& agent)
    {
        QObject::connect(&agent, &IEmapAgent::ImageUploaded, &agent, [this] { Add("uploaded", 0); },
                         Qt::DirectConnection);
        QObject::connect(&agent, &IEmapAgent::ImageUploadFail, &agent, [this](int code) { Add("failed", code); },
                         Qt::DirectConnection);
        QObject::connect(&agent, &IEmapAgent::ImageDownloaded, &agent, [this](int id) { Add("downloaded", id); },
                         Qt::DirectConnection);
    }
    // Copies the matching values under the lock in emission order, so the test thread can poll
    // while the agent thread is still appending.
    std::vector<int> Of(const std::string& name)
    {
        const std::lock_guard lock(m_mutex);
        std::vector<int> values;
        for (const auto& [signal, value] : m_entries)
            if (signal == name)
                values.push_back(value);
        return values;
    }

private:
    void Add(const std::string& name, int value)
    {
        const std::lock_guard lock(m_mutex);
        m_entries.emplace_back(name, value);
    }
    // Guards m_entries, which the agent's thread writes and the test thread reads.
    std::mutex m_mutex;
    std::vector<std::pair<std::string, int>> m_entries;
};

// Each test gets a fresh temporary directory, fake server, setting cache file and agent pointed at
// the fake.
class EMapImageAgentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion failing in SetUp stops the test before any agent is built.
        ASSERT_TRUE(fake.IsListening());
        // The first test opens this same file again with a second cache to show what the agent
        // stored.
        cache.SetFile(Q(dir.File("cache")), "admin");
        folder = dir.File("emap");
        agent = std::make_unique<CEMapImageAgentTwoX>(&cache);
        const std::string endpoint = fake.Endpoint();
        // The agent gets the endpoint without its "/api/RPC" tail. If the tail is absent, rfind
        // gives npos and substr keeps the whole text.
        agent->SetAddressText(Q(endpoint.substr(0, endpoint.rfind("/api/RPC"))));
        agent->SetUserName("admin");
        agent->SetPassword("pw");
        agent->SetSessionId(kSession);
        agent->SetFolder(Q(folder));
    }

    // {id, size, imageType} and {id, size, iconType, imageType}.
    void ListImages(const std::vector<std::array<int, 3>>& items)
    {
        // Each triple is unpacked as id, size, imageType. Later RequestImageIdList calls are
        // answered with this list until it is set again.
        ms::np__getEMapImageIDListResponse reply;
        for (const auto& [id, size, imageType] : items) {
            ms::EMapImageInfo info;
            info.id = id;
            info.size = size;
            info.imageType = imageType;
            reply.eMapImageIDList.item.push_back(info);
        }
        fake.SetReply("getEMapImageIDList", reply);
    }
    // Same as ListImages, with the four icon fields in the order id, size, iconType, imageType.
    void ListIcons(const std::vector<std::array<int, 4>>& items)
    {
        ms::np__getEMapIconImageIDListResponse reply;
        for (const auto& [id, size, iconType, imageType] : items) {
            ms::EMapIconImageInfo info;
            info.id = id;
            info.size = size;
            info.iconType = iconType;
            info.imageType = imageType;
            reply.eMapIconImageIDList.item.push_back(info);
        }
        fake.SetReply("getEMapIconImageIDList", reply);
    }
    // Operation names in the order the fake recorded them, for checking the order of a
    // transaction.
    std::vector<std::string> Operations() const
    {
        std::vector<std::string> names;
        for (const auto& call : fake.Calls())
            names.push_back(call.operation);
        return names;
    }
    // Waits until the agent's thread has served `count` requests in all.
    bool WaitForCalls(size_t count) const
    {
        // The count is cumulative over the whole test, which is why callers pass a count read
        // beforehand plus the requests they expect.
        return xatest::WaitUntil([&] { return fake.Calls().size() >= count; });
    }
    // Reads a file from the agent's folder, joining the path with "/".
    std::string File(const std::string& name) const { return xatest::ReadFile(folder + "/" + name); }

    // Members are destroyed in reverse order, so the agent, which holds a pointer to cache, goes
    // before cache, fake and dir.
    xatest::TempDir dir;
    xatest::FakeManagementServer fake;
    CLocalServerSettingCache cache;
    std::string folder;
    std::unique_ptr<CEMapImageAgentTwoX> agent;
};

TEST_F(EMapImageAgentTest, IdListsComeFromTheServerAndBackFromTheSettingCache)
{
    // The expectations below tie the types to extensions: image type 0 gives jpg, 3 gives png and
    // 7 gives none; icon image type 1 gives bmp and 4 gives tiff. Icons 11 and 13 share icon type
    // 2.
    ListImages({{1, 10, 0}, {2, 20, 3}, {9, 5, 7}});
    ListIcons({{11, 4, 2, 3}, {12, 4, 5, 1}, {13, 4, 2, 4}});
    // Before any list is requested, the agent knows no ids.
    EXPECT_EQ(agent->GetImagePath(1), QString());
    EXPECT_EQ(agent->FindIconIdByType(2), -1);

    // With true the request runs to completion, and 1000 is the success code.
    EXPECT_EQ(agent->RequestImageIdList(true), 1000);
    EXPECT_EQ(agent->RequestIconIdList(true), 1000);
    const QString sep = "/";
    EXPECT_EQ(agent->GetImagePath(1), Q(folder) + sep + "Image_1.jpg");
    EXPECT_EQ(agent->GetImagePath(2), Q(folder) + sep + "Image_2.png");
    EXPECT_EQ(agent->GetImagePath(9), QString()); // imageType 7 names no extension
    EXPECT_EQ(agent->GetImagePath(3), QString());
    EXPECT_EQ(agent->GetIconPath(12), Q(folder) + sep + "Icon_12.bmp");
    EXPECT_EQ(agent->GetIconPath(13), Q(folder) + sep + "Icon_13.tiff");
    EXPECT_EQ(agent->FindIconIdByType(2), 13); // the later of the two
    EXPECT_EQ(agent->FindIconIdByType(5), 12);
    EXPECT_EQ(agent->FindIconIdByType(3), -1);
    // Not listed, or no file: outdated unless the size is 0.
    EXPECT_TRUE(agent->IsImageOutdated(3, 1));
    EXPECT_FALSE(agent->IsImageOutdated(3, 0));
    // Image 1 is listed with size 10 but has no file yet, so it counts as outdated.
    EXPECT_TRUE(agent->IsImageOutdated(1, 10));
    for (const auto& call : fake.Calls())
        EXPECT_EQ(call.sessionId, std::optional<unsigned>(kSession)) << call.operation;

    // A second agent over the same cache file knows the lists without asking.
    CLocalServerSettingCache reread;
    reread.SetFile(Q(dir.File("cache")), "admin");
    // This agent is never given an address or session, and the call count staying at 2 shows that
    // both reloads read only the cache file.
    CEMapImageAgentTwoX second(&reread);
    second.SetFolder(Q(folder));
    EXPECT_TRUE(second.ReloadImageIdList(true));
    EXPECT_TRUE(second.ReloadIconIdList(true));
    EXPECT_EQ(second.GetImagePath(2), agent->GetImagePath(2));
    EXPECT_EQ(second.FindIconIdByType(2), 13);
    EXPECT_EQ(fake.Calls().size(), 2u);
    // Queued: true at once, the tables follow on the agent's thread.
    CLocalServerSettingCache empty;
    CEMapImageAgentTwoX third(&empty);
    // A cache holding no lists makes a synchronous reload return false.
    EXPECT_FALSE(third.ReloadImageIdList(true));
    EXPECT_TRUE(second.ReloadIconIdList(false));

    // A failed read keeps the table and returns the server's code.
    fake.SetFault("getEMapImageIDList", {true, "busy", "<errorData><errorCode>1021</errorCode></errorData>"});
    EXPECT_EQ(agent->RequestImageIdList(true), 1021);
    EXPECT_EQ(agent->GetImagePath(1), Q(folder) + sep + "Image_1.jpg");
    // Queued reads return 1000 before the server is asked.
    fake.ClearFault("getEMapImageIDList");
    ListImages({{5, 1, 1}});
    // The new list replaces the old one rather than merging, so image 1 disappears once image 5
    // shows up.
    EXPECT_EQ(agent->RequestImageIdList(false), 1000);
    EXPECT_TRUE(xatest::WaitUntil([&] { return !agent->GetImagePath(5).isEmpty(); }));
    EXPECT_EQ(agent->GetImagePath(1), QString());
}

TEST_F(EMapImageAgentTest, DownloadsAreWrittenByTheirTypeAndOnlyChangedOnesOverwritten)
{
    // Both list sizes equal the 300 bytes Picture produces by default, and image type 3 names png
    // files.
    ListImages({{1, 300, 3}, {2, 300, 3}});
    ListIcons({{21, 300, 1, 3}, {22, 300, 1, 0}});
    ASSERT_EQ(agent->RequestImageIdList(true), 1000);
    ASSERT_EQ(agent->RequestIconIdList(true), 1000);
    // Attached after the list requests, so it sees only the download signals.
    SignalLog log(*agent);

    const std::string first = Picture("one");
    fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", first}});
    agent->DownloadImage(1);
    // Three calls means the two list requests plus this download.
    ASSERT_TRUE(WaitForCalls(3));
    // A file shows before its bytes are in: wait for them.
    EXPECT_TRUE(xatest::WaitUntil([&] { return File("Image_1.png") == first; }));

    // DownloadImage keeps an existing file; DownloadChangedImages rewrites
    // every image whose size differs (image 2 is missing: size 0).
    const std::string second = Picture("two", 301);
    fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", second}});
    agent->DownloadImage(1);
    // Image 1's file is 300 bytes, matching its listed size, so only image 2 is fetched here. Its
    // 301-byte copy then matches the next list, in which only image 1 changes, to 999.
    agent->DownloadChangedImages();
    ASSERT_TRUE(xatest::WaitUntil([&] { return log.Of("downloaded").size() == 1; }));
    EXPECT_EQ(File("Image_1.png"), first); // its size matched the list
    EXPECT_EQ(File("Image_2.png"), second);
    EXPECT_EQ(log.Of("downloaded"), std::vector<int>{2});
    ListImages({{1, 999, 3}, {2, 301, 3}});
    ASSERT_EQ(agent->RequestImageIdList(true), 1000);
    agent->DownloadChangedImages();
    ASSERT_TRUE(xatest::WaitUntil([&] { return log.Of("downloaded").size() == 2; }));
    EXPECT_EQ(File("Image_1.png"), second);
    EXPECT_EQ(log.Of("downloaded"), (std::vector<int>{2, 1}));

    // Icons: the extension comes from the received type; a jpeg attachment.
    const std::string icon = Picture("icon");
    // The list gives icon 21 image type 3, which would name png, yet both files end in .jpg
    // because of the attachment's type.
    fake.SetAttachments("getEMapIconImage", {{"<getEMapIconImage attachment>", "image/jpeg", icon}});
    const size_t before = fake.Calls().size();
    agent->DownloadAllIcons();
    // One request per listed icon, made in list order; each request's text carries its icon's id.
    ASSERT_TRUE(WaitForCalls(before + 2));
    ASSERT_TRUE(xatest::WaitUntil([&] { return File("Icon_22.jpg") == icon; }));
    EXPECT_EQ(File("Icon_21.jpg"), icon);
    EXPECT_EQ(File("Icon_22.jpg"), icon);
    const auto calls = fake.Calls();
    EXPECT_NE(calls[before].request.find("21"), std::string::npos);
    EXPECT_NE(calls[before + 1].request.find("22"), std::string::npos);
}

TEST_F(EMapImageAgentTest, AttachmentsThatAreNotPicturesOrTooLargeWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<xatest::FakeAttachment> attachments;
        const char* written;  // the file written, or null
    };
    const std::string bytes = Picture("x");
    // Only an attachment whose content id is exactly the operation's and whose type is a known
    // image type with no parameters is written. Among several attachments, the first usable one
    // wins, so the gif is kept and the later png is ignored.
    const std::vector<Case> cases = {
        {"unknown type", {{"<getEMapImage attachment>", "image/webp", bytes}}, nullptr},
        {"type with parameters", {{"<getEMapImage attachment>", "image/png; q=1", bytes}}, nullptr},
        {"other id", {{"<getEMapIconImage attachment>", "image/png", bytes}}, nullptr},
        {"id with a longer tail", {{"<getEMapImage attachment>x", "image/png", bytes}}, nullptr},
        {"first usable one", {{"<getEMapImage attachment>", "text/plain", "no"},
                              {"<getEMapImage attachment>", "image/gif", bytes},
                              {"<getEMapImage attachment>", "image/png", "late"}}, "Image_%1.gif"},
    };
    // Each case uses a fresh id, starting at 101, so a written file names its own case.
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        fake.SetAttachments("getEMapImage", c.attachments);
        const size_t before = fake.Calls().size();
        agent->DownloadImage(id);
        ASSERT_TRUE(WaitForCalls(before + 1));
        // The next request runs after this one's file is written.
        ASSERT_EQ(agent->RequestIconIdList(true), 1000);
        QDir folderDir(Q(folder));
        const QStringList files = folderDir.entryList(QDir::Files);
        if (c.written) {
            const std::string name = QString::fromLatin1(c.written).arg(id).toStdString();
            EXPECT_TRUE(xatest::WaitUntil([&] { return File(name) == bytes; }));
            // Removing the written file keeps the folder empty for the next case's check.
            QFile::remove(Q(folder) + "/" + QString::fromLatin1(c.written).arg(id));
        } else {
            // The listing was taken after the follow-up request returned, so any write by this
            // download would already appear.
            EXPECT_TRUE(files.isEmpty()) << files.join(",").toStdString();
        }
    }

    // Past the context's reply limit the call fails and nothing is written.
    const std::string huge(xaagent::kSoapReplyBytes + 1024, 'p');
    fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", huge}});
    const size_t before = fake.Calls().size();
    agent->DownloadImage(7);
    ASSERT_TRUE(WaitForCalls(before + 1));
    ASSERT_EQ(agent->RequestIconIdList(true), 1000);
    // Besides writing nothing, the oversized call leaves the agent able to answer the next
    // request.
    EXPECT_TRUE(QDir(Q(folder)).entryList(QDir::Files).isEmpty());
}

TEST_F(EMapImageAgentTest, WithoutAFolderNothingIsWritten)
{
    ListImages({{1, 300, 3}});
    fake.SetAttachments("getEMapImage", {{"<getEMapImage attachment>", "image/png", Picture("one")}});
    const auto working = std::filesystem::current_path();
    // Working from the temporary directory means a file written against an empty folder path lands
    // somewhere the loop below can see it.
    std::filesystem::current_path(dir.Path());
    agent->SetFolder(QString());
    ASSERT_EQ(agent->RequestImageIdList(true), 1000);
    // With no folder there is no path, even for an image the list names.
    EXPECT_EQ(agent->GetImagePath(1), QString());
    agent->DownloadImage(1);
    agent->DownloadChangedImages();
    ASSERT_TRUE(WaitForCalls(3));
    ASSERT_EQ(agent->RequestIconIdList(true), 1000);
    // The working directory is restored before the check so it does not depend on the process's
    // directory.
    std::filesystem::current_path(working);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    // An empty folder joined with "/" would give this root path.
    EXPECT_FALSE(QFile::exists("/Image_1.png"));
}

TEST_F(EMapImageAgentTest, UploadRunsInOneTransactionAndStoresTheCopy)
{
    ms::np__beginCommitResponse commit;
    commit.commitId = 41;
    fake.SetReply("beginCommit", commit);
    int storedId = 305;
    ms::np__setEMapImageResponse stored;
    // The reply points at storedId, and the test later sets it to 306 for the next upload's reply.
    stored.returnId = &storedId;
    fake.SetReply("setEMapImage", stored);
    const std::string bytes = Picture("map", 1234);
    // The suffix is upper case, yet it still yields image/png and a copy named Image_305.png.
    const std::string source = dir.File("Floor.PNG");
    xatest::WriteFile(source, bytes);

    SEMapIndicatorItem item;
    item.imageId = 12;
    // The wrapper starts with image id 12, which the setEMapImage request carries as ">12<".
    CEMapWrapper map(item);
    map.SetImagePath(Q(source));
    SignalLog log(*agent);
    // With true the three calls have all finished when UploadImage returns, so they are checked at
    // once.
    agent->UploadImage(&map, true);

    EXPECT_EQ(Operations(), (std::vector<std::string>{"beginCommit", "setEMapImage", "endCommit"}));
    const auto calls = fake.Calls();
    ASSERT_EQ(calls[1].attachments.size(), 1u);
    EXPECT_EQ(calls[1].attachments[0].contentId, "<setEMapImage attachment>");
    EXPECT_EQ(calls[1].attachments[0].type, "image/png");
    EXPECT_EQ(calls[1].attachments[0].bytes, bytes);
    EXPECT_EQ(calls[1].commitId, std::optional<unsigned>(41));
    EXPECT_NE(calls[1].request.find(">12<"), std::string::npos);
    // Both the write and the end carry the id that beginCommit returned.
    EXPECT_EQ(calls[2].commitId, std::optional<unsigned>(41));
    EXPECT_EQ(log.Of("uploaded").size(), 1u);
    EXPECT_TRUE(log.Of("failed").empty());
    // On success the wrapper takes the id the server returned, and the copy is stored under that
    // id.
    EXPECT_EQ(map.GetImageId(), 305);
    EXPECT_EQ(File("Image_305.png"), bytes);
    EXPECT_EQ(agent->GetImagePath(305), Q(folder) + "/Image_305.png"); // index 3
    EXPECT_FALSE(agent->IsImageOutdated(305, 1234));

    // A ".jpeg" file records extension 0 and its copy is found there.
    const std::string jpeg = dir.File("plan.jpeg");
    xatest::WriteFile(jpeg, bytes);
    map.SetImagePath(Q(jpeg));
    storedId = 306;
    // With false the upload is queued, so the test waits for the table entry.
    agent->UploadImage(&map, false);
    // The signal comes before the copy and the table entry.
    ASSERT_TRUE(xatest::WaitUntil([&] { return !agent->GetImagePath(306).isEmpty(); }));
    EXPECT_EQ(log.Of("uploaded").size(), 2u);
    EXPECT_EQ(agent->GetImagePath(306), Q(folder) + "/Image_306.jpg");
    EXPECT_EQ(File("Image_306.jpg"), bytes);

    // A failed write still ends the transaction; the signal has its code.
    fake.SetFault("setEMapImage", {true, "full", "<errorData><errorCode>4004</errorCode></errorData>"});
    const size_t before = fake.Calls().size();
    agent->UploadImage(&map, true);
    const auto after = fake.Calls();
    // The transaction is begin, the failing write, then end: three calls.
    ASSERT_EQ(after.size(), before + 3);
    EXPECT_EQ(after[before + 2].operation, "endCommit");
    EXPECT_EQ(after[before + 2].commitId, std::optional<unsigned>(41));
    EXPECT_EQ(log.Of("failed"), std::vector<int>{4004});
    // A failed write leaves the wrapper's id from the last success.
    EXPECT_EQ(map.GetImageId(), 306);

    // A refused begin: no write, no end.
    fake.SetFault("beginCommit", {true, "busy", "<errorData><errorCode>4005</errorCode></errorData>"});
    agent->UploadImage(&map, true);
    // Only beginCommit was sent, one call past the three of the failed write.
    EXPECT_EQ(fake.Calls().size(), before + 4);
    EXPECT_EQ(log.Of("failed"), (std::vector<int>{4004, 4005}));

    // Unknown suffix, no suffix, empty or missing file: nothing is sent, no signal.
    xatest::WriteFile(dir.File("empty.png"), "");
    xatest::WriteFile(dir.File("map.webp"), bytes);
    xatest::WriteFile(dir.File("noext"), bytes);
    for (const char* name : {"map.webp", "noext", "empty.png", "missing.png"}) {
        map.SetImagePath(Q(dir.File(name)));
        agent->UploadImage(&map, true);
    }
    // None of the four files produced a call, and the signal counts below are unchanged.
    EXPECT_EQ(fake.Calls().size(), before + 4);
    EXPECT_EQ(log.Of("uploaded").size(), 2u);
    EXPECT_EQ(log.Of("failed").size(), 2u);
}

} // namespace
}  // namespace e_map_image_agent_test
