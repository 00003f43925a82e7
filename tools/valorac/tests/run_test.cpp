// valorac run as a child process on structures of ours.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/os.h"

namespace fs = std::filesystem;

namespace {

std::string Read_All(const fs::path& f) {
  std::ifstream in(f);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Result {
  int status;
  std::string screen;
};

Result Run_In(const fs::path& dir, std::vector<std::string> args) {
  args.insert(args.begin(), VALORAC_PATH);
  osys::Run_Options o;
  o.working_directory = dir.string();
  o.stdout_file = (dir / "screen.txt").string();
  o.stdin_file = "/dev/null";
  const osys::Run_Result r = osys::Run(args, o);
  return {r.exit_status, Read_All(dir / "screen.txt")};
}

fs::path Fresh(const std::string& name) {
  fs::path d = fs::current_path() / ("run_" + name);
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// BVSum column of the summary line of an atom
double Sum_Of(const std::string& summary, const std::string& label) {
  std::istringstream in(summary);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string lab;
    w >> lab;
    if (lab != label) continue;
    const std::size_t par = line.rfind('(');
    const std::size_t start = line.rfind(' ', par) + 1;
    return std::stod(line.substr(start, par - start));
  }
  return -1;
}

}  // namespace

// Bond-valence sums against pymatgen's calculate_bv_sum (its neighbours within 3 A), with
// its own R0 (from the electronegativity parameters) and b = 0.31 forced by BVPAR lines.
TEST(Valorac_Run, Sums_Of_Rutile_And_Perovskite_Match_Pymatgen) {
  struct Case {
    const char* code;
    std::vector<std::pair<const char*, double>> sums;
  } cases[] = {{"rutile", {{"Ti1", 3.767}, {"O1", 1.8835}}},
               {"perovskite", {{"Sr1", 1.4907}, {"Ti1", 3.8428}, {"O1", 1.7778}}}};
  for (const Case& c : cases) {
    const fs::path d = Fresh(c.code);
    fs::copy_file(fs::path(RVS_TEST_DATA) / (std::string(c.code) + ".gmx"), d / (std::string(c.code) + ".gmx"));
    const Result r = Run_In(d, {std::string(c.code) + ".gmx"});
    EXPECT_EQ(r.status, 0) << r.screen;
    const std::string summary = Read_All(d / (std::string(c.code) + "_sum.bvs"));
    for (const auto& [label, ref] : c.sums) EXPECT_NEAR(Sum_Of(summary, label), ref, 0.01) << c.code << " " << label;
    // the summary is shown on the console by the program itself
    EXPECT_NE(r.screen.find("Summary of Bond-Valence calculations"), std::string::npos);
    EXPECT_NE(r.screen.find(" => Normal End of: PROGRAM VALORAC "), std::string::npos);
    EXPECT_TRUE(fs::exists(d / (std::string(c.code) + "_gen.cif")));
    const std::string listing = Read_All(d / (std::string(c.code) + ".bvs"));
    EXPECT_NE(listing.find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"), std::string::npos)
        << listing.substr(0, 3000);
  }
}

TEST(Valorac_Run, Fatal_Stops_Exit_Non_Zero) {
  const fs::path d = Fresh("fatal");
  Result r = Run_In(d, {"nothing"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find(" File: nothing.gmx (or .cif) does'nt exist!"), std::string::npos) << r.screen;
  // an anion the parameter tables do not know stops the run in the table set-up
  std::ofstream(d / "bad.gmx") << "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                                  "Atom Ti1 Ti4+ 0 0 0 0.4\nAtom O1 At1- 0.3048 0.3048 0 0.5\n";
  r = Run_In(d, {"bad"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("    Setting Table: "), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find(" => PROGRAM VALORAC finished in error!"), std::string::npos);
  // sixteen BVPAR lines: refused with a message
  std::string many = "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti4+ 0 0 0 0.4\n"
                     "Atom O1 O2- 0.3048 0.3048 0 0.5\n";
  for (int i = 0; i < 16; ++i) many += "BVPAR TI+4 O-2 1.815 0.37\n";
  std::ofstream(d / "many.gmx") << many;
  r = Run_In(d, {"many"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("More than 15 BVPAR lines"), std::string::npos) << r.screen;
  // a parameter line short of its values: the message, the files, a non-zero end
  std::ofstream(d / "short.gmx") << "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                                    "Atom Ti1 Ti4+ 0 0 0 0.4\nAtom O1 O2- 0.3048 0.3048 0 0.5\nBVPAR TI+4 O-2\n";
  r = Run_In(d, {"short"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.screen.find("Cation-Anion D0,b parameters must be provided"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find(" => PROGRAM VALORAC finished in error!"), std::string::npos);
  // a parameter line whose values a comma joins (one word, no number): the run ends before
  // any result file, naming the line on the screen and on standard error; the table's pair
  // was taken, the sums written and "Normal End" said
  std::ofstream(d / "comma.gmx") << "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                                    "Atom Ti1 Ti4+ 0 0 0 0.4\nAtom O1 O2- 0.3048 0.3048 0 0.5\nDMAX 3.0 0\n"
                                    "BVPARM TI+4 O-2 1.81438,0.31\n";
  {
    osys::Run_Options o;
    o.working_directory = d.string();
    o.stdout_file = (d / "screen.txt").string();
    o.stderr_file = (d / "errors.txt").string();
    o.stdin_file = "/dev/null";
    const osys::Run_Result rr = osys::Run({VALORAC_PATH, "comma"}, o);
    EXPECT_EQ(rr.exit_status, 1);
    const std::string why = "line 6 of comma.gmx, the BVPAR line 'TI+4 O-2 1.81438,0.31', cannot be read (The value "
                            "1.81438,0. cannot be read as a number in the line: TI+4 O-2 1.81438,0.31)";
    EXPECT_NE(Read_All(d / "errors.txt").find("valorac: " + why), std::string::npos) << Read_All(d / "errors.txt");
    EXPECT_NE(Read_All(d / "screen.txt").find(why), std::string::npos);
    EXPECT_EQ(Read_All(d / "screen.txt").find("Normal End"), std::string::npos);
    EXPECT_FALSE(fs::exists(d / "comma.bvs"));
    EXPECT_FALSE(fs::exists(d / "comma_sum.bvs"));
  }
  // a map grid without a point along an axis: refused, no map named (it said "Bond
  // Valence Map in File" and ended with 0)
  std::ofstream(d / "nomap.gmx") << "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                                    "Atom Ti1 Ti4+ 0 0 0 0.4\nAtom O1 O2- 0.3048 0.3048 0 0.5\nMAP 0 32 32 LI+1 4\n";
  r = Run_In(d, {"nomap"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find("The grid of a map needs at least one point along each axis: 0 x 32 x 32"), std::string::npos)
      << r.screen;
  EXPECT_EQ(r.screen.find("Bond Valence Map in File"), std::string::npos);
  // no code, and no terminal to ask for one: a wrong command line
  r = Run_In(d, {});
  EXPECT_EQ(r.status, 2);
}

TEST(Valorac_Run, Charges_Not_Given_And_Cif_Input) {
  const fs::path d = Fresh("nocharge");
  std::ofstream(d / "neutral.gmx") << "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
                                      "Atom Ti1 Ti 0 0 0 0.4\nAtom O1 O 0.3048 0.3048 0 0.5\n";
  // a CIF whose types carry no charge, and no oxidation number for them
  std::ofstream(d / "neutral_cif.cif") << "data_r\n_cell_length_a 4.5937\n_cell_length_b 4.5937\n_cell_length_c 2.9587\n"
                                          "_symmetry_space_group_name_H-M 'P 42/m n m'\nloop_\n_atom_site_label\n"
                                          "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                                          "_atom_site_fract_z\nTi1 Ti 0 0 0\nO1 O 0.3048 0.3048 0\n";
  for (const char* code : {"neutral", "neutral_cif"}) {
    SCOPED_TRACE(code);
    const Result r = Run_In(d, {code});
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(Read_All(d / (std::string(code) + ".bvs"))
                  .find(" => Bond-Valence calculations imposible: ionic charges must be provided!"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(d / (std::string(code) + "_sum.bvs")));
  }
}

// A CIF whose atom types carry their charges, in the type symbols (Ti4+, O2-) or as the
// oxidation numbers of its atom-type loop, gets its bond-valence sums. They are checked
// against the sums worked by hand from the geometry of rutile with the bond-valence table's
// parameters of the pair Ti4+-O2- (R0 = 1.815 A, b = 0.37 A): Ti has two O at
// sqrt(2) x a and four at sqrt(2 ((1/2 - x) a)^2 + (c/2)^2); O has one Ti at the first
// distance and two at the second.
TEST(Valorac_Run, Sums_Of_A_Cif_Whose_Types_Carry_Charges) {
  const double a = 4.5937, c = 2.9587, x = 0.3048, r0 = 1.815, b = 0.37;
  const double d1 = std::sqrt(2.0) * x * a;
  const double d2 = std::sqrt(2.0 * std::pow((0.5 - x) * a, 2) + std::pow(c / 2.0, 2));
  const double s1 = std::exp((r0 - d1) / b), s2 = std::exp((r0 - d2) / b);
  const double ti = 2 * s1 + 4 * s2, o = s1 + 2 * s2;
  ASSERT_NEAR(ti, 4.069, 0.001);   // the hand sums themselves, worked once on paper
  ASSERT_NEAR(o, 2.034, 0.001);
  for (const char* code : {"rutile_charges", "rutile_oxidation"}) {
    SCOPED_TRACE(code);
    const fs::path d = Fresh(code);
    fs::copy_file(fs::path(RVS_TEST_DATA) / (std::string(code) + ".cif"), d / (std::string(code) + ".cif"));
    const Result r = Run_In(d, {code});
    EXPECT_EQ(r.status, 0) << r.screen;
    const std::string summary = Read_All(d / (std::string(code) + "_sum.bvs"));
    EXPECT_NEAR(Sum_Of(summary, "Ti1"), ti, 0.002) << summary;
    EXPECT_NEAR(Sum_Of(summary, "O1"), o, 0.002) << summary;
    const std::string listing = Read_All(d / (std::string(code) + ".bvs"));
    EXPECT_NE(listing.find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"), std::string::npos);
    EXPECT_EQ(listing.find("imposible"), std::string::npos);
    EXPECT_NE(r.screen.find(" => Summary of BVS in File: " + std::string(code) + "_sum.bvs"), std::string::npos);
    // the structure file written from the CIF keeps the charges
    const std::string gmx = Read_All(d / "GMX_file.gmx");
    EXPECT_NE(gmx.find("    4.00"), std::string::npos) << gmx;
    EXPECT_NE(gmx.find("   -2.00"), std::string::npos) << gmx;
  }
}

namespace {

// A run of the structure file of the test data `file`, its text `from` written `to`: the
// summary and the listing it writes (empty when the run fails).
struct Site_Run {
  std::string summary, listing;
};
Site_Run Run_Edited(const char* file, const std::string& from, const std::string& to) {
  const fs::path d = Fresh("mixed_site");
  std::string text = Read_All(fs::path(RVS_TEST_DATA) / file);
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  std::ofstream(d / "mixed.gmx") << text;
  const Result r = Run_In(d, {"mixed"});
  EXPECT_EQ(r.status, 0) << r.screen;
  if (r.status != 0) return {};
  return {Read_All(d / "mixed_sum.bvs"), Read_All(d / "mixed.bvs")};
}

// Bond valences worked from the table's parameters (Fe2+-O2- R0 = 1.734 A, Mg2+-O2- 1.693 A,
// b = 0.37 A).
double Valence(double r0, double d) { return std::exp((r0 - d) / 0.37); }

}  // namespace

// Fe and Mg on one site of a structure of ours (P 4/m m m, each half the site): four O5 at
// 2.05 A and two O6 at 2.758 A. The O6 are within the bond rule's reach of Fe (radii 0.76 +
// 1.40, times 1.3) but just beyond that of Mg (0.72 + 1.40): the site has one list of bonds,
// so Mg counts them too, and O6 is bonded to both atoms of the site. Mg given one whole
// translation away is on the same site.
TEST(Valorac_Run, Atoms_Sharing_A_Site_Share_Its_Bonds) {
  const auto s = Valence;
  const double fe = 4 * s(1.734, 2.05) + 2 * s(1.734, 2.758), mg = 4 * s(1.693, 2.05) + 2 * s(1.693, 2.758);
  const double o6 = 2 * 0.5 * (s(1.734, 2.758) + s(1.693, 2.758));
  ASSERT_NEAR(mg, 1.637, 0.001);
  const std::string mg_at_origin = "Atom Mg4 Mg2+ 0 0 0 0.5 0.03125";
  for (const std::string& mg_line : {mg_at_origin, std::string("Atom Mg4 Mg2+ 1 0 -1 0.5 0.03125")}) {
    SCOPED_TRACE(mg_line);
    const Site_Run r = Run_Edited("mixed_site.gmx", mg_at_origin, mg_line);
    EXPECT_NEAR(Sum_Of(r.summary, "Fe4"), fe, 0.002) << r.summary;
    EXPECT_NEAR(Sum_Of(r.summary, "Mg4"), mg, 0.002) << r.summary;
    EXPECT_NEAR(Sum_Of(r.summary, "O6"), o6, 0.002) << r.summary;
    EXPECT_NE(r.listing.find(" (Mg4 )-(O6  ) :  2.7580(   0)   0.056(  0)"), std::string::npos) << r.listing;
    EXPECT_NE(r.listing.find(" Coordination number:     6      Eff.Coor. number:  6.00  for atom: Mg4"), std::string::npos);
  }
  // Moved off the site by 0.01 of a (0.041 A), Mg is an atom of its own with its own reach:
  // the O6 at 2.7583 A are beyond it.
  const Site_Run apart = Run_Edited("mixed_site.gmx", "Atom Mg4 Mg2+ 0 0 0", "Atom Mg4 Mg2+ 0.01 0 0");
  EXPECT_FALSE(apart.listing.empty());
  EXPECT_EQ(apart.listing.find("(Mg4 )-(O6  )"), std::string::npos);
}

// The same kind of site where its two positions are equivalent by the group, not by a whole
// translation (P 4/m m m, 2f: 1/2 0 0 and 0 1/2 0), Fe given at 1/2 0 0: two O5 at 2.05 A and
// two O6 at 2.758 A. Mg given at either position, or at one a translation away, is on Fe's
// site and has its bonds: one structure, one answer (at 0 1/2 0 Mg counted only the O5 and O6
// only its bonds to Fe, 0.762 against 0.875 for the sum of Mg).
TEST(Valorac_Run, A_Site_Is_Shared_At_Any_Of_Its_Equivalent_Positions) {
  const auto s = Valence;
  const double fe = 2 * s(1.734, 2.05) + 2 * s(1.734, 2.758), mg = 2 * s(1.693, 2.05) + 2 * s(1.693, 2.758);
  const double o6 = 2 * 0.5 * (s(1.734, 2.758) + s(1.693, 2.758));
  std::string first_sums;
  for (const char* at : {"0.5 0 0", "0 0.5 0", "0 -0.5 1", "-0.5 0 0"}) {
    SCOPED_TRACE(at);
    const Site_Run r = Run_Edited("mixed_site_2f.gmx", "Atom Mg4 Mg2+ 0.5 0 0", std::string("Atom Mg4 Mg2+ ") + at);
    EXPECT_NEAR(Sum_Of(r.summary, "Fe4"), fe, 0.002) << r.summary;
    EXPECT_NEAR(Sum_Of(r.summary, "Mg4"), mg, 0.002) << r.summary;
    EXPECT_NEAR(Sum_Of(r.summary, "O6"), o6, 0.002) << r.summary;
    EXPECT_NE(r.listing.find(" Coordination number:     4      Eff.Coor. number:  4.00  for atom: Mg4"), std::string::npos)
        << r.listing;
    // The bond-valence part of the listing is the same whichever position Mg is given at.
    const std::size_t from = r.listing.find("BOND-VALENCE AND POLYHEDRA DISTORTIONS");
    ASSERT_NE(from, std::string::npos) << r.listing;
    const std::string sums = r.listing.substr(from, r.listing.find(" => Summary of BVS") - from);
    if (first_sums.empty()) first_sums = sums;
    else EXPECT_EQ(sums, first_sums);
  }
}

// Refined occupancies of a mixed-site amphibole in C 1 2/m 1 (8 operators): Fe1 on a site of
// 4, Fe3 on a site of 2. The listing gives each occupancy with its own deviation (it gave
// 0.853(8) and 0.884(24), the deviation multiplied by the inverse site factor), and
// GMX_file.gmx scales the deviation to the share of the general position as it scales the
// value (0.426(2), 0.2210(15); it kept 0.004 and 0.006).
TEST(Valorac_Run, Cif_Occupancies_Keep_Their_Deviations) {
  const fs::path d = Fresh("amphibole");
  std::ofstream(d / "amph.cif") << "data_amph\n_cell_length_a 9.8\n_cell_length_b 18.0\n_cell_length_c 5.3\n"
                                   "_cell_angle_alpha 90\n_cell_angle_beta 104.8\n_cell_angle_gamma 90\n"
                                   "_symmetry_space_group_name_H-M 'C 1 2/m 1'\nloop_\n_atom_site_label\n"
                                   "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                                   "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
                                   "Fe1 Fe2+ 0 0.0876 0.5 0.008 0.853(4)\nFe3 Fe2+ 0 0 0 0.007 0.884(6)\n"
                                   "O1 O2- 0.11 0.09 0.21 0.01 1\n";
  const Result r = Run_In(d, {"amph"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string listing = Read_All(d / "amph.bvs");
  EXPECT_NE(listing.find("atom: Fe1  occupancy:  0.853(  4)"), std::string::npos) << listing;
  EXPECT_NE(listing.find("atom: Fe3  occupancy:  0.884(  6)"), std::string::npos) << listing;
  const std::string gmx = Read_All(d / "GMX_file.gmx");
  EXPECT_NE(gmx.find(" 0.426(2) "), std::string::npos) << gmx;
  EXPECT_NE(gmx.find(" 0.2210(15) "), std::string::npos) << gmx;
}

// A CIF with a blank line in its atom loop gives every atom; a damaged one (a loop cut
// short, a coordinate that is no number) stops with the reader's message and a non-zero end.
TEST(Valorac_Run, Blank_Lines_Read_And_Damaged_Cif_Refused) {
  const fs::path d = Fresh("damaged_cif");
  const std::string head = "data_r\n_cell_length_a 4.5937\n_cell_length_b 4.5937\n_cell_length_c 2.9587\n"
                           "_symmetry_space_group_name_H-M 'P 42/m n m'\nloop_\n_atom_site_label\n"
                           "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
  std::ofstream(d / "good.cif") << head << "Ti1 Ti4+ 0 0 0\n\nO1 O2- 0.3048 0.3048 0\n";
  Result r = Run_In(d, {"good"});
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(Read_All(d / "good.bvs").find("O1"), std::string::npos);
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {head + "Ti1 Ti4+ 0 0 0\n\nO1 O2- 0.3048 0.3048\n",
       "=> Loop _atom_site_label: its 9 values are not a whole number of records of 5; line 14 holds 4"},
      {head + "Ti1 Ti4+ 0 0 0\nO1 O2- 0.3048 inf 0\n", "=> _atom_site_fract_y of O1 (line 13): 'inf' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::ofstream(d / "bad.cif") << c.text;
    r = Run_In(d, {"bad"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(" => PROGRAM VALORAC finished in error!"), std::string::npos);
  }
}

// The operators of a CIF are read by the library's rule, as the control file's are: a list
// whose closure holds centring translations no lattice letter gives (-x,y+0.3,-z+1/2 or
// y+1/5 twice is a translation of 3/5 or 2/5 of b: fifths of b) is refused, naming the
// translation, the operator and its line. It was closed into a "group" of 20 operators and
// its sums written with a zero end. The same list with y+1/2 is P 1 21/c 1.
TEST(Valorac_Run, Cif_Operators_Of_No_Lattice_Letter_Are_Refused) {
  const fs::path d = Fresh("no_lattice_letter");
  auto cif = [](const std::string& t) {
    return "data_m\n_cell_length_a 5.1\n_cell_length_b 6.2\n_cell_length_c 7.3\n_cell_angle_beta 101.5\n"
           "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,y+" + t + ",-z+1/2'\n'-x,-y,-z'\n'x,-y+" + t +
           ",z+1/2'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
           "_atom_site_fract_z\nFe1 Fe3+ 0.1 0.2 0.3\nO1 O2- 0.25 0.4 0.1\n";
  };
  for (const char* t : {"0.3", "1/5"}) {
    SCOPED_TRACE(t);
    std::ofstream(d / "bad.cif") << cif(t);
    const Result r = Run_In(d, {"bad"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.screen.find("=> The operators of bad.cif hold the centring translation (0,0.2,0): no lattice letter gives it; the "
                            "operator -x,y+" + std::string(t) + ",-z+1/2 (line 9) shows it"),
              std::string::npos)
        << r.screen;
    EXPECT_NE(r.screen.find(" => PROGRAM VALORAC finished in error!"), std::string::npos);
  }
  std::ofstream(d / "good.cif") << cif("1/2");
  const Result r = Run_In(d, {"good"});
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(Read_All(d / "good.bvs").find("General multiplicity:   4"), std::string::npos) << Read_All(d / "good.bvs");
}

// A .gmx atom line with a word that is no number after x y z (an occupancy abc: the listing
// gave the atom the occupancy of a full site), or a coordinate that is none (named by its
// atom alone), is refused naming the file, the line and the word; a CIF whose tensors' loop
// stands before its atoms' loop reads as the other order does.
TEST(Valorac_Run, Damaged_Gmx_Atom_Lines_Are_Named_And_Cif_Loops_Read_In_Any_Order) {
  const fs::path d = Fresh("damaged_gmx");
  const std::string head = "TITLE rutile\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n";
  const struct {
    std::string atoms;
    const char* message;
  } cases[] = {
      {"Atom Ti1 Ti4+ 0 0 0 0.4 abc\nAtom O1 O2- 0.3048 0.3048 0 0.5\n", " => Line 4 (atom Ti1): 'abc' is not a number"},
      {"Atom Ti1 Ti4+ 0 0 0 0.4\nAtom O1 O2- 0.3048 0.x 0 0.5\n", " => Line 5 (atom O1): '0.x' is not a number"},
      {"Atom Ti1 Ti4+ 0 0 0 0.4\nAtom O1 O2- 0.3048 -. 0 0.5\n", " => Line 5 (atom O1): '-.' is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::ofstream(d / "bad.gmx") << head << c.atoms << "DISTANCE\n";
    const Result r = Run_In(d, {"bad"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.screen.find(c.message), std::string::npos) << r.screen;
  }
  const std::string cif = "data_r\n_cell_length_a 4.5937\n_cell_length_b 4.5937\n_cell_length_c 2.9587\n"
                          "_symmetry_space_group_name_H-M 'P 42/m n m'\n";
  const std::string sites = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                            "_atom_site_fract_z\nTi1 Ti4+ 0 0 0\nO1 O2- 0.3048 0.3048 0\n";
  const std::string aniso = "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
                            "Ti1 0.006 0.006 0.004 0 0 0\n";
  std::ofstream(d / "after.cif") << cif << sites << aniso;
  std::ofstream(d / "before.cif") << cif << aniso << sites;
  ASSERT_EQ(Run_In(d, {"after"}).status, 0);
  const Result r = Run_In(d, {"before"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const auto sums = [](const std::string& listing) {
    const std::size_t from = listing.find("O1");
    return listing.substr(from, listing.find(" => Summary of BVS") - from);
  };
  EXPECT_EQ(sums(Read_All(d / "before.bvs")), sums(Read_All(d / "after.bvs")));
}

// The energy landscape of a Li+ test ion in the c channels of our rutile: the percolation
// search finds c alone. scipy.ndimage.label of the points below the level of the
// _bvel.pgrid map (read with numpy.fromfile("<f4"), tiled three cells) joins the cells
// along c from 0.54 eV above the minimum, along a and b not below 4 eV.
TEST(Valorac_Run, Energy_Landscape_Percolates_Along_The_Channel) {
  const fs::path d = Fresh("channel");
  fs::copy_file(fs::path(RVS_TEST_DATA) / "rutile_channel.gmx", d / "chan.gmx");
  const Result r = Run_In(d, {"chan"});
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string listing = Read_All(d / "chan.bvs");
  EXPECT_NE(listing.find("    Percolation along a: No"), std::string::npos);
  EXPECT_NE(listing.find("    Percolation along b: No"), std::string::npos);
  const auto at = listing.find("Percolation energy above Emin: ", listing.find("    c-axis"));
  ASSERT_NE(at, std::string::npos) << listing;
  const auto last = listing.rfind("Percolation energy above Emin: ");
  const double e = std::stod(listing.substr(last + 31, 6));
  EXPECT_NEAR(e, 0.54, 0.1);
  (void)at;
  EXPECT_TRUE(fs::exists(d / "chan_bvel.pgrid"));
  EXPECT_TRUE(fs::exists(d / "chan_str.vesta"));
  EXPECT_NE(r.screen.find(" => VESTA File: chan_str.vesta"), std::string::npos);
}

// The listing's table of Morse parameters of an energy landscape: one block per cation and
// anion, with the values the map file's own header gives (written by the map routine),
// and the line that says they come from the soft bond-valence parameters when SOFTBVS
// asks for them.
TEST(Valorac_Run, Energy_Landscape_Lists_Its_Morse_Parameters) {
  const fs::path d = Fresh("morse");
  const std::string base = Read_All(fs::path(RVS_TEST_DATA) / "rutile_channel.gmx");
  auto lines_after = [](const std::string& text, const std::string& head, int n) {
    std::vector<std::string> out;
    std::istringstream in(text.substr(text.find(head)));
    std::string l;
    while (static_cast<int>(out.size()) < n && std::getline(in, l)) out.push_back(l);
    return out;
  };
  const std::string head =
      " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]";
  for (const bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "SOFTBVS" : "table");
    std::string job = base;
    job.replace(job.find("BVEL 24 24 16"), 13, "BVEL 12 12 8");
    std::ofstream(d / "chan.gmx") << job << "OUTMAP\n" << (soft ? "SOFTBVS\n" : "");
    const Result r = Run_In(d, {"chan"});
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string listing = Read_All(d / "chan.bvs");
    const std::string map = Read_All(d / "chan.map");
    ASSERT_NE(listing.find(head), std::string::npos) << listing;
    ASSERT_NE(map.find(head), std::string::npos);
    const int extra = soft ? 2 : 0;
    const auto l = lines_after(listing, head, 4 + extra + 10);
    EXPECT_EQ(l[1], "   (data read from internal table, provided by the user or calculated from softBVS parameters)");
    EXPECT_EQ(l[2], "");
    if (soft) EXPECT_EQ(l[3], " Morse parameters D0 and Rmin calculated from softBVS parameters");
    // Cations first (the test ion LI+1, then TI+4), each against the anion O-2.
    const auto m = lines_after(map, head, 3 + 10);
    for (int pair = 0; pair < 2; ++pair) {
      const std::string* b = &l[static_cast<std::size_t>(3 + extra + 5 * pair)];
      const std::string* mb = &m[static_cast<std::size_t>(3 + 5 * pair)];
      EXPECT_EQ(b[0], mb[0] + mb[1]) << b[0];
      EXPECT_EQ(b[1] + b[2], mb[2]);
      EXPECT_EQ(b[1].rfind("  Av. Coord.=", 0), 0u);
      EXPECT_EQ(b[2].rfind("   => Reference: ", 0), 0u);
      EXPECT_EQ(b[3], mb[3]);
      EXPECT_EQ(b[4], "");
    }
    EXPECT_EQ(l[3 + extra].substr(0, 38), "   Type  1: LI+1 with type  3: O-2    ");
    EXPECT_EQ(l[8 + extra].substr(0, 38), "   Type  2: TI+4 with type  3: O-2    ");
  }
}

// Polyhedra of our perovskite: the cuboctahedron round Sr and the octahedron round Ti,
// volumes against scipy.spatial.ConvexHull of the same vertices (49.6229 and 9.9246 A^3);
// the bond distributions per ordered pair of species.
TEST(Valorac_Run, Polyhedra_And_Bond_Distributions_Of_Perovskite) {
  const fs::path d = Fresh("vdist");
  fs::copy_file(fs::path(RVS_TEST_DATA) / "perovskite.gmx", d / "perovskite.gmx");
  ASSERT_EQ(Run_In(d, {"perovskite"}).status, 0);
  const std::string l = Read_All(d / "perovskite.bvs");
  const auto sr = l.find(" Central Atom (Fract. & Cartesian Coord.): Sr1");
  const auto ti = l.find(" Central Atom (Fract. & Cartesian Coord.): Ti1");
  ASSERT_NE(sr, std::string::npos);
  ASSERT_NE(ti, std::string::npos);
  EXPECT_NE(l.find(" Coordination number:  12\n Polyhedron volume:   49.623", sr), std::string::npos);
  EXPECT_NE(l.find(" Coordination number:   6\n Polyhedron volume:    9.925", ti), std::string::npos);
  EXPECT_NE(l.find(" Linear   sphericity:      1.000", ti), std::string::npos);
  EXPECT_NE(l.find(" Volume of the idealized Polyhedron:      9.925", ti), std::string::npos);
  EXPECT_NE(l.find("  {--- BONDS DISTRIBUTIONS (UP TO  3.000 ) ---}"), std::string::npos);
  EXPECT_NE(l.find(" Bond type: TI - O       Num:    6\n  Num. Bonds         Distance\n     6                  1.9525"),
            std::string::npos);
  EXPECT_NE(l.find(" Bond type: O  - TI      Num:    2"), std::string::npos);
  // The heading of the neighbours and the note on the instability index, word for word as
  // the readers of the listing look for them.
  EXPECT_NE(l.find("\n Label         Fract. Coord.          Symm. Operator             Traslation                     "
                   "Ext. Coord.               Cartesian Coord.           Distance\n",
                   sr),
            std::string::npos);
  EXPECT_NE(l.find("\n => The Old Global Instability Index (GII) is calculated with the atoms of the asymetric unit "
                   "(Num_Atoms).\n"),
            std::string::npos);
}

// The distances up to DMAX are all kept and listed: their number is bounded at the start,
// from the atoms and their density. Far denser than a crystal (4000 atoms in a cell of
// 3.9 angstrom, some 10^4 neighbours each and a listing of gigabytes) or with a distance
// limit far beyond the structure's, the run ends at once with the numbers; the same atoms
// at the density of a crystal run through.
TEST(Valorac_Run, Distances_Bounded_From_The_Density) {
  const fs::path d = Fresh("dense");
  auto atoms = [](int n) {
    std::string t;
    unsigned s = 12345;
    auto next = [&s] {
      s = s * 1103515245u + 12345u;
      return static_cast<double>((s >> 8) & 0xFFFF) / 65536.0;
    };
    for (int i = 1; i <= n; ++i) {
      char line[96];
      std::snprintf(line, sizeof line, "Atom O%d O %.5f %.5f %.5f 0.5\n", i, next(), next(), next());
      t += line;
    }
    return t;
  };
  std::ofstream(d / "dense.gmx") << "Cell 3.905 3.905 3.905 90 90 90\nSpgr P 1\n" << atoms(4000);
  std::ofstream(d / "sparse.gmx") << "Cell 60.0 60.0 60.0 90 90 90\nSpgr P 1\n" << atoms(4000);
  std::ofstream(d / "far.gmx") << "Cell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\nAtom Ti1 Ti4+ 0 0 0 0.4\n"
                                  "Atom O1 O2- 0.3048 0.3048 0 0.5\nDMAX 400 0\n";
  struct Case {
    const char* code;
    int status;
    const char* said;
  } cases[] = {
      {"dense", 1, " => Too many distances: about 3.69e+07 distances up to 3.200 angstrom, more than the 25000000 valorac computes"},
      {"far", 1, " => Too many distances: about 5.15e+07 distances up to 400.000 angstrom"},
      {"sparse", 0, " => Normal End of: PROGRAM VALORAC "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto start = std::chrono::steady_clock::now();
    const Result r = Run_In(d, {c.code});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(r.status, c.status) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
    EXPECT_NE(r.screen.find(c.said), std::string::npos) << r.screen.substr(r.screen.size() > 2000 ? r.screen.size() - 2000 : 0);
  }
  // Said before any file is written.
  const Result dense = Run_In(d, {"dense"});
  EXPECT_NE(dense.screen.find("    4000 atoms, 4000 in the cell of 59.55 angstrom^3: 67.2 atoms per angstrom^3, "
                              "where a crystal holds about 0.1"),
            std::string::npos)
      << dense.screen;
  EXPECT_FALSE(fs::exists(d / "dense.bvs"));
  EXPECT_FALSE(fs::exists(d / "dense_gen.cif"));
}
