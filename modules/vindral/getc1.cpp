// The first-order files from the excitations: the response of the ground
// state to R, P or L at one frequency as a sum over states, three units per
// operator (powers +1, 0 and -1 of the excitation energy).
#include <algorithm>
#include <cmath>
#include <functional>

#include "modules/frame/finite.h"
#include "modules/frame/opfile.h"
#include "modules/vindral/vindral.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::vindral {

namespace {

using frame::out;
namespace op = frame::opfile;

// Selects how write_unit builds the perturbed density: the second product is added for Sym and
// subtracted for Anti, while Zero writes a block of zeros although the orbital coefficients are
// still computed.
enum class Form { Sym, Anti, Zero };

// One output file: the power of the excitation energy in its sum, the choice between the first and
// the second amplitude vector, and the form of its density.
struct UnitPlan {
  int unit, power;
  bool use_b;
  Form form;
};

struct Route {
  int slot;
  const char *title, *label;
  UnitPlan units[3];
};

// GETC1_FILES pairs row k with ORIGIN[k + 1], so the order of the rows is tied to that array.
const Route ROUTES[3] = {
    {R, " MOM-DIPOLARE CDT...", "OP05ORIGIN", {{22, 1, false, Form::Sym}, {21, 0, true, Form::Anti}, {35, -1, false, Form::Sym}}},
    {P, " MOMENTO LINEARE....", "OP21ORIGIN", {{28, 1, true, Form::Anti}, {34, 0, false, Form::Sym}, {37, -1, true, Form::Anti}}},
    {L, " MOMENTO ANGOLARE...", "OP19ORIGIN", {{23, 1, true, Form::Anti}, {36, 0, false, Form::Zero}, {33, -1, true, Form::Zero}}},
};

// Lower triangles of the three components of the perturbing operator, row
// i at i(i+1)/2, for the first block of each component.
std::vector<double> operator_triangles(STATE& st, const char* label) {
  const int nb = st.MOL.NBASIS;
  const std::size_t tri = std::size_t(nb) * (nb + 1) / 2;
  std::vector<double> out3(3 * tri, 0.0);
  rt::UnitFile& u = st.fr->unit(op::UNIT);
  // The search comes first because the three component reads below simply continue from where the
  // unit stands.
  const auto h = op::find(u, label, nb);
  if (!h) frame::ARRESTO(std::string("OPERATORE ") + label + " NON TROVATO (FILE " + u.name() + ")");
  const op::Form form = op::form_of_label(h->label);
  std::vector<double> packed(std::size_t(op::block_words(nb, form)));
  for (int c = 0; c < 3; ++c) {
    op::read_component(u, nb, form, packed);
    double* t = out3.data() + std::size_t(c) * tri;
    // Packed blocks are indexed like the result, full ones by rows: element (2, 1) is word 4 of a
    // packed block and word 2 * nb + 1 of a full one.
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j <= i; ++j)
        t[std::size_t(i) * (i + 1) / 2 + std::size_t(j)] =
            form == op::Form::Packed ? packed[std::size_t(i) * (i + 1) / 2 + std::size_t(j)]
                                     : packed[std::size_t(i) * nb + std::size_t(j)];
  }
  return out3;
}

// Walks fort.30 (or the kept vectors) once: body(n, A, B).
template <class Body>
void each_excitation(STATE& st, Body&& body) {
  const std::size_t np = std::size_t(st.MOL.NPAIR);
  const int nexc = st.EXC.NEXC;
  // With no pairs there is nothing to point at, so the body gets null pointers and must loop over
  // zero elements. It is still called once per excitation.
  if (st.EXC.in_memory || np == 0) {
    for (int n = 0; n < nexc; ++n) {
      const double* a = np ? st.vectors.data() + std::size_t(n) * 2 * np : nullptr;
      body(n, a, a ? a + np : nullptr);
    }
    return;
  }
  // The file path reuses the two vector slots of the first area. Their contents change with the
  // next record, so a body must not keep the pointers after it returns.
  rt::UnitFile& u = st.fr->unit(30);
  const std::span<double> A = st.area.subspan(std::size_t(st.OFF_A), np);
  const std::span<double> B = st.area.subspan(std::size_t(st.OFF_B), np);
  u.rewind();
  u.skip(1);
  int n = 0;
  for (int s = 0; s < st.MOL.NIRREP; ++s) {
    u.skip(1);
    for (int32_t k = 0; k < st.EXC.COUNT[std::size_t(s)]; ++k, ++n) {
      rt::RecordReader r = u.read();
      r.r8();
      r.r8(A);
      r.r8(B);
      body(n, A.data(), B.data());
    }
  }
}

