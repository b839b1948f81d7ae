#include "programs/weskar/responses.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/current/efield.h"
#include "analysis/current/memdp.h"
#include "analysis/data/elements.h"
#include "programs/weskar/cells.h"
#include "runtime/format.h"

namespace karvo::weskar {

std::array<double, 9> RESPONSE_TOTAL{};

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

const char kAxis[3] = {'x', 'y', 'z'};

double sign_filter(double v, bool pos, bool neg, double soglia) {
  if (pos) return v < soglia ? 0.0 : v;
  if (neg) return v > soglia ? 0.0 : v;
  return v;
}

// Rows and "Average" of a tensor, components below 1e-8 shown as 0.
double print_tensor(const double* t) {
  double c[9];
  for (int k = 0; k < 9; ++k) c[k] = std::fabs(t[k]) < 1e-8 ? 0.0 : t[k];
  for (int r = 0; r < 3; ++r) {
    std::string l;
    for (int col = 0; col < 3; ++col)
      l += std::string("  ") + kAxis[r] + kAxis[col] + "=" + rt::fmt_es(c[r + 3 * col], 16, 8);
    put(l);
  }
  const double trace = c[0] + c[4] + c[8];
  put("  Average" + rt::fmt_es(trace / 3.0, 16, 8));
  return trace;
}

void rotation_line(double s) { put("  Specific Rotation  =" + rt::fmt_f(s, 13, 4) + " Deg dm**(-1) (g/ml)**(-1)"); }

// Point kernel: the 9 components at (x, y, z).
using Point = void (*)(double, double, double, double*, const ResponseArgs&);

void tensor_driver(const ResponseArgs& a, const char* title, const char* banner, Point f, bool pos, bool neg,
                   bool rotation) {
  if (title) put(title);
  std::array<double, 9> total{};
  CellLoop loop;
  loop.BCKtype = a.BCKtype;
  integrate_cells(
      loop, 9,
      [&](const CellPoints& p, double* sums) {
        double t[9];
        for (int k = 0; k < p.np; ++k) {
          f(p.x[k], p.y[k], p.z[k], t, a);
          for (int c = 0; c < 9; ++c) sums[c] += p.w[k] * sign_filter(t[c], pos, neg, a.SOGLIA);
        }
      },
      [&](const Cell& c, const double* v) {
        for (int k = 0; k < 9; ++k) check_finite(v[k], "the tensor of cell " + std::to_string(c.index + 1));
        if (a.IPRINT != 0) {
          put("nucleus " + c.symbol + " rm =" + rt::fmt_f(c.rm, 10, 7) + " freq =" + rt::fmt_i(c.mult, 4));
          const double tr = print_tensor(v);
          if (rotation) rotation_line(data::SPECROT(tr, a.FREQ, 2, false, a.MOLWT));
        }
        for (int k = 0; k < 9; ++k) total[k] += c.mult * v[k];
      });
  RESPONSE_TOTAL = total;
  put(banner);
  const double tr = print_tensor(total.data());
  if (rotation) rotation_line(data::SPECROT(tr, a.FREQ, 2, false, a.MOLWT));
}

const char kBanner63[] = "-----------------------TOTAL RESULTS---------------------------";
const char kBanner64[] = "-----------------------TOTAL RESULTS----------------------------";

}  // namespace

void INT_ALPHA(const ResponseArgs& a, int K) {
  static const char* titles[4] = {"--------------------Integration of a^(r,R)---------------------",
                                  "--------------------Integration of a^(p,R)---------------------",
                                  "--------------------Integration of a^(r,P)---------------------",
                                  "--------------------Integration of a^(p,P)---------------------"};
  static const Point kernels[4] = {
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::ArRDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs&) { current::ApRDR(x, y, z, t, false); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::ArPDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs&) { current::ApPDR(x, y, z, t, false); }};
  if (K < 1 || K > 4) return;
  tensor_driver(a, titles[K - 1], kBanner63, kernels[K - 1], a.EDPP, a.EDPN, false);
}

void INT_KAPPA(const ResponseArgs& a, int K) {
  static const char* titles[4] = {"--------------------Integration of \\hat(k)^(r,L)----------------",
                                  "--------------------Integration of \\hat(k)^(p,L)----------------",
                                  "--------------------Integration of \\hat(k)^(l,R)----------------",
                                  "--------------------Integration of \\hat(k)^(l,P)----------------"};
  static const Point kernels[4] = {
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::KrLDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs&) { current::KpLDR(x, y, z, t, false); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::KlRDR(x, y, z, t, r.R_ORIGIN.data(), false); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::KlPDR(x, y, z, t, r.R_ORIGIN.data(), false); }};
  if (K < 1 || K > 4) return;
  tensor_driver(a, titles[K - 1], kBanner64, kernels[K - 1], a.KP, a.KN, true);
}

void INT_ANAPOL(const ResponseArgs& a, int K) {
  static const char* titles[2] = {"--------------Integration of anapole polarizability-------------",
                                  "------------Integration of anapole magnetizability--------------"};
  static const Point kernels[2] = {
      [](double x, double y, double z, double* t, const ResponseArgs& r) { current::ANAJEDR(x, y, z, r.R_ORIGIN.data(), t); },
      [](double x, double y, double z, double* t, const ResponseArgs& r) {
        current::ANAJBDR(x, y, z, r.METH, r.R_ORIGIN.data(), t);
      }};
  if (K < 1 || K > 2) return;
  tensor_driver(a, titles[K - 1], kBanner63, kernels[K - 1], false, false, false);
}

void INT_KPRIME(const ResponseArgs& a) {
  put("----------------------Integration of Tr(k^\\prime)---------------");
  double total = 0.0;
  CellLoop loop;
  loop.BCKtype = a.BCKtype;
  integrate_cells(
      loop, 1,
      [&](const CellPoints& p, double* sums) {
        for (int k = 0; k < p.np; ++k)
          sums[0] += p.w[k] * sign_filter(current::ORDDR(p.x[k], p.y[k], p.z[k]), a.KP, a.KN, a.SOGLIA);
      },
      [&](const Cell& c, const double* v) {
        check_finite(v[0], "the k' density of cell " + std::to_string(c.index + 1));
        if (a.IPRINT != 0) {
          put("nucleus " + c.symbol + " rm=" + rt::fmt_f(c.rm, 10, 7) + rt::fmt_es(v[0], 21, 13) + " freq=" +
              rt::fmt_i(c.mult, 3));
          rotation_line(data::SPECROT(v[0], a.FREQ, 1, false, a.MOLWT));
        }
        total += c.mult * v[0];
      });
  RESPONSE_TOTAL = {};
  RESPONSE_TOTAL[0] = total;
  rotation_line(data::SPECROT(total, a.FREQ, 1, false, a.MOLWT));
}

}  // namespace karvo::weskar
