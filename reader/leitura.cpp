#include "reader/leitura.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "common/erro.h"
#include "compress/gz.h"

namespace vorel {

TLeitorColunas::TLeitorColunas(const std::string& nome) : nome_(nome) {
  if (NomeComprimido(nome)) {
    comprimido_ = AbrirComprimido(nome);
    entrada_ = comprimido_.get();
    LerCabecalho();
    return;
  }
  errno = 0;
  arquivo_.open(nome, std::ios::binary);
  if (!arquivo_)
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", nome.c_str(),
                          MotivoDoSistema(errno != 0 ? errno : ENOENT).c_str()));
  LerCabecalho();
}

TLeitorColunas::TLeitorColunas(std::istream& entrada, const std::string& nome)
    : nome_(nome), entrada_(&entrada) {
  LerCabecalho();
}

void TLeitorColunas::LerCabecalho() {
  // A missing line is reported at the number it would have had.
  const auto exigir = [this](const char* falta) {
    if (!LerLinha()) {
      ++linha_;
      Falhar(falta);
    }
  };
  exigir("arquivo vazio; esperava o numero de tarefas");
  TCamposDaLinha tarefas(texto_);
  if (!tarefas.Inteiro(cabecalho_.NumTarefas) || !tarefas.Fim() || cabecalho_.NumTarefas < 0)
    Falhar("esperava o numero de tarefas");
  exigir("arquivo truncado; esperava o campo do numero de colunas");
  if (texto_.size() != 10) Falhar("o campo do numero de colunas deve ter 10 caracteres");
  if (texto_ != std::string(10, ' ')) {
    const size_t fim_numero = texto_.find(' ');
    const std::string numero = texto_.substr(0, fim_numero);
    if (fim_numero != std::string::npos &&
        texto_.find_first_not_of(' ', fim_numero) != std::string::npos)
      Falhar("numero de colunas malformado");
    TCamposDaLinha campo(numero);
    int32_t colunas = 0;
    if (!campo.Inteiro(colunas) || !campo.Fim() || colunas < 0)
      Falhar("numero de colunas malformado");
    cabecalho_.NumColunas = colunas;
  }
  exigir("arquivo truncado; esperava a linha das garagens");
  cabecalho_.LinhaGaragens = texto_;
  TCamposDaLinha garagens(texto_);
  if (!garagens.Inteiro(cabecalho_.NumGaragens) || cabecalho_.NumGaragens < 0)
    Falhar("esperava o numero de garagens");
}

bool TLeitorColunas::LerLinha() {
  if (!std::getline(*entrada_, texto_)) {
    if (entrada_->bad()) Falhar("erro de leitura");
    return false;
  }
  ++linha_;
  // getline stops at the end of the file too: a line without its line end was cut short.
  if (entrada_->eof()) Falhar("arquivo truncado: a linha nao termina");
  return true;
}

bool TLinhaDeColuna::Falhar(std::string motivo) {
  falha_ = std::move(motivo);
  return false;
}

bool TLinhaDeColuna::Ler(const char* inicio, const char* fim, TColunaLida& c) {
  TCamposDaLinha campos(inicio, fim);
  int32_t n = 0;
  if (!campos.Inteiro(c.Numero) || !campos.Inteiro(c.Custo) || !campos.Inteiro(c.Garagem) ||
      !campos.Inteiro(c.Minutos) || !campos.Inteiro(n))
    return Falhar(
        "coluna malformada: esperava numero, custo, garagem, minutos e numero de tarefas");
  if (n < 0 || n > 100'000) return Falhar(Formatar("numero de tarefas invalido: %d", n));
  // Grown task by task, not sized from the claim: a short line holds few tasks.
  c.Tarefas.clear();
  for (int32_t k = 0, t = 0; k < n; ++k) {
    if (!campos.Inteiro(t)) return Falhar(Formatar("coluna malformada: esperava %d tarefas", n));
    c.Tarefas.push_back(t);
  }
  if (!campos.Fim()) return Falhar(Formatar("coluna malformada: mais de %d tarefas", n));
  // A chain lists its tasks in ascending order; only a file out of order needs the sort.
  crescente_ = std::is_sorted(c.Tarefas.begin(), c.Tarefas.end(), std::less_equal<>());
  if (!crescente_) {
    repetidas_.assign(c.Tarefas.begin(), c.Tarefas.end());
    std::sort(repetidas_.begin(), repetidas_.end());
    const auto r = std::adjacent_find(repetidas_.begin(), repetidas_.end());
    if (r != repetidas_.end())
      return Falhar(Formatar("a coluna cita a tarefa %d mais de uma vez", *r));
  }
  return true;
}

bool TLeitorColunas::Proxima(TColunaLida& c) {
  if (!LerLinha()) return false;
  c.Linha = linha_;
  if (!coluna_.Ler(texto_.data(), texto_.data() + texto_.size(), c)) Falhar(coluna_.Falha());
  return true;
}

void TLeitorColunas::Falhar(const std::string& motivo) const {
  // A spoiled gzip file can inflate into text that reads wrong long before zlib's check at the
  // end of the stream sees it: that check, when it fails, is the fault to report.
  if (comprimido_) comprimido_->ignore(std::numeric_limits<std::streamsize>::max());
  throw EVorel(Formatar("%s, linha %lld: %s", nome_.c_str(), static_cast<long long>(linha_),
                        motivo.c_str()));
}

}  // namespace vorel
