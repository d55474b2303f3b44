#include "texte/worker.h"

namespace texte {

// Jobs wait until the text drawing is built: their keys stay pending, so no
// layer asks twice.
void worker(core::Receiver<TextJob> jobs, std::shared_ptr<Shared>, WorkerOptions) {
  while (jobs.recv()) {
  }
}

}  // namespace texte
