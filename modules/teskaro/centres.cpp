/*
 * Reads atomic centres and their basis from the input, adds the symmetry images, and turns the
 * result into a listing, compact records and a molecule file. Each centre line is followed by its
 * basis lines, and the images come after those because they copy the finished basis. The line
 * reader is shared state: the basis steps leave in it the line that ended them, which the main
 * loop then takes as the next centre. Once reading has ended, the coincidence check, the optional
 * sort, the normalisation and the writing follow in that order.
 */
#include "modules/teskaro/centres.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/frame/frame.h"
#include "modules/frame/linea.h"
#include "modules/teskaro/basislib.h"
#include "modules/teskaro/elements.h"
#include "runtime/format.h"

namespace karvo::teskaro {

namespace {

using frame::out;

frame::LineReader& rd() { return frame::reader_a(); }

// Names are compared as blank-padded strings, so both sides must have this width. A longer string
// would be cut, which is why the callers check the length first.
std::string pad6(std::string_view s) {
  std::string r(s);
  r.resize(6, ' ');
  return r;
}

// For an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
// empty.
std::string bare(const std::string& name) { return name.substr(0, name.find_last_not_of(' ') + 1); }

std::string rule() { return " " + std::string(77, '-') + "\n"; }

[[noreturn]] void with_line(const std::string& msg) {
  out("\n " + msg + "\n " + rd().LINE + "\n");
  frame::ARRESTO();
}

// CALCRPN delivers a real and an integer for the field; this takes the real one and int_field the
// integer. Fields count from 1.
double real_field(int k) {
  double v;
  int iv;
  rd().CALCRPN(rd().FIELD_START[k], rd().FIELD_END[k], v, iv);
  return v;
}

int int_field(int k) {
  double v;
  int iv;
  rd().CALCRPN(rd().FIELD_START[k], rd().FIELD_END[k], v, iv);
  return iv;
}

// Coordinates that agree within eps; with eps = 0, exactly equal ones.
bool near(double a, double b, double eps) {
  const double d = std::fabs(a - b);
  return d < eps || d == 0.0;
}

enum class LineKind { End, Fbvand, Pople, Sadlej, Shell, Other };

// What the current line is within the basis of a centre.
LineKind classify(bool eof) {
  frame::LineReader& r = rd();
  if (eof || r.NFIELDS <= 0) return LineKind::End;
  // Keywords are tested before the field count, because a POPLE line may also have two or three
  // fields and would pass for a shell.
  const std::string_view f1 = r.field(1);
  if (f1 == "FBVAND") return LineKind::Fbvand;
  if (f1 == "POPLE") return LineKind::Pople;
  if (f1 == "SADLEJ") return LineKind::Sadlej;
  // A centre line needs at least four fields, so it falls through to Other and ends the basis of
  // the centre before it.
  if (r.NFIELDS == 2 || r.NFIELDS == 3) return LineKind::Shell;
  return LineKind::Other;
}

// A centre name split into its symbolic and numeric parts.
void split_name(const std::string& name, std::string& sym, std::string& num) {
  std::string s = name;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // Walks back over the trailing digits: "C12" gives "C" and "12". "H2A" has no trailing digits
  // and "12" has nothing else, so both stop the run.
  std::size_t d = s.size();
  while (d > 0 && s[d - 1] >= '0' && s[d - 1] <= '9') --d;
  if (d == s.size()) frame::ARRESTO("CENTRO " + name + ": MANCA LA PARTE NUMERICA");
  if (d == 0) frame::ARRESTO("CENTRO " + name + ": MANCA LA PARTE SIMBOLICA");
  sym = s.substr(0, d);
  num = s.substr(d);
}

// sym + (num + 1), with the stops of a number or name out of bounds.
std::string next_name(const std::string& sym, std::string& num) {
  // num is updated in place, so a caller that keeps it gets successive names: "H" with "9" gives
  // "H10", and the next call "H11".
  NEXTNUM(num);
  if (num == "******") frame::ARRESTO("PARTE NUMERICA SIMBOLO FUORI FORMATO: " + sym + " " + num);
  if (sym.size() + num.size() > 6)
    frame::ARRESTO("LUNGHEZZA NOME CENTRO NON UNICO > 8: " + sym + " " + num);
  return pad6(sym + num);
}

// Parses the molecule into the caller's tables, which it holds by reference. Centres, functions,
// shells and primitives are numbered from 1 and appended at the end, and the counters in the
// tables are the last used index.
struct Reader {
  const CenbasIn& in;
  CentreTables& cen;
  BasisTables& bas;
  bool eof = false;
  int cur = 0;          // the centre whose basis is being read
  bool copied = false;  // its basis came from a reference centre

