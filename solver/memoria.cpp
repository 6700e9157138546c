/*
 * Weighs what a solve must hold against what the machine, the cgroup and the address-space limit
 * leave, then picks a way to read the columns or throws EMemoria. PlanejarMemoria settles one
 * budget, tries the floor for columns held in memory through ConferirMemoria, and on refusal falls
 * back to passes over the file when their floor is smaller and fits. LimiteDeMemoria turns a
 * budget into the bound the checks compare against. Sizes are signed 64-bit bytes; INT64_MAX
 * stands for no limit.
 */
#include "solver/memoria.h"

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/erro.h"

namespace vorel {
namespace {

constexpr int64_t MiB = int64_t{1} << 20;

// A number read from the first line of a file, or -1 ("max", missing or unreadable).
int64_t LerNumero(const std::string& nome) {
  std::ifstream f(nome);
  long long v = -1;
  if (!(f >> v)) return -1;
  return v;
}

// The field of /proc/meminfo or /proc/self/status named `campo`, in bytes; -1 when absent.
int64_t CampoEmKiB(const char* arquivo, const std::string& campo) {
  std::ifstream f(arquivo);
  for (std::string linha; std::getline(f, linha);)
    if (linha.rfind(campo + ":", 0) == 0) {
      std::istringstream valor(linha.substr(campo.size() + 1));
      long long kib = -1;
      if (valor >> kib) return kib * 1024;
    }
  return -1;
}

// What the cgroup still lets this process hold (version 2, or version 1's memory controller);
// -1 without a limit.
int64_t FolgaDoCgroup() {
  std::ifstream f("/proc/self/cgroup");
  for (std::string linha; std::getline(f, linha);) {
    // A line reads hierarchy:controllers:path, and version 2 leaves the controllers empty, hence
    // the 0:: prefix tested below.
    const size_t a = linha.find(':'), b = linha.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    const std::string controladores = linha.substr(a + 1, b - a - 1), caminho = linha.substr(b + 1);
    std::string limite, uso;
    if (linha.rfind("0::", 0) == 0) {
      limite = "/sys/fs/cgroup" + caminho + "/memory.max";
      uso = "/sys/fs/cgroup" + caminho + "/memory.current";
    } else if (controladores == "memory") {
      limite = "/sys/fs/cgroup/memory" + caminho + "/memory.limit_in_bytes";
      uso = "/sys/fs/cgroup/memory" + caminho + "/memory.usage_in_bytes";
    } else {
      continue;
    }
    // An unreadable usage (-1) counts as zero below. A line without a usable limit lets the loop
    // go on, since another line may carry the memory controller. A limit of 1024 MiB with 300 MiB
    // in use leaves 724 MiB.
    const int64_t l = LerNumero(limite), u = LerNumero(uso);
    // Version 1 writes "no limit" as a number near 2^63.
    if (l > 0 && l < (int64_t{1} << 60)) return std::max<int64_t>(0, l - std::max<int64_t>(u, 0));
  }
  return -1;
}

}  // namespace

std::string EmMiB(int64_t bytes, bool para_cima) {
  // Adding MiB - 1 before dividing rounds up: a single byte gives 1 MiB with `para_cima`, 0 MiB
  // without.
  const int64_t m = para_cima ? (bytes + MiB - 1) / MiB : bytes / MiB;
  return Formatar("%lld MiB", static_cast<long long>(m));
}

int64_t OrcamentoPadrao() {
  int64_t livre = CampoEmKiB("/proc/meminfo", "MemAvailable");
  if (livre < 0) livre = INT64_MAX;
  if (const int64_t c = FolgaDoCgroup(); c >= 0) livre = std::min(livre, c);
  if (livre == INT64_MAX) return livre;
  // The margin is a twentieth of what is free but at least 128 MiB; the two meet at 2560 MiB. With
  // 128 MiB or less free the result is zero or negative.
  return livre - std::max<int64_t>(128 * MiB, livre / 20);
}

int64_t EspacoDeEnderecos() {
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  const int64_t usado = std::max<int64_t>(CampoEmKiB("/proc/self/status", "VmSize"), 0);
  // Every thread may reserve a heap of its own (64 MiB of addresses with glibc) and a stack.
  return static_cast<int64_t>(r.rlim_cur) - usado - 1024 * MiB;
}

int64_t MemoriaNecessaria(int64_t colunas, int64_t bytes, int fios, int64_t armazem,
                          int64_t reserva) {
  // The loader hands pages back every 32 MiB a thread reads.
  const int64_t paginas = std::min<int64_t>(bytes, int64_t{32} * MiB * std::max(fios, 1));
  if (armazem < 0) armazem = colunas * 9 / 2;
  return armazem + colunas * 9 + paginas + reserva;
}

int64_t MemoriaDoFluxo(int64_t colunas, int64_t bytes, int fios, int64_t reserva) {
  const int64_t paginas = std::min<int64_t>(bytes, int64_t{8} * MiB * std::max(fios, 1));
  // The 27 / 2 is 13.5 bytes a column, and that term stops growing at a million columns. For 100
  // million columns the first two terms are 13,500,000 and 25,000,000 bytes.
  return std::min<int64_t>(colunas, 1'000'000) * 27 / 2 + colunas / 4 + paginas + reserva;
}

int64_t ColunasDaPiscina(int64_t colunas, int64_t bytes, int fios, int64_t orcamento,
                         int64_t reserva) {
  const int64_t limite = LimiteDeMemoria(bytes, orcamento, false);
  const int64_t livre = limite - MemoriaDoFluxo(colunas, bytes, fios, reserva) - limite / 4;
  // The factor 2 / 27 undoes the 13.5 bytes a column: 2,700,000,000 free bytes hold 200 million
  // columns. The floor subtracted above already pays for the smallest pool, so that pool is
  // returned even when `livre` is negative.
  return std::max<int64_t>(std::min<int64_t>(colunas, 1'000'000), livre * 2 / 27);
}

int64_t LimiteDeMemoria(int64_t bytes, int64_t orcamento, bool mapear) {
  if (orcamento <= 0) orcamento = OrcamentoPadrao();
  // The whole file is mapped: its size counts against the address space, not against memory.
  const int64_t enderecos = mapear ? EspacoDeEnderecos() : INT64_MAX;
  // With 10 GiB of addresses left, a 4 GiB file and a budget of 8 GiB, the bound is 6 GiB. It goes
  // negative when the file is larger than the addresses left.
  return enderecos == INT64_MAX ? orcamento : std::min(orcamento, enderecos - bytes);
}

void ConferirMemoria(const std::string& nome, int64_t colunas, int64_t bytes, int fios,
                     int64_t orcamento, int64_t armazem, int64_t reserva) {
  const int64_t precisa = MemoriaNecessaria(colunas, bytes, fios, armazem, reserva);
  // The default is resolved here so that the message below can tell whether the address space,
  // rather than the budget, set the limit.
  if (orcamento <= 0) orcamento = OrcamentoPadrao();
  // Once the store is known, file and store are in the address space already: the budget alone.
  const int64_t limite = LimiteDeMemoria(bytes, orcamento, armazem < 0);
  if (precisa > limite)
    throw EMemoria(
        Formatar("%s: memoria insuficiente: %lld colunas em %lld bytes pedem ao menos %s, "
                 "e o limite e %s%s",
                 nome.c_str(), static_cast<long long>(colunas), static_cast<long long>(bytes),
                 EmMiB(precisa, true).c_str(), EmMiB(std::max<int64_t>(limite, 0), false).c_str(),
                 limite < orcamento ? " (o espaco de enderecos do processo, menos o arquivo)" : ""),
        colunas, bytes, limite);
}

int64_t ColunasDoInteiro(int64_t livre, const TAjustes& a) {
  // A negative `livre` counts as zero, which leaves the choice to the minimum and maximum in `a`.
  const int64_t cabem = std::max<int64_t>(livre, 0) / a.BytesPorColunaDoInteiro;
  return std::min(a.MaxColunasInteiro, std::max(a.MinColunasInteiro, cabem));
}

TPlanoDeMemoria PlanejarMemoria(const std::string& nome, int64_t colunas, int64_t bytes, int fios,
                                int64_t pedido, bool passagens, int64_t colunas_da_busca,
                                const TAjustes& a) {
  TPlanoDeMemoria p;
  // A positive budget passes through the calls below unchanged, so they do not read the system's
  // free memory again.
  p.Orcamento = pedido > 0 ? pedido : OrcamentoPadrao();
  const int64_t fluxo = MemoriaDoFluxo(colunas, bytes, fios, a.ReservaEmPassagens);
  if (!passagens) {
    try {
      ConferirMemoria(nome, colunas, bytes, fios, p.Orcamento, -1, a.ReservaEmMemoria);
      p.Piso = MemoriaNecessaria(colunas, bytes, fios, -1, a.ReservaEmMemoria);
      p.ColunasDoInteiro = ColunasDoInteiro(LimiteDeMemoria(bytes, p.Orcamento, true) - p.Piso, a);
      return p;
    } catch (const EMemoria& recusa) {
      const int64_t memoria = MemoriaNecessaria(colunas, bytes, fios, -1, a.ReservaEmMemoria);
      // Passes that need no less than holding the columns would not help, so the first refusal
      // goes on unchanged.
      if (fluxo >= memoria) throw;
      if (fluxo > recusa.Limite)
        throw EMemoria(
            Formatar("%s: memoria insuficiente: %lld colunas em %lld bytes pedem ao menos %s (ou "
                     "%s lidas do arquivo em passagens), e o limite e %s",
                     nome.c_str(), static_cast<long long>(colunas), static_cast<long long>(bytes),
                     EmMiB(memoria, true).c_str(), EmMiB(fluxo, true).c_str(),
                     EmMiB(std::max<int64_t>(recusa.Limite, 0), false).c_str()),
            colunas, bytes, recusa.Limite);
      // The refusal becomes the plan's reason and control falls through to the setup for passes;
      // Motivo stays empty when the caller asked for passes.
      p.Motivo = recusa.what();
    }
  } else {
    const int64_t limite = LimiteDeMemoria(bytes, p.Orcamento, false);
    if (fluxo > limite)
      throw EMemoria(
          Formatar("%s: memoria insuficiente: %lld colunas em %lld bytes lidas do "
                   "arquivo em passagens pedem ao menos %s, e o limite e %s",
                   nome.c_str(), static_cast<long long>(colunas), static_cast<long long>(bytes),
                   EmMiB(fluxo, true).c_str(), EmMiB(std::max<int64_t>(limite, 0), false).c_str()),
          colunas, bytes, limite);
  }
  p.EmPassagens = true;
  p.Piso = fluxo;
  p.ColunasDaBusca = colunas_da_busca > 0 ? colunas_da_busca
                                          : ColunasDaPiscina(colunas, bytes, fios, p.Orcamento,
                                                             a.ReservaEmPassagens);
  // This quarter is the share that ColunasDaPiscina leaves out of the pool.
  p.ColunasDoInteiro = ColunasDoInteiro(LimiteDeMemoria(bytes, p.Orcamento, false) / 4, a);
  return p;
}

}  // namespace vorel
