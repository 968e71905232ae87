// The account key's download from the data server: the server's time stamp, then the key for the
// account's cookies under that stamp, each answer checked by its "API-RESULT" and "API-VERIFY"
// headers, and the key text decoded from Base64. Runs on the calling thread; any thread.
#pragma once

#include <string>

// The data server's address + "/api.php".
std::u16string DataServerUrl();

// POST a=common, m=stamp. True with the answer's "stamp" when the answer is verified.
bool FetchServerStamp(const std::u16string& dataServerUrl, std::string& stamp);
// POST a=thirdkey, m=get, qt, sign, stamp for the account's cookie text qt (percent sequences
// decoded first). True with the answer's "key" text when the answer is verified.
bool FetchAccountKey(const std::u16string& dataServerUrl, const std::string& stamp,
                     const std::u16string& qt, std::string& keyText);

class CAccountKeyDownloader {
public:
    // Stamp, key and decoding; true with Key() holding the decoded bytes.
    bool Download(const std::u16string& dataServerUrl, const std::u16string& qt);
    // Decodes a key text: a non-zero multiple of four characters of the configured alphabet.
    bool Decode(const std::string& keyText);

    const std::string& Key() const { return m_key; }

private:
    std::string m_key;
};
