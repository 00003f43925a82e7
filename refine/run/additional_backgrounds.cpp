/*
 * Reads tabulated background profiles from .bac files into one shared table and adds their linear
 * combination, weighted by refinable coefficients, to the background of a pattern. Setup sizes the
 * table and fills it for a pattern, and must run before the add step, which does nothing while the
 * table is unallocated. Both act only where MORE is 2 or 3 and the pattern's Int flag is off. A
 * separate check stops a run whose Fourier filtering would need more points than the dimensions
 * allow. Patterns, profiles and points are counted from 1 throughout.
 */
#include "refine/run/additional_backgrounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/fortio/fortio.h"
#include "platform/text/fixed_text.h"
#include "platform/units/unit_offsets.h"
#include "platform/units/units.h"
#include "refine/base/message_sink.h"
#include "refine/base/read_notes.h"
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
// The count is held to 0..10 whatever the model gives: 12 becomes 10 and -1 becomes 0, so loops
// over profiles stay in range.
int Profile_Count(int n) { return std::clamp(Inst(n).Background_Profile_Count, 0, kMaxProfiles); }

// The lines of a profile file for a list-directed read that runs over them.
class Profile_Lines : public fortio::Record_Source {
 public:
  explicit Profile_Lines(std::function<bool(std::string&)> next) : next_(std::move(next)) {}
  bool Next(std::string& record) override {
    if (!next_(record)) return false;
    // Set only after a successful read, so at the end of the file it still names the last line
    // given, which the failure messages use.
    line = units::Line_Reached(kProfileUnit);
    return true;
  }
  long long line = 0;   // the line of the last record given

 private:
  std::function<bool(std::string&)> next_;
};

// A code given for the profile wins: "bkg" gives "bkg.bac". With a blank code, data name "run" and
// b = 3 give "run_3.bac".
std::string Profile_File_Name(int n, int b) {
  const std::string given(ftext::Trim(Inst(n).Background_Profile_Codes[static_cast<std::size_t>(b - 1)]));
  if (!given.empty()) return given + ".bac";
  const std::string data(ftext::Trim(Pcr_Model_State().Head.Files[static_cast<std::size_t>(n - 1)].Data_Name));
  // The tenth profile has two digits; the name keeps them.
  return data + "_" + std::to_string(b) + ".bac";
}

// The unit is closed before the message is shown. Callers return or leave their loops afterwards
// rather than count on this call ending the run.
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
  // Sizes are taken over all patterns at once, so setting up the next pattern of the same run
  // finds the table large enough.
  for (int q = 1; q <= std::min(npatt, NPATT); ++q) {
    points = std::max(points, Npts(q));
    if (Inst(q).MORE == 2 || Inst(q).MORE == 3) profiles = std::max(profiles, Profile_Count(q));
  }
  // A table that is large enough is left untouched, which keeps the profiles already read for
  // other patterns. Growing it below sets every value to zero.
  if (t.Allocated() && t.Points >= points && t.Profiles >= profiles && t.Patterns >= npatt) return;
  // Four bytes per value. The old size must leave the total before the dimensions change, as it is
  // computed from them.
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
  // The memory is taken off the total first, since the assignment below clears the dimensions it
  // is computed from.
  if (t.Allocated()) Dims().Array_Memory_Total -= 4LL * t.Points * t.Profiles * t.Patterns;
  t = {};
}

