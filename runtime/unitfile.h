// Sequential unformatted unit files with the 4-byte little-endian record
// framing that every program of the suite writes and reads, byte for byte as
// gfortran does (records over 2^31-9 bytes are split into gfortran's
// subrecords, whose markers carry a sign).
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/protect.h"

namespace karvo::rt {

enum class OpenStatus { Old, New, Unknown, Scratch, Replace };
enum class CloseStatus { Keep, Delete };

// "fort.N"
std::string unit_file_name(int unit);

class UnitFile;

// Cursor over the payload of one record that has been read; it points into
// the file's record buffer and is valid until the next operation on the file.
// Asking for more bytes than the record holds is an I/O error (message naming
// unit and file, then stop(1)).
class RecordReader {
 public:
  RecordReader() = default;
  int32_t i4();
  int64_t i8();
  float r4();
  double r8();
  bool logical();  // 4-byte file logical, tested by its lowest bit
  std::string chars(std::size_t n);  // n bytes of text, as stored
  void i4(std::span<int32_t> out);
  void i8(std::span<int64_t> out);
  void r4(std::span<float> out);
  void r8(std::span<double> out);
  void skip(std::size_t nbytes);
  std::size_t remaining() const { return size_ - pos_; }
  std::size_t size() const { return size_; }

 private:
  friend class UnitFile;
  RecordReader(const UnitFile* f, const unsigned char* data, std::size_t size)
      : file_(f), data_(data), size_(size) {}
  const unsigned char* take(std::size_t n, const char* what);
  const UnitFile* file_ = nullptr;
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
};

// Builds the payload of one record; UnitFile::write emits it.  clear() keeps
// the capacity, so one writer reused for many records allocates once.
class RecordWriter {
 public:
  RecordWriter& i4(int32_t v);
  RecordWriter& i8(int64_t v);
  RecordWriter& r4(float v);
  RecordWriter& r8(double v);
  RecordWriter& logical(bool v);  // -1 true, 0 false
  // Text padded with blanks (or cut) to exactly n bytes.
  RecordWriter& chars(std::string_view s, std::size_t n);
  RecordWriter& chars(std::string_view s);
  RecordWriter& i4(std::span<const int32_t> v);
  RecordWriter& i8(std::span<const int64_t> v);
  RecordWriter& r4(std::span<const float> v);
  RecordWriter& r8(std::span<const double> v);
  const std::vector<unsigned char>& bytes() const { return buf_; }
  void clear() { buf_.clear(); }

 private:
  void put(const void* p, std::size_t n);
  std::vector<unsigned char> buf_;
};

// A unit opened by name writes through a temporary (runtime/protect.h): the
// file the run found stays as it is until the unit is closed with KEEP or
// committed.  A unit that is only read never makes one; the first write
// copies the records before the position into the temporary (as in Fortran
// the write cuts off whatever follows), so a unit read first and then
// rewritten or extended works on its copy.  A file that did not exist is
// also made under the temporary name.  A fatal stop (abort(), or
// abort_protected() for every open unit) removes the temporary.
class UnitFile final : private detail::Protected {
 public:
  UnitFile() = default;
  // Closes with KEEP; while an exception unwinds (a fatal stop) it aborts.
  ~UnitFile();
  UnitFile(const UnitFile&) = delete;
  UnitFile& operator=(const UnitFile&) = delete;
  UnitFile(UnitFile&& o) noexcept;
  UnitFile& operator=(UnitFile&& o) noexcept;

  // Opens "fort.N" for unit N, or the named file.  Old: the file must exist
  // (a missing one is an I/O error naming it); New: must not exist; Unknown:
  // opened, created when missing; Replace: truncated; Scratch: a temporary
  // file (the name is ignored) deleted at close.  Positioned at the first
  // record.  A file that cannot be written is opened for reading only.
  static UnitFile open(int unit, OpenStatus st);
  static UnitFile open(int unit, const std::string& name, OpenStatus st);
  // Like open(..., Old) but returns a closed UnitFile instead of stopping
  // when the file does not exist.
  static UnitFile open_if_exists(int unit, const std::string& name);
  static bool exists(const std::string& name);

  bool is_open() const { return fp_ != nullptr; }
  int unit() const { return unit_; }
  const std::string& name() const { return name_; }

  // Writes one record at the current position.  As in Fortran the written
  // record becomes the last one: whatever followed it is cut off.
  void write(const RecordWriter& rec);
  void write(std::span<const unsigned char> payload);
  void write_empty();

