// The listing of every point of pattern n (x, observed, calculated and variance) in the
// output file, in printed pages of 240 points in four columns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rivano {

void Write_Pattern_Listing(int n);

// The lines of that listing, in order.
std::vector<std::string> Pattern_Listing_Lines(int n);

}  // namespace rivano
