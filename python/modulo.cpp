// The extension module vorel._vorel: the reader, the generators, the solver and the checks,
// run with the interpreter lock released; Ctrl-C ends a long call as KeyboardInterrupt.
#include <pthread.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <exception>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include "common/versao.h"
#include "fontegrafo/fonte_grafo.h"
#include "generate/opcoes.h"
#include "grafo/grafo.h"
#include "grafo/precos.h"
#include "grafo/verificacao.h"
#include "proof/provas.h"
#include "python/instancia_py.h"
#include "results/resposta_json.h"
#include "results/resultado.h"
#include "results/resumo.h"
#include "sidecar/ficha.h"
#include "solver/memoria.h"
#include "solver/resolucao.h"
#include "verify/verificacao.h"

namespace py = pybind11;
using namespace vorel;

namespace {

// hardware_concurrency may answer 0 when the count is unknown; the clamp turns that into 1, and 16
// into 8. It sets the reader's threads only: the solver's count comes from the caller.
int Fios() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8); }

// Goes through Python objects, so the interpreter lock must be held: Executar asks before
// releasing it. The answer matters because Python runs its signal handlers on the main thread
// alone.
bool NaLinhaPrincipal() {
  const py::module_ threading = py::module_::import("threading");
  return threading.attr("current_thread")().is(threading.attr("main_thread")());
}

