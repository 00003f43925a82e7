// CIF writers.
#include "lib/io/cif_writers.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "lib/cell/cell_conversions.h"
#include "lib/io/output_files.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"

namespace gemlat {

namespace {

// 78 characters in all, the width to which the lines of Charset_Lines are padded.
const std::string kSeparator = "#" + std::string(77, '=');

// The character-set lines that close the journal's forms.
void Charset_Lines(std::vector<std::string>& out) {
  out.push_back(ftext::Fixed("# The following lines are used to test the character set of files sent by", 78));
  out.push_back(ftext::Fixed("# network email or other means. They are not part of the CIF data set.", 78));
  out.push_back(ftext::Fixed("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
  out.push_back("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

// Format_Value_Sigma fills a blank text of 30 characters in place; the trailing blanks are then
// cut. Leading blanks are not removed here, so a caller that needs the value in a fixed column
// applies Adjustl itself, as the cell items do.
std::string Value_Text(float v, float s) {
  std::string t(30, ' ');
  Format_Value_Sigma(v, s, t);
  return std::string(ftext::Trim(t));
}

// The lines of the form, with the journal's item conventions.
class Form {
 public:
  // The lines in the order of the calls: the helpers below add at the end, so the sequence of
  // calls is the layout of the file. It is public because Charset_Lines adds to it, the cell items
  // trim its last line and Write_Cif_Template hands it to the file writer.
  std::vector<std::string> out;

  void Line(std::string_view s) { out.emplace_back(s); }
  void Blank() { out.emplace_back(" "); }
  void Sep() { out.push_back(kSeparator); }
  // "?" in column 38, or 35 for chemical and powder items; comments from column 43.
  void Q(std::string_view item, std::initializer_list<const char*> comments = {}) {
    // _pd_meas_scan_method is the one powder item that keeps the wider field, with its "?" in
    // column 38.
    const bool c35 = (item.starts_with("_chemical") || item.starts_with("_pd_")) && item != "_pd_meas_scan_method";
    std::string l = ftext::Fixed(item, c35 ? 34 : 37);
    // A name that fills its field would leave no blank before the "?", and the two would be read
    // as one word. Such a name is taken whole with one blank after it: a name of 40 characters
    // gives a line of 42 with its "?".
    if (ftext::Len_Trim(l) >= l.size()) l = std::string(item) + " ";
    l += "?";
    bool first = true;
    for (const char* c : comments) {
      // The first comment shares the line of the item, the next ones stand alone below it. The
      // usual line of 38 characters is padded to 42, so the comment begins in column 43; after a
      // line of 42 characters the width becomes 43, which keeps one blank before the "#".
      if (first) out.push_back(ftext::Fixed(l, std::max<std::size_t>(l.size() + 1, 42)) + c);
      else out.push_back(std::string(42, ' ') + c);
      first = false;
    }
    // Still true here when there were no comments, and then the line of the item has not been
    // stored yet.
    if (first) out.push_back(l);
  }
  // For items without comments; one that needs a note goes through Q on its own.
  void Qs(std::initializer_list<const char*> items) {
    for (const char* i : items) Q(i);
  }
  // An item whose value is a text field holding "?".
  void Text(std::string_view item) {
    // The ";" has to be the first character of its line to open or close a text field, so these
    // lines take no indent.
    out.emplace_back(item);
    out.emplace_back("; ?");
    out.emplace_back(";");
  }
  // The first comment stands on the line of the name and the others below it in the same column,
  // all of them before the field opens. The name is written together with the first comment, so
  // the list must hold at least one; the name must also be shorter than column - 1, since there is
  // no fallback for a long name as in Q.
  void Text_Comment(std::string_view item, std::size_t column, std::initializer_list<const char*> comments) {
    bool first = true;
    for (const char* c : comments) {
      out.push_back(ftext::Fixed(first ? item : "", column - 1) + c);
      first = false;
    }
    out.emplace_back("; ?");
    out.emplace_back(";");
  }
  void Section(std::string_view heading) {
    Blank();
    Sep();
    Blank();
    Line(heading);
    Blank();
  }
  // The row is written as given and is not checked against the names: the caller must supply one
  // value for each name, or the loop does not hold whole records.
  void Loop(std::initializer_list<const char*> names, std::string_view row, std::string_view indent) {
    Line("loop_");
    for (const char* n : names) Line(std::string(indent) + n);
    Line(row);
  }
};

// The block of the journal and publication items, used by forms 0 and 1. It takes nothing from the
// structure: the values are placeholders to be filled in by hand.
void Global_Block(Form& f) {
  f.Line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  f.Blank();
  f.Q("_journal_data_validation_number");
  f.Blank();
  f.Qs({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
        "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
        "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
        "_journal_coeditor_code"});
  f.Text("_journal_coeditor_notes");
  f.Q("_journal_techeditor_code");
  f.Text("_journal_techeditor_notes");
  f.Qs({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
        "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
        "_journal_suppl_publ_pages"});

  f.Section("# 1. SUBMISSION DETAILS");
  f.Q("_publ_contact_author_name", {"# Name of author for correspondence"});
  f.Text_Comment("_publ_contact_author_address", 42, {"# Address of author for correspondence"});
  f.Qs({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  f.Blank();
  f.Text("_publ_contact_letter");
  f.Blank();
  f.Qs({"_publ_requested_journal", "_publ_requested_coeditor_name"});
  f.Q("_publ_requested_category", {"# Acta C: one of CI/CM/CO/FI/FM/FO"});

  // Section 3 opens without the blank line before its separator, which is one longer.
  f.Line("#" + std::string(78, '='));
  f.Blank();
  f.Line("# 3. TITLE AND AUTHOR LIST");
  f.Blank();
  f.Text("_publ_section_title");
  // Two lines of ";" with nothing between them make an empty text field, not the "?" that Text
  // would write.
  f.Line("_publ_section_title_footnote");
  f.Line(";");
  f.Line(";");
  f.Blank();
  f.Line("# The loop structure below should contain the names and addresses of all ");
  f.Line("# authors, in the required order of publication. Repeat as necessary.");
  f.Blank();
  f.Line("loop_");
  f.Line("    _publ_author_name");
  f.Line("    _publ_author_footnote");
  f.Line("    _publ_author_address");
  f.Line("?                                   #<--'Last name, first name' ");
  // The rest of the loop's single record: the "?" above is the name, and these four lines are two
  // text fields, for the footnote and the address. That makes three values for three names.
  for (const char* l : {"; ?", ";", "; ?", ";"}) f.Line(l);

  f.Section("# 4. TEXT");
  // Written line by line because the spacing differs from that of Text: two blanks before the "?"
  // here, and trailing blanks after the closing ";" of the abstract below.
  f.Line("_publ_section_synopsis");
  f.Line(";  ?");
  f.Line(";");
  f.Line("_publ_section_abstract");
  f.Line("; ?");
  f.Line(";" + std::string(10, ' '));
  f.Text("_publ_section_comment");
  // The notes begin in column 31 and stand between the name and its text field, where a CIF reader
  // passes over comments.
  f.Line(ftext::Fixed("_publ_section_exptl_prep", 30) + "# Details of the preparation of the sample(s)");
  f.Line(std::string(30, ' ') + "# should be given here. ");
  f.Line("; ?");
  f.Line(";");
  for (const char* t : {"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                        "_publ_section_acknowledgements"})
    f.Text(t);
  f.Sep();
  f.Blank();
  f.Sep();
  f.Line("# If more than one structure is reported, the remaining sections should be ");
  f.Line("# completed per structure. For each data set, replace the '?' in the");
  f.Line("# data_? line below by a unique identifier.");
}

// Placeholders only: neither the formula nor the atom types are derived from the atom list.
void Chemical_Section(Form& f) {
  f.Section("# 5. CHEMICAL DATA");
  f.Text("_chemical_name_systematic");
  f.Qs({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
        "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
        "_chemical_formula_weight", "_chemical_melting_point"});
  f.Q("_chemical_compound_source", {"# for minerals and ", "# natural products"});
  f.Blank();
  f.Line("loop_");
  for (const char* n : {"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
                        "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"})
    f.Line(std::string("    ") + n);
  f.Line("    _atom_type_scat_length_neutron       # include if applicable");
  // Six values for the six names above, the neutron scattering length included. A name added to or
  // taken from the loop needs the same change in this row.
  f.Line("    ?    ?    ?    ?    ?      ?    ");
}

// Used for form 1 only, inside section 6, between the cell items and the absorption items.
void Powder_Specimen(Form& f) {
  f.Line("# The next three fields give the specimen dimensions in mm.  The equatorial");
  f.Line("# plane contains the incident and diffracted beam.");
  f.Blank();
  f.Q("_pd_spec_size_axial", {"# perpendicular to ", "# equatorial plane"});
  f.Q("_pd_spec_size_equat", {"# parallel to ", "# scattering vector", "# in transmission"});
  f.Q("_pd_spec_size_thick", {"# parallel to ", "# scattering vector", "# in reflection"});
  f.Blank();
  f.Line("# The next five fields are character fields that describe the specimen.");
  f.Blank();
  f.Text_Comment("_pd_spec_mounting", 43, {"# This field should be", "# used to give details of the ", "# container."});
  f.Q("_pd_spec_mount_mode", {"# options are 'reflection'", "# or 'transmission'"});
  f.Q("_pd_spec_shape", {"# options are 'cylinder' ", "# 'flat_sheet' or 'irregular'"});
  f.Q("_pd_char_particle_morphology");
  f.Q("_pd_char_colour", {"# use ICDD colour descriptions"});
  f.Blank();
  f.Line("# The following three fields describe the preparation of the specimen.");
  f.Line("# The cooling rate is in K/min.  The pressure at which the sample was ");
  f.Line("# prepared is in kPa.  The temperature of preparation is in K.        ");
  f.Blank();
  f.Qs({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
}

// Called for forms 0 and 1 alone, so the tests on form choose between single crystal (0) and
// powder (1), and the else branch below is the powder one.
void Experimental_Section(Form& f, int form) {
  f.Section("# 7. EXPERIMENTAL DATA");
  f.Text("_exptl_special_details");
  f.Blank();
  if (form == 1) {
    f.Line("# The following item is used to identify the equipment used to record ");
    f.Line("# the powder pattern when the diffractogram was measured at a laboratory ");
    f.Line("# other than the authors' home institution, e.g. when neutron or synchrotron");
    f.Line("# radiation is used.");
    f.Blank();
    f.Text("_pd_instr_location");
    f.Text_Comment("_pd_calibration_special_details", 43, {"# description of the method used", "# to calibrate the instrument"});
    f.Blank();
  }
  f.Qs({"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
        "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target", "_diffrn_source_type"});
  f.Blank();
  f.Qs({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
  f.Q("_diffrn_detector_area_resol_mean", {"# Not in version 2.0.1"});
  f.Q("_diffrn_detector");
  f.Q("_diffrn_detector_type", {"# make or model of detector"});
  if (form == 0) {
    f.Blank();
    f.Qs({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
          "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max"});
    f.Q("_diffrn_reflns_theta_full", {"# Not in version 2.0.1"});
    f.Q("_diffrn_measured_fraction_theta_max", {"# Not in version 2.0.1"});
    f.Q("_diffrn_measured_fraction_theta_full", {"# Not in version 2.0.1"});
    f.Qs({"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
          "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
          "_diffrn_reflns_reduction_process"});
    f.Blank();
    f.Qs({"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
          "_diffrn_standards_decay_%"});
    // Three indices, three values in the row.
    f.Loop({"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k", "_diffrn_standard_refln_index_l"},
           "?   ?   ?", "    ");
  } else {
    f.Q("_pd_meas_scan_method", {"# options are 'step', 'cont',", "# 'tof', 'fixed' or", "# 'disp' (= dispersive)"});
    f.Line("_pd_meas_special_details");
    f.Line(";  ?");
    f.Line(";");
    f.Blank();
    f.Line("#  The following four items give details of the measured (not processed)");
    f.Line("#  powder pattern.  Angles are in degrees.");
    f.Blank();
    f.Qs({"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
          "_pd_meas_2theta_range_inc"});
    f.Blank();
    f.Line("# The following three items are used for time-of-flight measurements only.");
    f.Blank();
    f.Qs({"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"});
  }
}

// As in the experimental section, form is 0 or 1 here. The two forms differ in the first items;
// the list of least-squares items and the programs are common to both.
void Refinement_Section(Form& f, int form) {
  f.Section("# 8. REFINEMENT DATA");
  f.Text("_refine_special_details");
  f.Blank();
  if (form == 0) {
    f.Q("_reflns_number_total");
    f.Q("_reflns_number_gt", {"# Not in version 2.0.1"});
    f.Q("_reflns_threshold_expression", {"# Not in version 2.0.1"});
  } else {
    f.Line("# Use the next field to give any special details about the fitting of the");
    f.Line("# powder pattern.");
    f.Blank();
    f.Text("_pd_proc_ls_special_details");
    f.Blank();
    f.Line("# The next three items are given as text.");
    f.Blank();
    f.Qs({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"});
    f.Text("_pd_proc_ls_pref_orient_corr");
    f.Blank();
    f.Qs({"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"});
    f.Blank();
    f.Line("# The following four items apply to angular dispersive measurements.");
    f.Line("# 2theta minimum, maximum and increment (in degrees) are for the ");
    f.Line("# intensities used in the refinement.");
    f.Blank();
    f.Qs({"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
          "_pd_proc_wavelength"});
    f.Blank();
    f.Q("_pd_block_diffractogram_id", {"# The id used for the block containing", "# the powder pattern profile (section 11)."});
    f.Blank();
    f.Line("# Give appropriate details in the next two text fields.");
    f.Blank();
    f.Qs({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"});
  }
  f.Blank();
  for (const char* item :
       {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
        "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt", "_refine_ls_wR_factor_all",
        "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_ref",
        "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
        "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
        "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details",
        "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean", "_refine_diff_density_max",
        "_refine_diff_density_min", "_refine_ls_extinction_method", "_refine_ls_extinction_coef",
        "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"}) {
    // A view, so that == compares the characters; between two const char* it would compare
    // addresses.
    const std::string_view i(item);
    const bool note = i == "_refine_ls_R_factor_gt" || i == "_refine_ls_wR_factor_ref" ||
                      i == "_refine_ls_goodness_of_fit_ref" || i == "_refine_ls_shift/su_max" ||
                      i == "_refine_ls_shift/su_mean";
    if (note) f.Q(i, {"# Not in version 2.0.1"});
    else f.Q(i);
  }
  f.Blank();
  f.Line("# The following items are used to identify the programs used.");
  f.Blank();
  f.Qs({"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
        "_computing_structure_solution", "_computing_structure_refinement", "_computing_molecular_graphics",
        "_computing_publication_material"});
}

// Its first lines are a note on the displacement parameters that belongs to the end of section 9,
// so this must be called straight after Structure_Sections. It also closes the file with the
// character-set lines, so nothing should be added to the form after it.
void Geometry_Section(Form& f) {
  f.Blank();
  f.Line("# Note: if the displacement parameters were refined anisotropically");
  f.Line("# the U matrices should be given as for single-crystal studies.");
  f.Section("# 10. MOLECULAR GEOMETRY");
  f.Q("_geom_special_details");
  // Unlike Form::Loop, the row is built from the names with one "?" for each, so the two cannot
  // get out of step. Two names with an indent of four blanks give "    ?   ?".
  auto loop = [&](std::initializer_list<const char*> names, std::string_view indent) {
    f.Blank();
    f.Line("loop_");
    std::string row(indent);
    bool first = true;
    for (const char* n : names) {
      f.Line(std::string(indent) + n);
      row += first ? "?" : "   ?";
      first = false;
    }
    f.Line(row);
  };
  loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
        "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"}, "    ");
  loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
        "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"}, "    ");
  loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
        "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3", "_geom_angle",
        "_geom_angle_publ_flag"}, "");
  loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
        "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
        "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"}, "");
  loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
        "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
        "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA",
        "_geom_hbond_publ_flag"}, "");
  f.Blank();
  f.Sep();
  f.Blank();
  f.Sep();
  f.Line("# Additional structures (last six sections and associated data_? identifiers) ");
  f.Line("# may be added at this point.                                                 ");
  f.Sep();
  f.Blank();
  Charset_Lines(f.out);
}

// The U values (and deviations) of an anisotropic atom as U, whatever convention it holds.
void U_Of(const Atom_Type& a, const Cell_Type& cell, Tensor6& u, Tensor6& su) {
  if (a.U_Type == "beta") {
    u = Convert_Beta_To_U(a.U, cell);
    su = Convert_Beta_To_U(a.U_Std, cell);
  } else if (a.U_Type == "b_ij") {
    u = Convert_B_To_U(a.U);
    su = Convert_B_To_U(a.U_Std);
  } else {
    u = a.U;
    su = a.U_Std;
  }
}

// A piece joined to the line after its trailing blanks; the line is kept to 132 characters.
void Join(std::string& line, std::string_view piece) {
  line = std::string(ftext::Trim(line)) + std::string(piece);
  if (line.size() > 132) line.resize(132);
}

// Writes what comes from the program's own data: symbols, operators, cell and atoms. Forms 0 and 1
// have the placeholder items of sections 6 to 8 set between cell and atoms; form 2 gets the data
// alone, and a higher form the data without the heading of section 6.
void Structure_Sections(Form& f, int form, const Cell_Type& cell, const Space_Group_Type& spg,
                        const Atom_List_Type& atoms) {
  if (form == 0 || form == 2) f.Section("# 6. CRYSTAL DATA");
  else if (form == 1) f.Section("# 6. POWDER SPECIMEN AND CRYSTAL DATA");
  else {   // the opening of the section without its heading
    f.Blank();
    f.Sep();
    f.Blank();
    f.Blank();
  }
  f.Q("_symmetry_cell_setting");
  // The quotes are needed because a symbol such as "P 21/c" holds blanks, and an unquoted value
  // ends at the first one.
  f.Line(ftext::Fixed("_symmetry_space_group_name_H-M", 37) + "'" + std::string(ftext::Trim(spg.HM_Symbol)) + "'");
  f.Line(ftext::Fixed("_symmetry_space_group_name_Hall", 37) + "'" + std::string(ftext::Trim(spg.Hall_Symbol)) + "'");
  f.Blank();
  f.Line("loop_");
  f.Line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // The smaller of the two counts keeps the index inside the list: a multiplicity of 8 with 4
  // stored texts writes 4 operators.
  const int nops = std::min<int>(spg.Multiplicity, static_cast<int>(spg.Operator_Texts.size()));
  for (int k = 0; k < nops; ++k)
    f.Line("'" + std::string(ftext::Trim(spg.Operator_Texts[static_cast<std::size_t>(k)])) + "'");
  f.Blank();
  const char* cell_items[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                              "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int k = 0; k < 6; ++k) {
    // k from 0 to 2 takes the lengths and from 3 to 5 the angles, in the order of cell_items: k =
    // 4 is Angles[1], the value of _cell_angle_beta.
    const float v = k < 3 ? cell.Lengths[k] : cell.Angles[k - 3];
    const float s = k < 3 ? cell.Lengths_Std[k] : cell.Angles_Std[k - 3];
    // Left-adjusted, so that the value begins in column 38 like the "?" of the other items; the
    // next line removes the blanks left at its end.
    f.Line(ftext::Fixed(cell_items[k], 37) + ftext::Adjustl(Value_Text(v, s)).substr(0, 30));
    f.out.back() = std::string(ftext::Trim(f.out.back()));
  }
  // The number is set to the right of a field of 14 after 31 columns, so it ends in column 45; a
  // volume below 1000 with three digits before the point begins in column 38. No deviation is
  // written.
  f.Line(ftext::Fixed("_cell_volume", 31) + fortio::Format("(f14.4)", cell.Direct_Volume));
  if (form == 0 || form == 1) {
    f.Qs({"_cell_formula_units_Z", "_cell_measurement_temperature"});
    f.Text("_cell_special_details");
  }
  if (form == 0) {
    f.Qs({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
    f.Blank();
    f.Qs({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
          "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
          "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas", "_exptl_crystal_density_method",
          "_exptl_crystal_F_000"});
  } else if (form == 1) {
    Powder_Specimen(f);
  }
  if (form == 0 || form == 1) {
    f.Blank();
    f.Line("# The next four fields are normally only needed for transmission experiments.");
    f.Blank();
    f.Qs({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
          "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"});
    Experimental_Section(f, form);
    Refinement_Section(f, form);
  }

  f.Section("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  // N_Atoms is kept between 0 and the number of atoms stored, so the loops below can index Atoms
  // without further checks.
  const int n = std::clamp(atoms.N_Atoms, 0, static_cast<int>(atoms.Atoms.size()));
  // A structure without atoms has no site to list: a loop without rows is no CIF.
  if (n == 0) return;
  f.Line("loop_");
  // The order of these names, with the two added below, is the order in which the row is joined
  // further down: label, x, y, z, U, occupancy, displacement type, symbol. A change to one needs
  // the same change to the other.
  for (const char* name : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                           "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"})
    f.Line(std::string("    ") + name);
  f.Line("    _atom_site_adp_type              # Not in version 2.0.1");
  f.Line("    _atom_site_type_symbol");

  // Working occupancies: the chemical occupancy of each site, as CIF readers take it (the
  // occupancy, the share of the general position, times general over site multiplicity),
  // whatever the first site holds. A site multiplicity of 0 (an atom that was never placed
  // in the group) keeps the occupancy as given.
  const float M = static_cast<float>(spg.Multiplicity);
  std::vector<float> occ(static_cast<std::size_t>(n)), socc(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    // With a general multiplicity of 8 and a site multiplicity of 4 the factor is 2, so a stored
    // occupancy of 0.5 is written as 1. The deviation is scaled by the same factor.
    const float f_site = a.Mult > 0 && M > 0 ? M / static_cast<float>(a.Mult) : 1.0f;
    occ[static_cast<std::size_t>(i)] = a.Occ * f_site;
    socc[static_cast<std::size_t>(i)] = a.Occ_Std * f_site;
  }
  bool any_aniso = false;
  for (int i = 0; i < n; ++i) {
    const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
    std::string line = " " + std::string(ftext::Trim(a.Label));
    for (int k = 0; k < 3; ++k) Join(line, " " + Value_Text(a.X[k], a.X_Std[k]));
    // What an atom that is neither "isotr" nor "aniso" keeps: the U is unknown ("?") and the type
    // does not apply ("."). Both are still written, as the row needs a value in every column.
    std::string adp = ".";
    std::string u_text = "?";
    if (a.Th_Type == "isotr") {
      // U is B divided by eight pi squared: a Biso of 0.79 gives a U of about 0.010.
      u_text = Value_Text(static_cast<float>(a.Biso / kEight_Pi2_Writer), static_cast<float>(a.Biso_Std / kEight_Pi2_Writer));
      adp = "Uiso";
    } else if (a.Th_Type == "aniso") {
      Tensor6 u{}, su{};
      U_Of(a, cell, u, su);
      // The mean of the first three components, U11, U22 and U33: 0.02, 0.03 and 0.04 give 0.03.
      // U_Of has to come first, since the stored tensor may be beta or B.
      u_text = Value_Text((u[0] + u[1] + u[2]) / 3.0f, (su[0] + su[1] + su[2]) / 3.0f);
      adp = "Uani";
      any_aniso = true;
    }
    Join(line, " " + u_text);
    Join(line, " " + Value_Text(occ[static_cast<std::size_t>(i)], socc[static_cast<std::size_t>(i)]));
    Join(line, " " + adp + " " + ftext::Fixed(a.Sfac_Symbol, 4));
    f.Line(line);
  }
  // The second loop is opened only if an atom will give it a row, for the same reason as the early
  // return above.
  if (any_aniso) {
    f.Blank();
    f.Line("loop_");
    // The names follow the order of the tensor components, 11, 22, 33, 12, 13, 23, because the row
    // below writes u[0] to u[5] as they come.
    for (const char* nm : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                           "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                           "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"})
      f.Line(std::string("    ") + nm);
    for (int i = 0; i < n; ++i) {
      const Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
      // Atoms of other types have no row here; the label ties a row to the same atom in the first
      // loop.
      if (a.Th_Type != "aniso") continue;
      Tensor6 u{}, su{};
      U_Of(a, cell, u, su);
      std::string line = " " + std::string(ftext::Trim(a.Label));
      for (int k = 0; k < 6; ++k) Join(line, " " + Value_Text(u[static_cast<std::size_t>(k)], su[static_cast<std::size_t>(k)]));
      Join(line, "  " + ftext::Fixed(a.Sfac_Symbol, 4));
      f.Line(line);
    }
  }
}

}  // namespace

// Makes one word of any text, since a blank would end the block name. Printable ASCII characters
// are kept; a run of others (blanks, control characters, the bytes of accented letters) becomes a
// single "_", and is dropped at either end: "  my  phase 2 " gives "my_phase_2".
std::string Cif_Block_Code(std::string_view text, std::string_view fallback) {
  std::string code;
  bool gap = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c > 32 && c < 127) {
      // The "_" is written when the next kept character arrives, not when the gap is met; this is
      // what keeps it from the end of the code, and the test on code keeps it from the start.
      if (gap && !code.empty()) code += '_';
      gap = false;
      code += ch;
    } else {
      gap = true;
    }
  }
  // The fallback is not filtered as the text is, so the caller must give one that can stand in a
  // block name; it is subject to the length limit below.
  if (code.empty()) code = std::string(fallback);
  if (code.size() > kMax_Cif_Block_Code) code.resize(kMax_Cif_Block_Code);
  return code;
}

// Collects the whole file in a Form and writes it in one go at the end. Form 0 is the
// single-crystal form, 1 the powder form, and 2 or more the structural data without the journal's
// sections. The order of the calls is that of the numbered sections.
void Write_Cif_Template(std::string_view filename, int form, std::string_view block_name,
                        const Cell_Type& cell, const Space_Group_Type& spg, const Atom_List_Type& atoms) {
  form = std::max(form, 0);   // a negative form code writes the single-crystal form
  Form f;
  if (form == 0) {
    f.Line(std::string(78, '#'));
    f.Line("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
    f.Line(std::string(78, '#'));
    f.Blank();
  }
  if (form <= 1) {
    f.Sep();
    f.Line("data_global");
    f.Sep();
    f.Blank();
    Global_Block(f);
  } else {
    f.Line(std::string(66, '#'));
    f.Line("###    CIF file from Gemlat, contains only structural data    ###");
    f.Line(std::string(66, '#'));
  }
  f.Blank();
  // An empty name gives "data_?", the line that the text at the end of Global_Block asks the user
  // to complete.
  std::string name = Cif_Block_Code(block_name, "?");
  // Two blocks of one name make no CIF: the structure's block is not a second data_global.
  if (form <= 1 && ftext::Lower(name) == "global") name += "_structure";
  f.Line("data_" + name);
  f.Blank();
  if (form <= 1) Chemical_Section(f);
  Structure_Sections(f, form, cell, spg, atoms);
  if (form <= 1) Geometry_Section(f);
  io_detail::Write_Text_File(filename, f.out);
}

// Writes a template for the powder profile, not a profile: the loop has one row of placeholders,
// and block_number is the only value filled in.
void Write_Cif_Powder_Profile(std::string_view filename, int block_number) {
  std::vector<std::string> out = {"data_profile", " "};
  // 0 stands for no number and leaves a "?". Other numbers are set to the right in three columns,
  // so 7 is written as "  7".
  out.push_back(block_number == 0 ? "_pd_block_id      ?" : "_pd_block_id       " + fortio::Format("(i3)", block_number));
  // Seven names and seven values in the row. The notes beside the second, third and fourth names
  // read downwards as one sentence, so these names must stay together and in this order.
  for (const char* l : {" ", "loop_", "_pd_proc_point_id", "_pd_proc_2theta_corrected             # one of ",
                        "_pd_proc_energy_incident              # these ", "_pd_proc_d_spacing                    # three",
                        "_pd_proc_intensity_net", "_pd_calc_intensity_net ", "_pd_proc_ls_weight      ",
                        "?     ?     ?     ?     ?     ?     ?", " "})
    out.emplace_back(l);
  Charset_Lines(out);
  io_detail::Write_Text_File(filename, out);
}

}  // namespace gemlat
