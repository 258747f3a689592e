// The host database's schema: the module's four tables and the host tables the module reads and
// writes, with the user-interface definitions of the list services. Declared types decide the VARIANT types the ADO
// layer hands out (INT, BIT, DATETIME, MONEY, NVARCHAR(n), VARBINARY); keys that the data factory assigns are INTEGER
// PRIMARY KEY AUTOINCREMENT, so an id is never given out twice, not even after a delete. The module's value columns
// take NULL (an object may hold one until it is validated); their defaults fill what a new row leaves unset.
#include <string>

#include "host/data/host_database.h"
#include "platform/ado/ado_bound.h"
#include "platform/com/comdef.h"

namespace esf::host {

// The returned text is a string literal, so the pointer is valid for the whole run and must not be
// freed. It uses plain CREATE statements without IF NOT EXISTS, so it suits an empty database: a
// second run stops at the first table that already exists. The rows at its end come last because
// their tables must exist by then. They give one administrator marked as logged on, no accounting
// lock date and the document-management switch at 0. The user is inserted with id 1, so
// AUTOINCREMENT gives the next user 2.
const char* HostSchemaSql() {
  // The UNIQUE keys carry rules that callers rely on. In pel_blokada a second insert of the same
  // obid, obextra and obtype fails, so of two programs that want one object only one gets the row.
  // In fl_Wartosc an object holds one flag per group: for group 3, type 5, object 10, choosing
  // another flag must change the row, not add one. These key columns are NOT NULL because SQLite
  // treats NULLs in a UNIQUE key as different from each other. No foreign keys are declared, so
  // deleting a statement header does not by itself remove its elements, dispatches or log rows.
  return R"SQL(
-- ---- the module's tables ------------------------------------------------------------------------
CREATE TABLE es_SprawozdanieFinNaglowek (
  sfn_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sfn_Typ INT DEFAULT 0,
  sfn_Wariant INT DEFAULT 0,
  sfn_WersjaTechniczna INT DEFAULT 0,
  sfn_WersjaSchemy NVARCHAR(20) NULL,
  sfn_Nazwa NVARCHAR(250) NULL,
  sfn_IdRoku INT NULL,
  sfn_OkresOd DATETIME NULL,
  sfn_OkresDo DATETIME NULL,
  sfn_DataZatwierdzenia DATETIME NULL,
  sfn_Zatwierdzony BIT DEFAULT 0,
  sfn_Wyeksportowany BIT DEFAULT 0,
  sfn_Importowany BIT DEFAULT 0,
  sfn_WybraneRodzaje INT DEFAULT 0,
  sfn_MiejsceSkladania INT DEFAULT 1,
  sfn_SkrotZatwierdzony NVARCHAR(64) NULL
);

CREATE TABLE es_SprawozdanieFinElement (
  sfe_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sfe_IdNaglowka INT NOT NULL,
  sfe_IdWersja INT DEFAULT 0,
  sfe_Rodzaj INT DEFAULT 0,
  sfe_Zatwierdzony BIT DEFAULT 0,
  sfe_IdSprawozdania INT NULL
);
CREATE INDEX es_SprawozdanieFinElement_Naglowek ON es_SprawozdanieFinElement (sfe_IdNaglowka);

CREATE TABLE es_WysylkaElektroniczna (
  sfw_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sfw_IdNaglowka INT NOT NULL,
  sfw_XMLPodpisany VARBINARY NULL,
  sfw_NrReferencyjny NVARCHAR(100) NULL,
  sfw_WyslanyData DATETIME NULL,
  sfw_Upo VARBINARY NULL,
  sfw_UpoData DATETIME NULL,
  sfw_UpoZrodlo INT NULL,
  sfw_PaczkaZip VARBINARY NULL,
  sfw_Status INT DEFAULT 0,
  sfw_SkrotWysylki NVARCHAR(64) NULL,
  sfw_PaczkaWysylana VARBINARY NULL
);
CREATE INDEX es_WysylkaElektroniczna_Naglowek ON es_WysylkaElektroniczna (sfw_IdNaglowka);

CREATE TABLE es_WysylkaElektronicznaLog (
  sfwl_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sfwl_IdWysylki INT NOT NULL,
  sfwl_Data DATETIME NULL,
  sfwl_Opis NVARCHAR(1000) NULL
);
CREATE INDEX es_WysylkaElektronicznaLog_Wysylka ON es_WysylkaElektronicznaLog (sfwl_IdWysylki);

-- ---- object locks, change log, own flags --------------------------------------------------------
CREATE TABLE pel_blokada (
  obid INT NOT NULL,
  obextra INT NOT NULL,
  obtype INT NOT NULL,
  workstation NVARCHAR(50) NULL,
  username NVARCHAR(100) NULL,
  -- The holding process, so that a lock whose process has died can be told from a live one.
  processid INT NULL,
  processmark NVARCHAR(200) NULL,
  -- Seconds since 1970 (UTC) when the holder's lease runs out unless it renews it; a row whose lease ran
  -- out may be taken by anyone.
  leaseend INT NULL,
  CONSTRAINT pel_blokada_klucz UNIQUE (obid, obextra, obtype)
);

CREATE TABLE pel_Szpieg (
  pels_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  pels_TypObiektu INT NULL,
  pels_TypObiektuEx INT NULL,
  pels_IdObiektu INT NULL,
  pels_NazwaObiektu NVARCHAR(250) NULL,
  pels_TypOperacji INT NULL,
  pels_CzasOperacji FLOAT NULL,
  pels_IdUzytkownika INT NULL,
  pels_PoziomUprawnienUzytkownik NVARCHAR(100) NULL,
  pels_PoziomUprawnienIdUzytkownika INT NULL,
  pels_Uzytkownik NVARCHAR(100) NULL,
  pels_Stanowisko NVARCHAR(50) NULL,
  pels_ObiektXml VARBINARY NULL  -- the snapshot as ISO-8859-2 bytes, the encoding it declares
);

-- Host parameter 277: which object types the change log records, and how much.
CREATE TABLE pel_SzpiegParametr (
  pelspt_Typ INT NOT NULL,
  pelspt_TypEx INT NOT NULL DEFAULT 0,
  pelspt_Stan INT NOT NULL DEFAULT 0,
  CONSTRAINT pel_SzpiegParametr_klucz UNIQUE (pelspt_Typ, pelspt_TypEx)
);

CREATE TABLE fl__Flagi (
  flg_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  flg_IdGrupy INT NOT NULL,
  flg_Numer INT NOT NULL,
  flg_Text NVARCHAR(50) NULL,
  flg_Domyslna BIT NOT NULL DEFAULT 0,
  flg_DomyslnyKomentarz NVARCHAR(1000) NULL,
  flg_IdUprNadaj INT NULL,
  flg_IdUprZdejmij INT NULL
);

CREATE TABLE fl_Wartosc (
  flw_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  flw_IdGrupyFlag INT NOT NULL,
  flw_TypObiektu INT NOT NULL,
  flw_IdObiektu INT NOT NULL,
  flw_IdFlagi INT NOT NULL,
  flw_Komentarz NVARCHAR(1000) NULL,
  flw_IdUzytkownika INT NULL,
  flw_CzasOstatniejZmiany DATETIME NULL,
  CONSTRAINT fl_Wartosc_klucz UNIQUE (flw_IdGrupyFlag, flw_TypObiektu, flw_IdObiektu)
);

-- ---- print templates ----------------------------------------------------------------------------
CREATE TABLE wy_Wzorzec (
  wzw_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  wzw_Typ INT NOT NULL,
  wzw_Nazwa NVARCHAR(100) NULL
);
CREATE VIEW vwp_wy_Wzorzec AS SELECT wzw_Id, wzw_Typ, wzw_Nazwa FROM wy_Wzorzec;

CREATE TABLE wy_WzDomyslny (
  wzd_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  wzd_Typ INT NOT NULL,
  wzd_WzorzecId INT NOT NULL,
  wzd_NazwaKomputera NVARCHAR(50) NOT NULL DEFAULT ''
);

-- ---- host statements and fiscal years -----------------------------------------------------------
CREATE TABLE sf_Sprawozdanie (
  sf_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sf_Nazwa NVARCHAR(50) NULL,
  sf_EsfTypZrodla INT NULL
);

CREATE TABLE pd_RokObrotowy (
  robr_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  robr_Nazwa NVARCHAR(50) NULL,
  robr_DataOd DATETIME NOT NULL,
  robr_DataDo DATETIME NOT NULL,
  robr_WariantRZS INT NULL,
  robr_WariantPP INT NULL,
  robr_Biezacy BIT NOT NULL DEFAULT 0
);

-- ---- company data and dictionaries --------------------------------------------------------------
CREATE TABLE sl_Panstwo (
  pa_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  pa_Nazwa NVARCHAR(100) NULL,
  pa_KodPanstwaUE NVARCHAR(2) NULL
);

CREATE TABLE sl_Wojewodztwo (
  woj_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  woj_Nazwa NVARCHAR(50) NULL
);

CREATE TABLE sl_Gmina (
  gm_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  gm_Nazwa NVARCHAR(100) NULL,
  gm_Powiat NVARCHAR(100) NULL,
  gm_IdWojewodztwa INT NULL
);

CREATE TABLE sl_KrajPochodzenia (
  krp_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  krp_Kod NVARCHAR(2) NULL,
  krp_Nazwa NVARCHAR(100) NULL
);

CREATE TABLE sl_KodPKD (
  pkd_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  pkd_Kod NVARCHAR(10) NOT NULL,
  pkd_Opis NVARCHAR(500) NULL
);

CREATE TABLE adr__Ewid (
  adr_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  adr_TypAdresu INT NOT NULL,
  adr_IdObiektu INT NOT NULL,
  adr_NIP NVARCHAR(20) NULL,
  adr_NazwaPelna NVARCHAR(250) NULL,
  adr_Ulica NVARCHAR(100) NULL,
  adr_NrDomu NVARCHAR(20) NULL,
  adr_NrLokalu NVARCHAR(20) NULL,
  adr_Kod NVARCHAR(10) NULL,
  adr_Miejscowosc NVARCHAR(100) NULL,
  adr_Poczta NVARCHAR(100) NULL,
  adr_IdPanstwo INT NULL,
  adr_IdWojewodztwo INT NULL,
  adr_IdGminy INT NULL
);

-- ---- users, rights, parameters, sessions --------------------------------------------------------
-- The logged-on user is the user marked uz_Zalogowany (the lowest id when several are).
-- An administrator holds every right; any other user the rights listed for him.
CREATE TABLE pd_Uzytkownik (
  uz_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uz_Nazwa NVARCHAR(100) NOT NULL,
  uz_Administrator BIT NOT NULL DEFAULT 0,
  uz_Zalogowany BIT NOT NULL DEFAULT 0,
  uz_IdPoziomuUprawnien INT NULL,
  uz_RodzajInfoOWierszachListy INT NOT NULL DEFAULT 0
);

CREATE TABLE pd_UzytkownikUprawnienie (
  uzu_IdUzytkownika INT NOT NULL,
  uzu_IdUprawnienia INT NOT NULL,
  CONSTRAINT pd_UzytkownikUprawnienie_klucz UNIQUE (uzu_IdUzytkownika, uzu_IdUprawnienia)
);

-- Host parameter 240: the accounting lock date (NULL: nothing locked).
CREATE TABLE bl_Blokada (
  bl_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  bl_BlokadaKlv DATETIME NULL
);

-- Host parameter 716: the document-management switch.
CREATE TABLE sy_Parametr (
  syp_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  syp_PdmType INT NOT NULL DEFAULT 0
);

-- One row per open connection of the host (ss_spid is the connection's @@SPID).
CREATE TABLE pd_Sesja (
  ss_spid INT NOT NULL PRIMARY KEY,
  ss_IdUzytkownika INT NULL,
  ss_data_blokady_rach DATETIME NULL
);

-- ---- first data ---------------------------------------------------------------------------------
INSERT INTO pd_Uzytkownik (uz_Id, uz_Nazwa, uz_Administrator, uz_Zalogowany) VALUES (1, 'Administrator', 1, 1);
INSERT INTO bl_Blokada (bl_Id, bl_BlokadaKlv) VALUES (1, NULL);
INSERT INTO sy_Parametr (syp_Id, syp_PdmType) VALUES (1, 0);
)SQL";
}

// This needs es_SprawozdanieFinElement from HostSchemaSql, because SQLite refuses a trigger on a
// table that does not exist. By the piece rule, an XML of 2.5 MiB takes three rows: numbers 0 and
// 1 with 1 MiB each and number 2 with the remaining half. A reader must join them in sfex_Numer
// order to get the XML back.
const char* HostPartPiecesSchemaSql() {
  // The primary key begins with the element id, so it serves both the ordered reading of one
  // element's pieces and the trigger's delete, and no further index is needed. The trigger body
  // holds a semicolon of its own, so the text must be run by SQLite's own statement parser and not
  // be cut at each semicolon. A REPLACE of an element row fires a delete trigger only when
  // SQLite's recursive_triggers setting is on.
  return R"SQL(
-- A part's stored XML, in pieces of at most 1 MiB numbered from 0 (interfaces/stored_parts.h): apart
-- from its element row, which is then written without it. An element takes its pieces with it.
CREATE TABLE es_SprawozdanieFinElementXml (
  sfex_IdElementu INT NOT NULL,
  sfex_Numer INT NOT NULL,
  sfex_Dane VARBINARY NULL,
  PRIMARY KEY (sfex_IdElementu, sfex_Numer)
);
CREATE TRIGGER es_SprawozdanieFinElement_Xml AFTER DELETE ON es_SprawozdanieFinElement
BEGIN
  DELETE FROM es_SprawozdanieFinElementXml WHERE sfex_IdElementu = OLD.sfe_Id;
END;
)SQL";
}