void write_unit(STATE& st, const Route& rt_, const UnitPlan& pl, double omega, const std::array<double, 3>& origin,
                std::span<const double> ops) {
  const MOLECULE& m = st.MOL;
  const std::size_t nb = std::size_t(m.NBASIS), no = std::size_t(m.NOCC), nv = std::size_t(m.NVIRT);
  const std::size_t np = std::size_t(m.NPAIR), tri = nb * (nb + 1) / 2;
  const int nexc = st.EXC.NEXC;
  const std::span<const double> E = st.E();
  const std::span<const double> mom = st.SLOT[std::size_t(rt_.slot)];
  const std::span<const double> C = st.C();

  // The three accumulators, each a fixed sum over the excitations in order.
  std::vector<double> acc(3 * np, 0.0), f(3 * std::size_t(nexc));
  for (int n = 0; n < nexc; ++n) {
    const double w = E[std::size_t(n)];
    const double wp = pl.power == 1 ? w : pl.power == -1 ? 1.0 / w : 1.0;
    // With energy 0.5, omega 0 and moment 1 the weight is -1.4142 for power 1, -2.8284 for power 0
    // and -5.6569 for power -1. GETC1_FILES has already refused frequencies at which the
    // denominator vanishes.
    for (int c = 0; c < 3; ++c)
      f[std::size_t(c) * nexc + n] = wp * (mom[std::size_t(c) * nexc + n] * (-0.7071067811865475)) / (w * w - omega * omega);
  }
  // All three components are accumulated in the same walk, so fort.30 is read at most once per
  // output file.
  each_excitation(st, [&](int n, const double* a, const double* b) {
    const double* v = pl.use_b ? b : a;
    const double f0 = f[std::size_t(n)], f1 = f[std::size_t(nexc) + n], f2 = f[2 * std::size_t(nexc) + n];
    for (std::size_t k = 0; k < np; ++k) {
      acc[k] += f0 * v[k];
      acc[np + k] += f1 * v[k];
      acc[2 * np + k] += f2 * v[k];
    }
  });

  // A unit left open by earlier work is reused; the rewind makes the new contents start at the
  // first record in either case.
  rt::UnitFile& u = st.fr->is_open(pl.unit) ? st.fr->unit(pl.unit) : st.fr->open_unit(frame::UnitSpec{pl.unit, false});
  u.rewind();
  // Both buffers serve the three components in turn, so each component has to clear or overwrite
  // what the previous one left.
  std::vector<double> C1(no * nb), D1(nb * nb);
  rt::RecordWriter w;
  const std::string name = "GETC1 FORT." + std::to_string(pl.unit);
  for (int c = 0; c < 3; ++c) {
    const double* ac = acc.data() + std::size_t(c) * np;
    // C1(i, mu) = sum_a acc(i, a) C(mu, NOCC + a).
    items(int64_t(no), double(nb) * double(nv), [&](int64_t ii) {
      const std::size_t i = std::size_t(ii);
      double* row = C1.data() + i * nb;
      // The row is an accumulator and still holds the previous component. Each item touches its
      // own row alone, which lets the rows be computed in parallel.
      std::fill(row, row + nb, 0.0);
      for (std::size_t a = 0; a < nv; ++a) {
        const double x = ac[i * nv + a];
        const double* cv = C.data() + (no + a) * nb;
        for (std::size_t mu = 0; mu < nb; ++mu) row[mu] += x * cv[mu];
      }
    });
    if (pl.form == Form::Zero) {
      std::fill(D1.begin(), D1.end(), 0.0);
    } else {
      const double sg = pl.form == Form::Sym ? 1.0 : -1.0;
      // Computes the lower triangle, row t per item. For Anti the two products cancel on the
      // diagonal, and a reader obtains the upper triangle by changing the sign.
      items(int64_t(nb), double(nb) * double(no), [&](int64_t tt) {
        const std::size_t t = std::size_t(tt);
        for (std::size_t g = 0; g <= t; ++g) {
          double s = 0.0;
          for (std::size_t j = 0; j < no; ++j) s += C[j * nb + t] * C1[j * nb + g] + sg * C1[j * nb + t] * C[j * nb + g];
          D1[t * nb + g] = s;
        }
      });
    }
    // Both results are tested before any record of this component is written; components already
    // finished stay in the file.
    frame::FINITE_ALL(std::span<const double>(C1), [&](std::size_t) { return name; });
    for (std::size_t t = 0; t < nb; ++t)
      for (std::size_t g = 0; g <= t; ++g)
        if (!std::isfinite(D1[t * nb + g])) frame::NONFINITE(name);

    w.clear();
    // Each component takes 1 heading, nb operator rows, nb density rows and NOCC coefficient rows.
    // With nb 10 and NOCC 4 that is 25 records, 76 for the file with its end mark. MOMECC counts
    // on this order when it skips through fort.22.
    w.chars("**ANCORA**", 10).r8(omega).r8(origin[0]).r8(origin[1]).r8(origin[2]);
    u.write(w);
    const double* tr = ops.data() + std::size_t(c) * tri;
    // Row j of a triangle is one record of j + 1 reals, so the record lengths grow from 8 to 8 *
    // nb bytes.
    for (std::size_t j = 0; j < nb; ++j) {
      w.clear();
      w.r8(std::span<const double>(tr + j * (j + 1) / 2, j + 1));
      u.write(w);
    }
    for (std::size_t j = 0; j < nb; ++j) {
      w.clear();
      w.r8(std::span<const double>(D1.data() + j * nb, j + 1));
      u.write(w);
    }
    for (std::size_t i = 0; i < no; ++i) {
      w.clear();
      w.r8(std::span<const double>(C1.data() + i * nb, nb));
      u.write(w);
    }
  }
  // The end mark has the width of the component headings, 10 characters, but carries no numbers.
  w.clear();
  w.chars("**ULTIMO**", 10);
  u.write(w);
}

}  // namespace

