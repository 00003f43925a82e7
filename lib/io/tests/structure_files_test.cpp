/*
 * Feeds small structure files, most of them built inside the tests, to Read_Structure_File and
 * checks the cell, space group and atom list that come out. Failures are seen through the shared
 * flag Structure_IO_Error and its message, so a test that expects success after a failure clears
 * them first with Reset_Structure_IO_Error. The cases cover the choice of reader by mode word,
 * line lists used in place of a file, limits on line length, a round trip through Write_GMX, and
 * numbers with a plus sign.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/io/gmx_writer.h"
#include "lib/io/phase_splitters.h"
#include "lib/io/structure_files.h"
#include "lib/io/tests/io_test_support.h"
#include "lib/symmetry/space_groups.h"
#include "platform/units/unit_faults.h"

namespace gemlat {
namespace {

using io_test::Msg;
using io_test::T;

// The shared fixture is used unchanged. Make writes a text under the given name and returns its
// path, while Path only builds a path, which lets a test name a file that does not exist.
class StructureFiles : public io_test::Files {};

const char* kGmx =
    "Title  Spinel test\n"
    "Cell 8.4(1) 8.4 8.4 90 90 90\n"
    "Spgr F d -3 m\n"
    "Atom Mg1 Mg 0.125 0.125 0.125 0.5 1.0\n"
    "Atom O1 O 0.26(1) 0.26 0.26 0.6\n"
    "  b_ij 1 1 1 0 0 0\n";

TEST_F(StructureFiles, ModeWordsChooseTheReader) {
  const std::string cif = Make("s.cif",
                               "data_x\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n"
                               "_symmetry_space_group_name_H-M 'P m -3 m'\nloop_\n_atom_site_label\n"
                               "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nCs1 0 0 0\n");
  const std::string gmx = Make("s.gmx", kGmx);
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Job_Info_Type job;
  // Case does not matter and neither does a letter after the known word: "cifx" still reaches the
  // CIF reader.
  for (const char* m : {"CIF", "Cif", "cifx"}) {
    Read_Structure_File(cif, cell, spg, atoms, m, std::nullopt, &job);
    ASSERT_FALSE(Structure_IO_Error) << m << Msg();
    EXPECT_EQ(spg.SG_Number, 221) << m;
    EXPECT_EQ(job.Num_Patterns, 0);   // only the .gmx reader fills the job
  }
  // For this keyword file an unknown word such as "xyz" and no mode at all must give the same
  // result as "GMX", including the one pattern in the job.
  for (std::optional<std::string_view> m : {std::optional<std::string_view>("GMX"), std::optional<std::string_view>("xyz"),
                                            std::optional<std::string_view>()}) {
    Read_Structure_File(gmx, cell, spg, atoms, m, std::nullopt, &job);
    ASSERT_FALSE(Structure_IO_Error) << Msg();
    EXPECT_EQ(spg.SG_Number, 227);
    EXPECT_EQ(atoms.N_Atoms, 2);
    EXPECT_EQ(job.Num_Patterns, 1);
  }
  // a line list that holds lines is read instead of the file; an empty one receives them
  File_Line_List_Type list;
  // The list is empty here, so it is filled from the file: six records, the first of them held at
  // 256 characters although the card is much shorter.
  Read_Structure_File(gmx, cell, spg, atoms, "gmx", std::nullopt, nullptr, &list);
  EXPECT_EQ(list.Nlines, 6);
  EXPECT_EQ(list.Line[0].size(), 256u);
  // The list still holds the six lines of the call before, so the path is not needed and its
  // absence is no error.
  Read_Structure_File(Path("not_there.gmx"), cell, spg, atoms, "gmx", std::nullopt, nullptr, &list);
  EXPECT_FALSE(Structure_IO_Error);
  EXPECT_EQ(atoms.N_Atoms, 2);
  // Nlines stays at 6 while the vector is empty. The reader has to notice the mismatch and report
  // it instead of indexing lines that are not there.
  list.Line.clear();   // a count without lines
  Read_Structure_File(gmx, cell, spg, atoms, "gmx", std::nullopt, nullptr, &list);
  EXPECT_TRUE(Structure_IO_Error);

  // a missing file: empty outputs, the cell untouched
  cell.Lengths[0] = 42.0f;
  const std::string missing = Path("missing.cif");
  Read_Structure_File(missing, cell, spg, atoms, "cif");
  EXPECT_EQ(Msg(), "The file " + missing + " contains nothing");
  EXPECT_EQ(atoms.N_Atoms, 0);
  EXPECT_EQ(spg.Multiplicity, 0);
  // The value 42 serves as a marker: it survives only if the failed read leaves the caller's cell
  // alone, while the atom list and the group are emptied.
  EXPECT_FLOAT_EQ(cell.Lengths[0], 42.0f);

  // the keyword file is read in 132 columns: text beyond them is reported with its line,
  // blanks beyond them are not
  const std::string longline = Make("long.gmx", std::string("Cell 5 5 5 90 90 90") + std::string(120, ' ') + "99\nSpgr P 1\n");
  // The Cell card has 19 characters, so the 120 blanks after it put the "99" in columns 140 and
  // 141, past the 132 that are read. Dropping it silently would hide part of the input.
  Read_Structure_File(longline, cell, spg, atoms);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(Msg().substr(0, 40), " => Line 1 holds text beyond column 132,");
  const std::string blanks = Make("blanks.gmx", std::string("Cell 5 5 5 90 90 90") + std::string(180, ' ') + "\nSpgr P 1\n");
  // Clears the error left by the long line, so that the check below speaks for the blank-padded
  // file alone. That card is 199 characters long, with nothing but blanks after column 19.
  Reset_Structure_IO_Error();
  Read_Structure_File(blanks, cell, spg, atoms);
  EXPECT_FALSE(Structure_IO_Error) << Msg();
}

// A line longer than the units read (a comment, blanks or a REM of more than 1048576
// characters) is refused, naming the file and the line, in every reader: it used to end the
// file there, a CIF loop with 3 of its 5 atoms, a SHELX file with none.
TEST_F(StructureFiles, LineLongerThanTheUnitsReadIsNamed) {
  const std::string huge(units::Max_Record_Length + 10, ' ');
  // The long comment stands between the third and fourth site, so a reader that took it for the
  // end of the file would return a plausible but short atom list.
  const std::string sites = "Na1 0 0 0\nNa2 0.5 0.5 0\nNa3 0.5 0 0.5\n#" + huge + "\nNa4 0 0.5 0.5\nCl1 0.5 0.5 0.5\n";
  const std::string cif = Make("long.cif", "data_x\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
                                           "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                                           "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n" + sites);
  const std::string shx = Make("long.ins", "TITL x\nCELL 0.71073 5.64 5.64 5.64 90 90 90\nLATT -1\nSFAC NA CL\n"
                                           "UNIT 4 4\nREM " + huge + "\nNA1 1 0 0 0 11 0.01\nCL1 2 0.5 0.5 0.5 11 0.01\nEND\n");
  const std::string gmx = Make("long.gmx", std::string(kGmx).insert(std::string(kGmx).find("Atom"), "!" + huge + "\n"));
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  // The line numbers follow from the texts above. In the CIF, ten lines of header and loop names
  // and three sites come before the long line, giving 14; in the SHELX file five cards come before
  // the REM, giving 6.
  const struct {
    std::string file;
    const char* mode;
    int line;
  } cases[] = {{cif, "cif", 14}, {shx, "shx", 6}, {gmx, "gmx", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Reset_Structure_IO_Error();
    Read_Structure_File(c.file, cell, spg, atoms, c.mode);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(Msg(), " => Line " + std::to_string(c.line) + " of the file " + c.file +
                         " cannot be read: a line is longer than 1048576 characters");
    EXPECT_EQ(atoms.N_Atoms, 0);
    // The same through a line list, and the phases of the file.
    File_Line_List_Type list;
    Reset_Structure_IO_Error();
    // Loading the lines separately must fail in the same way and leave a count of 0, so that no
    // caller goes on with the lines before the long one.
    Read_File_Line_List(c.file, list);
    EXPECT_TRUE(Structure_IO_Error);
    EXPECT_EQ(list.Nlines, 0);
  }
  int number = 0;
  // The caller provides the room for the result: four names of 20 characters and four line ranges.
  std::vector<std::string> names(4, std::string(20, ' '));
  std::vector<Line_Range> ranges(4);
  Get_Phases_File(cif, number, names, ranges);
  EXPECT_TRUE(Structure_IO_Error);
  EXPECT_EQ(Msg(), " => Line 14 of the file " + cif + " cannot be read: a line is longer than 1048576 characters");
  // A line of 1048576 characters is read.
  const std::string fits = Make("fits.cif", "data_x\n#" + std::string(units::Max_Record_Length - 1, ' ') +
                                                "\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
                                                "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                                                "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n" +
                                                sites.substr(0, sites.find('#')) + "Na4 0 0.5 0.5\nCl1 0.5 0.5 0.5\n");
  Reset_Structure_IO_Error();
  // One "#" and 1048575 blanks make exactly the longest line allowed, which pins the limit from
  // the other side. The sites are cut before their own "#", leaving Na1 to Na3, and Na4 and Cl1
  // are added again, hence five atoms.
  Read_Structure_File(fits, cell, spg, atoms, "cif");
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(atoms.N_Atoms, 5);
}

TEST_F(StructureFiles, GmxWrittenAndReadBack) {
  Cell_Type cell;
  Space_Group_Type spg;
  Atom_List_Type atoms;
  Read_Structure_File(Make("in.gmx", kGmx), cell, spg, atoms);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  // A label of twelve characters and a negative coordinate are set after reading, to test the
  // column layout of the writer with values that the input file does not have.
  ftext::Assign(atoms.Atoms[0].Label, "Mg1longlabel");
  atoms.Atoms[1].X[0] = -0.26f;
  const std::string out = Path("out.gmx");
  // Write_GMX writes to a unit that the caller has opened. The unit is closed again before the
  // file is read back, so that the records are complete on disk.
  ASSERT_EQ(units::Open(21, out, {.status = "replace"}), 0);
  Write_GMX(21, cell, spg, atoms, "Spinel out");
  units::Close(21);
  const auto lines = File_Lines(out);
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "TITLE Spinel out");
  EXPECT_EQ(lines[1], "!  Automatically generated GMX file (Write_GMX)");
  // The input 8.4(1) means a deviation of 0.1, written here with two digits as 8.40(10). Lengths
  // without a deviation get five decimals instead.
  EXPECT_EQ(lines[3], "Cell  8.40(10)        8.40000         8.40000         90.0000         90.0000         90.0000        ");
  EXPECT_EQ(lines[4], "!     Space Group # 227");
  EXPECT_EQ(lines[5], "Spgr  F d -3 m            ");
  EXPECT_EQ(lines[6].substr(0, 21), "!     " + std::string(9, ' ') + "Atom  ");
  EXPECT_EQ(lines[7].substr(0, 30), "Atom    Mg1longlabel  Mg    0.");
  // Labels are set to the right: "Mg1longlabel" here and "O1" in the next card both end in column
  // 20, so the fields after them line up.
  EXPECT_EQ(lines[8].substr(0, 27), "Atom              O1  O    ");
  EXPECT_EQ(lines[8].substr(27, 14), "-0.260(10)    ");   // the sign in the field's first column
  EXPECT_EQ(lines[9].substr(0, 7), "Beta   ");
  EXPECT_EQ(lines[10].substr(0, 7), "!U_ij  ");

  Cell_Type c2;
  Space_Group_Type s2;
  Atom_List_Type a2;
  Read_Structure_File(out, c2, s2, a2);
  ASSERT_FALSE(Structure_IO_Error) << Msg();
  EXPECT_EQ(s2.SG_Number, 227);
  ASSERT_EQ(a2.N_Atoms, 2);
  EXPECT_EQ(T(a2.Atoms[0].Label), "Mg1lo");   // labels read back cut to five characters
  EXPECT_EQ(a2.Atoms[1].Th_Type, "aniso");
  // The tensor passes through the printed Beta values on its way back, so it agrees only to the
  // decimals written; hence a tolerance and not equality.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(a2.Atoms[1].U[k], atoms.Atoms[1].U[k], 1e-5);

  // no atoms
  Atom_List_Type none;
  ASSERT_EQ(units::Open(21, out, {.status = "replace"}), 0);
  // Without a title no TITLE card is written, and the generated-file comment becomes the first
  // line.
  Write_GMX(21, cell, spg, none);
  units::Close(21);
  const auto l2 = File_Lines(out);
  EXPECT_EQ(l2.front(), "!  Automatically generated GMX file (Write_GMX)");
  EXPECT_EQ(l2.back(), "!  No atoms ...");
}

// Numbers written with a plus sign ("+.1882", "+97.5", "1.0E+0") are read in every structure
// format: the SHELX file is read the same by cctbx (iotbx.shelx), the CIF by gemmi.
TEST_F(StructureFiles, PlusSignedNumbersAreRead) {
  std::ifstream in(std::string(RVS_TEST_DATA) + "/two_phases.pcr", std::ios::binary);
  std::stringstream pcr;
  pcr << in.rdbuf();
  std::string phases = pcr.str();
  for (const auto& [from, to] : {std::pair<std::string, std::string>{" 0.35530", "+.35530"}, {" 0.30600", "+.30600"},
                                 {"   5.035000   5.035000", "  +5.035000  +5.035000"}}) {
    // Stops the test if the data file no longer holds the text to be replaced; otherwise the pcr
    // case could pass without a single plus sign in it.
    ASSERT_NE(phases.find(from), std::string::npos) << from;
    phases.replace(phases.find(from), from.size(), to);
  }
  // The four numbers are the expected position of the first atom and the angle beta. They are the
  // same for the three formats written out here, which describe one structure; the pcr text has
  // its own.
  const struct {
    const char* mode;
    std::string name, text;
    float x, y, z, angle;
  } files[] = {
      {"shx", "plus.ins",
       "TITL plus-signed coordinates\nCELL 0.71073 5.4 6.2 7.1 90 +97.5 90\nZERR 2 0.001 0.001 0.001 0 0.01 0\n"
       "LATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nSFAC C O\nUNIT 4 4\nFVAR +1.0\nC1 1 +.1882 +0.25 -.0312 11.00000 +.021\n"
       "O1 2 .3140 +.0456 +.75 11.00000 0.03\nHKLF 4\nEND\n",
       0.1882f, 0.25f, -0.0312f, 97.5f},
      {"gmx", "plus.gmx",
       "Title plus-signed coordinates\nCell 5.4 6.2 7.1 90 +97.5(1) 90\nSpgr P 1 21/c 1\n"
       "Atom C1 C +.1882 +0.25 -.0312 +1.5 +1E+0\nAtom O1 O .3140 +.0456 +.75 1.5\n",
       0.1882f, 0.25f, -0.0312f, 97.5f},
      {"cif", "plus.cif",
       "data_plus\n_cell_length_a 5.4\n_cell_length_b 6.2\n_cell_length_c 7.1\n_cell_angle_alpha 90\n"
       "_cell_angle_beta +97.5(1)\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n"
       "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
       "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\nC1 C +.18820(3) +0.25 -.0312 +.021 1.0E+0\n"
       "O1 O .3140 +.0456 +.75 0.03 +1\n",
       0.1882f, 0.25f, -0.0312f, 97.5f},
      {"pcr", "plus.pcr", phases, 0.0f, 0.0f, 0.3553f, 90.0f},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.mode);
    Cell_Type cell;
    Space_Group_Type spg;
    Atom_List_Type atoms;
    Reset_Structure_IO_Error();
    Read_Structure_File(Make(f.name, f.text), cell, spg, atoms, f.mode);
    ASSERT_FALSE(Structure_IO_Error) << Msg();
    ASSERT_EQ(atoms.N_Atoms, 2);
    const Atom_Type& a = atoms.Atoms[0];
    EXPECT_FLOAT_EQ(a.X[0], f.x);
    EXPECT_FLOAT_EQ(a.X[1], f.y);
    EXPECT_FLOAT_EQ(a.X[2], f.z);
    EXPECT_FLOAT_EQ(cell.Angles[1], f.angle);
    // These two values come from the other replacements: "+.30600" is x of the second atom and
    // "+5.035000" the cell length b.
    if (std::string(f.mode) == "pcr") {
      EXPECT_FLOAT_EQ(atoms.Atoms[1].X[0], 0.306f);
      EXPECT_FLOAT_EQ(cell.Lengths[1], 5.035f);
    } else {
      // Both atoms are fully occupied but written differently, in the CIF as "1.0E+0" and "+1", in
      // the keyword file as "+1E+0" and by leaving the number out. Equal results show that the
      // signed forms were understood.
      EXPECT_FLOAT_EQ(a.Occ, atoms.Atoms[1].Occ);
      // Group 14 is found from LATT and SYMM in the SHELX file and from the symbol P 1 21/c 1 in
      // the other two.
      EXPECT_EQ(spg.SG_Number, 14);
      EXPECT_FLOAT_EQ(atoms.Atoms[1].X[2], 0.75f);
      EXPECT_FLOAT_EQ(atoms.Atoms[1].X[1], 0.0456f);
    }
  }
}

}  // namespace
}  // namespace gemlat
