#include "refine/run/additional_backgrounds.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/fortio/number_rule.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/dims/dims_state.h"
#include "refine/patterns/pattern_state.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"
#include "refine/run/pattern_run_flags.h"

namespace rivano {

namespace {

constexpr int kListing = 7;
constexpr int kProfileUnit = 99;
constexpr int kMaxProfiles = 10;

Pattern_Instrument& Inst(int n) { return Pcr_Model_State().Head.Inst[static_cast<std::size_t>(n - 1)]; }
int Npts(int n) { return Pattern_Readers()(n).NPTS; }
int Profile_Count(int n) { return std::clamp(Inst(n).Background_Profile_Count, 0, kMaxProfiles); }

// One number of free-form input; false when the token is not one.
// A number by the rule of the suite's files (number_rule.h: no hexadecimal, no exponent
// without its digits, none beyond a 4-byte real).
bool Number(const std::string& token, float& v) {
  double x = 0;
  if (fortio::Read_Real_Token(token, true, x) != fortio::Number_Verdict::Number) return false;
  v = static_cast<float>(x);
  return true;
}

// The values of a free-form record, as far as they can be read ("r*v" repeats v r times).
// False when a field is not a number or a "/" ends the record early (remaining values unset).
bool Free_Values(const std::string& line, std::vector<float>& out, std::size_t want) {
  std::string token;
  auto flush = [&]() -> bool {
    if (token.empty()) return true;
    const std::size_t star = token.find('*');
    float v = 0;
    if (star != std::string::npos) {
      char* end = nullptr;
      const long r = std::strtol(token.c_str(), &end, 10);
      if (end != token.c_str() + star || r <= 0 || !Number(token.substr(star + 1), v)) return false;
      for (long k = 0; k < r && out.size() < want; ++k) out.push_back(v);
    } else {
      if (!Number(token, v)) return false;
      out.push_back(v);
    }
    token.clear();
    return true;
  };
  for (char c : line) {
    if (out.size() >= want) return true;
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      if (!flush()) return false;
    } else if (c == '/') {
      return flush() && out.size() >= want;
    } else {
      token += c;
    }
  }
  return flush();
}

std::string Profile_File_Name(int n, int b) {
  const std::string given(ftext::Trim(Inst(n).Background_Profile_Codes[static_cast<std::size_t>(b - 1)]));
  if (!given.empty()) return given + ".bac";
  const std::string data(ftext::Trim(Pcr_Model_State().Head.Files[static_cast<std::size_t>(n - 1)].Data_Name));
  // The tenth profile has two digits; the name keeps them.
  return data + "_" + std::to_string(b) + ".bac";
}

void Stop_With(const std::string& screen, const std::string& box) {
  units::Close(kProfileUnit);
  Write_Stop_Detail(screen);
  Show_Stop_Warning_Box(box, true);
}

// Sizes the table for the largest pattern and profile count of this run.
void Allocate_Table() {
  Additional_Background_Table& t = Additional_Background_Profiles();
  const int npatt = std::max(Pcr_Model_State().Head.NPATT, 1);
  int points = 0, profiles = 0;
  for (int q = 1; q <= std::min(npatt, NPATT); ++q) {
    points = std::max(points, Npts(q));
    if (Inst(q).MORE == 2 || Inst(q).MORE == 3) profiles = std::max(profiles, Profile_Count(q));
  }
  if (t.Allocated() && t.Points >= points && t.Profiles >= profiles && t.Patterns >= npatt) return;
  if (t.Allocated()) Dims().Array_Memory_Total -= 4LL * t.Points * t.Profiles * t.Patterns;
  t.Points = std::max(points, 1);
  t.Profiles = std::max(profiles, 1);
  t.Patterns = npatt;
  t.Values.assign(static_cast<std::size_t>(t.Points) * static_cast<std::size_t>(t.Profiles) *
                      static_cast<std::size_t>(t.Patterns),
                  0.0f);
  Dims().Array_Memory_Total += 4LL * t.Points * t.Profiles * t.Patterns;
}

}  // namespace

Additional_Background_Table& Additional_Background_Profiles() {
  static Additional_Background_Table table;
  return table;
}

void Reset_Additional_Backgrounds() {
  Additional_Background_Table& t = Additional_Background_Profiles();
  if (t.Allocated()) Dims().Array_Memory_Total -= 4LL * t.Points * t.Profiles * t.Patterns;
  t = {};
}

void Check_Fourier_Window(int n) {
  const Pattern_Header& h = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)];
  if (h.Nba != 2 || h.Background_Sign != -1) return;
  const int npts = Npts(n);
  const float window = Inst(n).Fourier_Window;
  const long long l = 2LL * (npts + std::llround(static_cast<double>(window)));
  long long m = 2;
  while (m < l) m *= 2;
  const int maxpoint = Dims().Dimension_Limits.MaxPOINT;
  if (m <= maxpoint) return;
  Write_Screen_Values(" Too many data points for Fourier filtering, NPTS= ", npts, 0.0f, 1);
  Write_Screen_Values("                                          FWINDOW= ", 0, window, 2);
  Write_Screen_Values(" Power of 2 higher than 2*(NPTS+FWINDOW)-> M(2^k)= ",
                      static_cast<int>(std::min<long long>(m, 2147483647LL)), 0.0f, 1);
  Write_Screen_Values(" M(2^k) should be less than ", maxpoint, 0.0f, 1);
  Show_Stop_Warning_Box(" You should diminish your maximum 2Theta/TOF/En ! ", true);
}

