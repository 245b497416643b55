// SPDX-License-Identifier: MIT
// The window's file commands on real capture files: Open (through the chooser
// seam), the load with its event passes, Write TLM File and Write CSV File.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QTimer>
#include <QWindow>

#include "support/frame_builder.h"
#include "support/temp_dir.h"
#include "ui/info_window.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace qalix;
using namespace qalix::test;

namespace {

// `count` numbered beacons from `first` on, each after `padding` frames of another station.
Bytes CaptureBytes(int first, int count, int padding = 0)
{
    // Each beacon and each padding frame is KISS-encoded on its own, so the result is a run of
    // separate frames. With first 1, count 3 and padding 2 it holds other, other, beacon 1, other,
    // other, beacon 2, other, other, beacon 3: nine frames. A count of 0 gives an empty byte
    // string.
    Bytes bytes;
    // The padding frame is encoded once, outside the loops, and appended as often as needed. It
    // comes from another station, so it adds bytes but no records: 60 beacons with 200 padding
    // frames each still load as 60 records in the tests below.
    const Bytes other = KissEncode(UiFrame("N0CALL", 0, "QALIX7", 200));
    // The loop runs over beacon numbers, not indexes, so the last beacon written is first + count
    // - 1; CaptureBytes(601, 403) ends with beacon 1003.
    for (int n = first; n < first + count; ++n) {
        for (int p = 0; p < padding; ++p)
            Append(bytes, other);
        Append(bytes, KissEncode(NumberedBeacon(n)));
    }
    return bytes;
}

// The writer of a FIFO: once a reader holds it open and `delay` has passed,
// it writes `bytes` and then pauses with the FIFO open for `hold`, or until
// it is destroyed.
class FifoWriter {
public:
    // The thread starts in the initializer. The lambda captures path, bytes and the durations by
    // value, so the caller's arguments may go away at once. Run reads its own copies through the
    // references it is given.
    FifoWriter(std::string path, Bytes bytes, std::chrono::milliseconds delay, std::chrono::milliseconds hold)
        : thread_([this, path, bytes, delay, hold] { Run(path, bytes, delay, hold); })
    {
    }
    // Setting finished_ under the lock and then notifying wakes Run out of whichever wait it is
    // in, so destruction does not sit out the delay or the hold. Run holds the mutex except inside
    // its waits, so a flag set between two waits is seen at the next wait's predicate check. join
    // then waits until the thread has closed the FIFO.
    ~FifoWriter()
    {
        {
            const std::lock_guard lock(mutex_);
            finished_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void Run(const std::string& path, const Bytes& bytes, std::chrono::milliseconds delay,
             std::chrono::milliseconds hold)
    {
        // The lock is held for the whole run and released only inside wait_for. That is what lets
        // the destructor change finished_ and be heard at every wait.
        std::unique_lock lock(mutex_);
        const auto finished = [this] { return finished_; };
        // wait_for with a predicate returns true only once finished_ is set, so a writer destroyed
        // during the delay returns before opening anything. With a zero delay it checks the flag
        // once and goes on.
        if (wake_.wait_for(lock, delay, finished))
            return;
        int fd = -1;
        // Without a reader the opening fails at once (ENXIO); try again until one comes.
        while ((fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
            if (wake_.wait_for(lock, std::chrono::milliseconds(10), finished))
                return;
        // A short write is only warned about. With O_NONBLOCK a write to a FIFO whose buffer is
        // full can take part of the bytes or none instead of blocking the thread.
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            qWarning("the FIFO took only part of the bytes");
        // The FIFO stays open for hold after the write, so the reading side gets no end of file in
        // that time and a load waiting for more bytes keeps waiting. The destructor cuts the hold
        // short.
        wake_.wait_for(lock, hold, finished);
        ::close(fd);
    }

    // Guards finished_; Run holds it between waits and the destructor takes it only to set the
    // flag.
    std::mutex mutex_;
    std::condition_variable wake_;
    // Set only by the destructor and used as the predicate of every wait in Run.
    bool finished_ = false;
    std::thread thread_;  // last: it starts once the members above exist
};

// A file that cannot be opened gives a marker text with its path, not an empty array. Two
// unreadable files therefore never compare equal as two empty contents, and a failing comparison
// shows which path was missing.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read " + path.toUtf8() + ">");
}

}  // namespace

// init gives every test a fresh temporary folder as its working directory and a shown window. The
// helpers reach widgets and actions by object name, and they answer the Open command through the
// window's chooser seam instead of a real dialog.
class TestFileCommands : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensOneThenThreeCaptures();
    void cancelChangesNothing();
    void unreadableCaptureIsNamedAndOthersRead();
    void beaconsBeyondTheStoreAreCounted();
    void raisedLimitKeepsEveryRecordWorking();
    void openDialogOffersTheCaptureFilters();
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
    void navigatorKeepsItsPlaceAcrossALongLoad();
    void liveSourcesNeverHoldTheWindow_data();
    void liveSourcesNeverHoldTheWindow();
    void nonUtf8NamesReachTheFileSystem();
    void longErrorMessageFitsTheScreen_data();
    void longErrorMessageFitsTheScreen();
    void longSentenceIsShownWhole();
    void csvNeverReplacesALoadedCapture();
    void reportNeedsARecord_data();
    void reportNeedsARecord();
    void relativeNamesAreNamedInFull();

private:
    // Writes `count` numbered beacons from `first` on, each after `padding`
    // frames of another station, into a file of the temporary folder.
    QString WriteCapture(const QString& name, int first, int count, int padding = 0)
    {
        const Bytes bytes = CaptureBytes(first, count, padding);
        const QString path = m_dir->filePath(name);
        QFile file(path);
        // Every caller relies on the file existing, so a capture that cannot be written ends the
        // whole run at once.
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        // The full path is returned, and tests compare it with FileList, CurrentInputFile and the
        // Text4 status line.
        return path;
    }
    void Choose(const QStringList& paths)
    {
        // The chooser stands in for the window's file dialog. Each Open command calls it once,
        // m_dialogs counts those calls, and an empty list plays the part of Cancel.
        m_window->SetCaptureChooser([this, paths](QWidget*) {
            ++m_dialogs;
            return paths;
        });
    }
    void Open(const QStringList& paths)
    {
        Choose(paths);
        // The menu action is triggered rather than a window method called, so the command takes
        // the same path as the operator's Open.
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
    // The working directory from before init, restored in cleanup.
    QString m_oldDir;
    // Chooser calls since init; cancelChangesNothing expects exactly one per Open.
    int m_dialogs = 0;
};

void TestFileCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    // The working directory becomes the temporary folder because the CSV export and relative names
    // land there. Tests read all_qalix.csv and open a.kss without naming a folder.
    QDir::setCurrent(m_dir->path());
    m_dialogs = 0;
    // The decimal point '.' serves most tests. Tests that need another separator or record limit
    // build their own window in place of this one.
    m_window = std::make_unique<Form1>('.');
    m_window->show();
}

void TestFileCommands::cleanup()
{
    // The window goes first, while the folder still exists. The old working directory comes back
    // before the folder is removed, so the next test does not start inside a removed folder.
    m_window.reset();
    QDir::setCurrent(m_oldDir);
    m_dir.reset();
}

void TestFileCommands::opensOneThenThreeCaptures()
{
    // Beacons 1 to 4 in one file give four records, the first on show, field 5 charted, the
    // navigator enabled and the arrow cursor back once the load ends.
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
    // The navigator is set to record 3 before the second Open. The later check of #3 / 12 shows
    // that a new load keeps that place instead of going back to record 1.
    Find<QScrollBar>("HScroll1")->setValue(3);
    Open({b, a, c});  // the dialog's order, not the names'
    QCOMPARE(m_window->FileList(), QStringList({b, a, c}));
    QCOMPARE(m_window->CurrentInputFile(), c);
    QCOMPARE(Text("Text4"), c);
    QCOMPARE(m_window->Store().RecordCount(), 12);
    QCOMPARE(Find<QScrollBar>("HScroll1")->maximum(), 12);
    QCOMPARE(Text("Text2"), QString("#3 / 12"));  // the navigator keeps its place
    // Records follow the order the chooser returned: b holds beacons 5 to 10, a holds 1 to 4 and c
    // holds 11 and 12. Value 2 of each record holds its beacon number, so record 7 is beacon 1.
    const int order[] = {5, 6, 7, 8, 9, 10, 1, 2, 3, 4, 11, 12};
    for (int k = 1; k <= 12; ++k)
        QCOMPARE(*m_window->Store().Record(k).Value(2), double(order[k - 1]));
}

void TestFileCommands::cancelChangesNothing()
{
    // An empty list stands for Cancel: the chooser is asked once and nothing is loaded, so there
    // is no input file and the navigator stays disabled.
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
    // Cancelling after a load neither rereads the removed file nor clears the store. So there is
    // no error, and record 4 of 5 is still on show.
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
    // A path in a folder that does not exist and the temporary folder itself are two kinds of
    // unreadable capture, placed between two good ones.
    const QString missing = m_dir->filePath("gone/missing.kss");
    const QString folder = m_dir->path();
    const QString c = WriteCapture("c.kss", 4, 2);
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    Open({a, missing, folder, c});
    // Both failures arrive as one error signal for the command, one line per capture, in the order
    // they were chosen, each with the system's error text.
    QCOMPARE(errors.count(), 1);
    const QStringList lines = errors.at(0).at(0).toString().split('\n');
    QCOMPARE(lines, QStringList({"Cannot read " + missing + ": No such file or directory",
                                 "Cannot read " + folder + ": Is a directory"}));
    // The three beacons of a and the two of c are kept, so record 4 is c's first beacon, number 4,
    // and the last good file becomes the current input.
    QCOMPARE(m_window->Store().RecordCount(), 5);
    QCOMPARE(*m_window->Store().Record(4).Value(2), 4.0);
    QCOMPARE(m_window->CurrentInputFile(), c);
    QCOMPARE(Text("Text2"), QString("#1 / 5"));
    QCOMPARE(ShownNumber(), QString("1"));  // the panel is refilled after the failure
}

void TestFileCommands::beaconsBeyondTheStoreAreCounted()
{
    // 600 plus 403 beacons is 1003, three over the window's default limit of 1000, so a single
    // notice counts the three left out.
    const QString a = WriteCapture("a.kss", 1, 600);
    const QString b = WriteCapture("b.kss", 601, 403);
    QSignalSpy notices(m_window.get(), &Form1::noticeOccurred);
    Open({a, b});
    QCOMPARE(m_window->Store().RecordCount(), 1000);
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.at(0).at(0).toString(),
             QString("3 further beacons were left out: the window keeps the first 1000 records. Start qalix-decoder "
                     "with --max-records N to keep up to 1000000; qalix-export has no limit."));
    Find<QScrollBar>("HScroll1")->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(Text("Text2"), QString("#1000 / 1000"));
    QCOMPARE(ShownNumber(), QString("1000"));

