// The solution and certificate files: writing them whole or not at all, and reading them back
// strictly. A reader keeps only what the lines already read hold, so a claimed count far beyond
// the file costs nothing; every number is a plain decimal in the one form the writers use.
#include "proof/provas.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <istream>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "common/arquivo.h"
#include "common/erro.h"
#include "common/temporario.h"
#include "compress/gz.h"

namespace vorel {
namespace {

// No line the writers produce comes near this (the longest, an instancia line with every value
// at 32 bits, takes about 250); a longer one is not worth holding.
constexpr size_t MaiorLinha = 400;

// Lines of a stream, each ended by '\n', counted from 1.
class TLinhas {
 public:
  // Both arguments are kept as references, so the stream and the name must outlive this object. A
  // name passed as a temporary string would dangle by the time Falhar uses it.
  TLinhas(std::istream& entrada, const std::string& nome) : entrada_(entrada), nome_(nome) {}

  // The next line into Texto(); false when the stream ends where a line would start.
  bool Ler() {
    // Characters are taken straight from the stream buffer, because the istream's own read
    // functions catch an exception from the buffer and turn it into a state flag. This way a
    // failed read travels up to LerArquivo with its cause. A stream without a buffer reads as
    // empty.
    std::streambuf* buffer = entrada_.rdbuf();
    texto_.clear();
    // Counted before reading, so that a failure inside the line already carries its number; a
    // clean end of stream takes the count back.
    ++linha_;
    for (;;) {
      const int c = buffer != nullptr ? buffer->sbumpc() : std::char_traits<char>::eof();
      // The end of the stream is clean just where a new line would start. If "abc" has been read
      // and no '\n' follows, the file was cut, and the partial text must not pass for a line.
      if (c == std::char_traits<char>::eof()) {
        if (texto_.empty()) {
          --linha_;
          return false;
        }
        Falhar("arquivo truncado: a linha nao termina");
      }
      if (c == '\n') return true;
      // Tested before the append, so a line of exactly 400 characters followed by '\n' passes and
      // the 401st character fails. The buffer therefore never grows past the limit, even on input
      // with no line breaks.
      if (texto_.size() == MaiorLinha) Falhar("linha longa demais");
      texto_.push_back(static_cast<char>(c));
    }
  }

  // The next line, which must be there; a missing one is reported at the number it would have.
  void ExigirOuFalhar(const std::string& falta) {
    if (!Ler()) {
      ++linha_;
      Falhar(falta);
    }
  }
  void Exigir(const char* esperado) {
    ExigirOuFalhar(Formatar("arquivo truncado; esperava %s", esperado));
  }

  // The view points into the buffer that the next Ler overwrites. Whatever is cut from it, through
  // Valor or Palavras too, has to be parsed or copied before the next line is read.
  std::string_view Texto() const { return texto_; }

  [[noreturn]] void Falhar(const std::string& motivo) const {
    throw EVorel(Formatar("%s, linha %lld: %s", nome_.c_str(), static_cast<long long>(linha_),
                          motivo.c_str()));
  }

