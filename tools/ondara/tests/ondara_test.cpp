// Ondara's data side: the Fourier input file written and read back (the sigma column named
// as the engine reads it, file names kept as written), the binary map read and checked
// (grids the file cannot hold, a peak search that found nothing), the display-box copy
// sampled periodically (against gemmi's interpolate_value) and the GMX map converted.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/units/units.h"

#include "lib/cell/cell_types.h"
#include "lib/symmetry/space_groups.h"
#include "tools/ondara/fourier_input.h"
#include "tools/ondara/map_model.h"

namespace {

namespace fs = std::filesystem;
using namespace ondara;

// Splits text into the vector of lines that Read_Fourier_Input takes, without the newlines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

// The values are picked so that the text differs from the job in known ways: a label cut short, an
// occupancy left out, a grid not written. The second half then checks which of these differences
// remain after reading and which fields come back exactly.
TEST(Fourier_Input, WrittenAndReadBack) {
  Fourier_Job j;
  j.Map_Title = "Rutile Fobs";
  j.Cell = {4.5937f, 4.5937f, 2.9587f, 90, 90, 90};
  j.Spg_Symbol = "P 42/M N M";
  gemlat::Allocate_Atom_List(2, j.Map_Atoms);
  // One character longer than the text keeps: written as Ti12, read back as ti12.
  j.Map_Atoms.Atoms[0].Label = "Ti12a";
  j.Map_Atoms.Atoms[0].X = {0, 0, 0};
  j.Map_Atoms.Atoms[0].Occ = 0.125f;
  j.Map_Atoms.Atoms[1].Label = "O1";
  j.Map_Atoms.Atoms[1].X = {0.1234f, 0.5f, 0.25f};
  // A zero occupancy is left off the Atom line, and a line without one reads back as 0.
  j.Map_Atoms.Atoms[1].Occ = 0.0f;
  j.Fourier_Kind = 6;
  // With this first dimension of 0, no Grid line is expected in the text, although the other two
  // are set.
  j.Ngrid = {0, 64, 64};
  // Codes 1 to 7 stand for h k l fo fc sf ph in the Form line below; the trailing zeros add no
  // column.
  j.Column_Order = {1, 2, 3, 4, 5, 6, 7, 0, 0};
  j.Fou_File = "Rutile_Data.fou";
  j.List_Code = 3;
  j.Dist_Min = 1.2f, j.Dist_Max = 3.0f, j.Angle_Dmax = 2.5f;
  j.Npeaks = 10;
  const std::string text = Fourier_Input_Text(j);
  EXPECT_NE(text.find(" Form h k l fo fc sf ph\n"), std::string::npos) << text;
  // The bin line carries no name, yet it is enough for Bin_Requested to come back true.
  EXPECT_NE(text.find(" File fou Rutile_Data.fou\n File bin \n"), std::string::npos);
  EXPECT_EQ(text.find(" Grid"), std::string::npos);
  EXPECT_EQ(text.find(" Reflec"), std::string::npos);
  EXPECT_NE(text.find(" Atom  Ti12  0.0000  0.0000  0.0000   0.125\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" Atom  O1    0.1234  0.5000  0.2500\n"), std::string::npos);
  EXPECT_NE(text.find(" Fourier aabb\n"), std::string::npos);
  Fourier_Job r;
  ASSERT_TRUE(Read_Fourier_Input(Lines(text), r));
  // The title returns in lower case, unlike the space group and the file name. Only its own eleven
  // characters are compared, so anything after them does not matter.
  EXPECT_EQ(r.Map_Title.substr(0, 11), "rutile fobs");
  EXPECT_EQ(r.Spg_Symbol, "P 42/M N M");
  EXPECT_EQ(r.Column_Order, j.Column_Order);
  EXPECT_EQ(r.Fou_File, "Rutile_Data.fou");   // not lower-cased
  EXPECT_TRUE(r.Bin_Requested);
  EXPECT_EQ(r.Fourier_Kind, 6);
  EXPECT_EQ(r.List_Code, 3);
  EXPECT_FLOAT_EQ(r.Angle_Dmax, 2.5f);
  EXPECT_EQ(r.Npeaks, 10);
  ASSERT_EQ(r.Map_Atoms.N_Atoms, 2);
  EXPECT_EQ(r.Map_Atoms.Atoms[0].Label, "ti12");
  EXPECT_FLOAT_EQ(r.Map_Atoms.Atoms[1].Occ, 0.0f);
  // Files of an older writer name the sigma column "si".
  ASSERT_TRUE(Read_Fourier_Input({"form h k l fo fc si ph"}, r));
  // Index 5 is the sixth column, and 6 is the same code that sf stands for above.
  EXPECT_EQ(r.Column_Order[5], 6);
  // All columns unknown: the engine's default list.
  j.Column_Order.fill(0);
  EXPECT_NE(Fourier_Input_Text(j).find(" Form h k l fo fc phase\n"), std::string::npos);
}

// Each row is a complete input of its own. Limits given in the wrong order come out sorted, and a
// missing third distance takes the upper one, 3.0. A cell line one number short is passed over
// with the cell still 0, while short atom, grid, scan and matrix lines fail the read, as do grid
// sizes such as 3e31 that no int can hold. Lines after "end" are not judged.
TEST(Fourier_Input, DirectivesAndErrors) {
  struct Case {
    std::vector<std::string> lines;
    bool ok;
    // Left null where the return value is all there is to test; the loop checks for that before
    // calling it.
    std::function<void(const Fourier_Job&)> check;
  } cases[] = {
      {{"list dist 1.2 3.0"}, true, [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.Angle_Dmax, 3.0f); EXPECT_EQ(j.List_Code, 2); }},
      {{"list dist 3.0 1.2 2.5"}, true, [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.Dist_Min, 1.2f); EXPECT_FLOAT_EQ(j.Angle_Dmax, 2.5f); }},
      {{"refl sran 0.5 0.1"}, true, [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.S_Min, 0.1f); EXPECT_FLOAT_EQ(j.S_Max, 0.5f); }},
      {{"cell 1 2 3 4 5"}, true, [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.Cell[0], 0.0f); }},
      {{"four user"}, true, [](const Fourier_Job& j) { EXPECT_EQ(j.Fourier_Kind, 6); }},
      {{"four patt fcsq"}, true, [](const Fourier_Job& j) { EXPECT_EQ(j.Fourier_Kind, 5); }},
      {{"tran matr", "1 0 0", "0 1 0", "0 0 2"}, true, [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.Trans_Matrix[2][2], 2.0f); }},
      {{"file bin MyMap"}, true, [](const Fourier_Job& j) { EXPECT_EQ(j.Bin_File, "MyMap.bin"); }},
      {{"atom 12 0 0 0"}, false, nullptr},
      {{"atom O1 0 0"}, false, nullptr},
      {{"grid 32 32"}, false, nullptr},
      {{"grid 32 32 3e31"}, false, nullptr},
      {{"grid 16 -3e10 16"}, false, nullptr},
      {{"scan"}, false, nullptr},
      {{"scan 1.2e10"}, false, nullptr},
      {{"tran matr 1 0 0", "0 1"}, false, nullptr},
      {{"garb"}, false, nullptr},
      {{"end of directives", "garb"}, true, nullptr},
      {{"titl"}, true, [](const Fourier_Job& j) { EXPECT_EQ(j.Map_Title, " !****  Fourier Maps Calculations Program ****!"); }},
  };
  for (const Case& c : cases) {
    // A new job for every row, so that no value carries over from the row before.
    Fourier_Job j;
    EXPECT_EQ(Read_Fourier_Input(c.lines, j), c.ok) << c.lines[0];
    if (c.check) c.check(j);
  }
  std::vector<std::string> many;
  // One atom more than the 800 that are kept: the read still succeeds and the last atom is
  // dropped. The remainder keeps the labels short, C0 to C99, so they repeat.
  for (int k = 0; k < 801; ++k) many.push_back("atom C" + std::to_string(k % 100) + " 0.1 0.2 0.3 1.0");
  Fourier_Job j;
  ASSERT_TRUE(Read_Fourier_Input(many, j));
  EXPECT_EQ(j.Map_Atoms.N_Atoms, 800);
}

