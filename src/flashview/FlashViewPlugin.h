#pragma once
// The plug-in's entry: makes Flash views.
#include <QObject>

#include "player/FlashView.h"

class TFlashViewPlugin : public QObject, public TFlashViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TFlashViewFactory_iid)
    Q_INTERFACES(TFlashViewFactory)
public:
    TFlashView* CreateView(QWidget* parent) override;
};
