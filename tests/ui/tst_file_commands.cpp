// SPDX-License-Identifier: MIT
// The window's file commands on real capture files: Open (through the chooser
// seam), the load with its event passes, Write TLM File and Write CSV File.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support/frame_builder.h"
#include "ui/info_window.h"
#include "ui/main_window.h"

using namespace qalix;
using namespace qalix::test;

namespace {

// A beacon that says which it is: field 2 (the command counter) holds `number`,
// field 5 (battery voltage) the raw byte number % 256.
Bytes NumberedBeacon(int number)
{
    Bytes frame = BeaconFrame();
    SetAt(frame, 28, static_cast<std::uint8_t>(number & 0xFF));
    SetAt(frame, 29, static_cast<std::uint8_t>(number >> 8));
    SetAt(frame, 45, static_cast<std::uint8_t>(number % 256));
    return frame;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read " + path.toUtf8() + ">");
}

}  // namespace

class TestFileCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOneThenThreeCaptures();
    void cancelChangesNothing();
    void unreadableCaptureIsNamedAndOthersRead();
    void beaconsBeyondTheStoreAreCounted();
    void reportAndCsvMatchExpectedFiles_data();
    void reportAndCsvMatchExpectedFiles();
    void reportNeedsAnInputFile();
    void writeFailuresAreReported();
    void commandsWorkInTheMiddleOfALoad();
    void operatorKeepsWorkingDuringALoad();
    void exitEndsALoadAtOnce();
    void closingStopsALoad();
    void droppedFilesAreOpened();
    void sampleSession();

private:
    // Writes `count` numbered beacons from `first` on, each after `padding`
    // frames of another station, into a file of the temporary folder.
    QString WriteCapture(const QString& name, int first, int count, int padding = 0)
    {
        Bytes bytes;
        const Bytes other = KissEncode(UiFrame("N0CALL", 0, "QALIX7", 200));
        for (int n = first; n < first + count; ++n) {
            for (int p = 0; p < padding; ++p)
                Append(bytes, other);
            Append(bytes, KissEncode(NumberedBeacon(n)));
        }
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }
    void Choose(const QStringList& paths)
    {
        m_window->SetCaptureChooser([this, paths](QWidget*) {
            ++m_dialogs;
            return paths;
        });
    }
    void Open(const QStringList& paths)
    {
        Choose(paths);
        Action("MenuFileOpen")->trigger();
    }
    template <class T>
    T* Find(const QString& name) { return m_window->findChild<T*>(name); }
    QString Text(const QString& name) { return Find<QLineEdit>(name)->text(); }
    QAction* Action(const char* name) { return m_window->findChild<QAction*>(name); }
    // The command counter of the record on show: its number in the capture set.
    QString ShownNumber() { return Text("Text1(2)"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_window;
    QString m_oldDir;
    int m_dialogs = 0;
};

void TestFileCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_dialogs = 0;
    m_window = std::make_unique<Form1>('.');
    m_window->show();
}

void TestFileCommands::cleanup()
{
    m_window.reset();
    QDir::setCurrent(m_oldDir);
    m_dir.reset();
}

void TestFileCommands::opensOneThenThreeCaptures()
{
    const QString a = WriteCapture("a.kss", 1, 4);
    Open({a});
    QCOMPARE(m_window->FileList(), QStringList{a});
    QCOMPARE(m_window->CurrentInputFile(), a);
    QCOMPARE(Text("Text4"), a);
    QCOMPARE(m_window->Store().RecordCount(), 4);
    QCOMPARE(Text("Text2"), QString("#1 / 4"));
    QCOMPARE(ShownNumber(), QString("1"));
    QCOMPARE(m_window->ChartField(), 5);
    QVERIFY(Find<QRadioButton>("Option1(5)")->isChecked());
    QVERIFY(Find<QScrollBar>("HScroll1")->isEnabled());
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);

    const QString b = WriteCapture("b.kss", 5, 6);
    const QString c = WriteCapture("c.kss", 11, 2);
    Find<QScrollBar>("HScroll1")->setValue(3);
    Open({b, a, c});  // the dialog's order, not the names'
    QCOMPARE(m_window->FileList(), QStringList({b, a, c}));
    QCOMPARE(m_window->CurrentInputFile(), c);
    QCOMPARE(Text("Text4"), c);
    QCOMPARE(m_window->Store().RecordCount(), 12);
    QCOMPARE(Find<QScrollBar>("HScroll1")->maximum(), 12);
    QCOMPARE(Text("Text2"), QString("#3 / 12"));  // the navigator keeps its place
    const int order[] = {5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 11, 12};
    for (int k = 1; k <= 12; ++k)
        QCOMPARE(*m_window->Store().Record(k).Value(2), double(order[k - 1]));
}

