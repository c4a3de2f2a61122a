#include "passes/passes.h"

namespace kv {

// Not yet built: the pass does nothing.
void CheckFileSizes(PassContext&) {}

}  // namespace kv
