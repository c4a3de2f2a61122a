// The process's standard input, output and error, as the tool finds them at
// start-up.
#ifndef KVMEDIC_PLATFORM_STANDARD_DESCRIPTORS_H_
#define KVMEDIC_PLATFORM_STANDARD_DESCRIPTORS_H_

namespace kv {

// Opens the null device on each of them that is closed (or, on Windows,
// missing). Called before the tool opens a file of its own: a file opened
// while one is closed would take its number, and the screen's text or the
// error exit's lines would then be written into that file.
void OpenClosedStandardDescriptors();

}  // namespace kv

#endif  // KVMEDIC_PLATFORM_STANDARD_DESCRIPTORS_H_