    Open({a});  // a new command starts a new count
    QCOMPARE(notices.count(), 1);
    QCOMPARE(m_window->Store().RecordCount(), 600);
}

// qalix-decoder --max-records 5000: navigator, panel, chart and CSV take them all.
void TestFileCommands::raisedLimitKeepsEveryRecordWorking()
{
    // This window, built with a limit of 5000, replaces the one from init; resetting the pointer
    // destroys the old one.
    m_window = std::make_unique<Form1>('.', 5000);
    m_window->show();
    QSignalSpy notices(m_window.get(), &Form1::noticeOccurred);
    // 3000 plus 2003 gives 5003 beacons, again three over the limit, this time the raised one.
    Open({WriteCapture("a.kss", 1, 3000), WriteCapture("b.kss", 3001, 2003)});
    QCOMPARE(m_window->Store().RecordCount(), 5000);
    QCOMPARE(notices.count(), 1);
    QVERIFY2(notices.at(0).at(0).toString().startsWith("3 further beacons were left out: the window keeps the first 5000 records."),
             qPrintable(notices.at(0).at(0).toString()));
    auto* navigator = Find<QScrollBar>("HScroll1");
    QCOMPARE(navigator->maximum(), 5000);
    navigator->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(Text("Text2"), QString("#5000 / 5000"));
    QCOMPARE(ShownNumber(), QString("5000"));
    navigator->setValue(4321);
    QCOMPARE(ShownNumber(), QString("4321"));
    // More records than the chart has pixel columns: each column keeps its lowest and highest value.
    QChart* chart = Find<QChartView>("MSChart1")->chart();
    auto* line = qobject_cast<QLineSeries*>(chart->series().at(0));
    QVERIFY(line->count() > 0 && line->count() <= 5000);
    QCOMPARE(line->at(line->count() - 1).x() <= 5000, true);
    auto* recordAxis = qobject_cast<QValueAxis*>(chart->axes(Qt::Horizontal).at(0));
    // The record axis ends half a record past the last one, at 5000.5, so the final point is not
    // drawn on the edge.
    QCOMPARE(recordAxis->max(), 5000.5);
    Action("WriteCSVFile")->trigger();
    const QByteArray csv = ReadAll("all_qalix.csv");
    // The CSV has one line more than there are records: 5000 records give 5001 CRLF endings.
    QCOMPARE(csv.count("\r\n"), 5001);
    // chopped(2) drops the final CRLF, so the last piece after splitting on line feeds is the last
    // record rather than an empty string. The record's fields are separated by semicolons.
    const QList<QByteArray> last = csv.chopped(2).split('\n').last().split(';');
    QCOMPARE(last.at(1), QByteArray("5000.00"));  // the command counter of record 5000
}

// The Open dialog offers KISS logs, text files, all files and text frame logs.
void TestFileCommands::openDialogOffersTheCaptureFilters()
{
    QStringList filters;
    // trigger below enters the modal dialog's own event loop, and this zero-delay timer runs
    // inside it. QTRY_VERIFY waits for the dialog to become the active modal widget, then the
    // filters are read and the dialog rejected so trigger returns.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    m_window = std::make_unique<Form1>('.');  // with its own file dialog
    m_window->show();
    Action("MenuFileOpen")->trigger();
    QCOMPARE(filters, QStringList({"Log Files (*.kss)", "Text Files (*.txt)", "All Files (*)",
                                   "Frame Logs (*.csv *.txt *.hex)"}));
    // A rejected dialog loads nothing, just like an empty chooser list.
    QCOMPARE(m_window->Store().RecordCount(), 0);
}

void TestFileCommands::reportAndCsvMatchExpectedFiles_data()
{
    // Each row builds a window with that decimal separator and compares its report and CSV with
    // the expected files whose names end in point or comma.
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
        // Bytes 30 to 225 get a pattern that differs between the two beacons: at position 30
        // beacon 300 gets 210 and beacon 301 gets 223. Byte 45 is left as the beacon builder made
        // it.
        for (int pos = 30; pos <= 225; ++pos)
            if (pos != 45)
                SetAt(frame, pos, static_cast<std::uint8_t>((pos * 7 + n * 13) % 256));
        Append(bytes, KissEncode(frame));
    }
    // The report takes its name from the capture, and as the check below shows, pass.2.kss gives
    // pass.tlm, not pass.2.tlm.
    const QString capture = m_dir->filePath("pass.2.kss");
    {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    Choose({capture});
    Action("MenuFileOpen")->trigger();
    // Record 2 goes on show; the report is written for the record on show.
    Find<QScrollBar>("HScroll1")->setValue(2);

    Action("WriteTLMFile")->trigger();
    const QString report = m_dir->filePath("pass.tlm");
    // After a report is written, the status line shows the report's path followed by written.
    QCOMPARE(Text("Text4"), report + " written");
    QCOMPARE(ReadAll(report), ReadAll(QStringLiteral(QALIX_UI_TEST_DATA "/report_%1.tlm").arg(expected)));

    Action("WriteCSVFile")->trigger();
    QCOMPARE(Text("Text4"), report + " written");  // the CSV export leaves the status line alone
    // The CSV goes to all_qalix.csv in the working directory, whatever the capture is called.
    QCOMPARE(ReadAll(m_dir->filePath("all_qalix.csv")),
             ReadAll(QStringLiteral(QALIX_UI_TEST_DATA "/all_qalix_%1.csv").arg(expected)));
}

void TestFileCommands::reportNeedsAnInputFile()
{
    // Cancel on a fresh window leaves no input file, so Write TLM File only sets the status line
    // and writes nothing at all into the folder.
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
    // Each failed write sends its own error, the report first and then the CSV. The status line
    // keeps the capture's path instead of a written notice.
    QCOMPARE(errors.count(), 2);
    QVERIFY2(errors.at(0).at(0).toString().startsWith("Cannot open " + m_dir->filePath("a.tlm") + " for writing: "),
             qPrintable(errors.at(0).at(0).toString()));
    QVERIFY2(errors.at(1).at(0).toString().startsWith("Cannot open " + m_dir->filePath("all_qalix.csv") + " for writing: "),
             qPrintable(errors.at(1).at(0).toString()));
    QCOMPARE(Text("Text4"), a);

    // A capture whose report name is its own name is never written over.
    const QString own = WriteCapture("b.tlm", 1, 2);
    const QByteArray before = ReadAll(own);
    Open({own});
    Action("WriteTLMFile")->trigger();
    QCOMPARE(errors.count(), 3);
    // The report name of b.tlm would be b.tlm itself, so the command refuses before opening the
    // file and names the capture in its error.
    QCOMPARE(errors.at(2).at(0).toString(), "Cannot write " + own + ": it is the capture itself");
    QCOMPARE(ReadAll(own), before);
    QCOMPARE(Text("Text4"), own);
}

void TestFileCommands::commandsWorkInTheMiddleOfALoad()
{
    // About 2.5 MiB each: a dozen blocks, a pass after every one.
    const QString a = WriteCapture("a.kss", 1, 60, 200);
    const QString b = WriteCapture("b.kss", 61, 60, 200);
    // A zero interval makes the load hand over to events as often as it can. Each pass emits
    // loadProgress, where the handler below runs in the middle of the load.
    m_window->SetEventInterval(std::chrono::milliseconds(0));
    int passes = 0, csvLines = -1, countAtCsv = 0;
    bool openedDuringLoad = false;
    connect(m_window.get(), &Form1::loadProgress, this, [&](qint64 read, qint64 total) {
        ++passes;
        QCOMPARE(m_window->cursor().shape(), Qt::WaitCursor);
        QVERIFY(!Action("MenuFileOpen")->isEnabled());
        const int count = m_window->Store().RecordCount();
        // The step is taken once, past half the bytes and with more than 61 records. Because a
        // holds 60 beacons, that means b has started.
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
            // Had that Open been taken, the store would have been restarted with a's 60 records at
            // most, fewer than count.
            openedDuringLoad = m_window->Store().RecordCount() < count;
        }
    });
    Choose({a, b});
    Action("MenuFileOpen")->trigger();
    QVERIFY2(passes > 10, qPrintable(QString::number(passes)));
    // The CSV written mid-load holds exactly the records there at that moment, plus one line.
    QCOMPARE(csvLines, 1 + countAtCsv);
    // Fewer than 120 records at the export shows it really ran before b was read to its end.
    QVERIFY(countAtCsv < 120);
    QVERIFY(!openedDuringLoad);
    QCOMPARE(m_window->Store().RecordCount(), 120);
    // Record 2, chosen in the middle of the load, is still on show after the load ends.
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
        // The handler acts once, and only after the navigator reaches 5, so that record 4 exists
        // to be shown.
        if (done || Find<QScrollBar>("HScroll1")->maximum() < 5)
            return;
        done = true;
        // Thirty Info commands in a row while loading must still leave just one visible Info
        // window, counted after the load.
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
        // The report is written for record 4 while the load goes on, and its counter line shows 4.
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
    // Info windows are top-level widgets of their own, so the test deletes them itself, and later
    // tests do not count them.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<Info*>(w))
            delete w;
}

