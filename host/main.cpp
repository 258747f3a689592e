#include <iostream>
#include <string>
#include <vector>

#include "host/esf_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return EsfMain(args, std::cout, std::cerr);
}
