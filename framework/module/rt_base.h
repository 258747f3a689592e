// CRtBase: what lets every COM method of a module object enter the module's own MFC state.
#pragma once

#include "platform/mfc/app.h"

class CComModule;

// The module's static MFC state and its ATL module. Not inline: whichever image runs an inline
// function of the module's classes, these name the module's own.
AFX_MODULE_STATE* VktModuleState();
CComModule* VktAtlModule();

class CRtBase {
 public:
  CRtBase();
  virtual ~CRtBase();

  // The module that objects of the module's classes lock (see _AtlModuleOf).
  static CComModule* _AtlObjectModule() { return VktAtlModule(); }

  // The module's static state, kept at construction.
  AFX_MODULE_STATE* m_pModuleState;
};

// The first statement of every COM method of a CRtBase object.
#define VKT_MANAGE_STATE() AFX_MANAGE_STATE(this->m_pModuleState)
