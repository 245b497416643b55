// SPDX-License-Identifier: MIT
#include "commands/file_access.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace qalix {

namespace {

// Where the kernel keeps a file's access ACL; copying it whole needs no ACL library.
constexpr const char* kAccessAcl = "system.posix_acl_access";

std::string Failure(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

bool NoAcls(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

// Returns 0, or the errno of the failure.
int CopyAccessAcl(int from, int to)
{
    std::vector<char> acl;
    for (;;) {
        const ssize_t size = ::fgetxattr(from, kAccessAcl, nullptr, 0);
        if (size < 0 && NoAcls(errno)) {
            // The new file may have taken the folder's default ACL: drop it.
            return ::fremovexattr(to, kAccessAcl) == 0 || NoAcls(errno) ? 0 : errno;
        }
        if (size < 0)
            return errno;
        acl.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from, kAccessAcl, acl.data(), acl.size());
        if (got >= 0) {
            acl.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE && !NoAcls(errno))  // it changed in between: ask again
            return errno;
    }
    return ::fsetxattr(to, kAccessAcl, acl.data(), acl.size(), 0) == 0 ? 0 : errno;
}

}  // namespace

std::string CopyAccess(int from, int to)
{
    struct stat source {}, target {};
    if (::fstat(from, &source) != 0 || ::fstat(to, &target) != 0)
        return Failure("its owner and permissions cannot be read", errno);
    if ((source.st_uid != target.st_uid || source.st_gid != target.st_gid) &&
        ::fchown(to, source.st_uid, source.st_gid) != 0)
        return Failure("its owner and group cannot be kept", errno);
    if (const int error = CopyAccessAcl(from, to); error != 0)
        return Failure("its access control list cannot be kept", error);
    // After the ACL: with one, the group bits are its mask, equal in both files.
    if (::fchmod(to, source.st_mode & 07777 & ~(S_ISUID | S_ISGID)) != 0)
        return Failure("its permissions cannot be kept", errno);
    return {};
}

}  // namespace qalix
