#include <iostream>
#include <string>
#include <vector>

#include "host/esf_cli.h"
#include "host/esf_statement.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int statement = EsfStatementMain(args, std::cout, std::cerr);
  if (statement >= 0) return statement;
  const int status = EsfMain(args, std::cout, std::cerr);
  if (args.size() == 1 && args[0] == "--help") std::cout << EsfStatementUsage();
  return status;
}
