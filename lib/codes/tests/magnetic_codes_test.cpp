// FIX, VARY and EQUAL lines on magnetic atoms and domains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/codes/tests/code_test_lines.h"
#include "lib/codes/atom_codes.h"
#include "lib/codes/magnetic_codes.h"
#include "lib/codes/write_back.h"
#include "lib/codes/listings.h"
#include "platform/units/units.h"
#include <cstdio>
#include <fstream>

namespace gemlat {
namespace {

using code_tests::Trimmed;


// Runs FIX, VARY and EQUAL lines against three magnetic atoms and two domains, then checks the
// parameter vectors, the codes stored in the records, the write-back and the listing. Every
// reading changes two places at once: the global vectors, indexed from 0, and the records, which
// hold parameter numbers counted from 1, with 0 for no parameter. Deleting a parameter has to
// renumber atoms and domains alike. SetUp resets globals and records together, and some tests call
// it again by hand between cases.
class Magnetic_Codes : public ::testing::Test {
 protected:
  void SetUp() override {
    Allocate_Refinement_Vectors(60);
    Clear_Code_Holders();
    Reset_Codes_Error();
    Constraint_Count = 0;
    atoms_ = Magnetic_Atom_List_Type{};
    atoms_.N_Atoms = 3;
    atoms_.Atoms.resize(3);
    const char* labels[] = {"Fe1", "Fe2", "Mn3"};
    for (int i = 0; i < 3; ++i) {
      Magnetic_Atom_Type& a = atoms_.Atoms[static_cast<std::size_t>(i)];
      // Pads the label to 10 characters. The subtraction is unsigned, so a label longer than 10
      // would wrap around instead of giving a small count.
      a.Label = std::string(labels[i]) + std::string(10 - std::string(labels[i]).size(), ' ');
      a.N_Sk = i < 2 ? 2 : 0;   // Mn3 has no propagation vector
      // With N_Sk of 2, index 1 is the last slot, and the tests look for codes and values there.
      // The components differ, so a mix-up of x, y and z shows.
      a.Rk[1] = {1.0f, 2.0f, 3.0f};
      a.Ik[1] = {0.1f, 0.2f, 0.3f};
    }
    domains_ = Magnetic_Domain_Type{};
    domains_.Num_Domains = 2;
    // With chirality on, each domain has two populations, and the second index of Lab and Pop
    // selects between them. The four populations add up to 1.
    domains_.Chirality = true;
    domains_.Lab[0] = {"dom1      ", "dom1b     "};
    domains_.Lab[1] = {"dom2      ", "dom2b     "};
    domains_.Pop[0] = {0.5f, 0.1f};
    domains_.Pop[1] = {0.3f, 0.1f};
  }
  void Read(std::vector<std::string> text) {
    File_Line_List_Type f = code_tests::Lines(std::move(text));
    Read_Magnetic_Refinement_Codes(f, 1, f.Nlines, atoms_, domains_);
  }
  std::vector<std::string> Names() const { return code_tests::Parameter_Names(); }
  Magnetic_Atom_List_Type atoms_;
  Magnetic_Domain_Type domains_;
};

// The populations the reader made refinable, both of each domain, are cleared.
TEST_F(Magnetic_Codes, ClearingTheCodesZeroesThePopulations) {
  // The labels are out of domain order and one is in upper case, so matching cannot depend on
  // either.
  Read({"VARY magd dom1 DOM2B dom1b dom2"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  ASSERT_NE(domains_.Pop_Param[0][0], 0.0f);
  ASSERT_NE(domains_.Pop_Param[1][1], 0.0f);
  // The null pointers leave out the kinds of record that are not to be cleared; the third place is
  // the one for domains.
  Clear_Refinement_Codes(nullptr, nullptr, &domains_);
  for (int d = 0; d < 2; ++d)
    for (int h = 0; h < 2; ++h) {
      EXPECT_EQ(domains_.Pop_Param[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)], 0.0f);
      EXPECT_EQ(domains_.Pop_Code[static_cast<std::size_t>(d)][static_cast<std::size_t>(h)], 0.0f);
    }
  EXPECT_FLOAT_EQ(domains_.Pop[0][0], 0.5f);
}

TEST_F(Magnetic_Codes, VaryAndFixLines) {
  // An option applies to the labels after it until the next option, so "rxyz Fe1 ixyz Fe2" gives
  // real components to one atom and imaginary ones to the other. A FIX line frees the numbers
  // again for later VARY lines. The parameter name comes from the stored label, so DOM2B gives
  // dom2b. Fixing a component that was never varied is accepted.
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> names;
  } cases[] = {
      {{"VARY rxyz Fe1 Fe2"}, {"Rx_Fe1", "Ry_Fe1", "Rz_Fe1", "Rx_Fe2", "Ry_Fe2", "Rz_Fe2"}},
      {{"VARY rxyz Fe1 ixyz Fe2"}, {"Rx_Fe1", "Ry_Fe1", "Rz_Fe1", "Ix_Fe2", "Iy_Fe2", "Iz_Fe2"}},
      {{"VARY Rx_Fe1 -5 5 0.1"}, {"Rx_Fe1"}},
      {{"VARY mxyz Fe1", "FIX mxyz Fe1", "VARY MagPh_Fe2 C9_Fe2"}, {"MagPh_Fe2", "C9_Fe2"}},
      {{"VARY magd dom1 DOM2B"}, {"dom1", "dom2b"}},
      {{"FIX C11_Fe1"}, {}},
  };
  for (const Case& c : cases) {
    // gtest calls SetUp once per test, so each case needs its own call; otherwise the parameters
    // of the previous case would still be in Names().
    SetUp();
    Read(c.lines);
    SCOPED_TRACE(c.lines[0]);
    EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
    EXPECT_EQ(Names(), c.names);
  }
  SetUp();
  Read({"VARY Rx_Fe1 -5 5 0.1"});
  EXPECT_EQ(Ref_Bounds[0][0], -5.0f);
  EXPECT_EQ(Ref_Bounds[0][1], 5.0f);
  EXPECT_EQ(Ref_Bounds[0][2], 0.1f);
  EXPECT_EQ(Ref_Values[0], 1.0f);   // Rk of the atom's last slot
  // The record stores parameter number 1, while the vectors keep that parameter at index 0.
  EXPECT_EQ(atoms_.Atoms[0].Rk_Code[1][0], 1);
  SetUp();
  Read({"VARY magd dom1 DOM2B"});
  // A population varied without limits on the line still gets an upper bound of 1, a step of 0.01
  // and condition 1. The number of the second parameter is kept in the domain as the float 2.0.
  EXPECT_EQ(Ref_Bounds[1][1], 1.0f);
  EXPECT_EQ(Ref_Bounds[1][2], 0.01f);
  EXPECT_EQ(Ref_Conditions[1], 1);
  EXPECT_EQ(domains_.Pop_Param[1][1], 2.0f);
}

TEST_F(Magnetic_Codes, RefusalsGiveTheirMessage) {
  // A known name without a parameter (C9_Fe1) and an unknown name (C10_Fe1) are refused with
  // different messages. VARY and FIX also word the same refusal differently, so the texts cannot
  // be merged. The leading blank in " Atom label not found" survives Trimmed and is part of the
  // expected text.
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"VARY", "Option not defined"},
      {"VARY C10_Fe1", "Option Not defined by this type of variables"},
      {"FIX C10_Fe1", "Option not defined for this type of variable"},
      {"VARY Q_Fe1", "Code-name not found for Q_Fe1"},
      {"VARY rxyz Co9", " Atom label not found for Co9"},
      {"VARY rxyz Mn3", "The magnetic atom Mn3 has no propagation vector"},
      {"EQUAL Rx_Fe1 Rx_Fe2", "No refinable parameter was selected for Rx_Fe1"},
      {"EQUAL Rx_Fe1", "EQUAL keyword needs two labels: Rx_Fe1"},
      {"EQUAL C9_Fe1 Rx_Fe2", "No refinable parameter was selected for C9_Fe1"},
      {"EQUAL C10_Fe1 Rx_Fe2", "Incompatible Code-name for parameter name: C10_Fe1"},
  };
  for (const Case& c : cases) {
    SetUp();
    Read({c.line});
    EXPECT_EQ(Trimmed(Codes_Error_Message), c.message) << c.line;
  }
}

