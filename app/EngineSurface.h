#pragma once

class QWidget;

namespace Tovrel {

// Readies a window, before it is first shown, for the browser engine's
// views. They draw with OpenGL into textures that the window shows, which
// takes a window made with an OpenGL surface: Qt would otherwise destroy the
// window and make it anew when the first view appears, and the user would
// see it vanish and come back. A hidden, empty OpenGL widget has the window
// made with that surface from the start. Where Qt has no OpenGL context to
// share (the offscreen platform, say), the engine draws without one and
// the window is left as it is.
void PrepareForEngineViews(QWidget *window);

} // namespace Tovrel
