// GFIX and GVARY lines on a phase's non-atomic parameters. The first line is the crystal
// system text; every code left in the list is a parameter that exists, and every
// parameter is held by some entry.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/fuzz_units.h"
#include "lib/codes/nonatomic_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  std::vector<std::string> lines = fuzz::Lines(fuzz::Text(data, size), 24);
  if (lines.empty()) return 0;
  const std::string system = lines.front().substr(0, 40);
  const char* names[] = {"Scalef_01", "Cell-a_01", "Cell-b_01", "Cell-c_01", "C-alpha_01",
                         "C-beta_01", "C-gamma_01", "bkg_01_1", "bkg_01_2", "Size_01",
                         "Up_01", "Extinct_01", "BCExt1_01", "Strain_01"};
  gemlat::NonAtomic_Parameter_List_Type list;
  gemlat::Allocate_NonAtomic_List(list, 14);
  for (int i = 0; i < 14; ++i) {
    list.Par[static_cast<std::size_t>(i)].Name = gemlat::Fixed_Text(names[i], 20);
    list.Par[static_cast<std::size_t>(i)].Value = 1.0f + static_cast<float>(i);
  }
  gemlat::Allocate_Refinement_Vectors(10);
  gemlat::File_Line_List_Type file;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string l = lines[i];
    l.resize(std::max<std::size_t>(l.size(), 256), ' ');
    file.Line.push_back(l);
  }
  file.Nlines = static_cast<int>(file.Line.size());
  gemlat::Read_NonAtomic_Refinement_Codes(file, 1, file.Nlines, list, system, 1);
  FUZZ_CHECK(gemlat::Ref_Count >= 0 && gemlat::Ref_Count <= gemlat::Ref_Capacity);
  FUZZ_CHECK(gemlat::Codes_Error_Message.size() == 150);
  std::vector<int> held(static_cast<std::size_t>(gemlat::Ref_Count) + 1, 0);
  for (const auto& p : list.Par) {
    FUZZ_CHECK(p.Code >= 0 && p.Code <= gemlat::Ref_Count);
    held[static_cast<std::size_t>(p.Code)] = 1;
  }
  for (int p = 1; p <= gemlat::Ref_Count; ++p) FUZZ_CHECK(held[static_cast<std::size_t>(p)]);
  return 0;
}
