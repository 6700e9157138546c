/*
 * Converts the card of a columns file between its JSON text and a TFicha, and lays a card's
 * parameters over a run's own. Reading goes from file to text to JSON object, then field by field
 * through helpers that check presence, type and range and end in Malformada, so a card is returned
 * whole or not at all. The table ParametrosDaInstancia drives writing, reading and applying alike,
 * which keeps the three in step when a parameter is added. Older cards are accepted through
 * fallbacks for the version, the commit and one renamed field.
 */
#include "sidecar/ficha.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "generate/opcoes.h"

namespace vorel {
namespace {

using TJson = nlohmann::ordered_json;

// The names older cards used.
constexpr const char* ChaveForaAntiga = "tarefas_fora_das_colunas";

// Being noreturn, it lets each caller go on to use the value it has just checked without a return
// of its own.
[[noreturn]] void Malformada(const std::string& nome, const std::string& motivo) {
  throw EVorel(Formatar("ficha '%s' malformada: %s", nome.c_str(), motivo.c_str()));
}

// The reference points into `objeto`, so it holds only while that document lives.
const TJson& Campo(const TJson& objeto, const char* chave, const std::string& nome) {
  const auto i = objeto.find(chave);
  if (i == objeto.end()) Malformada(nome, Formatar("falta o campo '%s'", chave));
  return *i;
}

std::string Texto(const TJson& objeto, const char* chave, const std::string& nome) {
  const TJson& v = Campo(objeto, chave, nome);
  if (!v.is_string()) Malformada(nome, Formatar("o campo '%s' deve ser um texto", chave));
  return v.get<std::string>();
}

// Both limits are inclusive. `maior` must not be negative, since it is also compared as an
// unsigned number.
int64_t Inteiro(const TJson& objeto, const char* chave, const std::string& nome, int64_t menor,
                int64_t maior) {
  const TJson& v = Campo(objeto, chave, nome);
  if (!v.is_number_integer())
    Malformada(nome, Formatar("o campo '%s' deve ser um numero inteiro", chave));
  // Unsigned values above int64 come back wrapped unless read as such.
  const bool acima = v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(maior);
  // `acima` comes first because 9223372036854775808, one past int64_t, would read back as a
  // negative number and be reported or accepted on the wrong value.
  if (acima || v.get<int64_t>() < menor || v.get<int64_t>() > maior)
    Malformada(nome, Formatar("o campo '%s' esta fora de %lld a %lld", chave,
                              static_cast<long long>(menor), static_cast<long long>(maior)));
  return v.get<int64_t>();
}

TJson Parametros(const TParametrosInstancia& p) {
  TJson j = TJson::object();
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    // A table row points at either an integer or a text member; a null Inteiro means Texto is the
    // one to use.
    if (e.Inteiro != nullptr)
      j[e.Campo] = p.*e.Inteiro;
    else
      j[e.Campo] = p.*e.Texto;
  }
  return j;
}

// Each parameter by the table, then all against their ranges, named as the card names them.
TParametrosInstancia LerParametros(const TJson& objeto, const std::string& nome) {
  if (!objeto.is_object()) Malformada(nome, "o campo 'parametros' deve ser um objeto");
  // These limits only make the cast to int32_t lossless; each parameter's own range is checked by
  // RecusaDosParametros once all are read.
  constexpr int64_t Menor = std::numeric_limits<int32_t>::min();
  constexpr int64_t Maior = std::numeric_limits<int32_t>::max();
  TParametrosInstancia p;
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    if (e.Inteiro != nullptr)
      p.*e.Inteiro = static_cast<int32_t>(Inteiro(objeto, e.Campo, nome, Menor, Maior));
    else
      p.*e.Texto = Texto(objeto, e.Campo, nome);
  }
  if (const std::string recusa = RecusaDosParametros(p, TLeitor::Ficha); !recusa.empty())
    Malformada(nome, recusa);
  return p;
}

// The program and its version, from a card of any format: the first ones held both in
// "programa" ("vorel-gera 1.0.0").
void LerPrograma(const TJson& j, const std::string& nome, TFicha& f) {
  f.Programa = Texto(j, "programa", nome);
  if (j.contains("versao")) {
    f.Versao = Texto(j, "versao", nome);
  } else if (const size_t espaco = f.Programa.rfind(' '); espaco != std::string::npos) {
    // For "vorel-gera 1.0.0" the last space is at 10: the version is the text from 11, and the
    // name is then cut to 10 characters. The version must be copied before the cut. With no space,
    // the version stays empty.
    f.Versao = f.Programa.substr(espaco + 1);
    f.Programa.resize(espaco);
  }
  if (j.contains("commit")) f.Commit = Texto(j, "commit", nome);
}

}  // namespace

std::string NomeDaFicha(const std::string& arquivo_colunas) { return arquivo_colunas + ".json"; }

std::string TextoDosParametros(const TParametrosInstancia& p) { return Parametros(p).dump(); }

std::string TextoDaFicha(const TFicha& ficha) {
  TJson j = TJson::object();
  j["formato"] = FormatoJson;
  j["programa"] = ficha.Programa;
  j["versao"] = ficha.Versao;
  j["commit"] = ficha.Commit;
  j["parametros"] = Parametros(ficha.Parametros);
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
  if (!j.is_object()) Malformada(nome, "esperava um objeto");
  // A card of a later format may use a name in another meaning: refused, not guessed at.
  if (j.contains("formato")) Inteiro(j, "formato", nome, 1, FormatoJson);
  TFicha f;
  LerPrograma(j, nome, f);
  // Read before the list of tasks, whose numbers are checked against NumTarefas.
  f.Parametros = LerParametros(Campo(j, "parametros", nome), nome);
  f.Colunas = Inteiro(j, "colunas", nome, 0, std::numeric_limits<int32_t>::max());
  f.Bytes = Inteiro(j, "bytes", nome, 0, std::numeric_limits<int64_t>::max());
  // The current name wins when both are there. When neither is, the current name is chosen too, so
  // the error about the missing field gives that one.
  const char* const chave_fora = j.contains("fora_das_colunas") || !j.contains(ChaveForaAntiga)
                                     ? "fora_das_colunas"
                                     : ChaveForaAntiga;
  const TJson& fora = Campo(j, chave_fora, nome);
  if (!fora.is_array()) Malformada(nome, Formatar("o campo '%s' deve ser uma lista", chave_fora));
  for (const TJson& t : fora) {
    // The type is tested before the number is read. An unsigned value too large for int64_t wraps
    // to a negative one and fails the test against 1.
    if (!t.is_number_integer() || t.get<int64_t>() < 1 ||
        t.get<int64_t>() > f.Parametros.NumTarefas)
      Malformada(nome, Formatar("'%s' deve listar numeros de tarefa, de 1 a %d", chave_fora,
                                f.Parametros.NumTarefas));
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

TFicha LerFicha(const std::string& caminho) {
  // The path doubles as the name that error messages give the card.
  return LerTextoDaFicha(LerArquivo(caminho), caminho);
}

void AplicarFicha(const TFicha& ficha, const std::set<std::string>& dadas,
                  TParametrosInstancia& p) {
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    // A parameter with no option cannot have been given on the command line, so the card's value
    // is always taken for it.
    if (e.Opcao != nullptr && dadas.count(e.Opcao) != 0) continue;
    if (e.Inteiro != nullptr)
      p.*e.Inteiro = ficha.Parametros.*e.Inteiro;
    else
      p.*e.Texto = ficha.Parametros.*e.Texto;
  }
}

}  // namespace vorel