// Runs `trabalho(parar)` on a thread of its own while the interpreter lock is released. On
// the main thread SIGINT is held back from it and from every thread it starts (the branch and
// cut puts a handler of its own in place while it searches, and would swallow it), and taken
// here instead: it sets `parar`, and once the work has ended, goes to Python's own handler,
// which raises KeyboardInterrupt. Python's other signal handlers run every 50 ms.
template <typename F>
auto Executar(F&& trabalho) -> decltype(trabalho(std::declval<const std::atomic<bool>&>())) {
  using R = decltype(trabalho(std::declval<const std::atomic<bool>&>()));
  const bool principal = NaLinhaPrincipal();
  sigset_t sinais, antes;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  struct sigaction acao_antes {};
  // A null new action only reads the current one. It is kept to tell whether SIGINT is ignored and
  // to be put back once the work ends.
  sigaction(SIGINT, nullptr, &acao_antes);
  // A process that ignores SIGINT keeps ignoring it; a blocked signal would still be queued.
  const bool ignorado = (acao_antes.sa_flags & SA_SIGINFO) == 0 && acao_antes.sa_handler == SIG_IGN;
  // When false, the signal mask is left alone and `antes` is never filled, so every later use of
  // the mask or of sigtimedwait depends on this same flag.
  const bool atender = principal && !ignorado;
  // Must come before the thread is created: a new thread inherits its creator's mask, and that is
  // how the block reaches the work and whatever threads it starts.
  if (atender) pthread_sigmask(SIG_BLOCK, &sinais, &antes);

  // From here to `falha`, the locals are shared with the worker by reference, so it must be joined
  // before they go. `parar` is atomic and `pronto` is guarded by `trava`; `resultado` and `falha`
  // are written by the worker and read only after the join.
  std::atomic<bool> parar{false};
  bool pronto = false, recebido = false;
  std::mutex trava;
  std::condition_variable fim;
  std::optional<R> resultado;
  std::exception_ptr falha;
  PyObject *tipo = nullptr, *valor = nullptr, *rastro = nullptr;
  {
    // Until this block closes no Python object may be touched without taking the lock again. The
    // work may still throw py::value_error, which is a plain C++ exception until pybind11
    // translates it.
    py::gil_scoped_release livre;
    std::thread linha([&] {
      try {
        resultado.emplace(trabalho(std::as_const(parar)));
      } catch (...) {
        // An exception leaving a std::thread would end the process, so any failure is carried over
        // and rethrown on the calling thread.
        falha = std::current_exception();
      }
      {
        // Set under the mutex so that the change cannot fall between the waiter's test of `pronto`
        // and its going to sleep, which would lose the notification.
        std::lock_guard g(trava);
        pronto = true;
      }
      fim.notify_all();
    });
    // A held-back SIGINT stays pending: looked for every 50 ms, while the end of the work
    // is seen at once.
    for (;;) {
      std::unique_lock g(trava);
      // Gives the predicate's value: true once the work has ended, by result or by failure, and
      // false after 50 ms without it. The mutex is then released, so that a slow Python handler
      // below does not hold up the worker's last step.
      if (fim.wait_for(g, std::chrono::milliseconds(50), [&] { return pronto; })) break;
      g.unlock();
      const timespec nada{0, 0};
      // With a zero timeout this only polls. It also consumes the pending signal, so Python would
      // never hear of it; `recebido` remembers it for after the join.
      if (atender && sigtimedwait(&sinais, nullptr, &nada) == SIGINT) {
        recebido = true;
        parar = true;
      }
      // Once a handler has raised, no more are run: a second fetch would overwrite the exception
      // kept here. The loop goes on waiting, since the work ends only when it notices `parar`.
      if (tipo == nullptr) {
        py::gil_scoped_acquire gil;
        if (PyErr_CheckSignals() != 0) {
          // Takes the exception out of the interpreter, and ownership with it, because the lock is
          // about to be released again. PyErr_Restore gives it back after the join.
          PyErr_Fetch(&tipo, &valor, &rastro);
          parar = true;
        }
      }
    }
    // `pronto` is set before notify_all, so the worker may still be using `fim` here; the join
    // keeps the condition variable alive until it is done.
    linha.join();
  }
  // The order matters. A last poll catches a SIGINT that came after the loop's final one; the
  // saved action goes back next, since the work may have replaced it; only then is the signal
  // unblocked, so that a new one meets the right handler.
  if (atender) {
    const timespec nada{0, 0};
    if (sigtimedwait(&sinais, nullptr, &nada) == SIGINT) recebido = true;
    sigaction(SIGINT, &acao_antes, nullptr);
    pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  }
  // The interpreter lock is held again from here. What a Python handler raised comes first, then a
  // Ctrl-C, then the work's own failure, and last the result, which is dropped when one of the
  // others throws.
  if (tipo != nullptr) {
    PyErr_Restore(tipo, valor, rastro);
    throw py::error_already_set();
  }
  if (recebido) {
    // Simulates the SIGINT consumed above and runs its Python handler at once. A handler of the
    // caller's own may return without raising; the work's failure or result then decides.
    PyErr_SetInterrupt();
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  if (falha) {
    try {
      // Reached with EInterrompido when the work stopped but no handler raised. Other exceptions
      // pass through this catch to the module's translators.
      std::rethrow_exception(falha);
    } catch (const EInterrompido&) {
      PyErr_SetNone(PyExc_KeyboardInterrupt);
      throw py::error_already_set();
    }
  }
  return std::move(*resultado);
}

// Hands the memory to NumPy without a copy. The array gives it up, so each one can be converted
// only once.
template <typename T>
py::array_t<T> ParaNumPy(TArranjo<T>& arranjo) {
  const size_t n = arranjo.Tamanho();
  const auto [p, bytes] = arranjo.Soltar();
  // A capsule carries a single pointer, but munmap needs the length too, hence the pair on the
  // heap. The capsule's destructor frees both when the last NumPy array that refers to it goes.
  auto* mapa = new std::pair<void*, size_t>(p, bytes);
  py::capsule dono(mapa, [](void* m) {
    auto* par = static_cast<std::pair<void*, size_t>*>(m);
    munmap(par->first, par->second);
    delete par;
  });
  // The capsule passed as base makes NumPy refer to this memory; without a base pybind11 would
  // copy it and the mapping would go with the capsule.
  return py::array_t<T>({static_cast<py::ssize_t>(n)}, {static_cast<py::ssize_t>(sizeof(T))},
                        static_cast<T*>(p), dono);
}

// The parameters as the card names them, in the table's order.
py::dict Parametros(const TParametrosInstancia& p) {
  py::dict d;
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    if (e.Inteiro != nullptr)
      d[e.Campo] = p.*e.Inteiro;
    else
      d[e.Campo] = p.*e.Texto;
  }
  return d;
}

// Parametros' dict back, every key there (the module's Python side fills them in).
TParametrosInstancia ParametrosDe(const py::dict& d) {
  TParametrosInstancia p;
  for (const TParametroDaInstancia& e : ParametrosDaInstancia) {
    if (e.Inteiro != nullptr)
      p.*e.Inteiro = d[e.Campo].cast<int32_t>();
    else
      p.*e.Texto = d[e.Campo].cast<std::string>();
  }
  return p;
}