// The tables are tied together by numbers, which the rows at the end must keep in step. A menu
// item, toolbar button, icon or shortcut names an operation id, and ui_Operacja turns that id into
// a command string. For example, the shortcut with key 80 and Ctrl names operation 4, whose string
// is '#13360', and the menu item 'Drukuj' names the same operation. Renumbering an operation
// therefore means changing each of these rows too.
const char* HostListSchemaSql() {
  // Positions count from 0 without gaps within each uif_Worek, so a parent index equals the
  // parent's uif_Pozycja: the menu's 'Dodaj' has parent 0, which is 'Sprawozdanie'. An item put in
  // the middle shifts the later positions and any parent index that points to them. The conditions
  // in ui_Filtr name columns of es_SprawozdanieFinNaglowek as text, so renaming such a column
  // means changing these rows. The captions hold Polish letters, so the compiler must keep this
  // literal in UTF-8.
  return R"SQL(
-- ---- user-interface definitions of the list services --------------------------------------------
-- One row per module window. uim_ProgId names the service class the host opens for the module (the
-- host gives the service the module id); uim_Program 2 marks a program module.
CREATE TABLE ui_Modul (
  uim_Id INTEGER PRIMARY KEY,
  uim_ProgId NVARCHAR(100) NULL,
  uim_IdWzorca INT NULL,
  uim_Tytul NVARCHAR(100) NULL,
  uim_Podtytul NVARCHAR(200) NULL,
  uim_SchematKolorow INT NOT NULL DEFAULT 0,
  uim_FiltrWymagany BIT NOT NULL DEFAULT 0,
  uim_Program INT NOT NULL DEFAULT 0
);

-- Menu (uif_Worek 0), toolbar (1) and context-menu (2) items of a module, in uif_Pozycja order;
-- uif_PozycjaOjca is the index of the parent item among the module's items of the same kind.
CREATE TABLE ui_Funkcja (
  uif_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uif_IdModulu INT NOT NULL,
  uif_Worek INT NOT NULL,
  uif_Pozycja INT NOT NULL,
  uif_PozycjaOjca INT NULL,
  uif_Styl INT NOT NULL DEFAULT 0,
  uif_Napis NVARCHAR(100) NULL,
  uif_TypOperacji INT NULL,
  uif_IdOperacji INT NULL,
  uif_Rozwijaj BIT NOT NULL DEFAULT 0,
  uif_OdRazuMenu BIT NOT NULL DEFAULT 0,
  uif_Parametr NVARCHAR(200) NULL,
  uif_Podwidok INT NOT NULL DEFAULT 0,
  uif_Domyslna BIT NOT NULL DEFAULT 0
);
CREATE INDEX ui_Funkcja_Modul ON ui_Funkcja (uif_IdModulu, uif_Worek);

-- Operations by string id: "#" and a command id, a name of the service's command table, or the number
-- of an extension.
CREATE TABLE ui_Operacja (
  uio_Id INTEGER PRIMARY KEY,
  uio_StrId NVARCHAR(100) NOT NULL
);

CREATE TABLE ui_Ikona (
  uik_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uik_TypPolecenia INT NOT NULL,
  uik_IdPolecenia INT NOT NULL,
  uik_IdSerwisu INT NULL,
  uik_URL NVARCHAR(200) NULL,
  uik_Ikona VARBINARY NULL
);

-- Keyboard shortcuts of a module: a virtual-key code and its modifiers.
CREATE TABLE ui_SkrotModul (
  uis_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uis_IdModulu INT NOT NULL,
  uis_IdOperacji INT NULL,
  uis_TypOperacji INT NULL,
  uis_Klawisz INT NOT NULL,
  uis_Alt BIT NOT NULL DEFAULT 0,
  uis_Ctrl BIT NOT NULL DEFAULT 0,
  uis_Shift BIT NOT NULL DEFAULT 0
);

-- Predefined filters: a name and a condition on the module's list.
CREATE TABLE ui_Filtr (
  uil_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uil_IdModulu INT NOT NULL,
  uil_Nazwa NVARCHAR(100) NULL,
  uil_Sql NVARCHAR(2000) NULL
);

-- The filter each user chose last in a module (uiu_ServiceId holds the module id).
CREATE TABLE ui_FiltrModul (
  uiu_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uiu_UserId INT NOT NULL,
  uiu_ServiceId INT NOT NULL,
  uiu_FilterId INT NULL,
  CONSTRAINT ui_FiltrModul_klucz UNIQUE (uiu_UserId, uiu_ServiceId)
);

CREATE TABLE ui_ModulPowiazany (
  uimp_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  uimp_IdModulu INT NOT NULL,
  uimp_Pozycja INT NOT NULL DEFAULT 0,
  uimp_IdObiektu INT NOT NULL DEFAULT 0,
  uimp_Typ INT NOT NULL DEFAULT 0,
  uimp_Styl INT NOT NULL DEFAULT 0,
  uimp_Napis NVARCHAR(100) NULL
);

-- SQL extensions a user defined: a statement run on the list's selected rows.
CREATE TABLE roz_RozszerzenieSql (
  rozs_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  rozs_Nazwa NVARCHAR(100) NULL,
  rozs_Polecenie NVARCHAR(4000) NULL,
  rozs_Multiwybor BIT NOT NULL DEFAULT 0,
  rozs_Komunikat NVARCHAR(500) NULL,
  rozs_Odswiezanie BIT NOT NULL DEFAULT 0,
  rozs_TytulOknaParametrow NVARCHAR(200) NULL
);

-- A view's stored configuration: one row per section, user and module.
CREATE TABLE vwcg_KonfiguracjaWidoku (
  vwcg_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  vwcg_Section NVARCHAR(200) NOT NULL,
  vwcg_User INT NOT NULL,
  vwcg_Service INT NOT NULL DEFAULT 0,
  vwcg_Data VARBINARY NULL,
  vwcg_FiltersData VARBINARY NULL,
  CONSTRAINT vwcg_KonfiguracjaWidoku_klucz UNIQUE (vwcg_Section, vwcg_User, vwcg_Service)
);

-- ---- the statement list's module ----------------------------------------------------------------
INSERT INTO ui_Modul (uim_Id, uim_ProgId, uim_IdWzorca, uim_Tytul, uim_Podtytul, uim_SchematKolorow, uim_FiltrWymagany,
                      uim_Program)
  VALUES (1, 'Kalvero.SprawozdaniaFinansoweSvc.1', 1, 'Sprawozdania finansowe', 'e-Sprawozdania', 0, 0, 0);
INSERT INTO ui_Operacja (uio_Id, uio_StrId) VALUES
  (1, '#13312'), (2, '#13328'), (3, '#13344'), (4, '#13360'), (5, '#13392');
INSERT INTO ui_Funkcja (uif_IdModulu, uif_Worek, uif_Pozycja, uif_PozycjaOjca, uif_Styl, uif_Napis, uif_TypOperacji,
                        uif_IdOperacji, uif_Podwidok, uif_Domyslna) VALUES
  (1, 0, 0, NULL, 0, 'Sprawozdanie', NULL, NULL, 0, 0),
  (1, 0, 1, 0, 0, 'Dodaj', 1, 1, 0, 0),
  (1, 0, 2, 0, 0, 'Popraw', 1, 2, 0, 0),
  (1, 0, 3, 0, 0, 'Usuń', 1, 3, 0, 0),
  (1, 0, 4, 0, 1, NULL, NULL, NULL, 0, 0),
  (1, 0, 5, 0, 0, 'Drukuj', 1, 4, 0, 0),
  (1, 1, 0, NULL, 0, 'Dodaj', 1, 1, 0, 0),
  (1, 1, 1, NULL, 0, 'Popraw', 1, 2, 0, 0),
  (1, 1, 2, NULL, 0, 'Usuń', 1, 3, 0, 0),
  (1, 2, 0, 0, 0, 'Popraw', 1, 2, 0, 1),
  (1, 2, 1, 0, 0, 'Dodaj', 1, 1, 0, 0),
  (1, 2, 2, 0, 0, 'Powiel', 1, 5, 0, 0),
  (1, 2, 3, 0, 1, NULL, NULL, NULL, 0, 0),
  (1, 2, 4, 0, 0, 'Usuń', 1, 3, 0, 0);
INSERT INTO ui_Ikona (uik_TypPolecenia, uik_IdPolecenia, uik_IdSerwisu, uik_URL) VALUES
  (1, 1, 1, 'skin://#13312'), (1, 2, 1, 'skin://#13328'), (1, 3, 1, 'skin://#13344');
-- Insert adds, Delete deletes, Ctrl+P prints.
INSERT INTO ui_SkrotModul (uis_IdModulu, uis_IdOperacji, uis_TypOperacji, uis_Klawisz, uis_Alt, uis_Ctrl, uis_Shift) VALUES
  (1, 1, 1, 45, 0, 0, 0), (1, 3, 1, 46, 0, 0, 0), (1, 4, 1, 80, 0, 1, 0);
INSERT INTO ui_Filtr (uil_IdModulu, uil_Nazwa, uil_Sql) VALUES
  (1, 'Zatwierdzone', 'sfn_Zatwierdzony = 1'),
  (1, 'Niezatwierdzone', 'sfn_Zatwierdzony = 0'),
  (1, 'Wyeksportowane', 'sfn_Wyeksportowany = 1');
INSERT INTO ui_ModulPowiazany (uimp_IdModulu, uimp_Pozycja, uimp_IdObiektu, uimp_Typ, uimp_Styl, uimp_Napis) VALUES
  (1, 0, 2, 1, 0, 'Rok obrotowy');
)SQL";
}

