// Site occupations, cell content, ATZ and density of a phase.
#pragma once

namespace rivano {

void Write_Cell_Content(int p);

}  // namespace rivano
