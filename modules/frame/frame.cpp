/*
 * Carries a module program from its arguments to its closing line. run() turns the K-word sizes
 * into word counts in MEM, prints them and takes the directory lock before a Frame allocates areas
 * and opens files; the driver then works through that Frame. The memory checks compare the
 * requests in MEM with the sizes run() put there, so they mean something only inside a run. Fatal
 * paths leave as an exception, which is what lets run() abort the open units on the way out.
 */
#include "modules/frame/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "runtime/clock.h"
#include "runtime/dirlock.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::frame {

// One block for the whole process; run() overwrites it entirely, so requests left from before do
// not reach a new run.
Memory MEM;

void out(std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); }

namespace {

// gfortran's ALLOCATE status for a failed allocation; 0 on success.
constexpr int kAllocFailed = 5014;
constexpr int kMaxArgs = 10;

// Strips blanks only, not tabs; the result still points into the caller's characters.
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A whole number, blanks around it aside; false for anything else or for a
// value whose words (times 1024) would not fit in 64 bits.
bool parse_k(std::string_view s, int64_t& v) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  s = trim_right(s);
  bool neg = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  // A lone sign or an all-blank argument ends here; a blank after the sign, as in "- 5", fails on
  // the digit test below.
  if (s.empty()) return false;
  constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 1024;
  int64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + (c - '0');
    // Tested after each digit: x is at most 2^53 - 1 before the next step, so x * 10 + 9 cannot
    // overflow, and the later multiplication by 1024 fits too.
    if (x > limit) return false;
  }
  // v is written only on success. Negative numbers parse, so that scan_sizes can refuse them with
  // the message for values below 1.
  v = neg ? -x : x;
  return true;
}

// The -memr/-memi scan over arguments 1 to min(argc - 1, 10).  An option
// whose value is missing or lies beyond the tenth argument, or whose value is
// not a whole number of at least 1, stops the run: going on with a default
// would hide the mistake.
void scan_sizes(int argc, char** argv, int64_t& memr, int64_t& memi) {
  const int n = std::min(argc - 1, kMaxArgs);
  for (int p = 1; p <= n; ++p) {
    std::string_view a = trim_right(argv[p]);
    int64_t* target = nullptr;
    if (a == "-memr" || a == "-MEMR") target = &memr;
    else if (a == "-memi" || a == "-MEMI") target = &memi;
    // Other arguments are passed over without a message; they belong to the program, not to the
    // frame.
    if (!target) continue;
    if (p + 1 > n) {
      out("\n OPZIONE " + std::string(a) + " SENZA VALORE\n");
      ARRESTO();
    }
    // The next argument is consumed as the value whatever it looks like: "-memr -memi 50" stops
    // with "-memi" as a value that is not whole.
    ++p;
    if (!parse_k(argv[p], *target)) {
      out("\n OPZIONE " + std::string(a) + ": VALORE NON INTERO: " + argv[p] + "\n");
      ARRESTO();
    }
    // A size below 1 would only fail later, where a stage carves its arrays.
    if (*target < 1) {
      out("\n OPZIONE " + std::string(a) + ": VALORE MINORE DI 1: " + argv[p] + "\n");
      ARRESTO();
    }
  }
}

// One line with all the codes: the real areas first, the integer area last.
void print_codes(const char* what, const int* status, int count) {
  rt::Items it;
  it << what;
  for (int i = 0; i < count; ++i) it << status[i];
  out(rt::list_directed(it.span()));
}

}  // namespace

// ---------------------------------------------------------------------------

void ARRESTO() {
  // The text goes out before rt::stop throws; control never comes back to the caller.
  out("\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n");
  rt::stop(1);
}

void ARRESTO(std::string_view message) {
  out("\n ");
  out(message);
  out("\n");
  ARRESTO();
}

