/*
 * Loads the symmetry tables of the molecule file record by record, or steps over them.
 * READ_MOLHEAD gives the counts that the other functions need, SEEK_MOLSYM then brings the unit to
 * the first symmetry record, and from there READ_MOLSYM or SKIP_MOLSYM goes on with counts that
 * must match the file. A failed check prints the file name and stops. SKIP_MOLSYM counts records
 * by the same layout as read_tables, so the two have to change together.
 */
#include "modules/frame/molsym.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "modules/frame/frame.h"

namespace karvo::frame {

namespace {

[[noreturn]] void bad(const rt::UnitFile& u, const std::string& what) {
  const std::string s = "\n MOLSYM: " + what + " (FILE " + u.name() + ")\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  ARRESTO();
}

void check(const rt::UnitFile& u, bool ok, const std::string& what) {
  if (!ok) bad(u, what);
}

// A count read from the file sizes a table only once the record it comes
// from is known to hold that many items: what the table can take is then
// bounded by the file itself.
void holds(const rt::UnitFile& u, const rt::RecordReader& r, int64_t count, std::size_t item,
           const char* what) {
  // Dividing the bytes left, rather than multiplying the count, cannot overflow: 24 items of 8
  // bytes pass when 192 bytes are left. The test for a negative count comes first because the cast
  // would make it huge.
  if (count >= 0 && uint64_t(count) <= r.remaining() / item) return;
  bad(u, std::string(what) + " = " + std::to_string(count) + " ECCEDE IL RECORD DI " +
             std::to_string(r.size()) + " BYTE");
}

// Skips n records, n in 64 bits.
void skip64(rt::UnitFile& u, int64_t n) {
  // skip is given an int, so larger counts go in slices. n falls to 0 or below after the last
  // slice, and a count of 0 or less skips nothing.
  constexpr int64_t step = std::numeric_limits<int>::max();
  for (; n > 0; n -= step) u.skip(int(std::min(n, step)));
}

void read_tables(rt::UnitFile& u, int nops, int nbasis, MOLSYM& s);

}  // namespace

void READ_MOLHEAD(rt::UnitFile& u, MOLHEAD& h) {
  u.rewind();
  rt::RecordReader r = u.read();
  h.GROUP_NAME = r.chars(4);
  h.NOPS = r.i4();
  h.NATOM = r.i4();
  h.NBASIS = r.i4();
  h.NPRIM = r.i4();
  h.ENUC = r.r8();
  // Eight more bytes mean that both flags are present; a shorter header gets the fixed values
  // below.
  h.long_form = r.remaining() >= 8;
  if (h.long_form) {
    h.RCS = r.logical();
    h.UNR = r.logical();
  } else {
    h.RCS = true;
    h.UNR = false;
  }
  check(u, h.NOPS >= 1 && h.NATOM >= 0 && h.NBASIS >= 0 && h.NPRIM >= 0, "CONTEGGI NON VALIDI NELL'INTESTAZIONE");
}

void SEEK_MOLSYM(rt::UnitFile& u, MOLHEAD& h) {
  READ_MOLHEAD(u, h);
  skip64(u, int64_t(h.NATOM) + h.NPRIM + h.NBASIS);
}

void READ_MOLSYM(rt::UnitFile& u, int nops, int nbasis, MOLSYM& s) {
  check(u, nops >= 1 && nbasis >= 0, "NOPS O NBASIS NON VALIDI");
  try {
    read_tables(u, nops, nbasis, s);
  } catch (const std::bad_alloc&) {
    // The partly built tables are released first, which leaves memory for building the message
    // strings.
    s = MOLSYM{};
    bad(u, "MEMORIA INSUFFICIENTE PER LE TABELLE DI SIMMETRIA, NOPS = " + std::to_string(nops) +
               ", NBASIS = " + std::to_string(nbasis));
  }
}

namespace {

void read_tables(rt::UnitFile& u, int nops, int nbasis, MOLSYM& s) {
  s = MOLSYM{};
  s.NOPS = nops;
  s.NBASIS = nbasis;
  const std::size_t no = std::size_t(nops), nb = std::size_t(nbasis);

  rt::RecordReader r = u.read();
  for (auto& v : s.IXYZ) v = r.i4();
  s.MIXXY = r.i4();
  s.COSROT = r.r8();
  s.SINROT = r.r8();
  for (auto& v : s.DCLASS) v = r.i4();
  for (int a = 0; a < 3; ++a) check(u, s.IXYZ[std::size_t(a)] >= 1 && s.IXYZ[std::size_t(a)] <= 3, "IXYZ FUORI INTERVALLO");

  r = u.read();
  holds(u, r, nops, 4, "NOPS");
  s.INVOP.resize(no);
  r.i4(s.INVOP);
  for (int32_t v : s.INVOP) check(u, v >= 1 && v <= nops, "INVOP FUORI INTERVALLO");

  s.PTAB_.resize(3 * no);
  s.DTAB_.resize(6 * no);
  s.OPMAT_.resize(9 * no);
  // Each record holds 6 NOPS values: NOPS for PTAB_, two runs of NOPS for DTAB_ and 3 per
  // operation for OPMAT_. With NOPS = 4 that is 24 values, or 192 bytes. The operation index
  // varies slowest in the tables.
  for (std::size_t a = 0; a < 3; ++a) {
    r = u.read();
    holds(u, r, 6 * int64_t(nops), 8, "6 NOPS");
    for (std::size_t g = 0; g < no; ++g) s.PTAB_[a + 3 * g] = r.r8();
    for (std::size_t g = 0; g < no; ++g) s.DTAB_[2 * a + 6 * g] = r.r8();
    for (std::size_t g = 0; g < no; ++g) s.DTAB_[2 * a + 1 + 6 * g] = r.r8();
    for (std::size_t g = 0; g < no; ++g)
      for (std::size_t j = 0; j < 3; ++j) s.OPMAT_[a + 3 * j + 9 * g] = r.r8();
  }
  r = u.read();
  holds(u, r, nops, 4, "NOPS");
  s.DETSGN.resize(no);
  r.i4(s.DETSGN);

  // NBASIS comes from the header: the table grows with the records that are
  // there, function by function, and is turned to operation order after.
  std::vector<int32_t> byf;
  for (std::size_t f = 0; f < nb; ++f) {
    r = u.read();
    holds(u, r, nops, 4, "NOPS");
    for (std::size_t g = 0; g < no; ++g) {
      const int32_t v = r.i4();
      check(u, v >= -nbasis && v <= nbasis, "IMMAGINE DI FUNZIONE FUORI INTERVALLO");
      byf.push_back(v);
    }
  }
  s.BFMAP_.resize(nb * no);
  // The file runs through operations within a function, BFMAP_ through functions within an
  // operation. With 3 functions and 2 operations, function 1 under operation 0, both counted from
  // 0, moves from entry 2 to entry 1.
  for (std::size_t f = 0; f < nb; ++f)
    for (std::size_t g = 0; g < no; ++g) s.BFMAP_[f + nb * g] = byf[g + no * f];
  byf = {};
  s.COMBNO_.assign(nb * no, 0);
  int zeros = 0, zeros_gen = 0;
  for (std::size_t g = 0; g < no; ++g)
    for (std::size_t f = 0; f < nb; ++f)
      if (s.BFMAP_[f + nb * g] == 0) {
        // Zero images are numbered from 1 in table order, operation by operation. NCOMB, which
        // sizes PAIRS_, must equal the final count, so that no number exceeds the pairs held.
        s.COMBNO_[f + nb * g] = ++zeros;
        if (g == 1) ++zeros_gen;
      }

  r = u.read();
  holds(u, r, 4, 4, "NO. DI CONTEGGI DELLE COMBINAZIONI");
  s.NCOMB = r.i4();
  s.NCOMB_GEN = r.i4();
  s.NLISTS = r.i4();
  s.NCOEF = r.i4();
  check(u, s.NCOMB == zeros && s.NCOMB_GEN == zeros_gen, "NO. DI COMBINAZIONI DIVERSO DAGLI ZERI DELLE IMMAGINI");
  check(u, s.NLISTS >= 0 && s.NCOEF >= 0 && s.NLISTS <= s.NCOMB + s.NCOMB_GEN && s.NCOEF <= s.NCOMB + s.NCOMB_GEN,
        "NO. DI LISTE O DI COEFFICIENTI NON VALIDO");
  // With NCOMB = 0 no pair, list or coefficient records are read, and those tables stay empty.
  if (s.NCOMB > 0) {
    s.PAIRS_.resize(2 * std::size_t(s.NCOMB));
    s.PAIRS_GEN_.resize(2 * std::size_t(s.NCOMB_GEN));
    for (int row = 0; row < 2; ++row) {
      r = u.read();
      holds(u, r, s.NCOMB, 4, "NCOMB");
      for (int z = 0; z < s.NCOMB; ++z) s.PAIRS_[std::size_t(row + 2 * z)] = r.i4();
    }
    for (int row = 0; row < 2; ++row) {
      r = u.read();
      holds(u, r, s.NCOMB_GEN, 4, "NCOMB_GEN");
      for (int z = 0; z < s.NCOMB_GEN; ++z) s.PAIRS_GEN_[std::size_t(row + 2 * z)] = r.i4();
    }
    s.LISTS.resize(std::size_t(s.NLISTS));
    for (auto& list : s.LISTS) {
      r = u.read();
      const int32_t n = r.i4();
      check(u, n >= 0 && n <= nbasis, "LUNGHEZZA DI LISTA NON VALIDA");
      holds(u, r, n, 4, "LUNGHEZZA DI LISTA");
      list.resize(std::size_t(n));
      r.i4(list);
      for (int32_t v : list) check(u, v >= 1 && v <= nbasis, "FUNZIONE DI LISTA FUORI INTERVALLO");
    }
    s.COEFS.resize(std::size_t(s.NCOEF));
    for (auto& set : s.COEFS) {
      r = u.read();
      const int32_t n = r.i4();
      check(u, n >= 0 && n <= 10, "NO. DI COEFFICIENTI NON VALIDO");
      holds(u, r, n, 8, "NO. DI COEFFICIENTI");
      set.resize(std::size_t(n));
      r.r8(set);
    }
    // The bounds come first because the last test indexes with them. A list must be at least as
    // long as its coefficient set, so every coefficient has a function. The pairs precede both in
    // the file and can be checked only now.
    auto pair_ok = [&](int32_t set, int32_t list) {
      return set >= 1 && set <= s.NCOEF && list >= 1 && list <= s.NLISTS &&
             s.LISTS[std::size_t(list - 1)].size() >= s.COEFS[std::size_t(set - 1)].size();
    };
    for (int z = 1; z <= s.NCOMB; ++z) check(u, pair_ok(s.PAIRS(1, z), s.PAIRS(2, z)), "COMBINAZIONE FUORI INTERVALLO");
    for (int z = 1; z <= s.NCOMB_GEN; ++z)
      check(u, pair_ok(s.PAIRS_GEN(1, z), s.PAIRS_GEN(2, z)), "COMBINAZIONE FUORI INTERVALLO");
  }

  r = u.read();
  s.NRI = r.i4();
  check(u, s.NRI >= 1 && s.NRI <= 36, "NO. DI RAPPRESENTAZIONI IRRIDUCIBILI NON VALIDO");
  holds(u, r, s.NRI, 4, "NRI");
  s.IRLAB.resize(std::size_t(s.NRI));
  for (auto& l : s.IRLAB) l = r.chars(4);
  r = u.read();
  holds(u, r, s.NRI, 4, "NRI");
  s.IRDIM.resize(std::size_t(s.NRI));
  r.i4(s.IRDIM);
  for (int32_t d : s.IRDIM) check(u, d >= 1 && d <= 5, "DIMENSIONE DI RAPPRESENTAZIONE NON VALIDA");
  s.IRPROD_.resize(std::size_t(s.NRI) * std::size_t(s.NRI));
  for (int i = 0; i < s.NRI; ++i) {
    r = u.read();
    holds(u, r, s.NRI, 4, "NRI");
    for (int j = 0; j < s.NRI; ++j) s.IRPROD_[std::size_t(i) + std::size_t(s.NRI) * std::size_t(j)] = r.i4();
  }

  // Grown record by record, as the image table.
  for (std::size_t o = 0; o < nb; ++o) {
    r = u.read();
    holds(u, r, nbasis, 8, "NBASIS");
    // The space is added before data() is taken, since resize may move the storage.
    s.SAO_.resize(s.SAO_.size() + nb);
    r.r8(std::span<double>(s.SAO_.data() + o * nb, nb));
  }

  r = u.read();
  s.NBLOCK = r.i4();
  int nblock_max = 0;
  // Representations of dimension 1, 1 and 2 require 4 blocks.
  for (int32_t d : s.IRDIM) nblock_max += d;
  check(u, s.NBLOCK == nblock_max, "NO. DI BLOCCHI DIVERSO DALLE DIMENSIONI DELLE RAPPRESENTAZIONI");
  holds(u, r, s.NBLOCK, 4, "NBLOCK");
  s.BLOCKSIZE.resize(std::size_t(s.NBLOCK));
  r.i4(s.BLOCKSIZE);
  // Held in 64 bits, so that the sum of large block sizes cannot wrap round to NBASIS.
  int64_t total = 0;
  for (int32_t b : s.BLOCKSIZE) {
    check(u, b >= 0, "DIMENSIONE DI BLOCCO NEGATIVA");
    total += b;
  }
  check(u, total == nbasis, "SOMMA DEI BLOCCHI DIVERSA DA NBASIS");
}

}  // namespace

void SKIP_MOLSYM(rt::UnitFile& u, int nbasis) {
  int nri = 0;
  std::vector<std::string> labels;
  SKIP_MOLSYM(u, nbasis, nri, labels);
}

void SKIP_MOLSYM(rt::UnitFile& u, int nbasis, int& nri_out, std::vector<std::string>& labels) {
  // Six fixed records, namely the axes, INVOP, three matrix records and DETSGN, and one image
  // record for each function.
  skip64(u, int64_t(nbasis) + 6);
  rt::RecordReader r = u.read();
  const int32_t ncomb = r.i4();
  r.i4();
  const int32_t nlists = r.i4(), ncoef = r.i4();
  if (ncomb != 0) {
    check(u, nlists >= 0 && ncoef >= 0, "NO. DI LISTE O DI COEFFICIENTI NON VALIDO");
    // Four pair records, two for PAIRS_ and two for PAIRS_GEN_, and a record for each list and
    // each set.
    skip64(u, int64_t(nlists) + ncoef + 4);
  }
  r = u.read();
  const int32_t nri = r.i4();
  check(u, nri >= 1 && nri <= 36, "NO. DI RAPPRESENTAZIONI IRRIDUCIBILI NON VALIDO");
  holds(u, r, nri, 4, "NRI");
  labels.resize(std::size_t(nri));
  for (auto& l : labels) l = r.chars(4);
  nri_out = nri;
  // IRDIM, NRI product rows, NBASIS orbital records and the block sizes remain; the unit then
  // stands just after the tables.
  skip64(u, int64_t(nri) + nbasis + 2);
}

}  // namespace karvo::frame
