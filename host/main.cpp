#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/esf_cli.h"

int main(int argc, char** argv) {
  // Without fast bins the first large allocation finds nothing to consolidate: an import makes
  // millions of small ones before it.
  mallopt(M_MXFAST, 0);
  const int code = EsfRun(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
#if !defined(__SANITIZE_ADDRESS__)
  // The run has closed its database and written its files; what is left are the module's caches (the
  // compiled schemas, megabytes of small blocks), which the process would only free one by one.
  std::cout.flush();
  std::cerr.flush();
  if (std::fflush(nullptr) == 0 && std::cout.good()) _exit(code);
#endif
  return code;
}
