// The checkpoint's shells as the suite's basis of Cartesian Gaussians, its
// normalisation, and the molecule and MO files.
#include <cmath>
#include <span>
#include <string>

#include "analysis/data/elements.h"
#include "analysis/data/vespilo.h"
#include "converters/korve/korve.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::korve {

namespace {

constexpr double PI15 = 5.568327996831707;  // pi^1.5

// Type codes of the functions of a shell, in the checkpoint's order.
std::span<const int> shell_codes(int t) {
  // Positions follow the checkpoint and values follow the suite's numbering, so the f codes are
  // not in rising order: the fourth f function has type 16. The arrays are static because the
  // returned span only points at them.
  static constexpr int s[] = {1}, p[] = {2, 3, 4}, sp[] = {1, 2, 3, 4}, d[] = {5, 6, 7, 8, 9, 10},
                       f[] = {11, 12, 13, 16, 14, 15, 18, 19, 17, 20};
  switch (t) {
    case 0: return s;
    case 1: return p;
    case -1: return sp;
    case 2: return d;
    case 3: return f;
    // A shell type not listed gives no functions and no primitives. The count and the expansion
    // both use this function, so they agree on it.
    default: return {};
  }
}

void line(const std::string& s) { rt::fput("(A)", s); }

// (n-1)!! (E/2)^(n/2) for even n, 0 for odd n.
double gauss_moment(int n, double E) {
  // With E = 1 / (sum of two exponents) this is the mean of x^n under the normalised Gaussian
  // exp(-x^2 / E). For n = 4 the loop gives 3 * 1, so the result is 3 (E/2)^2; for n = 0 it is 1.
  if (n % 2 != 0) return 0.0;
  double v = 1.0;
  for (int k = n - 1; k > 0; k -= 2) v *= k;
  return v * std::pow(0.5 * E, n / 2);
}

}  // namespace

// Mean of (x + PA)^i (x + PB)^j under that Gaussian, by binomial expansion of both factors. The
// factor (pi E)^(1/2) of each direction is left to the caller. For i = j = 1 and PA = PB = 0 only
// a = b = 1 survives, giving E/2. The limits keep i and j inside the rows of BINOM.
double GMOM1D(int i, int j, double PA, double PB, double E) {
  if (i < 0 || i > 5 || j < 0 || j > 3) {
    line("");
    rt::fput("(2I5,3F17.7,A)", i, j, PA, PB, E, " ERRORI IN OVLAP");
    rt::stop(1);
  }
  static constexpr int BINOM[6][6] = {{1, 0, 0, 0, 0, 0},  {1, 1, 0, 0, 0, 0},   {1, 2, 1, 0, 0, 0},
                                      {1, 3, 3, 1, 0, 0},  {1, 4, 6, 4, 1, 0},   {1, 5, 10, 10, 5, 1}};
  double m = 0.0;
  for (int a = 0; a <= i; ++a)
    for (int b = 0; b <= j; ++b) {
      if ((a + b) % 2 != 0) continue;
      // With PA = 0 the term a = i still counts, because std::pow(0, 0) is 1.
      m += BINOM[i][a] * BINOM[j][b] * std::pow(PA, i - a) * std::pow(PB, j - b) * gauss_moment(a + b, E);
    }
  return m;
}

// Counts in 64 bits so that expand_shells can test the total before narrowing it to int. A d shell
// of 3 primitives counts 6 * 3 = 18.
int64_t expanded_primitives(const Fchk& f) {
  int64_t n = 0;
  for (int s = 0; s < f.NSHELL; ++s) n += int64_t(shell_codes(f.shell_type[s]).size()) * f.shell_nprim[s];
  return n;
}

