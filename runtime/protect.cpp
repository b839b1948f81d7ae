/*
 * Keeps a mutex-guarded list of the objects that hold an uncommitted temporary, and does the file
 * work behind ProtectedPath. The constructor makes the temporary, fills it if asked, and enrols
 * the object only once that has worked; commit renames and abort unlinks, and both then clear
 * temp_ and unenrol. An empty temp_ thus means nothing is pending, and a second call returns at
 * once. abort_protected goes through a copy of the list, since a ProtectedPath that aborts takes
 * itself off the list.
 */
#include "runtime/protect.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "runtime/stop.h"

namespace karvo::rt {

namespace {

std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}

std::vector<detail::Protected*>& registry() {
  static std::vector<detail::Protected*> r;
  return r;
}

[[noreturn]] void path_fail(const std::string& path, const std::string& what) {
  std::printf(" I/O error: file %s: %s\n", path.c_str(), what.c_str());
  stop(1);
}

}  // namespace

// In process 4711, "out/a.txt" gives "out/.karvo.4711.a.txt". Sharing the directory is what lets
// rename swap the names in one step.
std::string temporary_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return dir + ".karvo." + std::to_string(::getpid()) + "." + base;
}

namespace detail {

void enrol(Protected* p) {
  std::lock_guard<std::mutex> g(registry_lock());
  registry().push_back(p);
}

void unenrol(Protected* p) noexcept {
  std::lock_guard<std::mutex> g(registry_lock());
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), p), r.end());
}

// Replaces the pointer in place, so a move does not change the object's turn in the latest-first
// abort.
void re_enrol(Protected* from, Protected* to) noexcept {
  std::lock_guard<std::mutex> g(registry_lock());
  for (Protected*& p : registry())
    if (p == from) p = to;
}

// Temporaries of the same file left by processes that no longer run (a
// killed run): removed, so that a directory does not fill up with copies of
// large files.  A leftover whose process id now belongs to another process is
// only passed over.
void remove_leftovers(const std::string& temp) {
  const std::size_t slash = temp.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : temp.substr(0, slash);
  const std::string prefix = ".karvo.";
  const std::string own = temp.substr(slash == std::string::npos ? 0 : slash + 1);
  // Expects the form temporary_path builds: in ".karvo.4711.a.txt" the search starts after the
  // prefix and finds the dot behind the id, giving ".a.txt". With no such dot substr would throw.
  const std::string tail = own.substr(own.find('.', prefix.size()));  // ".<name>"
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (!d) return;
  std::vector<std::string> dead;
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n.size() <= prefix.size() + tail.size() || n.compare(0, prefix.size(), prefix) != 0 ||
        n.compare(n.size() - tail.size(), tail.size(), tail) != 0 || n == own)
      continue;
    const std::string id = n.substr(prefix.size(), n.size() - prefix.size() - tail.size());
    // When the file is "x.txt", the name ".karvo.12.a.x.txt" also matches prefix and tail, but its
    // id reads "12.a" and is refused. Nine digits fit a long.
    if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(id);
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH means it is gone;
    // EPERM would mean that it runs under another user.
    if (pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) dead.push_back(n);
  }
  ::closedir(d);
  for (const std::string& n : dead) ::unlink((dir + "/" + n).c_str());
}

int create_temporary(const std::string& temp, mode_t mode) {
  remove_leftovers(temp);
  return open_temporary(temp, mode);
}

int open_temporary(const std::string& temp, mode_t mode) {
  const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
  int fd = ::open(temp.c_str(), flags, mode);
  if (fd < 0 && errno == EEXIST) {
    // Our own process id: what lies there was left by a dead process.
    ::unlink(temp.c_str());
    fd = ::open(temp.c_str(), flags, mode);
  }
  return fd;
}

bool copy_range(int in, int out, off_t from, off_t to) {
  off_t src = from, dst = from;
  while (src < to) {
    const ssize_t n = ::copy_file_range(in, &src, out, &dst, std::size_t(to - src), 0);
    if (n > 0) continue;
    if (n == 0) return false;  // the source ended early
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    // A plain copy where the kernel offers none.
    std::vector<char> buf(std::size_t(1) << 20);
    // Carries on at src, so what the kernel already copied stays, and ends with src == to, which
    // also ends the outer loop.
    while (src < to) {
      const ssize_t r = ::pread(in, buf.data(), std::min<std::size_t>(buf.size(), std::size_t(to - src)), src);
      if (r <= 0) return false;
      for (ssize_t w = 0; w < r;) {
        const ssize_t k = ::pwrite(out, buf.data() + w, std::size_t(r - w), dst);
        if (k <= 0) return false;
        w += k;
        dst += k;
      }
      src += r;
    }
  }
  return true;
}

}  // namespace detail

void abort_protected() noexcept {
  std::vector<detail::Protected*> all;
  {
    // The lock is released before the walk because unenrol takes this same non-recursive mutex.
    std::lock_guard<std::mutex> g(registry_lock());
    all = registry();
  }
  // Latest first: a file opened twice goes back to its earliest state.
  for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)->abort_protected_file();
}

// ---------------------------------------------------------------- ProtectedPath

ProtectedPath::ProtectedPath(const std::string& path, bool keep_contents) : path_(path) {
  struct stat sb;
  const bool existed = ::stat(path.c_str(), &sb) == 0;
  if (existed && S_ISDIR(sb.st_mode)) path_fail(path, "is a directory");
  const std::string temp = temporary_path(path);
  const int fd = detail::create_temporary(temp, existed ? (sb.st_mode & 07777) : 0666);
  if (fd < 0) path_fail(path, "cannot create " + temp + ": " + std::strerror(errno));
  // The umask has cut the mode given to open: under 022 a 0664 file would come back as 0644.
  if (existed) ::fchmod(fd, sb.st_mode & 07777);
  if (keep_contents && existed) {
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool ok = in >= 0 && detail::copy_range(in, fd, 0, sb.st_size);
    // Saved before close, which may set errno itself.
    const int err = errno;
    if (in >= 0) ::close(in);
    // A constructor that throws gets no destructor call, and the object is not enrolled yet, so
    // the temporary is removed here.
    if (!ok) {
      ::close(fd);
      ::unlink(temp.c_str());
      path_fail(path, std::string("cannot copy it to its temporary: ") + std::strerror(err));
    }
  }
  ::close(fd);
  temp_ = temp;
  detail::enrol(this);
}

ProtectedPath::~ProtectedPath() { abort(); }

ProtectedPath::ProtectedPath(ProtectedPath&& o) noexcept { *this = std::move(o); }

ProtectedPath& ProtectedPath::operator=(ProtectedPath&& o) noexcept {
  if (this != &o) {
    abort();
    path_ = std::move(o.path_);
    // Emptying o.temp_ keeps o's destructor from unlinking the file that now belongs to this
    // object.
    temp_ = std::exchange(o.temp_, std::string());
    if (!temp_.empty()) detail::re_enrol(&o, this);
  }
  return *this;
}

void ProtectedPath::commit() {
  if (temp_.empty()) return;
  if (::rename(temp_.c_str(), path_.c_str()) != 0) {
    // Reads errno before abort, whose unlink may change it. path_ survives the abort and is still
    // there for the message.
    const std::string what = std::string("cannot rename its temporary over it: ") + std::strerror(errno);
    abort();
    path_fail(path_, what);
  }
  temp_.clear();
  detail::unenrol(this);
}

void ProtectedPath::abort() noexcept {
  if (temp_.empty()) return;
  ::unlink(temp_.c_str());
  temp_.clear();
  detail::unenrol(this);
}

}  // namespace karvo::rt
