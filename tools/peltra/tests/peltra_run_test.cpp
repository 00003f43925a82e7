// The peltra program run as a child process on CIF files and buffer lists of ours: the
// control file it writes (read back by rivanoc), its failures and the control file a failed
// run leaves alone. Betas checked against cctbx (adptbx.u_cif_as_u_star, u_star_as_beta).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/text/fixed_text.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Peltra_Run : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("peltra_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* f : {"rutile.cif", "mono.cif", "rutile.dat", "p21c.cif", "p21c_moved.cif", "c2c.cif", "c2c_moved.cif",
                          "p4.ins", "p4_moved.ins"})
      fs::copy_file(fs::path(RVS_TEST_DATA) / f, dir_ / f);
  }
  int Run(const std::string& program, std::vector<std::string> args) {
    args.insert(args.begin(), program);
    osys::Run_Options opt;
    opt.working_directory = dir_.string();
    opt.stdin_file = "/dev/null";
    opt.stdout_file = (dir_ / "screen.txt").string();
    const osys::Run_Result r = osys::Run(args, opt);
    EXPECT_TRUE(r.started) << r.message;
    screen_ = Slurp(dir_ / "screen.txt");
    return r.exit_status;
  }
  fs::path dir_;
  std::string screen_;
};

TEST_F(Peltra_Run, ACifBecomesAControlFileThatRivanocRuns) {
  ASSERT_EQ(Run(PELTRA_PATH, {"rutile.cif"}), 0) << screen_;
  const std::string pcr = Slurp(dir_ / "rutile.pcr");
  EXPECT_EQ(pcr.rfind("COMM  Phases extracted from file: rutile.cif\n", 0), 0u);
  EXPECT_NE(pcr.find("! Files => DAT-file: rutile.dat,  PCR-file: rutile"), std::string::npos);
  EXPECT_NE(pcr.find("   0   7   1  -5   2   0   1   0   0   0   0   0   0   0   0   0   0   0   1\n"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("P 42/m n m"), std::string::npos);
  EXPECT_NE(pcr.find("   0.004133  -0.007618   0.006255   0.018961"), std::string::npos);
  EXPECT_NE(pcr.find("Ti1    Ti      0.00000  0.00000  0.00000  0.42000   0.12500"), std::string::npos) << pcr;
  ASSERT_EQ(Run(RIVANOC_PATH, {"rutile"}), 0) << screen_;
  EXPECT_NE(screen_.find("Normal end"), std::string::npos) << screen_;
  EXPECT_TRUE(fs::exists(dir_ / "rutile.prf"));
}

TEST_F(Peltra_Run, ThermalParametersAndAStoredBetaPhase) {
  ASSERT_EQ(Run(PELTRA_PATH, {"mono.cif"}), 0) << screen_;
  const std::string pcr = Slurp(dir_ / "mono.pcr");
  // B 0 and 0.004 become 1.0, 0.005 stays; the anisotropic atom has N_t 2 and Biso 0.
  EXPECT_NE(pcr.find("Fe1    Fe      0.10000  0.20000  0.30000  1.00000"), std::string::npos) << pcr;
  EXPECT_NE(pcr.find("O1     O       0.25000  0.40000  0.10000  1.00000"), std::string::npos);
  EXPECT_NE(pcr.find("O2     O       0.60000  0.10000  0.70000  0.00500"), std::string::npos);
  EXPECT_NE(pcr.find("C1     C       0.30000  0.70000  0.20000  0.00000   1.00000   0   0   2"), std::string::npos);
  // cctbx: 0.008694 0.006676 0.006558 0.000637 0.001656 -0.000890.
  const std::string betas = "      0.00869  0.00668  0.00656  0.00064  0.00166  -0.00089\n";
  EXPECT_NE(pcr.find(betas), std::string::npos) << pcr;
  // That control file as the structure of a phase: its betas are betas, not U.
  std::ofstream(dir_ / "list.buf") << "mono.pcr\nrutile.cif\n";
  ASSERT_EQ(Run(PELTRA_PATH, {"list.buf", "1", "inst.irf"}), 0) << screen_;
  EXPECT_NE(screen_.find(" => Phase #  2  file: rutile.cif"), std::string::npos);
  EXPECT_NE(screen_.find(" => TOTAL number of phases:   2"), std::string::npos);
  const std::string two = Slurp(dir_ / "list.pcr");
  EXPECT_NE(two.find(betas), std::string::npos) << two;
  EXPECT_NE(two.find("!  Resolution file for Pattern#   1\ninst.irf\n"), std::string::npos) << two;
  EXPECT_NE(two.find("   0.000000   0.000000   0.000000   0.000000"), std::string::npos);
}

TEST_F(Peltra_Run, AFailedPhaseLeavesTheControlFileAlone) {
  std::ofstream(dir_ / "list.pcr") << "the control file of an earlier run\n";
  std::ofstream(dir_ / "list.buf") << "missing.cif\nrutile.cif\nnoextension\nthing.xyz\n";
  EXPECT_NE(Run(PELTRA_PATH, {"list.buf"}), 0);
  EXPECT_NE(screen_.find(" => ERROR: The file missing.cif does not exist"), std::string::npos) << screen_;
  EXPECT_NE(screen_.find(" => ERROR: Impossible to detect the type of atoms data"), std::string::npos);
  EXPECT_NE(screen_.find(" => ERROR: Unknown kind of structure file"), std::string::npos);
  EXPECT_EQ(Slurp(dir_ / "list.pcr"), "the control file of an earlier run\n");
  // More atoms than the control file holds (830 over all phases).
  std::string big = Slurp(dir_ / "rutile.cif");
  big = big.substr(0, big.find("Ti1 Ti")) ;
  std::ostringstream atoms;
  for (int k = 0; k < 420; ++k) atoms << "C" << k << " C 0.1 0.2 0." << (k % 9 + 1) << " 1.0 1.0\n";
  std::ofstream(dir_ / "big.cif") << big << atoms.str();
  std::ofstream(dir_ / "pair.buf") << "big.cif\nbig.cif\n";
  EXPECT_NE(Run(PELTRA_PATH, {"pair.buf"}), 0);
  EXPECT_NE(screen_.find("Too many atoms: the phases hold more than 830 atoms together"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "pair.pcr"));
}

// Lead sulfate with a blank line in its operator and atom loops: every atom and operator
// reaches the control file. A damaged copy (a loop cut short, a coordinate that is no
// number, beta = 0 in a monoclinic group) ends with the reader's message and no control
// file, so that rivanoc has none to run.
TEST_F(Peltra_Run, BlankLinesAreReadAndDamagedCifFilesRefused) {
  const std::string cell = "data_pbso4\n_cell_length_a 8.482\n_cell_length_b 5.398\n_cell_length_c 6.959\n";
  const std::string ops = "_symmetry_space_group_name_H-M 'P n m a'\nloop_\n_symmetry_equiv_pos_as_xyz\n"
                          "x,y,z\n-x+1/2,-y,z+1/2\n-x,y+1/2,-z\nx+1/2,-y+1/2,-z+1/2\n\n"
                          "-x,-y,-z\nx+1/2,y,-z+1/2\nx,-y+1/2,z\n-x+1/2,y+1/2,z+1/2\n";
  const std::string head = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n";
  const std::string sites = "Pb1 Pb 0.1879 0.25 0.1670 1.2\nS1 S 0.0633 0.25 0.6842 0.7\n\n"
                            "O1 O 0.9083 0.25 0.5953 1.4\nO2 O 0.1934 0.25 0.5437 1.3\n\nO3 O 0.0811 0.0272 0.8089 1.3\n";
  std::ofstream(dir_ / "pbso4.cif") << cell << ops << head << sites;
  ASSERT_EQ(Run(PELTRA_PATH, {"pbso4.cif"}), 0) << screen_;
  const std::string pcr = Slurp(dir_ / "pbso4.pcr");
  EXPECT_NE(pcr.find("P n m a"), std::string::npos) << pcr;
  for (const char* label : {"Pb1 ", "S1 ", "O1 ", "O2 ", "O3 "}) EXPECT_NE(pcr.find(label), std::string::npos) << label;
  EXPECT_EQ(pcr.find("Unknown"), std::string::npos) << pcr;

  const struct {
    std::string text;
    const char* message;
  } damaged[] = {
      {cell + ops + head + sites.substr(0, sites.find(" 0.8089")),
       "bad.cif: Loop _atom_site_label: its 28 values are not a whole number of records of 6; line 30 holds 4"},
      {cell + ops + head + "Pb1 Pb nan 0.25 0.1670 1.2\n", "bad.cif: _atom_site_fract_x of Pb1 (line 24): 'nan' is not a number"},
      {cell + ops + head + "Pb1 Pb -. 0.25 0.1670 1.2\n", "bad.cif: _atom_site_fract_x of Pb1 (line 24): '-.' is not a number"},
      {"data_m\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 0\n"
       "_symmetry_space_group_name_H-M 'P 21/c'\n" + head + "Pb1 Pb 0.1 0.2 0.3 1.0\n",
       "bad.cif: _cell_angle_beta (line 5): 0 is no cell angle: it must lie between 0 and 180 degrees"},
  };
  for (const auto& c : damaged) {
    SCOPED_TRACE(c.message);
    fs::remove(dir_ / "bad.pcr");
    std::ofstream(dir_ / "bad.cif") << c.text;
    EXPECT_NE(Run(PELTRA_PATH, {"bad.cif"}), 0);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    EXPECT_FALSE(fs::exists(dir_ / "bad.pcr"));
    EXPECT_NE(Run(RIVANOC_PATH, {"bad"}), 0);
  }
}

// The tensors' loop before the atoms' loop (the order of mineral databases) converts as the
// other order does; a SHELX coordinate without a digit is refused naming the file and line.
TEST_F(Peltra_Run, LoopsInEitherOrderAndCoordinatesWithoutDigits) {
  const std::string head = "data_ni\n_cell_length_a 3.524\n_cell_length_b 3.524\n_cell_length_c 3.524\n"
                           "_symmetry_space_group_name_H-M 'F m -3 m'\n";
  const std::string aniso = "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                            "_atom_site_aniso_U_23\nNi1 0.005 0.005 0.005 0 0 0\n";
  const std::string sites = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                            "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
                            "Ni1 Ni 0 0 0 0.005\n";
  std::ofstream(dir_ / "after.cif") << head << sites << aniso;
  std::ofstream(dir_ / "before.cif") << head << aniso << sites;
  ASSERT_EQ(Run(PELTRA_PATH, {"after.cif"}), 0) << screen_;
  ASSERT_EQ(Run(PELTRA_PATH, {"before.cif"}), 0) << screen_;
  std::string after = Slurp(dir_ / "after.pcr"), before = Slurp(dir_ / "before.pcr");
  EXPECT_NE(before.find("Ni1"), std::string::npos) << before;
  // the files differ in their names only
  for (std::size_t at = after.find("after"); at != std::string::npos; at = after.find("after")) after.replace(at, 5, "before");
  EXPECT_EQ(after, before);

  std::ofstream(dir_ / "salt.ins") << "TITL salt\nCELL 0.71073 5.64 5.64 5.64 90 90 90\nLATT 4\nSFAC NA CL\n"
                                       "UNIT 4 4\nNA1 1 0 0 0 11 0.01\nCL1 2 0.5 -. 0.5 11 0.01\nEND\n";
  std::ofstream(dir_ / "salt.buf") << "salt.ins\n";
  EXPECT_EQ(Run(PELTRA_PATH, {"salt.buf"}), 1);
  EXPECT_NE(screen_.find("salt.ins: Line 7 (atom CL1): '-.' is not a number"), std::string::npos) << screen_;
  EXPECT_FALSE(fs::exists(dir_ / "salt.pcr"));
}

// Anisotropic atoms of a SHELX result file written U11 U22 U33 = and the three others on the
// next line (or cut after U22) were refused for their ten words: every atom is read, and a
// control file of all seven written.
TEST_F(Peltra_Run, ShelxAtomsContinuedAfterAnyWord) {
  fs::copy_file(fs::path(RVS_TEST_DATA) / "aniso_continued.res", dir_ / "aniso_continued.res");
  std::ofstream(dir_ / "aniso.buf") << "aniso_continued.res\n";
  ASSERT_EQ(Run(PELTRA_PATH, {"aniso.buf"}), 0) << screen_;
  const std::string pcr = Slurp(dir_ / "aniso.pcr");
  for (const char* label : {"O1 ", "O2 ", "C1 ", "C2 ", "O3 ", "H2 ", "H3 "})
    EXPECT_NE(pcr.find(std::string("\n") + label), std::string::npos) << label << "\n" << pcr;
  EXPECT_NE(pcr.find("0.21542  0.12877  0.40413"), std::string::npos) << pcr;
}

// A REM or comment line longer than the units read ended a SHELX file before its atoms
// (a control file of Nat 0 and exit status 0) and a CIF loop after some of them: refused,
// naming the file and the line, and no control file is written.
TEST_F(Peltra_Run, LineLongerThanTheUnitsReadIsRefused) {
  const std::string huge(1048580, ' ');
  const struct {
    const char* file;
    std::string text;
    const char* line;
  } cases[] = {
      {"salt.ins", "TITL salt\nCELL 0.71073 5.64 5.64 5.64 90 90 90\nLATT 4\nSYMM -X, -Y, Z\nSFAC NA CL\nUNIT 4 4\n"
                   "REM " + huge + "\nNA1 1 0 0 0 11 0.01\nCL1 2 0.5 0.5 0.5 11 0.01\nEND\n",
       "Line 7 of the file salt.ins cannot be read: a line is longer than 1048576 characters"},
      {"salt.cif", "data_salt\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
                   "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                   "_atom_site_fract_y\n_atom_site_fract_z\nNa1 0 0 0\n#" + huge + "\nCl1 0.5 0.5 0.5\n",
       "Line 12 of the file salt.cif cannot be read: a line is longer than 1048576 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(dir_ / c.file) << c.text;
    // A SHELX file is read from a buffer list.
    std::ofstream(dir_ / "salt.buf") << c.file << "\n";
    EXPECT_EQ(Run(PELTRA_PATH, {std::string(c.file).ends_with(".cif") ? c.file : "salt.buf"}), 1);
    EXPECT_NE(screen_.find(c.line), std::string::npos) << screen_.substr(0, 2000);
    EXPECT_FALSE(fs::exists(dir_ / "salt.pcr"));
  }
}

// An instruction of a SHELX file is the first word of its line: a TITL or REM line that
// holds "cell", "latt", "symm" or "sfac" was taken for the instruction (a REM with seven
// numbers gave the cell, a REM with words gave the scattering types, a title with "cell"
// refused the file as having none). The file with such lines makes the control file of the
// file without them.
TEST_F(Peltra_Run, InstructionsAreTheFirstWordsOfTheirLines) {
  const std::string body = "CELL 0.71073 5.64 5.64 5.64 90 90 90\nZERR 4 0.001 0.001 0.001 0 0 0\nLATT 4\n"
                           "SYMM -X, -Y, Z\nSYMM -X, Y, -Z\nSYMM Z, X, Y\nSYMM Y, X, -Z\nSFAC NA CL\nUNIT 4 4\n"
                           "FVAR 1.0\nNA1 1 0 0 0 11 0.01\nCL1 2 0.5 0.5 0.5 11 0.01\nEND\n";
  const std::string plain = "TITL salt\n" + body;
  std::string noisy = "TITL salt\nREM cell 1 2 3 4 5 6 7 was a first guess; latt 1 and symm x, y, -z too\n"
                      "REM the sfac line once read K BR, and fvar 0.5\n" + body;
  noisy.insert(noisy.find("NA1"), "REM unit 9 9, cell and sfac as above\n");
  std::string pcr[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    std::ofstream(dir_ / "salt.ins") << (k == 0 ? plain : noisy);
    std::ofstream(dir_ / "salt.buf") << "salt.ins\n";
    fs::remove(dir_ / "salt.pcr");
    ASSERT_EQ(Run(PELTRA_PATH, {"salt.buf"}), 0) << screen_.substr(0, 2000);
    pcr[k] = Slurp(dir_ / "salt.pcr");
  }
  EXPECT_EQ(pcr[1], pcr[0]);
  EXPECT_NE(pcr[0].find("F m -3 m"), std::string::npos) << pcr[0];
  EXPECT_NE(pcr[0].find("5.640000"), std::string::npos) << pcr[0];
  // A title that holds "cell" no longer hides the CELL line.
  std::ofstream(dir_ / "salt.ins") << "TITL rock salt: one cell, two sites\n" + body;
  fs::remove(dir_ / "salt.pcr");
  EXPECT_EQ(Run(PELTRA_PATH, {"salt.buf"}), 0) << screen_.substr(0, 2000);
  EXPECT_TRUE(fs::exists(dir_ / "salt.pcr"));
}

// A SHELX CELL line that gives no cell (a length of 0, a word, a value missing) is refused
// with its line and text; the refusal once said there was no CELL instruction at all.
TEST_F(Peltra_Run, ShelxCellLineThatGivesNoCellIsNamed) {
  const std::string rest = "LATT 4\nSFAC NA CL\nUNIT 4 4\nNA1 1 0 0 0 11 0.01\nCL1 2 0.5 0.5 0.5 11 0.01\nEND\n";
  std::ofstream(dir_ / "salt.buf") << "salt.ins\n";
  const std::string no_cell = "' gives no cell: the wavelength and six cell parameters are needed, the lengths above 0";
  const struct {
    const char* cell;
    std::string says;
  } cases[] = {{"CELL 0.71073 0.0 5.64 5.64 90 90 90", "'CELL 0.71073 0.0 5.64 5.64 90 90 90" + no_cell},
               // the value the rule refuses is named
               {"CELL 0.71073 nan 5.64 5.64 90 90 90", "the length a 'nan' is no finite number"},
               {"CELL 0.71073 5.64 5.64 5.64 90 90", "'CELL 0.71073 5.64 5.64 5.64 90 90" + no_cell}};
  for (const auto& [cell, says] : cases) {
    SCOPED_TRACE(cell);
    std::ofstream(dir_ / "salt.ins") << "TITL salt\n" << cell << "\n" << rest;
    EXPECT_EQ(Run(PELTRA_PATH, {"salt.buf"}), 1);
    EXPECT_NE(screen_.find("salt.ins: Line 2 (CELL): " + says), std::string::npos) << screen_;
    EXPECT_FALSE(fs::exists(dir_ / "salt.pcr"));
  }
  // Without a CELL line the file holds no cell.
  std::ofstream(dir_ / "salt.ins") << "TITL salt\n" << rest;
  EXPECT_EQ(Run(PELTRA_PATH, {"salt.buf"}), 1);
  EXPECT_NE(screen_.find("salt.ins: No cell in this file: a CELL instruction"), std::string::npos) << screen_;
}

// The calculated profile of a .prf file: the Ycal of each point, in 2theta order.
std::vector<double> Calculated_Profile(const std::string& prf) {
  std::vector<double> y;
  std::istringstream in(prf);
  std::string line;
  while (std::getline(in, line) && line.rfind(" 2Theta", 0) != 0) {
  }
  while (std::getline(in, line)) {
    std::istringstream v(line);
    double t = 0, obs = 0, calc = 0, diff = 0, back = 0;
    if (!(v >> t >> obs >> calc >> diff >> back)) break;
    y.push_back(calc);
  }
  return y;
}

// A structure whose group is a tabulated setting at another origin, which no symbol names,
// gets its whole list of operators (Isy 3, SYMM lines) under the symbol of that setting:
// rivanoc reads it in the group of the file and calculates the pattern of the same
// structure given at the setting's origin. Peltra wrote "Unknown" and no operators, and
// rivanoc refused the file.
TEST_F(Peltra_Run, AGroupAtAnotherOriginIsWrittenWithItsOperators) {
  std::ofstream(dir_ / "p4.buf") << "p4.ins\n";
  std::ofstream(dir_ / "p4_moved.buf") << "p4_moved.ins\n";
  const struct {
    const char *moved, *plain, *symbol, *counts, *origin;
    std::vector<std::string> symm;
  } cases[] = {
      {"p21c_moved.cif", "p21c.cif", "P 1 21/c 1", "   4   1   2   0", "(1/4,0,1/4)",
       {"SYMM x,y,z", "SYMM -x+1/2,y+1/2,-z", "SYMM -x+1/2,-y,-z+1/2", "SYMM x,-y+1/2,z+1/2"}},
      {"c2c_moved.cif", "c2c.cif", "C 1 2/c 1", "   8   1   2   0", "(1/4,1/6,1/12)",
       {"SYMM x,y,z", "SYMM -x+1/2,y,-z+2/3", "SYMM -x+1/2,-y+1/3,-z+1/6", "SYMM x,-y+1/3,z+1/2", "SYMM x+1/2,y+1/2,z",
        "SYMM -x,y+1/2,-z+2/3", "SYMM -x,-y+5/6,-z+1/6", "SYMM x+1/2,-y+5/6,z+1/2"}},
      {"p4_moved.buf", "p4.buf", "P 4", "   4   1   4   0", "(1/8,0,0)",
       {"SYMM x,y,z", "SYMM -y+1/8,x+7/8,z", "SYMM -x+1/4,-y,z", "SYMM y+1/8,-x+1/8,z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moved);
    std::vector<double> profile[2];
    for (int k = 0; k < 2; ++k) {
      const std::string file = k == 0 ? c.moved : c.plain;
      const std::string code = file.substr(0, file.find('.'));
      ASSERT_EQ(Run(PELTRA_PATH, {file}), 0) << screen_;
      const std::string pcr = Slurp(dir_ / (code + ".pcr"));
      EXPECT_NE(pcr.find(ftext::Fixed(c.symbol, 25) + "<--Space group symbol\n"), std::string::npos) << pcr;
      if (k == 0) {
        std::string block = "!Nsym Cen Laue MagMat\n" + std::string(c.counts) + "\n!\n";
        for (const std::string& l : c.symm) block += l + "\n";
        EXPECT_NE(pcr.find(block + "!\n"), std::string::npos) << pcr;
      } else {
        EXPECT_EQ(pcr.find("SYMM"), std::string::npos) << pcr;
      }
      fs::copy_file(dir_ / "rutile.dat", dir_ / (code + ".dat"), fs::copy_options::overwrite_existing);
      ASSERT_EQ(Run(RIVANOC_PATH, {code}), 0) << screen_;
      if (k == 0)
        EXPECT_NE(Slurp(dir_ / (code + ".out")).find("Their group is that of '" + std::string(c.symbol) +
                                                     "' with its origin at " + c.origin),
                  std::string::npos);
      profile[k] = Calculated_Profile(Slurp(dir_ / (code + ".prf")));
    }
    ASSERT_EQ(profile[0].size(), profile[1].size());
    ASSERT_GT(profile[0].size(), 1000u);
    const double top = *std::max_element(profile[1].begin(), profile[1].end());
    double worst = 0;
    for (std::size_t i = 0; i < profile[0].size(); ++i) worst = std::max(worst, std::fabs(profile[0][i] - profile[1][i]));
    EXPECT_LT(worst, 1e-3 * top);
  }
}

// A phase that rivanoc would refuse is not written, and the run says why, naming the
// operator: a 2-fold along [110], which no tabulated setting of 2/m has (Peltra wrote 'P 1'
// with its two operators and exit status 0, and rivanoc refused the file), and a cell that
// the operators of P 4 do not keep (refused by the CIF reader, naming the line). The same P 4 in a cell it keeps is written, and rivanoc
// runs it.
TEST_F(Peltra_Run, APhaseTheRefinementRefusesIsNotWritten) {
  const auto cif = [&](const std::string& code, const std::string& cell, const std::string& ops) {
    std::istringstream values(cell);
    std::string text = "data_" + code + "\n";
    for (const char* item : {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"}) {
      std::string v;
      values >> v;
      text += std::string("_cell_") + item + " " + v + "\n";
    }
    std::ofstream(dir_ / (code + ".cif")) << text << "loop_\n_symmetry_equiv_pos_as_xyz\n" << ops
                                          << "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                                             "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
                                             "Fe1 Fe 0.35 0.2 0.55 0.6\n";
    return code + ".cif";
  };
  const std::string p4 = "x,y,z\n-y,x,z\n-x,-y,z\ny,-x,z\n";
  const struct {
    const char* code;
    const char* cell;
    std::string ops;
    const char* says;
  } refused[] = {
      {"diagonal", "5 5 7 90 90 100", "x,y,z\ny,x,-z\n",
       "The operators of phase  1 hold the element 2 x,x,0 (y,x,-z). No tabulated setting of the Laue class 2/m has that "
       "axis: give the operators and the cell in the axes of one"},
      {"tetragonal", "5 5.3 7 90 90 90", p4,
       "The operator '-y,x,z' of line 11 of tetragonal.cif is no isometry of the cell 5.0000 5.3000 7.0000 90.0000 90.0000 90.0000"},
      {"gamma_off", "5 5 7 90 90 90.02", p4,
       "The operator '-y,x,z' of line 11 of gamma_off.cif is no isometry of the cell 5.0000 5.0000 7.0000 90.0000 90.0000 90.0200"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Run(PELTRA_PATH, {cif(c.code, c.cell, c.ops)}), 1);
    EXPECT_NE(screen_.find(std::string(" => ERROR: ") + c.says + "\n"), std::string::npos) << screen_;
    EXPECT_FALSE(fs::exists(dir_ / (std::string(c.code) + ".pcr")));
  }
  ASSERT_EQ(Run(PELTRA_PATH, {cif("kept", "5 5 7 90 90 90", p4)}), 0) << screen_;
  EXPECT_NE(Slurp(dir_ / "kept.pcr").find("P 4                      <--Space group symbol"), std::string::npos);
  fs::copy_file(dir_ / "rutile.dat", dir_ / "kept.dat");
  EXPECT_EQ(Run(RIVANOC_PATH, {"kept"}), 0) << screen_;
  // A cell kept to the rounding of its values (gamma 90.01) is written as the Laue class of the
  // operators holds it, and said so.
  ASSERT_EQ(Run(PELTRA_PATH, {cif("rounded", "5 5 7 90 90 90.01", p4)}), 0) << screen_;
  EXPECT_NE(screen_.find(" => gamma of phase 1 is written 90.000000 (the file gave 90.01): the Laue class 4/m of its "
                         "operators holds it at 90 degrees"),
            std::string::npos)
      << screen_;
  EXPECT_NE(Slurp(dir_ / "rounded.pcr").find("   5.000000   5.000000   7.000000  90.000000  90.000000  90.000000"),
            std::string::npos);
  fs::copy_file(dir_ / "rutile.dat", dir_ / "rounded.dat");
  EXPECT_EQ(Run(RIVANOC_PATH, {"rounded"}), 0) << screen_;
  // A list that is no group (-y,z,-x typed y,-z,-x) is said to be so, naming the product it
  // lacks, where the group of order 12 it generates was written without a word.
  ASSERT_EQ(Run(PELTRA_PATH, {cif("notgroup", "5 5 5 90 90 90", "x,y,z\n-z,-x,y\ny,-z,-x\n")}), 0) << screen_;
  EXPECT_NE(screen_.find(" => WARNING: the operators of notgroup.cif are no group: -z,-x,y times -z,-x,y gives -y,z,-x, "
                         "which the file does not list (is an operator mistyped?); the phase is written in the group they "
                         "generate, of 12 operators\n"),
            std::string::npos)
      << screen_;
  // A whole list says nothing.
  ASSERT_EQ(Run(PELTRA_PATH, {cif("group", "5 6 7 90 90 90", "x,y,z\n-x,-y,z\n-x,y,-z\nx,-y,-z\n")}), 0) << screen_;
  EXPECT_EQ(screen_.find("are no group"), std::string::npos) << screen_;
}

TEST_F(Peltra_Run, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"RUTILE.CIF"}, "The program should be invoked with the name of a CIF file or a buffer file!"},
      {{"rutile.cif", "abc"}, " => Bad number for the IRF file !"},
      {{"none.buf"}, "Error opening the file: none.buf"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Run(PELTRA_PATH, c.args), 0);
    EXPECT_NE(screen_.find(c.message), std::string::npos) << screen_;
    EXPECT_EQ(screen_.find("Press <enter>"), std::string::npos);   // no terminal: no closing prompt
  }
  EXPECT_EQ(Run(PELTRA_PATH, {}), 2);   // nothing to convert: a wrong command line
}

}  // namespace
