"""A plain Python parse of a columns file into the arrays vorel.ler gives, for comparison:
line by line into typed arrays (array), then NumPy and a scipy.sparse.csc_matrix; a name ending
in .gz is read through gzip.

    /usr/bin/time -v /usr/bin/python3 python/leitura_python.py 150_3304438.txt
"""

import gzip
import sys
import time
from array import array

import numpy as np
import scipy.sparse

inicio = time.perf_counter()
# A gzip file streamed as it is read, never decompressed beside itself.
abrir = gzip.open if sys.argv[1].endswith(".gz") else open
with abrir(sys.argv[1], "rt") as f:
    f.readline(), f.readline(), f.readline()
    custos, tarefas, ponteiros = array("i"), array("i"), array("q", [0])
    for linha in f:
        campos = [int(x) for x in linha.split()]
        custos.append(campos[1])
        tarefas.extend(campos[5:])
        ponteiros.append(len(tarefas))
t = np.frombuffer(tarefas, dtype=np.int32)
linhas = np.flatnonzero(np.bincount(t))
linha_da_tarefa = np.zeros(linhas[-1] + 1, dtype=np.int32)
linha_da_tarefa[linhas] = np.arange(len(linhas), dtype=np.int32)
matriz = scipy.sparse.csc_matrix(
    (np.ones(len(t), dtype=np.int8), linha_da_tarefa[t], np.frombuffer(ponteiros, dtype=np.int64)),
    shape=(len(linhas), len(custos)))
print(f"{matriz.shape[0]} linhas, {matriz.shape[1]} colunas, {matriz.nnz} nao nulos: "
      f"{time.perf_counter() - inicio:.2f} s")
