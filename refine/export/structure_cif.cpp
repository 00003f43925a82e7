/*
 * Builds the text of a structure CIF as a list of lines in memory and then writes it to a file
 * under a name given by the caller. Structure_Cif_Lines puts a header and a global block first,
 * then one data block per phase, whose sections come from helpers that append to the same Cif_Out
 * and read the run's state through a Phase_Context. Values the run knows are filled in, and many
 * other items get the CIF unknown mark. The atom ranges and the table of species already listed
 * are carried from phase to phase, so the phases must be taken in order. Write_Structure_Cif forms
 * the lines before it touches the disk, and a file that lacks the program's mark is moved aside,
 * not overwritten.
 */
#include "refine/export/structure_cif.h"

#include "refine/lsq/refined_cell.h"
#include "refine/output/cif_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "lib/cell/cell_conversions.h"
#include "lib/cell/cell_types.h"
#include "lib/io/cif_writers.h"
#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/record_file.h"
#include "refine/dims/dims_state.h"
#include "refine/output/end_of_run.h"
#include "refine/output/end_of_run_analysis.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/mode_blocks.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_io.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/restraints_tail.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/rigid/rigid_ort_file.h"
#include "refine/model/atom_sites.h"
#include "refine/lsq/pattern_statistics.h"
#include "refine/model/scattering_tables.h"