// One ks_Zapis row holds both sides of a posting, so debits and credits agree by construction:
// 100.00 with debit account 5 and credit account 7 adds 100.00 to each side. The year is stored
// beside the date, and no constraint compares the two, so the code that writes a posting must
// choose the year whose dates hold zap_Data. ks_Zapis_Rok lets one year be read without going
// through the postings of the others.
const char* HostLedgerSchemaSql() {
  // The key on statement and sfp_Lp gives each position its own place in the tree order. SQLite
  // checks it row by row, even within one UPDATE, so adding 1 to the places 3 and 4 together can
  // fail when 3 becomes 4 while the old 4 is still there. To make room, move the rows from the
  // last one down or pass through unused numbers. The key of ks_BilansOtwarcia likewise means that
  // a changed opening balance updates its row instead of adding a second.
  return R"SQL(
-- ---- the ledger -----------------------------------------------------------------------------------
-- The chart of accounts, one for every fiscal year; an account is known by its number.
CREATE TABLE ks_Konto (
  ks_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  ks_Numer NVARCHAR(30) NOT NULL,
  ks_Nazwa NVARCHAR(250) NULL,
  CONSTRAINT ks_Konto_Numer UNIQUE (ks_Numer)
);

-- Opening balances: one row per fiscal year and account, the debit and the credit side.
CREATE TABLE ks_BilansOtwarcia (
  bo_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  bo_IdRoku INT NOT NULL,
  bo_IdKonta INT NOT NULL,
  bo_Wn MONEY NOT NULL DEFAULT 0,
  bo_Ma MONEY NOT NULL DEFAULT 0,
  CONSTRAINT ks_BilansOtwarcia_klucz UNIQUE (bo_IdRoku, bo_IdKonta)
);

-- Postings: the amount goes to the debit of one account and to the credit of another, in the fiscal
-- year whose dates hold zap_Data.
CREATE TABLE ks_Zapis (
  zap_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  zap_IdRoku INT NOT NULL,
  zap_Data DATETIME NOT NULL,
  zap_IdKontaWn INT NOT NULL,
  zap_IdKontaMa INT NOT NULL,
  zap_Kwota MONEY NOT NULL,
  zap_Opis NVARCHAR(250) NULL
);
CREATE INDEX ks_Zapis_Rok ON ks_Zapis (zap_IdRoku);

-- ---- positions of the host statement definitions -------------------------------------------------
-- In tree order (sfp_Lp): the position id of the module's tables (NULL for a user row, titled
-- sfp_Nazwa), its level, and the formula of its amounts over the ledger (host/ledger/formula.h).
CREATE TABLE sf_Pozycja (
  sfp_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sfp_IdSprawozdania INT NOT NULL,
  sfp_Lp INT NOT NULL,
  sfp_IdXmlDef INT NULL,
  sfp_Poziom INT NOT NULL,
  sfp_Nazwa NVARCHAR(250) NULL,
  sfp_Formula NVARCHAR(1000) NULL,
  CONSTRAINT sf_Pozycja_klucz UNIQUE (sfp_IdSprawozdania, sfp_Lp)
);
)SQL";
}

