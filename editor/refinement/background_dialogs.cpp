// The background of a pattern: the points dialog (positions and heights between which the
// background is interpolated, linearly or by cubic splines; points imported from a
// background file) and the coefficients dialog (the coefficients of the analytic forms).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/codes/coded_cells.h"
#include "editor/refinement/refinement_dialogs.h"
#include "editor/frame/dialog_loop.h"
#include "editor/frame/dialog_table.h"
#include "platform/kit/message_windows.h"
#include "platform/kit/kit.h"
#include "platform/text/line_text.h"
#include "platform/units/text_file.h"
#include "refine/pcr/parameter_slots.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

using namespace kit;

// Registers and runs the two background dialogs of a pattern. Each Show function copies the state
// of pattern q from the shared model into grid cells, hands its event handlers to Run_Dialog, and
// writes the model back in the OK handler once every cell has read well. The points dialog works
// on a local list that a file import can replace, while the coefficients dialog works on a list of
// cells chosen by the kind of background. In both, a parameter is a value with a refinement code,
// shown as a coloured value cell with a box in the column to its right.
enum : int { kPoints = 127, kCoefficients = 128 };
enum : int { kLinear = 1198, kCubic = 1199, kCount = 1200, kGrid = 1201, kRefineAll = 1342, kFixAll = 1343, kImport = 1506 };
enum : int { kPolyGrid = 1042, kDebye1 = 1106, kDebye2 = 1197, kPolyGroup = 1203, kDebyeGroup = 1202 };
const char* const kPointFormat = "(f12.3)";
const char* const kCoefficientFormat = "(g12.5)";

// Builds six names from a letter and a first index, so ("d", 6) gives d_6 to d_11. Each name
// becomes a value column followed by its box column, which is why the cells of the coefficients
// dialog lie in the odd columns 1 to 11.
std::vector<Grid_Column> Six(const char* letter, int first) {
  std::vector<std::string> names;
  for (int k = 0; k < 6; ++k) names.push_back(std::string(letter) + "_" + std::to_string(first + k));
  return Coded_Columns(names, kCoefficientFormat);
}

std::string Pattern_Suffix(int q) {
  char b[16];
  std::snprintf(b, sizeof b, "Pattern %1d ", q % 10);
  return b;
}

}  // namespace

// Fills `points` from the text and returns their number, negated when at least one accepted line
// had a third number; the import takes a negative result as cubic splines. Two lines "10.5 200"
// and "20 180 1" give two points, the first with code 0, and return -2. A result of 0 means no
// usable line. Too many points return -(Max_Background_Points + 1), a value no real count can
// reach, and `points` then still holds those read so far.
int Background_Points_From_Text(std::string_view text, std::vector<Background_Point>& points) {
  points.clear();
  std::istringstream in{std::string(text)};
  bool third = false;
  for (std::string line; ftext::Get_Line(in, line);) {
    // Just the first 150 characters count, so a number that crosses that limit is cut there.
    line = line.substr(0, 150);
    // A line that starts with a space is skipped like a comment or an empty line, even when
    // numbers follow, so data must begin in the first column.
    if (line.empty() || line[0] == ' ' || line[0] == '!') continue;
    // The numbers of the line: runs of digits, point and minus.
    std::vector<double> v;
    std::size_t i = 0;
    while (i < line.size()) {
      // A number can start only with a digit, point or minus, but may go on with e, E or plus.
      // "1.5E+02" is therefore one run, while the letter e inside a word starts none.
      if (std::string_view("0123456789.-").find(line[i]) == std::string_view::npos) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < line.size() && std::string_view("0123456789.-eE+").find(line[j]) != std::string_view::npos) ++j;
      double d = 0;
      // A run that does not parse, such as a lone minus, is dropped without rejecting its line;
      // what decides is how many numbers are left.
      if (Parse_Real(line.substr(i, j - i), d) && std::isfinite(d)) v.push_back(d);
      i = j;
    }
    // Lines with one number or more than three, such as titles and counts, are passed over
    // silently.
    if (v.size() != 2 && v.size() != 3) continue;
    // Tested only when another point is about to be added, so a file with exactly the maximum is
    // accepted, whatever unusable lines follow.
    if (static_cast<int>(points.size()) >= Max_Background_Points) return -(Max_Background_Points + 1);
    points.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), v.size() == 3 ? static_cast<float>(v[2]) : 0.0f});
    third = third || v.size() == 3;
  }
  const int n = static_cast<int>(points.size());
  return third ? -n : n;
}

