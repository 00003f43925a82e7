// Crystal system, Laue class and point group: the classification tables, the look-ups
// between numbers and symbols, and the classifiers that count the rotation orders.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat {

extern const std::array<std::string, 7> Crystal_System_Names;    // 12 characters each
extern const std::array<std::string, 16> Laue_Class_Symbols;     // 5 characters each
extern const std::array<std::string, 41> Point_Group_Symbols;    // 5 characters each

// Crystal system 1..7 and family letter (a m o t h h c) of a set of rotations. The set is
// classified by its distinct rotations taken up to sign, so that centring copies and the
// inversion-related half of a list do not change the answer. " Axes rotation wrong" for a
// matrix that is no crystallographic rotation (outputs then untouched).
void Get_Crystal_System(int n, std::span<const Mat3i> rot, int& code, char& family);
void Get_Crystal_System_From_Texts(int n, std::span<const std::string> texts, int& code,
                                   char& family);

int Get_Laue_Number(std::string_view symbol);
int Get_Point_Group_Number(std::string_view symbol);
// " Laue Number Incorrect" / " Point Group Number Incorrect" out of range (symbol unchanged).
void Get_Laue_Symbol(int num, std::string& symbol);
void Get_Point_Group_Symbol(int num, std::string& symbol);
std::string Get_Laue_Symbol(int num);
std::string Get_Point_Group_Symbol(int num);

// Laue class and point group of a group from its operators 1..Num_Reduced_Ops (and their
// inversion partners when Centred is not 1). The choice between orientations (-62m/-6m2,
// 312/321, 31m/3m1, -4m2/-42m, mm2/m2m/2mm) depends only on the set of rotations.
void Get_Laue_And_Point_Group(const Space_Group_Type& spg, std::string& laue,
                              std::string& point_group);

// The axis (a, b or c) of the first 2-fold rotation (or of minus the first mirror) of the
// group's operators that lies along one of them; '\0' when none does.
char Twofold_Unique_Axis(const Space_Group_Type& g);

// The first of the operators (an index into ops) whose rotation lies along none of the axes
// that the Laue classes have in the tabulated settings: the Laue group the rotations make
// (with the inversion) is compared with those of -1, 2/m (unique axis a, b or c), mmm, 4/m
// and 4/mmm about c, -3, -3m1 and -31m on hexagonal axes, -3 and -3m on rhombohedral axes,
// 6/m, 6/mmm, m-3 and m-3m; the operator named is the first whose rotation the closest of
// them lacks. -1 when the rotations make one of them (P 4 with its 4-fold along a gives the
// index of x,-z,y; a 2-fold along [110] alone, that of y,x,-z), or no group.
int Operator_Off_Tabulated_Axes(std::span<const Sym_Oper_Type> ops);

}  // namespace gemlat
