/*
 * Reads a chemical formula into parallel lists of element symbols and amounts.
 * Parse_Chemical_Formula splits the text at parentheses, hands words that begin with a symbol to
 * Parse_Group, and applies a numeric word as a multiplier to the group just before it.
 * Parse_Simple_Formula makes one Parse_Group pass over a text without brackets. Text that cannot
 * be read leaves both lists empty and gives a message, to the caller's string or to the screen.
 */
#include "tools/pairan/chem_formula.h"

#include <cstdio>

#include "platform/units/units.h"
#include "tools/pairan/text_utils.h"

namespace pairan {

namespace {

bool Is_Number_Char(char c) { return Is_Digit_Char(c) || c == '.'; }

// A message of the parser: into *message when the caller takes it, else on the screen.
void Say(std::string* message, const std::string& text) {
  if (message) *message = text;
  else units::Write_Record(units::STDOUT_UNIT, text);
}

// One group consumed from the left of w: symbols and amount texts, then the amounts read.
// An element symbol begins with a capital letter: anything else (a blank, a lower-case
// letter, a sign) cannot be read.
bool Parse_Group(std::string& w, int capacity, std::vector<std::string>& symbols, std::vector<float>& amounts,
                 const std::string& formula, std::string* message) {
  // Runs parallel to symbols: a new symbol brings the amount "1", and a number that follows
  // replaces it. "Ca3O" gives Ca and O with "3" and "1".
  std::vector<std::string> texts;
  symbols.clear();
  amounts.clear();
  while (!w.empty() && w.find_first_not_of(' ') != std::string::npos &&
         static_cast<int>(symbols.size()) < capacity) {
    char c = w[0];
    char d = w.size() > 1 ? w[1] : ' ';
    if (!Is_Number_Char(c) && !(c >= 'A' && c <= 'Z')) {
      Say(message, " Something wrong here! Cannot read the formula: " + formula);
      symbols.clear();
      amounts.clear();
      return false;
    }
    if (Is_Number_Char(c)) {
      std::size_t e = 0;
      while (e < w.size() && Is_Number_Char(w[e])) ++e;
      if (!texts.empty()) texts.back() = w.substr(0, e);
      w.erase(0, e);
    } else if (!(d >= 'a' && d <= 'z')) {
      symbols.emplace_back(1, c);
      texts.emplace_back("1");
      w.erase(0, 1);
    } else {
      // A symbol takes two letters at most; a third lower-case letter would begin the next pass,
      // where it is refused.
      symbols.push_back(w.substr(0, 2));
      texts.emplace_back("1");
      w.erase(0, 2);
    }
  }
  for (const auto& t : texts) {
    double v = 0.0;
    int code = 0;
    Read_Real8_Value(t, v, code);
    if (code != 0) {
      Say(message, " The amount \"" + t + "\" of the formula is not a number");
      symbols.clear();
      amounts.clear();
      return false;
    }
    amounts.push_back(static_cast<float>(v));
  }
  return true;
}

}  // namespace

bool Parse_Simple_Formula(std::string& formula, int capacity, std::vector<std::string>& symbols,
                          std::vector<float>& amounts, int& count) {
  // Parse_Group eats its input, so the full text is kept for the message.
  const std::string whole = formula;
  bool ok = Parse_Group(formula, capacity, symbols, amounts, whole, nullptr);
  count = static_cast<int>(symbols.size());
  return ok;
}

bool Parse_Chemical_Formula(const std::string& formula, int capacity, std::vector<std::string>& symbols,
                            std::vector<float>& amounts, int* count, int* distinct, std::string* message) {
  symbols.clear();
  amounts.clear();
  if (count) *count = 0;
  if (distinct) *distinct = 0;
  // Tested before the cast in the next statement, which would turn a negative capacity into a huge
  // size.
  if (capacity < 1) return false;
  std::vector<std::string> words(static_cast<std::size_t>(capacity));
  int nw = 0;
  Split_Words_At(formula, "()", words, nw);
  // nw can exceed the size of words, so this test has to come before the loop that indexes words
  // by i.
  if (nw > capacity) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", capacity);
    Say(message, std::string(" Formula is too long! Limited to ") + buf + " elements");
    return false;
  }
  std::size_t group = 0;
  for (int i = 0; i < nw; ++i) {
    const std::string& w = words[static_cast<std::size_t>(i)];
    if (i == 0 && w.empty()) continue;
    double mult = 1.0;
    if (w.empty() || Is_Number_Char(w[0])) {
      if (!w.empty()) {
        int code = 0;
        Read_Real8_Value(w, mult, code);
        if (code != 0) {
          Say(message, " The multiplier \"" + w + "\" of the formula is not a number");
          symbols.clear();
          amounts.clear();
          return false;
        }
      }
      // Scales the amounts of the last group only. Ca3(PO4)2 gives {3}, then {3, 1, 4} with group
      // = 2, and the word "2" scales from index 1 on: {3, 2, 8}. An empty word leaves mult at 1.
      for (std::size_t k = amounts.size() - group; k < amounts.size(); ++k)
        amounts[k] = static_cast<float>(amounts[k] * mult);
      continue;
    }
    std::string rest = w;
    std::vector<std::string> gs;
    std::vector<float> ga;
    // Each group gets the capacity that is left, so the joined lists never outgrow it.
    int room = capacity - static_cast<int>(symbols.size());
    if (!Parse_Group(rest, room, gs, ga, formula, message)) {
      symbols.clear();
      amounts.clear();
      return false;
    }
    symbols.insert(symbols.end(), gs.begin(), gs.end());
    amounts.insert(amounts.end(), ga.begin(), ga.end());
    group = gs.size();
  }
  if (count) *count = static_cast<int>(symbols.size());
  if (distinct) {
    int n = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      bool seen = false;
      // Only the first occurrence of a symbol counts: C2H5OH lists C, H, O, H, so count is 4 and
      // distinct is 3.
      for (std::size_t j = 0; j < i && !seen; ++j) seen = symbols[j] == symbols[i];
      if (!seen) ++n;
    }
    *distinct = n;
  }
  return true;
}

}  // namespace pairan