// A map of ours: an 8 x 6 x 5 grid in a monoclinic cell, values from a formula (the same
// as in the gemmi reference).
void Make_Map(int npeaks) {
  // Map() is shared by all tests of the program, so a test that needs a known map starts by
  // calling this. Rho_Ext is not filled here; a test that reads it calls Build_Extended_Map or
  // reads a map from a file first.
  Map_State& m = Map();
  m = Map_State{};
  m.Map_Title = "Test map";
  gemlat::Set_Cell_From_Params({7.0f, 6.0f, 5.0f}, {90.0f, 100.0f, 90.0f}, m.Map_Cell);
  gemlat::Set_SpaceGroup("P 1 21/c 1", m.Map_SpG);
  gemlat::Allocate_Atom_List(1, m.Map_Atoms);
  m.Map_Atoms.Atoms[0].Label = "Fe1";
  m.Ngrid = {8, 6, 5};
  m.Rho = gemlat::Array3<float>(8, 6, 5);
  // The numbers in InterpolationAgainstGemmi hold for this formula only. It treats i, j and k
  // differently, so exchanged axes would show up in the values.
  for (int k = 0; k < 5; ++k)
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 8; ++i)
        m.Rho(i, j, k) = static_cast<float>(std::sin(0.7 * i + 0.3) + 0.5 * std::cos(1.1 * j) + 0.25 * k * k - 0.1 * i * j);
  for (int a = 0; a < 3; ++a) {
    m.Map_Limits[static_cast<std::size_t>(a)] = {0.0f, 1.0f};
    m.Grid_Step[static_cast<std::size_t>(a)] = 1.0f / static_cast<float>(m.Ngrid[static_cast<std::size_t>(a)]);
  }
  // Only the count is set. No list of peaks goes with it, which the file test below makes use of.
  m.Npeaks = npeaks;
  m.Fou_File = "Some_Reflections.fou";
}

