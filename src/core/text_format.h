// printf-style formatting of our own, so the stub links no C runtime printf (the C99 one of the
// Windows runtime brings about 25 KB of floating-point and locale code with it).
#pragma once

#include <cstdarg>
#include <cstddef>

namespace halvorn {

// Writes like vsnprintf: the output is cut to `size - 1` characters and always ends in a zero when
// `size` is not zero; the result is the length the whole text would have. The forms are those of
// C99: flags "-+ #0", width and precision (also "*"), the lengths hh h l ll z j t, and the
// conversions d i u o x X c s p f F %. A null "%s" prints "(null)" (cut by a precision), as the
// Windows runtime's C99 printf does. Any other conversion is written out as it stands.
int formatText(char* out, size_t size, const char* fmt, va_list args);

// The same with the arguments in the call (as snprintf).
int formatInto(char* out, size_t size, const char* fmt, ...) __attribute__((format(gnu_printf, 3, 4)));

}  // namespace halvorn