py::dict ParaDicionario(TArranjos& a) {
  py::dict d;
  d["num_tarefas"] = a.NumTarefas;
  d["linha_garagens"] = a.LinhaGaragens;
  d["custos"] = ParaNumPy(a.Custos);
  d["deposito"] = ParaNumPy(a.Garagens);
  d["minutos"] = ParaNumPy(a.Minutos);
  d["numero"] = ParaNumPy(a.Numeros);
  d["indptr"] = ParaNumPy(a.Inicio);
  d["indices"] = ParaNumPy(a.Linhas);
  d["dados"] = ParaNumPy(a.Uns);
  d["tarefas"] = ParaNumPy(a.Tarefas);
  if (a.Ficha) {
    d["parametros"] = Parametros(a.Ficha->Parametros);
    d["fora_das_colunas"] = a.Ficha->ForaDasColunas;
    d["programa"] = a.Ficha->Programa;
    d["versao"] = a.Ficha->Versao.empty() ? py::none() : py::cast(a.Ficha->Versao);
  } else {
    d["parametros"] = py::none();
    d["fora_das_colunas"] = py::none();
    d["programa"] = py::none();
    d["versao"] = py::none();
  }
  return d;
}

// The graph of `p`, drawn as vorel-gera draws it, from the process-wide generator.
template <typename F>
auto DoGrafo(F&& abrir) -> decltype(abrir()) {
  std::lock_guard ocupado(GeradorOcupado());
  return abrir();
}

// Python's values as the JSON module reads them back from the results' own text, so that
// the dicts hold only plain types and every name means what it means in the files.
py::dict DoJson(const std::string& texto) {
  return py::module_::import("json").attr("loads")(texto);
}

// What a solve is asked for, beside TOpcoesResolucao: the instance named in the answer.
struct TPedidoPy {
  std::optional<TParametrosInstancia> Grafo;       // the route from the parameters
  std::optional<std::string> Arquivo;              // the columns file named, when there is one
  std::optional<TParametrosInstancia> Parametros;  // the instance's, when known
  bool GuardarCertificado = true;  // false: the certificate is written for its weights only
};

// vorel-resolve's object for the solve of `o` (`p.Grafo`: from the parameters), as
// vorel-resolve --json writes it, with programa "vorel" and no JSON file; and, for Python, the
// chosen columns as indices into the matrix and the certificate's weights.
py::dict ResolverPy(TOpcoesResolucao o, const TPedidoPy& p) {
  if (const std::string falha = ConferirOpcoes(o, TEntrada::Python); !falha.empty())
    throw py::value_error(falha);
  TOrigemDaResposta origem;
  origem.Programa = "vorel";
  origem.Versao = VersaoDoVorel();
  origem.Arquivo = p.Arquivo.value_or("");
  origem.Parametros = p.Grafo ? p.Grafo : p.Parametros;
  // A card that does not hold for its file is found before the solve, as on the command line.
  if (!origem.Parametros && !o.Colunas.empty()) {
    std::lock_guard ocupado(GeradorOcupado());
    if (const std::optional<TFicha> ficha = FichaAoLado(o.Colunas))
      origem.Parametros = ficha->Parametros;
  }
  // The files written name the instance when the solve knows it, as vorel-resolve's do.
  if (origem.Parametros) o.Instancia = InstanciaDaProva(*origem.Parametros);
  auto [resposta, resumo] = Executar([&](const std::atomic<bool>& parar) {
    // The branch and cut keeps process-wide state: one solve at a time.
    static std::mutex resolvedor_ocupado;
    std::lock_guard ocupado(resolvedor_ocupado);
    if (p.Grafo) {
      // Drawn before the solve, so that its refusals come first, as on the command line.
      auto fonte = std::make_shared<std::unique_ptr<TFonteDeColunas>>(
          DoGrafo([&] { return AbrirFonteDoGrafo(*p.Grafo); }));
      o.Fonte = [fonte](const TAjustes&) { return std::move(*fonte); };
    }
    o.Interromper = &parar;
    TResposta r = vorel::Resolver(o);
    TResumoResposta s = p.Grafo ? DoGrafo([&] { return ResumirDoGrafo(o, r, *p.Grafo, true); })
                                : Resumir(o, r, true);
    return std::pair(std::move(r), std::move(s));
  });
  if (!p.GuardarCertificado) {
    resumo.Certificado.reset();
    resumo.CertificadoPedido.clear();
  }
  py::dict d = DoJson(JsonDaResposta(resumo, origem));
  py::list indices;
  for (const int64_t j : resumo.Escolhidas) indices.append(j - 1);
  d["indices_na_matriz"] = indices;
  d["pesos"] = py::none();
  d["denominador"] = py::none();
  // The certificate's weights by task: task t weighs pesos[t - 1] / denominador. A search
  // tree's leaves each have their own, and stay in the file.
  if (resposta.CertificadoEscrito) {
    const TCertificado k = LerCertificado(o.Certificado);
    if (k.Prova != TProva::Arvore) {
      d["pesos"] = k.Pesos;
      d["denominador"] = k.Denominador;
    }
  }
  return d;
}

