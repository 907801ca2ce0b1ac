// E-map and language-pack requests of CXASPClient against the fake server's
// settings service, with an ffmpeg-made JPEG as the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/peers/xasp/XaspFakeServer.h"
#include "tests/peers/xasp/XaspSettingsService.h"
#include "tests/station/xasp/XaspSettingsRig.h"
#include "tests/station/xasp/XaspTestClient.h"
#include "tests/support/DebugCapture.h"
#include "tests/support/FfmpegOracle.h"
#include "tests/support/TempDir.h"
#include "xasp/XASPClient.h"

namespace xasp_client_files_test {
using namespace xatest;
namespace fs = std::filesystem;

namespace {

// Session number sent by every request of this file; the golden heads expect 4242.
constexpr uint32_t kSession = 4242;

using FilesRig = XaspSettingsRig;

} // namespace

TEST(XASPClientFiles, RequestsEqualTheirGoldenTexts)
{
    // Each golden case gives a name, a call taking the URL and a temporary folder, the expected
    // head and the expected body. ExpectGoldenRequests runs them against a settings service built
    // from the options below.
    const std::vector<XaspGoldenRequest> cases = {
        {"EMAPGETVERSION",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             int version = 0;
             // Also checks the reply value: 3 is the e-map version the settings service reports.
             return c.GetEMapVersion(url, kSession, version) && version == 3;
         },
         "EMAPGETVERSION xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n", ""},
        {"EMAPGETFILE",
         [](CXASPClient& c, const std::string& url, const TempDir& d) {
             // Only the download requests carry Client-Version, followed by the requested file
             // name.
             return c.GetEMapFile(url, kSession, d.File("maps"), "floor1.jpg");
         },
         "EMAPGETFILE xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nClient-Version: 4.1.0\r\n"
         "EMap-FileName: floor1.jpg\r\n\r\n",
         ""},
        {"EMAPSETFILE upload",
         [](CXASPClient& c, const std::string& url, const TempDir& d) {
             // The 6 bytes written here become Content-Length 6 and the request body.
             WriteFile(d.File("up.bmp"), "BMdata");
             // Mode 1 uploads from a path. The delete cases pass 2 here and 0 later, and both send
             // DeleteFile 1 with the bare name and an empty body.
             return c.SetEMapFile(url, kSession, d.File("up.bmp"), 1);
         },
         "EMAPSETFILE xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nDeleteFile: 0\r\n"
         "File-Name: up.bmp\r\nContent-Length: 6\r\n\r\n",
         "BMdata"},
        {"EMAPSETFILE delete",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             return c.SetEMapFile(url, kSession, "floor1.jpg", 2);
         },
         "EMAPSETFILE xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nDeleteFile: 1\r\n"
         "File-Name: floor1.jpg\r\nContent-Length: 0\r\n\r\n",
         ""},
        {"LANGPACKGETVERSION",
         [](CXASPClient& c, const std::string& url, const TempDir&) {
             std::string version;
             return c.GetLangPackVersion(url, kSession, version) && version == "5.2.1";
         },
         "LANGPACKGETVERSION xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\n\r\n", ""},
        {"LANGPACKGETFILE",
         [](CXASPClient& c, const std::string& url, const TempDir& d) {
             // The language pack call takes a folder, unlike GetEMapFile, which takes a prefix.
             return c.GetLangPackFile(url, kSession, d.Path().string(), "de.lng");
         },
         "LANGPACKGETFILE xasp://127.0.0.1 XASP/1.0\r\nCSeq: 0\r\nUser-Session-No: 4242\r\nClient-Version: 4.1.0\r\n"
         "LangPack-FileName: de.lng\r\n\r\n",
         ""},
    };
    // The server is seeded with both files, so the download cases get bytes to write.
    XaspSettingsOptions options;
    options.emapFiles["floor1.jpg"] = "jpeg";
    options.langPackFiles["de.lng"] = "Hallo";
    ExpectGoldenRequests(cases, options);
}

