// The structure file: reading keyword lines, writing a scene back and reading it again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

#include "tools/lumeno/lmv_file.h"

namespace {

using lumeno::Lmv_Model;

Lmv_Model Read(const std::string& text) {
  Lmv_Model m;
  std::string msg;
  EXPECT_TRUE(lumeno::Read_Lmv_Text(text, m, msg)) << msg;
  return m;
}

std::string Read_Error(const std::string& text) {
  Lmv_Model m;
  m.Atoms.push_back({});
  std::string msg;
  EXPECT_FALSE(lumeno::Read_Lmv_Text(text, m, msg));
  EXPECT_EQ(m.Atoms.size(), 1u) << "a refused file leaves the model alone";
  return msg;
}

TEST(LmvReader, AtomLineModifiersCaseAndParentheses) {
  for (const char* line : {"ATOM Fe1 Fe 0.1 0.2 0.3 RADIUS 0.6 COLOR 1 0 0 1 NODISPLAY",
                           "atom Fe1 Fe 0.1 0.2 0.3 radius 0.6 color 1 0 0 1 nodisplay"}) {
    Lmv_Model m = Read(std::string("CELL 4.5941(3) 4.5941(3) 2.9589(2) 90 90 90\n") + line + "\n");
    ASSERT_EQ(m.Atoms.size(), 1u) << line;
    const auto& a = m.Atoms[0];
    EXPECT_EQ(a.Label, "Fe1");
    EXPECT_EQ(a.Symbol, "Fe");
    EXPECT_FLOAT_EQ(a.Position[2], 0.3f);
    EXPECT_FLOAT_EQ(a.Radius, 0.6f);
    EXPECT_TRUE(a.Hidden);
    EXPECT_TRUE(a.Has_Colour);
    EXPECT_FLOAT_EQ(a.Colour[0], 1.0f);
    EXPECT_FLOAT_EQ(m.Cell[0], 4.5941f);
    EXPECT_FLOAT_EQ(m.Cell[2], 2.9589f);
  }
  // A cell line too short to read becomes 10 10 10 90 90 90 without its flags.
  Lmv_Model bad = Read("CELL 4.1 3 90 90 90\nMULTIPLE NODISPLAY\n");
  EXPECT_FLOAT_EQ(bad.Cell[0], 10.0f);
  EXPECT_FALSE(bad.Cell_Multiple);
  EXPECT_FALSE(bad.Cell_Hidden);
  // A title mentioning bonds adds nothing; SPACEG wins over SPGR and stops GENR lines.
  Lmv_Model t = Read("Title: Bond lengths of rutile\nSPGR P 1 SPACEG P 42/m n m\nGENR -x,-y,z\n");
  EXPECT_TRUE(t.Bonds.empty());
  EXPECT_EQ(t.Space_Group, "P 42/m n m");
  EXPECT_TRUE(t.Generators.empty());
  Lmv_Model g = Read("GENR -x,-y,z\nGENR x+1/2,-y+1/2,-z+1/2\nATOM Ti Ti 0 0 0\n");
  EXPECT_EQ(g.Generators.size(), 2u);
  EXPECT_EQ(g.Atoms.size(), 1u) << "the line after the list is still read";
}

// A potassium magnetic atom holds "K " but is no propagation vector: the keyword is the
// first word of the line.
TEST(LmvReader, KvectorKeywordIsTheFirstWord) {
  Lmv_Model m = Read(
      "{\nLATTICE -P\nK 0.5 0 0.5\nK 0 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\n"
      "MATOM K1 K 0.25 0.25 0.25 SCALE 1.0\nSKP 1 1 1.0 0 0 0 0 0 0\nSKP 2 1 0 1.0 0 0 0 0 0\n}\n");
  ASSERT_EQ(m.Kvectors.size(), 2u);
  EXPECT_FLOAT_EQ(m.Kvectors[0][0], 0.5f);
  EXPECT_EQ(m.Mag_Lattice, 'P');
  EXPECT_TRUE(m.Mag_Centric);
  ASSERT_EQ(m.Mag_Atoms.size(), 1u);
  EXPECT_EQ(m.Mag_Atoms[0].Symbol, "K");
  EXPECT_EQ(m.Mag_Atoms[0].Terms.size(), 2u);
  EXPECT_EQ(m.Mag_Symm.size(), 1u);
  ASSERT_EQ(m.Mag_Msym[0].size(), 1u);
  EXPECT_EQ(m.Mag_Msym[0][0], "u,v,w,0.0");
}

// A value that is no number by the readers' rule refuses the file naming the line, the
// keyword and the token, where it was read in part (1.2.3 as 1.2, 0x10 as 16), parted
// (1,5 as two values) or passed over (the object dropped, the cell set to 10 10 10).
TEST(LmvReader, ValuesThatAreNoNumberAreRefusedNamingLineAndToken) {
  const std::string head = "! a title line\n";
  const std::string mag = "CELL 4 5 6 90 90 90\n{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n";
  struct Case { std::string text, message; } cases[] = {
      {head + "CELL 4.59 0x10 2.95 90 90 90\n", "Line 2, CELL: '0x10' is no number"},
      {head + "CELL 4.59 4.59 1.2.3 90 90 90\n", "Line 2, CELL: '1.2.3' is no number"},
      {head + "CELL 4.59 4.59 2.95 90 90 nan\n", "Line 2, CELL: 'nan' is no finite number"},
      {head + "CELL 4.59 4.59 E5 90 90 90 MULTIPLE\n", "Line 2, CELL: 'E5' is no number"},
      {head + "CELL 4.59 4.59 1,5 90 90 90\n", "Line 2, CELL: one value more than its 6: 4.59 4.59 1,5 90 90 90"},
      {head + "BOX -0.1 1.1 -0.1 1E 0 1\n", "Line 2, BOX: '1E' is no number"},
      {head + "ATOM Ti Ti 0 0x10 0\n", "Line 2, ATOM: '0x10' is no number"},
      {head + "ATOM Ti Ti 0 0 0 RADIUS 1.2.3\n", "Line 2, RADIUS: '1.2.3' is no number"},
      {head + "BOND Ti O 0 2.1.0\n", "Line 2, BOND: '2.1.0' is no distance"},
      {mag + "SKP 1 1 1.0 0x10 0 0 0 0 0\n}\n", "Line 7, SKP: the line of Fe1: '0x10' is no number"},
      {"CELL 4 5 6 90 90 90\n{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,1.2.3\n}\n",
       "Line 5, MSYM: the phase of 'u,v,w,1.2.3' is no number"},
      {"CELL 4 5 6 90 90 90\n{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,1,5\n}\n",
       "Line 5, MSYM: the phase of 'u,v,w,1,5' is no number"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read_Error(c.text), c.message) << c.text;
  // A tab parts values as a blank does; a keyword met inside a text with plain words after
  // it is no line of that keyword.
  Lmv_Model t = Read("CELL 4.59\t4.59 2.95 90 90 90\nTitle: Bond lengths of rutile\n");
  EXPECT_FLOAT_EQ(t.Cell[1], 4.59f);
  EXPECT_TRUE(t.Bonds.empty());
}

// The values of a keyword line are read list-directed: commas and repeat counts as the
// blanks and the values they stand for. A CELL or BOX line that ends before its sixth value
// takes its default, and says so with the line and the value; a null or a slash leaves the
// value it does not reach as the viewer held it (the cell of the previous file, 10 10 10 90
// 90 90 at first; the box the file's reading began with) and takes the others, said the
// same way; a NUL byte after a keyword refuses the line, where the values after it were
// passed over.
TEST(LmvReader, ValuesTheLineDoesNotGiveAreSaid) {
  Lmv_Model m = Read("CELL 4.59,4.59 , 2.95 3*90\nBOX 2*-0.1,2*1.1 2*0\n");
  EXPECT_EQ(m.Cell, (std::array<float, 6>{4.59f, 4.59f, 2.95f, 90, 90, 90}));
  EXPECT_EQ(m.Box, (std::array<float, 6>{-0.1f, -0.1f, 1.1f, 1.1f, 0, 0}));
  EXPECT_TRUE(m.Notes.empty());
  struct Case { std::string line, note; } cases[] = {
      {"CELL 4.59 4.59 2.95 90 90", "Line 1 (CELL 4.59 4.59 2.95 90 90), CELL: it ends before value 6: the cell 10 10 10 90 90 90 is taken"},
      {"CELL ,4.59,2.95,90,90,90", "Line 1 (CELL ,4.59,2.95,90,90,90), CELL: value 1 is a null: the cell 10 4.59 2.95 90 90 90 is taken"},
      {"CELL 4.59 4.59 2.95 90 90 1*", "Line 1 (CELL 4.59 4.59 2.95 90 90 1*), CELL: value 6 is a null: the cell 4.59 4.59 2.95 90 90 90 is taken"},
      {"CELL 4.59 4.59 2.95 90 90 /", "Line 1 (CELL 4.59 4.59 2.95 90 90 /), CELL: a slash ends the values before value 6: the cell 4.59 4.59 2.95 90 90 90 is taken"},
      {"BOX -0.1 1.1 -0.1 1.1 0", "Line 1 (BOX -0.1 1.1 -0.1 1.1 0), BOX: it ends before value 6: the box -0.15 to 1.15 along each axis is taken"},
      {"BOX -0.1,1.1,,1.1,0,1", "Line 1 (BOX -0.1,1.1,,1.1,0,1), BOX: value 3 is a null: the box -0.1 1.1 -0.15 1.1 0 1 is taken"},
  };
  for (const auto& c : cases) {
    m = Read(c.line + "\n");
    ASSERT_EQ(m.Notes.size(), 1u) << c.line;
    EXPECT_EQ(m.Notes[0], c.note);
  }
  // The value a null does not reach is the one an earlier line of the file gave.
  m = Read("CELL 4 5 6 90 91 92\nCELL 7 2* 80 /\n");
  EXPECT_EQ(m.Cell, (std::array<float, 6>{7, 5, 6, 80, 91, 92}));
  EXPECT_EQ(Read_Error("CELL 4 5 6 90 90 90\n" + std::string("BOX") + '\0' + "-0.010 1.010 -0.010 1.010 -0.010 1.010\n"),
            "Line 2 holds a NUL byte at its column 4: 'BOX<NUL>-0.010 1.010 -0.010 1.010 -0.010 1.010'");
}

TEST(LmvReader, CapacitiesAndIndicesAreChecked) {
  std::string k_lines, genr, skp;
  for (int i = 0; i < 25; ++i) k_lines += "K 0 0 0\n";
  for (int i = 0; i < 385; ++i) genr += "GENR x,y,z\n";
  for (int i = 0; i < 25; ++i) skp += "SKP 1 1 1 0 0 0 0 0 0\n";
  const std::string head = "{\nK 0.5 0 0\nSYMM x,y,z\nMSYM u,v,w,0.0\nMATOM Fe1 Fe 0 0 0\n";
  struct Case { std::string text, message; } cases[] = {
      {"{\n" + k_lines + "}\n", "More than 24 propagation vectors"},
      {genr, "More than 384 GENR lines"},
      {head + skp + "}\n", "More than 24 SKP lines for the magnetic atom Fe1"},
      {head + "SKP 2 1 1 0 0 0 0 0 0\n}\n", "SKP line of Fe1: propagation vector 2 is not one of the 1 read"},
      {head + "SKP 0 1 1 0 0 0 0 0 0\n}\n", "SKP line of Fe1: propagation vector 0 is not one of the 1 read"},
      {head + "SKP 1 3 1 0 0 0 0 0 0\n}\n", "SKP line of Fe1: moment-operator set 3 is not one of the 1 read"},
      {head + "SKP 1 1 1 0 0 0 0 0\n}\n", "SKP line of Fe1 does not read as two integers and seven numbers"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read_Error(c.text), c.message);
}

TEST(LmvWriter, SceneReadsBackWithLongLabelsPotassiumAndWideValues) {
  Lmv_Model m;
  m.Has_Cell = true;
  m.Cell = {4.5941f, 4.5941f, 2.9589f, 90, 90, 90};
  m.Space_Group = "P 42/m n m";
  m.View = {0.70710678f, 0, 0.70710678f, 0};
  lumeno::Lmv_Atom a;
  a.Label = "Titanium01";   // ten characters, right against the symbol in a fixed layout
  a.Symbol = "Ti";
  a.Position = {0, 0, 0};
  a.Radius = 0.7f;
  m.Atoms.push_back(a);
  a.Label = "O1";
  a.Symbol = "O";
  a.Position = {0.3049f, 0.3049f, 0};
  a.Has_Colour = true;
  a.Colour = {1, 0, 0, 1};
  a.Hidden = true;
  m.Atoms.push_back(a);
  lumeno::Lmv_Bond b;
  b.Label1 = "Titanium01";
  b.Label2 = "O1";
  b.Dmin = 0;
  b.Dmax = 12345.678f;   // wider than its column
  m.Bonds.push_back(b);
  m.Kvectors.push_back({0.5f, 0, 0.5f});
  m.Mag_Symm = {"x,y,z"};
  m.Mag_Msym = {{"u,v,w,0.0"}};
  lumeno::Lmv_Mag_Atom k;
  k.Label = "Potassium1";
  k.Symbol = "K";
  k.Position = {0.5f, 0.5f, 0.5f};
  lumeno::Lmv_Skp s;
  s.Re = {-123456.5f, 2, 0};
  k.Terms.push_back(s);
  m.Mag_Atoms.push_back(k);
  lumeno::Lmv_Poly p;
  p.Label = "Titanium01";
  m.Polys.push_back(p);

  auto dir = std::filesystem::temp_directory_path() / ("lmv_write_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string file = (dir / "rutile.lmv").string(), msg;
  ASSERT_TRUE(lumeno::Write_Lmv_File(file, m, msg)) << msg;
  Lmv_Model r;
  ASSERT_TRUE(lumeno::Read_Lmv_File(file, r, msg)) << msg;
  EXPECT_EQ(lumeno::Lmv_Text(r), lumeno::Lmv_Text(m));
  ASSERT_EQ(r.Atoms.size(), 2u);
  EXPECT_EQ(r.Atoms[0].Label, "Titanium01");
  EXPECT_EQ(r.Atoms[0].Symbol, "Ti");
  EXPECT_TRUE(r.Atoms[1].Hidden);
  ASSERT_EQ(r.Bonds.size(), 1u);
  EXPECT_FLOAT_EQ(r.Bonds[0].Dmax, 12345.678f);
  ASSERT_EQ(r.Mag_Atoms.size(), 1u);
  EXPECT_EQ(r.Mag_Atoms[0].Label, "Potassium1");
  EXPECT_FLOAT_EQ(r.Mag_Atoms[0].Terms[0].Re[0], -123456.5f);
  ASSERT_EQ(r.Kvectors.size(), 1u);
  EXPECT_NEAR(r.View[2], 0.70710678f, 1e-5);
  EXPECT_EQ(r.Polys.size(), 1u);

  // A save that cannot be written leaves the existing file whole: here the target is a
  // folder, which the finished temporary cannot replace, and nothing is left beside it.
  const std::string folder = (dir / "folder.lmv").string();
  std::filesystem::create_directory(folder);
  EXPECT_FALSE(lumeno::Write_Lmv_File(folder, m, msg));
  EXPECT_EQ(msg, " Error writing the file " + folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // A name left by another save (or another program) beside the file does not block a save.
  std::filesystem::create_directory(file + ".tmp~");
  ASSERT_TRUE(lumeno::Write_Lmv_File(file, Lmv_Model{}, msg)) << msg;
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), lumeno::Lmv_Text(Lmv_Model{}));
  std::size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(entries, 0u);
  std::filesystem::remove_all(dir);
}

TEST(LmvReader, ViewKeywords) {
  const float h = 0.70710678f;
  struct Case { const char* line; std::array<float, 4> q; } cases[] = {
      {"VIEW 0 0 1", {1, 0, 0, 0}},            // along z: unchanged
      {"VIEW 1 0 0", {h, 0, h, 0}},            // z onto x: 90 degrees about y
      {"SPHER 90 0", {h, 0, h, 0}},            // the same direction by polar angles
      {"ROTXYZ 0 0 90", {h, 0, 0, h}},
      {"ROTAX 90 0 0 2", {h, 0, 0, h}},
      {"VIEW 1 0 0 ROTAX 90 0 0 1", {h, 0, 0, h}},   // the later keyword wins
  };
  for (const auto& c : cases) {
    Lmv_Model m = Read(std::string(c.line) + "\n");
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.View[i], c.q[i], 1e-6) << c.line << " " << i;
  }
}

// An ATOM line of more numbers than an atom line of its file holds is refused naming the
// line and the counts: a decimal comma (0,3049) made y 0 and z 3049, and the viewer drew
// another structure without a word. The viewer's own file gives x, y and z; a structure file
// of the library up to seven numbers (Biso, occupancy, moment, charge).
TEST(LmvReader, AtomLinesOfAValueTooManyAreRefused) {
  const std::string dir = (std::filesystem::path(::testing::TempDir()) / "lmv_atoms").string();
  std::filesystem::create_directories(dir);
  const std::string cell = "CELL 4.5937 4.5937 2.9587 90 90 90\nSPACEG P 42/m n m\n";
  const struct {
    const char* ext;
    const char* atom;
    const char* message;   // empty: read
  } cases[] = {
      {".lmv", "ATOM O1 O 0.30490 0.30490 0.0 RADIUS 0.6", ""},
      {".lmv", "ATOM O1 O 0.30490 0,3049 0.0 RADIUS 0.6",
       "Line 3, ATOM: O1 holds 4 values where an atom line of this file holds 3 (x, y, z): is a decimal comma meant? "
       "('O1 O 0.30490 0,3049 0.0 RADIUS 0.6')"},
      {".lmv", "ATOM O1 O 0.30490 0.30490 0.0 0.5", "Line 3, ATOM: O1 holds 4 values where an atom line"},
      {".gmx", "Atom O1 O 0.30490 0.30490 0.0 0.5 1.0", ""},
      {".gmx", "Atom O1 O 0.30490 0,3049 0.0 0.5 1.0 0.0 -2.0",
       "Line 3, ATOM: O1 holds 8 values where an atom line of this file holds 7: is a decimal comma meant?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atom);
    const std::string file = dir + "/s" + c.ext;
    std::ofstream(file) << cell << c.atom << "\n";
    Lmv_Model m;
    std::string msg;
    const bool read = lumeno::Read_Lmv_File(file, m, msg);
    EXPECT_EQ(read, *c.message == 0) << msg;
    if (*c.message == 0) {
      ASSERT_EQ(m.Atoms.size(), 1u);
      EXPECT_FLOAT_EQ(m.Atoms[0].Position[1], 0.3049f);
    } else {
      EXPECT_EQ(msg.rfind(c.message, 0), 0u) << msg;
    }
  }
}

TEST(LmvReader, MissingFileIsReported) {
  Lmv_Model m;
  std::string msg;
  EXPECT_FALSE(lumeno::Read_Lmv_File("/nonexistent/dir/x.lmv", m, msg));
  EXPECT_EQ(msg, "Cannot open the file /nonexistent/dir/x.lmv");
}

}  // namespace