void MEMCHK(std::string_view stage) {
  std::string name(stage);
  // Padding applies only to short names, because an unconditional resize would cut a longer one to
  // 6 characters.
  if (name.size() < 6) name.resize(6, ' ');
  // Both areas are tested before stopping, so one run shows both shortages.
  bool short_of = false;
  if (MEM.NEEDR > MEM.MAXREA) {
    out("\n " + name + " REQUESTED" + rt::fmt_i(MEM.NEEDR, 9) + " REAL*8  AVAILABLE" +
        rt::fmt_i(MEM.MAXREA, 9) + "\n");
    short_of = true;
  }
  if (MEM.NEEDI > MEM.MAXINT) {
    out("\n " + name + " REQUESTED" + rt::fmt_i(MEM.NEEDI, 9) + " INTEGER AVAILABLE" +
        rt::fmt_i(MEM.MAXINT, 9) + "\n");
    short_of = true;
  }
  if (short_of) ARRESTO();
}

void MEMCHK(std::string_view stage, int64_t needr, int64_t needi) {
  MEM.NEEDR = needr;
  MEM.NEEDI = needi;
  MEMCHK(stage);
}

// Printing is kept apart from stopping so that several areas can be reported before a single
// ARRESTO.
bool PAROLE_LINES(int64_t need, int64_t avail, bool real, int width) {
  if (need <= avail) return false;
  const char* kind = real ? "REALI" : "INTERE";
  out(std::string("\n RICHIESTE  ") + rt::fmt_i(need, width) + " PAROLE DI MEMORIA " + kind +
      ",\n DISPONIBILI" + rt::fmt_i(avail, width) + " PAROLE DI MEMORIA " + kind + ".\n");
  return true;
}

void MEMCHK_PAROLE() {
  // Two separate calls on purpose: joined directly by ||, a real shortage would suppress the
  // integer message.
  bool short_r = PAROLE_LINES(MEM.NEEDR, MEM.MAXREA, true);
  bool short_i = PAROLE_LINES(MEM.NEEDI, MEM.MAXINT, false);
  if (short_r || short_i) ARRESTO();
}

void MEMCHK_PAROLE(int64_t needr, int64_t needi) {
  MEM.NEEDR = needr;
  MEM.NEEDI = needi;
  MEMCHK_PAROLE();
}

void print_banner_title(std::string_view name, std::string_view version) {
  out("\n KARVO -" + std::string(name) + "- VERSIONE " + std::string(version) + "\n");
}

void print_time_line(double cpu_seconds) {
  out("\n TEMPO = " + rt::fmt_f(cpu_seconds, 11, 3) + " SECONDI. BIT BIT... BYTE!\n");
}

void print_conclusion(std::string_view name) {
  out(rt::ld("CONCLUSIONE NORMALE DI " + std::string(name)));
}

// ---------------------------------------------------------------------------
// Frame

void Frame::FreeDeleter::operator()(void* p) const { std::free(p); }

// desc is kept by reference, so it must outlive the Frame.
Frame::Frame(const MODULE_FRAME& desc, int nreal) : desc_(desc), nreal_(nreal) {}

// Frees the areas when a stop skips release().
Frame::~Frame() = default;

// An area number out of range, or an area not allocated or already released, gives an empty span.
std::span<double> Frame::real(int k) const {
  if (k < 0 || k >= nreal_) return {};
  return {rarea_[k].get(), std::size_t(std::max<int64_t>(nr_[k], 0))};
}

// calloc gives zeroed areas without touching every page of a large default
// area.  A size below 1 is an empty area.
bool Frame::allocate(int64_t real_words, int64_t int_words, int status[4]) {
  // A failure does not end the loop, so status holds a code for every area. A failed area keeps
  // size 0, and those obtained stay owned by the Frame.
  bool ok = true;
  for (int k = 0; k < nreal_; ++k) {
    status[k] = 0;
    nr_[k] = 0;
    if (real_words < 1) continue;
    void* p = std::calloc(std::size_t(real_words), sizeof(double));
    if (!p) {
      status[k] = kAllocFailed;
      ok = false;
      continue;
    }
    rarea_[k].reset(static_cast<double*>(p));
    nr_[k] = real_words;
  }
  // The integer area's code follows the real ones: index 1 with one real area, 3 with three.
  status[nreal_] = 0;
  ni_ = 0;
  if (int_words >= 1) {
    void* p = std::calloc(std::size_t(int_words), sizeof(int32_t));
    if (!p) {
      status[nreal_] = kAllocFailed;
      ok = false;
    } else {
      iarea_.reset(static_cast<int32_t*>(p));
      ni_ = int_words;
    }
  }
  return ok;
}

