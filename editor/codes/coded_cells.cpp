/*
 * Turns refinement codewords into coloured grid cells with refine boxes and reads the user's edits
 * back. A code's parameter number is counted over the whole model, by a fresh scan or from a
 * Code_Count_Table built beforehand; that count gives the state word, and the state gives the
 * colour and the tick. The handlers share the single record behind Code_Cells, and
 * Update_Grid_Code_Cell starts from the code already held there.
 */
#include "editor/codes/coded_cells.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/text/fixed_text.h"
#include "refine/names/parameter_names.h"
#include "refine/names/phase_parameter_names.h"
#include "refine/pcr/pcr_model.h"

namespace cardel {

namespace {

// Parameter number of the codeword under test: nint(|c|) div 10.
int Number_Of_Tested(float c) {
  const double a = std::fabs(static_cast<double>(c));
  // Written as a negated comparison so that NaN also lands here; the bound keeps the rounded value
  // within int.
  if (!(a < 2.0e9)) return std::numeric_limits<int>::max();
  return static_cast<int>(std::lround(a)) / 10;
}
// Parameter number of a scanned codeword: trunc(|c| / 10).
int Number_Of_Scanned(float c) {
  // Truncates where Number_Of_Tested rounds first: 19.6 gives 1 here and 2 there.
  const double q = std::fabs(static_cast<double>(c)) / 10.0;
  if (!(q < 2.0e9)) return std::numeric_limits<int>::max();
  return static_cast<int>(q);
}

// Calls f once per codeword: atoms and propagation vectors phase by phase, then phase and global
// parameters pattern by pattern. The table and the direct scan both go through here, so they count
// the same set.
template <class F>
void For_Each_Model_Code(F&& f) {
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, rivano::lim::NPHT);
  const int npatt = std::clamp(m.Head.NPATT, 0, std::min(rivano::lim::NPATT, m.Phase_Pattern_Parameters.patterns));
  // Atoms are numbered through all phases without restarting: if phase 1 has 3 atoms, the first
  // atom of phase 2 is 4.
  int atom = 0;
  for (int p = 1; p <= nph; ++p) {
    const rivano::Phase_Record& ph = m.Phases[static_cast<std::size_t>(p - 1)];
    for (int j = 0; j < ph.Nat && atom < rivano::lim::NATS.Value(); ++j) {
      ++atom;
      for (int s = 1; s <= rivano::lim::NAT_P; ++s) f(m.Atom_Parameters.C(atom, s));
    }
    for (const auto& v : ph.Propagation_Vector_Codes)
      for (float c : v) f(c);
  }
  // The global parameters have their own pattern dimension, which may be smaller than the one
  // npatt was limited by.
  const int nglp = std::min(npatt, m.Pattern_Global_Parameters.patterns);
  for (int q = 1; q <= npatt; ++q) {
    for (int p = 1; p <= nph; ++p)
      for (int s = 1; s <= rivano::lim::MPAR; ++s) f(m.Phase_Pattern_Parameters.C(p, s, q));
    if (q <= nglp)
      for (int s = 1; s <= rivano::lim::NGL; ++s) f(m.Pattern_Global_Parameters.C(s, q));
  }
}

int Scan_Count(int n) {
  int count = 0;
  For_Each_Model_Code([&](float c) {
    const int k = Number_Of_Scanned(c);
    // Codes below 10 carry no number, so asking for number 0 yields 0 rather than a count of the
    // fixed values.
    if (k != 0 && k == n) ++count;
  });
  return count;
}

}  // namespace

// The sign of m goes to the whole code: n 3 with m -0.5 gives -30.5.
float Make_Refinement_Code(int n, float m) {
  const float s = m < 0 ? -1.0f : 1.0f;
  return s * (10.0f * static_cast<float>(n) + std::fabs(m));
}

// Undoes Make_Refinement_Code: -30.5 gives n 3 and m -0.5, since trunc keeps the sign. The pair
// comes back intact only while |m| is below 9.5, because n is taken after rounding: 39.6 gives n 4
// with m 9.6.
Split_Code Split_Refinement_Code(float c) {
  Split_Code r;
  r.n = Number_Of_Tested(c);
  r.m = c - 10.0f * std::trunc(c / 10.0f);
  return r;
}

