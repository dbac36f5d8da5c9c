/*
 * Writes a buffer to a file through POSIX calls, and answers questions about which file a path
 * stands for. Files and directories are compared by device and inode, not by the text of their
 * paths, so a failed stat means "not the same".
 */
#include "console/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <cerrno>
#include <cstring>

namespace korvel {

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& cause) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    cause = std::strerror(errno);
    return false;
  }
  struct stat opened {};
  // Taken from the descriptor, so it describes the file really opened; the removal below compares
  // the path with it.
  const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
  int error = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported and the loop ends.
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Closing can report a write error that was delayed; an earlier error keeps precedence.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return true;
  cause = std::strerror(error);
  // Removed only while the name still stands for the file written here
  // (not a link to it, nor a file put in its place meanwhile).
  struct stat named {};
  if (regular && ::lstat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
      named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
    ::unlink(path.c_str());
  }
  return false;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {}, second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool standardInputReadable() {
  const int flags = ::fcntl(STDIN_FILENO, F_GETFL);
  // The access mode is a field of values, not single flags, so it is masked before comparing.
  return flags != -1 && (flags & O_ACCMODE) != O_WRONLY;
}

bool namesFileOfDirectory(const std::string& path, const std::string& dir, std::string_view name) {
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // Equal sizes are required first, or strncasecmp would accept a longer name that merely begins
  // with `name`.
  if (base.size() != name.size() || strncasecmp(base.c_str(), name.data(), name.size()) != 0) {
    return false;
  }
  // The slash is kept so that "/x" has the parent "/" and not an empty path.
  const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  struct stat inPath {}, data {};
  return ::stat(parent.c_str(), &inPath) == 0 && ::stat(dir.c_str(), &data) == 0 &&
         inPath.st_dev == data.st_dev && inPath.st_ino == data.st_ino;
}

}  // namespace korvel