 private:
  std::istream& entrada_;
  const std::string& nome_;
  std::string texto_;
  int64_t linha_ = 0;
};

// A whole decimal as the writers put it: an optional '-', then digits without a leading zero
// (and no "-0"), within 64 bits. Empty reason when it is one.
const char* Decimal(std::string_view texto, int64_t& valor) {
  // The sign is set aside just for the checks on the digits; a lone "-" leaves nothing here and is
  // refused like an empty text.
  const std::string_view digitos = texto.substr(texto.starts_with('-') ? 1 : 0);
  if (digitos.empty()) return "esperava um numero";
  for (const char c : digitos)
    if (c < '0' || c > '9') return "numero malformado";
  // digitos is shorter than texto exactly when there was a '-'. So "0" passes (one digit, equal
  // sizes), "007" fails on its length and "-0" fails on the sign, which leaves a single spelling
  // for each value.
  if (digitos[0] == '0' && (digitos.size() > 1 || digitos.size() < texto.size()))
    return "numero com zero a esquerda";
  // The conversion takes the text with its sign, not the digits alone, so the lowest value,
  // -9223372036854775808, is read without overflowing as a positive number first.
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (r.ec == std::errc::result_out_of_range) return "numero fora do intervalo de 64 bits";
  if (r.ec != std::errc{} || r.ptr != texto.data() + texto.size()) return "numero malformado";
  return nullptr;
}

// Turns the reason given by Decimal into an error at the current line, prefixed with the field's
// name, so callers can use the result without testing it.
int64_t Numero(const TLinhas& linhas, std::string_view texto, const char* nome_do_campo) {
  int64_t valor = 0;
  if (const char* motivo = Decimal(texto, valor))
    linhas.Falhar(Formatar("%s: %s", nome_do_campo, motivo));
  return valor;
}

// "chave valor": the value after the key and one space.
std::string_view Valor(const TLinhas& linhas, const char* chave) {
  const std::string_view texto = linhas.Texto();
  const size_t n = std::char_traits<char>::length(chave);
  // The length test comes first because it is what makes texto[n] a valid index. With the key
  // "custo", "custo 12" gives "12", "custos 12" fails at the sixth character, and "custo " gives
  // an empty value that the caller has to refuse, as Numero does.
  if (texto.size() <= n || texto.substr(0, n) != chave || texto[n] != ' ')
    linhas.Falhar(Formatar("esperava '%s ...'", chave));
  return texto.substr(n + 1);
}

void Cabecalho(TLinhas& linhas, const char* primeira) {
  // An empty file gets a message of its own, apart from that of a file whose first line is
  // something else.
  linhas.ExigirOuFalhar(Formatar("arquivo vazio; esperava '%s'", primeira));
  if (linhas.Texto() != primeira) linhas.Falhar(Formatar("esperava '%s'", primeira));
}

TModelo LerModelo(TLinhas& linhas) {
  linhas.Exigir("a linha do modelo");
  const std::string_view v = Valor(linhas, "modelo");
  if (v == "particao") return TModelo::Particao;
  if (v == "cobertura") return TModelo::Cobertura;
  linhas.Falhar("esperava 'modelo particao' ou 'modelo cobertura'");
}

// The words of a line split at single spaces.
std::vector<std::string_view> Palavras(std::string_view texto) {
  std::vector<std::string_view> p;
  // Two spaces in a row, or one at either end, produce an empty word instead of being merged: "a
  // b" gives "a", "" and "b". Callers rely on this to refuse loose spacing. The result has at
  // least one word even for an empty text, so p[0] can be read without a test.
  for (size_t de = 0;;) {
    const size_t ate = texto.find(' ', de);
    p.push_back(texto.substr(de, ate == std::string_view::npos ? ate : ate - de));
    if (ate == std::string_view::npos) return p;
    de = ate + 1;
  }
}

// Why `palavra` cannot be the instancia line's name (with `opcao`, one of its options), or
// nullptr: visible characters only, so that the line reads back as it was written.
const char* PalavraRuim(std::string_view palavra, bool opcao) {
  // Compared as unsigned, since a plain char may be signed and a byte from 0x80 up would then look
  // negative. What passes is '!' to '~', so accented letters are refused as well.
  for (const char c : palavra)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f)
      return "so caracteres visiveis, sem espacos";
  // The minimum of three characters refuses a bare "--", which would be an option without a name.
  if (opcao && (palavra.size() < 3 || !palavra.starts_with("--")))
    return "as opcoes comecam com '--'";
  if (!opcao && (palavra.empty() || palavra.starts_with("--"))) return "o nome vem antes das opcoes";
  return nullptr;
}

// The line after the model, which the instancia line may take before `seguinte` (the line
// announced after it); the line after it is then read in its place.
std::optional<TInstanciaDaProva> LerInstancia(TLinhas& linhas, const char* seguinte) {
  // On return the current line is the one announced by `seguinte`, whether or not an instancia
  // line came before it. The caller must therefore parse it with Valor directly; another Exigir
  // there would skip it.
  linhas.Exigir(seguinte);
  if (!linhas.Texto().starts_with("instancia ")) return std::nullopt;
  const std::vector<std::string_view> p = Palavras(Valor(linhas, "instancia"));
  // A name followed by pairs makes an odd number of words: "instancia x.txt --tarefas 40" leaves
  // three. An even number means an option without its value or a stray word, and the test also
  // keeps p[k + 1] within bounds in the loop below.
  if (p[0].empty() || p.size() % 2 == 0)
    linhas.Falhar("esperava 'instancia NOME --opcao valor ...'");
  const auto conferir = [&linhas](std::string_view palavra, bool opcao) {
    if (const char* motivo = PalavraRuim(palavra, opcao))
      linhas.Falhar(Formatar("instancia: '%.*s': %s", static_cast<int>(palavra.size()),
                             palavra.data(), motivo));
  };
  TInstanciaDaProva i;
  conferir(p[0], false);
  // The name is copied out of the line here and the options in the loop, because the Exigir at the
  // end replaces the text that p points into.
  i.Nome = p[0];
  for (size_t k = 1; k < p.size(); k += 2) {
    conferir(p[k], true);
    const int64_t v = Numero(linhas, p[k + 1], "instancia");
    // Checked while still 64 bits wide; the cast below would otherwise change the value without
    // notice.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      linhas.Falhar("instancia: numero fora do intervalo de 32 bits");
    i.Opcoes.emplace_back(std::string(p[k]), static_cast<int32_t>(v));
  }
  linhas.Exigir(seguinte);
  return i;
}

// Reads a whole "chave valor" line of its own, unlike Valor, which works on the line already read.
// `minimo` is inclusive: counts pass 0 so that an empty list is valid, denominators pass 1.
int64_t LerCampo(TLinhas& linhas, const char* chave, int64_t minimo) {
  linhas.Exigir(Formatar("a linha '%s'", chave).c_str());
  const int64_t v = Numero(linhas, Valor(linhas, chave), chave);
  if (v < minimo)
    linhas.Falhar(Formatar("%s deve ser ao menos %lld", chave, static_cast<long long>(minimo)));
  return v;
}

// Nothing may follow the last line announced.
void ExigirFim(TLinhas& linhas, const char* o_que, int64_t n) {
  // Even an empty extra line counts as one more and is refused. Ler has already counted it, so the
  // error points at the first line in excess.
  if (linhas.Ler())
    linhas.Falhar(
        Formatar("mais linhas do que %s declaradas (%lld)", o_que, static_cast<long long>(n)));
}

// M lines "t numerator", t = 1..M in order.
void LerPesos(TLinhas& linhas, int64_t m, std::vector<int64_t>& pesos) {
  // The vector stores no task numbers: the weight of task t ends up at index t - 1 because the
  // lines are forced into order and `pesos` arrives empty. A skipped or repeated task would shift
  // the weights after it.
  for (int64_t t = 1; t <= m; ++t) {
    linhas.Exigir(Formatar("o peso da tarefa %lld de %lld", static_cast<long long>(t),
                           static_cast<long long>(m))
                      .c_str());
    const std::string_view texto = linhas.Texto();
    const size_t espaco = texto.find(' ');
    if (espaco == std::string_view::npos) linhas.Falhar("esperava a tarefa e o seu peso");
    const int64_t tarefa = Numero(linhas, texto.substr(0, espaco), "tarefa");
    if (tarefa != t)
      linhas.Falhar(Formatar("esperava a tarefa %lld, achei %lld", static_cast<long long>(t),
                             static_cast<long long>(tarefa)));
    // All that follows the first space goes to Numero, so "3 10 7" or a doubled space fails as a
    // malformed number instead of being ignored.
    pesos.push_back(Numero(linhas, texto.substr(espaco + 1), "peso"));
  }
}

TRamo LerRamo(const TLinhas& linhas) {
  const std::vector<std::string_view> p = Palavras(linhas.Texto());
  TRamo r;
  const bool seguida = p[0] == "seguida";
  if (!seguida && p[0] != "coluna")
    linhas.Falhar("esperava 'seguida A B 1 W', 'seguida A B 0', 'coluna J 1 W' ou 'coluna J 0'");
  r.Tipo = seguida ? TRamo::TTipo::Seguida : TRamo::TTipo::Coluna;
  // Index of the word that holds the side, from which the exact word count follows. "seguida 4 9 1
  // 25" has its side at 3 and needs 3 + 2 = 5 words; "coluna 7 0" has it at 2 and needs 2 + 1 = 3.
  const size_t lado = seguida ? 3 : 2;
  if (p.size() <= lado || (p[lado] != "0" && p[lado] != "1") ||
      p.size() != lado + (p[lado] == "1" ? 2 : 1))
    linhas.Falhar(seguida ? "esperava 'seguida A B 1 W' ou 'seguida A B 0'"
                          : "esperava 'coluna J 1 W' ou 'coluna J 0'");
  r.A = Numero(linhas, p[1], seguida ? "tarefa" : "coluna");
  if (seguida) r.B = Numero(linhas, p[2], "tarefa");
  r.Lado = p[lado] == "1";
  // A side 0 line has no weight, so Peso keeps its default 0, the value TextoDaArvore demands for
  // that side when writing.
  if (r.Lado) r.Peso = Numero(linhas, p[lado + 1], "peso");
  return r;
}

// Entered with the "tarefas" line already read, and reads up to the end of the file. M applies to
// the root's weights and to those of the leaves alike, so no leaf states a count of its own.
void LerArvore(TLinhas& linhas, TCertificado& c, int64_t m) {
  if (m > std::numeric_limits<int32_t>::max()) linhas.Falhar("tarefas demais");
  c.Tarefas = static_cast<int32_t>(m);
  linhas.Exigir("a linha 'raiz' ou 'folhas'");
  // The root's block is optional, and both ways out of this test leave the "folhas" line as the
  // current one. Without the block, Pesos stays empty, which is how a tree without root weights is
  // recognised when written.
  if (linhas.Texto().starts_with("raiz ")) {
    c.Corte = Numero(linhas, Valor(linhas, "raiz"), "raiz");
    c.Denominador = LerCampo(linhas, "denominador", 1);
    LerPesos(linhas, m, c.Pesos);
    linhas.Exigir("a linha 'folhas'");
  }
  const int64_t l = Numero(linhas, Valor(linhas, "folhas"), "folhas");
  if (l < 1) linhas.Falhar("folhas deve ser ao menos 1");
  for (int64_t k = 1; k <= l; ++k) {
    linhas.Exigir(
        Formatar("a folha %lld de %lld", static_cast<long long>(k), static_cast<long long>(l))
            .c_str());
    if (Numero(linhas, Valor(linhas, "folha"), "folha") != k)
      linhas.Falhar(Formatar("esperava 'folha %lld'", static_cast<long long>(k)));
    TFolha f;
    // Zero decisions are accepted: that is the leaf of a tree that never branches, where the root
    // itself is the leaf.
    const int64_t r = LerCampo(linhas, "ramos", 0);
    for (int64_t i = 1; i <= r; ++i) {
      linhas.Exigir(
          Formatar("o ramo %lld de %lld", static_cast<long long>(i), static_cast<long long>(r))
              .c_str());
      f.Ramos.push_back(LerRamo(linhas));
    }
    linhas.Exigir("a linha da prova da folha");
    // This view dies with the next line read, so it is compared in full before LerCampo moves on
    // to the denominator.
    const std::string_view prova = Valor(linhas, "prova");
    if (prova == "inviavel")
      f.Prova = TProva::Inviavel;
    else if (prova == "limite")
      f.Prova = TProva::Limite;
    else
      linhas.Falhar("esperava 'prova inviavel' ou 'prova limite'");
    f.Denominador = LerCampo(linhas, "denominador", 1);
    LerPesos(linhas, m, f.Pesos);
    c.Folhas.push_back(std::move(f));
  }
  ExigirFim(linhas, "as folhas", l);
}

void Gravar(const std::string& nome, const std::string& texto) { GravarProvas({{nome, texto}}); }

// Opens the file in the form its name calls for and hands the stream to `ler`, so the solution and
// certificate readers share the same handling of system errors. The result type is whatever `ler`
// returns.
template <typename Leitor>
auto LerArquivo(const std::string& nome, Leitor ler) {
  const auto falha_de_leitura = [&nome](int codigo) {
    // A failed read may leave errno at 0, which would be reported as a success; EIO stands in for
    // it.
    return EVorel(Formatar("nao foi possivel ler o arquivo '%s': %s", nome.c_str(),
                           MotivoDoSistema(codigo != 0 ? codigo : EIO).c_str()));
  };
  // A folder opens as a stream on some systems and fails at its first read on others.
  std::error_code e;
  // This overload reports through `e` instead of throwing. A name that does not exist gives false
  // here and is left for the open below to report.
  if (std::filesystem::is_directory(nome, e)) throw falha_de_leitura(EISDIR);
  if (NomeComprimido(nome)) {
    // A stream cut short or corrupt throws through the stream, naming the file.
    const std::unique_ptr<std::istream> comprimido = AbrirComprimido(nome);
    return ler(*comprimido, nome);
  }
  // Cleared because a successful call does not reset errno, and an old value would be blamed for a
  // failed open. If the open fails and sets nothing, ENOENT is assumed.
  errno = 0;
  std::ifstream entrada(nome, std::ios::binary);
  if (!entrada)
    throw EVorel(Formatar("nao foi possivel abrir o arquivo '%s': %s", nome.c_str(),
                          MotivoDoSistema(errno != 0 ? errno : ENOENT).c_str()));
  // Any other read the system refuses comes through the stream buffer as an exception of its
  // own, with no name.
  errno = 0;
  // Just the stream's own failure is translated here, into an error that names the file. Errors
  // raised by TLinhas about the contents already carry name and line.
  try {
    auto lido = ler(entrada, nome);
    if (entrada.bad()) throw falha_de_leitura(errno);
    return lido;
  } catch (const std::ios_base::failure&) {
    throw falha_de_leitura(errno);
  }
}

}  // namespace

