// The six classes of the object map. Until each class is built by its part, it is the smallest object
// that stands in the map: it answers IUnknown and its module interface. Each class's part replaces its
// declaration here by an include of the class's own header.
#pragma once

#include "platform/atl/atlcom.h"
#include "framework/module/interfaces.h"
#include "framework/module/resource_ids.h"
#include "framework/module/rt_base.h"
#include "framework/module/vkt_com_object.h"
#include "framework/services/service_object.h"
#include "editing/pkd_lookup.h"
#include "list/statement_list.h"
#include "statement/element.h"
#include "statement/element_param.h"
#include "statement/header.h"

class CCoSprawozdanieWysylka : public CRtBase,
                               public CComObjectRootEx<CComSingleThreadModel>,
                               public CComCoClass<CCoSprawozdanieWysylka, &CLSID_CoSprawozdanieWysylka>,
                               public ISprawozdanieWysylka {
 public:
  DECLARE_VKT_COMOBJECT(CCoSprawozdanieWysylka)
  DECLARE_REGISTRY_RESOURCEID(IDR_SPRAWOZDANIEWYSYLKA)
  BEGIN_COM_MAP(CCoSprawozdanieWysylka)
  COM_INTERFACE_ENTRY(ISprawozdanieWysylka)
  END_COM_MAP()
};
