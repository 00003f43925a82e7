// What the simulated-annealing and the Monte Carlo searches share: the seed of their random
// numbers, the reflection block of a phase, the observed sum of a scoring range and the
// search's own cycle counter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/fortio/fortio.h"

namespace rivano {

// Seeds the random numbers from Seed_Random (0: from the clock) and lists the seed used on
// the screen, the listing and the summary. Returns that seed.
int Seed_Search_Random();

// The reflections of phase o in pattern p: indices bottom..top (top the highest), as the
// integrated-intensity reader stacked them down from MaxREFLX; count 0 when it has none.
struct Phase_Block {
  int Bottom = 1, Top = 0, Count = 0;
};
Phase_Block Phase_Reflection_Block(int pattern, int phase);

// Sum of FOBS over first..last for the observed reflections (FOBS >= Rmub * SIGM and > 0).
float Observed_Sum(int pattern, int phase, int first, int last);

// Why the search of the run kind (annealing true: simulated annealing, else Monte Carlo)
// cannot take one of the phases it would search in the pattern: the first such phase and
// reason, empty when it takes them all. A refused search stops before it starts, so that
// no input file is rewritten and no solution file is made.
std::string Search_Refusal(int pattern, bool annealing);
// Stops the run with the refusal, when there is one.
void Stop_On_Search_Refusal(int pattern, bool annealing);

// The cycle number the searches keep: 0 at the start of a phase, one higher before each
// evaluation of a trial.
int& Search_Cycle_Number();

// Whether the cost of the search is the chi-square of the intensities (a negative Accept of
// the annealing), not an R-factor.
bool Search_Cost_Is_Chi2();

// One record of the search's listings and files with fmt: a number too wide for its field
// (a chi-square cost of unit weights) is given the narrowest wider field that holds it with
// a blank before it, where it was written as asterisks or ran into the number before it; the
// records of numbers that fit keep their columns.
template <class... A>
std::string Search_Record(std::string_view fmt, const A&... a) {
  const fortio::Items items(a...);
  const std::vector<std::string> r = fortio::Write_Blank_Led_Records(fmt, items.view());
  return r.empty() ? std::string() : r.front();
}

}  // namespace rivano