void TestFileCommands::exitEndsALoadAtOnce()
{
    // Sixty beacons, each after 50 padding frames, opened twice: a load long enough to be stopped
    // in its first file.
    const QString a = WriteCapture("a.kss", 1, 60, 50);
    m_window->SetEventInterval(std::chrono::milliseconds(0));
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    int passesAfterExit = 0;
    bool exited = false;
    // The first pass that has a record triggers Exit. Any pass after that is counted, and the test
    // expects none.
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
    // Fewer than 60 records means the load ended before even its first copy of a was read.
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
            // The window is closed from inside a pass, while the load is running.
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
    // The chooser still returns a twice, so the full load after showing the window again gives 120
    // records.
    Action("MenuFileOpen")->trigger();
    QCOMPARE(m_window->Store().RecordCount(), 120);
}

void TestFileCommands::droppedFilesAreOpened()
{
    const QString a = WriteCapture("a.kss", 1, 3);
    const QString b = WriteCapture("b.kss", 4, 2);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // The drag enter must be accepted, or a real drop would never be delivered; here it is sent
    // directly and its acceptance checked.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    // QTRY_COMPARE keeps the event loop running, because the load the drop starts may finish
    // later.
    QTRY_COMPARE(m_window->Store().RecordCount(), 5);
    QCOMPARE(m_window->FileList(), QStringList({a, b}));
    // The files load in drop order, and the last one becomes the current input.
    QCOMPARE(m_window->CurrentInputFile(), b);
}