namespace rivano {

namespace {

constexpr int Cif_Unit = 61;

// Fills with blanks up to n characters and never cuts. A text of n characters or more comes back
// as it is, so whatever is appended next follows it without a blank: item names must be shorter
// than the width given for them.
std::string Pad(std::string s, std::size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

// Phase numbers count from 1 and the records from 0. There is no range check here: the loops that
// call it keep p between 1 and NPHT.
Phase_Record& Phase(int p) { return Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)]; }

std::string Vs(float v, float s) { return Cif_Value_Text(v, s); }

// The lines of the CIF in the order they are added. Each call of the object itself adds one line,
// and the helpers give the recurring shapes: rules, items with an unknown value, empty text fields
// and items with a value. No line holds a line end of its own.
struct Cif_Out {
  std::vector<std::string> l;
  void operator()(std::string s) { l.push_back(std::move(s)); }
  // A line of one blank, not an empty string.
  void Blank() { l.emplace_back(" "); }
  void Hash() { l.push_back(std::string(78, '#')); }
  // One mark and 77 signs make 78 characters, the same width as the rule of Hash.
  void Eq() { l.push_back("#" + std::string(77, '=')); }
  // The item name and ? in column col.
  void Q(const std::string& name, std::size_t col = 38) { l.push_back(Pad(name, col - 1) + "?"); }
  void Qs(std::initializer_list<const char*> names, std::size_t col = 38) {
    for (const char* n : names) Q(n, col);
  }
  // A CIF text field opens and closes with a semicolon in the first column of a line. These lines
  // must therefore not be indented, or a reader would not see where the field starts or ends.
  void Text_Field(const std::string& name) {
    l.push_back(name);
    l.emplace_back("; ?");
    l.emplace_back(";");
  }
  // The name filled to width and a value text without its leading blanks.
  void Appended(const std::string& name, std::size_t width, const std::string& value) {
    // Fortran edit descriptors set numbers to the right of their field, so the leading blanks are
    // cut to line the values up on the left. With width 34, a count of 3501 formatted as (I6)
    // loses its two blanks and starts in column 35.
    l.push_back(Pad(name, width) + ftext::Trimmed_Left(value));
  }
};

void Header(Cif_Out& o) {
  o.Hash();
  // Written_By_Rivano looks for the words "Rivano-generated" in the first 512 bytes of a file.
  // They begin here some 90 bytes in, after one rule of 78 characters. If this wording changes or
  // moves far down, the program takes its own CIF files for foreign ones and puts them aside at
  // each run.
  o("###      Rivano-generated CIF output file  (version: December 2016)      ###");
  o("###      Template of CIF submission form for structure report              ###");
  o.Hash();
  o.Blank();
  o("# This file has been generated using Rivano taking one example of ");
  o("# structure report provided by Acta Cryst. It is given as a 'template' with ");
  o("# filled structural items. Many other items are left unfilled and it is the  ");
  o("# responsibility of the user to properly fill or suppress them. In principle ");
  // [bound: cif-template]
  o("# all question marks '?' should be replaced by the appropriate text or ");
  o("# numerical value depending on the kind of CIF item. ");
  o("# See the core dictionary cif_core.dic at the IUCr site https://www.iucr.org/resources/cif ");
  o.Blank();
  o("# Please notify any error or suggestion to: ");
  o("#           the maintainers of the Rivano Suite (see the suite's documentation)");
  o("# Improvements will be progressively added as needed.");
  o.Blank();
  o.Eq();
  o(" data_global");
  o.Eq();
  o.Blank();
}

// Writes the processing summary and sections 1, 3 and 4, which belong to the whole file and not to
// a phase. The text is fixed apart from the title, which comes from the control file.
void Global_Block(Cif_Out& o) {
  o("# PROCESSING SUMMARY (IUCr Office Use Only)");
  o.Blank();
  o("_journal_data_validation_number      ?");
  o.Blank();
  o.Qs({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
        "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
        "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name", "_journal_coeditor_code"});
  o.Text_Field("_journal_coeditor_notes");
  o.Q("_journal_techeditor_code");
  o.Text_Field("_journal_techeditor_notes");
  o.Qs({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
        "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
        "_journal_suppl_publ_pages"});
  o.Blank();
  o.Eq();
  o.Blank();
  o("# 1. SUBMISSION DETAILS");
  o.Blank();
  o("_publ_contact_author_name            ?  # Name of author for correspondence");
  o("_publ_contact_author_address            # Address of author for correspondence");
  o("; ?");
  o(";");
  o.Qs({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  o.Blank();
  o.Text_Field("_publ_contact_letter");
  o.Blank();
  o.Qs({"_publ_requested_journal", "_publ_requested_coeditor_name"});
  o("_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO");
  o.Blank();
  o.Blank();
  o("# Definition of non standard CIF items (Reliability indices used in RIVANO) ");
  o.Blank();
  o("loop_ ");
  o("_publ_manuscript_incl_extra_item");
  o("_publ_manuscript_incl_extra_info");
  o("_publ_manuscript_incl_extra_defn");
  o("#      Name                               Explanation                 Standard?");
  o("#     ------                              -----------                 ---------");
  // These are the five items that Experiment_And_Refinement writes in section 8 and that its text
  // there calls "defined above". The names in the two places must stay the same.
  const std::pair<const char*, const char*> extra[] = {
      {"_pd_proc_ls_prof_cR_factor", "Prof. R-factor CORRECTED for background"},
      {"_pd_proc_ls_prof_cwR_factor", "wProf.R-factor CORRECTED for background"},
      {"_pd_proc_ls_prof_cwR_expected", "wProf.Expected CORRECTED for background"},
      {"_pd_proc_ls_prof_chi2", "Chi-square for all considered points"},
      {"_pd_proc_ls_prof_echi2", "Chi-2 for points with Bragg contribution"}};
  // Each row gives the three values the loop declares: the item name, its explanation and "no" for
  // a standard item. The explanations hold blanks, so the quotes are needed to keep each one a
  // single value.
  for (const auto& [item, text] : extra)
    o(Pad(std::string(" '") + item + "'", 33) + Pad(std::string("'") + text + "'", 43) + " no");
  o.Eq();
  o.Blank();
  o("# 3. TITLE AND AUTHOR LIST");
  o.Blank();
  o("_publ_section_title");
  const auto& h = pcr::H();
  std::string title = h.Title;
  // With one pattern the first four characters are cut only if they are COMM; with several
  // patterns they are cut whatever they are. The size test matters because substr throws when
  // asked to start beyond the end, as it would for a title of three characters. A title of four
  // characters or fewer becomes empty if it is cut.
  if (h.NPATT != 1 || title.rfind("COMM", 0) == 0) title = title.size() > 4 ? title.substr(4) : std::string();
  o("; '" + ftext::Trimmed(title) + "'");
  o(";");
  o("_publ_section_title_footnote");
  o(";");
  o(";");
  o.Blank();
  o("# The loop structure below should contain the names and addresses of all ");
  o("# authors, in the required order of publication. Repeat as necessary.");
  o.Blank();
  o("loop_");
  o("    _publ_author_name");
  o("    _publ_author_footnote");
  o("    _publ_author_address");
  o("?                                   #<--'Last name, first name' ");
  o("; ?");
  o(";");
  o("; ?");
  o(";");
  o.Blank();
  o.Eq();
  o.Blank();
  o("# 4. TEXT");
  o.Blank();
  o("_publ_section_synopsis");
  o(";  ?");
  o(";");
  o("_publ_section_abstract");
  o("; ?");
  o(";" + std::string(10, ' '));
  o.Text_Field("_publ_section_comment");
  o("_publ_section_exptl_prep      # Details of the preparation of the sample(s)");
  o(std::string(30, ' ') + "# should be given here. ");
  o("; ?");
  o(";");
  for (const char* f : {"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                        "_publ_section_acknowledgements"})
    o.Text_Field(f);
  o.Blank();
  o.Eq();
  o.Blank();
  o.Eq();
  o("# If more than one structure is reported, the remaining sections should be ");
  o("# completed per structure. For each data set, replace the '?' in the");
  o("# data_? line below by a unique identifier.");
}

// What the section writers need to know about the current block. p and n are the phase and the
// pattern, both counted from 1. first is the number of atoms in the phases before, so the atoms of
// the phase are first + 1 to first + nat: after a phase of 5 atoms, a phase of 3 has first = 5 and
// the atoms 6 to 8. powder chooses between the powder items and the single-crystal ones.
struct Phase_Context {
  int p = 0, n = 0, first = 0, nat = 0;
  bool powder = true;
};

// Writes a loop of the scattering species of the phase. listed is indexed by species number and is
// kept by the caller across phases, so a species gets its row in the first phase that uses it. A
// later phase whose species have all been listed already gets the row of unknowns.
void Atom_Types(Cif_Out& o, const Phase_Context& c, std::array<bool, Max_Species + 1>& listed) {
  o("loop_");
  o("    _atom_type_symbol               ");
  const int jtyp = Phase(c.p).Pp[static_cast<std::size_t>(c.n - 1)].Jtyp;
  // Type 4, which section 7 describes as electrons, shares the columns of the X-ray types here.
  // All other types take the neutron columns.
  const bool xrays = jtyp == 0 || jtyp == 2 || jtyp == 4;
  if (!xrays) {
    o("    _atom_type_scat_length_neutron      ");
    o("    _atom_type_scat_source          ");
  } else {
    for (const char* s : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"})
      o(std::string("    _atom_type_scat_Cromer_Mann_") + s + " ");
    o("    _atom_type_scat_Cromer_Mann_c ");
    o("    _atom_type_scat_dispersion_real ");
    o("    _atom_type_scat_dispersion_imag ");
    o("    _atom_type_scat_source          ");
  }
  auto& tab = Scattering_Species_Table();
  const Scattering_Species_Pattern& sp = tab(c.n);
  bool any = false;
  for (int i = c.first + 1; i <= c.first + c.nat; ++i) {
    const int s = tab.Scattering_Species[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c.n - 1)];
    // The first two tests keep s a valid index of listed, which has Max_Species + 1 places. Zero
    // and negative species numbers give no row.
    if (s < 1 || s > Max_Species || listed[static_cast<std::size_t>(s)]) continue;
    listed[static_cast<std::size_t>(s)] = true;
    any = true;
    const auto u = static_cast<std::size_t>(s - 1);
    const std::string name = ftext::Fixed(sp.Name[u], 4);
    if (!xrays) {
      // Three values for the three neutron items. The source is joined by underscores so that it
      // counts as one value without quotes.
      o(fortio::Format("(A,F10.5,A)", name, sp.Real_Term[u], " V.F._Sears_Neutron_News_3_26_(1992)"));
    } else {
      const auto& b = sp.Block[u];
      // A row here has 13 values for 13 items, spread over three lines: the symbol and six
      // coefficients, then the last three coefficients with the two dispersion terms, then the
      // source. CIF counts values and not lines, so the break is harmless, but the order must
      // follow the item names above: b[0] to b[7] stand under a1, b1 to a4, b4, and b[8] under c.
      o(fortio::Format("(A,6F10.5)", name, b[0], b[1], b[2], b[3], b[4], b[5]));
      o(fortio::Format("(A,5F10.5)", "    ", b[6], b[7], b[8], sp.Real_Term[u], sp.Imag_Term[u]));
      o(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    }
  }
  // A phase without scattering species of its own (a purely magnetic phase, a phase
  // without atoms) keeps the loop valid with one row of unknowns.
  if (!any) o(xrays ? " ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?" : " ?  ?  ?");
  o.Blank();
  o.Eq();
  o.Blank();
}

// Writes section 6: the symmetry and its operators, the cell and its volume, then the specimen
// items for a powder or the crystal items otherwise. Missing group symbols are looked for on a
// copy, so the group of the phase is not changed by the output.
void Crystal_Data(Cif_Out& o, const Phase_Context& c) {
  Phase_Record& ph = Phase(c.p);
  const auto& sg = ph.Space_Group;
  o(c.powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  o.Blank();
  // A group built from magnetic operators may carry no crystal system: the item then
  // gets the unknown value rather than none.
  const std::string system = ftext::Trimmed(ftext::Adjustl(sg.CrystalSys));
  o("_symmetry_cell_setting                " + (system.empty() ? std::string("?") : system));
  // A group given by its operators is named by the tabulated setting those operators make;
  // a group that matches none gets no symbol items (its operators follow).
  std::string hm = ftext::Trimmed(ftext::Adjustl(sg.HM_Symbol)), hall = ftext::Trimmed(ftext::Adjustl(sg.Hall_Symbol));
  std::string setting = ftext::Trimmed(ftext::Adjustl(sg.Table_Setting));
  // Takes its text by value because the conversion to lower case works in place. An empty symbol
  // and the word "unknown" in any case both count as no symbol.
  const auto unnamed = [](std::string t) {
    gemlat::Convert_To_Lower(t);
    return t.empty() || t == "unknown";
  };
  // The identification is run only if at least one of the two symbols is missing. It works on
  // probe, while the operators further down are still taken from the group itself.
  if (unnamed(hm) || unnamed(hall)) {
    gemlat::Space_Group_Type probe = sg;
    gemlat::Identify_Group_From_Operators(probe);
    // The error flag must be read before Reset_Symmetry_Error is called below. A group that cannot
    // be identified is no failure of the output, so its error is not left standing for the code
    // that runs afterwards.
    const bool tabulated =
        !gemlat::Symmetry_Error && ftext::Trimmed(ftext::Adjustl(probe.Setting_Type)) == "Tabulated Setting";
    gemlat::Reset_Symmetry_Error();
    if (tabulated) {
      // The Hermann-Mauguin symbol and its setting are replaced together, since Cif_HM_Name gets
      // both and they must describe the same choice of axes. The Hall symbol is replaced on its
      // own, so a symbol that was given is kept even if the other one had to be found.
      if (unnamed(hm)) {
        hm = ftext::Trimmed(ftext::Adjustl(probe.HM_Symbol));
        setting = ftext::Trimmed(ftext::Adjustl(probe.Table_Setting));
      }
      if (unnamed(hall)) hall = ftext::Trimmed(ftext::Adjustl(probe.Hall_Symbol));
    }
  }
  if (!unnamed(hm)) o("_symmetry_space_group_name_H-M       '" + Cif_HM_Name(hm, setting) + "'");
  if (!unnamed(hall)) o("_symmetry_space_group_name_Hall      '" + hall + "'");
  o.Blank();
  o("loop_");
  o("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // The smaller of the two counts, so that a multiplicity above the number of stored operator
  // texts does not lead past the end of the list.
  const int m = std::min(sg.Multiplicity, static_cast<int>(sg.Operator_Texts.size()));
  for (int k = 0; k < m; ++k)
    o("'" + ftext::Trimmed(ftext::Adjustl(sg.Operator_Texts[static_cast<std::size_t>(k)])) + "'");
  o.Blank();
  const std::array<std::string, 6> t = Cif_Cell_Texts(c.p, c.n, std::abs(pcr::Pat(c.n).Job) < 2);
  const char* names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c", "_cell_angle_alpha", "_cell_angle_beta",
                          "_cell_angle_gamma"};
  for (int j = 0; j < 6; ++j) o.Appended(names[j], 37, t[static_cast<std::size_t>(j)]);
  const Cell_Volume_Value v = Refined_Cell_Volume(c.p, c.n);
  // The deviation is the root of the variance: 0.0004 gives 0.02. A variance slightly below zero
  // would make the root NaN, so it is taken as 0.
  o.Appended("_cell_volume", 37, Vs(v.V, std::sqrt(std::max(v.Variance, 0.0f))));
  o("_cell_formula_units_Z                ?");
  o("_cell_measurement_temperature        ?");
  o.Text_Field("_cell_special_details");
  if (!c.powder) {
    o.Qs({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
    o.Blank();
    o.Qs({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max", "_exptl_crystal_size_mid",
          "_exptl_crystal_size_min", "_exptl_crystal_size_rad", "_exptl_crystal_density_diffrn",
          "_exptl_crystal_density_meas", "_exptl_crystal_density_method", "_exptl_crystal_F_000"});
  } else {
    // Remarks that go on over several lines start in column 43. That is where the mark falls in
    // the lines above them: 34 columns of name, the question mark and seven blanks.
    const std::string cont(42, ' ');
    o("# The next three fields give the specimen dimensions in mm.  The equatorial");
    o("# plane contains the incident and diffracted beam.");
    o.Blank();
    o(Pad("_pd_spec_size_axial", 34) + "?       # perpendicular to ");
    o(cont + "# equatorial plane");
    o(Pad("_pd_spec_size_equat", 34) + "?       # parallel to ");
    o(cont + "# scattering vector");
    o(cont + "# in transmission");
    o(Pad("_pd_spec_size_thick", 34) + "?       # parallel to ");
    o(cont + "# scattering vector");
    o(cont + "# in reflection");
    o.Blank();
    o("# The next five fields are character fields that describe the specimen.");
    o.Blank();
    o(Pad("_pd_spec_mounting", 42) + "# This field should be");
    o(cont + "# used to give details of the ");
    o(cont + "# container.");
    o("; ?");
    o(";");
    o("_pd_spec_mount_mode               ?       # options are 'reflection'");
    o(cont + "# or 'transmission'");
    o("_pd_spec_shape                    ?       # options are 'cylinder' ");
    o(cont + "# 'flat_sheet' or 'irregular'");
    o.Q("_pd_char_particle_morphology", 35);
    o("_pd_char_colour                   ?       # use ICDD colour descriptions");
    o.Blank();
    o("# The following three fields describe the preparation of the specimen.");
    o("# The cooling rate is in K/min.  The pressure at which the sample was ");
    o("# prepared is in kPa.  The temperature of preparation is in K.        ");
    o.Blank();
    o.Qs({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}, 35);
  }
  o.Blank();
  o("# The next four fields are normally only needed for transmission experiments.");
  o.Blank();
  o.Qs({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
        "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"});
  o.Blank();
  o.Eq();
  o.Blank();
}

// Sections 7 and 8.
void Experiment_And_Refinement(Cif_Out& o, const Phase_Context& c) {
  const int n = c.n;
  const auto& pat = pcr::Pat(n);
  const auto& inst = pcr::Inst(n);
  const auto& obs = Pattern_Readers()(n);
  const int jtyp = Phase(c.p).Pp[static_cast<std::size_t>(n - 1)].Jtyp;
  // Type 4 is not among the X-ray types here, unlike in Atom_Types. The chain of sources below
  // tests it first, so the branches with !xrays are reached by the neutron types alone.
  const bool xrays = jtyp == 0 || jtyp == 2;
  const float lambda = inst.Lambda[0];
  // The range comes from the observed pattern if it has points, and from the instrument record if
  // it has none, as the limits of an empty pattern say nothing.
  const float thmin = obs.NPTS > 0 ? obs.THMIN : inst.Thmin;
  const float thmax = obs.NPTS > 0 ? obs.THMAX : inst.Thmax;
  const float step = obs.NPTS > 0 ? obs.STEP : inst.Step;
  // Formed once for the three branches that write it: electrons, constant-wavelength neutrons and
  // synchrotron. The time-of-flight and laboratory X-ray branches leave the item out.
  const std::string wavelength = fortio::Format("(A,F12.5)", "_diffrn_radiation_wavelength      ", lambda);
  o("# 7. EXPERIMENTAL DATA");
  o.Blank();
  o.Text_Field("_exptl_special_details");
  if (c.powder) {
    o.Blank();
    o("# The following item is used to identify the equipment used to record ");
    o("# the powder pattern when the diffractogram was measured at a laboratory ");
    o("# other than the authors' home institution, e.g. when neutron or synchrotron");
    o("# radiation is used.");
    o.Blank();
    o.Text_Field("_pd_instr_location");
    o("_pd_calibration_special_details           # description of the method used");
    o(std::string(42, ' ') + "# to calibrate the instrument");
    o("; ?");
    o(";");
  }
  o.Blank();
  o("_diffrn_ambient_temperature          ?");
  // The order of the tests matters. Electrons must come first, or type 4 would fall into a neutron
  // branch because xrays is false for it; and time of flight (Uni 1) must come before the general
  // neutron case.
  if (jtyp == 4) {
    o("_diffrn_source                   'Electron Microscope' ");
    o("_diffrn_radiation_type           'Electrons' ");
    o(wavelength);
    o("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
  } else if (!xrays && pat.Uni == 1) {
    o("_diffrn_source           'spallation source'");
    o("_diffrn_source_target     ?  # Put here the type of target ");
    o("_diffrn_radiation_type   'TOF Neutron Diffraction' ");
    o("_diffrn_source_type       ?  # Put here the diffractometer and site ");
  } else if (!xrays) {
    o("_diffrn_source           'nuclear reactor' ");
    o("_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ");
    o(wavelength);
    o("_diffrn_source_type      ?  # Put here the diffractometer and site");
  } else if (pat.Ilo == 3) {
    o("_diffrn_source          'Synchrotron' ");
    o("_diffrn_radiation_type  ?  # Put here the name of the beam-line and site ");
    o(wavelength);
  } else {
    o("_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ");
    o("_diffrn_radiation_type     'X-ray' ");
    o("_diffrn_source_target       ? # Put here the chemical symbol of the anode");
  }
  o.Blank();
  o.Qs({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
  o("_diffrn_detector_area_resol_mean     ? ");
  o.Q("_diffrn_detector");
  o("_diffrn_detector_type                ? # make or model of detector");
  if (c.powder) {
    o("_pd_meas_scan_method      ?   # options are 'step', 'cont',");
    o(std::string(30, ' ') + "# 'tof', 'fixed' or");
    o(std::string(30, ' ') + "# 'disp' (= dispersive)");
    o("_pd_meas_special_details");
    o(";  ?");
    o(";");
    o.Blank();
    o("#  The following four items give details of the measured (not processed)");
    o("#  powder pattern.  Angles are in degrees.");
    o.Blank();
    // The measured range is written as it was recorded. The zero shift is taken off only in the
    // processed range of section 8, so the two ranges may differ.
    o.Appended("_pd_meas_number_of_points", 34, fortio::Format("(I6)", obs.NPTS));
    o.Appended("_pd_meas_2theta_range_min", 34, fortio::Format("(F12.5)", thmin));
    o.Appended("_pd_meas_2theta_range_max", 34, fortio::Format("(F12.5)", thmax));
    o.Appended("_pd_meas_2theta_range_inc", 34, fortio::Format("(F12.6)", step));
    if (pat.Uni == 1) {
      o.Blank();
      o("# The following three items are used for time-of-flight measurements only.");
      o.Blank();
      o("_pd_instr_dist_src/spec           ?");
      o("_pd_instr_dist_spec/detc          ?");
      o.Appended("_pd_meas_2theta_fixed", 34, fortio::Format("(F10.4)", inst.Bank_Two_Theta));
    }
  } else {
    o.Blank();
    // For data that are not a powder pattern nothing is read from the run here: the items are
    // listed with unknown values for the user to fill in.
    o.Qs({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
          "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
          "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full", "_diffrn_reflns_limit_h_min",
          "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min", "_diffrn_reflns_limit_k_max",
          "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max", "_diffrn_reflns_reduction_process"});
    o.Blank();
    o.Qs({"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
          "_diffrn_standards_decay_%"});
    o("loop_");
    o("    _diffrn_standard_refln_index_h");
    o("    _diffrn_standard_refln_index_k");
    o("    _diffrn_standard_refln_index_l");
    o("?   ?   ?");
  }
  o.Blank();
  o.Eq();
  o.Blank();
  o("# 8. REFINEMENT DATA");
  o.Blank();
  o.Text_Field("_refine_special_details");
  if (c.powder) {
    // The clamp keeps the index inside the statistics table.
    const Pattern_Statistics& st = Pattern_Stats(std::clamp(n, 1, kMax_Stat_Patterns));
    // Writes one item with four decimals. An infinite value or a NaN, such as an R-factor formed
    // with a zero divisor, is written as 0, since its text would be no CIF number.
    auto f124 = [&o](const std::string& name, std::size_t w, float v) {
      o(fortio::Format("(A,F12.4)", Pad(name, w), std::isfinite(v) ? v : 0.0f));
    };
    o.Blank();
    o("# Use the next field to give any special details about the fitting of the");
    o("# powder pattern.");
    o.Blank();
    o.Text_Field("_pd_proc_ls_special_details");
    o.Blank();
    o("# The next three items are given as text.");
    o.Blank();
    o("_pd_proc_ls_profile_function      ?");
    o("_pd_proc_ls_background_function   ?");
    o.Text_Field("_pd_proc_ls_pref_orient_corr");
    o.Blank();
    o("#  The following profile R-factors are NOT CORRECTED for background");
    o("#  The sum is extended to all non-excluded points.");
    o("#  These are the current CIF standard");
    o.Blank();
    f124("_pd_proc_ls_prof_R_factor", 35, st.A.Rp);
    f124("_pd_proc_ls_prof_wR_factor", 35, st.A.Rwp);
    f124("_pd_proc_ls_prof_wR_expected", 35, st.A.Rexp);
    o.Blank();
    o("#  The following profile R-factors are CORRECTED for background");
    o("#  The sum is extended to all non-excluded points.");
    o("#  These items are not in the current CIF standard, but are defined above");
    o.Blank();
    f124("_pd_proc_ls_prof_cR_factor", 36, st.A.cRp);
    f124("_pd_proc_ls_prof_cwR_factor", 36, st.A.cRwp);
    f124("_pd_proc_ls_prof_cwR_expected", 36, st.A.cRexp);
    o.Blank();
    o("#  The following items are not in the CIF standard, but are defined above");
    o.Blank();
    f124("_pd_proc_ls_prof_chi2", 32, st.A.Chi2);
    // The one value taken from st.B. The global block defines this item as the chi-square of the
    // points with a Bragg contribution, while the items before it are defined over all the points
    // considered and come from st.A.
    f124("_pd_proc_ls_prof_echi2", 32, st.B.Chi2);
    o.Blank();
    o("#  Items related to LS refinement");
    o.Blank();
    const auto& eor = End_Of_Run();
    f124("_refine_ls_R_I_factor", 32,
         n <= NPATT && c.p <= NPHT ? eor.R_Bragg[static_cast<std::size_t>(n - 1)][static_cast<std::size_t>(c.p - 1)] : 0.0f);
    const auto& rs = Restraints_Of(c.p);
    // The number of reflections belongs to this phase in this pattern. The number of parameters
    // below is that of the whole run, so it is the same in the block of each phase.
    o(fortio::Format("(A,I12)", Pad("_refine_ls_number_reflns", 34), Reflection_Count()(c.p, n)));
    o(fortio::Format("(A,I12)", Pad("_refine_ls_number_parameters", 34), eor.Refined_Parameters));
    // Distance and angle restraints are counted together: 12 distances and 5 angles give 17.
    o(fortio::Format("(A,I12)", Pad("_refine_ls_number_restraints", 34),
                     static_cast<int>(rs.Distances.size() + rs.Angles.size())));
    // Only a pattern in 2theta (Uni 0) gets these items. The zero shift is subtracted from both
    // ends of the range: a start at 10.00 with a zero of 0.05 is written as 9.95. The increment is
    // a difference of angles, so the shift does not touch it. A pattern beyond those the global
    // parameters hold has a zero of 0.
    if (pat.Uni == 0) {
      const float zero =
          n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::Zero, n) : 0.0f;
      o.Blank();
      o("# The following four items apply to angular dispersive measurements.");
      o("# 2theta minimum, maximum and increment (in degrees) are for the ");
      o("# intensities used in the refinement.");
      o.Blank();
      f124("_pd_proc_2theta_range_min", 35, thmin - zero);
      f124("_pd_proc_2theta_range_max", 35, thmax - zero);
      // The increment and the wavelength need six decimals, so they do not go through f124, which
      // gives four.
      o(fortio::Format("(A,F12.6)", Pad("_pd_proc_2theta_range_inc", 35), step));
      o(fortio::Format("(A,F12.6)", Pad("_pd_proc_wavelength", 35), lambda));
    }
    o.Blank();
    o("_pd_block_diffractogram_id        ?  # The id used for the block containing");
    o(std::string(37, ' ') + "# the powder pattern profile (section 11)");
    o.Blank();
    o("# Give appropriate details in the next two text fields.");
    o.Blank();
    o("_pd_proc_info_excluded_regions    ?");
    o("_pd_proc_info_data_reduction      ?");
  } else {
    o.Blank();
    o.Qs({"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
    o.Blank();
    o.Qs({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
          "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt", "_refine_ls_wR_factor_all",
          "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_ref",
          "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
          "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
          "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details",
          "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean", "_refine_diff_density_max",
          "_refine_diff_density_min", "_refine_ls_extinction_method", "_refine_ls_extinction_coef",
          "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"});
  }
  o.Blank();
  o("# The following items are used to identify the programs used.");
  o.Blank();
  o("_computing_data_collection           ?");
  if (!c.powder) {
    o("_computing_cell_refinement           ?");
    o("_computing_data_reduction            'SIFTERC (GMLT-v.1)'");
  }
  o("_computing_structure_solution        ?");
  o("_computing_structure_refinement      RIVANO");
  o("_computing_molecular_graphics        ?");
  o("_computing_publication_material      ?");
  o.Blank();
  o.Eq();
  o.Blank();
}

// Writes section 9. One pass over the atoms writes the site loop and puts the anisotropic tensors
// aside. They follow in a loop of their own, as a CIF loop must be finished before the next one
// starts. For a phase with |Jbt| 4 the TLS groups are then added as remarks.
void Atom_Sites(Cif_Out& o, const Phase_Context& c) {
  Phase_Record& ph = Phase(c.p);
  auto& ap = Pcr_Model_State().Atom_Parameters;
  // The species of a magnetic atom is its form-factor name (MFE3): the element is read
  // from it, also in a purely magnetic phase (|Jbt| 1 or 5), whose atoms are all magnetic.
  const int ajbt = std::abs(ph.Jbt);
  const bool magnetic_phase = ajbt == 10 || ajbt == 1 || ajbt == 5 || ph.Magnetic_Group_Given;
  const int multip = std::max(ph.Space_Group.Multiplicity, 1);
  // The cell of this phase in this pattern, formed once and used for the displacements of all its
  // atoms.
  const gemlat::Cell_Type cell = Cif_Cell(c.p, c.n);

  o("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  o.Blank();
  // A phase without atoms (profile matching) has no site to list: no atom loop at all, as
  // a loop without rows is no CIF and a row of unknowns would be read as a site.
  if (c.nat <= 0) return;
  o("loop_");
  for (const char* s : {"    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y", "    _atom_site_fract_z",
                        "    _atom_site_U_iso_or_equiv", "    _atom_site_occupancy", "    _atom_site_adp_type",
                        "    _atom_site_type_symbol"})
    o(s);
  // An anisotropic atom waiting for the second loop. The tensor and its deviations have the same
  // order of elements.
  struct Aniso_Row {
    std::string label, symbol;
    gemlat::Tensor6 u{}, su{};
  };
  std::vector<Aniso_Row> aniso;
  bool any_aniso = false;
  for (int i = c.first + 1; i <= c.first + c.nat; ++i) {
    const Atom_Record& a = Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)];
    const int mult = Atom_Site_Data().Mult[static_cast<std::size_t>(i - 1)];
    // The number of the refined parameter tied to the occupancy. With 0 the deviation passed on
    // below is 0 and not one worked out from a parameter.
    const int c5 = ap.N(i, atom_slot::Occ);
    std::string row = " " + ftext::Trimmed(a.Label);
    const std::string symbol = Cif_Type_Symbol(a, magnetic_phase);
    for (const std::string& x : Cif_Coordinate_Texts(c.p, i)) row += " " + x;
    const Cif_Displacement d = Cif_Atom_Displacement(i, cell, c.p);
    if (d.Adp == ".") {
      // No displacement model: the U column holds the CIF unknown value, so the row keeps
      // one value per item.
      row += " ?";
    } else {
      row += " " + Vs(d.U, d.Sigma);
    }
    // The tensor is kept from the same call that gave the U of the site loop, so the two loops
    // agree with each other.
    if (d.Adp == "Uani") {
      any_aniso = true;
      if (a.N_t != 5) aniso.push_back({ftext::Trimmed(a.Label), symbol, d.Uij, d.Sij});
    }
    const std::string adp = d.Adp;
    // The stored occupancy is the share of the general position, which is why both multiplicities
    // are passed on. A fully occupied site of multiplicity 4 in a group of multiplicity 48 is
    // stored as 4/48 = 0.08333, and its chemical occupancy is 0.08333 x 48/4 = 1.
    row += " " + Cif_Occupancy_Text(ap.V(i, atom_slot::Occ), c5 != 0 ? Cif_Item_Sigma(c5, ap.C(i, atom_slot::Occ)) : 0.0f,
                                    mult, multip);
    // The values must stand in the order of the item names above: label, x, y, z, U, occupancy,
    // displacement type, symbol. Cif_Row_Lines may return more than one line for a row, which CIF
    // allows between the values of a loop.
    const std::vector<std::string> parts = Cif_Row_Lines(row + " " + adp + " " + symbol);
    for (const std::string& part : parts) o(part);
  }
  if (any_aniso) {
    o.Blank();
    o("loop_");
    o("    _atom_site_aniso_label ");
    // The tensors are stored in the order 11, 22, 33, 12, 13, 23, so the elements can be written
    // straight under these names. Another order here would put values under the wrong item without
    // any error.
    for (const char* s : {"11", "22", "33", "12", "13", "23"}) o(std::string("    _atom_site_aniso_U_") + s + "  ");
    o("    _atom_site_aniso_type_symbol");
    for (const Aniso_Row& r : aniso) {
      std::string row = " " + r.label;
      for (int j = 0; j < 6; ++j)
        row += " " + ftext::Trimmed_Left(Vs(r.u[static_cast<std::size_t>(j)], r.su[static_cast<std::size_t>(j)]));
      o(row + "  " + r.symbol);
    }
  }
  // The TLS groups whose tensors give those U (the CIF core has no items for them).
  if (std::abs(Phase(c.p).Jbt) == 4) {
    // The distinct groups in the order in which the atoms of this phase first name them. Group 0
    // means that the atom belongs to none.
    std::vector<int> groups;
    for (int i = c.first + 1; i <= c.first + c.nat; ++i) {
      const int t = Rigid_Tls_Group_Of(i);
      if (t != 0 && std::find(groups.begin(), groups.end(), t) == groups.end()) groups.push_back(t);
    }
    for (int t : groups) {
      const Tls_Block b = Group_Tls_Block(t);
      std::string labels;
      for (int i = c.first + 1; i <= c.first + c.nat; ++i)
        if (Rigid_Tls_Group_Of(i) == t)
          labels += " " + ftext::Trimmed(Pcr_Model_State().Atoms[static_cast<std::size_t>(i - 1)].Label);
      o.Blank();
      o("# TLS group " + std::to_string(t) + " (Cartesian axes; L in rad^2, S in rad.A) of" + labels);
      // The block holds T in places 0 to 5, L in 6 to 11 and S in 12 to 20. T and L are symmetric
      // and need six elements, while S is not and needs nine. The lines begin with the CIF remark
      // sign, so a CIF reader passes over them.
      auto tensor = [&](const char* name, std::size_t first, std::size_t count) {
        std::string line = std::string("#   ") + name;
        for (std::size_t j = first; j < first + count; ++j) line += fortio::Format("(F11.6)", static_cast<float>(b[j]) + 0.0f);   // no signed zeros
        o(line);
      };
      tensor("T11 T22 T33 T12 T13 T23:        ", 0, 6);
      tensor("L11 L22 L33 L12 L13 L23:        ", 6, 6);
      tensor("S11 S22 S33 S12 S13 S23 S21 S31 S32:", 12, 9);
    }
  }
}

// Writes section 10 as a template. It takes no context because nothing in it comes from the run:
// no distances or angles are worked out here.
void Geometry(Cif_Out& o) {
  o.Blank();
  o("# Note: if the displacement parameters were refined anisotropically");
  o("# the U matrices should be given as for single-crystal studies.");
  o.Blank();
  o.Eq();
  o.Blank();
  o("# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ");
  o.Blank();
  o.Q("_geom_special_details");
  o.Blank();
  // Writes one loop with a single row of unknowns. marks must equal the number of names, because a
  // CIF loop is valid only if its values fill whole rows; a name added to a list below needs its
  // count raised as well.
  auto loop = [&o](std::initializer_list<const char*> names, int marks, const std::string& indent) {
    o("loop_");
    for (const char* s : names) o(indent + s);
    std::string row = indent;
    for (int i = 0; i < marks; ++i) row += i ? "   ?" : "?";
    o(row);
    o.Blank();
  };
  loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
        "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
       6, "    ");
  loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
        "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
       6, "    ");
  loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
        "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3", "_geom_angle",
        "_geom_angle_publ_flag"},
       8, "");
  loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
        "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
        "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"},
       10, "");
  loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
        "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
        "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA",
        "_geom_hbond_publ_flag"},
       11, "");
  o.Eq();
  o.Blank();
}

}  // namespace

// Gives one block code per phase, in phase order, with no two alike. Each code starts from the
// first word of the phase name. Structure_Cif_Lines takes the code of phase p from place p - 1.
std::vector<std::string> Cif_Block_Codes(int phases) {
  std::vector<std::string> codes;
  // The code of the block that Header opens with data_global. A phase called Global would
  // otherwise open a second block with that code; as phase 1 it becomes Global_1 instead.
  std::vector<std::string> seen = {"global"};
  for (int p = 1; p <= std::clamp(phases, 0, NPHT); ++p) {
    const std::string name = ftext::Trimmed_Left(Phase(p).Phase_Name);
    // CIF block codes are single tokens of at most 75 characters, one of each name in a file.
    const std::string base = gemlat::Cif_Block_Code(name.substr(0, name.find(' ')), "phase" + std::to_string(p));
    // The suffix grows until the code is free. If phase 1 has the base A_3 and phases 2 and 3 both
    // have A, phase 3 first tries A_3, which is taken, and ends as A_3_3.
    std::string code = base, suffix;
    while (std::find(seen.begin(), seen.end(), ftext::Lower(code)) != seen.end()) {
      suffix += "_" + std::to_string(p);
      // The base is shortened to make room for the suffix, so the code stays within the limit: a
      // base of 75 characters with "_2" keeps 73 of them. The inner minimum stops the unsigned
      // subtraction from wrapping round if the suffix were longer than the limit.
      code = base.substr(0, gemlat::kMax_Cif_Block_Code - std::min(suffix.size(), gemlat::kMax_Cif_Block_Code)) + suffix;
    }
    // Codes are compared in lower case, because CIF block codes that differ only in case count as
    // the same. The code that is returned keeps the case of the name.
    seen.push_back(ftext::Lower(code));
    codes.push_back(code);
  }
  return codes;
}

// Forms the whole file without writing anything. n and the number of phases are brought into their
// ranges first, so n = 0 means pattern 1. With no phases the result is the header, the global
// block and the closing remarks.
std::vector<std::string> Structure_Cif_Lines(int phases, int n) {
  Cif_Out o;
  n = std::clamp(n, 1, NPATT);
  const int nph = std::clamp(phases, 0, NPHT);
  Phase_Context c;
  c.n = n;
  // The powder form is used only if Cry is 0 and the Int flag of the pattern is not set. Otherwise
  // the sections list the single-crystal items.
  c.powder = pcr::H().Cry == 0 && !pcr::Pat(n).Int;
  // Set up once, outside the loop over the phases, so that Atom_Types can tell which species
  // earlier blocks have already listed.
  std::array<bool, Max_Species + 1> listed{};
  Header(o);
  Global_Block(o);
  const std::vector<std::string> codes = Cif_Block_Codes(nph);
  int first = 0;
  for (int p = 1; p <= nph; ++p) {
    c.p = p;
    c.first = first;
    // The atoms of all phases share one table of NATS places, so a phase gets no more than the
    // room left. With 100 places and 95 used, a phase that states 10 atoms gets 5. As first grows
    // by the clamped count, it cannot pass NATS, and the upper limit never falls below the lower
    // one, which std::clamp requires.
    c.nat = std::clamp(Phase(p).Nat, 0, NATS - first);
    first += c.nat;
    o.Blank();
    o("data_" + codes[static_cast<std::size_t>(p - 1)] + " ");
    o.Blank();
    o.Eq();
    o.Blank();
    o("# 5. CHEMICAL DATA");
    o.Blank();
    o.Text_Field("_chemical_name_systematic");
    o.Qs({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
          "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum", "_chemical_formula_weight",
          "_chemical_melting_point"},
         35);
    o("_chemical_compound_source         ?       # for minerals and ");
    o(std::string(42, ' ') + "# natural products");
    o.Blank();
    Atom_Types(o, c, listed);
    Crystal_Data(o, c);
    Experiment_And_Refinement(o, c);
    Atom_Sites(o, c);
    Geometry(o);
    o.Eq();
    o("# Additional structures (last six sections and associated data_? identifiers) ");
    o("# may be added at this point.                                                 ");
    o.Eq();
  }
  o.Blank();
  o("# The following lines are used to test the character set of files sent by     ");
  o("# network email or other means. They are not part of the CIF data set.        ");
  o("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  o("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  return o.l;
}

namespace {

// Whether the file holds the head of a CIF the program wrote.
bool Written_By_Rivano(const std::string& name) {
  // The file is read as bytes, and a file shorter than 512 bytes is cut to what was read. One that
  // cannot be opened gives an empty head and so counts as not written by the program, which makes
  // the callers leave it unreplaced.
  std::ifstream in(name, std::ios::binary);
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return head.find("Rivano-generated") != std::string::npos;
}

}  // namespace

// Moves a regular file without the program's mark to the first free name and returns that name. An
// empty result has several meanings: there was nothing to keep, all 99 names are taken, or the
// renaming failed. A caller that has to know must look at the file again.
std::string Keep_Foreign_Cif(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec) || Written_By_Rivano(name)) return "";
  for (int k = 1; k <= 99; ++k) {
    // The names run from name.bak through name.bak2 up to name.bak99.
    const std::string kept = name + ".bak" + (k == 1 ? std::string() : std::to_string(k));
    // The check is needed because a rename may replace an existing file, and an earlier kept copy
    // would then be lost.
    if (std::filesystem::exists(kept, ec)) continue;
    std::filesystem::rename(name, kept, ec);
    // A failed rename ends the search and no further names are tried. The file is then still in
    // its old place.
    if (ec) break;
    Write_Screen_Line(" => " + name + " was not written by Rivano: it is kept as " + kept);
    return kept;
  }
  return "";
}

// The lines are complete before the old file is moved or replaced, so a failure while they are
// being formed leaves the disk as it was. A CIF the program wrote earlier is replaced without a
// copy. The second check of the file stands in for the result of Keep_Foreign_Cif, which does not
// tell failure from nothing to do.
void Write_Structure_Cif(const std::string& name, int phases, int n) {
  const std::vector<std::string> lines = Structure_Cif_Lines(phases, n);
  Keep_Foreign_Cif(name);
  // A foreign file that could not be put aside is not replaced either.
  if (std::error_code ec; std::filesystem::is_regular_file(name, ec) && !Written_By_Rivano(name)) {
    Write_Screen_Line(" => " + name + " was not written by Rivano and cannot be kept aside: the structure CIF is not written");
    return;
  }
  Write_Record_File_On(Cif_Unit, name, lines, "structure CIF");
}

}  // namespace rivano
