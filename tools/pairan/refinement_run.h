// The refinement run of Pairan: the observed patterns read, the refinement set up and
// fitted, and the result files written (listing, profiles, CIF, 3D-viewer file and the
// keyword file with the refined values).
#pragma once

namespace pairan {

// Ends the run through Terminate_With_Message on input it cannot use.
void Run_Refinement();

}  // namespace pairan
