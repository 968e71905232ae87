/*
 * Keeps the record's own copy of the picture bytes, so the caller's buffer may go away after
 * SetPicture.
 */
#include "tasks/LoginTaskRecord.h"

#include <algorithm>

void LoginTaskRecord::SetPicture(const char* bytes, int length) {
    if (bytes == nullptr || length <= 0) {
        picture.reset();
        pictureLength = 0;
        return;
    }
    picture = std::make_unique<char[]>(static_cast<size_t>(length));
    std::copy_n(bytes, length, picture.get());
    pictureLength = length;
}