// The counts are a snapshot; codes changed afterwards need a new table.
Code_Count_Table::Code_Count_Table() {
  For_Each_Model_Code([&](float c) {
    const int k = Number_Of_Scanned(c);
    if (k != 0) ++counts_[k];
  });
}
int Code_Count_Table::Count(int n) const {
  // Looked up with find, as operator[] would insert an entry and cannot be used in a const method.
  auto it = counts_.find(n);
  return it == counts_.end() ? 0 : it->second;
}

int Count_Shared_Codes(float c, const Code_Count_Table* table) {
  const int n = Number_Of_Tested(c);
  if (n == 0) return -1;
  // The 1 taken off is c itself, which is expected to be among the model's codewords.
  return (table ? table->Count(n) : Scan_Count(n)) - 1;
}

// With 20.5 and -21 in the model, both of number 2, either one gives "refco". Without a table, a
// numbered code costs a scan of the whole model, so pass one when filling many cells.
std::string Get_Code_State(float c, const Code_Count_Table* table) {
  const float a = std::fabs(c);
  if (a <= 0.001f) return "fixed";
  if (std::fabs(a - 1.0f) <= 0.001f) return "refin";
  const int n = Number_Of_Tested(c);
  if (n == 0) return "refin";
  return (table ? table->Count(n) : Scan_Count(n)) >= 2 ? "refco" : "refin";
}

kit::Grid_Column Refine_Box_Column() { return {.kind = kit::Col_Check_Box, .caption = kRefineHeading}; }

// Two names give four columns: value, box, value, box. Put_Grid_Cell_Coded relies on this order
// when it ticks column + 1.
std::vector<kit::Grid_Column> Coded_Columns(const std::vector<std::string>& names, std::string_view format) {
  std::vector<kit::Grid_Column> c;
  for (const std::string& n : names) {
    c.push_back({.kind = kit::Col_Real, .caption = n, .format = std::string(format)});
    c.push_back(Refine_Box_Column());
  }
  return c;
}

int State_Colour(std::string_view state) {
  if (state == "refco") return 0x0000FF;   // red
  if (state == "refin") return 0xFF0000;   // blue
  if (state == "fixed") return 0x000000;
  return -1;
}

void Put_Grid_Cell_Coloured(int grid, int column, int row, double value, std::string_view state, std::string_view format) {
  const int colour = State_Colour(state);
  // An unknown state word gives -1 and leaves the cell's present colour alone.
  if (colour >= 0) kit::WGridColourCell(grid, column, row, colour, -1);
  kit::WGridPutCellReal(grid, column, row, value, format);
}

void Put_Grid_Cell_Coded(int grid, int column, int row, double value, std::string_view state, std::string_view format) {
  Put_Grid_Cell_Coloured(grid, column, row, value, state, format);
  kit::WGridPutCellCheckBox(grid, column + 1, row, state == "fixed" ? 0 : 1);
}

// Looks at this code alone, so a shared number still shows as "refin". The state is also left in
// the shared record.
void Put_Grid_Cell_By_Code(int grid, int column, int row, double value, float code, std::string_view format) {
  Code_Cells().Current_State = std::fabs(code) < 0.001f ? "fixed" : "refin";
  Put_Grid_Cell_Coded(grid, column, row, value, Code_Cells().Current_State, format);
}

// Clearing a box loses the number: 21 becomes 0, and ticking again gives 1, not 21.
void Get_Grid_Code_CheckBox(int grid, int column, int row, float& code) {
  int ticked = 0;
  kit::WGridGetCellCheckBox(grid, column, row, ticked);
  if (!ticked) code = 0.0f;
  else if (std::fabs(code) < 0.001f) code = 1.0f;
}

Code_Cell_State& Code_Cells() {
  static Code_Cell_State s;
  return s;
}

void Update_Grid_Code_Cell(const kit::Win_Message& e, int grid, int group_width, std::string_view format) {
  if (e.value1 != grid || group_width < 1) return;
  // Equal cells left and entered mean the box changed in place; a move between cells is ignored.
  if (e.column_left != e.column_entered || e.row_left != e.row_entered) return;
  const int col = e.column_entered, row = e.row_entered;
  // With a group width of 2, columns 2, 4 and 6 pass; the value is always one column to the left.
  if (col < 2 || row < 1 || col % group_width != 0) return;
  Code_Cell_State& s = Code_Cells();
  // Current_Code is changed in place, so on entry it must hold the code of this box.
  Get_Grid_Code_CheckBox(grid, col, row, s.Current_Code);
  // Clears any earlier error, so that the check below speaks for this read alone. If the read
  // fails, the code is already updated but value, state and colour stay as they were.
  kit::Kit_Clear_Error();
  double v = 0;
  kit::WGridGetCellReal(grid, col - 1, row, v);
  if (kit::Kit_Error() != kit::Err_None) return;
  s.Current_Value = v;
  s.Current_State = Get_Code_State(s.Current_Code);
  // Only the colour and the box: the value's text stays as the user left it.
  const int colour = State_Colour(s.Current_State);
  if (colour >= 0) kit::WGridColourCell(grid, col - 1, row, colour, -1);
  kit::WGridPutCellCheckBox(grid, col, row, s.Current_State == "fixed" ? 0 : 1);
  (void)format;
}

