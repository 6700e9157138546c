// vorel-gera: an instance of any parameters, from the generators of the deliverables.
#include "generate/gera.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
  return vorel::ExecutarGera(std::vector<std::string>(argv + 1, argv + argc));
}
