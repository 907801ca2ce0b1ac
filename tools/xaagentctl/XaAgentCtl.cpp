// xaagentctl: runs operations of the agent library from a shell.
//   xaagentctl id --kind K (--address A --port P | --mac M)
//   xaagentctl time (--from-iso T | --to-iso TICKS)
//   xaagentctl version A B
//   xaagentctl cipher (--encrypt TEXT | --decrypt BASE64) [--key HEX16]
//   xaagentctl xml KIND < text
//   xaagentctl engine-live --host H --port N [--user U --password P] [--path P]
//                          [--profile N] [--frames K] [--md5]
//   xaagentctl camera-live --host H --port N --user U --password P --kind K --channel C
//                          --profile N --profile-name NAME [--stream-port N] [--frames K] [--md5]
//   xaagentctl playback --host H --port P --user U --password PW --device D [--profile N] --seek ISO
//                       [--frames K] [--md5]
//   xaagentctl thumbnail --host H --port P --user U --password PW --device D --at ISO [--md5]
//   xaagentctl rpc --endpoint URL --user U [--password W] --op OP [--session N --server ID]
//   xaagentctl core [--library PATH]
//   xaagentctl login --core --server H:P [--server H:P ...] --user U [--password W] [--type T]
//                    [--logout H:P@SECONDS] [--relogin H:P@SECONDS] [--seconds N] [--library PATH]
//   xaagentctl multisite --server H:P --user U [--password W] [--second-password W] [--root DIR]
//                        [--sub NAME] [--seconds N] [--library PATH]
//   xaagentctl confirm --lan H:P --wan H:P --user U [--password W] [--session N --server ID] [--seconds N]
//   xaagentctl login --address H --port P --user U [--password W] [--type T] [--engine-script F] [--bg]
//                    [--seconds N]   (every session signal as a line; session texts on standard error)
//   xaagentctl read --kind 4 --address H --port P --user U [--password W] [--session N] --step C[,C...]
//                   [--id X] [--ids a,b] [--text-a A --text-b B --session-key K]
//   xaagentctl video-logs --server S --device D --from ISO --to ISO [--host H --port P]
//   xaagentctl steps --list post-login|background|event:ID --address H --port P --user U [--password W] ...
//   xaagentctl write --what matrices|users|groups|commit [--op OP] --input FILE.json --address H --port P ...
//   xaagentctl tree --kind K --servers S.json --devices D.json [--then S2.json D2.json]
//   xaagentctl local --folder DIR [--name N]   (also local-source)
//   xaagentctl export --host H --port P --user U --server S --device D --from ISO --to ISO --format N --out PATH
//   xaagentctl backup --host H --port P --user U --server S --device D --from ISO --to ISO --folder DIR
//   xaagentctl motion --clip F --from ISO --to ISO [--mask M] [--sensitivity L] [--duration L]
//   xaagentctl recording --variant twox|jqd|onex|xaxp --host H --port P --session N --server S [--target T]
//                        [--host-server H] [--user U] OPERATION ARGS...   (signals on standard error)
//   xaagentctl metadata-query --server-kind analytics|metadata --server S --target T --device S:D[,S:D...]
//                             --from ISO --to ISO [--logs] [--host H --port P --user U --password W]
// Each result is one JSON object on one line of standard output (64-bit ids
// and ticks as decimal strings); the library's progress texts and warnings go
// to standard error. Exit status: 0 success, 1 the operation failed, 2 no
// answer, 64 usage. `xml` is the exception: it writes the wrapper's XML text
// as read from standard input, not JSON.
#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "agent/core/CipherKeySetting.h"
#include "agent/core/Progress.h"
#include "agent/core/ServerId.h"
#include "agent/core/StringCipher.h"
#include "agent/core/Time64.h"
#include "agent/core/Version.h"
#include "AudioEncodeCommand.h"
#include "CacheCommand.h"
#include "CameraLive.h"
#include "PlaybackCommand.h"
#include "CommandOptions.h"
#include "ConfirmCommand.h"
#include "CoreCommand.h"
#include "EngineLive.h"
#include "ExitCodes.h"
#include "BackupCommand.h"
#include "ExportCommand.h"
#include "LoginCommand.h"
#include "MultisiteCommand.h"
#include "MetadataQueryCommand.h"
#include "MotionCommand.h"
#include "ProblemMessage.h"
#include "ReadCommand.h"
#include "RecordingCommand.h"
#include "RpcCommand.h"
#include "StepsCommand.h"
#include "LocalCommand.h"
#include "TreeCommand.h"
#include "VideoLogCommand.h"
#include "WriteCommand.h"
#include "XmlCommand.h"