void GravarProvas(const std::vector<std::pair<std::string, std::string>>& saidas) {
  const auto escrever = [](const TSaidaTemporaria& destino, const std::string& texto) {
    // The form follows from Destino(), and either branch closes the file explicitly, so that a
    // failure in the last write can still surface inside Escrever, before the set is concluded.
    if (NomeComprimido(destino.Destino())) {
      TArquivoGz arquivo;
      arquivo.Abrir(destino);
      arquivo.Escrever(texto);
      arquivo.Fechar();
    } else {
      TArquivo arquivo;
      arquivo.Abrir(destino);
      arquivo.EscreverBloco(texto);
      arquivo.Fechar();
    }
  };
  TConjuntoDeSaidas* aberto = TConjuntoDeSaidas::Aberto();
  bool do_aberto = aberto != nullptr;
  // All or nothing: if two files are given and the open set knows just one of them, both go to a
  // separate set. Splitting them would let one be renamed without the other.
  for (const auto& s : saidas) do_aberto = do_aberto && aberto->Tem(s.first);
  if (do_aberto) {
    for (const auto& s : saidas)
      aberto->Escrever(s.first, [&](const TSaidaTemporaria& d) { escrever(d, s.second); });
    return;
  }
  // A set of their own, whose first failure is thrown before anything is renamed.
  std::vector<std::string> nomes;
  for (const auto& s : saidas) nomes.push_back(s.first);
  TConjuntoDeSaidas conjunto(nomes);
  for (const auto& s : saidas)
    conjunto.Escrever(s.first, [&](const TSaidaTemporaria& d) { escrever(d, s.second); });
  std::vector<std::string> falhas = conjunto.Falhas();
  // Concluir runs when no write has failed, and its own failures take the place of the empty list,
  // so the single test below serves both stages. Calling it earlier could put part of an answer in
  // place.
  if (falhas.empty()) falhas = conjunto.Concluir();
  if (!falhas.empty()) throw EVorel(falhas.front());
}

