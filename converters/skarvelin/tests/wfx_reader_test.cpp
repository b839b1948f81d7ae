// Reading the .wfx file: tag matching, refusals of bad content, the
// verbose listing.
#include <fcntl.h>
#include <sys/resource.h>

#include "converters/skarvelin/tests/support.h"
#include "runtime/unitfile.h"
#include "testsupport/address_space.h"

namespace karvo::skarvelin {
namespace {

using namespace testing_support;

// The tests build edits and expected messages from these two tags. They are the first two entries
// of the reader's PERT_TAGS and must stay the same to the letter, because the search compares
// whole strings.
const std::string kLx = "<Molecular Orbital Primitive Coefficients, Lx Perturbed, CSGT, First-Order>";
const std::string kLy = "<Molecular Orbital Primitive Coefficients, Ly Perturbed, CSGT, First-Order>";

// Exchanges the Lx and Ly blocks of a file.
std::string lx_after_ly(const std::string& s) {
  // Dropping the leading "<" and putting "</" in its place gives the closing tag of the same
  // section.
  const std::string lx_end = "</" + kLx.substr(1), ly_end = "</" + kLy.substr(1);
  // a is where the Lx section begins; b is one past the newline behind its closing tag, hence the
  // + 1.
  const std::size_t a = s.find(kLx), b = s.find(lx_end) + lx_end.size() + 1;
  const std::size_t c = s.find(ly_end) + ly_end.size() + 1;
  // The order becomes head, Ly, Lx, tail. Text that stands between the two sections travels with
  // Ly, so the result keeps its length and just the order changes.
  return s.substr(0, a) + s.substr(b, c - b) + s.substr(a, b - a) + s.substr(c);
}

// One row of the table below: the edit is applied to a good data file, and the converter is run on
// the result.
struct Mutation {
  const char* what;
  const char* file;
  // A plain function pointer, so a lambda in the table cannot capture; an edit that needs kLx or
  // kLy reads them as globals.
  std::string (*edit)(const std::string&);
  int code;
  std::string first_line;  // of the output; empty: no output
};

// Each case spoils or varies one spot of a file that converts, so the exit code and the first line
// of output can be put down to that spot. Accepted cases expect code 0 and no output, refused ones
// code 1 and their message.
TEST(WfxReader, TagsAndContentAcceptedOrRefused) {
  const std::vector<Mutation> cases = {
      {"blanks and a comma around a tag", "closed.wfx",
       [](const std::string& s) {
         // WfxFile::fields spans from the start of the first field to the end of the last, so what
         // stands around the tag does not enter the comparison.
         return replaced(s, "<Number of Nuclei>\n", "   <Number of Nuclei>  ,\n");
       },
       0, ""},
      {"a tag in another case", "closed.wfx",
       [](const std::string& s) {
         // Tags are searched without upper-casing, so one letter in another case makes the search
         // run on to the end of the file.
         return replaced(s, "<Number of Nuclei>\n", "<Number of nuclei>\n");
       },
       1, " EOF searching for <Number of Nuclei>"},
      {"two blanks inside a tag", "closed.wfx",
       [](const std::string& s) {
         // The text between two fields is compared as it stands: a second blank inside the tag is
         // a different tag.
         return replaced(s, "<Primitive Types>\n", "<Primitive  Types>\n");
       },
       1, " EOF seraching for <Primitive Types>"},
      {"a missing first-pass count", "closed.wfx",
       [](const std::string& s) {
         // Each count has its own tag and message, so the output names the one that was not found
         // although others follow it in the file.
         return replaced(s, "<Number of Beta Electrons>\n", "<Beta Electrons>\n");
       },
       1, " EOF searching for <Number of Beta Electrons>"},
      {"perturbed blocks out of order", "closed_pert.wfx", lx_after_ly, 1,
       " EOF searching for " + kLy},
      {"a primitive on no nucleus", "closed.wfx",
       [](const std::string& s) {
         // The last entry belongs to primitive 26. With 3 nuclei, 4 is the first centre out of
         // range, and it would index past the nuclei if let through.
         return replaced(s, "    1    1    2    2    3    3\n", "    1    1    2    2    3    4\n");
       },
       1, " primitive          26 has centre           4 , nuclei are 1 to           3"},
      {"a type code past the table", "closed.wfx",
       [](const std::string& s) {
         // 286 is the last type of the table, so 287 tests the edge itself.
         return replaced(s, "   19   20    1    1    1    1\n", "   19   20    1    1    1  287\n");
       },
       1, " primitive          26 has type         287 , types are 1 to         286"},
      {"no occupied orbital", "closed.wfx",
       [](const std::string& s) {
         // With no orbital the occupation loop runs zero times and leaves both RCS and UNR true;
         // the count check has to stop first, since the shell flags say nothing here.
         return replaced(s, "<Number of Occupied Molecular Orbitals>\n    3",
                         "<Number of Occupied Molecular Orbitals>\n    0");
       },
       1, " bad count <Number of Occupied Molecular Orbitals> =           0"},
      {"a file that ends inside the coefficients", "closed.wfx",
       [](const std::string& s) { return s.substr(0, s.find("<MO Number>\n    3")); }, 1,
       " I/O error: unit 1, file in.wfx: end of file in <Molecular Orbital Primitive Coefficients>"},
      {"a word among the numbers", "closed.wfx",
       [](const std::string& s) {
         // The edit covers just the start of the number. The digits behind it stay attached, which
         // is why the message quotes the whole word "x.0000000000000000E+00".
         return replaced(s, "<Primitive Exponents>\n  3.0", "<Primitive Exponents>\n  x.0");
       },
       1, " I/O error: unit 1, file in.wfx: expected <Primitive Exponents>, read \"x.0000000000000000E+00\""},
      {"unrestricted with beta before alpha", "unrestricted.wfx",
       [](const std::string& s) {
         // The counts still agree, 2 + 1 = 3, so check_counts passes and it is check_spins that
         // stops at orbital 1.
         return replaced(s, " Alpha\n Alpha\n Beta\n", " Beta\n Alpha\n Alpha\n");
       },
       1, " MO           1 is not alpha: the alpha orbitals must come first, NA =           2"},
      {"alpha and beta counts that miss orbitals", "unrestricted.wfx",
       [](const std::string& s) {
         // 2 + 0 is not 3. The message lists alpha, beta and orbital count in that order.
         return replaced(s, "<Number of Beta Electrons>\n    1", "<Number of Beta Electrons>\n    0");
       },
       1, " alpha + beta electrons differ from the occupied MOs:           2           0           3"},
      {"restricted open shell", "open_shell.wfx", [](const std::string& s) { return s; }, 1,
       "  THERE IS A PROBLEM! "},
      // Counts that the file cannot hold size nothing.
      {"a primitive count past the file", "closed.wfx",
       [](const std::string& s) {
         // 2147483647 is the largest 32-bit int: it still reads as a valid count, and a product
         // formed from it in int would overflow.
         return replaced(s, "<Number of Primitives>\n   26", "<Number of Primitives>\n   2147483647");
       },
       1, " <Number of Primitives> =  2147483647 is more than the file in.wfx can hold"},
      {"a nucleus count past the file", "closed.wfx",
       [](const std::string& s) {
         // A count can be positive and well formed and still be far beyond a small file.
         return replaced(s, "<Number of Nuclei>\n    3", "<Number of Nuclei>\n    50000000");
       },
       1, " <Number of Nuclei> =    50000000 is more than the file in.wfx can hold"},
      {"a perturbation count past the file", "closed.wfx",
       [](const std::string& s) {
         // The file announces 0 perturbations and has no such section, yet the count is held
         // against the file size like the others.
         return replaced(s, "<Number of Perturbations>\n    0", "<Number of Perturbations>\n    2000000000");
       },
       1, " <Number of Perturbations> =  2000000000 is more than the file in.wfx can hold"},
      {"more coefficients than the file holds", "closed.wfx",
       [](const std::string& s) {
         // 1500 passes as a count by itself; it is the product with the orbitals, 1500 * 3 = 4500
         // coefficients, that the file cannot hold. The message therefore names both counts.
         return replaced(s, "<Number of Primitives>\n   26", "<Number of Primitives>\n   1500");
       },
       1,
       " <Number of Primitives> =        1500 and <Number of Occupied Molecular Orbitals> =           3 need more "
       "coefficients than the file in.wfx can hold"},
      {"perturbed blocks the file cannot hold", "closed_pert.wfx",
       [](const std::string& s) {
         // This file announces six perturbations. With the unperturbed section that makes 7 * 900
         // * 3 = 18900 coefficients, so a smaller primitive count than in the case above is enough
         // to be refused.
         return replaced(s, "<Number of Primitives>\n   26", "<Number of Primitives>\n   900");
       },
       1,
       " <Number of Primitives> =         900 and <Number of Occupied Molecular Orbitals> =           3 need more "
       "coefficients than the file in.wfx can hold"},
      {"a negative electron count", "closed.wfx",
       [](const std::string& s) {
         // For the electron counts only a negative value is bad; 0 passes check_counts.
         return replaced(s, "<Number of Electrons>\n    6", "<Number of Electrons>\n    -6");
       },
       1, " bad count <Number of Electrons> =          -6"},
      {"a negative alpha count", "closed.wfx",
       [](const std::string& s) {
         // In a closed shell file alpha and beta are not summed against the orbitals, so the sign
         // check is what catches this.
         return replaced(s, "<Number of Alpha Electrons>\n    3", "<Number of Alpha Electrons>\n   -1");
       },
       1, " bad count <Number of Alpha Electrons> =          -1"},
      {"a negative beta count", "closed.wfx",
       [](const std::string& s) {
         // The same for beta, which has its own tag in the message.
         return replaced(s, "<Number of Beta Electrons>\n    3", "<Number of Beta Electrons>\n   -3");
       },
       1, " bad count <Number of Beta Electrons> =          -3"},
      // Values that no wavefunction has.
      {"a zero exponent", "closed.wfx",
       [](const std::string& s) {
         // 0.0 is finite, so the refusal rests on the test for a positive value.
         return replaced(s, "<Primitive Exponents>\n  3.0000000000000000E+00", "<Primitive Exponents>\n  0.0");
       },
       1, " primitive           1 has exponent   0.0000000000000000      , exponents must be positive and finite"},
      {"a negative exponent", "closed.wfx",
       [](const std::string& s) {
         // The minus sign goes directly before the digits, and the newline in the pattern ties the
         // match to a number at the end of a line. The message prints the value with 17 digits.
         return replaced(s, "2.9999999999999999E-01\n", "-2.9999999999999999E-01\n");
       },
       1, " primitive          24 has exponent -0.29999999999999999      , exponents must be positive and finite"},
      {"an exponent that is not a number", "closed.wfx",
       [](const std::string& s) {
         // NaN compares false with everything, so a test written as exponent <= 0 would let it
         // through. The reader negates exponent > 0 instead.
         return replaced(s, "<Primitive Exponents>\n  3.0000000000000000E+00", "<Primitive Exponents>\n  NaN");
       },
       1, " primitive           1 has exponent                       NaN , exponents must be positive and finite"},
      {"an infinite exponent", "closed.wfx",
       [](const std::string& s) {
         // 1e400 is above the largest double, about 1.8e308, and arrives as Infinity. That is
         // greater than 0, so this case needs the separate test for finite values.
         return replaced(s, "<Primitive Exponents>\n  3.0000000000000000E+00", "<Primitive Exponents>\n  1e400");
       },
       1, " primitive           1 has exponent                  Infinity , exponents must be positive and finite"},
      {"a coordinate that is not a number", "closed.wfx",
       [](const std::string& s) {
         // The first number of nucleus 2 stays 0 and its second, 1.4309, becomes NaN. The message
         // gives the nucleus but not the axis.
         return replaced(s, "  0.0000000000000000E+00  1.4309000000000001E+00", "  0.0000000000000000E+00  NaN");
       },
       1, " nucleus           2 has coordinate                       NaN , coordinates must be finite"},
      {"an infinite charge", "closed.wfx",
       [](const std::string& s) {
         // The sign is kept in the message: -Infinity. Zero is a valid charge, as the last case of
         // the table shows, so only finiteness is tested.
         return replaced(s, "<Nuclear Charges>\n  8.0000000000000000E+00", "<Nuclear Charges>\n  -Inf");
       },
       1, " nucleus           1 has charge                 -Infinity , charges must be finite"},
      {"an orbital energy that is not a number", "closed.wfx",
       [](const std::string& s) { return replaced(s, " -1.2500000000000000E+00\n", " nan\n"); }, 1,
       " MO           2 has energy                       NaN , energies must be finite"},
      {"a coefficient that is not a number", "closed.wfx",
       [](const std::string& s) {
         // The pair of numbers ends the first orbital's block, so the spoiled value is that of
         // primitive 26, the last one the loop over the block looks at.
         return replaced(s, " -1.6393726747702003E-01 -1.3655999212620895E-01", " -1.6393726747702003E-01 NaN");
       },
       1, " MO           1 has coefficient                       NaN for primitive          26 in "
          "<Molecular Orbital Primitive Coefficients>"},
      {"an infinite perturbed coefficient", "closed_pert.wfx",
       [](const std::string& s) {
         // The perturbed sections go through the same column reader as the unperturbed one; the
         // tag at the end of the message tells which section holds the bad value.
         return replaced(s, " -2.8713432699091057E-01 -2.3020502280940169E-01", " -2.8713432699091057E-01 Inf");
       },
       1, " MO           1 has coefficient                  Infinity for primitive           2 in " + kLx},
      {"an orbital past the announced count", "closed.wfx",
       [](const std::string& s) {
         // Two orbitals are read and the third block is left over. Without the look ahead in
         // read_columns the search for the next tag would pass over it and the orbital would be
         // lost silently.
         return replaced(s, "<Number of Occupied Molecular Orbitals>\n    3",
                         "<Number of Occupied Molecular Orbitals>\n    2");
       },
       1, " <Molecular Orbital Primitive Coefficients> holds more MOs than <Number of Occupied Molecular "
          "Orbitals> =           2"},
      {"a perturbed orbital past the announced count", "closed_pert.wfx",
       [](const std::string& s) {
         // A fourth block in Lx only: the unperturbed section holds three.
         const std::size_t at = s.find("</" + kLx.substr(1));
         // Searching backwards from the closing tag finds the start of the last block in the
         // section.
         const std::size_t block = s.rfind("<MO Number>", at);
         // That block is inserted a second time before the closing tag. Its numbers are valid, so
         // nothing but the surplus can cause the refusal.
         return s.substr(0, at) + s.substr(block, at - block) + s.substr(at);
       },
       1, " " + kLx + " holds more MOs than <Number of Occupied Molecular Orbitals> =           3"},
      // A ghost centre has no charge.
      {"a charge of 0", "closed.wfx",
       [](const std::string& s) {
         // Guards the accepting side: the finite test on charges must not grow into a test for
         // positive ones.
         return replaced(s, "<Nuclear Charges>\n  8.0000000000000000E+00", "<Nuclear Charges>\n  0.0");
       },
       0, ""},
  };
  for (const Mutation& m : cases) {
    // The rows share one loop body, so a failure would otherwise not tell which case it came from.
    SCOPED_TRACE(m.what);
    TempDir dir;
    write_text("in.wfx", m.edit(read_text(data_path(m.file))));
    // Two outputs exist beforehand with known text and two do not. A refusal has to leave the
    // first pair as it is and must not create the second.
    write_text("fort.3", "earlier");
    write_text("fort.23", "earlier L");
    // The argument is the name without its suffix; the messages show that in.wfx is what is read.
    const Outcome r = run({"in"});
    EXPECT_EQ(r.code, m.code);
    if (m.first_line.empty()) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(load(true).code, -1);
    } else {
      // Stops the case here, because lines_of(...).at(0) would throw on empty output and hide the
      // real failure.
      ASSERT_FALSE(r.out.empty());
      EXPECT_EQ(lines_of(r.out).at(0), m.first_line);
      // Nothing is written before the whole input has been read.
      EXPECT_EQ(read_text("fort.3"), "earlier");
      // fort.23 is written from the perturbed blocks, which are read last, so its old text must
      // outlive a refusal in any earlier section too.
      EXPECT_EQ(read_text("fort.23"), "earlier L");
      EXPECT_FALSE(fs::exists("fort.11"));
      EXPECT_FALSE(fs::exists("fort.28"));
    }
  }
}

// The executable in the working directory with its address space limited to
// about 200 MB: a count that sized its arrays before the file bounded it
// would fail to allocate, or be killed, instead of ending with its message.
// AddressSanitizer's shadow memory needs more than that; its own report on
// a large allocation covers the case there.
Outcome run_exe_limited(const std::string& name) {
  Outcome r;
  // The limit is set in a child process, so the test program itself keeps its full address space.
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("exe.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves without running the handlers and flushing the buffers copied from the parent.
    // The codes 125, 126 and 127 keep a failed set-up apart from the converter's own 0 and 1.
    if (fd < 0) _exit(126);
    // Both streams go to one file, so a test that compares the whole text also notices anything
    // written to stderr.
    dup2(fd, 1);
    dup2(fd, 2);
#ifndef KARVO_ASAN
    // 200 << 20 is 209715200 bytes, set as both soft and hard limit, so the program cannot raise
    // it again without privilege.
    const rlimit lim{200u << 20, 200u << 20};
    if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
#endif
    const std::string exe = std::string(KARVO_BIN_DIR) + "/skarvelin";
    // Resource limits stay in force across exec, so they bind the converter from its first
    // instruction. execl returns only when it fails, and then 127 is reported.
    execl(exe.c_str(), "skarvelin", name.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  // A child killed by a signal has no exit status; -1 keeps it from being taken for an orderly
  // refusal with code 1.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = read_text("exe.out");
  return r;
}

// The table above checks the same two messages without a limit. Here the whole output has to be
// the one line, which shows that the count was refused before memory of that size was asked for.
TEST(WfxReader, HugeCountsEndWithTheirMessageInALimitedAddressSpace) {
  struct Case {
    const char* from;
    const char* to;
    const char* line;
  };
  const Case cases[] = {
      {"<Number of Primitives>\n   26", "<Number of Primitives>\n   2147483647",
       " <Number of Primitives> =  2147483647 is more than the file big.wfx can hold"},
      {"<Number of Nuclei>\n    3", "<Number of Nuclei>\n    50000000",
       " <Number of Nuclei> =    50000000 is more than the file big.wfx can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    TempDir dir;
    // The file keeps its small size; just the announced count is huge.
    write_text("big.wfx", replaced(read_text(data_path("closed.wfx")), c.from, c.to));
    const Outcome r = run_exe_limited("big");
    EXPECT_EQ(r.code, 1) << r.out;
    // Compares everything, not only the first line: an allocation report before or after the
    // message would fail the test.
    EXPECT_EQ(r.out, std::string(c.line) + "\n");
    EXPECT_FALSE(fs::exists("fort.3"));
    EXPECT_FALSE(fs::exists("fort.11"));
  }
  // The same limit lets a whole conversion through, so the refusals above
  // are the counts', not the limit's.
  TempDir dir;
  copy_data({"closed_pert.wfx"});
  const Outcome ok = run_exe_limited("closed_pert");
  EXPECT_EQ(ok.code, 0) << ok.out;
  EXPECT_TRUE(fs::exists("fort.28"));
}

// Counts that a large file can hold may still need more memory than there
// is: the failed allocation ends with the message of every array's status,
// the file and the counts.  The file is sparse: its size is what bounds the
// counts.
TEST(WfxReader, AnAllocationThatFailsNamesTheFileAndTheCounts) {
#ifdef KARVO_ASAN
  GTEST_SKIP() << "no address-space limit under AddressSanitizer";
#endif
  TempDir dir;
  // 2000000 primitives with 3 orbitals take 2000000 * 3 * 8 bytes = 48 MB for each coefficient
  // section. The unperturbed section and the six perturbed ones together need 336 MB, more than
  // the limit of about 200 MB.
  write_text("big.wfx", replaced(read_text(data_path("closed_pert.wfx")), "<Number of Primitives>\n   26",
                                 "<Number of Primitives>\n   2000000"));
  // Growing the file to 64 MB lets the count pass the check against the file size. On the small
  // original the run would end with the "can hold" message and not reach the allocation.
  fs::resize_file("big.wfx", uintmax_t(64) << 20);
  const Outcome r = run_exe_limited("big");
  EXPECT_EQ(r.code, 1) << r.out;
  const std::vector<std::string> l = lines_of(r.out);
  ASSERT_EQ(l.size(), 2u) << r.out;
  // rfind with position 0 tests for a prefix. The first status is 0, so the first array was
  // obtained.
  EXPECT_EQ(l[0].rfind(" error allocating           0", 0), 0u) << l[0];
  // At least one later array must report status 1. Which one is left open, since that depends on
  // how much the process already uses.
  EXPECT_NE(l[0].find("           1"), std::string::npos) << l[0];
  EXPECT_EQ(l[1],
            " for file big.wfx: <Number of Nuclei> =           3 , <Number of Primitives> =     2000000 , "
            "<Number of Occupied Molecular Orbitals> =           3");
  // The allocation comes before the first output, so a failure leaves no partial file.
  EXPECT_FALSE(fs::exists("fort.3"));
}

TEST(WfxReader, OccupationsOnlyTheFirstValueOfEachLineCounts) {
  // 7.0 and 1.0 after each 2.0 would make the file neither closed shell nor
  // unrestricted if they were read.
  TempDir dir;
  const std::string s = read_text(data_path("closed.wfx"));
  std::string t = s;
  // A changed line no longer contains the pattern, so each pass reaches the next of the three
  // occupations.
  for (int k = 0; k < 3; ++k) t = replaced(t, "  2.0000000000000000E+00\n", "  2.0 7.0 1.0\n");
  write_text("in.wfx", t);
  ASSERT_EQ(run({"in"}).code, 0);
  rt::UnitFile u = rt::UnitFile::open(3, "fort.3", rt::OpenStatus::Old);
  // The header record has to be read field by field in the order of write_fort3: 4 characters,
  // four integers, one real, then the two flags.
  rt::RecordReader h = u.read();
  h.chars(4);
  for (int i = 0; i < 4; ++i) h.i4();
  h.r8();
  EXPECT_TRUE(h.logical());   // RCS
  EXPECT_FALSE(h.logical());  // UNR
}

// Follows one name through the reader: the line is upper-cased, its first field taken, then cut or
// padded to six characters. "oxygen1 extra" becomes "OXYGEN", losing the 1 and the second word.
TEST(WfxReader, NucleusNamesAreUpperCasedAndCutToSix) {
  TempDir dir;
  std::string s = read_text(data_path("closed.wfx"));
  s = replaced(s, "     O1\n", "     oxygen1 extra\n");
  write_text("in.wfx", s);
  ASSERT_EQ(run({"in"}).code, 0);
  rt::UnitFile u = rt::UnitFile::open(3, "fort.3", rt::OpenStatus::Old);
  // Steps over the header record; the records of the nuclei follow, one each, beginning with the
  // name.
  u.skip(1);
  EXPECT_EQ(u.read().chars(6), "OXYGEN");
  // The short name is filled with blanks, and it being the second record shows that the extra word
  // did not shift the names after it.
  EXPECT_EQ(u.read().chars(6), "H2    ");
}

// Checks the complete listing, with both perturbations and critical points present, so that the
// optional lines appear as well.
TEST(WfxReader, VerboseListing) {
  TempDir dir;
  copy_data({"closed_pert.wfx", "water.bcp"});
  const Outcome r = run({"closed_pert", "-bcp", "water.bcp", "-v"});
  ASSERT_EQ(r.code, 0) << r.out;
  // The expected type lines come from the test's own parse of the file, which has the types as the
  // file numbers them, before the reader exchanges 16 and 17.
  const Wfx w = parse_wfx(read_text("closed_pert.wfx"));

  // These lines are in the order of the run: the settings, the counts, the kind of wavefunction,
  // then each tag once its section has been read.
  std::vector<std::string> want = {
      " Verbose mode = T",
      " skarvelin Version 08 jun 2022 - 12:44",
      " Data extraction from closed_pert.wfx",
      " Make fort.3,fort.11,fort.23,fort.28 in KARVO style",
      " Adds Bond Critical Points from water.bcp",
      " Number of Nuclei......................=    3",
      " Number of Occupied Molecular Orbitals.=    3",
      " Number of Perturbations...............=    6",
      " Number of Electrons...................=    6",
      " Number of Alpha Electrons.............=    3",
      " Number of Beta Electrons..............=    3",
      " Number of Primitives..................=   26",
      " Number of BCP.........................=    2",
      " Restricted Closed Shell wfn type",
      " <Nuclear Names>",
      " <Nuclear Charges>",
      " <Nuclear Cartesian Coordinates>",
      " <Primitive Centers>",
      " <Primitive Types>",
      " <Primitive Exponents>",
      " <Molecular Orbital Energies>",
      " <Molecular Orbital Spin Types>",
      " <Molecular Orbital Primitive Coefficients>"};
  // One line for each primitive of type 16 or 17, in primitive order.
  for (int p = 0; p < w.nprim; ++p) {
    // The lines follow the tag of the coefficients because the reader exchanges the types after
    // that section. A type 17 in the file is listed as "17 -> 16".
    if (w.type[p] != 16 && w.type[p] != 17) continue;
    char buf[64];
    // Primitives are counted from 1 in the listing, and centres are stored from 1, hence the - 1
    // for the name.
    std::snprintf(buf, sizeof buf, " prim.%6d cntr %-6s tipo %s", p + 1,
                  w.names[w.centre[p] - 1].c_str(), w.type[p] == 17 ? "17 -> 16" : "16 -> 17");
    want.push_back(buf);
  }
  // Same order as PERT_TAGS, each listed when its block is complete.
  for (const char* c : {"Lx", "Ly", "Lz", "Dx", "Dy", "Dz"})
    want.push_back(std::string(" <Molecular Orbital Primitive Coefficients, ") + c +
                   " Perturbed, CSGT, First-Order>");
  // The critical points continue the numbering of the 3 nuclei, so they are 4 and 5, with charge
  // 0.
  for (const char* c : {" O1        0.000000000    0.000000000    0.221700000   8.",
                        " H2        0.000000000    1.430900000   -0.886700000   1.",
                        " H3        0.000000000   -1.430900000   -0.886700000   1.",
                        " SL   4    0.000000000    0.858500000   -0.443300000   0.",
                        " SL   5    0.000000000   -0.858500000   -0.443300000   0."})
    want.push_back(c);
  // Comparing the vectors whole also catches a missing, surplus or misplaced line.
  EXPECT_EQ(lines_of(r.out), want);
}

// The line with the kind is printed before the shell check stops the run, so even a refused open
// shell file shows what it was taken for.
TEST(WfxReader, VerboseSummaryNamesTheKind) {
  TempDir dir;
  copy_data({"unrestricted.wfx", "open_shell.wfx"});
  const std::vector<std::string> u = lines_of(run({"unrestricted", "-v"}).out);
  ASSERT_GT(u.size(), 12u);
  // In the full listing above the kind is at index 13. Without -bcp the "Adds Bond Critical
  // Points" and "Number of BCP" lines are gone, which gives 11.
  EXPECT_EQ(u[11], " Unrestricted wfn type");
  // Removes the outputs of the first run; otherwise the checks for absent files at the end would
  // find those.
  for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"}) fs::remove(f);
  const Outcome o = run({"open_shell", "-v"});
  EXPECT_EQ(o.code, 1);
  const std::vector<std::string> l = lines_of(o.out);
  // Twelve lines up to the kind and one for the refusal: no section of the body has been listed.
  ASSERT_EQ(l.size(), 13u);
  EXPECT_EQ(l[11], " Restricted Open Shell wfn type");
  // There are two blanks in front because the message text starts with one and the list output
  // adds its own.
  EXPECT_EQ(l[12], "  THERE IS A PROBLEM! ");
  EXPECT_FALSE(fs::exists("fort.3"));
  EXPECT_FALSE(fs::exists("fort.11"));
}

}  // namespace
}  // namespace karvo::skarvelin
