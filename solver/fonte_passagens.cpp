// The columns left in the file and read in passes (solver/fluxo.h): the root works on a pool
// that sifting grows, the search on a pool of the columns of least root reduced cost, both
// within the memory plan.
#include <algorithm>

#include "solver/certificado.h"
#include "solver/fluxo.h"
#include "solver/fonte.h"

namespace vorel {
namespace {

class TFonteEmPassagens final : public TFonteDeColunas {
 public:
  TFonteEmPassagens(const std::string& nome, const TPlanoDeMemoria& plano, const TAjustes& a)
      : plano_(plano), a_(a), arquivo_(nome, a.BytesPorFatia) {}

  bool Ler(const TControle& controle) override {
    if (!plano_.Motivo.empty())
      controle.Registrar("fluxo: %s; as colunas ficam no arquivo, lido em passagens",
                         plano_.Motivo.c_str());
    const double inicio = controle.Decorrido();
    if (!arquivo_.Levantar(controle, a_.SementesDoFluxo)) return false;
    const double s = std::max(controle.Decorrido() - inicio, 1e-9);
    controle.Registrar(
        "%lld colunas, %d tarefas no modelo (%d no arquivo), lidas em passagens: a primeira em "
        "%.2f s (%.1f milhoes de colunas/s, %.2f GB/s); piso do fluxo %lld MiB",
        static_cast<long long>(arquivo_.NumColunas()), arquivo_.NumLinhas(), arquivo_.NumTarefas(),
        s, static_cast<double>(arquivo_.NumColunas()) / s / 1e6,
        static_cast<double>(arquivo_.Bytes()) / s / 1e9,
        static_cast<long long>((plano_.Piso + (1 << 20) - 1) >> 20));
    if (arquivo_.NumLinhas() == 0) return true;
    const std::vector<int64_t>& sementes = arquivo_.Sementes();
    const double antes = controle.Decorrido();
    bool parado = false;
    piscina_ = ExtrairPiscina(
        arquivo_, controle,
        [&](int64_t j, int32_t, std::span<const uint16_t>) {
          return std::binary_search(sementes.begin(), sementes.end(), j);
        },
        parado);
    if (parado) return false;
    controle.Registrar("fluxo: piscina inicial de %lld colunas, passagem em %.2f s",
                       static_cast<long long>(piscina_.Colunas.NumColunas()),
                       controle.Decorrido() - antes);
    return true;
  }
  int64_t NumColunas() const override { return arquivo_.NumColunas(); }
  int32_t NumTarefas() const override { return arquivo_.NumTarefas(); }
  const std::vector<int32_t>& TarefaDaLinha() const override { return arquivo_.TarefaDaLinha(); }
  int32_t MenorCusto() const override { return arquivo_.MenorCusto(); }
  int Passagens() const override { return arquivo_.Passagens(); }
  const TColunasCompactas& Raiz() const override { return piscina_.Colunas; }

  TRelaxacao Relaxar(bool cobertura, const TAjustes& a, const TControle& controle) override {
    const int64_t por = std::clamp(a.NovasPorPassagemPorLinha * NumLinhas(),
                                   a.NovasPorPassagemMinimo, a.NovasPorPassagemMaximo);
    return RelaxacaoPorPassagens(arquivo_, piscina_, cobertura, por, a.Tolerancia * 10, controle);
  }

  std::vector<TColunaAchada> Precificar(std::span<const double> pesos, bool fase1,
                                        std::span<const TRamo> decisoes, double tolerancia,
                                        size_t quantas, const TControle& controle) const override {
    const TRegrasDosRamos regras(arquivo_.TarefaDaLinha(), arquivo_.NumTarefas(), decisoes);
    TMelhores<TColunaAchada> melhores(controle.Fios(), quantas);
    arquivo_.Passar(controle,
                    [&](int f, int64_t, int64_t j, int32_t custo, std::span<const uint16_t> ls) {
                      PrecificarColuna(melhores, f, pesos, fase1, tolerancia, regras, j, custo, ls);
                    });
    return melhores.PorCusto();
  }

  // Made exact over the pool, then checked and lowered over every column of the file; the
  // check of a bound's weights also counts the columns by reduced cost, for the search's pool.
  std::optional<TCertificado> Certificar(std::span<const double> y, TProva prova, bool cobertura,
                                         const TControle& controle) override {
    auto k = CertificadoExato(piscina_.Colunas, y, prova, cobertura, controle.Fios());
    if (!k || !CertificadoValido(piscina_.Colunas, *k, controle.Fios())) return std::nullopt;
    if (ConferirNoArquivo(arquivo_, *k, true, controle,
                          prova == TProva::Limite ? &histograma_ : nullptr) != TConferencia::Valido)
      return std::nullopt;
    return k;
  }
  TConferencia Conferir(const TCertificado& k, const TControle& controle) const override {
    if (!CertificadoValido(piscina_.Colunas, k, controle.Fios())) return TConferencia::Invalido;
    TCertificado copia = k;
    return ConferirNoArquivo(arquivo_, copia, false, controle);
  }

