// A failed run loses nothing.  Every file a run writes is written under a
// temporary name in the same directory, ".karvo.<pid>.<name>", and takes its
// own name by an atomic rename only when it is committed: at the normal
// close of a unit, or at a save that a program makes on purpose.  A fatal
// stop (abort_protected) removes every temporary, so each file is left as
// the run found it.  A temporary that survives a killed run is never taken
// for one of the suite's files: the hidden prefix and the process id keep it
// apart.  The next run that opens the file removes it (remove_leftovers).
//
// Unit files (runtime/unitfile.h) do this by themselves; ProtectedPath is the
// same thing for a file that a program writes with a stream of its own (text
// output), e.g.
//
//   rt::ProtectedPath out("drawing.txt");
//   std::ofstream f(out.temp_path());
//   ... write ...
//   f.close();          // check the stream, then
//   out.commit();       // "drawing.txt" now holds what was written
#pragma once
#include <sys/types.h>

#include <string>

namespace karvo::rt {

namespace detail {
// For unit files: the registry that abort_protected walks, and the making of
// a temporary (O_EXCL; a leftover of a dead process with the same id is
// replaced).  create_temporary returns the descriptor or -1 with errno set.
class Protected {
 public:
  virtual void abort_protected_file() noexcept = 0;

 protected:
  ~Protected() = default;
};
void enrol(Protected* p);
void unenrol(Protected* p) noexcept;
void re_enrol(Protected* from, Protected* to) noexcept;
int create_temporary(const std::string& temp, mode_t mode);
// Removes the temporaries of temp's file that processes no longer running
// left beside it; create_temporary does this first.
void remove_leftovers(const std::string& temp);
// create_temporary without that sweep, for a caller that has just made it.
int open_temporary(const std::string& temp, mode_t mode);
// Copies bytes [from, to) of in to the same offsets of out; false on failure.
bool copy_range(int in, int out, off_t from, off_t to);
}  // namespace detail

// ".karvo.<pid>.<base name>" in the directory of path.
std::string temporary_path(const std::string& path);

class ProtectedPath final : private detail::Protected {
 public:
  ProtectedPath() = default;
  // Creates the temporary for path: empty, or (keep_contents) a copy of the
  // file as it is, for a writer that appends.  A temporary that cannot be
  // made is an I/O error (message naming the file, stop(1)).
  explicit ProtectedPath(const std::string& path, bool keep_contents = false);
  ~ProtectedPath();  // not committed: the temporary is removed
  ProtectedPath(const ProtectedPath&) = delete;
  ProtectedPath& operator=(const ProtectedPath&) = delete;
  ProtectedPath(ProtectedPath&& o) noexcept;
  ProtectedPath& operator=(ProtectedPath&& o) noexcept;

  const std::string& path() const { return path_; }       // the file's own name
  const std::string& temp_path() const { return temp_; }  // where to write
  bool active() const { return !temp_.empty(); }

  // The temporary takes the file's name; the object is then done.  A failed
  // rename is an I/O error and leaves the file as it was.
  void commit();
  // Removes the temporary; the file stays as it was found.  Never throws.
  void abort() noexcept;

 private:
  void abort_protected_file() noexcept override { abort(); }
  std::string path_;
  std::string temp_;
};

// Fatal stop: every unit file and ProtectedPath that is still open goes back
// to what the run found (temporaries removed, files extended in place cut
// back).  Never throws; rt::run_main calls it on every fatal stop.
void abort_protected() noexcept;


}  // namespace karvo::rt
