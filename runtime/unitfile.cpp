/*
 * Moves records between memory and length-framed unit files through one stdio stream per unit, and
 * lets a changed file take its real name only at commit or close. Writing goes through to_write(),
 * which settles the stream, switches to a temporary when needed and cuts off what follows. Reading
 * goes through next_record(), which joins subrecords in rec_ for a RecordReader to walk. The state
 * in disk_ decides where written bytes land and what commit(), close() and abort() must do with
 * them. Bytes must be flushed before a rename, and a stream must be closed before its file is put
 * back.
 */
#include "runtime/unitfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>

#include "runtime/stop.h"

namespace karvo::rt {

// Items are copied to and from the files as they lie in memory.
static_assert(std::endian::native == std::endian::little,
              "unit files are little-endian; a big-endian host needs byte swaps");

namespace {

// 262144 bytes. It is also the limit up to which next_record() passes over an unwanted payload by
// reading instead of seeking.
constexpr std::size_t kIoBuffer = std::size_t(1) << 18;

// Call this before anything else that may change errno, such as a close or an unlink.
std::string errno_text() { return std::strerror(errno); }

}  // namespace

std::string unit_file_name(int unit) { return "fort." + std::to_string(unit); }

// ---------------------------------------------------------------- reader

const unsigned char* RecordReader::take(std::size_t n, const char* what) {
  // pos_ never exceeds size_, so the subtraction cannot wrap, while pos_ + n could for a huge n.
  // With size_ 12 and pos_ 8, a request for 4 bytes passes and one for 5 stops.
  if (n > size_ - pos_) {
    std::string msg = std::string("read past end of record (") + what + " at byte " +
                      std::to_string(pos_) + " of a " + std::to_string(size_) +
                      "-byte record)";
    // A default-constructed reader has no file to name, so it prints the bare message itself.
    if (file_) file_->fail(msg);
    std::printf(" I/O error: %s\n", msg.c_str());
    stop(1);
  }
  const unsigned char* p = data_ + pos_;
  pos_ += n;
  return p;
}

int32_t RecordReader::i4() {
  int32_t v;
  // Items follow each other without padding, so one may lie at an odd address; memcpy reads it
  // where a pointer cast could not.
  std::memcpy(&v, take(4, "integer*4"), 4);
  return v;
}

int64_t RecordReader::i8() {
  int64_t v;
  std::memcpy(&v, take(8, "integer*8"), 8);
  return v;
}

float RecordReader::r4() {
  float v;
  std::memcpy(&v, take(4, "real*4"), 4);
  return v;
}

double RecordReader::r8() {
  double v;
  std::memcpy(&v, take(8, "real*8"), 8);
  return v;
}

bool RecordReader::logical() {
  int32_t v;
  std::memcpy(&v, take(4, "logical"), 4);
  // The -1 that RecordWriter stores and a plain 1 both read as true; 0 and 2 read as false.
  return (v & 1) != 0;
}

std::string RecordReader::chars(std::size_t n) {
  const unsigned char* p = take(n, "character");
  return std::string(reinterpret_cast<const char*>(p), n);
}

void RecordReader::i4(std::span<int32_t> out) {
  // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!out.empty()) std::memcpy(out.data(), take(out.size_bytes(), "integer*4 array"), out.size_bytes());
}

void RecordReader::i8(std::span<int64_t> out) {
  if (!out.empty()) std::memcpy(out.data(), take(out.size_bytes(), "integer*8 array"), out.size_bytes());
}

void RecordReader::r4(std::span<float> out) {
  if (!out.empty()) std::memcpy(out.data(), take(out.size_bytes(), "real*4 array"), out.size_bytes());
}

void RecordReader::r8(std::span<double> out) {
  if (!out.empty()) std::memcpy(out.data(), take(out.size_bytes(), "real*8 array"), out.size_bytes());
}

// The bounds check of take() applies here too, so skipping beyond the record stops the run.
void RecordReader::skip(std::size_t nbytes) { take(nbytes, "skipped bytes"); }

// ---------------------------------------------------------------- writer

void RecordWriter::put(const void* p, std::size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  // Items are packed with no gaps: an i4 followed by an r8 makes 12 bytes.
  buf_.insert(buf_.end(), b, b + n);
}

RecordWriter& RecordWriter::i4(int32_t v) { put(&v, 4); return *this; }
RecordWriter& RecordWriter::i8(int64_t v) { put(&v, 8); return *this; }
RecordWriter& RecordWriter::r4(float v) { put(&v, 4); return *this; }
RecordWriter& RecordWriter::r8(double v) { put(&v, 8); return *this; }
RecordWriter& RecordWriter::logical(bool v) { return i4(v ? -1 : 0); }

RecordWriter& RecordWriter::chars(std::string_view s, std::size_t n) {
  // k is at most n, so n - k below cannot wrap. With n = 4, "ab" gives two letters and two blanks,
  // and "abcdef" gives "abcd" with no blanks.
  const std::size_t k = std::min(s.size(), n);
  put(s.data(), k);
  buf_.insert(buf_.end(), n - k, static_cast<unsigned char>(' '));
  return *this;
}

RecordWriter& RecordWriter::chars(std::string_view s) {
  put(s.data(), s.size());
  return *this;
}

RecordWriter& RecordWriter::i4(std::span<const int32_t> v) { put(v.data(), v.size_bytes()); return *this; }
RecordWriter& RecordWriter::i8(std::span<const int64_t> v) { put(v.data(), v.size_bytes()); return *this; }
RecordWriter& RecordWriter::r4(std::span<const float> v) { put(v.data(), v.size_bytes()); return *this; }
RecordWriter& RecordWriter::r8(std::span<const double> v) { put(v.data(), v.size_bytes()); return *this; }

// ---------------------------------------------------------------- unit file

UnitFile::~UnitFile() { finish_implicitly(); }

// Going out of scope on a normal path closes with KEEP; while a fatal stop
// unwinds, the file goes back to what the run found.
void UnitFile::finish_implicitly() noexcept {
  // A unit that is closed, moved from or was never opened has nothing to flush or rename.
  if (!fp_) {
    leave_registry();
    return;
  }
  if (std::uncaught_exceptions() > 0) {
    abort();
    return;
  }
  try {
    close(CloseStatus::Keep);
  } catch (...) {
    // The message is out; a destructor cannot stop the program.
    abort();
  }
}

void UnitFile::leave_registry() noexcept {
  // The flag makes a second call harmless, as when abort() or close() has already left and the
  // destructor comes later.
  if (enrolled_) detail::unenrol(this);
  enrolled_ = false;
}

// The member initializers have already made this a closed unit, so the assignment finds nothing of
// its own to finish.
UnitFile::UnitFile(UnitFile&& o) noexcept { *this = std::move(o); }

UnitFile& UnitFile::operator=(UnitFile&& o) noexcept {
  if (this != &o) {
    // The file this object held is closed with KEEP before its members are overwritten; otherwise
    // its stream and temporary would be lost.
    finish_implicitly();
    fp_ = std::exchange(o.fp_, nullptr);
    // The buffer changes owner but not address, so the stream that setvbuf tied to it stays valid.
    iobuf_ = std::move(o.iobuf_);
    unit_ = o.unit_;
    name_ = std::move(o.name_);
    scratch_ = o.scratch_;
    read_only_ = o.read_only_;
    last_ = o.last_;
    at_tail_ = o.at_tail_;
    past_end_ = o.past_end_;
    max_sub_ = o.max_sub_;
    rec_ = std::move(o.rec_);
    rec_len_ = o.rec_len_;
    // The source is left Plain and without a temporary, so its destructor cannot discard the file
    // that now belongs here.
    disk_ = std::exchange(o.disk_, Disk::Plain);
    target_ = std::move(o.target_);
    temp_ = std::exchange(o.temp_, std::string());
    existed_ = o.existed_;
    perm_ = o.perm_;
    keep_len_ = o.keep_len_;
    saved_from_ = o.saved_from_;
    enrolled_ = std::exchange(o.enrolled_, false);
    // The unit was enrolled under the address of o, which must be replaced by the new one.
    if (enrolled_) detail::re_enrol(&o, this);
  }
  return *this;
}

bool UnitFile::exists(const std::string& name) {
  struct stat sb;
  return ::stat(name.c_str(), &sb) == 0;
}

UnitFile UnitFile::open(int unit, OpenStatus st) { return open(unit, unit_file_name(unit), st); }

UnitFile UnitFile::open_if_exists(int unit, const std::string& name) {
  if (!exists(name)) {
    // The closed unit still carries its number and name, so a later read or write on it fails with
    // a message that names them.
    UnitFile f;
    f.unit_ = unit;
    f.name_ = name;
    return f;
  }
  return open(unit, name, OpenStatus::Old);
}

UnitFile UnitFile::open(int unit, const std::string& name, OpenStatus st) {
  UnitFile f;
  f.unit_ = unit;
  f.name_ = name;
  f.target_ = name;
  int fd = -1;
  bool read_only = false;
  const int rw = O_RDWR | O_CLOEXEC;
  struct stat sb;
  const bool found = st != OpenStatus::Scratch && ::stat(name.c_str(), &sb) == 0;
  // Kept at once because the calls below may change errno. It has meaning only when the stat was
  // made and failed; Unknown uses it to tell a missing file from one that cannot be examined.
  const int stat_err = errno;
  if (found) {
    f.perm_ = unsigned(sb.st_mode & 07777);
    // The rename replaces the file a link points at, not the link.
    struct stat lb;
    if (::lstat(name.c_str(), &lb) == 0 && S_ISLNK(lb.st_mode))
      if (char* real = ::realpath(name.c_str(), nullptr)) {
        f.target_ = real;
        std::free(real);
      }
  }
  // This needs the final target_, so it comes after the link is followed: the temporary is named
  // after the real file, not the link.
  if (st != OpenStatus::Scratch) detail::remove_leftovers(temporary_path(f.target_));
  auto make_temporary = [&] {  // the leftovers are gone already
    f.temp_ = temporary_path(f.target_);
    fd = detail::open_temporary(f.temp_, found ? mode_t(f.perm_) : 0666);
    if (fd < 0) {
      const std::string t = f.temp_;
      // Cleared before failing, so that the unit does not lay claim to a file it could not create.
      f.temp_.clear();
      f.fail("cannot create the temporary file " + t + ": " + errno_text());
    }
    // The umask may have cut the mode at creation, for example 0664 to 0644 under 022; the
    // replacement must carry the old file's mode exactly.
    if (found) ::fchmod(fd, mode_t(f.perm_));
    f.disk_ = Disk::Temp;
    f.existed_ = found;
  };
  switch (st) {
    case OpenStatus::Scratch: {
      const char* dir = std::getenv("TMPDIR");
      std::string path = std::string(dir && *dir ? dir : "/tmp") + "/karvo_scratch_XXXXXX";
      // mkstemp writes the chosen name over the X characters in path, so name_ is set only
      // afterwards.
      fd = ::mkstemp(path.data());
      f.name_ = path;
      if (fd < 0) f.fail("cannot create scratch file: " + errno_text());
      ::unlink(path.c_str());  // gone even if the program is killed
      f.scratch_ = true;
      break;
    }
    case OpenStatus::Old:
    case OpenStatus::Unknown:
      // Only a file that is really missing is created. After any other stat error the plain open
      // below reports the cause.
      if (st == OpenStatus::Unknown && !found && stat_err == ENOENT) {
        make_temporary();
        break;
      }
      fd = ::open(name.c_str(), rw, 0666);
      // A directory refuses O_RDWR with EISDIR but opens for reading, so it gets as far as the
      // fstat check below and is named as a directory there.
      if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR)) {
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        read_only = true;
      }
      if (fd < 0) f.fail(errno == ENOENT ? "file does not exist" : "cannot open: " + errno_text());
      f.disk_ = Disk::Direct;
      f.existed_ = true;
      break;
    case OpenStatus::New:
      if (found) f.fail("file already exists");
      make_temporary();
      break;
    case OpenStatus::Replace:
      if (found && S_ISDIR(sb.st_mode)) {
        errno = EISDIR;
        f.fail("cannot create: " + errno_text());
      }
      // A rename needs write permission on the directory, not on the file it replaces, so without
      // this test a write-protected file would be replaced.
      if (found && ::access(name.c_str(), W_OK) != 0) f.fail("cannot create: " + errno_text());
      make_temporary();
      break;
  }
  struct stat fb;
  if (::fstat(fd, &fb) == 0 && S_ISDIR(fb.st_mode)) {
    ::close(fd);
    f.disk_ = Disk::Plain;
    f.fail("is a directory");
  }
  f.fp_ = ::fdopen(fd, read_only ? "rb" : "r+b");
  if (!f.fp_) {
    ::close(fd);
    if (f.disk_ == Disk::Temp) ::unlink(f.temp_.c_str());
    f.disk_ = Disk::Plain;
    f.fail("cannot open: " + errno_text());
  }
  f.iobuf_ = std::make_unique<char[]>(kIoBuffer);
  // setvbuf must come before the first operation on the stream, and the buffer must outlive it:
  // iobuf_ is released only after fclose.
  std::setvbuf(f.fp_, f.iobuf_.get(), _IOFBF, kIoBuffer);
  f.read_only_ = read_only;
  // A scratch file or a fresh temporary is empty, so position 0 is its end. An existing file has
  // records after it.
  f.at_tail_ = f.disk_ != Disk::Direct;
  if (f.disk_ != Disk::Plain) {
    // A scratch file has lost its name already and needs no protection. If the return moves f
    // rather than building it in place, the move assignment enrols the new address.
    detail::enrol(&f);
    f.enrolled_ = true;
  }
  return f;
}