// A whole session on the bundled sample, as an operator runs it; the sanitizer
// build checks it for leaks and memory errors.
void TestFileCommands::sampleSession()
{
    const QString sample = m_dir->filePath("pass.kss");
    QVERIFY(QFile::copy(QStringLiteral(QALIX_SAMPLE_CAPTURE), sample));
    Open({sample});
    // The bundled sample holds 150 records, so the CSV below has 151 lines; the report for record
    // 75 has 19.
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
    // Exit hides the window, as in the other Exit tests.
    Action("MenuFileExit")->trigger();
    QVERIFY(!m_window->isVisible());
}

// The event passes of a load split it anywhere; the position the operator
// chose stays where it was.
void TestFileCommands::navigatorKeepsItsPlaceAcrossALongLoad()
{
    const QString a = WriteCapture("a.kss", 1, 900, 20);  // about 4 MiB: many blocks
    Open({a});
    // Moves to the last record, 900, before reopening the same file.
    Find<QScrollBar>("HScroll1")->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(Text("Text2"), QString("#900 / 900"));

    m_window->SetEventInterval(std::chrono::milliseconds(0));
    int passes = 0;
    connect(m_window.get(), &Form1::loadProgress, this, [&] { ++passes; });
    // The reopened load refills the records pass by pass, yet the navigator must end on 900 as
    // before.
    Open({a});
    QVERIFY2(passes > 5, qPrintable(QString::number(passes)));
    QCOMPARE(Text("Text2"), QString("#900 / 900"));
    QCOMPARE(ShownNumber(), QString("900"));
}

