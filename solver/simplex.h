// One CLP solve within the run's time.
#pragma once

#include <coin/ClpSimplex.hpp>

#include "solver/controle.h"

namespace vorel {

// CLP watches the clock itself, so that a long relaxation does not carry a run past --tempo.
// A stop on CLP's clock ahead of ours is carried on once without a limit.
template <class F>
void ResolverNoTempo(ClpSimplex& lp, const TControle& controle, const F& resolver) {
  if (controle.Restante() < 1e8) lp.setMaximumWallSeconds(controle.Restante());
  resolver();
  if (lp.status() == 3 && !controle.Parar()) {
    lp.setMaximumWallSeconds(-1);
    resolver();
  }
  lp.setMaximumWallSeconds(-1);
}

}  // namespace vorel
