#include "common/comando.h"

#include <cerrno>
#include <cstdio>

#include "common/versao.h"

namespace vorel {

std::vector<std::string> LerComando(const std::vector<std::string>& args,
                                    std::span<const TOpcao> opcoes, bool operandos) {
  std::vector<std::string> resto;
  bool depois_do_fim = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (depois_do_fim) {
      resto.push_back(a);
      continue;
    }
    const bool longa = a.rfind("--", 0) == 0 && a.size() > 2;
    const size_t igual = longa ? a.find('=') : std::string::npos;
    const std::string nome = a.substr(0, igual);
    const TOpcao* opcao = nullptr;
    for (const TOpcao& x : opcoes)
      if (nome == x.Nome) opcao = &x;
    if (opcao == nullptr) {
      if (longa) throw EUso("opcao desconhecida: " + nome);
      if (!operandos) throw EUso("argumento inesperado: '" + a + "'");
      if (a == "--")
        depois_do_fim = true;
      else
        resto.push_back(a);
      continue;
    }
    try {
      if (opcao->Ligar) {
        if (igual != std::string::npos) throw EUso(nome + " nao leva valor");
        opcao->Ligar();
      } else if (igual != std::string::npos) {
        opcao->Tomar(a.substr(igual + 1));
      } else {
        if (i + 1 >= args.size()) throw EUso(nome + " espera um valor");
        opcao->Tomar(args[++i]);
      }
    } catch (const EUso&) {
      throw;
    } catch (const EVorel& e) {
      throw EUso(e.what());
    }
    if (opcao->Final) break;
  }
  return resto;
}

int FalhaDeUso(const char* programa, const std::string& mensagem) {
  std::fprintf(stderr, "%s: %s\n(%s --help mostra o uso)\n", programa, mensagem.c_str(), programa);
  return 2;
}

int MostrarVersao(const char* programa) {
  std::fputs(TextoDaVersao(programa).c_str(), stdout);
  return ConcluirSaidaPadrao(programa);
}

int ConcluirSaidaPadrao(const char* programa) {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  const int e = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "%s: nao foi possivel escrever na saida padrao: %s\n", programa,
               MotivoDoSistema(e).c_str());
  return 1;
}

}  // namespace vorel
