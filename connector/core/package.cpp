#include "connector/core/package.h"

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <set>

#include "connector/core/gateway_protocol.h"
#include "connector/core/xml_signature.h"
#include "connector/core/xml_signature_parts.h"
#include "platform/base/clock.h"
#include "platform/base/fault_point.h"
#include "platform/base/parse_number.h"
#include "platform/base/stop_flag.h"
#include "platform/base/text_util.h"

namespace esf::connector {
namespace {

constexpr char kManifest[] = "manifest.xml";
constexpr char kStatement[] = "sprawozdanie.xml";
constexpr long kMaxManifestKB = 1024;

std::string EntryName(size_t index, const std::string& name) {
  // Only the characters every unpacking tool takes: the name is for people, the manifest says the rest.
  std::string safe;
  for (unsigned char c : name) safe += (std::isalnum(c) || c == '.' || c == '-' || c == '_') ? char(c) : '_';
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02zu_", index + 1);
  return std::string("zalaczniki/") + prefix + safe;
}

// The manifest, or empty when a digest cannot be taken: a package is never named by a manifest without
// its digests.
std::string Manifest(const Package& package) {
  std::string digest = Sha256Hex(package.statement);
  if (digest.empty()) return {};
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Paczka wersja=\"1\">\n";
  xml += std::string("  <Sprawozdanie plik=\"") + kStatement + "\" skrot=\"" + digest + "\"/>\n";
  for (size_t i = 0; i < package.attachments.size(); ++i) {
    const PackageDocument& d = package.attachments[i];
    if ((digest = Sha256Hex(d.bytes)).empty()) return {};
    xml += "  <Zalacznik typ=\"" + std::to_string(d.type) + "\" nazwa=\"" + XmlEscaped(d.name, XmlEscape::kAttribute) +
           "\" plik=\"" + XmlEscaped(EntryName(i, d.name), XmlEscape::kAttribute) + "\" skrot=\"" + digest + "\"/>\n";
  }
  return xml + "</Paczka>\n";
}

struct ZipSourceFree {
  void operator()(zip_source_t* p) const { zip_source_free(p); }
};

// An entry is dated by the process's clock, as everything the module stores is: a package packed again at
// the same moment is the same package.
bool Add(zip_t* archive, const char* name, const std::string& bytes) {
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (!source) return false;
  const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    zip_source_free(source);
    return false;
  }
  return zip_file_set_mtime(archive, zip_uint64_t(index), MomentOfLocalDate(EsfNow()), 0) == 0;
}

// The entry's size as the archive gives it (checked against what it holds when it is read), or false.
[[nodiscard]] bool EntrySize(zip_t* archive, const std::string& name, zip_uint64_t* size, std::string* error) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(archive, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    *error = "Paczka nie zawiera pliku " + name + ".";
    return false;
  }
  *size = st.size;
  return true;
}

// An entry whose digest OpenSSL could not take: without it the package cannot be checked against its
// manifest, nor known when it is sent twice.
[[nodiscard]] bool NoDigest(const std::string& name, std::string* error) {
  *error = "Nie można obliczyć skrótu pliku " + name + " z paczki.";
  return false;
}

// libzip (and zlib under it) allocates with malloc, which nothing counts: a read it gave up for memory must
// not read as a damaged package, so it leaves as the allocation failure it was.
void ThrowIfOutOfMemory(zip_error_t* error) {
  if (zip_error_code_zip(error) == ZIP_ER_MEMORY ||
      (zip_error_code_zip(error) == ZIP_ER_ZLIB && zip_error_code_system(error) == Z_MEM_ERROR))
    throw std::bad_alloc();
}

struct DigestFree {
  void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};

