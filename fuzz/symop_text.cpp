// The operator-text readers on each line: "x,y,z" operators (read, written and read
// again), moment operators, symmetry codes, and the product of two consecutive lines; the
// rule of every reader of operator text on each line (a text it takes is one the parser
// reads, and the text written of it is taken again as the same operator) and on the lines as
// a list of generators and as a whole list (a group built, or a refusal that says why).
#include <cmath>

#include "fuzz/fuzz_units.h"
#include "lib/symmetry/group_relations.h"
#include "lib/symmetry/operator_input.h"
#include "lib/symmetry/operator_symbols.h"
#include "lib/symmetry/space_groups.h"
#include "lib/symmetry/sym_operators.h"
#include "lib/symmetry/symop_texts.h"

namespace {

long long Det(const gemlat::Mat3i& r) {
  return 1LL * r[0][0] * (1LL * r[1][1] * r[2][2] - 1LL * r[1][2] * r[2][1]) -
         1LL * r[0][1] * (1LL * r[1][0] * r[2][2] - 1LL * r[1][2] * r[2][0]) +
         1LL * r[0][2] * (1LL * r[1][0] * r[2][1] - 1LL * r[1][1] * r[2][0]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  auto lines = fuzz::Lines(fuzz::Text(data, size), 8);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    gemlat::Reset_Symmetry_State();
    gemlat::Mat3i rot{};
    gemlat::Vec3f tr{};
    gemlat::Read_Symop_Text(line, 1, rot, &tr, true);
    if (!gemlat::Symmetry_Error) {
      // An operator of a space group: its rotation has determinant +1 or -1, and its
      // text reads back as the same rotation.
      long long d = Det(rot);
      FUZZ_CHECK_MSG(d == 1 || d == -1, line);
      // (A translation too large for the text's number fields comes out as asterisks.)
      bool small = true;
      for (float t : tr) small = small && std::fabs(t) < 1000.0f;
      if (small) {
        std::string text = gemlat::Get_Symop_Text(rot, tr);
        gemlat::Mat3i again{};
        gemlat::Vec3f tr2{};
        gemlat::Read_Symop_Text(text, 1, again, &tr2, true);
        FUZZ_CHECK_MSG(!gemlat::Symmetry_Error && again == rot, line + " -> " + text);
      }
    }
    gemlat::Reset_Symmetry_State();
    gemlat::Sym_Oper_Type op = gemlat::Read_Symop(line, false);
    (void)op;
    gemlat::Reset_Symmetry_State();
    gemlat::Mat3i mrot{};
    int phase = 0;
    gemlat::Read_Msym_Text(line, mrot, phase, true);
    (void)gemlat::Msym_Text_Fault(line);
    int n = 0;
    gemlat::Vec3f t{};
    gemlat::Reset_Symmetry_State();
    gemlat::Read_Symmetry_Code(line, n, t);
    if (k + 1 < lines.size()) {
      gemlat::Reset_Symmetry_State();
      std::string product = gemlat::Get_Symop_Product_Text(line, lines[k + 1]);
      (void)product;
    }
    gemlat::Reset_Symmetry_State();
    gemlat::Sym_Oper_Type taken;
    std::vector<std::string> notes;
    std::string error;
    if (gemlat::Read_Operator_Text(line, "f.txt", static_cast<int>(k) + 1, taken, notes, error)) {
      FUZZ_CHECK_MSG(!gemlat::Symmetry_Error && notes.size() <= 1, line);
      bool small = true;
      for (float t : taken.Tr) small = small && std::fabs(t) < 1000.0f;
      if (small) {
        const std::string text = gemlat::Get_Symop_Text(taken.Rot, taken.Tr);
        gemlat::Sym_Oper_Type again;
        std::vector<std::string> more;
        FUZZ_CHECK_MSG(gemlat::Read_Operator_Text(text, "f.txt", 1, again, more, error) && again.Rot == taken.Rot, line + " -> " + text + ": " + error);
      }
    } else {
      FUZZ_CHECK_MSG(error.find("line " + std::to_string(k + 1) + " of f.txt") != std::string::npos, error);
    }
  }
  // The lines as generators and as a whole list: a group, or a refusal that says why.
  if (!lines.empty() && lines.size() <= 8) {
    std::vector<int> at;
    for (std::size_t k = 0; k < lines.size(); ++k) at.push_back(static_cast<int>(k) + 1);
    for (const auto kind : {gemlat::Operator_List_Kind::Generators, gemlat::Operator_List_Kind::Whole_List}) {
      gemlat::Reset_Symmetry_State();
      gemlat::Space_Group_Type g;
      std::vector<std::string> notes;
      std::string error;
      const auto verdict = gemlat::Build_Operator_Group(lines, at, "f.txt", kind, true, g, notes, error);
      if (verdict == gemlat::Operator_List_Verdict::Group) {
        FUZZ_CHECK(g.Multiplicity >= 1 && static_cast<int>(g.Operators.size()) >= g.Multiplicity && error.empty());
        // The group's own texts, as a whole list, are its group again, said nothing of (a
        // translation too large for the text's number fields comes out as asterisks).
        std::vector<std::string> texts;
        bool small = true;
        for (int q = 0; q < g.Multiplicity; ++q) {
          const gemlat::Sym_Oper_Type& o = g.Operators[static_cast<std::size_t>(q)];
          for (float t : o.Tr) small = small && std::fabs(t) < 1000.0f;
          texts.push_back(gemlat::Get_Symop_Text(o));
        }
        gemlat::Space_Group_Type again;
        std::vector<std::string> more;
        FUZZ_CHECK_MSG(!small || (gemlat::Build_Operator_Group(texts, {}, "", gemlat::Operator_List_Kind::Whole_List, true, again, more,
                                                               error) == gemlat::Operator_List_Verdict::Group &&
                                  gemlat::Same_Operator_Set(again, g) && more.empty()),
                       error);
      } else {
        FUZZ_CHECK(!error.empty());
      }
    }
  }
  return 0;
}