// Finds the smallest power of two not below 2*(NPTS+window) and stops if it exceeds MaxPOINT. With
// 3000 points and a window of 100.4 the sum is 6200, so 8192 is needed; a limit of exactly 8192
// passes.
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
  // The power is held as a 64-bit number and capped at the largest 32-bit integer for printing.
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
    // Returns true only for a line read. A positive code is a refusal, reported once through the
    // flag; a negative one is the plain end of the file, which each caller handles in its own way.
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
      // Six heading lines are skipped in this format. A file that ends among them goes on to the
      // loop below, where every point becomes 0.
      for (int k = 0; k < 6 && !refused; ++k) next();
      // A point whose background does not read is 0, said with the line and why; the
      // abscissa is not kept, so a null there takes nothing from the point.
      Extra_Values_Notes extra(name);
      // Each missing point gets its own screen line, but the note is written once for the whole
      // range. With 100 points and a file ending after the 97th, it names points 98 to 100.
      bool ended = false;
      for (int i = 1; i <= npts && !refused; ++i) {
        if (!next()) {
          if (refused) break;
          Write_Screen_Line(fortio::Format("(A,I6)", " Read background has been nullified at point: ", i));
          if (!ended) {
            ended = true;
            const long long last = units::Line_Reached(kProfileUnit);
            const std::string taken = "the background of " +
                                      (i == npts ? "point " + std::to_string(i)
                                                 : "points " + std::to_string(i) + " to " + std::to_string(npts)) +
                                      " is taken as 0";
            if (last < 1) Report_Read_Note(File_Ends(name, last) + ": " + taken);
            else Note_Value_Taken(name, last, "the file ends after this line: " + taken);
          }
          continue;
        }
        float x = 0.0f, y = 0.0f;
        fortio::Targets pair(x, y);
        fortio::String_Source one(line);
        one.As_File();
        fortio::List_Rest rest;
        fortio::List_Given given;
        const fortio::Status st = fortio::Read_List_Records(one, pair.view(), rest, given);
        const long long at = units::Line_Reached(kProfileUnit);
        if (st.ok() && given.given.size() == 2 && given.given[1]) {
          t(i, b, n) = y;
          extra.Line(at, line, 2);
          continue;
        }
        Write_Screen_Line(fortio::Format("(A,I6)", " Read background has been nullified at point: ", i));
        Note_Value_Taken(name, at,
                         fortio::Format("(A,I0,A)", "the background of point ", i, " cannot be read (") +
                             (st.ok() ? fortio::No_Value_Why(given, 1) : Read_Failure_Why(st, 2)) + "): it is taken as 0");
      }
      extra.Finish();
    } else {
      next();
      // Values are read here first and copied to the table only when the whole read succeeds, so a
      // short or faulty file leaves this profile at zero.
      std::vector<float> v(static_cast<std::size_t>(std::max(npts, 0)), 0.0f);
      Profile_Lines lines([&](std::string& into) {
        if (!next()) return false;
        into = line;
        return true;
      });
      fortio::Targets values;
      values.Add(std::span<float>(v));
      fortio::List_Rest rest;
      const fortio::Status st = npts > 0 ? fortio::Read_List_Each_Records(lines, values.view(), &rest) : fortio::Status{};
      // A refused line has already been reported, so this return comes before the status check and
      // avoids a second message.
      if (refused) return;
      if (!st.ok()) {
        // The line the read stopped on, and why; or where the file ended.
        const Read_Failure_Place at = Read_Failure_At(name, lines.line, units::Line_Reached(kProfileUnit), st, v.size());
        Write_Stop_Detail(" => " + at.where + ": the " + std::to_string(npts) +
                          " values of the background profile cannot be read (" + at.why + ")");
        const std::string text = " Error reading background profile in the file: " + name;
        Stop_With(text, text);
        return;
      }
      if (npts > 0) Note_List_Rest(name, lines.line, rest);
      for (int i = 1; i <= npts; ++i) t(i, b, n) = v[static_cast<std::size_t>(i - 1)];
    }
    if (refused) return;
    // Every profile uses the same unit number, so it is released before the next file is opened.
    units::Close(kProfileUnit);
  }
  Pattern_Global_Parameter_Array& pg = Pcr_Model_State().Pattern_Global_Parameters;
  units::Write_Record(kListing, "");
  units::Write_Record(kListing, fortio::Format("(A,I2)", " => Additional background profiles read : ", nb));
  units::Write_Record(kListing, "    Coefficients of the linear combination and codes : ");
  std::string values, codes;
  for (int b = 1; b <= nb; ++b) {
    // Background_Profiles is the slot of the first coefficient: b = 1 uses it directly, b = 3 the
    // slot two further on.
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

// Adds to BK in place, so a second call on the same BK counts the profiles twice. With
// coefficients 0.5 and 2 and profile values 100 and 10, a point gains 70.
void Add_Additional_Backgrounds(int n) {
  const Pattern_Instrument& in = Inst(n);
  if (in.MORE != 2 && in.MORE != 3) return;
  if (Pcr_Model_State().Head.Pat[static_cast<std::size_t>(n - 1)].Int) return;
  Additional_Background_Table& t = Additional_Background_Profiles();
  if (!t.Allocated() || n > t.Patterns) return;
  // Profile and point counts are cut to the table's dimensions, because the model may have changed
  // since the table was sized.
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
