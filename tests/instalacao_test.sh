#!/usr/bin/env bash
# cmake --install of a build into a staging root (DESTDIR), under another prefix than the one it
# was configured with: every tool and both deliverables in bin/, vorel-familia with its library
# of optima, the Python module; each is run from there, as installed.
#   tests/instalacao_test.sh CONSTRUCAO
set -euo pipefail
construcao=$(realpath "$1")

raiz=$(mktemp -d)
trap 'rm -rf "$raiz"' EXIT
falhar() {
  echo "instalacao: $*" >&2
  exit 1
}

DESTDIR=$raiz/destino cmake --install "$construcao" --prefix /opt/vorel > "$raiz/instalacao.log" ||
  { cat "$raiz/instalacao.log" >&2; falhar "cmake --install falhou"; }
bin=$raiz/destino/opt/vorel/bin
cd "$raiz"
: > vazio

for programa in vorel100 vorel50 vorel-gera vorel-verifica vorel-mps vorel-orlib vorel-resolve \
                vorel-relatorio vorel-familia; do
  [[ -x $bin/$programa ]] || falhar "$programa nao foi instalado em bin/"
done
for programa in vorel-gera vorel-verifica vorel-mps vorel-orlib vorel-resolve vorel-relatorio; do
  "$bin/$programa" --version < vazio | grep -q "^$programa (vorel) " ||
    falhar "$programa --version, instalado, nao diz a versao"
done

for documento in LICENSE CITATION.cff CHANGELOG.md; do
  [[ -f $raiz/destino/opt/vorel/share/doc/vorel/$documento ]] ||
    falhar "$documento nao foi instalado em share/doc/vorel/"
done

# A deliverable writes in the working directory what the build's writes.
mkdir instalado construido
(cd instalado && "$bin/vorel100" < ../vazio > console) || falhar "vorel100 instalado falhou"
(cd construido && "$construcao/bin/vorel100" < ../vazio > console) || falhar "vorel100 falhou"
cmp -s instalado/console construido/console && cmp -s {instalado,construido}/150_3304438.txt ||
  falhar "vorel100 instalado escreve outra coisa"

# vorel-familia runs the tools beside it and finds its library relative to itself.
if command -v jq > /dev/null; then
  "$bin/vorel-familia" --conferir F300-600 --parametros < vazio > familia.log 2>&1 ||
    { cat familia.log >&2; falhar "vorel-familia --conferir F300-600, instalado, falhou"; }
else
  echo "instalacao: sem jq (Debian: jq), vorel-familia --conferir nao foi provado" >&2
fi

# The Python module, when the build has it: imported from where it was installed.
if [[ -d $construcao/python/vorel ]]; then
  modulo=$(find "$raiz/destino" -name '_vorel*.so' -print -quit)
  [[ -n $modulo ]] || falhar "o modulo Python nao foi instalado"
  pasta=$(dirname "$(dirname "$modulo")")
  onde=$(PYTHONPATH=$pasta /usr/bin/python3 -c "import vorel; print(vorel.__file__)" < vazio) ||
    falhar "o modulo Python instalado nao importa"
  [[ $onde == "$pasta"/* ]] || falhar "importado de $onde, nao do instalado"
fi
echo "instalacao: $(find "$raiz/destino" -type f | wc -l) arquivos instalados e provados"
