#include "statement/temp_xml_file.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

CTempXmlFile::CTempXmlFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = dir && *dir ? dir : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "esf_XXXXXX.xml";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemps creates the file (mode 0600) atomically, as the system's temporary-name call does.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return;
  close(fd);
  m_strFileName = name.data();
  m_bOwned = true;
}

CTempXmlFile::~CTempXmlFile() {
  if (m_bOwned && !m_strFileName.empty()) unlink(m_strFileName.c_str());
}
