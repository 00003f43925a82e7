// The instrument definition file reader and the two built-in instruments.
#include <cmath>

#include "lib/instrument/free_read.h"
#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"

namespace gemlat {

namespace {

// Sizes the efficiency table to h by v pixels, all with one value, and stores the two dimensions
// with it, because readers of the table compute their index from them. Negative counts become 0
// first: converted to size_t, a negative count would ask for an enormous table.
void Fill_Alphas(Diffractometer_Type& in, int h, int v, float value) {
  h = std::max(h, 0);
  v = std::max(v, 0);
  in.det_alphas.assign(static_cast<std::size_t>(h) * v, value);
  in.det_alphas_nx = h;
  in.det_alphas_ny = v;
}

}  // namespace

// Works in one pass: each keyword writes its fields straight into Current_Instrument, while the
// matrix, setting and wavelength are held back until the end of the file. A keyword that fails
// returns at once, so the fields read before it stay changed, but the orientation and
// Current_Instrument_Set are not touched.
void Read_Current_Instrm(const std::string& filename) {
  const std::string fname(ftext::Trim(filename));
  units::Text_Line_Reader src(fname);
  if (fname.empty() || !src) {
    Set_Numor_Error("Error opening the file: " + fname);
    return;
  }
  Diffractometer_Type& in = Current_Instrument;
  // Only the fields reset here have a fixed default. A keyword missing from the file leaves its
  // other fields, such as the names or the distance, as they were before the call.
  in.det_offset = {0, 0, 0};
  for (auto& l : in.ang_limits) l = {0, 0};
  for (auto& l : in.disp_limits) l = {0, 0};
  in.lambda_min = in.lambda_max = 0.5f;
  in.e1_compnt = {1, 0, 0};
  in.e2_compnt = {0, 1, 0};
  in.e3_compnt = {0, 0, 1};
  // UBMAT, SETTING and WAVE may come in any order, so they are collected here and combined only
  // after the last line.
  bool ub_read = false, setting_read = false, alphas_read = false;
  // These counts size the blocks that follow, so NUM_ANG and NUM_DISP must precede their limits,
  // and DIM_XY must precede DET_ALPHAS, which is otherwise read as 32 x 32.
  int nang = 0, ndisp = 0, nh = 32, nv = 32;
  // A file with a UBMAT but no wavelength keyword keeps the wavelength of the present orientation.
  float wave = Current_Orientation.wavelength;
  Mat3f ub{}, setting{};
  int line_no = 0;   // the lines read
  auto fail = [&](const char* suffix) { Set_Numor_Error("Error in file: " + fname + suffix); };
  // A value of the keyword's own line that does not read: the line and why, after the words.
  auto fail_here = [&](const char* suffix) {
    Set_Numor_Error("Error in file: " + fname + suffix + " (line " + std::to_string(line_no) + ": " + free_read::Why() + ")");
  };
  // Block rows go through here as well as keyword lines; reading src directly would put line_no
  // out of step with the file.
  auto next = [&](std::string& l) {
    if (!src.Next(l)) return false;
    ++line_no;
    return true;
  };
  std::vector<float> r;
  std::vector<int> iv;
  std::string line;
  while (next(line)) {
    // The cut at 120 characters applies to keyword lines only. Rows of a block are taken whole
    // through next, which long DET_ALPHAS rows need.
    std::string l = ftext::Adjustl(line.substr(0, std::min<std::size_t>(line.size(), 120)));
    const std::string_view t = ftext::Trim(l);
    // Blank and comment lines are skipped only between keywords. Inside UBMAT or a limits block
    // such a line counts as a row and fails to read.
    if (t.empty() || t[0] == '!' || t[0] == '#') continue;
    const std::size_t sp = t.find(' ');
    std::string key = ftext::Upper(t.substr(0, std::min(sp, t.size())));
    // Eleven characters is the length of the longest keywords compared below, WAVE_LIMITS and
    // DISP_LIMITS. A word that matches none of them is passed over without an error.
    if (key.size() > 11) key.resize(11);
    const std::string value = sp == std::string_view::npos ? std::string() : std::string(t.substr(sp + 1));
    const std::string val_l = ftext::Adjustl(value);
    if (key == "INFO") {
      ftext::Assign(in.info, val_l);
    } else if (key == "NAME") {
      ftext::Assign(in.name, val_l);
    } else if (key == "GEOM") {
      // Code and text share these 15 characters: "3 Laue" gives geom_code 3 and the text "Laue",
      // taken from after the first blank.
      std::string g = ftext::Fixed(val_l, 15);
      const auto w = free_read::Words(g);
      int code = 0;
      if (w.empty() || !free_read::To_Int(w[0], code)) {
        fail(", reading the geometry code");
        return;
      }
      in.geom_code = code;
      const std::size_t b = g.find(' ');
      ftext::Assign(in.geom, b == std::string::npos ? std::string() : ftext::Adjustl(g.substr(b + 1)));
    } else if (key == "BLFR") {
      ftext::Assign(in.bl_frame, val_l);
    } else if (key == "DIST_UNITS") {
      ftext::Assign(in.dist_units, val_l);
    } else if (key == "ANGL_UNITS") {
      ftext::Assign(in.angl_units, val_l);
    } else if (key == "DET_TYPE") {
      ftext::Assign(in.det_type, val_l);
      // The code is 2 unless the text carries its own clause: "Flat_rect ipsd 1" gives 1. The
      // search is in lower case, and p + 4 steps over the word itself.
      in.ipsd = 2;
      const std::size_t p = in.det_type.find("ipsd");
      if (p != std::string::npos) {
        if (!free_read::Ints(in.det_type.substr(p + 4), 1, iv)) {
          fail(", reading the type of detector (ipsd)");
          return;
        }
        in.ipsd = iv[0];
      }
    } else if (key == "DIST_DET") {
      if (!free_read::Reals(value, 1, r)) return fail_here(", reading the distance sample-detector");
      in.dist_sdetr = r[0];
    } else if (key == "WAVE") {
      if (!free_read::Reals(value, 1, r)) return fail_here(", reading the wavelength");
      // A single wavelength closes the band to one point. WAVE and WAVE_LIMITS both set the band
      // and wave, so the later of the two in the file decides.
      in.lambda_min = in.lambda_max = wave = r[0];
    } else if (key == "WAVE_LIMITS") {
      if (!free_read::Reals(value, 2, r)) return fail_here(", reading the wavelength limits");
      in.lambda_min = r[0];
      in.lambda_max = r[1];
      // The orientation takes half the width of the band, (max - min)/2, as its wavelength.
      wave = (r[1] - r[0]) / 2.0f;
    } else if (key == "DIM_XY") {
      const auto w = free_read::Words(value);
      // All four values go into locals and are checked before any is stored, so a bad line leaves
      // the detector's size and pixel counts unchanged.
      double a = 0, b = 0;
      int c = 0, d = 0;
      if (w.size() < 4 || !free_read::To_Real(w[0], a) || !free_read::To_Real(w[1], b) ||
          !free_read::To_Int(w[2], c) || !free_read::To_Int(w[3], d))
        return fail(", reading the dimensions of the detector");
      // A detector beyond 4096 x 4096 pixels is refused: its efficiency table would not fit.
      if (static_cast<long long>(std::max(c, 0)) * std::max(d, 0) > 4096LL * 4096LL)
        return fail(", reading the dimensions of the detector");
      in.horiz_size = static_cast<float>(a);
      in.vert_size = static_cast<float>(b);
      in.horiz_pxel = nh = c;
      in.vert_pxel = nv = d;
    } else if (key == "GAPS_DET") {
      if (!free_read::Reals(value, 2, r)) return fail_here(", reading the gaps between anodes and between cathodes");
      in.anode_gap = r[0];
      in.cathode_gap = r[1];
    } else if (key == "UBMAT") {
      for (int i = 0; i < 3; ++i) {
        std::string d;
        if (!next(d) || !free_read::Reals(d, 3, r)) return fail(", reading the UB-matrix");
        ub[i] = {r[0], r[1], r[2]};
      }
      ub_read = true;
    } else if (key == "SETTING") {
      if (!free_read::Reals(value, 9, r)) return fail_here(", reading the setting vectors");
      in.e1_compnt = {r[0], r[1], r[2]};
      in.e2_compnt = {r[3], r[4], r[5]};
      in.e3_compnt = {r[6], r[7], r[8]};
      // The setting vectors become the columns of the matrix: e1 = (0, 1, 0) puts its 1 at
      // setting[1][0].
      for (int i = 0; i < 3; ++i) setting[i] = {in.e1_compnt[i], in.e2_compnt[i], in.e3_compnt[i]};
      setting_read = true;
    } else if (key == "NUM_ANG") {
      if (free_read::Ints(value, 1, iv)) in.number_ang = iv[0];
      nang = in.number_ang;
    } else if (key == "NUM_DISP") {
      if (free_read::Ints(value, 1, iv)) in.number_disp = iv[0];
      ndisp = in.number_disp;
    } else if (key == "ANG_LIMITS" || key == "DISP_LIMITS") {
      const bool ang = key == "ANG_LIMITS";
      const int n = ang ? nang : ndisp;
      const int cap = ang ? 15 : 10;
      if (n == 0) return fail(ang ? ", Number of angular motors missing!" : ", Number of displacement motors missing!");
      // With a negative count no rows are consumed here; they return to the main loop as ordinary
      // lines.
      if (n < 0) continue;
      // The record holds 15 angular and 10 displacement motors: a larger count is refused.
      if (n > cap) return fail(ang ? ", reading the angular limits" : ", reading the displacement limits");
      // Each row is name, lower limit, upper limit, offset, split at blanks: "Omega 1.0 49.0 0.0"
      // gives the limits {1, 49} and offset 0. The offset is required, and a name containing a
      // blank would shift the numbers.
      for (int i = 0; i < n; ++i) {
        std::string d;
        const auto w = next(d) ? free_read::Words(d) : std::vector<std::string>{};
        double a = 0, b = 0, c = 0;
        if (w.size() < 4 || !free_read::To_Real(w[1], a) || !free_read::To_Real(w[2], b) ||
            !free_read::To_Real(w[3], c))
          return fail(ang ? ", reading the angular limits" : ", reading the displacement limits");
        auto& names = ang ? in.ang_names[i] : in.disp_names[i];
        ftext::Assign(names, w[0]);
        (ang ? in.ang_limits[i] : in.disp_limits[i]) = {static_cast<float>(a), static_cast<float>(b)};
        (ang ? in.ang_offsets[i] : in.disp_offsets[i]) = static_cast<float>(c);
      }
    } else if (key == "DET_OFF") {
      if (!free_read::Reals(value, 3, r)) return fail_here(", reading the detector offsets");
      in.det_offset = {r[0], r[1], r[2]};
    } else if (key == "DET_ALPHAS") {
      const int h = std::max(nh, 0), v = std::max(nv, 0);
      Fill_Alphas(in, h, v, 0.0f);
      for (int j = 0; j < v; ++j) {
        int got = 0;
        // A detector row may run over several lines but must begin on a new one, as values left
        // over once h are taken are dropped. With h = 32 and ten values a line, four lines are
        // read and the last gives two.
        while (got < h) {
          std::string d;
          if (!next(d)) return fail(", reading the efficiency of 2D-detector");
          const auto w = free_read::Words(d);
          for (std::size_t k = 0; k < w.size() && got < h; ++k) {
            double a = 0;
            if (!free_read::To_Real(w[k], a)) return fail(", reading the efficiency of 2D-detector");
            in.det_alphas[static_cast<std::size_t>(j) * h + got++] = static_cast<float>(a);
          }
        }
      }
      alphas_read = true;
    }
  }
  // Without a UBMAT the orientation is left alone, and WAVE or SETTING then changes only the
  // instrument record.
  if (ub_read) {
    if (setting_read) Set_Current_UB_Matrix(wave, ub, setting);
    else Set_Current_UB_Matrix(wave, ub);
  }
  // Tested after the loop because GEOM, DIM_XY and DET_ALPHAS may come in any order, and the
  // default table needs the final pixel counts.
  if (in.geom.find("Laue") == std::string::npos && !alphas_read) Fill_Alphas(in, nh, nv, 1.0f);
  Current_Instrument_Set = true;
}

void Set_Default_Instrument(bool laue, const std::optional<std::array<float, 2>>& lambda_limits) {
  Diffractometer_Type& in = Current_Instrument;
  in.det_offset = {0, 0, 0};
  in.disp_offsets.fill(0);
  for (auto& l : in.disp_limits) l = {0, 0};
  for (auto& l : in.ang_limits) l = {0, 0};
  // Clears all the names, so that motors beyond the four set below do not keep names from an
  // earlier instrument.
  in.ang_names.fill(std::string(12, ' '));
  in.disp_names.fill(std::string(12, ' '));
  in.e1_compnt = {1, 0, 0};
  in.e2_compnt = {0, 1, 0};
  in.e3_compnt = {0, 0, 1};
  ftext::Assign(in.info, laue ? "Default Laue diffractrometer" : "Default 4-cercles diffractrometer");
  ftext::Assign(in.name, laue ? "LaueDiff" : "4C-Diff");
  // The word "Laue" in this text, in this exact case, is what the reader and the report test for;
  // geom_code does not replace it.
  ftext::Assign(in.geom, laue ? "Laue" : "4C-Diff High-Chi, Eulerian cradle");
  in.geom_code = laue ? 3 : 2;
  ftext::Assign(in.bl_frame, "z-up");
  ftext::Assign(in.dist_units, "mm");
  ftext::Assign(in.angl_units, "deg");
  ftext::Assign(in.det_type, "Flat_rect");
  in.ipsd = 2;
  in.dist_sdetr = 488.0f;
  // lambda_limits is used only for the Laue instrument; the four-circle one ignores it.
  if (laue) {
    in.lambda_min = lambda_limits ? (*lambda_limits)[0] : 0.7f;
    in.lambda_max = lambda_limits ? (*lambda_limits)[1] : 5.5f;
  }
  in.horiz_size = laue ? 256.0f : 64.0f;
  in.vert_size = laue ? 198.0f : 64.0f;
  in.anode_gap = in.cathode_gap = laue ? 0.0f : 2.0f;
  // With the sizes above, a pixel is 256 / 2560 = 0.1 mm wide for the Laue detector and 64 / 32 =
  // 2 mm for the other.
  in.horiz_pxel = laue ? 2560 : 32;
  in.vert_pxel = laue ? 1980 : 32;
  in.number_ang = 4;
  ftext::Assign(in.ang_names[0], laue ? "Gamma" : "2Theta");
  in.ang_limits[0] = laue ? std::array<float, 2>{2.0f, 175.0f} : std::array<float, 2>{2.0f, 130.0f};
  ftext::Assign(in.ang_names[1], "Omega");
  in.ang_limits[1] = {1.0f, 49.0f};
  ftext::Assign(in.ang_names[2], "Chi");
  in.ang_limits[2] = {77.0f, 202.0f};
  ftext::Assign(in.ang_names[3], "Phi");
  in.ang_limits[3] = {-180.0f, 180.0f};
  in.number_disp = 0;
  // Must follow the pixel counts it is sized by. The Laue table holds 2560 * 1980 = 5068800
  // floats, about 20 MB.
  Fill_Alphas(in, in.horiz_pxel, in.vert_pxel, 1.0f);
  const Mat3f ub = {{{-0.0989455f, 0.0045075f, -0.1588914f},
                     {0.0671905f, -0.1487497f, -0.0460609f},
                     {-0.1005396f, -0.0642365f, 0.0607861f}}};
  // No setting is passed, so the identity is used and UB is stored as given. Its determinant is
  // about 0.0043, far above the singular limit.
  Set_Current_UB_Matrix(laue ? 2.0f : 0.71f, ub);
  Current_Instrument_Set = true;
}

}  // namespace gemlat
