// The settings wizard with real widgets over a config.ini in a temporary folder, with a home folder
// of its own and no secret service.
#include <QtTest>
#include <QtWidgets>

#include "app/BalloonHint.h"
#include "app/SecretStore.h"
#include "app/TFrm_Wiz.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "widgets/Dialogs.h"

namespace {

// Tests drive the settings wizard through its real child widgets, found by object name, against a
// config.ini in a fresh temporary folder for each test. Each test opens the wizard with Open,
// moves through the pages with btn3 (next, then finish) and btn2 (back), or leaves with btn4. It
// then reads the file back as text and checks single lines with Has. DialogRecorder installs a
// responder in Dialogs, so font, colour, folder and message dialogs answer from a queue and are
// recorded instead of waiting for a user. The class fields set HOME, XDG_CONFIG_HOME and the
// session bus address, so defaults and password storage come out the same on any machine.
const QString kNext = QStringLiteral("下一步(&N)");
// The caption btn3 shows on the last page (index 2) in place of kNext.
const QString kFinish = QStringLiteral("完成");

// Answers every dialog the wizard opens and remembers what was asked.
struct DialogRecorder {
    // Every request in the order the wizard made it, including the ones answered with cancel.
    QList<Dialogs::Request> requests;
    QList<Dialogs::Answer> answers;  // used in turn; when none is left: cancel
    // The lambda captures this, so a recorder must outlive every dialog opened while its responder
    // is installed; tests keep it as a local for the whole test.
    DialogRecorder() {
        Dialogs::SetResponder([this](const Dialogs::Request& r) {
            requests << r;
            // Answers are taken first in, first out. For example, fontButtonsChooseFontAndColour
            // queues five answers and five requests use them in turn; a default-constructed Answer
            // is the cancel case.
            return answers.isEmpty() ? Dialogs::Answer{} : answers.takeFirst();
        });
    }
    // Replaces the responder with an empty one, so nothing keeps calling through the captured this
    // once the recorder is destroyed.
    ~DialogRecorder() { Dialogs::SetResponder({}); }
    // Keeps only Message texts, in the order shown, so a test can compare the exact list of
    // errors; font, colour and folder requests are skipped.
    QStringList Messages() const {
        QStringList texts;
        for (const auto& r : requests)
            if (r.kind == Dialogs::Kind::Message) texts << r.text;
        return texts;
    }
};

// A match needs the text followed by CRLF or LF, so a final line without a line break is never
// found. The start is not anchored: Has(f, "Port=8080") is also true when some other key ends in
// "Port=8080".
bool Has(const std::string& file, const std::string& line) {
    return file.find(line + "\r\n") != std::string::npos || file.find(line + "\n") != std::string::npos;
}

}  // namespace

class WizardTest : public QObject {
    Q_OBJECT

