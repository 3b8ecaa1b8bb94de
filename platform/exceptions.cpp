// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/exceptions.h"

#include <cerrno>
#include <cstring>

namespace kovra {

// Sorts errno values into a few codes with fixed messages, so EROFS gives 5 as EACCES does. An
// unlisted number becomes the code itself: EINVAL, 22 on Linux, gives "I/O error 22".
EInOutError EInOutError::FromErrno(int osError) {
    switch (osError) {
        case ENOENT:
            return {2, "File not found"};
        case EACCES:
        case EPERM:
        case EROFS:
            return {5, "File access denied"};
        case EMFILE:
        case ENFILE:
            return {4, "Too many open files"};
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return {101, "Disk full"};
        default:
            return {osError, "I/O error " + std::to_string(osError)};
    }
}

}  // namespace kovra