// Reads the entry once, a piece at a time, into its SHA-256 (hex in digest) and, when out is given, into out.
// Its declared size is the most it may hold, and it must hold that much.
[[nodiscard]] bool ReadEntry(zip_t* archive, const std::string& name, size_t cap, std::string* out, std::string* digest,
                             std::string* error) {
  zip_uint64_t size = 0;
  if (!EntrySize(archive, name, &size, error)) return false;
  if (size > cap) {
    *error = "Plik " + name + " w paczce jest zbyt duży.";
    return false;
  }
  std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen(archive, name.c_str(), 0), &zip_fclose);
  if (!file) ThrowIfOutOfMemory(zip_get_error(archive));
  std::unique_ptr<EVP_MD_CTX, DigestFree> sha(EVP_MD_CTX_new());
  if (file && !sha) throw std::bad_alloc();
  if (!file || EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) {
    *error = "Nie można odczytać pliku " + name + " z paczki.";
    return false;
  }
  if (out) {
    out->clear();
    out->reserve(size_t(size));
  }
  char piece[64 * 1024];
  zip_uint64_t done = 0;
  while (true) {
    if (StopRequested()) {
      *error = "Odczyt pliku " + name + " z paczki został przerwany.";
      return false;
    }
    const zip_int64_t n = zip_fread(file.get(), piece, sizeof piece);
    if (n < 0) ThrowIfOutOfMemory(zip_file_get_error(file.get()));
    if (n < 0 || done + zip_uint64_t(n) > size) break;
    if (n == 0) {
      if (done != size) break;
      unsigned char md[EVP_MAX_MD_SIZE];
      unsigned int length = 0;
      if (EsfFailsAt("EVP_DigestFinal_ex") || EVP_DigestFinal_ex(sha.get(), md, &length) != 1)
        return NoDigest(name, error);
      *digest = HexOf(md, length);
      return true;
    }
    done += zip_uint64_t(n);
    if (EsfFailsAt("EVP_DigestUpdate") || EVP_DigestUpdate(sha.get(), piece, size_t(n)) != 1)
      return NoDigest(name, error);
    if (out) out->append(piece, size_t(n));
  }
  *error = "Plik " + name + " w paczce jest uszkodzony.";
  return false;
}

std::string Attribute(xmlNodePtr node, const char* name) {
  xmlChar* value = xmlGetProp(node, BAD_CAST name);
  std::string text = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return text;
}

// Why a name cannot be a file of the package's layout (the manifest, the statement, zalaczniki/NN_name): a
// folder above, a path from the root or a Windows separator would place the file outside it wherever the
// package is unpacked. Empty when the name keeps within it.
std::string NameOutsideLayout(const std::string& name) {
  if (name.find('\\') != std::string::npos) return "Nazwa pliku " + name + " w paczce zawiera ukośnik odwrotny (\\).";
  if (!name.empty() && name.front() == '/') return "Nazwa pliku " + name + " w paczce jest ścieżką bezwzględną.";
  for (size_t from = 0; from <= name.size();) {
    const size_t end = std::min(name.find('/', from), name.size());
    if (name.compare(from, end - from, "..") == 0)
      return "Nazwa pliku " + name + " w paczce wskazuje folder nadrzędny (..).";
    from = end + 1;
  }
  return {};
}

// An entry the manifest names, read once and checked against the manifest's digest; a name the manifest
// gave before is refused, so that no entry is read twice.
[[nodiscard]] bool CheckedEntry(zip_t* archive, xmlNodePtr node, size_t cap, std::set<std::string>* named,
                                std::string* bytes, std::string* error) {
  const std::string name = Attribute(node, "plik");
  if (*error = NameOutsideLayout(name); !error->empty()) return false;
  if (!named->insert(name).second) {
    *error = "Manifest paczki wskazuje plik " + name + " więcej niż raz.";
    return false;
  }
  std::string digest;
  if (!ReadEntry(archive, name, cap, bytes, &digest, error)) return false;
  if (digest != Attribute(node, "skrot")) {
    *error = "Skrót pliku " + name + " nie zgadza się z manifestem paczki.";
    return false;
  }
  return true;
}

}  // namespace

std::string Sha256Hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EsfFailsAt("EVP_Digest") || EVP_Digest(data.data(), data.size(), md, &n, EVP_sha256(), nullptr) != 1) return {};
  return HexOf(md, n);
}

bool WritePackage(const Package& package, std::string* zip, std::string* error) {
  zip_error_t ze;
  zip_error_init(&ze);
  std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &ze));
  zip_t* archive = buffer ? zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &ze) : nullptr;
  zip_error_fini(&ze);
  if (!archive) {
    *error = "Nie udało się utworzyć paczki wysyłki.";
    return false;
  }
  zip_source_keep(buffer.get());  // the archive's close must leave the buffer to be read
  const std::string manifest = Manifest(package);
  if (manifest.empty()) {
    zip_discard(archive);
    *error = "Nie można obliczyć skrótów plików paczki wysyłki.";
    return false;
  }
  bool ok = Add(archive, kManifest, manifest) && Add(archive, kStatement, package.statement);
  for (size_t i = 0; ok && i < package.attachments.size(); ++i)
    ok = Add(archive, EntryName(i, package.attachments[i].name).c_str(), package.attachments[i].bytes);
  if (!ok) {
    zip_discard(archive);
    *error = "Nie udało się utworzyć paczki wysyłki.";
    return false;
  }
  if (zip_close(archive) != 0) {
    zip_discard(archive);
    *error = "Nie udało się zapisać paczki wysyłki.";
    return false;
  }
  zip_stat_t st;
  if (zip_source_open(buffer.get()) < 0) {
    *error = "Nie udało się odczytać paczki wysyłki.";
    return false;
  }
  zip_stat_init(&st);
  if (EsfFailsAt("zip_source_stat") || zip_source_stat(buffer.get(), &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
      st.size > kMaxPackageBytes) {
    zip_source_close(buffer.get());
    *error = "Nie udało się odczytać paczki wysyłki.";
    return false;
  }
  zip->assign(size_t(st.size), '\0');
  const zip_int64_t n = zip_source_read(buffer.get(), zip->data(), st.size);
  zip_source_close(buffer.get());
  if (n < 0 || zip_uint64_t(n) != st.size) {
    *error = "Nie udało się odczytać paczki wysyłki.";
    return false;
  }
  return true;
}

