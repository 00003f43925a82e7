// Refinement codes in the editor's grids. Every refinable value of the model carries a
// codeword c = s (10 n + |m|): n the parameter number, m the multiplier, s its sign; 0 a
// fixed value and 1 a value refined on its own without a number yet. A grid shows the
// value in column 2k - 1, coloured by the state of its code ("refco" red: the number is
// shared; "refin" blue; "fixed" black), and its refine box in column 2k.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/kit/kit.h"

namespace cardel {

float Make_Refinement_Code(int n, float m);
struct Split_Code {
  int n = 0;
  float m = 0;
};
Split_Code Split_Refinement_Code(float c);

// The number of codewords of the whole model (atoms, propagation vectors, phase-and-pattern
// and pattern parameters) by parameter number, counted in one scan; a dialog builds it once
// when it fills its grids.
class Code_Count_Table {
 public:
  Code_Count_Table();   // scans the model as it is now
  int Count(int n) const;
 private:
  std::unordered_map<int, int> counts_;
};

// The number of other codewords of the model that share c's parameter number (-1 when c
// has none). With a table, its counts are used instead of a scan.
int Count_Shared_Codes(float c, const Code_Count_Table* table = nullptr);
// "fixed", "refin" or "refco".
std::string Get_Code_State(float c, const Code_Count_Table* table = nullptr);

// The colour of a state (kit colour values 0xBBGGRR) and -1 for another word.
int State_Colour(std::string_view state);

// The heading of the refine box beside each coded value, and the columns of coded values:
// each name a real column with the format, followed by its refine box.
inline constexpr const char* kRefineHeading = "Refine";
kit::Grid_Column Refine_Box_Column();
std::vector<kit::Grid_Column> Coded_Columns(const std::vector<std::string>& names, std::string_view format);

// The value into cell (column, row) with the format, coloured by the state, and the refine
// box at (column + 1, row) ticked unless the state is "fixed".
void Put_Grid_Cell_Coded(int grid, int column, int row, double value, std::string_view state, std::string_view format);
void Put_Grid_Cell_By_Code(int grid, int column, int row, double value, float code, std::string_view format);
void Put_Grid_Cell_Coloured(int grid, int column, int row, double value, std::string_view state, std::string_view format);
// The refine box at (column, row) read into a codeword: not ticked 0; ticked keeps a code
// that has a number or multiplier and makes a fixed one 1.
void Get_Grid_Code_CheckBox(int grid, int column, int row, float& code);
// The field-change handler of a coded grid: when the user ticked or cleared a refine box
// (the cell left and entered are that box, its column a multiple of the group width),
// the value beside it is recoloured.
void Update_Grid_Code_Cell(const kit::Win_Message& event, int grid, int group_width, std::string_view format);

// What the last calls left: the code of the box, the value read, the state.
struct Code_Cell_State {
  float Current_Code = 0;
  double Current_Value = 0;
  std::string Current_State = "fixed";
};
Code_Cell_State& Code_Cells();

// A real cell that the user did not edit keeps the model's value, so that the rounding of
// the shown text never reaches the model: the value read from the cell when its text
// differs from what was put there, else the model's value.
float Cell_Real_Unless_Unchanged(int grid, int column, int row, float model_value, std::string_view format, bool& ok);

// The names of the coded parameters of a kind ("gl" pattern, "xl" atom, "pa" phase and
// pattern, "nv" propagation vector; any case, first two letters), one per codeword with a
// number, in the model's order.
std::vector<std::string> Build_Parameter_Name_List(std::string_view kind);

}  // namespace cardel
