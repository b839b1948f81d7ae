/*
 * Sizes the point arrays and moves their contents to and from record files. Reading takes two
 * passes over the listed files: the first checks the records and sums the counts, so that the
 * arrays can be sized once; the second filters the points by box, distance and current and appends
 * those that pass. The arrays, the zeroed NGS and the rotation for B must be ready before the
 * second pass. Bad input ends the program through one helper that prints the reason and stops.
 */
#include "analysis/graph/gs_file.h"

#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/data/geometry.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_field.h"
#include "analysis/graph/gs_names.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::graph {

namespace {

// A face's rounding: the search's nodes, stepped by addition, pass the upper
// face by a few ulps, and what it keeps in such a plane is read back.
constexpr double BOX_SLACK = 1e-9;

const std::string DASHES = "+" + std::string(54, '-');
// Both reading passes and the writer use this one unit, so each file is closed before the next is
// opened.
constexpr int GS_UNIT = 1;
constexpr int MAX_FILES = 10;
// Payload sizes of the three records of a point, in the order Write_GS puts them out: 48, 72 and 8
// bytes.
constexpr std::size_t REAL_BYTES = 6 * 8, VEC_BYTES = 9 * 8, INT_BYTES = 2 * 4;

std::string rtrim(const std::string& s) {
  std::size_t n = s.find_last_not_of(' ');
  return n == std::string::npos ? std::string() : s.substr(0, n + 1);
}

// Callers go on without a return after this call, so it must never come back.
[[noreturn]] void refuse(const std::string& msg) {
  rt::lprint(msg);
  rt::stop(1);
}

std::vector<std::string> split_list(const std::string& list) {
  std::string s = rtrim(list);
  // A closing dash lets the loop end every name the same way: "a-b" becomes "a-b-" and gives two
  // names. An empty list becomes "-" and is refused as an empty name. Since the dash separates, no
  // file name may contain one.
  if (s.empty() || s.back() != '-') s += '-';
  std::vector<std::string> names;
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '-') continue;
    if (i == from) refuse("Read_GS: nome di file vuoto nella lista " + rtrim(list));
    // Tested before the push, so a tenth name is accepted and an eleventh refused.
    if (int(names.size()) == MAX_FILES)
      refuse("Read_GS: piu' di 10 file nella lista " + rtrim(list));
    names.push_back(s.substr(from, i - from));
    from = i + 1;
  }
  return names;
}

// Count of a file whose records all hold what the count announces.
int checked_count(const std::string& name) {
  rt::UnitFile f = rt::UnitFile::open_if_exists(GS_UNIT, name);
  if (!f.is_open()) refuse("Read_GS: file GS non trovato: " + name);
  rt::RecordReader rec;
  if (!f.try_read(rec) || rec.size() < 4) refuse("Read_GS: file GS senza numero di punti: " + name);
  const int32_t n = rec.i4();
  if (n < 0) refuse("Read_GS: numero di punti negativo (" + std::to_string(n) + ") nel file " + name);
  const std::size_t need[3] = {REAL_BYTES, VEC_BYTES, INT_BYTES};
  // Three records per point must follow the count: n = 2 needs six more. Longer records and
  // records beyond these are accepted, as only the announced part is read.
  for (int32_t i = 0; i < n; ++i)
    for (std::size_t b : need)
      if (!f.try_read(rec) || rec.size() < b)
        refuse("Read_GS: il file " + name + " ha meno dei " + std::to_string(n) +
               " punti che annuncia");
  f.close();
  return n;
}

void current_at(const double* P, double* J, const double* B, int JCMP, int METH,
                const double* CO) {
  if (GS_FIELD_SEAM) {
    double J12[12];
    GS_FIELD_SEAM->current(P, J12);
    // The seam fills twelve values; only the current itself is needed here, and the derivatives
    // are dropped.
    for (int k = 0; k < 3; ++k) J[k] = J12[k];
    return;
  }
  // The call gets a local copy, so the caller's CO cannot change through it.
  double co[3] = {CO[0], CO[1], CO[2]};
  current::JBDR(P[0], P[1], P[2], J, B, JCMP, METH, co, false);
}

}  // namespace

// NGS keeps its value although the arrays are now empty, so no point may be addressed until they
// are allocated again and the count is set.
void DeAlloca_GS() {
  GS_ARRAYS.GS_REAL = {};
  GS_ARRAYS.GS_VEC = {};
  GS_ARRAYS.GS_INT = {};
  GS_ARRAYS.GS_ALLOCATED = false;
}

