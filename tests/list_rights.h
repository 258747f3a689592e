// The statement list's rights held by the logged-on user of a host database: every one of them but one.
#pragma once

#include <string>
#include <vector>

// The list's rights, from the right to open it to the right to print.
inline constexpr long kFirstListRight = 5300, kLastListRight = 5317;

// The statements that leave the users every right of the list but refused (0: every one), and no other
// right and no administrator's standing.
inline std::vector<std::wstring> HoldAllListRightsBut(long refused) {
  std::vector<std::wstring> sql = {L"UPDATE pd_Uzytkownik SET uz_Administrator = 0",
                                   L"DELETE FROM pd_UzytkownikUprawnienie"};
  for (long right = kFirstListRight; right <= kLastListRight; ++right)
    if (right != refused)
      sql.push_back(L"INSERT INTO pd_UzytkownikUprawnienie (uzu_IdUzytkownika, uzu_IdUprawnienia) SELECT uz_Id, " +
                    std::to_wstring(right) + L" FROM pd_Uzytkownik");
  return sql;
}