// Definitions, tab pages and fields have keys without AUTOINCREMENT, so their ids may be given by
// whoever inserts them. If an id is left out, SQLite takes the highest one plus 1, so the id of a
// deleted last row can come back. Objects and positions use AUTOINCREMENT, and their ids are not
// reused.
const char* HostDefinableSchemaSql() {
  // A subtype id links three tables. If a field has fop_IdPodtypu 4, its grid shows the fo_Pozycja
  // rows of the object with fopz_IdPodtypu 4, and the fields of those rows come from the
  // definition whose fod_IdPodtypu is 4. The 0 default of both columns on the definition side
  // stands for no subtype. The value columns of fo_Obiekt take NULL, so an object can be stored
  // with only the values its definition uses.
  return R"SQL(
-- ---- definable objects ----------------------------------------------------------------------------
-- A definition: its code and title, fod_Tryb 0 ordinary, 1 unbound, 2 parameter, 3 compact. A subtype's
-- definition (the fields of its positions) carries the subtype id in fod_IdPodtypu.
CREATE TABLE fo_Definicja (
  fod_Id INTEGER PRIMARY KEY,
  fod_Kod NVARCHAR(20) NOT NULL,
  fod_Tytul NVARCHAR(100) NULL,
  fod_Tryb INT NOT NULL DEFAULT 0,
  fod_FormatNumeracji INT NOT NULL DEFAULT -1,
  fod_IdPodtypu INT NOT NULL DEFAULT 0
);
-- The tab pages of a definition, in foz_Lp order.
CREATE TABLE fo_Zakladka (
  foz_Id INTEGER PRIMARY KEY,
  foz_IdDefinicji INT NOT NULL,
  foz_Lp INT NOT NULL,
  foz_Nazwa NVARCHAR(100) NOT NULL
);
-- The fields of a definition, in fop_Lp order; fop_IdZakladki NULL: a field on no tab page. fop_Rodzaj
-- is the kind (0 to 20); fop_TrybSiatki 0 shown, 1 second set, 2 hidden; fop_Sql and fop_Filtr the
-- select SQL (id, text) with its "{filtr}" condition, or the link of a link field; fop_IdPodtypu the
-- subtype whose positions a subtype grid shows.
CREATE TABLE fo_Pole (
  fop_Id INTEGER PRIMARY KEY,
  fop_IdDefinicji INT NOT NULL,
  fop_IdZakladki INT NULL,
  fop_Lp INT NOT NULL,
  fop_Nazwa NVARCHAR(50) NOT NULL,
  fop_Rodzaj INT NOT NULL,
  fop_Etykieta NVARCHAR(100) NULL,
  fop_NaglowekKolumny NVARCHAR(100) NULL,
  fop_Wymagane BIT NOT NULL DEFAULT 0,
  fop_Widoczne BIT NOT NULL DEFAULT 1,
  fop_PelnyWiersz BIT NOT NULL DEFAULT 0,
  fop_TrybSiatki INT NOT NULL DEFAULT 0,
  fop_Wiersze INT NOT NULL DEFAULT 1,
  fop_Kolumna NVARCHAR(50) NULL,
  fop_DlugoscMax INT NOT NULL DEFAULT 0,
  fop_TylkoOdczyt BIT NOT NULL DEFAULT 0,
  fop_Sql NVARCHAR(2000) NULL,
  fop_Filtr NVARCHAR(2000) NULL,
  fop_Tekst NVARCHAR(200) NULL,
  fop_StylLacza INT NOT NULL DEFAULT 0,
  fop_IdSlownika INT NOT NULL DEFAULT 0,
  fop_IdPodtypu INT NOT NULL DEFAULT 0,
  fop_Podsumowanie BIT NOT NULL DEFAULT 0
);
-- Definable objects: one row per object, with a column for a value of every field kind.
CREATE TABLE fo_Obiekt (
  foo_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  foo_IdDefinicji INT NOT NULL,
  foo_Tekst NVARCHAR(200) NULL,
  foo_Kwota MONEY NULL,
  foo_Kwota2 MONEY NULL,
  foo_Data DATETIME NULL,
  foo_Wybor INT NULL,
  foo_Znacznik BIT NULL,
  foo_Numer NVARCHAR(30) NULL,
  foo_Kontrahent INT NULL,
  foo_Towar INT NULL,
  foo_Konto INT NULL,
  foo_Pracownik INT NULL,
  foo_Dokument INT NULL,
  foo_Slownik INT NULL,
  foo_Osoba INT NULL,
  foo_Parametr NVARCHAR(200) NULL
);
-- Positions of a subtype of a definable object, in fopz_Lp order.
CREATE TABLE fo_Pozycja (
  fopz_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  fopz_IdObiektu INT NOT NULL,
  fopz_IdPodtypu INT NOT NULL,
  fopz_Lp INT NOT NULL DEFAULT 0,
  fopz_Tekst NVARCHAR(200) NULL,
  fopz_Kwota MONEY NULL,
  fopz_Data DATETIME NULL,
  fopz_Wybor INT NULL,
  fopz_Znacznik BIT NULL
);
)SQL";
}