// Control ids are looked up within their dialog: kRefineAll, kFixAll and the OK and Cancel ids 1
// and 2 stand in both tables, so a button id has a meaning only together with the dialog that is
// running.
void Register_Background_Dialogs() {
  Add_Dialogs({
      {.id = kPoints,
       .caption = "Background Points",
       .rows = {{.id = 1015, .kind = Ctl_Group_Box, .caption = "Interpolation Method"},
                {.id = kLinear, .kind = Ctl_Radio, .caption = "Linear Interpolation", .group = 1, .value = 1},
                {.id = kCubic, .kind = Ctl_Radio, .caption = "Cubic Splines Interpolation", .group = 1},
                {.id = 1017, .kind = Ctl_Group_Box, .caption = "Information"},
                {.id = 1007, .kind = Ctl_Label, .caption = "Number of Points:"},
                {.id = kCount, .kind = Ctl_Integer_Spinner, .lo = 2, .hi = Max_Background_Points, .value = 2},
                {.id = kGrid, .kind = Ctl_Grid,
                 .columns = {{.kind = Col_Real, .caption = "2Theta", .format = kPointFormat},
                             {.kind = Col_Real, .caption = "Counts", .format = kPointFormat}, Refine_Box_Column()}},
                {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                {.id = kImport, .kind = Ctl_Push_Button, .caption = "Import from Background File"},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
      {.id = kCoefficients,
       .caption = "Background Definition Parameters",
       .rows = {{.id = kPolyGroup, .kind = Ctl_Group_Box, .caption = "Background Polynomial"},
                {.id = kPolyGrid, .kind = Ctl_Grid, .columns = Six("a", 0), .rows = 1},
                {.id = kDebyeGroup, .kind = Ctl_Group_Box, .caption = "Debye Polynomial"},
                {.id = kDebye1, .kind = Ctl_Grid, .columns = Six("d", 0), .rows = 1},
                {.id = kDebye2, .kind = Ctl_Grid, .columns = Six("d", 6), .rows = 1},
                {.id = kRefineAll, .kind = Ctl_Push_Button, .caption = "Refine All"},
                {.id = kFixAll, .kind = Ctl_Push_Button, .caption = "Fix All"},
                {.id = 1, .kind = Ctl_Push_Button, .caption = "OK", .flags = Ctl_Default},
                {.id = 2, .kind = Ctl_Push_Button, .caption = "Cancel"}}},
  });
  Add_Uses({{kPoints, kLinear, Ctl_Radio}, {kPoints, kCubic, Ctl_Radio}, {kPoints, kCount, Ctl_Integer_Spinner},
            {kPoints, kGrid, Ctl_Grid}, {kPoints, kImport, Ctl_Push_Button}, {kCoefficients, kPolyGrid, Ctl_Grid},
            {kCoefficients, kDebye1, Ctl_Grid}, {kCoefficients, kDebye2, Ctl_Grid}, {kCoefficients, kPolyGroup, Ctl_Group_Box},
            {kCoefficients, kDebyeGroup, Ctl_Group_Box}});
}

// Pattern q counts from 1. The handlers capture the locals of this function by reference, so they
// are valid only while Run_Dialog is running at its end.
void Show_Background_Points_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  rivano::Pattern_Instrument& in = m.Head.Inst[static_cast<std::size_t>(q - 1)];
  auto& g = m.Pattern_Global_Parameters;
  // The points as the model has them, and as the dialog shows them: a file import replaces
  // them here, the model only at OK.
  std::vector<Background_Point> model_points;
  for (std::size_t j = 0; j < in.Background_Position.size(); ++j)
    model_points.push_back({in.Background_Position[j], g.V(rivano::global_slot::Background + static_cast<int>(j), q),
                            g.C(rivano::global_slot::Background + static_cast<int>(j), q)});
  // Besides filling the grid, this list is the baseline of OK: a row within it is compared with
  // its old value, and a row beyond it is new. It has to change together with the grid.
  std::vector<Background_Point> shown = model_points;
  bool cubic = pat.Background_Sign < 0;
  WDialogLoad(kPoints);
  WDialogColour(kCount, -1, 65535);
  WDialogRangeInteger(kCount, 2, Max_Background_Points);
  WDialogTitle((cubic ? std::string("Interpolation by Cubic splines between a set of Background Points: ")
                      : std::string("Linear interpolation between a set of Background Points: ")) + Pattern_Suffix(q));
  const Code_Count_Table counts;
  // The refine boxes and both buttons work only in linear mode, since cubic splines leave the
  // codes alone. The read-only state is set row by row, so this must run again after each change
  // of the row count.
  auto set_mode = [&](bool c) {
    cubic = c;
    for (int r = 1; r <= Grid_Rows(kGrid); ++r) WGridStateCell(kGrid, 3, r, c ? Field_Read_Only : Field_Enabled);
    WDialogFieldState(kRefineAll, c ? Field_Disabled : Field_Enabled);
    WDialogFieldState(kFixAll, c ? Field_Disabled : Field_Enabled);
  };
  auto fill = [&]() {
    const int n = static_cast<int>(shown.size());
    // With no points there are no rows to show, and the grid stays disabled until a valid count is
    // typed or a file is imported.
    if (n == 0) {
      for (int id : {kGrid, kRefineAll, kFixAll}) WDialogFieldState(id, Field_Disabled);
      return;
    }
    WDialogFieldState(kGrid, Field_Enabled);
    WDialogPutRadioButton(cubic ? kCubic : kLinear);
    WDialogPutInteger(kCount, n);
    WGridRows(kGrid, n);
    for (int r = 1; r <= n; ++r) {
      const Background_Point& p = shown[static_cast<std::size_t>(r - 1)];
      char b[8];
      std::snprintf(b, sizeof b, "%3d", r % 1000);
      WGridLabelRow(kGrid, r, b);
      WGridPutCellReal(kGrid, 1, r, p.position, kPointFormat);
      // Cubic mode writes the height plainly, without the colour of its code. That is why the
      // switch back to linear has to put the coded cells anew.
      if (cubic) WGridPutCellReal(kGrid, 2, r, p.height, kPointFormat);
      else Put_Grid_Cell_Coded(kGrid, 2, r, p.height, Get_Code_State(p.code, &counts), kPointFormat);
    }
    set_mode(cubic);
  };
  fill();
  // Colours the heights and sets the boxes of all rows whose height reads as a number. The kit's
  // error is cleared for each row, so that one empty cell does not make the rows after it be
  // skipped.
  auto mark = [&](const char* state) {
    for (int r = 1; r <= Grid_Rows(kGrid); ++r) {
      Kit_Clear_Error();
      double v = 0;
      WGridGetCellReal(kGrid, 2, r, v);
      if (Kit_Error() != Err_None) continue;
      WGridColourCell(kGrid, 2, r, State_Colour(state), -1);
      WGridPutCellCheckBox(kGrid, 3, r, std::string_view(state) == "fixed" ? 0 : 1);
    }
  };
  Dialog_Events ev;
  ev.field = [&](const Win_Message& msg) {
    if (msg.value1 == kGrid) {
      Update_Grid_Code_Cell(msg, kGrid, 3, kPointFormat);
    } else if (msg.value1 == kCount) {
      int n = 0;
      WDialogGetInteger(kCount, n);
      // While a count is being typed it may be empty or out of range for a moment; the grid is
      // then left as it is.
      if (Kit_Error() != Err_None || n < 2 || n > Max_Background_Points) return;
      // Needed when the dialog was opened on a pattern without points, where the grid starts
      // disabled.
      WDialogFieldState(kGrid, Field_Enabled);
      const int before = Grid_Rows(kGrid);
      WGridRows(kGrid, n);
      for (int r = 1; r <= n; ++r) {
        char b[8];
        std::snprintf(b, sizeof b, "%3d", r % 1000);
        WGridLabelRow(kGrid, r, b);
      }
      (void)before;
      // Rows just added have not had their box cells set for the current mode.
      set_mode(cubic);
    } else if (msg.value1 == kCubic || msg.value1 == kLinear) {
      int n = 0, radio = 0;
      WDialogGetInteger(kCount, n);
      // Asking for the first button of the group gives the position of the chosen one: 1 is
      // linear, 2 is cubic. Comparing it with `cubic` ignores a message that does not change the
      // mode.
      WDialogGetRadioButton(kLinear, radio);
      if (radio == 2 && !cubic) {
        // A refused switch puts the old radio button back and leaves `cubic` alone, so that button
        // and mode still agree.
        if (n < 5) {
          gemlat::Error_Message("You need 5 points as minimum");
          WDialogSelect(kPoints);
          WDialogPutRadioButton(kLinear);
          return;
        }
        set_mode(true);
      } else if (radio == 1 && cubic) {
        if (n < 2) {
          gemlat::Error_Message("You need 2 points as minimum");
          WDialogSelect(kPoints);
          WDialogPutRadioButton(kCubic);
          return;
        }
        set_mode(false);
        for (int r = 1; r <= Grid_Rows(kGrid); ++r) {
          // The code starts from the listed point, or from 0 for a row added since, and is then
          // adjusted by the box. The colour thus follows what the user sees ticked.
          float code = r <= static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(r - 1)].code : 0.0f;
          Get_Grid_Code_CheckBox(kGrid, 3, r, code);
          Kit_Clear_Error();
          double v = 0;
          // The height comes from the cell and not from `shown`, so that heights edited in cubic
          // mode survive the switch.
          WGridGetCellReal(kGrid, 2, r, v);
          if (Kit_Error() == Err_None) Put_Grid_Cell_Coded(kGrid, 2, r, v, Get_Code_State(code), kPointFormat);
        }
      }
    }
  };
  ev.button = [&](int, int b) {
    if (b == kRefineAll && !cubic) mark("refin");
    else if (b == kFixAll && !cubic) mark("fixed");
    else if (b == kImport) {
      std::string name = kit::IOsDirName() + "/*.bgr";
      kit::WSelectFile("Background Input File|*.bgr|", kit::Sel_Must_Exist, name, "Importing Background File");
      // Leaving the file window without a choice changes neither the grid nor the list.
      if (kit::Exit_Button() != kit::Exit_Ok || name.empty()) return;
      std::string text;
      units::Read_Whole_Text(name, text);
      std::vector<Background_Point> read;
      const int k = Background_Points_From_Text(text, read);
      WDialogSelect(kPoints);
      // Only the overflow result lies below -Max_Background_Points; that value itself is a full
      // file of spline points.
      if (k < -Max_Background_Points) {
        gemlat::Error_Message("The file holds more than " + std::to_string(Max_Background_Points) + " background points");
        WDialogSelect(kPoints);
        return;
      }
      if (read.size() < 2) {
        gemlat::Error_Message("No background points could be read from " + name);
        WDialogSelect(kPoints);
        return;
      }
      // From here on OK compares the rows with the imported points. Cancelling the dialog still
      // leaves the model as it was, since only the local list has changed.
      shown = read;
      cubic = k < 0;
      fill();
    }
  };
  ev.ok = [&]() {
    int n = 0, radio = 0;
    Kit_Clear_Error();
    WDialogGetInteger(kCount, n);
    WDialogGetRadioButton(kLinear, radio);
    // The count may not exceed the rows of the grid, because each row up to it is read below.
    if (Kit_Error() != Err_None || n < 2 || n > Max_Background_Points || n > Grid_Rows(kGrid)) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kPoints);
      return false;
    }
    const bool as_cubic = radio == 2;
    // Rows are gathered here first, so that a bad cell in the last row refuses OK before the model
    // has been touched.
    std::vector<Background_Point> out(static_cast<std::size_t>(n));
    bool ok = true;
    for (int r = 1; r <= n; ++r) {
      Background_Point& p = out[static_cast<std::size_t>(r - 1)];
      const bool known = r <= static_cast<int>(shown.size());
      const Background_Point old = known ? shown[static_cast<std::size_t>(r - 1)] : Background_Point{};
      if (known) {
        // An unedited cell gives back the old number rather than the one displayed. A position of
        // 10.12345 shows as 10.123 with three decimals and would otherwise lose its last digits on
        // every OK.
        p.position = Cell_Real_Unless_Unchanged(kGrid, 1, r, old.position, kPointFormat, ok);
        p.height = Cell_Real_Unless_Unchanged(kGrid, 2, r, old.height, kPointFormat, ok);
      } else {
        double a = 0, b = 0;
        Kit_Clear_Error();
        WGridGetCellReal(kGrid, 1, r, a);
        WGridGetCellReal(kGrid, 2, r, b);
        if (Kit_Error() != Err_None) ok = false;
        p.position = static_cast<float>(a);
        p.height = static_cast<float>(b);
      }
      // A ticked box keeps the height's code (its number and multiplier, so a shared
      // parameter stays shared); cubic splines keep the codes as they were.
      p.code = old.code;
      // A new row starts from code 0, the default of an empty point, and only the box can change
      // that, in linear mode.
      if (!as_cubic) Get_Grid_Code_CheckBox(kGrid, 3, r, p.code);
    }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kPoints);
      return false;
    }
    // Positions are kept in a list of their own, heights and codes in the parameter slots of the
    // pattern. Entry r - 1 of the list and slot Background_Base + r describe the same point, so
    // both are written in one loop.
    in.Background_Position.clear();
    for (int r = 1; r <= n; ++r) {
      const Background_Point& p = out[static_cast<std::size_t>(r - 1)];
      in.Background_Position.push_back(p.position);
      g.V(rivano::global_slot::Background_Base + r, q) = p.height;
      g.C(rivano::global_slot::Background_Base + r, q) = p.code;
    }
    // The count and the sign together define the kind of background, so they must be stored as a
    // pair: five spline points become Nba 5 with sign -1.
    pat.Nba = n;
    pat.Background_Sign = as_cubic ? -1 : 1;
    return true;
  };
  Run_Dialog(kPoints, "dialog_refpatbackground.htm", ev);
}

