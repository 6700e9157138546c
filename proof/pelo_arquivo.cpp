// The file's route to the one check (conferencia.h): one streaming pass over a columns file, in
// exact integer arithmetic. What a column tells is decided as it is read; per task only whether
// some column holds it is kept, and only for tasks the file really names.
#include <algorithm>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "common/erro.h"
#include "proof/conferencia.h"
#include "reader/leitura.h"

namespace vorel {
namespace {

TQuebraDosPesos Quebra(TQuebraDosPesos::TOnde onde, int64_t numero,
                       std::span<const int32_t> tarefas, int64_t custo, TSomaExata soma) {
  TQuebraDosPesos q;
  q.Onde = onde;
  q.Numero = numero;
  q.Tarefas.assign(tarefas.begin(), tarefas.end());
  std::sort(q.Tarefas.begin(), q.Tarefas.end());
  q.Custo = custo;
  q.Soma = soma;
  return q;
}

// Columns checked against every leaf of a tree a batch at a time, on a few threads when the
// tree is large; the fault reported is the first in file order, whatever the threads' timing.
class TLoteDaArvore {
 public:
  explicit TLoteDaArvore(const TCertificado* arvore) : arvore_(arvore) {
    if (arvore_ != nullptr && arvore_->Folhas.size() >= 8)
      fios_ = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  }

  // `abaixo`: the column may be in a solution below the tree's cut (ColunaAbaixoDoCorte).
  void Acrescentar(const TColunaLida& c, int64_t n, bool abaixo,
                   std::optional<TQuebraDosPesos>& quebra) {
    if (!abaixo) return;
    const size_t de = tarefas_.size();
    tarefas_.insert(tarefas_.end(), c.Tarefas.begin(), c.Tarefas.end());
    std::sort(tarefas_.begin() + static_cast<ptrdiff_t>(de), tarefas_.end());
    inicio_.push_back(tarefas_.size());
    colunas_.push_back({n, c.Custo});
    if (colunas_.size() == Lote) Concluir(quebra);
  }

  // Checks what is held and empties the batch.
  void Concluir(std::optional<TQuebraDosPesos>& quebra) {
    const size_t total = colunas_.size();
    std::vector<std::pair<size_t, size_t>> primeira(static_cast<size_t>(fios_),
                                                    {SIZE_MAX, 0});  // column, leaf
    const auto conferir = [&](int f) {
      for (size_t i = static_cast<size_t>(f); i < total; i += static_cast<size_t>(fios_)) {
        if (i > primeira[static_cast<size_t>(f)].first) return;
        if (const size_t k = FolhaViolada(i); k != SIZE_MAX) {
          primeira[static_cast<size_t>(f)] = {i, k};
          return;
        }
      }
    };
    if (fios_ == 1) {
      conferir(0);
    } else {
      std::vector<std::thread> grupo;
      for (int f = 0; f < fios_; ++f) grupo.emplace_back(conferir, f);
      for (std::thread& t : grupo) t.join();
    }
    const auto [i, k] = *std::min_element(primeira.begin(), primeira.end());
    if (i != SIZE_MAX) {
      TSomaExata soma = 0;
      FolhaPermite(arvore_->Folhas[k], arvore_->Modelo, colunas_[i].Numero, Tarefas(i), soma);
      quebra = Quebra(TQuebraDosPesos::TOnde::Folha, colunas_[i].Numero, Tarefas(i),
                      colunas_[i].Custo, soma);
      quebra->Folha = k;
    }
    tarefas_.clear();
    inicio_.assign(1, 0);
    colunas_.clear();
  }

 private:
  static constexpr size_t Lote = size_t{1} << 16;
  struct TColuna {
    int64_t Numero;
    int32_t Custo;
  };

  std::span<const int32_t> Tarefas(size_t i) const {
    return {tarefas_.data() + inicio_[i], tarefas_.data() + inicio_[i + 1]};
  }

  // The first leaf whose weights column i breaks, or SIZE_MAX.
  size_t FolhaViolada(size_t i) const {
    for (size_t k = 0; k < arvore_->Folhas.size(); ++k)
      if (!ColunaRespeitaFolha(arvore_->Folhas[k], arvore_->Modelo, colunas_[i].Numero, Tarefas(i),
                               colunas_[i].Custo))
        return k;
    return SIZE_MAX;
  }

