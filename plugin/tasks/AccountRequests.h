// The requests of the account system: the URLs of the login, registration, picture-code, head-shot
// and cookie-check exchanges with their signatures, the machine parameters they carry and the
// check number an answer must echo. The server addresses and the application key come from the
// plug-in's configuration. Stateless; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DataCacheInfo.h"

inline constexpr const char16_t* kAccountFrom = u"nimbo";
inline constexpr const char16_t* kAccountVersion = u"HTTP/1.0";
// The longest text UrlEncode writes for a picture-code token.
inline constexpr size_t kLongestEncodedToken = 259;

// "mid=...&guid=...&main_version=...&usercenter_version=...&pid=...": this machine's id and
// hardware id, then the host's version, the plug-in's version and the host's name.
std::u16string BuildMachineParams(const CDataCacheInfo::Versions& versions);
std::u16string FormatMachineParams(const std::u16string& machineId,
                                   const std::u16string& hardwareId,
                                   const CDataCacheInfo::Versions& versions);

// Login: the password goes as the MD5 of its ANSI bytes; sc and uc only when not empty.
std::u16string BuildLoginUrl(const std::u16string& userName, std::u16string_view password,
                             int secure, const std::u16string& captchaToken,
                             const std::u16string& typedCode, int32_t checkNumber);
std::u16string BuildEnrolUrl(const std::u16string& email, std::u16string_view password, int secure,
                             const std::u16string& captchaToken, const std::u16string& typedCode);
// Always over plain HTTP: neither carries a secret.
std::u16string BuildCaptchaUrl(const std::u16string& machineParams);
std::u16string BuildHeadShotUrl(const std::u16string& zid, const std::u16string& machineParams);
std::u16string BuildCheckPwcUrl(int secure, int32_t checkNumber,
                                const std::u16string& machineParams);
// The cookie text "Q=...\r\nT=..." as the form body "Q=...&T=..." of the cookie check.
std::string BuildCookieForm(const std::u16string& qt);
// Where a logout that forgets the cookies ends their session: the password-check server's
// "/logout.php", over HTTPS (the cookies are the session).
std::u16string BuildEndSessionUrl();

// The same URL on the other account address (secure or plain) of the configuration: the address
// the URL starts with is replaced; a URL on neither address only has its scheme changed.
std::u16string SwitchAccountScheme(const std::u16string& url, bool toSecure);

// The MD5 (lower-case hexadecimal) of the query's "&"-separated pieces, sorted by byte, joined
// without separator and followed by the key.
std::string SignQuery(std::string_view query, std::string_view applicationKey);

// Letters, digits and -_.!~*'() pass; a blank is "%20"; the reserved $&+,/:;=?@ pass unless
// escapeReserved; every other byte is "%" and its upper-case hexadecimal, blank-padded to two.
std::string EscapeQueryValue(std::string_view bytes, bool escapeReserved);

// The calling thread's id + the process id + the tick count, wrapping at 32 bits.
int32_t MakeVerifyToken();

// Whether login, registration and cookie check may travel over plain HTTP (the configuration's
// AllowHttpFallback); when they may not, they always go over HTTPS.
bool AccountHttpAllowed();

// The MD5 of the password's ANSI bytes, as sent in "password".
std::string PasswordDigest(std::u16string_view password);
