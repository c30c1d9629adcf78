#pragma once
// The Flash view lives in a plug-in library (it needs Qt WebEngine, which the program itself does
// not link): a page that plays one local .swf file with the Ruffle player and reaches nothing else.
#include <QString>
#include <QtPlugin>
#include <functional>

class QWidget;

class TFlashView {
public:
    virtual ~TFlashView() = default;
    // The view's widget; its parent owns it, and this object goes with it.
    virtual QWidget* Widget() = 0;
    // Shows the movie in this local file, replacing the one shown before.
    virtual void Navigate(const QString& swfPath) = 0;
    // Told once the player has the movie (ok) or could not show it (the reason in `detail`).
    std::function<void(bool ok, const QString& detail)> MovieLoaded;
};

class TFlashViewFactory {
public:
    virtual ~TFlashViewFactory() = default;
    // A new view whose widget is a child of `parent`.
    virtual TFlashView* CreateView(QWidget* parent) = 0;
};

#define TFlashViewFactory_iid "org.vorlo.FlashViewFactory/1"
Q_DECLARE_INTERFACE(TFlashViewFactory, TFlashViewFactory_iid)