void Alloca_GS(int N) {
  if (GS_ARRAYS.GS_ALLOCATED) DeAlloca_GS();
  // A negative N counts as zero. The arrays are then empty but still marked as allocated.
  const std::size_t n = std::size_t(N > 0 ? N : 0);
  try {
    GS_ARRAYS.GS_REAL.assign(6 * n, 0.0);
    GS_ARRAYS.GS_VEC.assign(9 * n, 0.0);
    GS_ARRAYS.GS_INT.assign(2 * n, 0);
  } catch (const std::bad_alloc&) {
    // The failure may come after one or two arrays were sized; emptying all three keeps them
    // consistent.
    DeAlloca_GS();
    refuse("Alloca_GS: errore allocando grafo-stagnazione");
  }
  GS_ARRAYS.GS_ALLOCATED = true;
}

void Write_GS(const std::string& NAME) {
  const int n = GS_ARRAYS.NGS;
  // Checked before the file is opened, so a refused write leaves an existing file untouched.
  for (int k = 1; k <= n; ++k)
    for (int r = 1; r <= 6; ++r)
      if (!std::isfinite(GS_REAL(r, k)))
        refuse("Write_GS: valore non finito in GS_REAL del punto " + std::to_string(k));
  rt::lprint(DASHES);
  rt::UnitFile f = rt::UnitFile::open(GS_UNIT, NAME, rt::OpenStatus::Unknown);
  rt::fput("(2A)", " | Aperto file per scrittura GS: ", rtrim(NAME));
  rt::RecordWriter w;
  w.i4(n);
  f.write(w);
  for (int k = 1; k <= n; ++k) {
    w.clear();
    // A column is contiguous in the flat array, so the address of its first row covers the whole
    // record. The writer is cleared before each one, to keep one array per record.
    f.write(w.r8(std::span<const double>(&GS_REAL(1, k), 6)));
    w.clear();
    f.write(w.r8(std::span<const double>(&GS_VEC(1, k), 9)));
    w.clear();
    f.write(w.i4(std::span<const int32_t>(&GS_INT(1, k), 2)));
  }
  f.close();
  rt::fput("(A)", " | Grafo di stagnazione Scritto!");
  rt::fput("(A,I5)", " | Numero punti di stagnazione ......", n);
  rt::lprint(DASHES);
}

