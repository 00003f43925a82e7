// GFIX and GVARY lines: fixing and freeing the named non-atomic parameters of a model
// (scale factors, cell, broadening, background ...) as refinable parameters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/codes/refinement_vectors.h"
#include "lib/io/structure_io.h"

namespace gemlat {

// Keyword codes of a segment: 1 bkg, 2 cell, 3 uvw, 4 asize, 5 astrain, 6 extinct,
// 7 scalefs, 8 all; 0 for any other segment.
inline constexpr int kMax_NonAtomic_Segments = 5;

// Reads lines first..last (1-based) of the keyword file. system (may be empty) is a
// crystal-system name, a blank and an axis word (a, b or c: the unique axis of a monoclinic
// cell; R: a trigonal cell on rhombohedral axes, whose "cell" word frees a and alpha and
// ties b, c to a and beta, gamma to alpha); phase 1..99, or 0 for none. Result in
// Codes_Error / Codes_Error_Message. A label that no entry holds is passed over: the names
// after it are read, and the error names every such label at the end; any other fault
// ends the reading at once.
void Read_NonAtomic_Refinement_Codes(const File_Line_List_Type& lines, int first, int last,
                                     NonAtomic_Parameter_List_Type& list,
                                     std::string_view system = {}, int phase = 0);

// Cuts a line into its segments (each left-justified, in the case it was written in). A
// line that would give more segments than kMax_NonAtomic_Segments sets the error.
void Split_NonAtomic_Line(std::string_view line, int& count, std::vector<std::string>& segments);

// One segment of a line; its labels as above (the error names those no entry holds).
void Read_NonAtomic_Segment(int key, std::string_view action, std::string_view segment,
                            std::string_view word, NonAtomic_Parameter_List_Type& list,
                            std::string_view system = {}, int phase = 0);

void Set_NonAtomic_Codes(int key, std::string_view action, std::string_view name, float lower,
                         float upper, float step, int condition,
                         NonAtomic_Parameter_List_Type& list, std::string_view system = {},
                         int phase = 0);

// Entry e (1-based) as a new parameter, or (fresh = false) tied to parameter Ref_Count.
void Add_NonAtomic_Parameter(float lower, float upper, float step, int condition,
                             NonAtomic_Parameter_List_Type& list, int e, bool fresh = true);

// Removes parameter n from the list's codes and from the refinement vectors.
void Delete_NonAtomic_Parameter(int n, NonAtomic_Parameter_List_Type& list);

}  // namespace gemlat
