#include "report/relatorio.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "columns/linhas.h"
#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "generate/opcoes.h"
#include "reader/leitura.h"
#include "results/resultado.h"
#include "sidecar/ficha.h"

namespace vorel {

bool TRelatorio::Otima() const {
  return Certificado && VereditoDoCertificado.Valido && Certificado->Prova != TProva::Inviavel &&
         VereditoDoCertificado.Limite >= Solucao.Custo;
}

namespace {

// The cost of a column apart, through the generator's own pricing: the fixed part is what it
// charges a duty with no task cost and no idle time.
void Precificar(TEscala& e, const std::vector<TTarefa>& lista) {
  TColuna c;
  TColuna vazia;
  for (const int32_t t : e.Tarefas) {
    const TTarefa& tarefa = lista[static_cast<size_t>(t - 1)];
    c.Custo += tarefa.Custo;
    c.TempoTrabalho += tarefa.Fim - tarefa.Inicio;
  }
  c.Duracao = lista[static_cast<size_t>(e.Tarefas.back() - 1)].Fim -
              lista[static_cast<size_t>(e.Tarefas.front() - 1)].Inicio;
  e.CustoDasTarefas = c.Custo;
  const int32_t minutos = vorel::Precificar(c);
  vorel::Precificar(vazia);
  e.MinutosOciosos = MinutosDoIntervalo(c.Duracao) - minutos;
  e.CustoFixo = vazia.Custo;
  e.CustoOcioso = c.Custo - e.CustoDasTarefas - e.CustoFixo;
}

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
    throw EVorel(arquivo + ": nao e JSON: " + e.what());
  }
  if (!j.is_object()) throw EVorel(arquivo + ": nao e um objeto JSON");
  TExecucao x;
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
  if (j.contains("tempos") && j["tempos"].is_object())
    for (const auto& [nome, valor] : j["tempos"].items()) {
      if (!valor.is_number()) continue;
      if (nome == "total")
        x.Segundos = valor.get<double>();
      else
        x.Tempos.emplace_back(nome, valor.get<double>());
    }
  if (!x.Segundos && j.contains("segundos") && j["segundos"].is_number())
    x.Segundos = j["segundos"].get<double>();
  if (j.contains("opcoes") && j["opcoes"].is_object())
    for (const auto& [nome, valor] : j["opcoes"].items())
      x.Opcoes.emplace_back(nome, valor.is_string() ? valor.get<std::string>()
                                  : valor.is_null() ? std::string("padrao")
                                                    : valor.dump());
  return x;
}

TRelatorio MontarRelatorio(const TEntradaDoRelatorio& entrada) {
  const std::string& colunas = entrada.Colunas;
  const std::string& solucao = entrada.Solucao;
  const std::string& certificado = entrada.Certificado;
  TRelatorio r;
  r.ArquivoColunas = colunas;
  r.ArquivoSolucao = solucao;
  r.ArquivoCertificado = certificado;
  r.ArquivoJson = entrada.Json;
  r.Parametros = entrada.Parametros;
  r.Dadas = entrada.Dadas;

  r.Solucao = LerSolucao(solucao);
  const bool cobertura = r.Solucao.Modelo == TModelo::Cobertura;
  r.VereditoDaSolucao = VerificarSolucao(colunas, r.Solucao, cobertura);
  if (!r.VereditoDaSolucao.Valido)
    throw EVorel("a solucao " + solucao + " nao serve para " + colunas + ": " +
                 r.VereditoDaSolucao.Mensagem);
  if (!certificado.empty()) {
    r.Certificado = LerCertificado(certificado);
    r.VereditoDoCertificado = VerificarCertificado(colunas, *r.Certificado, cobertura, &r.Solucao);
  }
  if (!entrada.Json.empty()) r.Execucao = LerExecucao(entrada.Json);

  // The parameters as vorel-verifica takes them.
  if (const std::optional<TFicha> ficha = FichaAoLado(colunas)) {
    r.Ficha = NomeDaFicha(colunas);
    AplicarFicha(*ficha, r.Dadas, r.Parametros);
  }
  ConferirParametros(r.Parametros, TLeitor::Comando);
  r.Tarefas = GerarTarefas(r.Parametros);
  r.Verificacao = VerificarColunas(colunas, r.Tarefas, r.Parametros.MinTarefas,
                                   r.Parametros.MaxTarefas, r.Parametros.PercentualAceite, 1);
  if (!r.Verificacao.Valido())
    throw EVorel(colunas + " nao confere com as tarefas geradas de novo com os parametros " +
                 DeOndeVem(r) + ": " + r.Verificacao.Violacoes.front());

  // The chosen columns, in one more pass; the solution lists them ascending.
  r.Vezes.assign(r.Tarefas.Lista.size(), 0);
  TLeitorColunas leitor(colunas);
  TColunaLida c;
  size_t proxima = 0;
  const std::vector<int64_t>& escolhidas = r.Solucao.Colunas;
  while (proxima < escolhidas.size() && leitor.Proxima(c)) {
    if (c.Numero != escolhidas[proxima]) continue;
    ++proxima;
    TEscala e;
    e.Coluna = c.Numero;
    e.Custo = c.Custo;
    e.Garagem = c.Garagem;
    e.Minutos = c.Minutos;
    e.Tarefas = c.Tarefas;
    Precificar(e, r.Tarefas.Lista);
    for (const int32_t t : e.Tarefas) ++r.Vezes[static_cast<size_t>(t - 1)];
    r.Escalas.push_back(std::move(e));
  }
  const auto& lista = r.Tarefas.Lista;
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