// The settings resolver was given (solver/ajustes.h), each read as its option's value is on the
// command line, with its words in the keyword's name: an integer as Python writes it, whatever
// its size, any other number as the check would write it.
void TomarAjustesPy(const py::dict& ajustes, TOpcoesResolucao& o) {
  for (const auto& [chave, valor] : ajustes) {
    const std::string nome = py::str(chave);
    const TAjuste* a = AjusteDeNome(nome);
    if (a == nullptr || !TomaAjuste(*a, TEntrada::Python))
      throw py::type_error("resolver: argumento desconhecido: " + nome);
    const std::string texto = py::isinstance<py::int_>(valor)
                                  ? std::string(py::str(valor))
                                  : TextoDoNumero(valor.cast<double>());
    try {
      TomarAjuste(*a, texto, TEntrada::Python, o);
    } catch (const EUso& e) {
      throw py::value_error(e.what());
    }
  }
}

// Python's arguments of resolver as the solve's options and request.
py::dict ResolverComArgumentos(const std::string& colunas, std::optional<py::dict> grafo,
                               std::optional<std::string> arquivo,
                               std::optional<py::dict> parametros, bool cobertura,
                               const std::string& solucao, const std::string& certificado,
                               bool guardar_certificado, bool silencioso, const py::dict& ajustes) {
  TOpcoesResolucao o;
  o.Colunas = colunas;
  o.Cobertura = cobertura;
  o.Solucao = solucao;
  o.Certificado = certificado;
  o.Silencioso = silencioso;
  TomarAjustesPy(ajustes, o);
  TPedidoPy p;
  if (grafo) p.Grafo = ParametrosDe(*grafo);
  p.Arquivo = std::move(arquivo);
  if (parametros) p.Parametros = ParametrosDe(*parametros);
  p.GuardarCertificado = guardar_certificado;
  return ResolverPy(std::move(o), p);
}

// The last instance priced, with its pricer, whose tables the next request reuses: a column
// generation asks again and again of one instance, and drawing it costs more than a pass at
// a thousand tasks. One request at a time, as the pricer takes them.
struct TUltimoPrecificado {
  // Guards the other three, held from the comparison of parameters to the end of the pricing.
  std::mutex Trava;
  std::optional<TParametrosInstancia> Parametros;
  std::unique_ptr<TGrafo> Grafo;
  // Built from *Grafo, so it is declared after it in order to be destroyed first.
  std::unique_ptr<TPrecificadorGrafo> Precos;
};

bool Iguais(const TParametrosInstancia& a, const TParametrosInstancia& b) {
  for (const TParametroDaInstancia& e : ParametrosDaInstancia)
    if (e.Inteiro != nullptr ? a.*e.Inteiro != b.*e.Inteiro : a.*e.Texto != b.*e.Texto)
      return false;
  return true;
}

