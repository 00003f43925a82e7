// Shared part of the structure-file targets: the input as a line list handed to
// Read_Structure_File in one mode, the checks of what callers rely on after a read that
// reports no error, and the read structure written back as a .gmx file and a CIF.
#pragma once

#include <cmath>
#include <string>

#include "fuzz/fuzz_units.h"
#include "lib/io/cif_writers.h"
#include "lib/io/gmx_writer.h"
#include "lib/io/structure_files.h"
#include "lib/io/structure_io.h"
#include "platform/units/units.h"

namespace fuzz {

inline void Read_Structure_Input(const std::uint8_t* data, std::size_t size, const char* mode) {
  Quiet_Output();
  const std::vector<std::string> lines = Lines(Text(data, size), 4000);
  gemlat::File_Line_List_Type list;
  list.Nlines = static_cast<int>(lines.size());
  for (const std::string& l : lines) list.Line.push_back(l.substr(0, 256) + std::string(l.size() < 256 ? 256 - l.size() : 0, ' '));
  for (int phase : {1, 2}) {
    gemlat::Cell_Type cell;
    gemlat::Space_Group_Type spg;
    gemlat::Atom_List_Type atoms;
    gemlat::Job_Info_Type job;
    gemlat::Read_Structure_File("fuzz-input", cell, spg, atoms, mode, phase, &job, list.Nlines ? &list : nullptr);
    FUZZ_CHECK(atoms.N_Atoms >= 0);
    FUZZ_CHECK(static_cast<std::size_t>(atoms.N_Atoms) <= atoms.Atoms.size());
    FUZZ_CHECK(job.Num_Patterns == 0 || static_cast<std::size_t>(job.Num_Patterns) == job.Lambda.size());
    FUZZ_CHECK(job.Num_Phases == 0 || static_cast<std::size_t>(job.Num_Phases) == job.Phase_Name.size());
    FUZZ_CHECK(gemlat::Structure_IO_Message.size() == gemlat::kStructure_IO_Message_Len);
    if (gemlat::Structure_IO_Error) continue;
    for (int i = 0; i < atoms.N_Atoms; ++i) {
      const gemlat::Atom_Type& a = atoms.Atoms[static_cast<std::size_t>(i)];
      FUZZ_CHECK(a.Label.size() == 20 && a.Chem_Symbol.size() == 2 && a.Sfac_Symbol.size() == 4);
      FUZZ_CHECK(a.Mult >= 0 && a.Mult <= std::max(spg.Multiplicity, 0));
      // A value that is no finite number is refused: an atom read has finite coordinates.
      FUZZ_CHECK(std::isfinite(a.X[0]) && std::isfinite(a.X[1]) && std::isfinite(a.X[2]));
    }
    const std::string gmx = Scratch_Dir() + "/out.gmx";
    if (units::Open(71, gmx, {.status = "replace"}) == 0) {
      gemlat::Write_GMX(71, cell, spg, atoms, "fuzz");
      units::Close(71);
    }
    gemlat::Write_Cif_Template(Scratch_Dir() + "/out.cif", 2, "fuzz", cell, spg, atoms);
  }
}

}  // namespace fuzz
