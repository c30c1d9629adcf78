/*
 * Keeps the main window's placement in the [Window] section of an ini file and moves it between
 * that file and the live Qt widgets. ReadWindowPlacement and WriteWindowPlacement convert between
 * the file and a WindowPlacement, while CurrentPlacement and ApplyPlacement convert between that
 * struct and the window with its splitters. Splitter sizes are stored as comma-separated whole
 * numbers under keys Splitter1, Splitter2 and so on. An unreadable entry, or a splitter whose
 * sizes are not known, gives an empty list, which is neither applied nor written. TrackSplitters
 * has to be connected before the user can drag, so that CurrentPlacement can tell a hidden
 * splitter that was moved from one that was never laid out.
 */
#include "app/WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QStringList>

#include "platform/IniFile.h"

namespace {

const char* const kSection = "Window";
// Dynamic property set on a splitter once it fires splitterMoved; CurrentPlacement reads it to
// keep the sizes of a hidden splitter that the user did move.
const char* const kMovedProperty = "vorloSplitterMoved";

std::string SplitterKey(size_t index) {
    // Keys are one-based: index 0 gives "Splitter1".
    return "Splitter" + std::to_string(index + 1);
}

std::string JoinSizes(const QList<int>& sizes) {
    QStringList parts;
    for (int s : sizes) parts << QString::number(s);
    // For example {169, 646} gives "169,646", the form that SplitSizes reads back.
    return parts.join(',').toStdString();
}

// "169,646": every part a whole number not below zero, else no sizes.
QList<int> SplitSizes(const std::string& text) {
    QList<int> sizes;
    for (const QString& part : QString::fromStdString(text).split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        // One bad part discards the whole entry: "169,x" or "169,-5" gives an empty list, while
        // "169,,646" still gives two sizes because empty parts are skipped.
        if (!ok || v < 0) return {};
        sizes << v;
    }
    return sizes;
}

}  // namespace

WindowPlacement ReadWindowPlacement(const std::string& iniPath, size_t splitterCount) {
    const IniDocument ini = IniDocument::Load(iniPath);
    WindowPlacement p;
    // The rectangle is built only when both Width and Height exist; otherwise geometry stays a
    // default QRect.
    if (ini.HasKey(kSection, "Width") && ini.HasKey(kSection, "Height"))
        p.geometry = QRect(ini.ReadInteger(kSection, "Left", 0), ini.ReadInteger(kSection, "Top", 0),
                           ini.ReadInteger(kSection, "Width", 0), ini.ReadInteger(kSection, "Height", 0));
    p.maximized = ini.ReadBool(kSection, "Maximized", false);
    for (size_t i = 0; i < splitterCount; ++i)
        p.splitterSizes.push_back(SplitSizes(ini.ReadString(kSection, SplitterKey(i), "")));
    return p;
}

void WriteWindowPlacement(const std::string& iniPath, const WindowPlacement& placement) {
    // The existing file is loaded first so that other sections and keys survive the save.
    IniDocument ini = IniDocument::Load(iniPath);
    ini.WriteInteger(kSection, "Left", placement.geometry.x());
    ini.WriteInteger(kSection, "Top", placement.geometry.y());
    ini.WriteInteger(kSection, "Width", placement.geometry.width());
    ini.WriteInteger(kSection, "Height", placement.geometry.height());
    ini.WriteBool(kSection, "Maximized", placement.maximized);
    for (size_t i = 0; i < placement.splitterSizes.size(); ++i)
        if (!placement.splitterSizes[i].isEmpty())
            ini.WriteString(kSection, SplitterKey(i), JoinSizes(placement.splitterSizes[i]));
    ini.Save(iniPath);
}

QRect UsableGeometry(const QRect& saved, const QList<QRect>& screens, const QSize& minimum) {
    if (saved.width() < minimum.width() || saved.height() < minimum.height() || screens.isEmpty()) return {};
    for (const QRect& screen : screens)
        if (screen.contains(saved)) return saved;
    // Second pass keeps only the size: a saved 800x600 at x=3000 with a single 1920x1080 screen is
    // not contained, but it fits, so it comes back as 800x600 centred on that screen.
    for (const QRect& screen : screens) {
        if (saved.width() <= screen.width() && saved.height() <= screen.height()) {
            QRect centred(QPoint(0, 0), saved.size());
            centred.moveCenter(screen.center());
            return centred;
        }
    }
    return {};
}

void TrackSplitters(const std::vector<QSplitter*>& splitters) {
    for (QSplitter* s : splitters)
        QObject::connect(s, &QSplitter::splitterMoved, s, [s] { s->setProperty(kMovedProperty, true); });
}

WindowPlacement CurrentPlacement(const QMainWindow& window, const std::vector<QSplitter*>& splitters) {
    WindowPlacement p;
    p.maximized = window.isMaximized();
    // normalGeometry is used while maximised or minimised, so the saved rectangle is the restored
    // size and not the full-screen one.
    p.geometry = p.maximized || window.isMinimized() ? window.normalGeometry() : window.geometry();
    for (const QSplitter* s : splitters)
        p.splitterSizes.push_back(s->isVisible() || s->property(kMovedProperty).toBool() ? s->sizes() : QList<int>());
    return p;
}

bool ApplyPlacement(QMainWindow& window, const std::vector<QSplitter*>& splitters, const WindowPlacement& placement) {
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens << screen->availableGeometry();
    const QRect usable = UsableGeometry(placement.geometry, screens, window.minimumSizeHint());
    if (usable.isValid()) window.setGeometry(usable);
    // Maximised state is added after the geometry is set, on top of the window's existing state
    // flags.
    if (placement.maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
    for (size_t i = 0; i < splitters.size() && i < placement.splitterSizes.size(); ++i) {
        const QList<int>& sizes = placement.splitterSizes[i];
        bool any = false;
        for (int s : sizes) any = any || s > 0;
        // A count mismatch (two saved sizes for a three-pane splitter) or all-zero sizes leaves
        // the splitter as laid out.
        if (any && sizes.size() == splitters[i]->count()) splitters[i]->setSizes(sizes);
    }
    // False tells the caller that the window kept its own geometry.
    return usable.isValid();
}
