// The .wfx reader: tag searches, the first pass for the counts, the body and
// the perturbed blocks.
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/data/vespilo.h"
#include "converters/skarvelin/skarvelin.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::skarvelin {

// The position in this array is the number of the block, and write_first_order takes three
// consecutive blocks for a file, so the order matters beyond the search.
const std::array<std::string, NPERT_BLOCKS> PERT_TAGS = {
    "<Molecular Orbital Primitive Coefficients, Lx Perturbed, CSGT, First-Order>",
    "<Molecular Orbital Primitive Coefficients, Ly Perturbed, CSGT, First-Order>",
    "<Molecular Orbital Primitive Coefficients, Lz Perturbed, CSGT, First-Order>",
    "<Molecular Orbital Primitive Coefficients, Dx Perturbed, CSGT, First-Order>",
    "<Molecular Orbital Primitive Coefficients, Dy Perturbed, CSGT, First-Order>",
    "<Molecular Orbital Primitive Coefficients, Dz Perturbed, CSGT, First-Order>"};

// The size is found by seeking to the end. For a file that could not be opened tellg gives -1, and
// the size is set to 0.
WfxFile::WfxFile(const std::string& name, data::FreeInp& in) : name_(name), s_(name), in_(in) {
  s_.seekg(0, std::ios::end);
  const std::streamoff end = s_.tellg();
  bytes_ = end > 0 ? uint64_t(end) : 0;
  rewind();
}

void WfxFile::rewind() {
  // The state has to be cleared first: seekg does nothing on a stream whose last read failed.
  s_.clear();
  s_.seekg(0);
}

std::string_view WfxFile::fields() const {
  // Fields count from 1, and positions are kept for no more than MAXFIELDS of them. A line without
  // fields gives an empty view.
  const int nf = std::min(in_.NFIELDS, data::FreeInp::MAXFIELDS);
  if (nf <= 0) return {};
  return in_.text(in_.FSTART[1], in_.FEND[nf]);
}

// Looks at the next line that is not blank and puts the stream back. The text is empty if the file
// ends first.
std::string WfxFile::peek_fields() {
  const std::streampos at = s_.tellg();
  std::string text;
  int ieof = 0;
  while (text.empty()) {
    in_.RDLINE(s_, ieof, 0);
    if (ieof != 0) break;
    text = fields();
  }
  s_.clear();
  s_.seekg(at);
  // The reader's buffer now holds a line that the stream has yet to deliver. The mark keeps find
  // from accepting it as already read.
  fresh_ = true;
  return text;
}

// The line in the buffer is tried first, then the search goes forward only. Tags must therefore be
// asked for in file order: if Ly stands before Lx, finding Lx passes Ly, and the search for Ly
// reaches the end.
void WfxFile::find(std::string_view tag, std::string_view eof_message) {
  if (!fresh_ && fields() == tag) return;
  fresh_ = false;
  int ieof = 0;
  while (true) {
    in_.RDLINE(s_, ieof, 0);
    if (ieof != 0) {
      rt::lprint(eof_message);
      rt::stop(1);
    }
    if (fields() == tag) return;
  }
}

void WfxFile::ended(const char* what) const {
  std::printf(" I/O error: unit 1, file %s: end of file in %s\n", name_.c_str(), what);
  rt::stop(1);
}

void WfxFile::line(int iupper, const char* what) {
  int ieof = 0;
  in_.RDLINE(s_, ieof, iupper);
  // The buffer and the stream agree again, so find may look at this line.
  fresh_ = false;
  if (ieof != 0) ended(what);
}

// The n values may spread over several lines. Each call makes a new list reader, so what is left
// on the line of the last value is not seen by the next call.
void WfxFile::reals(double* v, std::size_t n, const char* what) {
  rt::ListReader r(s_, 1, name_);
  for (std::size_t i = 0; i < n; ++i)
    if (!r.read_real(v[i], what)) ended(what);
}

void WfxFile::ints(int* v, std::size_t n, const char* what) {
  rt::ListReader r(s_, 1, name_);
  for (std::size_t i = 0; i < n; ++i)
    if (!r.read_int(v[i], what)) ended(what);
}

