/*
 * Sets up a bare libcurl handle for the probe URL with the shared connection and time-out
 * settings. It then runs a CHttpExchange that has no room for a body. The verdict comes from the
 * answer's status, a proxy refusal of the tunnel, or a status that could not be read.
 */
#include "common/HttpProxyProbe.h"

#include <algorithm>

#include "common/CurlHandles.h"
#include "common/HttpConnection.h"
#include "common/HttpExchange.h"
#include "nimbo/Strings.h"

namespace {

bool IsRefusal(int status) {
    return status == 403 || status == 407;
}

}  // namespace

bool RunProxyProbe(const HttpSettings& settings) {
    HttpUrl url;
    CurlEasyPtr probe = MakeCurlEasy();
    // Any setup step that fails, including a URL that is not HTTP, ends the probe as failed.
    if (!probe || !HttpUrl::SplitOrHttp(nimbo::WideToUtf8(settings.probeUrl), url) ||
        !url.IsHttp() || !SetConnectionOptions(probe.get(), url, settings) ||
        !SetConnectTimeout(probe.get(), settings.connectTimeoutMs) ||
        !SetIdleTimeout(probe.get(), std::max(settings.sendTimeoutMs, settings.receiveTimeoutMs)) ||
        curl_easy_setopt(probe.get(), CURLOPT_USERAGENT, kTransferAgent) != CURLE_OK) {
        return false;
    }
    CHttpExchange::Options options;
    // With a limit of 0, any body chunk aborts the exchange; no stop flag is given, so nothing
    // else is stopped.
    options.bodyLimit = 0;  // the status is the whole answer
    CHttpExchange exchange(options);
    // The return code is ignored; the verdict comes from the exchange's state.
    exchange.Perform(probe.get());
    // HasAnswer is set before the body is refused, so the status counts even though the transfer
    // aborted.
    if (exchange.HasAnswer()) {
        return !IsRefusal(exchange.Status());
    }
    if (exchange.ProxyRefusal() != 0) {
        return false;
    }
    // With no answer and no refusal, only a reply without a readable status line passes.
    return exchange.StatusUnreadable();
}
