// Peak files.
#include "plot/fit/pik_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include "lib/instrument/free_read.h"
#include "platform/kit/message_windows.h"
#include "platform/units/text_file.h"
#include "plot/fit/peak_fit_setup.h"
#include "plot/ops/detection.h"
#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/os/os.h"
#include "platform/text/line_text.h"

namespace grafel {

namespace fr = gemlat::free_read;

// Each record read counts in at, comments included, so the number matches the line seen in an
// editor. A blank record is not skipped: it comes back as an empty line with true, and a caller
// expecting values then reports it as ending before value 1.
bool Read_Pik_Line(std::istream& in, std::string& line, long long* at) {
  std::string l;
  while (ftext::Get_Line(in, l)) {
    if (at) ++*at;
    // The cut comes before the left adjustment, so leading blanks use up part of the 150
    // characters.
    if (l.size() > 150) l.resize(150);
    std::string a = ftext::Adjustl(l);
    if (!a.empty() && a[0] == '!') continue;
    line = std::string(ftext::Trim(a));
    return true;
  }
  // An empty line at the end of the input lets the reader's messages append the line without
  // repeating the previous record.
  line.clear();
  return false;
}

namespace {

// The values of a line by kinds ('R' a real, 'I' an integer), blank- or comma-separated,
// the rest of the line passed over: false, why telling the value, when one is missing or no
// number of its kind.
bool Line_Values(const std::string& line, std::string_view kinds, std::vector<double>& out, std::string& why) {
  // Words past the last kind are never looked at. That is what lets the writers put labels such as
  // "<= Parameter U" after the numbers.
  const auto w = fr::Words(line);
  out.assign(kinds.size(), 0.0);
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (k >= w.size()) {
      why = "it ends before value " + std::to_string(k + 1);
      return false;
    }
    int i = 0;
    const bool ok = kinds[k] == 'I' ? fr::To_Int(w[k], i) : fr::To_Real(w[k], out[k]);
    if (!ok) {
      why = "value " + std::to_string(k + 1) + ", '" + ftext::Visible(w[k]) + "', is no " +
            (kinds[k] == 'I' ? "integer" : "number");
      return false;
    }
    // Integers share the vector of doubles with the reals; a double holds every int exactly, so
    // the caller's cast back loses nothing.
    if (kinds[k] == 'I') out[k] = i;
  }
  return true;
}

}  // namespace

