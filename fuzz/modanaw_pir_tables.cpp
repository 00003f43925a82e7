// The reader of the irreps tables: the input bytes as PIR_data.txt. A file that is taken
// leaves every table position within its pools; a refused one leaves them unloaded.
#include "fuzz/fuzz_units.h"
#include "tools/irreps/pir_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Scratch_File("PIR_data.txt", fuzz::Text(data, size));
  const std::string dir = fuzz::Scratch_Dir() + "/";
  std::string message;
  const bool ok = modanaw::pir_data_read(&dir, message);
  const modanaw::Pir_Tables& t = modanaw::Pir();
  FUZZ_CHECK(ok == t.loaded);
  FUZZ_CHECK(ok || !message.empty());
  FUZZ_CHECK(t.k_used <= modanaw::PIR_KPOOL && t.op_used <= modanaw::PIR_OPPOOL && t.mat_used <= modanaw::PIR_MATPOOL);
  if (ok)
    for (int n = 1; n <= modanaw::PIR_MAX_IRREPS; ++n) {
      FUZZ_CHECK(t.irrep_nops[n] >= 0 && t.irrep_nops[n] <= 48);
      for (int j = 0; j < t.irrep_nops[n]; ++j) {
        FUZZ_CHECK(t.irrep_matstart[n][j] + t.irrep_dim[n] * t.irrep_dim[n] - 1 <= t.mat_used);
        for (int e = 0; e < t.irrep_dim[n] * t.irrep_dim[n]; ++e) {
          const int idx = t.pir_matrix_pool[t.irrep_matstart[n][j] + e];
          FUZZ_CHECK(idx >= 1 && idx <= 17);
        }
      }
    }
  return 0;
}
