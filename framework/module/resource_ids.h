// Resource ids of the module's registration scripts (type "REGISTRY") and type library ("TYPELIB").
#pragma once

constexpr unsigned IDR_VESTRANO = 7000;  // the AppID
constexpr unsigned IDR_SPRAWOZDANIEFINHEADER = 7001;
constexpr unsigned IDR_SPRAWOZDANIEFINELEMENT = 7002;
constexpr unsigned IDR_SPRAWOZDANIAFINANSOWESVC = 7003;
constexpr unsigned IDR_SPRAWOZDANIEFINELEMENTPARAM = 7010;
constexpr unsigned IDR_PKDLOOKUP = 7023;
constexpr unsigned IDR_SPRAWOZDANIEWYSYLKA = 7032;
constexpr unsigned IDR_TYPELIB = 1;
