// Reading a columns file back, one line at a time, in constant memory: the header, then each
// column. Every malformed or truncated line, and a column that names one task twice, is an
// EVorel naming the file and the line.
#pragma once

#include <charconv>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorel {

// The fields of a column line: integers separated by single spaces, nothing else.
class TCamposDaLinha {
 public:
  explicit TCamposDaLinha(const std::string& texto)
      : TCamposDaLinha(texto.data(), texto.data() + texto.size()) {}
  TCamposDaLinha(const char* inicio, const char* fim) : p_(inicio), fim_(fim) {}
  bool Inteiro(int32_t& valor) {
    if (primeiro_) {
      primeiro_ = false;
    } else {
      if (p_ == fim_ || *p_ != ' ') return false;
      ++p_;
    }
    if (p_ != fim_ && (*p_ == '+' || *p_ == ' ')) return false;
    const auto r = std::from_chars(p_, fim_, valor);
    if (r.ec != std::errc{}) return false;
    p_ = r.ptr;
    return true;
  }
  bool Fim() const { return p_ == fim_; }

 private:
  const char* p_;
  const char* fim_;
  bool primeiro_ = true;
};

struct TCabecalhoColunas {
  int32_t NumTarefas = 0;
  std::optional<int32_t> NumColunas;  // empty when line 2 is still blank: an incomplete file
  int32_t NumGaragens = 0;
  std::string LinhaGaragens;  // line 3 as written
};

struct TColunaLida {
  int64_t Linha = 0;  // line number in the file, from 1
  int32_t Numero = 0, Custo = 0, Garagem = 0, Minutos = 0;
  std::vector<int32_t> Tarefas;  // task numbers as written (1-based)
};

// One column line read and checked, the same for every reader of columns files (the line
// reader here, the solver's loader over a mapped file), so that their checks and messages
// cannot drift apart.
class TLinhaDeColuna {
 public:
  // Reads [inicio, fim), a line without its line end, into `coluna` (all but its Linha; the
  // task list reused, grown task by task, never sized from the line's claim). False when the
  // line is malformed or names a task twice, with the reason in Falha().
  bool Ler(const char* inicio, const char* fim, TColunaLida& coluna);
  const std::string& Falha() const { return falha_; }
  // Whether the last line read listed its tasks in rising order, as every chain does.
  bool Crescente() const { return crescente_; }

 private:
  bool Falhar(std::string motivo);

  std::vector<int32_t> repetidas_;  // scratch for the repeated-task check
  std::string falha_;
  bool crescente_ = true;
};

class TLeitorColunas {
 public:
  // Opens `nome` (gzip when it ends in ".gz") and reads the three header lines.
  explicit TLeitorColunas(const std::string& nome);
  // Reads from `entrada` (borrowed); `nome` names it in the messages.
  TLeitorColunas(std::istream& entrada, const std::string& nome);
  const TCabecalhoColunas& Cabecalho() const { return cabecalho_; }
  // The next column into `coluna` (its vector reused, never sized beyond the tasks the line
  // really holds); false at the end of the file.
  bool Proxima(TColunaLida& coluna);
  int64_t Linha() const { return linha_; }

 private:
  void LerCabecalho();
  bool LerLinha();
  [[noreturn]] void Falhar(const std::string& motivo) const;

  std::string nome_;
  std::ifstream arquivo_;
  std::unique_ptr<std::istream> comprimido_;
  std::istream* entrada_ = &arquivo_;
  std::string texto_;
  int64_t linha_ = 0;
  TCabecalhoColunas cabecalho_;
  TLinhaDeColuna coluna_;
};

}  // namespace vorel
