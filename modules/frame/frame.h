// Module frame: the start and the end that every module program shares.
//
// A module program describes itself once (MODULE_FRAME) and hands its driver
// to run():
//
//   int body(int argc, char** argv) {
//     return karvo::frame::run(TESKARO_FRAME, argc, argv, TESKARO_DRV);
//   }
//   int main(int argc, char** argv) { return karvo::rt::run_main(body, argc, argv); }
//
// run() scans -memr/-MEMR and -memi/-MEMI (K words; only the first 10
// arguments are looked at; the last value wins), prints the banner,
// allocates the work areas (zeroed), opens the unit table's files "fort.N",
// calls the driver, closes the units (KEEP or DELETE), frees the areas and
// prints the time line and "CONCLUSIONE NORMALE DI <name>".
//
// Work areas are handed out as 0-based spans: word n of a stage layout,
// counted from 1, is element n - 1.
//
// Every unit writes through a temporary (runtime/unitfile.h), so a file is
// replaced only at its normal close or at a save the program commits.  Fatal
// stops inside the driver leave the frame as a thrown rt::Stop; on the way
// out every open unit is aborted: scratch units and temporaries are removed
// and every file is left as the run found it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::frame {

// Text as it stands on standard output, the listing of a module program.
void out(std::string_view s);

// Fatal stop of a module program: an empty line, " MISER, MISER!",
// " MODO NIGER", " ET USTUS FORTITER", then exit 1.
[[noreturn]] void ARRESTO();
// An empty line, one blank and the message, then the same stop.
[[noreturn]] void ARRESTO(std::string_view message);

// ---------------------------------------------------------------------------
// Program description

enum class AtEnd { Keep, Delete };

struct UnitSpec {
  int unit = 0;
  // An input the program reads: a missing "fort.N" stops the run (message
  // naming it, ARRESTO) before any other unit is opened.  Otherwise the file
  // is opened with its contents, or created empty.
  bool must_exist = false;
  AtEnd at_end = AtEnd::Keep;  // disposition at the normal end
  // Lives only during the run: opened empty and deleted at the end (implies
  // DELETE); a fatal stop removes what the run wrote to it, like any unit.
  bool scratch = false;
  // Written in place after its existing records (a large integral file
  // continued by a restart): cut back to its length at a fatal stop
  // instead of copied.
  bool extend_in_place = false;
};

enum class RealSplit {
  One,         // one real area of MAXREA words
  WordThirds,  // three areas of MAXREA / 3 words each (VINDRAL); MAXREA is the total
  KThirds,     // the -memr value (K words) is divided by 3 and each of three
               // areas gets that many K words (LIMBROS); MAXREA is one area
};

enum class SizeOf { MaxRea, RealArea0, RealArea1, RealArea2, MaxInt };

// One size line of the banner: label, the size right-aligned in `width`
// columns, then " REAL*8  WORDS" or " INTEGER WORDS".
struct SizeLine {
  std::string label;  // e.g. " MAXREA=" (with its leading blank)
  SizeOf what = SizeOf::MaxRea;
};

struct MODULE_FRAME {
  std::string name;     // "TESKARO"
  std::string version;  // "05 DIC 2022 - 11:13"
  int64_t memr_k = 0;   // default -memr value (for KThirds: the total, as the option gives it)
  int64_t memi_k = 0;   // default -memi value
  RealSplit split = RealSplit::One;
  // Empty: " MAXREA=" and " MAXINT=".
  std::vector<SizeLine> size_lines{};
  int size_width = 12;
  // Opened in this order before the driver, closed in this order after it.
  std::vector<UnitSpec> units{};
};

// ---------------------------------------------------------------------------
// Module-level memory block: the area sizes and the pending requests of the
// current stage.  The requests survive until a stage overwrites them.

struct Memory {
  int64_t MAXREA = 0;  // words of the real area (see RealSplit)
  int64_t MAXINT = 0;  // words of the integer area
  int64_t NEEDR = 0;   // pending real request: one past the last word used
  int64_t NEEDI = 0;   // pending integer request
};
extern Memory MEM;

