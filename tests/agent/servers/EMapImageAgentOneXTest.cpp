// The e-map image agent of the 1.x servers through the protocol library's
// stand-in: id lists, downloads named by the server's format text (and only
// by a known one), the upload as the stand-in journals it, and a missing
// library.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/rpc/SoapResultCodes.h"
#include "agent/servers/EMapImageAgentOneX.h"
#include "agent/servers/ServerSettingCache.h"
#include "agent/wrappers/EMapWrapper.h"
#include "tests/agent/support/OracleScript.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace e_map_image_agent_one_x_test {
namespace {

// The fixture file is named after this port, and the agents address the same port.
constexpr int kPort = 4711;

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Binary image bytes are carried in the JSON fixture as base64 text.
std::string Base64(const std::string& bytes)
{
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

class EMapImageAgentOneXTest : public ::testing::Test {
protected:
    // Both environment variables stay set for as long as their ScopedEnv members live, which is
    // the whole test. The fixtures directory is created first so that WriteFixture can write into
    // it.
    void SetUp() override
    {
        std::filesystem::create_directories(dir.Path() / "fixtures");
        fixtures = std::make_unique<xatest::ScopedEnv>("XA_VORUN1X_FIXTURES", (dir.Path() / "fixtures").string());
        journal = std::make_unique<xatest::ScopedEnv>("XA_STANDIN_JOURNAL", dir.File("journal.txt"));
        folder = dir.File("emap");
    }

    // The accounts entry matches the credentials MakeAgent sets. The `more` argument must be JSON
    // members, and each call overwrites the previous fixture.
    void WriteFixture(const std::string& more)
    {
        std::ofstream(dir.Path() / "fixtures" / ("127.0.0.1:" + std::to_string(kPort) + ".json"))
            << R"({"accounts": [{"user": "admin", "password": "secret"}], )" << more << "}";
    }

    // The library name can be changed so that a test can ask for one that is not present.
    std::unique_ptr<CEMapImageAgentOneX> MakeAgent(const char* library = "Vorun1XRPCProtocol")
    {
        auto agent = std::make_unique<CEMapImageAgentOneX>(&cache, library);
        agent->SetAddressText(Q("http://127.0.0.1:" + std::to_string(kPort)));
        agent->SetUserName("admin");
        agent->SetPassword("secret");
        agent->SetFolder(Q(folder));
        return agent;
    }

    // The journalled calls without their set-up lines.
    std::vector<std::string> Calls()
    {
        // Set-up lines starting with "set" are dropped except setEMapImage, and so is the "close
        // -" line.
        std::vector<std::string> calls;
        for (const std::string& line :
             xatest::RunAgentOracle(XA_AGENT_ORACLES, "onex_journal.py", {dir.File("journal.txt")}))
            if (line.rfind("set", 0) != 0 || line.rfind("setEMapImage", 0) == 0)
                if (line != "close -")
                    calls.push_back(line);
        return calls;
    }

    xatest::TempDir dir;
    std::unique_ptr<xatest::ScopedEnv> fixtures;
    std::unique_ptr<xatest::ScopedEnv> journal;
    CLocalServerSettingCache cache;
    std::string folder;
};

TEST_F(EMapImageAgentOneXTest, ListsAndDownloadsComeThroughTheProtocolLibrary)
{
    const std::string png = "\x89PNG\r\n\x1a\nfirst";
    const std::string jpeg = "\xff\xd8\xff\xe0jpeg";
    WriteFixture(R"("emapImages": [{"id": 1, "size": 13, "imageType": 3}, {"id": 2, "size": 5, "imageType": 9}],
                    "emapIcons": [{"id": 5, "size": 4, "iconType": 2, "imageType": 0},
                                  {"id": 6, "size": 4, "iconType": 2, "imageType": 1}],
                    "emapImageData": {"1": {"format": "png", "base64": ")" + Base64(png) + R"("},
                                      "2": {"format": "../../escape", "base64": ")" + Base64(png) + R"("},
                                      "3": {"format": "webp", "base64": ")" + Base64(png) + R"("},
                                      "4": {"format": "JPEG", "base64": ")" + Base64(jpeg) + R"("}},
                    "emapIconData": {"5": {"format": "bmp", "base64": ")" + Base64(jpeg) + R"("}})");
    auto agent = MakeAgent();
    // Both list requests are expected to return 1000.
    EXPECT_EQ(agent->RequestImageIdList(true), 1000);
    EXPECT_EQ(agent->RequestIconIdList(true), 1000);
    EXPECT_EQ(agent->GetImagePath(1), Q(folder) + "/Image_1.png");
    // Image 2, whose imageType is 9, gets no path.
    EXPECT_EQ(agent->GetImagePath(2), QString());
    // Icons 5 and 6 both have iconType 2, and the lookup returns 6.
    EXPECT_EQ(agent->FindIconIdByType(2), 6);
    // The listed path for icon 5 ends in .jpg, while the download below names its file from the
    // "bmp" format text.
    EXPECT_EQ(agent->GetIconPath(5), Q(folder) + "/Icon_5.jpg");
    // The lists are not cached: the reloads have nothing to do.
    EXPECT_TRUE(agent->ReloadImageIdList(true));
    EXPECT_FALSE(cache.IsChanged());

    for (const int id : {1, 2, 3, 4})
        agent->DownloadImage(id);
    agent->DownloadIcon(5);
    // The downloads finish later, so the test polls for the icon file before reading the images.
    ASSERT_TRUE(xatest::WaitUntil([&] { return xatest::ReadFile(folder + "/Icon_5.bmp") == jpeg; }));
    EXPECT_EQ(xatest::ReadFile(folder + "/Image_1.png"), png);
    // The upper-case "JPEG" format is written with a .jpg extension.
    EXPECT_EQ(xatest::ReadFile(folder + "/Image_4.jpg"), jpeg);
    // Unknown formats write nothing, anywhere.
    EXPECT_EQ(QDir(Q(folder)).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(QDir(Q(dir.File(""))).entryList({"escape*"}, QDir::Files).size(), 0);
    EXPECT_FALSE(QFile::exists(Q(dir.Path().parent_path().string() + "/escape")));

    // Images 3 and 4 are fetched even though they are not in the image list.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"getEMapImageIDList -", "getEMapIconImageIDList -",
                                                 "getEMapImage 1", "getEMapImage 2", "getEMapImage 3",
                                                 "getEMapImage 4", "getEMapIconImage 5"}));
}

