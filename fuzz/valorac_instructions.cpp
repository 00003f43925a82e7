// The instruction lines of the bond-valence program: the input as the lines of a
// structure file. Lists never exceed their 15 lines; fixed fields keep their lengths.
#include "fuzz/fuzz_support.h"
#include "lib/geometry/bond_valence.h"
#include "tools/valorac/bv_instructions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto lines = fuzz::Lines(fuzz::Text(data, size), 200);
  valorac::BV_Instructions ins;
  std::string message;
  const bool ok = valorac::Read_BV_Instructions(lines, ins, message);
  FUZZ_CHECK(ok == message.empty());
  FUZZ_CHECK(ins.BVPar_Lines.size() <= 15 && ins.BVELPar_Lines.size() <= 15 && ins.LMV_Lines.size() <= 15);
  FUZZ_CHECK(ins.Title.size() == 256 && ins.Restraints_File.size() == 256 && ins.Species.size() == 4);
  for (const auto& l : ins.BVPar_Lines) FUZZ_CHECK(l.size() == 80);
  FUZZ_CHECK(ins.BVPar_At.size() == ins.BVPar_Lines.size() && ins.BVELPar_At.size() == ins.BVELPar_Lines.size());
  // The check of a parameter line before any file: a line that reads has no fault.
  for (const auto& l : ins.BVPar_Lines) (void)gemlat::BV_User_Line_Fault(l, false);
  for (const auto& l : ins.BVELPar_Lines) (void)gemlat::BV_User_Line_Fault(l, true);
  FUZZ_CHECK(!ins.Sum_Map || ins.SoftBVS);
  return 0;
}
