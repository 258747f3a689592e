/*
 * Keeps the registry of run-time classes and answers questions of kinship between them, then
 * builds the exception classes on top. Each IMPLEMENT_DYNAMIC creates a static object that enters
 * its class by name during static initialisation; FromName reads the same map later. Kinship is
 * found by following the base-class functions from one record to the next.
 */
#include "platform/mfc/object.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/mfc/winuser.h"

namespace {
// The map is a function-local static so that it exists by the time the first class registers,
// whichever source file is initialised first.
std::map<std::string, CRuntimeClass*>& ClassesByName() {
  static std::map<std::string, CRuntimeClass*> classes;
  return classes;
}
}  // namespace

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* cls) {
  if (cls && cls->m_lpszClassName) ClassesByName()[cls->m_lpszClassName] = cls;
}

CRuntimeClass* CRuntimeClass::FromName(const char* name) {
  if (!name) return nullptr;
  auto it = ClassesByName().find(name);
  return it == ClassesByName().end() ? nullptr : it->second;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk starts with the class itself, so a class counts as derived from itself. It ends at
  // CObject, whose base function is null.
  for (const CRuntimeClass* c = this; c; c = c->m_pfnGetBaseClass ? c->m_pfnGetBaseClass() : nullptr)
    if (c == base) return TRUE;
  return FALSE;
}

CRuntimeClass* CObject::GetThisClass() {
  static CRuntimeClass rc{"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr};
  return &rc;
}
CRuntimeClass* CObject::GetRuntimeClass() const { return CObject::GetThisClass(); }
BOOL CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)

BOOL CException::GetErrorMessage(char* buffer, UINT max, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  // The message is simply the class name, cut to fit and always terminated.
  if (buffer && max) std::snprintf(buffer, max, "%s", GetRuntimeClass()->m_lpszClassName);
  return TRUE;
}

int CException::ReportError(UINT type, UINT) const {
  char text[256];
  GetErrorMessage(text, sizeof text);
  return MessageBox(nullptr, text, "", type);
}

// Thrown by pointer: the handler that ends the exception has to call Delete.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowUserException() { throw new CUserException; }
