// The 3D-viewer structure file of phase k on a unit its caller has opened (mode: 0 plain,
// -1 magnetic with a file of its own, -10 nuclear and magnetic in one file, j > 0 only the
// magnetic block of this phase, added to the still-open file of phase j). The writer never
// opens, flushes or closes a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Structure_Viewer_File(int k, int atoms_before, int unit, int mode);

// The lines the writer gives for phase k in a mode, in order.
std::vector<std::string> Structure_Viewer_Lines(int k, int atoms_before, int mode);

// Opens the viewer file of phase k (the code, k and ".lmv") on unit for writing; a file
// that cannot be opened gives a listing line and false.
bool Open_Structure_Viewer_File(int k, int unit);

// The viewer files of every phase after a least-squares cycle (Ls2 5 of the first
// pattern): the files of the end of the run, written anew, with mode -10 for |Jbt| 10 and
// 0 for every other phase that is not purely magnetic; the files are closed afterwards.
void Write_Cycle_Viewer_Files();

// The viewer lines of magnetic domain d of phase k: the head lines and the magnetic block
// with every position (when the domains carry translations) and every moment carried
// through the domain's operator.
std::vector<std::string> Magnetic_Domain_Lines(int k, int atoms_before, int d);

// The phase is described by a magnetic space group (its magnetic CIF is written).
bool Magnetic_Cif_Flag(int k);

// The colour-table rule of the viewer texts: the first colour name (searched from the end
// of the table, with its trailing blanks up to 9 characters) found in text; -1 for none.
int Viewer_Colour_Index(std::string_view text, std::size_t& position);

// The colour rule of an atom text: when it holds COLOR (in any case), the first colour name
// found (upper-cased copy) and the rest of the text become the colour's values and 1.0.
std::string Apply_Viewer_Colour(std::string text);

}  // namespace rivano
