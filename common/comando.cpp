/*
 * Turns a tool's command line into callbacks, checked numbers and an exit status.
 * ExecutarFerramenta drives it: LerComando matches the arguments against the option table and
 * calls each entry's callback, the checks get the operands, and only then does the run start.
 * LerInteiro and LerDecimal turn option text into numbers and throw EUso when it doesn't fit,
 * which ends with status 2 if thrown while the line is read. Output counts as delivered only once
 * ConcluirSaidaPadrao has flushed it.
 */
#include "common/comando.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

#include "common/temporario.h"
#include "common/versao.h"

namespace vorel {

// The callback keeps a reference to `campo` and the bare pointers `nome` and `espera`, so all
// three must outlive the table.
TOpcao OpcaoDeArquivo(const char* nome, std::string& campo, const char* espera) {
  return {nome, [nome, &campo, espera](const std::string& v) {
            if (v.empty()) throw EUso(Formatar("%s espera %s", nome, espera));
            campo = v;
          }};
}

std::vector<std::string> LerComando(const std::vector<std::string>& args,
                                    std::span<const TOpcao> opcoes, bool operandos) {
  std::vector<std::string> resto;
  bool depois_do_fim = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (depois_do_fim) {
      resto.push_back(a);
      continue;
    }
    const bool longa = a.rfind("--", 0) == 0 && a.size() > 2;
    const size_t igual = longa ? a.find('=') : std::string::npos;
    // Without an '=', `igual` is npos and substr yields the whole argument.
    const std::string nome = a.substr(0, igual);
    const TOpcao* opcao = nullptr;
    // The loop goes on after a match, so of two entries with the same name the later one wins.
    for (const TOpcao& x : opcoes)
      if (nome == x.Nome) opcao = &x;
    if (opcao == nullptr) {
      if (longa) throw EUso("opcao desconhecida: " + nome);
      if (!operandos) throw EUso("argumento inesperado: '" + a + "'");
      if (a == "--")
        depois_do_fim = true;
      else
        resto.push_back(a);
      continue;
    }
    try {
      if (opcao->Ligar) {
        if (igual != std::string::npos) throw EUso(nome + " nao leva valor");
        opcao->Ligar();
      } else if (igual != std::string::npos) {
        opcao->Tomar(a.substr(igual + 1));
      } else {
        // The next argument is taken whatever it looks like: "--json --help" gives "--json" the
        // value "--help".
        if (i + 1 >= args.size()) throw EUso(nome + " espera um valor");
        opcao->Tomar(args[++i]);
      }
    } catch (const EUso&) {
      throw;
    } catch (const EVorel& e) {
      // A callback's own failure, such as an EConversao, becomes a usage error with the same text.
      throw EUso(e.what());
    }
    // What follows is never looked at, so "--help --xyz" still shows the help, while an error
    // before it is reported.
    if (opcao->Final) break;
  }
  return resto;
}

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

// A decimal as LerDecimal takes it, checked before strtod, which would take much more.
bool Decimal(const std::string& t) {
  size_t i = t.empty() || t[0] != '-' ? 0 : 1;
  size_t digitos = 0;
  for (; i < t.size() && Digito(t[i]); ++i) ++digitos;
  // Digits on either side of the point will do: "5." and ".5" pass, "." does not.
  if (i < t.size() && t[i] == '.')
    for (++i; i < t.size() && Digito(t[i]); ++i) ++digitos;
  if (digitos == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const size_t inicio = i;
    while (i < t.size() && Digito(t[i])) ++i;
    // An exponent needs a digit of its own: "1e" and "1e+" are refused.
    if (i == inicio) return false;
  }
  return i == t.size();
}

// Fifteen significant digits show 0.1 as "0.1" and 1e9 as "1000000000".
std::string Numero(double v) { return Formatar("%.15g", v); }

}  // namespace

int64_t LerInteiro(const std::string& opcao, const std::string& texto, int64_t minimo,
                   int64_t maximo) {
  int64_t valor = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  const bool inteiro = !texto.empty() && r.ptr == texto.data() + texto.size();
  // On overflow from_chars still moves past every digit, so a twenty-digit number counts as whole
  // and gets the message with the range; "12x" stops early and gets this one.
  if (!inteiro || (r.ec != std::errc{} && r.ec != std::errc::result_out_of_range))
    throw EUso(Formatar("%s espera um numero inteiro, nao '%s'", opcao.c_str(), texto.c_str()));
  // On overflow `valor` stays 0, which would pass for a range such as 0 to 256; hence the check of
  // r.ec.
  if (r.ec == std::errc{} && valor >= minimo && valor <= maximo) return valor;
  using Limites32 = std::numeric_limits<int32_t>;
  const std::string faixa =
      minimo == Limites32::min() && maximo == Limites32::max()
          ? Formatar("de 32 bits (de %d a %d)", Limites32::min(), Limites32::max())
      : maximo == std::numeric_limits<int64_t>::max()
          ? Formatar("a partir de %lld", static_cast<long long>(minimo))
          : Formatar("de %lld a %lld", static_cast<long long>(minimo),
                     static_cast<long long>(maximo));
  throw EUso(Formatar("%s espera um numero inteiro %s, nao '%s'", opcao.c_str(), faixa.c_str(),
                      texto.c_str()));
}

