// The pattern-file reader dispatcher and the blocked-sigma ("NLS") reader it carries.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "lib/patterns/diffraction_patterns.h"
#include "lib/patterns/fixed_blocks.h"
#include "lib/patterns/pattern_support.h"
#include "lib/text/text_utilities.h"
#include "platform/text/fixed_text.h"
#include "platform/units/units.h"

namespace gemlat {

using namespace patterns_detail;

// Reads a diffraction pattern by turning a format code into a choice of reader. The dispatcher
// checks that the file exists, opens it on a free logical unit, splits its name into the record,
// runs the reader for the code, writes the descriptive texts and closes the unit. Results travel
// in the pattern record, while failures travel in the module error state, so a caller has to test
// Err_Patterns afterwards. The blocked-sigma reader at the end takes an open unit and leaves
// variances in sigma, which the dispatcher turns into standard deviations on request.
std::string Patterns_Format_Code(12, ' ');
std::string Patterns_Bank_Label(4, ' ');
std::string Patterns_Extension(6, ' ');

// The separator stays with the path: "data/run1.dat" gives name "run1.dat" and path "data/". Both
// slash kinds count, and a bare name gets the current directory as its path.
void Split_Pattern_File_Name(std::string_view filename, std::string& name, std::string& path) {
  const std::string_view f = ftext::Trim(filename);
  const std::size_t p = f.find_last_of("/\\");
  if (p == std::string_view::npos) {
    Put(name, f);
    Put(path, ".\\");
  } else {
    Put(name, ftext::Trim(f.substr(p + 1)));
    Put(path, f.substr(0, p + 1));
  }
}

namespace {

struct Dispatch_Row {
  const char* kind;
  const char* variable;
  const char* legend_x;
  const char* prefix;
  bool step;
};

// The step flag can only switch constant_step on; with step false, whatever the reader stored
// there stands.
void Set_Texts(Diffraction_Pattern_Type& pat, const Dispatch_Row& r, std::string_view mode) {
  Put(pat.legend_x, r.legend_x);
  Put(pat.legend_y, "Intensity (arb. units)");
  Put(pat.radiation_kind, r.kind);
  Put(pat.scattering_variable, r.variable);
  Put(pat.format_label, std::string(r.prefix) + std::string(mode));
  if (r.step) pat.constant_step = true;
}

const Dispatch_Row kNeutronCW = {"neutrons_cw", "2theta", "2theta(degrees)", "", true};

// The row comes in by value, so the shared kNeutronCW is left as it is for the next call.
Dispatch_Row With_Prefix(Dispatch_Row r, const char* prefix, bool step) {
  r.prefix = prefix;
  r.step = step;
  return r;
}

}  // namespace

// Except in the free-format branch, a reader's failure does not end the call: the texts are still
// written and the unit is still closed. The texts alone therefore do not show that a pattern was
// read.
void Read_Diffraction_Pattern(std::string_view filename, Diffraction_Pattern_Type& pat,
                              std::optional<std::string_view> mode, std::string* header,
                              bool std_dev) {
  Reset_Patterns_Error();
  const std::string fname(ftext::Trim(filename));
  if (!units::File_Exists(fname)) {
    Set_Patterns_Error(" The file " + fname + " doesn't exist");
    return;
  }
  int unit = -1;
  Get_Free_Logical_Unit(unit);
  units::Open_Options o;
  o.status = "old";
  o.action = "read";
  o.position = "rewind";
  if (unit < 0 || units::Open(unit, fname, o) != 0) {
    Set_Patterns_Error(" Error opening the file: " + fname);
    return;
  }
  Split_Pattern_File_Name(fname, pat.file_name, pat.file_path);

  // The caller's own spelling is kept for the format label, so mode "nls" selects the NLS reader
  // and is labelled "  4  - nls".
  const std::string_view given = mode ? *mode : std::string_view("DEFAULT");
  Patterns_Format_Code = ftext::Fixed(To_Upper_Case(mode ? ftext::Fixed(*mode, 12) : "DEFAULT"), 12);
  // Set again at each call, so a bank character from an earlier file cannot remain in the label.
  Patterns_Bank_Label = "TOF ";
  const std::string_view code_trim = ftext::Trim(Patterns_Format_Code);
  // A character after GSASTOF names the bank: "GSASTOF2" makes the label "TOF2", and the code is
  // then cut back to "GSASTOF" so that the exact comparisons below match. code_trim views the
  // global being reassigned, so it must not be used after that; code is trimmed afresh.
  if (code_trim.substr(0, std::min<std::size_t>(7, code_trim.size())) == "GSASTOF") {
    if (code_trim.size() > 7) Patterns_Bank_Label[3] = Patterns_Format_Code[7];
    Patterns_Format_Code = ftext::Fixed("GSASTOF", 12);
  }
  const std::string code(ftext::Trim(Patterns_Format_Code));
  auto is = [&](std::initializer_list<const char*> names) {
    for (const char* n : names)
      if (code == n) return true;
    return false;
  };
  const Dispatch_Row xcw = {"xrays_cw", "2theta", "2theta(degrees)", "", false};

  if (is({"R7B", "R52"})) {
    Read_Pattern_Cell_Counts(unit, pat);
    Set_Texts(pat, With_Prefix(kNeutronCW, "  3  - ", true), given);
  } else if (is({"NLS"})) {
    Read_Pattern_Sigma_Blocks(unit, pat);
    Set_Texts(pat, With_Prefix(xcw, "  4  - ", true), given);
  } else if (is({"H63"})) {
    Read_Pattern_Instrument_Format(unit, pat);
    Set_Texts(pat, With_Prefix(kNeutronCW, "  5  - ", true), given);
  } else if (is({"R7A", "R8B", "5K7", "H64"})) {
    Read_Pattern_Marker_Counts(unit, pat);
    Set_Texts(pat, With_Prefix(kNeutronCW, "  6  - ", true), given);
  } else if (is({"R7AOLD", "R8BOLD", "OLDR7A", "OLDR8B"})) {
    Read_Pattern_Old_Cell_Counts(unit, pat);
    Set_Texts(pat, With_Prefix(kNeutronCW, "  1  - ", true), given);
  } else if (is({"DMC", "HRPT"})) {
    Read_Pattern_Range_Blocks(unit, pat);
    Set_Texts(pat, With_Prefix(kNeutronCW, "  8  - ", true), given);
  } else if (is({"SOCABIM"})) {
    Read_Pattern_UXD(unit, pat);
    Set_Texts(pat, With_Prefix(xcw, "  9  - ", true), given);
  } else if (is({"XYSIGMA"})) {
    const std::string_view fn = ftext::Trim(pat.file_name);
    const std::size_t dot = fn.rfind('.');
    // file_name is a padded field, hence the trim before the last dot is sought. For a .gr name
    // the radiation kind and label are left as the reader set them.
    const bool g_r = dot != std::string_view::npos && fn.substr(dot, 3) == ".gr";
    Read_Pattern_XYSigma(unit, pat, g_r, header);
    if (!g_r) {
      Put(pat.radiation_kind, "unknown");
      Put(pat.format_label, " 10  - " + std::string(given));
    }
    // The count is checked against the array before the last point is indexed. An angle cannot
    // pass 180 degrees, so a last x of 19000 means TOF and one of 120 means 2theta.
    if (ftext::Len_Trim(pat.scattering_variable) == 0 && pat.npts >= 1 &&
        static_cast<std::size_t>(pat.npts) <= pat.x.size()) {
      Put(pat.scattering_variable, pat.x[pat.npts - 1] > 180.0f ? "TOF" : "2theta");
    }
  } else if (is({"GSAS"})) {
    Read_Pattern_GSAS(unit, pat);
    Set_Texts(pat, {"constant_wavelength", "2theta", "2theta(degrees)", " 12  - ", false}, given);
  } else if (is({"GSASTOF"})) {
    Patterns_Bank_Label = ftext::Fixed(Patterns_Bank_Label, 4);
    Read_Pattern_GSAS(unit, pat, Patterns_Bank_Label);
    Set_Texts(pat, {"neutrons_tof", "TOF", "TOF(micro-seconds)", " 12  - ", false}, given);
  } else if (is({"PANALYTICAL"})) {
    // Written before the reader runs, unlike in the other branches, so a text that the reader
    // stores itself replaces these.
    Set_Texts(pat, With_Prefix(xcw, " 13  - ", false), given);
    const std::size_t dot = fname.rfind('.');
    // The extension keeps its dot and is put in upper case; ".xrdml" becomes ".XRDML", which just
    // fills the six characters.
    Patterns_Extension = dot == std::string::npos
                             ? std::string(6, ' ')
                             : ftext::Fixed(To_Upper_Case(fname.substr(dot)), 6);
    const std::string ext(ftext::Trim(Patterns_Extension));
    if (ext == ".CSV") {
      Read_Pattern_CSV(unit, pat);
    } else if (ext == ".UDF") {
      Read_Pattern_UDF(unit, pat);
    } else if (ext == ".JCP") {
      Read_Pattern_JCP(unit, pat);
    } else if (ext == ".XRDML") {
      Read_Pattern_XRDML(unit, pat);
    } else {
      // Nothing can be read from a name the exports do not use: say so rather than hand
      // back an empty pattern as read.
      Set_Patterns_Error(" No PANalytical reader for the extension of the file: " + fname);
    }
  } else if (is({"TIMEVARIABLE"})) {
    Read_Pattern_Time_Variable(unit, pat);
    Set_Texts(pat, With_Prefix(xcw, " 11  - ", false), given);
  } else {
    // Codes that match no branch end here, as does "DEFAULT", which stands in for an absent mode.
    Read_Pattern_Free_Format(unit, pat);
    // The early return needs its own close, and it keeps the defaults below off a record that was
    // not read.
    if (Err_Patterns) {
      units::Close(unit);
      return;
    }
    Put(pat.radiation_kind, "unknown");
    Put(pat.format_label, "  0  - Free format");
    pat.constant_step = true;
    if (ftext::Len_Trim(pat.legend_y) == 0) Put(pat.legend_y, "Intensity (arb. units)");
    const bool tof = pat.npts >= 1 && static_cast<std::size_t>(pat.npts) <= pat.x.size() &&
                     pat.x[pat.npts - 1] > 180.0f;
    if (ftext::Len_Trim(pat.legend_x) == 0) {
      Put(pat.scattering_variable, tof ? "TOF" : "2theta");
      Put(pat.legend_x, tof ? "TOF(micro-seconds)" : "2theta(degrees)");
    } else if (ftext::Len_Trim(pat.scattering_variable) == 0) {
      Put(pat.scattering_variable, "2theta");
    }
  }

  const int close_status = units::Close(unit);
  // The square root undoes the readers' squaring, a variance of 4 becoming 2, and the flag has to
  // change with it so that later code does not take the root twice.
  if (std_dev && pat.sigma_allocated) {
    for (float& s : pat.sigma) s = std::sqrt(s);
    pat.sigma_is_variance = false;
  }
  if (close_status != 0) Set_Patterns_Error(" Problems closing the data file: " + fname);
}

// Expects a title, any lines starting with "!", a line with xmin, step and xmax, then the blocks.
// The abscissae are computed from that range line, not read.
void Read_Pattern_Sigma_Blocks(int unit, Diffraction_Pattern_Type& pat) {
  Reset_Patterns_Error();
  Clear_Conditions(pat);
  std::string line;
  bool first = true;
  for (;;) {
    if (Next_Line(unit, line, 132) != 0) {
      Set_Patterns_Error(" Error in  Intensity file, check your instr parameter!");
      return;
    }
    line = Left(line);
    // The first line is stored as the title whatever it starts with; without a leading "!" it also
    // ends the loop and is parsed as the range.
    if (first) {
      Put(pat.title, line);
      first = false;
    }
    if (!Starts(line, "!")) break;
  }
  float xmin = 0, step = 0, xmax = 0;
  if (!Free_Values(line, xmin, step, xmax)) {
    Set_Patterns_Error(" Error in  Intensity file, check your instr parameter!");
    return;
  }
  pat.xmin = xmin;
  pat.step = step;
  pat.xmax = xmax;
  // The 1.5 is one for the inclusive end point plus a half for rounding: 10 to 20 by 0.05 gives
  // 201.5, cut to 201. A zero step gives an infinity or NaN, which Int_Of turns into an extreme
  // count or 0, and the checks below refuse these.
  const int n = Int_Of((xmax - xmin) / step + 1.5f);
  if (n <= 0) {
    Set_Patterns_Error(" Error in Intensity file, Number of points negative or zero!");
    return;
  }
  // The count is held against the file's remaining size before memory is taken, so a wrong header
  // fails cheaply.
  if (!Count_Fits_File(unit, n, 10) || !Allocate_Checked(pat, n)) return;
  // One block per ten points: a line of intensities, then a line of standard deviations.
  // The lines hold the points: a line short of its values (which the format would read as
  // zeros) or with values beyond the count is refused naming the file and both numbers. The
  // format's writers pad the last block to ten values and give a pattern of whole blocks one
  // block more; neither holds points, values past them do.
  const int groups = (n + 9) / 10;
  const auto disagree = [&](long long held, const char* what) {
    Set_Patterns_Error(" Error in Intensity file: the data file " + File_Name_Of(unit) + " holds " + std::to_string(held) +
                       " " + what + ", but its header gives " + std::to_string(n) + " points");
  };
  long long held = 0;
  for (int g = 0; g < groups; ++g) {
    const int i0 = g * 10, cnt = std::min(10, n - i0);
    // With n = 23 there are three groups: the first two must hold exactly 10 fields, the last from
    // 3 to 10.
    const auto fits = [&](long long k) { return g + 1 < groups ? k == 10 : k >= cnt && k <= 10; };
    std::string ly, ls;
    if (Next_Line(unit, ly, 512) != 0) return disagree(held, "intensities");
    // Tabs are refused before the fields are counted, since a tab would shift the eight-column
    // fields.
    if (Tab_Refused(unit, ly)) return;
    if (const long long k = Fixed_Fields(ly, 1, 8); !fits(k)) return disagree(held + k, "intensities");
    if (Next_Line(unit, ls, 512) != 0) return disagree(held, "standard deviations");
    if (Tab_Refused(unit, ls)) return;
    if (const long long k = Fixed_Fields(ls, 1, 8); !fits(k)) return disagree(held + k, "standard deviations");
    // Raised only once both lines of a block have passed, so a message about a missing line counts
    // complete points.
    held += cnt;
    std::array<float, 10> y{}, sg{};
    fortio::Targets ty, ts;
    ty.Add(std::span<float>(y));
    ts.Add(std::span<float>(sg));
    fortio::String_Source sy(ly), ss(ls);
    sy.As_File();
    ss.As_File();
    // Ten fields of eight columns; BN makes blanks inside a field be ignored rather than read as
    // zeros.
    if (!fortio::Read_Records(sy, "(BN,10F8.0)", ty.view()).ok()) {
      Set_Patterns_Error(" Error in (NLS) Intensity file, check your instr parameter!1");
      return;
    }
    if (!fortio::Read_Records(ss, "(BN,10F8.0)", ts.view()).ok()) {
      Set_Patterns_Error(" Error in (NLS) Intensity file, check your instr parameter!2");
      return;
    }
    // Only cnt values are copied, which drops the padding: for n = 23 the last block fills indexes
    // 20 to 22 and no more.
    std::copy_n(y.begin(), cnt, pat.y.begin() + i0);
    std::copy_n(sg.begin(), cnt, pat.sigma.begin() + i0);
  }
  {
    // For n = 20 one extra block, thus two lines, may follow; for n = 23 the padding was already
    // inside the last block.
    int padding = n % 10 == 0 ? 2 : 0;
    long long after = 0;
    std::string l;
    while (Next_Line(unit, l, 512) == 0) {
      float x = 0.0f;
      // A line that does not begin with a finite number is passed over as trailing text.
      if (!Free_Values(l, x)) continue;
      const long long k = Fixed_Fields(l, 1, 8);
      if (padding > 0 && k <= 10) {
        --padding;
        continue;
      }
      // After the first line that is not padding the allowance ends, and the fields of all later
      // number lines count as surplus.
      padding = 0;
      after += k;
    }
    // Leaving here skips the steps below, so x is still zero and sigma still unsquared in the
    // refused record.
    if (after > 0) return disagree(n + after, "values");
  }
  pat.x[0] = xmin;
  pat.sigma[0] = pat.sigma[0] * pat.sigma[0];
  for (int i = 2; i <= n; ++i) {
    float& s = pat.sigma[i - 1];
    // From the second point on, a sigma under 1e-5 becomes 1, giving a variance of 1 instead of
    // one near zero.
    if (s < 1.0e-5f) s = 1.0f;
    s = s * s;
    // Multiplying from xmin, rather than adding step repeatedly, keeps rounding errors from
    // building up along the pattern.
    pat.x[i - 1] = xmin + static_cast<float>(i - 1) * step;
  }
  Y_Extremes(pat, n);
}

}  // namespace gemlat
