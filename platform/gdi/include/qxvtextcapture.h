// The texts a program draws, kept while a capture is open, so that a tool or a test can read what
// a window drew as text (a drawn caption, a label of a picture) without reading its pixels.
#pragma once

#include <string>
#include <vector>

// Starts keeping, on this thread, the text of every ExtTextOutW call (TextOutW and DrawTextW
// draw through it) in whatever device context it draws; a capture already open starts again.
void QxvBeginTextCapture();
// Ends the capture of this thread: the texts drawn since it began, in drawing order (runs of
// glyph indices are no text and are left out). Empty when no capture was open.
std::vector<std::u16string> QxvEndTextCapture();
