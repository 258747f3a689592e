// The setting command of esf: the connector's settings in the registry file, shown or set by name.
//
//   esf [--registry FILE] setting [NAME [VALUE]]
//
// NAME is CertificateFolder, GatewayUrl or CaFile; without NAME every one is shown, without VALUE the
// one named, an empty VALUE removes it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Runs the setting command. Answers -1 when the command line holds another command; otherwise the exit
// status: 0 done, 1 refused or failed, 2 bad usage.
int EsfSettingMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The usage lines of the command.
const char* EsfSettingUsage();
