/*
 * Lets the person pick a key pair from the certificate folder, returns its thumbprint to the
 * caller and leaves the choice with KeepChosenKey, from where the connector's SetCertificate takes
 * it for Sign. The same object is also its own connection point: FindConnectionPoint hands out the
 * object itself, Advise lists a sink under a cookie, and Unadvise or FinalRelease lets it go. The
 * IDispatch methods offer no names or members, so callers need the interface itself.
 */
#include "connector/chooser.h"

#include <string>

#include "connector/core/key_pairs.h"
#include "connector/prompts.h"
#include "connector/settings.h"

namespace esf::connector {
namespace {
constexpr HRESULT CONNECT_E_NOCONNECTION = HR(0x80040200);
constexpr HRESULT CONNECT_E_CANNOTCONNECT = HR(0x80040202);
}  // namespace

void CCoWyborCertyfikatu::FinalRelease() {
  // Sinks that were not unadvised still hold the reference taken in Advise, and this is the last
  // chance to give it back.
  for (Advice& a : sinks_) a.sink->Release();
  sinks_.clear();
}

HRESULT CCoWyborCertyfikatu::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CCoWyborCertyfikatu::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CCoWyborCertyfikatu::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* ids) {
  if (ids) *ids = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT CCoWyborCertyfikatu::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return DISP_E_MEMBERNOTFOUND;
}

HRESULT CCoWyborCertyfikatu::WybierzCertyfikat(BSTR* certificateId, BSTR* unused) {
  if (!certificateId || !unused) return E_POINTER;
  *certificateId = nullptr;
  *unused = nullptr;
  return ComBoundary(IID_IWyborCertyfikatu, [&] {
    auto fail = [](HRESULT hr, const std::string& reason) {
      return ComSetErrorInfo(hr, _com_util::FromUtf8(reason).c_str(), IID_IWyborCertyfikatu);
    };
    const std::string folder = Setting(kCertificateFolder);
    if (folder.empty()) return fail(E_FAIL, "Nie wskazano folderu certyfikatów (ustawienie CertificateFolder).");
    std::vector<KeyPairEntry> entries;
    std::string error;
    if (!ListKeyPairs(folder, &entries, &error)) return fail(E_FAIL, error);
    if (entries.empty()) return fail(E_FAIL, "W folderze " + folder + " nie ma certyfikatów do podpisu.");
    const int chosen = ChooseKeyPair(entries);
    if (chosen < 0) return fail(E_ABORT, "Nie wybrano certyfikatu.");
    const std::string& file = entries[size_t(chosen)].file;
    std::string thumbprint = entries[size_t(chosen)].thumbprint;
    KeyPair pair;
    // An entry without a thumbprint is opened now, so Sign later finds the key in the kept pair
    // and asks for no password. With a thumbprint already listed, pair stays empty and only the
    // file name is kept: Sign then opens that file and compares its thumbprint with the chosen
    // one.
    if (thumbprint.empty()) {
      // Its certificate shows only once the file is opened with its password.
      if (!OpenKeyPair(folder, file, &AskKeyPassword, &pair, &error)) return fail(E_ABORT, error);
      thumbprint = Thumbprint(pair.certificate.get());
    }
    // The identifier names the certificate, which other files may hold as well: the file is kept beside it.
    KeepChosenKey(folder, thumbprint, file, std::move(pair));
    *certificateId = SysAllocString(_com_util::FromUtf8(thumbprint).c_str());
    *unused = SysAllocString(L"");
    return S_OK;
  });
}

HRESULT CCoWyborCertyfikatu::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT CCoWyborCertyfikatu::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (iid != IID_IWyborCertyfikatuEvents) return CONNECT_E_NOCONNECTION;
  *point = static_cast<IConnectionPoint*>(this);
  // The point is this object, so the pointer handed out counts on the chooser's own reference
  // count.
  AddRef();
  return S_OK;
}

HRESULT CCoWyborCertyfikatu::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = IID_IWyborCertyfikatuEvents;
  return S_OK;
}

HRESULT CCoWyborCertyfikatu::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = static_cast<IConnectionPointContainer*>(this);
  AddRef();
  return S_OK;
}

HRESULT CCoWyborCertyfikatu::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IWyborCertyfikatuEvents* events = nullptr;
  if (FAILED(sink->QueryInterface(IID_IWyborCertyfikatuEvents, reinterpret_cast<void**>(&events))))
    return CONNECT_E_CANNOTCONNECT;
  // The list keeps the reference that QueryInterface added, so there is no AddRef here; Unadvise
  // or FinalRelease must release it exactly once.
  sinks_.push_back({nextCookie_, events});
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT CCoWyborCertyfikatu::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->cookie != cookie) continue;
    IWyborCertyfikatuEvents* sink = it->sink;
    // Erased before Release, because releasing may run the sink's own code, which could call back
    // into this list. The erase invalidates the iterator, hence the pointer copied first and the
    // return straight after.
    sinks_.erase(it);
    sink->Release();
    return S_OK;
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT CCoWyborCertyfikatu::EnumConnections(IEnumConnections** connections) {
  if (connections) *connections = nullptr;
  return E_NOTIMPL;
}

}  // namespace esf::connector