void Setup_Additional_Backgrounds(int n) {
  const Pattern_Instrument& in = Inst(n);
  if (in.MORE != 2 && in.MORE != 3) return;
  if (Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Int) return;
  Allocate_Table();
  Additional_Background_Table& t = Additional_Background_Profiles();
  const int nb = Profile_Count(n);
  const int npts = std::min(Npts(n), t.Points);
  const int ins = Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Ins;
  std::vector<std::string> names;
  for (int b = 1; b <= nb; ++b) {
    const std::string name = Profile_File_Name(n, b);
    names.push_back(name);
    units::Open_Options opt;
    opt.status = "old";
    opt.action = "read";
    opt.position = "rewind";
    if (units::Open(kProfileUnit, name, opt) != 0) {
      Stop_With(" Error opening the file: " + name, " Error opening additional background file: " + name);
      return;
    }
    std::string line;
    // A line the units refuse (longer than they read, a fault of the device) stops the run
    // naming it, rather than ending the profile there.
    bool refused = false;
    const auto next = [&] {
      const int rc = units::Read_Record(kProfileUnit, line);
      if (rc > 0 && !refused) {
        refused = true;
        Stop_With(" => " + units::Unreadable_Line(kProfileUnit), " Error reading additional background file: " + name);
      }
      return rc == 0;
    };
    for (int i = 1; i <= npts; ++i) t(i, b, n) = 0.0f;
    if (ins == 10) {
      for (int k = 0; k < 6 && !refused; ++k) next();
      for (int i = 1; i <= npts && !refused; ++i) {
        std::vector<float> v;
        if (next() && Free_Values(line, v, 2) && v.size() == 2) {
          t(i, b, n) = v[1];
        } else {
          Write_Screen_Line(fortio::Format("(A,I6)", " Read background has been nullified at point: ", i));
        }
      }
    } else {
      next();
      std::vector<float> v;
      bool ok = !refused;
      while (ok && static_cast<int>(v.size()) < npts) {
        if (!next()) {
          ok = false;
          break;
        }
        ok = Free_Values(line, v, static_cast<std::size_t>(npts));
      }
      if (refused) return;
      if (!ok) {
        const std::string text = " Error reading background profile in the file: " + name;
        Stop_With(text, text);
        return;
      }
      for (int i = 1; i <= npts; ++i) t(i, b, n) = v[static_cast<std::size_t>(i - 1)];
    }
    if (refused) return;
    units::Close(kProfileUnit);
  }
  Pattern_Global_Parameter_Array& pg = Pcr_Model_State().Pattern_Global_Parameters;
  units::Write_Record(kListing, "");
  units::Write_Record(kListing, fortio::Format("(A,I2)", " => Additional background profiles read : ", nb));
  units::Write_Record(kListing, "    Coefficients of the linear combination and codes : ");
  std::string values, codes;
  for (int b = 1; b <= nb; ++b) {
    values += fortio::Format("(F12.4)", pg.V(global_slot::Background_Profiles - 1 + b, n));
    codes += fortio::Format("(F12.4)", pg.C(global_slot::Background_Profiles - 1 + b, n));
  }
  units::Write_Record(kListing, values);
  units::Write_Record(kListing, codes);
  units::Write_Record(kListing, "");
  for (int b = 1; b <= nb; ++b)
    units::Write_Record(kListing, "    Background profile #" + std::to_string(b) + " read from file: " +
                                      names[static_cast<std::size_t>(b - 1)]);
  units::Write_Record(kListing, " ");
}

void Add_Additional_Backgrounds(int n) {
  const Pattern_Instrument& in = Inst(n);
  if (in.MORE != 2 && in.MORE != 3) return;
  if (Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Int) return;
  Additional_Background_Table& t = Additional_Background_Profiles();
  if (!t.Allocated() || n > t.Patterns) return;
  const int nb = std::min(Profile_Count(n), t.Profiles);
  const int npts = std::min(Npts(n), t.Points);
  Pattern_Global_Parameter_Array& pg = Pcr_Model_State().Pattern_Global_Parameters;
  auto& bk = Dims().Arrays.Pattern_Arrays.BK;
  for (int i = 1; i <= npts; ++i) {
    float sum = 0.0f;
    for (int b = 1; b <= nb; ++b) sum += pg.V(global_slot::Background_Profiles - 1 + b, n) * t(i, b, n);
    bk(i, n) += sum;
  }
}

}  // namespace rivano
