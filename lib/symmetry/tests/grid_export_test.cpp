/*
 * Exports small grids and atom lists to real files in a temporary directory, reads them back as
 * raw bytes and compares them with offsets and texts worked out by hand. The fixture supplies the
 * directory, an orthogonal 4 x 5 x 6 cell and readers for little-endian numbers; free helpers
 * build the group and the atoms without the symmetry setters. Failures are reported through a
 * global flag and message that a later successful export leaves set, so they are cleared before
 * each test. Base names are passed without extension, as the writers append their own.
 */
#include "lib/symmetry/grid_export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <unistd.h>

#include "platform/text/fixed_text.h"

namespace fs = std::filesystem;
using namespace gemlat;

namespace {

class GridExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running side by side out of each other's
    // directory, which TearDown deletes whole.
    dir_ = fs::temp_directory_path() / ("grid_export_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    Export_Error = false;
    Export_Error_Message.assign(kExport_Error_Message_Len, ' ');
    Set_Cell_From_Params(Vec3f{4.0f, 5.0f, 6.0f}, Vec3f{90.0f, 90.0f, 90.0f}, cell_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& base) const { return (dir_ / base).string(); }
  static std::string Slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Builds the value from its bytes, highest first, so the result does not depend on the byte
  // order of the host. The cast to unsigned char matters: a negative char would be sign-extended
  // and overwrite the higher bytes.
  static std::int32_t I32(const std::string& b, std::size_t at) {
    std::uint32_t u = 0;
    for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[at + k]);
    return static_cast<std::int32_t>(u);
  }
  static float F32(const std::string& b, std::size_t at) {
    const std::uint32_t u = static_cast<std::uint32_t>(I32(b, at));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }

  fs::path dir_;
  Cell_Type cell_;
};

// Sets just the diagonals, +1 for the identity and -1 for the inversion; the other terms and the
// translations keep their defaults. Multiplicity must match the two entries in Operators.
Space_Group_Type P_Minus_1() {
  Space_Group_Type g;
  g.HM_Symbol = ftext::Fixed("P -1", g.HM_Symbol.size());
  g.Multiplicity = 2;
  Sym_Oper_Type e, i;
  for (int k = 0; k < 3; ++k) {
    e.Rot[k][k] = 1;
    i.Rot[k][k] = -1;
  }
  g.Operators = {e, i};
  return g;
}

// N_Atoms has to equal the length of the vector, and the symbol is padded to two characters, so
// "O" becomes "O ".
Atom_List_Type Atoms(const std::vector<std::pair<std::string, Vec3f>>& list) {
  Atom_List_Type a;
  a.N_Atoms = static_cast<int>(list.size());
  a.Allocated = true;
  for (const auto& [symbol, x] : list) {
    Atom_Type t;
    t.Chem_Symbol = ftext::Fixed(symbol, 2);
    t.X = x;
    a.Atoms.push_back(t);
  }
  return a;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

}  // namespace

TEST_F(GridExportTest, VtkHeaderExtentsOffsetsAndAppendedBlocks) {
  Array3<float> grid(2, 3, 4);
  // Each value is its own storage index, which makes the order in the file visible: the last of
  // the 24 values must be 23.
  for (std::size_t k = 0; k < grid.size(); ++k) grid.values()[k] = static_cast<float>(k);
  // The trailing blanks of the name are dropped before the extension is added, so the file is
  // map.vts.
  Write_Grid_VTK(grid, cell_, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, Path("map   "));
  ASSERT_FALSE(Export_Error);
  const std::string b = Slurp(Path("map.vts"));
  EXPECT_NE(b.find("<StructuredGrid WholeExtent=\"0 1 0 2 0 3\">\n<Piece Extent=\"0 1 0 2 0 3\">\n"),
            std::string::npos);
  // The density block starts after the points block: 24 points x 3 coordinates x 4 bytes = 288,
  // plus its 4-byte length, gives 292.
  EXPECT_NE(b.find("offset=\"292\" type=\"Float32\" Name=\"density\""), std::string::npos);
  // 31 is the length of the search text, so at is the first byte after the underscore, where the
  // appended data begin. If the text were missing, npos + 31 would wrap round to a small offset.
  const std::size_t at = b.find("<AppendedData encoding=\"raw\">\n_") + 31;
  EXPECT_EQ(I32(b, at), 288);
  // Second point: i = 2, so x = 0.5 of a = 4 A; first index fastest.
  EXPECT_FLOAT_EQ(F32(b, at + 4 + 12), 2.0f);
  // Last point lies one step below the upper limits.
  EXPECT_FLOAT_EQ(F32(b, at + 4 + 23 * 12 + 8), 6.0f * 0.75f);
  EXPECT_EQ(I32(b, at + 4 + 288), 96);
  // Skips two 4-byte lengths and the 288 bytes of points, then 23 floats.
  EXPECT_FLOAT_EQ(F32(b, at + 8 + 288 + 4 * 23), 23.0f);
  EXPECT_EQ(b.substr(at + 8 + 288 + 96), "\n</AppendedData>\n</VTKFile>\n");
}