namespace {

// A tag and its message at end of file.
struct Tag {
  const char* tag;
  const char* eof;
};

// Kept apart from the other counts because read_nnuc reads it alone.
constexpr Tag kNuclei{"<Number of Nuclei>", "EOF searching for <Number of Nuclei>"};
// The order is shared with dest in read_other_counts and with the fixed indices in check_counts;
// change all three together.
constexpr Tag kCounts[] = {
    {"<Number of Occupied Molecular Orbitals>", "EOF searching for <Number of Occupied MOs>"},
    {"<Number of Perturbations>", "EOF searching for <Number of Perturbations>"},
    {"<Number of Electrons>", "EOF searching for <Number of Electrons>"},
    {"<Number of Alpha Electrons>", "EOF searching for <Number of Alpha Electrons>"},
    {"<Number of Beta Electrons>", "EOF searching for <Number of Beta Electrons>"},
    {"<Number of Primitives>", "EOF searching for <Number of Primitives>"}};
constexpr Tag kOccupations{"<Molecular Orbital Occupation Numbers>",
                           "EOF searching for <MO Occupation Numbers>"};
constexpr Tag kNames{"<Nuclear Names>", "EOF searching for <Nuclear Names>"};
constexpr Tag kCharges{"<Nuclear Charges>", "EOF searching for <Nuclear Charges>"};
constexpr Tag kCoords{"<Nuclear Cartesian Coordinates>",
                      "EOF seraching for <Nuclear Cart. Coords.>"};
constexpr Tag kCentres{"<Primitive Centers>", "EOF seraching for <Primitive Centers>"};
constexpr Tag kTypes{"<Primitive Types>", "EOF seraching for <Primitive Types>"};
constexpr Tag kExponents{"<Primitive Exponents>", "EOF seraching for <Primitive Exponents>"};
constexpr Tag kEnergies{"<Molecular Orbital Energies>", "EOF searching for <MO Energies>"};
constexpr Tag kSpins{"<Molecular Orbital Spin Types>", "EOF searching for <MO Spin Types>"};
constexpr Tag kCoeffs{"<Molecular Orbital Primitive Coefficients>",
                      "EOF seraching for <MO Primitive Coeffs>"};

void find(WfxFile& f, const Tag& t) { f.find(t.tag, t.eof); }

void done(const Tag& t, bool verbose) {
  if (verbose) rt::lprint(t.tag);
}

// Values that no wavefunction has stop where they are read, naming the
// field: "<what> <i> has <field> <v> , <rule>".
void refuse(const char* what, int i, const char* field, double v, const char* rule) {
  rt::lprint(what, i, std::string("has ") + field, v, std::string(", ") + rule);
  rt::stop(1);
}

void finite(const char* what, int i, const char* field, double v, const char* rule) {
  if (!std::isfinite(v)) refuse(what, i, field, v, rule);
}

// Per orbital: the three lines of its number block, then its coefficients.
// The section ends after NMO blocks: a further block would be an orbital
// that the counts leave out.
void read_columns(WfxFile& f, int NPRIM, int NMO, std::vector<double>& C, const char* what) {
  for (int k = 0; k < NMO; ++k) {
    for (int l = 0; l < 3; ++l) f.line(0, what);
    // Column k starts at NPRIM * k, the layout the writers of the unit files rely on.
    double* c = C.data() + std::size_t(NPRIM) * k;
    f.reals(c, std::size_t(NPRIM), what);
    for (int j = 0; j < NPRIM; ++j)
      if (!std::isfinite(c[j])) {
        rt::lprint("MO", k + 1, "has coefficient", c[j], "for primitive", j + 1, "in " + std::string(what));
        rt::stop(1);
      }
  }
  // The line is only peeked at, because it may already be the next tag that find has to see.
  if (f.peek_fields() == "<MO Number>") {
    rt::lprint(std::string(what) + " holds more MOs than <Number of Occupied Molecular Orbitals> =", NMO);
    rt::stop(1);
  }
}

}  // namespace

// File name and size are stored with the counts, so that later checks can set a count against the
// file and name it.
void read_nnuc(WfxFile& f, Counts& n) {
  n.file = f.name();
  n.bytes = f.bytes();
  find(f, kNuclei);
  f.ints(&n.NNUC, 1, kNuclei.tag);
}

