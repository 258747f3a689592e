// The connector's settings: text values under HKEY_CURRENT_USER\<kEsfConnectorSettingsKey>.
#pragma once

#include <string>

namespace esf::connector {

// The value, UTF-8; "" when it is not set.
std::string Setting(const wchar_t* name);

constexpr wchar_t kCertificateFolder[] = L"CertificateFolder";
constexpr wchar_t kGatewayUrl[] = L"GatewayUrl";
constexpr wchar_t kCaFile[] = L"CaFile";
constexpr wchar_t kSignerCaFile[] = L"SignerCaFile";

}  // namespace esf::connector
