// CObject with MFC's run-time classes (RUNTIME_CLASS, IsKindOf, dynamic creation) and CException.
#pragma once

#include "platform/com/com.h"

class CObject;

// One static record per class. The records are linked by functions rather than pointers, so a base
// record is built when first asked for and the order of initialisation does not matter.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (*m_pfnCreateObject)();
  CRuntimeClass* (*m_pfnGetBaseClass)();

  // Gives null for classes without a creating function, that is those made with IMPLEMENT_DYNAMIC.
  // The caller owns the new object.
  CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
  BOOL IsDerivedFrom(const CRuntimeClass* base) const;
  // A class by name among the classes that were declared dynamic; null when unknown.
  static CRuntimeClass* FromName(const char* name);
};

// Registers a run-time class for FromName (done by IMPLEMENT_DYNAMIC).
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* cls);
};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

// Leaves the access at public, so members that follow the macro are public unless another
// specifier comes.
#define DECLARE_DYNAMIC(class_name)     \
 public:                                \
  static CRuntimeClass* GetThisClass(); \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

// Defines the class record, the virtual that returns it, and a static object whose constructor
// registers it. It belongs in one source file per class, since a second use would define the
// functions twice.
#define ESF_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, pfnNew)                                            \
  CRuntimeClass* class_name::GetThisClass() {                                                                      \
    static CRuntimeClass rc{#class_name, int(sizeof(class_name)), 0xFFFF, pfnNew, &base_class_name::GetThisClass}; \
    return &rc;                                                                                                    \
  }                                                                                                                \
  CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }                        \
  static AFX_CLASSINIT _init_##class_name(class_name::GetThisClass());

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) ESF_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, nullptr)

// Needs a default constructor, because CreateObject makes the object with a plain new.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)         \
  CObject* class_name::CreateObject() { return new class_name; } \
  ESF_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, class_name::CreateObject)

// Templates and classes defined in headers: the same, inline.
#define DECLARE_DYNAMIC_INLINE(class_name, base_class_name)                                                         \
 public:                                                                                                            \
  static CRuntimeClass* GetThisClass() {                                                                            \
    static CRuntimeClass rc{#class_name, int(sizeof(class_name)), 0xFFFF, nullptr, &base_class_name::GetThisClass}; \
    return &rc;                                                                                                     \
  }                                                                                                                 \
  CRuntimeClass* GetRuntimeClass() const override { return GetThisClass(); }

class CObject {
 public:
  virtual ~CObject() = default;
  static CRuntimeClass* GetThisClass();
  // Returns the record of the object's actual class. A derived class that leaves out the DECLARE
  // macros reports its nearest declared ancestor instead.
  virtual CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* cls) const;

 protected:
  // Construction and copying are protected, so a CObject exists only as the base of another class.
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Casts with a run-time class check; null when the object is not of the class.
template <class T>
T* DYNAMIC_DOWNCAST_T(CObject* object) {
  // A null object is let through as null. The check relies on the declared run-time classes, not
  // on C++ RTTI, so T must have a GetThisClass of its own for the answer to mean T.
  return (object && object->IsKindOf(RUNTIME_CLASS(T))) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object) DYNAMIC_DOWNCAST_T<class_name>(object)
// Makes no check at all: the caller must already know the class, and a wrong one is undefined
// behaviour.
#define STATIC_DOWNCAST(class_name, object) static_cast<class_name*>(object)

// ---- exceptions ----------------------------------------------------------------------------------
class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException() = default;
  // Deleting an exception thrown by pointer (MFC's way); stack objects are simply destroyed.
  void Delete() { delete this; }
  // The base version writes the class name and sets the help context to 0; a null or zero-sized
  // buffer is left alone.
  virtual BOOL GetErrorMessage(char* buffer, UINT max, UINT* helpContext = nullptr) const;
  // Shows the text from GetErrorMessage in a message box and returns the box's answer, so
  // overriding GetErrorMessage is enough to change what is shown.
  virtual int ReportError(UINT type = 0x10, UINT messageId = 0) const;
};

class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
};

class CInvalidArgException : public CException {
  DECLARE_DYNAMIC(CInvalidArgException)
};

class CNotSupportedException : public CException {
  DECLARE_DYNAMIC(CNotSupportedException)
};

class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
};

// These throw a newly allocated object by pointer, so handlers catch CException* or the derived
// pointer type, not a reference.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowUserException();
