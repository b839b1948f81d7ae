// The orbital selection and its listing: which occupied orbitals enter the
// sums, each with a core, sigma or pi class from the square of the orbital
// at the centres and at the bond midpoints.
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/frame/linea.h"
#include "modules/savreth/savreth.h"
#include "runtime/format.h"

namespace karvo::savreth {

namespace {

using frame::out;
frame::LineReader& rd() { return frame::reader_a(); }

// Carriage return counts as a separator like blank and tab, so a line ending in CR LF leaves no
// stray character on its last word. A blank line gives an empty vector.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> w;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) ++p;
    if (p >= line.size()) break;
    std::size_t q = p;
    while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\r') ++q;
    w.push_back(line.substr(p, q - p));
    p = q;
  }
  return w;
}

// Fills MOSEL with one flag per occupied orbital from the numbers on the input lines. The numbers
// are 1-based, and one given twice only sets the same flag again.
void read_selection(SSTATE& st) {
  Wave& w = st.w;
  frame::LineReader& r = rd();
  for (int n = 0; n < w.NOCC; ++n) w.MOSEL[std::size_t(n)] = 0;
  bool any = false;
  for (;;) {
    int ieof = 0;
    if (r.LEGLIN(0, ieof, 1) <= 0) break;  // an empty line, or the end of the input
    for (int k = 1; k <= r.NFIELDS; ++k) {
      double v = 0.0;
      int iv = 0;
      // Each field is evaluated as an expression, and its integer result iv is the orbital number.
      r.CALCRPN(r.FIELD_START[k], r.FIELD_END[k], v, iv);
      // The range is checked before iv - 1 is used as an index; a number outside 1..NOCC stops the
      // run after echoing the line.
      if (iv < 1 || iv > w.NOCC) {
        out(" " + r.LINE + "\n");
        out(" ORBITALE " + std::to_string(iv) + " FUORI DA 1.." + std::to_string(w.NOCC) + "\n");
        frame::ARRESTO();
      }
      w.MOSEL[std::size_t(iv - 1)] = 1;
      any = true;
    }
  }
  // Without a single number the selection means all occupied orbitals, not none.
  if (!any)
    for (int n = 0; n < w.NOCC; ++n) w.MOSEL[std::size_t(n)] = 1;
}

// layout 0: ANALISIMO with labels; 1: short form, no file named; 2: short
// form, the file could not be opened.
void classify_and_list(SSTATE& st, int layout, const std::vector<std::string>& labels) {
  const Settings& s = st.s;
  const Molecule& m = st.m;
  const Wave& w = st.w;
  const Basis b{w.NPRIM, w.NBASIS, w.PRIM.data(), w.LX.data(), w.LY.data(), w.LZ.data(), w.FIRST.data(),
                w.LAST.data()};
  const std::size_t nb = std::size_t(w.NBASIS);
  OrbitalClasses oc(s, m, layout, labels);
  PointWork pw;
  // Square of orbital n at a point: the basis functions go into pw.V, overwritten at each call,
  // and are summed with the coefficients of the orbital. C0 holds the orbitals one after the
  // other, so with nb = 13 orbital n = 2 starts at element 26.
  auto phi2 = [&](int n, double x, double y, double z) {
    BASIS_AT_POINT(b, x, y, z, pw);
    const double* c = w.C0.data() + nb * std::size_t(n);
    double v = 0.0;
    for (std::size_t k = 0; k < nb; ++k) v += c[k] * pw.V[k];
    return v * v;
  };
  out(rt::ld("ORBITALI MOLECOLARI INCLUSI NELLA SOMMA:"));
  for (int n = 0; n < w.NOCC; ++n) {
    const std::size_t o = std::size_t(n);
    // Orbitals left out are skipped but n still advances, so the listing keeps the numbers of the
    // full set.
    if (w.MOSEL[o] == 0) continue;
    oc.list(n, [&](double x, double y, double z) { return phi2(n, x, y, z); }, w.EOCC[o], w.MOIDX[o], w.MOSPEC[o],
            w.MOCOMP[o]);
  }
  // The log's layout lists the distances wider.
  oc.summary(layout == 0);
}

}  // namespace