void UnitFile::fail(const std::string& what) const {
  std::printf(" I/O error: unit %d, file %s: %s\n", unit_, name_.c_str(), what.c_str());
  stop(1);
}

// The lower bound of 1 matters: with 0, write() would never advance through a payload that is not
// empty.
void UnitFile::set_max_subrecord(std::size_t n) { max_sub_ = std::clamp<std::size_t>(n, 1, kMaxSubrecord); }

int64_t UnitFile::tell() const {
  const off_t p = ::ftello(fp_);
  if (p < 0) fail("cannot tell the position: " + errno_text());
  return p;
}

void UnitFile::seek(int64_t pos) {
  if (::fseeko(fp_, off_t(pos), SEEK_SET) != 0) fail("seek failed: " + errno_text());
  // A seek satisfies the stdio rule in both directions, so the next operation needs no further
  // flush. at_tail_ and past_end_ are left to the caller.
  last_ = Last::None;
}

// C stdio needs a flush or a seek between writing and reading on one stream.
void UnitFile::to_read() {
  if (!fp_) fail("read on a unit that is not open");
  if (last_ == Last::Write && std::fflush(fp_) != 0) fail("write failed: " + errno_text());
  last_ = Last::Read;
}

void UnitFile::to_write() {
  if (!fp_) fail("write on a unit that is not open");
  if (read_only_) fail("write on a file open for reading only");
  // After reading, the descriptor stands ahead of the stream because of read-ahead; seeking to the
  // logical position brings them together before anything is copied or cut.
  if (last_ == Last::Read) seek(tell());
  // This leaves at_tail_ set, since the new temporary ends at the position, so the truncation
  // below is passed over.
  if (disk_ == Disk::Direct) begin_temporary();
  if (!at_tail_) {
    const int64_t pos = tell();
    if (std::fflush(fp_) != 0) fail("write failed: " + errno_text());
    // The bytes must be saved before the truncation destroys them. For a file of 1000 bytes
    // extended in place, a write at 600 first saves bytes 600 to 999.
    if (disk_ == Disk::InPlace && pos < saved_from_) save_original(pos);
    // A truncation that changes nothing is left out: on ext4 one to length 0
    // makes the close start the write-back of the whole file.
    struct stat sb;
    if ((::fstat(::fileno(fp_), &sb) != 0 || int64_t(sb.st_size) != pos) &&
        ::ftruncate(::fileno(fp_), off_t(pos)) != 0)
      fail("cannot truncate: " + errno_text());
    at_tail_ = true;
  }
  past_end_ = false;
  last_ = Last::Write;
}

