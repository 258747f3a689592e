/*
 * Ties each CRtBase to the module's static MFC state and exposes theModule.
 */
#include "server/rt_base.h"

#include "server/module.h"

AFX_MODULE_STATE* VktModuleState() { return AfxGetStaticModuleState(); }
CComModule* VktAtlModule() { return &theModule; }

CRtBase::CRtBase() : m_pModuleState(VktModuleState()) {}
CRtBase::~CRtBase() = default;
