// The columns held in memory in the compact store: every phase works on all of them.
#include <algorithm>

#include "solver/certificado.h"
#include "solver/fonte.h"
#include "solver/paralelo.h"

namespace vorel {
namespace {

// Loads the whole columns file into one compact store and answers every request of the solve from
// it. Ler must run first, since it fills c_; after that the methods here only read the store, and
// Raiz() and Busca() both return it. Pricing, certificates and checks therefore cover every column
// without going back to the file, and a column's index is simply its file number less one.
class TFonteGuardada final : public TFonteDeColunas {
 public:
  TFonteGuardada(const std::string& nome, int64_t orcamento, int64_t reserva)
      : nome_(nome), orcamento_(orcamento), reserva_(reserva) {}

  bool Ler(const TControle& controle) override {
    c_ = CarregarColunas(nome_, controle.Fios(), TFormaColunas::Compacta, orcamento_, reserva_,
                         &controle);
    // No columns alone is not a stop: a file without any still returns true, with zero counts,
    // unless the control also asks to stop.
    if (c_.NumColunas() == 0 && controle.Parar()) return false;  // stopped while reading
    controle.Registrar("%lld colunas, %d tarefas no modelo (%d no arquivo)",
                       static_cast<long long>(c_.NumColunas()), c_.NumLinhas(), c_.NumTarefas);
    return true;
  }
  int64_t NumColunas() const override { return c_.NumColunas(); }
  int32_t NumTarefas() const override { return c_.NumTarefas; }
  const std::vector<int32_t>& TarefaDaLinha() const override { return c_.TarefaDaLinha; }
  int32_t MenorCusto() const override {
    int32_t menor = INT32_MAX;
    c_.ParaCadaColuna(0, c_.NumColunas(), [&](int64_t, int32_t custo, std::span<const uint16_t>) {
      menor = std::min(menor, custo);
    });
    // Without columns the scan leaves INT32_MAX in place, which must not pass for a real cost.
    return c_.NumColunas() > 0 ? menor : 0;
  }
  const TColunasCompactas& Raiz() const override { return c_; }

  TRelaxacao Relaxar(bool cobertura, const TAjustes&, const TControle& controle) override {
    return ResolverRelaxacao(c_, cobertura, controle);
  }

  std::vector<TColunaAchada> Precificar(std::span<const double> pesos, bool fase1,
                                        std::span<const TRamo> decisoes, double tolerancia,
                                        size_t quantas, const TControle& controle) const override {
    // Built once per call and then only read, so the threads share it; f tells PrecificarColuna
    // which thread's range the column came from.
    const TRegrasDosRamos regras(c_.TarefaDaLinha, c_.NumTarefas, decisoes);
    TMelhores<TColunaAchada> melhores(controle.Fios(), quantas);
    ParaCadaFaixa(controle.Fios(), c_.NumColunas(), [&](int f, int64_t de, int64_t ate) {
      c_.ParaCadaColuna(de, ate, [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
        PrecificarColuna(melhores, f, pesos, fase1, tolerancia, regras, j, custo, ls);
      });
    });
    return melhores.PorCusto();
  }

  std::optional<TCertificado> Certificar(std::span<const double> y, TProva prova, bool cobertura,
                                         const TControle& controle) override {
    auto k = CertificadoExato(c_, y, prova, cobertura, controle.Fios());
    // Weights that fail the check over the full store are dropped, so a caller gets either checked
    // weights or none.
    if (!k || !CertificadoValido(c_, *k, controle.Fios())) return std::nullopt;
    return k;
  }
  TConferencia Conferir(const TCertificado& k, const TControle& controle) const override {
    return CertificadoValido(c_, k, controle.Fios()) ? TConferencia::Valido
                                                     : TConferencia::Invalido;
  }

  // The search works on every column: the first gathering only tells that it begins.
  bool ReunirBusca(const TPedidoDaBusca&, const TControle&, std::vector<int64_t>&,
                   bool& mudou) override {
    // True on the first call only. The store never changes, so `usadas` already holds valid
    // indices and AntesDeMudar need not be called.
    mudou = !reunida_;
    reunida_ = true;
    return true;
  }
  const TColunasCompactas& Busca() const override { return c_; }
  // Index 0 is file number 1; IndiceNaBusca undoes it, so number 7 gives index 6.
  int64_t NumeroNoArquivo(int64_t j) const override { return j + 1; }
  int64_t IndiceNaBusca(int64_t numero) const override { return numero - 1; }
  bool BuscaParcial() const override { return false; }

 private:
  std::string nome_;
  int64_t orcamento_, reserva_;
  TColunasCompactas c_;
  bool reunida_ = false;
};

}  // namespace

std::unique_ptr<TFonteDeColunas> AbrirFonteGuardada(const std::string& nome, int64_t orcamento,
                                                    const TAjustes& a) {
  // Only the reserve is copied out of `a`, so the source may outlive the settings, including the
  // temporary made by the default argument.
  return std::make_unique<TFonteGuardada>(nome, orcamento, a.ReservaEmMemoria);
}

}  // namespace vorel