// The k chains of least reduced cost of the instance of `parametros`; tasks and pairs are
// numbered from 1, as in the file.
py::list PrecificarPy(const py::dict& parametros, std::vector<double> pesos, size_t k,
                      std::optional<double> limite, bool sem_custo,
                      const std::vector<std::pair<int32_t, int32_t>>& proibidas,
                      const std::vector<std::tuple<int32_t, int32_t, double>>& forcadas) {
  const TParametrosInstancia p = ParametrosDe(parametros);
  if (limite && std::isnan(*limite)) throw py::value_error("precificar: limite espera um numero, nao NaN");
  for (const auto& [a, b, peso] : forcadas)
    if (!std::isfinite(peso))
      throw py::value_error(
          Formatar("precificar: a seguida (%d, %d) tem peso %g; os pesos sao numeros finitos", a,
                   b, peso));
  const auto resposta = Executar([&](const std::atomic<bool>& parar) {
    static TUltimoPrecificado ultimo;
    std::lock_guard trava(ultimo.Trava);
    if (!ultimo.Parametros || !Iguais(*ultimo.Parametros, p)) {
      ultimo.Parametros.reset();
      ultimo.Precos.reset();
      ultimo.Grafo = DoGrafo([&] { return std::make_unique<TGrafo>(p); });
      ultimo.Precos = std::make_unique<TPrecificadorGrafo>(*ultimo.Grafo);
      ultimo.Parametros = p;
    }
    const TGrafo& g = *ultimo.Grafo;
    const auto n = static_cast<size_t>(g.NumTarefas());
    if (pesos.size() != n)
      throw py::value_error(
          Formatar("precificar: pesos tem %zu valores, e a instancia tem %zu "
                   "tarefas (um peso por tarefa, a tarefa 1 primeiro)",
                   pesos.size(), n));
    std::vector<TSeguida> seguidas;
    const auto seguida = [&](int32_t a, int32_t b, TSeguida::TRegra regra, double peso) {
      if (a < 1 || b < 1 || static_cast<size_t>(a) > n || static_cast<size_t>(b) > n)
        throw py::value_error(
            Formatar("precificar: a seguida (%d, %d) cita uma tarefa fora de 1 a %zu", a, b, n));
      seguidas.push_back({a - 1, b - 1, regra, peso});
    };
    for (const auto& [a, b] : proibidas) seguida(a, b, TSeguida::TRegra::Proibida, 0);
    for (const auto& [a, b, peso] : forcadas) seguida(a, b, TSeguida::TRegra::Forcada, peso);
    TPedidoPrecos pedido;
    pedido.Pesos = pesos;
    pedido.SemCusto = sem_custo;
    pedido.Quantas = k;
    if (limite) pedido.Limite = *limite;
    pedido.Seguidas = seguidas;
    // A walk that would take more than the machine can give stops first, and Ctrl-C stops it.
    pedido.MaxBytes = static_cast<size_t>(std::max<int64_t>(OrcamentoPadrao(), int64_t{1} << 26));
    pedido.Parar = [&parar] { return parar.load(); };
    TRespostaPrecos r = ultimo.Precos->Precificar(pedido);
    if (r.Parada) throw EInterrompido();
    // Phase one prices every column at 0; the caller still gets what the column costs.
    if (sem_custo)
      for (TCadeiaPrecificada& c : r.Cadeias) c.Custo = g.Custo(c.Tarefas);
    return r;
  });
  py::list lista;
  for (const TCadeiaPrecificada& c : resposta.Cadeias) {
    py::list tarefas;
    for (const int32_t t : c.Tarefas) tarefas.append(t + 1);
    py::dict d;
    d["tarefas"] = tarefas;
    d["custo"] = c.Custo;
    d["numero"] = c.Numero;
    d["custo_reduzido"] = c.CustoReduzido;
    lista.append(d);
  }
  return lista;
}

double Segundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// vorel-verifica --json's object for the columns file `colunas`: the check against the tasks
// drawn again with its card's parameters, those in `dados` (Python's keywords) winning.
py::dict VerificarArquivoPy(const std::string& colunas, const py::dict& dados) {
  const auto inicio = std::chrono::steady_clock::now();
  TResultadoVerificacao j;
  j.Programa = "vorel";
  j.Versao = VersaoDoVorel();
  j.Arquivo = colunas;
  std::set<std::string> dadas;
  for (const TParametroDaInstancia& e : ParametrosDaInstancia)
    if (e.Inteiro != nullptr && dados.contains(e.Palavra)) {
      j.Parametros.*e.Inteiro = dados[e.Palavra].cast<int32_t>();
      dadas.insert(e.Opcao);
    }
  const TVerificacao v = Executar([&](const std::atomic<bool>&) {
    std::lock_guard ocupado(GeradorOcupado());
    if (const std::optional<TFicha> ficha = FichaAoLado(colunas))
      AplicarFicha(*ficha, dadas, j.Parametros);
    if (const std::string recusa = RecusaDosParametros(j.Parametros, TLeitor::Python);
        !recusa.empty())
      throw py::value_error("verificar: " + recusa);
    const TParametrosInstancia& p = j.Parametros;
    return VerificarColunas(colunas, GerarTarefas(p), p.MinTarefas, p.MaxTarefas,
                            p.PercentualAceite);
  });
  j.Verificacao = &v;
  j.Segundos = Segundos(inicio);
  return DoJson(JsonDaVerificacao(j));
}

