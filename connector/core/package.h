// The sending package: a ZIP of the signed statement, the additional documents and a manifest.
//
//   manifest.xml       <Paczka wersja="1">
//                        <Sprawozdanie plik="sprawozdanie.xml" skrot="SHA-256 hex"/>
//                        <Zalacznik typ="1..11" nazwa="original file name" plik="zalaczniki/NN_name"
//                                   skrot="SHA-256 hex"/> ...
//                      </Paczka>
//   sprawozdanie.xml   the signed statement, byte for byte
//   zalaczniki/NN_...  each additional document, byte for byte, numbered from 01 in the order given
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace esf::connector {

// Caps of a package read from outside: the whole archive, one entry, and the number of entries.
constexpr size_t kMaxPackageBytes = 512u * 1024 * 1024;
constexpr size_t kMaxPackageEntries = 64;

struct PackageDocument {
  long type = 0;     // 1..11; 0 for the statement
  std::string name;  // the original file name
  std::string bytes;
};

struct Package {
  std::string statement;  // the signed statement
  std::vector<PackageDocument> attachments;
  // Of a package read: the SHA-256 of its manifest, which names every file with its digest, so that two
  // packages of the same files have the same one.
  std::string manifestDigest;
};

[[nodiscard]] bool WritePackage(const Package& package, std::string* zip, std::string* error);
// Reads a package from outside: every entry named by the manifest, once, with its digest checked; a name
// the manifest gives twice is refused, and so is a file the manifest does not name, a name outside the layout
// (a ".." in its path, a path from the root, a backslash), an archive that inflates past kMaxPackageBytes or a
// statement past the cap of a signed document. The attachments' bytes are kept
// only when asked for. Throws std::bad_alloc when memory, not the package, was short.
[[nodiscard]] bool ReadPackage(const std::string& zip, Package* package, std::string* error,
                               bool keepAttachments = true);

// SHA-256 of data as lower-case hex; empty when OpenSSL cannot take it.
std::string Sha256Hex(std::string_view data);

}  // namespace esf::connector