  void next() {
    int ieof = 0;
    rd().LEGLIN(0, ieof, 1);
    eof = ieof != 0;
  }

  // The capacity is tested before the counter moves, so NATOM stays within maxcen and the write
  // into names stays inside its allocated size.
  void add_centre(const std::string& name, double x, double y, double z, double charge, int nbond) {
    if (cen.NATOM + 1 > cen.maxcen) {
      out("\n TROPPI CENTRI ATOMICI MASSIMO" + rt::fmt_i(cen.maxcen, 5) + "\n");
      frame::ARRESTO();
    }
    const int i = ++cen.NATOM;
    cen.names[std::size_t(i - 1)] = name;
    cen.XC(i) = x;
    cen.YC(i) = y;
    cen.ZC(i) = z;
    cen.CHARGE(i) = charge;
    cen.NBOND(i) = nbond;
  }

  // Every basis function of centre src, copied onto centre dst with its
  // shells renumbered after the last one.
  void copy_basis(int src, int dst) {
    // The count is frozen before the loop, since the copies are appended to the same table and
    // must not be scanned as sources.
    const int n0 = bas.NBASIS;
    int last_shell = -1;
    for (int f = 1; f <= n0; ++f) {
      if (bas.ICEN(f) != src) continue;
      if (bas.NBASIS + 1 > bas.maxbas) {
        out("\n TROPPE FUNZIONI DI BASE MASSIMO" + rt::fmt_i(bas.maxbas, 5) + "\n");
        frame::ARRESTO();
      }
      // A change of shell number opens a new shell, which relies on the functions of one shell
      // being adjacent. Source shells 3, 3, 3, 4 with NSHELL at 6 become 7, 7, 7, 8. Sorting by
      // type would break this adjacency, so it has to wait until all copies are made.
      if (bas.ISHELL(f) != last_shell) {
        last_shell = bas.ISHELL(f);
        ++bas.NSHELL;
      }
      const int g = ++bas.NBASIS;
      const int n = bas.NPRIMF(f);
      bas.ICEN(g) = dst;
      bas.ITYP(g) = bas.ITYP(f);
      bas.ISHELL(g) = bas.NSHELL;
      bas.IFIRST(g) = bas.NPRIM + 1;
      // The sum is formed in 64 bits so that it cannot overflow before it is compared with the
      // limit.
      if (int64_t(bas.NPRIM) + n > bas.maxprim) {
        out("\n TROPPE GAUSSIANE PRIMITIVE MASSIMO" + rt::fmt_i(bas.maxprim, 5) + "\n");
        frame::ARRESTO();
      }
      bas.NPRIM += n;
      bas.ILAST(g) = bas.NPRIM;
      bas.NPRIMF(g) = n;
      for (int i = 0; i < n; ++i) {
        const int rs = bas.IFIRST(f) + i, rg = bas.IFIRST(g) + i;
        // The position comes from the destination centre, which must therefore already be in the
        // table; the exponent and coefficient (columns 4 and 5) come from the source.
        bas.PRIM(rg, 1) = cen.XC(dst);
        bas.PRIM(rg, 2) = cen.YC(dst);
        bas.PRIM(rg, 3) = cen.ZC(dst);
        bas.PRIM(rg, 4) = bas.PRIM(rs, 4);
        bas.PRIM(rg, 5) = bas.PRIM(rs, 5);
      }
    }
  }

