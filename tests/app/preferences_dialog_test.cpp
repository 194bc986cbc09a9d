// The dialog 设置 as the user fills it in: it shows the preferences it is
// given and gives them back as they stand, takes what the user enters, lets
// the proxy's fields be edited only for a proxy given by hand, never shows
// the password, names every field for a screen reader, and keeps 确定 for a
// proxy by hand that has a host and a port.

#include "PreferencesShown.h"
#include "app/PreferencesDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace Tovrel;
using namespace std::chrono_literals;

namespace {

// Looks the text up as the dialog's own captions are looked up, so the tests can name fields by
// their source texts. Without a matching translation, translate returns the source text itself.
QString Text(const char *source)
{
    return QCoreApplication::translate("Tovrel::Preferences", source);
}

// The field a label of the dialog names.
template <typename Field>
Field *Labelled(const QDialog &dialog, const char *label)
{
    // Goes through the label's buddy, so finding a field also proves that its label is tied to it.
    // The result is null when no label has this text, when the label has no buddy, or when the
    // buddy is not a Field.
    for (const QLabel *shown : dialog.findChildren<QLabel *>())
        if (shown->text() == Text(label))
            return qobject_cast<Field *>(shown->buddy());
    return nullptr;
}

// Finds the first button of the given class whose whole caption matches, or null. The class keeps
// a check box and a radio button with the same caption apart.
template <typename Button>
Button *Titled(const QDialog &dialog, const char *title)
{
    for (Button *button : dialog.findChildren<Button *>())
        if (button->text() == Text(title))
            return button;
    return nullptr;
}

// Compares with the literal Chinese caption instead of going through Text, so it finds the button
// only while the dialog shows that caption.
QPushButton *AcceptButton(const QDialog &dialog)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("确定"))
            return button;
    return nullptr;
}

// A click on a check box's or a radio button's mark.
void ClickMark(QAbstractButton *button)
{
    // The mark sits at the left end, so half the height is used for both coordinates: a button 20
    // pixels high is clicked at (10, 10). The default click at the centre could miss, since a
    // button stretched by its layout reacts only over its mark and caption.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

// Source texts, translated when looked up. The port is among them because it is a line edit too,
// and can therefore be left empty.
const char *const kFieldLabels[] = {"Host:", "Port:", "User name:", "Password:"};

// Sets the interval and the check at start explicitly. The entry test relies on both: it treats 30
// minutes as "unchanged" and expects a toggled start box to end up off.
Preferences Defaults()
{
    Preferences defaults;
    defaults.checkInterval = 30min;
    defaults.checkAtStart = true;
    return defaults;
}

// The user name and password are the ones the entry test types, so the result can serve both as
// given preferences and as expected ones.
Preferences ByHand(const QString &host, int port)
{
    Preferences byHand = Defaults();
    byHand.proxy = {ProxySetting::Mode::Manual, host, port, QStringLiteral("reader"), QStringLiteral("hunter2")};
    return byHand;
}

} // namespace

class PreferencesDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsWhatItIsGiven_data()
    {
        QTest::addColumn<Preferences>("given");
        Preferences quiet;
        quiet.notifyNewEntries = false;
        quiet.proxy.mode = ProxySetting::Mode::None;
        QTest::newRow("the build's") << Defaults();
        QTest::newRow("only when asked, silent, no proxy") << quiet;
        QTest::newRow("a proxy by hand") << ByHand(QStringLiteral("proxy.example"), 3128);
    }
    void showsWhatItIsGiven()
    {
        QFETCH(Preferences, given);
        const PreferencesDialog dialog(given, nullptr);
        // Nothing has been touched yet, so this compares the whole structure after a plain trip
        // into the fields and back.
        QCOMPARE(dialog.preferences(), given);
        QCOMPARE(dialog.windowTitle(), Text("Settings"));
        const bool byHand = given.proxy.mode == ProxySetting::Mode::Manual;
        for (const char *label : kFieldLabels) {
            auto *field = Labelled<QLineEdit>(dialog, label);
            QVERIFY2(field, label);
            QCOMPARE(field->isEnabled(), byHand);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
            // Chopping one character removes the label's colon: "Host:" becomes "Host". A prefix
            // is enough, so the accessible name may carry the colon or not.
            QVERIFY(accessible->text(QAccessible::Name).startsWith(Text(label).chopped(1)));
        }
        auto *password = Labelled<QLineEdit>(dialog, "Password:");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Every string contains the empty string, so without the second condition the rows that
        // have no password would fail. The row by hand is the one that really tests the masking.
        QVERIFY(!password->displayText().contains(given.proxy.password) || given.proxy.password.isEmpty());
        QVERIFY(AcceptButton(dialog)->isEnabled());
    }

    // The user's entries; 确定 waits while a proxy by hand has no host or
    // port it can have.
    void takesWhatTheUserEnters_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<Preferences>("taken");
        QTest::addColumn<bool>("acceptable");
        // Both switches are expected off because the test toggles each of them once whenever the
        // minutes are not 30.
        Preferences everyTwelve = Defaults();
        everyTwelve.checkInterval = 12min;
        everyTwelve.checkAtStart = false;
        everyTwelve.notifyNewEntries = false;
        QTest::newRow("every 12 minutes, none at start, silent") << "12"
                                                                 << "Use the system proxy"
                                                                 << ""
                                                                 << "" << everyTwelve << true;
        Preferences none = Defaults();
        none.proxy.mode = ProxySetting::Mode::None;
        none.checkInterval = 0min;
        none.checkAtStart = false;
        none.notifyNewEntries = false;
        QTest::newRow("only when asked, no proxy") << "0"
                                                   << "No proxy"
                                                   << ""
                                                   << "" << none << true;
        // The blanks typed around the host must be gone from the preferences taken.
        QTest::newRow("by hand") << "30"
                                 << "Manual"
                                 << " proxy.example "
                                 << "3128" << ByHand(QStringLiteral("proxy.example"), 3128) << true;
        // An empty port field is read as 0, and that keeps the button disabled.
        QTest::newRow("by hand, no port") << "30"
                                          << "Manual"
                                          << "proxy.example"
                                          << "" << ByHand(QStringLiteral("proxy.example"), 0) << false;
        QTest::newRow("by hand, no host") << "30"
                                          << "Manual"
                                          << ""
                                          << "3128" << ByHand(QString(), 3128) << false;
        // The inner blank stays: the dialog still returns "a b" as entered, and only the button
        // shows that it is not acceptable.
        QTest::newRow("by hand, a host no proxy has") << "30"
                                                      << "Manual"
                                                      << "a b"
                                                      << "3128" << ByHand(QStringLiteral("a b"), 3128) << false;
    }
    void takesWhatTheUserEnters()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, mode);
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(Preferences, taken);
        QFETCH(bool, acceptable);
        PreferencesDialog dialog(Defaults(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *interval = Labelled<QSpinBox>(dialog, "Check every (minutes):");
        // Selects the 30 already there, so the typed digits replace it instead of joining it.
        interval->selectAll();
        QTest::keyClicks(interval, minutes);
        if (minutes != QLatin1String("30")) {
            // The other checks' boxes, by the keyboard as by the mouse.
            ClickMark(Titled<QCheckBox>(dialog, "Check at start-up"));
            QTest::keyClick(Titled<QCheckBox>(dialog, "Notify of new entries"), Qt::Key_Space);
        }
        // The mode comes before the typing because the proxy's fields are disabled until the
        // manual mode is chosen, and a disabled field takes no keys. In the other modes host and
        // port are empty, so nothing is typed.
        ClickMark(Titled<QRadioButton>(dialog, mode.toUtf8().constData()));
        QTest::keyClicks(Labelled<QLineEdit>(dialog, "Host:"), host);
        QTest::keyClicks(Labelled<QLineEdit>(dialog, "Port:"), port);
        if (mode == QLatin1String("Manual")) {
            QTest::keyClicks(Labelled<QLineEdit>(dialog, "User name:"), QStringLiteral("reader"));
            QTest::keyClicks(Labelled<QLineEdit>(dialog, "Password:"), QStringLiteral("hunter2"));
        }
        // Read while the dialog is still open, without accepting it, so entries that the button
        // refuses can be compared as well.
        QCOMPARE(dialog.preferences(), taken);
        QCOMPARE(AcceptButton(dialog)->isEnabled(), acceptable);
    }
};

QTEST_MAIN(PreferencesDialogTest)
#include "preferences_dialog_test.moc"