[[nodiscard]] bool ReadPackage(const std::string& zip, Package* package, std::string* error, bool keepAttachments) {
  *package = Package();
  if (zip.size() > kMaxPackageBytes) {
    *error = "Paczka jest zbyt duża.";
    return false;
  }
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = zip_source_buffer_create(zip.data(), zip.size(), 0, &ze);
  zip_t* opened = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
  if (!opened) {
    if (source) zip_source_free(source);
    const bool memory = zip_error_code_zip(&ze) == ZIP_ER_MEMORY;
    zip_error_fini(&ze);
    if (memory) throw std::bad_alloc();
    *error = "Paczka nie jest poprawnym archiwum ZIP.";
    return false;
  }
  zip_error_fini(&ze);
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, &zip_discard);
  const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
  if (entries > zip_int64_t(kMaxPackageEntries)) {
    *error = "Paczka zawiera zbyt wiele plików.";
    return false;
  }
  // What the archive inflates to stays within the cap of a package too: each entry holds at most its
  // declared size, and together they are checked before any is read.
  zip_uint64_t inflated = 0;
  std::map<std::string, zip_uint64_t> held;  // each entry's declared size
  for (zip_int64_t i = 0; i < entries; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_NAME) || !st.name) {
      *error = "Paczka nie jest poprawnym archiwum ZIP.";
      return false;
    }
    // Refused before anything is read: a reader that unpacks what it is given would write it where it says.
    if (*error = NameOutsideLayout(st.name); !error->empty()) return false;
    held.emplace(st.name, st.size);
    inflated += st.size;
    if (inflated > kMaxPackageBytes) {
      *error = "Paczka po rozpakowaniu jest zbyt duża.";
      return false;
    }
  }
  std::string manifestBytes, digest;
  std::set<std::string> named = {kManifest};
  if (!ReadEntry(archive.get(), kManifest, kMaxManifestKB * 1024, &manifestBytes, &digest, error)) return false;
  package->manifestDigest = digest;
  auto tree = ParseSmallXml(manifestBytes, kMaxManifestKB);
  xmlNodePtr root = tree ? xmlDocGetRootElement(tree->doc) : nullptr;
  if (!root || !xmlStrEqual(root->name, BAD_CAST "Paczka")) {
    *error = "Manifest paczki jest niepoprawny.";
    return false;
  }
  bool statement = false;
  for (xmlNodePtr n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (xmlStrEqual(n->name, BAD_CAST "Sprawozdanie")) {
      // One package files one statement: a second would be filed by nobody, or by a reader that takes it.
      if (statement) {
        *error = "Manifest paczki wskazuje więcej niż jedno e-Sprawozdanie.";
        return false;
      }
      if (!CheckedEntry(archive.get(), n, size_t(kMaxSignedXmlKB) * 1024, &named, &package->statement, error))
        return false;
      statement = true;
    } else if (xmlStrEqual(n->name, BAD_CAST "Zalacznik")) {
      PackageDocument d;
      const bool typed = ParseWholeNumber<decltype(d.type)>(Attribute(n, "typ"), 1, 11, &d.type);
      d.name = Attribute(n, "nazwa");
      if (!typed) {
        *error = "Nieznany typ dokumentu w paczce: " + Attribute(n, "typ") + ".";
        return false;
      }
      if (!CheckedEntry(archive.get(), n, kMaxPackageBytes, &named, keepAttachments ? &d.bytes : nullptr, error))
        return false;
      package->attachments.push_back(std::move(d));
    }
  }
  if (!statement) {
    *error = "Paczka nie zawiera e-Sprawozdania.";
    return false;
  }
  // What the package holds is what its manifest names and its digests bind: a file beside them would travel
  // unchecked (a folder's own entry holds nothing).
  for (const auto& [name, size] : held) {
    const bool folder = !name.empty() && name.back() == '/' && size == 0;
    if (!named.count(name) && !folder) {
      *error = "Paczka zawiera plik " + name + ", którego nie wskazuje manifest.";
      return false;
    }
  }
  return true;
}

}  // namespace esf::connector
