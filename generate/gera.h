// vorel-gera: one instance of any parameters from the deliverables' generators, with its
// estimate, free-space check, progress bar, card and summary.
#pragma once

#include <string>
#include <vector>

namespace vorel {

class TColunas;
struct TParametrosInstancia;

// The column generator set to `p` as every program that draws an instance's columns sets it:
// its bounds, acceptance and seed, and no closing lines of its own on the console.
void AjustarAosParametros(TColunas& gerador, const TParametrosInstancia& p);

// Runs the command line `args` (without the program name) and gives the exit status: 0 when
// everything was written, 1 when the run failed or the generators refused the parameters, 2
// for a command line that cannot be taken. Messages go to standard error.
int ExecutarGera(const std::vector<std::string>& args);

}  // namespace vorel