void TestFileCommands::liveSourcesNeverHoldTheWindow_data()
{
    QTest::addColumn<QString>("source");  // "FIFO", or a device
    QTest::addColumn<int>("beacons");     // the FIFO's writer sends these, then pauses
    QTest::addColumn<bool>("byExit");     // "Exit", or the close box
    QTest::newRow("FIFO whose writer pauses, Exit") << "FIFO" << 3 << true;
    QTest::newRow("FIFO whose writer pauses, close box") << "FIFO" << 3 << false;
    QTest::newRow("FIFO without a writer, Exit") << "FIFO" << 0 << true;
    QTest::newRow("FIFO without a writer, close box") << "FIFO" << 0 << false;
    // /dev/zero never ends, so its load stops only by Exit or the close box, and it yields no
    // beacons.
    QTest::newRow("endless device, Exit") << "/dev/zero" << 0 << true;
    QTest::newRow("endless device, close box") << "/dev/zero" << 0 << false;
}

// A capture that keeps the load waiting or never ends: the window answers
// in passes, refuses a second Open, and Exit or the close box end the
// program at once, as when it was started with the capture's name.
void TestFileCommands::liveSourcesNeverHoldTheWindow()
{
    QFETCH(QString, source);
    QFETCH(int, beacons);
    QFETCH(bool, byExit);
    // For a device, the row's source string is the path itself.
    QString path = source;
    std::optional<FifoWriter> writer;
    if (source == "FIFO") {
        path = m_dir->filePath("live.fifo");
        // The FIFO is made before the writer starts; the writer keeps trying to open it until the
        // window opens it for reading.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // Without a writer, one comes only after 5 s: a load that waits for it ends then.
        const auto delay = std::chrono::milliseconds(beacons > 0 ? 0 : 5000);
        // After writing, the writer keeps the FIFO open for 5 s, so the load sees no end of input
        // and waits, which is the case under test.
        writer.emplace(QFile::encodeName(path).toStdString(), CaptureBytes(1, beacons), delay,
                       std::chrono::milliseconds(5000));
    }
    const QString other = WriteCapture("other.kss", 1, 2);
    int passes = 0;
    bool stopped = false;
    bool secondOpenTaken = false;
    QElapsedTimer sinceStop;
    connect(m_window.get(), &Form1::loadProgress, this, [&] {
        // The handler acts once: after five passes and with every beacon the writer sent in the
        // store. With no beacons the record check passes at once.
        if (stopped || ++passes < 5 || m_window->Store().RecordCount() < beacons)
            return;
        stopped = true;
        // A second Open during the live load must be refused, which shows as an unchanged file
        // list.
        m_window->OpenCaptures({other});
        secondOpenTaken = m_window->FileList() != QStringList{path};
        // The clock starts before Exit or close, so the time until exec returns can be measured.
        sinceStop.start();
        if (byExit)
            Action("MenuFileExit")->trigger();
        else
            m_window->windowHandle()->close();
    });
    QTimer start;
    start.setSingleShot(true);
    // The Open runs from a timer inside exec, so the load and all its passes happen in the test's
    // own event loop.
    connect(&start, &QTimer::timeout, m_window.get(), [&] { m_window->OpenCaptures({path}); });
    start.start(0);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If nothing stops the load within 15 s, the watchdog ends exec with status 1, and the status
    // check below fails.
    connect(&watchdog, &QTimer::timeout, this, [] { QCoreApplication::exit(1); });
    watchdog.start(15000);
    // exec returns when Exit or the close box end the program; a status of 0 means the watchdog
    // did not end it.
    const int status = QApplication::exec();
    const qint64 ms = sinceStop.isValid() ? sinceStop.elapsed() : -1;
    // Destroying the writer before the checks wakes it out of its hold, so its thread is joined at
    // once.
    writer.reset();
    QVERIFY2(stopped, "the load held the window");
    QCOMPARE(status, 0);
    // The program must end within a second of the stop, long before the writer's 5 s hold would
    // have run out.
    QVERIFY2(ms < 1000, qPrintable(QStringLiteral("the program ended %1 ms after the stop").arg(ms)));
    QVERIFY(!secondOpenTaken);
    QCOMPARE(m_window->Store().RecordCount(), beacons);
    QVERIFY(!m_window->IsLoading());
    QVERIFY(!m_window->isVisible());
}