// Each table has the shape a lookup lists, an id and a text. The text is NOT NULL, so every record
// has something to show and to search by. It is not unique: two contractors may have the same
// name, and only the id tells them apart. These tables must exist before HostLookupIndexSql is
// run, since it puts indexes on all four.
const char* HostRecordSchemaSql() {
  // AUTOINCREMENT matters here because other rows keep these ids, for instance fo_Obiekt in
  // foo_Kontrahent. If contractor 5 is deleted, the next one gets 6 at the lowest, so an object
  // that still holds 5 finds no record instead of a different contractor.
  return R"SQL(
-- ---- records the lookup fields pick -------------------------------------------------------------
-- Contractors, goods, employees and documents (accounts are the ledger's ks_Konto).
CREATE TABLE kh_Kontrahent (
  kh_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  kh_Nazwa NVARCHAR(250) NOT NULL
);
CREATE TABLE tw_Towar (
  tw_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  tw_Nazwa NVARCHAR(250) NOT NULL
);
CREATE TABLE pr_Pracownik (
  pr_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  pr_Nazwa NVARCHAR(250) NOT NULL
);
CREATE TABLE dok_Dokument (
  dok_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  dok_NumerPelny NVARCHAR(100) NOT NULL
);
)SQL";
}

// The table is made here without its counter column, which HostNumberingCounterSql adds, so this
// text has to run first. Putting the column here as well would make that later ALTER TABLE fail
// with a duplicate column.
const char* HostNumberingSchemaSql() {
  // The pattern may be NULL while the name may not, so code that reads a format must be ready for
  // one without a pattern.
  return R"SQL(
-- ---- numbering formats ---------------------------------------------------------------------------
-- A format by which definable objects are numbered: its name and its pattern.
CREATE TABLE fo_FormatNumeracji (
  fon_Id INTEGER PRIMARY KEY,
  fon_Nazwa NVARCHAR(100) NOT NULL,
  fon_Wzor NVARCHAR(100) NULL
);
)SQL";
}