// Checks the frequency against the energies, then writes three files for each of R, P and L that
// is switched on. It relies on energies, moments and origins already being in place.
void GETC1_FILES(STATE& st) {
  const OPTIONS& o = st.OPT;
  const double omega = o.GETC1_FREQ;
  const std::span<const double> E = st.E();
  // A resonant frequency would put infinities into the files.
  for (int n = 0; n < st.EXC.NEXC; ++n) {
    const double w = E[std::size_t(n)];
    // The test is absolute and on the squares, so a negative omega is caught too: energy 0.5 and
    // omega -0.5 give 0 and stop the run. It covers all excitations before a file is touched.
    if (std::abs(w * w - omega * omega) <= 1e-12) {
      out(" GETC1: OMEGA UGUALE ALL'ENERGIA DELL'ECCITAZIONE" + rt::fmt_i(n + 1, 6) + "\n");
      frame::ARRESTO();
    }
  }
  out(rt::ld(std::string(52, '*')));
  for (int k = 0; k < 3; ++k) {
    const Route& r = ROUTES[k];
    if (o.SW[std::size_t(r.slot)] <= 0) continue;
    const std::array<double, 3>& org = st.ORIGIN[std::size_t(k + 1)];
    out(std::string(r.title) + r.label + rt::fmt_e(omega, 14, 6) + rt::fmt_f(org[0], 10, 2) + rt::fmt_f(org[1], 10, 2) +
        rt::fmt_f(org[2], 10, 2) + "\n");
    // The triangles are read once per operator and shared by its three files.
    const std::vector<double> ops = operator_triangles(st, r.label);
    for (const UnitPlan& pl : r.units) write_unit(st, r, pl, omega, org, ops);
  }
  out(rt::ld(std::string(52, '*')));
}

}  // namespace karvo::vindral
