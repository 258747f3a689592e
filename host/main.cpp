#include <iostream>
#include <string>
#include <vector>

#include "host/esf_cli.h"

int main(int argc, char** argv) {
  return EsfRun(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
