/*
 * Formats and reads the text of the symmetry calculators: numbers in fixed widths, words placed at
 * given columns, and lines ended by CR LF. The operator and centring functions build their lines
 * from these helpers and take symbols and fractions from the library. Input goes the other way,
 * from a dialog field cut to a given length, or from a string turned into a checked list of reals.
 */
#include "tools/symcalc/symcalc_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "lib/symmetry/group_identification.h"
#include "lib/symmetry/symmetry_elements.h"
#include "lib/text/text_utilities.h"
#include "platform/fortio/fortio.h"
#include "platform/kit/kit.h"
#include "platform/text/fixed_text.h"
#include "tools/symcalc/cell_metrics_report.h"

namespace symcalc {

// Numbers wider than w become asterisks: I_Format(7, 4) gives three blanks and 7, while
// I_Format(12345, 4) gives four asterisks.
std::string I_Format(long long v, int w) {
  std::string s = std::to_string(v);
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : std::string(w - s.size(), ' ') + s;
}

std::string F_Format(double v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, v);
  std::string s = b;
  return static_cast<int>(s.size()) > w ? std::string(w, '*') : s;
}

// Columns count from 1. Text overwrites what is there and may extend the line: placing XY at
// column 3 of abcdef gives abXYef, and in an empty line two blanks come first.
void Put_At(std::string& line, int column, std::string_view text) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (line.size() < at) line.resize(at, ' ');
  line.replace(at, std::min(text.size(), line.size() - at), text);
}

void Add_Line(std::string& text, std::string_view line) {
  text += ftext::Trimmed(line);
  text += "\r\n";
}

std::string Cut_Output(std::string text) {
  if (text.size() > Max_Output_Text) text.resize(Max_Output_Text);
  return ftext::Trimmed(text);
}

std::string Operator_Element_Symbol(std::string_view op_text) {
  bool valid = false;
  std::string element;
  const std::string op = ftext::Trimmed_Both(op_text);
  gemlat::Get_Generator_Element_Type(op, valid, &element);
  std::string symbol = valid ? gemlat::Get_Symmetry_Element_From_Text(op) : element;
  symbol.resize(80, ' ');
  return symbol;
}

std::string Operator_Line(int i, std::string_view op_text, std::string_view symbol) {
  std::string line = "SymmOp" + I_Format(i, 4) + ":";
  Put_At(line, 14, op_text);
  // The operator has columns 14 to 44; one longer than 31 characters is overwritten from column
  // 45.
  Put_At(line, 45, "Symbol: " + ftext::Trimmed_Both(symbol));
  return ftext::Trimmed(line);
}

std::string Centring_Lines(const std::vector<gemlat::Vec3f>& vectors) {
  std::string t;
  // Starts at 1, so the first vector is not listed, and a list of one or none gives empty text.
  for (std::size_t k = 1; k < vectors.size(); ++k) {
    std::string v;
    gemlat::Get_Fraction_Vector_Text(vectors[k], v);
    Add_Line(t,
             "   Lattice centring vector # " + I_Format(static_cast<long long>(k), 3) + "   " + ftext::Trimmed_Both(v));
  }
  return t;
}

bool Read_Reals(std::string_view text, int n, std::vector<float>& values) {
  // The result has n values even when reading fails, so callers must test the return value rather
  // than the size.
  values.assign(static_cast<std::size_t>(n), 0.0f);
  fortio::String_Source src(text);
  src.As_Fortran_List();   // typed in a field, as a user types them ("0.1,0.2,0.3")
  if (!fortio::Read_List_Records(src, std::span<float>(values)).ok()) return false;
  // "nan" and "inf" read as reals, but no coordinate, moment or cell is one.
  return std::all_of(values.begin(), values.end(), [](float x) { return std::isfinite(x); });
}

std::string Dialog_Field(int id, std::size_t n) {
  std::string s;
  kit::WDialogGetString(id, s);
  if (s.size() > n) s.resize(n);
  return s;
}

bool Is_Standard_Setting(std::string_view setting) {
  return ftext::Trimmed_Both(gemlat::Remove_Blanks(setting)) == "a,b,c;0,0,0";
}

}  // namespace symcalc
