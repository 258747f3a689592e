// The host's lookup-while-typing classes and lookup classes of contractors (kh_Kontrahent), goods
// (tw_Towar), accounts (ks_Konto), employees (pr_Pracownik) and documents (dok_Dokument), built into
// the host: creating one of their class ids in the host's process gives these objects.
//
// Both kinds list the records of a select SQL whose first column is the id and second the text: the
// SQL a caller gives (Init's source, or the lookup's filter text), else the kind's own over its table.
// A typed text is a bound value of a range over the texts (its letters A to Z in any case), so that only the
// records shown are read, by the index each table has on its text; a stored id is looked up by itself. The
// lookup window (dialog
// HOST_LOOKUP_DIALOG) shows the records in a list; OK with a record chosen answers S_OK and the chosen
// record (ID, Nazwa), anything else S_FALSE.
#pragma once

namespace esf::host {

constexpr unsigned HOST_LOOKUP_DIALOG = 32410;
constexpr int HOST_LOOKUP_LIST = 100;

}  // namespace esf::host