// Names that are no valid text in the user's encoding come from the command
// line as the system's own bytes and reach the file system unchanged.
void TestFileCommands::nonUtf8NamesReachTheFileSystem()
{
    const std::string folder = QFile::encodeName(m_dir->path()).toStdString();
    // The name is built from raw bytes and never passes through QString, so it reaches the file
    // system exactly as written.
    const std::string name = "caf\xe9.kss";
    WriteBytes(folder + "/" + name, CaptureBytes(1, 3));
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    // Both names reach one file, once by its absolute path and once relative to the working
    // directory, so three beacons twice give 6 records.
    m_window->OpenNativeCaptures({folder + "/" + name, name});  // the second from the working directory
    QCOMPARE(errors.count(), 0);
    QCOMPARE(m_window->Store().RecordCount(), 6);
    Action("WriteTLMFile")->trigger();
    // The report name keeps the capture's raw bytes and changes only the suffix.
    QVERIFY(std::filesystem::exists(folder + "/caf\xe9.tlm"));
    // QTemporaryDir cannot remove what it cannot name.
    std::filesystem::remove(folder + "/caf\xe9.tlm");
    std::filesystem::remove(folder + "/" + name);
}

void TestFileCommands::longErrorMessageFitsTheScreen_data()
{
    QTest::addColumn<int>("captures");
    QTest::addColumn<int>("nameLength");
    QTest::newRow("300 unreadable captures") << 300 << 12;
    QTest::newRow("a name of 4000 characters") << 1 << 4000;
}