  bool ReunirBusca(const TPedidoDaBusca& pedido, const TControle& controle,
                   std::vector<int64_t>& usadas, bool& mudou) override;
  const TColunasCompactas& Busca() const override { return busca_; }
  int64_t NumeroNoArquivo(int64_t j) const override { return piscina_.DoArquivo(j) + 1; }
  int64_t IndiceNaBusca(int64_t numero) const override { return piscina_.Indice(numero - 1); }
  bool BuscaParcial() const override { return true; }

 private:
  const TPlanoDeMemoria plano_;
  const TAjustes& a_;
  TArquivoEmFluxo arquivo_;
  TPiscina piscina_;  // the root's pool, then the search's (its store in busca_)
  TColunasCompactas busca_;
  std::vector<int64_t> histograma_;  // file columns by class of root reduced cost (Classe)
  std::vector<int64_t> usadas_;      // the relaxation's file columns, ascending
  int64_t classe_ = -1;              // the search pool's highest class
};

// The search runs over the columns of least reduced cost under the root's weights (a threshold
// from the histogram the root's check counted) and those of the relaxation. The dive, a
// heuristic, runs over a few per row; the rest over what the plan holds, but no more than every
// column that a solution cheaper than the best known can use (root reduced cost within the gap).
bool TFonteEmPassagens::ReunirBusca(const TPedidoDaBusca& pedido, const TControle& controle,
                                    std::vector<int64_t>& usadas, bool& mudou) {
  mudou = false;
  const bool mergulho = pedido.ParaOMergulho;
  const int64_t orcamento = plano_.ColunasDaBusca;
  const int64_t cabem =
      mergulho ? std::min(orcamento, std::max<int64_t>(a_.ColunasDoMergulhoPorLinha * NumLinhas(),
                                                       plano_.ColunasDoInteiro))
               : orcamento;
  if (mergulho) {
    usadas_ = usadas;
    std::sort(usadas_.begin(), usadas_.end());
  }
  int64_t classe = -1, abaixo = 0;
  for (size_t i = 0; i < histograma_.size(); ++i) {
    if (abaixo + histograma_[i] + static_cast<int64_t>(usadas_.size()) > cabem) break;
    abaixo += histograma_[i];
    classe = static_cast<int64_t>(i);
  }
  if (!mergulho && pedido.Custo) {
    const double folga = static_cast<double>(*pedido.Custo) - pedido.Limite + a_.Arredondamento;
    classe = std::max(classe_, std::min<int64_t>(classe, Classe(folga)));
  }
  if (!mergulho && classe <= classe_) return true;  // the dive's pool holds them all
  classe_ = classe;
  const std::vector<double> y =
      PesosPorLinha(busca_.NumLinhas() > 0 ? busca_ : piscina_.Colunas, *pedido.Raiz);
  if (pedido.AntesDeMudar) pedido.AntesDeMudar();
  piscina_.Colunas = TColunasCompactas();
  busca_ = TColunasCompactas();
  mudou = true;
  const double antes = controle.Decorrido();
  bool parado = false;
  piscina_ = ExtrairPiscina(
      arquivo_, controle,
      [&](int64_t j, int32_t custo, std::span<const uint16_t> ls) {
        double rc = custo;
        for (const uint16_t l : ls) rc -= y[l];
        return static_cast<int64_t>(Classe(rc)) <= classe ||
               std::binary_search(usadas_.begin(), usadas_.end(), j);
      },
      parado);
  if (parado) return false;
  busca_ = std::move(piscina_.Colunas);
  usadas.clear();
  for (const int64_t j : usadas_) usadas.push_back(piscina_.Indice(j));
  controle.Registrar(
      "fluxo: piscina %s de %lld colunas (cabem %lld), passagem em %.2f s: as de custo "
      "reduzido abaixo de %.6g (%lld) e as %zu da relaxacao",
      mergulho ? "do mergulho" : "da busca", static_cast<long long>(busca_.NumColunas()),
      static_cast<long long>(cabem), controle.Decorrido() - antes,
      classe < 0 ? 0.0 : TetoDaClasse(static_cast<uint32_t>(classe)),
      static_cast<long long>(abaixo), usadas_.size());
  return true;
}

}  // namespace

std::unique_ptr<TFonteDeColunas> AbrirFonteEmPassagens(const std::string& nome,
                                                       const TPlanoDeMemoria& plano,
                                                       const TAjustes& a) {
  return std::make_unique<TFonteEmPassagens>(nome, plano, a);
}

}  // namespace vorel
