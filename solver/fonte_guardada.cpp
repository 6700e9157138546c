// The columns held in memory in the compact store: every question is answered by a scan of
// all of them, or, under a tree's root cut, of the few the cut leaves, copied out once.
#include <algorithm>
#include <limits>
#include <optional>

#include "common/erro.h"
#include "solver/certificado.h"
#include "solver/fonte.h"
#include "solver/paralelo.h"

namespace vorel {
namespace {

// The columns a root cut leaves, copied out with their rows while they are this few: every
// node of a tree then scans them alone.
constexpr size_t MaisNoCorte = 2'000'000;

// Ler fills the store c_ and must come before any question. Precificar and Conferir then scan
// either c_ or corte_, the copy that Cortar makes for the current root cut. Cortar rebuilds that
// copy without a lock, so two such calls on one source must not overlap, though each spreads its
// own scan over threads.
class TFonteGuardada final : public TFonteDeColunas {
 public:
  TFonteGuardada(const std::string& nome, int64_t orcamento, int64_t reserva)
      : nome_(nome), orcamento_(orcamento), reserva_(reserva) {}

  bool Ler(TModelo modelo, const TControle& controle) override {
    c_ = CarregarColunas(nome_, controle.Fios(), TFormaColunas::Compacta, orcamento_, reserva_,
                         &controle);
    // An empty store alone does not mean a stop: without one, a file of no columns goes on and
    // returns true.
    if (c_.NumColunas() == 0 && controle.Parar()) return false;  // stopped while reading
    controle.Registrar("%lld colunas, %d tarefas no modelo (%d no arquivo)",
                       static_cast<long long>(c_.NumColunas()), c_.NumLinhas(), c_.NumTarefas);
    int64_t negativa = -1;  // the first column of negative cost
    int32_t custo_negativo = 0;
    // One call over the whole range, outside ParaCadaFaixa, so the captured minimums and the first
    // negative column need no lock.
    c_.ParaCadaColuna(0, c_.NumColunas(),
                      [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
                        // Column 0 sets the minimum outright; starting from the field's 0, costs 3
                        // and 5 would give 0 instead of 3.
                        menor_custo_ = j == 0 ? custo : std::min(menor_custo_, custo);
                        if (custo < 0 && negativa < 0) {
                          negativa = j;
                          custo_negativo = custo;
                        }
                        // Columns without rows are left out, or the fewest rows would drop to 0.
                        if (!ls.empty())
                          menor_coluna_ = std::min(menor_coluna_, static_cast<int32_t>(ls.size()));
                      });
    if (modelo == TModelo::Cobertura && negativa >= 0)
      throw EVorel(Formatar("%s, linha %lld: a coluna %lld custa %d; a cobertura so se resolve "
                            "com custos de 0 ou mais (use --particao)",
                            nome_.c_str(),
                            static_cast<long long>(LerCabecalhoDoArquivo(nome_).LinhasDoCabecalho +
                                                   negativa + 1),
                            static_cast<long long>(negativa + 1), custo_negativo));
    return true;
  }
  int64_t NumColunas() const override { return c_.NumColunas(); }
  int32_t NumTarefas() const override { return c_.NumTarefas; }
  const std::vector<int32_t>& TarefaDaLinha() const override { return c_.TarefaDaLinha; }
  TFigurasDaFonte Figuras() const override {
    TFigurasDaFonte f;
    f.Bytes = c_.Bytes() + static_cast<int64_t>(corte_.Bytes());
    // The field still at its starting maximum means no column with rows was seen, and 1 is
    // reported.
    f.MenorColuna = std::max(menor_coluna_ == std::numeric_limits<int32_t>::max() ? 1 : menor_coluna_, 1);
    f.MenorCusto = c_.NumColunas() > 0 ? menor_custo_ : 0;
    f.Nome = nome_;
    f.Corta = true;
    return f;
  }
  const TColunasCompactas& Guardadas() const override { return c_; }
  int64_t NumeroDaGuardada(int64_t j) const override { return j + 1; }

  TColunasAchadas Precificar(const TPedidoDeColunas& pedido, const TControle& controle) override;
  TColunaAchada Coluna(int64_t numero) const override {
    // Valid numbers run from 1 to NumColunas(); the store itself counts from 0, hence the numero -
    // 1 below.
    if (numero < 1 || numero > c_.NumColunas())
      throw EVorel(Formatar("nao ha coluna %lld", static_cast<long long>(numero)));
    std::vector<uint16_t> espaco;
    const auto ls = c_.LinhasDa(numero - 1, espaco);
    return {0, numero, c_.CustoDa(numero - 1), {ls.begin(), ls.end()}};
  }
  TConferencia Conferir(const TFolha& folha, const TRegrasDoNo& regras, const TCorteDaRaiz* corte,
                        std::vector<TColunaAchada>& acima, const TControle& controle) override;

