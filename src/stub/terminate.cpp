// The stub ends an unexpected C++ exception quietly, like any other crash, instead of printing the
// exception's demangled type to a console it does not have; this also keeps the run-time
// demangler out of the program.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
