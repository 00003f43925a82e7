// Instrument file update and instrument report.
#include "lib/instrument/instrument_update.h"

#include <filesystem>

#include "lib/instrument/instrument_state.h"
#include "lib/instrument/numor_records.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "platform/units/units.h"
#include "platform/os/os.h"

namespace gemlat {

namespace {

namespace fs = std::filesystem;

// Joins the lines into one text and hands it over in a single call. Each line gets a newline, so a
// last line that had none gains one.
bool Save_Whole(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + '\n';
  return osys::Write_File_Atomically(path, text);
}

// Has to cut a keyword the way Read_Current_Instrm does, or the update would edit other lines than
// the reader uses: "  wave 1.2" gives "WAVE". Blank and comment lines give an empty key, which
// matches nothing.
std::string Key_Of(const std::string& line) {
  const std::string a = ftext::Adjustl(line);
  if (a.empty() || a[0] == '!' || a[0] == '#') return "";
  std::string k = ftext::Upper(a.substr(0, a.find(' ')));
  if (k.size() > 11) k.resize(11);
  return k;
}

// The same case-sensitive test as in the reader. It decides whether the wavelength band or a
// single wavelength is reported, and whether the file form carries UBMAT and DET_ALPHAS.
bool Laue() { return Current_Instrument.geom.find("Laue") != std::string::npos; }

}  // namespace

// Edits the file as a list of lines in memory and writes it back in one go, so comments and
// unknown keywords survive in their places. The orientation is set before the final write, so a
// failure of that write leaves the new orientation in force.
void Update_Instrm_File(const std::string& filename, const Mat3f& ub, float wavelength) {
  if (!Current_Instrument_Set)
    return Set_Numor_Error(" Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
  const std::string fn(ftext::Trim(filename));
  std::vector<std::string> lines;
  {
    // The inner scope ends the reader before the same path is written again below.
    units::Text_Line_Reader in(fn);
    std::string l;
    while (in.Next(l)) lines.push_back(l);   // lines are kept whole
  }
  // A file that cannot be opened and an empty one both arrive here as zero lines and share this
  // message.
  if (lines.empty()) return Set_Numor_Error("Error opening the file: " + fn + " => ZERO lines found!");
  // The copy is made while lines is still as read. If it fails, the update stops with the file and
  // the orientation unchanged.
  if (!Save_Whole(fn + ".bak", lines)) return Set_Numor_Error("Error opening the backup file: " + fn + ".bak");
  // -1 stands for "not found", since 0 is a valid index: the keyword may be on the first line.
  int wave_at = -1, ub_at = -1;
  for (std::size_t i = 0; i < lines.size() && (wave_at < 0 || ub_at < 0); ++i) {
    const std::string k = Key_Of(lines[i]);
    if (k == "WAVE") wave_at = static_cast<int>(i);
    if (k == "UBMAT") ub_at = static_cast<int>(i);
  }
  // Ten columns with five decimals: 0.71 becomes "   0.71000".
  const std::string wave_text = fortio::Format("(F10.5)", wavelength);
  if (wave_at >= 0) {
    std::string& w = lines[static_cast<std::size_t>(wave_at)];
    const std::size_t start = w.find_first_not_of(' ');
    // The search starts at the keyword, not at column 0, so an indent is not taken for its end.
    // The indent and spelling are kept and the rest is replaced: "  wave 1.2 ! old" keeps "  wave"
    // and loses the remark.
    const std::size_t blank = w.find(' ', start);
    w = (blank == std::string::npos ? w : w.substr(0, blank)) + " " + wave_text;
  } else {
    // A file without a WAVE line receives one, so that the file says what the orientation is.
    lines.push_back("WAVE " + wave_text);
  }
  std::vector<std::string> rows;
  // The rows hold ub as passed in, before the setting matrix is applied, because the reader
  // multiplies by the file's SETTING itself.
  for (int i = 0; i < 3; ++i) rows.push_back(fortio::Format("(3F12.7)", ub[i][0], ub[i][1], ub[i][2]));
  // The last of the three rows must exist: with UBMAT at index 5, index 8 is needed, so at least
  // nine lines.
  if (ub_at >= 0 && static_cast<std::size_t>(ub_at) + 3 < lines.size() + 0) {
    for (int i = 0; i < 3; ++i) lines[static_cast<std::size_t>(ub_at + 1 + i)] = rows[static_cast<std::size_t>(i)];
  } else if (ub_at >= 0) {
    // Fewer than three lines follow UBMAT here. They are dropped as an incomplete matrix and the
    // full three rows take their place.
    lines.resize(static_cast<std::size_t>(ub_at) + 1);
    lines.insert(lines.end(), rows.begin(), rows.end());
  } else {
    lines.push_back("UBMAT");
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  const auto& in_ = Current_Instrument;
  Mat3f s{};
  // Setting vectors as columns, the same layout the reader builds from SETTING.
  for (int i = 0; i < 3; ++i) s[i] = {in_.e1_compnt[i], in_.e2_compnt[i], in_.e3_compnt[i]};
  Set_Current_UB_Matrix(wavelength, ub, s);
  if (!Save_Whole(fn, lines)) Set_Numor_Error("Error updating the file: " + fn);
}

// Builds either form as plain lines and writes nothing itself. The file form returns early; its
// keywords, spacing and order have to follow what Read_Current_Instrm accepts.
std::vector<std::string> Current_Instrument_Lines(bool file_form) {
  const Diffractometer_Type& in = Current_Instrument;
  const UB_Orientation_Type& o = Current_Orientation;
  std::vector<std::string> L;
  auto T = [](const std::string& s) { return std::string(ftext::Trim(s)); };
  if (file_form) {
    L.push_back("INFO " + in.info);
    L.push_back("NAME " + in.name);
    L.push_back(fortio::Format("(A,I3,A)", "GEOM ", in.geom_code, "  " + in.geom));
    L.push_back("BLFR " + in.bl_frame);
    L.push_back("DIST_UNITS " + in.dist_units);
    L.push_back("ANGL_UNITS " + in.angl_units);
    // One ipsd clause: one already in the text is replaced, not doubled.
    std::string dt = T(in.det_type);
    // With ipsd = 2, the text "Flat_rect ipsd 1" is cut to "Flat_rect" and written as "DET_TYPE
    // Flat_rect ipsd   2".
    const std::size_t ip = dt.find("ipsd");
    if (ip != std::string::npos) dt = T(dt.substr(0, ip));
    L.push_back(fortio::Format("(A,I3)", "DET_TYPE " + dt + " ipsd ", in.ipsd));
    L.push_back(fortio::Format("(A,F8.3)", "DIST_DET ", in.dist_sdetr));
    // Horizontal before vertical in both pairs, the order in which the reader takes them.
    L.push_back(fortio::Format("(A,2F8.3,2I5)", "DIM_XY ", in.horiz_size, in.vert_size, in.horiz_pxel, in.vert_pxel));
    L.push_back(fortio::Format("(A,2F8.4)", "GAPS_DET ", in.anode_gap, in.cathode_gap));
    // The wavelength comes from the orientation, not from the instrument's band.
    L.push_back(fortio::Format("(A,F8.5)", "WAVE ", o.wavelength));
    // The wavelength band of a Laue instrument, after WAVE, in the keyword the reader knows.
    if (Laue()) L.push_back(fortio::Format("(A,2F8.3)", "WAVE_LIMITS ", in.lambda_min, in.lambda_max));
    if (!Laue()) {
      L.push_back("UBMAT");
      for (int i = 0; i < 3; ++i) L.push_back(fortio::Format("(3F14.9)", o.ub[i][0], o.ub[i][1], o.ub[i][2]));
    }
    fortio::Items it;
    // The keyword and nine components make ten items, which fill exactly one record of the format,
    // hence the [0]. They run e1, e2, e3, as the reader splits them.
    it.Add("SETTING ");
    for (const auto* e : {&in.e1_compnt, &in.e2_compnt, &in.e3_compnt})
      for (int k = 0; k < 3; ++k) it.Add((*e)[k]);
    L.push_back(fortio::Write_Records("(A,9F6.1)", it.view())[0]);
    // Both counts must come before the motor blocks: the reader takes the number of rows from them
    // and fails on a block whose count is still 0.
    L.push_back(fortio::Format("(A,I4)", "NUM_ANG  ", in.number_ang));
    L.push_back(fortio::Format("(A,I4)", "NUM_DISP ", in.number_disp));
    // Motor blocks only with motors: an empty block does not read back.
    if (in.number_ang > 0) {
      L.push_back("ANG_LIMITS");
      // The cap is the size of the motor arrays; number_ang is a plain int that can hold more.
      for (int k = 0; k < std::min(in.number_ang, 15); ++k)
        L.push_back(fortio::Format("(A,2F8.2,F10.4)", "      " + ftext::Fixed(in.ang_names[static_cast<std::size_t>(k)], 12),
                                   in.ang_limits[static_cast<std::size_t>(k)][0], in.ang_limits[static_cast<std::size_t>(k)][1],
                                   in.ang_offsets[static_cast<std::size_t>(k)]));
    }
    if (in.number_disp > 0) {
      L.push_back("DISP_LIMITS");
      for (int k = 0; k < std::min(in.number_disp, 10); ++k)
        L.push_back(fortio::Format("(A,2F8.2,F10.4)", "      " + ftext::Fixed(in.disp_names[static_cast<std::size_t>(k)], 12),
                                   in.disp_limits[static_cast<std::size_t>(k)][0], in.disp_limits[static_cast<std::size_t>(k)][1],
                                   in.disp_offsets[static_cast<std::size_t>(k)]));
    }
    L.push_back(fortio::Format("(A,3F10.4)", "DET_OFF ", in.det_offset[0], in.det_offset[1], in.det_offset[2]));
    // The table is written only where its dimensions equal the pixel counts, because the index
    // below uses horiz_pxel as the row length. The limit of 512 keeps the file moderate in size.
    // When the block is left out, the reader gives a non-Laue instrument 1.0 for every pixel.
    if (!Laue() && in.horiz_pxel <= 512 && in.vert_pxel <= 512 && in.det_alphas_nx == in.horiz_pxel &&
        in.det_alphas_ny == in.vert_pxel && in.horiz_pxel > 0 && in.vert_pxel > 0) {
      L.push_back("DET_ALPHAS");
      // One line per detector row, since the reader starts each row on a new line. At 32 pixels a
      // line has 32 * 8 = 256 characters, which is allowed because block rows are not cut at 120.
      for (int j = 0; j < in.vert_pxel; ++j) {
        std::string line;
        for (int i = 0; i < in.horiz_pxel; ++i)
          line += fortio::Format("(F8.4)", in.det_alphas[static_cast<std::size_t>(j) * in.horiz_pxel + i]);
        L.push_back(line);
      }
    }
    return L;
  }
  const std::string rule = " " + std::string(75, '-');
  L = {rule, " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---", rule, " "};
  L.push_back("        INFO: " + in.info);
  L.push_back("        NAME: " + in.name);
  L.push_back("        GEOM: " + in.geom);
  L.push_back("    BL_FRAME: " + in.bl_frame);
  L.push_back("  DIST_UNITS: " + in.dist_units);
  L.push_back("  ANGL_UNITS: " + in.angl_units);
  L.push_back("    DET_TYPE: " + in.det_type);
  L.push_back(fortio::Format("(A,F8.3,A)", "  DIST_SDETR: ", in.dist_sdetr, " " + in.dist_units));
  // The band is shown for a Laue instrument only; any other gets its single wavelength at the end
  // of the report.
  if (Laue()) {
    L.push_back(fortio::Format("(A,F8.3,A)", "  LAMBDA_MIN: ", in.lambda_min, " Angstroms"));
    L.push_back(fortio::Format("(A,F8.3,A)", "  LAMBDA_MAX: ", in.lambda_max, " Angstroms"));
  }
  L.push_back(fortio::Format("(A,F8.3,A)", "  HORIZ_SIZE: ", in.horiz_size, " " + in.dist_units));
  L.push_back(fortio::Format("(A,F8.3,A)", "   VERT_SIZE: ", in.vert_size, " " + in.dist_units));
  L.push_back(fortio::Format("(A,F8.3,A)", "   ANODE_GAP: ", in.anode_gap, " " + in.dist_units));
  L.push_back(fortio::Format("(A,F8.3,A)", " CATHODE_GAP: ", in.cathode_gap, " " + in.dist_units));
  L.push_back(fortio::Format("(A,I5)", "  HORIZ_PXEL: ", in.horiz_pxel));
  L.push_back(fortio::Format("(A,I5)", "   VERT_PXEL: ", in.vert_pxel));
  L.push_back(fortio::Format("(A,I5)", "  NUMBER_ANG: ", in.number_ang));
  L.push_back("  Names of Angular Motors, Limits (Min-Max) and Offsets:   ");
  // The clamp keeps a negative or oversized count within the arrays. With no motors the heading
  // above still appears, without rows.
  for (int k = 0; k < std::clamp(in.number_ang, 0, 15); ++k)
    L.push_back(fortio::Format("(A,3F9.3)", "         " + in.ang_names[static_cast<std::size_t>(k)], in.ang_limits[static_cast<std::size_t>(k)][0],
                               in.ang_limits[static_cast<std::size_t>(k)][1], in.ang_offsets[static_cast<std::size_t>(k)]));
  L.push_back(fortio::Format("(A,I5)", "  NUMBER_DISP: ", in.number_disp));
  L.push_back("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
  for (int k = 0; k < std::clamp(in.number_disp, 0, 10); ++k)
    L.push_back(fortio::Format("(A,3F9.3)", "         " + in.disp_names[static_cast<std::size_t>(k)], in.disp_limits[static_cast<std::size_t>(k)][0],
                               in.disp_limits[static_cast<std::size_t>(k)][1], in.disp_offsets[static_cast<std::size_t>(k)]));
  L.push_back(fortio::Format("(A,3F8.2)", "  DET_OFFSET: ", in.det_offset[0], in.det_offset[1], in.det_offset[2]));
  L.push_back(fortio::Format("(A,3F8.3)", "   e1_COMPNT: ", in.e1_compnt[0], in.e1_compnt[1], in.e1_compnt[2]));
  L.push_back(fortio::Format("(A,3F8.3)", "   e2_COMPNT: ", in.e2_compnt[0], in.e2_compnt[1], in.e2_compnt[2]));
  L.push_back(fortio::Format("(A,3F8.3)", "   e3_COMPNT: ", in.e3_compnt[0], in.e3_compnt[1], in.e3_compnt[2]));
  L.push_back(" ");
  L.push_back("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
  L.push_back(rule);
  L.push_back(" ");
  // Each line pairs a row of the stored matrix, which already includes the setting matrix, with
  // the same row of its inverse.
  for (int i = 0; i < 3; ++i)
    L.push_back(fortio::Format("(2X,3F11.6,8X,3F11.5)", o.ub[i][0], o.ub[i][1], o.ub[i][2], o.ub_inverse[i][0],
                               o.ub_inverse[i][1], o.ub_inverse[i][2]));
  L.push_back(" ");
  if (!Laue()) L.push_back(fortio::Format("(A,F8.4,A)", "  WAVELENGTH:", o.wavelength, " angstroms"));
  return L;
}

// Sends the lines to the unit one record at a time, so both forms share the same output path.
void Write_Current_Instrument(int unit, bool file_form) {
  for (const auto& l : Current_Instrument_Lines(file_form)) units::Write_Record(unit, l);
}

}  // namespace gemlat