  // Records that the caller writes itself at offsets it computed, by pwrite
  // on descriptor() from any number of threads: begin_positional() ends the
  // stream's writing at the current position as a write there would (what
  // follows is cut off; a file extended in place first saves the bytes it
  // will cover) and returns that offset; end_positional(end) goes on after
  // the bytes written, up to end.  What is written so is kept by commit()
  // and close() and taken back by a fatal stop, like any write.
  int64_t begin_positional();
  int descriptor() const { return fp_ ? ::fileno(fp_) : -1; }
  void end_positional(int64_t end);

  // Reads one record.  At end of file: read() is an I/O error, try_read()
  // returns false.
  RecordReader read();
  bool try_read(RecordReader& out);
  // A read with no items: skips n records (end of file is an I/O error).
  void skip(int n = 1);
  bool at_end();

  void rewind();
  // Moves back n records; stops at the first record.  The first backspace
  // after a read that met the end of file only steps back over that end.
  void backspace(int n = 1);
  // KEEP: the temporary takes the file's name.  DELETE: the file and the
  // temporary are removed.
  void close(CloseStatus st = CloseStatus::Keep);
  // The end of a run that writes several files: every unit is flushed and
  // closed first, so that any write error shows, and only then do the
  // temporaries take their files' names (or DELETE units go).  A failure
  // before the renames puts every unit back as the run found it and is an
  // I/O error naming its unit.  Units not open are passed over.
  struct Closing {
    UnitFile* unit;
    CloseStatus how = CloseStatus::Keep;
  };
  static void close_together(std::span<const Closing> units);

  // A save made on purpose: flushes, gives the file what was written so far
  // and goes on (a later write starts a new temporary).  A later fatal stop
  // leaves the file as committed.  Files that only make sense together are
  // committed one after the other at the same point, e.g. in a module:
  //   fr.unit(11).rewind(); ... write the orbitals ...
  //   fr.unit(11).commit();
  //   fr.unit(3).commit();   // the record that goes with them
  // Nothing written since the open or the last commit: nothing happens.
  void commit();
  // Fatal stop: closes the unit and leaves its file as the run found it (or
  // as last committed).  Never throws.
  void abort() noexcept;
  // For a unit that the run only continues after its existing records, too
  // large to copy: it is written in place.  Its length is recorded now and
  // a fatal stop cuts it back to that length (bytes that a write below it
  // covers are saved first, in the temporary, and put back).
  void extend_in_place();

  // Largest payload of one subrecord; gfortran's default unless a test
  // lowers it (as gfortran's -fmax-subrecord-length does).
  static constexpr std::size_t kMaxSubrecord = 2147483639;
  void set_max_subrecord(std::size_t n);

  // Prints " I/O error: unit N, file NAME: what" and stops with code 1.
  [[noreturn]] void fail(const std::string& what) const;

 private:
  enum class Last { None, Read, Write };
  // Fills rec_ (or only passes over the payload), false at a clean EOF.
  bool next_record(bool keep);
  void to_read();
  void to_write();
  void seek(int64_t pos);
  int64_t tell() const;
  // Where the file on disk stands: Plain (a scratch unit), Direct (nothing
  // written since the open or the last commit), Temp (writing the
  // temporary), InPlace (see extend_in_place).
  enum class Disk { Plain, Direct, Temp, InPlace };
  void abort_protected_file() noexcept override { abort(); }
  void finish_implicitly() noexcept;
  // The two halves of close(): the stream's end (false, errno set, when a
  // write could not be completed), then the file's new name.
  bool close_stream() noexcept;
  void finish_close(CloseStatus st);
  void begin_temporary();
  void save_original(int64_t from);
  void restore_in_place(const std::string& temp) const noexcept;
  void discard(Disk disk, const std::string& temp) const noexcept;
  void leave_registry() noexcept;
  std::FILE* fp_ = nullptr;
  std::unique_ptr<char[]> iobuf_;
  int unit_ = 0;
  std::string name_;
  bool scratch_ = false;
  bool read_only_ = false;
  Last last_ = Last::None;
  bool at_tail_ = false;    // position known to be the end of the file
  bool past_end_ = false;   // the last read met the end of file
  std::size_t max_sub_ = kMaxSubrecord;
  std::vector<unsigned char> rec_;  // grows to the largest record, never shrinks
  std::size_t rec_len_ = 0;
  Disk disk_ = Disk::Plain;
  std::string target_;       // the file the name stands for (a link followed)
  std::string temp_;         // the temporary, or (InPlace) the saved bytes
  bool existed_ = false;     // the file was there when opened or committed
  unsigned perm_ = 0666;
  bool enrolled_ = false;
  int64_t keep_len_ = 0;     // InPlace: the length to go back to
  int64_t saved_from_ = 0;   // InPlace: the file's own bytes from here on are in temp_
};

}  // namespace karvo::rt