TEST(Map_Model, InterpolationAgainstGemmi) {
  Make_Map(0);
  // Fractional coordinates, several of them outside the cell. Two rows can be checked by hand:
  // (-1, 2, 10) is node (0, 0, 0), sin(0.3) + 0.5 = 0.79552, and (-0.5, 0, 0.2) is node (4, 0, 1),
  // sin(3.1) + 0.5 + 0.25 = 0.79158.
  struct P {
    float u, v, w;
    double value;
  } pts[] = {{0.13f, 0.27f, 0.61f, 2.920247}, {-0.5f, 0.0f, 0.2f, 0.7915807},  {1.37f, -2.41f, 3.93f, 0.730171},
             {-7.21f, 0.999f, -0.03f, 0.13274}, {0.875f, 0.8333f, 0.8f, -0.02908137}, {-1.0f, 2.0f, 10.0f, 0.7955202}};
  for (const P& p : pts) EXPECT_NEAR(Interpolate_Rho(p.u, p.v, p.w), p.value, 2e-5) << p.u << " " << p.v << " " << p.w;
}

TEST(Map_Model, ExtendedMapOverTheCellAndAnOffsetBox) {
  Make_Map(0);
  Build_Extended_Map();
  Map_State& m = Map();
  // The extended map has one more node along each axis than the grid, so index 8 of the 8 x nodes
  // is x = 1 and repeats index 0.
  EXPECT_EQ(m.Rho_Ext(8, 2, 3), m.Rho(0, 2, 3));
  EXPECT_EQ(m.Rho_Ext(8, 6, 5), m.Rho(0, 0, 0));
  EXPECT_EQ(m.Oblique_View, (std::array<int, 3>{0, 0, 1}));
  // A box from -10 to 10 cells along x: every point the periodic interpolation of its cell.
  m.Map_Limits = {{{-10.0f, 10.0f}, {-0.5f, 0.5f}, {0.25f, 3.25f}}};
  // The added 0.01 moves the x points off the nodes. Steps of exactly 2.5 cells would land only on
  // whole and half cells, which are nodes 0 and 4, and leave the blending along x untested.
  m.Grid_Step = {20.0f / 8.0f + 0.01f, 1.0f / 6.0f, 3.0f / 5.0f};
  Build_Extended_Map();
  for (int k = 0; k <= 5; ++k)
    for (int j = 0; j <= 6; ++j)
      for (int i = 0; i <= 8; ++i) {
        const float u = -10.0f + static_cast<float>(i) * m.Grid_Step[0];
        const float v = -0.5f + static_cast<float>(j) * m.Grid_Step[1];
        const float w = 0.25f + static_cast<float>(k) * m.Grid_Step[2];
        ASSERT_NEAR(m.Rho_Ext(i, j, k), Interpolate_Rho(u, v, w), 1e-5f) << i << " " << j << " " << k;
      }
  // Here v = -0.5 + 3 / 6 = 0 is put in directly instead of being summed up as in the loop, and
  // the tolerance is ten times tighter.
  EXPECT_NEAR(m.Rho_Ext(4, 3, 0), Interpolate_Rho(-10.0f + 4 * m.Grid_Step[0], 0.0f, 0.25f), 1e-6f);
}

