#include "driver/instancia.h"

#include <charconv>
#include <limits>

#include "common/arquivo.h"
#include "common/erro.h"

namespace vorel {

TTarefas GerarTarefas(const TParametrosInstancia& p, bool listagens) {
  TViagens viagens;
  viagens.NumLocais = p.NumLocais;
  viagens.Semente = static_cast<uint32_t>(p.Semente);
  TTarefas tarefas;
  tarefas.Semente = static_cast<uint32_t>(p.Semente);
  tarefas.NumTarefas = p.NumTarefas;
  tarefas.NumGaragens = p.NumGaragens;
  tarefas.Inicio = LerDataHora(p.Inicio);
  tarefas.Fim = LerDataHora(p.Fim);
  tarefas.MargemFinal = LerHora(p.MargemFinal);
  // The generators' closing lines are the deliverables' alone.
  viagens.Console = TConsole::Nulo();
  tarefas.Console = TConsole::Nulo();
  viagens.Gerar(listagens, false);
  tarefas.Gerar(viagens, listagens, false);
  return tarefas;
}

int32_t LerInteiro(const std::string& opcao, const std::string& texto) {
  int32_t valor = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  const bool inteiro = !texto.empty() && r.ptr == texto.data() + texto.size();
  if (inteiro && r.ec == std::errc::result_out_of_range)
    throw EVorel(Formatar("%s espera um numero inteiro de 32 bits (de %d a %d), nao '%s'",
                          opcao.c_str(), std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max(), texto.c_str()));
  if (!inteiro || r.ec != std::errc{})
    throw EVorel(Formatar("%s espera um numero inteiro, nao '%s'", opcao.c_str(), texto.c_str()));
  return valor;
}

}  // namespace vorel
