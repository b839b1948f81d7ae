// The program KORVE: the command line, the identification of the log and
// the order of the work.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "analysis/data/freeinp.h"
#include "converters/korve/korve.h"
#include "runtime/dirlock.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::korve {

namespace {

// Runs the conversion from the command line to the closed output files. KORVE_ARGS turns the words
// into a Settings, OPEN_GAULOG checks the log's banner and passes the stream, at the place
// reached, to read_amps, and READ_FCHK then gets the settings, the log data and the outputs before
// commit closes the units. A refusal ends in rt::stop and not in a return value, so korve_main has
// no failures to test for.
constexpr int MAXWORDS = 50;

void line(const std::string& s) { rt::fput("(A)", s); }

bool is_file(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// A 50-character variable printed whole: blank padded, never cut.
std::string padded50(const std::string& s) {
  return s.size() < 50 ? s + std::string(50 - s.size(), ' ') : s;
}

// Where the "." of the last path component is, or npos.
std::size_t last_dot(const std::string& name) {
  // A dot in a directory name does not count: "run.1/job" gives npos, "run.1/job.log" gives 9.
  const std::size_t slash = name.rfind('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
  return dot;
}

// A file name is the whole word: a path keeps its slashes.
bool read_name(const std::string& word, std::string& v) {
  v = word;
  return true;
}

}  // namespace

// Length of the first l characters of s without their trailing blanks. l is clamped to the range 0
// to s.size(), so the result suits substr: "ab  " with l = 3 gives 2.
int LENTRIM(const std::string& s, int l) {
  const std::size_t n = std::min<std::size_t>(std::size_t(std::max(l, 0)), s.size());
  std::size_t e = n;
  while (e > 0 && s[e - 1] == ' ') --e;
  return int(e);
}

// Reserves n places and returns the number, from 1, of the first: used = 10 and n = 5 give 11 and
// leave used at 15. Filling limit exactly is allowed.
int64_t OUT_OF_MEM(int64_t n, int64_t& used, int64_t limit) {
  const int64_t first = used + 1;
  used += n;
  if (used > limit) {
    rt::lprint("Gulp! Run out of memory");
    rt::stop(1);
  }
  return first;
}

void usage_text(const std::string& name) {
  line("usage: " + name.substr(0, LENTRIM(name, int(name.size()))) + " [arguments]");
  line("-i Gaussian root file name for output and fchk");
  line("-o Gaussian output file name");
  line("-f Gaussian fchk file name");
  line("-p n: print n exc_states data values");
  line("-u n:  use  n exc_states to compute C1");
  line("-d dump fchk");
  line("-w o: radiation frequency o in au");
  line("-H off-diagonal HV relations");
  line("-h help");
}

void KORVE_USAGE(const std::string& name) {
  usage_text(name);
  rt::stop(0);
}

// Ends the run with code 1, so OPEN_GAULOG does not go on to read_amps. The caller has already
// printed the version.
void KORVE_REMARK(const std::string& version, const std::string& revision) {
  (void)version;
  (void)revision;
  line("Edwin K. Marl says:");
  line("I highly recommend you do this with G09.");
  line("We  also recommend you do this with G16.");
  rt::stop(1);
}

std::string with_extension(const std::string& name, const char* ext) {
  return last_dot(name) == std::string::npos ? name + ext : name;
}

// Words are taken from left to right and later ones overwrite earlier ones: -i sets both file
// names, so a -o or -f that is to differ from it must come after it. Words past MAXWORDS are
// ignored.
Settings KORVE_ARGS(int argc, char** argv) {
  Settings s;
  const int count = std::min(std::max(argc - 1, 0), MAXWORDS);
  std::vector<std::string> word(std::size_t(count) + 1);
  for (int i = 0; i <= count && i < argc; ++i) word[i] = argv[i] ? argv[i] : "";
  if (argc > 0) s.prog = word[0];
  // Moves i onto the option's value. If the option is the last word it returns false, and the
  // setting keeps its present value. A word starting with "-" is taken as a value too, which is
  // why the file name options test for it.
  auto value = [&](int& i) {
    if (i + 1 > count) return false;
    ++i;
    return true;
  };
  for (int i = 1; i <= count; ++i) {
    std::string cur = word[i];
    bool known = false;
    if (cur == "-i") {
      known = true;
      if (value(i)) {
        cur = word[i];
        read_name(cur, s.logname);
      }
      if (!s.logname.empty() && s.logname[0] == '-') {
        line("invalid Gaussian names " + s.logname);
        rt::stop(1);
      }
      // An extension is replaced, not kept: "water" and "water.gjf" both give water.fchk and
      // water.log.
      const std::string root = s.logname;
      const std::size_t dot = last_dot(root);
      const std::string stem = dot == std::string::npos ? root : root.substr(0, dot);
      s.fchkname = stem + ".fchk";
      s.logname = stem + ".log";
    }
    if (cur == "-o") {
      known = true;
      if (value(i)) {
        cur = word[i];
        read_name(cur, s.logname);
      }
      if (!s.logname.empty() && s.logname[0] == '-') {
        line("invalid Gaussian out file " + s.logname);
        rt::stop(1);
      }
      s.logname = with_extension(s.logname, ".log");
    }
    if (cur == "-f") {
      known = true;
      if (value(i)) {
        cur = word[i];
        read_name(cur, s.fchkname);
      }
      if (!s.fchkname.empty() && s.fchkname[0] == '-') {
        line("invalid Gaussian fchk file " + s.fchkname);
        rt::stop(1);
      }
      s.fchkname = with_extension(s.fchkname, ".fchk");
    }
    if (cur == "-p") {
      known = true;
      s.PRINTSET = true;
      if (value(i)) {
        cur = word[i];
        std::istringstream in(cur);
        rt::ListReader(in, 5, "the command line").read_int(s.NPRINT, "the -p count");
      }
    }
    if (cur == "-u") {
      known = true;
      if (value(i)) {
        cur = word[i];
        std::istringstream in(cur);
        rt::ListReader(in, 5, "the command line").read_int(s.NUSE, "the -u count");
      }
    }
    if (cur == "-d") {
      known = true;
      s.DUMP = true;
    }
    if (cur == "-w") {
      known = true;
      if (value(i)) {
        cur = word[i];
        std::istringstream in(cur);
        rt::ListReader(in, 5, "the command line").read_real(s.OMEGA, "the -w frequency");
      }
      // The loader refuses first-order files of a negative frequency, and
      // one of no finite value would load as what it is not.
      if (!(s.OMEGA >= 0.0) || !std::isfinite(s.OMEGA)) {
        // The test reads not (OMEGA >= 0) because NaN makes every such comparison false and would
        // slip past OMEGA < 0.
        rt::lprint("Radiation frequency (au)...-w", s.OMEGA,
                   "is not allowed: it must be finite and not negative");
        rt::stop(1);
      }
      // Above it the loader would refuse the files made here as uneven.
      if (s.OMEGA > OMEGA_MAX) {
        rt::lprint("Radiation frequency (au)...-w", s.OMEGA, "is not allowed: it must not exceed", OMEGA_MAX);
        rt::stop(1);
      }
    }
    if (cur == "-H") {
      known = true;
      s.OFFDIAG = true;
    }
    if (cur == "-h") KORVE_USAGE(s.prog);
    // Asks known and not cur, since cur may hold the option's value by now.
    if (!known) {
      line(cur.substr(0, LENTRIM(cur, int(cur.size()))) + ": unknown argument");
      usage_text(s.prog);
      rt::stop(1);
    }
  }

  // Tested after the loop, when no further option can change the names.
  if (!is_file(s.logname)) {
    line("Gaussian out file " + s.logname + " does not exist");
    rt::stop(1);
  }
  if (!is_file(s.fchkname)) {
    line("Gaussian fchk file " + s.fchkname + " does not exist");
    rt::stop(1);
  }
  line("Gaussian  out file.........-o " + s.logname);
  line("Gaussian fchk file.........-f " + s.fchkname);
  if (s.PRINTSET) rt::fput("(A,I7)", "Print n excited states.....-p ", s.NPRINT);
  if (s.NUSE != DEFAULT_NUSE) rt::fput("(A,I7)", "Use n excited states.......-u ", s.NUSE);
  rt::fput("(A,L3)", "Dump fchk-file.............-d ", s.DUMP);
  rt::fput("(A,F13.7)", "Radiation frequency (au)...-w ", s.OMEGA);
  rt::fput("(A,L3)", "off-diagonal HV relations..-H ", s.OFFDIAG);
  return s;
}

// The stream lives only in this function, so read_amps has to finish all its passes, the rewind
// included, before it returns.
LogData OPEN_GAULOG(const Settings& s) {
  std::ifstream log(s.logname, std::ios::binary);
  if (!log) {
    rt::lprint("cannot open the Gaussian out file " + s.logname);
    rt::stop(1);
  }
  data::FreeInp& rd = data::freeinp256();
  int ieof = 0;
  for (;;) {
    const int nf = rd.RDLINE(log, ieof, 0);
    if (ieof != 0) {
      line("Got an EOF reading" + padded50(s.logname));
      rt::stop(1);
    }
    if (nf >= 1) {
      // Both ends are included, so this is 21 columns; the length test keeps a shorter row of
      // asterisks from passing.
      const std::string_view t = rd.text(rd.FSTART[1], rd.FSTART[1] + 20);
      if (t.size() == 21 && t.find_first_not_of('*') == std::string_view::npos) break;
    }
  }
  const int nf = rd.RDLINE(log, ieof, 0);
  if (ieof != 0 || nf < 3 || rd.field(1) != "Gaussian") {
    line("Gaussian identifier not found in " + padded50(s.logname));
    rt::stop(1);
  }
  std::string version(rd.field(2).substr(0, 2));
  version.resize(2, ' ');
  std::string revision(7, ' ');
  const std::string_view span = rd.text(rd.FSTART[3], rd.FEND[nf]);
  const std::size_t at = span.find("Rev");
  if (at != std::string_view::npos) {
    // "Rev" may stand inside a longer word: with field 3 at column 16 and "Rev" 9 characters into
    // it, col is 25 and the revision is columns 25 to 31. Without "Rev" the revision stays blank
    // and the run goes on.
    const int col = rd.FSTART[3] + int(at);
    revision = std::string(rd.text(col, col + 6));
    revision.resize(7, ' ');
  }
  if (version != "09" && version != "16") {
    line("Gaussian " + version + revision);
    KORVE_REMARK(version, revision);
  }
  return read_amps(log, version, revision, s.OFFDIAG);
}

void Outputs::commit() {
  const rt::UnitFile::Closing all[] = {{&f30}, {&f21}, {&f22}, {&f28}, {&f23}, {&f3}, {&f11}};
  rt::UnitFile::close_together(all);
}

int korve_main(int argc, char** argv) {
  line(std::string(44, '*'));
  line("KORVE - 07 Dic 2020 - 11:19 - Covid-19 era");
  line(std::string(44, '*'));
  const Settings s = KORVE_ARGS(argc, argv);
  // Named, so that it is held until the function returns, and declared before out, so that out is
  // destroyed first. It comes after the arguments: -h and refused words end the run without it.
  const rt::DirectoryLock lock = rt::lock_working_directory("KORVE");
  LogData d = OPEN_GAULOG(s);
  Outputs out;
  READ_FCHK(s, d, out);
  out.commit();
  line("CONCLUSIONE NORMALE DI KORVE");
  return 0;
}

}  // namespace karvo::korve
