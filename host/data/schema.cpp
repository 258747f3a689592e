// The host database's schema: the module's four tables and the host tables the module reads and
// writes. Declared types decide the VARIANT types the ADO layer hands out (INT, BIT, DATETIME, MONEY,
// NVARCHAR(n), VARBINARY); keys that the data factory assigns are INTEGER PRIMARY KEY AUTOINCREMENT,
// so an id is never given out twice, not even after a delete. The module's value columns take NULL
// (an object may hold one until it is validated); their defaults fill what a new row leaves unset.
#include "host/data/host_database.h"

namespace esf::host {

const char* HostSchemaSql() {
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
  sfn_MiejsceSkladania INT DEFAULT 1
);

CREATE TABLE es_SprawozdanieFinElement (
  sfe_Id INTEGER PRIMARY KEY AUTOINCREMENT,
  sfe_IdNaglowka INT NOT NULL,
  sfe_IdWersja INT DEFAULT 0,
  sfe_Rodzaj INT DEFAULT 0,
  sfe_Zatwierdzony BIT DEFAULT 0,
  sfe_IdSprawozdania INT NULL,
  sfe_XML VARBINARY NULL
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
  sfw_Status INT DEFAULT 0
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

}  // namespace esf::host
