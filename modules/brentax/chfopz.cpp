/*
 * Parses the option lines field by field into CHF_OPTIONS and formats settings and counts as text.
 * READ_CHF_KEYWORDS takes the values behind a keyword through one local reader and offers words it
 * does not know to the caller's hook. Bad input ends the run through helpers that print first.
 * Those that quote the line take it from the shared reader, so no further line may be read before
 * a field is checked.
 */
#include "modules/brentax/chfopz.h"

#include <algorithm>

#include "modules/frame/frame.h"
#include "modules/frame/keyword_lines.h"
#include "modules/frame/linea.h"
#include "runtime/format.h"

namespace karvo::brentax {

namespace {

using frame::out;
frame::LineReader& rd() { return frame::reader_b(); }

}  // namespace

// Does not return, and callers rely on that: the value reader tests for a missing field and then
// indexes FIELD_START without a further branch.
void OPZ_WITH_LINE(const std::string& msg) {
  out("\n " + msg + "\n " + rd().LINE + "\n");
  frame::ARRESTO();
}

void OPZ_MESSAGE(const std::string& msg) {
  out("\n " + msg + "\n");
  frame::ARRESTO();
}

double KeywordValue::nonneg() const {
  const double v = value();
  if (v < 0.0) OPZ_WITH_LINE("VALORI NEGATIVI NON PERMESSI:");
  return v;
}

void READ_CHF_KEYWORDS(CHF_OPTIONS& o, const EXTRA_RULE& extra, const OwnKeyword& own) {
  frame::LineReader& r = rd();
  for (;;) {
    if (r.LEGLIN() <= 0) return;  // an empty line, or the end of the input
    const int nf = r.NFIELDS;
    for (int k = 1; k <= nf; ++k) {
      const std::string_view f = r.field(k);
      double v = 0.0;
      int iv = 0;
      int used = 0;  // value fields taken after the keyword
      auto value = [&](int at) {
        if (at > nf) OPZ_WITH_LINE("MANCA CAMPO NUMERICO IN OPZIONI DI I/O:");
        r.CALCRPN(r.FIELD_START[at], r.FIELD_END[at], v, iv);
        // The distance from the keyword counts, so a field read twice is taken once. For EXTRA 2 5
        // 8 at k = 1, fields 2 to 4 are read, used becomes 3, and k += used with the loop's ++k
        // goes on at field 5.
        used = std::max(used, at - k);
      };
      auto nonneg = [&](double& dst) {
        value(k + 1);
        if (v < 0.0) OPZ_WITH_LINE("VALORI NEGATIVI NON PERMESSI:");
        dst = v;
      };
      if (f == "RESTART") {
        o.RESTART = 1;
      } else if (f == "STAMPAC1") {
        o.STAMPAC1 = 1;
      } else if (f == "STAMPAD1") {
        o.STAMPAD1 = 1;
      } else if (f == "GA") {
        o.GA = 1;
      } else if (f == "EXTRA") {
        value(k + 1);
        // Copied because each later value call overwrites iv.
        const int n = iv;
        if (n < 0) OPZ_WITH_LINE("VALORI NEGATIVI NON PERMESSI:");
        if (extra.MAX >= 0 && n > extra.MAX)
          OPZ_WITH_LINE("NO. ITERAZIONI DI ESTRAPOLAZIONE > " + std::to_string(extra.MAX) + ":");
        o.EXTRA = 1;
        // A second EXTRA replaces the list of the first.
        o.EXTRA_IT.clear();
        for (int t = 1; t <= n; ++t) {
          value(k + 1 + t);
          o.EXTRA_IT.push_back(iv);
        }
        // Each extrapolation takes five iterates from the history.
        const std::size_t checked = extra.EACH ? o.EXTRA_IT.size() : std::min<std::size_t>(o.EXTRA_IT.size(), 1);
        for (std::size_t t = 0; t < checked; ++t)
          if (o.EXTRA_IT[t] < 5)
            OPZ_MESSAGE(t == 0 ? "NO. ITERAZIONE PRIMA ESTRAPOLAZIONE < 5" : "NO. ITERAZIONE ESTRAPOLAZIONE < 5");
      } else if (f == "CONVERGENZA") {
        nonneg(o.CONVERGENZA);
      } else if (f == "ITMAX") {
        value(k + 1);
        o.ITMAX = iv;
      } else if (f == "DAMPINGFACT") {
        value(k + 1);
        if (v < 0.0 || v > 1.0) OPZ_MESSAGE("DAMPING FACTOR NON AMMISSIBILE:");
        o.DAMPINGFACT = v;
      } else if (f == "DAMPINGSTOP") {
        nonneg(o.DAMPINGSTOP);
      } else if (f == "BIFILES") {
        value(k + 1);
        if (iv <= 0 || iv >= 40) {
          out("\n");
          rt::lprint(r.LINE);
          rt::lprint(".NOT. 0<BIFILES<40");
          frame::ARRESTO();
        }
        o.BIFILES = iv;
      } else if (f == "PROPAGATORE") {
        if (k == nf) OPZ_WITH_LINE("MANCA CAMPO ALFANUME IN OPZIONI DI I/O:");
        const std::string_view w = r.field(k + 1);
        if (w == "PRECALCOLATO") o.PROPAGATORE = 0;
        else if (w == "NO-PRECALCOLATO") o.PROPAGATORE = 1;
        // The word does not pass through value, so it is counted here.
        used = 1;
      } else {
        // Nothing is read until the hook asks, so a keyword without a value leaves used at 0 and
        // the next field is parsed as a keyword. The object refers to locals of this pass and must
        // not outlive the call.
        const KeywordValue next([&] {
          value(k + 1);
          return v;
        });
        // A misspelt keyword would otherwise run with its default.
        if (!own(f, next)) frame::NOT_A_KEYWORD(r, k);
      }
      k += used;
    }
  }
}

std::string CHF_SETTINGS_HEAD(const CHF_OPTIONS& o) {
  std::string s = "\n";
  s += " CRITERIO DI CONVERGENZA MATRICE DENSITA'" + rt::fmt_e(o.CONVERGENZA, 9, 2) + "\n";
  s += " NUMERO MASSIMO DI ITERAZIONI" + rt::fmt_i(o.ITMAX, 4) + "\n";
  s += " DAMPING FACTOR" + rt::fmt_f(o.DAMPINGFACT, 8, 5) + "\n";
  s += " STOP DAMPING QUANDO VARIAZIONE E(2) <" + rt::fmt_e(o.DAMPINGSTOP, 9, 2) + "\n";
  return s;
}

std::string CHF_COUNTS(const MOLCOUNTS& m, bool nmotot) {
  std::string s = "\n\n";
  // The blank and the four-character name fill the same five columns as the counts below.
  s += " GRUPPO DI SIMMETRIA................................= " + m.GRP + "\n";
  s += " NUMERO OPERAZIONI DI SIMMETRIA.....................=" + rt::fmt_i(m.NSYMOP, 5) + "\n";
  s += " NUMERO FUNZIONI DI BASE............................=" + rt::fmt_i(m.NBASIS, 5) + "\n";
  s += " NUMERO ORBITALI MOLECOLARI OCCUPATI................=" + rt::fmt_i(m.NOCC, 5) + "\n";
  if (nmotot) s += " NUMERO TOTALE DI ORBITALI MOLECOLARI...............=" + rt::fmt_i(m.NMOTOT, 5) + "\n";
  return s;
}

}  // namespace karvo::brentax
