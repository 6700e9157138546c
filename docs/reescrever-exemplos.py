#!/usr/bin/env python3
# Puts the excerpts of output that docs/gerar-exemplos.sh wrote (the file EXEMPLOS/NOME for
# the excerpt NOME) back into README.md and docs/*.md under RAIZ.
#   reescrever-exemplos.py [--conferir] [--tempos] RAIZ EXEMPLOS
# An excerpt sits between the lines <!-- exemplo: NOME --> and <!-- fim -->: a blank line, the
# excerpt indented by four spaces (an indented code block), a blank line. With --conferir
# nothing is written: each excerpt that differs is named on standard error and the status is
# 1. Times, which differ on every run, and commits, which differ on every build, are not
# compared: an excerpt whose times alone differ keeps its own, unless --tempos. An excerpt on
# several pages reads the same on each, times included: as on the first page that holds it
# (README.md, then docs/ in order).
import glob
import os
import re
import sys
import tempfile

PROGRAMA = "reescrever-exemplos.py"
USO = f"uso: {PROGRAMA} [--conferir] [--tempos] RAIZ EXEMPLOS"
MARCA = re.compile(r"<!-- exemplo: ([a-z0-9-]+) -->")
FIM = "<!-- fim -->"
# What a run or a build changes, each with the text it is compared as.
VARIAVEIS = [
    (re.compile(r"tempo: [0-9.]+ s"), "tempo: # s"),
    (re.compile(r"segundos: [0-9.]+"), "segundos: #"),
    (re.compile(r"\([0-9.]+ s\)"), "(# s)"),
    (re.compile(r'"commit": "[^"]*"'), '"commit": "#"'),
]
# The pages' bytes as they are, whatever their encoding and line ends.
TEXTO = {"encoding": "utf-8", "errors": "surrogateescape", "newline": ""}


def mascara(texto):
    for padrao, troca in VARIAVEIS:
        texto = padrao.sub(troca, texto)
    return texto


def linhas(texto):
    partes = texto.split("\n")
    if texto.endswith("\n"):
        partes.pop()
    return partes


def exemplo(exemplos, nome):
    """The excerpt NOME as a page holds it; None when there is none, "" when it is empty."""
    try:
        with open(os.path.join(exemplos, nome), **TEXTO) as f:
            texto = f.read()
    except FileNotFoundError:
        return None
    if not texto:
        return ""
    return "\n" + "".join(("    " + l if l else "") + "\n" for l in linhas(texto)) + "\n"


def reescrever(pagina, texto, exemplos, guardados, tempos):
    """The page's text with its excerpts put back, the names of those that change, and
    whether every excerpt was found and closed."""
    saida, mudaram, certo = [], [], True
    nome, atual = None, ""  # the excerpt being read, and its text on the page
    for linha in linhas(texto):
        if nome is None:
            saida.append(linha + "\n")
            if m := MARCA.fullmatch(linha):
                nome, atual = m.group(1), ""
        elif linha != FIM:
            atual += linha + "\n"
        else:
            novo = exemplo(exemplos, nome)
            if not novo:
                falta = "desconhecido" if novo is None else "vazio"
                print(f"{pagina}: exemplo {falta}: {nome}", file=sys.stderr)
                certo, novo = False, atual
            else:
                # An excerpt whose only change is its times keeps them, so that a page changes
                # only when what the tools print does.
                if not tempos and mascara(novo) == mascara(atual):
                    novo = atual
                if nome not in guardados:
                    guardados[nome] = novo
                elif mascara(guardados[nome]) == mascara(novo):
                    novo = guardados[nome]
                if novo != atual:
                    mudaram.append(nome)
            saida.append(novo + linha + "\n")
            nome = None
    if nome is not None:
        print(f"{pagina}: exemplo {nome} sem {FIM}", file=sys.stderr)
        certo = False
        saida.append(atual)
    return "".join(saida), mudaram, certo


def substituir(caminho, texto):
    """The page replaced only once its new text is whole, with the old one's permissions."""
    descritor, temporario = tempfile.mkstemp(dir=os.path.dirname(caminho), prefix=".reescrita.")
    try:
        with os.fdopen(descritor, "w", **TEXTO) as f:
            f.write(texto)
        os.chmod(temporario, os.stat(caminho).st_mode & 0o7777)
        os.replace(temporario, caminho)
    except BaseException:
        os.unlink(temporario)
        raise


def main(args):
    if "--help" in args:
        print(USO)
        return 0
    opcoes = {a for a in args if a.startswith("--")}
    resto = [a for a in args if not a.startswith("--")]
    if opcoes - {"--conferir", "--tempos"} or len(resto) != 2:
        print(f"{PROGRAMA}: {USO}\n({PROGRAMA} --help mostra o uso)", file=sys.stderr)
        return 2
    raiz, exemplos = resto
    estado, guardados = 0, {}
    paginas = [os.path.join(raiz, "README.md")]
    paginas += sorted(glob.glob(os.path.join(raiz, "docs", "*.md")))
    for caminho in paginas:
        pagina = os.path.relpath(caminho, raiz)
        try:
            with open(caminho, **TEXTO) as f:
                texto = f.read()
            novo, mudaram, certo = reescrever(pagina, texto, exemplos, guardados,
                                              "--tempos" in opcoes)
            if not certo:
                estado = 1
            if "--conferir" in opcoes:
                for nome in mudaram:
                    print(f"exemplo desatualizado em {pagina}: {nome}", file=sys.stderr)
                    estado = 1
            elif novo != texto:
                substituir(caminho, novo)
                for nome in mudaram:
                    print(f"exemplo reescrito em {pagina}: {nome}", flush=True)
        except OSError as e:
            print(f"{PROGRAMA}: {pagina}: {e.strerror}", file=sys.stderr)
            return 1
    return estado


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