const char* NomeDoModelo(TModelo m) { return m == TModelo::Cobertura ? "cobertura" : "particao"; }

// The stored functions keep a reference to `modelo`, which must therefore outlive the entries
// added to `opcoes`; `m` is copied because it changes with the loop. Repeating the same option is
// harmless, and just a different second model is refused.
void AcrescentarOpcoesDoModelo(std::vector<TOpcao>& opcoes, std::optional<TModelo>& modelo) {
  for (const TModelo m : {TModelo::Particao, TModelo::Cobertura})
    opcoes.emplace_back(m == TModelo::Particao ? "--particao" : "--cobertura",
                        std::function<void()>([&modelo, m] {
                          if (modelo && *modelo != m)
                            throw EUso("--particao e --cobertura pedem modelos diferentes");
                          modelo = m;
                        }));
}

// Applies the same PalavraRuim as LerInstancia, so both sides agree on what a word may be. The
// name "x.txt" with the option "--tarefas" at 40 gives "x.txt --tarefas 40", without the key or
// the line end.
std::string TextoDaInstancia(const TInstanciaDaProva& i) {
  std::string texto = i.Nome;
  if (const char* motivo = PalavraRuim(i.Nome, false))
    throw EVorel(Formatar("instancia invalida: o nome '%s': %s", i.Nome.c_str(), motivo));
  for (const auto& [opcao, valor] : i.Opcoes) {
    if (const char* motivo = PalavraRuim(opcao, true))
      throw EVorel(Formatar("instancia invalida: '%s': %s", opcao.c_str(), motivo));
    texto += " " + opcao + " " + std::to_string(valor);
  }
  return texto;
}

