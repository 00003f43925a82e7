// The searches themselves live in refine/anneal (simulated_annealing.cpp and
// montecarlo_search.cpp); this stage only declares them for the run driver.
#include "refine/run/search_methods.h"