void TestFileCommands::cancelChangesNothing()
{
    Open({});
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(m_window->Store().RecordCount(), 0);
    QCOMPARE(m_window->CurrentInputFile(), QString());
    QCOMPARE(Text("Text4"), QString());
    QVERIFY(!Find<QScrollBar>("HScroll1")->isEnabled());

    const QString a = WriteCapture("a.kss", 1, 5);
    Open({a});
    Find<QScrollBar>("HScroll1")->setValue(4);
    QFile::remove(a);  // a second reading would now fail
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    Open({});
    QCOMPARE(errors.count(), 0);
    QCOMPARE(m_window->Store().RecordCount(), 5);
    QCOMPARE(m_window->FileList(), QStringList{a});
    QCOMPARE(Text("Text2"), QString("#4 / 5"));
    QCOMPARE(ShownNumber(), QString("4"));
}

void TestFileCommands::unreadableCaptureIsNamedAndOthersRead()
{
    const QString a = WriteCapture("a.kss", 1, 3);
    const QString missing = m_dir->filePath("gone/missing.kss");
    const QString folder = m_dir->path();
    const QString c = WriteCapture("c.kss", 4, 2);
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    Open({a, missing, folder, c});
    QCOMPARE(errors.count(), 1);
    const QStringList lines = errors.at(0).at(0).toString().split('\n');
    QCOMPARE(lines, QStringList({"Cannot read " + missing + ": No such file or directory",
                                 "Cannot read " + folder + ": Is a directory"}));
    QCOMPARE(m_window->Store().RecordCount(), 5);
    QCOMPARE(*m_window->Store().Record(4).Value(2), 4.0);
    QCOMPARE(m_window->CurrentInputFile(), c);
    QCOMPARE(Text("Text2"), QString("#1 / 5"));
    QCOMPARE(ShownNumber(), QString("1"));  // the panel is refilled after the failure
}

void TestFileCommands::beaconsBeyondTheStoreAreCounted()
{
    const QString a = WriteCapture("a.kss", 1, 600);
    const QString b = WriteCapture("b.kss", 601, 403);
    QSignalSpy notices(m_window.get(), &Form1::noticeOccurred);
    Open({a, b});
    QCOMPARE(m_window->Store().RecordCount(), 1000);
    QCOMPARE(notices.count(), 1);
    QVERIFY2(notices.at(0).at(0).toString().startsWith("3 further beacons were left out"),
             qPrintable(notices.at(0).at(0).toString()));
    Find<QScrollBar>("HScroll1")->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(Text("Text2"), QString("#1000 / 1000"));
    QCOMPARE(ShownNumber(), QString("1000"));

    Open({a});  // a new command starts a new count
    QCOMPARE(notices.count(), 1);
    QCOMPARE(m_window->Store().RecordCount(), 600);
}

void TestFileCommands::reportAndCsvMatchExpectedFiles_data()
{
    QTest::addColumn<char>("decimalPoint");
    QTest::addColumn<QString>("expected");
    QTest::newRow("decimal point") << '.' << "point";
    QTest::newRow("decimal comma") << ',' << "comma";
}