    TempFolder home;
    // Members initialise in declaration order, so home exists before its path is read here;
    // newConfigurationShowsDefaults expects the default save folder under this home.
    ScopedEnv homeEnv{"HOME", home.Path().c_str()};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", nullptr};
    // With the bus address pointing nowhere, SecretStore has no service, and
    // authenticationFieldsAndThePassword expects the password to land in the file.
    ScopedEnv noSecretService{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlo-test-bus"};
    // Recreated by init for every test, so each test starts without a config.ini unless it writes
    // one.
    std::unique_ptr<TempFolder> dir;
    // Replaced by each Open, which destroys the previous wizard; cleanup resets it before the
    // password is forgotten.
    std::unique_ptr<TFrm_Wiz> wiz;

    // pagesAndCaptions relies on this returning an empty string when the wizard has written
    // nothing.
    std::string File() const { return TempFolder::Read(dir->File("config.ini")); }
    void WriteFile(const std::string& text) { dir->Write("config.ini", text); }
    // The wizard's controls, found by name as the form names them.
    struct Controls {
        // Declared first so that brace initialisation with the wizard sets it before any CONTROL
        // member below runs get.
        QWidget* w;
        template <class T>
        T* get(const char* name) const {
            // findChild searches all descendants by object name, so controls on any page of nb1
            // are found.
            T* c = w->findChild<T*>(name);
            // qFatal stops the whole run, so a renamed control fails at Open instead of as a null
            // pointer later.
            if (!c) qFatal("no control %s", name);
            return c;
        }
// Each use becomes a default member initialiser. For example, CONTROL(QPushButton, btn1) expands
// to QPushButton* btn1 = get<QPushButton>("btn1"), so the member name is also the object name that
// is looked up.
#define CONTROL(type, name) type* name = get<type>(#name)
        CONTROL(QStackedWidget, nb1);
        CONTROL(QPushButton, btn1);
        CONTROL(QPushButton, btn2);
        CONTROL(QPushButton, btn3);
        CONTROL(QPushButton, btn4);
        CONTROL(QPushButton, Button1);
        CONTROL(QPushButton, Button2);
        CONTROL(QLineEdit, edt_dir);
        CONTROL(QLineEdit, edt_mp3);
        CONTROL(QLineEdit, edt_wma);
        CONTROL(QLineEdit, edt_rm);
        CONTROL(QLineEdit, edt_flash);
        CONTROL(QLineEdit, edt_f1);
        CONTROL(QLineEdit, edt_f2);
        CONTROL(QLineEdit, edt_f3);
        CONTROL(QLineEdit, edt_host);
        CONTROL(QLineEdit, edt_prot);
        CONTROL(QLineEdit, edt_user);
        CONTROL(QLineEdit, edt_pwd);
        CONTROL(QSpinBox, se_up);
        CONTROL(QSpinBox, se_maxjob);
        CONTROL(QSpinBox, se_MinSp);
        CONTROL(QSpinBox, se_timeout);
        CONTROL(QCheckBox, chk_autoName);
        CONTROL(QCheckBox, chk_autoPlay);
        CONTROL(QCheckBox, chk_AutoLrc);
        CONTROL(QCheckBox, chk_Wiz);
        CONTROL(QCheckBox, chk_proxy);
        CONTROL(QCheckBox, chk_Need);
        CONTROL(QGroupBox, grp4);
        CONTROL(QGroupBox, grp5);
#undef CONTROL
    };
    // Reset in Open after the new wizard exists, which drops pointers into the wizard that was
    // destroyed.
    std::unique_ptr<Controls> controls;
    // Dereferences without a check: only valid after Open.
    const Controls& ui() const {
        return *controls;
    }
    // WizardAppDir is set between construction and show, and the tests expect the file's values in
    // the controls as soon as Open returns.
    void Open() {
        wiz = std::make_unique<TFrm_Wiz>();
        wiz->WizardAppDir = dir->Path();
        wiz->show();
        // Built after show, from the live wizard, so every lookup sees its final children.
        controls.reset(new Controls{wiz.get()});
    }
    // From page 0, two Next clicks reach page 2, where btn3 reads kFinish; one more btn3 click
    // finishes. Called from any other page, it would finish too early.
    void GoToLastPage() {
        ui().btn3->click();
        ui().btn3->click();
    }

private slots:
    void init() {
        dir = std::make_unique<TempFolder>();
    }
    // The wizard goes first; then any password kept under this test's file path is dropped, so no
    // test sees another test's password.
    void cleanup() {
        wiz.reset();
        SecretStore::ForgetPassword(dir->File("config.ini"));
    }

    // No config.ini exists, so every control must show its built-in default.
    void newConfigurationShowsDefaults() {
        Open();
        QCOMPARE(wiz->windowTitle(), QString("设置向导"));
        QCOMPARE(wiz->size(), QSize(626, 421));
        QCOMPARE(ui().edt_dir->text().toStdString(), home.File("Music/"));  // the music folder, not the program's
        QCOMPARE(ui().edt_mp3->text(), QString("3.0"));
        QCOMPARE(ui().edt_wma->text(), QString("1.0"));
        QCOMPARE(ui().edt_rm->text(), QString("1.0"));
        QCOMPARE(ui().edt_flash->text(), QString("0.2"));
        QCOMPARE(ui().se_timeout->value(), 10);  // the default 30 lies above the field's range
        QCOMPARE(ui().se_up->value(), 5);
        QCOMPARE(ui().se_maxjob->value(), 5);
        QCOMPARE(ui().se_MinSp->value(), 5);
        QVERIFY(ui().chk_autoName->isChecked() && ui().chk_autoPlay->isChecked());
        QVERIFY(ui().chk_AutoLrc->isChecked() && ui().chk_Wiz->isChecked());
        // The font fields hold a family, a size, style letters, a number, a colour name and a
        // charset separated by commas; fontButtonsChooseFontAndColour shows them changed.
        QCOMPARE(ui().edt_f2->text(), QString("宋体,30,,0,clBlue,GB2312_CHARSET"));
        QVERIFY(!ui().chk_proxy->isChecked());
        // grp4 holds the proxy fields and stays disabled while chk_proxy is unchecked.
        QVERIFY(!ui().grp4->isEnabled());
        QCOMPARE(ui().edt_prot->text(), QString("8080"));
        QCOMPARE(ui().edt_pwd->echoMode(), QLineEdit::Password);
    }

    // Each row gives a stored line, the spin box that shows it and the value expected. UpdateTime
    // 1 shows 2 and 99 shows 30, MaxJob 0 shows 1, MaxTime 30 shows 10, and MinSpeed 70 shows 50
    // while 20 stays 20, so stored values are clamped to each field's range.
    void storedNumbersAreBroughtIntoRange_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("shown");
        QTest::newRow("UpdateTime 1") << "[Config]\nUpdateTime=1"
                                      << "se_up" << 2;
        QTest::newRow("UpdateTime 99") << "[Config]\nUpdateTime=99"
                                       << "se_up" << 30;
        QTest::newRow("MaxJob 0") << "[Job]\nMaxJob=0"
                                  << "se_maxjob" << 1;
        QTest::newRow("MaxTime 30") << "[Job]\nMaxTime=30"
                                    << "se_timeout" << 10;
        QTest::newRow("MinSpeed 70") << "[Job]\nMinSpeed=70"
                                     << "se_MinSp" << 50;
        QTest::newRow("MinSpeed 20") << "[Job]\nMinSpeed=20"
                                     << "se_MinSp" << 20;
    }
    void storedNumbersAreBroughtIntoRange() {
        QFETCH(QString, line);
        QFETCH(QString, field);
        QFETCH(int, shown);
        // The newline makes the last key end its line, as in a written file.
        WriteFile(line.toStdString() + "\n");
        Open();
        // The field comes from the data row, so it is looked up here rather than through Controls.
        QCOMPARE(wiz->findChild<QSpinBox*>(field)->value(), shown);
    }

