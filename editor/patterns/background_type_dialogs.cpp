// The kind of background of a pattern with the polynomial's origin and the Fourier
// filter's window, and the regions of the pattern the refinement leaves out.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/patterns/pattern_slots.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/shell_state.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

enum : int { kBackgroundType = 118, kExcluded = 119 };
// Control ids need to be unique only within their dialog: 1181 is the count in kExcluded and also
// a radio button in kBackgroundType. The dialog selected at the time decides which one a call
// reaches.
enum : int { kBkpos = 1180, kWindow = 1112, kFileText = 1178, kBrowse = 1105, kCount = 1181, kGrid = 1182 };
// nba is the signed background code; the model keeps its magnitude and its sign in two fields.
struct Kind {
  int id, nba;
  const char* caption;
};
// The order matters. A radio button is read back as its position in this list, counted from 1, and
// the code below tests positions 5 (Fourier), 6 (file), 7 and 8 (interpolations) as plain numbers.
// The 10 and -10 are also the number of points a newly chosen interpolation starts with.
const std::vector<Kind> kKinds = {{1171, 0, " 6-Coefficients polynomial function"},
                                  {1176, -3, "12-Coefficients polynomial function"},
                                  {1177, -1, "Debye-like (12-coeff.)+ polynomial functions (6-coeff)"},
                                  {1181, -4, "12-Coefficients Fourier-cosine series"},
                                  {1174, -2, "Fourier Filtering"},
                                  {1172, 1, "Background File transformed by 4-coefficients expression"},
                                  {1173, 10, "Linear Interpolation between a set background points with refinable heights"},
                                  {1175, -10, "Interpolation by cubic splines"}};
// The excluded regions the model holds per pattern.
constexpr int kMaxRegions = 30;

// Gives the position in kKinds, from 1. For the interpolations the code carries the number of
// points, so whole ranges map to one entry: 25 gives 7 and -12 gives 8. The six codes from -4 to 1
// that remain are the first six entries, for instance -3 gives 2.
int Position_Of_Nba(int nba) {
  if (nba >= 2) return 7;
  if (nba <= -5) return 8;
  for (std::size_t i = 0; i < 6; ++i)
    if (kKinds[i].nba == nba) return static_cast<int>(i) + 1;
  return 0;
}

std::string Region_Label(int r) { return "Region " + std::to_string(r); }

}  // namespace

