"""The library of optima: per member its parameters, model, counts, optimum or best known
value, bound, linear bound and status, with the solution and certificate beside it (gzipped
when large) and one line a member in otimos.solu; published from a run (or a library again)
and checked again from its proofs."""
import csv
import fractions
import gzip
import io
import os
import subprocess
import tempfile

from familia import membros, saidas
from familia.saidas import TFalha

# The stored files' columns first (older libraries have only these), then the added ones.
COLUNAS_ANTIGAS = ("membro", *membros.PARAMETROS, "modelo", "colunas", "otimo", "limite",
                   "digesto")
COLUNAS = (*COLUNAS_ANTIGAS, "melhor", "linhas", "limite_linear", "estado")
_GRANDE = 65536


def ler_prova(caminho):
    """The text of a proof file, plain or gzipped (`caminho` without .gz), or None."""
    try:
        if os.path.isfile(caminho):
            with open(caminho, "rb") as f:
                return f.read().decode(errors="replace")
        if os.path.isfile(caminho + ".gz"):
            with gzip.open(caminho + ".gz", "rb") as f:
                return f.read().decode(errors="replace")
    except (OSError, EOFError, gzip.BadGzipFile) as e:
        raise TFalha(f"nao consigo ler '{caminho}': {e}") from None
    return None


def _valor(texto, chave):
    for l in (texto or "").splitlines()[:8]:
        if l.startswith(chave + " "):
            return l.split()[1]
    return None


def custo_da_solucao(texto):
    c = _valor(texto, "custo")
    return int(c) if c is not None else None


def limite_linear(texto):
    """The root relaxation's bound a certificate carries: a `limite` certificate's weights'
    total over its denominator, a tree's root's; None for an infeasibility proof or a tree
    without a root."""
    linhas = (texto or "").splitlines()
    if _valor(texto, "prova") == "arvore" and _valor(texto, "raiz") is None:
        return None
    if _valor(texto, "prova") not in ("limite", "arvore"):
        return None
    try:
        i = next(k for k, l in enumerate(linhas) if l.startswith("denominador "))
        tarefas = int(_valor(texto, "tarefas"))
        denominador = int(linhas[i].split()[1])
        total = sum(int(l.split()[1]) for l in linhas[i + 1:i + 1 + tarefas])
    except (StopIteration, ValueError, IndexError, TypeError):
        return None
    return fractions.Fraction(total, denominador)


def decimal(fr):
    """A bound as a decimal of at most six places."""
    if fr is None:
        return ""
    milionesimos = round(abs(fr) * 10**6)
    texto = f"{'-' if fr < 0 else ''}{milionesimos // 10**6}.{milionesimos % 10**6:06d}"
    return texto.rstrip("0").rstrip(".")


def estado_de(otimo, resposta):
    if resposta == "inviavel":
        return "inviavel"
    return "otimo" if otimo not in (None, "") else "aberto"


def linha_solu(m):
    """The member's line of otimos.solu, or None when nothing is known of its value."""
    if m["estado"] == "otimo":
        return f"=opt= {m['membro']} {m['otimo']}"
    if m["estado"] == "inviavel":
        return f"=inf= {m['membro']}"
    if m["melhor"] != "":
        return f"=best= {m['membro']} {m['melhor']}"
    return None


def linhas_da_estimativa(texto, tarefas):
    """The model's rows from vorel-gera's estimate (exact counts only), or None."""
    for l in (texto or "").splitlines():
        if l.startswith("tarefas fora das colunas: "):
            resto = l[len("tarefas fora das colunas: "):].split()
            return tarefas - (0 if resto == ["nenhuma"] else len(resto))
    return None


def _texto(x):
    return "" if x is None else str(x)


def _da_execucao(saida, nome, linha):
    """A member of a run as the library lists it, from its answer, card or estimate and
    certificate."""
    ficha = membros.ficha_de(saida, nome, linha)
    r = membros.ler_json(os.path.join(saida, f"{nome}.json"))
    if not isinstance(ficha, dict) or not isinstance(r, dict):
        raise TFalha(f"nao consigo ler os parametros de {nome}")
    # No digest for a member solved from its parameters: no file was written.
    de_arquivo = bool(r.get("arquivo"))
    otimo = r.get("custo") if r.get("resposta") == "otimo" else None
    certificado = ler_prova(os.path.join(saida, f"{nome}.certificado.txt"))
    solucao = ler_prova(os.path.join(saida, f"{nome}.solucao.txt"))
    ll = limite_linear(certificado) if certificado else None
    m = {"membro": nome, **{k: _texto(ficha["parametros"][k]) for k in membros.PARAMETROS},
         "modelo": _texto(r.get("modelo")),
         "colunas": _texto(r.get("colunas") if de_arquivo else ficha.get("colunas")),
         "otimo": _texto(otimo), "limite": _texto(r.get("limite")),
         "digesto": (saidas.ler(os.path.join(saida, f"{nome}.sha256"), "")).strip(),
         "melhor": _texto(custo_da_solucao(solucao) if solucao else None),
         "linhas": _texto(r.get("linhas")),
         "limite_linear": decimal(ll) if ll is not None else _texto(r.get("limite_linear")),
         "estado": estado_de(otimo, r.get("resposta"))}
    return m


def opcoes_da_instancia(m):
    return [x for k in membros.PARAMETROS
            for x in ("--" + k.replace("_", "-"), m[k])]


