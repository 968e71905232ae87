// The connection settings of an exchange, applied to a libcurl easy handle: where it goes, which
// protocols and redirects it accepts, how TLS peers are checked, and its time-outs. Proxies come
// from the usual environment variables (http_proxy, https_proxy, all_proxy, no_proxy), which
// libcurl reads itself. Each function returns false at the first option libcurl refuses.
#pragma once

#include <curl/curl.h>

#include "common/HttpSettings.h"
#include "common/HttpUrl.h"

// HTTP and HTTPS only; certificates and host names verified (against the configured CA file when
// there is one); redirects followed, from HTTPS to plain HTTP only when the settings allow a
// fallback; no signals, so that any thread may run the exchange.
bool SetConnectionOptions(CURL* handle, const HttpUrl& url, const HttpSettings& settings);

// One option; false when libcurl refuses it.
template <typename Value>
bool SetCurlOption(CURL* handle, CURLoption option, Value value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

bool SetConnectTimeout(CURL* handle, int milliseconds);
// One idle limit serves both directions: once connected, an exchange that moves no byte for this
// long is abandoned as timed out. Sending and receiving each set it. The limit rides in the
// handle's private slot, where CHttpExchange reads it; 0 means none.
bool SetIdleTimeout(CURL* handle, int milliseconds);
int GetIdleTimeout(CURL* handle);
// The connect time-out and the idle limit (the longer of the send and receive time-outs) of
// settings. With report, each time-out is logged at level 5 as it is set, in the words the
// account server's form post has always used ("SetOption send timeout is %d OK", ...).
bool SetTimeouts(CURL* handle, const HttpSettings& settings, bool report);
