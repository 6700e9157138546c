/*
 * Builds an instance's columns in memory and writes columns back out as a text file. Generation
 * holds the shared mutex throughout, weighs an estimate of the arrays against available memory,
 * then lets the generator's callback append one column at a time. During that pass the entries are
 * task indices; they become row numbers only afterwards, once it is known which tasks occur.
 * Writing goes the other way, from rows to task numbers, checking offsets and rows as it goes.
 * Both poll `parar` and leave by throwing EInterrompido.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

#include "columns/colunas.h"
#include "columns/linhas.h"
#include "common/arquivo.h"
#include "common/temporario.h"
#include "generate/estimativa.h"
#include "generate/gera.h"
#include "generate/progresso.h"
#include "python/instancia_py.h"
#include "sidecar/ficha.h"

namespace vorel {
namespace {

// Returns the first number that follows `chave` at the start of a line, or -1 when the file cannot
// be read or no such line has one.
double LerNumero(const std::string& arquivo, const std::string& chave) {
  std::ifstream entrada(arquivo);
  std::string linha;
  while (std::getline(entrada, linha)) {
    if (linha.rfind(chave, 0) != 0) continue;
    std::istringstream campos(linha.substr(chave.size()));
    double v = 0;
    if (campos >> v) return v;
  }
  return -1;
}

// The control group's limit less what it holds, or -1 when there is none.
double FolgaDoGrupo() {
  std::ifstream grupo("/proc/self/cgroup");
  std::string linha;
  while (std::getline(grupo, linha)) {
    if (linha.rfind("0::", 0) != 0) continue;
    // The unified hierarchy's line is "0::" and a path, so "0::/a/b" gives /sys/fs/cgroup/a/b.
    const std::string pasta = "/sys/fs/cgroup" + linha.substr(3);
    std::ifstream maximo(pasta + "/memory.max"), atual(pasta + "/memory.current");
    std::string texto;
    double usado = 0;
    if (!(maximo >> texto) || texto == "max" || !(atual >> usado)) return -1;
    // Usage can stand above the limit; clamping to 0 keeps that apart from -1, which the caller
    // takes as no limit.
    return std::max(0.0, std::stod(texto) - usado);
  }
  return -1;
}

}  // namespace

// Not recursive: GerarArranjos locks it itself, so its caller must not already hold it.
std::mutex& GeradorOcupado() {
  static std::mutex ocupado;
  return ocupado;
}

double MemoriaDisponivel() {
  double livre = LerNumero("/proc/meminfo", "MemAvailable:");
  // /proc/meminfo counts in units of 1024 bytes. An unknown figure becomes infinity, so that it
  // refuses nothing.
  livre = livre < 0 ? std::numeric_limits<double>::infinity() : livre * 1024;
  if (const double grupo = FolgaDoGrupo(); grupo >= 0) livre = std::min(livre, grupo);
  return livre;
}

TArranjos GerarArranjos(const TParametrosInstancia& p, const std::atomic<bool>& parar) {
  std::lock_guard ocupado(GeradorOcupado());
  // The parameters were checked against their ranges by the module: the generators refuse none.
  const TTarefas tarefas = GerarTarefas(p);
  RecusarEstimativaCara(MedirGrafo(tarefas, p.MaxTarefas), TLeitor::Python);
  const TEstimativa e = Estimar(tarefas, p.MinTarefas, p.MaxTarefas, p.PercentualAceite);
  // Four fields and an offset per column, a row and a value per task entry.
  const double colunas = std::max(0.0, e.Colunas), entradas = std::max(0.0, e.Entradas);
  // A million columns with ten million entries come to 20 MB + 50 MB = 70 MB.
  const double bytes = colunas * 5 * sizeof(int32_t) + entradas * (sizeof(int32_t) + 1);
  const double disponivel = MemoriaDisponivel();
  if (bytes > disponivel)
    throw EVorel(Formatar(
        "a instancia ocuparia cerca de %s na memoria (%s colunas), e ha %s disponiveis",
        TextoDeBytes(bytes).c_str(), TextoDeMilhares(std::llround(std::min(colunas, 9e18))).c_str(),
        TextoDeBytes(disponivel).c_str()));
  if (PassaDoContador(e)) RecusarColunasDemais(TLeitor::Python);

  TArranjos a;
  a.NumTarefas = tarefas.NumTarefas;
  a.LinhaGaragens = LinhaDasGaragens(tarefas.NumGaragens);
  // Headroom over the estimate: 10,000 columns with a Desvio of 100 reserve 10,601. It is no cap,
  // since Empurrar still grows the array.
  const auto reserva = static_cast<size_t>(colunas + 6 * e.Desvio) + 1;
  a.Custos.Reservar(reserva);
  a.Garagens.Reservar(reserva);
  a.Minutos.Reservar(reserva);
  a.Numeros.Reservar(reserva);
  a.Inicio.Reservar(reserva + 1);
  // The entries get the same relative headroom, 1.06 times in that example; max avoids dividing by
  // zero.
  a.Linhas.Reservar(static_cast<size_t>(entradas * (1 + 6 * e.Desvio / std::max(1.0, colunas))) +
                    1);
  // Each column appends only its end, so the first one needs this start.
  a.Inicio.Empurrar(0);

  const auto& lista = tarefas.Lista;
  std::vector<uint8_t> presente(lista.size(), 0);
  TColunas gerador;
  AjustarAosParametros(gerador, p);
  gerador.Avisar = false;
  // Priced as the line writer prices it.
  gerador.Receber = [&](int32_t numero, int32_t garagem, std::span<const int32_t> cadeia) {
    if (parar.load(std::memory_order_relaxed)) throw EInterrompido();
    for (const int32_t i : cadeia) {
      presente[static_cast<size_t>(i)] = 1;
      a.Linhas.Empurrar(i);
    }
    // Must come before the offset is narrowed to int32_t below.
    if (a.Linhas.Tamanho() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
      throw EVorel(Formatar("as tarefas nas colunas passariam do limite de %d da matriz",
                            std::numeric_limits<int32_t>::max()));
    const TCustoDaColuna c = CustoDaCadeia(cadeia, lista);
    a.Custos.Empurrar(c.Custo());
    a.Garagens.Empurrar(garagem);
    a.Minutos.Empurrar(c.MinutosTrabalho);
    a.Numeros.Empurrar(numero);
    a.Inicio.Empurrar(static_cast<int32_t>(a.Linhas.Tamanho()));
  };
  gerador.Gerar(&tarefas, false, false);

  // Task indices to rows: the tasks some column holds, ascending.
  std::vector<int32_t> linha(lista.size(), -1);
  for (size_t i = 0; i < lista.size(); ++i)
    if (presente[i] != 0) {
      // With tasks 0 and 2 of three present, linha is {0, -1, 1} and Tarefas is {1, 3}.
      linha[i] = static_cast<int32_t>(a.Tarefas.Tamanho());
      a.Tarefas.Empurrar(static_cast<int32_t>(i) + 1);
    }
  // Taken after the last append, because growth may move the mapping. Every entry was marked in
  // `presente`, so none maps to -1.
  int32_t* const l = a.Linhas.Dados();
  for (size_t k = 0; k < a.Linhas.Tamanho(); ++k) l[k] = linha[static_cast<size_t>(l[k])];
  a.Uns.Redimensionar(a.Linhas.Tamanho());
  std::fill_n(a.Uns.Dados(), a.Uns.Tamanho(), int8_t{1});

  TFicha f;
  f.Parametros = p;
  f.Colunas = gerador.NumColunas;
  for (const int32_t t : gerador.ForaDasColunas) f.ForaDasColunas.push_back(t + 1);
  a.Ficha = f;
  return a;
}

// `inicio` must hold colunas + 1 offsets and `tarefas` num_linhas values; `linhas` must reach the
// last offset, which is not checked here.
void EscreverColunas(const std::string& caminho, int32_t num_tarefas,
                     const std::string& linha_garagens, size_t colunas, const int32_t* numeros,
                     const int32_t* custos, const int32_t* garagens, const int32_t* minutos,
                     const int64_t* inicio, const int32_t* linhas, const int32_t* tarefas,
                     size_t num_linhas, const std::atomic<bool>& parar,
                     std::optional<TFicha> ficha) {
  if (colunas > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    throw EVorel("colunas demais para um arquivo de colunas");
  TSaidaTemporaria destino(caminho);
  TArquivo arquivo;
  arquivo.Abrir(destino);
  int64_t bytes = 0;
  const auto gravar = [&](std::string_view texto) {
    arquivo.Escrever(texto);
    bytes += static_cast<int64_t>(texto.size());
  };
  // The count is padded to ten characters, the width of the largest int32_t, so this line's length
  // does not depend on it.
  gravar(Formatar("%d\n%-10d\n%s\n", num_tarefas, static_cast<int32_t>(colunas),
                  linha_garagens.c_str()));
  const auto escrever = [&](char* p, int64_t v) { return std::to_chars(p, p + 21, v).ptr; };
  for (size_t j = 0; j < colunas; ++j) {
    // Polled at column 0 and then every 65,536 columns.
    if ((j & 0xFFFF) == 0 && parar.load(std::memory_order_relaxed)) throw EInterrompido();
    const int64_t de = inicio[j], ate = inicio[j + 1];
    if (de < 0 || ate < de) throw EVorel(Formatar("matriz malformada na coluna %zu", j + 1));
    // An int64_t takes at most 20 characters, so five numbers and four spaces need 104 of these
    // 110.
    char campos[5 * 22];
    char* p = campos;
    p = escrever(p, numeros[j]);
    *p++ = ' ';
    p = escrever(p, custos[j]);
    *p++ = ' ';
    p = escrever(p, garagens[j]);
    *p++ = ' ';
    p = escrever(p, minutos[j]);
    *p++ = ' ';
    p = escrever(p, ate - de);
    gravar({campos, static_cast<size_t>(p - campos)});
    for (int64_t k = de; k < ate; ++k) {
      const int32_t r = linhas[k];
      // Checked before `r` indexes `tarefas`.
      if (r < 0 || static_cast<size_t>(r) >= num_linhas)
        throw EVorel(Formatar("matriz malformada na coluna %zu: linha %d", j + 1, r));
      char texto[16];
      texto[0] = ' ';
      char* q = escrever(texto + 1, tarefas[r]);
      gravar({texto, static_cast<size_t>(q - texto)});
    }
    gravar("\n");
  }
  arquivo.Fechar();
  // A device or a pipe has no folder to hold a card beside it.
  std::optional<TSaidaTemporaria> destino_ficha;
  if (ficha && !destino.Direto()) {
    // The counts of what was actually written replace the caller's.
    ficha->Colunas = static_cast<int64_t>(colunas);
    ficha->Bytes = bytes;
    destino_ficha.emplace(NomeDaFicha(caminho));
    GravarFicha(*ficha, *destino_ficha);
  }
  // Both files are fully written before either is completed, so a failure in writing the card
  // stops the columns file too.
  destino.Concluir();
  if (destino_ficha) destino_ficha->Concluir();
}

}  // namespace vorel
