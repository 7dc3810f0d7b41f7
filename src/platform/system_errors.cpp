// The calling thread's last error.
#include "platform/system_errors.h"

#include <windows.h>

namespace halvorn::platform {

uint32_t lastError() {
    return GetLastError();
}

void setLastError(uint32_t error) {
    SetLastError(error);
}

}  // namespace halvorn::platform
