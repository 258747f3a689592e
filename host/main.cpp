#include <malloc.h>

#include <iostream>
#include <string>
#include <vector>

#include "host/esf_cli.h"

int main(int argc, char** argv) {
  // Without fast bins the first large allocation finds nothing to consolidate: an import makes
  // millions of small ones before it.
  mallopt(M_MXFAST, 0);
  return EsfRun(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
