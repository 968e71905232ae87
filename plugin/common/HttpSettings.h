// The network settings every exchange of the HTTP engine uses: time-outs, the CA file that TLS
// peers are checked against, the proxy probe's address and whether an HTTPS exchange may be
// redirected to plain HTTP. A plain value: each exchange takes its own copy.
#pragma once

#include <string>

struct HttpSettings {
    int connectTimeoutMs = 20000;
    int sendTimeoutMs = 40000;
    int receiveTimeoutMs = 40000;
    // The time-out OpenUrl gives all three.
    int openUrlTimeoutMs = 20000;
    // The whole exchange, however slowly its bytes arrive.
    int exchangeDeadlineMs = 600000;
    // Empty: the system's certificate store.
    std::u16string caFile;
    // The profile server's "/proxyerr.php" over HTTP.
    std::u16string probeUrl = u"http://127.0.0.1:8080/proxyerr.php";
    bool allowHttpFallback = false;

    // The values of the plug-in's configuration ("nimbo-config.ini"), read at each call.
    static HttpSettings FromConfiguration();
};