void TestFileCommands::reportAndCsvMatchExpectedFiles()
{
    QFETCH(char, decimalPoint);
    QFETCH(QString, expected);
    m_window = std::make_unique<Form1>(decimalPoint);
    // Two beacons with every byte from the address on set, so all 33 fields carry a value.
    Bytes bytes;
    for (int n = 0; n < 2; ++n) {
        Bytes frame = NumberedBeacon(300 + n);
        for (int pos = 30; pos <= 225; ++pos)
            if (pos != 45)
                SetAt(frame, pos, static_cast<std::uint8_t>((pos * 7 + n * 13) % 256));
        Append(bytes, KissEncode(frame));
    }
    const QString capture = m_dir->filePath("pass.2.kss");
    {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    Choose({capture});
    Action("MenuFileOpen")->trigger();
    Find<QScrollBar>("HScroll1")->setValue(2);

    Action("WriteTLMFile")->trigger();
    const QString report = m_dir->filePath("pass.tlm");
    QCOMPARE(Text("Text4"), report + " written");
    QCOMPARE(ReadAll(report), ReadAll(QStringLiteral(QALIX_UI_TEST_DATA "/report_%1.tlm").arg(expected)));

    Action("WriteCSVFile")->trigger();
    QCOMPARE(Text("Text4"), report + " written");  // the CSV export leaves the status line alone
    QCOMPARE(ReadAll(m_dir->filePath("all_qalix.csv")),
             ReadAll(QStringLiteral(QALIX_UI_TEST_DATA "/all_qalix_%1.csv").arg(expected)));
}

void TestFileCommands::reportNeedsAnInputFile()
{
    Open({});
    Action("WriteTLMFile")->trigger();
    QCOMPARE(Text("Text4"), QString("no input file"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
}

void TestFileCommands::writeFailuresAreReported()
{
    const QString a = WriteCapture("a.kss", 1, 2);
    Open({a});
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);

    // A folder standing where the file should go fails for any user, root included.
    QVERIFY(QDir(m_dir->path()).mkdir("a.tlm"));
    QVERIFY(QDir(m_dir->path()).mkdir("all_qalix.csv"));
    Action("WriteTLMFile")->trigger();
    Action("WriteCSVFile")->trigger();
    QCOMPARE(errors.count(), 2);
    QVERIFY2(errors.at(0).at(0).toString().startsWith("Cannot open " + m_dir->filePath("a.tlm") + " for writing: "),
             qPrintable(errors.at(0).at(0).toString()));
    QVERIFY2(errors.at(1).at(0).toString().startsWith("Cannot open all_qalix.csv for writing: "),
             qPrintable(errors.at(1).at(0).toString()));
    QCOMPARE(Text("Text4"), a);

    // A capture whose report name is its own name is never written over.
    const QString own = WriteCapture("b.tlm", 1, 2);
    const QByteArray before = ReadAll(own);
    Open({own});
    Action("WriteTLMFile")->trigger();
    QCOMPARE(errors.count(), 3);
    QCOMPARE(errors.at(2).at(0).toString(), "Cannot write " + own + ": it is the capture itself");
    QCOMPARE(ReadAll(own), before);
    QCOMPARE(Text("Text4"), own);
}

void TestFileCommands::commandsWorkInTheMiddleOfALoad()
{
    // About 2.5 MiB each: a dozen blocks, a pass after every one.
    const QString a = WriteCapture("a.kss", 1, 60, 200);
    const QString b = WriteCapture("b.kss", 61, 60, 200);
    m_window->SetEventInterval(std::chrono::milliseconds(0));
    int passes = 0, csvLines = -1, countAtCsv = 0;
    bool openedDuringLoad = false;
    connect(m_window.get(), &Form1::loadProgress, this, [&](qint64 read, qint64 total) {
        ++passes;
        QCOMPARE(m_window->cursor().shape(), Qt::WaitCursor);
        QVERIFY(!Action("MenuFileOpen")->isEnabled());
        const int count = m_window->Store().RecordCount();
        if (csvLines < 0 && read > total / 2 && count > 61) {
            // In the second file: step back into the first one and export what is there.
            auto* navigator = Find<QScrollBar>("HScroll1");
            QVERIFY(navigator->isEnabled());
            navigator->setValue(2);
            QCOMPARE(ShownNumber(), QString("2"));
            QCOMPARE(Text("Text2"), QStringLiteral("#2 / %1").arg(count));
            Action("WriteCSVFile")->trigger();
            csvLines = int(ReadAll("all_qalix.csv").count("\r\n"));
            countAtCsv = count;
            m_window->OpenCaptures({a});  // no second Open during a load
            openedDuringLoad = m_window->Store().RecordCount() < count;
        }
    });
    Choose({a, b});
    Action("MenuFileOpen")->trigger();
    QVERIFY2(passes > 10, qPrintable(QString::number(passes)));
    QCOMPARE(csvLines, 1 + countAtCsv);
    QVERIFY(countAtCsv < 120);
    QVERIFY(!openedDuringLoad);
    QCOMPARE(m_window->Store().RecordCount(), 120);
    QCOMPARE(Text("Text2"), QString("#2 / 120"));
    QVERIFY(Action("MenuFileOpen")->isEnabled());
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
}

// Whatever the operator does between two passes of a load, the load ends whole.
void TestFileCommands::operatorKeepsWorkingDuringALoad()
{
    const QString a = WriteCapture("a.kss", 1, 60, 200);
    m_window->SetEventInterval(std::chrono::milliseconds(0));
    bool done = false;
    connect(m_window.get(), &Form1::loadProgress, this, [&] {
        if (done || Find<QScrollBar>("HScroll1")->maximum() < 5)
            return;
        done = true;
        for (int i = 0; i < 30; ++i)
            Action("MnuInfo")->trigger();
        // A dragged thumb shows its record when it is let go.
        auto* navigator = Find<QScrollBar>("HScroll1");
        navigator->setSliderDown(true);
        navigator->setSliderPosition(4);
        navigator->setSliderDown(false);
        QCOMPARE(ShownNumber(), QString("4"));
        Action("WriteTLMFile")->trigger();
        QCOMPARE(Text("Text4"), m_dir->filePath("a.tlm") + " written");
        QVERIFY(ReadAll(m_dir->filePath("a.tlm")).contains("Cmds Since Boot                 4         "));
        Find<QRadioButton>("Option1(7)")->click();
        Find<QCheckBox>("Check1")->click();
    });
    Open({a});
    QVERIFY(done);
    int infoWindows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        infoWindows += qobject_cast<Info*>(w) && w->isVisible();
    QCOMPARE(infoWindows, 1);
    QCOMPARE(m_window->Store().RecordCount(), 60);
    QCOMPARE(m_window->ChartField(), 5);  // the end of the load selects field 5 again
    QCOMPARE(Text("Text2"), QString("#4 / 60"));
    QCOMPARE(ShownNumber(), QString("4"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Info*>(w))
            delete w;
}

void TestFileCommands::exitEndsALoadAtOnce()
{
    const QString a = WriteCapture("a.kss", 1, 60, 50);
    m_window->SetEventInterval(std::chrono::milliseconds(0));
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    int passesAfterExit = 0;
    bool exited = false;
    connect(m_window.get(), &Form1::loadProgress, this, [&] {
        if (exited)
            ++passesAfterExit;
        else if (m_window->Store().RecordCount() > 0) {
            exited = true;
            Action("MenuFileExit")->trigger();
        }
    });
    Choose({a, a});
    Action("MenuFileOpen")->trigger();
    QVERIFY(exited);
    QCOMPARE(passesAfterExit, 0);
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->IsLoading());
    QVERIFY(m_window->Store().RecordCount() < 60);
    // No end of load followed: nothing was selected or shown.
    QCOMPARE(m_window->ChartField(), 0);
    QCOMPARE(ShownNumber(), QString());
    QCOMPARE(errors.count(), 0);
}

void TestFileCommands::closingStopsALoad()
{
    const QString a = WriteCapture("a.kss", 1, 60, 50);
    m_window->SetEventInterval(std::chrono::milliseconds(0));
    bool closed = false;
    connect(m_window.get(), &Form1::loadProgress, this, [&] {
        if (!closed && m_window->Store().RecordCount() > 0) {
            closed = true;
            m_window->close();
        }
    });
    Choose({a, a});
    Action("MenuFileOpen")->trigger();
    QVERIFY(closed);
    QVERIFY(!m_window->IsLoading());
    QVERIFY(m_window->Store().RecordCount() < 60);
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);

    // Shown again, the window loads as before.
    m_window->show();
    Action("MenuFileOpen")->trigger();
    QCOMPARE(m_window->Store().RecordCount(), 120);
}

void TestFileCommands::droppedFilesAreOpened()
{
    const QString a = WriteCapture("a.kss", 1, 3);
    const QString b = WriteCapture("b.kss", 4, 2);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    QTRY_COMPARE(m_window->Store().RecordCount(), 5);
    QCOMPARE(m_window->FileList(), QStringList({a, b}));
    QCOMPARE(m_window->CurrentInputFile(), b);
}

// A whole session on the bundled sample, as an operator runs it; the sanitizer
// build checks it for leaks and memory errors.
void TestFileCommands::sampleSession()
{
    const QString sample = m_dir->filePath("pass.kss");
    QVERIFY(QFile::copy(QStringLiteral(QALIX_SAMPLE_CAPTURE), sample));
    Open({sample});
    QCOMPARE(m_window->Store().RecordCount(), 150);
    Find<QScrollBar>("HScroll1")->setValue(75);
    Find<QRadioButton>("Option1(6)")->click();
    Find<QCheckBox>("Check1")->click();
    Find<QRadioButton>("Option1(14)")->click();
    Action("MnuInfo")->trigger();
    Action("WriteCSVFile")->trigger();
    Action("WriteTLMFile")->trigger();
    QCOMPARE(ReadAll("all_qalix.csv").count("\r\n"), 151);
    QCOMPARE(ReadAll(m_dir->filePath("pass.tlm")).count("\r\n"), 19);
    Action("MenuFileExit")->trigger();
    QVERIFY(!m_window->isVisible());
}

QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
