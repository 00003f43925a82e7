// Instrument file update and instrument report.
#include "lib/instrument/instrument_update.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"
#include "lib/math/geometry_3d.h"
#include "platform/fortio/fortio.h"
#include "platform/os/os.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

namespace {

std::string T(std::string_view s) { return std::string(ftext::Trim(s)); }

// The keyword of an instrument-file line as the reader takes it (blank for comments) and
// where it ends in the line itself.
std::string Keyword(const std::string& line, std::size_t& end) {
  const std::string l = line.substr(0, std::min<std::size_t>(line.size(), 120));
  const std::size_t b = l.find_first_not_of(' ');
  end = std::string::npos;
  if (b == std::string::npos || l[b] == '!' || l[b] == '#') return "";
  end = l.find(' ', b);
  if (end == std::string::npos) end = line.size();
  std::string k = ftext::Upper(line.substr(b, end - b));
  if (k.size() > 11) k.resize(11);
  return k;
}

Mat3f Setting_Matrix() {
  const Diffractometer_Type& in = Current_Instrument;
  Mat3f s{};
  for (int i = 0; i < 3; ++i) s[i] = {in.e1_compnt[i], in.e2_compnt[i], in.e3_compnt[i]};
  return s;
}

bool Laue() { return Current_Instrument.geom.find("Laue") != std::string::npos; }

}  // namespace

