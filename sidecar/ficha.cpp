/*
 * Converts a columns file's card to and from JSON and carries its parameters into a run. One
 * table, Campos, ties each option to its JSON key and its member, and it drives writing, reading
 * and applying alike, so a parameter added there reaches all three. Reading checks presence, type
 * and range before a value is used, and a failure leaves through Malformada as an EVorel naming
 * the card. Keys it does not know are ignored.
 */
#include "sidecar/ficha.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"

namespace vorel {
namespace {

using TJson = nlohmann::ordered_json;

// The card's fields, by the option that sets each one.
struct TCampo {
  const char* Opcao;
  const char* Chave;
  // Exactly one of Inteiro and Texto is set in a row: the loops test Inteiro and, when it is null,
  // use Texto without a further test.
  int32_t TParametrosInstancia::*Inteiro;
  std::string TParametrosInstancia::*Texto;
};

// The order of the rows is the order of the keys under "parametros" in the written card.
const TCampo Campos[] = {
    {"--tarefas", "tarefas", &TParametrosInstancia::NumTarefas, nullptr},
    {"--locais", "locais", &TParametrosInstancia::NumLocais, nullptr},
    {"--garagens", "garagens", &TParametrosInstancia::NumGaragens, nullptr},
    {"--aceite", "aceite", &TParametrosInstancia::PercentualAceite, nullptr},
    {"--min-tarefas", "min_tarefas", &TParametrosInstancia::MinTarefas, nullptr},
    {"--max-tarefas", "max_tarefas", &TParametrosInstancia::MaxTarefas, nullptr},
    {"--semente", "semente", &TParametrosInstancia::Semente, nullptr},
    {"--inicio", "inicio", nullptr, &TParametrosInstancia::Inicio},
    {"--fim", "fim", nullptr, &TParametrosInstancia::Fim},
    {"--margem", "margem_final", nullptr, &TParametrosInstancia::MargemFinal},
};

// The generators name their members; the tools' users know the options.
constexpr std::pair<const char*, const char*> Membros[] = {
    {"NumTarefas", "--tarefas"},     {"NumLocais", "--locais"},
    {"NumGaragens", "--garagens"},   {"PercentualAceite", "--aceite"},
    {"MinTarefas", "--min-tarefas"}, {"MaxTarefas", "--max-tarefas"},
    {"MargemFinal", "--margem"},
};
// Accepted when reading a card; TextoDaFicha writes "fora_das_colunas" instead.
constexpr const char* ChaveForaAntiga = "tarefas_fora_das_colunas";

// "vorel-gera 1.0.0" as its name and its version; a name without a version gives "".
std::pair<std::string, std::string> SepararVersao(const std::string& programa) {
  // The last space splits, so a name may hold spaces itself: "a b 1.0" gives "a b" and "1.0".
  const size_t espaco = programa.rfind(' ');
  if (espaco == std::string::npos) return {programa, ""};
  return {programa.substr(0, espaco), programa.substr(espaco + 1)};
}

// Does not return, which is what lets callers use the value right after their test, as Campo does
// with its iterator.
[[noreturn]] void Malformada(const std::string& nome, const std::string& motivo) {
  throw EVorel(Formatar("ficha '%s' malformada: %s", nome.c_str(), motivo.c_str()));
}

// The reference points into `objeto` and is good only while that lives.
const TJson& Campo(const TJson& objeto, const char* chave, const std::string& nome) {
  const auto i = objeto.find(chave);
  if (i == objeto.end()) Malformada(nome, Formatar("falta o campo '%s'", chave));
  return *i;
}

// Both bounds are allowed values. `maior` must not be negative, because it is also compared as
// unsigned, where a negative would turn into a huge limit.
int64_t Inteiro(const TJson& objeto, const char* chave, const std::string& nome, int64_t menor,
                int64_t maior) {
  const TJson& v = Campo(objeto, chave, nome);
  // A number written as 3.0 is a floating value to the parser and is refused too.
  if (!v.is_number_integer())
    Malformada(nome, Formatar("o campo '%s' deve ser um numero inteiro", chave));
  // Unsigned values above int64 come back wrapped unless read as such.
  if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(maior))
    Malformada(nome, Formatar("o campo '%s' esta fora de %lld a %lld", chave,
                              static_cast<long long>(menor), static_cast<long long>(maior)));
  // An unsigned value that got here is at most `maior`, so it fits. Negative ones skip the test
  // above and are caught below: -1 for "colunas" fails against its least value, 0.
  const int64_t x = v.get<int64_t>();
  if (x < menor || x > maior)
    Malformada(nome, Formatar("o campo '%s' esta fora de %lld a %lld", chave,
                              static_cast<long long>(menor), static_cast<long long>(maior)));
  return x;
}

}  // namespace

// The ending is added, not swapped, so a.txt and a.csv get different cards.
std::string NomeDaFicha(const std::string& arquivo_colunas) { return arquivo_colunas + ".json"; }

