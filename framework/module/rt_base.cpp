#include "framework/module/rt_base.h"

#include "platform/atl/atlcom.h"

AFX_MODULE_STATE* VktModuleState() { return AfxGetStaticModuleState(); }
// The image's one ATL module, the module object that the server defines; per image, so a test program
// that carries the module's code names its own copy.
CComModule* VktAtlModule() { return _AtlImageModule(); }

CRtBase::CRtBase() : m_pModuleState(VktModuleState()) {}
CRtBase::~CRtBase() = default;