void Update_Instrm_File(const std::string& filename, const Mat3f& ub, float wave) {
  const std::string name = T(filename);
  if (!Current_Instrument_Set) {
    Set_Numor_Error(" Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
    return;
  }
  std::ifstream f(name, std::ios::binary);
  std::stringstream whole;
  if (f) whole << f.rdbuf();
  const std::string original = whole.str();
  if (!f || original.empty()) {
    Set_Numor_Error("Error opening the file: " + name + " => ZERO lines found!");
    return;
  }
  // The lines whole, as they are (a CR before the line end is not part of the line).
  std::vector<std::string> lines;
  {
    std::istringstream in(original);
    std::string l;
    while (std::getline(in, l)) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  long wave_line = -1, ub_line = -1;
  for (std::size_t i = 0; i < lines.size() && (wave_line < 0 || ub_line < 0); ++i) {
    std::size_t end = 0;
    const std::string k = Keyword(lines[i], end);
    if (k == "WAVE") wave_line = static_cast<long>(i);
    if (k == "UBMAT") ub_line = static_cast<long>(i);
  }
  if (wave_line < 0) return Set_Numor_Error("Error updating the file: " + name + ", it has no WAVE line");
  if (ub_line < 0 || ub_line + 3 >= static_cast<long>(lines.size()))
    return Set_Numor_Error("Error updating the file: " + name + ", it has no UBMAT line followed by three rows");
  // A matrix the orientation would refuse is not written either.
  const Mat3f s = Setting_Matrix();
  Mat3f m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float v = 0;
      for (int k = 0; k < 3; ++k) v += s[i][k] * ub[k][j];
      m[i][j] = v;
    }
  if (!(std::fabs(Determinant3_sp(m)) >= 1.0e-5f)) return Set_Numor_Error("Singular UB or Setting Matrix");

  if (!osys::Write_File_Atomically(name + ".bak", original))
    return Set_Numor_Error("Error opening the backup file: " + name + ".bak");

  std::size_t end = 0;
  std::string& wl = lines[static_cast<std::size_t>(wave_line)];
  Keyword(wl, end);
  wl = wl.substr(0, end) + " " + fortio::Format("(F10.5)", wave);
  for (int i = 0; i < 3; ++i)
    lines[static_cast<std::size_t>(ub_line + 1 + i)] = fortio::Format("(3F12.7)", ub[i][0], ub[i][1], ub[i][2]);

  Set_Current_UB_Matrix(wave, ub, s);

  std::string text;
  for (const auto& l : lines) text += l + "\n";
  if (!osys::Write_File_Atomically(name, text)) Set_Numor_Error("Error updating the file: " + name);
}

void Write_Current_Instrument(int lun, bool instrument_file_form) {
  const Diffractometer_Type& in = Current_Instrument;
  const UB_Orientation_Type& o = Current_Orientation;
  auto line = [&](std::string_view s) { units::Write_Record(lun, s); };
  auto w = [&](std::string_view fmt, const auto&... a) { units::Write(lun, fmt, a...); };
  const bool laue = Laue();
  const int nang = std::clamp(in.number_ang, 0, 15), ndisp = std::clamp(in.number_disp, 0, 10);
  if (instrument_file_form) {
    line("INFO " + ftext::Fixed(in.info, 80));
    line("NAME " + in.name);
    w("(A,I3,A)", "GEOM ", in.geom_code, "  " + in.geom);
    line("BLFR " + in.bl_frame);
    line("DIST_UNITS " + in.dist_units);
    line("ANGL_UNITS " + in.angl_units);
    // One ipsd clause, which the reader finds within the 30 characters of the field.
    std::string base = in.det_type;
    const std::size_t ip = base.find("ipsd");
    if (ip != std::string::npos) base.resize(ip);
    base = T(base);
    const std::string clause = "ipsd " + T(ftext::Adjustl(fortio::Format("(I3)", in.ipsd)));
    if (base.size() + 1 + clause.size() > 30) base.resize(30 - 1 - clause.size());
    line("DET_TYPE " + base + (base.empty() ? "" : " ") + clause);
    w("(A,F8.3)", "DIST_DET ", in.dist_sdetr);
    // The wavelength band of a Laue instrument as the reader knows it; no WAVE line, which
    // would make the band one wavelength.
    if (laue) w("(A,2F8.3)", "WAVE_LIMITS ", in.lambda_min, in.lambda_max);
    w("(A,2F8.3,2I5)", "DIM_XY ", in.horiz_size, in.vert_size, in.horiz_pxel, in.vert_pxel);
    w("(A,2F8.4)", "GAPS_DET ", in.anode_gap, in.cathode_gap);
    if (!laue) {
      w("(A,F8.5)", "WAVE ", o.wavelength);
      line("UBMAT");
      for (int i = 0; i < 3; ++i) w("(3F14.9)", o.ub[i][0], o.ub[i][1], o.ub[i][2]);
    }
    w("(A,9F6.1)", "SETTING ", in.e1_compnt, in.e2_compnt, in.e3_compnt);
    w("(A,I4)", "NUM_ANG  ", in.number_ang);
    w("(A,I4)", "NUM_DISP ", in.number_disp);
    // Limit blocks only with motors: a block without them does not read back.
    if (nang > 0) {
      line("ANG_LIMITS");
      for (int i = 0; i < nang; ++i)
        w("(6X,A12,2F8.2,F10.4)", in.ang_names[i], in.ang_limits[i][0], in.ang_limits[i][1], in.ang_offsets[i]);
    }
    if (ndisp > 0) {
      line("DISP_LIMITS");
      for (int i = 0; i < ndisp; ++i)
        w("(6X,A12,2F8.2,F10.4)", in.disp_names[i], in.disp_limits[i][0], in.disp_limits[i][1], in.disp_offsets[i]);
    }
    w("(A,3F10.4)", "DET_OFF ", in.det_offset);
    if (!laue && in.horiz_pxel <= 512 && in.vert_pxel <= 512 && in.horiz_pxel > 0 && in.vert_pxel > 0) {
      line("DET_ALPHAS");
      std::vector<float> col(static_cast<std::size_t>(in.horiz_pxel));
      const std::string fmt = "(" + std::to_string(in.horiz_pxel) + "F8.4)";
      for (int j = 1; j <= in.vert_pxel; ++j) {
        for (int i = 1; i <= in.horiz_pxel; ++i)
          col[static_cast<std::size_t>(i) - 1] =
              i <= in.det_alphas_nx && j <= in.det_alphas_ny
                  ? in.det_alphas[static_cast<std::size_t>(j - 1) * in.det_alphas_nx + i - 1]
                  : 1.0f;
        w(fmt, col);
      }
    }
    return;
  }
  const std::string rule = " " + std::string(75, '-');
  line(rule);
  line(" ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
  line(rule);
  line(" ");
  line("        INFO: " + in.info);
  line("        NAME: " + in.name);
  line("        GEOM: " + in.geom);
  line("    BL_FRAME: " + in.bl_frame);
  line("  DIST_UNITS: " + in.dist_units);
  line("  ANGL_UNITS: " + in.angl_units);
  line("    DET_TYPE: " + in.det_type);
  const std::string du = " " + in.dist_units;
  w("(A,F8.3,A)", "  DIST_SDETR: ", in.dist_sdetr, du);
  if (laue) {
    w("(A,F8.3,A)", "  LAMBDA_MIN: ", in.lambda_min, " Angstroms");
    w("(A,F8.3,A)", "  LAMBDA_MAX: ", in.lambda_max, " Angstroms");
  }
  w("(A,F8.3,A)", "  HORIZ_SIZE: ", in.horiz_size, du);
  w("(A,F8.3,A)", "   VERT_SIZE: ", in.vert_size, du);
  w("(A,F8.3,A)", "   ANODE_GAP: ", in.anode_gap, du);
  w("(A,F8.3,A)", " CATHODE_GAP: ", in.cathode_gap, du);
  w("(A,I5)", "  HORIZ_PXEL: ", in.horiz_pxel);
  w("(A,I5)", "   VERT_PXEL: ", in.vert_pxel);
  w("(A,I5)", "  NUMBER_ANG: ", in.number_ang);
  line("  Names of Angular Motors, Limits (Min-Max) and Offsets:   ");
  for (int i = 0; i < nang; ++i)
    w("(9X,A12,3F9.3)", in.ang_names[i], in.ang_limits[i][0], in.ang_limits[i][1], in.ang_offsets[i]);
  w("(A,I5)", "  NUMBER_DISP: ", in.number_disp);
  line("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
  for (int i = 0; i < ndisp; ++i)
    w("(9X,A12,3F9.3)", in.disp_names[i], in.disp_limits[i][0], in.disp_limits[i][1], in.disp_offsets[i]);
  w("(A,3F8.2)", "  DET_OFFSET: ", in.det_offset);
  w("(A,3F8.3)", "   e1_COMPNT: ", in.e1_compnt);
  w("(A,3F8.3)", "   e2_COMPNT: ", in.e2_compnt);
  w("(A,3F8.3)", "   e3_COMPNT: ", in.e3_compnt);
  line(" ");
  line("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
  line(rule);
  line(" ");
  for (int i = 0; i < 3; ++i)
    w("(2X,3F11.6,8X,3F11.5)", o.ub[i][0], o.ub[i][1], o.ub[i][2], o.ub_inverse[i][0], o.ub_inverse[i][1],
      o.ub_inverse[i][2]);
  line(" ");
  if (!laue) w("(A,F8.4,A)", "  WAVELENGTH:", o.wavelength, " angstroms");
}

}  // namespace gemlat