// Gives each test a folder of its own, named after the test, so that equal file names in two tests
// do not meet. The folder is cleared at the start and not at the end, so the files of the last run
// stay for inspection.
class Map_Files : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("ondara_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Files of an earlier run would otherwise still be there, and a write that did nothing could
    // pass unnoticed.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  std::string Path(const char* n) const { return (dir_ / n).string(); }
  fs::path dir_;
};

// Goes through the forms a file may take: without peaks, with a peak count but no list, with a
// list appended, with an impossible grid, and cut short. Each part calls Make_Map again because
// the reads before it have replaced the shared map.
TEST_F(Map_Files, BinaryMapReadBackAndItsChecks) {
  Make_Map(0);
  std::string m;
  ASSERT_TRUE(Write_Binary_Map(Path("map.bin"), m)) << m;
  // Has to be a copy, not a reference: the map is emptied on the next line, so that what is
  // compared afterwards can only have come from the file.
  const std::vector<float> rho = Map().Rho.values();
  Map() = Map_State{};
  ASSERT_TRUE(Read_Binary_Map(Path("map.bin"), m)) << m;
  EXPECT_EQ(Map().Rho.values(), rho);
  EXPECT_EQ(Map().Fou_File, "Some_Reflections.fou");
  EXPECT_EQ(Map().Map_Atoms.N_Atoms, 1);
  // Reading builds the extended map as well, 8 + 1 nodes along x.
  EXPECT_EQ(Map().Rho_Ext.nx(), 9);
  // A peak search that found nothing: the engine wrote no peak list after the density.
  Make_Map(3);
  ASSERT_TRUE(Write_Binary_Map(Path("nopeaks.bin"), m)) << m;
  ASSERT_TRUE(Read_Binary_Map(Path("nopeaks.bin"), m)) << m;
  // The file announces three peaks; as no list follows, the count is put back to 0 and the
  // structure atom stays.
  EXPECT_EQ(Map().Npeaks, 0);
  EXPECT_EQ(Map().Map_Atoms.N_Atoms, 1);
  // With the list: the atoms and peaks replace the structure atoms.
  Make_Map(2);
  ASSERT_TRUE(Write_Binary_Map(Path("peaks.bin"), m));
  {
    gemlat::Atom_List_Type peaks;
    // One structure atom plus the two peaks announced by Make_Map(2); the first peak therefore
    // sits at index 1.
    gemlat::Allocate_Atom_List(3, peaks);
    peaks.Atoms[1].Label = "Pk_1";
    units::Open_Options o;
    o.access = "stream";
    o.form = "unformatted";
    // The list has to follow directly after the density, so the file is opened at its end rather
    // than rewritten.
    o.position = "append";
    o.action = "write";
    ASSERT_EQ(units::Open(40, Path("peaks.bin"), o), 0);
    gemlat::Write_Bin_Atom_List(peaks, 40);
    // Closed before the read below, so that the list is written out and unit 40 is free again.
    units::Close(40);
  }
  ASSERT_TRUE(Read_Binary_Map(Path("peaks.bin"), m)) << m;
  EXPECT_EQ(Map().Npeaks, 2);
  EXPECT_EQ(Map().Map_Atoms.N_Atoms, 3);
  // A grid larger than the file can hold is refused before anything is allocated for it;
  // a file cut inside the density or the version fails with its record's message.
  Make_Map(0);
  Map().Ngrid = {2048, 2048, 2048};
  // The grid claims 2048 cubed, about 8.6 thousand million values or 32 GiB of floats, while a
  // single density value is there to be written.
  Map().Rho = gemlat::Array3<float>(1, 1, 1);
  ASSERT_TRUE(Write_Binary_Map(Path("huge.bin"), m));
  EXPECT_FALSE(Read_Binary_Map(Path("huge.bin"), m));
  EXPECT_NE(m.find("Grid size of FFT"), std::string::npos) << m;
  Make_Map(0);
  ASSERT_TRUE(Write_Binary_Map(Path("cut.bin"), m));
  // Takes two floats off the end. With no peak list the density comes last, so it is the part that
  // falls short.
  fs::resize_file(Path("cut.bin"), fs::file_size(Path("cut.bin")) - 8);
  EXPECT_FALSE(Read_Binary_Map(Path("cut.bin"), m));
  EXPECT_EQ(m, "Error reading the binary file...(Density Map...)");
  fs::resize_file(Path("cut.bin"), 83);
  EXPECT_FALSE(Read_Binary_Map(Path("cut.bin"), m));
  EXPECT_EQ(m, "Version of Fourier-Ondara NOT FOUND in the binary file");
  EXPECT_FALSE(Read_Binary_Map(Path("none.bin"), m));
  EXPECT_EQ(m, "Error opening the binary file");
}

