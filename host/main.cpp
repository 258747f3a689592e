#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/esf_cli.h"

int main(int argc, char** argv) {
  // Without fast bins the first large allocation finds nothing to consolidate: an import makes
  // millions of small ones before it.
  mallopt(M_MXFAST, 0);
  // A command makes and frees blocks of a statement's size (the file, the document, its signed copy) one
  // after another, each a little larger than the last: taken from the heap, each would leave a hole the
  // next does not fit, and the heap would keep them all. Mapped, each is given back when it is freed; the
  // small blocks stay in the heap, whose freed top is kept for the next.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
  // A write past the file-size limit fails as a write to a full disk does, and the command says so, instead
  // of ending without a word, perhaps after its change was stored.
  std::signal(SIGXFSZ, SIG_IGN);
  const int code = EsfRun(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
#if !defined(ESF_ADDRESS_SANITIZER)
  // The run has closed its database and written its files; what is left are the module's caches (the
  // compiled schemas, megabytes of small blocks), which the process would only free one by one.
  std::cout.flush();
  std::cerr.flush();
  if (std::fflush(nullptr) == 0 && std::cout.good()) _exit(code);
#endif
  return code;
}
