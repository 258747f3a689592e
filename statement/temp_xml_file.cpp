#include "statement/temp_xml_file.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

std::string OwnTempFolder() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

[[nodiscard]] bool CreateOwnTempFile(const char* extension, std::string& path) {
  path.clear();
  std::string pattern = OwnTempFolder() + "esf_XXXXXX";
  pattern += extension;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemps creates the file (mode 0600) atomically, as the system's temporary-name call does.
  const int fd = mkstemps(name.data(), int(std::strlen(extension)));
  if (fd < 0) return false;
  close(fd);
  path = name.data();
  return true;
}

CTempXmlFile::CTempXmlFile() { m_bOwned = CreateOwnTempFile(".xml", m_strFileName); }

CTempXmlFile::~CTempXmlFile() {
  if (m_bOwned && !m_strFileName.empty()) unlink(m_strFileName.c_str());
}