// Works through the records in a fixed order: title, form line, counts, wavelengths or d2tof,
// profile values, background points, peaks. The counts decide how many records the later loops
// take, so a record added to the format must be added here and in both writers at the same place.
void Read_Pik_File(const std::string& file_name, bool& error, std::string* message) {
  std::string whole;
  const bool opened = units::Read_Whole_Text(ftext::Trimmed(file_name), whole);
  std::istringstream in(std::move(whole));
  // Returns nothing, so the function can leave with "return fail(...)". It only ever sets error to
  // true, which keeps a true the caller already had.
  auto fail = [&](const std::string& msg) {
    if (message) *message = msg;
    else gemlat::Error_Message(msg);
    error = true;
  };
  if (!opened) return fail("ERROR opening the file: " + ftext::Trimmed(file_name));
  Peak_Fit_Setup& s = Fit_Setup();
  gemlat::LSQ_Conditions_Type& c = Fit_Conditions();
  const std::string trimmed = ftext::Trimmed(file_name);
  const std::string shown = trimmed.substr(trimmed.find_last_of('/') == std::string::npos ? 0 : trimmed.find_last_of('/') + 1);
  // The records are counted to name the line of a failure.
  long long at = 0;
  std::string line;
  const auto next = [&]() { return Read_Pik_Line(in, line, &at); };
  std::vector<double> v;
  std::string why;
  // The values of the next line by kinds: false, the failure said with its line, when it has
  // none or they do not read.
  const auto values = [&](std::string_view kinds, const std::string& msg, bool with_line) {
    if (!next()) {
      fail(msg + (with_line ? line : std::string()) + " (the file " + shown + " ends at its line " + std::to_string(at) + ")");
      return false;
    }
    if (Line_Values(line, kinds, v, why)) return true;
    fail(msg + (with_line ? line : std::string()) + " (line " + std::to_string(at) + " of " + shown + ": " + why + ")");
    return false;
  };
  if (!next()) return fail("  => Error in pik input file at reading TITLE !");
  ftext::Assign(s.title, line);
  // The second record, comment or not, only tells the form.
  std::string l2;
  // Read directly and not through next(), which would skip this record because the writers begin
  // it with "!". The count therefore has to be raised by hand.
  if (!ftext::Get_Line(in, l2)) return fail(" => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ");
  ++at;
  // The word Ang_init in the header is the only mark of the constant-wavelength form; any other
  // text here selects time of flight, with different record lengths from this point on.
  const bool cw = l2.find("Ang_init") != std::string::npos;
  // Twelve values: the two range ends, nine integers and the percentage. Their order is that of
  // Counts_Line.
  if (!values("RRIIIIIIIIIR", " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ", false)) return;
  {
    s.Ang_init = static_cast<float>(v[0]);
    s.Ang_fin = static_cast<float>(v[1]);
    s.Nbac = static_cast<int>(v[2]);
    s.Npeak = static_cast<int>(v[3]);
    c.ncyc = static_cast<int>(v[4]);
    s.Inte = static_cast<int>(v[5]);
    s.Inst = static_cast<int>(v[6]);
    s.Jobt = static_cast<int>(v[7]);
    c.iweight = static_cast<int>(v[8]);
    // A correlation threshold below 1 is taken as not given and becomes 50.
    c.corrmax = v[9] < 1 ? 50 : static_cast<int>(v[9]);
    if (v[10] != 0) c.constr = true;
    c.percent = static_cast<float>(v[11]);
  }
  if (!values(cw ? "RR" : "R", " => Error at reading: Lambda1,Lambda2 or d2tof ! ", false)) return;
  if (cw) {
    s.Lambda1 = static_cast<float>(v[0]);
    s.Lambda2 = static_cast<float>(v[1]);
  } else {
    s.d2tof = static_cast<float>(v[0]);
  }
  // The counts are checked before any loop uses them, since the 1-based arrays end at index 120
  // for background points and 300 for peaks.
  if (s.Nbac > Max_Fit_Background) return fail(" => Error: too many background parameters ! ");
  // The range is taken from the first and last background points: a file needs at least one.
  if (s.Nbac < 1) return fail(" => Error: no background parameters ! ");
  if (s.Npeak < 0 || s.Npeak > Max_Fit_Peaks) return fail(" => Error: too many peaks (at most 300) ! ");
  // Reads one "value code" record. The message quotes the record itself, which helps to find it
  // among many lines of the same shape.
  const auto value_code = [&](const std::string& msg, float& x, int& code) {
    if (!values("RI", msg, true)) return false;
    x = static_cast<float>(v[0]);
    code = static_cast<int>(v[1]);
    return true;
  };
  // The ratio and the two asymmetry lengths exist only in the constant-wavelength form, which thus
  // has nine value and code records against six for time of flight.
  if (cw) {
    if (!value_code(" => Error at reading Ka2/Ka1 ratio: ", s.ratio, s.ratio_code)) return;
    if (!value_code(" => Error at reading asymmetry parameter: ", s.S_L, s.S_L_code)) return;
    if (!value_code(" => Error at reading asymmetry parameter: ", s.D_L, s.D_L_code)) return;
  }
  for (std::size_t k = 0; k < 6; ++k)
    if (!value_code(" => Error at reading global parameter: ", s.glb[k], s.glb_code[k])) return;
  Calculation_Lists& cl = Calc_Lists();
  for (int i = 1; i <= s.Nbac; ++i) {
    if (!values("RRI", " => Error at reading background parameter: ", true)) return;
    s.bkg[static_cast<std::size_t>(i)] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<int>(v[2])};
    // The plot's own lists get the same points under the same 1-based index, so the plot and the
    // fit set-up agree after a read.
    cl.bkg_points[static_cast<std::size_t>(i)] = {static_cast<float>(v[0]), static_cast<float>(v[1])};
  }
  cl.nbkg_points = s.Nbac;
  // The range can only grow here. With 22 to 38 in the file and background points from 20 to 40 it
  // becomes 20 to 40; a range already wider than the points stays. Only the first and last points
  // are looked at, so they must stand in ascending x.
  s.Ang_init = std::min(s.Ang_init, s.bkg[1].x);
  s.Ang_fin = std::max(s.Ang_fin, s.bkg[static_cast<std::size_t>(s.Nbac)].x);
  for (int k = 1; k <= s.Npeak; ++k) {
    // Constant wavelength has four reals and four codes, time of flight six and six.
    if (!values(cw ? "RRRRIIII" : "RRRRRRIIIIII", " => Error at reading peak parameter: ", true)) return;
    Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    p.position = static_cast<float>(v[0]);
    p.intensity = static_cast<float>(v[1]);
    if (cw) {
      p.shift_width = static_cast<float>(v[2]);
      p.shift_eta = static_cast<float>(v[3]);
      // The codes follow the four reals, hence v[4] to v[7]; the last two places have no parameter
      // in this form.
      p.codes = {static_cast<int>(v[4]), static_cast<int>(v[5]), static_cast<int>(v[6]), static_cast<int>(v[7]), 0, 0};
    } else {
      // The file gives sigma before alpha, beta and eta, and the codes run in that same order.
      p.shift_width = static_cast<float>(v[2]);
      p.shift_alpha = static_cast<float>(v[3]);
      p.shift_beta = static_cast<float>(v[4]);
      p.shift_eta = static_cast<float>(v[5]);
      for (std::size_t q = 0; q < 6; ++q) p.codes[q] = static_cast<int>(v[6 + q]);
    }
    // The file carries no active flag, so every peak read takes part in the next fit.
    p.active = 1;
  }
  cl.npeaks = s.Npeak;
  for (int k = 1; k <= s.Npeak; ++k) {
    cl.peak_list[static_cast<std::size_t>(k)][0] = s.peaks[static_cast<std::size_t>(k)].position;
    cl.peak_list[static_cast<std::size_t>(k)][1] = s.peaks[static_cast<std::size_t>(k)].intensity;
  }
  // Reached only when every record has been read; an earlier return leaves the flag as it was.
  s.Pik_File_Read = true;
}