// Gives each Cartesian function of a shell its own copy of the shell's primitives. ETA is stored
// by columns of length np: x, y, z, exponent, coefficient. The coefficients are still those of the
// checkpoint; NORGAU normalises them later.
Basis expand_shells(const Fchk& f) {
  Basis b;
  const int64_t np = expanded_primitives(f);
  if (np > INT32_MAX) {
    rt::lprint("the basis of the fchk file has", np, "primitives, more than a molecule file holds");
    rt::stop(1);
  }
  b.NPRIM = int(np);
  b.ETA.assign(std::size_t(np) * 5, 0.0);
  b.FIRST.reserve(std::size_t(f.NBASIS));
  auto eta = [&](int64_t k, int c) -> double& { return b.ETA[std::size_t(k) + std::size_t(np) * c]; };
  int64_t k = 0, p0 = 0;
  for (int s = 0; s < f.NSHELL; ++s) {
    const std::span<const int> codes = shell_codes(f.shell_type[s]);
    for (std::size_t q = 0; q < codes.size(); ++q) {
      // An sp shell has one set of exponents but two of coefficients: its first function is the s,
      // the other three take the p set.
      const bool sp_p = f.shell_type[s] == -1 && q > 0;
      b.FIRST.push_back(int(k + 1));
      for (int j = 0; j < f.shell_nprim[s]; ++j, ++k) {
        for (int c = 0; c < 3; ++c) eta(k, c) = f.shell_coord[std::size_t(3 * s + c)];
        eta(k, 3) = f.exponent[std::size_t(p0 + j)];
        eta(k, 4) = sp_p ? f.sp_contraction[std::size_t(p0 + j)] : f.contraction[std::size_t(p0 + j)];
      }
      // FIRST and LAST are 1-based and inclusive. Three primitives from k = 0 give FIRST 1 and, as
      // k is then 3, LAST 3.
      b.LAST.push_back(int(k));
      b.TYPE.push_back(codes[q]);
      b.CENTRE.push_back(f.shell_atom[s]);
    }
    // The functions of a shell share its input primitives, so p0 moves once per shell while k
    // moves for every function.
    p0 += f.shell_nprim[s];
  }
  return b;
}

// Replaces each contraction coefficient in ETA by coefficient times primitive norm times the
// factor that gives the whole function unit self-overlap. A single primitive with coefficient 2
// has S = 4 and r = 0.5, so its plain primitive norm is left. Running it twice would apply the
// primitive norms again.
void NORGAU(std::vector<double>& ETA, const std::vector<int>& TYPE, const std::vector<int>& FIRST,
            const std::vector<int>& LAST, int NBASIS, int NPRIM) {
  const std::size_t np = std::size_t(NPRIM);
  double* a = ETA.data() + 3 * np;  // exponents
  double* coef = ETA.data() + 4 * np;
  // The copy is needed because coef holds the bare primitive norms until the last loop.
  const std::vector<double> d(coef, coef + np);
  for (int i = 0; i < NBASIS; ++i) {
    const data::GType& g = data::GTYPE_TABLE[std::size_t(TYPE[std::size_t(i)] - 1)];
    const int k0 = FIRST[std::size_t(i)] - 1, k1 = LAST[std::size_t(i)];
    auto moments = [&](double E) {
      return GMOM1D(g.lx, g.lx, 0.0, 0.0, E) * GMOM1D(g.ly, g.ly, 0.0, 0.0, E) * GMOM1D(g.lz, g.lz, 0.0, 0.0, E);
    };
    for (int k = k0; k < k1; ++k) {
      const double E = 0.5 / a[k];
      coef[k] = 1.0 / std::sqrt(PI15 * std::pow(E, 1.5) * moments(E));
    }
    double S = 0.0;
    for (int k = k0; k < k1; ++k)
      for (int m = k0; m < k1; ++m) {
        const double E = 1.0 / (a[k] + a[m]);
        S += d[std::size_t(k)] * d[std::size_t(m)] * coef[k] * coef[m] * PI15 * std::pow(E, 1.5) * moments(E);
      }
    // Written as a negated comparison so that NaN is refused too; a function without primitives
    // has S = 0 and also stops here.
    if (!(S > 0.0) || !std::isfinite(S)) {
      rt::lprint("NORGAU: basis function", i + 1, "has the norm", S);
      rt::stop(1);
    }
    const double r = 1.0 / std::sqrt(S);
    for (int k = k0; k < k1; ++k) coef[k] = coef[k] * d[std::size_t(k)] * r;
  }
}

