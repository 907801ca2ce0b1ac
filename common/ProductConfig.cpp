#include "common/ProductConfig.h"

#include <cstdlib>
#include <utility>

#include "common/InitialFile.h"
#include "common/Logger.h"
#include "common/SysUtils.h"

namespace {

constexpr const char* kSection = "SETUP";

} // namespace

ProductConfig& ProductConfig::Instance()
{
    static ProductConfig config(SysUtils::GetAppFilePath("\\xa_config.ini"));
    return config;
}

ProductConfig::ProductConfig(std::string settingsPath) : path(std::move(settingsPath))
{
    Load();
}

void ProductConfig::Load()
{
    const CInitialFile file(path);
    if (!file.IsLoaded())
        return;

    const std::string card = file.GetValue("CARD_TYPE", kSection);
    cardType = card.empty() ? 0 : std::atoi(card.c_str());
    if (cardType < 0 || cardType > 3) {
        // The live pipeline indexes its tables by the card type.
        LogStream(LoggerMgr::Instance().GetLogger("PRODUCT_CONFIG"))
            << path << ": CARD_TYPE " << cardType << " is not 0 to 3; using 0";
        cardType = 0;
    }
    // A missing key reads as the empty text, which replaces the default.
    developerType = file.GetValue("DEVELOPER_TYPE", kSection);
    appDataType = file.GetValue("APPDATA_TYPE", kSection);
    const std::string password = file.GetValue("ARCHIVE_PASSWORD", kSection);
    if (!password.empty())
        archivePassword = password;
    const std::string loginKey = file.GetValue("XASP_LOGIN_KEY", kSection);
    if (loginKey.size() > kMaxXaspLoginKeyLength) {
        // The value itself is not written out: it is a shared secret.
        LogStream(LoggerMgr::Instance().GetLogger("PRODUCT_CONFIG"))
            << path << ": XASP_LOGIN_KEY is longer than " << kMaxXaspLoginKeyLength << " bytes; using the default";
    } else if (!loginKey.empty()) {
        xaspLoginKey = loginKey;
    }
}