int64_t UnitFile::begin_positional() {
  // to_write() may replace the stream by one on a temporary, so descriptor() must be asked for
  // after begin_positional(), not before.
  to_write();
  if (std::fflush(fp_) != 0) fail("write failed: " + errno_text());
  return tell();
}

void UnitFile::end_positional(int64_t end) {
  // The pwrite calls did not move the stream, so it is set to end here. end must be the true end
  // of the file, because at_tail_ is then set without a check and the next write cuts nothing.
  seek(end);
  last_ = Last::Write;
  at_tail_ = true;
}

void UnitFile::write(const RecordWriter& rec) { write(std::span<const unsigned char>(rec.bytes())); }

void UnitFile::write_empty() { write(std::span<const unsigned char>()); }

void UnitFile::write(std::span<const unsigned char> payload) {
  to_write();
  auto put = [this](const void* p, std::size_t n) {
    if (n != 0 && std::fwrite(p, 1, n, fp_) != n) fail("write failed: " + errno_text());
  };
  // gfortran's subrecords: a negative head marker means more follows, a
  // negative tail marker means something came before.
  std::size_t off = 0;
  // With max_sub_ 4, a payload of 10 bytes goes out as pieces of 4, 4 and 2 with heads -4, -4, 2
  // and tails 4, -4, -2. The test comes last so that an empty payload still writes its two zero
  // markers.
  do {
    const std::size_t left = payload.size() - off;
    const std::size_t n = std::min(left, max_sub_);
    const int32_t len = int32_t(n);
    const int32_t head = n == left ? len : -len;
    const int32_t tail = off == 0 ? len : -len;
    put(&head, 4);
    put(payload.data() + off, n);
    put(&tail, 4);
    off += n;
  } while (off < payload.size());
}