namespace {

// "modelo M\n", and the instancia line when there is one.
std::string ModeloEInstancia(TModelo m, const std::optional<TInstanciaDaProva>& instancia) {
  std::string texto = Formatar("modelo %s\n", NomeDoModelo(m));
  if (instancia) texto += "instancia " + TextoDaInstancia(*instancia) + "\n";
  return texto;
}

}  // namespace

std::string TextoDaSolucao(const TSolucao& s) {
  std::string texto = "vorel solucao\n" + ModeloEInstancia(s.Modelo, s.Instancia) +
                      Formatar("custo %lld\ncolunas %zu\n", static_cast<long long>(s.Custo),
                               s.Colunas.size());
  // Starting from 0 lets one comparison cover three faults: a first column of 0 or less, a column
  // out of order and a repeated one (5 after 5 fails because 5 <= 5).
  int64_t anterior = 0;
  for (const int64_t j : s.Colunas) {
    if (j <= anterior)
      throw EVorel(
          Formatar("solucao invalida: a coluna %lld vem depois da %lld; as colunas vao "
                   "em ordem crescente, a partir de 1",
                   static_cast<long long>(j), static_cast<long long>(anterior)));
    anterior = j;
    // A 64-bit decimal takes at most 20 characters with its sign, so the conversion always fits
    // and its error code need not be tested.
    char numero[24];
    texto.append(numero, std::to_chars(numero, numero + sizeof numero, j).ptr);
    texto.push_back('\n');
  }
  return texto;
}

