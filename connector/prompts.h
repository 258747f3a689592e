// What the connector asks a person, through the UI driver: which certificate, and a key's password.
#pragma once

#include <string>
#include <vector>

#include "connector/core/key_pairs.h"

namespace esf::connector {

constexpr unsigned IDD_CERTIFICATE_CHOICE = 30001;
constexpr int IDC_CERTIFICATES = 1000;
constexpr unsigned IDD_KEY_PASSWORD = 30002;
constexpr int IDC_PASSWORD_PROMPT = 1001;
constexpr int IDC_PASSWORD = 1002;

// The index of the chosen entry, or -1 when the choice was cancelled.
int ChooseKeyPair(const std::vector<KeyPairEntry>& entries);
// Asks for the password of a key file (retry: the previous one was wrong); false when cancelled.
bool AskKeyPassword(const std::string& file, bool retry, std::string* password);

}  // namespace esf::connector
