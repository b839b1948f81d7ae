// Shared by the libFuzzer harnesses: a private working directory, the
// listing sent to /dev/null, inputs written as files, and the small container
// that packs several files (and a few leading numbers) into one input.
//
// Container: a part is a 4-byte little-endian length and that many bytes; the
// last part takes whatever is left.  A length past the end is cut to it, so
// every input splits into the parts asked for.
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace karvo::fuzz {

// The directory is removed at a normal exit; after a crash it is left with
// the files of the failing input.
inline char work_dir[4096];
inline const char* work_tag = "target";

inline void remove_work_dir() {
  if (DIR* d = opendir(work_dir)) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        unlinkat(dirfd(d), e->d_name, 0);
    closedir(d);
  }
  rmdir(work_dir);
}

// From LLVMFuzzerInitialize: names the target.  The working directory comes
// with the first input (enter), so that a -jobs or -fork parent, which runs
// none, keeps the paths and the log files it was given.
inline void setup(const char* tag) { work_tag = tag; }

// Once, before the first input: chdir to a fresh temporary directory (the
// readers open "fort.N" by name in the working directory) and send standard
// output to /dev/null, so that the listing costs nothing.  libFuzzer reports
// on standard error, and its paths are absolute by then (tools/fuzz.sh).
inline void enter() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string dir =
      std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/karvo-fuzz-" + work_tag + ".XXXXXX";
  if (dir.size() >= sizeof work_dir) std::abort();
  std::memcpy(work_dir, dir.c_str(), dir.size() + 1);
  if (!mkdtemp(work_dir) || chdir(work_dir) != 0) {
    std::perror("karvo fuzz: temporary directory");
    std::abort();
  }
  std::atexit(remove_work_dir);
  if (!getenv("KARVO_FUZZ_VERBOSE")) {
    std::fflush(stdout);
    const int fd = open("/dev/null", O_WRONLY);
    if (fd < 0 || dup2(fd, 1) < 0) std::abort();
    close(fd);
  }
}

class Input {
 public:
  // Every harness begins with its Input, which is where the first one enters
  // the working directory.
  Input(const uint8_t* data, std::size_t size) : p_(data), n_(size) { enter(); }
  std::size_t left() const { return n_; }
  // Leading numbers (zero when the input is shorter).
  unsigned u8() {
    unsigned v = 0;
    if (n_ > 0) {
      v = p_[0];
      ++p_;
      --n_;
    }
    return v;
  }
  unsigned u16() { return u8() | (u8() << 8); }
  uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
  // One part of the container; last = true takes the rest.
  std::string_view part(bool last) {
    std::size_t len = last ? n_ : u32();
    if (len > n_) len = n_;
    std::string_view s(reinterpret_cast<const char*>(p_), len);
    p_ += len;
    n_ -= len;
    return s;
  }

 private:
  const uint8_t* p_;
  std::size_t n_;
};

// Writes the bytes to name, replacing it; an empty view with absent = true
// removes the file instead.
inline void put_file(const char* name, std::string_view bytes, bool absent_if_empty = false) {
  if (absent_if_empty && bytes.empty()) {
    unlink(name);
    return;
  }
  std::FILE* f = std::fopen(name, "wb");
  if (!f) {
    std::perror(name);
    std::abort();
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

}  // namespace karvo::fuzz