TEST_F(Map_Files, GmxMapConverted) {
  const std::string head = "Title GMX map\nA map of ours\nCell 5 5 5 90 90 90\nSpgr P 1\nAtom O1 O 0 0 0 0.5 1\n";
  // The temporary stream is destroyed at the end of the statement, which closes the file before
  // the conversion opens it. The same holds for the files written in the loops below.
  std::ofstream(Path("m.map")) << head << "GRID 2 2 2 0 0 0 0 0 0\nDENSITY_MAP\n1 2 3 4\n5 6 7 8\n";
  std::string m;
  ASSERT_TRUE(Convert_Gmx_Map(Path("m.map"), Path("m.bin"), m)) << m;
  Map() = Map_State{};
  ASSERT_TRUE(Read_Binary_Map(Path("m.bin"), m)) << m;
  // The last of the eight values lands on the last node, and the mean is 36 / 8 = 4.5.
  EXPECT_EQ(Map().Rho(1, 1, 1), 8.0f);
  EXPECT_FLOAT_EQ(Map().Rho_Mean, 4.5f);
  EXPECT_EQ(Map().Map_Title.substr(0, 13), "A map of ours");
  // Numbers after the map's last value are said; a decimal comma ("1,5" reads as 1 and 5)
  // is asked about. A text after the values is no number.
  struct Noted {
    // Each row converts successfully; only the notes differ. In the comma row the first line reads
    // as 1 5 0 25 3 4, six values, the next line supplies 5 and 0 to complete the eight, and 6 7 8
    // are the three numbers left over.
    const char* values;
    std::vector<std::string> notes;
  } noted[] = {
      {"1 2 3 4\n5 6 7 8\n", {}},
      {"1 2 3 4\n5 6 7 8 end of map\n", {}},
      {"1 2 3 4\n5 6 7 8 9\n0.4\n",
       {"line 9 of n.map ends the 8 values of the map, and 2 numbers follow: they are not used"}},
      {"1,5 0,25 3 4\n5,0 6 7 8\n",
       {"line 9 of n.map ends the 8 values of the map, and 3 numbers follow: is a decimal comma meant?"}},
  };
  for (const Noted& c : noted) {
    std::ofstream(Path("n.map")) << head << "GRID 2 2 2 0 0 0 0 0 0\nDENSITY_MAP\n" << c.values;
    // Starts empty for each row, so that a row without notes is compared with an empty list.
    std::vector<std::string> notes;
    EXPECT_TRUE(Convert_Gmx_Map(Path("n.map"), Path("n.bin"), m, &notes)) << m;
    EXPECT_EQ(notes, c.notes) << c.values;
  }
  // Values are counted twice in the messages, within the line and within the map. "4*1.0" is four
  // values and "2*2.0" two more, so the slash comes before value 3 of its line, which is value 7
  // of the map.
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      {"GRID 0 2 2 0 0 0 0 0 0\nDENSITY_MAP\n1\n",
       "Opening the Ascii File in MAP format (Grid Dimensions): line 6 of bad.map gives the grid 0 x 2 x 2, where each "
       "dimension is from 1 to 2048"},
      {"GRID 2 -2 -3 0 0 0 0 0 0\nDENSITY_MAP\n1\n",
       "Opening the Ascii File in MAP format (Grid Dimensions): line 6 of bad.map gives the grid 2 x -2 x -3, where each "
       "dimension is from 1 to 2048"},
      {"GRID 2 2 2 0 0 0 0 0 0\ndensity_map\n1 2 3 4 5 6 7 8\n", "Keyword DENSITY_MAP not provided!"},
      {"GRID 2 2 2 0 0 0 0 0 0\nDENSITY_MAP\n1 2 3\n",
       "Error reading the Ascii File in MAP format (data): the file ends before value 4 of the 8 of the map, at line 8 of "
       "bad.map"},
      // A null or a slash leaves a density without a value: refused naming the line and the
      // value in it, the GRID line's likewise.
      {"GRID 2 2 2 0 0 0 0 0 0\nDENSITY_MAP\n1 2 3 4\n5,,7 8\n",
       "Error reading the Ascii File in MAP format (data): line 9 of bad.map, value 2 is a null (value 6 of the map)"},
      {"GRID 2 2 2 0 0 0 0 0 0\nDENSITY_MAP\n4*1.0\n2*2.0 /\n",
       "Error reading the Ascii File in MAP format (data): line 9 of bad.map, a slash ends the values before value 3 "
       "(value 7 of the map)"},
      {"GRID 2 2 / 0 0 0 0 0 0\nDENSITY_MAP\n8*1\n",
       "Opening the Ascii File in MAP format (the GRID line needs nine integers: line 6 of bad.map, a slash ends the "
       "values before value 3)"},
      {"no grid here\n", "Opening the Ascii File in MAP format (no GRID line)"},
  };
  for (const Case& c : cases) {
    std::ofstream(Path("bad.map")) << head << c.body;
    // Cleared first, so that the last check of the loop proves this row left no output file
    // behind.
    fs::remove(Path("bad.bin"));
    EXPECT_FALSE(Convert_Gmx_Map(Path("bad.map"), Path("bad.bin"), m));
    // The whole text is compared, so a change of wording in the converter has to be made in the
    // table too.
    EXPECT_EQ(m, c.message);
    EXPECT_FALSE(fs::exists(Path("bad.bin")));
  }
}

}  // namespace

