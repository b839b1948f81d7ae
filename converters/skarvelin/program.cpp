// The program skarvelin: command line, the checks that come before any
// output file is opened, the reads, the unit files and the listing.
//
// Everything that can refuse the input (the command line, the counts, the
// body, BCP_LIST and the perturbed blocks) is read before fort.3 is opened,
// so a failed run leaves the unit files of an earlier run as they were.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "converters/skarvelin/skarvelin.h"
#include "runtime/dirlock.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::skarvelin {

using rt::UnitFile;

namespace {

constexpr int MAXARG = 40;

std::string rtrim(std::string s) {
  const std::size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

bool is_file(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

void line(const std::string& s) { rt::fput("(A)", s); }

struct Options {
  std::string prog, wfx, bcp;
  bool verbose = false;
};

Options command_line(int argc, char** argv) {
  Options o;
  o.prog = rtrim(argc > 0 ? argv[0] : "skarvelin");
  const int nargs = argc - 1;
  if (nargs > MAXARG) {
    rt::lprint("Too many arguments, MAXARG =", MAXARG);
    rt::stop(1);
  }
  if (nargs < 1) {
    rt::lprint("usage: " + o.prog + " file.wfx [-v -bcp file_mg]");
    rt::lprint("where: file.wfx = gaussian file wfx mandatory");
    rt::lprint("       file_MG  = PRASKE output file with the BCPs");
    rt::stop(1);
  }
  o.wfx = rtrim(argv[1]) + ".wfx";
  if (!is_file(o.wfx)) {
    rt::lprint("file " + o.wfx + " not found");
    rt::lprint("the extension .wfx is not required");
    rt::stop(1);
  }
  bool unknown = false;
  for (int i = 2; i <= nargs; ++i) {
    const std::string a = argv[i];
    if (a == "-v") {
      o.verbose = true;
    } else if (a == "-bcp") {
      // Without a name it is a missing file like any other.
      const std::string name = i < nargs ? rtrim(argv[i + 1]) : std::string();
      if (!is_file(name)) {
        rt::lprint("file " + name + " not found");
        rt::stop(3);
      }
      o.bcp = name;
      ++i;
    } else {
      rt::lprint(rtrim(a) + " unknown");
      unknown = true;
    }
  }
  if (unknown) rt::stop(1);
  return o;
}

void banner(const Options& o) {
  rt::lprint("Verbose mode =", true);
  rt::lprint(o.prog + VERSION);
  rt::lprint("Data extraction from " + o.wfx);
  rt::lprint("Make fort.3,fort.11,fort.23,fort.28 in KARVO style");
  if (!o.bcp.empty()) rt::lprint("Adds Bond Critical Points from " + o.bcp);
}

void summary(const Counts& n, bool bcp) {
  auto count = [](const char* label, int v) { rt::fput("(A40,I5)", label, v); };
  count(" Number of Nuclei......................=", n.NNUC);
  count(" Number of Occupied Molecular Orbitals.=", n.NMO);
  count(" Number of Perturbations...............=", n.NPERT);
  count(" Number of Electrons...................=", n.NEL);
  count(" Number of Alpha Electrons.............=", n.NA);
  count(" Number of Beta Electrons..............=", n.NB);
  count(" Number of Primitives..................=", n.NPRIM);
  if (bcp) count(" Number of BCP.........................=", n.NBCP);
  line(n.RCS   ? " Restricted Closed Shell wfn type"
       : n.UNR ? " Unrestricted wfn type"
               : " Restricted Open Shell wfn type");
}

// Sizes one array; its status (0 or 1) joins the message of a failure.
template <class T>
int size_array(std::vector<T>& v, std::size_t n) {
  try {
    v.assign(n, T());
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  } catch (const std::length_error&) {
    return 1;
  }
}

void allocated(const std::vector<int>& status, const Counts& n) {
  for (int s : status)
    if (s != 0) {
      rt::Items it;
      it << "error allocating";
      for (int t : status) it << t;
      std::string text = rt::list_directed(it.span());
      std::fwrite(text.data(), 1, text.size(), stdout);
      rt::lprint("for file " + n.file + ": <Number of Nuclei> =", n.NNUC, ", <Number of Primitives> =", n.NPRIM,
                 ", <Number of Occupied Molecular Orbitals> =", n.NMO);
      rt::stop(1);
    }
}

// Every nucleus, primitive and orbital has values of its own in the text: a
// nucleus its name, charge and three coordinates; an orbital its occupation
// number, energy and spin type; a primitive its centre, type and exponent and
// one coefficient per orbital in each block.  A value takes at least a byte,
// so counts that need more values than the file has bytes cannot be right,
// and must not size an array first.
void fits_file(const Counts& n) {
  const uint64_t bytes = n.bytes;
  auto refuse = [&](const char* what, int v) {
    rt::lprint(std::string(what) + " =", v, "is more than the file " + n.file + " can hold");
    rt::stop(1);
  };
  if (5 * uint64_t(n.NNUC) > bytes) refuse("<Number of Nuclei>", n.NNUC);
  if (3 * uint64_t(n.NMO) > bytes) refuse("<Number of Occupied Molecular Orbitals>", n.NMO);
  if (uint64_t(n.NPERT) > bytes) refuse("<Number of Perturbations>", n.NPERT);
  if (3 * uint64_t(n.NPRIM) > bytes) refuse("<Number of Primitives>", n.NPRIM);
  // The coefficients: one block, or seven with the perturbed ones.  The
  // counts are below 2^31 and NPRIM at least 1 (check_counts), so neither
  // side overflows.
  const uint64_t blocks = n.NPERT != 0 ? 1 + NPERT_BLOCKS : 1;
  if (3 + blocks * uint64_t(n.NMO) > bytes / std::max<uint64_t>(1, uint64_t(n.NPRIM))) {
    rt::lprint("<Number of Primitives> =", n.NPRIM, "and <Number of Occupied Molecular Orbitals> =", n.NMO,
               "need more coefficients than the file " + n.file + " can hold");
    rt::stop(1);
  }
}

}  // namespace

void allocate_body(Wavefunction& w) {
  const Counts& n = w.n;
  fits_file(n);
  const std::size_t np = std::size_t(n.NPRIM), nmo = std::size_t(n.NMO);
  std::vector<int> st;
  w.centres.clear();
  try {
    w.centres.reserve(std::size_t(n.NNUC) + std::size_t(n.NBCP));
    w.centres.resize(std::size_t(n.NNUC));
    st.push_back(0);
  } catch (const std::exception&) {
    st.push_back(1);
  }
  st.push_back(size_array(w.pcentre, np));
  st.push_back(size_array(w.ptype, np));
  st.push_back(size_array(w.pexp, np));
  st.push_back(size_array(w.energy, nmo));
  st.push_back(size_array(w.label, nmo));
  st.push_back(size_array(w.C0, np * nmo));
  for (auto& c1 : w.C1) st.push_back(n.NPERT != 0 ? size_array(c1, np * nmo) : 0);
  allocated(st, n);
}

namespace {

void allocate_densities(Wavefunction& w) {
  const Counts& n = w.n;
  const std::size_t np = std::size_t(n.NPRIM), tri = np * (np + 1) / 2;
  const bool first = n.NPERT != 0;
  allocated({size_array(w.P, tri), size_array(w.PB, n.UNR ? tri : 0),
             size_array(w.P1, first ? tri : 0), size_array(w.P1B, first && n.UNR ? tri : 0)},
            n);
}

void centre_list(const Wavefunction& w) {
  for (const Centre& c : w.centres)
    rt::fput("(1X,A,3F15.9,F5.0)", c.name, c.x, c.y, c.z, c.charge);
}

}  // namespace

int skarvelin_main(int argc, char** argv) {
  const Options o = command_line(argc, argv);
  const rt::DirectoryLock lock = rt::lock_working_directory("skarvelin");
  if (o.verbose) banner(o);

  data::FreeInp reader(10000);
  WfxFile wfx(o.wfx, reader);
  std::ifstream bcp;
  if (!o.bcp.empty()) bcp.open(o.bcp);

  Wavefunction w;
  Counts& n = w.n;
  read_nnuc(wfx, n);
  if (!o.bcp.empty()) n.NBCP = count_bcp(bcp, reader);
  read_other_counts(wfx, n);
  if (o.verbose) summary(n, !o.bcp.empty());
  check_counts(n);
  if (int64_t(n.NNUC) + n.NBCP > INT32_MAX) {
    rt::lprint("too many centres:", n.NNUC, n.NBCP);
    rt::stop(1);
  }

  allocate_body(w);
  wfx.rewind();
  READ_WFX_BODY(wfx, w, o.verbose);
  check_spins(w);
  if (!o.bcp.empty()) {
    bcp.clear();
    bcp.seekg(0);
    read_bcp(bcp, reader, n.NBCP, w.centres);
    n.NBCP = int(w.centres.size()) - n.NNUC;
  }
  if (n.NPERT != 0)
    for (int c = 0; c < NPERT_BLOCKS; ++c)
      READ_PERT_WFX(wfx, n.NPRIM, n.NMO, w.C1[c], o.verbose, PERT_TAGS[c]);
  allocate_densities(w);

  // The files take their new contents together, once all are written.
  UnitFile f3 = write_fort3(w), f11 = write_fort11(w), f23, f28;
  if (n.NPERT != 0) {
    f23 = write_first_order(w, 23, 0);
    f28 = write_first_order(w, 28, 3);
  }
  const UnitFile::Closing all[] = {{&f3}, {&f11}, {&f23}, {&f28}};
  UnitFile::close_together(all);
  if (n.NPERT == 0) {
    // No first-order files of an earlier molecule may stay beside these.
    for (int u : {23, 28}) {
      std::error_code ec;
      std::filesystem::remove(rt::unit_file_name(u), ec);
    }
  }
  if (o.verbose) centre_list(w);
  return 0;
}

}  // namespace karvo::skarvelin
