// Checking a solution and a certificate against a columns file in one streaming pass, in exact
// integer arithmetic. What a column contributes is decided as it is read; per task only a few
// numbers are kept, and only for tasks the file really names.
#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "common/erro.h"
#include "proof/provas.h"
#include "reader/leitura.h"

namespace vorel {
namespace {

// Conferir does the work for both public checks: it settles what needs no columns file, streams
// the columns once, then judges what depends on the whole file. A column is judged by comparing
// the sum of its tasks' weights with its cost times the denominator, so no division enters that
// comparison. A plain certificate is tested inside the loop, while a tree's columns face the root
// weights first and are then batched in TLoteDaArvore, which tries them on the leaves. Weights are
// indexed by task, so list sizes and task ranges are checked before sums are taken. A columns file
// at odds with its own header throws EVorel; a failed proof or solution comes back as a TVeredito.
__extension__ typedef unsigned __int128 TSemSinal;

std::string Texto(TSomaExata v) {
  // Zero needs its own case, as the digit loop would produce no text for it.
  if (v == 0) return "0";
  const bool negativo = v < 0;
  // The cast comes before the minus sign, so the negation is unsigned and even the lowest signed
  // value, which has no positive counterpart, gets its right magnitude.
  TSemSinal u = negativo ? -static_cast<TSemSinal>(v) : v;
  std::string t;
  // Digits come out lowest first, so the sign is appended last and the text reversed: -305 is
  // built as "503-" and then turned round.
  for (; u != 0; u /= 10) t.push_back(static_cast<char>('0' + static_cast<int>(u % 10)));
  if (negativo) t.push_back('-');
  std::reverse(t.begin(), t.end());
  return t;
}

// numerador / denominador in lowest terms, "7/2" or "-3".
std::string Fracao(TSomaExata numerador, int64_t denominador) {
  // Euclid's algorithm runs on magnitudes and leaves the sign to the numerator, so denominador has
  // to be positive. For 14/4, a goes 14, 4, 2 while b goes 4, 2, 0, which gives d = 2 and the text
  // 7/2. A numerator of 0 ends with d = denominador and prints "0".
  TSemSinal a = numerador < 0 ? -static_cast<TSemSinal>(numerador) : numerador;
  TSemSinal b = static_cast<TSemSinal>(denominador);
  while (b != 0) a = std::exchange(b, a % b);
  // a can be 0 here only if both numbers were 0; the 1 then keeps the next lines from dividing by
  // zero.
  const TSomaExata d = a == 0 ? 1 : static_cast<TSomaExata>(a);
  const std::string n = Texto(numerador / d);
  return denominador / d == 1 ? n : n + "/" + Texto(denominador / d);
}

TModelo Modelo(bool cobertura) { return cobertura ? TModelo::Cobertura : TModelo::Particao; }

// n is the column's place in the file counted from 1 by Conferir, the number by which solutions
// and 'coluna' decisions name it.
std::string Linha(const TColunaLida& c, int64_t n) {
  return Formatar("linha %lld: a coluna %lld", static_cast<long long>(c.Linha),
                  static_cast<long long>(n));
}

// What the pass keeps per task of the file, grown to the largest task seen so far.
struct TPorTarefa {
  std::vector<uint8_t> Contida;   // some column holds it
  std::vector<int64_t> Primeira;  // the first chosen column that covers it, 0 if none
  // New entries are zero, which already means "in no column" and "not covered". Tasks count from
  // 1, so slot 0 stays unused. The caller must have ruled out a negative t, which the cast would
  // turn into a huge size.
  void Garantir(int32_t t) {
    if (static_cast<size_t>(t) < Contida.size()) return;
    Contida.resize(static_cast<size_t>(t) + 1);
    Primeira.resize(static_cast<size_t>(t) + 1);
  }
};

// Checks that do not need the columns file. Empty when none fails.
std::optional<std::string> ConferirSolucaoSozinha(const TSolucao& s, bool cobertura) {
  if (s.Modelo != Modelo(cobertura))
    return Formatar("a solucao e do modelo %s, a verificacao pedida e do modelo %s",
                    NomeDoModelo(s.Modelo), NomeDoModelo(Modelo(cobertura)));
  // Starting from 0 lets one comparison reject a column below 1, a repeat and a step back: a first
  // 0 fails as 0 <= 0, and 3 after 3 fails as 3 <= 3. The forward cursor in Conferir depends on
  // this order.
  int64_t anterior = 0;
  for (const int64_t j : s.Colunas) {
    if (j <= anterior)
      return Formatar(
          "a solucao lista a coluna %lld depois da %lld; as colunas vao em ordem "
          "crescente, a partir de 1",
          static_cast<long long>(j), static_cast<long long>(anterior));
    anterior = j;
  }
  return std::nullopt;
}

// Covers limite and inviavel certificates. The later tests lean on the earlier ones: the message
// about a negative weight calls Fracao, which needs the denominator already known to be positive.
std::optional<std::string> ConferirCertificadoSozinho(const TCertificado& c, bool cobertura,
                                                      int32_t tarefas) {
  if (c.Modelo != Modelo(cobertura))
    return Formatar("o certificado e do modelo %s, a verificacao pedida e do modelo %s",
                    NomeDoModelo(c.Modelo), NomeDoModelo(Modelo(cobertura)));
  if (c.Prova == TProva::Inviavel && c.Modelo == TModelo::Cobertura)
    return std::string(
        "um certificado de inviabilidade nao vale no modelo de cobertura: as colunas de todas "
        "as tarefas contidas em alguma coluna ja formam uma cobertura");
  // A positive denominator allows sum / Denominador <= cost to be tested as sum <= cost *
  // Denominador; a negative one would turn the inequality round.
  if (c.Denominador < 1)
    return Formatar("denominador %lld: deve ser ao menos 1", static_cast<long long>(c.Denominador));
  // The closing loop of Conferir reads Pesos[t - 1] for t up to the file's task count with no test
  // of its own, so the sizes must agree.
  if (c.Pesos.size() != static_cast<size_t>(tarefas))
    return Formatar("o certificado tem %zu pesos, mas o arquivo de colunas tem %d tarefas",
                    c.Pesos.size(), tarefas);
  // A covering may hold a task several times, and the chosen columns' sums then count its weight
  // each time. With weights of at least 0 the surplus only raises those sums, so the total stays a
  // lower bound. A task of weight -5 covered twice would add -10 to the sums but only -5 to the
  // total, and the bound would no longer follow.
  if (c.Modelo == TModelo::Cobertura)
    for (size_t t = 0; t < c.Pesos.size(); ++t)
      if (c.Pesos[t] < 0)
        return Formatar("a tarefa %zu pesa %s: no modelo de cobertura nenhum peso fica abaixo de 0",
                        t + 1, Fracao(c.Pesos[t], c.Denominador).c_str());
  return std::nullopt;
}

std::string TextoDaDecisao(const TRamo& r) {
  return r.Tipo == TRamo::TTipo::Seguida
             ? Formatar("seguida %lld %lld", static_cast<long long>(r.A),
                        static_cast<long long>(r.B))
             : Formatar("coluna %lld", static_cast<long long>(r.A));
}

// Side and weight are left out: leaves on the two sides of a node share its decision, and each
// leaf carries its own weight for it.
bool MesmaDecisao(const TRamo& a, const TRamo& b) {
  return a.Tipo == b.Tipo && a.A == b.A && a.B == b.B;
}

// The leaves in `folhas` share the path down to depth `d`: they are one leaf ending there, or
// all go on with one decision whose both sides are present.
std::optional<std::string> ConferirNo(const TCertificado& c, std::vector<size_t>& folhas,
                                      size_t d) {
  // A lone leaf ending here closes the branch. Two leaves with the same path do not pass as one:
  // they reach the loop below and are refused.
  if (folhas.size() == 1 && c.Folhas[folhas[0]].Ramos.size() == d) return std::nullopt;
  // Past this loop the listed leaves all have more than d decisions, which is what makes Ramos[d]
  // valid from here on.
  for (const size_t k : folhas)
    if (c.Folhas[k].Ramos.size() == d)
      return Formatar("a folha %zu termina num no de onde saem outras folhas", k + 1);
  // folhas[0] exists because an empty tree is refused before the first call and an empty side
  // returns before the recursion.
  const TRamo& decisao = c.Folhas[folhas[0]].Ramos[d];
  std::vector<size_t> lados[2];
  for (const size_t k : folhas) {
    const TRamo& r = c.Folhas[k].Ramos[d];
    if (!MesmaDecisao(r, decisao))
      return Formatar("as folhas %zu e %zu decidem coisas diferentes no mesmo no (%s, %s)",
                      folhas[0] + 1, k + 1, TextoDaDecisao(decisao).c_str(),
                      TextoDaDecisao(r).c_str());
    lados[r.Lado ? 1 : 0].push_back(k);
  }
  for (int lado = 0; lado < 2; ++lado)
    if (lados[lado].empty())
      return Formatar(
          "falta o lado %d de '%s' no ramo %zu das folhas desde a %zu: as folhas "
          "nao cobrem toda solucao",
          lado, TextoDaDecisao(decisao).c_str(), d + 1, folhas[0] + 1);
  // Each side is a smaller tree one level down. Leaves with the sides 1, 01 and 00 split first
  // into {01, 00} and {1}; the first group splits once more, and three lone leaves remain. The
  // recursion goes as deep as the longest path.
  for (auto& lado : lados)
    if (auto falha = ConferirNo(c, lado, d + 1)) return falha;
  return std::nullopt;
}

// The task count is compared before the shape check, which measures the weight lists against
// c.Tarefas; together they tie the list sizes to the file's task count.
std::optional<std::string> ConferirArvoreSozinha(const TCertificado& c, bool cobertura,
                                                 int32_t tarefas) {
  if (c.Modelo != Modelo(cobertura))
    return Formatar("o certificado e do modelo %s, a verificacao pedida e do modelo %s",
                    NomeDoModelo(c.Modelo), NomeDoModelo(Modelo(cobertura)));
  if (c.Tarefas != tarefas)
    return Formatar("o certificado pesa %d tarefas, mas o arquivo de colunas tem %d tarefas",
                    c.Tarefas, tarefas);
  return ConferirFormaDaArvore(c);
}

// The tree's least bound over its limite leaves and its cut.
std::optional<TSomaExata> LimiteExatoDaArvore(const TCertificado& arvore) {
  // Stays empty when there is neither a root cut nor a limite leaf, which Conferir reads as proof
  // that no solution exists.
  std::optional<TSomaExata> menor;
  // Leaves are not tested against columns that only fit solutions at or above the cut, so the tree
  // cannot prove more than Corte: leaves bounding 12 and 15 under a cut of 10 prove 10.
  if (!arvore.Pesos.empty()) menor = arvore.Corte;
  // A solution may fall under whichever leaf its decisions lead to, so the weakest bound counts.
  // An inviavel leaf holds no solution and does not lower it.
  for (const TFolha& f : arvore.Folhas)
    if (f.Prova == TProva::Limite) {
      const TSomaExata b = LimiteDaFolha(f);
      if (!menor || b < *menor) menor = b;
    }
  return menor;
}

// Columns checked against every leaf of a tree a batch at a time, on a few threads when the
// tree is large; the fault reported is the first in file order, whatever the threads' timing.
class TLoteDaArvore {
 public:
  // With a null arvore the batch is idle, and Conferir then calls neither of its methods. The
  // certificate is held by pointer and must outlive the batch.
  explicit TLoteDaArvore(const TCertificado* arvore) : arvore_(arvore) {
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into one
    // thread. Trees of fewer than 8 leaves stay on the calling thread.
    if (arvore_ != nullptr && arvore_->Folhas.size() >= 8)
      fios_ = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
  }