// This can be run once per database: SQLite has no IF NOT EXISTS for ADD COLUMN, and a second run
// fails because the column is already there.
const char* HostNumberingCounterSql() {
  // SQLite adds a NOT NULL column only with a default that is not NULL, so the DEFAULT is
  // required. It also fills the formats already stored: they start with 0 as the last number
  // given, and the first object saved after that takes 1.
  return R"SQL(
-- The last number a format gave: a new object takes the next one when it is saved.
ALTER TABLE fo_FormatNumeracji ADD COLUMN fon_Licznik INT NOT NULL DEFAULT 0;
)SQL";
}

// The index on the hash makes the check for an earlier load a quick search. It is deliberately not
// UNIQUE: a file loaded again on request adds a second row with the same hash, and a unique key
// would refuse it.
const char* HostLedgerFileSchemaSql() {
  // A SHA-256 value is 32 bytes, which written as hexadecimal digits gives the 64 characters of
  // kwp_Skrot. The comparison is by exact text, so the digits must be written in the same letter
  // case each time, or the same file would look new.
  return R"SQL(
-- The ledger files loaded, by the SHA-256 of their content: the same file is not loaded twice unasked.
CREATE TABLE ks_WczytanyPlik (
  kwp_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  kwp_Skrot NVARCHAR(64) NOT NULL,
  kwp_Plik NVARCHAR(1000) NULL,
  kwp_Data DATETIME NOT NULL
);
CREATE INDEX ix_ks_WczytanyPlik_Skrot ON ks_WczytanyPlik (kwp_Skrot);
)SQL";
}

