// Stop and finish requests of a running refinement.
//
// Between cycles the user can ask a running refinement to stop at once or to finish after
// the current cycle by putting a one-line file rivano.tmp in the suite's folder (the folder
// named by RIVANO, else the current folder): "RIVANO STOP REQUIRED" or "RIVANO FINISH
// REQUIRED". A request belongs to the run it was made for: the run driver of a front end that
// reads requests removes the file at the start and at the end of every run, and a file
// older than the start of the run is never taken as a request.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace rivano {

// RIVANO + separator + "rivano.tmp", or "rivano.tmp" when RIVANO is unset or blank.
std::string Stop_Request_File();

// Removes a request file left behind and marks the start of the run: a file older than
// this mark is ignored by Check_Stop_Request.
void Begin_Stop_Requests();
// Removes the request file at the end of a run.
void End_Stop_Requests();

// Reads the request file: a finish request sets cycle to NCY + 1; a stop request shows
// "RIVANO INTERRUPTED" in the stop box and ends the program with a failure status. No
// file, an empty file or any other first line changes nothing.
void Check_Stop_Request(int& cycle);

// What the front end does between two cycles: the windowed program draws the live plot and
// reads the stop and finish requests; the console program does neither.
struct Between_Cycles_Hooks {
  std::function<void(int cycle)> Update_Live_Plot;
  std::function<void(int& cycle)> Check_Stop_Request;
};
Between_Cycles_Hooks& Between_Cycles();
// Called by the cycles after each cycle: the live plot, then, when the plot option Ls2 of
// pattern 1 is -4, the stop and finish requests (a finish request sets cycle to NCY + 1).
void Run_Between_Cycles(int& cycle);

}  // namespace rivano
