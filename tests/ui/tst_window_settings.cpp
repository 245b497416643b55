// SPDX-License-Identifier: MIT
// What the window remembers between runs: recent captures, the Open dialog's
// folder, its place on the screen. Every test keeps its settings in a file of
// its own temporary folder, never in the user's.
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "commands/csv_format.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"
#include "ui/main_window.h"
#include "ui/window_settings.h"

using namespace qalix;
using namespace qalix::test;

namespace {

// Builds a capture of `beacons` KISS-encoded beacon frames, with byte 28 of each set to its number
// counted from 1 so that no two frames are equal. For example, 3 gives three frames whose byte 28
// is 1, 2 and 3.
Bytes CaptureBytes(int beacons)
{
    Bytes bytes;
    for (int n = 1; n <= beacons; ++n) {
        Bytes frame = BeaconFrame();
        SetAt(frame, 28, static_cast<std::uint8_t>(n));
        Append(bytes, KissEncode(frame));
    }
    return bytes;
}

// The darkest grey in `area` of `image` (given in the widget's own pixels): the colour of its text.
int DarkestGrey(const QImage& image, const QRect& area)
{
    // The area is in widget pixels but the grabbed image may be at a higher density. With a ratio
    // of 2, an area at (10,10) of 20×8 becomes (20,20) of 40×16.
    const qreal ratio = image.devicePixelRatio();
    const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
    // Starts at white, so each darker pixel lowers it; an empty area returns 255.
    int darkest = 255;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

}  // namespace

// Each test gets a fresh temporary folder from init(), and cleanup() deletes it. Every window made
// by NewWindow reads and writes its settings in that folder, and its Open command takes its paths
// from m_chosen instead of showing a dialog.
class TestWindowSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void valuesSurviveARestart();
    void recentFilesKeepTheLastNine();
    void recentFileOpensAsOneOpenCommand();
    void goneRecentFileIsGreyedAndTakenOff();
    void nonUtf8NamesSurviveTheSettings();
    void openDialogStartsInTheLastFolder();
    void positionIsRestoredOnlyOnAScreen_data();
    void positionIsRestoredOnlyOnAScreen();
    void damagedOrUnwritableSettingsAreIgnored_data();
    void damagedOrUnwritableSettingsAreIgnored();

private:
    // Writes a capture of `beacons` beacons under the temporary folder and returns its Qt path.
    // encodeName turns the path into the local 8-bit form that WriteBytes passes to the file
    // system.
    QString WriteCapture(const QString& name, int beacons)
    {
        const QString path = m_dir->filePath(name);
        WriteBytes(QFile::encodeName(path).toStdString(), CaptureBytes(beacons));
        return path;
    }
    // A window as the program makes one, with the settings in `file`.
    std::unique_ptr<Form1> NewWindow(const QString& file)
    {
        auto window = std::make_unique<Form1>('.');
        window->UseSettingsFile(file);
        // The chooser replaces the Open dialog. It captures `this`, so it returns whatever
        // m_chosen holds when Open is triggered, not when the window was made.
        window->SetCaptureChooser([this](QWidget*) { return m_chosen; });
        return window;
    }
    void Open(Form1& window, const QStringList& paths)
    {
        // Must be set before the trigger, because the chooser lambda reads it during the trigger.
        m_chosen = paths;
        window.findChild<QAction*>("MenuFileOpen")->trigger();
    }
    static QMenu* RecentMenu(Form1& window) { return window.findChild<QMenu*>("MenuFileRecent"); }
    // The paths of the recent entries, as the menu offers them after it is opened.
    static QStringList RecentEntries(Form1& window)
    {
        QMenu* menu = RecentMenu(window);
        // The menu's entries are built when it is about to show, so the signal is emitted by hand.
        // Each entry's data holds the path as bytes, which decodeName turns back into a QString.
        emit menu->aboutToShow();
        QStringList paths;
        for (QAction* entry : menu->actions())
            paths << QFile::decodeName(entry->data().toByteArray());
        return paths;
    }

    // Held by pointer so that cleanup() can delete the folder, and all files in it, between tests,
    // and init() can make a new one.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settings;
    QStringList m_chosen;
};

void TestWindowSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The settings file lies in a subfolder that does not exist yet when the test starts.
    m_settings = m_dir->filePath("config/qalix-decoder.conf");
    // Clears the paths a previous test may have left for the chooser.
    m_chosen.clear();
}

void TestWindowSettings::cleanup()
{
    // Deleting the QTemporaryDir removes the folder and everything written in it.
    m_dir.reset();
}

void TestWindowSettings::valuesSurviveARestart()
{
    {
        // The inner scope ends this instance before a second one reads the same file.
        WindowSettings settings(m_settings);
        settings.SetLastFolder("/data/caf\xe9");
        settings.SetLastServer("groundstation.example.org:8001");
        // Traced: twelve adds leave 12 down to 4, the nine newest. Adding 5 again moves it to the
        // top and drops nothing: 5, 12, 11, 10, 9, 8, 7, 6, 4. Removing 12 then leaves the eight
        // entries compared below.
        for (int i = 1; i <= 12; ++i)
            settings.AddRecentFile(QByteArray("/data/") + QByteArray::number(i));
        settings.AddRecentFile("/data/5");  // again: to the top, not twice
        settings.RemoveRecentFile("/data/12");
    }
    const WindowSettings settings(m_settings);
    QCOMPARE(settings.LastFolder(), QByteArray("/data/caf\xe9"));
    QCOMPARE(settings.LastServer(), QString("groundstation.example.org:8001"));
    QCOMPARE(settings.RecentFiles(),
             QList<QByteArray>({"/data/5", "/data/11", "/data/10", "/data/9", "/data/8", "/data/7", "/data/6", "/data/4"}));

    // Without a file nothing outlives the settings.
    WindowSettings forThisRun;
    // A default-constructed WindowSettings has no file. Its entries live only in that object, so a
    // second default one starts empty.
    forThisRun.AddRecentFile("/data/1");
    QCOMPARE(forThisRun.RecentFiles().size(), 1);
    QCOMPARE(WindowSettings().RecentFiles().size(), 0);

    // The window offers the server named last in an earlier run, and keeps the one it connects to.
    auto window = NewWindow(m_settings);
    QCOMPARE(window->LiveServer(), QString("groundstation.example.org:8001"));
    const QString workingFolder = QDir::currentPath();
    // The working folder is switched so that the connection's recording lands in the temporary
    // folder. It is then put back so that later tests are unaffected.
    QDir::setCurrent(m_dir->path());  // where the connection's recording goes
    window->ConnectToServer("127.0.0.1:1");
    window->DisconnectFromServer();
    QDir::setCurrent(workingFolder);
    // A fresh WindowSettings on the same file shows that the address passed to ConnectToServer
    // replaced the one stored earlier.
    QCOMPARE(WindowSettings(m_settings).LastServer(), QString("127.0.0.1:1"));
}

void TestWindowSettings::recentFilesKeepTheLastNine()
{
    QStringList captures;
    for (int i = 1; i <= 11; ++i)
        captures << WriteCapture(QStringLiteral("pass%1.kss").arg(i), 1);
    {
        auto window = NewWindow(m_settings);
        QMenu* file = window->findChild<QMenu*>("MnuFile");
        const QList<QAction*> entries = file->actions();
        // The Recent Files submenu must come after Open and directly before Exit in the File menu.
        const qsizetype recent = entries.indexOf(RecentMenu(*window)->menuAction());
        QVERIFY(recent > entries.indexOf(window->findChild<QAction*>("MenuFileOpen")));
        QCOMPARE(entries.indexOf(window->findChild<QAction*>("MenuFileExit")), recent + 1);
        QCOMPARE(RecentMenu(*window)->title(), QString("Recent Files"));
        // With no recent entries, the submenu's action is disabled.
        QVERIFY(!RecentMenu(*window)->menuAction()->isEnabled());  // nothing to offer yet

        // Traced: eight opens give 7 down to 0. Opening 9, 8 and 10 in turn puts each on top,
        // giving 10, 8, 9, 7 … 2 once the list is cut to nine. Opening 2 moves it to the top, and
        // the missing gone.kss is not added. The result is the list expected below.
        for (int i = 0; i < 8; ++i)
            Open(*window, {captures[i]});
        Open(*window, {captures[9], captures[8], captures[10]});  // read in this order
        Open(*window, {captures[2], m_dir->filePath("gone.kss")});  // a capture that is not there is not kept
        QVERIFY(RecentMenu(*window)->menuAction()->isEnabled());
    }
    auto window = NewWindow(m_settings);
    const QStringList expected{captures[2], captures[10], captures[8], captures[9], captures[7],
                               captures[6], captures[5], captures[4], captures[3]};
    QCOMPARE(RecentEntries(*window), expected);
    const QList<QAction*> entries = RecentMenu(*window)->actions();
    // Entries are numbered from &1 to &9 as keyboard mnemonics, followed by the full path.
    QCOMPARE(entries.first()->text(), "&1 " + captures[2]);
    QCOMPARE(entries.last()->text(), "&9 " + captures[3]);
}

