/*
 * Picks the run's file layers once, at construction, each built over the one below.
 */
#include "shell/run_files.h"

namespace kv {

namespace {

bool ChecksLinks(const Platform& platform) {
  // With null privileges the link-checked layer is bypassed, so its callback never dereferences
  // null.
  return platform.privileges != nullptr &&
         platform.privileges->Who() == Privileges::Runner::kRoot;
}

}  // namespace

// Member declaration order matters: report_only_ wraps system_files_, which must already be bound.
// The callback holds `platform` by reference, so it must outlive this object.
RunFiles::RunFiles(Platform& platform, bool report_only)
    : link_checked_(
          platform.files,
          [&platform](const std::string& name) { return platform.privileges->CheckLinks(name); }),
      system_files_(ChecksLinks(platform) ? static_cast<FileSystem&>(link_checked_)
                                          : platform.files),
      report_only_(report_only ? std::optional<ReportOnlyFileSystem>(std::in_place, system_files_)
                               : std::nullopt) {}

}  // namespace kv
