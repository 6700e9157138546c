/*
 * Gathers the data of a report on one solved instance, and writes a finished page to disk.
 * MontarRelatorio settles the parameters, has the solution and any certificate checked, reads the
 * solve's JSON if given, then builds a TEscala per chosen column. With an empty Colunas path the
 * columns are decoded from the graph; otherwise they are read from the column file. Both ways meet
 * in Acrescentar. The steps share one TRelatorio and their order matters, since later ones read
 * what earlier ones stored.
 */
#include "report/relatorio.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "columns/regras.h"
#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "generate/opcoes.h"
#include "grafo/grafo.h"
#include "grafo/verificacao.h"
#include "proof/conferencia.h"
#include "reader/leitura.h"
#include "results/resultado.h"
#include "sidecar/ficha.h"

namespace vorel {

// True only when a valid certificate, not one of infeasibility, proves a bound that reaches the
// cost: with cost 100, a limit of 100 passes and 99 does not. Certificado is tested first because
// without it the verdict was never filled.
bool TRelatorio::Otima() const {
  return Certificado && VereditoDoCertificado.Valido && Certificado->Prova != TProva::Inviavel &&
         VereditoDoCertificado.Limite >= Solucao.Custo;
}

namespace {

// The cost of a column apart, by the generator's own rule.
void Precificar(TEscala& e, const std::vector<TTarefa>& lista) {
  // TEscala numbers tasks from 1 and CustoDaCadeia takes positions from 0, so tasks 1, 4 go in as
  // 0, 3. e.Custo is left as the caller set it.
  std::vector<int32_t> cadeia;
  for (const int32_t t : e.Tarefas) cadeia.push_back(t - 1);
  const TCustoDaColuna c = CustoDaCadeia(cadeia, lista);
  e.CustoDasTarefas = c.Tarefas;
  e.MinutosOciosos = c.MinutosOciosos;
  e.CustoFixo = CustoFixoDaColuna;
  e.CustoOcioso = c.Ocioso;
}

// Names the source of the parameters for an error message. With no card and options a and b it
// gives "padrao e as opcoes a, b".
std::string DeOndeVem(const TRelatorio& r) {
  std::string dados;
  for (const std::string& opcao : r.Dadas) dados += (dados.empty() ? "" : ", ") + opcao;
  if (r.Ficha.empty()) return dados.empty() ? "padrao" : "padrao e as opcoes " + dados;
  return "de " + r.Ficha + (dados.empty() ? "" : " e as opcoes " + dados);
}

}  // namespace

// Every field of the solve's JSON that the page shows is read here, and only here.
TExecucao LerExecucao(const std::string& arquivo) {
  using TJson = nlohmann::ordered_json;
  TJson j;
  try {
    j = TJson::parse(LerArquivo(arquivo));
  } catch (const TJson::exception& e) {
    // A parse failure becomes an EVorel that names the file.
    throw EVorel(arquivo + ": nao e JSON: " + e.what());
  }
  if (!j.is_object()) throw EVorel(arquivo + ": nao e um objeto JSON");
  TExecucao x;
  // Both helpers leave the field empty when the key is absent or has another type, so an
  // incomplete JSON still loads. The contains test must come first: operator[] on a const object
  // needs an existing key. For integers, 12.0 counts as another type and is skipped.
  const auto texto = [](const TJson& o, const char* nome, std::optional<std::string>& campo) {
    if (o.contains(nome) && o[nome].is_string()) campo = o[nome].get<std::string>();
  };
  const auto inteiro = [](const TJson& o, const char* nome, std::optional<int64_t>& campo) {
    if (o.contains(nome) && o[nome].is_number_integer()) campo = o[nome].get<int64_t>();
  };
  texto(j, "resposta", x.Resposta);
  texto(j, "motivo", x.Motivo);
  texto(j, "modelo", x.Modelo);
  inteiro(j, "custo", x.Custo);
  inteiro(j, "limite", x.Limite);
  inteiro(j, "diferenca", x.Diferenca);
  inteiro(j, "nos", x.Nos);
  // "total" goes to Segundos and the other timings keep the file's order, which ordered_json
  // preserves.
  if (j.contains("tempos") && j["tempos"].is_object())
    for (const auto& [nome, valor] : j["tempos"].items()) {
      if (!valor.is_number()) continue;
      if (nome == "total")
        x.Segundos = valor.get<double>();
      else
        x.Tempos.emplace_back(nome, valor.get<double>());
    }
  // The top-level "segundos" counts only when "tempos" gave no numeric total.
  if (!x.Segundos && j.contains("segundos") && j["segundos"].is_number())
    x.Segundos = j["segundos"].get<double>();
  // Options become display text: strings without their quotes, null as "padrao", and anything else
  // as JSON, such as true or 12.
  if (j.contains("opcoes") && j["opcoes"].is_object())
    for (const auto& [nome, valor] : j["opcoes"].items())
      x.Opcoes.emplace_back(nome, valor.is_string() ? valor.get<std::string>()
                                  : valor.is_null() ? std::string("padrao")
                                                    : valor.dump());
  return x;
}

namespace {

// The covering pass draws its depots one draw per column before each of its searches: a page
// replays at most this many (a few seconds), and shows a depot beyond them as not replayed.
constexpr uint64_t SorteiosDasGaragens = uint64_t{1} << 30;

// Needs r.Tarefas filled and r.Vezes already sized to its list, because task t is counted at index
// t - 1. A count above 1 means that several chosen columns cover the task.
void Acrescentar(TRelatorio& r, TEscala e) {
  Precificar(e, r.Tarefas.Lista);
  for (const int32_t t : e.Tarefas) ++r.Vezes[static_cast<size_t>(t - 1)];
  r.Escalas.push_back(std::move(e));
}

// The chosen columns, in one more pass over the file; the solution lists them ascending.
void EscalasDoArquivo(TRelatorio& r, const std::string& colunas) {
  TLeitorColunas leitor(colunas);
  TColunaLida c;
  size_t proxima = 0;
  const std::vector<int64_t>& escolhidas = r.Solucao.Colunas;
  // A single forward merge: for chosen columns 3 and 7 it skips to 3, takes it, skips to 7 and
  // stops reading there. proxima never moves back, so the file must give the columns in the same
  // order as the solution.
  while (proxima < escolhidas.size() && leitor.Proxima(c)) {
    if (c.Numero != escolhidas[proxima]) continue;
    ++proxima;
    Acrescentar(r, {.Coluna = c.Numero,
                    .Custo = c.Custo,
                    .Garagem = c.Garagem,
                    .Minutos = c.Minutos,
                    .Tarefas = c.Tarefas});
  }
}

// The chosen columns decoded from the graph, with the covering pass's depots when few enough
// draws replay them.
void EscalasDoGrafo(TRelatorio& r, TGrafo& grafo) {
  // Tells whether column n comes from a covering search, found through the first task of its
  // chain. The draws are made only if some chosen column does.
  const auto sorteada = [&grafo](int64_t n) {
    return grafo.Buscas()[static_cast<size_t>(grafo.BuscaDe(grafo.Cadeia(n).front()))].Cobertura;
  };
  if (std::any_of(r.Solucao.Colunas.begin(), r.Solucao.Colunas.end(), sorteada))
    grafo.SortearGaragens(SorteiosDasGaragens);
  for (const int64_t n : r.Solucao.Colunas) {
    TColunaGrafo c = grafo.Coluna(n);
    // The graph counts tasks from 0, while TEscala, and so Acrescentar, expects them from 1.
    for (int32_t& t : c.Tarefas) ++t;
    Acrescentar(r, {.Coluna = n,
                    .Custo = c.Custo,
                    .Garagem = c.Garagem,
                    .Minutos = c.MinutosTrabalho,
                    .Tarefas = std::move(c.Tarefas)});
  }
  // No column file is verified on this path, so the totals and the uncovered tasks come from the
  // graph itself, again renumbered from 1.
  TVerificacao& v = r.Verificacao;
  v.Colunas = v.Resumo.Colunas = grafo.NumColunas();
  v.Cobertas = v.Resumo.Linhas = static_cast<int32_t>(grafo.TarefasNasColunas().size());
  for (const int32_t t : grafo.ForaDasColunas()) v.Fora.push_back(t + 1);
}

// The solution and the certificate, checked as vorel-verifica checks them over `rota`.
void Conferir(TRelatorio& r, const TEntradaDoRelatorio& entrada, TRotaDaConferencia& rota) {
  r.Solucao = LerSolucao(r.ArquivoSolucao);
  if (!r.ArquivoCertificado.empty()) r.Certificado = LerCertificado(r.ArquivoCertificado);
  const TModelo modelo = ModeloDaResposta(entrada.Modelo, &r.Solucao, nullptr);
  // The instance the files must name, when they name one: the card's, or the options'.
  const std::optional<TInstanciaDaProva> instancia =
      r.Ficha.empty() && r.Dadas.empty() ? std::nullopt : InstanciaDaProva(r.Parametros);
  const TInstanciaDaProva* nomeada = instancia ? &*instancia : nullptr;
  // The solution is first checked without the certificate, and a failure here throws. A
  // certificate that fails does not: its verdict is stored, and Otima then returns false.
  r.VereditoDaSolucao = ConferirResposta(rota, {&r.Solucao, nullptr, modelo, nomeada});
  if (!r.VereditoDaSolucao.Valido)
    throw EVorel("a solucao " + r.ArquivoSolucao + " nao serve para " +
                 (r.ArquivoColunas.empty() ? "a instancia " : "") + r.Nome + ": " +
                 r.VereditoDaSolucao.Mensagem);
  if (r.Certificado)
    r.VereditoDoCertificado =
        ConferirResposta(rota, {&r.Solucao, &*r.Certificado, modelo, nomeada});
}

}  // namespace

TRelatorio MontarRelatorio(const TEntradaDoRelatorio& entrada) {
  const std::string& colunas = entrada.Colunas;
  TRelatorio r;
  r.ArquivoColunas = colunas;
  r.ArquivoSolucao = entrada.Solucao;
  r.ArquivoCertificado = entrada.Certificado;
  r.ArquivoJson = entrada.Json;
  r.Parametros = entrada.Parametros;
  r.Dadas = entrada.Dadas;

  // The parameters as vorel-verifica takes them: the options', over the card's, checked
  // before anything is drawn.
  if (!colunas.empty())
    if (const std::optional<TFicha> ficha = FichaAoLado(colunas)) {
      r.Ficha = NomeDaFicha(colunas);
      AplicarFicha(*ficha, r.Dadas, r.Parametros);
    }
  ConferirParametros(r.Parametros, TLeitor::Comando, false, colunas.empty());
  // Declared before rota, so it is destroyed after it and outlives the route built from it.
  std::optional<TGrafo> grafo;
  if (colunas.empty()) {
    grafo.emplace(r.Parametros);
    r.Nome = NomePadrao(r.Parametros);
  } else {
    r.Nome = colunas;
  }
  const std::unique_ptr<TRotaDaConferencia> rota =
      grafo ? RotaDoGrafo(*grafo) : RotaDoArquivo(colunas);
  // Must follow the setting of r.Ficha, r.Parametros and r.Nome, which Conferir reads for the
  // instance and the error text.
  Conferir(r, entrada, *rota);
  if (!entrada.Json.empty()) r.Execucao = LerExecucao(entrada.Json);

  r.Tarefas = grafo ? grafo->Tarefas() : GerarTarefas(r.Parametros);
  // One zero per task, ready for the counts that Acrescentar adds.
  r.Vezes.assign(r.Tarefas.Lista.size(), 0);
  if (grafo) {
    EscalasDoGrafo(r, *grafo);
  } else {
    // The file is checked against the regenerated tasks before any column is taken from it,
    // because EscalasDoArquivo uses its task numbers as indexes into that list.
    r.Verificacao = VerificarColunas(colunas, r.Tarefas, r.Parametros.MinTarefas,
                                     r.Parametros.MaxTarefas, r.Parametros.PercentualAceite, 1);
    if (!r.Verificacao.Valido())
      throw EVorel(colunas + " nao confere com as tarefas geradas de novo com os parametros " +
                   DeOndeVem(r) + ": " + r.Verificacao.Violacoes.front());
    EscalasDoArquivo(r, colunas);
  }
  const auto& lista = r.Tarefas.Lista;
  // Orders the columns by the start of their first task, so each needs at least one task. Equal
  // starts keep the solution's order: if columns 3, 5 and 7 start at 480, 420 and 480, the result
  // is 5, 3, 7.
  std::stable_sort(r.Escalas.begin(), r.Escalas.end(), [&](const TEscala& a, const TEscala& b) {
    return lista[static_cast<size_t>(a.Tarefas.front() - 1)].Inicio <
           lista[static_cast<size_t>(b.Tarefas.front() - 1)].Inicio;
  });
  return r;
}

void EscreverPagina(const std::string& texto, const std::string& destino) {
  GravarArquivo(destino, texto);
}

}  // namespace vorel
