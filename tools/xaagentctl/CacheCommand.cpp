/*
 * Implements the cache subcommand: list prints every entry of a login's cache file, get prints one
 * entry, and put saves one entry and reads it back to confirm it. An entry is addressed either by
 * a typed key name with a numeric id or by a client type with a name. All arguments are checked
 * before the cache is pointed at its file. Each result is printed as one compact JSON line on
 * standard output, and the reason for any failure goes through PrintProblem.
 */
#include "CacheCommand.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <iostream>
#include <algorithm>
#include <map>

#include "agent/servers/ServerSettingCache.h"
#include "ExitCodes.h"
#include "ProblemMessage.h"

namespace {

int CacheUsage(const std::string& problem)
{
    std::cerr << "xaagentctl: " << problem << "\n"
              << "usage: xaagentctl cache (get|put|list) --folder F --user U [--typed NAME --id N | --client TYPE --name N]"
                 " [--text T]\n";
    return kExitUsage;
}

void Print(const QJsonObject& object)
{
    std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

// Accepts only ASCII digits, plus one leading minus when allowSign is set. "-12" gives negative
// true and value 12, "" and "1a" fail, and a number beyond 64 bits fails through toULongLong's ok
// flag.
bool ParseNumber(const std::string& text, bool allowSign, quint64& value, bool& negative)
{
    QString digits = QString::fromStdString(text);
    negative = allowSign && digits.startsWith('-');
    if (negative)
        digits.remove(0, 1);
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
        ok = ok && c.isDigit() && c.unicode() < 128;
    value = ok ? digits.toULongLong(&ok, 10) : 0;
    return ok;
}

} // namespace

int RunCache(const std::vector<std::string>& args)
{
    if (args.empty())
        return CacheUsage("cache needs get, put or list");
    const std::string action = args[0];
    if (action != "get" && action != "put" && action != "list")
        return CacheUsage("cache needs get, put or list, not " + action);
    std::map<std::string, std::string> options;
    const std::vector<std::string> known = {"--folder", "--user", "--typed", "--id", "--client", "--name", "--text"};
    // Options come as name-value pairs after the action; a name given twice keeps its last value.
    for (size_t i = 1; i < args.size(); i += 2) {
        if (std::find(known.begin(), known.end(), args[i]) == known.end())
            return CacheUsage("unknown option " + args[i]);
        if (i + 1 >= args.size())
            return CacheUsage(args[i] + " needs a value");
        options[args[i]] = args[i + 1];
    }
    if (!options.count("--folder") || !options.count("--user") || options["--user"].empty())
        return CacheUsage("cache needs --folder and --user");
    // The user name becomes part of the cache file's path, so it may not contain a slash or be a
    // directory reference.
    if (options["--user"].find('/') != std::string::npos || options["--user"] == "." || options["--user"] == "..")
        return CacheUsage("--user must be a plain name");

    // Only a put makes the folder: a get or a list looks, and a command
    // refused for its options does nothing, so a folder that is not there
    // stays so.
    CLocalServerSettingCache cache;
    auto setFile = [&] {
        cache.SetFile(QString::fromStdString(options["--folder"]), QString::fromStdString(options["--user"]),
                      action == "put" ? CLocalServerSettingCache::MissingFolder::Make
                                      : CLocalServerSettingCache::MissingFolder::Leave);
    };

    if (action == "list") {
        // A size of 2 means options holds only --folder and --user, since both were required
        // above.
        if (options.size() != 2)
            return CacheUsage("cache list takes only --folder and --user");
        setFile();
        if (!cache.HasFile()) {
            Print(QJsonObject{{"error", "no cache file"}, {"file", cache.FilePath()}});
            return kExitFailed;
        }
        for (const auto& [key, text] : cache.ReadAllEntries())
            Print(QJsonObject{{"key", key}, {"text", QString::fromStdString(text)}});
        return kExitOk;
    }

    const bool typed = options.count("--typed") != 0;
    const bool client = options.count("--client") != 0;
    // Exactly one addressing form is allowed, each with its own second option and without the
    // other form's option.
    if (typed == client || (typed && (!options.count("--id") || options.count("--name")))
        || (client && (!options.count("--name") || options.count("--id"))))
        return CacheUsage("cache get/put needs --typed NAME --id N or --client TYPE --name N");
    if ((action == "put") != (options.count("--text") != 0))
        return CacheUsage("--text goes with put only, and put needs it");

    QJsonObject result;
    int typeId = 0;
    quint64 id = 0;
    int clientType = 0;
    if (typed) {
        typeId = CLocalServerSettingCache::TypeOfKeyName(QString::fromStdString(options["--typed"]));
        // The library returns 0 for a key name it does not know.
        if (typeId == 0)
            return CacheUsage("--typed needs a key name such as ViewTree, not " + options["--typed"]);
        bool negative = false;
        if (!ParseNumber(options["--id"], false, id, negative))
            return CacheUsage("--id needs a number 0 to 18446744073709551615");
        result["key"] = QString::fromStdString(options["--typed"]);
        result["type"] = typeId;
        result["id"] = QString::number(id);
    } else {
        quint64 magnitude = 0;
        bool negative = false;
        // The magnitude is capped at 2147483647, so -2147483648 is refused even though it fits in
        // an int.
        if (!ParseNumber(options["--client"], true, magnitude, negative) || magnitude > 2147483647u)
            return CacheUsage("--client needs a 32-bit number");
        clientType = negative ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
        result["client"] = clientType;
        result["name"] = QString::fromStdString(options["--name"]);
    }

    setFile();
    const std::string file = cache.FilePath().toStdString();
    // entry names the key only for the messages below.
    const std::string entry = typed ? options["--typed"] + "/" + std::to_string(id)
                                    : "ClientDefined/" + std::to_string(clientType) + "/" + options["--name"];
    // The library reads a key missing from an existing file as an empty text;
    // the tool tells an entry the file holds from one it does not.
    auto find = [&](std::string& text) {
        return typed ? cache.FindTyped(typeId, text, id) : cache.ReadClientDefined(clientType, options["--name"], text);
    };

    if (action == "put") {
        const std::string& text = options["--text"];
        const bool saved = typed ? cache.SaveTyped(typeId, text, id) : cache.SaveClientDefined(clientType, options["--name"], text);
        // The library's saves go on whether or not the file took the entry:
        // only the file read back tells.
        std::string stored;
        // written requires the save to report success, the entry to be found again, and the stored
        // text to equal the given one.
        const bool written = saved && find(stored) && stored == text;
        result["written"] = written;
        Print(result);
        if (written)
            return kExitOk;
        std::string why = cache.LastWriteProblem();
        // A save that reports false is explained by the fixed text below rather than by the
        // library's last write problem.
        if (!saved)
            why = "an empty text is no change to an entry this process never saved, so nothing was written";
        else if (why.empty())
            why = "it reads back as another text";
        PrintProblem("cache put: " + file + " does not hold " + entry + ": " + why);
        return kExitFailed;
    }
    std::string text;
    const bool found = find(text);
    result["found"] = found;
    if (found)
        result["text"] = QString::fromStdString(text);
    Print(result);
    if (found)
        return kExitOk;
    // When there is no file at all, the missing entry is reported as a missing file instead.
    if (cache.HasFile())
        PrintProblem("cache get: " + file + " holds no entry " + entry);
    else
        PrintProblem("cache get: " + file + ": no such file");
    return kExitFailed;
}
