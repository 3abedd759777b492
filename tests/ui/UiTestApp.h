#pragma once

class QApplication;

// The one application object of a window test binary, created on first use.
// Without a display setting the windows render offscreen.
QApplication& uiTestApp();