// free() reports nothing, so every status is 0; the check in run() stays for
// the message the frame gives when a release fails.
int Frame::release(int status[4]) {
  for (int k = 0; k < nreal_; ++k) {
    rarea_[k].reset();
    nr_[k] = 0;
    status[k] = 0;
  }
  iarea_.reset();
  ni_ = 0;
  status[nreal_] = 0;
  return 0;
}

Frame::Open* Frame::find(int n) const {
  for (const auto& o : open_)
    if (o->spec.unit == n) return o.get();
  return nullptr;
}

bool Frame::is_open(int n) const { return find(n) != nullptr; }

rt::UnitFile& Frame::unit(int n) {
  Open* o = find(n);
  if (!o) {
    out("\n UNITA' NON APERTA:" + rt::fmt_i(n, 5) + "\n");
    ARRESTO();
  }
  return o->file;
}

rt::UnitFile& Frame::open_unit(const UnitSpec& spec) {
  if (find(spec.unit)) {
    out("\n UNITA' GIA' APERTA:" + rt::fmt_i(spec.unit, 5) + "\n");
    ARRESTO();
  }
  const std::string name = rt::unit_file_name(spec.unit);
  if (spec.must_exist && !rt::UnitFile::exists(name)) {
    out("\n FILE NON TROVATO: " + name + "\n");
    ARRESTO();
  }
  auto o = std::make_unique<Open>();
  o->spec = spec;
  // Overrides whatever disposition the caller gave, so each later close of a scratch unit by its
  // stored disposition deletes it.
  if (spec.scratch) o->spec.at_end = AtEnd::Delete;
  rt::OpenStatus st = spec.scratch      ? rt::OpenStatus::Replace
                      : spec.must_exist ? rt::OpenStatus::Old
                                        : rt::OpenStatus::Unknown;
  o->file = rt::UnitFile::open(spec.unit, st);
  if (spec.extend_in_place) o->file.extend_in_place();
  // The table holds pointers, so references handed out earlier stay valid when it grows; a
  // reference ends when its unit is closed.
  open_.push_back(std::move(o));
  return open_.back()->file;
}

void Frame::close_unit(int n) {
  Open* o = find(n);
  // Closing a unit that is not open does nothing, unlike unit(), which stops.
  if (!o) return;
  close_unit(n, o->spec.at_end);
}

void Frame::close_unit(int n, AtEnd how) {
  for (auto it = open_.begin(); it != open_.end(); ++it) {
    if ((*it)->spec.unit != n) continue;
    // The unit leaves the table before it is closed, so if close() throws, close_all_fatal() no
    // longer finds it. erase() invalidates the iterator, hence the return straight after.
    std::unique_ptr<Open> o = std::move(*it);
    open_.erase(it);
    o->file.close(how == AtEnd::Delete ? rt::CloseStatus::Delete : rt::CloseStatus::Keep);
    return;
  }
}

void Frame::set_at_end(int n, AtEnd how) {
  if (Open* o = find(n)) o->spec.at_end = o->spec.scratch ? AtEnd::Delete : how;
}

// Every input is checked before any file is opened, so a missing input
// leaves no new output file behind.
void Frame::open_table() {
  // Collected over the whole table, so one run names every missing input.
  bool missing = false;
  for (const UnitSpec& u : desc_.units) {
    const std::string name = rt::unit_file_name(u.unit);
    if (u.must_exist && !rt::UnitFile::exists(name)) {
      out("\n FILE NON TROVATO: " + name + "\n");
      missing = true;
    }
  }
  if (missing) ARRESTO();
  for (const UnitSpec& u : desc_.units) open_unit(u);
}

// Every unit's stream ends before any file takes its new contents, so a
// write error on the last one leaves all of them as the run found them.
void Frame::close_all() {
  std::vector<rt::UnitFile::Closing> all;
  all.reserve(open_.size());
  for (const auto& o : open_)
    all.push_back({&o->file, o->spec.at_end == AtEnd::Delete ? rt::CloseStatus::Delete : rt::CloseStatus::Keep});
  // The list points into open_, which is therefore cleared only afterwards. If this throws, the
  // units are still in the table for close_all_fatal().
  rt::UnitFile::close_together(all);
  open_.clear();
}

