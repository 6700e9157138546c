"""Validates JSON files against a schema of docs/schemas (the schemas it names by file name
resolved beside it): validar_json.py SCHEMA FILE... Prints each fault and exits 1 on any;
exits 77 when python3-jsonschema is missing, which the tests take as a skip."""

import json
import pathlib
import sys

try:
    import jsonschema
except ImportError:
    print("falta o modulo jsonschema (Debian: python3-jsonschema)", file=sys.stderr)
    sys.exit(77)

esquema_arquivo = pathlib.Path(sys.argv[1]).resolve()
esquema = json.loads(esquema_arquivo.read_text())
validador_classe = jsonschema.validators.validator_for(esquema)
validador_classe.check_schema(esquema)
resolvedor = jsonschema.RefResolver(base_uri=esquema_arquivo.as_uri(), referrer=esquema)
validador = validador_classe(esquema, resolver=resolvedor)
falhas = 0
for nome in sys.argv[2:]:
    for erro in validador.iter_errors(json.loads(pathlib.Path(nome).read_text())):
        caminho = "/".join(str(p) for p in erro.absolute_path)
        print(f"{nome}: {caminho or '(raiz)'}: {erro.message}")
        falhas += 1
sys.exit(1 if falhas else 0)