bool UnitFile::next_record(bool keep) {
  to_read();
  auto marker = [this](int32_t& m, bool first) {
    const std::size_t got = std::fread(&m, 1, 4, fp_);
    if (got == 4) return true;
    if (std::ferror(fp_)) fail("read failed: " + errno_text());
    // Only a file that ends exactly between two records is a clean end; one to three bytes of a
    // marker, or an end after the first marker, is an error.
    if (got == 0 && first) return false;
    fail("file ends inside a record");
  };
  std::size_t len = 0;
  for (bool first = true;; first = false) {
    int32_t head, tail;
    if (!marker(head, first)) {
      // Without this the end-of-file flag would stay on the stream; the unit may still be written
      // to or moved back.
      std::clearerr(fp_);
      past_end_ = true;
      at_tail_ = true;
      rec_len_ = 0;
      return false;
    }
    // Widened before the sign is changed, because the lowest int32_t has no positive counterpart
    // in 32 bits.
    const std::size_t n = std::size_t(head < 0 ? -int64_t(head) : int64_t(head));
    // A seek drops the stream's buffer, which the next marker then refills
    // whole: a record shorter than the buffer is passed over by reading it.
    if (keep || n <= kIoBuffer) {
      // A kept subrecord is appended to the ones before it; a skipped one merely uses rec_ as
      // scratch space, which overwrites the record read last.
      const std::size_t to = keep ? len : 0;
      if (rec_.size() < to + n) {
        // The marker comes from the file: a length past its end must not size the buffer.
        struct stat st;
        const off_t at = ::ftello(fp_);
        if (::fstat(::fileno(fp_), &st) != 0 || at < 0) fail("read failed: " + errno_text());
        if (int64_t(n) > int64_t(st.st_size) - int64_t(at)) fail("file ends inside a record");
        rec_.resize(to + n);
      }
      if (std::fread(rec_.data() + to, 1, n, fp_) != n) {
        if (std::ferror(fp_)) fail("read failed: " + errno_text());
        fail("file ends inside a record");
      }
    } else if (::fseeko(fp_, off_t(n), SEEK_CUR) != 0) {
      fail("seek failed: " + errno_text());
    }
    // fseeko moves past the end of a file without complaint, so a skipped payload that is cut
    // short shows here, as a missing tail marker.
    marker(tail, false);
    // Only the sizes are compared, since the signs of a head and its tail may rightly differ, as
    // in -4 and 4 around the first of several subrecords.
    if (std::size_t(tail < 0 ? -int64_t(tail) : int64_t(tail)) != n)
      fail("record markers do not match (" + std::to_string(head) + " and " + std::to_string(tail) + ")");
    len += n;
    if (head >= 0) break;
  }
  rec_len_ = keep ? len : 0;
  return true;
}

