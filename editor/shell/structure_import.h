// A new model from a structure file: a CIF file's title, cell, space group and atoms into
// phase 1 of a one-pattern model with the defaults of a new file.
#pragma once

#include <string>
#include <vector>

namespace cardel {

// The menu command: a CIF file chosen (any case of ".cif"), imported, then the new model
// waits for its name: the next Save asks for it, so no file of the same name is replaced
// unasked. False when nothing was imported (the selection cancelled, the file not read).
bool Select_Cif_File();
// Imports a CIF file into the model; false (with the message shown) when it cannot.
bool Import_Cif_File(const std::string& path);
// The import of the lines of a CIF file (stem: the phase's name when the file has no
// title); false with the reason when the file gives no structure the model can hold (the
// model is then as it was). Notes receive what the reader made of the file otherwise than
// it stands (a translation read as a 24th, an operator a list lacked).
bool Import_Cif_Lines(const std::vector<std::string>& lines, const std::string& stem, std::string& error,
                      std::vector<std::string>* notes = nullptr);

// The same for SHELX instruction or result files (job.ins before job.res).
bool Select_Shelx_File();
bool Import_Shelx_Lines(const std::vector<std::string>& lines, const std::string& stem, std::string& error,
                        std::vector<std::string>* notes = nullptr);

// The same for a keyword file: lines "title ...", "cell a b c alpha beta gamma", "spgr
// symbol" and "atom label type x y z [Biso [Occ]]".
bool Select_Keyword_File();
bool Import_Keyword_Lines(const std::vector<std::string>& lines, std::string& error);

}  // namespace cardel