// Rows belong to an object and to a field, not to a subtype as in fo_Pozycja, so one object can
// keep separate rows for two grid fields. Reading a grid therefore needs both fow_IdObiektu and
// fow_IdPola in the condition. The index covers the object alone, and the field is then picked out
// among that object's rows.
const char* HostGridRowSchemaSql() {
  // fow_Lp defaults to 0 and is not unique, so rows may share a place. SQL leaves the order of
  // such rows open, and a reader who needs a fixed order must sort by fow_Id as well. Nothing in
  // this text removes the rows when their object is deleted.
  return R"SQL(
-- ---- rows of editable list grids -----------------------------------------------------------------
-- The rows a definable object keeps in an editable list grid field (kind 15), in fow_Lp order: the
-- object (fow_IdObiektu), the field of its definition (fow_IdPola, an fo_Pole row) and the row's values.
CREATE TABLE fo_Wiersz (
  fow_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  fow_IdObiektu INT NOT NULL,
  fow_IdPola INT NOT NULL,
  fow_Lp INT NOT NULL DEFAULT 0,
  fow_Tekst NVARCHAR(200) NULL,
  fow_Kwota MONEY NULL,
  fow_Data DATETIME NULL,
  fow_Znacznik BIT NULL
);
CREATE INDEX fo_Wiersz_Obiekt ON fo_Wiersz (fow_IdObiektu);
)SQL";
}

