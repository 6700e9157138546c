"""The time of vorel.precificar on the instance of N tasks (seed 1, the rest at the defaults):
the first call, which draws the instance, then each of VEZES calls after it, for K chains under
weights drawn uniformly from 0 to 300.

    PYTHONPATH=build/release/python /usr/bin/time -v /usr/bin/python3 -P python/medir_precos.py N K VEZES

(-P: the package is the build's, not the sources beside this file.)
"""

import sys
import time

import numpy as np

import vorel

n, k, vezes = (int(x) for x in sys.argv[1:4])
instancia = {"tarefas": n, "semente": 1}
pesos = np.random.default_rng(1).uniform(0, 300, n)
inicio = time.perf_counter()
vorel.precificar(instancia, pesos, k)
primeira = time.perf_counter() - inicio
inicio = time.perf_counter()
for _ in range(vezes):
    r = vorel.precificar(instancia, pesos, k)
cada = (time.perf_counter() - inicio) / vezes
print(f"{n} tarefas, k={k}: primeira chamada {primeira * 1e3:.1f} ms, depois {cada * 1e3:.2f} ms "
      f"por chamada; menor custo reduzido {r[0]['custo_reduzido']:.1f}")