  // `abaixo`: the column may be in a solution below the tree's cut (ColunaAbaixoDoCorte).
  void Acrescentar(const TColunaLida& c, int64_t n, bool abaixo, std::optional<std::string>& falha) {
    // The leaves only have to bound solutions cheaper than the cut, so a column that cannot be in
    // one is not held to their weights.
    if (!abaixo) return;
    const size_t de = tarefas_.size();
    tarefas_.insert(tarefas_.end(), c.Tarefas.begin(), c.Tarefas.end());
    // Only the tasks just appended are sorted. FolhaPermite searches them by halves and reads the
    // neighbour of A as the task that follows it.
    std::sort(tarefas_.begin() + static_cast<ptrdiff_t>(de), tarefas_.end());
    // inicio_ has one entry more than colunas_. After columns of 3 and 2 tasks it holds 0, 3, 5,
    // so column 1 owns positions 3 and 4 of tarefas_.
    inicio_.push_back(tarefas_.size());
    colunas_.push_back({c.Linha, n, c.Custo});
    // Checking at 65536 columns bounds the memory held. Once falha is set Conferir adds no more
    // columns, so a later batch cannot replace an earlier fault.
    if (colunas_.size() == Lote) Concluir(falha);
  }

  // Checks what is held and empties the batch.
  void Concluir(std::optional<std::string>& falha) {
    const size_t total = colunas_.size();
    std::vector<std::pair<size_t, size_t>> primeira(static_cast<size_t>(fios_),
                                                    {SIZE_MAX, 0});  // column, leaf
    const auto conferir = [&](int f) {
      // Thread f takes every fios_-th column: with 4 threads, thread 1 takes 1, 5, 9 and so on. It
      // goes upwards and stops at its first hit, which is therefore the earliest in its share.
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
      // No lock is needed, since each thread writes only its own entry of primeira and the batch
      // is only read. An exception leaving a thread would end the program; FolhaPermite throws on
      // a task out of range, which is why Conferir tests the tasks before they get here.
      std::vector<std::thread> grupo;
      for (int f = 0; f < fios_; ++f) grupo.emplace_back(conferir, f);
      for (std::thread& t : grupo) t.join();
    }
    // Pairs compare by column first, and a column belongs to one thread, so the minimum is the
    // earliest bad column with the first leaf it breaks: {3, 9} beats {5, 2}. A thread that found
    // nothing holds SIZE_MAX and loses.
    const auto [i, k] = *std::min_element(primeira.begin(), primeira.end());
    // i is a position in the batch, so the message has to be built before the batch is cleared.
    if (i != SIZE_MAX) falha = Mensagem(i, k);
    tarefas_.clear();
    // The single 0 is the start of the next batch's first column; an empty inicio_ would leave
    // Tarefas without it.
    inicio_.assign(1, 0);
    colunas_.clear();
  }