TEST(XASPClientFiles, DownloadsLandAtPrefixPlusNameAndInTheFolder)
{
    FilesRig rig;
    // MakeTestJpeg returns the JPEG's bytes, and an empty string when ffmpeg made none.
    const std::string jpeg = MakeTestJpeg("320x240", rig.dir.File("made.jpg"));
    ASSERT_FALSE(jpeg.empty()) << "ffmpeg made no JPEG";
    const std::string url = rig.server.Url();

    // Upload from a path: only its last component names the server file.
    fs::create_directories(rig.dir.Path() / "local" / "plans");
    WriteFile(rig.dir.File("local/plans/floor1.jpg"), jpeg);
    // The file is read from a nested local path, but only "floor1.jpg" is sent as File-Name.
    ASSERT_TRUE(rig.client.SetEMapFile(url, kSession, rig.dir.File("local/plans/floor1.jpg"), 1));
    EXPECT_EQ(rig.server.Requests("EMAPSETFILE").back().Header("File-Name"), "floor1.jpg");
    ASSERT_EQ(rig.service.EMapFiles().count("floor1.jpg"), 1u);
    EXPECT_EQ(rig.service.EMapFiles().at("floor1.jpg"), jpeg);

    // The e-map prefix is put right before the name, no separator between.
    ASSERT_TRUE(rig.client.GetEMapFile(url, kSession, rig.dir.File("maps"), "floor1.jpg"));
    // The prefix ".../maps" plus "floor1.jpg" gives ".../mapsfloor1.jpg"; no separator is added.
    EXPECT_EQ(ReadFile(rig.dir.File("mapsfloor1.jpg")), jpeg);
    // ffprobe reads a width of 320, so the stored bytes are a whole, readable JPEG.
    EXPECT_EQ(ProbeVideo(rig.dir.File("mapsfloor1.jpg")).width, 320) << "ffprobe reads the JPEG";

    // Deleted on the server, the file cannot be fetched again.
    ASSERT_TRUE(rig.client.SetEMapFile(url, kSession, "floor1.jpg", 0));
    EXPECT_EQ(rig.service.EMapFiles().count("floor1.jpg"), 0u);
    // The failed fetch must leave no file behind at the prefixed path.
    EXPECT_FALSE(rig.client.GetEMapFile(url, kSession, rig.dir.File("again-"), "floor1.jpg"));
    EXPECT_FALSE(fs::exists(rig.dir.File("again-floor1.jpg")));
}

TEST(XASPClientFiles, LanguagePacksGoIntoTheFolderJoinedWithASlash)
{
    XaspSettingsOptions options;
    options.langPackFiles["floor1.bmp"] = "language pack";
    FilesRig rig(options);
    fs::create_directories(rig.dir.Path() / "lang");
    // The folder is given once without and once with a trailing slash; both must put the file at
    // lang/floor1.bmp.
    for (const std::string& folder : {rig.dir.File("lang"), rig.dir.File("lang") + "/"}) {
        // Removing the file before each pass makes the second pass prove a fresh write.
        fs::remove(rig.dir.File("lang/floor1.bmp"));
        ASSERT_TRUE(rig.client.GetLangPackFile(rig.server.Url(), kSession, folder, "floor1.bmp")) << folder;
        EXPECT_EQ(ReadFile(rig.dir.File("lang/floor1.bmp")), "language pack") << folder;
    }
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir.Path() / "lang"), fs::directory_iterator()), 1);
}