// The directory part is kept: "a/pattern.dat" gives "a/pattern".
std::string Fit_File_Root(const std::string& file_name) {
  const std::string t = ftext::Trimmed(file_name);
  const std::size_t p = t.rfind('.');
  if (p == std::string::npos || p == 0) return t;
  return t.substr(0, p);
}

bool Write_Whole_File(const std::string& path, const std::string& text) {
  return osys::Write_File_Atomically(path, text);
}

namespace {

// One format can yield several records, and each gets its own line end.
std::string Line(std::string_view fmt, const fortio::Items& items) {
  std::string out;
  auto recs = fortio::Write_Records(fmt, items.view());
  for (std::size_t k = 0; k < recs.size(); ++k) out += recs[k] + "\n";
  return out;
}

// The header line 3 of both forms.
std::string Counts_Line(const char* real_fmt, const Peak_Fit_Setup& s) {
  const auto& c = Fit_Conditions();
  // The three zeros hold the places that Read_Pik_File stores in Inte, Inst and Jobt; without them
  // the weighting and all values after it would shift. The percentage is rounded to a whole
  // number, 2.5 becoming 3.
  fortio::Items it(s.Ang_init, s.Ang_fin, s.Nbac, s.Npeak, c.ncyc, 0, 0, 0, c.iweight, c.corrmax, c.constr ? 1 : 0,
                   static_cast<int>(std::lround(c.percent)));
  return Line(std::string("(2") + real_fmt + ",10I6)", it);
}

bool Save(const std::string& name, const std::string& text, std::string* written, std::string* message) {
  if (!Write_Whole_File(name, text)) {
    const std::string m = "Error writing the PIK file: " + name;
    if (message) *message = m;
    else gemlat::Error_Message(m);
    return false;
  }
  // The name is handed out only after a successful write, so a caller's string is untouched on
  // failure.
  if (written) *written = name;
  return true;
}

// Positions count from 1 as in the parameter lists, while the vector's arrays start at 0.
float Val(int pos) { return Fit_Vector().par_value[static_cast<std::size_t>(pos - 1)]; }
int Code(int pos) { return Fit_Vector().par_code[static_cast<std::size_t>(pos - 1)]; }

}  // namespace

std::string CW_Pik_File_Name(const std::string& file_name) {
  const Peak_Fit_Setup& s = Fit_Setup();
  const float last_x = s.Nbac >= 1 ? s.bkg[static_cast<std::size_t>(s.Nbac)].x : s.Ang_fin;
  // Tenths of a degree go into the name unless the last background point lies beyond 180. A range
  // of 10.05 to 119.99 gives 100 and 1199, thus "-0100-1199"; an end of 181 gives "0181".
  const float factor = last_x > 180.0f ? 1.0f : 10.0f;
  auto part = [&](float v) {
    const double t = std::trunc(static_cast<double>(v) * factor);
    // Written as a negated comparison so that a NaN fails it too; the conversion to int below then
    // only sees values that fit.
    if (!(std::fabs(t) < 1e9)) return std::string("****");
    return fortio::Format("(I4.4)", static_cast<int>(t));
  };
  return Fit_File_Root(file_name) + "-" + part(s.Ang_init) + "-" + part(s.Ang_fin) + ".pik";
}

