// The orbitals, the representations and the bad files VINDRAL meets, and
// the thread-count check of its listing and fort.30.
#include "modules/vindral/tests/vindral_test_util.h"
#include "testsupport/chain_decks.h"

namespace vindral_test {
namespace {

const std::string kDeck = "ORBITALI\nALPHA R,R 0 0.1\nALPHA P,P\nRS-S(0) P,R\nGAMMA(I) R\nOSCROT 4\n";

// The listing from the request list on (the summary shows fort.3's counts).
std::string results(const std::string& out) {
  // A listing without the request list gives an empty string. Two such listings would compare
  // equal, so a test has to make sure that its reference is not empty.
  const std::size_t p = out.find(" ALPHA       R,R");
  return p == std::string::npos ? std::string() : without_time(out.substr(p));
}

ProgramRun run(const Model& m, Dir& d, const std::string& deck = kDeck) {
  write_model(m, d.path());
  return d.vindral(deck);
}

TEST(VindralFiles, OrbitalsAreOrderedByKindAndSetAsideOnesGoLast) {
  // The last three arguments are 7 basis functions, 2 occupied orbitals and 6 orbitals in total,
  // which leaves 4 virtual ones and 2 x 4 = 8 pairs.
  const Model base = make_model(11, true, 7, 2, 6);
  Dir d0;
  const ProgramRun r0 = run(base, d0);
  ASSERT_EQ(r0.status, 0) << r0.out;
  ASSERT_FALSE(results(r0.out).empty());

  // Occupied orbitals after virtual ones in fort.11.
  Model mixed = base;
  const int nb = base.nb;
  // Entry k is the old orbital written at place k, so the occupied orbitals 0 and 1 land at places
  // 1 and 4. Within each kind the order is unchanged, which keeps the pair numbering of fort.30
  // valid; swapping two occupied orbitals would not.
  const std::vector<int> order = {2, 0, 3, 4, 1, 5};
  mixed.C.clear();
  for (int k : order) {
    mixed.C.insert(mixed.C.end(), base.C.begin() + k * nb, base.C.begin() + (k + 1) * nb);
    mixed.labels.push_back(k < 2 ? "OCCUPATO" : "VIRTUALE");
  }
  Dir d1;
  const ProgramRun r1 = run(mixed, d1);
  ASSERT_EQ(r1.status, 0) << r1.out;
  EXPECT_EQ(results(r1.out), results(r0.out));

  // One more orbital, first in fort.11 and set aside by the selection record.
  Model extra = base;
  // The added orbital has the constant coefficient 0.25 and comes first, so using it, or failing
  // to shift the others past it, would change the results.
  extra.C.assign(std::size_t(nb), 0.25);
  extra.C.insert(extra.C.end(), base.C.begin(), base.C.end());
  extra.labels = {"OCCUPATO", "OCCUPATO", "OCCUPATO", "VIRTUALE", "VIRTUALE", "VIRTUALE", "VIRTUALE"};
  extra.nocc = 3;
  // A mark of 1 sets an orbital aside. The counts must agree with the marks: 7 - 1 = 6 active
  // orbitals and 3 - 1 = 2 active occupied ones, while the summary still reports all 3 occupied.
  extra.marks = {1, 0, 0, 0, 0, 0, 0};
  extra.nact = 6;
  extra.nactocc = 2;
  Dir d2;
  const ProgramRun r2 = run(extra, d2);
  ASSERT_EQ(r2.status, 0) << r2.out;
  EXPECT_TRUE(contains(r2.out, " NO. MO OCCUPATI........................=    3\n")) << r2.out;
  EXPECT_EQ(results(r2.out), results(r0.out));
}

TEST(VindralFiles, ARepresentationWithoutExcitations) {
  Model m = make_model(12);
  Dir d0;
  const ProgramRun r0 = run(m, d0);
  ASSERT_EQ(r0.status, 0) << r0.out;
  m.irlab = {"A1  ", "A2  ", "B1  "};
  // The same ten excitations are split 4 + 0 + 6. The empty representation has to be passed over
  // without taking a record that belongs to the next one, and the results may not change.
  m.counts = {4, 0, 6};
  Dir d1;
  const ProgramRun r1 = run(m, d1);
  ASSERT_EQ(r1.status, 0) << r1.out;
  EXPECT_TRUE(contains(r1.out, " NO. RAPPRESENTAZIONI IRRIDUCIBILI......=    3\n")) << r1.out;
  EXPECT_TRUE(contains(r1.out, " NO. DI TRANSIZIONI ATTIVE..............=   10\n")) << r1.out;
  EXPECT_EQ(results(r1.out), results(r0.out));
}

// Each bad file stops the run naming it, every file as it was.
TEST(VindralFiles, BadFiles) {
  struct Case {
    const char* name;
    // Called after the model has been written, so it can damage a file in place, or change the
    // model and write it again.
    std::function<void(Model&, const Dir&)> spoil;
    std::vector<std::string> shown;
    std::string deck = kDeck;
  };
  // Edits fort.30 record by record and frames each one again with its byte count before and after
  // it. The file stays readable as records, so the run has to object to the contents and not to
  // broken framing.
  auto rewrite30 = [](const Dir& d, const std::function<void(std::vector<std::string>&)>& f) {
    auto rec = records(d.read("fort.30"));
    f(rec);
    std::string out;
    for (const auto& r : rec) {
      const int32_t n = int32_t(r.size());
      out.append(reinterpret_cast<const char*>(&n), 4).append(r).append(reinterpret_cast<const char*>(&n), 4);
    }
    d.put("fort.30", out);
  };
  auto energy = [&](double w) {
    return [=](Model&, const Dir& d) {
      // Record 3 is the first excitation and its first 8 bytes are the energy. w is captured by
      // value because the inner function outlives the call that made it.
      rewrite30(d, [&](std::vector<std::string>& r) { std::memcpy(r[2].data(), &w, 8); });
    };
  };
  const std::vector<Case> cases = {
      {"no fort.30", [](Model&, const Dir& d) { d.remove("fort.30"); }, {"FILE NON TROVATO: fort.30"}},
      {"no fort.20", [](Model&, const Dir& d) { d.remove("fort.20"); }, {"FILE NON TROVATO: fort.20"}},
      {"no integral file for the kinetic energy", [](Model&, const Dir& d) { d.remove("fort.4"); },
       {"FILE NON TROVATO: fort.4"}, "VIRIALE\nRS-VIRIALE P\n"},
      {"fort.11 of another basis",
       [](Model& m, const Dir& d) {
         rt::UnitFile u = rt::UnitFile::open(11, d.file("fort.11"), rt::OpenStatus::Replace);
         for (int k = 0; k < m.nmo; ++k) {
           rt::RecordWriter w;
           w.r8(0.0).chars(k < m.nocc ? "OCCUPATO" : "VIRTUALE", 8);
           // The bound is inclusive, so each orbital gets nb + 1 coefficients, one more than the
           // basis of the other files.
           for (int b = 0; b <= m.nb; ++b) w.r8(0.5);
           u.write(w);
         }
         u.close();
       },
       {"(FILE fort.11)", "ALTRA BASE"}},
      {"fort.30 of another NPAIR",
       [&](Model&, const Dir& d) {
         rewrite30(d, [](std::vector<std::string>& r) {
           // Takes two 8-byte words off each excitation record, one for each of its two vectors,
           // as if there were one pair fewer. The first such record, number 3, must be the one
           // named.
           for (std::size_t k = 2; k < r.size(); ++k) r[k].resize(r[k].size() - 16);
         });
       },
       {"RECORD 3 (ECCITAZIONE 1)", "(FILE fort.30)"}},
      {"fort.30 of more representations",
       [&](Model&, const Dir& d) {
         rewrite30(d, [](std::vector<std::string>& r) {
           // The first representation now claims 4 excitations, which fill records 3 to 6. The
           // inserted count becomes record 7, where a reader expecting a single representation
           // looks for the title of a strength record.
           const int32_t a = 4, b = 6;
           r[1].assign(reinterpret_cast<const char*>(&a), 4);
           r.insert(r.begin() + 6, std::string(reinterpret_cast<const char*>(&b), 4));
         });
       },
       {"RECORD 7: NON E' IL TITOLO DI UN RECORD DI FORZE (FILE fort.30)"}},
      {"truncated fort.30",
       [](Model&, const Dir& d) {
         const std::string s = d.read("fort.30");
         d.put("fort.30", s.substr(0, s.size() - 200));
       },
       {"fort.30"}},
      {"an excitation energy of 0", energy(0.0), {"ECCITAZIONE 1: ENERGIA", "NON POSITIVA O NON FINITA (FILE fort.30)"}},
      {"a NaN excitation energy", energy(NAN), {"ECCITAZIONE 1: ENERGIA", "(FILE fort.30)"}},
      {"a selection record that does not fit",
       [](Model& m, const Dir& d) {
         // No orbital is marked as set aside, yet the active count is one less than the number of
         // orbitals, so marks and counts contradict each other.
         m.marks.assign(std::size_t(m.nmo), 0);
         m.nact = m.nmo - 1;
         m.nactocc = m.nocc;
         write_model(m, d.path());
       },
       {"RECORD DI SELEZIONE ORBITALI NON VALIDO", "(FILE fort.3)"}},
      {"a stop after a strength record was written",
       [](Model& m, const Dir& d) {
         // Component 1 is Y, and the spoiled element is the first of the fourth row. ALPHA R,R
         // does not use this operator and is finished first; the next request then stops at (Y,X),
         // and the strength record already written must be gone from fort.30.
         for (auto& o : m.ops)
           if (o.label == atom_label("OP03", "H1")) o.comp[1][std::size_t(3 * m.nb)] = NAN;
         write_model(m, d.path());
       },
       {"\n VALORE NON FINITO: POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  E(H1  ),R (Y,X)\n"},
       "NAN\nALPHA R,R\nALPHA E(I),R\n"},
      {"a title after the excitations that is no strength record",
       [&](Model&, const Dir& d) {
         // Two leading records and 10 excitations make 12, so the added title is record 13. The
         // strengths that should follow it would be record 14, the number in the message.
         rewrite30(d, [](std::vector<std::string>& r) { r.push_back(std::string(60, 'T')); });
       },
       {"RECORD 14: NON E' UN RECORD DI 10 FORZE (FILE fort.30)"}},
  };
  for (const Case& c : cases) {
    Dir d;
    Model m = make_model(13);
    write_model(m, d.path());
    c.spoil(m, d);
    // Taken after the damage, so the run must leave the spoiled files exactly as it found them.
    const auto before = d.files();
    const ProgramRun r = d.vindral(c.deck);
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out;
    for (const auto& s : c.shown) EXPECT_TRUE(contains(r.out, s)) << c.name << ": " << s << "\n" << r.out;
    EXPECT_TRUE(d.files() == before) << c.name;
  }
}

// Vectors that do not fit the second area are read from fort.30 again for
// every operator, with the same results.
TEST(VindralFiles, VectorsReadAgainWhenTheyDoNotFit) {
  // 6 occupied and 34 virtual orbitals give 204 pairs, and 204 x 2 x 204 = 83232 words of vectors.
  const Model m = make_model(15, true, 40, 6, 40);  // 204 x 2 x 204 words of vectors
  std::string out[2], f30[2];
  for (int k = 0; k < 2; ++k) {
    Dir d;
    write_model(m, d.path());
    // The first run has the default memory and the second a small one; the deck is the same, so
    // the road by which the vectors are read is the one difference.
    const ProgramRun r = d.vindral("RILETTURA\nALPHA R,R 0 0.1\nALPHA P,R\nGAMMA(I) P\nOSCROT 5\n", k == 0 ? "" : "-memr 100");
    ASSERT_EQ(r.status, 0) << r.out;
    out[k] = results(r.out);
    f30[k] = d.read("fort.30");
  }
  EXPECT_EQ(out[0], out[1]);
  EXPECT_TRUE(f30[0] == f30[1]);
}

// The listing (time aside) and fort.30 for 1 and 4 threads, on a model
// large enough to share its loops out (1000 excitations of 1800 pairs).
TEST(VindralThreads, ListingAndStrengthRecordsDoNotDependOnTheThreadCount) {
  // 20 occupied and 90 virtual orbitals give the 1800 pairs; the last argument keeps 1000
  // excitations instead of one for each pair.
  const Model m = make_model(14, true, 110, 20, 110, 1000);
  std::string out[2], f30[2];
  for (int t = 0; t < 2; ++t) {
    Dir d;
    write_model(m, d.path());
    const ProgramRun r = d.run_program("VINDRAL", "FILI\n\n", "", karvo::test::threads(t == 0 ? 1 : 4));
    ASSERT_EQ(r.status, 0) << r.out;
    out[t] = without_time(r.out);
    f30[t] = d.read("fort.30");
  }
  EXPECT_EQ(out[0], out[1]);
  // fort.30 is compared byte for byte, so the strengths must agree to the last bit and not just to
  // the printed digits.
  EXPECT_TRUE(f30[0] == f30[1]);
  EXPECT_TRUE(contains(out[0], "POLARIZZABILITA' DI DIPOLO ELETTRICA AU  -  F,F"));
}

}  // namespace
}  // namespace vindral_test