#include "tools/ondara/section_sampling.h"

namespace {

TEST(Section_Sampling, TransformsPlaneSectionsAndRamp) {
  gemlat::Cell_Type cubic;
  gemlat::Set_Cell_From_Params({5.0f, 5.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, cubic);
  const ondara::V3 c = ondara::Frac_To_Cart(cubic, {1.0f, 0.0f, 0.00001f});
  EXPECT_FLOAT_EQ(c[0], 5.0f);
  EXPECT_EQ(c[2], 0.0f);   // 0.00005 comes back as 0
  ondara::Plane_State p;
  // Both angles differ from 0, so the way back works only if the two rotations are undone in the
  // right order.
  p.Phi = 30.0f;
  p.Theta = 50.0f;
  const ondara::V3 x{1.2f, -0.7f, 2.5f};
  const ondara::V3 back = ondara::Plane_To_Cart(p, ondara::Cart_To_Plane(p, x));
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(back[static_cast<std::size_t>(a)], x[static_cast<std::size_t>(a)], 1e-5f);
  // A plane z = 1.25 A of the cubic cell, box 0..5 A: the section is the map's layer there.
  Make_Map(0);
  const auto& m = ondara::Map();
  // Replaces the monoclinic cell of Make_Map by a rectangular one, so that fractions are simply x
  // / 7, y / 6 and z / 5. The density stays as it was, and m refers to the same map and sees the
  // new cell.
  gemlat::Set_Cell_From_Params({7.0f, 6.0f, 5.0f}, {90.0f, 90.0f, 90.0f}, ondara::Map().Map_Cell);
  ondara::Plane_State flat;
  // Phi and Theta stay 0, so the axes of the plane are the Cartesian x and y, and the box covers
  // one cell.
  flat.Box = {0.0f, 7.0f, 0.0f, 6.0f};
  flat.Depth = 1.25f;   // z = 0.25
  const gemlat::Array3<float> s = ondara::Resample_Plane_Section(m.Map_Cell, m.Rho, flat);
  for (int i : {0, 13, 49})
    for (int j : {0, 21, 49}) {
      // Fifty points make 49 steps. Index 49 is the far edge, u = 1, which wraps round to the
      // values at 0.
      const float u = 7.0f * static_cast<float>(i) / 49.0f / 7.0f, v = 6.0f * static_cast<float>(j) / 49.0f / 6.0f;
      EXPECT_NEAR(s(i, j, 0), ondara::Interpolate_Rho(u, v, 0.25f), 1e-4f) << i << " " << j;
    }
  // Added layers: eleven depths summed.
  flat.Add_Layers = true;
  // The layers run from 0.75 to 1.75 in steps of 0.1, which are the depths summed by hand below.
  flat.Add_From = 0.5f;
  flat.Add_To = 0.5f;
  const gemlat::Array3<float> sum = ondara::Resample_Plane_Section(m.Map_Cell, m.Rho, flat);
  float expect = 0.0f;
  for (int k = 0; k <= 10; ++k) expect += ondara::Interpolate_Rho(0.0f, 0.0f, (0.75f + 0.1f * k) / 5.0f);
  // A wider tolerance than for the single plane, since the rounding of eleven layers adds up.
  EXPECT_NEAR(sum(0, 0, 0), expect, 1e-3f);
  EXPECT_EQ(ondara::Colour_Ramp_Index(1.0f, 1.0f, 3.0f), 95);
  EXPECT_EQ(ondara::Colour_Ramp_Index(3.0f, 1.0f, 3.0f), 83);
  // Without the cap the line would go on to (-6 * 83 + 8 * 95) / 2 = 131.
  EXPECT_EQ(ondara::Colour_Ramp_Index(-5.0f, 1.0f, 3.0f), 95);
}

}  // namespace
