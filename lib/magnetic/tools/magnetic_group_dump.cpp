// Writes every group of the magnetic database as Set_Shubnikov_Group builds it, one
// operator per line: "g multip kind" then "r11 ... r33 t1 t2 t3 theta" for each operator.
// Used by compare_spglib.py.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/os/command_line.h"
#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"
#include "platform/os/os.h"

namespace {

const osys::Program_Usage kMagneticGroupDump_Usage{
    .name = "magnetic_group_dump",
    .text = R"(Usage: magnetic_group_dump
       magnetic_group_dump -h | --help | --version

Writes every group of the magnetic space-group database as the library builds it, one
operator a line ("g multip kind", then "r11 ... r33 t1 t2 t3 theta" for each operator), for
the comparison with an outside database (lib/magnetic/tools/compare_spglib.py).

Files: reads Docs/magnetic_data.txt of the suite's folder: RIVANO, or else the folder above
the program's own (the build folder holds Docs/).

Exit status: 0 when every group is written, 1 when the database cannot be read, 2 for a
wrong command line.
)",
    .max_arguments = 0,
};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = osys::Standard_Options(argc, argv, kMagneticGroupDump_Usage)) return *status;
  // Without RIVANO the suite's folder is the one above the program's (the build folder, or
  // the installed prefix), when it holds the database.
  if (!osys::Get_Env("RIVANO")) {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto suite = self.parent_path().parent_path();
    if (!ec && std::filesystem::is_regular_file(gemlat::Magnetic_Database_Path(suite.string()), ec))
      osys::Set_Env("RIVANO", suite.string());
  }
  gemlat::Magnetic_Space_Group_Type m;
  for (int g = 1; g <= gemlat::Mag_Db_Num_Groups; ++g) {
    gemlat::Set_Shubnikov_Group(std::to_string(g), "", m, nullptr, nullptr, true);
    if (gemlat::Mag_Error) {
      std::fprintf(stderr, "group %d: %s\n", g, gemlat::Mag_Error_Message.c_str());
      return 1;
    }
    std::printf("%d %d %d\n", g, m.Multip, m.Magnetic_Kind);
    for (int i = 0; i < m.Multip; ++i) {
      const auto& op = m.Sym_Ops[i];
      for (const auto& row : op.Rot)
        for (int x : row) std::printf("%d ", x);
      std::printf("%.6f %.6f %.6f %d\n", op.Tr[0], op.Tr[1], op.Tr[2], static_cast<int>(m.Msym_Ops[i].Phase));
    }
  }
  gemlat::Free_Magnetic_Database();
  return osys::Checked_End_Status(0);
}
