#pragma once
// The About box: program icon, name and version. Made for one showing and destroyed after it, so
// the version is appended to "Version:" exactly once each time it opens.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QPushButton* OKButton = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
};

// "major.minor" from the version record of the running executable.
QString VersionNumbers();
