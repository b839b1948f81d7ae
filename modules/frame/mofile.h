// The transformed integral file (fort.24) of the excited-state branch and
// the orbital-selection record of the molecule file: one writer and one
// checking reader each, shared by NORVATH (writes), LIMBROS and VINDRAL
// (read).
//
// Active numbering.  The orbitals of fort.11 that the selection record does
// not set aside are numbered in fort.11 order: those labelled "OCCUPATO"
// 1, 2, ... (occupied numbers), the others 1, 2, ... (virtual numbers).
// Inside a program an occupied orbital carries its number with a plus sign
// and a virtual one with a minus sign; the file stores magnitudes and the
// type code tells the kinds apart.  Numbers count from 1, as on the file.
//
// Records of fort.24, and of NORVATH's semi-transformed scratch files,
// which have the same shape:
//
//   N (0..4096), LAST (0, or 1 in the final record), 2N words, N values
//
// An integral (PQ|RS) packs into W1 = P 1048576 + Q 1024 + R and
// W2 = S 1024 + T, T its type (1..53).  Each distinct integral is written
// once, in the orientation of the first type of MO_TYPE_TABLE that fits
// one of its eight index permutations (MO_CLASSIFY).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::frame {

inline constexpr int MO_RECLEN = 4096;   // integrals of a record
inline constexpr int MO_MAXNUM = 1023;   // largest active number (10 bits)
inline constexpr int MO_NTYPES = 53;

constexpr int32_t MO_WORD1(int p, int q, int r) { return p * 1048576 + q * 1024 + r; }
constexpr int32_t MO_WORD2(int s, int t) { return s * 1024 + t; }
constexpr int MO_P(int32_t w1) { return int(w1 / 1048576); }
constexpr int MO_Q(int32_t w1) { return int((w1 / 1024) % 1024); }
constexpr int MO_R(int32_t w1) { return int(w1 % 1024); }
constexpr int MO_S(int32_t w2) { return int(w2 / 1024); }
constexpr int MO_T(int32_t w2) { return int(w2 % 1024); }

// The kinds of P, Q, R, S of type t (1..53), e.g. "VOVO".
const char* MO_KINDS(int t);
// Whether signed indices (p, q, r, s) fit the kinds and relations of type t.
bool MO_FITS(int t, int p, int q, int r, int s);

// An integral in its file orientation: magnitudes and the type.
struct MO_CANON {
  int T = 0;
  int P = 0, Q = 0, R = 0, S = 0;
};
// Signed indices (no 0) in any of the eight orientations of one integral.
// Constant time: a table built once, on first use, maps the kinds and the
// order among same-kind indices to the type and the orientation.
MO_CANON MO_CLASSIFY(int p, int q, int r, int s);

struct MO_RECORD {
  int32_t N = 0;
  int32_t LAST = 0;
  std::array<int32_t, 2 * MO_RECLEN> W{};  // integral m (from 0): W[2m], W[2m+1]
  std::array<double, MO_RECLEN> V{};
};

// Collects integrals into records and writes them on one unit, or on
// several in turn (record k on unit k mod n), as the scratch files are.
class MO_WRITER {
 public:
  MO_WRITER() = default;
  explicit MO_WRITER(std::vector<rt::UnitFile*> units) : units_(std::move(units)) {}
  // Records already on the units, for a run that continues them: the next
  // record goes to unit records mod n.
  void set_records(int64_t records) { records_ = records; }
  // A full buffer is written first (N = 4096, LAST = 0).
  void put(int32_t w1, int32_t w2, double value) {
    if (rec_.N == MO_RECLEN) flush(false);
    rec_.W[std::size_t(2 * rec_.N)] = w1;
    rec_.W[std::size_t(2 * rec_.N + 1)] = w2;
    rec_.V[std::size_t(rec_.N++)] = value;
    ++written_;
  }
  // The end of a block: the buffer as one record whatever its count.
  void end_block(bool last) { flush(last); }
  int64_t records() const { return records_; }
  int64_t written() const { return written_; }
  const std::vector<rt::UnitFile*>& units() const { return units_; }

 private:
  void flush(bool last);
  std::vector<rt::UnitFile*> units_;
  MO_RECORD rec_;
  rt::RecordWriter w_;
  int64_t records_ = 0, written_ = 0;
};

// Reads the next record of u into rec: the runtime's I/O error at the end
// of the file; a record whose size is not that of its count, a count
// outside 0..4096 or a LAST other than 0 or 1 stops naming the file
// (" MOFILE: ...", ARRESTO).  The words are not decoded.
void MO_READ_RECORD(rt::UnitFile& u, MO_RECORD& rec);
// The same, false at a clean end of the file.
bool MO_TRY_READ_RECORD(rt::UnitFile& u, MO_RECORD& rec);

// fort.24 for its readers: every entry is decoded and checked - a type in
// 1..53, indices of its kinds within the active counts and in the
// orientation of their type, a finite value - else a stop naming the file.
class MO_READER {
 public:
  MO_READER(rt::UnitFile& u, int nocc_active, int nvirt_active) : u_(u), no_(nocc_active), nv_(nvirt_active) {}
  void rewind() {
    u_.rewind();
    done_ = false;
    nrec_ = 0;
  }
  // The next record, false once the LAST = 1 record has been read.  A file
  // that ends before it is the runtime's I/O error naming the unit.
  bool next(MO_RECORD& rec);
  // Every integral from the start: f(P, Q, R, S, T, value).
  template <class F>
  int64_t for_each(MO_RECORD& rec, F&& f) {
    rewind();
    int64_t n = 0;
    while (next(rec))
      for (int m = 0; m < rec.N; ++m) {
        const int32_t w1 = rec.W[std::size_t(2 * m)], w2 = rec.W[std::size_t(2 * m + 1)];
        f(MO_P(w1), MO_Q(w1), MO_R(w1), MO_S(w2), MO_T(w2), rec.V[std::size_t(m)]);
        ++n;
      }
    return n;
  }

 private:
  rt::UnitFile& u_;
  int no_, nv_;
  bool done_ = false;
  int64_t nrec_ = 0;
};

// ---------------------------------------------------------------------------
// The orbital-selection record: the active orbital count, the active
// occupied count and NMO marks (1 for an orbital set aside, else 0).  It
// follows the orbital-count record and is the last record of fort.3.

struct SELECTION {
  int32_t NACT = 0, NACTOCC = 0;
  std::vector<int32_t> MARK;  // MARK[k - 1] for orbital k of fort.11
};

// Writes the record at the current position of u (it becomes the last).
void WRITE_SELECTION(rt::UnitFile& u, const SELECTION& s);

enum class SelectionState { Absent, Present };
// Reads the record after the orbital-count record (u positioned there: for
// instance SEEK_MOLSYM, SKIP_MOLSYM, then the orbital-count record read).  A
// record of 2 + nmo integers is the selection record: its counts must lie
// within nmo and nocc (active occupied <= active, active virtual <=
// nmo - nocc), every mark be 0 or 1 and the 0 marks number the active
// orbitals, else a stop naming the file.  The end of the file, or a record
// of another shape, is Absent (s left empty).
SelectionState READ_SELECTION(rt::UnitFile& u, int nmo, int nocc, SELECTION& s);

// The signed active number of each orbital (0: set aside) from the marks
// and fort.11's occupied flags; false when the occupied orbitals left do
// not number s.NACTOCC.
bool ACTIVE_NUMBERS(const SELECTION& s, const std::vector<bool>& occupied, std::vector<int>& number);

}  // namespace karvo::frame
