#!/usr/bin/env bash
# On a fresh Debian 12 root, the README as a user meets it: debootstrap lays a minimal bookworm
# root in a temporary folder, this repository (its last commit) is cloned into it, and in a
# chroot one shell runs the README's two set-up commands and then every other command of the
# README, as shown, in order, each with standard input from an empty file. The commands are
# read from README.md itself: its indented lines outside the excerpts of output. The first
# command that fails stops the test, named, with the end of its output. The root is unmounted
# and removed on every path.
# Usage: tests/raiz_limpa.sh [PASTA_DO_REGISTRO]
#   PASTA_DO_REGISTRO keeps each command's output and the times (a temporary folder otherwise).
#   VOREL_ESPELHO: the Debian mirror (http://deb.debian.org/debian).
# Exits 77 (skipped) with a notice when not run as root or without debootstrap.
set -euo pipefail
PATH=$PATH:/usr/sbin:/sbin

if [[ $(id -u) != 0 ]]; then
  echo "raiz_limpa.sh: pulado: debootstrap e chroot precisam de root"
  exit 77
fi
if ! command -v debootstrap > /dev/null; then
  echo "raiz_limpa.sh: pulado: falta debootstrap (Debian: debootstrap)"
  exit 77
fi

repositorio=$(cd "$(dirname "$0")/.." && pwd)
espelho=${VOREL_ESPELHO:-http://deb.debian.org/debian}
registro=${1:-}
raiz=$(mktemp -d "${TMPDIR:-/tmp}/vorel-raiz.XXXXXX")
apagar_registro=0  # 1 once the run passed and the log folder is the test's own
[[ -n $registro ]] || registro=$raiz.registro
mkdir -p "$registro"
registro=$(realpath "$registro")

# What is mounted under the root, deepest first.
montagens() {
  awk -v r="$raiz" '$5 == r || index($5, r "/") == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
limpar() {
  local m
  for m in $(montagens); do umount "$m" 2> /dev/null || umount -l "$m" || true; done
  if [[ -n $(montagens) ]]; then
    echo "raiz_limpa.sh: ainda montado sob $raiz, que fica: $(montagens | tr '\n' ' ')" >&2
    return
  fi
  rm -rf --one-file-system "$raiz"
  ((apagar_registro == 0)) || rm -rf "$registro"
}
trap limpar EXIT
# A signal ends the chroot's commands too (their own session, started below), then the root goes.
filho=
parar() {
  [[ -z $filho ]] || { kill -TERM -- "-$filho" 2> /dev/null || true; wait "$filho" || true; }
  exit "$1"
}
trap 'parar 130' INT
trap 'parar 143' TERM
trap 'parar 129' HUP

falhar() {
  echo "raiz_limpa.sh: FALHOU: $1" >&2
  [[ -f ${2:-} ]] && { echo "--- fim da saida ($2)" >&2; tail -n 40 "$2" >&2; }
  echo "(registro em $registro)" >&2
  exit 1
}

inicio=$SECONDS
etapa() {  # NOME SEGUNDOS
  printf '%-40s %5d s\n' "$1" "$2" | tee -a "$registro/tempos.txt"
}

debootstrap --variant=minbase bookworm "$raiz" "$espelho" > "$registro/debootstrap.log" 2>&1 ||
  falhar "debootstrap bookworm de $espelho" "$registro/debootstrap.log"
etapa debootstrap $((SECONDS - inicio))

# The chroot's own network settings, and no service started by a package inside it.
cp /etc/resolv.conf "$raiz/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' > "$raiz/usr/sbin/policy-rc.d"
chmod 755 "$raiz/usr/sbin/policy-rc.d"
mount -t proc proc "$raiz/proc"
mount -t sysfs sysfs "$raiz/sys"
mount -t devpts -o newinstance,ptmxmode=0666 devpts "$raiz/dev/pts"
mount -t tmpfs tmpfs "$raiz/dev/shm"

git clone -q --no-hardlinks "$repositorio" "$raiz/root/vorel"

# The commands, in the README's order, each quoted for the script that runs them.
awk '/^<!-- exemplo: /{ dentro = 1 } /^<!-- fim -->$/{ dentro = 0; next }
     !dentro && /^    [^ ]/ { sub(/^    /, ""); print }' "$raiz/root/vorel/README.md" \
  > "$registro/comandos.txt"
(($(wc -l < "$registro/comandos.txt") >= 3)) || falhar "o README.md nao tem os comandos"
{
  echo 'cd /root/vorel'
  echo 'n=0'
  echo 'rodar() {'
  echo '  n=$((n + 1)); local t=$SECONDS'
  echo '  printf "%s\n" "$1" > "/registro/$n.comando"'
  echo '  eval "$1" < /dev/null > "/registro/$n.saida" 2>&1 || { echo "$n" > /registro/falhou; exit 1; }'
  echo '  printf "%-40.40s %5d s\n" "$1" $((SECONDS - t)) | tee -a /registro/tempos.txt'
  echo '}'
  while IFS= read -r comando; do printf 'rodar %q\n' "$comando"; done < "$registro/comandos.txt"
} > "$raiz/root/readme.sh"

mkdir "$raiz/registro"
mount --bind "$registro" "$raiz/registro"
setsid chroot "$raiz" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash /root/readme.sh &
filho=$!
if ! wait "$filho"; then
  n=$(cat "$registro/falhou" 2> /dev/null || echo "?")
  falhar "comando $n do README: $(cat "$registro/$n.comando" 2> /dev/null)" "$registro/$n.saida"
fi
etapa "ao todo" $((SECONDS - inicio))
echo "raiz_limpa.sh: $(wc -l < "$registro/comandos.txt") comandos do README passaram numa raiz nova"
[[ -n ${1:-} ]] || apagar_registro=1