double LerDecimal(const std::string& opcao, const std::string& texto, const TFaixa& faixa) {
  // Too large a text becomes an infinity, too small a one 0: both then out of the range.
  const double v = Decimal(texto) ? std::strtod(texto.c_str(), nullptr) : std::nan("");
  // NaN compares false with everything, so a text that Decimal refuses ends in the same throw as a
  // number out of range.
  const bool acima = faixa.AcimaDoMinimo ? v > faixa.Minimo : v >= faixa.Minimo;
  if (acima && v <= faixa.Maximo) return v;
  const std::string limites =
      faixa.AcimaDoMinimo ? "acima de " + Numero(faixa.Minimo) + " e ate " + Numero(faixa.Maximo)
                          : "de " + Numero(faixa.Minimo) + " a " + Numero(faixa.Maximo);
  const std::string unidade = faixa.Unidade ? std::string(" de ") + faixa.Unidade : "";
  throw EUso(Formatar("%s espera um numero%s %s, nao '%s'", opcao.c_str(), unidade.c_str(),
                      limites.c_str(), texto.c_str()));
}

int FalhaDeUso(const char* programa, const std::string& mensagem) {
  std::fprintf(stderr, "%s: %s\n(%s --help mostra o uso)\n", programa, mensagem.c_str(), programa);
  return 2;
}

int MostrarVersao(const char* programa) {
  std::fputs(TextoDaVersao(programa).c_str(), stdout);
  return ConcluirSaidaPadrao(programa);
}

int ConcluirSaidaPadrao(const char* programa) {
  // ferror may report a write that failed long before, so a stale errno is cleared and EIO stands
  // in when the flush sets none.
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int e = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: nao foi possivel escrever na saida padrao: %s\n", programa,
               MotivoDoSistema(e).c_str());
  return 1;
}

namespace {

// A run that failed: what it printed first, then "programa: mensagem"; 1.
int FalhaDaExecucao(const char* programa, const char* mensagem) {
  // The result is ignored: the run has already failed and ends with 1 either way.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", programa, mensagem);
  return 1;
}

}  // namespace

int ExecutarFerramenta(const TFerramenta& ferramenta, const std::vector<std::string>& args) {
  const char* const programa = ferramenta.Programa;
  // With SIGXFSZ ignored, a write past the file size limit returns an error that can be reported
  // instead of killing the process.
  FalharNoLimiteDeTamanho();
  bool ajuda = false, versao = false;
  // A copy, since the table passed in is const; the entries added at its end win over any of the
  // same name.
  std::vector<TOpcao> opcoes = ferramenta.Opcoes;
  const auto ligar_ajuda = [&ajuda] { ajuda = true; };
  opcoes.emplace_back("--help", ligar_ajuda, true);
  if (ferramenta.AjudaCurta) opcoes.emplace_back("-h", ligar_ajuda, true);
  opcoes.emplace_back(
      "--version", [&versao] { versao = true; }, true);
  try {
    std::vector<std::string> operandos = LerComando(args, opcoes, ferramenta.Operandos);
    if (ajuda) {
      std::fputs(ferramenta.Ajuda.c_str(), stdout);
      return ConcluirSaidaPadrao(programa);
    }
    if (versao) return MostrarVersao(programa);
    if (ferramenta.Conferir) ferramenta.Conferir(std::move(operandos));
  } catch (const EUso& e) {
    return FalhaDeUso(programa, e.what());
  }
  // Installed before the run starts; help, version and usage errors have returned by now.
  RemoverTemporariosEmSinais();
  int status = 0;
  try {
    status = ferramenta.Executar();
  } catch (const std::bad_alloc&) {
    return FalhaDaExecucao(programa, "faltou memoria: uma alocacao falhou");
  } catch (const std::exception& e) {
    return FalhaDaExecucao(programa, e.what());
  }
  const int saida = ConcluirSaidaPadrao(programa);
  return status != 0 ? status : saida;
}

}  // namespace vorel