// On side 0 the weight is left out without complaint, so a caller that must not lose one has to
// check first, as TextoDaArvore does.
std::string TextoDoRamo(const TRamo& r) {
  if (r.Tipo == TRamo::TTipo::Seguida)
    return r.Lado ? Formatar("seguida %lld %lld 1 %lld", static_cast<long long>(r.A),
                             static_cast<long long>(r.B), static_cast<long long>(r.Peso))
                  : Formatar("seguida %lld %lld 0", static_cast<long long>(r.A),
                             static_cast<long long>(r.B));
  return r.Lado ? Formatar("coluna %lld 1 %lld", static_cast<long long>(r.A),
                           static_cast<long long>(r.Peso))
                : Formatar("coluna %lld 0", static_cast<long long>(r.A));
}

std::string TextoDaArvore(const TCertificado& c) {
  std::string texto = "vorel certificado\n" + ModeloEInstancia(c.Modelo, c.Instancia) +
                      Formatar("prova arvore\ntarefas %d\nfolhas %zu\n", c.Tarefas,
                               c.Folhas.size());
  // No weights means no root block, and Corte and Denominador are then left unwritten and
  // unchecked. When there are weights, one per task is required, since the reader expects exactly
  // M lines.
  if (!c.Pesos.empty()) {
    if (c.Denominador < 1 || c.Pesos.size() != static_cast<size_t>(c.Tarefas))
      throw EVorel(Formatar(
          "certificado invalido: os pesos da raiz precisam de denominador ao menos 1 e %d pesos",
          c.Tarefas));
    std::string raiz = Formatar("raiz %lld\ndenominador %lld\n", static_cast<long long>(c.Corte),
                                static_cast<long long>(c.Denominador));
    for (size_t t = 0; t < c.Pesos.size(); ++t)
      raiz += Formatar("%zu %lld\n", t + 1, static_cast<long long>(c.Pesos[t]));
    texto.insert(texto.find("folhas "), raiz);
  }
  for (size_t k = 0; k < c.Folhas.size(); ++k) {
    const TFolha& f = c.Folhas[k];
    // The reader takes M weight lines for this leaf without a count to check against; one too few
    // and it would take the next "folha" line for a weight. A leaf cannot itself be a tree, so
    // Arvore is refused too.
    if (f.Denominador < 1 || f.Pesos.size() != static_cast<size_t>(c.Tarefas) ||
        (f.Prova != TProva::Limite && f.Prova != TProva::Inviavel))
      throw EVorel(Formatar("certificado invalido: a folha %zu precisa de denominador ao menos 1, "
                            "%d pesos e prova limite ou inviavel",
                            k + 1, c.Tarefas));
    texto += Formatar("folha %zu\nramos %zu\n", k + 1, f.Ramos.size());
    for (const TRamo& r : f.Ramos) {
      // The line for side 0 has no place for a weight, so writing it would drop the value and the
      // file would read back as a different certificate.
      if (!r.Lado && r.Peso != 0)
        throw EVorel(Formatar("certificado invalido: a folha %zu tem peso num lado 0", k + 1));
      texto += TextoDoRamo(r);
      texto.push_back('\n');
    }
    texto += Formatar("prova %s\ndenominador %lld\n",
                      f.Prova == TProva::Inviavel ? "inviavel" : "limite",
                      static_cast<long long>(f.Denominador));
    for (size_t t = 0; t < f.Pesos.size(); ++t)
      texto += Formatar("%zu %lld\n", t + 1, static_cast<long long>(f.Pesos[t]));
  }
  return texto;
}