// This has to run after HostSchemaSql, HostLedgerSchemaSql and HostRecordSchemaSql, which create
// the six tables. It may be run again without error, but IF NOT EXISTS looks at the name only: an
// index already there keeps its old expression, which is why HostLookupIndexRenewSql drops the
// indexes first.
const char* HostLookupIndexSql() {
  // A lookup reads the records whose text begins with what was typed, in any case of A to Z and of the Polish
  // letters: an office's chart of accounts runs to a million, and only the few shown may be read. The indexes
  // are on the texts folded as the lookups fold them (AdoFoldedSql), which SQLite's own functions compute, so that
  // any program may write these tables.
  static const std::string sql = [] {
    // A new table for lookups needs a row here, and its index name also belongs in the DROP list
    // of HostLookupIndexRenewSql. The three texts go into the SQL as they stand, without quoting,
    // so they must be plain identifiers. SQLite keeps index and table names in one namespace, so
    // an index may not be named like a table.
    const struct {
      const char *name, *table, *column;
    } indexes[] = {
        {"ks_Konto_NumerLookup", "ks_Konto", "ks_Numer"},
        {"kh_Kontrahent_NazwaLookup", "kh_Kontrahent", "kh_Nazwa"},
        {"tw_Towar_NazwaLookup", "tw_Towar", "tw_Nazwa"},
        {"pr_Pracownik_NazwaLookup", "pr_Pracownik", "pr_Nazwa"},
        {"dok_Dokument_NumerLookup", "dok_Dokument", "dok_NumerPelny"},
        {"sl_Gmina_NazwaLookup", "sl_Gmina", "gm_Nazwa"},
    };
    // Collects one statement for each row of the array, six in all, each ended by a semicolon so
    // that they can be run as one script.
    std::string out;
    // The third row, for example, gives CREATE INDEX IF NOT EXISTS tw_Towar_NazwaLookup ON
    // tw_Towar, followed in brackets by the folding expression over tw_Nazwa. SQLite uses an index
    // on an expression only when the query contains the same expression, so the expression is
    // taken from AdoFoldedSql and not written out here. A change to that function leaves the
    // indexes already stored in databases unmatched until they are dropped and made again. The
    // expression is turned back to UTF-8 to match the rest of the text.
    for (const auto& index : indexes)
      out += std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " ON " + index.table + " (" +
             _com_util::ToUtf8(AdoFoldedSql(_com_util::FromUtf8(index.column))) + ");\n";
    // The function around this runs once, on the first call, and its result becomes the static
    // string. C++ makes other threads wait for that first run, and if it throws, the next call
    // starts it anew.
    return out;
  }();
  // The pointer leads into the static string, which is not changed after it is built, so callers
  // may keep it until the program ends and must not free it.
  return sql.c_str();
}

// The script holds twelve statements, six drops and then the six creates. The drops must come
// first, since the creates would otherwise skip each name that exists and leave the old folding in
// place. IF EXISTS lets the script work on a database that lacks some or all of the indexes.
// SQLite can undo both kinds of statement, so running the script in one transaction avoids ending
// with indexes dropped but not made again.
const char* HostLookupIndexRenewSql() {
  // The indexes of schema 15 folded A to Z only: dropped, and made again as the lookups now fold.
  static const std::string sql =
      std::string(
          "DROP INDEX IF EXISTS ks_Konto_NumerLookup; DROP INDEX IF EXISTS kh_Kontrahent_NazwaLookup;"
          "DROP INDEX IF EXISTS tw_Towar_NazwaLookup; DROP INDEX IF EXISTS pr_Pracownik_NazwaLookup;"
          "DROP INDEX IF EXISTS dok_Dokument_NumerLookup; DROP INDEX IF EXISTS sl_Gmina_NazwaLookup;") +
      HostLookupIndexSql();
  // As in HostLookupIndexSql, the text is built on the first call and belongs to the function. It
  // contains its own copy of the create statements, so the two returned pointers do not depend on
  // each other.
  return sql.c_str();
}

}  // namespace esf::host
