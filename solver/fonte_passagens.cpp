// The columns left in the file and read in passes (solver/fluxo.h). A pool of columns found so
// far is the cache pricing reads first: while it holds columns that price out, they are the
// answer (not exact: the file may hold better); when it has none, a pass over the file answers
// exactly, and its best columns join the pool. Under a tree's root cut the pool is made of
// every column within the cut, when the memory plan holds them, and then answers exactly.
#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "common/erro.h"
#include "solver/certificado.h"
#include "solver/fluxo.h"
#include "solver/fonte.h"

namespace vorel {
namespace {

class TFonteEmPassagens final : public TFonteDeColunas {
 public:
  TFonteEmPassagens(const std::string& nome, const TPlanoDeMemoria& plano, const TAjustes& a)
      : nome_(nome), plano_(plano), a_(a), arquivo_(nome, a.BytesPorFatia) {}

  bool Ler(TModelo modelo, const TControle& controle) override;
  int64_t NumColunas() const override { return arquivo_.NumColunas(); }
  int32_t NumTarefas() const override { return arquivo_.NumTarefas(); }
  const std::vector<int32_t>& TarefaDaLinha() const override { return arquivo_.TarefaDaLinha(); }
  TFigurasDaFonte Figuras() const override {
    TFigurasDaFonte f;
    f.Bytes = piscina_.Colunas.Bytes() + (no_corte_ ? no_corte_->Colunas.Bytes() : 0);
    f.MenorColuna = std::max(menor_coluna_, 1);
    f.MenorCusto = arquivo_.MenorCusto();
    f.Passagens = arquivo_.Passagens();
    f.Nome = nome_;
    f.Corta = true;
    return f;
  }
  const TColunasCompactas& Guardadas() const override { return piscina_.Colunas; }
  int64_t NumeroDaGuardada(int64_t j) const override { return piscina_.DoArquivo(j) + 1; }

  TColunasAchadas Precificar(const TPedidoDeColunas& pedido, const TControle& controle) override;
  TColunaAchada Coluna(int64_t numero) const override;
  TConferencia Conferir(const TFolha& folha, const TRegrasDoNo& regras, const TCorteDaRaiz* corte,
                        std::vector<TColunaAchada>& acima, const TControle& controle) override;

 private:
  // Prices the columns of a pool (its numbers from the file) under `pedido`.
  TColunasAchadas NaPiscina(const TPiscina& p, const TPedidoDeColunas& pedido,
                            const TControle& controle) const;
  // The pool of every column within `corte`, when it fits the plan; null otherwise.
  const TPiscina* DoCorte(const TCorteDaRaiz& corte, const TControle& controle);

