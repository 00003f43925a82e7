// The block layer of numor files: a numor is a text file of 80-column lines in blocks, each
// beginning with a marker line of one letter ten times (R, A, S, F, I, J, V). The layer counts
// the blocks of each kind, indexes where each begins and ends and reads one block at a time
// into module tables that the instrument readers pick their values from.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace gemlat {

// Kinds, in table order: 1 R, 2 A, 3 S, 4 F, 5 I, 6 J, 7 V.
extern std::array<int, 7> Block_Counts;
// Block_Positions(kind, occurrence, 1 | 2): marker line and last line; 0 where missing.
extern std::vector<std::array<int, 2>> Block_Positions_Table;   // (kind - 1) * max + occ - 1
extern int Block_Positions_Max;
extern std::vector<std::string> Block_Text;
extern int Block_Text_Count;
extern std::vector<int> Block_Ints;
extern int Block_Int_Count;
extern std::vector<float> Block_Reals;
extern int Block_Real_Count;

// Lines are 1-based in the arguments: lines[0] is line 1. n is the number of lines passed.
void Count_Numor_Blocks(const std::vector<std::string>& lines, int n);
void Index_Numor_Blocks(const std::vector<std::string>& lines, int n);
// Marker and last line of an occurrence (0, 0 when the file has no such block).
std::array<int, 2> Block_Position(int kind, int occurrence);

void Read_Block_R(const std::vector<std::string>& lines, int first, int last, int& numor, int& extra);
// text keeps its length (the caller's field length, 80 or 1024).
void Read_Block_A(const std::vector<std::string>& lines, int first, int last, std::string& text, int& nchars);
void Read_Block_S(const std::vector<std::string>& lines, int first, int last, std::array<int, 5>& values);
void Read_Block_F(const std::vector<std::string>& lines, int first, int last);
void Read_Block_I(const std::vector<std::string>& lines, int first, int last);
void Read_Block_J(const std::vector<std::string>& lines, int first, int last);
void Read_Block_V(const std::vector<std::string>& lines, int first, int last);

// Loads a text file as lines of 80 columns (CR stripped, longer lines cut). False when the
// file cannot be opened.
bool Load_Numor_Lines(const std::string& path, std::vector<std::string>& lines);

}  // namespace gemlat