void Frame::close_all_fatal() {
  for (auto& o : open_) o->file.abort();
  open_.clear();
}

// ---------------------------------------------------------------------------

int run(const MODULE_FRAME& desc, int argc, char** argv, const Driver& driver) {
  int64_t memr = desc.memr_k;
  int64_t memi = desc.memi_k;
  scan_sizes(argc, argv, memr, memi);

  const int nreal = desc.split == RealSplit::One ? 1 : 3;
  int64_t area_words = 0;
  MEM = Memory{};
  // With memr = 100, One gives a single area of 102400 words; WordThirds keeps MAXREA at 102400
  // with areas of 34133; KThirds divides first, 100 / 3 = 33, so MAXREA and each area are 33792.
  // Under KThirds a memr of 1 or 2 yields empty areas.
  switch (desc.split) {
    case RealSplit::One:
      MEM.MAXREA = memr * 1024;
      area_words = MEM.MAXREA;
      break;
    case RealSplit::WordThirds:
      MEM.MAXREA = memr * 1024;
      area_words = MEM.MAXREA / 3;
      break;
    case RealSplit::KThirds:
      MEM.MAXREA = memr / 3 * 1024;
      area_words = MEM.MAXREA;
      break;
  }
  MEM.MAXINT = memi * 1024;

  print_banner_title(desc.name, desc.version);
  std::vector<SizeLine> lines = desc.size_lines;
  if (lines.empty()) lines = {{" MAXREA=", SizeOf::MaxRea}, {" MAXINT=", SizeOf::MaxInt}};
  for (const SizeLine& l : lines) {
    // The real areas are equal in size, so RealArea0 to RealArea2 all print area_words.
    int64_t v = l.what == SizeOf::MaxRea   ? MEM.MAXREA
                : l.what == SizeOf::MaxInt ? MEM.MAXINT
                                           : area_words;
    const char* unit = l.what == SizeOf::MaxInt ? " INTEGER WORDS" : " REAL*8  WORDS";
    out(l.label + rt::fmt_i(v, desc.size_width) + unit + "\n");
  }

  bool too_big = false;
  // The limit holds per area, not for the total, so under WordThirds MAXREA itself may exceed it.
  // For integers, memi = 2097151 passes and 2097152 is one word too many.
  if (area_words > MAX_AREA_WORDS) {
    out("\n AREA DI MEMORIA REALE TROPPO GRANDE: " + std::to_string(area_words) +
        " PAROLE (MASSIMO 2147483647)\n");
    too_big = true;
  }
  if (MEM.MAXINT > MAX_AREA_WORDS) {
    out("\n AREA DI MEMORIA INTERA TROPPO GRANDE: " + std::to_string(MEM.MAXINT) +
        " PAROLE (MASSIMO 2147483647)\n");
    too_big = true;
  }
  if (too_big) ARRESTO();

  // Held to the end of the run: a second writer in this directory stops here.
  const rt::DirectoryLock lock = rt::lock_working_directory(std::string(desc.name));
  // Declared after the lock and so destroyed before it: the directory stays locked until the Frame
  // is gone.
  Frame frame(desc, nreal);
  int status[4] = {0, 0, 0, 0};
  if (!frame.allocate(area_words, MEM.MAXINT, status)) {
    print_codes("MEMORIA NON ALLOCATA", status, nreal + 1);
    rt::stop(1);
  }
  // Taken after allocation: the time line covers opening, the driver, closing and release.
  const double t0 = rt::cpu_seconds();

  try {
    frame.open_table();
    driver(frame);
    // Inside the try, so a failure while closing also aborts the units.
    frame.close_all();
  } catch (...) {
    frame.close_all_fatal();
    // Passed on unchanged, so that the caller still gets the stop and its exit status.
    throw;
  }

  if (frame.release(status) != 0) {
    print_codes("ERRORE DEALLOCANDO", status, nreal + 1);
    rt::stop(1);
  }
  print_time_line(rt::cpu_seconds() - t0);
  print_conclusion(desc.name);
  return frame.exit_status();
}

}  // namespace karvo::frame