void TestWindowSettings::recentFileOpensAsOneOpenCommand()
{
    const QString a = WriteCapture("a.kss", 4);
    const QString b = WriteCapture("b.kss", 2);
    auto window = NewWindow(m_settings);
    Open(*window, {a});
    // The CSV of `a` opened alone is the reference that the recent entry's load must reproduce.
    const std::string decoded = CsvText(window->Store(), '.');
    Open(*window, {a, b});
    QCOMPARE(RecentEntries(*window), QStringList({b, a}));

    bool offeredDuringLoad = false;  // as "Open" is not
    // loadProgress fires while a load runs. The flag records whether the Recent menu was ever
    // enabled at those moments.
    connect(window.get(), &Form1::loadProgress, this,
            [&] { offeredDuringLoad |= RecentMenu(*window)->menuAction()->isEnabled(); });
    // The list is b, a, so entry 1 is `a`. Triggering it loads only that file.
    RecentMenu(*window)->actions().at(1)->trigger();
    // QTRY_COMPARE retries until the file list matches, so the load may finish after trigger()
    // returns.
    QTRY_COMPARE(window->FileList(), QStringList{a});
    QVERIFY(!offeredDuringLoad);
    // The menu is enabled again once the load is over.
    QVERIFY(RecentMenu(*window)->menuAction()->isEnabled());
    QCOMPARE(window->CurrentInputFile(), a);
    // The line edit named Text4 shows the path of the file that was loaded.
    QCOMPARE(window->findChild<QLineEdit*>("Text4")->text(), a);
    QCOMPARE(CsvText(window->Store(), '.'), decoded);  // a new record sequence, decoded as by Open
    QCOMPARE(RecentEntries(*window), QStringList({a, b}));
}

void TestWindowSettings::goneRecentFileIsGreyedAndTakenOff()
{
    const QString a = WriteCapture("a.kss", 3);
    const QString b = WriteCapture("b.kss", 2);
    auto window = NewWindow(m_settings);
    // The window is shown so that the popup menu has a screen to appear on and can be grabbed as
    // drawn.
    window->show();
    Open(*window, {a, b});
    // `a` disappears after it was recorded, so the menu must cope with an entry whose file is
    // gone.
    QVERIFY(QFile::remove(a));

    QMenu* menu = RecentMenu(*window);
    menu->popup(window->mapToGlobal(QPoint(0, 0)));
    // Waits until the popup is on screen before grabbing its pixels.
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QCOMPARE(RecentEntries(*window), QStringList({b, a}));  // greyed, yet still offered
    const QImage shown = menu->grab().toImage();
    const QList<QAction*> entries = menu->actions();
    // The entries' places run under the menu's frame.
    const int there = DarkestGrey(shown, menu->actionGeometry(entries.at(0)).adjusted(2, 2, -2, -2));
    const int gone = DarkestGrey(shown, menu->actionGeometry(entries.at(1)).adjusted(2, 2, -2, -2));
    const int greyed = qGray(menu->palette().color(QPalette::Disabled, QPalette::Text).rgb());
    // The present file's text must be dark, and the missing one's no darker than the style's
    // disabled grey less 16. For example, a disabled grey of 160 requires the missing entry's
    // darkest pixel to be 144 or more.
    QVERIFY2(there < 100 && gone >= greyed - 16,
             qPrintable(QStringLiteral("text %1, greyed text %2, the style's grey %3").arg(there).arg(gone).arg(greyed)));

    QSignalSpy errors(window.get(), &Form1::errorOccurred);
    entries.at(1)->trigger();
    menu->hide();
    // Triggering the missing entry gives exactly one error and loads nothing.
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), "Cannot read " + a + ": No such file or directory");
    // The 5 records are the 3 beacons of `a` and the 2 of `b`, kept from the earlier Open.
    QCOMPARE(window->Store().RecordCount(), 5);  // the records on show stay
    QCOMPARE(window->FileList(), QStringList({a, b}));
    QCOMPARE(RecentEntries(*window), QStringList{b});
    // The missing entry is taken off both the menu and the settings file; only `b`'s encoded path
    // remains.
    QCOMPARE(WindowSettings(m_settings).RecentFiles(), QList<QByteArray>{QFile::encodeName(b)});
}

