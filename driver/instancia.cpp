#include "instancia.h"

#include <charconv>

#include "arquivo.h"
#include "erro.h"

namespace vorel {

TTarefas GerarTarefas(const TParametrosInstancia& p) {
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
  TConsoleCalado calado;
  viagens.Gerar(false, false);
  tarefas.Gerar(viagens, false, false);
  return tarefas;
}

int32_t LerInteiro(const std::string& opcao, const std::string& texto) {
  int32_t valor = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  if (texto.empty() || r.ec != std::errc{} || r.ptr != texto.data() + texto.size())
    throw EVorel(Formatar("%s espera um numero inteiro, nao '%s'", opcao.c_str(), texto.c_str()));
  return valor;
}

}  // namespace vorel