// vorel-verifica --json's object for a solution and/or a certificate, against the columns
// file `colunas` or, without one, against the instance of `grafo`, by vorel-verifica's one
// check. The model is `cobertura`'s when given, else the files' own; files of another model
// than the one asked for fail, naming both, as on the command line.
py::dict ConferirPy(const std::optional<std::string>& colunas, const std::optional<py::dict>& grafo,
                    const std::string& solucao, const std::string& certificado,
                    std::optional<bool> cobertura) {
  const auto inicio = std::chrono::steady_clock::now();
  std::optional<TParametrosInstancia> p;
  if (grafo) p = ParametrosDe(*grafo);
  std::optional<TModelo> pedido;
  if (cobertura) pedido = *cobertura ? TModelo::Cobertura : TModelo::Particao;
  TResultadoConferencia r = Executar([&](const std::atomic<bool>&) {
    // The graph, and the card checked against its file, are drawn from the process-wide
    // generator.
    std::lock_guard ocupado(GeradorOcupado());
    return ConferirArquivos(colunas.value_or(""), p, solucao, certificado, pedido, true);
  });
  r.Programa = "vorel";
  r.Versao = VersaoDoVorel();
  r.Segundos = Segundos(inicio);
  return DoJson(JsonDaConferencia(r));
}

// Python's columns as a columns file, with its card when `parametros` names the instance.
void EscreverPy(const std::string& caminho, int32_t num_tarefas, const std::string& linha_garagens,
                py::array_t<int32_t, py::array::c_style> numero,
                py::array_t<int32_t, py::array::c_style> custos,
                py::array_t<int32_t, py::array::c_style> deposito,
                py::array_t<int32_t, py::array::c_style> minutos,
                py::array_t<int64_t, py::array::c_style> indptr,
                py::array_t<int32_t, py::array::c_style> indices,
                py::array_t<int32_t, py::array::c_style> tarefas,
                std::optional<py::dict> parametros, std::vector<int32_t> fora_das_colunas) {
  const auto n = static_cast<size_t>(custos.size());
  if (static_cast<size_t>(numero.size()) != n || static_cast<size_t>(deposito.size()) != n ||
      static_cast<size_t>(minutos.size()) != n || static_cast<size_t>(indptr.size()) != n + 1)
    throw py::value_error("os arranjos das colunas tem tamanhos diferentes");
  if (indptr.at(static_cast<py::ssize_t>(n)) > indices.size())
    throw py::value_error("indptr passa do fim de indices");
  std::optional<TFicha> ficha;
  if (parametros) {
    ficha.emplace();
    ficha->Programa = "vorel";
    ficha->Versao = VersaoDoVorel();
    ficha->Commit = CommitDoVorel();
    ficha->Parametros = ParametrosDe(*parametros);
    ficha->ForaDasColunas = std::move(fora_das_colunas);
  }
  Executar([&](const std::atomic<bool>& parar) {
    EscreverColunas(caminho, num_tarefas, linha_garagens, n, numero.data(), custos.data(),
                    deposito.data(), minutos.data(), indptr.data(), indices.data(), tarefas.data(),
                    static_cast<size_t>(tarefas.size()), parar, ficha);
    return 0;
  });
}

}  // namespace