namespace {

const char* const kUsage =
    "usage: xaagentctl id --kind K (--address A --port P | --mac M)\n"
    "       xaagentctl time (--from-iso T | --to-iso TICKS)\n"
    "       xaagentctl version A B\n"
    "       xaagentctl cipher (--encrypt TEXT | --decrypt BASE64) [--key HEX16]\n"
    "       xaagentctl xml (launchers|bookmarks|groups|layout|folder|carousel|panoramas) < TEXT\n"
    "       xaagentctl engine-live --host H --port N [--user U --password P] [--path P] [--profile N]\n"
    "                              [--frames K] [--md5]\n"
    "       xaagentctl camera-live --host H --port N --user U --password P --kind K --channel C --profile N\n"
    "                              --profile-name NAME [--stream-port N] [--frames K] [--md5]\n"
    "       xaagentctl playback --host H --port P --user U --password PW --device D [--profile N] --seek ISO\n"
    "                           [--frames K] [--md5]\n"
    "       xaagentctl thumbnail --host H --port P --user U --password PW --device D --at ISO [--md5]\n"
    "       xaagentctl rpc --endpoint http://H:P --user U [--password W] --op beginCommit|serviceConfirm|addressConfirm\n"
    "                      [--session N --server ID]   (password also from XAAGENTCTL_PASSWORD)\n"
    "       xaagentctl cache (get|put|list) --folder F --user U [--typed NAME --id N | --client TYPE --name N] [--text T]\n"
    "       xaagentctl core [--library PATH]\n"
    "       xaagentctl login --core --server H:P [--server H:P ...] --user U [--password W] [--type T]\n"
    "                        [--logout H:P@SECONDS] [--relogin H:P@SECONDS] [--seconds N] [--library PATH]\n"
    "       xaagentctl multisite --server H:P --user U [--password W] [--second-password W] [--root DIR]\n"
    "                            [--sub NAME] [--seconds N] [--library PATH]\n"
    "       xaagentctl confirm --lan H:P --wan H:P --user U [--password W] [--session N --server ID] [--seconds N]\n"
    "       xaagentctl login --address H --port P --user U [--password W] [--type T] [--engine-script F] [--bg]\n"
    "                        [--seconds N]\n"
    "       xaagentctl read --kind 4 --address H --port P --user U [--password W] [--session N] --step C[,C...]\n"
    "                       [--id X] [--ids a,b] [--text-a A --text-b B --session-key K]\n"
    "       xaagentctl video-logs --server S --device D --from ISO --to ISO [--host H --port P]\n"
    "       xaagentctl steps --list post-login|background|event:ID --address H --port P --user U [--password W]\n"
    "                        [--session N] [--server ID] [--ids a,b] [--texts t1,t2]\n"
    "       xaagentctl write --what matrices|users|groups|commit [--op add|modify|remove|order|mapping]\n"
    "                        --input FILE.json --address H --port P --user U [--password W] [--session N]\n"
    "       xaagentctl tree --kind K --servers S.json --devices D.json [--then S2.json D2.json]\n"
    "       xaagentctl local --folder DIR [--name N]\n"
    "       xaagentctl export --host H --port P --user U --server S --device D --from ISO --to ISO\n"
    "                         --format N --out PATH\n"
    "       xaagentctl backup --host H --port P --user U --server S --device D --from ISO --to ISO\n"
    "                         --folder DIR\n"
    "       xaagentctl motion --clip F --from ISO --to ISO [--mask M] [--sensitivity L] [--duration L]\n"
    "       xaagentctl recording --variant twox|jqd|onex|xaxp --host H --port P --session N --server S [--target T]\n"
    "                            [--host-server H] [--user U] OPERATION ARGS...  (recording --list)\n"
    "       xaagentctl metadata-query --server-kind analytics|metadata --server S --target T\n"
    "                                 --device S:D[,S:D...] --from ISO --to ISO [--logs]\n"
    "                                 [--host H --port P --user U --password W]\n"
    "       xaagentctl audio-encode --encoder N < PCM > ENCODED   (0 mu-law, 1 A-law, 2 G.726 16 kbit/s)\n";

int Usage(const std::string& problem)
{
    if (!problem.empty())
        std::cerr << "xaagentctl: " << problem << "\n";
    std::cerr << kUsage;
    return kExitUsage;
}

void Print(const QJsonObject& object)
{
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
    std::cout.flush();
}

QString Decimal(uint64_t value)
{
    return QString::number(static_cast<qulonglong>(value));
}

QString Decimal(int64_t value)
{
    return QString::number(static_cast<qlonglong>(value));
}

bool ReadInt64(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    size_t used = 0;
    try {
        value = std::stoll(text, &used, 10);
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size();
}

int RunId(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--kind", "--address", "--port", "--mac"}, options, problem))
        return Usage(problem);
    int64_t kind = 0;
    if (!options.count("--kind") || !ReadInt64(options["--kind"], kind))
        return Usage("id needs --kind with a number");
    const bool byAddress = options.count("--address") > 0;
    const bool byMac = options.count("--mac") > 0;
    if (byAddress == byMac || byAddress != (options.count("--port") > 0))
        return Usage("id needs either --address and --port or --mac");

    uint64_t id = 0;
    QJsonObject result;
    result["kind"] = static_cast<int>(kind);
    if (byAddress) {
        int64_t port = 0;
        if (!ReadInt64(options["--port"], port) || port < 0 || port > 65535)
            return Usage("--port needs a number 0 to 65535");
        id = MakeServerIdFromAddress(static_cast<int>(kind), options["--address"], static_cast<int>(port));
        result["address"] = QString::fromStdString(options["--address"]);
        result["port"] = static_cast<int>(port);
    } else {
        const std::string& mac = options["--mac"];
        uint8_t bytes[kServerIdValueLength];
        // "001a2b3c4d5e" or with a separator after each pair.
        const bool separated = mac.size() > 2 && !std::isxdigit(static_cast<unsigned char>(mac[2]));
        if (separated)
            ParseMacTextWithSeparators(mac, bytes, sizeof bytes);
        else
            ParseMacText(mac, bytes, sizeof bytes);
        id = MakeServerIdFromBytes(static_cast<int>(kind), bytes, sizeof bytes);
        result["mac"] = QString::fromStdString(mac);
    }
    result["id"] = Decimal(id);
    Print(result);
    return id != 0 ? kExitOk : kExitFailed;
}

int RunTime(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--from-iso", "--to-iso"}, options, problem))
        return Usage(problem);
    if (options.size() != 1)
        return Usage("time needs one of --from-iso and --to-iso");

    QJsonObject result;
    if (options.count("--from-iso")) {
        const QString text = QString::fromStdString(options["--from-iso"]);
        const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
        const time64_t ticks = QDateTimeToTime64(dateTime);
        result["iso"] = text;
        if (!dateTime.isValid()) {
            result["error"] = QStringLiteral("not an ISO 8601 date and time");
            Print(result);
            return kExitFailed;
        }
        result["ticks"] = Decimal(ticks);
        Print(result);
        return kExitOk;
    }
    int64_t ticks = 0;
    if (!ReadInt64(options["--to-iso"], ticks) || ticks < 0)
        return Usage("--to-iso needs a count of ticks, 0 or more");
    const QDateTime dateTime = Time64ToQDateTime(ticks);
    result["ticks"] = Decimal(ticks);
    if (!dateTime.isValid() || dateTime.date().year() > 9999) {
        result["error"] = QStringLiteral("no ISO 8601 form for that instant");
        Print(result);
        return kExitFailed;
    }
    result["iso"] = dateTime.toString(Qt::ISODateWithMs);
    Print(result);
    return kExitOk;
}

int RunVersion(const std::vector<std::string>& args)
{
    if (args.size() != 2)
        return Usage("version needs two version texts");
    const CVersion a(args[0], 4);
    const CVersion b(args[1], 4);
    QJsonObject result;
    result["a"] = QString::fromStdString(a.ToString());
    result["aValid"] = a.IsValid();
    result["b"] = QString::fromStdString(b.ToString());
    result["bValid"] = b.IsValid();
    result["aLessThanB"] = a.IsLessThan(b);
    result["bLessThanA"] = b.IsLessThan(a);
    Print(result);
    return kExitOk;
}

int RunCipher(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> options;
    std::string problem;
    if (!ReadOptions(args, {"--encrypt", "--decrypt", "--key"}, options, problem))
        return Usage(problem);
    if (options.count("--encrypt") + options.count("--decrypt") != 1)
        return Usage("cipher needs one of --encrypt and --decrypt");
    uint64_t key = AgentStringCipherKey();
    if (options.count("--key") && !ParseCipherKeyHex(options["--key"], key))
        return Usage("--key needs 16 hexadecimal digits");
    CStringCipher cipher(static_cast<uint32_t>(key), static_cast<uint32_t>(key >> 32));

    QJsonObject result;
    if (options.count("--encrypt")) {
        const QString text = cipher.EncryptToString(QString::fromStdString(options["--encrypt"]));
        result["lastError"] = cipher.lastError();
        result["cipher"] = text;
        Print(result);
        return cipher.lastError() == 0 ? kExitOk : kExitFailed;
    }
    // Decoded here too, to tell a text that is no cipher text at all (bad
    // Base64, too short) from a decrypted empty text.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(options["--decrypt"]),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < 3) {
        result["error"] = QStringLiteral("not a cipher text");
        Print(result);
        return kExitFailed;
    }
    const QString text = QString::fromUtf8(cipher.DecryptToByteArray(decoded.decoded));
    result["lastError"] = cipher.lastError();
    if (cipher.lastError() != 0) {
        Print(result);
        return kExitFailed;
    }
    result["text"] = text;
    Print(result);
    return kExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    xaagent::SetProgressSink(PrintProgressText);
    if (argc < 2)
        return Usage("");
    const std::string command = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "id")
        return RunId(args);
    if (command == "time")
        return RunTime(args);
    if (command == "version")
        return RunVersion(args);
    if (command == "cipher")
        return RunCipher(args);
    if (command == "xml")
        return RunXml(args);
    if (command == "engine-live")
        return RunEngineLive(args);
    if (command == "camera-live")
        return RunCameraLive(args);
    if (command == "playback")
        return RunPlayback(args);
    if (command == "thumbnail")
        return RunThumbnail(args);
    if (command == "rpc")
        return RunRpc(args);
    if (command == "cache")
        return RunCache(args);
    if (command == "audio-encode")
        return RunAudioEncode(args);
    if (command == "confirm")
        return RunConfirm(args);
    if (command == "core")
        return RunCore(args);
    if (command == "login")
        return std::find(args.begin(), args.end(), "--core") != args.end() ? RunCoreLogin(args) : RunLogin(args);
    if (command == "multisite")
        return RunMultisite(args);
    if (command == "read")
        return RunRead(args);
    if (command == "video-logs")
        return RunVideoLogs(args);
    if (command == "steps")
        return RunSteps(args);
    if (command == "write")
        return RunWrite(args);
    if (command == "recording")
        return RunRecording(args);
    if (command == "export")
        return RunExport(args);
    if (command == "backup")
        return RunBackup(args);
    if (command == "motion")
        return RunMotion(args);
    if (command == "tree")
        return RunTree(args);
    if (command == "local" || command == "local-source")
        return RunLocal(args);
    if (command == "metadata-query")
        return RunMetadataQuery(args);
    return Usage("unknown command " + command);
}