  // The centre line in LINE.  Returns false for a dropped duplicate.
  bool centre_line() {
    frame::LineReader& r = rd();
    const int nf = r.NFIELDS;
    if (nf < 4 || nf > 6) with_line("NO. CAMPI  <>  4.AND.5.AND.6 IN:");
    if (r.field(1).size() > 6) with_line("LUNGHEZZA NOME CENTRO > 8 IN:");
    std::string name = pad6(r.field(1));
    int ref = 0;
    int k0 = 2;  // field of x
    // The second field is a reference if it equals the name of a centre already held, images
    // included; otherwise it is x. "H2 H1 0 0 1.4" takes its basis from H1 and has x in field 3,
    // while "H2 0 0 1.4 1" has x in field 2 and a bond count in field 5.
    if (cen.NATOM > 0 && r.field(2).size() <= 6) {
      const std::string f2 = pad6(r.field(2));
      for (int i = 1; i <= cen.NATOM; ++i)
        if (cen.name(i) == f2) {
          ref = i;
          k0 = 3;
          break;
        }
    }
    // Four fields pass the count test above, but with a reference among them one coordinate is
    // lacking.
    if (k0 + 2 > nf) with_line("MANCA LA COORDINATA Z IN:");
    double x = real_field(k0), y = real_field(k0 + 1), z = real_field(k0 + 2);
    // Stopped before the duplicate search, because comparisons with a NaN are false and such a
    // centre would match no other.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) with_line("COORDINATA NON FINITA IN:");
    // Converted before any comparison, so the table and the EPSINP tests work in bohr.
    if (in.angstrom) {
      x /= BOHR_ANGSTROM;
      y /= BOHR_ANGSTROM;
      z /= BOHR_ANGSTROM;
    }
    double aw, im;
    int mn, zat;
    // The nuclear charge is not an input field: it follows from the centre name through ELEDAT.
    ELEDAT(name, aw, im, mn, zat);
    const double charge = zat;
    int nbond = 0;
    if (nf == k0 + 3) {
      nbond = int_field(nf);
      if (nbond < 0) {
        out("\n CENTRO " + name + " NO. LEGAMI" + rt::fmt_i(nbond, 4) + " < 0\n");
        frame::ARRESTO();
      }
    }
    // The search covers the images too, so an input centre that repeats an image made earlier is
    // dropped as a duplicate. Equal positions with different charges contradict each other and
    // stop the run.
    for (int i = 1; i <= cen.NATOM; ++i) {
      if (!near(x, cen.XC(i), in.EPSINP) || !near(y, cen.YC(i), in.EPSINP) ||
          !near(z, cen.ZC(i), in.EPSINP))
        continue;
      if (!near(charge, cen.CHARGE(i), in.EPSINP))
        with_line("COORDINATE UGUALI PER CARICA DIVERSA ");
      rt::lprint("CENTRO ", name, " IN INPUT NON UNICO");
      return false;
    }
    const std::string input_name = name;
    for (int i = 1; i <= cen.NATOM; ++i) {
      if (cen.name(i) != name) continue;
      std::string sym, num;
      split_name(name, sym, num);
      name = next_name(sym, num);
    }
    out(" CENTRO " + input_name + " IN INPUT     UNICO RINOMINATO " + name + "\n");
    add_centre(name, x, y, z, charge, nbond);
    cur = cen.NATOM;
    copied = ref != 0;
    // Runs after add_centre, whose coordinates go into the copied primitives.
    if (copied) copy_basis(ref, cur);
    return true;
  }

