// Pieces shared by the readers of FIX, VARY and EQUAL lines of every record kind: the
// line loop, the renumbering of a coded field, new parameter numbers, a varied coordinate
// with its site's ties, the words of an EQUAL line with their multipliers, and the lookup
// of code names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/io/structure_io.h"
#include "lib/math/math_types.h"
#include "lib/symmetry/space_group_types.h"

namespace gemlat::code_lines {

// Brings first..last (1-based) inside the list; false when last < first.
bool Line_Range(const File_Line_List_Type& lines, int& first, int& last);
// Line l without leading blanks, cut to 132 characters and before its comment, with head
// its first four characters in lower case (blank-padded); false for a blank or comment line.
bool Code_Line(const File_Line_List_Type& lines, int l, std::string& line, std::string& head);
// The first four characters of s in lower case, blank-padded.
std::string Head_Word(std::string_view s);
// "fix" for a FIX line, "var" for a VARY line, empty for any other head.
std::string Fix_Vary_Key(std::string_view head);

// After parameter k is removed: zeroes the code equal to k (and its multiplier), lowers
// one above k; returns whether it equalled k.
bool Renumber_Field(int k, int32_t& code, float& mult);
// A new parameter number, or false (with the error) when the vectors are full.
bool Take_Number(int& p);
// The end of a deletion of parameter k from record self: the other registered holders are
// renumbered, and the parameter leaves the vectors when one of them or self (found) held it.
void Finish_Code_Deletion(int k, const void* self, bool found);
// Coordinate c of a position x with the site's ties, when uncoded: only c is asked for (the
// other uncoded ones take no number), and c's new number, when the site leaves it free,
// becomes a parameter named after the coordinate and label. False (with the error) when
// the vectors are full.
bool Vary_Coordinate(const Vec3f& x, std::array<int32_t, 3>& codes, Vec3f& mults, std::size_t c,
                     const Space_Group_Type& spg, std::string_view label, float lower, float upper,
                     float step, int condition, int owner);

// The words of an EQUAL line (text without its keyword); false, with the error naming
// shown, when fewer than two.
using Equal_Words = std::array<std::string, 30>;
bool Split_Equal_Words(std::string_view text, std::string_view shown, Equal_Words& words, int& nw);
// The multiplier of tied word i: the number that follows it (i is moved onto it), else
// ref_mult.
float Tied_Multiplier(const Equal_Words& words, int nw, int& i, float ref_mult);

// Code name (from 1) whose blank-trimmed name equals word's prefix up to position p, or 0.
template <std::size_t N>
int Prefix_Code_Name(const std::array<std::string, N>& names, const std::string& word, std::size_t p);
// The atom code name of a word whose first "_" is at p, or 0; prefixes with an inner "_"
// (Th_L_, Th_T_, Th_S_) end at their last one, where p is then moved.
int Atom_Code_Name(const std::string& word, std::size_t& p);

}  // namespace gemlat::code_lines