void TestWindowSettings::nonUtf8NamesSurviveTheSettings()
{
    // The path is built as raw bytes, so the file name never passes through a QString.
    const std::string folder = QFile::encodeName(m_dir->path()).toStdString();
    const std::string capture = folder + "/caf\xe9.kss";
    WriteBytes(capture, CaptureBytes(3));
    // This window exists only for this statement. Its open records the entry, which the next
    // window reads from the file.
    NewWindow(m_settings)->OpenNativeCaptures({capture});

    auto window = NewWindow(m_settings);
    QSignalSpy errors(window.get(), &Form1::errorOccurred);
    // The settings hold exactly the bytes of the native path.
    QCOMPARE(WindowSettings(m_settings).RecentFiles(), QList<QByteArray>{QByteArray::fromStdString(capture)});
    // The result is discarded; the call only fills the menu so that it has an action to trigger.
    RecentEntries(*window);
    RecentMenu(*window)->actions().at(0)->trigger();
    QTRY_COMPARE(window->Store().RecordCount(), 3);
    QCOMPARE(errors.count(), 0);
    // The file is removed by its byte path, because QTemporaryDir cannot name it.
    std::filesystem::remove(capture);  // QTemporaryDir cannot remove what it cannot name
}

void TestWindowSettings::openDialogStartsInTheLastFolder()
{
    QVERIFY(QDir(m_dir->path()).mkdir("passes"));
    const QString capture = WriteCapture("passes/a.kss", 2);
    // A first window opens a capture in "passes" through the chooser, so that folder becomes the
    // last one used.
    Open(*NewWindow(m_settings), {capture});

    // No chooser is set here, so Open shows a real modal QFileDialog.
    auto window = std::make_unique<Form1>('.');  // with the program's own dialog
    window->UseSettingsFile(m_settings);
    window->show();
    QString startFolder;
    QTimer poll;
    // The dialog blocks inside trigger(). A 10 ms timer therefore polls for it, reads the folder
    // it starts in, and rejects it so that trigger() can return.
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(10);
    window->findChild<QAction*>("MenuFileOpen")->trigger();
    QCOMPARE(startFolder, m_dir->filePath("passes"));
    // The dialog was rejected, so nothing was loaded.
    QCOMPARE(window->Store().RecordCount(), 0);  // Cancel
}

void TestWindowSettings::positionIsRestoredOnlyOnAScreen_data()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QPoint>("kept");
    QTest::addColumn<bool>("restored");
    QTest::newRow("on the screen") << screen.topLeft() + QPoint(40, 30) << true;
    // bottomRight() is the last pixel, so this point leaves exactly 100×20 pixels of screen to its
    // right and below. On a 1920×1080 screen at 0,0 it is (1820,1060). The "half off the right"
    // row leaves only 51 pixels across, and "below" leaves 1 row.
    QTest::newRow("title bar's start in a corner") << screen.bottomRight() - QPoint(99, 19) << true;
    QTest::newRow("right of the screen") << QPoint(screen.right() + 10, screen.top() + 30) << false;
    QTest::newRow("title bar half off the right") << QPoint(screen.right() - 50, screen.top() + 30) << false;
    QTest::newRow("below the screen") << QPoint(screen.left() + 30, screen.bottom()) << false;
    QTest::newRow("above the screen") << QPoint(screen.left() + 30, screen.top() - 10) << false;
    QTest::newRow("far left, as of a screen taken away") << QPoint(-3000, screen.top() + 30) << false;
}

