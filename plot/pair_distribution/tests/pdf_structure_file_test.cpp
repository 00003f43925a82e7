// Dialog 184 and the structure-input file of the PDF program: CIF imports checked against
// gemmi's reading of the same files (values committed below), the parameter lines, the
// atoms panel, the kept state, and the file replaced whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/kit/headless.h"
#include "platform/kit/kit.h"
#include "platform/os/os.h"
#include "plot/pair_distribution/pdf_structure_file.h"

using namespace grafel;

namespace {

const std::string kData = std::string(RVS_SOURCE_DIR) + "/plot/pair_distribution/tests/data/";

std::vector<std::string> Read_Lines(const std::string& f) {
  std::ifstream in(f);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}
bool Has(const std::vector<std::string>& v, const std::string& s) {
  for (auto& l : v)
    if (l.find(s) != std::string::npos) return true;
  return false;
}

class PDF_File : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::headless::Use();
    kit::Kit_Init();
    kit::headless::Clear_Transcript();
    PDF_GMX() = PDF_GMX_State{};
    dir_ = ::testing::TempDir() + "grafel_pdf_file/";
    osys::Make_Directory(dir_);
  }
  void Run(const std::string& script, std::string& file, bool& run) {
    kit::headless::Set_Script(script);
    Prepare_PDF_GMX_File(file, run);
  }
  std::string dir_;
};

