// Chemical formulas of a phase (CHEM_FORM): element symbols with their amounts, groups in
// parentheses followed by a multiplier, as in Ca3(PO4)2.
#pragma once

#include <string>
#include <vector>

namespace pairan {

// Elements in the order met (a symbol met twice is listed twice), at most capacity of them.
// Amounts are read whole (no cut of their digits). A formula of more than capacity words,
// a symbol that does not begin with a capital letter (" Something wrong here! Cannot read
// the formula: ..."), or an amount or multiplier that is not a number gives its message
// (into *message when given, else on the screen), empty lists and zero counts, and false.
bool Parse_Chemical_Formula(const std::string& formula, int capacity, std::vector<std::string>& symbols,
                            std::vector<float>& amounts, int* count = nullptr, int* distinct = nullptr,
                            std::string* message = nullptr);
// A formula without brackets in one pass; the text is consumed. False for an unreadable
// amount or symbol (the message on the screen).
bool Parse_Simple_Formula(std::string& formula, int capacity, std::vector<std::string>& symbols,
                          std::vector<float>& amounts, int& count);

}  // namespace pairan