TEST(XASPClientFiles, ADownloadWithoutBytesFailsAndCreatesNothing)
{
    struct Case {
        const char* what;
        XaspCannedReply reply;
        XaspMethodFault fault;
    };
    XaspMethodFault none;
    XaspMethodFault negative;
    negative.contentLength = "-4";
    XaspMethodFault midBody;
    midBody.closeMidBody = true;
    // The cases are: a Content-Length of 0; no Content-Length; a fault that writes Content-Length
    // -4; a connection closed after part of the body; and a 404 status with a body.
    const Case cases[] = {
        {"Content-Length 0", {200, "", {{"Content-Length", "0"}}, ""}, none},
        {"no Content-Length", {200, "", {}, ""}, none},
        {"negative Content-Length", {200, "", {}, ""}, negative},
        {"connection closed in the body", {200, "", {}, "0123456789"}, midBody},
        {"status 404", {404, "", {}, "not found"}, none},
    };
    for (const Case& c : cases) {
        TempDir dir;
        XaspFakeServer server;
        for (const char* method : {"EMAPGETFILE", "LANGPACKGETFILE"}) {
            server.SetReply(method, c.reply);
            server.SetFault(method, c.fault);
        }
        CXASPClient client;
        AimXaspClient(client, server.Port(), 500);
        EXPECT_FALSE(client.GetEMapFile(server.Url(), kSession, dir.File("e-"), "a.jpg")) << c.what;
        EXPECT_FALSE(client.GetLangPackFile(server.Url(), kSession, dir.Path().string(), "b.jpg")) << c.what;
        // The folder stays empty, so no partial or empty file is created for either download.
        EXPECT_TRUE(fs::is_empty(dir.Path())) << c.what;
    }
}

TEST(XASPClientFiles, NamesThatAreNotPlainAreRefusedBeforeAnythingIsSent)
{
    FilesRig rig;
    WriteFile(rig.dir.File("ok.jpg"), "x");
    const std::string url = rig.server.Url();
    DebugCapture log;
    // The names cover parent and sub paths with either separator, "..", the empty name, a CRLF
    // that would add a header, an embedded NUL byte and a tab.
    const std::string names[] = {"../x.jpg", "sub/x.jpg", "a\\b.jpg", "..", "", "x.jpg\r\nDeleteFile: 1",
                                 std::string("x\0y", 3), "tab\there"};
    for (const std::string& name : names) {
        EXPECT_FALSE(rig.client.GetEMapFile(url, kSession, rig.dir.File("p-"), name)) << name;
        EXPECT_FALSE(rig.client.GetLangPackFile(url, kSession, rig.dir.Path().string(), name)) << name;
        EXPECT_FALSE(rig.client.SetEMapFile(url, kSession, name, 0)) << name;
    }
    // An upload whose path ends in a separator has no name to send.
    EXPECT_FALSE(rig.client.SetEMapFile(url, kSession, rig.dir.Path().string() + "/", 1));
    // A file that cannot be read is not announced either.
    EXPECT_FALSE(rig.client.SetEMapFile(url, kSession, rig.dir.File("missing.jpg"), 1));
    EXPECT_TRUE(rig.server.Requests().empty());
    EXPECT_EQ(rig.client.RequestCounter(), 0);
    // At least one refusal logs the "not a plain file name" message.
    EXPECT_TRUE(log.Contains("is not a plain file name"));
    // Only ok.jpg remains in the folder; the refused downloads created nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(rig.dir.Path()), fs::directory_iterator()), 1);
}

TEST(XASPClientFiles, FailuresOfTheRequestAreFalse)
{
    XaspFakeServer server;
    // A version 1 request answered with the 2.0 token is refused even with status 200.
    server.SetReply("EMAPGETVERSION", {200, "XASP/2.0", {{"EMap-Version", "9"}}, ""});
    server.SetReply("LANGPACKGETVERSION", {500, "", {{"LangPack-Version", "9"}}, ""});
    server.SetReply("EMAPSETFILE", {401, "", {}, ""});
    CXASPClient client;
    AimXaspClient(client, server.Port());
    int version = 1;
    EXPECT_FALSE(client.GetEMapVersion(server.Url(), kSession, version)) << "a reply in the other version";
    // The output keeps its old value when the request fails.
    EXPECT_EQ(version, 1);
    std::string word = "kept";
    EXPECT_FALSE(client.GetLangPackVersion(server.Url(), kSession, word));
    EXPECT_EQ(word, "kept");
    // A 401 status makes the delete report false.
    EXPECT_FALSE(client.SetEMapFile(server.Url(), kSession, "a.jpg", 0));
}
}  // namespace xasp_client_files_test