// Shows only the coefficients that the pattern's kind of background uses. The list `cells` built
// by the switch drives filling, the two buttons and OK alike, so a new kind needs only a case that
// fills it.
void Show_Background_Coefficients_Dialog(int q) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const rivano::Pattern_Header& pat = m.Head.Pat[static_cast<std::size_t>(q - 1)];
  auto& g = m.Pattern_Global_Parameters;
  // Joins count and sign into one selector: Nba 3 with a negative sign gives -3, the
  // 12-coefficient polynomial. For Nba 0 the sign makes no difference.
  const int nba = pat.Nba * (pat.Background_Sign < 0 ? -1 : 1);
  WDialogLoad(kCoefficients);
  // A value cell in row 1 of a grid, and the number of its parameter counted from Background_Base.
  struct Cell {
    int grid, column, parameter;
  };
  std::vector<Cell> cells;
  // Links consecutive parameters to the value columns of a grid, stepping over the boxes: with
  // first = 1, k = 2 gives column 5 and parameter 3.
  auto six = [&](int grid, int first, int count) {
    for (int k = 0; k < count; ++k) cells.push_back({grid, 2 * k + 1, first + k});
  };
  std::string title;
  switch (nba) {
    case 0:
      title = "6 Coefficients Polynomial Background: ";
      six(kPolyGrid, 1, 6);
      WDialogGroupCaption(kDebyeGroup, "");
      WDialogFieldState(kDebye1, Field_Disabled);
      WDialogFieldState(kDebye2, Field_Disabled);
      break;
    case 1:
      title = "Background read from file and transformed by 4 coefficients expression: ";
      six(kPolyGrid, 1, 4);
      WDialogGroupCaption(kPolyGroup, "");
      WDialogFieldState(kDebye1, Field_Disabled);
      WDialogFieldState(kDebye2, Field_Disabled);
      // Four coefficients take columns 1 to 8 with their boxes; the two pairs left over in columns
      // 9 to 12 are closed to typing.
      for (int c = 9; c <= 12; ++c) WGridStateCell(kPolyGrid, c, 1, Field_Read_Only);
      break;
    case -1:
      title = "Debye-like (12 Coeff.) + Polynomial Function: ";
      six(kPolyGrid, 1, 6);
      // The Debye coefficients are parameters 13 to 24 although the polynomial ends at 6; numbers
      // 7 to 12 have no cell in this form.
      six(kDebye1, 13, 6);
      six(kDebye2, 19, 6);
      break;
    case -3:
    case -4:
      title = nba == -3 ? "12 Coefficients Polynomial Background: " : "12 Coefficients Fourier-Cosine series background: ";
      // Both forms put parameters 1 to 12 into the two lower grids, whose group is renamed to
      // suit; they differ here in the title alone.
      six(kDebye1, 1, 6);
      six(kDebye2, 7, 6);
      WDialogGroupCaption(kDebyeGroup, "Background Polynomial");
      WDialogGroupCaption(kPolyGroup, "");
      WDialogFieldState(kPolyGrid, Field_Disabled);
      break;
    // For other kinds `cells` stays empty, so nothing is filled in and OK stores nothing.
    default: break;
  }
  WDialogTitle(title + Pattern_Suffix(q));
  for (int grid : {kPolyGrid, kDebye1, kDebye2}) WGridLabelRow(grid, 1, "Coefficients");
  const Code_Count_Table counts;
  auto put = [&](const Cell& c, const std::string& state) {
    Put_Grid_Cell_Coded(c.grid, c.column, 1, g.V(rivano::global_slot::Background_Base + c.parameter, q), state,
                        kCoefficientFormat);
  };
  for (const Cell& c : cells)
    put(c, Get_Code_State(g.C(rivano::global_slot::Background_Base + c.parameter, q), &counts));
  Dialog_Events ev;
  // The changed grid is taken from the message, as all three share one layout with their first box
  // in column 2.
  ev.field = [&](const Win_Message& msg) { Update_Grid_Code_Cell(msg, msg.value1, 2, kCoefficientFormat); };
  ev.button = [&](int, int b) {
    if (b != kRefineAll && b != kFixAll) return;
    for (const Cell& c : cells) put(c, b == kRefineAll ? "refin" : "fixed");
  };
  ev.ok = [&]() {
    bool ok = true;
    // Both arrays run parallel to `cells`. They hold the whole reading until it is known to be
    // good, so a refused OK stores no part of it.
    std::vector<float> v(cells.size()), code(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const int s = 13 + cells[i].parameter;
      v[i] = Cell_Real_Unless_Unchanged(cells[i].grid, cells[i].column, 1, g.V(s, q), kCoefficientFormat, ok);
      // The box adjusts the existing code instead of building a new one, so the code read from the
      // model has to be put in first.
      code[i] = g.C(s, q);
      Get_Grid_Code_CheckBox(cells[i].grid, cells[i].column + 1, 1, code[i]);
    }
    if (!ok) {
      gemlat::Error_Message("Some fields are undefined");
      WDialogSelect(kCoefficients);
      return false;
    }
    for (std::size_t i = 0; i < cells.size(); ++i) {
      g.V(rivano::global_slot::Background_Base + cells[i].parameter, q) = v[i];
      g.C(rivano::global_slot::Background_Base + cells[i].parameter, q) = code[i];
    }
    return true;
  };
  Run_Dialog(kCoefficients, "dialog_refpatbackground.htm", ev);
}

}  // namespace cardel