void TestWindowSettings::positionIsRestoredOnlyOnAScreen()
{
    QFETCH(QPoint, kept);
    QFETCH(bool, restored);
    // The position that a window without stored settings takes; rows that are not restored must
    // open here.
    const QPoint centred = Form1('.').pos();
    QSize size;
    {
        auto window = NewWindow(m_settings);
        window->show();
        size = window->size();
        window->move(kept);
        // Checks that the move took effect before its position is stored.
        QCOMPARE(window->pos(), kept);
        window->close();
    }
    auto window = NewWindow(m_settings);
    // Only the second window shows whether the stored position was accepted.
    QCOMPARE(window->pos(), restored ? kept : centred);
    window->show();
    // Compared after show(), once the window has its final size.
    QCOMPARE(window->size(), size);  // only the place is kept: the window's size stays its own
}

void TestWindowSettings::damagedOrUnwritableSettingsAreIgnored_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("writable");
    QByteArray rubbish;
    // 4096 bytes of a fixed pattern, the same on every run, that are not a valid settings file.
    for (int i = 0; i < 4096; ++i)
        rubbish += static_cast<char>((i * 7919 + 13) % 256);
    // Every value has the wrong type: an oversized recent-file count, a path given as a size, and
    // an empty path.
    const QByteArray wrongKinds = "[General]\nposition=north\nlastFolder=@Point(1 2)\nlastServer=@Rect(1 2 3 4)\n"
                                  "[recentFiles]\nsize=99999999\n1\\path=@Size(3 4)\n2\\path=\n";
    QTest::newRow("rubbish") << "qalix-decoder.conf" << rubbish << true;
    QTest::newRow("values of the wrong kinds") << "qalix-decoder.conf" << wrongKinds << true;
    QTest::newRow("folder is a plain file") << "plain/qalix-decoder.conf" << QByteArray() << false;
    QTest::newRow("settings file is a folder") << "folder" << QByteArray() << false;
    QTest::newRow("folder without write permission") << "locked/qalix-decoder.conf" << QByteArray() << false;
}

void TestWindowSettings::damagedOrUnwritableSettingsAreIgnored()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, writable);
    const QString settingsFile = m_dir->filePath(name);
    if (name.startsWith("plain/"))
        WriteBytes(QFile::encodeName(m_dir->filePath("plain")).toStdString(), {});
    if (name == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir("folder"));
    if (name.startsWith("locked/")) {
        // The permission check cannot hold for root, so this row is skipped.
        if (::geteuid() == 0)
            QSKIP("root writes into any folder");
        QVERIFY(QDir(m_dir->path()).mkdir("locked"));
        // Read and enter only, so no settings file can be created inside.
        QVERIFY(QFile::setPermissions(m_dir->filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    }
    // The rows with empty content write no settings file.
    if (!content.isEmpty()) {
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    const QString capture = WriteCapture("a.kss", 3);
    const QPoint centred = Form1('.').pos();
    {
        auto window = NewWindow(settingsFile);
        // Unusable settings leave the window at its default position with no recent entries.
        QCOMPARE(window->pos(), centred);
        QCOMPARE(RecentEntries(*window), QStringList());
        window->show();
        Open(*window, {capture});
        QCOMPARE(window->Store().RecordCount(), 3);
        // Even when nothing can be stored, the opened capture is offered for the rest of the run.
        QCOMPARE(RecentEntries(*window), QStringList{capture});  // kept for this run at least
        window->close();
    }
    auto window = NewWindow(settingsFile);
    // After a restart the capture is remembered only if the file could be written. A damaged file
    // is replaced by a readable one.
    QCOMPARE(RecentEntries(*window), writable ? QStringList{capture} : QStringList());
    Open(*window, {capture});
    QCOMPARE(window->Store().RecordCount(), 3);
    // Gives back write permission so that QTemporaryDir can delete "locked". On the other rows
    // there is no such folder.
    QFile::setPermissions(m_dir->filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// QTEST_MAIN creates the QApplication and runs the private slots. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
