/*
 * Picks and opens a column source, and holds the sums over a column that sources share.
 * PlanejarFonte makes the plan by which AbrirFonte chooses between memory and passes. The two
 * gatherers work alike: the threads of a scan offer columns to Ver, each writing under its own
 * thread index, and Resposta merges those slots once the scan has ended.
 */
#include "solver/fonte.h"

#include <sys/stat.h>

#include <algorithm>

#include "solver/paralelo.h"

namespace vorel {

TPlanoDeMemoria PlanejarFonte(const std::string& nome, int fios, int64_t pedido, bool passagens,
                              int64_t colunas_da_busca, const TAjustes& a) {
  const TCabecalhoDoArquivo cabecalho = LerCabecalhoDoArquivo(nome);
  struct stat st {};
  // A failed stat counts as a size of 0 bytes and raises no error here.
  const int64_t bytes = stat(nome.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  return PlanejarMemoria(nome, cabecalho.Colunas, bytes, fios, pedido, passagens, colunas_da_busca,
                         a);
}

std::unique_ptr<TFonteDeColunas> AbrirFonte(const std::string& nome, const TPlanoDeMemoria& plano,
                                            const TAjustes& a) {
  if (plano.EmPassagens) return AbrirFonteEmPassagens(nome, plano, a);
  return AbrirFonteGuardada(nome, plano.Orcamento, a);
}

TSomaExata SomaNaFolha(const TFolha& folha, const TRegrasDoNo& regras,
                       const std::vector<int32_t>& tarefa_da_linha, int64_t numero,
                       std::span<const uint16_t> linhas) {
  TSomaExata s = 0;
  // Pesos goes by task, numbered from 1: with tarefa_da_linha {1, 4, 7}, rows 0 and 2 add Pesos[0]
  // and Pesos[6].
  for (const uint16_t l : linhas) s += folha.Pesos[static_cast<size_t>(tarefa_da_linha[l] - 1)];
  const auto& decisoes = regras.Decisoes();
  // Ramos[k] belongs to decisoes[k], and the walk ends with the shorter list.
  for (size_t k = 0; k < decisoes.size() && k < folha.Ramos.size(); ++k)
    if (folha.Ramos[k].Peso != 0 && decisoes[k].Lado &&
        TRegrasDoNo::Nomeia(decisoes[k], numero, linhas))
      s += folha.Ramos[k].Peso;
  return s;
}

double CustoReduzido(const TPedidoDeColunas& pedido, int32_t linhas_do_modelo, int64_t numero,
                     int32_t custo, std::span<const uint16_t> linhas) {
  double rc = pedido.Farkas ? 0.0 : custo;
  for (const uint16_t l : linhas) rc -= pedido.Pesos[l];
  if (pedido.Regras != nullptr) {
    const auto& extras = pedido.Regras->Extras();
    // The weight of extra row k comes after those of the model's rows: with 100 rows, extras[2]
    // uses Pesos[102].
    for (size_t k = 0; k < extras.size(); ++k)
      if (TRegrasDoNo::Nomeia(extras[k], numero, linhas))
        rc -= pedido.Pesos[static_cast<size_t>(linhas_do_modelo) + k];
  }
  return rc;
}

namespace {
const TRegrasDoNo SemDecisoes;
constexpr size_t MaisAcima = 1 << 20;  // columns one check hands back to be mended at most
}  // namespace

TPrecificacao::TPrecificacao(const TPedidoDeColunas& pedido, int32_t linhas_do_modelo, int fios,
                             size_t quantas)
    : pedido_(pedido),
      m_(linhas_do_modelo),
      melhores_(fios, quantas),
      menores_(static_cast<size_t>(std::max(fios, 1))) {
  // Ver dereferences Regras without a test, so null becomes the shared empty rules. Only the copy
  // changes; the weights behind its span are not copied and must outlive the scan.
  if (pedido_.Regras == nullptr) pedido_.Regras = &SemDecisoes;
}

TColunasAchadas TPrecificacao::Resposta() {
  TColunasAchadas r;
  r.Colunas = melhores_.PorCusto();
  for (const TMenor& x : menores_) r.Menor = std::min(r.Menor, x.Valor);
  return r;
}

TColunasAchadas PrecificarTodas(const TColunasCompactas& c, const TPedidoDeColunas& pedido,
                                int fios) {
  TPrecificacao p(pedido, c.NumLinhas(), fios, pedido.Quantas);
  // Calling an empty std::function throws, so its presence is tested first.
  const auto fora = [&pedido](int64_t n) { return pedido.Excluir && pedido.Excluir(n); };
  ParaCadaFaixa(fios, c.NumColunas(), [&](int f, int64_t de, int64_t ate) {
    c.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
      p.Ver(f, j + 1, custo, ls, fora);
    });
  });
  return p.Resposta();
}

TConferenciaDaFolha::TConferenciaDaFolha(const TFolha& folha, const TRegrasDoNo& regras,
                                         const TCorteDaRaiz* corte,
                                         const std::vector<int32_t>& tarefa_da_linha, int fios)
    : folha_(folha),
      regras_(regras),
      corte_(corte),
      tarefa_(tarefa_da_linha),
      achadas_(static_cast<size_t>(std::max(fios, 1))) {}

void TConferenciaDaFolha::Ver(int fio, int64_t numero, int32_t custo,
                              std::span<const uint16_t> linhas) {
  // Stopping early cannot change the verdict: columns have been found by then, so Resposta gives
  // Invalido.
  if (quantas_.load(std::memory_order_relaxed) >= MaisAcima) return;
  const bool inviavel = folha_.Prova == TProva::Inviavel;
  const TSomaExata soma = SomaNaFolha(folha_, regras_, tarefa_, numero, linhas);
  // Comparing numerators avoids a division: at cost 5 and denominator 1000 the bound is 5000, so a
  // sum of 5000 passes and 5001 goes on to the rules and the cut.
  if (soma <= (inviavel ? TSomaExata{0} : custo * TSomaExata{folha_.Denominador})) return;
  if (!regras_.Permite(numero, linhas)) return;
  if (corte_ != nullptr && !corte_->Dentro(custo, linhas, tarefa_)) return;
  ++quantas_;
  achadas_[static_cast<size_t>(fio)].push_back({0, numero, custo, {linhas.begin(), linhas.end()}});
}

TConferencia TConferenciaDaFolha::Resposta(std::vector<TColunaAchada>& acima) {
  // Columns already in `acima` keep their place; only the new tail is sorted and decides the
  // verdict. The finds are moved out, so ask once.
  const size_t antes = acima.size();
  for (auto& a : achadas_)
    for (TColunaAchada& c : a) acima.push_back(std::move(c));
  // In column order, whatever thread found them: the same weights on any number of threads.
  std::sort(acima.begin() + static_cast<std::ptrdiff_t>(antes), acima.end(),
            [](const TColunaAchada& x, const TColunaAchada& y) { return x.J < y.J; });
  return acima.size() == antes ? TConferencia::Valido : TConferencia::Invalido;
}

}  // namespace vorel
