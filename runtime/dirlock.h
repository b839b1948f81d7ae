// One writer at a time in a working directory.  A program that will write
// the chain's files holds an exclusive advisory lock (flock) on a descriptor
// of the directory itself for its run, so no file is made for it; a second
// writer started there meanwhile stops at once instead of mixing its files
// with the first one's.  The lock goes with the descriptor: at the holder's
// end, or when the process dies.
#pragma once
#include <string>

namespace karvo::rt {

class DirectoryLock {
 public:
  enum class State { Held, Busy, Unavailable };
  DirectoryLock() = default;
  // Tries the lock on dir; state() tells how it went.  Where the directory
  // cannot be opened or its file system takes no such lock, the run goes on
  // unlocked (Unavailable), as it would have before.
  explicit DirectoryLock(const std::string& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  DirectoryLock(DirectoryLock&& o) noexcept;
  DirectoryLock& operator=(DirectoryLock&& o) noexcept;
  State state() const { return state_; }
  void release() noexcept;

 private:
  int fd_ = -1;
  State state_ = State::Unavailable;
};

// The lock on the working directory for the writer prog; a directory held by
// another run prints " PROG: another run holds the working directory DIR"
// and stops with code 1.
DirectoryLock lock_working_directory(const std::string& prog);

// True when path names a directory (a link to one included): opened as a
// text file it would fail at its first read.
bool is_directory(const std::string& path);

}  // namespace karvo::rt