def instancia(bin_, dir_, m, pelos_parametros):
    """The instance of a library member as vorel-verifica reads it, with its rows when known:
    its parameters (the rows from vorel-gera's estimate, when its count is exact), or its file
    generated again in `dir_` as `membro.txt` (the rows from its card), whose digest must be the
    listed one. Returns the instance's arguments, a problem or None, and the rows or None."""
    opcoes = opcoes_da_instancia(m)
    if pelos_parametros:
        r = subprocess.run([os.path.join(bin_, "vorel-gera"), "--estimar", "--ignorar-espaco",
                            *opcoes], cwd=dir_, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return opcoes, None, linhas_da_estimativa(r.stdout, int(m["tarefas"]))
    with open(os.path.join(dir_, "gera.err"), "wb") as erros:
        r = subprocess.run([os.path.join(bin_, "vorel-gera"), "--silencioso", *opcoes,
                            "--saida", "membro.txt"], cwd=dir_, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=erros)
    if r.returncode != 0:
        texto = saidas.ler(os.path.join(dir_, "gera.err"), "")
        return None, f"vorel-gera falhou: {saidas.ultima_linha(texto)}", None
    if m["digesto"] and saidas.digesto(os.path.join(dir_, "membro.txt")) != m["digesto"]:
        return None, f"o arquivo gerado nao tem o digesto {m['digesto']}", None
    ficha = membros.ler_json(os.path.join(dir_, "membro.txt.json")) or {}
    return ["membro.txt"], None, int(m["tarefas"]) - len(ficha.get("fora_das_colunas", []))


def linhas_do_membro(bin_, dir_, m):
    """A library member's rows: from the exact estimate, else from its file's card."""
    _, _, linhas = instancia(bin_, dir_, m, True)
    if linhas is not None:
        return linhas
    try:
        _, problema, linhas = instancia(bin_, dir_, m, False)
        if problema:
            raise TFalha(f"{m['membro']}: {problema}")
        return linhas
    finally:
        for f in ("membro.txt", "membro.txt.json", "gera.err"):
            saidas.remover(os.path.join(dir_, f))


def _da_biblioteca(pasta, linha, bin_, dir_):
    """A member of a library as it is listed again: the stored columns kept, the added ones
    from its proofs and its instance."""
    m = {k: linha.get(k) or "" for k in COLUNAS_ANTIGAS}
    solucao = ler_prova(os.path.join(pasta, f"{m['membro']}.solucao.txt"))
    certificado = ler_prova(os.path.join(pasta, f"{m['membro']}.certificado.txt"))
    m["melhor"] = _texto(custo_da_solucao(solucao) if solucao else None)
    m["linhas"] = str(linhas_do_membro(bin_, dir_, m))
    m["limite_linear"] = decimal(limite_linear(certificado)) if certificado else ""
    inviavel = certificado is not None and _valor(certificado, "prova") == "inviavel"
    m["estado"] = estado_de(m["otimo"], "inviavel" if inviavel else None)
    return m


def ler_tabela(caminho):
    texto = saidas.ler(caminho)
    if not texto:
        raise TFalha(f"nao acho '{caminho}'")
    return list(csv.DictReader(io.StringIO(texto)))


def _guardar_prova(origem, destino):
    """A proof beside the table, gzipped above 64 KiB; the other form goes."""
    texto = ler_prova(origem)
    for f in (destino, destino + ".gz"):
        if os.path.abspath(f) not in (os.path.abspath(origem), os.path.abspath(origem + ".gz")):
            saidas.remover(f)
    if texto is None:
        return
    dados = texto.encode()
    if len(dados) > _GRANDE:
        if not os.path.isfile(destino + ".gz") or ler_prova(destino) != texto:
            saidas.escrever(destino + ".gz", gzip.compress(dados, 9, mtime=0))
        saidas.remover(destino)
    else:
        saidas.escrever(destino, dados)
        saidas.remover(destino + ".gz")


def publicar(saida, destino, bin_, temporario):
    """The library in `destino` from a run's folder (the members with an answer) or from a
    library (listed again in the current layout)."""
    try:
        os.makedirs(destino, exist_ok=True)
    except OSError:
        raise TFalha(f"nao consigo criar '{destino}'") from None
    de_execucao = os.path.exists(os.path.join(saida, "membros.txt"))
    if de_execucao and not saidas.tem(os.path.join(saida, "familia.csv")):
        raise TFalha(f"nao acho '{os.path.join(saida, 'familia.csv')}' "
                     f"(vorel-familia --juntar '{saida}' a escreve)")
    lista = []
    with tempfile.TemporaryDirectory(prefix="vorel-familia.publicar.", dir=temporario) as dir_:
        if de_execucao:
            for nome, linha in membros.ler_lista(saida):
                if not membros.resolvido(saida, nome):
                    saidas.avisar(f"{nome} sem resposta, fica fora")
                    continue
                lista.append(_da_execucao(saida, nome, linha))
        else:
            for linha in ler_tabela(os.path.join(saida, "otimos.csv")):
                lista.append(_da_biblioteca(saida, linha, bin_, dir_))
    for m in lista:
        for f in ("solucao", "certificado"):
            _guardar_prova(os.path.join(saida, f"{m['membro']}.{f}.txt"),
                           os.path.join(destino, f"{m['membro']}.{f}.txt"))
    saidas.escrever(os.path.join(destino, "otimos.csv"), ",".join(COLUNAS) + "\n" + "".join(
        ",".join(m[k] for k in COLUNAS) + "\n" for m in lista))
    # The family's table beside, for the library's plots (--desenhar).
    tabela = os.path.join(saida, "familia.csv")
    if saidas.tem(tabela) and os.path.realpath(saida) != os.path.realpath(destino):
        saidas.copiar(tabela, os.path.join(destino, "familia.csv"))
    solu = [l for l in map(linha_solu, lista) if l]
    saidas.escrever(os.path.join(destino, "otimos.solu"), "".join(l + "\n" for l in solu))
    saidas.dizer(f"biblioteca em {destino}: {len(lista)} membros")
    return 0
