// The mag_structure block of GMX files.
#include <gtest/gtest.h>

#include <vector>

#include "lib/magnetic/mag_structure_block.h"
#include "lib/magnetic/magnetic_groups.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

using namespace gemlat;

namespace {

// Feeds small in-memory GMX texts to the mag_structure reader and checks the structure, atoms and
// domains it fills, the messages it gives for faulty input, and the report printed from the
// result. File builds the line list, and kBlock is the shared full example that the first and last
// tests both read. The outcome of a read is found in the globals Mag_Error and Mag_Error_Message,
// so they must be examined before the next read. T trims trailing blanks from fixed-width text and
// keeps leading ones, which the expected messages rely on.
std::string T(const std::string& s) { return std::string(ftext::Trim(s)); }

File_Line_List_Type File(std::initializer_list<const char*> l) {
  File_Line_List_Type f;
  // Lines are stored at a fixed width of 256 characters, and Nlines below must agree with their
  // number.
  for (const char* s : l) f.Line.push_back(ftext::Fixed(s, 256));
  f.Nlines = static_cast<int>(f.Line.size());
  return f;
}

const File_Line_List_Type kBlock = File({
    "Title  test phase",
    "Spgr  P 21/c",
    "MAG_STRUCTURE",
    "  MagMod  AF_model",
    "  Lattice -C",
    "  kvect  0.5 0.0 0.0",
    "  kvect  0.0 0.5 0.0",
    "  irreps 2  2 -1",
    "  icomp  0 1",
    "  icomp  0",
    "  magdom  u,v,w,0.0 : 0.7",
    "  magdom  -u,v,-w,0.0 : 0.3",
    "  symm  x,y,z",
    "  msym  u,v,w, 0.0",
    "  msym  u,-v,w, 0.5",
    "  basr  1 0 0  0 1 0",
    "  basr  0 0 1",
    "  basi  0 0 2",
    "  symm  -x,y+1/2,-z+1/2",
    "  msym  -u,v,-w, 0.0",
    "  msym  u,v,w, 0.0",
    "! a comment line",
    "  matom  Fe1  MFE3  0.1 0.2 0.3 0.5 1.0",
    "  skp  1 1  1.0 0.0 2.0  0.0 0.0 0.0  0.25",
    "  skp  2 1  0.0 3.0 0.0  0.0 0.0 0.0  0.0",
    "  chi  1 1 1 0 0 0",
    "  kvect  0.3 0.3 0.3",
    "END_MAG",
});

TEST(Mag_Structure_Block, FullBlock) {
  // The limits go in as 0 and come back as line numbers counted from 1.
  int first = 0, last = 0;
  Magnetic_Structure_Type s;
  Magnetic_Atom_List_Type atoms;
  Magnetic_Domain_Type d;
  Read_Mag_Structure_Block(kBlock, first, last, s, atoms, nullptr, &d);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(first, 3);
  EXPECT_EQ(last, 28);
  EXPECT_EQ(T(s.Model_Name), "af_model");
  EXPECT_EQ(s.Centred, 2);
  EXPECT_EQ(s.Latt, "C");
  EXPECT_EQ(s.Num_Kvec, 2);   // the separated third vector is ignored
  EXPECT_EQ(s.Kvec[1], (Vec3f{0, 0.5f, 0}));
  EXPECT_EQ(s.Num_Irreps, 2);
  // The first icomp line, 0 1, marks the second function of the first representation as imaginary;
  // the indices run over function, then representation.
  EXPECT_EQ(s.Basf_Imag[1][0], 1);
  EXPECT_EQ(s.Num_Ops, 2);
  EXPECT_EQ(s.Num_Msym_Sets, 2);
  EXPECT_FLOAT_EQ(s.Msym_Ops[0][1].Phase, 0.5f);
  // The text u,-v,w becomes the diagonal matrix 1, -1, 1, and the number after it is the phase.
  EXPECT_EQ(s.Msym_Ops[0][1].Rot, (Mat3i{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
  EXPECT_EQ(s.Basf_At(1, 1, 0, 0), std::complex<float>(1, 0));
  // Component z of the second representation's single function joins basr 0 0 1 with basi 0 0 2,
  // giving 1 + 2i.
  EXPECT_EQ(s.Basf_At(2, 0, 0, 1), std::complex<float>(1, 2));
  // Centric: the inverted operators follow, the moment parts negated (Mag_Centred 1).
  EXPECT_EQ(T(s.Symop_Text[2]), "-x,-y,-z");
  EXPECT_FLOAT_EQ(s.Msym_Ops[2][1].Phase, -0.5f);
  EXPECT_EQ(s.Num_Lat, 2);
  // Two operators read, doubled by the inversion and again by the C centring: 2 x 2 x 2 = 8.
  EXPECT_EQ(s.Multip, 8);
  ASSERT_EQ(d.Num_Domains, 2);
  EXPECT_FLOAT_EQ(d.Pop[1][0], 0.3f);
  EXPECT_EQ(T(d.Lab[1][0]), "magdom02");
  // The second domain is -u,v,-w, so its first diagonal element is -1.
  EXPECT_EQ(d.Domain_Matrix[1][0][0], -1);
  ASSERT_EQ(atoms.N_Atoms, 1);
  const auto& a = atoms.Atoms[0];
  EXPECT_EQ(T(a.Label), "Fe1");
  EXPECT_EQ(a.N_Sk, 2);
  // After its two leading numbers a skp line gives three real parts, three imaginary parts and the
  // phase. The first leading number picks the coefficient, so skp 2 1 fills Rk[1].
  EXPECT_FLOAT_EQ(a.Rk[0][2], 2.0f);
  EXPECT_FLOAT_EQ(a.Mphask[0], 0.25f);
  EXPECT_FLOAT_EQ(a.Rk[1][1], 3.0f);
  EXPECT_EQ(a.Chi_Type, "isotr");
  EXPECT_GT(a.Indices[0], 0);
}

TEST(Mag_Structure_Block, Errors) {
  // a propagation vector whose last components lie beyond column 132
  static const std::string long_line = "kvect 0.5" + std::string(130, ' ') + "0 0";
  struct Case {
    File_Line_List_Type f;
    const char* message;
  } cases[] = {
      {File({"mag_structure", "symm x,y,z"}), " No magnetic phase found in file!"},
      {File({"end_mag", "mag_structure"}), " No magnetic phase found in file!"},
      {File({"mag_structure", "lattice", "end_mag"}), " Error reading lattice type in magnetic phase"},
      {File({"mag_structure", "kvect 0.5 x", "end_mag"}), " Error reading propagation vectors"},
      // A null or a slash leaves a component without a value: refused, not read as 0.
      {File({"mag_structure", "kvect 0.5,,0", "end_mag"}), " Error reading propagation vectors: line 2, value 2 is a null"},
      {File({"mag_structure", "kvect 0.5 0 /", "end_mag"}),
       " Error reading propagation vectors: line 2, a slash ends the values before value 3"},
      {File({"mag_structure", "irreps 1 -2", "symm x,y,z", "basr 1 0 0 0 1 0", "end_mag"}),
       " Lacking BASI keyword of irrep   1 for symmetry operator #   1"},
      {File({"mag_structure", "matom Fe1 MFE3 0.1 0.2", "end_mag"}), " Error reading magnetic atom #   1"},
      {File({"mag_structure", "skp 1 1 1 0 0 0 0 0 0", "end_mag"}), " Error reading Fourier Coefficient #"},
      {File({"mag_structure", "matom Fe1 MFE3 0 0 0 0 1", "skp 13 1 1 0 0 0 0 0 0", "end_mag"}),
       " Error reading Fourier Coefficient #  1"},
      {File({"mag_structure", "spherical", "end_mag"}), " Cell argument is needed"},
      {File({"mag_structure", "symm x,q,z", "end_mag"}),
       " The operator 'x,q,z' of line 2 cannot be read: the character 'q' belongs to no operator"},
      {File({"mag_structure", long_line.c_str(), "end_mag"}),
       " Line 2 of the magnetic block holds text beyond column 132: kvect 0.5"},
  };
  for (auto& c : cases) {
    int first = 0, last = 0;
    // Fresh records for each case keep values from an earlier failed read out of the next one.
    Magnetic_Structure_Type s;
    Magnetic_Atom_List_Type atoms;
    Read_Mag_Structure_Block(c.f, first, last, s, atoms);
    EXPECT_TRUE(Mag_Error) << c.message;
    // Just the start of the message is compared, since the reader may add details such as the line
    // after it; a shorter message simply compares unequal.
    EXPECT_EQ(T(Mag_Error_Message).substr(0, std::string(c.message).size()), c.message);
  }
  // Twelve coefficients are accepted, a thirteenth is not.
  std::vector<std::string> l = {"mag_structure", "matom Fe1 MFE3 0 0 0 0 1"};
  for (int k = 1; k <= 13; ++k) l.push_back("skp " + std::to_string(k <= 12 ? k : 1) + " 1 1 0 0 0 0 0 0");
  l.push_back("end_mag");
  File_Line_List_Type f;
  for (auto& s : l) f.Line.push_back(ftext::Fixed(s, 256));
  f.Nlines = static_cast<int>(l.size());
  int first = 0, last = 0;
  Magnetic_Structure_Type s;
  Magnetic_Atom_List_Type atoms;
  Read_Mag_Structure_Block(f, first, last, s, atoms);
  EXPECT_EQ(T(Mag_Error_Message), " Too many Fourier Coefficients, the maximum allowed is 12!: line 15");
  // A Shubnikov symbol line, and the Shubnikov record asked for without one.
  const auto shub = File({"mag_structure", "  shubnikov P 21'/c'", "end_mag"});
  Shubnikov_Group_Type g;
  // The limits still hold the previous block's result, so they are set back to 0 before another
  // text is read.
  first = last = 0;
  Read_Mag_Structure_Block(shub, first, last, s, atoms, &g);
  ASSERT_FALSE(Mag_Error) << T(Mag_Error_Message);
  EXPECT_EQ(T(g.Symbol), "P 21'/c'");
  // A value of -1 marks an operator combined with time reversal, as the primes in the symbol
  // require.
  EXPECT_EQ(g.Tinv[1], -1);
  const auto none = File({"mag_structure", "end_mag"});
  first = last = 0;
  // Passing a Shubnikov record makes the symbol line compulsory; the full block has none and reads
  // without error because it passes a null pointer there.
  Read_Mag_Structure_Block(none, first, last, s, atoms, &g);
  EXPECT_EQ(T(Mag_Error_Message), " Shubnikov Group has not been provided");
}

}  // namespace

#include "lib/magnetic/magnetic_structure_report.h"

namespace {

// The report must go to unit 6, where the sink is attached, and the sink is removed before the
// vector it refers to leaves scope. A null d is accepted and means no domains.
std::vector<std::string> Report_Of(const Magnetic_Structure_Type& s, const Magnetic_Atom_List_Type& atoms,
                                   const Magnetic_Domain_Type* d) {
  std::vector<std::string> lines;
  units::Set_Output_Sink(6, [&](std::string_view t, bool) { lines.emplace_back(t); });
  Write_Magnetic_Structure_Info(6, s, atoms, d);
  units::Set_Output_Sink(6, {});
  return lines;
}

// Whole lines must match, trailing blanks included, so a change in the report's padding also fails
// the test.
bool Has_Line(const std::vector<std::string>& l, const std::string& s) {
  for (const auto& x : l)
    if (x == s) return true;
  return false;
}

TEST(Mag_Structure_Block, Report) {
  int first = 0, last = 0;
  Magnetic_Structure_Type s;
  Magnetic_Atom_List_Type atoms;
  Magnetic_Domain_Type d;
  Read_Mag_Structure_Block(kBlock, first, last, s, atoms, nullptr, &d);
  ASSERT_FALSE(Mag_Error);
  const auto l = Report_Of(s, atoms, &d);
  EXPECT_TRUE(Has_Line(l, " => Magnetic  model name: af_model"));
  EXPECT_TRUE(Has_Line(l, " => Crystal lattice type: C"));
  EXPECT_TRUE(Has_Line(l, " => Number of Irreducible Representations:  2"));
  EXPECT_TRUE(Has_Line(l, " => Number of basis functions of Irreducible Representation #  2 : -1  Indicators for real(0)/imaginary(1):  0"));
  EXPECT_TRUE(Has_Line(l, " => The crystallographic structure is centric (-1 at origin) "));
  EXPECT_TRUE(Has_Line(l, " => The magnetic structure is anti-centric  "));
  // The zero translation is left out of this count, whereas Num_Lat counts it and is 2.
  EXPECT_TRUE(Has_Line(l, " => Centring vectors:  1"));
  // The report pads this line to 100 characters, so the expected text is padded likewise.
  EXPECT_TRUE(Has_Line(l, ftext::Fixed(" => Latt( 1): (1/2,1/2,0)", 100)));
  EXPECT_TRUE(Has_Line(l, "    BASI( 1, 2):    0.0000   0.0000   2.0000  "));
  bool msymm = false;
  // Searching backwards from position 0 can match only at the start of the line, which makes this
  // a prefix test.
  for (const auto& x : l) msymm = msymm || x.rfind("    MSYMM(", 0) == 0;
  EXPECT_FALSE(msymm);   // a model with representations lists no magnetic operators
  EXPECT_TRUE(Has_Line(l, " => Magnetic S-Domains are present"));
  EXPECT_TRUE(Has_Line(l, "      Matrix of Magnetic Domain #: 2 -> Population:       0.3000"));

  // Without representations: magnetic operators and Fourier coefficients.
  s.Num_Irreps = 0;
  const auto m = Report_Of(s, atoms, nullptr);
  EXPECT_TRUE(Has_Line(m, " => Number of Magnetic operators/Crystallographic operator:  2"));
  EXPECT_TRUE(Has_Line(m, "    MSYMM( 1, 2):   u,-v,w, 0.5"));   // the text as read from column 5
  // k = (1/2,0,0) in C is not equivalent to -k: the full form with the phase.
  bool sk = false;
  // Doubling k gives (1,0,0), and h+k = 1 is odd, so it is no reciprocal vector of C; the factor
  // 1/2 belongs to this case.
  for (const auto& x : m) sk = sk || x.rfind("     Sk( 1) = 1/2 {(", 0) == 0;
  EXPECT_TRUE(sk);
  bool atom1 = false;
  for (const auto& x : m) atom1 = atom1 || x.rfind(" =>  Atom Fe1       ( 1) :", 0) == 0;
  EXPECT_TRUE(atom1);
  // An empty atom list: no centring lines and no structure block.
  Magnetic_Atom_List_Type none;
  const auto e = Report_Of(s, none, nullptr);
  // The structure is still centric, so the missing line is due to the empty atom list alone.
  EXPECT_FALSE(Has_Line(e, " => The crystallographic structure is centric (-1 at origin) "));
  EXPECT_FALSE(Has_Line(e, "== Magnetic Structure Information =="));
}

}  // namespace