TEST_F(GridExportTest, VtkEmptyDimensionGivesMinusOneAndEmptyBlocks) {
  Array3<float> grid(2, 0, 3);
  Write_Grid_VTK(grid, cell_, 0, 1, 0, 1, 0, 1, Path("empty"));
  const std::string b = Slurp(Path("empty.vts"));
  // Extents run from 0 to n - 1, so a dimension of 0 ends at -1.
  EXPECT_NE(b.find("WholeExtent=\"0 1 0 -1 0 2\""), std::string::npos);
  const std::size_t at = b.find("encoding=\"raw\">\n_") + 17;
  EXPECT_EQ(I32(b, at), 0);
  // With no points, the second block length follows the first directly.
  EXPECT_EQ(I32(b, at + 4), 0);
}

TEST_F(GridExportTest, GridFileHeaderTitleAndKind) {
  struct Case {
    char kind;
    const char* ext;
    int number;
  };
  // 'P' in either case selects .pgrid and kind 1; another letter, such as 'x', falls back to
  // .ggrid and kind 0.
  for (const Case c : {Case{'P', ".pgrid", 1}, Case{'p', ".pgrid", 1}, Case{'G', ".ggrid", 0},
                       Case{'x', ".ggrid", 0}}) {
    SCOPED_TRACE(c.kind);
    Array3<float> grid(2, 2, 1, 1.5f);
    const std::string title(100, 'T');
    Write_Grid_Binary(grid, cell_, title, Path("g"), c.kind);
    const std::string b = Slurp(Path(std::string("g") + c.ext));
    // The terms are the parts of the file in order. The first six add up to the 152 bytes before
    // the values; the last 16 are the 2 x 2 x 1 floats. The extents start at 112 and the six cell
    // parameters at 128, so c is at 128 + 8 and the first angle at 128 + 12.
    ASSERT_EQ(b.size(), 16u + 80 + 16 + 12 + 4 + 24 + 16);
    EXPECT_EQ(I32(b, 0), 3);
    // The title field has 80 bytes and ends in a newline, so 79 characters of the 100 survive. A
    // shorter title is padded with blanks up to the newline.
    EXPECT_EQ(b.substr(16, 80), std::string(79, 'T') + "\n");
    EXPECT_EQ(I32(b, 96), c.number);
    EXPECT_EQ(I32(b, 108), 3);
    EXPECT_EQ(I32(b, 112), 2);
    EXPECT_EQ(I32(b, 120), 1);
    EXPECT_EQ(I32(b, 124), 4);
    EXPECT_FLOAT_EQ(F32(b, 128 + 8), 6.0f);
    EXPECT_FLOAT_EQ(F32(b, 128 + 12), 90.0f);
    EXPECT_FLOAT_EQ(F32(b, 152), 1.5f);
  }
  Array3<double> dp(1, 1, 2, 0.25);
  Write_Grid_Binary_DP(dp, cell_, "short", Path("d"), 'P');
  const std::string b = Slurp(Path("d.pgrid"));
  ASSERT_EQ(b.size(), 152u + 16);
  EXPECT_EQ(b.substr(16, 80), "short" + std::string(74, ' ') + "\n");
  double v;
  // The header is as long as for floats, so the second double lies at 152 + 8 = 160.
  std::memcpy(&v, b.data() + 160, 8);
  EXPECT_EQ(v, 0.25);
}

// The values follow the header first index fastest, each as its own little-endian bytes
// (signed zeros, a subnormal and a NaN's payload kept), the grid made from a vector of its
// values.
TEST_F(GridExportTest, GridFileValuesInOrderBitForBit) {
  const auto le32 = [](std::uint32_t u) {
    std::string s;
    for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>((u >> (8 * b)) & 0xFFu));
    return s;
  };
  const std::vector<std::uint32_t> bits{0x3F800000u, 0x80000000u, 0x00000001u, 0x7FC12345u, 0xC2F6E979u, 0x00000000u};
  std::vector<float> values;
  for (std::uint32_t u : bits) {
    float f;
    std::memcpy(&f, &u, 4);
    values.push_back(f);
  }
  const Array3<float> grid(3, 2, 1, std::move(values));
  ASSERT_EQ(grid.size(), 6u);
  Write_Grid_Binary(grid, cell_, "values", Path("v"), 'P');
  const std::string b = Slurp(Path("v.pgrid"));
  ASSERT_EQ(b.size(), 152u + 24);
  std::string want;
  for (std::uint32_t u : bits) want += le32(u);
  // Bytes are compared, not floats, because a NaN differs from itself and -0.0 equals 0.0 in a
  // float comparison.
  EXPECT_EQ(b.substr(152), want);
  // A vector of another length is cut or padded to the extents.
  const Array3<float> cut(2, 1, 1, std::vector<float>{1.0f, 2.0f, 3.0f});
  EXPECT_EQ(cut.values(), (std::vector<float>{1.0f, 2.0f}));
  const Array3<float> padded(1, 1, 3, std::vector<float>{4.0f});
  EXPECT_EQ(padded.values(), (std::vector<float>{4.0f, 0.0f, 0.0f}));
  const Array3<double> dp(2, 1, 1, std::vector<double>{-0.0, 1.0 / 3.0});
  Write_Grid_Binary_DP(dp, cell_, "values", Path("w"), 'G');
  const std::string d = Slurp(Path("w.ggrid"));
  ASSERT_EQ(d.size(), 152u + 16);
  for (int i = 0; i < 2; ++i) {
    std::uint64_t u;
    std::memcpy(&u, &dp.values()[static_cast<std::size_t>(i)], 8);
    std::string e;
    for (int k = 0; k < 8; ++k) e.push_back(static_cast<char>((u >> (8 * k)) & 0xFFu));
    EXPECT_EQ(d.substr(152 + 8 * static_cast<std::size_t>(i), 8), e) << i;
  }
}

