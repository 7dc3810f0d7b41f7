// Dialog controls that draw a picture: subclassing a control so that a painter draws it, and the
// program's bitmap resources as device-independent bitmap bytes.
#pragma once

#include <cstdint>

#include "core/string.h"
#include "platform/window.h"

namespace halvorn::platform {

// The control `id` of `dialog`, or null.
void* dialogItem(void* dialog, int32_t id);
// From now on the control's paint requests go to `painter.paint` (the painter's context must live
// as long as the control); every other message to the control's own handling.
void paintControlWith(void* control, const WindowPainter& painter);
// Has the system recompute the control's frame after a style change, and redraw it.
void refreshFrame(void* control);

// Bitmap resource `id` of the program converted to 24 bits per pixel: a 40-byte header and the
// rows, as a Bitmap loads them. False when there is no such resource.
bool loadBitmapResource(int32_t id, String& bitmapBytes);

}  // namespace halvorn::platform