  const TCertificado* arvore_;
  int fios_ = 1;
  std::vector<int32_t> tarefas_;
  std::vector<size_t> inicio_{0};
  std::vector<TColuna> colunas_;
};

class TRotaDoArquivo : public TRotaDaConferencia {
 public:
  explicit TRotaDoArquivo(std::string colunas) : colunas_(std::move(colunas)) {}

  int32_t Tarefas() override {
    leitor_.emplace(colunas_);
    if (!leitor_->Cabecalho().NumColunas)
      throw EVorel(Formatar("%s: o numero de colunas esta em branco; o arquivo esta incompleto",
                            colunas_.c_str()));
    return leitor_->Cabecalho().NumTarefas;
  }

  TColunasVistas Ver(const TCertificado* k, const TSolucao* s) override {
    const int32_t m = leitor_->Cabecalho().NumTarefas;
    const bool arvore = k != nullptr && k->Prova == TProva::Arvore;
    const bool pesos = k != nullptr && !arvore;  // the certificate's own weights
    const bool raiz = arvore && !k->Pesos.empty();
    const TSomaExata folga = raiz ? FolgaDoCorte(*k) : 0;
    TLoteDaArvore lote(arvore ? k : nullptr);
    std::optional<TQuebraDosPesos> quebra, da_raiz;
    TColunasVistas v;
    size_t proxima = 0;  // the next chosen column not yet met
    TColunaLida c;
    int64_t n = 0;
    while (leitor_->Proxima(c)) {
      ++n;
      for (const int32_t t : c.Tarefas) {
        if (t < 1 || t > m)
          throw EVorel(Formatar("%s, linha %lld: tarefa %d fora de 1 a %d", colunas_.c_str(),
                                static_cast<long long>(c.Linha), t, m));
        if (static_cast<size_t>(t) >= v.Contidas.size())
          v.Contidas.resize(static_cast<size_t>(t) + 1);
        v.Contidas[static_cast<size_t>(t)] = 1;
      }
      if ((pesos && !quebra) || (raiz && !da_raiz))
        if (!ColunaRespeita(*k, c.Tarefas, c.Custo))
          (pesos ? quebra : da_raiz) =
              Quebra(pesos ? TQuebraDosPesos::TOnde::Pesos : TQuebraDosPesos::TOnde::Raiz, n,
                     c.Tarefas, c.Custo, SomaDosPesos(*k, c.Tarefas));
      if (arvore && !quebra)
        lote.Acrescentar(c, n, ColunaAbaixoDoCorte(*k, folga, c.Tarefas, c.Custo), quebra);
      if (s != nullptr && proxima < s->Colunas.size() && s->Colunas[proxima] == n) {
        ++proxima;
        v.Escolhidas.push_back({n, c.Tarefas, c.Custo});
      }
    }
    if (arvore && !quebra) lote.Concluir(quebra);
    if (n != *leitor_->Cabecalho().NumColunas)
      throw EVorel(Formatar("%s: o cabecalho diz %d colunas, o arquivo tem %lld", colunas_.c_str(),
                            *leitor_->Cabecalho().NumColunas, static_cast<long long>(n)));
    v.Colunas = n;
    v.Quebra = da_raiz ? da_raiz : quebra;
    return v;
  }

 private:
  std::string colunas_;
  std::optional<TLeitorColunas> leitor_;
};

TModelo Modelo(bool cobertura) { return cobertura ? TModelo::Cobertura : TModelo::Particao; }

}  // namespace

std::unique_ptr<TRotaDaConferencia> RotaDoArquivo(const std::string& colunas) {
  return std::make_unique<TRotaDoArquivo>(colunas);
}

TVeredito VerificarSolucao(const std::string& colunas, const TSolucao& solucao, bool cobertura) {
  TRotaDoArquivo rota(colunas);
  return ConferirResposta(rota, {&solucao, nullptr, Modelo(cobertura)});
}

TVeredito VerificarCertificado(const std::string& colunas, const TCertificado& certificado,
                               bool cobertura, const TSolucao* solucao) {
  TRotaDoArquivo rota(colunas);
  return ConferirResposta(rota, {solucao, &certificado, Modelo(cobertura)});
}

}  // namespace vorel
