// The text files of a Pairan run: the pairs list of a phase, the calculated G(r) in an XY
// layout and the observed-calculated profile. Each is written whole to a temporary file
// and renamed over the old one.
#pragma once

#include <string>

#include "tools/pairan/pdf_data.h"

namespace pairan {

// ipat and iph count from 1.
void Write_Pairs_List(int ipat, int iph, const Pair_Histogram_Type& pairs, const std::string& file);
void Write_Calculated_PDF(const PDF_Pattern& pat, const std::string& file);
// The name gets ".prf" unless it holds it already.
void Write_PRF_File(const PDF_Pattern& pat, const std::string& file);

// The texts the writers put in their files.
std::string Pairs_List_Text(int ipat, int iph, const Pair_Histogram_Type& pairs);
std::string Calculated_PDF_Text(const PDF_Pattern& pat);
std::string PRF_Text(const PDF_Pattern& pat);

}  // namespace pairan