  // An explicit shell: the shell line in LINE, then its primitive lines.
  void explicit_shell(bool polar) {
    frame::LineReader& r = rd();
    const std::string_view tf = r.field(1);
    if (tf.size() != 1) with_line("LUNGHEZZA TIPO FUNZIONE > 1:");
    const int kind = tf == "S" ? 1 : tf == "P" ? 2 : tf == "D" ? 3 : tf == "F" ? 4 : 0;
    if (kind == 0) with_line("TIPO DI FUNZIONE NON VALIDO:");
    const int n = int_field(2);
    if (n < 1) with_line("NO. PRIMITIVE NON POSITIVO IN:");
    // The shell is opened at its full length first; f is then the handle through which each
    // primitive line is stored.
    const int f = open_shell(bas, kind, n, cur);
    for (int i = 1; i <= n; ++i) {
      r.LEGLIN("RIGHE DELLE PRIMITIVE DI UNA FUNZIONE");
      if (r.NFIELDS != 1 && r.NFIELDS != 2) with_line("NO. CAMPI  <>  1.AND.2 IN:");
      const double e = real_field(1);
      // A primitive line with just an exponent gets the coefficient 1.
      const double c = r.NFIELDS == 2 ? real_field(2) : 1.0;
      if (!std::isfinite(e)) with_line("ESPONENTE NON FINITO IN:");
      if (!(e > 0.0)) with_line("ESPONENTE NON POSITIVO IN:");
      if (!std::isfinite(c)) with_line("COEFFICIENTE NON FINITO IN:");
      set_shell_prim(bas, f, i, cen.XC(cur), cen.YC(cur), cen.ZC(cur), e, c);
    }
    // SHELLDUP is asked once all primitives are stored; if it returns true, POLAR is skipped even
    // when POLARIZZA was given.
    if (!SHELLDUP(f, bas) && polar) POLAR(f, bas);
  }

  // An optional last field must be POLARIZZA.
  bool polar_field(int k) {
    // k is the position just after the mandatory fields: a shorter line means no polarisation, and
    // any other word there is an error.
    if (rd().NFIELDS < k) return false;
    if (rd().field(k) != "POLARIZZA") with_line("LINEA DI INPUT NON CORRETTA");
    return true;
  }

  // Basis lines of the current centre; returns with the line that ends them.
  void basis_lines() {
    frame::LineReader& r = rd();
    const LibCentre lc{cen.name(cur), cur, cen.XC(cur), cen.YC(cur), cen.ZC(cur)};
    // The first next() steps off the centre line. On return the line that ended the basis is still
    // in the reader, unread by anyone else, and becomes the next centre line or the end of the
    // input.
    for (next();; next()) {
      const LineKind kind = classify(eof);
      if (kind == LineKind::End || kind == LineKind::Other) return;
      // A centre that took its basis from a reference may not add functions of its own, so any
      // basis line after it stops the run.
      if (copied) {
        out("\n LETTURA FUNZIONI NON POSSIBILE, CENTRO:\n " + cen.name(cur) + "\n");
        frame::ARRESTO();
      }
      switch (kind) {
        case LineKind::Fbvand:
          if (r.NFIELDS != 3 && r.NFIELDS != 4) with_line("NO. CAMPI <> 3 O 4 PER BASE FBVAND");
          LIBFBV(lc, bas, polar_field(4));
          break;
        case LineKind::Pople:
          if (r.NFIELDS != 2 && r.NFIELDS != 3) with_line("NO. CAMPI <> 2 O 3 PER BASE POPLE");
          LIBPOP(lc, bas, polar_field(3));
          break;
        case LineKind::Sadlej:
          if (r.NFIELDS != 1) with_line("NO. CAMPI <> 1 PER BASE SADLEJ");
          LIBSAD(lc, bas);
          break;
        default:
          explicit_shell(polar_field(3));
          break;
      }
    }
  }