// Has to run before Show_Background_Type_Dialog and Show_Excluded_Regions_Dialog, which load these
// dialogs by id.
void Register_Background_Type_Dialogs() {
  Dialog_Resource b{.id = kBackgroundType, .caption = "Background Information"};
  b.rows.push_back({.id = 1015, .kind = Ctl_Group_Box, .caption = "Background Mode"});
  // One group makes the eight buttons exclude each other; the entry with code 0 is the one set at
  // first.
  for (const Kind& k : kKinds) b.rows.push_back({.id = k.id, .kind = Ctl_Radio, .caption = k.caption, .group = 1, .value = k.nba == 0 ? 1 : 0});
  b.rows.push_back({.id = 1014, .kind = Ctl_Label, .caption = "Origin of the polynomial:"});
  b.rows.push_back({.id = kBkpos, .kind = Ctl_Real_Edit, .format = "(f10.3)"});
  b.rows.push_back({.id = 1013, .kind = Ctl_Label, .caption = "Number of points taken for Fourier Filter:"});
  b.rows.push_back({.id = kWindow, .kind = Ctl_Real_Spinner, .lo = 0, .hi = 100000, .format = "(f10.2)"});
  b.rows.push_back({.id = kFileText, .kind = Ctl_Edit, .rows = 255});
  b.rows.push_back({.id = kBrowse, .kind = Ctl_Push_Button, .caption = "Browse..."});
  b.rows.push_back({.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default});
  b.rows.push_back({.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"});
  Add_Dialogs({b,
               {.id = kExcluded,
                .caption = "Pattern_Exclude Regions",
                .rows = {{.id = 1007, .kind = Ctl_Label, .caption = "Number of excluded Regions:"},
                         {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 0, .hi = kMaxRegions},
                         {.id = kGrid, .kind = Ctl_Grid,
                          .columns = {{.kind = Col_Real, .caption = "Low bound", .format = "(f12.2)"},
                                      {.kind = Col_Real, .caption = "High bound", .format = "(f12.2)"}}},
                         {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                         {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}}});
  // Each use repeats the dialog, id and kind of a row registered above, so a control that changes
  // its kind has to be changed in both places.
  std::vector<Control_Use> u = {{kBackgroundType, kBkpos, Ctl_Real_Edit}, {kBackgroundType, kWindow, Ctl_Real_Spinner},
                                {kBackgroundType, kFileText, Ctl_Edit}, {kBackgroundType, kBrowse, Ctl_Push_Button},
                                {kExcluded, kCount, Ctl_Integer_Spinner}, {kExcluded, kGrid, Ctl_Grid}};
  for (const Kind& k : kKinds) u.push_back({kBackgroundType, k.id, Ctl_Radio});
  Add_Uses(u);
}

// q counts patterns from 1 and must be one the header holds: it is not checked, and the vectors
// are indexed with q - 1. The references point into the model itself, but only the OK handler
// writes through them.
void Show_Background_Type_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  // Joins magnitude and sign again: Nba 3 with a negative Background_Sign gives -3, the
  // 12-coefficient polynomial.
  const int nba = pat.Nba * (pat.Background_Sign < 0 ? -1 : 1);
  WDialogLoad(kBackgroundType);
  WDialogRangeReal(kWindow, 0, 100000);
  // The three fields that serve just one kind start disabled; the tests on nba below enable those
  // the current kind uses.
  for (int id : {kWindow, kFileText, kBrowse}) WDialogFieldState(id, Field_Disabled);
  WDialogPutReal(kBkpos, in.Bkpos, "(f10.3)");
  const int position = Position_Of_Nba(nba);
  if (position > 0) WDialogPutRadioButton(kKinds[static_cast<std::size_t>(position - 1)].id);
  if (nba == 1) {
    WDialogFieldState(kFileText, Field_Enabled);
    WDialogFieldState(kBrowse, Field_Enabled);
  }
  if (nba == -2) {
    WDialogFieldState(kWindow, Field_Enabled);
    WDialogPutReal(kWindow, in.Fourier_Window, "(f10.2)");
  }
  // The texts are taken after the fields are filled, so OK can tell an edited field from one left
  // alone. An origin of 40.12345 shows as 40.123; while that text stands, the model keeps 40.12345
  // and is not rounded to the display.
  std::string bkpos_shown, window_shown;
  WDialogGetString(kBkpos, bkpos_shown);
  WDialogGetString(kWindow, window_shown);
  int radio_shown = 0;
  WDialogGetRadioButton(kKinds[0].id, radio_shown);
  Dialog_Events ev;
  // Runs on any field message without looking at which field sent it, and sets all three states
  // anew from the radio button.
  ev.field = [&](const Win_Message&) {
    int r = 0;
    WDialogGetRadioButton(kKinds[0].id, r);
    WDialogFieldState(kWindow, r == 5 ? Field_Enabled : Field_Disabled);
    WDialogFieldState(kFileText, r == 6 ? Field_Enabled : Field_Disabled);
    WDialogFieldState(kBrowse, r == 6 ? Field_Enabled : Field_Disabled);
  };
  ev.button = [&](int, int b) {
    if (b != kBrowse) return;
    std::string name;
    kit::WSelectFile("Name of Background Data File|*.bac|", kit::Sel_Must_Exist, name, "Rivano Input Files");
    // The dot is looked for in the base name alone: "/data.1/back" becomes "/data.1/back.bac",
    // while "back.dat" keeps its ending.
    if (kit::Exit_Button() != kit::Exit_Ok) name.clear();
    else if (Base_Name_Of(name).find('.') == std::string::npos) name += ".bac";
    // The dialog is selected again after the chooser, so that the name goes into its field and not
    // into another window's.
    WDialogSelect(kBackgroundType);
    WDialogPutString(kFileText, name);
  };
  ev.ok = [&]() {
    std::string bk, win;
    WDialogGetString(kBkpos, bk);
    WDialogGetString(kWindow, win);
    int r = 0;
    WDialogGetRadioButton(kKinds[0].id, r);
    // Both values start from the model, so a field that is not read below writes its old value
    // back.
    double bkpos = in.Bkpos, window = in.Fourier_Window;
    // Clears any earlier error, so the test below speaks only for the two reads in between.
    Kit_Clear_Error();
    if (bk != bkpos_shown) WDialogGetReal(kBkpos, bkpos);
    // The window counts only while Fourier filtering is chosen; a bad text left in the disabled
    // field cannot block OK.
    if (r == 5 && win != window_shown) WDialogGetReal(kWindow, window);
    if (Kit_Error() != Err_None) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kBackgroundType);
      return false;
    }
    in.Bkpos = static_cast<float>(bkpos);
    // An unchanged kind skips the whole block: an interpolation over 25 points keeps its 25 and
    // does not drop to the 10 of the list.
    if (r != radio_shown && r >= 1) {
      int n = kKinds[static_cast<std::size_t>(r - 1)].nba;
      if (r == 7 && nba >= 2) n = nba;
      if (r == 8 && nba <= -5) n = nba;
      // Splits the code the way the model stores it: -10 becomes 10 with sign -1, and 0 gets sign
      // 1.
      pat.Nba = std::abs(n);
      pat.Background_Sign = n < 0 ? -1 : 1;
      // Going from 10 linear points to the splines' -10 finds the size already right, so positions
      // and heights stay as they were.
      if (std::abs(n) >= 2 && static_cast<int>(in.Background_Position.size()) != std::abs(n)) {
        // Points of a new interpolation start spread over the pattern's range, fixed.
        in.Background_Position.clear();
        const int k = std::abs(n);
        for (int i = 0; i < k; ++i) {
          // Dividing by k - 1 puts a point on both ends: 10 points from 10 to 100 lie at 10, 20
          // and so on up to 100. k is at least 2 here, so the divisor is not 0.
          in.Background_Position.push_back(in.Thmin + (in.Thmax - in.Thmin) * static_cast<float>(i) / static_cast<float>(k - 1));
          m.Pattern_Global_Parameters.V(rivano::global_slot::Background + i, q) = 0.0f;
          m.Pattern_Global_Parameters.C(rivano::global_slot::Background + i, q) = 0.0f;
        }
      } else if (std::abs(n) < 2) {
        // With the positions gone, a later change to an interpolation finds a size of 0 and
        // spreads new points.
        in.Background_Position.clear();
      }
    }
    if (r == 5) in.Fourier_Window = static_cast<float>(window);
    return true;
  };
  Run_Dialog(kBackgroundType, "dialog_patbackground.htm", ev);
}

// Edits the pattern's list of low and high limits. Rows and columns of the grid count from 1, the
// stored vectors from 0, hence the r - 1 and c - 1 throughout. q must be a valid pattern number.
void Show_Excluded_Regions_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  WDialogLoad(kExcluded);
  WDialogColour(kCount, -1, 65535);
  WDialogRangeInteger(kCount, 0, kMaxRegions);
  char t[16];
  std::snprintf(t, sizeof t, "Pattern %1d ", q % 10);
  WDialogTitle("Exclude Regions: " + std::string(t));
  const int nex = static_cast<int>(in.Excluded.size());
  WDialogPutInteger(kCount, nex);
  // Sets the number of grid rows and labels all of them again, since rows may have been added.
  auto rows = [&](int n) {
    WGridRows(kGrid, n);
    for (int r = 1; r <= n; ++r) WGridLabelRow(kGrid, r, Region_Label(r));
  };
  if (nex == 0) {
    WDialogFieldState(kGrid, Field_Disabled);
  } else {
    rows(nex);
    for (int r = 1; r <= nex; ++r) {
      WGridPutCellReal(kGrid, 1, r, in.Excluded[static_cast<std::size_t>(r - 1)][0], "(f12.2)");
      WGridPutCellReal(kGrid, 2, r, in.Excluded[static_cast<std::size_t>(r - 1)][1], "(f12.2)");
    }
  }
  Dialog_Events ev;
  // Only the count control matters here; a count that cannot be read leaves the grid as it is. For
  // 0 the grid is just disabled, without taking its rows away.
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 != kCount) return;
    int n = 0;
    WDialogGetInteger(kCount, n);
    if (Kit_Error() != Err_None) return;
    n = std::clamp(n, 0, kMaxRegions);
    if (n == 0) {
      WDialogFieldState(kGrid, Field_Disabled);
      return;
    }
    WDialogFieldState(kGrid, Field_Enabled);
    rows(n);
  };
  ev.ok = [&]() {
    Kit_Clear_Error();
    int n = 0;
    WDialogGetInteger(kCount, n);
    if (Kit_Error() != Err_None || n < 0 || n > kMaxRegions) {
      gemlat::Error_Message("Cells are undefined. Please check it!");
      WDialogSelect(kExcluded);
      return false;
    }
    // The limits are gathered in a separate vector, so a bad cell in the last row leaves the
    // model's regions untouched.
    std::vector<std::array<float, 2>> regions(static_cast<std::size_t>(n));
    bool ok = true;
    for (int r = 1; r <= n && ok; ++r)
      for (int c = 1; c <= 2; ++c) {
        // Rows up to nex were filled from the model and have an old value to compare with. If the
        // count went from 2 to 3, row 3 has none and must be read from its cell.
        const bool known = r <= nex;
        const float old = known ? in.Excluded[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] : 0.0f;
        std::string text;
        WGridGetCellString(kGrid, c, r, text);
        double v = 0;
        // Formats the old limit as it was shown, less the leading blanks. A limit of 12.3456 shows
        // as 12.35, and while the cell still says so the full 12.3456 is kept.
        if (known && text == Real_To_String(old, "(f12.2)").substr(Real_To_String(old, "(f12.2)").find_first_not_of(' '))) {
          v = old;
        } else if (!Parse_Real(text, v) || !std::isfinite(v)) {
          // The break leaves only the column loop; ok in the condition of the row loop ends that
          // one as well.
          ok = false;
          break;
        }
        regions[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] = static_cast<float>(v);
      }
    if (!ok) {
      // Nothing is stored: the count and the limits wait for cells that all read.
      gemlat::Error_Message("Cells are undefined. Please check it!");
      WDialogSelect(kExcluded);
      return false;
    }
    // List and count are stored together: Nex has to equal the size of Excluded.
    in.Excluded = regions;
    pat.Nex = n;
    return true;
  };
  Run_Dialog(kExcluded, "dialog_patexcludereg.htm", ev);
}

}  // namespace cardel
