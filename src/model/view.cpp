#include "model/view.h"

namespace model {

static_assert(sizeof(Edit) > sizeof(ModelState));

}  // namespace model
