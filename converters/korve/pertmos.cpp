// First-order perturbed orbitals by a sum over the excited states, written
// as the first-order files of the MO route.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "converters/korve/korve.h"
#include "runtime/format.h"
#include "runtime/parallel.h"
#include "runtime/stop.h"

namespace karvo::korve {

namespace {

struct FileSpec {
  int unit;
  int first;      // ETRAN position of the x component
  bool use_S;     // fort.22 takes S, the others T
  double factor;  // times X_c(l) / D(l), and dE(l) unless fort.21
  bool with_dE;
  const char* labels[3];
  const char* tag;
};

constexpr FileSpec FILES[4] = {
    {21, 2, false, 1.414213562373095, false, {"Rx", "Ry", "Rz"}, "-I"},
    {22, 2, true, -1.414213562373095, true, {"Rx", "Ry", "Rz"}, "-R"},
    {28, 5, false, -0.7071067811865475, true, {"Px", "Py", "Pz"}, "-I"},
    {23, 8, false, -0.7071067811865475, true, {"Lx", "Ly", "Lz"}, "-I"},
};

rt::UnitFile& unit_of(Outputs& out, int unit) {
  switch (unit) {
    case 21: return out.f21;
    case 22: return out.f22;
    case 28: return out.f28;
    default: return out.f23;
  }
}

}  // namespace

void PRINT_PMO(const std::vector<double>& C1, int NBASIS, int NOCC, const char* COMP, const char* TAG) {
  std::vector<double> row(static_cast<std::size_t>(NBASIS));
  for (int i = 0; i < NOCC; ++i) {
    rt::fput("(A,A,A,I5)", COMP, TAG, "-perturbed molecular orbital ", i + 1);
    for (int m = 0; m < NBASIS; ++m) row[std::size_t(m)] = C1[std::size_t(i) + std::size_t(NOCC) * m];
    rt::Items it;
    it << std::span<const double>(row);
    rt::fprint("(6F13.7)", it);
  }
}

void PERT_MOS(int NBASIS, int NOCC, int NVIRT, int NSTATES, const std::vector<double>& C,
              const std::vector<double>& ETRAN, double E0, int NUSE, bool PRINTSET, double OMEGA,
              rt::UnitFile& fort30, Outputs& out) {
  rt::fput("(A,F13.7)", "Radiation frequency", OMEGA);
  const std::size_t n = std::size_t(NOCC) * std::size_t(NVIRT);
  const std::size_t nb = std::size_t(NBASIS), no = std::size_t(NOCC), nv = std::size_t(NVIRT);
  const int used = std::max(0, std::min(NSTATES, NUSE));
  // V: the vectors of the used states, state after state; C2 the pair
  // coefficients; R the perturbed orbitals, orbital after orbital.
  std::vector<double> V(std::size_t(used) * n), C2(n), R(no * nb), f(static_cast<std::size_t>(used)), C1;
  constexpr std::int64_t CHUNK = 256;   // pairs per item of the sum over states
  const std::int64_t chunks = (std::int64_t(n) + CHUNK - 1) / CHUNK;
  rt::RecordWriter w;
  for (const FileSpec& fs : FILES) {
    rt::UnitFile& u = unit_of(out, fs.unit);
    u = rt::UnitFile::open(fs.unit, rt::unit_file_name(fs.unit), rt::OpenStatus::Replace);
    fort30.rewind();
    fort30.skip(2);
    for (int l = 0; l < used; ++l) {
      rt::RecordReader r = fort30.read();
      r.r8();
      if (!fs.use_S) r.skip(sizeof(double) * n);
      r.r8(std::span<double>(V.data() + n * std::size_t(l), n));
    }
    for (int c = 0; c < 3; ++c) {
      for (int l = 0; l < used; ++l) {
        const double* e = ETRAN.data() + std::size_t(NSTATE_VALUES) * std::size_t(l);
        const double dE = e[0] - E0;
        const double D = dE * dE - OMEGA * OMEGA;
        f[std::size_t(l)] = fs.factor * (fs.with_dE ? dE : 1.0) * e[fs.first - 1 + c] / D;
      }
      // Each pair sums its states in state order, whatever the threads.
      rt::parallel_for(chunks, [&](std::int64_t ch) {
        const std::size_t k0 = std::size_t(ch) * CHUNK, k1 = std::min(n, k0 + CHUNK);
        double* c2 = C2.data();
        for (std::size_t k = k0; k < k1; ++k) c2[k] = 0.0;
        for (int l = 0; l < used; ++l) {
          const double fl = f[std::size_t(l)];
          const double* v = V.data() + n * std::size_t(l);
          for (std::size_t k = k0; k < k1; ++k) c2[k] += fl * v[k];
        }
      });
      // R(i, m) = sum over the virtual orbitals a of C2(i, a) C(m, a).
      rt::parallel_for(std::int64_t(no), [&](std::int64_t ii) {
        const std::size_t i = std::size_t(ii);
        double* r = R.data() + nb * i;
        for (std::size_t m = 0; m < nb; ++m) r[m] = 0.0;
        for (std::size_t a = 0; a < nv; ++a) {
          const double x = C2[i * nv + a];
          if (x == 0.0) continue;
          const double* Ca = C.data() + nb * (no + a);
          for (std::size_t m = 0; m < nb; ++m) r[m] += x * Ca[m];
        }
      });
      for (double x : R)
        if (!std::isfinite(x)) {
          rt::lprint(std::string("perturbed orbital ") + fs.labels[c] + fs.tag + ": a coefficient is not a finite number");
          rt::stop(1);
        }

      w.clear();
      u.write(w.chars("**ANCORA**", 10).r8(OMEGA).r8(0.0).r8(0.0).r8(0.0));
      // Rows in the places of the triangle and of the first-order density,
      // which the MO route passes over: the first perturbed orbital's first m
      // coefficients.
      for (int pass = 0; pass < 2; ++pass)
        for (std::size_t m = 1; m <= nb; ++m) {
          w.clear();
          u.write(w.r8(std::span<const double>(R.data(), m)));
        }
      for (std::size_t i = 0; i < no; ++i) {
        w.clear();
        u.write(w.r8(std::span<const double>(R.data() + nb * i, nb)));
      }
      if (PRINTSET) {
        C1.resize(no * nb);
        for (std::size_t i = 0; i < no; ++i)
          for (std::size_t m = 0; m < nb; ++m) C1[i + no * m] = R[nb * i + m];
        PRINT_PMO(C1, NBASIS, NOCC, fs.labels[c], fs.tag);
      }
    }
    w.clear();
    u.write(w.chars("**ULTIMO**", 10));
  }
}

}  // namespace karvo::korve
