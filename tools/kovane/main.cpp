// kovane [file name or code]: the propagation-vector search.
#include <iostream>

#include "tools/kovane/kovane.h"

int main(int argc, char** argv) {
  return kovane::Run_Kovane(argc > 1 ? argv[1] : "", std::cin, std::cout);
}