// LerTextoDaFicha joins name and version again with one space, so "vorel-gera 1.0.0" survives
// writing and reading; an empty version adds nothing back.
std::string TextoDaFicha(const TFicha& ficha) {
  TJson parametros = TJson::object();
  for (const TCampo& c : Campos) {
    if (c.Inteiro)
      parametros[c.Chave] = ficha.Parametros.*c.Inteiro;
    else
      parametros[c.Chave] = ficha.Parametros.*c.Texto;
  }
  TJson j = TJson::object();
  // Named as the results name them: the program, then its version.
  const auto [programa, versao] = SepararVersao(ficha.Programa);
  j["programa"] = programa;
  j["versao"] = versao;
  j["parametros"] = std::move(parametros);
  j["colunas"] = ficha.Colunas;
  j["bytes"] = ficha.Bytes;
  j["fora_das_colunas"] = ficha.ForaDasColunas;
  return j.dump(2) + "\n";
}

TFicha LerTextoDaFicha(const std::string& texto, const std::string& nome) {
  TJson j;
  try {
    j = TJson::parse(texto);
  } catch (const TJson::parse_error& e) {
    Malformada(nome, Formatar("nao e um JSON valido (byte %zu)", e.byte));
  }
  // Tested before the first Campo, which would report a list or a number as an object lacking
  // "programa".
  if (!j.is_object()) Malformada(nome, "esperava um objeto");
  TFicha f;
  const TJson& programa = Campo(j, "programa", nome);
  if (!programa.is_string()) Malformada(nome, "o campo 'programa' deve ser um texto");
  f.Programa = programa.get<std::string>();
  // Cards written before the version had a field of its own hold both in "programa".
  if (const auto versao = j.find("versao"); versao != j.end()) {
    if (!versao->is_string()) Malformada(nome, "o campo 'versao' deve ser um texto");
    if (!versao->get<std::string>().empty()) f.Programa += " " + versao->get<std::string>();
  }
  const TJson& parametros = Campo(j, "parametros", nome);
  if (!parametros.is_object()) Malformada(nome, "o campo 'parametros' deve ser um objeto");
  // These limits only make the cast to int32_t below lossless; whether a parameter makes sense for
  // a run is not judged here.
  constexpr int64_t Menor = std::numeric_limits<int32_t>::min();
  constexpr int64_t Maior = std::numeric_limits<int32_t>::max();
  for (const TCampo& c : Campos) {
    if (c.Inteiro) {
      f.Parametros.*c.Inteiro =
          static_cast<int32_t>(Inteiro(parametros, c.Chave, nome, Menor, Maior));
      continue;
    }
    const TJson& v = Campo(parametros, c.Chave, nome);
    if (!v.is_string()) Malformada(nome, Formatar("o campo '%s' deve ser um texto", c.Chave));
    f.Parametros.*c.Texto = v.get<std::string>();
  }
  // Held in 64 bits, yet limited to the int32_t range, unlike the byte count after it.
  f.Colunas = Inteiro(j, "colunas", nome, 0, Maior);
  f.Bytes = Inteiro(j, "bytes", nome, 0, std::numeric_limits<int64_t>::max());
  // The older cards' name of the field.
  const char* const chave_fora = j.contains("fora_das_colunas") || !j.contains(ChaveForaAntiga)
                                     ? "fora_das_colunas"
                                     : ChaveForaAntiga;
  // With both names present the newer one is read; with neither, the newer one is reported as
  // lacking.
  const TJson& fora = Campo(j, chave_fora, nome);
  if (!fora.is_array()) Malformada(nome, Formatar("o campo '%s' deve ser uma lista", chave_fora));
  for (const TJson& t : fora) {
    // The type is tested first, since reading a text as a number would throw another kind of
    // exception. Unsigned values above int64 need no case of their own: they wrap to negatives and
    // fail the test against 1.
    if (!t.is_number_integer() || t.get<int64_t>() < 1 || t.get<int64_t>() > Maior)
      Malformada(nome, Formatar("'%s' deve listar numeros de tarefa", chave_fora));
    f.ForaDasColunas.push_back(t.get<int32_t>());
  }
  return f;
}

void GravarFicha(const TFicha& ficha, const TSaidaTemporaria& destino) {
  TArquivo arquivo;
  arquivo.Abrir(destino);
  arquivo.Escrever(TextoDaFicha(ficha));
  arquivo.Fechar();
}

// The path also serves as the card's name in error messages.
TFicha LerFicha(const std::string& caminho) {
  return LerTextoDaFicha(LerArquivo(caminho), caminho);
}

// Call it once the command line has been read into `p`, with `dadas` spelled as in Campos, dashes
// included. With only "--semente" given, p keeps its own seed and takes the other nine values from
// the card, "--inicio" and "--fim" among them.
void AplicarFicha(const TFicha& ficha, const std::set<std::string>& dadas,
                  TParametrosInstancia& p) {
  for (const TCampo& c : Campos) {
    if (dadas.count(c.Opcao) != 0) continue;
    if (c.Inteiro)
      p.*c.Inteiro = ficha.Parametros.*c.Inteiro;
    else
      p.*c.Texto = ficha.Parametros.*c.Texto;
  }
}

std::string ComNomesDeOpcao(std::string mensagem) {
  // No member name here is part of another or of an option, so the order of the rows does not
  // matter; a new name that contains another would have to come before it.
  for (const auto& [membro, opcao] : Membros) {
    const std::string_view m(membro);
    // The search resumes after the inserted option. "MinTarefas > MaxTarefas" becomes
    // "--min-tarefas > --max-tarefas"; a match inside a longer word is replaced as well.
    for (size_t i = 0; (i = mensagem.find(m, i)) != std::string::npos; i += std::strlen(opcao))
      mensagem.replace(i, m.size(), opcao);
  }
  return mensagem;
}

}  // namespace vorel
