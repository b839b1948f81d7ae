// The orbital selection: which occupied and which virtual orbitals enter
// the pair sums, each listed with a core, sigma or pi class from the square
// of the orbital at the centres and at the bond midpoints.
#include <cmath>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/frame/linea.h"
#include "modules/haspern/haspern.h"
#include "runtime/format.h"

namespace karvo::haspern {

namespace {

using frame::out;
frame::LineReader& rd() { return frame::reader_a(); }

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

// The selection lines up to an empty line or the end of the input.
std::vector<std::vector<int>> selection_lines() {
  frame::LineReader& r = rd();
  std::vector<std::vector<int>> lines;
  for (;;) {
    int ieof = 0;
    if (r.LEGLIN(0, ieof, 1) <= 0 || ieof) break;
    std::vector<int> v;
    for (int k = 1; k <= r.NFIELDS; ++k) {
      double x = 0.0;
      int iv = 0;
      r.CALCRPN(r.FIELD_START[k], r.FIELD_END[k], x, iv);
      v.push_back(iv);
    }
    lines.push_back(std::move(v));
  }
  return lines;
}

}  // namespace

double MO_DENSITY(const Wave& w, const double* C, double x, double y, double z) {
  const std::size_t np = std::size_t(w.NPRIM);
  const double* P = w.PRIM.data();
  double phi = 0.0;
  for (int k = 0; k < w.NBASIS; ++k) {
    double v = 0.0;
    for (int j = w.FIRST[std::size_t(k)]; j <= w.LAST[std::size_t(k)]; ++j) {
      const std::size_t i = std::size_t(j);
      const double dx = x + 1e-15 - P[i], dy = y + 1e-15 - P[i + np], dz = z + 1e-15 - P[i + 2 * np];
      const double t = P[i + 3 * np] * (dx * dx + dy * dy + dz * dz);
      if (t > 40.0) continue;
      v += P[i + 4 * np] * std::pow(dx, w.LX[i]) * std::pow(dy, w.LY[i]) * std::pow(dz, w.LZ[i]) * std::exp(-t);
    }
    phi += C[k] * v;
  }
  return phi * phi;
}

bool SELECT_PAIRS(std::span<int32_t> INCL, int NOCC, int NVIRT, const std::vector<std::vector<int>>& lines) {
  for (auto& v : INCL) v = 0;
  const int nmo = NOCC + NVIRT;
  int o = 0, v = 0;
  auto occ = [&](int k) { return k >= 1 && k <= NOCC; };
  auto vir = [&](int k) { return k > NOCC && k <= nmo; };
  for (const auto& l : lines) {
    if (l.size() == 1) {
      const int k = l[0];
      if (occ(k)) {
        INCL[std::size_t(k - 1)] = 1;
        for (int m = NOCC; m < nmo; ++m) INCL[std::size_t(m)] = 1;
        o += 1;
        v += NVIRT;
      } else if (vir(k)) {
        INCL[std::size_t(k - 1)] = 1;
        for (int i = 0; i < NOCC; ++i) INCL[std::size_t(i)] = 1;
        o += NOCC;
        v += 1;
      }
    } else if (l.size() == 2) {
      const int a = l[0], b = l[1];
      if ((occ(a) && vir(b)) || (vir(a) && occ(b))) {
        INCL[std::size_t(a - 1)] = 1;
        INCL[std::size_t(b - 1)] = 1;
        o += 1;
        v += 1;
      }
    }
  }
  if (o == 0) {
    if (v > 0) return false;
    for (auto& x : INCL) x = 1;
  }
  return true;
}

std::vector<std::string> LOG_LABELS(const std::string& name, int nocc, int n) {
  frame::LineReader& r = rd();
  auto is_head = [&]() {
    if (r.NFIELDS != 2) return false;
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
    const int start = labels.empty() || int(labels.size()) == nocc ? 2 : 1;
    for (int k = start; k <= r.NFIELDS && int(labels.size()) < n; ++k) {
      std::string l(r.field(k).substr(0, 8));
      l.resize(8, ' ');
      labels.push_back(l);
    }
  }
  return labels;
}

void SELECTION(const Settings& s, const savreth::Molecule& m, Wave& w) {
  std::string line;
  if (!std::getline(std::cin, line)) line.clear();  // the end of the input: no name
  const std::vector<std::string> named = words(line);
  // layout 0: log labels; 1: symmetry data of fort.3; 2: the short form.
  int layout = 1;
  std::vector<std::string> labels;
  const int nmo = w.NOCC + w.NVIRT;
  if (named.size() == 1) {
    std::ifstream probe(named[0]);
    if (probe.is_open()) {
      probe.close();
      labels = LOG_LABELS(named[0], w.NOCC, nmo);
      layout = 0;
    } else {
      layout = 2;
    }
  }
  if (!SELECT_PAIRS(w.INCL, w.NOCC, w.NVIRT, selection_lines())) {
    out(rt::ld("Gulp!"));
    frame::ARRESTO();
  }

  auto dummy = [&](int a) { return m.SYMB[std::size_t(a)][0] == 'X'; };
  std::vector<std::array<double, 3>> mids;
  for (int a = 0; a < m.NATOM; ++a)
    for (int c = a + 1; c < m.NATOM; ++c) {
      if (dummy(a) || dummy(c)) continue;
      const std::size_t i = std::size_t(a), j = std::size_t(c);
      const double dx = m.X[i] - m.X[j], dy = m.Y[i] - m.Y[j], dz = m.Z[i] - m.Z[j];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d >= s.DMIN && d <= s.DMAX)
        mids.push_back({(m.X[i] + m.X[j]) / 2.0, (m.Y[i] + m.Y[j]) / 2.0, (m.Z[i] + m.Z[j]) / 2.0});
    }
  static const char* const NAMES[4] = {"CORE ", "SIGMA", "PI   ", "     "};
  const std::size_t nb = std::size_t(w.NBASIS);
  for (int list = 0; list < 2; ++list) {
    const int lo = list == 0 ? 0 : w.NOCC, hi = list == 0 ? w.NOCC : nmo;
    out(rt::ld("-------------------------------------------------"));
    out(rt::ld(list == 0 ? "ORBITALI MOLECOLARI OCCUPATI INCLUSI NELLA SOMMA:"
                         : "ORBITALI MOLECOLARI VIRTUALI INCLUSI NELLA SOMMA:"));
    out(rt::ld("-------------------------------------------------"));
    int count[3] = {0, 0, 0};
    for (int n = lo; n < hi; ++n) {
      const std::size_t o = std::size_t(n);
      if (w.INCL[o] == 0) continue;
      const double* C = list == 0 ? w.CO.data() + nb * o : w.CV.data() + nb * std::size_t(n - w.NOCC);
      double core = 0.0;
      for (int a = 0; a < m.NATOM; ++a)
        if (!dummy(a)) core += MO_DENSITY(w, C, m.X[std::size_t(a)], m.Y[std::size_t(a)], m.Z[std::size_t(a)]);
      core = m.NATOM > 0 ? core / double(m.NATOM) : 0.0;
      double sigma = 0.0;
      if (!mids.empty()) {
        for (const auto& p : mids) sigma += MO_DENSITY(w, C, p[0], p[1], p[2]);
        sigma /= double(mids.size());
      }
      if (!std::isfinite(core) || !std::isfinite(sigma))
        frame::NONFINITE("PUNTEGGIO DELL'ORBITALE " + std::to_string(n + 1));
      const int cls = core > s.SCORE ? 1 : sigma > s.SSIGMA ? 2 : sigma < s.SPI ? 3 : 4;
      if (cls <= 3) ++count[cls - 1];
      const std::string scores = rt::fmt_f(core, 13, 7) + rt::fmt_f(sigma, 13, 7) + ", " + rt::fmt_f(w.E[o], 15, 6);
      if (layout == 0) {
        out(" MO" + rt::fmt_i(n + 1, 5) + ": " + labels[o] + NAMES[cls - 1] + scores + "\n");
      } else if (layout == 1) {
        const int sp = w.MOSPEC[o];
        out(" MO" + rt::fmt_i(n + 1, 4) + ": " + rt::fmt_i(w.MOIDX[o], 4) +
            rt::fmt_a(m.SPECLAB[std::size_t(sp - 1)], 4) + "-" + rt::fmt_i(w.MOCOMP[o], 1) + ", " + NAMES[cls - 1] +
            scores + "\n");
      } else {
        out(" MO" + rt::fmt_i(n + 1, 4) + ": " + NAMES[cls - 1] + scores + "\n");
      }
    }
    out(rt::ld("RIASSUMENDO SONO STATI INDIVIDUATI"));
    out(" ---> " + rt::fmt_i(count[0], 5) + " MO-CORE\n");
    out(" ---> " + rt::fmt_i(count[1], 5) + " MO-SIGMA\n");
    out(" ---> " + rt::fmt_i(count[2], 5) + " MO-PI\n");
    out(" AVENDO" + rt::fmt_i(m.NATOM, 5) + " NUCLEI E" + rt::fmt_i(int64_t(mids.size()), 5) + " LEGAMI\n");
    out(" DMIN....=" + rt::fmt_f(s.DMIN, 9, 3) + "\n");
    out(" DMAX....=" + rt::fmt_f(s.DMAX, 9, 3) + "\n");
    out(" SCORE...=" + rt::fmt_e(s.SCORE, 9, 2) + "\n");
    out(" SSIGMA..=" + rt::fmt_e(s.SSIGMA, 9, 2) + "\n");
    out(" SPI.....=" + rt::fmt_e(s.SPI, 9, 2) + "\n");
  }
}

}  // namespace karvo::haspern