  std::string nome_;
  const TPlanoDeMemoria plano_;
  const TAjustes& a_;
  TArquivoEmFluxo arquivo_;
  TPiscina piscina_;                 // the columns found so far
  std::optional<TPiscina> no_corte_;  // every column within the cut below
  std::optional<int64_t> corte_de_;   // the best known cost that cut is of; -1: does not fit
  int32_t menor_coluna_ = std::numeric_limits<int32_t>::max();
};

bool TFonteEmPassagens::Ler(TModelo modelo, const TControle& controle) {
  if (!plano_.Motivo.empty())
    controle.Registrar("fluxo: %s; as colunas ficam no arquivo, lido em passagens",
                       plano_.Motivo.c_str());
  const double inicio = controle.Decorrido();
  if (!arquivo_.Levantar(controle, a_.SementesDoFluxo)) return false;
  const double s = std::max(controle.Decorrido() - inicio, 1e-9);
  controle.Registrar(
      "%lld colunas, %d tarefas no modelo (%d no arquivo), lidas em passagens: a primeira em "
      "%.2f s (%.1f milhoes de colunas/s, %.2f GB/s); piso do fluxo %lld MiB",
      static_cast<long long>(arquivo_.NumColunas()), arquivo_.NumLinhas(), arquivo_.NumTarefas(), s,
      static_cast<double>(arquivo_.NumColunas()) / s / 1e6,
      static_cast<double>(arquivo_.Bytes()) / s / 1e9,
      static_cast<long long>((plano_.Piso + (1 << 20) - 1) >> 20));
  if (arquivo_.NumLinhas() == 0) return true;
  const std::vector<int64_t>& sementes = arquivo_.Sementes();
  // The first column of negative cost, whichever thread meets it.
  std::mutex guarda;
  int64_t barata = -1;
  int32_t custo_da_barata = 0;
  bool parado = false;
  piscina_ = ExtrairPiscina(
      arquivo_, controle,
      [&](int64_t j, int32_t custo, std::span<const uint16_t>) {
        if (modelo == TModelo::Cobertura && custo < 0) {
          const std::lock_guard<std::mutex> trava(guarda);
          if (barata < 0 || j < barata) {
            barata = j;
            custo_da_barata = custo;
          }
        }
        return std::binary_search(sementes.begin(), sementes.end(), j);
      },
      parado);
  if (parado) return false;
  if (barata >= 0)
    throw EVorel(Formatar("%s, linha %lld: a coluna %lld custa %d; a cobertura so se resolve com "
                          "custos de 0 ou mais (use --particao)",
                          nome_.c_str(),
                          static_cast<long long>(arquivo_.LinhasDoCabecalho() + barata + 1),
                          static_cast<long long>(barata + 1), custo_da_barata));
  const TColunasCompactas& c = piscina_.Colunas;
  std::vector<uint16_t> espaco;
  for (int64_t j = 0; j < c.NumColunas(); ++j)
    menor_coluna_ = std::min(menor_coluna_, static_cast<int32_t>(c.LinhasDa(j, espaco).size()));
  controle.Registrar("fluxo: piscina inicial de %lld colunas",
                     static_cast<long long>(piscina_.Colunas.NumColunas()));
  return true;
}

TColunasAchadas TFonteEmPassagens::NaPiscina(const TPiscina& p, const TPedidoDeColunas& pedido,
                                             const TControle& controle) const {
  TPrecificacao r(pedido, arquivo_.NumLinhas(), controle.Fios(), pedido.Quantas);
  const auto fora = [&pedido](int64_t n) { return pedido.Excluir && pedido.Excluir(n); };
  const TColunasCompactas& c = p.Colunas;
  ParaCadaFaixa(controle.Fios(), c.NumColunas(), [&](int f, int64_t de, int64_t ate) {
    c.ParaCadaColuna(de, ate, [&](int64_t i, int32_t custo, std::span<const uint16_t> ls) {
      r.Ver(f, p.DoArquivo(i) + 1, custo, ls, fora);
    });
  });
  return r.Resposta();
}

const TPiscina* TFonteEmPassagens::DoCorte(const TCorteDaRaiz& corte, const TControle& controle) {
  if (corte_de_ == corte.Custo) return no_corte_ ? &*no_corte_ : nullptr;
  const std::vector<int32_t>& tarefa = arquivo_.TarefaDaLinha();
  const auto dentro = [&](int32_t custo, std::span<const uint16_t> ls) {
    return corte.Dentro(custo, ls, tarefa);
  };
  // Counted first, so that a cut too large for the plan is never gathered.
  std::atomic<int64_t> quantas{0};
  if (!arquivo_.Passar(controle, [&](int, int64_t, int64_t, int32_t custo, std::span<const uint16_t> ls) {
        if (dentro(custo, ls)) ++quantas;
      }))
    return nullptr;
  corte_de_ = corte.Custo;
  no_corte_.reset();
  controle.Registrar("fluxo: corte da raiz em %lld: %lld colunas (cabem %lld)",
                     static_cast<long long>(corte.Custo), static_cast<long long>(quantas.load()),
                     static_cast<long long>(plano_.ColunasDaBusca));
  if (quantas > plano_.ColunasDaBusca) return nullptr;
  bool parado = false;
  TPiscina p = ExtrairPiscina(
      arquivo_, controle,
      [&](int64_t, int32_t custo, std::span<const uint16_t> ls) { return dentro(custo, ls); },
      parado);
  if (parado) {
    corte_de_.reset();
    return nullptr;
  }
  no_corte_ = std::move(p);
  return &*no_corte_;
}

TColunasAchadas TFonteEmPassagens::Precificar(const TPedidoDeColunas& pedido,
                                              const TControle& controle) {
  if (pedido.Corte != nullptr)
    if (const TPiscina* p = DoCorte(*pedido.Corte, controle)) return NaPiscina(*p, pedido, controle);
  if (controle.Parar()) return {};
  TColunasAchadas cache = NaPiscina(piscina_, pedido, controle);
  if (!cache.Colunas.empty()) {
    cache.Exata = false;
    return cache;
  }
  // The pool has nothing: a pass over the file, whose best columns (many of them: a pass is
  // dear) join the pool for the rounds to come.
  const size_t por_passagem = static_cast<size_t>(std::clamp(
      a_.NovasPorPassagemPorLinha * arquivo_.NumLinhas(), a_.NovasPorPassagemMinimo,
      a_.NovasPorPassagemMaximo));
  TPrecificacao p(pedido, arquivo_.NumLinhas(), controle.Fios(),
                  std::max(pedido.Quantas, por_passagem));
  // Every pool column joined the master or priced out already.
  const auto fora = [this](int64_t n) { return piscina_.Indice(n - 1) >= 0; };
  const double inicio = controle.Decorrido();
  const bool inteira = arquivo_.Passar(
      controle, [&](int f, int64_t, int64_t j, int32_t custo, std::span<const uint16_t> ls) {
        p.Ver(f, j + 1, custo, ls, fora);
      });
  if (!inteira) return {};
  TColunasAchadas r = p.Resposta();
  std::vector<TColunaAchada> todas = std::move(r.Colunas);
  r.Colunas.clear();
  controle.Registrar("fluxo: passagem em %.2f s: %zu colunas novas (custo reduzido %.4f), %lld na "
                     "piscina",
                     controle.Decorrido() - inicio, todas.size(), todas.empty() ? 0.0 : todas[0].Rc,
                     static_cast<long long>(piscina_.Colunas.NumColunas()));
  for (const TColunaAchada& c : todas) {
    if (r.Colunas.size() >= pedido.Quantas) break;
    if (!(pedido.Excluir && pedido.Excluir(c.J))) r.Colunas.push_back(c);
  }
  if (!todas.empty()) piscina_ = Juntar(arquivo_, piscina_, todas, controle.Fios());
  return r;
}

TColunaAchada TFonteEmPassagens::Coluna(int64_t numero) const {
  if (numero < 1 || numero > NumColunas())
    throw EVorel(Formatar("nao ha coluna %lld", static_cast<long long>(numero)));
  const int64_t i = piscina_.Indice(numero - 1);
  if (i >= 0) {
    std::vector<uint16_t> espaco;
    const auto ls = piscina_.Colunas.LinhasDa(i, espaco);
    return {0, numero, piscina_.Colunas.CustoDa(i), {ls.begin(), ls.end()}};
  }
  TColunaAchada c;
  const TControle uma(0, nullptr, true, 1);
  arquivo_.Passar(uma, [&](int, int64_t, int64_t j, int32_t custo, std::span<const uint16_t> ls) {
    if (j == numero - 1) c = {0, numero, custo, {ls.begin(), ls.end()}};
  });
  return c;
}

TConferencia TFonteEmPassagens::Conferir(const TFolha& folha, const TRegrasDoNo& regras,
                                         const TCorteDaRaiz* corte,
                                         std::vector<TColunaAchada>& acima,
                                         const TControle& controle) {
  TConferenciaDaFolha c(folha, regras, corte, arquivo_.TarefaDaLinha(), controle.Fios());
  const double inicio = controle.Decorrido();
  if (!arquivo_.Passar(controle, [&](int f, int64_t, int64_t j, int32_t custo,
                                     std::span<const uint16_t> ls) { c.Ver(f, j + 1, custo, ls); }))
    return TConferencia::Parado;
  const TConferencia v = c.Resposta(acima);
  controle.Registrar("fluxo: pesos conferidos no arquivo em %.2f s: %zu colunas acima",
                     controle.Decorrido() - inicio, acima.size());
  return v;
}

}  // namespace

std::unique_ptr<TFonteDeColunas> AbrirFonteEmPassagens(const std::string& nome,
                                                       const TPlanoDeMemoria& plano,
                                                       const TAjustes& a) {
  return std::make_unique<TFonteEmPassagens>(nome, plano, a);
}

}  // namespace vorel