void read_other_counts(WfxFile& f, Counts& n) {
  // Same order as kCounts.
  int* dest[] = {&n.NMO, &n.NPERT, &n.NEL, &n.NA, &n.NB, &n.NPRIM};
  for (int i = 0; i < 6; ++i) {
    find(f, kCounts[i]);
    f.ints(dest[i], 1, kCounts[i].tag);
  }
  find(f, kOccupations);
  // Both flags start true and an occupation can only clear them. All 2.0 leaves RCS, all 1.0
  // leaves UNR, and a mixture such as 2, 2, 1 clears both.
  n.RCS = n.UNR = true;
  for (int k = 0; k < n.NMO; ++k) {
    double occ = 0.0;
    // One call per orbital, so each occupation is the first value on its line.
    f.reals(&occ, 1, kOccupations.tag);
    n.RCS = n.RCS && std::fabs(occ - 2.0) <= 1e-9;
    n.UNR = n.UNR && std::fabs(occ - 1.0) <= 1e-9;
  }
}

// Run this before the counts are used as sizes. The ranges come first, since with no orbitals the
// shell flags would both still be true.
void check_counts(const Counts& n) {
  auto refuse = [](const char* what, int v) {
    rt::lprint(std::string("bad count ") + what + " =", v);
    rt::stop(1);
  };
  if (n.NNUC < 1) refuse(kNuclei.tag, n.NNUC);
  if (n.NMO < 1) refuse(kCounts[0].tag, n.NMO);
  if (n.NPERT < 0) refuse(kCounts[1].tag, n.NPERT);
  if (n.NEL < 0) refuse(kCounts[2].tag, n.NEL);
  if (n.NA < 0) refuse(kCounts[3].tag, n.NA);
  if (n.NB < 0) refuse(kCounts[4].tag, n.NB);
  if (n.NPRIM < 1) refuse(kCounts[5].tag, n.NPRIM);
  // Neither flag left means a restricted open shell or other occupations, which are not converted.
  if (!n.RCS && !n.UNR) {
    rt::lprint(" THERE IS A PROBLEM! ");
    rt::stop(1);
  }
  // The sum is formed in 64 bits, as two large counts could overflow an int.
  if (n.UNR) {
    // Alpha orbitals 1..NA, beta NA+1..NA+NB: together the orbitals of the file.
    if (int64_t(n.NA) + n.NB != n.NMO) {
      rt::lprint("alpha + beta electrons differ from the occupied MOs:", n.NA, n.NB, n.NMO);
      rt::stop(1);
    }
  }
}

// Needs the labels set by READ_WFX_BODY. Later code separates the spins by position alone, so a
// beta orbital among the first NA would enter the alpha density.
void check_spins(const Wavefunction& w) {
  if (!w.n.UNR) return;
  for (int k = 0; k < w.n.NMO; ++k) {
    const char* want = k < w.n.NA ? "ALPHA***" : "BETA****";
    if (w.label[k] != want) {
      rt::lprint("MO", k + 1, "is not " + std::string(k < w.n.NA ? "alpha" : "beta") +
                                  ": the alpha orbitals must come first, NA =",
                 w.n.NA);
      rt::stop(1);
    }
  }
}