std::string TextoDoCertificado(const TCertificado& c) {
  // Trees leave before the denominator test, because theirs matters just when the root has
  // weights. Below this point M comes from the size of Pesos, and Tarefas, a tree's field, is not
  // consulted.
  if (c.Prova == TProva::Arvore) return TextoDaArvore(c);
  if (c.Denominador < 1)
    throw EVorel(Formatar("certificado invalido: denominador %lld; deve ser ao menos 1",
                          static_cast<long long>(c.Denominador)));
  std::string texto = "vorel certificado\n" + ModeloEInstancia(c.Modelo, c.Instancia) +
                      Formatar("prova %s\ntarefas %zu\ndenominador %lld\n",
                               c.Prova == TProva::Inviavel ? "inviavel" : "limite",
                               c.Pesos.size(), static_cast<long long>(c.Denominador));
  for (size_t t = 0; t < c.Pesos.size(); ++t)
    texto += Formatar("%zu %lld\n", t + 1, static_cast<long long>(c.Pesos[t]));
  return texto;
}

// The text is built in full before Gravar is entered, so an invalid solution throws before any
// output file is opened.
void EscreverSolucao(const std::string& nome, const TSolucao& solucao) {
  Gravar(nome, TextoDaSolucao(solucao));
}

void EscreverCertificado(const std::string& nome, const TCertificado& certificado) {
  Gravar(nome, TextoDoCertificado(certificado));
}

