#pragma once
// The product settings of the installation, read once from "xa_config.ini"
// in the program folder, section SETUP: the card type, the name of the
// program's settings key, the folder name for crash dumps under the user's
// application data, the password of the station's encrypted archives
// (configuration store, skin images) and the key of the XASP login password
// encoding.
#include <string>

class ProductConfig {
public:
    // The process's settings; the first call reads the file beside the
    // program. Start-up calls it before other threads run; afterwards it is
    // only read.
    static ProductConfig& Instance();

    // Settings read from `path` (tests, tools).
    explicit ProductConfig(std::string path);
    virtual ~ProductConfig() = default;
    ProductConfig(const ProductConfig&) = delete;
    ProductConfig& operator=(const ProductConfig&) = delete;

    int GetCardType() const { return cardType; }
    const std::string& GetAppDataFolder() const { return appDataType; }
    const std::string& GetArchivePassword() const { return archivePassword; }
    const std::string& Path() const { return path; }

    int cardType = 0;                         // CARD_TYPE, 0..3
    std::string developerType = "ZEDAZU";     // DEVELOPER_TYPE
    std::string appDataType = "XAVO";         // APPDATA_TYPE
    // ARCHIVE_PASSWORD. The default is the password every existing store and
    // skin archive was made with, so they stay readable when the file does
    // not name another.
    std::string archivePassword = kDefaultArchivePassword;
    // XASP_LOGIN_KEY, 1 to 256 bytes: the key XASP login passwords are
    // encoded with. Servers decode with the same key, so the default is the
    // one they use unless configured alike.
    std::string xaspLoginKey = kDefaultXaspLoginKey;

    static constexpr const char* kDefaultArchivePassword = "HVQLD3862?";
    static constexpr const char* kDefaultXaspLoginKey = "XaVoLoginKey";
    static constexpr size_t kMaxXaspLoginKeyLength = 256;

private:
    void Load();

    std::string path;
};
