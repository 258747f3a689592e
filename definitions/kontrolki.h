// The pages of the element dialog and the controls on them that the definition tables bind, by what each
// holds. Ids repeat across pages (a control is known by page and id together), so one id may have more
// than one name here, one per meaning.
#pragma once

#include <cstdint>

// Pages shared by every kind.
constexpr int32_t ESF_PAGE_GRID = 26237;         // the position grid page
constexpr int32_t ESF_PAGE_ATTACHMENTS = 26243;  // "Załączniki"
constexpr int32_t ESF_PAGE_PKD = 26245;          // "Kody PKD"

// The grid of the position, attachment and user item pages.
constexpr int32_t ESF_CTRL_GRID = 26001;
// The list of PKD codes (dtsf:KodPKD).
constexpr int32_t ESF_CTRL_PKD = 16663;

// Identification: the full name and the seat (dtsf:Siedziba).
constexpr int32_t ESF_CTRL_NAZWA_FIRMY = 13092;
constexpr int32_t ESF_CTRL_SIEDZIBA_WOJEWODZTWO = 16662;
constexpr int32_t ESF_CTRL_SIEDZIBA_POWIAT = 16599;
constexpr int32_t ESF_CTRL_SIEDZIBA_GMINA = 16596;
constexpr int32_t ESF_CTRL_SIEDZIBA_MIEJSCOWOSC = 16600;

// Identification: the Polish address (dtsf:Adres).
constexpr int32_t ESF_CTRL_ADRES_WOJEWODZTWO = 16660;
constexpr int32_t ESF_CTRL_ADRES_POWIAT = 16592;
constexpr int32_t ESF_CTRL_ADRES_GMINA = 16591;
constexpr int32_t ESF_CTRL_ADRES_ULICA = 16585;
constexpr int32_t ESF_CTRL_ADRES_NR_DOMU = 16588;
constexpr int32_t ESF_CTRL_ADRES_NR_LOKALU = 16597;
constexpr int32_t ESF_CTRL_ADRES_MIEJSCOWOSC = 16590;
constexpr int32_t ESF_CTRL_ADRES_KOD_POCZTOWY = 16589;
constexpr int32_t ESF_CTRL_ADRES_POCZTA = 16574;

// Identification: the foreign address (dtsf:AdresPrzedsiebiorcyZagranicznego) and the check box that asks
// for it.
constexpr int32_t ESF_CTRL_ADRES_ZAGRANICZNY = 16620;
constexpr int32_t ESF_CTRL_ZAGR_KOD_KRAJU = 16661;
constexpr int32_t ESF_CTRL_ZAGR_KOD_POCZTOWY = 16594;
constexpr int32_t ESF_CTRL_ZAGR_MIEJSCOWOSC = 16595;
constexpr int32_t ESF_CTRL_ZAGR_ULICA = 16586;
constexpr int32_t ESF_CTRL_ZAGR_NR_DOMU = 16593;
constexpr int32_t ESF_CTRL_ZAGR_NR_LOKALU = 16598;

// Identification, 1-0E: one edit holding NIP or KRS, written by the radio button chosen.
constexpr int32_t ESF_CTRL_NIP_LUB_KRS = 16649;
constexpr int32_t ESF_CTRL_RADIO_NIP = 7018;
constexpr int32_t ESF_CTRL_RADIO_KRS = 7019;
// Identification, 1-2: NIP and KRS in edits of their own.
constexpr int32_t ESF_CTRL_NIP = 7054;
constexpr int32_t ESF_CTRL_KRS = 7055;

// Dates: the limited duration of the entity (tns:P_2, while its check box is on; its end as a date or
// described) and the period the statement covers (tns:P_3).
constexpr int32_t ESF_CTRL_CZAS_OGRANICZONY = 7010;
constexpr int32_t ESF_CTRL_CZAS_OD = 16639;
constexpr int32_t ESF_CTRL_CZAS_DO_DATA = 7029;
constexpr int32_t ESF_CTRL_CZAS_DO = 16640;
constexpr int32_t ESF_CTRL_CZAS_DO_OPISOWO = 7030;
constexpr int32_t ESF_CTRL_CZAS_DO_OPIS = 7031;
constexpr int32_t ESF_CTRL_OKRES_OD = 7012;
constexpr int32_t ESF_CTRL_OKRES_DO = 7013;
// Jednostka inna, on the dates page: the statement holds the combined data of internal units.
constexpr int32_t ESF_CTRL_DANE_LACZNE = 7014;

// Going concern: continued (always written), threatened (always written, and negated) and the threats.
constexpr int32_t ESF_CTRL_GOING_CONCERN = 7011;
constexpr int32_t ESF_CTRL_THREATS = 7048;
constexpr int32_t ESF_CTRL_THREATS_OPIS = 7013;

// Jednostka inna: the statement drawn up after a merger of companies, and the merger's accounting method.
constexpr int32_t ESF_CTRL_POLACZENIE = 7014;
constexpr int32_t ESF_CTRL_POLACZENIE_METODA = 7015;

// The accounting policies, long texts in a row of edits: on the 1-0E pages from the first to the fourth
// ("pozostałe"), on the 1-2 pages of the smaller kinds from their own first one on.
constexpr int32_t ESF_CTRL_ZASADY_1 = 7016;
constexpr int32_t ESF_CTRL_ZASADY_2 = 7017;
constexpr int32_t ESF_CTRL_ZASADY_3 = 7018;
constexpr int32_t ESF_CTRL_ZASADY_4 = 7019;
constexpr int32_t ESF_CTRL_ZASADY_1_V12 = 7017;

// The simplifications the smaller kinds apply (tns:P_4 of Jednostka mała and mikro, tns:P_9 of Jednostka
// mała in the Jednostka inna format).
constexpr int32_t ESF_CTRL_UPROSZCZENIA = 7034;
constexpr int32_t ESF_CTRL_UPROSZCZENIA_INNA = 7035;