    void pagesAndCaptions() {
        Open();
        QCOMPARE(ui().nb1->currentIndex(), 0);
        QVERIFY(!ui().btn2->isEnabled());
        QCOMPARE(ui().btn3->text(), kNext);
        ui().btn3->click();
        QCOMPARE(ui().nb1->currentIndex(), 1);
        QVERIFY(ui().btn2->isEnabled());
        QCOMPARE(ui().btn3->text(), kNext);
        ui().btn3->click();
        QCOMPARE(ui().nb1->currentIndex(), 2);
        QCOMPARE(ui().btn3->text(), kFinish);
        ui().btn2->click();
        QCOMPARE(ui().nb1->currentIndex(), 1);
        QCOMPARE(ui().btn3->text(), kNext);
        QVERIFY(ui().btn2->isEnabled());
        ui().btn2->click();
        QCOMPARE(ui().nb1->currentIndex(), 0);
        QVERIFY(!ui().btn2->isEnabled());
        // Back from page 1, btn2 is disabled again on page 0, as it was at the start.
        QVERIFY(File().empty());  // navigating writes nothing
    }

    void finishWritesANewConfiguration() {
        Open();
        GoToLastPage();
        ui().btn3->click();
        // Finishing sets WizardSaved, hides the wizard and ends it as Accepted.
        QVERIFY(wiz->WizardSaved);
        QVERIFY(!wiz->isVisible());
        QCOMPARE(wiz->result(), int(QDialog::Accepted));
        const std::string f = File();
        // The defaults are written in short form: edt_mp3 shows "3.0" but the file gets MinMp3=3.
        // MaxTime=10 comes from the clamped spin box, not from 30.
        for (const char* line : {"[Job]", "MaxJob=5", "MinSpeed=5", "MinMp3=3", "MinWma=1", "MinRm=1", "MinFlash=0.2",
                                 "MaxTime=10", "Show_Wiz=1", "UpdateTime=5", "Auto_ReName=1", "AutoPlay=1",
                                 "AutoShowLrc=1", "LrcFont2=宋体,30,,0,clBlue,GB2312_CHARSET", "UseProxy=0"})
            QVERIFY2(Has(f, line), line);
        QVERIFY(Has(f, "SaveDir=" + home.File("Music/")));
        // The sections must appear in the order Job, Config, Lrc, Proxy.
        QVERIFY(f.find("[Job]") < f.find("[Config]") && f.find("[Config]") < f.find("[Lrc]") &&
                f.find("[Lrc]") < f.find("[Proxy]"));
        // With UseProxy=0, Host, Port and NeedPwd are not written, and the other keys in this list
        // are never written by a new configuration.
        for (const char* absent : {"LastTime", "Default_Type", "LrcHeight", "Host", "Port", "NeedPwd"})
            QVERIFY2(f.find(absent) == std::string::npos, absent);
    }