RecordReader UnitFile::read() {
  if (!next_record(true)) fail("read past end of file");
  return RecordReader(this, rec_.data(), rec_len_);
}

bool UnitFile::try_read(RecordReader& out) {
  // At the end of the file out keeps its former value.
  if (!next_record(true)) return false;
  out = RecordReader(this, rec_.data(), rec_len_);
  return true;
}

void UnitFile::skip(int n) {
  for (int i = 0; i < n; ++i)
    if (!next_record(false)) fail("read past end of file");
}

bool UnitFile::at_end() {
  to_read();
  const int c = std::getc(fp_);
  if (c == EOF) {
    if (std::ferror(fp_)) fail("read failed: " + errno_text());
    std::clearerr(fp_);
    return true;
  }
  // The byte goes back, so the position is unchanged. past_end_ is not set either: a backspace
  // after at_end() moves back a whole record, unlike one after a try_read() that returned false.
  std::ungetc(c, fp_);
  return false;
}

void UnitFile::rewind() {
  if (!fp_) return;
  seek(0);
  // Records may follow the position now, so the next write has to cut them off.
  at_tail_ = false;
  past_end_ = false;
}

void UnitFile::backspace(int n) {
  if (!fp_) return;
  // The markers are read below with pread, which sees the file and not the stream's buffer.
  if (last_ == Last::Write && std::fflush(fp_) != 0) fail("write failed: " + errno_text());
  int64_t pos = tell();
  const int fd = ::fileno(fp_);
  for (int i = 0; i < n && (past_end_ || pos > 0); ++i) {
    if (past_end_) {
      past_end_ = false;
      continue;
    }
    // Walk back over the subrecords: a negative tail marker has a predecessor.
    for (;;) {
      int32_t tail;
      if (pos < 8 || ::pread(fd, &tail, 4, off_t(pos - 4)) != 4)
        fail("backspace: bad record marker before byte " + std::to_string(pos));
      const int64_t m = tail < 0 ? -int64_t(tail) : int64_t(tail);
      if (m + 8 > pos) fail("backspace: bad record marker before byte " + std::to_string(pos));
      // The 8 is for the two markers. The 10-byte record split into 4, 4 and 2 takes 34 bytes:
      // from 34 the tail -2 leads to 24, -4 to 12, and 4 to 0, where the walk stops.
      pos -= m + 8;
      if (tail >= 0) break;
    }
  }
  seek(pos);
  at_tail_ = false;
}