// Adds one to the number in a four-character field and left-justifies it, with its length in W. "
// 12" becomes "13  " with W = 2, a blank field counts as 0 and becomes "1   ", and "9999" becomes
// "****".
void INT_TO_A4(std::string& S, int& W) {
  S.resize(4, ' ');
  long v = 0;
  const std::size_t a = S.find_first_not_of(' ');
  if (a != std::string::npos) {
    std::size_t used = 0;
    try {
      v = std::stol(S.substr(a), &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // Only blanks may follow the digits, so "1 2" is refused.
    if (used == 0 || S.find_first_not_of(' ', a + used) != std::string::npos) {
      rt::lprint("INT_TO_A4: \"" + S + "\" is not a number");
      rt::stop(1);
    }
  }
  ++v;
  if (v > 9999 || v < -999) {
    S = "****";
    W = 4;
    return;
  }
  const std::string t = std::to_string(v);
  W = int(t.size());
  S = t + std::string(4 - t.size(), ' ');
}

// The symbol and a left-justified number in six characters: a one-letter symbol with number 3 is
// followed by "3" and four blanks. z is a 1-based index into the table and must be at least 1.
std::string centre_name(int z, int number) {
  std::string sym = data::ELEM_MASS_TABLE[z - 1].sym;
  while (!sym.empty() && sym.back() == ' ') sym.pop_back();
  std::string num = number > 9999 ? std::string("****") : std::to_string(number);
  num.resize(4, ' ');
  std::string name = sym + num;
  name.resize(6, ' ');
  return name;
}

// Expects normalised coefficients in b and returns the unit still open. The sequence of records is
// the file's layout, so their order matters.
rt::UnitFile WRITE_FORT3(const Basis& b, int NBASIS, int NATOM, const std::vector<double>& COORD,
                         const std::vector<int>& Z, int NELEC) {
  rt::UnitFile u = rt::UnitFile::open(3, "fort.3", rt::OpenStatus::Replace);
  rt::RecordWriter r;
  // One writer serves all records; clearing it here keeps the previous record's bytes out of the
  // next.
  auto rec = [&]() -> rt::RecordWriter& {
    r.clear();
    return r;
  };
  const int NPRIM = b.NPRIM;
  u.write(rec().chars("C1  ", 4).i4(1).i4(NATOM).i4(NBASIS).i4(NPRIM).r8(0.0));
  for (int i = 0; i < NATOM; ++i)
    u.write(rec().chars(centre_name(Z[std::size_t(i)], i + 1), 6).r8(COORD[3 * std::size_t(i)])
                .r8(COORD[3 * std::size_t(i) + 1]).r8(COORD[3 * std::size_t(i) + 2]).r8(double(Z[std::size_t(i)])));
  const std::size_t np = std::size_t(NPRIM);
  for (std::size_t k = 0; k < np; ++k) {
    rec();
    // Turns the columns of ETA into one record of five values per primitive.
    for (int c = 0; c < 5; ++c) r.r8(b.ETA[k + np * c]);
    u.write(r);
  }
  for (int i = 0; i < NBASIS; ++i) {
    const std::size_t j = std::size_t(i);
    u.write(rec().i4(b.CENTRE[j]).i4(b.TYPE[j]).i4(b.FIRST[j]).i4(b.LAST[j]).i4(b.LAST[j] - b.FIRST[j] + 1));
  }
  // Symmetry section: one irreducible representation.
  u.write(rec().i4(1).i4(2).i4(3).i4(0).r8(1.0).r8(0.0));
  u.write(rec().i4(1));
  for (int k = 0; k < 3; ++k) {
    rec();
    for (int m = 0; m < 6; ++m) r.r4(k == 0 ? 1.0f : 0.0f);
    u.write(r);
  }
  u.write(rec().i4(1));
  for (int i = 1; i <= NBASIS; ++i) u.write(rec().i4(i));
  u.write(rec().i4(0).i4(0).i4(0).i4(0));
  u.write(rec().i4(1).chars("A   ", 4));
  u.write(rec().i4(1));
  u.write(rec().i4(1));
  for (int i = 0; i < NBASIS; ++i) u.write_empty();
  u.write(rec().i4(1).i4(NBASIS));
  u.write(rec().i4(NBASIS).i4(NELEC / 2).i4(1).i4(NBASIS));
  return u;
}

// C holds the orbitals one after another, NBASIS coefficients each. The first NELEC / 2 are marked
// occupied: with 10 electrons, orbitals 1 to 5. This relies on the occupied orbitals coming first.
rt::UnitFile WRITE_FORT11_B(const std::vector<double>& C, const std::vector<double>& E, int NBASIS, int NELEC) {
  rt::UnitFile u = rt::UnitFile::open(11, "fort.11", rt::OpenStatus::Replace);
  rt::RecordWriter r;
  const std::size_t nb = std::size_t(NBASIS);
  for (int i = 1; i <= NBASIS; ++i) {
    r.clear();
    r.r8(E[std::size_t(i - 1)]).chars(i <= NELEC / 2 ? "OCCUPATO" : "VIRTUALE", 8);
    r.r8(std::span<const double>(C.data() + nb * std::size_t(i - 1), nb));
    u.write(r);
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i <= NBASIS; ++i) {
      r.clear();
      u.write(r.r4(float(i)));
    }
  return u;
}

void WRITE_FORT11(const Fchk& f, bool print, Outputs& out) {
  Basis b = expand_shells(f);
  const std::size_t np = std::size_t(b.NPRIM);
  if (print) {
    line("    Z      X              Y              Z");
    for (int a = 0; a < f.NATOM; ++a)
      rt::fput("(I5,3F15.9)", f.Z[std::size_t(a)], f.coord[3 * std::size_t(a)], f.coord[3 * std::size_t(a) + 1],
               f.coord[3 * std::size_t(a) + 2]);
    line("Contracted NFIRST  NLAST  NTYPE  NCNTR");
    for (int i = 0; i < f.NBASIS; ++i) {
      const std::size_t j = std::size_t(i);
      rt::fput("(I7,2X,4I7)", i + 1, b.FIRST[j], b.LAST[j], b.TYPE[j], b.CENTRE[j]);
    }
    line("Primitive ETA");
    for (std::size_t k = 0; k < np; ++k)
      rt::fput("(I7,2X,5E14.7)", int(k + 1), b.ETA[k], b.ETA[k + np], b.ETA[k + 2 * np], b.ETA[k + 3 * np],
               b.ETA[k + 4 * np]);
  }
  // Comes after the listing, which therefore shows the checkpoint's own coefficients, and before
  // the write, which needs the normalised ones.
  NORGAU(b.ETA, b.TYPE, b.FIRST, b.LAST, f.NBASIS, b.NPRIM);
  out.f3 = WRITE_FORT3(b, f.NBASIS, f.NATOM, f.coord, f.Z, f.NELEC);
  out.f11 = WRITE_FORT11_B(f.C, f.orbital_energy, f.NBASIS, f.NELEC);
}

// Prints both amplitude sets five to a row. The inner index runs fastest: with N2 = 5, k = 7 is
// labelled inner 3, outer 2. Each label is 13 characters wide to stand over its F13.7 column.
void KORVE_TABLE(int K, const std::vector<double>& S, const std::vector<double>& T, double E, int N1, int N2) {
  rt::fput("(A,I8,A,E20.10)", "Excited State", K, " - Transition Energy", E);
  const int64_t n = int64_t(N1) * N2;
  for (int64_t k0 = 0; k0 < n; k0 += 5) {
    const int64_t k1 = std::min<int64_t>(n, k0 + 5);
    std::string labels(9, ' ');
    rt::Items s, t;
    s << " AMP.  S ";
    t << " AMP.  T ";
    for (int64_t k = k0; k < k1; ++k) {
      const int outer = int(k / N2) + 1, inner = int(k % N2) + 1;
      labels += "    " + rt::fmt_i(inner, 3) + "," + rt::fmt_i(outer, 4) + " ";
      s << S[std::size_t(k)];
      t << T[std::size_t(k)];
    }
    line(labels);
    rt::fprint("(A,5F13.7)", s);
    rt::fprint("(A,5F13.7)", t);
  }
}

}  // namespace karvo::korve
