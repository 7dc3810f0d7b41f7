// Windows of our own: a popup window that draws through callbacks, showing and hiding it, the
// screen and its work area, message pumps, window styles and the mouse cursor.
#pragma once

#include <cstdint>

#include "core/rect.h"
#include "platform/unique_handle.h"

namespace halvorn::platform {

class Canvas;

// The two drawing requests of a painted window, each called with the context given at creation.
struct WindowPainter {
    void (*eraseBackground)(void* context, Canvas& canvas) = nullptr;
    void (*paint)(void* context, Canvas& canvas) = nullptr;
    void* context = nullptr;
};

// Registers the class `className` on first use (redrawn on every size change, no background
// brush, the program's icon 1) and creates a popup window without border or caption over `area`
// with an empty caption, owned by `owner`. Empty when the class or the window cannot be made.
UniqueWindow createPaintedPopup(const char* className, const Rect& area, void* owner,
                                const WindowPainter& painter);

// The screen without the taskbar; false when the system cannot say.
bool workArea(Rect& area);
int32_t screenWidth();
int32_t screenHeight();

enum class ShowAs { Normal, Maximized };
// Hides the window and shows it again as asked, brings it to the foreground, activates it and
// has it redrawn whole.
void presentWindow(void* window, ShowAs how);
void minimizeWindow(void* window);
// Makes the window the foreground and the active window.
void activateWindow(void* window);
// Has the whole window redrawn, background included, at the next message pump.
void invalidateWindow(void* window);
void setWindowText(void* window, const char* text);

// The rectangle a window is centred by: its rectangle, or for a minimised window its normal
// placement, moved by the corner of the monitor that placement overlaps most.
Rect placementRect(void* window);
void moveWindow(void* window, const Rect& to);

// Removes and dispatches one waiting message; false when none was waiting.
bool pumpOneMessage();
// Dispatches every waiting message; true when it stopped early at a destroy or quit message.
bool pumpMessages();

// New style = bits | (old & ~mask), written only when it changes.
void setStyleBits(void* window, uint32_t bits, uint32_t mask);
void setExtendedStyleBits(void* window, uint32_t bits, uint32_t mask);

// The system's colours of window text and window backgrounds, 0x00BBGGRR.
uint32_t windowTextColour();
uint32_t windowColour();

// The mouse cursor: the system's wait cursor, its arrow, and showing one (the one shown before
// is returned).
void* waitCursor();
void* arrowCursor();
void* showCursor(void* cursor);

}  // namespace halvorn::platform
