// Filled by the search methods' own stage; until then a run that asks for one says so and
// goes on to the end of the run.
#include "refine/run/search_methods.h"

#include "refine/run/message_sink.h"

namespace rivano {

void Run_Simulated_Annealing(int, int) { Write_Screen_Line(" Simulated annealing is not available in this build"); }

void Run_Montecarlo_Search(int) { Write_Screen_Line(" Monte Carlo search is not available in this build"); }

}  // namespace rivano