void Read_GS(const std::string& LIST, double EPS_RANK, const double* LOW, const double* UP,
             double /*HZ*/, const double* B, int JCMP, int METH, const double* CO, double CONV,
             double DMIN, int PRINT, double EPS_GAU) {
  const auto& V = data::VESPILO;
  if (!V.switches.LOADED) {
    rt::lprint("Read_GS: dati per calcolo JB non caricati");
    rt::stop(2);
  }
  rt::lprint("+--------- MODULO GRASTA: 19 Feb 2023 - 19:26 ---------");
  rt::fput("(A,3F9.3)", " | Vertice basso parallelepipedo.....", LOW[0], LOW[1], LOW[2]);
  rt::fput("(A,3F9.3)", " | Vertice alto  parallelepipedo.....", UP[0], UP[1], UP[2]);
  rt::fput("(A,3F9.3)", " | Campo Magnetico B.................", B[0], B[1], B[2]);
  rt::fput("(A,3F9.3)", " | Common Origin.....................", CO[0], CO[1], CO[2]);
  rt::fput("(A,E9.2)", " | Criterio di convergenza...........", CONV);
  rt::fput("(A,E9.2)", " | Distanza min tra punti di stag....", DMIN);
  rt::fput("(2A)", " | Componenti........................", gs_jcmp_name(JCMP));
  rt::fput("(2A)", " | Metodo calcolo JB(r)..............", gs_meth_name(METH));
  rt::fput("(2A)", " | Stampa............................", gs_verb_name(PRINT));
  rt::fput("(A)", V.params.DUE_D ? " | OPZIONE DUE_D ACCESA -> pseudo-SG"
                                 : " | OPZIONE DUE_D SPENTA -> SG");

  const std::vector<std::string> names = split_list(LIST);
  // Summed in 64 bits: each count may reach the 32-bit limit, and the sum of several would
  // overflow before the test below.
  int64_t total = 0;
  for (const auto& name : names) total += checked_count(name);
  if (total > INT32_MAX) refuse("Read_GS: troppi punti nei file " + rtrim(LIST));
  rt::fput("(A,I5)", " | Numero punti di stagnazione TOT...", int(total));

  // Sized for every announced point, an upper bound on those kept, so the append below needs no
  // growth.
  Alloca_GS(int(total));
  data::DCs2RxRz(B[0], B[1], B[2]);
  // Alloca_GS leaves the old count, and gs_point_near walks 1..NGS; without this it would compare
  // against zeroed columns.
  GS_ARRAYS.NGS = 0;
  for (const auto& name : names) {
    rt::UnitFile f = rt::UnitFile::open(GS_UNIT, name, rt::OpenStatus::Old);
    rt::fput("(2A)", " | Aperto file per lettura GS: ", rtrim(name));
    const int32_t n = f.read().i4();
    for (int32_t i = 0; i < n; ++i) {
      double R[6], Vv[9];
      int32_t I[2];
      f.read().r8(std::span<double>(R, 6));
      f.read().r8(std::span<double>(Vv, 9));
      f.read().i4(std::span<int32_t>(I, 2));
      // The eigen-analysis feeds the graphic file and the class counts.
      bool at = true, eig = true;
      // One loop over nine covers the eigenvector matrix, with the position in R at 0..2 and the
      // eigenvalues at 3..5. A bad value stops the run even for a point the filters would have
      // dropped.
      for (int r = 0; r < 9; ++r) {
        if (r < 3) at = at && std::isfinite(R[r]);
        if (r >= 3 && r < 6) eig = eig && std::isfinite(R[r]);
        eig = eig && std::isfinite(Vv[r]);
      }
      if (!at || !eig)
        refuse("Read_GS: valore non finito " + std::string(!at ? "nella posizione" : "negli autovalori o autovettori") +
               " del punto " + std::to_string(i + 1) + " del file " + rtrim(name));

      double q[3];
      // q is the position in the field frame, used for the box test and the printout. Distance,
      // current and storage keep the coordinates of R.
      data::ROTVECI(R, q);
      bool keep = true;
      for (int k = 0; k < 3; ++k) keep = keep && LOW[k] - BOX_SLACK <= q[k] && q[k] <= UP[k] + BOX_SLACK;
      // Compares only with points already kept, so the earlier one wins and the order of the list
      // matters. With DMIN 0.05, a file listed twice adds nothing the second time, since 0 + 1e-6
      // < 0.05.
      keep = keep && !gs_point_near(R, DMIN);
      // The current is evaluated last, only for points that passed the box and distance tests.
      if (keep) {
        double J[3];
        current_at(R, J, B, JCMP, METH, CO);
        for (double& c : J)
          if (std::fabs(c) <= EPS_GAU) c = 0.0;
        // A NaN component makes this comparison false, so such a point is dropped.
        keep = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]) <= CONV;
      }
      if (!keep) continue;

      const int k = ++GS_ARRAYS.NGS;
      for (int r = 0; r < 6; ++r) GS_REAL(r + 1, k) = R[r];
      for (int r = 0; r < 9; ++r) GS_VEC(r + 1, k) = Vv[r];
      GS_INT(1, k) = I[0];
      GS_INT(2, k) = I[1];
      // Only points stored with class code 0 are listed. The file holds no r or s, so both are
      // counted again from its eigenvalues with this call's EPS_RANK.
      if (PRINT > 0 && I[0] == 0) {
        int r = 0, s = 0;
        for (int m = 3; m < 6; ++m)
          if (std::fabs(R[m]) > EPS_RANK) {
            ++r;
            s += R[m] > 0.0 ? 1 : -1;
          }
        // The first number is the third field-frame coordinate, ahead of the stored x, y, z; the
        // last is the index k in the arrays.
        rt::fput("(A,4F13.7,3X,'(',I2,',',I2,')',I6)", I[1] == 0 ? " | Sel OK" : " | leS KO", q[2],
                 R[0], R[1], R[2], r, s, k);
      }
    }
    f.close();
  }
  rt::fput("(A)", " | Grafo di stagnazione Letto!");
  rt::fput("(A,I5)", " | N pnt stagnazione effettivi.......", GS_ARRAYS.NGS);
  rt::lprint(DASHES);
}

}  // namespace karvo::graph