void TestFileCommands::longErrorMessageFitsTheScreen()
{
    QFETCH(int, captures);
    QFETCH(int, nameLength);
    QStringList paths;
    for (int i = 0; i < captures; ++i)
        paths << m_dir->filePath(QStringLiteral("gone/%1").arg(i).leftJustified(nameLength, 'x'));
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    Open(paths);
    QCOMPARE(errors.count(), 1);  // one message for the command
    const QString message = errors.at(0).at(0).toString();
    // One line per capture, so 300 captures give 299 line feeds.
    QCOMPARE(message.count('\n'), captures - 1);

    // FittingMessageBox must keep even these messages within the available screen.
    std::unique_ptr<QMessageBox> box(FittingMessageBox(QMessageBox::Warning, message, m_window.get()));
    const QSize size = box->sizeHint();
    const QRect screen = m_window->screen()->availableGeometry();
    QVERIFY2(size.width() <= screen.width() && size.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2 on a screen of %3 x %4")
                            .arg(size.width()).arg(size.height()).arg(screen.width()).arg(screen.height())));
    QCOMPARE(box->detailedText(), message);  // every name is still there to read
    // The visible text still begins with the first failure; line breaks are read as spaces for
    // this check.
    QVERIFY2(box->text().replace('\n', ' ').startsWith("Cannot read /"), qPrintable(box->text()));
}