// Fills arrays that must already have the sizes given by w.n. The sections are searched forward,
// so they have to stand in the file in the order used here.
void READ_WFX_BODY(WfxFile& f, Wavefunction& w, bool verbose) {
  const Counts& n = w.n;
  const std::size_t np = std::size_t(n.NPRIM);
  data::FreeInp& rd = f.reader();
  // The line left from earlier reading must not be taken for a tag of this pass.
  f.forget_line();

  find(f, kNames);
  for (int i = 0; i < n.NNUC; ++i) {
    // The 1 asks for upper case; the spin types below are read with 0, since they are compared in
    // mixed case.
    f.line(1, kNames.tag);
    std::string name(rd.field(1).substr(0, 6));
    name.resize(6, ' ');
    w.centres[i].name = name;
  }
  done(kNames, verbose);

  find(f, kCharges);
  // A charge of 0 is a ghost centre.
  for (int i = 0; i < n.NNUC; ++i) {
    f.reals(&w.centres[i].charge, 1, kCharges.tag);
    finite("nucleus", i + 1, "charge", w.centres[i].charge, "charges must be finite");
  }
  done(kCharges, verbose);

  find(f, kCoords);
  for (int i = 0; i < n.NNUC; ++i) {
    double xyz[3];
    f.reals(xyz, 3, kCoords.tag);
    for (double v : xyz) finite("nucleus", i + 1, "coordinate", v, "coordinates must be finite");
    w.centres[i].x = xyz[0];
    w.centres[i].y = xyz[1];
    w.centres[i].z = xyz[2];
  }
  done(kCoords, verbose);

  find(f, kCentres);
  f.ints(w.pcentre.data(), np, kCentres.tag);
  // Checked before pcentre - 1 is used as an index into the centres, here and in write_fort3.
  for (std::size_t j = 0; j < np; ++j)
    if (w.pcentre[j] < 1 || w.pcentre[j] > n.NNUC) {
      rt::lprint("primitive", int(j + 1), "has centre", w.pcentre[j], ", nuclei are 1 to",
                 n.NNUC);
      rt::stop(1);
    }
  done(kCentres, verbose);

  find(f, kTypes);
  f.ints(w.ptype.data(), np, kTypes.tag);
  for (std::size_t j = 0; j < np; ++j)
    if (w.ptype[j] < 1 || w.ptype[j] > data::N_GTYPE) {
      rt::lprint("primitive", int(j + 1), "has type", w.ptype[j], ", types are 1 to",
                 data::N_GTYPE);
      rt::stop(1);
    }
  done(kTypes, verbose);

  find(f, kExponents);
  f.reals(w.pexp.data(), np, kExponents.tag);
  // The comparison is negated so that NaN, for which > is false, is refused too.
  for (std::size_t j = 0; j < np; ++j)
    if (!(w.pexp[j] > 0.0) || !std::isfinite(w.pexp[j]))
      refuse("primitive", int(j + 1), "exponent", w.pexp[j], "exponents must be positive and finite");
  done(kExponents, verbose);

  find(f, kEnergies);
  f.reals(w.energy.data(), std::size_t(n.NMO), kEnergies.tag);
  for (int k = 0; k < n.NMO; ++k) finite("MO", k + 1, "energy", w.energy[k], "energies must be finite");
  done(kEnergies, verbose);

  find(f, kSpins);
  for (int k = 0; k < n.NMO; ++k) {
    f.line(0, kSpins.tag);
    const std::string_view s = f.fields();
    // Labels are 8 characters, the width written to fort.11. An unknown spin type becomes blanks,
    // which check_spins refuses in an unrestricted file.
    w.label[k] = s == "Alpha and Beta" ? "OCCUPATO"
                 : s == "Alpha"        ? "ALPHA***"
                 : s == "Beta"         ? "BETA****"
                                       : "        ";
  }
  done(kSpins, verbose);

  find(f, kCoeffs);
  read_columns(f, n.NPRIM, n.NMO, w.C0, kCoeffs.tag);
  done(kCoeffs, verbose);

  // The .wfx files have yyz at 16 and xyy at 17; the type table the other
  // way round.
  for (std::size_t j = 0; j < np; ++j) {
    int& t = w.ptype[j];
    if (t != 16 && t != 17) continue;
    // One assignment decides both directions, so a type just changed is not changed back. The
    // listing below looks at the new value: 16 now means it was 17.
    t = t == 16 ? 17 : 16;
    if (verbose)
      rt::fput("(A,I6,A,A,A)", " prim.", int(j + 1), " cntr ", w.centres[w.pcentre[j] - 1].name,
               t == 16 ? " tipo 17 -> 16" : " tipo 16 -> 17");
  }
}

void READ_PERT_WFX(WfxFile& f, int NPRIM, int NMO, std::vector<double>& C1, bool verbose,
                   const std::string& tag) {
  // Each block starts its search with the next line of the file and not with the one left in the
  // reader.
  f.forget_line();
  f.find(tag, "EOF searching for " + tag);
  read_columns(f, NPRIM, NMO, C1, tag.c_str());
  if (verbose) rt::lprint(tag);
}

}  // namespace karvo::skarvelin
