"""A library checked again: each member regenerated (or drawn from its parameters), its digest
compared, its proofs run through vorel-verifica, and the listed figures against the proofs."""
import os
import shutil
import signal
import subprocess
import tempfile
import time

from familia import biblioteca, saidas
from familia.biblioteca import ler_prova
from familia.saidas import TFalha


class _Sinal(Exception):
    pass


def _esperado(m, com_solucao):
    """What vorel-verifica must say of the member's proofs."""
    if m.get("estado") == "inviavel":
        forma = "cobertura" if m["modelo"] == "cobertura" else "particao"
        return f"certificado valido: nao existe {forma}"
    if m["otimo"]:
        return f"certificado valido: a solucao de custo {m['otimo']} e otima"
    texto = f"certificado valido: nenhuma solucao custa menos que {m['limite']}"
    if com_solucao:
        diferenca = int(m["melhor"]) - int(m["limite"])
        texto += f"; a solucao custa {m['melhor']} (diferenca {diferenca})"
    return texto


def _campos(m, solucao, certificado, solu):
    """What the listed figures say against the proofs: a problem, or None. The added columns
    are checked only where the table has them."""
    if "estado" not in m or m["estado"] is None:
        return None
    estado = m["estado"]
    if estado not in ("otimo", "aberto", "inviavel"):
        return f"estado desconhecido '{estado}'"
    if (estado == "otimo") != bool(m["otimo"]):
        return f"o estado {estado} nao condiz com o otimo '{m['otimo']}'"
    custo = biblioteca.custo_da_solucao(solucao) if solucao else None
    if m["melhor"] != ("" if custo is None else str(custo)):
        return f"o melhor valor {m['melhor'] or '(nenhum)'} nao e o custo da solucao ({custo})"
    if estado == "otimo" and m["melhor"] != m["otimo"]:
        return f"o melhor valor {m['melhor']} nao e o otimo {m['otimo']}"
    ll = biblioteca.limite_linear(certificado)
    if m["limite_linear"] != (biblioteca.decimal(ll) if ll is not None else ""):
        return (f"o limite linear {m['limite_linear'] or '(nenhum)'} nao e o do certificado "
                f"({biblioteca.decimal(ll) or 'nenhum'})")
    if solu is not None and biblioteca.linha_solu(m) not in (None, *solu.get(m["membro"], [])):
        return f"otimos.solu nao diz '{biblioteca.linha_solu(m)}'"
    return None


def _ler_solu(pasta):
    texto = saidas.ler(os.path.join(pasta, "otimos.solu"))
    if texto is None:
        return None
    solu = {}
    for l in texto.splitlines():
        partes = l.split()
        if len(partes) >= 2:
            solu.setdefault(partes[1], []).append(l)
    return solu


def conferir_membro(bin_, dir_, pasta, m, pelos_parametros, solu):
    """One member's check: a problem, or None."""
    instancia, problema, linhas = biblioteca.instancia(bin_, dir_, m, pelos_parametros)
    if problema:
        return problema
    if linhas is not None and m.get("linhas") not in (None, "", str(linhas)):
        return f"as linhas {m['linhas']} nao sao as da instancia ({linhas})"
    solucao = ler_prova(os.path.join(pasta, f"{m['membro']}.solucao.txt"))
    certificado = ler_prova(os.path.join(pasta, f"{m['membro']}.certificado.txt"))
    if certificado is None:
        return "falta o certificado"
    if m["otimo"] and solucao is None:
        return "falta a solucao"
    # An open member of the current layout has its best solution checked beside the bound.
    com_solucao = solucao is not None and (m["otimo"] != "" or m.get("melhor"))
    provas = []
    for nome, texto in (("solucao", solucao if com_solucao else None),
                        ("certificado", certificado)):
        if texto is not None:
            saidas.escrever(os.path.join(dir_, f"{nome}.txt"), texto)
            provas += [f"--{nome}", f"{nome}.txt"]
    modelo = ["--cobertura"] if m["modelo"] == "cobertura" else ["--particao"]
    r = subprocess.run([os.path.join(bin_, "vorel-verifica"), *modelo, *provas, *instancia],
                       cwd=dir_, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True, errors="replace")
    veredito, esperado = r.stdout.rstrip("\n"), _esperado(m, com_solucao)
    if veredito != esperado:
        return (f"vorel-verifica disse '{veredito}' {saidas.ultima_linha(r.stderr)}, "
                f"nao '{esperado}'")
    return _campos(m, solucao, certificado, solu)


def conferir(nome, biblioteca_padrao, bin_, temporario, max_colunas, parametros):
    pasta = nome if "/" in nome or os.path.isdir(nome) else os.path.join(biblioteca_padrao, nome)
    tabela = biblioteca.ler_tabela(os.path.join(pasta, "otimos.csv"))
    pasta = os.path.realpath(pasta)
    solu = _ler_solu(pasta)
    try:
        dir_ = tempfile.mkdtemp(prefix="vorel-familia.conferir.", dir=os.path.realpath(temporario))
    except OSError:
        raise TFalha(f"nao consigo criar a pasta temporaria em '{temporario}'") from None

    def ao_sinal(_n, _q):
        raise _Sinal()

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, ao_sinal)
    contagem = {"conferidos": 0, "falharam": 0, "pulados": 0}
    try:
        for m in tabela:
            _conferir_um(bin_, dir_, pasta, m, max_colunas, parametros, solu, contagem)
    except _Sinal:
        return 143
    finally:
        shutil.rmtree(dir_, ignore_errors=True)
    print(f"{contagem['conferidos']} conferidos, {contagem['falharam']} falharam, "
          f"{contagem['pulados']} pulados", flush=True)
    return 0 if contagem["falharam"] == 0 else 1


def _conferir_um(bin_, dir_, pasta, m, max_colunas, parametros, solu, contagem):
    if max_colunas is not None and int(m["colunas"]) > max_colunas:
        print(f"{m['membro']}: pulado ({m['colunas']} colunas, mais que {max_colunas})",
              flush=True)
        contagem["pulados"] += 1
        return
    inicio = time.monotonic()
    # No digest: the member was solved from its parameters and has no file to regenerate.
    pelos_parametros = not m["digesto"] or (parametros and int(m["aceite"]) >= 99)
    try:
        problema = conferir_membro(bin_, dir_, pasta, m, pelos_parametros, solu)
    except TFalha as e:
        problema = str(e)
    for f in os.listdir(dir_):
        saidas.remover(os.path.join(dir_, f))
    if problema:
        print(f"{m['membro']}: FALHOU: {problema}", flush=True)
        contagem["falharam"] += 1
        return
    if m.get("estado") == "inviavel":
        prova = "inviavel"
    else:
        prova = f"otimo {m['otimo']}" if m["otimo"] else f"limite {m['limite']}"
    como = " pelos parametros" if pelos_parametros else ""
    print(f"{m['membro']}: {prova} conferido{como} ({int(time.monotonic() - inicio)} s)",
          flush=True)
    contagem["conferidos"] += 1