// Takes n labels after the last "Orbital symmetries:" heading of the file. The last one is known
// only at the end, so a first pass counts the headings and a second reads on until it has seen as
// many.
std::vector<std::string> LOG_LABELS(const std::string& name, int nocc, int n) {
  frame::LineReader& r = rd();
  auto is_head = [&]() {
    if (r.NFIELDS != 2) return false;
    // Field positions are 1-based and inclusive, hence a - 1 and b - a + 1 for the text from the
    // first field to the end of the second.
    const int a = r.FIELD_START[1], b = r.FIELD_END[2];
    return r.LINE.compare(std::size_t(a - 1), std::size_t(b - a + 1), "Orbital symmetries:") == 0;
  };
  int heads = 0;
  {
    std::ifstream in(name);
    int ieof = 0;
    for (;;) {
      r.LEGLIN(in, ieof, 0);
      if (ieof) break;
      if (is_head()) ++heads;
    }
  }
  std::ifstream in(name);
  int ieof = 0;
  for (int seen = 0; seen < heads;) {
    r.LEGLIN(in, ieof, 0);
    if (ieof) break;
    if (is_head()) ++seen;
  }
  std::vector<std::string> labels;
  while (int(labels.size()) < n) {
    r.LEGLIN(in, ieof, 0);
    if (ieof) {
      out("\n IL FILE " + name + " FINISCE DOPO " + std::to_string(labels.size()) + " ETICHETTE DI ORBITALE SU " +
          std::to_string(n) + "\n");
      frame::ARRESTO();
    }
    // The occupied and the virtual labels each follow a word of their own.
    const int start = labels.empty() || int(labels.size()) == nocc ? 2 : 1;
    for (int k = start; k <= r.NFIELDS && int(labels.size()) < n; ++k) {
      std::string l(r.field(k).substr(0, 8));
      // Cut or padded to exactly 8 characters, so the columns after the label stay aligned.
      l.resize(8, ' ');
      labels.push_back(l);
    }
  }
  return labels;
}


// The return value is the layout of the listing: 0 for a file that opens, 1 for a line without
// exactly one word, 2 for a file that does not open. The probe only tests this; LOG_LABELS opens
// the file again.
int SELECTION_NAME(std::string& name) {
  std::string line;
  if (!std::getline(std::cin, line)) line.clear();  // the end of the input: no name
  const std::vector<std::string> w = words(line);
  name.clear();
  if (w.size() != 1) return 1;
  name = w[0];
  std::ifstream probe(name);
  return probe.is_open() ? 0 : 2;
}

// Collects the midpoints of the atom pairs taken as bonds, on which the sigma score of every
// orbital rests. Starting c at a + 1 visits each pair once.
OrbitalClasses::OrbitalClasses(const Settings& s, const Molecule& m, int layout, const std::vector<std::string>& labels)
    : s_(s), m_(m), layout_(layout), labels_(labels) {
  for (int a = 0; a < m.NATOM; ++a)
    for (int c = a + 1; c < m.NATOM; ++c) {
      if (dummy(a) || dummy(c)) continue;
      const std::size_t i = std::size_t(a), j = std::size_t(c);
      const double dx = m.X[i] - m.X[j], dy = m.Y[i] - m.Y[j], dz = m.Z[i] - m.Z[j];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Both limits are included. With DMIN = 1 and DMAX = 3, atoms at z = 0 and z = 2 have d = 2
      // and give a midpoint at z = 1.
      if (d >= s.DMIN && d <= s.DMAX)
        mids_.push_back({(m.X[i] + m.X[j]) / 2.0, (m.Y[i] + m.Y[j]) / 2.0, (m.Z[i] + m.Z[j]) / 2.0});
    }
}

bool OrbitalClasses::dummy(int a) const { return m_.SYMB[std::size_t(a)][0] == 'X'; }

