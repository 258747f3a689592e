// xsd_compact IN OUT: writes the schema IN in the form the module compiles it in (CompactXsd),
// or whole when the scan declines it, as the module would at run time. The build embeds the result.
#include "platform/msxml/xsd_compact.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xsd_compact IN OUT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "xsd_compact: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string form;
  if (!CompactXsd(text.str(), &form)) form = text.str();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(form.data(), std::streamsize(form.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "xsd_compact: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