TEST_F(EMapImageAgentOneXTest, UploadSendsTheFileAndFailuresAreSignalled)
{
    WriteFixture(R"("emapStoredId": 500)");
    auto agent = MakeAgent();
    std::vector<int> failures;
    int uploads = 0;
    // Direct connections update the counters inside the upload call itself, so they can be checked
    // right after it returns.
    QObject::connect(agent.get(), &IEmapAgent::ImageUploaded, agent.get(), [&] { ++uploads; }, Qt::DirectConnection);
    QObject::connect(agent.get(), &IEmapAgent::ImageUploadFail, agent.get(),
                     [&](int code) { failures.push_back(code); }, Qt::DirectConnection);
    const std::string bytes(777, 'm');
    // The upper-case .PNG name is stored under the lower-case .png extension.
    xatest::WriteFile(dir.File("Floor.PNG"), bytes);
    SEMapIndicatorItem item;
    item.imageId = 12;
    CEMapWrapper map(item);
    map.SetImagePath(Q(dir.File("Floor.PNG")));

    // The id 500 stored by the server replaces the map's image id 12, and the file is copied into
    // the folder under that id.
    agent->UploadImage(&map, true);
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(map.GetImageId(), 500);
    EXPECT_EQ(agent->GetImagePath(500), Q(folder) + "/Image_500.png");
    EXPECT_EQ(xatest::ReadFile(folder + "/Image_500.png"), bytes);
    const std::string md5 = QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5)
                                .toHex()
                                .toStdString();
    // The journal records the map's original id 12 together with the format, size and MD5 of the
    // bytes sent.
    EXPECT_EQ(Calls(), std::vector<std::string>{"setEMapImage 12 format=png size=777 md5=" + md5});

    // The fixture is rewritten so that setEMapImage answers 401. The failure is signalled with the
    // mapped code, and the map keeps image id 500.
    WriteFixture(R"("results": {"setEMapImage": 401})");
    agent->UploadImage(&map, true);
    EXPECT_EQ(failures, std::vector<int>{xaagent::MapOneXRpcResultCode(401)});
    EXPECT_EQ(map.GetImageId(), 500);

    // Without the library: the unreachable server's code, nothing written.
    auto orphan = MakeAgent("NoSuchProtocolLibrary");
    // A library that cannot be loaded gives the mapped code for 10003.
    EXPECT_EQ(orphan->RequestImageIdList(true), xaagent::MapOneXRpcResultCode(10003));
    QObject::connect(orphan.get(), &IEmapAgent::ImageUploadFail, orphan.get(),
                     [&](int code) { failures.push_back(code); }, Qt::DirectConnection);
    // The failed upload adds a second failure, leaves the upload count at 1, and the file written
    // earlier is not replaced.
    orphan->UploadImage(&map, true);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(uploads, 1);
}

} // namespace
}  // namespace e_map_image_agent_one_x_test