// Scores one orbital by the mean of phi2 over the centres and over the bond midpoints, then
// classes, counts and prints it. Layout 0 reads labels_ at n; idx, spec and comp are used by
// layout 1 alone.
void OrbitalClasses::list(int n, const std::function<double(double, double, double)>& phi2, double energy, int idx,
                          int spec, int comp) {
  const Settings& s = s_;
  const Molecule& m = m_;
  static const char* const NAMES[4] = {"CORE ", "SIGMA", "PI   ", "     "};
  double core = 0.0;
  for (int a = 0; a < m.NATOM; ++a)
    if (!dummy(a)) core += phi2(m.X[std::size_t(a)], m.Y[std::size_t(a)], m.Z[std::size_t(a)]);
  core = m.NATOM > 0 ? core / double(m.NATOM) : 0.0;
  double sigma = 0.0;
  // Without bonds sigma stays 0 and the division by zero is avoided; such an orbital is PI if SPI
  // is positive, unless its core score exceeds SCORE.
  if (!mids_.empty()) {
    for (const auto& p : mids_) sigma += phi2(p[0], p[1], p[2]);
    sigma /= double(mids_.size());
  }
  // Must come before the classing: a NaN fails every comparison below and would pass silently as
  // class 4.
  if (!std::isfinite(core) || !std::isfinite(sigma))
    frame::NONFINITE("PUNTEGGIO DELL'ORBITALE " + std::to_string(n + 1));
  // The core test comes first and wins over a large sigma. With SCORE = 1, SSIGMA = 0.1 and SPI =
  // 0.01, core 2 gives 1 whatever sigma is; core 0.5 gives 2 for sigma 0.3, 3 for 0.001 and 4 for
  // 0.05.
  const int cls = core > s.SCORE ? 1 : sigma > s.SSIGMA ? 2 : sigma < s.SPI ? 3 : 4;
  // Class 4 has a blank name and no counter, so the three totals can add up to less than the
  // orbitals listed.
  if (cls <= 3) ++count_[cls - 1];
  const std::string scores = rt::fmt_f(core, 13, 7) + rt::fmt_f(sigma, 13, 7) + ", " + rt::fmt_f(energy, 15, 6);
  if (layout_ == 0) {
    out(" MO" + rt::fmt_i(n + 1, 5) + ": " + labels_[std::size_t(n)] + NAMES[cls - 1] + scores + "\n");
  } else if (layout_ == 1) {
    out(" MO" + rt::fmt_i(n + 1, 4) + ": " + rt::fmt_i(idx, 4) + rt::fmt_a(m.SPECLAB[std::size_t(spec - 1)], 4) +
        "-" + rt::fmt_i(comp, 1) + ", " + NAMES[cls - 1] + scores + "\n");
  } else {
    out(" MO" + rt::fmt_i(n + 1, 4) + ": " + NAMES[cls - 1] + scores + "\n");
  }
}

// Prints the totals gathered by list, so it belongs after the last orbital.
void OrbitalClasses::summary(bool wide) {
  const Settings& s = s_;
  out(rt::ld("RIASSUMENDO SONO STATI INDIVIDUATI"));
  out(" ---> " + rt::fmt_i(count_[0], 5) + " MO-CORE\n");
  out(" ---> " + rt::fmt_i(count_[1], 5) + " MO-SIGMA\n");
  out(" ---> " + rt::fmt_i(count_[2], 5) + " MO-PI\n");
  out(" AVENDO" + rt::fmt_i(m_.NATOM, 5) + " NUCLEI E" + rt::fmt_i(int64_t(mids_.size()), 5) + " LEGAMI\n");
  if (wide) {
    out(" DMIN......=" + rt::fmt_f(s.DMIN, 10, 5) + "\n");
    out(" DMAX......=" + rt::fmt_f(s.DMAX, 10, 5) + "\n");
  } else {
    out(" DMIN....=" + rt::fmt_f(s.DMIN, 9, 3) + "\n");
    out(" DMAX....=" + rt::fmt_f(s.DMAX, 9, 3) + "\n");
  }
  out(" SCORE...=" + rt::fmt_e(s.SCORE, 9, 2) + "\n");
  out(" SSIGMA..=" + rt::fmt_e(s.SSIGMA, 9, 2) + "\n");
  out(" SPI.....=" + rt::fmt_e(s.SPI, 9, 2) + "\n");
}

// The order follows the input: the line with the file name comes before the orbital numbers.
// Labels are read for all NOCC orbitals, selected or not, because the listing looks them up by
// orbital number.
void ORBITAL_SELECTION(SSTATE& st) {
  std::string name;
  const int layout = SELECTION_NAME(name);
  const std::vector<std::string> labels = layout == 0 ? LOG_LABELS(name, st.w.NOCC, st.w.NOCC)
                                                      : std::vector<std::string>{};
  read_selection(st);
  classify_and_list(st, layout, labels);
}

}  // namespace karvo::savreth
