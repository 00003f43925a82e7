/*
 * Builds the CIF block of one powder pattern as a list of lines and writes it to a file, after
 * what the file holds if it is already connected. Powder_Cif_Lines puts together the block name, a
 * fixed template with question marks for unknown items, the agreement factors, then the loop over
 * the points and the loop over the reflections, taking the values from the shared pattern and
 * reflection arrays. Pat.Uni decides the x column throughout, so the loop headings and the values
 * in the rows must change together. Write_Powder_Cif_Lines leaves its unit open, which is how the
 * blocks of several patterns end up in one file.
 */
#include "refine/export/powder_cif.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "lib/io/cif_writers.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/output/cif_values.h"
#include "refine/dims/dims_state.h"
#include "refine/output/reflection_files.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_access.h"
#include "refine/pcr/pcr_model.h"
#include "refine/pcr/resolution_file.h"
#include "refine/reflections/reflection_code.h"
#include "refine/pcr/reflection_sort.h"
#include "refine/lsq/pattern_statistics.h"

namespace rivano {

namespace {

constexpr int Cif_Unit = 61;

// Only ever adds blanks; a string already longer than n comes back whole.
std::string Pad(std::string s, std::size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}
// NaN and infinity are written as 0, so that a numeric field always holds a number.
float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Collects the lines; the call operator lets the code below write a line simply as o(text).
struct Out {
  std::vector<std::string> l;
  void operator()(std::string s) { l.push_back(std::move(s)); }
};

// The template lines of the block, each 92 characters wide.
void Template(Out& o) {
  const std::string c42(42, ' ');
  auto t = [&o](const std::string& s) { o(Pad(s, 92)); };
  // Puts the ? in column col: with 32, _diffrn_source is padded to 31 characters and the ?
  // follows. A name therefore needs at least two characters fewer than col to keep a blank before
  // the ?.
  auto q = [&t](const std::string& name, std::size_t col) { t(Pad(name, col - 1) + "?"); };
  // A CIF text field opens and closes with a semicolon in the first column, so these lines must
  // not be indented.
  auto tf = [&t](const std::string& name) {
    t(name);
    t("; ?");
    t(";");
  };
  t("#" + std::string(78, '='));
  t("# 9. INSTRUMENT CHARACTERIZATION");
  t("");
  tf("_exptl_special_details");
  t("");
  t("# if regions of the data are excluded, the reason(s) are supplied here:");
  tf("_pd_proc_info_excluded_regions");
  t("");
  t("# The following item is used to identify the equipment used to record ");
  t("# the powder pattern when the diffractogram was measured at a laboratory ");
  t("# other than the authors' home institution, e.g. when neutron or synchrotron");
  t("# radiation is used.");
  t("");
  tf("_pd_instr_location");
  t("_pd_calibration_special_details           # description of the method used");
  t(c42 + "# to calibrate the instrument");
  t("; ?");
  t(";");
  t("");
  for (const char* s : {"_diffrn_ambient_temperature", "_diffrn_source", "_diffrn_source_target", "_diffrn_source_type"}) q(s, 32);
  // One blank between the name and its ?: without it the ? would end the name, which then
  // has no value and the block is no valid CIF.
  t("_diffrn_measurement_device_type ?");
  q("_diffrn_detector", 32);
  t("_diffrn_detector_type          ?  # make or model of detector");
  t("");
  t("_pd_meas_scan_method           ?  # options are 'step', 'cont',");
  t(std::string(34, ' ') + "# 'tof', 'fixed' or");
  t(std::string(34, ' ') + "# 'disp' (= dispersive)");
  t("_pd_meas_special_details");
  t(";  ?");
  t(";");
  t("");
  t("# The following two items identify the program(s) used (if appropriate).");
  q("_computing_data_collection", 35);
  q("_computing_data_reduction", 35);
  t("");
  t("# Describe any processing performed on the data, prior to refinement.");
  t("# For example: a manual Lp correction or a precomputed absorption correction");
  q("_pd_proc_info_data_reduction", 35);
  t("");
  t("# The following item is used for angular dispersive measurements only.");
  t("");
  q("_diffrn_radiation_monochromator", 35);
  t("");
  t("# The following items are used to define the size of the instrument.");
  t("# Not all distances are appropriate for all instrument types.");
  t("");
  for (const char* s : {"_pd_instr_dist_src/mono", "_pd_instr_dist_mono/spec", "_pd_instr_dist_src/spec",
                        "_pd_instr_dist_spec/anal", "_pd_instr_dist_anal/detc", "_pd_instr_dist_spec/detc"})
    q(s, 35);
  t("");
  t("# 10. Specimen size and mounting information");
  t("");
  t("# The next three fields give the specimen dimensions in mm.  The equatorial");
  t("# plane contains the incident and diffracted beam.");
  t("");
  t(Pad("_pd_spec_size_axial", 34) + "?       # perpendicular to ");
  t(c42 + "# equatorial plane");
  t("");
  t(Pad("_pd_spec_size_equat", 34) + "?       # parallel to ");
  t(c42 + "# scattering vector");
  t(c42 + "# in transmission");
  t("");
  t(Pad("_pd_spec_size_thick", 34) + "?       # parallel to ");
  t(c42 + "# scattering vector");
  t(c42 + "# in reflection");
  t("");
  t(Pad("_pd_spec_mounting", 42) + "# This field should be");
  t(c42 + "# used to give details of the ");
  t(c42 + "# container.");
  t("; ?");
  t(";");
  t("");
  t("_pd_spec_mount_mode               ?       # options are 'reflection'");
  t(c42 + "# or 'transmission'");
  t("");
  t("_pd_spec_shape                    ?       # options are 'cylinder' ");
  t(c42 + "# 'flat_sheet' or 'irregular'");
  t("");
}

void R_Factors(Out& o, int n) {
  // The statistics table has its own size, so n is limited to it here apart from the limit the
  // caller applies.
  const Pattern_Statistics& st = Pattern_Stats(std::clamp(n, 1, kMax_Stat_Patterns));
  auto f = [&o](const char* name, std::size_t w, float v) { o(fortio::Format("(A,F12.4)", Pad(name, w), Finite(v))); };
  o("#  The following profile R-factors are NOT CORRECTED for background");
  o("#  The sum is extended to all non-excluded points.");
  o("#  These are the current CIF standard");
  o(" ");
  f("_pd_proc_ls_prof_R_factor", 35, st.A.Rp);
  f("_pd_proc_ls_prof_wR_factor", 35, st.A.Rwp);
  f("_pd_proc_ls_prof_wR_expected", 35, st.A.Rexp);
  o(" ");
  o("#  The following profile R-factors are CORRECTED for background");
  o("#  The sum is extended to all non-excluded points.");
  o("#  These items are not in the current CIF standard, but are defined above");
  o(" ");
  f("_pd_proc_ls_prof_cR_factor", 36, st.A.cRp);
  f("_pd_proc_ls_prof_cwR_factor", 36, st.A.cRwp);
  f("_pd_proc_ls_prof_cwR_expected", 36, st.A.cRexp);
  o(" ");
  o("#  The following items are not in the CIF standard, but are defined above");
  o(" ");
  f("_pd_proc_ls_prof_chi2", 32, st.A.Chi2);
  // This value alone comes from set B of the statistics; the others are from set A.
  f("_pd_proc_ls_prof_echi2", 32, st.B.Chi2);
}

}  // namespace

std::vector<std::string> Powder_Cif_Lines(int n) {
  Out o;
  n = std::clamp(n, 1, NPATT);
  const auto& pat = pcr::Pat(n);
  const auto& inst = pcr::Inst(n);
  const auto& obs = Pattern_Readers()(n);
  auto& pa = Dims().Arrays.Pattern_Arrays;
  auto& ra = Dims().Arrays.Reflection_Arrays;
  const std::string data = ftext::Trimmed(pcr::Files(n).Data_Name);
  // The zero shift exists only for patterns held in the table of global parameters; for others 0
  // is used and nothing is shifted.
  const float zero =
      n <= Pcr_Model_State().Pattern_Global_Parameters.patterns ? pcr::PG().V(global_slot::Zero, n) : 0.0f;
  // The range comes from the data that were read, and from the input only when there are no
  // points.
  const float thmin = obs.NPTS > 0 ? obs.THMIN : inst.Thmin;
  const float thmax = obs.NPTS > 0 ? obs.THMAX : inst.Thmax;
  const float step = obs.NPTS > 0 ? obs.STEP : inst.Step;
  const std::string line47 = "#" + std::string(46, '=');
  o(" ");
  o(line47);
  o(fortio::Format("(A,I3)", "# Powder diffraction pattern number ", n));
  o(line47);
  o(" ");
  if (!data.empty()) {
    // The data file's name as a block code: a name with blanks is no single token.
    const std::string code = gemlat::Cif_Block_Code(data, "profile");
    o("data_" + code);
    o(" ");
    o("_pd_block_id    " + code);
  } else {
    // Without a data file name the block still needs a name to be valid, so a fixed one is used
    // and the identifier is left unknown.
    o("data_profile");
    o(" ");
    o("_pd_block_id      ?");
  }
  Template(o);
  o("     ");
  switch (pat.Job) {
    case 0:
    case 2: o("_diffrn_radiation_probe                x-rays "); break;
    case 1:
    case 3: o("_diffrn_radiation_probe                neutrons "); break;
    case 4:
    case -4: o("_diffrn_radiation_probe                electrons "); break;
    default: break;
  }
  // Only a 2theta pattern gets a wavelength here.
  if (pat.Uni == 0) o(fortio::Format("(A,F10.4)", "_diffrn_radiation_wavelength        ", inst.Lambda[0]));
  o("     ");
  R_Factors(o, n);
  o("  ");
  o("_pd_proc_ls_background_function   ");
  o(";   Rivano Background function number  ");
  auto t79 = [&o](const std::string& s) { o(Pad(s, 79)); };
  t79(";");
  t79("");
  t79("_exptl_absorpt_process_details");
  t79(Pad(";   Rivano Absorption/surface roughness correction", 56));
  t79(" No correction is applied ?.");
  t79(";");
  t79("");
  t79("_pd_proc_ls_profile_function");
  t79(";");
  t79(";");
  t79("_pd_proc_ls_peak_cutoff 0.00500");
  o("_pd_calc_method  \"   Rietveld Refinement\" ");
  t79("");
  o("#---- raw/calc data loop -----   ");

  // The range of the pattern; a time-of-flight or energy pattern has no 2theta range, and
  // its range goes into comment lines (with the fixed angle of the bank for time of flight).
  const int uni = pat.Uni;
  auto range = [&o](const char* name, float v) { o(fortio::Format("(A,F14.6)", Pad(name, 26), Finite(v))); };
  if (uni == 0) {
    range("_pd_meas_2theta_range_min", thmin);
    range("_pd_meas_2theta_range_max", thmax);
    range("_pd_meas_2theta_range_inc", step);
    // The processed range is the measured one less the zero shift: a start of 10 with a shift of
    // 0.02 gives 9.98. The step is the same for both.
    range("_pd_proc_2theta_range_min", thmin - zero);
    range("_pd_proc_2theta_range_max", thmax - zero);
    range("_pd_proc_2theta_range_inc", step);
  } else {
    o(fortio::Format("(A,3F14.4)", uni == 1 ? "# time-of-flight range (min, max, step):" : "# energy range (min, max, step):",
                     Finite(thmin), Finite(thmax), Finite(step)));
    if (uni == 1) range("_pd_meas_2theta_fixed", inst.Bank_Two_Theta);
  }

  o(" ");
  o("loop_");
  o("_pd_proc_point_id");
  // Has to match the value put in the second column of the rows below: corrected angle, d-spacing
  // or energy.
  o(uni == 0 ? "_pd_proc_2theta_corrected   " : uni == 1 ? "_pd_proc_d_spacing " : "_pd_proc_energy_incident  ");
  o("_pd_proc_intensity_total");
  o("_pd_calc_intensity_total");
  o("_pd_proc_intensity_bkg_calc");
  o(" ");
  const auto& ex = inst.Excluded;
  const int nex = std::min<int>(std::max(pat.Nex, 0), static_cast<int>(ex.size()));
  // Both ends of a region belong to it. Regions are tested on the x value as stored, before the
  // zero shift is taken off.
  auto excluded = [&](float x) {
    for (int j = 0; j < nex; ++j)
      if (ex[static_cast<std::size_t>(j)][0] <= x && x <= ex[static_cast<std::size_t>(j)][1]) return true;
    return false;
  };
  int npts = 0;
  // Without all five arrays, each with a column for this pattern, npts stays 0 and the loop below
  // writes no rows. Otherwise the number of points is held to the shortest of Y, TXV and YC.
  if (pa.Y.Allocated() && pa.TXV.Allocated() && pa.YC.Allocated() && pa.BK.Allocated() && pa.VAR.Allocated() &&
      n <= pa.Y.Extent(1) && n <= pa.TXV.Extent(1) && n <= pa.YC.Extent(1) && n <= pa.BK.Extent(1) && n <= pa.VAR.Extent(1))
    npts = std::clamp(obs.NPTS, 0, static_cast<int>(std::min({pa.Y.Extent(0), pa.TXV.Extent(0), pa.YC.Extent(0)})));
  const float zi = pat.Res != 0 || uni == 1 ? Resolution_Files()(n).Tof.Zero_i : 0.0f;
  const float dtt1 = inst.Dtt1_Total;
  int count = 0;
  std::unordered_map<std::uint64_t, std::string> texts;
  for (int i = 1; i <= npts; ++i) {
    const float x = pa.TXV(i, n);
    if (nex > 0 && excluded(x)) continue;
    const float var = pa.VAR(i, n);
    // Counts repeat along a pattern: each value(sigma) text is formed once.
    const float yv = Finite(pa.Y(i, n)), sv = std::sqrt(std::max(Finite(var), 0.0f));
    // The key is the exact bits of both numbers, value in the upper half and sigma in the lower,
    // so a text is reused only for an identical pair. Copying with memcpy is the defined way to
    // read the bits of a float.
    std::uint32_t ub = 0, sb = 0;
    std::memcpy(&ub, &yv, sizeof ub);
    std::memcpy(&sb, &sv, sizeof sb);
    const std::uint64_t key = (static_cast<std::uint64_t>(ub) << 32) | sb;
    auto found = texts.find(key);
    if (found == texts.end()) found = texts.emplace(key, ftext::Trimmed(Cif_Value_Text(yv, sv))).first;
    const std::string& v = found->second;
    std::string row;
    row.reserve(132);
    // A larger number does not fit six columns and is shown as asterisks, as a Fortran I6 field
    // would.
    if (i <= 999999) {
      // The point number right-justified in six columns (I6).
      char num[6];
      // This v lives only in the block and hides the value text of the same name, which is added
      // to the row further down. The digits are filled from the right, so 42 becomes four blanks
      // and 42.
      int v = i, d = 6;
      std::memset(num, ' ', sizeof num);
      do {
        num[--d] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v > 0 && d > 0);
      row.assign(num, sizeof num);
    } else {
      row = "******";
    }
    row += "   ";
    if (uni == 0) {
      Append_F_Field(row, Finite(x - zero), 8, 4);
    } else if (uni == 1) {
      // The d-spacing from the time of flight, using only the linear term: 20010 with a zero of
      // 10, zi = 0 and dtt1 = 10000 gives 2.0. Without dtt1 the value is unknown and a ? fills the
      // same eight columns.
      if (dtt1 != 0.0f)
        Append_F_Field(row, Finite((x - zero - zi) / dtt1), 8, 4);
      else
        row += "       ?";
    } else {
      Append_F_Field(row, Finite((x - zero) * 1000.0f), 11, 4);
    }
    // Brings the rows to the same start of the intensity column: an angle row has 6 + 3 + 8 = 17
    // characters here and gets three blanks, an energy row already has 20.
    if (row.size() < 20) row.resize(20, ' ');
    row += v;
    row += ' ';
    Append_F_Field(row, Finite(pa.YC(i, n)), 18, 4);
    Append_F_Field(row, Finite(pa.BK(i, n)), 18, 4);
    if (row.size() < 132) row.resize(132, ' ');
    o(std::move(row));
    ++count;
  }
  // Counts the rows written, so points in excluded regions are not in it. The item can only follow
  // the loop, where its name also ends the list of rows.
  o(fortio::Format("(A,I7)", "_pd_proc_number_of_points", count));

  o(" ");
  o(Pad("loop_", 31));
  for (const char* s : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                        "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc", "_refln_phase_calc",
                        "_refln_d_spacing"})
    o(Pad(std::string(6, ' ') + s, 31));
  int nref = 0;
  // The reflections of all phases stand one after another in the arrays, so the sum of the counts
  // is the last index. It is held to the size of IREFS, and is 0 when that array is missing.
  for (int p = 1; p <= NPHT; ++p) nref += std::max(Reflection_Count()(p, n), 0);
  if (ra.IREFS.Allocated() && n <= ra.IREFS.Extent(1)) nref = std::min<int>(nref, static_cast<int>(ra.IREFS.Extent(0)));
  else nref = 0;
  const float lo = thmin - zero, hi = thmax - zero;
  for (int k = 1; k <= nref; ++k) {
    const Reflection_Code_Fields f = Decode_Reflection_Code(ra.IREFS(k, n));
    // A reflection is listed once: the entry of the second wavelength repeats the first.
    if (f.wavelength == 2) continue;
    const float t = ra.REFS(k, 2, n);
    // Written as a negated test so that a NaN position is dropped as well.
    if (!(t >= lo && t <= hi)) continue;
    if (nex > 0 && excluded(t)) continue;
    // The clamp guards only the index into the phases; the row shows the phase number as it was
    // decoded.
    const int p = std::clamp(f.phase, 1, NPHT);
    const Phase_Record& ph = Pcr_Model_State().Phases[static_cast<std::size_t>(p - 1)];
    const int j = ra.IHKL(k, n);
    // The observed F^2: FF times the observed share of the reflection's intensity. FOBS holds
    // FF/D (D = Fcalc/Fobs), so that share is FOBS^2/FF; the intensity a profile-matching
    // phase extracted is its own observation.
    const float ff = ra.FF(k, n), fo = ra.FOBS(k, n);
    // For FF = 100 and FOBS = 90 this gives 81. When FF is not positive the division is avoided
    // and FOBS stands as it is.
    const float measured = std::abs(ph.Jbt) == 2 ? ff : ff > 0.0f ? fo * fo / ff : fo;
    // The phase angle is held in radians and written in degrees.
    const std::string tail = fortio::Format("(2I3,2X,A,2X,2F14.4,F8.2,F10.5)", ra.MLT(k, n), f.phase, "o",
                                            Finite(measured), Finite(ff),
                                            Finite(ra.FHASEN(k, n) * 57.29578f), Finite(Reflection_D_Spacing(k, n)));
    // IHKL holds the number of the propagation vector, from 1. Its components are added to the
    // integer indices: (1,0,0) with k = (0.5,0,0.25) is written as 1.50 0.00 0.25. Any number
    // outside the list leaves a plain reflection with integer indices.
    if (j >= 1 && j <= static_cast<int>(ph.Propagation_Vectors.size())) {
      const auto& kv = ph.Propagation_Vectors[static_cast<std::size_t>(j - 1)];
      o(fortio::Format("(3F7.2)", static_cast<float>(f.h) + kv[0], static_cast<float>(f.k) + kv[1],
                       static_cast<float>(f.l) + kv[2]) + tail);
    } else {
      o(fortio::Format("(3I4)", f.h, f.k, f.l) + tail);
    }
  }
  o(" ");
  o("# The following lines are used to test the character set of files sent by     ");
  o("# network email or other means. They are not part of the CIF data set.        ");
  o("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  o("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  return o.l;
}

void Write_Powder_Cif_Blocks(const std::string& name, int n) { Write_Powder_Cif_Lines(name, Powder_Cif_Lines(n)); }

void Write_Powder_Cif_Lines(const std::string& name, const std::vector<std::string>& lines) {
  int unit = Cif_Unit;
  units::Open_Options o;
  o.action = "write";
  int open_unit = -1;
  // A file already connected is closed and opened again on the same unit at its end, so whoever
  // holds that unit number can go on using it.
  if (units::Inquire_Name(name, open_unit) && open_unit > 0) {
    // The block follows what the file already holds.
    unit = open_unit;
    units::Close(unit);
    o.status = "unknown";
    o.position = "append";
  } else {
    // The default unit may still be connected to another file, so it is released first; an old
    // file of this name is replaced.
    units::Close(unit);
    o.status = "replace";
  }
  // By now the unit has been closed, so after a failure it stays unconnected and only the message
  // tells of it.
  if (units::Open(unit, name, o) != 0) {
    Write_Screen_Line(" => The powder CIF " + name + " cannot be opened: it is not written");
    return;
  }
  units::Write_Records(unit, lines);
  // The unit is flushed and not closed: a later call with the same name then finds the file
  // connected and adds its block, where a closed file would be replaced.
  units::Flush(unit);
}

}  // namespace rivano
