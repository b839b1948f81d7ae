// The keyword input that the response modules (BRENTAX, QUILMER) share:
// the keywords of both, their reader with a hook for each program's own
// ones, and the lines of the listing that both print alike.  The deck is
// read through the frame's second line reader.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/brentax/chfio.h"

namespace karvo::brentax {

// The keywords both programs take, with their defaults.
struct CHF_OPTIONS {
  int RESTART = 0, STAMPAC1 = 0, STAMPAD1 = 0, GA = 0, EXTRA = 0;
  double CONVERGENZA = 1.0e-5;
  int ITMAX = 50;
  double DAMPINGFACT = 1.0, DAMPINGSTOP = 0.0;
  int BIFILES = 1, PROPAGATORE = 0;
  std::vector<int> EXTRA_IT;  // the listed iterations
};

// The checks of EXTRA's list: MAX iterations at most (none when negative,
// BRENTAX), and each iteration at least 5 (EACH) or only the first
// (QUILMER).
struct EXTRA_RULE {
  int MAX = -1;
  bool EACH = true;
};

// The value field after a program's own keyword: reading it takes it off
// the line.  A missing field stops with the line.
class KeywordValue {
 public:
  explicit KeywordValue(std::function<double()> read) : read_(std::move(read)) {}
  double value() const { return read_(); }
  // A value that must not be negative.
  double nonneg() const;

 private:
  std::function<double()> read_;
};
// A program's own keyword: false when the word is none of them.
using OwnKeyword = std::function<bool(std::string_view word, const KeywordValue& next)>;

// The keyword lines up to an empty line or the end of the input; a word
// that is no keyword stops the run (frame::NOT_A_KEYWORD).
void READ_CHF_KEYWORDS(CHF_OPTIONS& o, const EXTRA_RULE& extra, const OwnKeyword& own);

// The first lines of the settings listing: convergence, iterations,
// damping.
std::string CHF_SETTINGS_HEAD(const CHF_OPTIONS& o);
// The counts of the molecule file, with the number of all orbitals when
// asked.
std::string CHF_COUNTS(const MOLCOUNTS& m, bool nmotot);

// The message and the deck line it is about, then ARRESTO.
[[noreturn]] void OPZ_WITH_LINE(const std::string& msg);
// The message, then ARRESTO.
[[noreturn]] void OPZ_MESSAGE(const std::string& msg);

}  // namespace karvo::brentax
