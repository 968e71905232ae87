// The proxy probe the transfer objects run after a 407 or 403 answer: a GET of the profile
// server's "/proxyerr.php" through the same proxy settings, which tells whether the proxy now
// lets requests through. Runs on the calling thread and keeps nothing.
#pragma once

#include "common/HttpSettings.h"

// The agent name of the transfer objects' own requests (each transfer sets its User-Agent).
inline constexpr const char* kTransferAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// True when the probe answers with a status other than 403 and 407, or with none that can be read;
// false when it cannot be sent at all or is refused. There is no proxy-credentials dialog on this
// platform, so a refusal is final, as when the user declines to retry.
bool RunProxyProbe(const HttpSettings& settings);
