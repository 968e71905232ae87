/*
 * Fills every field of HttpSettings from the configuration singleton, so the struct's own defaults
 * hold only for values built without this call.
 */
#include "common/HttpSettings.h"

#include "ConfigFileManager.h"

HttpSettings HttpSettings::FromConfiguration() {
    const ConfigFileManager& config = ConfigFileManager::Instance();
    HttpSettings settings;
    settings.connectTimeoutMs = config.TimeoutMs(ConfigFileManager::Timeout::Connect);
    settings.sendTimeoutMs = config.TimeoutMs(ConfigFileManager::Timeout::Send);
    settings.receiveTimeoutMs = config.TimeoutMs(ConfigFileManager::Timeout::Receive);
    settings.openUrlTimeoutMs = config.TimeoutMs(ConfigFileManager::Timeout::OpenUrl);
    settings.exchangeDeadlineMs = config.TimeoutMs(ConfigFileManager::Timeout::ExchangeDeadline);
    settings.caFile = config.CaFile();
    // The probe address is the configured profile server's address with "/proxyerr.php" appended
    // as given.
    settings.probeUrl =
        config.ServerAddress(ConfigFileManager::Server::ProfileServer) + u"/proxyerr.php";
    settings.allowHttpFallback = config.AllowHttpFallback();
    return settings;
}