TEST_F(PDF_File, Cif_Imports_Agree_With_An_Independent_Reading) {
  // gemmi: cell, symbol, label, symbol and coordinates (F9.4) of the same files.
  struct Case {
    const char* file;
    const char* cell;
    const char* group;
    std::vector<std::string> atoms;
  } cases[] = {
      {"rutile.cif", "     4.59370     4.59370     2.95870   90.0000   90.0000   90.0000", "P 42/m n m",
       {"Atom Ti1  Ti    0.00000  0.00000  0.00000", "Atom O1  O     0.30480  0.30480  0.00000"}},
      {"quartz.cif", "     4.91340     4.91340     5.40520   90.0000   90.0000  120.0000", "P 32 2 1",
       {"Atom Si1  Si    0.46970  0.00000  0.00000", "Atom O1  O     0.41350  0.26690  0.11910"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    PDF_GMX() = PDF_GMX_State{};
    const std::string out = dir_ + std::string(c.file) + ".gmx";
    std::string file;
    bool run = true;
    Run("push 184 1452\nfile " + kData + c.file + "\nfield 184 1707 " + out + "\npush 184 1706\n", file, run);
    ASSERT_EQ(file, out) << kit::headless::Transcript();
    EXPECT_FALSE(run);
    const PDF_GMX_State& s = PDF_GMX();
    EXPECT_EQ(s.cell_text, c.cell);
    EXPECT_EQ(s.group_text, c.group);
    for (const std::string& a : c.atoms) EXPECT_NE(s.atom_text.find(a), std::string::npos) << s.atom_text;
    const std::vector<std::string> lines = Read_Lines(out);
    ASSERT_GE(lines.size(), 12u);
    EXPECT_EQ(lines[0], "PATTERN_1   1.00");
    EXPECT_EQ(lines[1], "Title   GMX-file imported from file:" + kData + c.file);
    // The resource defaults.
    EXPECT_EQ(lines[3], "PDF_RANGE    0.5000   0.0100  20.0000");
    EXPECT_EQ(lines[4], "QMAX    30.0000");
    EXPECT_EQ(lines[5], "DAMP     0.0120");
    EXPECT_EQ(lines[6], "BROAD    0.0200");
    EXPECT_EQ(lines[7], "JOBTYPE Neutrons");
    EXPECT_EQ(lines[8], "PHASE_01   1.00");
    EXPECT_TRUE(Has(lines, "Spgr  " + std::string(c.group)));
    EXPECT_EQ(lines.back(), "DELTAS   0.1000   0.2000");
    EXPECT_FALSE(osys::File_Exists(out + ".tmp~"));
  }
}

TEST_F(PDF_File, A_Typed_Crystal_Is_Kept_And_Its_Last_Line_Read_Without_A_Line_Break) {
  const std::string out = dir_ + "typed.gmx";
  std::string file;
  bool run = false;
  // X-rays, the run button, and an atom text whose last line has no line break.
  Run("field 184 1709 4.5937 4.5937 2.9587 90 90 90\nfield 184 1373 P 42/m n m\n"
      "field 184 1687 Atom Ti Ti 0 0 0 0.4 1.0\n"
      "field 184 1701 1\nfield 184 1707 " + out + "\npush 184 1708\n",
      file, run);
  ASSERT_EQ(file, out) << kit::headless::Transcript();
  EXPECT_TRUE(run);
  EXPECT_EQ(PDF_GMX().atoms.N_Atoms, 1);   // the typed line has no line break
  std::vector<std::string> lines = Read_Lines(out);
  EXPECT_TRUE(Has(lines, "Ti"));
  EXPECT_EQ(lines[1], "Title   GMX-file created by Grafel-2006:");
  EXPECT_EQ(lines[7], "JOBTYPE X-rays");
  // Opened again: the same crystal, parameters, name and radiation; Cancel returns blank.
  Run("push 184 2\n", file, run);
  EXPECT_EQ(file, "");
  EXPECT_FALSE(run);
  const std::string t = kit::headless::Transcript();
  EXPECT_NE(t.find("typed.gmx"), std::string::npos);
  Run("push 184 1706\n", file, run);
  EXPECT_EQ(file, out);
  lines = Read_Lines(out);
  EXPECT_EQ(lines[7], "JOBTYPE X-rays");
}

TEST_F(PDF_File, A_Bad_Atoms_Panel_Is_Refused_And_A_Cancelled_Import_Still_Names_Its_File) {
  const std::string out = dir_ + "bad.gmx";
  std::ofstream(out) << "kept\n";
  std::string file;
  bool run = false;
  Run("field 184 1709 4 4 4 90 90 90\nfield 184 1373 P 1\nfield 184 1687 Atom Ti Ti x y z\n"
      "field 184 1707 " + out + "\npush 184 1706\nbox ok\npush 184 1452\nfile cancel\npush 184 2\n",
      file, run);
  EXPECT_NE(kit::headless::Transcript().find("Error reading the atoms panel!"), std::string::npos);
  EXPECT_EQ(file, "");
  EXPECT_EQ(Read_Lines(out), std::vector<std::string>{"kept"});   // nothing the user owns is damaged
  EXPECT_TRUE(PDF_GMX().imported);
  // Two atoms, the second without a line break after it; blank lines are skipped.
  ASSERT_TRUE(Read_Crystal_From_Texts("4.5937 4.5937 2.9587 90 90 90", "P 42/m n m",
                                      "Atom Ti Ti 0 0 0 0.4 1.0\r\n\r\nAtom O O 0.3048 0.3048 0 0.6 1.0"));
  EXPECT_EQ(PDF_GMX().atoms.N_Atoms, 2);
  // Lines that are not atom lines give an empty list and no atom lines in the file.
  ASSERT_TRUE(Read_Crystal_From_Texts("4 4 4 90 90 90", "P 1", "Ti 0 0 0\r\n"));
  EXPECT_EQ(PDF_GMX().atoms.N_Atoms, 0);
  const std::vector<std::string> lines = PDF_GMX_Lines();
  EXPECT_FALSE(Has(lines, "Atom "));
  EXPECT_TRUE(lines[1].find("imported from file:") != std::string::npos);
  // A file without atoms is refused with its message.
  std::ofstream(dir_ + "empty.cif") << "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n";
  Run("push 184 1452\nfile " + dir_ + "empty.cif\nbox ok\npush 184 2\n", file, run);
  const std::string t = kit::headless::Transcript();
  EXPECT_TRUE(t.find("The number of atoms is zero!, Check the CIF file") != std::string::npos ||
              t.find("Error Message") != std::string::npos)
      << t;
}

}  // namespace
