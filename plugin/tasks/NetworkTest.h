// The account system's plain GETs of the browser web site: the network test and the download of a
// head picture. Each runs on the calling thread with a handle of its own, closed before it
// returns; any thread.
#pragma once

#include <string>

// The network test address: the browser web site + "/nettest.txt".
std::u16string NetworkTestUrl();

// True when a GET of url answers status 200 and delivers at least one byte.
bool RunNetworkTest(const std::u16string& url);

// The head picture's file name inside the account's data folder.
inline constexpr const char16_t* kHeadImageFileName = u"HeadImage.jpg";

// Fetches url (which must begin with "http://", in any case) and writes the body, anew, to
// folder + "HeadImage.jpg"; true when the body was read to its end and written. folder ends with
// '/'.
bool DownloadHeadPicture(const std::u16string& url, const std::u16string& folder);