// A long sentence is shown whole, for the box to wrap: only words too long for
// a line, such as paths, lose their middle.
void TestFileCommands::longSentenceIsShownWhole()
{
    const QString path = "/" + QString(200, 'p') + ".kss";
    const QString sentence = "154135 further beacons were left out: the window keeps the first 1000 records. Start "
                             "qalix-decoder with --max-records N to keep up to 1000000; qalix-export has no limit.";
    const int screenWidth = m_window->screen()->availableGeometry().width();
    auto shownWidth = [](QMessageBox& shown) {  // the box wraps its text as it is shown
        shown.show();
        QCoreApplication::processEvents();
        return shown.width();
    };
    std::unique_ptr<QMessageBox> box(FittingMessageBox(QMessageBox::Information, sentence, m_window.get()));
    // The sentence has no word too long for a line, so it is shown unchanged and has no detailed
    // text.
    QCOMPARE(box->text(), sentence);
    QVERIFY(box->detailedText().isEmpty());
    QCOMPARE_LE(shownWidth(*box), screenWidth);
    box.reset(FittingMessageBox(QMessageBox::Warning, "Cannot read " + path + ": No such file", m_window.get()));
    const QString shown = box->text().replace('\n', ' ');
    QVERIFY2(shown.startsWith("Cannot read /ppp") && shown.endsWith("pp.kss: No such file"), qPrintable(shown));
    // U+2026 is the ellipsis that takes the place of the middle of the 205-character path.
    QVERIFY(box->text().contains(QChar(0x2026)));
    QCOMPARE(box->detailedText(), "Cannot read " + path + ": No such file");
    QCOMPARE_LE(shownWidth(*box), screenWidth);
}

void TestFileCommands::csvNeverReplacesALoadedCapture()
{
    // The capture is given the CSV export's own file name, all_qalix.csv.
    const QString capture = WriteCapture("all_qalix.csv", 1, 3);
    const QByteArray before = ReadAll(capture);
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    // The same file under two names: absolute, and relative to the working directory that init
    // made the temporary folder.
    for (const QString& name : {capture, QString("all_qalix.csv")}) {  // also named from the working directory
        Open({WriteCapture("a.kss", 1, 2), name});
        Action("WriteCSVFile")->trigger();
        QCOMPARE(errors.count(), 1);
        // In both cases the error names the capture by its absolute path, and the file keeps its
        // bytes.
        QCOMPARE(errors.takeFirst().at(0).toString(), "Cannot write " + capture + ": it is one of the captures");
        QCOMPARE(ReadAll(capture), before);
    }
    Open({WriteCapture("a.kss", 1, 2)});  // once no longer loaded, it is written over
    Action("WriteCSVFile")->trigger();
    QCOMPARE(errors.count(), 0);
    // The two records of the rewritten a.kss plus one line give 3 CRLF endings.
    QCOMPARE(ReadAll(capture).count("\r\n"), 3);
}

void TestFileCommands::reportNeedsARecord_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("beacons");
    // -1 marks a capture that is never written, so opening it fails.
    QTest::newRow("missing capture") << "gone.kss" << -1;
    QTest::newRow("capture without beacons") << "empty.kss" << 0;
}

void TestFileCommands::reportNeedsARecord()
{
    QFETCH(QString, name);
    QFETCH(int, beacons);
    Open({WriteCapture("a.kss", 1, 2)});  // a record on show first
    const QString capture = beacons < 0 ? m_dir->filePath(name) : WriteCapture(name, 1, beacons);
    // Opening a missing or empty capture leaves no record on show, though a.kss had two, so the
    // report is refused.
    Open({capture});
    Action("WriteTLMFile")->trigger();
    QCOMPARE(Text("Text4"), QString("no record to write"));
    // No .tlm file is written at all: neither a.tlm nor one for the new capture.
    QCOMPARE(QDir(m_dir->path()).entryList({"*.tlm"}, QDir::Files), QStringList());
}

void TestFileCommands::relativeNamesAreNamedInFull()
{
    WriteCapture("a.kss", 1, 2);
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    // Relative names from the chooser are kept as full paths in the working directory, even for a
    // file that does not exist, and the error names it in full as well.
    Open({"a.kss", "gone.kss"});
    QCOMPARE(m_window->FileList(), QStringList({m_dir->filePath("a.kss"), m_dir->filePath("gone.kss")}));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).toString(),
             "Cannot read " + m_dir->filePath("gone.kss") + ": No such file or directory");
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test, with
// init before it and cleanup after it.
QTEST_MAIN(TestFileCommands)
#include "tst_file_commands.moc"
