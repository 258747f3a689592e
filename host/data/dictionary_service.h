// The host's service factory (CoFabrykaUslug) for the dictionaries it holds, and the editor of their entries,
// built into the host: a dictionary field's "+" asks the factory for the editor of its dictionary, whose window
// (dialog HOST_DICTIONARY_DIALOG) adds an entry, its name typed into the edit HOST_DICTIONARY_NAME.
//
// The dictionaries, by the id a field names: 1 the voivodeships (sl_Wojewodztwo). Any other id is refused
// with its number, and an entry without a name or with one the dictionary holds already is refused in the
// window, which stays open.
#pragma once

namespace esf::host {

constexpr unsigned HOST_DICTIONARY_DIALOG = 32411;
constexpr int HOST_DICTIONARY_NAME = 100;

}  // namespace esf::host