  // The basis lines of a dropped duplicate centre go with it.
  void skip_basis_lines() {
    frame::LineReader& r = rd();
    for (next();; next()) {
      const LineKind kind = classify(eof);
      if (kind == LineKind::End || kind == LineKind::Other) return;
      if (kind != LineKind::Shell) continue;
      // The primitive lines have to be consumed here: one such as "0.5 1.0" has two fields and
      // would otherwise be classified as another shell.
      const int n = int_field(2);
      for (int i = 1; i <= n; ++i) r.LEGLIN("RIGHE DELLE PRIMITIVE DI UNA FUNZIONE");
    }
  }

  // The images of centre c under the operations, each with a copy of its basis.
  void images(int c) {
    // num lives across the whole loop, so successive images count on from the number of the source
    // centre.
    std::string sym, num;
    split_name(cen.name(c), sym, num);
    const double eps = in.EPSINP;
    for (int g = 1; g <= in.NOPS; ++g) {
      const double* R = in.OPMAT + 9 * (g - 1);
      const double x = ROTCOMP(R, cen.XC(c), cen.YC(c), cen.ZC(c), 1);
      const double y = ROTCOMP(R, cen.XC(c), cen.YC(c), cen.ZC(c), 2);
      const double z = ROTCOMP(R, cen.XC(c), cen.YC(c), cen.ZC(c), 3);
      auto at = [&](int i) {
        return near(x, cen.XC(i), eps) && near(y, cen.YC(i), eps) && near(z, cen.ZC(i), eps);
      };
      // The first operation is taken as the identity. The search starts at c because the images of
      // this centre are appended behind it: a centre lying on a symmetry element maps onto itself
      // or onto an image already made, and no second copy is added.
      bool known = g == 1;
      for (int i = c; i <= cen.NATOM && !known; ++i) known = at(i);
      if (known) continue;
      // A hit among the earlier centres means that two input centres generate the same position,
      // so the second is not symmetry-unique.
      for (int i = 1; i < c; ++i)
        if (at(i)) {
          out("\n L'IMMAGINE DEL CENTRO " + cen.name(c) + " PER L'OPERAZIONE" + rt::fmt_i(g, 4) +
              " COINCIDE CON IL CENTRO " + cen.name(i) + "\n");
          frame::ARRESTO();
        }
      // The bond count is stored as -1 minus the source's: 0 becomes -1 and 2 becomes -3. The sign
      // alone then marks an image, even when the source has no bonds.
      add_centre(next_name(sym, num), x, y, z, cen.CHARGE(c), -1 - cen.NBOND(c));
      copy_basis(c, cen.NATOM);
    }
  }

