// Loading and saving bitmap files.
#include "system/bitmap_file.h"

#include "core/path.h"
#include "system/file.h"
#include "system/file_system.h"

namespace halvorn {
namespace {

// No picture a script can carry is larger than its script.
constexpr int64_t kLargestBitmapFile = 64 << 20;

}  // namespace

bool loadBitmapFile(Bitmap& bitmap, String path) {
    bitmap.clear();
    if (extension(path).empty()) path.append(".bmp");
    File file;
    if (file.open(path.c_str(), File::OpenExisting | File::NoWrite | File::ShareRead,
                  File::kNormalAttributes) != FileErrorCode::Success)
        return false;
    const int64_t size = file.size64();
    String bytes;
    if (size < 0 || size > kLargestBitmapFile || !file.readAll(bytes)) return false;
    return bitmap.loadFileBytes(bytes);
}

bool saveBitmapFile(const Bitmap& bitmap, const String& path) {
    if (bitmap.empty()) return false;
    return writeWholeFile(path, bitmap.fileBytes()) == FileErrorCode::Success;
}

}  // namespace halvorn
