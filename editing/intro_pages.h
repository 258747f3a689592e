// The pages of the introduction element that add something to what the binding engine does: the
// identification data (its dictionaries, the commune type-ahead with its district, the foreign address
// and the identifier kind against the filing place), the dates, going concern and merger pages with
// their enabling rules, the simplifications and the user's own positions in an editable list.
#pragma once

#include <memory>
#include <string>

#include "editing/element_page.h"
#include "editing/position_grid.h"
#include "interfaces/module.h"
#include "morfalon/grid_cnt.h"
#include "morfalon/pel_sense.h"

// The host's commune lookup over sl_Gmina.
inline constexpr CLSID CLSID_GminaLookup = MakeGuid("42BCEF0B-35AA-4BAB-ADB5-18E5CF608701");
// The host's classes that the commune type-ahead names for its lookup window: the list and the lookup.
inline constexpr CLSID CLSID_GminaHostList = MakeGuid("BFCD3A95-3A34-4CF1-8841-845C2F97C062");
inline constexpr CLSID CLSID_GminaHostLookup = MakeGuid("752AA34E-2F09-4AD6-8D7A-95210825DEE1");
// Notice of a commune type-ahead to its parent (WM_COMMAND, the edit's id) when another commune was
// chosen.
constexpr WORD ESF_SENSE_CHOSEN = PEL_SENSE_CHOSEN;

// The commune type-ahead of one edit: the host's commune lookup opened from the edit, the chosen
// commune's name put into the edit and its district kept for the page.
class CPelSenseSubGP : public CPelSenseSub {
 public:
  CPelSenseSubGP() { m_strLookupTitle = "Gminy"; }
  void Init(IVktDataFactory* factory, _Connection* connection);

  // The district of the chosen commune (empty before a choice).
  std::string GetPowiat() const { return m_strPowiat; }
  // Makes id the chosen commune: reads its name and district, tells the parent (ESF_SENSE_CHOSEN).
  void SetIDInternal(const _variant_t& id) override;
  // Reads the commune's name and district; a missing row or a failed query keeps both.
  void LoadCommune(LONG id);
  // The commune lookup's window (see CPelSenseSub::ShowDictWnd).
  [[nodiscard]] HRESULT ShowDictWnd(const _variant_t& context, const std::string& title) override;
  using CPelSenseSub::ShowDictWnd;

 protected:
  // The commune chosen in the lookup: its name and district are read before it becomes the choice.
  void OnLookupChosen(Fields* fields) override;

 private:
  _ConnectionPtr m_connection;
  std::string m_strPowiat;
};

// "Dane identyfikujące" of both schema versions: 16548 (identifier kind by radios, checked against the
// filing place) and 26260 (NIP and KRS edits, checked by the dialog).
class CWprowadzeniePPDaneIdentyfikujace : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePPDaneIdentyfikujace)
 public:
  CWprowadzeniePPDaneIdentyfikujace(CComVktObject* object, CEsfXmlDialogAdapter* engine, UINT templateId = 16548);

  void AddFlexConstraints() override;
  void SubclassControls() override;
  void OnLoadData(CVktDataExchange& dx) override;
  void OnSaveData(CVktDataExchange& dx) override;

  // The identifier kind of the radios contradicts the header's filing place (true when it cannot be
  // told).
  bool IsIdentifierMismatch();
  CPelSenseSubGP& SeatCommune() { return m_seatCommune; }
  CPelSenseSubGP& AddressCommune() { return m_addressCommune; }

 protected:
  afx_msg void OnForeignAddress();
  afx_msg void OnSeatCommuneChosen();
  afx_msg void OnAddressCommuneChosen();
  DECLARE_MESSAGE_MAP()

 private:
  bool HasIdentifierRadios() const { return GetTemplateID() == 16548; }

  CPelSenseSubGP m_seatCommune;
  CPelSenseSubGP m_addressCommune;
};

class CWprowadzeniePPDaneIdentyfikujace_v1_2 : public CWprowadzeniePPDaneIdentyfikujace {
  DECLARE_DYNAMIC(CWprowadzeniePPDaneIdentyfikujace_v1_2)
 public:
  CWprowadzeniePPDaneIdentyfikujace_v1_2(CComVktObject* object, CEsfXmlDialogAdapter* engine)
      : CWprowadzeniePPDaneIdentyfikujace(object, engine, 26260) {}
};

// "Daty" (26238, 26248, 26251).
class CWprowadzeniePPDaty : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePPDaty)
 public:
  using CSprawozdanieFinElementPageBase::CSprawozdanieFinElementPageBase;
  void OnLoadData(CVktDataExchange& dx) override;

 protected:
  afx_msg void OnLimited();
  afx_msg void OnDateTo();
  afx_msg void OnDescriptiveTo();
  DECLARE_MESSAGE_MAP()
};

// "Kontynuacja działalności" (26239).
class CWprowadzeniePPKontynuacjaDzialalnosci : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePPKontynuacjaDzialalnosci)
 public:
  CWprowadzeniePPKontynuacjaDzialalnosci(CComVktObject* object, CEsfXmlDialogAdapter* engine)
      : CSprawozdanieFinElementPageBase(object, engine, 26239) {}
  void AddFlexConstraints() override;
  void OnLoadData(CVktDataExchange& dx) override;

 protected:
  afx_msg void OnThreats();
  DECLARE_MESSAGE_MAP()
};

// "Połączenie spółek" (26241).
class CWprowadzeniePPPolSpolek : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePPPolSpolek)
 public:
  CWprowadzeniePPPolSpolek(CComVktObject* object, CEsfXmlDialogAdapter* engine)
      : CSprawozdanieFinElementPageBase(object, engine, 26241) {}
  void AddFlexConstraints() override;

 protected:
  afx_msg void OnMerger();
  DECLARE_MESSAGE_MAP()
};

// "Uproszczenia" (26268, 26269).
class CWprowadzeniePPUproszczenia : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePPUproszczenia)
 public:
  using CSprawozdanieFinElementPageBase::CSprawozdanieFinElementPageBase;
};

// "Pozycje użytkownika" (26252): the user's own titled positions in an editable list.
class CWprowadzeniePozUzytkownikaPage : public CSprawozdanieFinElementPageBase {
  DECLARE_DYNAMIC(CWprowadzeniePozUzytkownikaPage)
 public:
  CWprowadzeniePozUzytkownikaPage(CComVktObject* object, CEsfXmlDialogAdapter* engine);
  ~CWprowadzeniePozUzytkownikaPage() override;

  BOOL OnInitDialog() override;
  void AddFlexConstraints() override;
  void OnSaveData(CVktDataExchange& dx) override;
  _RecordsetPtr GetCtrlRecordset(int ctrlId) override;
  [[nodiscard]] bool CommitPendingEdit(EsfFieldError& problem) override;
  void SetCtrlRecordset(int ctrlId, _Recordset* recordset) override;
  void ClearErrors() override;
  void AddError(const EsfFieldError& error) override;

  CEditCnt& GetContainer() { return m_cnt; }
  CEsfBaseEditGrid* GetGrid() const { return m_pGrid; }

 private:
  // A refused cell as the window names it: its text, column and position.
  std::string PendingCellError(ROWCOL row, ROWCOL col, const CString& typed, const std::string& reason);

  CEditCnt m_cnt;
  CEsfBaseEditGrid* m_pGrid;  // owned by the container
  std::unique_ptr<CListHandler> m_pHandler;
};
