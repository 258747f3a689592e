/*
 * Turns an HRESULT into the Polish text shown to a person. FormatMessage picks a template in a
 * fixed order: the full disk first, then kMessages through FindText, then kSystemMessages, and
 * last a general text that names the code. It then puts the arguments in place of the markers %1
 * to %9. IsPelError asks the same FindText, so a code listed only in kSystemMessages has words but
 * is no framework error.
 */
#include "framework/objects/pel_message.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/base/disk_reserve.h"
#include "platform/base/text_util.h"

namespace {

// The code is unsigned because a literal such as 0x80004005 does not fit a signed 32-bit field
// without narrowing, which a braced initializer forbids. Each comparison casts it back to HRESULT.
struct MessageEntry {
  uint32_t code;
  const char* text;
};

// %1 is the caller's context (what was being done); the rest says why it failed.
// The system's codes that reach a framework message: words in place of the code, though they are no framework error.
constexpr MessageEntry kSystemMessages[] = {
    {0x80004005, "%1\nOperacja nie powiodła się. Spróbuj ponownie."},
    {0x8007000E, "%1\nZabrakło pamięci. Zamknij inne programy i spróbuj ponownie."},
    {0x80070005, "%1\nBrak uprawnień do wykonania operacji."},
    {0x80070057, "%1\nPrzekazana wartość jest niepoprawna. Sprawdź wpisane dane."},
    {0x80020005, "%1\nWartość jest innego rodzaju, niż oczekiwano (np. tekst w miejscu liczby lub daty). Popraw ją."},
    {0x8002000A, "%1\nWartość wykracza poza zakres, jaki może przyjąć. Popraw ją."},
};

// Searched from the top, and the first match wins, so a second entry for the same code would never
// be reached.
constexpr MessageEntry kMessages[] = {
    {0x80030070, "%1\nBrak miejsca na dysku, na którym jest baza danych."},
    {0x80040E09, "%1\nBaza danych jest tylko do odczytu (plik lub dysk chroniony przed zapisem)."},
    {0x80040F19, "%1\nObiekt jest edytowany przez innego użytkownika."},
    {0x80040F1A, "%1\nDane zostały zmienione lub usunięte przez innego użytkownika."},
    {0x80040F1B, "%1\nWartość nie może zostać zapisana w bazie danych."},
    {0x80040F1C, "%1\nZapis naruszałby spójność danych w bazie."},
    {0x80040F1D, "%1\nBrak uprawnień do wykonania operacji w bazie danych."},
    {0x80040F1E, "%1\nBaza danych jest zajęta przez inną operację. Spróbuj ponownie."},
    {0x80040F1F, "%1\nUpłynął czas oczekiwania na blokadę."},
    {0x80040F20, "%1\nWystąpił błąd bazy danych."},
    {0x80040F2F, "%1\nRekord nie istnieje w bazie danych."},
    {0x80040F34, "%1\nBaza danych odrzuciła polecenie."},
    {0x80040F41, "%1\nNie można rozpocząć transakcji."},
    {0x80040F99, "%1\nOkres jest zamknięty datą blokady ksiąg."},
    {0x800411C9, "%1\nZapis został przerwany."},
    {0x800411EC, "%1\nParametr obiektu nie istnieje."},
    {0x8004134C, "%1\nObiekt nie może być edytowany."},
    {0x80041355, "%1\nOperacja została przerwana w oknie obiektu."},
    {0x8004142C, "%1\nOperacja jest niedostępna."},
    {0x80041501, "%1\nOperacja nie powiodła się."},
    {0x8004152B, "%1\nNazwa jest za długa."},
    {0x80041771, "%1\nPole nie istnieje."},
    {0x800417FD, "%1\nObiekt jest zablokowany w obsłudze dokumentów."},
    {0x800418AC, "%1\nDokument jest niezgodny ze schematem."},
    {0x800418AD, "%1\nNie można usunąć zatwierdzonego elementu sprawozdania."},
    {0x800418AE, "%1\nNie można usunąć zatwierdzonego sprawozdania."},
    {0x800418C2, "%1\nSprawozdanie zostało już przekazane do wysyłki elektronicznej."},
    {0x800418C4, "%1\nNie podano daty sporządzenia."},
    {0x800418C6, "%1\nNie ma podpisanych danych sprawozdania."},
    {0x800418C7, "%1\nNie udało się zapisać pliku."},
    {0x800418C8, "%1\nDefinicja sprawozdania jest niespójna."},
    {0x800418C9, "%1\nPlik nie jest sprawozdaniem finansowym w znanej wersji."},
    {0x800418CB, "%1\nProszę podać unikatową nazwę pliku!"},
    {0x800418E0, "%1\nNumer ma już inny obiekt: wpisz inny albo wybierz numer automatyczny."},
};

}  // namespace

// The text returned is static and still has its markers in it; the caller must not free it.
const char* CPelSmartMessage::FindText(HRESULT code) {
  for (const MessageEntry& m : kMessages)
    if (HRESULT(m.code) == code) return m.text;
  return nullptr;
}

std::string CPelSmartMessage::FormatMessage(HRESULT code, DWORD /*flags*/, DWORD /*language*/,
                                            const std::vector<std::string>& args) {
  std::string text;
  if (code == STG_E_MEDIUMFULL) {
    // This code is in kMessages too, but here NoRoomWords supplies the words; the table's entry
    // serves FindText and IsPelError.
    text = "%1\n" + NoRoomWords("baza danych");
  } else if (const char* found = FindText(code)) {
    text = found;
  } else if (const auto system = std::find_if(std::begin(kSystemMessages), std::end(kSystemMessages),
                                              [code](const MessageEntry& m) { return HRESULT(m.code) == code; });
             system != std::end(kSystemMessages)) {
    text = system->text;
  } else {
    // snprintf cuts off what does not fit, so a longer wording may need a larger buffer. The
    // doubled percent sign leaves a plain %1 for the loop below to fill.
    char general[96];
    // The code only beside words, for whoever the person asks for help.
    std::snprintf(general, sizeof general, "%%1\nOperacja nie powiodła się (kod 0x%08X).", static_cast<unsigned>(code));
    text = general;
  }
  // A single pass over the template: a %1 inside an argument is copied as it is and not expanded
  // again.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      // The digit counts from 1 and the vector from 0: %2 gives n = 1 and takes args[1].
      const size_t n = size_t(text[i + 1] - '1');
      if (n < args.size()) out += args[n];
      // The digit is skipped even when its argument was not passed, so that marker vanishes. A
      // percent sign without a digit from 1 to 9 after it is copied like other text.
      ++i;
    } else {
      out += text[i];
    }
  }
  // After an empty or absent first argument, out still begins with the template's line break here.
  return Trim(out);
}

// For example, 0x80040F19 answers true and 0x80004005 false, though FormatMessage has words for
// both.
bool IsPelError(HRESULT code) { return CPelSmartMessage::FindText(code) != nullptr; }