 private:
  // Calls fazer(fio, numero, custo, linhas) for every column, or for those the cut leaves when
  // it has copied them out.
  template <class F>
  void Varrer(const TCorteDaRaiz* corte, const TControle& controle, const F& fazer) {
    // `fazer` runs on several threads at once and must keep its results apart by its first
    // argument. Both branches give numbers in the file, not places in the scan: corte_.Coluna(k)
    // is the column's index in c_.
    if (corte != nullptr && Cortar(*corte, controle)) {
      ParaCadaFaixa(controle.Fios(), static_cast<int64_t>(corte_.Tamanho()),
                    [&](int f, int64_t de, int64_t ate) {
                      for (int64_t i = de; i < ate; ++i) {
                        const size_t k = static_cast<size_t>(i);
                        fazer(f, corte_.Coluna(k) + 1, corte_.Custo(k), corte_.Linhas(k));
                      }
                    });
      return;
    }
    ParaCadaFaixa(controle.Fios(), c_.NumColunas(), [&](int f, int64_t de, int64_t ate) {
      c_.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
        fazer(f, j + 1, custo, ls);
      });
    });
  }
  // Copies out the columns within `corte`, once for each cut; false when they are too many
  // (every column is scanned then, which leaves none out).
  bool Cortar(const TCorteDaRaiz& corte, const TControle& controle);

  std::string nome_;
  int64_t orcamento_, reserva_;
  TColunasCompactas c_;
  int32_t menor_custo_ = 0, menor_coluna_ = std::numeric_limits<int32_t>::max();
  TConjuntoDeColunas corte_;
  // The cut that corte_ and corte_cabe_ answer for, known by its cost and the address of its root
  // certificate. Neither the weights nor Folga are compared, so the same pair must mean the same
  // cut. Empty at first, so the first cut never matches.
  std::optional<std::pair<int64_t, const TCertificado*>> de_qual_corte_;
  bool corte_cabe_ = false;
};

bool TFonteGuardada::Cortar(const TCorteDaRaiz& corte, const TControle& controle) {
  const std::pair<int64_t, const TCertificado*> qual(corte.Custo, corte.Raiz);
  // A cut found too large is remembered too, so asking again costs no new scan.
  if (de_qual_corte_ == qual) return corte_cabe_;
  de_qual_corte_ = qual;
  // The old copy is dropped before the scan, so a cut that turns out too large leaves corte_
  // empty.
  corte_ = TConjuntoDeColunas();
  std::vector<std::vector<int64_t>> dentro(static_cast<size_t>(controle.Fios()));
  // This scan gathers only column indices, a list for each thread; rows are copied later, once the
  // total is known to fit.
  ParaCadaFaixa(controle.Fios(), c_.NumColunas(), [&](int f, int64_t de, int64_t ate) {
    c_.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
      if (corte.Dentro(custo, ls, c_.TarefaDaLinha)) dentro[static_cast<size_t>(f)].push_back(j);
    });
  });
  std::vector<int64_t> todas;
  for (const auto& d : dentro) todas.insert(todas.end(), d.begin(), d.end());
  // Exactly MaisNoCorte columns still fit; one more sends every scan under this cut back to the
  // whole store.
  corte_cabe_ = todas.size() <= MaisNoCorte;
  if (!corte_cabe_) return false;
  // The lists are joined by thread, which need not be column order; sorting makes the copy the
  // same on any number of threads.
  std::sort(todas.begin(), todas.end());
  std::vector<uint16_t> espaco;
  for (const int64_t j : todas) corte_.Acrescentar(j, c_.CustoDa(j), c_.LinhasDa(j, espaco));
  controle.Registrar("corte da raiz em %lld: %zu colunas de %lld",
                     static_cast<long long>(corte.Custo), todas.size(),
                     static_cast<long long>(c_.NumColunas()));
  return true;
}

TColunasAchadas TFonteGuardada::Precificar(const TPedidoDeColunas& pedido,
                                           const TControle& controle) {
  // Without a usable copy every column is priced, those outside the cut included, which
  // TPedidoDeColunas::Corte permits.
  if (pedido.Corte == nullptr || !Cortar(*pedido.Corte, controle))
    return PrecificarTodas(c_, pedido, controle.Fios());
  TPrecificacao p(pedido, c_.NumLinhas(), controle.Fios(), pedido.Quantas);
  const auto fora = [&pedido](int64_t n) { return pedido.Excluir && pedido.Excluir(n); };
  // Varrer calls Cortar again, but the cut is now the remembered one, so it returns at once and
  // the copy is scanned.
  Varrer(pedido.Corte, controle,
         [&](int f, int64_t numero, int32_t custo, std::span<const uint16_t> ls) {
           p.Ver(f, numero, custo, ls, fora);
         });
  return p.Resposta();
}

TConferencia TFonteGuardada::Conferir(const TFolha& folha, const TRegrasDoNo& regras,
                                      const TCorteDaRaiz* corte, std::vector<TColunaAchada>& acima,
                                      const TControle& controle) {
  // The gatherer gets the cut as well: when Varrer falls back to the whole store, its own test
  // keeps out the columns beyond the cut.
  TConferenciaDaFolha c(folha, regras, corte, c_.TarefaDaLinha, controle.Fios());
  Varrer(corte, controle, [&](int f, int64_t numero, int32_t custo, std::span<const uint16_t> ls) {
    c.Ver(f, numero, custo, ls);
  });
  // Asked before Resposta, so a stopped check leaves `acima` as it was, even if the scan found
  // columns.
  if (controle.Parar()) return TConferencia::Parado;
  return c.Resposta(acima);
}

}  // namespace

std::unique_ptr<TFonteDeColunas> AbrirFonteGuardada(const std::string& nome, int64_t orcamento,
                                                    const TAjustes& a) {
  // Nothing is read here; the budget and the reserve are kept until Ler hands them to the loader.
  return std::make_unique<TFonteGuardada>(nome, orcamento, a.ReservaEmMemoria);
}

}  // namespace vorel
