// The line that frames every report: a pass logs it before its first line and
// after its last, and the log's header ends with it.
#ifndef KVMEDIC_OUTPUT_SEPARATOR_H_
#define KVMEDIC_OUTPUT_SEPARATOR_H_

namespace kv {

inline constexpr const char* kSeparator = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";

}  // namespace kv

#endif  // KVMEDIC_OUTPUT_SEPARATOR_H_
