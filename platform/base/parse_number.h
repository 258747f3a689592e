// Whole numbers read from outside the program (a command line, a dialog step, a field of a file), one
// reader for all of them: the text whole, within what the number's field holds, or refused; never a
// number wrapped or cut to fit.
#pragma once

#include <limits>
#include <string_view>
#include <type_traits>

namespace parse_number_detail {

template <class T, class Ch>
[[nodiscard]] bool Parse(std::basic_string_view<Ch> text, T low, T high, T* out) {
  static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(long long));
  size_t at = 0;
  const bool negative = !text.empty() && text[0] == Ch('-');
  // A field that holds no negative number takes no sign either ("-0" included).
  if (negative && !(low < T(0))) return false;
  if (negative) at = 1;
  if (at == text.size()) return false;
  // The magnitude, refused once it passes what any field holds.
  constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();
  unsigned long long magnitude = 0;
  for (; at < text.size(); ++at) {
    const Ch c = text[at];
    if (c < Ch('0') || c > Ch('9')) return false;
    const unsigned digit = unsigned(c - Ch('0'));
    if (magnitude > (kMax - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    if constexpr (std::is_unsigned_v<T>) {
      return false;
    } else {
      // -2^63 is the one magnitude a long long holds only as a negative number.
      if (magnitude != 0 && magnitude - 1 > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return false;
      const long long value = magnitude == 0 ? 0 : -static_cast<long long>(magnitude - 1) - 1;
      if (value < static_cast<long long>(low) || value > static_cast<long long>(high)) return false;
      *out = static_cast<T>(value);
      return true;
    }
  }
  if (high < T(0) || magnitude > static_cast<unsigned long long>(high)) return false;
  if (low > T(0) && magnitude < static_cast<unsigned long long>(low)) return false;
  *out = static_cast<T>(magnitude);
  return true;
}

}  // namespace parse_number_detail

// Reads text as a whole number from low to high into *out: decimal digits, a '-' before them where low is
// below zero; no blanks, no '+', nothing after them. False, *out as it was, for anything else and for a
// number past the bounds.
template <class T>
[[nodiscard]] bool ParseWholeNumber(std::string_view text, std::type_identity_t<T> low, std::type_identity_t<T> high,
                                    T* out) {
  return parse_number_detail::Parse<T, char>(text, low, high, out);
}
template <class T>
[[nodiscard]] bool ParseWholeNumber(std::wstring_view text, std::type_identity_t<T> low, std::type_identity_t<T> high,
                                    T* out) {
  return parse_number_detail::Parse<T, wchar_t>(text, low, high, out);
}
// The same, bounded by what T holds.
template <class T>
[[nodiscard]] bool ParseWholeNumber(std::string_view text, T* out) {
  return ParseWholeNumber<T>(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), out);
}
