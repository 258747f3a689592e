/*
 * Keeps what follows a path's last slash: "a/b.xml" gives "b.xml", "a/" gives "".
 */
#include "connector/core/files.h"

namespace esf::connector {

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace esf::connector
