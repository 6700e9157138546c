#include "report/relatorio.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "columns/linhas.h"
#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "reader/leitura.h"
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

}  // namespace

TRelatorio MontarRelatorio(const std::string& colunas, const std::string& solucao,
                           const std::string& certificado) {
  TRelatorio r;
  r.ArquivoColunas = colunas;
  r.ArquivoSolucao = solucao;
  r.ArquivoCertificado = certificado;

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

  // The parameters as vorel-verifica takes them, with no option given.
  std::error_code erro;
  if (std::filesystem::exists(NomeDaFicha(colunas), erro)) {
    r.Ficha = NomeDaFicha(colunas);
    AplicarFicha(LerFicha(r.Ficha), {}, r.Parametros);
  }
  r.Tarefas = GerarTarefas(r.Parametros);
  r.Verificacao = VerificarColunas(colunas, r.Tarefas, r.Parametros.MinTarefas,
                                   r.Parametros.MaxTarefas, r.Parametros.PercentualAceite, 1);
  if (!r.Verificacao.Valido())
    throw EVorel(colunas + " nao confere com as tarefas geradas de novo com os parametros " +
                 (r.Ficha.empty() ? std::string("padrao") : "de " + r.Ficha) + ": " +
                 r.Verificacao.Violacoes.front());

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