// The first write after the open or a commit: the records before the
// position go to a new temporary, and the unit goes on there.
void UnitFile::begin_temporary() {
  const int64_t pos = tell();
  if (std::fflush(fp_) != 0) fail("write failed: " + errno_text());
  const std::string temp = temporary_path(target_);
  const int fd = detail::create_temporary(temp, mode_t(perm_));
  if (fd < 0) fail("cannot create the temporary file " + temp + ": " + errno_text());
  ::fchmod(fd, mode_t(perm_));
  std::FILE* nf = nullptr;
  // The old stream stays open until the copy and the new stream both succeed, so a failure leaves
  // the unit on its unchanged file.
  if (!detail::copy_range(::fileno(fp_), fd, 0, off_t(pos)) || !(nf = ::fdopen(fd, "r+b"))) {
    const std::string err = errno_text();
    ::close(fd);
    ::unlink(temp.c_str());
    fail("cannot copy the file to its temporary " + temp + ": " + err);
  }
  // The old stream must be gone before iobuf_ is handed to the new one, or both would use the same
  // buffer.
  std::fclose(fp_);
  fp_ = nf;
  std::setvbuf(fp_, iobuf_.get(), _IOFBF, kIoBuffer);
  temp_ = temp;
  disk_ = Disk::Temp;
  seek(pos);
  at_tail_ = true;
}

