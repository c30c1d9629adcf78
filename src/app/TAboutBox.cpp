/*
 * Builds the About box with fixed geometry and fills in the version when the program shows it. The
 * version is read from the running executable's version record.
 */
#include "app/TAboutBox.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/Pictures.h"
#include "service/WebHelpers.h"

QString VersionNumbers() {
    // The version record the build writes into the executable; the file version's most
    // significant half holds major (high 16 bits) and minor (low 16 bits).
    TVersionBlock block{};
    GetFileVersion(QCoreApplication::applicationFilePath().toStdString(), block);
    // For example, block[2] = 0x00020005 gives "2.5".
    return QString("%1.%2").arg(block[2] >> 16).arg(block[2] & 0xFFFF);
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName("AboutBox");
    setWindowTitle(QStringLiteral("关于"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size is fixed at 298 by 213, because the frame, labels and button below are placed at
    // absolute coordinates, not by a layout.
    setFixedSize(298, 213);

    auto* panel = new QFrame(this);
    panel->setObjectName("Panel1");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(8, 8, 282, 161);

    auto* icon = new QLabel(panel);
    icon->setObjectName("ProgramIcon");
    // Centred in the 282-wide panel: (282 - 65) / 2 = 108.
    icon->setGeometry((282 - 65) / 2, 12, 65, 65);
    icon->setPixmap(MakeProgramIcon().pixmap(65, 65));
    // Scales the pixmap to the label's 65 by 65, whatever size the icon returns.
    icon->setScaledContents(true);

    ProductName = new QLabel(QStringLiteral("Vorlo音乐批量下载"), panel);
    ProductName->setObjectName("ProductName");
    ProductName->setAlignment(Qt::AlignCenter);
    ProductName->setGeometry(8, 88, 266, 22);
    QFont big = ProductName->font();
    big.setPixelSize(16);
    big.setBold(true);
    ProductName->setFont(big);

    Version = new QLabel(QStringLiteral("Version:"), panel);
    Version->setObjectName("Version");
    Version->setAlignment(Qt::AlignCenter);
    Version->setGeometry(8, 120, 266, 20);

    OKButton = new QPushButton(QStringLiteral("确定"), this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    // Centred under the panel: (298 - 75) / 2 = 111.
    OKButton->setGeometry((298 - 75) / 2, 178, 75, 25);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show that the program asks for runs FormShow. Spontaneous shows from the window
    // system, such as restoring from minimised, do not append the version again.
    if (!e->spontaneous()) FormShow();
}

void TAboutBox::FormShow() {
    Version->setText(Version->text() + " " + VersionNumbers());
}