TEST_F(Magnetic_Codes, EqualTiesAtomsOrDomainsByTheGroupBefore) {
  // Rx_Fe2 is parameter 3, Rx_Fe1 parameter 7.
  Read({"VARY Ry_Fe1 Rz_Fe1 Rx_Fe2 Ry_Fe2 Rz_Fe2 Ix_Fe1 Rx_Fe1"});
  ASSERT_EQ(Ref_Count, 7);
  // Rx_Fe2 gives up its own parameter 3, so everything above it moves down by one and the
  // reference Rx_Fe1 goes from 7 to 6. The tied component must take the number after that move: a
  // copy made before it would still say 7, beyond the 6 that remain.
  Read({"EQUAL Rx_Fe1 Rx_Fe2 -1"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Ref_Count, 6);
  EXPECT_EQ(atoms_.Atoms[0].Rk_Code[1][0], 6);
  EXPECT_EQ(atoms_.Atoms[1].Rk_Code[1][0], 6);
  EXPECT_EQ(atoms_.Atoms[1].Rk_Mult[1][0], -1.0f);
  EXPECT_EQ(Constraint_Count, 1);
  // After a magd group in the same call, an EQUAL line ties populations.
  SetUp();
  // dom2 loses its own parameter 2 and joins parameter 1 with factor 0.5, leaving a single
  // parameter.
  Read({"VARY magd dom1 dom2", "EQUAL dom1 dom2 0.5"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Ref_Count, 1);
  EXPECT_EQ(domains_.Pop_Param[1][0], 1.0f);
  // In a domain Pop_Param is the parameter number and Pop_Code the multiplier. For atoms the field
  // ending in Code is the number, so the two naming schemes must not be mixed.
  EXPECT_EQ(domains_.Pop_Code[1][0], 0.5f);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST_F(Magnetic_Codes, WriteBackInTheFrameOfTheStructure) {
  // The EQUAL line stands before the magd line, because after a magd group it would tie
  // populations. Ix_Fe2 had no parameter of its own, so nothing is deleted: four parameters come
  // from the first line and dom2 becomes the fifth.
  Read({"VARY Rx_Fe1 Rm_Fe2 MagPh_Fe1 C2_Fe1", "EQUAL Rx_Fe1 Ix_Fe2 -1", "VARY magd dom2"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  ASSERT_EQ(Ref_Count, 5);
  for (int p = 0; p < 5; ++p) {
    // Parameter n gets the value n, so each value checked below tells which parameter wrote it.
    Ref_Values[static_cast<std::size_t>(p)] = 1.0f + static_cast<float>(p);
    Ref_Sigmas[static_cast<std::size_t>(p)] = 0.1f;
  }
  Magnetic_Structure_Type crystal_frame;
  // Mode "v" writes values, not shifts. A tied field receives multiplier times value, here -1 x
  // 1.0, and its standard deviation takes the sign as well: -1 x 0.1.
  Apply_Refined_Values_Magnetic(atoms_, "v", crystal_frame, domains_);
  EXPECT_FALSE(Codes_Error);
  EXPECT_EQ(atoms_.Atoms[0].Rk[1][0], 1.0f);
  EXPECT_EQ(atoms_.Atoms[1].Ik[1][0], -1.0f);
  EXPECT_EQ(atoms_.Atoms[1].Ik_Std[1][0], -0.1f);
  EXPECT_EQ(atoms_.Atoms[1].Rk[1][0], 2.0f);        // Rm_ acts on Rk's code in the crystal frame
  EXPECT_EQ(atoms_.Atoms[0].Mphask[1], 3.0f);
  EXPECT_EQ(atoms_.Atoms[0].Cbas[1][1], 4.0f);
  EXPECT_EQ(domains_.Pop[1][0], 5.0f);
  Magnetic_Structure_Type spherical;
  // Only the frame name changes. The same code of Fe2 now sends its 2.0 to the spherical
  // components.
  spherical.Frame = "Spherical_Frame";
  Apply_Refined_Values_Magnetic(atoms_, "v", spherical, domains_);
  EXPECT_EQ(atoms_.Atoms[1].Rk_Spher[1][0], 2.0f);
  // A code the vectors do not hold: nothing is written.
  atoms_.Atoms[0].Cbas_Code[1][5] = 9;
  // The 7.0 is a marker: parameter 1 would overwrite it with 1.0. It stays because of code 9 on
  // another field, so the codes have to be checked before the first value is written.
  atoms_.Atoms[0].Rk[1][0] = 7.0f;
  Apply_Refined_Values_Magnetic(atoms_, "v", crystal_frame, domains_);
  EXPECT_EQ(Trimmed(Codes_Error_Message), "Number of Refinable parameters is wrong");
  EXPECT_EQ(atoms_.Atoms[0].Rk[1][0], 7.0f);
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

TEST_F(Magnetic_Codes, ListingInTheFrameOfTheStructure) {
  Read({"VARY Rx_Fe1 C2_Fe1 MagPh_Fe2", "VARY magd dom2b"});
  ASSERT_FALSE(Codes_Error) << Codes_Error_Message;
  Magnetic_Structure_Type s;
  // In this frame the component varied as Rx_Fe1 is listed as Rm_Fe1.
  s.Frame = "Spherical_Frame";
  const std::string file = ::testing::TempDir() + "magnetic_listing.txt";
  // Removes a file left by an earlier run, so that only the rows written here are read back. The
  // unit is closed before the file is read.
  std::remove(file.c_str());
  units::Open(43, file, {});
  Write_Refinable_Parameters_Magnetic(atoms_, domains_, s, 43);
  units::Close(43);
  std::ifstream in(file);
  std::vector<std::string> names;
  for (std::string l; std::getline(in, l);)
    if (l.size() > 16 && l.compare(0, 4, "    ") == 0 && l[4] != ' ' && l.find("N.Param") == std::string::npos)
      names.push_back(Trimmed(l.substr(4, 11)));
  // Fourier components and phases atom by atom, then the coefficients, then the domains.
  EXPECT_EQ(names, (std::vector<std::string>{"Rm_Fe1", "MagPh_Fe2", "C2_Fe1", "dom2b"}));
}

}  // namespace
}  // namespace gemlat

namespace gemlat {
namespace {

// A deletion among the atoms renumbers the domain populations too, and one among the
// populations the atoms (found by the fuzz target: stale codes above Ref_Count).
TEST_F(Magnetic_Codes, DeletionsRenumberAtomsAndDomainsTogether) {
  // Fe1 takes parameters 1 to 3 and dom1 takes 4. Fixing the three components must bring the
  // population down to 1.
  Read({"VARY rxyz Fe1", "VARY magd dom1", "FIX rxyz Fe1"});
  EXPECT_FALSE(Codes_Error) << Codes_Error_Message;
  EXPECT_EQ(Ref_Count, 1);
  EXPECT_EQ(domains_.Pop_Param[0][0], 1.0f);
  // The other direction: dom1 still holds 1, Fe2 takes 2 to 4 and dom1b takes 5. Fixing dom1 moves
  // the atom to 1 to 3 and dom1b to 4.
  Read({"VARY rxyz Fe2", "VARY magd dom1b", "FIX magd dom1"});
  EXPECT_EQ(Ref_Count, 4);
  EXPECT_EQ(atoms_.Atoms[1].Rk_Code[1][0], 1);
  EXPECT_EQ(domains_.Pop_Param[0][1], 4.0f);
  EXPECT_FALSE(Code_Holder_Registered(&atoms_));   // registered for the reading only
}

}  // namespace
}  // namespace gemlat
