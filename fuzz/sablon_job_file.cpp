// Sablon's job file: Read_Pattern_Input_File on the input as a .gmx job of the scratch
// directory, then, for a modest job, the pattern calculation with its files.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "fuzz/fuzz_units.h"
#include "lib/symmetry/group_relations.h"
#include "platform/text/fixed_text.h"
#include "tools/sablon/powder_pattern.h"
#include "tools/sablon/sablon_job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    fuzz::Quiet_Output();
    std::filesystem::current_path(fuzz::Scratch_Dir());
    sablon::Set_Supercell_Seed_Hook([] { return 7u; });
    return true;
  }();
  (void)ready;
  fuzz::Scratch_File("job.gmx", fuzz::Text(data, size));
  sablon::Job() = sablon::Sablon_Job{};
  sablon::Set_Default_Conditions();
  sablon::Job().File_Name = "job.gmx";
  sablon::Job().Code = "job";
  std::string message;
  if (sablon::Read_Pattern_Input_File(message) != 0) {
    FUZZ_CHECK(!message.empty());
    return 0;
  }
  sablon::Sablon_Job& j = sablon::Job();
  // The job file the program writes reads back as the same structure: every value (to the
  // last bit or two: the structure reader sums decimal digits in single precision), the
  // tensors and the group (labels and symbols that are plain words of the file's widths).
  const auto same = [](float x, float y) { return std::fabs(x - y) <= 1e-6f * std::max(1.0f, std::fabs(y)); };
  const auto same3 = [&](const auto& x, const auto& y) { return same(x[0], y[0]) && same(x[1], y[1]) && same(x[2], y[2]); };
  bool plain = j.Atoms.N_Atoms <= 50 && j.Spg.Multiplicity >= 1;
  for (const auto& a : j.Atoms.Atoms) {
    const std::string label = ftext::Trimmed_Both(a.Label), sym = ftext::Trimmed_Both(a.Sfac_Symbol);
    plain = plain && !label.empty() && label.size() <= 8 && sym.size() <= 4;
    for (char c : label + sym) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-');
  }
  if (plain) {
    const sablon::Sablon_Job before = j;
    const std::string text = sablon::Pattern_Input_Text();
    fuzz::Scratch_File("again.gmx", text);
    j.File_Name = "again.gmx";
    std::string again;
    FUZZ_CHECK_MSG(sablon::Read_Pattern_Input_File(again) == 0, again + "\n" + text);
    FUZZ_CHECK(j.Atoms.N_Atoms == before.Atoms.N_Atoms && gemlat::Same_Operator_Set(j.Spg, before.Spg));
    FUZZ_CHECK(same3(j.Cell.Lengths, before.Cell.Lengths) && same3(j.Cell.Angles, before.Cell.Angles));
    for (int k = 0; k < j.Atoms.N_Atoms; ++k) {
      const auto& a = j.Atoms.Atoms[static_cast<std::size_t>(k)];
      const auto& b = before.Atoms.Atoms[static_cast<std::size_t>(k)];
      FUZZ_CHECK(same3(a.X, b.X) && same(a.Biso, b.Biso) && same(a.Occ, b.Occ) && a.Th_Type == b.Th_Type);
      for (int c = 0; c < 6 && a.Th_Type == "aniso"; ++c)
        FUZZ_CHECK(same(a.U[static_cast<std::size_t>(c)], b.U[static_cast<std::size_t>(c)]));
    }
    j = before;
  }
  // A calculation of bounded cost: few atoms, a small supercell, a coarse short range.
  const float amin = std::min({j.Cell.Lengths[0], j.Cell.Lengths[1], j.Cell.Lengths[2]});
  if (j.Atoms.N_Atoms > 20 || !(amin >= 2.0f) || !(j.Cell.Direct_Volume < 5000.0f) || j.N1 * j.N2 * j.N3 > 8) return 0;
  j.Cond.Thmin = std::max(j.Cond.Thmin, 1.0f);
  j.Cond.Thmax = std::min(j.Cond.Thmax, 60.0f);
  j.Cond.Step = std::max(j.Cond.Step, 0.05f);
  j.Cond.Lambda = std::max(j.Cond.Lambda, 1.0f);
  const int status = sablon::Calculate_Powder_Pattern(message);
  FUZZ_CHECK(status == 0 || !message.empty());
  return 0;
}