 private:
  static constexpr size_t Lote = size_t{1} << 16;
  struct TColuna {
    int64_t Linha, Numero;
    int32_t Custo;
  };

  // The span views tarefas_, so it is good only until the batch changes.
  std::span<const int32_t> Tarefas(size_t i) const {
    return {tarefas_.data() + inicio_[i], tarefas_.data() + inicio_[i + 1]};
  }

  // The most a column may sum on this leaf, in units of 1/Denominador: cost 4 with denominator 3
  // allows 12. On an inviavel leaf the cost plays no part and the limit is 0. The cost is widened
  // before the multiplication, so the product is not cut to 64 bits.
  TSomaExata Teto(const TFolha& f, size_t i) const {
    return f.Prova == TProva::Inviavel ? 0 : TSomaExata{colunas_[i].Custo} * f.Denominador;
  }

  // The first leaf whose weights column i breaks, or SIZE_MAX.
  size_t FolhaViolada(size_t i) const {
    for (size_t k = 0; k < arvore_->Folhas.size(); ++k) {
      const TFolha& f = arvore_->Folhas[k];
      TSomaExata soma = 0;
      // soma starts at 0 for each leaf because FolhaPermite adds to it. A leaf that forbids the
      // column asks nothing of it.
      if (FolhaPermite(f, arvore_->Modelo, colunas_[i].Numero, Tarefas(i), soma) &&
          soma > Teto(f, i))
        return k;
    }
    return SIZE_MAX;
  }

