/*
 * Chooses the toolbar's account picture: the logged-out picture for an empty user name, else the
 * head image file when it exists and decodes, else a default head decoded from built-in PNG data.
 */
#include "ui/windows/AccountPicture.h"

#include <filesystem>

#include "nimbo/Strings.h"
#include "resources/LoginDefaultHead.h"
#include "support/DiagLog.h"
#include "ui/toolkit/PictureIds.h"
#include "ui/toolkit/PictureResources.h"

namespace X {

std::shared_ptr<const Image> AccountPicture::For(const std::u16string& userName,
                                                 const std::u16string& headImagePath) {
    if (userName.empty()) {
        return LoadPicture(Pictures::kAccountLoggedOut);
    }
    if (!headImagePath.empty()) {
        const std::string path = nimbo::WideToUtf8(headImagePath);
        std::error_code error;
        // The error_code overload does not throw; a path it cannot check counts as missing and
        // falls through to the default head.
        if (std::filesystem::exists(path, error)) {
            if (auto head = Image::FromFile(path)) {
                return head;
            }
            DIAG_LOG(2, u"X::AccountPicture::For失败，头像文件%s无法解码！", headImagePath.c_str());
        }
    }
    // Decoded once, on first use, and shared by every later call that falls through.
    static const std::shared_ptr<const Image> kDefaultHead = Image::FromPng(LoginDefaultHeadPng());
    return kDefaultHead;
}

}  // namespace X