bool Write_CW_Pik_File(float chi2, const std::string& file_name, const std::string& title, std::string* written,
                       std::string* message) {
  const Peak_Fit_Setup& s = Fit_Setup();
  std::string t = ftext::Trimmed(title) + "\n";
  // Read_Pik_File recognises the form by Ang_init in this line, which must stay the second record.
  t += "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n";
  t += Counts_Line("F10.4", s);
  t += Line("(2F12.6,A)", fortio::Items(s.Lambda1, s.Lambda2, "  <=  Lambda1 & Lambda2"));
  t += "!  Global Profile Parameters:\n";
  static const char* labels[9] = {
      " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ", " <= Asymmetry-2(D_L)     &    '  ",
      " <= Parameter  U         &    '  ", " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
      " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ", " <= Parameter  X         &    '  "};
  // Positions 1 to 3 are the ratio, S_L and D_L, and 4 to 9 the global values, the order in which
  // the reader takes them.
  for (int k = 1; k <= 9; ++k) t += Line("(F14.6,4X,I2,5X,A)", fortio::Items(Val(k), Code(k), labels[k - 1]));
  t += "!  Background Parameters:\n!     2Theta        Background   Flag \n";
  // The x of a point is not a fit parameter and comes from the set-up. Its intensity and code
  // follow the nine leading parameters: point 1 is at position 10.
  for (int i = 1; i <= s.Nbac; ++i)
    t += Line("(2F14.4,I6)", fortio::Items(s.bkg[static_cast<std::size_t>(i)].x, Val(9 + i), Code(9 + i)));
  t += "!  Reflection Parameters:\n!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n";
  // Every peak of the list, from the set-up into which the fit has copied its values: the
  // vector holds only the active ones.
  for (int k = 1; k <= s.Npeak; ++k) {
    const Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    t += Line("(F14.6,F14.3,2F14.6,4I3)", fortio::Items(p.position, p.intensity, p.shift_width, p.shift_eta, p.codes[0],
                                                          p.codes[1], p.codes[2], p.codes[3]));
  }
  t += Line("(A,F14.6)", fortio::Items("!  Chi2 = ", chi2));
  // The name depends only on root and range, so a repeated fit over the same range replaces its
  // earlier file.
  return Save(CW_Pik_File_Name(file_name), t, written, message);
}

bool Write_TOF_Pik_File(float chi2, const std::string& file_name, const std::string& title, std::string* written,
                        std::string* message) {
  const Peak_Fit_Setup& s = Fit_Setup();
  const std::string root = Fit_File_Root(file_name);
  std::string name = root + ".pik";
  // A new file every time: root.pik, then root_01.pik, root_02.pik ...
  for (int n = 1; std::filesystem::exists(name); ++n) {
    // Ends the search after root_9999.pik instead of trying names without limit.
    if (n > 9999) {
      const std::string m = "Error writing the PIK file: too many files " + root + "_NN.pik";
      if (message) *message = m;
      else gemlat::Error_Message(m);
      return false;
    }
    // Two digits up to _99, then as many as needed: _100.
    name = root + "_" + fortio::Format(n < 100 ? "(I2.2)" : "(I0)", n) + ".pik";
  }
  std::string t = ftext::Trimmed(title) + "\n";
  // Must not contain Ang_init, or the reader would take the file for the constant-wavelength form.
  t += "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent \n";
  t += Counts_Line("F15.4", s);
  t += Line("(F14.6,A)", fortio::Items(s.d2tof, "  <=  d to T.O.F. coefficient"));
  t += "!  Global Profile Parameters:\n";
  static const char* labels[6] = {" <= Global-Alpha &  Flag ", " <= Global-Beta  &       ", " <= Sig-2        &       ",
                                  " <= Sig-1        &       ", " <= Sig-0        &       ", " <= Eta          &       "};
  for (int k = 1; k <= 6; ++k) t += Line("(F14.4,4X,I2,5X,A)", fortio::Items(Val(k), Code(k), labels[k - 1]));
  t += "!  Background Parameters:\n!       TOF        Background   Flag \n";
  for (int i = 1; i <= s.Nbac; ++i)
    t += Line("(2F14.4,I6)", fortio::Items(s.bkg[static_cast<std::size_t>(i)].x, Val(6 + i), Code(6 + i)));
  t += "!  Reflection Parameters:\n!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags\n";
  for (int k = 1; k <= s.Npeak; ++k) {
    const Fit_Peak_Type& p = s.peaks[static_cast<std::size_t>(k)];
    // Sigma, alpha, beta, eta is the order the reader expects, not the order of the fields in
    // Fit_Peak_Type.
    fortio::Items it(p.position, p.intensity, p.shift_width, p.shift_alpha, p.shift_beta, p.shift_eta);
    for (int q = 0; q < 6; ++q) it.Add(p.codes[static_cast<std::size_t>(q)]);
    t += Line("(6F14.4,2X,6I2)", it);
  }
  // The G format keeps small values readable: 2.5e-7 would print as 0.000000 in the F14.6 of the
  // other form.
  t += Line("(A,G14.6)", fortio::Items("!  Chi2 = ", chi2));
  return Save(name, t, written, message);
}

}  // namespace grafel