    void emptySpinFieldCountsAsItsMinimum() {
        Open();
        // The spin box's own editor is cleared directly, which empties the text without going
        // through setValue.
        QLineEdit* typed = ui().se_up->findChild<QLineEdit*>();
        QVERIFY(typed);
        typed->clear();
        GoToLastPage();
        ui().btn3->click();
        QVERIFY(wiz->WizardSaved);
        // se_up's minimum is 2 (see the UpdateTime 1 row), so an empty field saves 2, not the
        // default 5.
        QVERIFY(Has(File(), "UpdateTime=2"));
    }

    void closeWritesNothing() {
        // CRLF line ends and a comment make any rewrite visible, since the file is compared byte
        // for byte.
        const std::string original = "[Job]\r\nMaxJob=3\r\n; a comment\r\n";
        WriteFile(original);
        Open();
        // Changes made before closing must be thrown away.
        ui().se_maxjob->setValue(9);
        ui().edt_mp3->setText("7");
        GoToLastPage();
        // btn4 on the last page closes without saving.
        ui().btn4->click();
        QVERIFY(!wiz->WizardSaved);
        QVERIFY(!wiz->isVisible());
        QCOMPARE(File(), original);

        Open();
        ui().chk_Wiz->setChecked(false);
        wiz->close();  // the close box
        QVERIFY(!wiz->WizardSaved);
        QCOMPARE(File(), original);
    }

