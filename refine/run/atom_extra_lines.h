// The lines that follow an atom's row in the atom tables of the conditions report:
// magnetic parameters, anisotropic betas, form-factor coefficients, displacement waves,
// and the echo of the aspherical density model an atom's species carries.
#pragma once

namespace rivano {

// Which table the atom's row belongs to.
enum class Atom_Table_Model { Default, Nuclear_Magnetic, Modulated };

// The extra lines of atom g (run-wide number) chosen by its N_t, then the harmonics record
// of a "SASH" species and, in the nuclear-and-magnetic table, the density-model echo.
void Write_Atom_Extra_Lines(int g, Atom_Table_Model table);

// The "depla: " lines of the displacement waves of atom g (modulated table).
void Write_Displacement_Waves(int g);

}  // namespace rivano
