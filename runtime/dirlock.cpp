/*
 * Takes a non-blocking exclusive flock on a directory, owned by a DirectoryLock that passes it on
 * when moved and closes it when destroyed. lock_working_directory ends the program on Busy but
 * returns normally on Held and Unavailable. Its caller must keep the returned object for as long
 * as it writes.
 */
#include "runtime/dirlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <utility>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::rt {

DirectoryLock::DirectoryLock(const std::string& dir) {
  fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int rc;
  do {
    rc = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    state_ = State::Held;
    return;
  }
  // errno is read before ::close, which may overwrite it.
  state_ = errno == EWOULDBLOCK ? State::Busy : State::Unavailable;
  ::close(fd_);
  fd_ = -1;
}

DirectoryLock::~DirectoryLock() { release(); }

// The source is left with descriptor -1, so just one object closes the descriptor.
DirectoryLock::DirectoryLock(DirectoryLock&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)), state_(std::exchange(o.state_, State::Unavailable)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = std::exchange(o.fd_, -1);
    state_ = std::exchange(o.state_, State::Unavailable);
  }
  return *this;
}

void DirectoryLock::release() noexcept {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  fd_ = -1;
  // Busy stays Busy, so the reason for a refusal can still be read after a release.
  if (state_ == State::Held) state_ = State::Unavailable;
}

DirectoryLock lock_working_directory(const std::string& prog) {
  DirectoryLock lock(".");
  if (lock.state() == DirectoryLock::State::Busy) {
    std::error_code ec;
    const std::string dir = std::filesystem::current_path(ec).string();
    lprint(prog + ": another run holds the working directory " + (ec ? std::string(".") : dir) +
           "; wait for it to end");
    stop(1);
  }
  return lock;
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace karvo::rt