TSolucao LerSolucao(std::istream& entrada, const std::string& nome) {
  TLinhas linhas(entrada, nome);
  TSolucao s;
  Cabecalho(linhas, "vorel solucao");
  s.Modelo = LerModelo(linhas);
  s.Instancia = LerInstancia(linhas, "a linha do custo");
  // No Exigir here: LerInstancia has already made the "custo" line the current one.
  s.Custo = Numero(linhas, Valor(linhas, "custo"), "custo");
  const int64_t k = LerCampo(linhas, "colunas", 0);
  int64_t anterior = 0;
  for (int64_t i = 1; i <= k; ++i) {
    linhas.Exigir(
        Formatar("a coluna %lld de %lld", static_cast<long long>(i), static_cast<long long>(k))
            .c_str());
    const int64_t j = Numero(linhas, linhas.Texto(), "coluna");
    if (j < 1)
      linhas.Falhar(Formatar("coluna %lld: as colunas contam de 1", static_cast<long long>(j)));
    // Equal numbers fail as well, so a column cannot be listed twice. The list that results is one
    // TextoDaSolucao accepts.
    if (j <= anterior)
      linhas.Falhar(Formatar("coluna %lld depois da %lld: as colunas vao em ordem crescente",
                             static_cast<long long>(j), static_cast<long long>(anterior)));
    anterior = j;
    s.Colunas.push_back(j);
  }
  ExigirFim(linhas, "as colunas", k);
  return s;
}

TCertificado LerCertificado(std::istream& entrada, const std::string& nome) {
  TLinhas linhas(entrada, nome);
  TCertificado c;
  Cabecalho(linhas, "vorel certificado");
  c.Modelo = LerModelo(linhas);
  c.Instancia = LerInstancia(linhas, "a linha da prova");
  // The current line is already the proof's, left there by LerInstancia. The view has to be
  // compared before the "tarefas" line is read over it.
  const std::string_view prova = Valor(linhas, "prova");
  if (prova == "inviavel")
    c.Prova = TProva::Inviavel;
  else if (prova == "limite")
    c.Prova = TProva::Limite;
  else if (prova == "arvore")
    c.Prova = TProva::Arvore;
  else
    linhas.Falhar("esperava 'prova inviavel', 'prova limite' ou 'prova arvore'");
  const int64_t m = LerCampo(linhas, "tarefas", 0);
  // LerArvore reads its own denominators and makes its own check for the end of the file, hence
  // the early return. In the other forms Tarefas stays 0 and the count is the size of Pesos.
  if (c.Prova == TProva::Arvore) {
    LerArvore(linhas, c, m);
    return c;
  }
  c.Denominador = LerCampo(linhas, "denominador", 1);
  LerPesos(linhas, m, c.Pesos);
  ExigirFim(linhas, "as tarefas", m);
  return c;
}

// The lambda picks the stream overload; the bare name LerSolucao is overloaded, and the template
// could not deduce which one is meant.
TSolucao LerSolucao(const std::string& nome) {
  return LerArquivo(nome, [](std::istream& e, const std::string& n) { return LerSolucao(e, n); });
}

TCertificado LerCertificado(const std::string& nome) {
  return LerArquivo(nome,
                    [](std::istream& e, const std::string& n) { return LerCertificado(e, n); });
}

}  // namespace vorel