// If 1.234 is shown as 1.23 and left alone, 1.234 comes back. This needs the same format the cell
// was filled with. ok is only ever set to false, so the caller sets it to true first and can share
// it over several cells.
float Cell_Real_Unless_Unchanged(int grid, int column, int row, float model_value, std::string_view format, bool& ok) {
  std::string text;
  kit::WGridGetCellString(grid, column, row, text);
  const std::string shown = kit::Real_To_String(model_value, format);
  if (ftext::Trim_Both(text) == ftext::Trim_Both(shown)) return model_value;
  double v = 0;
  if (!kit::Parse_Real(text, v) || !std::isfinite(v)) {
    ok = false;
    return model_value;
  }
  return static_cast<float>(v);
}

// An unknown kind gives an empty list.
std::vector<std::string> Build_Parameter_Name_List(std::string_view kind) {
  const std::string k = ftext::Lower(kind.substr(0, 2));
  std::vector<std::string> names;
  rivano::Pcr_Model& m = rivano::Pcr_Model_State();
  const int nph = std::clamp(m.Head.Nph, 0, rivano::lim::NPHT);
  const int npatt = std::clamp(m.Head.NPATT, 0, std::min(rivano::lim::NPATT, m.Phase_Pattern_Parameters.patterns));
  auto numbered = [](float c) { return Number_Of_Tested(c) != 0; };
  std::string e;
  // Drops the padding blanks; an all-blank name is still added, keeping one entry per codeword.
  auto add = [&]() {
    const std::size_t end = e.find_last_not_of(' ');
    names.push_back(end == std::string::npos ? std::string() : e.substr(0, end + 1));
  };
  if (k == "gl") {
    // e is reset to 20 blanks before each naming call, so nothing of the previous name remains in
    // it.
    for (int q = 1; q <= std::min(npatt, m.Pattern_Global_Parameters.patterns); ++q)
      for (int i = 1; i <= rivano::lim::NGL; ++i)
        if (numbered(m.Pattern_Global_Parameters.C(i, q))) { e.assign(20, ' '); rivano::Name_Pattern_Parameters(i, q, e); add(); }
  } else if (k == "xl") {
    int atom = 0;
    for (int p = 1; p <= nph; ++p)
      for (int j = 0; j < m.Phases[static_cast<std::size_t>(p - 1)].Nat; ++j) {
        ++atom;
        for (int s = 1; s <= rivano::lim::NAT_P; ++s)
          if (numbered(m.Atom_Parameters.C(atom, s))) { e.assign(20, ' '); rivano::Name_Atom_Parameters(atom, s, p, e); add(); }
      }
  } else if (k == "pa") {
    for (int q = 1; q <= npatt; ++q)
      for (int p = 1; p <= nph; ++p)
        for (int i = 1; i <= rivano::lim::MPAR; ++i)
          if (numbered(m.Phase_Pattern_Parameters.C(p, i, q))) { e.assign(20, ' '); rivano::Name_Phase_Parameters(p, i, q, e); add(); }
  } else if (k == "nv") {
    for (int p = 1; p <= nph; ++p) {
      const auto& codes = m.Phases[static_cast<std::size_t>(p - 1)].Propagation_Vector_Codes;
      for (std::size_t v = 0; v < codes.size(); ++v)
        for (int j = 0; j < 3; ++j)
          if (numbered(codes[v][static_cast<std::size_t>(j)]))
          {
            // Vector and component are passed counted from 1, while the loops count from 0.
            e.assign(20, ' '); rivano::Name_Kvector_Parameters(p, static_cast<int>(v) + 1, j + 1, e);
            add();
          }
    }
  }
  return names;
}

}  // namespace cardel