  void read_molecule() {
    next();
    // The group line alone is no molecule: its centres are input still
    // required.
    if (eof) rd().MISSING("RIGHE DEI CENTRI");
    if (rd().NFIELDS == 0) frame::ARRESTO("NESSUNA RIGA DI CENTRO DOPO IL GRUPPO DI SIMMETRIA");
    // At the top of each pass the reader holds a line not yet interpreted; the end of input or an
    // empty line closes the molecule.
    while (!(eof || rd().NFIELDS == 0)) {
      if (!centre_line()) {
        skip_basis_lines();
        continue;
      }
      basis_lines();
      // Must follow basis_lines, since each image copies the basis as it stands at that moment.
      images(cur);
    }
  }
};

// Exchanges the descriptors but not the primitives: each function keeps pointing at its own PRIM
// rows through IFIRST and ILAST, which after a sort no longer ascend.
void swap_functions(BasisTables& b, int i, int j) {
  std::swap(b.ICEN(i), b.ICEN(j));
  std::swap(b.ITYP(i), b.ITYP(j));
  std::swap(b.IFIRST(i), b.IFIRST(j));
  std::swap(b.ILAST(i), b.ILAST(j));
  std::swap(b.NPRIMF(i), b.NPRIMF(j));
  std::swap(b.ISHELL(i), b.ISHELL(j));
}

// By type code, then inside each run of one type by shell: selection sorts
// in which the first smallest wins.
void sort_basis(BasisTables& b) {
  const int n = b.NBASIS;
  for (int i = 1; i <= n; ++i) {
    int m = i;
    for (int j = i + 1; j <= n; ++j)
      if (b.ITYP(j) < b.ITYP(m)) m = j;
    if (m != i) swap_functions(b, i, m);
  }
  // The exchanges of the first pass can reverse shells within a type. Types 2, 2, 1 in shells 1,
  // 2, 3 become 1, 2, 2 in shells 3, 2, 1, and this pass puts the two functions of type 2 back in
  // shell order.
  for (int start = 1; start <= n;) {
    int end = start;
    while (end + 1 <= n && b.ITYP(end + 1) == b.ITYP(start)) ++end;
    for (int i = start; i <= end; ++i) {
      int m = i;
      for (int j = i + 1; j <= end; ++j)
        if (b.ISHELL(j) < b.ISHELL(m)) m = j;
      if (m != i) swap_functions(b, i, m);
    }
    start = end + 1;
  }
}

}  // namespace

// Characters other than digits are skipped and leading zeros are lost: "09  " becomes "10", and a
// text without digits becomes "1".
int NEXTNUM(std::string& text) {
  long v = 0;
  for (char ch : text)
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
  ++v;
  if (v > 999999) {
    text = "******";
    return 6;
  }
  text = std::to_string(v);
  return int(text.size());
}

void CENBAS(const CenbasIn& in, CentreTables& cen, BasisTables& bas, CenbasOut& res,
            rt::UnitFile& mol) {
  cen.NATOM = 0;
  // Allocated for the maximum at once, because add_centre assigns by index and does not append.
  cen.names.assign(std::size_t(cen.maxcen), std::string(6, ' '));
  bas.NBASIS = bas.NPRIM = bas.NSHELL = 0;
  Reader reader{in, cen, bas};
  reader.read_molecule();
  const int natom = cen.NATOM, nbasis = bas.NBASIS;

  // Two centres that the symmetry stage cannot tell apart make its map of
  // centres onto images no permutation, and their repulsion is infinite
  // or meaningless.  A small EPSINP lets rounding in the operations produce
  // such images of a centre on a symmetry element.
  for (int i = 2; i <= natom; ++i)
    for (int j = 1; j < i; ++j) {
      const double dx = cen.XC(i) - cen.XC(j), dy = cen.YC(i) - cen.YC(j),
                   dz = cen.ZC(i) - cen.ZC(j);
      // Passing this check also keeps the distance that divides the nuclear repulsion below from
      // being zero.
      if (std::fabs(dx) <= SAME_CENTRE_TOL && std::fabs(dy) <= SAME_CENTRE_TOL &&
          std::fabs(dz) <= SAME_CENTRE_TOL)
        frame::ARRESTO("CENTRI COINCIDENTI: " + bare(cen.name(j)) + " E " + bare(cen.name(i)) +
                       ", DISTANZA" + rt::fmt_e(std::sqrt(dx * dx + dy * dy + dz * dz), 10, 2) +
                       " BOHR");
    }

  // An unsorted basis is only safe where sorting would not move anything
  // for the integrals: one type code in C1.  Without integrals the symmetry
  // stage copes with any order.
  if (!in.sort && !in.noint) {
    // Stays true for a basis of no or one function, where the loop does not run.
    bool one_type = true;
    for (int f = 2; f <= nbasis; ++f) one_type = one_type && bas.ITYP(f) == bas.ITYP(1);
    // The group name is blank-padded to four characters, hence the two blanks in the comparison.
    if (in.group_name != "C1  " || !one_type)
      frame::ARRESTO("NOBSSORT AMMESSO SOLO CON NOINT, O NEL GRUPPO C1 CON UN SOLO TIPO DI FUNZIONE");
  }

  // Molecule listing.
  auto count = [](const char* label, int v) { out(std::string(" ") + label + rt::fmt_i(v, 5) + "\n"); };
  out("\n GRUPPO DI SIMMETRIA..............= " + std::string(in.group_name) + "\n");
  count("NO. OPERAZIONI DI SIMMETRIA......=", in.NOPS);
  count("NO. DI CENTRI ATOMICI............=", natom);
  count("NO. DI FUNZIONI DI BASE..........=", nbasis);
  count("NO. DI GAUSSIANE PRIMITIVE.......=", bas.NPRIM);
  out("\n\n NOME" + std::string(9, ' ') + "X" + std::string(14, ' ') + "Y" + std::string(14, ' ') +
      "Z" + std::string(9, ' ') + "CARICA" + std::string(3, ' ') + "MASSA" + std::string(3, ' ') +
      "ISOTOPO\n");
  out(rule());
  for (int i = 1; i <= natom; ++i) {
    double aw, im;
    int mn, z;
    // The tables keep just the charge, so mass and isotope number are looked up again from the
    // name.
    ELEDAT(cen.name(i), aw, im, mn, z);
    out(" " + cen.name(i) + " " + rt::fmt_f(cen.XC(i), 20, 15) + rt::fmt_f(cen.YC(i), 20, 15) +
        rt::fmt_f(cen.ZC(i), 20, 15) + " " + rt::fmt_f(cen.CHARGE(i), 5, 1) + " " +
        rt::fmt_f(im, 12, 6) + "  " + rt::fmt_i(mn, 4) + "\n");
  }
  out(rule());
  GEOLIST(cen);

  // Each pair counts once because j stays below i. Two unit charges 1.4 bohr apart give 1/1.4 =
  // 0.7142857143.
  double enuc = 0.0;
  for (int i = 2; i <= natom; ++i)
    for (int j = 1; j < i; ++j) {
      const double dx = cen.XC(i) - cen.XC(j), dy = cen.YC(i) - cen.YC(j),
                   dz = cen.ZC(i) - cen.ZC(j);
      enuc += cen.CHARGE(i) * cen.CHARGE(j) / std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  res.ENUC = enuc;
  out("\n ENERGIA DI REPULSIONE NUCLEARE =" + rt::fmt_f(enuc, 20, 10) + " A.U.\n");

  // Done before the listing and the records, so that the function numbers in both are the final
  // ones.
  if (in.sort) sort_basis(bas);

  out("\n\n   PRIMITIVA  CONTRATTA   CENTRO    TIPO         ESPONENTE      COEFFICIENTE\n");
  int running = 0;
  for (int f = 1; f <= nbasis; ++f) {
    const int t = bas.ITYP(f);
    // These are the first type codes of the s, p, d and f shells. The components of a shell share
    // their primitives, so one of them is enough for the listing.
    const bool first = t == 1 || t == 2 || t == 5 || t == 11;
    if (cen.NBOND(bas.ICEN(f)) >= 0 && first) {
      out(rule());
      for (int k = bas.IFIRST(f); k <= bas.ILAST(f); ++k)
        out(" " + rt::fmt_i(running + (k - bas.IFIRST(f)) + 1, 8) + "   " + rt::fmt_i(f, 8) + "   " +
            "     " + cen.name(bas.ICEN(f)) + "   " + type_label(t) + rt::fmt_f(bas.PRIM(k, 4), 20, 10) +
            rt::fmt_f(bas.PRIM(k, 5), 15, 10) + "\n");
    }
    // Also advanced for the functions not printed, so the number shown is the position of the
    // primitive in the molecule file. If functions 1 to 3 have three primitives each and 2 is
    // skipped, function 3 starts at 7.
    running += bas.NPRIMF(f);
  }
  out(rule());

  // Records for the symmetry stage: one per (type, centre) of a sorted
  // basis; an unsorted one gets a record per function, whose word 3 counts
  // the functions of its type on its centre.
  res.NCOMPACT = 0;
  if (in.sort) {
    // After the sort the last function carries the highest type code.
    const int tmax = nbasis > 0 ? bas.ITYP(nbasis) : 0;
    for (int t = 1; t <= tmax; ++t)
      for (int c = 1; c <= natom; ++c) {
        int n = 0;
        for (int f = 1; f <= nbasis; ++f)
          if (bas.ITYP(f) == t && bas.ICEN(f) == c) ++n;
        if (n == 0) continue;
        const int k = ++res.NCOMPACT;
        // Three s functions on centre 1 give a single record 1, 1, 1 with MULT 3; without sorting
        // they give three records with MULT 1 and third words 1, 2, 3.
        res.MULT(k) = n;
        res.BFREC(1, k) = c;
        res.BFREC(2, k) = t;
        res.BFREC(3, k) = 1;
      }
  } else {
    for (int f = 1; f <= nbasis; ++f) {
      int ord = 1;
      for (int g = 1; g < f; ++g)
        if (bas.ITYP(g) == bas.ITYP(f) && bas.ICEN(g) == bas.ICEN(f)) ++ord;
      res.MULT(f) = 1;
      res.BFREC(1, f) = bas.ICEN(f);
      res.BFREC(2, f) = bas.ITYP(f);
      res.BFREC(3, f) = ord;
    }
    res.NCOMPACT = nbasis;
  }

  // Normalised before the first record: a normalisation that fails leaves
  // the molecule file without one.
  std::vector<double> input_coef(std::size_t(bas.NPRIM) + 1);
  // Kept from before NORMCON, so that each primitive record can carry column 5 as NORMCON leaves
  // it and, as its last word, the coefficient before that. The extra element allows indexing from
  // 1.
  for (int k = 1; k <= bas.NPRIM; ++k) input_coef[std::size_t(k)] = bas.PRIM(k, 5);
  NORMCON(bas);

  rt::RecordWriter w;
  w.chars(in.group_name, 4).i4(in.NOPS).i4(natom).i4(nbasis).i4(bas.NPRIM).r8(enuc);
  mol.write(w);
  for (int i = 1; i <= natom; ++i) {
    w.clear();
    w.chars(cen.name(i), 6).r8(cen.XC(i)).r8(cen.YC(i)).r8(cen.ZC(i)).r8(cen.CHARGE(i));
    mol.write(w);
  }

  // Written function by function through the old ranges, which puts the primitives on file in the
  // final function order. The renumbering below must come after this loop, or wrong PRIM rows
  // would be picked.
  for (int f = 1; f <= nbasis; ++f)
    for (int k = bas.IFIRST(f); k <= bas.ILAST(f); ++k) {
      w.clear();
      for (int col = 1; col <= 5; ++col) w.r8(bas.PRIM(k, col));
      w.r8(input_coef[std::size_t(k)]);
      mol.write(w);
    }

  for (int f = 1; f <= nbasis; ++f) {
    // From here on the ranges count primitive records on the file, not rows of PRIM. Functions
    // with 3, 1 and 3 primitives get 1 to 3, 4 to 4 and 5 to 7.
    bas.IFIRST(f) = f == 1 ? 1 : bas.ILAST(f - 1) + 1;
    bas.ILAST(f) = bas.IFIRST(f) + bas.NPRIMF(f) - 1;
  }
  for (int f = 1; f <= nbasis; ++f) {
    w.clear();
    w.i4(bas.ICEN(f)).i4(bas.ITYP(f)).i4(bas.IFIRST(f)).i4(bas.ILAST(f)).i4(bas.NPRIMF(f));
    mol.write(w);
  }
}

}  // namespace karvo::teskaro
