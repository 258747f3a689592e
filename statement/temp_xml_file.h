// A temporary XML file that callers write and hand to an outside component (the signing connector,
// the print object); the file goes when the record goes.
#pragma once

#include <string>

// Creates a fresh empty file with the extension (".xml", ".zip") in this run's own folder of the temporary
// folder ($TMPDIR, else /tmp), exclusively and readable and writable by its owner only; false (path empty) when
// it cannot. The folder goes as the run ends; one of a run that was killed goes with the next run's first file.
[[nodiscard]] bool CreateOwnTempFile(const char* extension, std::string& path);
// Removes a file made by CreateOwnTempFile ("" for none), and this run's folders that hold no file any more.
void RemoveOwnTempFile(const std::string& path);
// The temporary folder ($TMPDIR, else /tmp), ending in '/'.
std::string OwnTempFolder();

struct CTempXmlFile {
  std::string m_strFileName;  // path, 8-bit (UTF-8); empty when no file could be made
  bool m_bOwned = false;      // the file is deleted with the record

  // Reserves a fresh file with the extension ".xml" in the temporary folder ($TMPDIR, else /tmp): the
  // file is created empty, readable and writable by its owner only, so that no other process can take
  // the name in between. When that fails the name stays empty and nothing is owned.
  CTempXmlFile();
  ~CTempXmlFile();
  // One record per file: a copy would delete the file under the other.
  CTempXmlFile(const CTempXmlFile&) = delete;
  CTempXmlFile& operator=(const CTempXmlFile&) = delete;
};
