#include "passes/passes.h"

namespace kv {

// Not yet built: the pass does nothing.
void ResetDates(PassContext&, std::string_view) {}

}  // namespace kv
