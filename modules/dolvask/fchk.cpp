// The fchk reader: key search, array sections and the checks made while the
// keys come in.
#include "modules/dolvask/fchk.h"

#include <cstdio>
#include <fstream>
#include <string_view>

#include "modules/frame/frame.h"
#include "modules/frame/linea.h"
#include "runtime/dirlock.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/rpn.h"

namespace karvo::dolvask {

namespace {

void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

// The columns are words, fields on the line, first and last field of the words, and value field. A
// scalar line such as "Number of atoms I 3" has 5 fields: words in 1 to 3, a type letter, the
// value in 5. An array line such as "Atomic numbers I N= 3" also has 5, but its value is the
// number of elements that follow.
constexpr FCHK_KEY K_ATOMS{"Number of atoms", 5, 1, 3, 5};
constexpr FCHK_KEY K_ELECTRONS{"Number of electrons", 5, 1, 3, 5};
constexpr FCHK_KEY K_NBF{"Number of basis functions", 6, 1, 4, 6};
constexpr FCHK_KEY K_ATNUM{"Atomic numbers", 5, 1, 2, 5};
constexpr FCHK_KEY K_NSHELL{"Number of contracted shells", 6, 1, 4, 6};
constexpr FCHK_KEY K_LMAX{"Highest angular momentum", 5, 1, 3, 5};
constexpr FCHK_KEY K_NPRIMSHELL{"Number of primitive shells", 6, 1, 4, 6};
constexpr FCHK_KEY K_PURE_D{"Pure/Cartesian d shells", 5, 1, 3, 5};
constexpr FCHK_KEY K_PURE_F{"Pure/Cartesian f shells", 5, 1, 3, 5};
constexpr FCHK_KEY K_SHTYPE{"Shell types", 5, 1, 2, 5};
constexpr FCHK_KEY K_SHNPRIM{"Number of primitives per shell", 8, 1, 5, 8};
constexpr FCHK_KEY K_SHATOM{"Shell to atom map", 7, 1, 4, 7};
constexpr FCHK_KEY K_EXPO{"Primitive exponents", 5, 1, 2, 5};
constexpr FCHK_KEY K_COEF{"Contraction coefficients", 5, 1, 2, 5};
constexpr FCHK_KEY K_COEFSP{"P(S=P) Contraction coefficients", 6, 1, 3, 6};
constexpr FCHK_KEY K_SHXYZ{"Coordinates of each shell", 7, 1, 4, 7};
constexpr FCHK_KEY K_ESCF{"SCF Energy", 4, 1, 2, 4};
constexpr FCHK_KEY K_EORB{"Alpha Orbital Energies", 6, 1, 3, 6};
constexpr FCHK_KEY K_CG{"Alpha MO coefficients", 6, 1, 3, 6};

// One opening of the file, for the keys that are searched together.
struct Opening {
  std::ifstream in;
  // The directory test stands apart from the stream test because on some systems opening a
  // directory for reading succeeds and only the reads fail.
  explicit Opening(const std::string& name) : in(name) {
    if (rt::is_directory(name)) {
      rt::lprint("ERRORE APERTURA FILE");
      put(" " + name + ": is a directory\n");
      frame::ARRESTO();
    }
    if (!in) {
      rt::lprint("ERRORE APERTURA FILE");
      put(" " + name + "\n");
      frame::ARRESTO();
    }
  }
};

// The value of a key that must be there.
int need_int(std::istream& in, const FCHK_KEY& key) {
  double v = 0.0;
  int iv = 0;
  // FCHKKEY has already printed the line naming the key, so the stop adds no message of its own.
  if (!FCHKKEY(in, key, v, iv)) frame::ARRESTO();
  return iv;
}

// An array count read from a file is never negative.
void check_count(const FCHK_KEY& key, int n) {
  // Must come before the count is used: a negative n would move the memory mark backwards and turn
  // into a huge size when converted for the vector.
  if (n < 0) {
    put(rt::ff("(A,A,I12)", key.KEY, " N=", n));
    frame::ARRESTO();
  }
}

// Finds the key line, whose value is the element count, and reads the array from the same stream,
// which then stands at the first data line. The memory mark is moved before the vector is made, so
// a count beyond the work area ends with the memory message and not with a failed allocation.
std::vector<double> real_section(const std::string& name, const FCHK_KEY& key, FCHKMEM_MARKS& m) {
  Opening f(name);
  double v = 0.0;
  int n = 0;
  if (!FCHKKEY(f.in, key, v, n)) frame::ARRESTO();
  check_count(key, n);
  FCHKMEM(n, m.REAL_TOP, m.REAL_LIMIT);
  std::vector<double> a(std::size_t(n), 0.0);
  RDFCHR(f.in, name, key, a.data(), n, 5);
  return a;
}

std::vector<int32_t> int_section(const std::string& name, const FCHK_KEY& key, FCHKMEM_MARKS& m) {
  Opening f(name);
  double v = 0.0;
  int n = 0;
  if (!FCHKKEY(f.in, key, v, n)) frame::ARRESTO();
  check_count(key, n);
  FCHKMEM(n, m.INT_TOP, m.INT_LIMIT);
  std::vector<int32_t> a(std::size_t(n), 0);
  // Integer sections hold 6 values to a line, real ones 5; a wrong k would lose values at each
  // forced new line.
  RDFCHI(f.in, name, key, a.data(), n, 6);
  return a;
}

// "<text><count> <> <expected>", the form of the reader's count messages.
[[noreturn]] void count_stop(const char* text, int64_t have, int64_t want, int w) {
  // The width goes into both integer fields: w = 9 gives "(A,I9,A,I9)".
  const std::string fmt = "(A,I" + std::to_string(w) + ",A,I" + std::to_string(w) + ")";
  put(rt::ff(fmt, text, have, " <> ", want));
  frame::ARRESTO();
}

// The sections against each other, before any of them is indexed.
void check_sections(const FCHK_DATA& d) {
  if (d.NSHELL < 0) {
    put(rt::ff("(A,I12)", K_NSHELL.KEY, d.NSHELL));
    frame::ARRESTO();
  }
  // These three sizes must equal NSHELL before the loop below may index SHNPRIM and SHTYPE by
  // shell.
  if (int64_t(d.SHTYPE.size()) != d.NSHELL) count_stop(K_SHTYPE.KEY, int64_t(d.SHTYPE.size()), d.NSHELL, 9);
  if (int64_t(d.SHNPRIM.size()) != d.NSHELL) count_stop(K_SHNPRIM.KEY, int64_t(d.SHNPRIM.size()), d.NSHELL, 9);
  if (int64_t(d.SHATOM.size()) != d.NSHELL) count_stop(K_SHATOM.KEY, int64_t(d.SHATOM.size()), d.NSHELL, 9);
  int64_t nprim = 0;
  bool sp = false;
  for (int s = 0; s < d.NSHELL; ++s) {
    // Checked shell by shell because the sum alone could hide a bad entry: -1 and 3 add up to the
    // same 2 as 1 and 1.
    if (d.SHNPRIM[std::size_t(s)] < 1) {
      put(rt::ff("(A,I9,A,I9)", K_SHNPRIM.KEY, d.SHNPRIM[std::size_t(s)], " SHELL", s + 1));
      frame::ARRESTO();
    }
    nprim += d.SHNPRIM[std::size_t(s)];
    sp = sp || d.SHTYPE[std::size_t(s)] == -1;
  }
  if (int64_t(d.EXPO.size()) != nprim) count_stop(K_EXPO.KEY, int64_t(d.EXPO.size()), nprim, 9);
  if (int64_t(d.COEF.size()) != nprim) count_stop(K_COEF.KEY, int64_t(d.COEF.size()), nprim, 9);
  // Needed only when some shell is of type -1. If the section was absent its size is 0, which
  // cannot equal nprim here, so an SP basis without P coefficients stops.
  if (sp && int64_t(d.COEFSP.size()) != nprim) count_stop(K_COEFSP.KEY, int64_t(d.COEFSP.size()), nprim, 9);
  if (int64_t(d.SHXYZ.size()) != 3 * int64_t(d.NSHELL))
    count_stop(K_SHXYZ.KEY, int64_t(d.SHXYZ.size()), 3 * int64_t(d.NSHELL), 9);
}

}  // namespace

// The constructor does the whole check; the stream closes again on return with nothing read.
void FCHK_OPENS(const std::string& name) { Opening f(name); }

// A Cartesian shell of momentum l has (l+1)(l+2)/2 functions, so 6 for D and 10 for F; SP is 1 + 3
// = 4. The 0 of an unknown type adds nothing to the totals that the guess compares with the
// file's.
int shell_functions(int type) {
  switch (type) {
    case 0: return 1;
    case 1: return 3;
    case -1: return 4;
    case 2: return 6;
    case 3: return 10;
    default: return 0;
  }
}

int64_t FCHKMEM(int64_t n, int64_t& top, int64_t limit) {
  const int64_t first = top;
  top += n;
  // The mark after the block is what is held to limit: from top 1 with limit 10, a block of 9
  // words passes (top 10) and one of 10 stops (top 11).
  if (top > limit) {
    rt::lprint("Gulp! Memoria esaurita", n, top, limit);
    frame::ARRESTO();
  }
  return first;
}

bool FCHKKEY(std::istream& in, const FCHK_KEY& key, double& value, int& ivalue) {
  // This is the same shared reader that takes the option lines, so each search overwrites its
  // current line and fields.
  frame::LineReader& rd = frame::reader_c();
  const std::string_view k(key.KEY);
  for (;;) {
    int ieof = 0;
    const int nf = rd.LEGLIN(in, ieof, 0);
    if (ieof != 0) {
      rt::lprint(std::string(k) + " -- RAGGIUNTO EOF");
      return false;
    }
    // Besides rejecting most lines early, this guarantees that the field numbers of the key exist
    // on the line.
    if (nf != key.NF) continue;
    const int a = rd.FIELD_FIRST(key.IFIRST), b = rd.FIELD_LAST(key.ILAST);
    // Columns count from 1 and both ends are included: "Number of atoms" in columns 1 to 15
    // becomes substr(0, 15).
    std::string_view text = std::string_view(rd.LINE).substr(std::size_t(a - 1), std::size_t(b - a + 1));
    // The shorter of the two is padded with blanks.
    std::string_view lng = text.size() >= k.size() ? text : k, sht = text.size() >= k.size() ? k : text;
    if (lng.substr(0, sht.size()) != sht || lng.find_first_not_of(' ', sht.size()) != std::string_view::npos)
      continue;
    const int v1 = rd.FIELD_FIRST(key.KVAL), v2 = rd.FIELD_LAST(key.KVAL);
    // Done in place and only after the match, since the comparison of the words depends on case.
    for (int c = v1; c <= v2; ++c) {
      char& ch = rd.LINE[std::size_t(c - 1)];
      if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    }
    // Both forms of the value come back: counts and flags use the integer, the SCF energy the
    // real.
    rd.CALCRPN(v1, v2, value, ivalue);
    return true;
  }
}

void RDFCHR(std::istream& in, const std::string& name, const FCHK_KEY& key, double* a, int n, int k) {
  rt::ListReader rd(in, 1, name);
  // With n = 12 and k = 5 the passes cover elements 0-4, 5-9 and 10-11, each from a new line; n =
  // 0 reads nothing.
  for (int c = 0; c < n; c += k) {
    rd.next_record();
    const int e = std::min(c + k, n);
    for (int i = c; i < e; ++i)
      if (!rd.read_real(a[i])) {
        rt::lprint(std::string(key.KEY) + " -- RAGGIUNTO EOF");
        frame::ARRESTO();
      }
  }
}

void RDFCHI(std::istream& in, const std::string& name, const FCHK_KEY& key, int32_t* ia, int n, int k) {
  rt::ListReader rd(in, 1, name);
  for (int c = 0; c < n; c += k) {
    rd.next_record();
    const int e = std::min(c + k, n);
    for (int i = c; i < e; ++i)
      if (!rd.read_int(ia[i])) {
        rt::lprint(std::string(key.KEY) + " -- RAGGIUNTO EOF");
        frame::ARRESTO();
      }
  }
}

FCHK_DATA READ_FCHK(const std::string& name, int nmo, int nbasis, FCHKMEM_MARKS& marks) {
  FCHK_DATA d;
  {
    // The electrons are searched from the line after the atoms.
    Opening f(name);
    d.NATOM = need_int(f.in, K_ATOMS);
    d.NELEC = need_int(f.in, K_ELECTRONS);
  }
  {
    // Each block closes its stream before the next one opens, so this search starts again from the
    // top of the file.
    Opening f(name);
    d.NBF = need_int(f.in, K_NBF);
  }
  d.ATNUM = int_section(name, K_ATNUM, marks);
  {
    Opening f(name);
    d.NSHELL = need_int(f.in, K_NSHELL);
  }
  {
    Opening f(name);
    d.LMAX = need_int(f.in, K_LMAX);
  }
  {
    Opening f(name);
    d.NPRIMSHELL = need_int(f.in, K_NPRIMSHELL);
  }
  {
    Opening f(name);
    d.PURE_D = need_int(f.in, K_PURE_D);
  }
  // The shell tables count 6 functions for a D shell, where a spherical one has 5. The flag must
  // be present in the file but is ignored when the basis stops at P.
  if (d.LMAX >= 2 && d.PURE_D == 0) {
    rt::lprint("CAMBIA OPZIONE GAUSSIAN 5D IN 6D");
    frame::ARRESTO();
  }
  {
    Opening f(name);
    d.PURE_F = need_int(f.in, K_PURE_F);
  }
  if (d.LMAX >= 3 && d.PURE_F == 0) {
    rt::lprint("CAMBIA OPZIONE GAUSSIAN 7F IN 10F");
    frame::ARRESTO();
  }
  d.SHTYPE = int_section(name, K_SHTYPE, marks);
  d.SHNPRIM = int_section(name, K_SHNPRIM, marks);
  d.SHATOM = int_section(name, K_SHATOM, marks);
  d.EXPO = real_section(name, K_EXPO, marks);
  d.COEF = real_section(name, K_COEF, marks);
  {
    // Optional: a basis without SP shells has no such section.
    Opening f(name);
    double v = 0.0;
    int n = 0;
    // A missing key is no error here: n stays 0 and COEFSP empty, and check_sections decides later
    // whether the basis needed it.
    d.HAS_SP = FCHKKEY(f.in, K_COEFSP, v, n);
    if (d.HAS_SP) {
      check_count(K_COEFSP, n);
      FCHKMEM(n, marks.REAL_TOP, marks.REAL_LIMIT);
      d.COEFSP.assign(std::size_t(n), 0.0);
      RDFCHR(f.in, name, K_COEFSP, d.COEFSP.data(), n, 5);
    } else {
      // One word of the real area is charged even without the section.
      FCHKMEM(1, marks.REAL_TOP, marks.REAL_LIMIT);
    }
  }
  d.SHXYZ = real_section(name, K_SHXYZ, marks);
  {
    // Only printed, so a checkpoint without it goes on (psi4 writes none):
    // the search's EOF line says so, and no other energy stands in for it.
    Opening f(name);
    int iv = 0;
    d.HAS_ESCF = FCHKKEY(f.in, K_ESCF, d.ESCF, iv);
    if (d.HAS_ESCF) put(rt::ff("(1X,A,1X,F20.10)", "SCF Energy", d.ESCF));
  }
  d.EORB = real_section(name, K_EORB, marks);
  // The count must match exactly, since WRMOGA reads one energy for each of the nmo orbitals.
  if (int64_t(d.EORB.size()) != nmo) {
    put(rt::ff("(A,I5,A,I5)", "Number of Alpha Orbital Energies", int64_t(d.EORB.size()), " <> ", nmo));
    frame::ARRESTO();
  }
  d.CG = real_section(name, K_CG, marks);
  // More coefficients than needed are accepted, as GUESS_COEF reads just the first nmo columns.
  // The product is formed in 64 bits: 50000 * 50000 would overflow an int.
  if (int64_t(nbasis) * nmo > int64_t(d.CG.size())) {
    put(rt::ff("(A,I9,A,I9)", "Number of Alfa MO coefficients", int64_t(d.CG.size()), " <> ",
               int64_t(nbasis) * nmo));
    frame::ARRESTO();
  }
  check_sections(d);
  put("\n");
  return d;
}

}  // namespace karvo::dolvask