  // The sum is worked out again because the threads hand back only the two indices. The result of
  // FolhaPermite can be ignored, as FolhaViolada has already found that this leaf allows this
  // column.
  std::string Mensagem(size_t i, size_t k) const {
    const TFolha& f = arvore_->Folhas[k];
    TSomaExata soma = 0;
    FolhaPermite(f, arvore_->Modelo, colunas_[i].Numero, Tarefas(i), soma);
    const std::string onde = Formatar(
        "linha %lld: a coluna %lld soma %s nos pesos da folha %zu, que a permite,",
        static_cast<long long>(colunas_[i].Linha), static_cast<long long>(colunas_[i].Numero),
        Fracao(soma, f.Denominador).c_str(), k + 1);
    return f.Prova == TProva::Inviavel
               ? onde + " mais que 0"
               : onde + Formatar(" mais que o seu custo %d", colunas_[i].Custo);
  }

  const TCertificado* arvore_;
  int fios_ = 1;
  std::vector<int32_t> tarefas_;
  std::vector<size_t> inicio_{0};
  std::vector<TColuna> colunas_;
};

TVeredito Falha(std::string mensagem) { return {false, std::move(mensagem), 0}; }

// The one pass behind both checks; `certificado` and `solucao` may each be absent.
TVeredito Conferir(const std::string& colunas, const TCertificado* certificado, bool cobertura,
                   const TSolucao* solucao) {
  if (solucao != nullptr)
    if (auto falha = ConferirSolucaoSozinha(*solucao, cobertura)) return Falha(*falha);
  const bool arvore = certificado != nullptr && certificado->Prova == TProva::Arvore;
  // A wrong model is refused before the columns file is opened. The 0 given as task count is not
  // looked at, since both functions test the model first; that order also guarantees a message to
  // dereference.
  if (certificado != nullptr && certificado->Modelo != Modelo(cobertura))
    return Falha(arvore ? *ConferirArvoreSozinha(*certificado, cobertura, 0)
                        : *ConferirCertificadoSozinho(*certificado, cobertura, 0));

  TLeitorColunas leitor(colunas);
  const TCabecalhoColunas& cabecalho = leitor.Cabecalho();
  // The declared count is what n is compared with after the loop. Without it, a file cut short at
  // a line end could pass for a whole one.
  if (!cabecalho.NumColunas)
    throw EVorel(Formatar("%s: o numero de colunas esta em branco; o arquivo esta incompleto",
                          colunas.c_str()));
  const int32_t m = cabecalho.NumTarefas;
  if (certificado != nullptr)
    if (auto falha = arvore ? ConferirArvoreSozinha(*certificado, cobertura, m)
                            : ConferirCertificadoSozinho(*certificado, cobertura, m))
      return Falha(*falha);

  const bool inviavel = certificado != nullptr && certificado->Prova == TProva::Inviavel;
  TPorTarefa tarefas;
  // The two faults are kept apart, and the first of each stays. Neither stops the reading, so a
  // bad task or a wrong column count further on still throws.
  std::optional<std::string> falha_certificado, falha_solucao;
  size_t proxima = 0;  // the next chosen column not yet met
  TSomaExata custo_escolhido = 0;
  TColunaLida c;
  TLoteDaArvore lote(arvore ? certificado : nullptr);
  const bool raiz = arvore && !certificado->Pesos.empty();
  // The slack depends on the tree alone, so it is worked out once and handed to
  // ColunaAbaixoDoCorte for each column.
  const TSomaExata folga = raiz ? FolgaDoCorte(*certificado) : 0;
  int64_t n = 0;
  while (leitor.Proxima(c)) {
    ++n;
    // The range test comes before the task is used as an index, here or in the weights.
    for (const int32_t t : c.Tarefas) {
      if (t < 1 || t > m)
        throw EVorel(Formatar("%s, linha %lld: tarefa %d fora de 1 a %d", colunas.c_str(),
                              static_cast<long long>(c.Linha), t, m));
      tarefas.Garantir(t);
      tarefas.Contida[static_cast<size_t>(t)] = 1;
    }
    // The cut argument adds up what the columns of a solution leave unspent on the root weights,
    // and it holds only if none of them leaves less than 0. So columns that the leaves will skip
    // are tested here as well.
    if (raiz && !falha_certificado && !ColunaRespeita(*certificado, c.Tarefas, c.Custo))
      falha_certificado =
          Formatar("%s soma %s nos pesos da raiz, mais que o seu custo %d", Linha(c, n).c_str(),
                   Fracao(SomaDosPesos(*certificado, c.Tarefas), certificado->Denominador).c_str(),
                   c.Custo);
    if (arvore) {
      if (!falha_certificado)
        lote.Acrescentar(c, n, ColunaAbaixoDoCorte(*certificado, folga, c.Tarefas, c.Custo),
                         falha_certificado);
    } else if (certificado != nullptr && !falha_certificado &&
               !ColunaRespeita(*certificado, c.Tarefas, c.Custo)) {
      const std::string soma =
          Fracao(SomaDosPesos(*certificado, c.Tarefas), certificado->Denominador);
      falha_certificado =
          inviavel ? Formatar("%s soma %s nos pesos, mais que 0", Linha(c, n).c_str(), soma.c_str())
                   : Formatar("%s soma %s nos pesos, mais que o seu custo %d", Linha(c, n).c_str(),
                              soma.c_str(), c.Custo);
    }
    // Colunas rises strictly and n grows by one, so a single cursor finds the chosen columns: for
    // 2, 5 it matches at n = 2 and then waits for 5. A number past the end of the file is not met
    // and leaves proxima short, which is reported after the loop.
    if (solucao != nullptr && proxima < solucao->Colunas.size() && solucao->Colunas[proxima] == n) {
      ++proxima;
      custo_escolhido += c.Custo;
      for (const int32_t t : c.Tarefas) {
        // Columns count from 1, so 0 is free to mean "not covered yet". In particao a second cover
        // is a fault, and a task repeated inside one column would count as one too, with primeira
        // equal to n.
        int64_t& primeira = tarefas.Primeira[static_cast<size_t>(t)];
        if (primeira == 0)
          primeira = n;
        else if (!cobertura && !falha_solucao)
          falha_solucao = Formatar("%s cobre de novo a tarefa %d, ja coberta pela coluna %lld",
                                   Linha(c, n).c_str(), t, static_cast<long long>(primeira));
      }
    }
  }
  // The last batch is seldom full, and its columns would go unchecked without this call.
  if (arvore && !falha_certificado) lote.Concluir(falha_certificado);
  // Comes before any verdict: a column missing from the file could be the one that breaks the
  // weights.
  if (n != *cabecalho.NumColunas)
    throw EVorel(Formatar("%s: o cabecalho diz %d colunas, o arquivo tem %lld", colunas.c_str(),
                          *cabecalho.NumColunas, static_cast<long long>(n)));

  // One more than the largest task met, or 0 if no column had a task. A task at or beyond it is in
  // no column, so t >= vistas is tested before Contida[t] is read.
  const size_t vistas = tarefas.Contida.size();
  TSomaExata total = 0;
  if (arvore) {
    // A task in no column needs no cover, so no column's cost pays for its weight. A weight of 7
    // there would raise the total by 7 with nothing behind it.
    for (size_t t = 1; t <= certificado->Pesos.size() && !falha_certificado; ++t)
      if (certificado->Pesos[t - 1] != 0 && (t >= vistas || !tarefas.Contida[t]))
        falha_certificado = Formatar(
            "a tarefa %zu nao esta em coluna alguma e deve pesar 0; pesa %s na raiz", t,
            Fracao(certificado->Pesos[t - 1], certificado->Denominador).c_str());
    for (size_t k = 0; k < certificado->Folhas.size() && !falha_certificado; ++k) {
      const TFolha& f = certificado->Folhas[k];
      for (size_t t = 1; t <= static_cast<size_t>(m) && !falha_certificado; ++t)
        if (f.Pesos[t - 1] != 0 && (t >= vistas || !tarefas.Contida[t]))
          falha_certificado = Formatar(
              "a tarefa %zu nao esta em coluna alguma e deve pesar 0; pesa %s na folha %zu", t,
              Fracao(f.Pesos[t - 1], f.Denominador).c_str(), k + 1);
      // Columns that sum to at most 0 cannot together reach a total above 0, and that
      // contradiction is the proof. With a total of 0 or less there is none.
      if (!falha_certificado && f.Prova == TProva::Inviavel && TotalDaFolha(f) <= 0)
        falha_certificado =
            Formatar("os pesos da folha %zu somam %s, nao mais que 0: nada esta provado nela",
                     k + 1, Fracao(TotalDaFolha(f), f.Denominador).c_str());
    }
  } else if (certificado != nullptr) {
    for (size_t t = 1; t <= static_cast<size_t>(m) && !falha_certificado; ++t) {
      const int64_t peso = certificado->Pesos[t - 1];
      // The loop stops at the first fault and leaves a partial total, which does no harm as total
      // is read only when there is no fault.
      total += peso;
      if (peso != 0 && (t >= vistas || !tarefas.Contida[t]))
        falha_certificado =
            Formatar("a tarefa %zu nao esta em coluna alguma e deve pesar 0; pesa %s", t,
                     Fracao(peso, certificado->Denominador).c_str());
    }
    if (!falha_certificado && inviavel && total <= 0)
      falha_certificado = Formatar("os pesos somam %s, nao mais que 0: nada esta provado",
                                   Fracao(total, certificado->Denominador).c_str());
  }
  if (solucao != nullptr && !falha_solucao) {
    // Tested before the uncovered tasks, since a chosen column that does not exist would also
    // leave its tasks uncovered and hide the cause.
    if (proxima < solucao->Colunas.size())
      falha_solucao =
          Formatar("a coluna %lld da solucao nao existe: o arquivo tem %lld colunas",
                   static_cast<long long>(solucao->Colunas[proxima]), static_cast<long long>(n));
    // Only tasks that some column holds have to be covered. Contida and Primeira grow together, so
    // vistas bounds both.
    for (size_t t = 1; t < vistas && !falha_solucao; ++t)
      if (tarefas.Contida[t] && tarefas.Primeira[t] == 0)
        falha_solucao = Formatar("a tarefa %zu nao e coberta por coluna alguma da solucao", t);
    if (!falha_solucao && custo_escolhido != solucao->Custo)
      falha_solucao =
          Formatar("o custo declarado %lld difere da soma dos custos das colunas escolhidas, %s",
                   static_cast<long long>(solucao->Custo), Texto(custo_escolhido).c_str());
  }

  if (falha_certificado) return Falha(*falha_certificado);
  // Here solucao is not null: VerificarSolucao passes one, and VerificarCertificado passes a
  // certificate.
  if (certificado == nullptr) {
    if (falha_solucao) return Falha(*falha_solucao);
    return {true,
            Formatar("solucao valida: %zu colunas, custo %lld, cada tarefa coberta %s",
                     solucao->Colunas.size(), static_cast<long long>(solucao->Custo),
                     cobertura ? "ao menos uma vez" : "exatamente uma vez"),
            0};
  }
  if (falha_solucao) return Falha("o certificado confere, mas a solucao nao: " + *falha_solucao);
  // The text can name particao outright because such a certificate was refused for cobertura
  // before the file was read.
  if (inviavel) return {true, "certificado valido: nao existe particao", 0};
  std::optional<TSomaExata> da_arvore;
  if (arvore) {
    da_arvore = LimiteExatoDaArvore(*certificado);
    // No bound at all means that the leaves are all inviavel and no cut was used; as the leaves
    // take in every solution, none exists.
    if (!da_arvore)
      return {true,
              Formatar("certificado valido: nao existe %s", cobertura ? "cobertura" : "particao"),
              0};
  }

  const TSomaExata limite = arvore ? *da_arvore : LimiteExato(*certificado);
  // Any solution costs at least the sum of up to 2^31 costs of 32 bits each: a bound beyond
  // 64 bits, clamped, still bounds every solution.
  const TSomaExata maior = std::numeric_limits<int64_t>::max();
  const TSomaExata menor = std::numeric_limits<int64_t>::min();
  // Only the number in the verdict is clamped; the messages below print limite itself.
  TVeredito r{true, "", static_cast<int64_t>(std::clamp(limite, menor, maior))};
  if (solucao == nullptr)
    r.Mensagem = "certificado valido: nenhuma solucao custa menos que " + Texto(limite);
  else if (solucao->Custo == limite)
    r.Mensagem = Formatar("certificado valido: a solucao de custo %lld e otima",
                          static_cast<long long>(solucao->Custo));
  else
    r.Mensagem =
        "certificado valido: nenhuma solucao custa menos que " + Texto(limite) +
        Formatar("; a solucao custa %lld (diferenca ", static_cast<long long>(solucao->Custo)) +
        Texto(solucao->Custo - limite) + ")";
  return r;
}

}  // namespace

// Needs no columns. Leaves are checked one by one first, so that ConferirNo compares well-formed
// decisions and FolhaPermite can later trust the size of each weight list. An empty tree is
// refused at once, as ConferirNo reads the first leaf.
std::optional<std::string> ConferirFormaDaArvore(const TCertificado& c) {
  if (c.Folhas.empty()) return std::string("a arvore nao tem folhas");
  for (size_t k = 0; k < c.Folhas.size(); ++k) {
    const TFolha& f = c.Folhas[k];
    if (f.Denominador < 1)
      return Formatar("folha %zu: denominador %lld; deve ser ao menos 1", k + 1,
                      static_cast<long long>(f.Denominador));
    if (f.Pesos.size() != static_cast<size_t>(c.Tarefas))
      return Formatar("a folha %zu tem %zu pesos, o certificado pesa %d tarefas", k + 1,
                      f.Pesos.size(), c.Tarefas);
    if (f.Prova != TProva::Limite && f.Prova != TProva::Inviavel)
      return Formatar("a folha %zu prova um limite ou a inviabilidade, nada mais", k + 1);
    for (const TRamo& r : f.Ramos) {
      // FolhaPermite looks for B right after A in a sorted list, so a pair with A > B would name
      // no column. A < B together with B <= Tarefas also bounds A.
      if (r.Tipo == TRamo::TTipo::Seguida && (r.A < 1 || r.A >= r.B || r.B > c.Tarefas))
        return Formatar("folha %zu: '%s' precisa de 1 <= A < B <= %d", k + 1,
                        TextoDaDecisao(r).c_str(), c.Tarefas);
      // B has to be 0 because MesmaDecisao compares it for both kinds of decision. The number of
      // columns is not known here, so A gets only a lower limit.
      if (r.Tipo == TRamo::TTipo::Coluna && (r.A < 1 || r.B != 0))
        return Formatar("folha %zu: '%s': as colunas contam de 1", k + 1,
                        TextoDaDecisao(r).c_str());
      // Side 0 forbids the named columns, so no column would be left to carry the weight.
      if (!r.Lado && r.Peso != 0)
        return Formatar("folha %zu: o lado 0 de '%s' nao tem peso", k + 1,
                        TextoDaDecisao(r).c_str());
      // In cobertura several chosen columns may hold the pair, so its weight may be collected more
      // than once, as with a task. A 'coluna' decision names one column, chosen at most once, and
      // its weight may be negative.
      if (c.Modelo == TModelo::Cobertura && r.Tipo == TRamo::TTipo::Seguida && r.Peso < 0)
        return Formatar(
            "folha %zu: o peso de '%s' fica abaixo de 0, e no modelo de cobertura "
            "nao pode",
            k + 1, TextoDaDecisao(r).c_str());
    }
    if (c.Modelo == TModelo::Cobertura)
      for (size_t t = 0; t < f.Pesos.size(); ++t)
        if (f.Pesos[t] < 0)
          return Formatar(
              "a tarefa %zu pesa %s na folha %zu: no modelo de cobertura nenhum peso fica "
              "abaixo de 0",
              t + 1, Fracao(f.Pesos[t], f.Denominador).c_str(), k + 1);
  }
  // Root weights are optional. Without them the tree has no cut, and its own Denominador is not
  // looked at.
  if (!c.Pesos.empty()) {
    if (c.Denominador < 1)
      return Formatar("raiz: denominador %lld; deve ser ao menos 1",
                      static_cast<long long>(c.Denominador));
    if (c.Pesos.size() != static_cast<size_t>(c.Tarefas))
      return Formatar("a raiz tem %zu pesos, o certificado pesa %d tarefas", c.Pesos.size(),
                      c.Tarefas);
    if (c.Modelo == TModelo::Cobertura)
      for (size_t t = 0; t < c.Pesos.size(); ++t)
        if (c.Pesos[t] < 0)
          return Formatar(
              "a tarefa %zu pesa %s na raiz: no modelo de cobertura nenhum peso fica abaixo de 0",
              t + 1, Fracao(c.Pesos[t], c.Denominador).c_str());
  }
  // One leaf without decisions is already a whole tree, which ConferirNo accepts at depth 0.
  std::vector<size_t> todas(c.Folhas.size());
  std::iota(todas.begin(), todas.end(), size_t{0});
  return ConferirNo(c, todas, 0);
}

// Tells whether a solution under this leaf may use the column and, if so, adds its weights to
// soma. tarefas must be sorted upwards. soma is increased rather than set, and is left alone when
// the answer is false.
bool FolhaPermite(const TFolha& folha, TModelo modelo, int64_t numero,
                  std::span<const int32_t> tarefas, TSomaExata& soma) {
  TSomaExata extra = 0;
  for (const TRamo& r : folha.Ramos) {
    bool nomeada = false;  // the column is one the decision names
    bool toca = false;     // holds A or B
    if (r.Tipo == TRamo::TTipo::Coluna) {
      nomeada = numero == r.A;
    } else {
      // The pair is named only if B comes right after A. For A = 3 and B = 7, tasks 1 3 7 are
      // named, while 3 5 7 merely touches the pair.
      const auto a = std::lower_bound(tarefas.begin(), tarefas.end(), r.A);
      const bool tem_a = a != tarefas.end() && *a == r.A;
      nomeada = tem_a && a + 1 != tarefas.end() && a[1] == r.B;
      toca = tem_a || std::binary_search(tarefas.begin(), tarefas.end(), r.B);
    }
    if (!r.Lado) {
      if (nomeada) return false;
      continue;
    }
    // In a partition one column covers A, and on side 1 it must go straight on to B, so a column
    // that holds either task in another way is out. In cobertura other columns may cover A or B as
    // well, so it stays allowed.
    if (r.Tipo == TRamo::TTipo::Seguida && modelo == TModelo::Particao && toca && !nomeada)
      return false;
    // The decision's weight acts like that of one more task, held by the named columns.
    if (nomeada) extra += r.Peso;
  }
  const size_t m = folha.Pesos.size();
  for (const int32_t t : tarefas) {
    if (t < 1 || static_cast<size_t>(t) > m)
      throw EVorel(Formatar("tarefa %d fora de 1 a %zu", t, m));
    extra += folha.Pesos[static_cast<size_t>(t) - 1];
  }
  soma += extra;
  return true;
}

// The test TLoteDaArvore makes, for one column on one leaf. A forbidden column respects the leaf
// whatever its sum, and tarefas must be sorted, as FolhaPermite needs.
bool ColunaRespeitaFolha(const TFolha& folha, TModelo modelo, int64_t numero,
                         std::span<const int32_t> tarefas, int64_t custo) {
  TSomaExata soma = 0;
  if (!FolhaPermite(folha, modelo, numero, tarefas, soma)) return true;
  if (folha.Prova == TProva::Inviavel) return soma <= 0;
  return soma <= static_cast<TSomaExata>(custo) * folha.Denominador;
}

// Costs are whole, so a solution below the cut costs at most Corte - 1. Its cost times Denominador
// is at least the total weight plus what its columns leave unspent, so no single column may leave
// more than this. With Corte 10, denominator 2 and weights totalling 15 the slack is 9 * 2 - 15 =
// 3.
TSomaExata FolgaDoCorte(const TCertificado& arvore) {
  TSomaExata total = 0;
  for (const int64_t p : arvore.Pesos) total += p;
  return (TSomaExata{arvore.Corte} - 1) * arvore.Denominador - total;
}

// With a slack of 3 and denominator 2, a column of cost 4 whose tasks weigh 5 leaves 8 - 5 = 3 and
// is kept; weighing 4 it leaves 4 and is out.
bool ColunaAbaixoDoCorte(const TCertificado& arvore, TSomaExata folga,
                         std::span<const int32_t> tarefas, int64_t custo) {
  // With no root there is no cut, so each column has to face the leaves.
  if (arvore.Pesos.empty()) return true;
  return TSomaExata{custo} * arvore.Denominador - SomaDosPesos(arvore, tarefas) <= folga;
}

// A side 1 decision counts because a solution under the leaf must use a named column, just as it
// must cover a task.
TSomaExata TotalDaFolha(const TFolha& folha) {
  TSomaExata total = 0;
  for (const int64_t p : folha.Pesos) total += p;
  for (const TRamo& r : folha.Ramos)
    if (r.Lado) total += r.Peso;
  return total;
}

// Needs a tree whose form was checked, since a Denominador of 0 would divide by zero.
TSomaExata LimiteDaFolha(const TFolha& folha) {
  const TSomaExata total = TotalDaFolha(folha);
  // Division truncates towards zero, which rounds a negative quotient up already.
  const TSomaExata q = total / folha.Denominador;
  // Whole costs allow the bound to be rounded up: 7/2 gives q = 3 with remainder 1, hence 4, while
  // -7/2 gives -3 with remainder -1 and stays -3.
  return total % folha.Denominador > 0 ? q + 1 : q;
}

// Expects a tree that passed ConferirFormaDaArvore. Where Conferir clamps a bound beyond 64 bits,
// this throws; an empty result means the tree sets no bound.
std::optional<int64_t> LimiteDaArvore(const TCertificado& arvore) {
  const std::optional<TSomaExata> limite = LimiteExatoDaArvore(arvore);
  if (!limite) return std::nullopt;
  if (*limite > std::numeric_limits<int64_t>::max() ||
      *limite < std::numeric_limits<int64_t>::min())
    throw EVorel("o limite provado pela arvore nao cabe em 64 bits");
  return static_cast<int64_t>(*limite);
}

// Task t weighs Pesos[t - 1], and a task named twice counts twice. For a tree these are the root's
// weights, not a leaf's.
TSomaExata SomaDosPesos(const TCertificado& certificado, std::span<const int32_t> tarefas) {
  TSomaExata soma = 0;
  const size_t m = certificado.Pesos.size();
  for (const int32_t t : tarefas) {
    if (t < 1 || static_cast<size_t>(t) > m)
      throw EVorel(Formatar("tarefa %d fora de 1 a %zu", t, m));
    soma += certificado.Pesos[static_cast<size_t>(t) - 1];
  }
  return soma;
}

// Equality is enough: cost 5 with denominator 2 and weights 3 and 7 gives 10 <= 10 and passes. An
// inviavel certificate ignores the cost.
bool ColunaRespeita(const TCertificado& certificado, std::span<const int32_t> tarefas,
                    int64_t custo) {
  const TSomaExata soma = SomaDosPesos(certificado, tarefas);
  if (certificado.Prova == TProva::Inviavel) return soma <= 0;
  return soma <= static_cast<TSomaExata>(custo) * certificado.Denominador;
}

// Tests the denominator itself, so it can be called on a certificate that has not been through
// Conferir. The result bounds solutions only if the columns respect the weights, which is not
// tested here.
TSomaExata LimiteExato(const TCertificado& certificado) {
  if (certificado.Denominador < 1)
    throw EVorel(Formatar("denominador %lld: deve ser ao menos 1",
                          static_cast<long long>(certificado.Denominador)));
  TSomaExata total = 0;
  for (const int64_t p : certificado.Pesos) total += p;
  // Division truncates towards zero, which rounds a negative quotient up already.
  const TSomaExata q = total / certificado.Denominador;
  return total % certificado.Denominador > 0 ? q + 1 : q;
}

// Throws on a bound outside 64 bits rather than return a clamped one.
int64_t LimiteProvado(const TCertificado& certificado) {
  const TSomaExata limite = LimiteExato(certificado);
  if (limite > std::numeric_limits<int64_t>::max() || limite < std::numeric_limits<int64_t>::min())
    throw EVorel("o limite provado pelo certificado nao cabe em 64 bits");
  return static_cast<int64_t>(limite);
}

TVeredito VerificarSolucao(const std::string& colunas, const TSolucao& solucao, bool cobertura) {
  return Conferir(colunas, nullptr, cobertura, &solucao);
}

// solucao may be null, and the verdict then speaks of the certificate alone.
TVeredito VerificarCertificado(const std::string& colunas, const TCertificado& certificado,
                               bool cobertura, const TSolucao* solucao) {
  return Conferir(colunas, &certificado, cobertura, solucao);
}

}  // namespace vorel
