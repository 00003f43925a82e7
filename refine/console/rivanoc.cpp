// rivanoc: the console refinement program.
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "refine/console/console_program.h"

int main(int argc, char** argv) {
  if (const auto status = osys::Standard_Options(argc, argv, rivanoc::Usage())) return *status;
#if defined(__GLIBC__)
  // Blocks of 128 KB and more would each be mapped from the system and handed back when
  // freed, so that every stage of a run (and every cycle) faults its work arrays in again;
  // kept in the heap, a freed block serves the next request of its size. A run is short,
  // and the memory goes back to the system when it ends.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  rivanoc::Run_Console_Program(args);
}
