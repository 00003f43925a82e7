// Writes every group of the magnetic database as Set_Shubnikov_Group builds it, one
// operator per line: "g multip kind" then "r11 ... r33 t1 t2 t3 theta" for each operator.
// Used by compare_spglib.py; RIVANO must name the suite folder.
#include <cstdio>
#include <string>

#include "lib/magnetic/magnetic_database.h"
#include "lib/magnetic/magnetic_groups.h"
#include "lib/magnetic/shubnikov_groups.h"

int main() {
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
  return 0;
}