void UnitFile::extend_in_place() {
  // This has effect only before the first write since the open or a commit; a scratch unit or one
  // already on a temporary goes on as it is.
  if (!fp_ || disk_ != Disk::Direct || read_only_) return;
  if (last_ == Last::Write && std::fflush(fp_) != 0) fail("write failed: " + errno_text());
  struct stat sb;
  if (::fstat(::fileno(fp_), &sb) != 0) fail("cannot find the length: " + errno_text());
  // saved_from_ equal to keep_len_ means that nothing needs saving yet: writes at or after the old
  // end cover no original bytes.
  keep_len_ = saved_from_ = int64_t(sb.st_size);
  disk_ = Disk::InPlace;
}

// The file's own bytes [from, saved_from_) go to the temporary at their own
// offsets (a sparse file), before a write covers them.
void UnitFile::save_original(int64_t from) {
  const std::string temp = temp_.empty() ? temporary_path(target_) : temp_;
  const int fd = temp_.empty() ? detail::create_temporary(temp, 0600) : ::open(temp.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) fail("cannot create the temporary file " + temp + ": " + errno_text());
  temp_ = temp;
  // Only bytes not saved before are copied. If 600 to 999 were saved first, a write at 200 adds
  // 200 to 599; from 600 on the file may already hold new records, which must not replace the
  // saved ones.
  const bool ok = detail::copy_range(::fileno(fp_), fd, off_t(from), off_t(saved_from_));
  const std::string err = errno_text();
  ::close(fd);
  if (!ok) fail("cannot save the records to be overwritten in " + temp + ": " + err);
  // Lowered only after a complete copy, so restore_in_place() never counts on bytes that were not
  // saved.
  saved_from_ = from;
}

void UnitFile::restore_in_place(const std::string& temp) const noexcept {
  // The file is opened again by name because abort() has closed the unit's stream by now.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  if (!temp.empty()) {
    const int in = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (in >= 0) {
      detail::copy_range(in, fd, off_t(saved_from_), off_t(keep_len_));
      ::close(in);
    }
  }
  // This removes what was added: a file of 1000 bytes that grew to 1500 goes back to 1000. If
  // writes only appended, no temporary exists and this is the whole restoration.
  if (::ftruncate(fd, off_t(keep_len_)) != 0) {
    // Nothing more can be done on the way out.
  }
  ::close(fd);
}

// What was written since the open or the last commit goes: the temporary is
// removed, or a file extended in place is put back.  The unit is closed.
void UnitFile::discard(Disk disk, const std::string& temp) const noexcept {
  if (disk == Disk::Temp) ::unlink(temp.c_str());
  if (disk == Disk::InPlace) {
    restore_in_place(temp);
    if (!temp.empty()) ::unlink(temp.c_str());
  }
}

