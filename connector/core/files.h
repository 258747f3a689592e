// File names as the connector shows them.
#pragma once

#include <string>

namespace esf::connector {

// The file name without its folder.
std::string BaseName(const std::string& path);

}  // namespace esf::connector
