/*
 * Translates a libcurl result code into a Windows internet error number, so callers can report
 * transfer failures in those terms. TLS verification failures are further split by OpenSSL's
 * recorded verify result into name, date and authority errors.
 */
#include "common/HttpErrors.h"

#include <openssl/x509_vfy.h>

#include "nimbo/WinError.h"

namespace {

DWORD CertificateError(CURL* handle) {
    long verifyResult = X509_V_OK;
    // Without a handle, or when getinfo fails, verifyResult stays X509_V_OK and the mapping below
    // reports an invalid name.
    if (handle != nullptr) {
        curl_easy_getinfo(handle, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
    }
    // libcurl checks the name itself, after a chain that verified, and leaves "unspecified"
    // (or nothing) as the result of a name that does not match.
    switch (verifyResult) {
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        default:
            return ERROR_INTERNET_INVALID_CA;
    }
}

}  // namespace

// Several libcurl codes share one Windows error, e.g. both name-resolution failures become
// ERROR_INTERNET_NAME_NOT_RESOLVED; only a failed peer verification reads the handle.
DWORD HttpSystemError(CURLcode code, CURL* handle) {
    switch (code) {
        case CURLE_OK:
            return ERROR_SUCCESS;
        case CURLE_URL_MALFORMAT:
            return ERROR_INTERNET_INVALID_URL;
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_COULDNT_CONNECT:
            return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT:
            return ERROR_INTERNET_TIMEOUT;
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_ERROR:
            return ERROR_INTERNET_CONNECTION_ABORTED;
        case CURLE_RECV_ERROR:
            return ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
            return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_TOO_MANY_REDIRECTS:
            // A refused protocol can follow from the redirect rules, as when an HTTPS exchange is
            // sent to plain HTTP.
            return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_PEER_FAILED_VERIFICATION:
            return CertificateError(handle);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
            return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
        case CURLE_WRITE_ERROR:
        case CURLE_ABORTED_BY_CALLBACK:
            // A write error is grouped with an abort requested by a callback as a cancelled
            // operation.
            return ERROR_INTERNET_OPERATION_CANCELLED;
        case CURLE_OUT_OF_MEMORY:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            // Every code not listed above becomes the generic internal error.
            return ERROR_INTERNET_INTERNAL_ERROR;
    }
}
