// File: reading and writing with stored failure texts, positions, sizes and the modified time.
#include "system/file.h"

#include <cstring>

#include "platform/system_paths.h"

namespace halvorn {
namespace {

// Large writes go to the system in pieces of this size.
constexpr int32_t kWritePiece = 1048576;

}  // namespace

// Common part of read and readSome, which differ in how they take a short read: here fewer bytes
// than asked for still count as success, and `done` tells how many came. The caller passes its own
// text for a null buffer.
bool File::readChecked(void* buffer, int32_t count, const char* nullBufferText, uint32_t& done) {
    done = 0;
    if (count <= 0) return failed(String::formatted("Illegal block size %d", count));
    if (!buffer) return failed(nullBufferText);
    if (!canRead_) return failed("Read access denied");
    if (!handle_) return failed("File not open");
    if (!platform::readFile(handle_.get(), buffer, static_cast<uint32_t>(count), done))
        return failed(platform::lastSystemErrorText());
    return true;
}

// All or nothing for the caller: a short read is a failure, although the bytes that did arrive are
// in the buffer and the position has moved past them.
bool File::read(void* buffer, int32_t count) {
    if (count == 0) return true;
    uint32_t done = 0;
    if (!readChecked(buffer, count, "read(NULL)", done)) return false;
    if (done < static_cast<uint32_t>(count)) return failed("Read past end of file");
    return true;
}

// Accepts a short read at the end of the file. A result of 0 can mean either the end or a failure.
int32_t File::readSome(void* buffer, int32_t count) {
    uint32_t done = 0;
    return readChecked(buffer, count, "NULL block pointer", done) ? static_cast<int32_t>(done) : 0;
}

bool File::write(const void* buffer, int32_t count) {
    if (count == 0) return true;
    if (count < 0) return failed("Illegal block size");
    if (!canWrite_) return failed("Write access denied");
    if (!handle_) return failed("File not open");
    const char* bytes = static_cast<const char*>(buffer);
    // 2,500,000 bytes go out as 1,048,576, 1,048,576 and 402,848. When a piece fails, the earlier
    // ones stay in the file and the position stays behind them.
    while (count > 0) {
        const int32_t piece = count < kWritePiece ? count : kWritePiece;
        uint32_t done = 0;
        if (!platform::writeFile(handle_.get(), bytes, static_cast<uint32_t>(piece), done))
            return failed(platform::lastSystemErrorText());
        if (done < static_cast<uint32_t>(piece)) return failed("Not all data could be written");
        bytes += piece;
        count -= piece;
    }
    return true;
}

// Reads one byte and steps back over it, so the next read delivers the same byte again. At the end
// of the file the read fails and there is no step back.
bool File::peek(uint8_t& out) {
    if (!read(&out, 1)) return false;
    return skip(-1);
}

// Gives 0 when nothing can be read, the same as for a real zero byte; peek tells the two apart.
uint8_t File::peekByte() {
    uint8_t byte = 0;
    return peek(byte) ? byte : 0;
}

bool File::skip(int32_t distance) {
    if (!handle_) return false;
    return platform::setFilePosition(handle_.get(), distance, platform::SeekOrigin::Current, nullptr);
}

int32_t File::tell() {
    if (!handle_) return -1;
    int64_t position = 0;
    if (!platform::setFilePosition(handle_.get(), 0, platform::SeekOrigin::Current, &position)) return -1;
    return static_cast<int32_t>(position);
}

bool File::seek(int32_t position) {
    if (!handle_) return false;
    return platform::setFilePosition(handle_.get(), position, platform::SeekOrigin::Begin, nullptr);
}

// The test for a negative position keeps a file that is not open, where tell gives -1, from
// counting as having more.
bool File::hasMore() {
    const int32_t position = tell();
    return position >= 0 && position < size();
}

bool File::seekToEnd() {
    if (!handle_) return false;
    return platform::setFilePosition(handle_.get(), 0, platform::SeekOrigin::End, nullptr);
}

// Positions form a stack, so calls that save and restore can nest: readAt may run while a caller
// has its own position saved. Each push needs its own popPosition.
void File::pushPosition() {
    savedPositions_.push_back(tell());
}

void File::popPosition() {
    if (savedPositions_.empty()) return;
    seek(savedPositions_.back());
    savedPositions_.pop_back();
}

// Measures by moving to the end and asking for the position there, then returns to where the file
// stood.
int32_t File::size() {
    if (!handle_) return -1;
    pushPosition();
    seekToEnd();
    const int32_t end = tell();
    popPosition();
    return end;
}

// Takes the size from the handle's information, so the position does not move and sizes beyond 32
// bits fit: a high part of 1 and a low part of 5 give 4,294,967,301.
int64_t File::size64() {
    platform::FileHandleInfo info;
    if (!handleInformation(info)) return -1;
    return static_cast<int64_t>((static_cast<uint64_t>(info.sizeHigh) << 32) | info.sizeLow);
}

bool File::atEnd() {
    if (!handle_) return true;
    return tell() == size();
}

bool File::readAt(void* buffer, int32_t count, int32_t offset) {
    if (count == 0) return true;
    if (count < 0) return false;
    pushPosition();
    // A failed seek skips the read, but the result is kept in `ok` so that the saved position is
    // restored in either case.
    const bool ok = seek(offset) && read(buffer, count);
    popPosition();
    return ok;
}

bool File::readAll(String& out) {
    if (!handle_) {
        platform::setLastError(platform::ErrorInvalidHandle);
        return false;
    }
    const int32_t length = size();
    if (length < 1) {
        out.clear();
        return true;
    }
    if (!out.tryResize(length)) {
        platform::setLastError(platform::ErrorNotEnoughMemory);
        return false;
    }
    return readAt(out.mutableData(), length, 0);
}

bool File::readRange(String& out, int32_t offset, int32_t count) {
    if (offset < 0 || count < 0) return false;
    // The sum is made in 64 bits because an offset of 2,147,483,647 plus a count of 1 would
    // overflow 32. A file that is not open has size -1 and so fails here too.
    if (static_cast<int64_t>(offset) + count > size()) return false;
    out.resize(count);
    if (readAt(out.mutableData(), count, offset)) return true;
    out.clear();
    return false;
}

bool File::readTail(void* buffer, int32_t count) {
    if (!handle_) {
        platform::setLastError(platform::ErrorInvalidHandle);
        return false;
    }
    if (count <= 0) {
        platform::setLastError(platform::ErrorInvalidParameter);
        return false;
    }
    const int32_t length = size();
    if (length < count) return false;
    // With a length of 10 and a count of 4 the read starts at offset 6; the check above keeps the
    // offset from going below zero.
    return readAt(buffer, count, length - count);
}

// An empty file has no last byte to read and counts as ending with a break, so
// ensureLineBreakAtEnd does not put a blank line at its start.
bool File::endsWithLineBreak() {
    char last = 0;
    if (!readTail(&last, 1)) return true;
    return last == '\r' || last == '\n';
}

// Where the position ends up depends on where it was: at the end it moves on behind the new data,
// elsewhere it returns to its old place.
bool File::appendBytes(const void* data, int32_t count) {
    if (!handle_) return false;
    if (tell() == size()) return write(data, count);
    pushPosition();
    seekToEnd();
    const bool ok = write(data, count);
    popPosition();
    return ok;
}

bool File::appendText(const char* text) {
    // A null text becomes a count of 0, which write accepts without touching the pointer.
    return appendBytes(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

bool File::appendText(const String& text) {
    return appendBytes(text.data(), text.length());
}

bool File::ensureLineBreakAtEnd() {
    if (endsWithLineBreak()) return true;
    return appendText("\r\n");
}

// Cuts or extends the file to the current position, so the caller seeks first.
bool File::truncate() {
    if (!handle_) return false;
    return platform::setEndOfFile(handle_.get());
}

bool File::flush() {
    if (!handle_) return false;
    return platform::flushFile(handle_.get());
}

bool File::setModifiedTime(const platform::LocalDateTime& local) {
    if (!handle_) return false;
    // Data still in the system's buffers would otherwise move the time again when written.
    platform::flushFile(handle_.get());
    return platform::setLastWriteTime(handle_.get(), local);
}

bool File::setModifiedTime(const DateTime& local) {
    platform::LocalDateTime stamp;
    stamp.year = local.year;
    stamp.month = local.month;
    stamp.day = local.day;
    // Negative time parts become 0, so a date whose hour, minute and second are all -1 is stamped
    // as midnight.
    stamp.hour = local.hour < 0 ? 0 : local.hour;
    stamp.minute = local.minute < 0 ? 0 : local.minute;
    stamp.second = local.second < 0 ? 0 : local.second;
    return setModifiedTime(stamp);
}

bool File::handleInformation(platform::FileHandleInfo& out) {
    if (!handle_) return false;
    return platform::fileHandleInfo(handle_.get(), out);
}

}  // namespace halvorn