// Staged check: for each area whose request exceeds it (equal passes), an
// empty line and " <stage> REQUESTED<I9> REAL*8  AVAILABLE<I9>" (or
// " INTEGER AVAILABLE"); then ARRESTO if anything was printed.  A stage name
// shorter than 6 characters is blank-padded to 6.
void MEMCHK(std::string_view stage);
void MEMCHK(std::string_view stage, int64_t needr, int64_t needi);  // sets NEEDR/NEEDI first

// Check without stage: " RICHIESTE  " need " PAROLE DI MEMORIA REALI," /
// " DISPONIBILI" size " PAROLE DI MEMORIA REALI." (INTERE for the integer
// area), integer fields 8 wide; then the ARRESTO block.
void MEMCHK_PAROLE();
void MEMCHK_PAROLE(int64_t needr, int64_t needi);  // sets NEEDR/NEEDI first
// The two lines for one area (after an empty line) when need > avail, for
// callers that check areas of their own (other widths, extra areas); true
// when printed.  The caller then calls ARRESTO.
bool PAROLE_LINES(int64_t need, int64_t avail, bool real, int width = 8);

// ---------------------------------------------------------------------------
// The running frame, as the driver sees it.

class Frame {
 public:
  Frame(const MODULE_FRAME& desc, int nreal);
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  const MODULE_FRAME& desc() const { return desc_; }

  // Real area k (0, or 0..2 for a three-way split) and the integer area.
  std::span<double> real(int k = 0) const;
  std::span<int32_t> integer() const { return {iarea_.get(), std::size_t(ni_)}; }
  int real_areas() const { return nreal_; }

  // An open unit of the frame; a unit that is not open is an internal error
  // (message, ARRESTO).
  rt::UnitFile& unit(int n);
  bool is_open(int n) const;
  // Units the driver opens itself (when it knows how many), closed by the
  // frame at the end like the table's units unless the driver closes them.
  rt::UnitFile& open_unit(const UnitSpec& spec);
  void close_unit(int n);              // with its disposition
  void close_unit(int n, AtEnd how);
  void set_at_end(int n, AtEnd how);   // e.g. keep a result chosen by the run
  // A run that reaches its normal end (files closed, time and conclusion
  // printed) but whose result falls short, as an unconverged solver: run()
  // then returns this status instead of 0.
  void set_exit_status(int status) { exit_status_ = status; }
  int exit_status() const { return exit_status_; }

  // --- used by run() ---
  bool allocate(int64_t real_words, int64_t int_words, int status[4]);
  int release(int status[4]);
  void open_table();
  void close_all();         // normal end: each unit with its disposition
  void close_all_fatal();   // fatal stop: every file as the run found it

 private:
  struct Open {
    UnitSpec spec;
    rt::UnitFile file;
  };
  struct FreeDeleter {
    void operator()(void* p) const;
  };
  Open* find(int n) const;
  const MODULE_FRAME& desc_;
  int nreal_;
  std::unique_ptr<double, FreeDeleter> rarea_[3];
  int64_t nr_[3] = {0, 0, 0};
  std::unique_ptr<int32_t, FreeDeleter> iarea_;
  int64_t ni_ = 0;
  std::vector<std::unique_ptr<Open>> open_;
  int exit_status_ = 0;
};

using Driver = std::function<void(Frame&)>;

// Runs the whole frame around the driver; returns 0 at the normal end (or
// the status the driver set).  Every
// fatal stop is an rt::Stop thrown through it (rt::run_main turns it into the
// exit status).
int run(const MODULE_FRAME& desc, int argc, char** argv, const Driver& driver);

// Pieces of the frame's listing, also for programs that print them without
// the whole frame.
void print_banner_title(std::string_view name, std::string_view version);  // "\n KARVO -<name>- VERSIONE <version>"
void print_time_line(double cpu_seconds);  // "\n TEMPO = <F11.3> SECONDI. BIT BIT... BYTE!"
void print_conclusion(std::string_view name);  // " CONCLUSIONE NORMALE DI <name>"

// Largest work area, in words.
inline constexpr int64_t MAX_AREA_WORDS = 2147483647;

}  // namespace karvo::frame
