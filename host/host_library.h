// The host's libraries loaded on first use (the PDF renderer, the OpenSSL calls): the commands that do
// not need them do not pay for loading them.
#pragma once

#include <string>

namespace esf::host {

// Loads the library of that file name from the folder of the host's own library, once per process and
// kept for it; null with the loader's reason in error.
void* LoadHostLibrary(const std::string& name, std::string* error);

}  // namespace esf::host