TEST_F(GridExportTest, PdbExpandsAtomsToDistinctImages) {
  const Atom_List_Type atoms =
      Atoms({{"O", {0.1f, 0.2f, 0.3f}}, {"Na", {0.0f, 0.5f, 0.0f}}, {"C", {0.999999f, 0.0f, 0.0f}}});
  Write_PDB_File(cell_, P_Minus_1(), atoms, Path("s"));
  ASSERT_FALSE(Export_Error);
  const auto lines = Lines(Slurp(Path("s.pdb")));
  // Eight header lines, then 2 images of O, 1 of Na and 2 of C.
  ASSERT_EQ(lines.size(), 8u + 5u);
  EXPECT_EQ(lines[0], "TITLE     pdb (protein data bank) file generated by GEMLAT");
  EXPECT_EQ(lines[1], "CRYST1    4.000    5.000    6.000  90.00  90.00  90.00       P -1   2");
  EXPECT_EQ(lines[2], "ORIGX1      1.000000  0.000000  0.000000        0.00000");
  EXPECT_EQ(lines[5], "SCALE1      0.250000  0.000000  0.000000        0.00000");
  EXPECT_EQ(lines[7].substr(0, 10), "SCALE3    ");
  EXPECT_EQ(lines[7].substr(30), "  0.166667        0.00000");
  // general position: two images; -x reduced into the cell
  EXPECT_EQ(lines[8], "ATOM      1    O                 0.400   1.000   1.800  1.00  0.00          O ");
  // -0.1, -0.2 and -0.3 become 0.9, 0.8 and 0.7, which the cell edges 4, 5 and 6 turn into 3.6,
  // 4.0 and 4.2.
  EXPECT_EQ(lines[9], "ATOM      2    O                 3.600   4.000   4.200  1.00  0.00          O ");
  // on an inversion centre: one image only
  EXPECT_EQ(lines[10], "ATOM      3   Na                 0.000   2.500   0.000  1.00  0.00          Na");
  // a position just below 1 and its image just above 0 are distinct: no wrap-around
  EXPECT_EQ(lines[11].substr(30, 8), "   4.000");
  // -0.999999 reduces to 0.000001, printed as 0.000, while the atom itself at 3.999996 prints as
  // 4.000.
  EXPECT_EQ(lines[12].substr(30, 8), "   0.000");
  EXPECT_EQ(lines[12].substr(6, 5), "    5");
}

TEST_F(GridExportTest, PdbSymbolIsCutToElevenColumns) {
  Space_Group_Type g = P_Minus_1();
  g.HM_Symbol = ftext::Fixed("P 42/n 21/c 2/m", g.HM_Symbol.size());
  Write_PDB_File(cell_, g, Atoms({}), Path("long"));
  const auto lines = Lines(Slurp(Path("long.pdb")));
  // "P 42/n 21/c" is exactly 11 characters; the multiplicity follows in four columns. An empty
  // atom list still gets its header.
  EXPECT_EQ(lines[1].substr(54), "P 42/n 21/c   2");
}

TEST_F(GridExportTest, OpenFailureSetsTheErrorAndWritesNothing) {
  // The writer does not create missing directories, so opening the file fails.
  const std::string name = Path("no/such/dir/out");
  Write_PDB_File(cell_, P_Minus_1(), Atoms({{"O", {0, 0, 0}}}), name);
  EXPECT_TRUE(Export_Error);
  EXPECT_EQ(ftext::Trim(Export_Error_Message), "Error opening the file: " + name + ".pdb");
  EXPECT_EQ(Export_Error_Message.size(), kExport_Error_Message_Len);
  EXPECT_FALSE(fs::exists(name + ".pdb"));
  // a later success does not clear the flag
  Write_Grid_Binary(Array3<float>(1, 1, 1), cell_, "t", Path("ok"), 'P');
  EXPECT_TRUE(fs::exists(Path("ok.pgrid")));
  EXPECT_TRUE(Export_Error);
}

TEST_F(GridExportTest, ExistingFileIsReplacedWhole) {
  { std::ofstream(Path("r.pgrid")) << std::string(5000, 'x'); }
  Write_Grid_Binary(Array3<float>(1, 1, 1), cell_, "t", Path("r"), 'P');
  // Writing over the start of the old file would have left its 5000 bytes; 152 + 4 is the header
  // and one float.
  EXPECT_EQ(fs::file_size(Path("r.pgrid")), 152u + 4);
}
