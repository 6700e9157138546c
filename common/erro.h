// The program's one error model: every failure is an EVorel carrying the text the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace vorel {

class EVorel : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A date-time or time text that cannot be read.
class EConversao : public EVorel {
 public:
  using EVorel::EVorel;
};

// printf-style formatting into a string; the C locale is never changed, so "%f" uses '.'.
[[gnu::format(printf, 1, 2)]] std::string Formatar(const char* formato, ...);

// The system's reason for errno `codigo`, as text.
std::string MotivoDoSistema(int codigo);

}  // namespace vorel
