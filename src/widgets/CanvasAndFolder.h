#pragma once
// The two widget-side helpers of the web and text helper set.
#include <string>

class QPainter;
class QWidget;

// Paints the painter's clip rectangle (the whole device when none is set) white.
void FillCanvasWhite(QPainter& canvas);
// The folder picker rooted at `root`; true and the chosen folder's full path when one was picked.
bool BrowseForFolder(QWidget* owner, const std::string& title, const std::string& root, std::string& path);