void UnitFile::commit() {
  if (!fp_) return;
  // The records must leave the stream's buffer before the rename, or the file would take its name
  // without them.
  if (std::fflush(fp_) != 0) fail("write failed: " + errno_text());
  if (std::ferror(fp_)) fail("an earlier write failed");
  if (disk_ == Disk::Temp) {
    // The open descriptor follows the file through the rename, so the stream goes on with the
    // committed file. As Direct, the next write copies it to a fresh temporary first.
    if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot rename the temporary file over it: " + errno_text());
    temp_.clear();
    disk_ = Disk::Direct;
    existed_ = true;
    // A file new to this run now exists with the mode the umask gave it; the
    // next temporary must take that mode, not the default 0666.
    struct stat sb;
    if (::fstat(::fileno(fp_), &sb) == 0) perm_ = unsigned(sb.st_mode & 07777);
  } else if (disk_ == Disk::InPlace) {
    struct stat sb;
    if (::fstat(::fileno(fp_), &sb) != 0) fail("cannot find the length: " + errno_text());
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    // The committed length becomes the new point of return, and the saved older bytes are no
    // longer wanted. The unit stays InPlace, so later writes still go straight to the file.
    keep_len_ = saved_from_ = int64_t(sb.st_size);
  }
}

void UnitFile::abort() noexcept {
  // fclose may still write out buffered bytes, so it has to come before discard(); after it, those
  // bytes could land in a file just restored.
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  iobuf_.reset();
  discard(disk_, temp_);
  temp_.clear();
  disk_ = Disk::Plain;
  leave_registry();
}

bool UnitFile::close_stream() noexcept {
  // A flush that failed earlier (one that any fflush(NULL) of the process
  // made) leaves only the stream's error flag: fclose would report success.
  int err = 0;
  if (std::fflush(fp_) != 0)
    err = errno;
  else if (std::ferror(fp_))
    err = EIO;
  // The stream is closed even if the flush failed, and the first error is the one reported.
  if (std::fclose(fp_) != 0 && err == 0) err = errno;
  fp_ = nullptr;
  iobuf_.reset();
  // Set last, since the calls above may change errno and the callers build their message from it.
  errno = err;
  return err == 0;
}

void UnitFile::finish_close(CloseStatus st) {
  // The state is taken out and reset first, so that if a rename fails, the unwinding that follows
  // finds a closed unit with nothing left to undo.
  const Disk disk = std::exchange(disk_, Disk::Plain);
  const std::string temp = std::exchange(temp_, std::string());
  leave_registry();
  if (st == CloseStatus::Delete) {
    // The scratch file lost its name at open, so there is nothing left to remove.
    if (scratch_) return;
    if (!temp.empty()) ::unlink(temp.c_str());
    // A file that was new to this run and never committed exists only as the temporary, so nothing
    // is removed under its own name.
    if (disk != Disk::Temp || existed_) ::unlink(name_.c_str());
    return;
  }
  if (disk == Disk::Temp && ::rename(temp.c_str(), target_.c_str()) != 0) {
    // The unlink may overwrite errno, and the message must give the reason for the failed rename.
    const int e = errno;
    ::unlink(temp.c_str());
    errno = e;
    fail("cannot rename the temporary file over it: " + errno_text());
  }
  if (disk == Disk::InPlace && !temp.empty()) ::unlink(temp.c_str());
}

void UnitFile::close(CloseStatus st) {
  if (!fp_) return;
  if (!close_stream()) {
    // What reached the disk may be short: the file keeps what the run found.
    const int err = errno;
    // The stream is closed already, but disk_ and temp_ still hold their values, so abort() can
    // remove the temporary or restore the file.
    abort();
    errno = err;
    fail("close failed: " + errno_text());
  }
  finish_close(st);
}

void UnitFile::close_together(std::span<const Closing> units) {
  // The open units are listed now because close_stream() clears fp_, after which they could not be
  // told from units that were never open.
  std::vector<const Closing*> open;
  for (const Closing& c : units)
    if (c.unit && c.unit->fp_) open.push_back(&c);
  for (std::size_t k = 0; k < open.size(); ++k) {
    UnitFile& u = *open[k]->unit;
    if (u.close_stream()) continue;
    const int err = errno;
    // This covers units whose streams are already closed as well as those not yet reached; none
    // has been through finish_close(), so each can still be taken back.
    for (const Closing* c : open) c->unit->abort();
    errno = err;
    u.fail("close failed: " + errno_text());
  }
  // All streams have closed without error by now, and only here do the temporaries take their
  // names.
  for (const Closing* c : open) c->unit->finish_close(c->how);
}

}  // namespace karvo::rt
