// self_remover INSTALL_FOLDER UNINSTALL_SUBDIR: leaves the uninstaller's self-removal batch behind
// for this program's own file and exits with removeSelf's result, as the uninstaller does.
#include "operations/pending_operations.h"

int main(int argc, char** argv) {
    if (argc != 3) return 125;
    return halvorn::removeSelf(argv[1], argv[2]);
}