PYBIND11_MODULE(_vorel, m) {
  m.doc() = "vorel: instancias como arranjos NumPy, o gerador e o resolvedor no processo";
  m.attr("__version__") = VersaoDoVorel();
  m.attr("__commit__") = CommitDoVorel();
  // A faulty file or a refused instance is a value the call cannot take.
  static py::exception<EVorel> erro(m, "Erro", PyExc_ValueError);
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const EVorel& e) {
      erro(e.what());
    } catch (const std::bad_alloc&) {
      PyErr_SetString(PyExc_MemoryError, "memoria insuficiente");
    }
  });

  m.def(
      "_ler",
      [](const std::string& caminho) {
        TArranjos a = Executar(
            [&](const std::atomic<bool>& parar) { return LerArranjos(caminho, Fios(), parar); });
        return ParaDicionario(a);
      },
      py::arg("caminho"));

  m.def(
      "_gerar",
      [](const py::dict& parametros) {
        const TParametrosInstancia p = ParametrosDe(parametros);
        TArranjos a =
            Executar([&](const std::atomic<bool>& parar) { return GerarArranjos(p, parar); });
        return ParaDicionario(a);
      },
      py::arg("parametros"));

  m.def("_escrever", &EscreverPy, py::arg("caminho"), py::arg("num_tarefas"),
        py::arg("linha_garagens"), py::arg("numero"), py::arg("custos"), py::arg("deposito"),
        py::arg("minutos"), py::arg("indptr"), py::arg("indices"), py::arg("tarefas"),
        py::arg("parametros"), py::arg("fora_das_colunas"));

  m.def("_resolver", &ResolverComArgumentos, py::arg("colunas"), py::arg("grafo"),
        py::arg("arquivo"), py::arg("parametros"), py::arg("cobertura"), py::arg("solucao"),
        py::arg("certificado"), py::arg("guardar_certificado"), py::arg("silencioso"),
        py::arg("ajustes"));
  // The solve's settings resolver takes (solver/ajustes.h): (keyword, whether an integer, the
  // default as the JSON gives it, None where the solver chooses; the option and its value's
  // name, its help line and what None means, as vorel-resolve --help gives them).
  m.def("_ajustes", [] {
    py::list t;
    for (const TAjuste& a : RegistrosDosAjustes()) {
      if (!TomaAjuste(a, TEntrada::Python)) continue;
      const TValorDoAjuste v = PadraoDoAjuste(a);
      py::object padrao = py::none();
      if (v.Tipo == TValorDoAjuste::TTipo::Inteiro) padrao = py::int_(v.Inteiro);
      if (v.Tipo == TValorDoAjuste::TTipo::Decimal) padrao = py::float_(v.Decimal);
      t.append(py::make_tuple(
          a.Nome, AjusteInteiro(a), padrao,
          NomeDoAjuste(a, TEntrada::Comando) + (a.Valor ? std::string(" ") + a.Valor : ""),
          a.Ajuda ? a.Ajuda : "", a.Nenhum ? a.Nenhum : ""));
    }
    return t;
  });
  m.def("_precificar", &PrecificarPy, py::arg("parametros"), py::arg("pesos"), py::arg("k"),
        py::arg("limite"), py::arg("sem_custo"), py::arg("proibidas"), py::arg("forcadas"));
  m.def("_parametros_padrao", [] { return Parametros(TParametrosInstancia{}); });
  // The table of the instance's parameters: (keyword, card field, integer or text, whether
  // the tools take it as an option).
  m.def("_tabela", [] {
    py::list t;
    for (const TParametroDaInstancia& e : ParametrosDaInstancia)
      t.append(py::make_tuple(e.Palavra, e.Campo, e.Inteiro != nullptr,
                              e.Inteiro != nullptr && e.Opcao != nullptr));
    return t;
  });
  // Why Parametros' dict cannot be an instance, in the keywords' names; "" when it can. The
  // caps guard what would draw the columns, as on the command line; `do_grafo`, for the routes
  // from the parameters alone, the graph's rule too.
  m.def(
      "_recusa",
      [](const py::dict& parametros, bool com_tetos, bool do_grafo) {
        const TParametrosInstancia p = ParametrosDe(parametros);
        std::string recusa = RecusaDosParametros(p, TLeitor::Python, com_tetos);
        if (recusa.empty() && do_grafo) recusa = RecusaDoGrafo(p, TLeitor::Python);
        return recusa;
      },
      py::arg("parametros"), py::arg("com_tetos"), py::arg("do_grafo"));
  m.def("_verificar_arquivo", &VerificarArquivoPy, py::arg("colunas"), py::arg("dados"));
  m.def("_conferir", &ConferirPy, py::arg("colunas"), py::arg("grafo"), py::arg("solucao"),
        py::arg("certificado"), py::arg("cobertura"));
  m.def("_memoria_disponivel", &MemoriaDisponivel);
}
