#pragma once
// The main window's size, position, maximised state and splitter positions, kept in config.ini's
// [Window] section. Saved with the settings at exit and applied at start; a saved rectangle that
// fits no screen is not used (the window then keeps its own size, centred).
#include <QList>
#include <QRect>
#include <string>
#include <vector>

class QMainWindow;
class QSplitter;

struct WindowPlacement {
    QRect geometry;  // the normal (not maximised) geometry, without the frame
    bool maximized = false;
    // One entry per splitter, in the caller's order; empty: not known (a splitter on a page that
    // was never shown has no real sizes), the saved value is kept.
    std::vector<QList<int>> splitterSizes;
};

// Reads [Window] from the file; a missing section gives an empty geometry and no sizes.
WindowPlacement ReadWindowPlacement(const std::string& iniPath, size_t splitterCount);
// Writes [Window] into the file (a splitter without sizes keeps its saved key), the rest of the
// file kept. Throws IniWriteError when it cannot.
void WriteWindowPlacement(const std::string& iniPath, const WindowPlacement& placement);

// The part of `saved` that can be used on these screens (available areas): the whole rectangle
// when it lies within one screen; its size alone, centred on the first screen, when the size fits a
// screen but the place does not; an empty rectangle when the size fits none (or is not at least
// `minimum`).
QRect UsableGeometry(const QRect& saved, const QList<QRect>& screens, const QSize& minimum);

// What the window and its splitters show now: a splitter's sizes when it is visible or the user
// moved it in this run (TrackSplitters), else none. Applying a saved placement leaves alone a
// splitter whose saved sizes do not match its count or are all zero. ApplyPlacement is true when
// it gave the window a geometry.
void TrackSplitters(const std::vector<QSplitter*>& splitters);
WindowPlacement CurrentPlacement(const QMainWindow& window, const std::vector<QSplitter*>& splitters);
bool ApplyPlacement(QMainWindow& window, const std::vector<QSplitter*>& splitters, const WindowPlacement& placement);