    // Typed characters outside the field's set are dropped; editing keys, moving keys and pastes of
    // allowed characters work; a paste holding anything else is refused whole.
    void numberFieldsTakeTheirCharactersAndEditingKeys_data() {
        // Rows trace the editing. "1a.5x-" keeps 1, dot and 5, giving "1.5". Home then Delete on
        // "12.5" removes the 1, giving "2.5". Left then 2 on "1.5" gives "1.25". Home 9 End 7 on
        // "0.2" gives "90.27". A pasted "2x5" leaves "1." unchanged.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");  // letters typed; B Backspace, D Delete, L Left, H Home, E End, V paste
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("result");
        QTest::newRow("letters dropped") << "edt_mp3"
                                         << ""
                                         << "1a.5x-"
                                         << ""
                                         << "1.5";
        QTest::newRow("backspace") << "edt_mp3"
                                   << "3.25"
                                   << "BB"
                                   << ""
                                   << "3.";
        QTest::newRow("home and delete") << "edt_wma"
                                         << "12.5"
                                         << "HD"
                                         << ""
                                         << "2.5";
        QTest::newRow("left, then typing") << "edt_rm"
                                           << "1.5"
                                           << "L2"
                                           << ""
                                           << "1.25";
        QTest::newRow("home, end") << "edt_flash"
                                   << "0.2"
                                   << "H9E7"
                                   << ""
                                   << "90.27";
        QTest::newRow("paste digits") << "edt_mp3"
                                      << "1."
                                      << "V"
                                      << "25"
                                      << "1.25";
        QTest::newRow("paste with a letter") << "edt_mp3"
                                             << "1."
                                             << "V"
                                             << "2x5"
                                             << "1.";
        // The port field takes digits only: "80a.8 0" keeps 8, 0, 8 and 0, giving "8080", and a
        // pasted "8.0" is refused whole.
        QTest::newRow("port: no dot, no blank") << "edt_prot"
                                                << ""
                                                << "80a.8 0"
                                                << ""
                                                << "8080";
        QTest::newRow("port: backspace") << "edt_prot"
                                         << "8080"
                                         << "B"
                                         << ""
                                         << "808";
        QTest::newRow("port: paste with a dot") << "edt_prot"
                                                << "80"
                                                << "V"
                                                << "8.0"
                                                << "80";
    }
    void numberFieldsTakeTheirCharactersAndEditingKeys() {
        QFETCH(QString, field);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, clipboard);
        QFETCH(QString, result);
        Open();
        // The proxy must be on so grp4, which holds edt_prot, is enabled and the field can take
        // keys.
        ui().chk_proxy->setChecked(true);
        auto* edit = wiz->findChild<QLineEdit*>(field);
        // The page holding the field is shown first so the field can take focus: page 2 for the
        // port, page 1 for the others.
        ui().nb1->setCurrentIndex(field == "edt_prot" ? 2 : 1);
        edit->setText(start);  // the cursor at the end
        edit->setFocus();
        // Set even when empty; only rows with V paste it.
        QApplication::clipboard()->setText(clipboard);
        // Letters in this map stand for keys; V is Ctrl+V, the paste.
        const std::map<QChar, std::pair<Qt::Key, Qt::KeyboardModifiers>> editing = {
            {'B', {Qt::Key_Backspace, Qt::NoModifier}}, {'D', {Qt::Key_Delete, Qt::NoModifier}},
            {'L', {Qt::Key_Left, Qt::NoModifier}},      {'H', {Qt::Key_Home, Qt::NoModifier}},
            {'E', {Qt::Key_End, Qt::NoModifier}},       {'V', {Qt::Key_V, Qt::ControlModifier}},
        };
        // Characters not in the map are typed one at a time as text.
        for (QChar c : keys) {
            auto it = editing.find(c);
            if (it != editing.end())
                QTest::keyClick(edit, it->second.first, it->second.second);
            else
                QTest::keyClicks(edit, QString(c));
        }
        QCOMPARE(edit->text(), result);
    }

    void proxyFieldsIgnoreValuesBehindAnUncheckedFlag() {
        WriteFile("[Proxy]\nUseProxy=0\nHost=old.host\nPort=3128\nNeedPwd=1\nUserName=olduser\n");
        Open();
        // Host, Port and NeedPwd behind UseProxy=0 are not loaded: the host is empty and the port
        // shows the default 8080.
        QCOMPARE(ui().edt_host->text(), QString());
        QCOMPARE(ui().edt_prot->text(), QString("8080"));
        QVERIFY(!ui().chk_Need->isChecked());
        QVERIFY(!ui().grp4->isEnabled());
        // click rather than setChecked, so the wizard reacts as it does to a user; grp5 stays
        // disabled because chk_Need is unchecked.
        ui().chk_proxy->click();
        QVERIFY(ui().grp4->isEnabled());
        QVERIFY(!ui().grp5->isEnabled());
        ui().edt_host->setText("new.host");
        GoToLastPage();
        ui().btn3->click();
        QVERIFY(wiz->WizardSaved);
        const std::string f = File();
        QVERIFY(Has(f, "UseProxy=1"));
        QVERIFY(Has(f, "Host=new.host"));
        QVERIFY(Has(f, "Port=8080"));
        QVERIFY(Has(f, "NeedPwd=0"));
        QVERIFY(Has(f, "UserName=olduser"));  // NeedPwd off: left as it was
    }

    void authenticationFieldsAndThePassword() {
        // Port=08080 shows as typed but is saved as 8080.
        WriteFile("[Proxy]\nUseProxy=1\nHost=h\nPort=08080\nNeedPwd=1\nUserName=alice\nPassword=old-口令\n");
        Open();
        QVERIFY(ui().grp4->isEnabled() && ui().grp5->isEnabled());
        QCOMPARE(ui().edt_prot->text(), QString("08080"));
        QCOMPARE(ui().edt_user->text(), QString("alice"));
        QCOMPARE(ui().edt_pwd->text(), QString("old-口令"));
        ui().edt_pwd->setText("new-secret");
        GoToLastPage();
        ui().btn3->click();
        QVERIFY(wiz->WizardSaved);
        std::string f = File();
        QVERIFY(Has(f, "Port=8080"));  // the leading zero goes
        // No secret service took it: the file keeps it, readable by its owner only.
        QVERIFY(Has(f, "Password=new-secret"));
        // The old password is replaced, not kept beside the new one.
        QVERIFY(f.find("old-") == std::string::npos);
        // After a plain-text password is written, the file is readable and writable by its owner
        // alone.
        QCOMPARE(QFile::permissions(QString::fromStdString(dir->File("config.ini"))),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

        // The second opening reads the file just written.
        Open();
        // Unchecking chk_Need disables grp5, so the changed user name is not saved and the stored
        // alice stays.
        ui().chk_Need->click();
        QVERIFY(!ui().grp5->isEnabled());
        ui().edt_user->setText("changed");
        GoToLastPage();
        ui().btn3->click();
        f = File();
        QVERIFY(Has(f, "NeedPwd=0"));
        QVERIFY(Has(f, "UserName=alice"));
    }

    // Saving stops at the first value that does not convert: the writtenBefore key is already in
    // the file and the notWritten key is not. For example, "." in edt_wma leaves MinMp3=3 written
    // and no MinWma. An empty port leaves Host= written and no NeedPwd.
    void conversionErrorKeepsTheWizardOpen_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("writtenBefore");
        QTest::addColumn<QString>("notWritten");
        QTest::newRow("dot") << "edt_wma"
                             << "."
                             << "'.' is not a valid floating point value"
                             << "MinMp3=3"
                             << "MinWma";
        QTest::newRow("empty") << "edt_mp3"
                               << ""
                               << "'' is not a valid floating point value"
                               << "MinSpeed=5"
                               << "MinMp3";
        QTest::newRow("two dots") << "edt_flash"
                                  << "1.2.3"
                                  << "'1.2.3' is not a valid floating point value"
                                  << "MinRm=1"
                                  << "MaxTime";
        QTest::newRow("empty port") << "edt_prot"
                                    << ""
                                    << "'' is not a valid integer value"
                                    << "Host="
                                    << "NeedPwd";
    }
    void conversionErrorKeepsTheWizardOpen() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QString, writtenBefore);
        QFETCH(QString, notWritten);
        DialogRecorder dialogs;
        Open();
        // The proxy must be on, or the port is never converted and written.
        ui().chk_proxy->setChecked(true);
        wiz->findChild<QLineEdit*>(field)->setText(text);
        GoToLastPage();
        ui().btn3->click();
        // Exactly one message, with the text of the conversion error.
        QCOMPARE(dialogs.Messages(), QStringList{message});
        QVERIFY(wiz->isVisible());
        QVERIFY(!wiz->WizardSaved);
        // The wizard stays on the last page, so finishing can be tried again.
        QCOMPARE(ui().nb1->currentIndex(), 2);
        const std::string f = File();
        QVERIFY2(Has(f, writtenBefore.toStdString()), f.c_str());
        QVERIFY2(f.find(notWritten.toStdString()) == std::string::npos, f.c_str());

        // Any valid value mends the field; a second click on the same wizard then saves.
        wiz->findChild<QLineEdit*>(field)->setText(field == "edt_prot" ? "8080" : "0.5");
        ui().btn3->click();  // mended, it finishes
        QVERIFY(wiz->WizardSaved);
    }

    void unwritableFileKeepsTheWizardOpen() {
        // A file where the folder should be: no one can write there, root included.
        const std::string unwritable = dir->Write("notafolder", "x") + "/";
        // Built by hand instead of with Open, because Open always takes dir's path as
        // WizardAppDir.
        DialogRecorder dialogs;
        wiz = std::make_unique<TFrm_Wiz>();
        wiz->WizardAppDir = unwritable;
        wiz->show();
        controls.reset(new Controls{wiz.get()});
        GoToLastPage();
        ui().btn3->click();
        // The message names the full path of the file that could not be written.
        QCOMPARE(dialogs.Messages(),
                 QStringList{QString::fromStdString("Unable to write to " + unwritable + "config.ini")});
        QVERIFY(wiz->isVisible());
        QVERIFY(!wiz->WizardSaved);
    }

    // Each font button asks for the font, then for the colour starting from the field's colour.
    void fontButtonsChooseFontAndColour() {
        // Font and colour answers are queued before Open; each click takes the next one.
        DialogRecorder dialogs;
        Dialogs::Answer font;
        font.accepted = true;
        font.font.setFamilies({"DejaVu Serif"});
        font.font.setPointSize(20);
        font.font.setBold(true);
        Dialogs::Answer red;
        red.accepted = true;
        red.colour = QColor(255, 0, 0);
        Dialogs::Answer cancel;
        // Button1: font and red; Button2: font, colour cancelled; btn5: font cancelled.
        dialogs.answers << font << red << font << cancel << cancel;
        Open();
        const QString f1 = ui().edt_f1->text();
        ui().Button1->click();
        ui().Button2->click();
        // btn5 is not among Controls, so it is looked up here.
        wiz->findChild<QPushButton*>("btn5")->click();

        QList<Dialogs::Kind> kinds;
        for (const auto& r : dialogs.requests) kinds << r.kind;
        // Five requests: once btn5's font is cancelled, no colour is asked.
        QCOMPARE(kinds, (QList<Dialogs::Kind>{Dialogs::Kind::Font, Dialogs::Kind::Colour, Dialogs::Kind::Font,
                                              Dialogs::Kind::Colour, Dialogs::Kind::Font}));
        // The first font dialog starts from MS Sans Serif at 11 pixels, not from the field's
        // family; the colour dialog, in contrast, starts from the field's clBlue.
        QCOMPARE(dialogs.requests[0].font.family(), QString("MS Sans Serif"));
        QCOMPARE(dialogs.requests[0].font.pixelSize(), 11);
        QCOMPARE(dialogs.requests[1].colour, QColor(Qt::blue));  // the field's clBlue
        QCOMPARE(dialogs.requests[2].font, font.font);           // the font chosen last
        // Button1 wrote edt_f2: the chosen family and size, B for bold, then clRed from the red
        // answer.
        QCOMPARE(ui().edt_f2->text(), QString("DejaVu Serif,20,B,0,clRed,GB2312_CHARSET"));
        // Button2 changed edt_f3's font; with its colour cancelled, the field ends with
        // clWindowText.
        QCOMPARE(ui().edt_f3->text(), QString("DejaVu Serif,20,B,0,clWindowText,GB2312_CHARSET"));
        // btn5's cancelled font leaves edt_f1 as it was.
        QCOMPARE(ui().edt_f1->text(), f1);

        // The chosen colour is what the settings file keeps.
        GoToLastPage();
        ui().btn3->click();
        QVERIFY(Has(File(), "LrcFont2=DejaVu Serif,20,B,0,clRed,GB2312_CHARSET"));
    }

    void folderPickerFillsTheFolderField() {
        DialogRecorder dialogs;
        Dialogs::Answer picked;
        picked.accepted = true;
        picked.value = "/music/新歌";
        dialogs.answers << picked;
        Open();
        ui().btn1->click();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests[0].kind, Dialogs::Kind::Folder);
        // The folder request carries the wizard's caption for choosing the save location.
        QCOMPARE(dialogs.requests[0].caption, QString("选择文件保存位置"));
        QCOMPARE(ui().edt_dir->text(), QString("/music/新歌"));
        ui().btn1->click();  // cancelled
        QCOMPARE(ui().edt_dir->text(), QString("/music/新歌"));
    }

    void folderHintBalloonShowsOncePerRun() {
        // BalloonShown is shared by every wizard in the run, so it is cleared to keep this test
        // independent of earlier ones.
        BalloonShown = false;
        Open();
        // A move at local point (12, 6), with its global position mapped from edt_dir, is sent
        // straight to the field.
        QMouseEvent move(QEvent::MouseMove, QPointF(12, 6), ui().edt_dir->mapToGlobal(QPointF(12, 6)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ui().edt_dir, &move);
        QVERIFY(BalloonShown);
        QVERIFY(wiz->ballht1->isVisible());
        QCOMPARE(wiz->ballht1->Title(), QString("提示"));
        QCOMPARE(wiz->ballht1->Text(), QString("单击这里更改文件存放位置。"));
        QCOMPARE(wiz->ballht1->width(), 300);
        wiz->ballht1->hide();
        // Once hidden, the balloon stays hidden on a later move within the same opening.
        QCoreApplication::sendEvent(ui().edt_dir, &move);
        QVERIFY(!wiz->ballht1->isVisible());

        Open();  // a second opening in the same run
        QCoreApplication::sendEvent(ui().edt_dir, &move);
        // A new wizard in the same run does not show the balloon again, because BalloonShown is
        // still set.
        QVERIFY(!wiz->ballht1->isVisible());
    }
};

// Creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(WizardTest)
#include "wizard_qtest.moc"
