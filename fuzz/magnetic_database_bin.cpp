// The binary form of the magnetic space-group database read from outside bytes.
#include "fuzz/fuzz_units.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_database_reports.h"

using namespace gemlat;

// The database is global and one fuzzing process calls this many times, so it is freed and
// allocated again before each read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet_Output();
  const std::string path = fuzz::Scratch_File("magnetic_data.bin", fuzz::Text(data, size));
  Free_Magnetic_Database();
  Allocate_Magnetic_Database();
  Read_Magnetic_Database_Binary(path);
  if (Mag_Db_Error) return 0;
  int shown = 0;
  // Only groups with operators count towards the four: if groups 1 and 3 are empty, the reports
  // run on 2, 4, 5 and 6.
  for (int g = 1; g <= Mag_Db_Num_Groups && shown < 4; ++g) {
    const Mag_Db_Group_Entry& e = Mag_Db_Group(g);
    FUZZ_CHECK(e.Op_Count >= 0 && e.Op_Count <= Mag_Db_Max_Ops);
    if (e.Op_Count == 0) continue;
    ++shown;
    const int unit = 6;
    write_magnetic_data(g, &unit);
    Dump_Magnetic_Group(g, 6);
  }
  return 0;
}
