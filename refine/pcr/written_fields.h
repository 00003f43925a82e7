// The control file a run writes, compared field by field with the one it read: both in the
// writer's layout (the file read as the editor reads it, which keeps the values the file
// holds), the fields named by the writer's heading comments and owned by their pattern,
// phase or atom. What the written file holds otherwise than the file gave, other than the
// values the run refines, is named in the closing lines of the run, in the written form of
// its field, with why where the run says why.
#pragma once

#include <string>
#include <vector>

#include "refine/pcr/pcr_io.h"

namespace rivano {

// A data line of a text of the writer (not a comment).
struct Layout_Line {
  std::string key;                  // the headings above it, its place under them, its owner
  std::string owner;                // "of phase 1", "of atom O1 of phase 1", ... ("" the file)
  std::vector<std::string> names;   // one a word where the layout names them
  std::vector<std::string> words;   // its words; a line taken whole holds one, the line
  bool codes = false;               // the codes of the values line above it
  bool text = false;                // a line taken whole (a title, a name, a symbol, a command)
  std::string line;
  std::size_t index = 0;            // its place among the lines of the text
};
std::vector<Layout_Line> Layout_Lines(const Pcr_Text& t);

// A field, or a whole line, that two texts of the writer hold otherwise.
struct Field_Difference {
  std::string field, owner, given, written;
  bool line = false;   // a line only one of them holds: given or written is empty
};
// The fields of `written` that differ from those of `given`; a field that `given` holds
// masked (kMasked_Word: a value the run refines) is not compared.
std::vector<Field_Difference> Field_Differences(const Pcr_Text& given, const Pcr_Text& written);
// The closing line of a difference, without its why:
// " => Brind of phase 1 is written 1.0000 (the file gave 0.0000)".
std::string Difference_Note(const Field_Difference& d);

// The word a masked value is written as.
inline constexpr const char* kMasked_Word = "NaN";
// Sets every value of the model that the run refines (a value with a refinement code, the
// refined WGHT coefficients, the steps a search adapts, the names the run gives its
// parameters, and the positions and angles it computes from refined values) to an undefined
// value, which the writer writes as kMasked_Word.
void Mask_Refined_Values();

// The control file open on unit 1, read as the editor reads it (with the Furth the file gave a
// phase of symmetry modes, which the reader sets to the count of its modes, and the cell
// values it gave where the Laue class of the phase made them fit) and written again; with its
// refined values masked when asked. False when it does not read whole.
bool Editor_Layout(Pcr_Text& out, bool masked);
// Reads the control file open on unit 1 as the editor reads it, and keeps it in the writer's
// layout with its refined values masked; unit 1 is then at its start again. A file that does
// not read so keeps nothing, and the closing lines name no field.
void Keep_Given_Layout();
void Forget_Given_Layout();
// The closing lines of the fields `written` holds otherwise than the layout kept, each with
// its why where the run gave one (Note_Written_Value).
std::vector<std::string> Written_Value_Notes(const Pcr_Text& written);
// A value the file gave with more decimals than its field of the writer shows, which the run
// writes again unchanged (the same single-precision value, not one it refines), is written
// with the digits the file gave (a Cthm of 0.799812, not the 0.7998 of its F7.4): the next
// run reads what this one used.
void Restore_Given_Digits(Pcr_Text& written);

}  // namespace rivano
