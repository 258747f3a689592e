// The libraries a program part loads on first use (the host's PDF renderer and OpenSSL calls, the
// connector's HTTPS transport): the commands that do not need them do not pay for loading them.
#pragma once

#include <string>

// Loads the library of that file name from the folder of the image that holds address (a function of the
// caller's own library), with its symbols kept to itself; null with the loader's reason in error.
void* LoadLibraryBeside(const void* address, const std::string& name, std::string* error);
