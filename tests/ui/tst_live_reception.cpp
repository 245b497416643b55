// SPDX-License-Identifier: MIT
// The window receiving live from a KISS server that the test runs on the
// loopback: frames however the stream is cut, lost and refused connections,
// the navigator following the newest record, the recording, Exit.
#include <memory>
#include <vector>

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "commands/live_session.h"
#include "commands/record_feed.h"
#include "support/frame_builder.h"
#include "ui/connect_dialog.h"
#include "ui/live_receiver.h"
#include "ui/main_window.h"

using namespace qalix;
using namespace qalix::test;

namespace {

// Runs the window against a KISS server that each test starts on the loopback, checking records,
// status line, navigator, chart and recording file as frames arrive. TestServer listens on a free
// port, accepts the window's connection and writes bytes built by Framed, Beacons and Slice, so a
// test decides exactly how the stream is cut. Connect ties the steps together: the window is told
// the address, the server takes the connection, and the status line "Text4" must report it. init
// makes a temporary directory current, so recordings and written reports land there. ReadRecords
// rebuilds a recording's records through RecordFeed, so tests compare them with StoredRecords of
// the window's store.
constexpr std::uint64_t kServerTime = 1772359200302;  // 2026-03-01T10:00:00.302Z

// Concatenates each frame's KISS encoding in list order; an empty list gives empty bytes. Lets a
// test put timestamp frames and beacons into one write.
Bytes Framed(const std::vector<Bytes>& frames)
{
    Bytes bytes;
    for (const Bytes& frame : frames)
        Append(bytes, KissEncode(frame));
    return bytes;
}

// Beacons `first` to `last`, numbered, without timestamp frames.
Bytes Beacons(int first, int last)
{
    Bytes bytes;
    // The range is inclusive, so Beacons(4, 5) gives two frames and first > last gives none.
    for (int n = first; n <= last; ++n)
        Append(bytes, KissEncode(NumberedBeacon(n)));
    return bytes;
}

// Copies the half-open range [from, to); callers keep to within size. Tests use it to cut one
// encoded frame in two, such as its first 100 bytes and the rest, to send an unfinished frame.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to)
{
    // The casts turn the unsigned offsets into iterator differences.
    return Bytes(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to));
}

// A capture's records as the window's Open reads them.
std::vector<BeaconRecord> ReadRecords(const QString& path)
{
    QFile file(path);
    // A recording that cannot be read ends the whole run, not just the current test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    const QByteArray bytes = file.readAll();
    // A capacity of one million, the highest --max-records accepts, so no record of a test's
    // recording is left out while reading it.
    RecordStore store(1'000'000);
    RecordSequence sequence;
    RecordFeed feed(store, sequence);
    // The whole file goes in as one chunk; Finish follows because the input ends there.
    feed.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size())});
    feed.Finish();
    std::vector<BeaconRecord> records;
    // Records are numbered from 1 to RecordCount, so index k - 1 of the result is record k.
    for (int k = 1; k <= store.RecordCount(); ++k)
        records.push_back(store.Record(k));
    return records;
}

// The same 1-based copy as ReadRecords, taken from a store in memory, so the two can be compared
// with QCOMPARE.
std::vector<BeaconRecord> StoredRecords(const RecordStore& store)
{
    std::vector<BeaconRecord> records;
    for (int k = 1; k <= store.RecordCount(); ++k)
        records.push_back(store.Record(k));
    return records;
}

// The KISS server of a modem, run by the test in its own event loop.
class TestServer {
public:
    TestServer()
    {
        // Port 0 lets the system choose a free port, which Port and Address then report.
        if (!server_.listen(QHostAddress::LocalHost, 0))
            qFatal("cannot listen on the loopback");
    }
    quint16 Port() const { return server_.serverPort(); }
    // The same form the window prints in its status lines, so tests build expected messages from
    // it.
    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
    /// The next connection the window makes, once it has made it.
    bool Accept()
    {
        // Waits up to 5 s and returns false if the window never connects.
        if (!QTest::qWaitFor([this] { return server_.hasPendingConnections(); }, 5000))
            return false;
        // After a reconnect this replaces client_ with the new socket, so Send, Close and
        // ClientGone act on the newest connection.
        client_ = server_.nextPendingConnection();
        // Together with flush in Send, this makes the one-byte writes of the first test arrive as
        // separate segments.
        client_->setSocketOption(QAbstractSocket::LowDelayOption, 1);  // each write its own segment
        return true;
    }
    void Send(const Bytes& bytes)
    {
        // Needs a prior successful Accept, as client_ starts null.
        client_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        client_->flush();
    }
    /// The window has closed the connection.
    bool ClientGone()
    {
        // True once the socket reports UnconnectedState within 5 s, which happens after the
        // window's side closes.
        return QTest::qWaitFor([this] { return client_->state() == QAbstractSocket::UnconnectedState; }, 5000);
    }
    // A close from this side is what the window reports as "closed by the server".
    void Close() { client_->close(); }
    // Exposed so a test can check that no connection ever arrived.
    QTcpServer& Listener() { return server_; }

private:
    QTcpServer server_;
    QTcpSocket* client_ = nullptr;  // owned by server_
};

}  // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after each one, and
// feeds the rows of the _data slot to the test of the same name.
class TestLiveReception : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void frameSentOneBytePerSegmentKeepsTheServersTime();
    void tenFramesInOneSegmentGetTheirArrivalTime();
    void connectionLostMidFrameComesBack();
    void refusedConnectionIsShownAndRetried();
    void navigatorFollowsOnlyFromTheLastRecord();
    void recordingReopensWithTheSameRecords();
    void openWaitsButWritingWorksWhileLive();
    void exitOrCloseEndsTheRecordingWhole_data();
    void exitOrCloseEndsTheRecordingWhole();
    void recordingThatCannotBeOpenedIsReported();
    void recordingThatCannotBeWrittenEndsTheReception();
    void recordLimitAppliesLive();
    void connectCommandRemembersTheServer();
    void connectDialogTakesHostAndPort();
    void commandLine();

private:
    bool Connect(TestServer& server)
    {
        // Short-circuits in order: true only if the window accepts the address, the server sees
        // the connection and the status line starts with "Connected to " within 5 s.
        return m_window->ConnectToServer(server.Address()) && server.Accept() &&
               QTest::qWaitFor([this] { return Text("Text4").startsWith("Connected to "); }, 5000);
    }
    template <class T>
    T* Find(const QString& name) { return m_window->findChild<T*>(name); }
    // Widgets are found by object name; a wrong name gives null and the call crashes.
    QString Text(const QString& name) { return Find<QLineEdit>(name)->text(); }
    QAction* Action(const char* name) { return m_window->findChild<QAction*>(name); }
    // The scroll bar that selects which record is shown.
    QScrollBar* Navigator() { return Find<QScrollBar>("HScroll1"); }
    QLineSeries* Line()
    {
        // qobject_cast gives null if series 0 of chart "MSChart1" is not a line series.
        return qobject_cast<QLineSeries*>(Find<QChartView>("MSChart1")->chart()->series().at(0));
    }
    // The records the window keeps; with a record limit this stays below what the recording holds.
    int Count() { return m_window->Store().RecordCount(); }
    // For NumberedBeacon records this field shows the beacon's number, as the tests compare it
    // with the n that was sent.
    QString ShownNumber() { return Text("Text1(2)"); }
    // The file the window currently records to or reads.
    QString Recording() { return m_window->CurrentInputFile(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_window;
    QString m_oldDir;
};

void TestLiveReception::init()
{
    // Making the temporary directory current puts recordings, all_qalix.csv and the .tlm reports
    // in it, and they go when it is reset.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldDir = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    m_window = std::make_unique<Form1>('.');
    m_window->show();
}

void TestLiveReception::cleanup()
{
    // The window goes first so it ends any reception and closes its recording before the directory
    // is restored and removed.
    m_window.reset();
    QDir::setCurrent(m_oldDir);
    m_dir.reset();
}

void TestLiveReception::frameSentOneBytePerSegmentKeepsTheServersTime()
{
    TestServer server;
    QVERIFY(Connect(server));
    // The recording is named qalix-, eight digits, T, six digits and Z, with .kss, in the current
    // directory.
    QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(m_dir->path()) + "/qalix-\\d{8}T\\d{6}Z\\.kss$")
                 .match(Recording())
                 .hasMatch(),
             qPrintable(Recording()));
    QCOMPARE(Text("Text4"), "Connected to " + server.Address() + ", recording to " + Recording());
    // No records yet: "#0 / 0".
    QCOMPARE(Text("Text2"), QString("#0 / 0"));
    // One byte per write with a 1 ms wait, so the window must join a frame cut at every byte; the
    // timestamp frame before beacon 7 makes the server's time its reception time.
    for (std::uint8_t b : Framed({TimestampFrame(kServerTime), NumberedBeacon(7)})) {
        server.Send({b});
        QTest::qWait(1);
    }
    QTRY_COMPARE(Count(), 1);
    QCOMPARE(m_window->Store().Record(1).receptionTime, std::optional<std::uint64_t>(kServerTime));
    QTRY_COMPARE(Text("Text2"), QString("#1 / 1"));
    // The tooltip gives the reception time in UTC with milliseconds.
    QCOMPARE(Find<QLineEdit>("Text2")->toolTip(), QString("received 2026-03-01T10:00:00.302Z"));
    QCOMPARE(ShownNumber(), QString("7"));
    QVERIFY(Navigator()->isEnabled());
    // Field 5 is charted, with one point for the one record.
    QCOMPARE(m_window->ChartField(), 5);
    QCOMPARE(Line()->count(), 1);
}

void TestLiveReception::tenFramesInOneSegmentGetTheirArrivalTime()
{
    TestServer server;
    QVERIFY(Connect(server));
    // With no timestamp frames, each record's time must fall between this reading and the one
    // taken after all ten arrived.
    const auto before = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    server.Send(Beacons(1, 10));
    QTRY_COMPARE(Count(), 10);
    const auto after = static_cast<std::uint64_t>(QDateTime::currentMSecsSinceEpoch());
    for (int k = 1; k <= 10; ++k) {
        const BeaconRecord& record = m_window->Store().Record(k);
        QCOMPARE(*record.Value(2), double(k));
        QVERIFY(record.receptionTime && *record.receptionTime >= before && *record.receptionTime <= after);
    }
    QTRY_COMPARE(Text("Text2"), QString("#10 / 10"));
    QCOMPARE(ShownNumber(), QString("10"));
    // The recording holds the times the window gave them.
    m_window->DisconnectFromServer();
    // Disconnecting first lets the recording be read back complete.
    QCOMPARE(ReadRecords(Recording()), StoredRecords(m_window->Store()));
}

// The half frame before the loss is no record; the next connection's frames are.
void TestLiveReception::connectionLostMidFrameComesBack()
{
    TestServer server;
    QVERIFY(Connect(server));
    const Bytes second = KissEncode(NumberedBeacon(2));
    Bytes first = Beacons(1, 1);
    // Beacon 1 whole plus the first 100 bytes of beacon 2's frame, so only one record can result.
    Append(first, Slice(second, 0, 100));
    server.Send(first);
    QTRY_COMPARE(Count(), 1);
    // Attached before the close, so the first change it sees is the lost-connection message.
    QSignalSpy statuses(Find<QLineEdit>("Text4"), &QLineEdit::textChanged);
    server.Close();
    QVERIFY(server.Accept());  // reconnected at once, to the same recording
    QTRY_VERIFY(Text("Text4").startsWith("Connected to "));
    QCOMPARE(statuses.at(0).at(0).toString(),
             "Connection to " + server.Address() + " lost: closed by the server; reconnecting");
    // Beacon 2's remaining bytes open the new connection; the count reaching 2 with record 2 being
    // beacon 3 shows they are not joined to the earlier half.
    Bytes resumed = Slice(second, 100, second.size());  // the modem's next connection starts mid-frame
    Append(resumed, Framed({TimestampFrame(kServerTime), NumberedBeacon(3)}));
    server.Send(resumed);
    QTRY_COMPARE(Count(), 2);
    QCOMPARE(*m_window->Store().Record(2).Value(2), 3.0);
    QCOMPARE(m_window->Store().Record(2).receptionTime, std::optional<std::uint64_t>(kServerTime));
    QTRY_COMPARE(Text("Text2"), QString("#2 / 2"));
    // The reconnect keeps writing to the same single recording.
    QCOMPARE(m_window->FileList(), QStringList{Recording()});
    m_window->DisconnectFromServer();
    QCOMPARE(ReadRecords(Recording()), StoredRecords(m_window->Store()));
}

// Nothing listens: the status line says so, and the window tries again after
// 2 s, then after 4 s, until the server comes.
void TestLiveReception::refusedConnectionIsShownAndRetried()
{
    quint16 port = 0;
    {
        // A server made and destroyed at once yields a port nobody listens on.
        TestServer gone;
        port = gone.Port();
    }
    const QString where = QStringLiteral("127.0.0.1:%1").arg(port);
    QVERIFY(m_window->ConnectToServer(where));
    QVERIFY(m_window->IsLive());
    QTRY_COMPARE(Text("Text4"), "Cannot connect to " + where + ": Connection refused; trying again in 2 s");
    // The 4 s timeout covers the 2 s wait before the second attempt.
    QTRY_COMPARE_WITH_TIMEOUT(Text("Text4"), "Cannot connect to " + where + ": Connection refused; trying again in 4 s",
                              4000);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost, port));
    // The 6 s timeout covers the 4 s wait before the next attempt.
    QTRY_VERIFY_WITH_TIMEOUT(Text("Text4").startsWith("Connected to " + where), 6000);
    QTRY_VERIFY(server.hasPendingConnections());
}

void TestLiveReception::navigatorFollowsOnlyFromTheLastRecord()
{
    TestServer server;
    QVERIFY(Connect(server));
    server.Send(Beacons(1, 3));
    QTRY_COMPARE(Count(), 3);
    QTRY_COMPARE(Text("Text2"), QString("#3 / 3"));
    QCOMPARE(ShownNumber(), QString("3"));

    // Moving off the last record means the new records must not move the view.
    Navigator()->setValue(1);  // the operator looks back
    server.Send(Beacons(4, 5));
    QTRY_COMPARE(Count(), 5);
    QTRY_COMPARE(Text("Text2"), QString("#1 / 5"));
    QCOMPARE(ShownNumber(), QString("1"));
    QCOMPARE(Navigator()->maximum(), 5);

    // Back at the maximum, following resumes, and the label updates at once.
    Navigator()->triggerAction(QAbstractSlider::SliderToMaximum);  // and comes back to the newest
    QCOMPARE(Text("Text2"), QString("#5 / 5"));
    server.Send(Beacons(6, 80));  // past the line's dots
    QTRY_COMPARE(Count(), 80);
    QTRY_COMPARE(Text("Text2"), QString("#80 / 80"));
    QCOMPARE(ShownNumber(), QString("80"));
    // The chart took every new point, in its place.
    QCOMPARE(Line()->count(), 80);
    // Point k - 1 holds x = k and the record's field 5, checked at the ends and in between.
    for (int k : {1, 5, 61, 80})
        QCOMPARE(Line()->at(k - 1), QPointF(k, *m_window->Store().Record(k).Value(5)));
    QVERIFY(!Line()->pointsVisible());

    // Check1 switches the chart to bars, which must also take records that arrive afterwards.
    Find<QCheckBox>("Check1")->click();  // as bars, the new ones too
    server.Send(Beacons(81, 85));
    QTRY_COMPARE(Text("Text2"), QString("#85 / 85"));
    auto* bars = qobject_cast<QBarSeries*>(Find<QChartView>("MSChart1")->chart()->series().at(1));
    // 85 records give 86 bar entries because index 0 comes before record 1, so record 85 is at
    // index 85.
    QCOMPARE(bars->barSets().at(0)->count(), 86);  // slot 0 stands left of record 1
    QCOMPARE(bars->barSets().at(0)->at(85), *m_window->Store().Record(85).Value(5));
}

// Live view, CSV and the recording opened later all hold the same records.
void TestLiveReception::recordingReopensWithTheSameRecords()
{
    TestServer server;
    QVERIFY(Connect(server));
    // Two writes 20 ms apart, each with a beacon before and one after a timestamp frame.
    server.Send(Framed({NumberedBeacon(1), TimestampFrame(kServerTime), NumberedBeacon(2)}));
    QTest::qWait(20);
    server.Send(Framed({NumberedBeacon(3), TimestampFrame(kServerTime + 1000), NumberedBeacon(4)}));
    QTRY_COMPARE(Count(), 4);
    Action("WriteCSVFile")->trigger();
    const QByteArray liveCsv = [] {
        QFile csv("all_qalix.csv");
        return csv.open(QIODevice::ReadOnly) ? csv.readAll() : QByteArray();
    }();
    // One more line end than the four records.
    QCOMPARE(liveCsv.count("\r\n"), 5);
    const std::vector<BeaconRecord> live = StoredRecords(m_window->Store());
    const QString recording = Recording();

    // Disconnecting from the menu names both the server and the recording in the status line.
    Action("MenuFileDisconnect")->trigger();
    QCOMPARE(Text("Text4"), "Disconnected from " + server.Address() + "; recorded to " + recording);
    QVERIFY(server.ClientGone());
    QVERIFY(!m_window->IsLive());
    // Opening the recording afterwards must give the same records as the live view.
    m_window->OpenCaptures({recording});
    QCOMPARE(StoredRecords(m_window->Store()), live);
    // Removing the first CSV ensures the one compared next was written from the reopened records.
    QFile::remove("all_qalix.csv");
    Action("WriteCSVFile")->trigger();
    QFile csv("all_qalix.csv");
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(), liveCsv);
}

void TestLiveReception::openWaitsButWritingWorksWhileLive()
{
    // A capture of beacons 100 and 101, written before connecting, to try opening while live.
    const QString capture = m_dir->filePath("a.kss");
    {
        QFile file(capture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const Bytes bytes = Beacons(100, 101);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    TestServer server;
    QVERIFY(Connect(server));
    server.Send(Beacons(1, 2));
    QTRY_COMPARE(Count(), 2);
    // While live, Open and Connect are disabled and only Disconnect is offered.
    QVERIFY(!Action("MenuFileOpen")->isEnabled());
    QVERIFY(!Action("MenuFileConnect")->isEnabled());
    QVERIFY(Action("MenuFileDisconnect")->isEnabled());
    // Opening while live is ignored: the store keeps its two live records.
    m_window->OpenCaptures({capture});
    QVERIFY(!m_window->ConnectToServer(server.Address()));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(capture)});
    // A dragged file is not accepted while live either.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(!enter.isAccepted());
    QCOMPARE(Count(), 2);

    // The report is named after the recording.
    Action("WriteTLMFile")->trigger();
    // The report path is the recording's with .kss replaced by .tlm.
    QString report = Recording();
    report.replace(".kss", ".tlm");
    QCOMPARE(Text("Text4"), report + " written");
    QVERIFY(QFile::exists(report));
    Action("WriteCSVFile")->trigger();
    QVERIFY(QFile::exists("all_qalix.csv"));

    m_window->DisconnectFromServer();
    QVERIFY(Action("MenuFileOpen")->isEnabled());
    QVERIFY(Action("MenuFileConnect")->isEnabled());
    QVERIFY(!Action("MenuFileDisconnect")->isEnabled());
    // After disconnecting, opening replaces the live records with the capture's.
    m_window->OpenCaptures({capture});
    QCOMPARE(Count(), 2);
    QCOMPARE(*m_window->Store().Record(1).Value(2), 100.0);
}

void TestLiveReception::exitOrCloseEndsTheRecordingWhole_data()
{
    QTest::addColumn<bool>("byExit");
    QTest::newRow("Exit") << true;
    QTest::newRow("close box") << false;
}

// A frame in progress is left out; the frames before it are recorded whole.
void TestLiveReception::exitOrCloseEndsTheRecordingWhole()
{
    QFETCH(bool, byExit);
    TestServer server;
    QVERIFY(Connect(server));
    Bytes bytes = Framed({TimestampFrame(kServerTime), NumberedBeacon(1), NumberedBeacon(2)});
    // Only the first 50 bytes of beacon 3's frame, so it is still in progress when the window
    // closes.
    Append(bytes, Slice(KissEncode(NumberedBeacon(3)), 0, 50));
    server.Send(bytes);
    QTRY_COMPARE(Count(), 2);
    const std::vector<BeaconRecord> live = StoredRecords(m_window->Store());
    const QString recording = Recording();
    // Both ways must hide the window, end reception and close the connection.
    if (byExit)
        Action("MenuFileExit")->trigger();
    else
        m_window->windowHandle()->close();
    QVERIFY(!m_window->isVisible());
    QVERIFY(!m_window->IsLive());
    QVERIFY(server.ClientGone());
    // The recording equals the kept records, so the partial beacon 3 is not in it.
    QCOMPARE(ReadRecords(recording), live);
    QFile file(recording);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // 0xC0 is KISS's frame delimiter, so the file ends at a frame boundary.
    QVERIFY(file.readAll().endsWith('\xC0'));
}

void TestLiveReception::recordingThatCannotBeOpenedIsReported()
{
    // Folders where the recordings of the next seconds would go.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Directories named as the default recordings from one second before to five after now, so
    // whichever second the window picks, its name is taken.
    for (int s = -1; s <= 5; ++s)
        QVERIFY(QDir().mkdir(QString::fromStdString(DefaultRecordingName(static_cast<std::uint64_t>(now + s * 1000)))));
    TestServer server;
    QSignalSpy errors(m_window.get(), &Form1::errorOccurred);
    // The connection fails before any attempt, with one errorOccurred carrying the message.
    QVERIFY(!m_window->ConnectToServer(server.Address()));
    QCOMPARE(errors.count(), 1);
    const QString message = errors.at(0).at(0).toString();
    QVERIFY2(QRegularExpression("^Cannot open " + QRegularExpression::escape(m_dir->path()) +
                                "/qalix-\\d{8}T\\d{6}Z\\.kss for writing: Is a directory$")
                 .match(message)
                 .hasMatch(),
             qPrintable(message));
    QCOMPARE(Text("Text4"), message);
    QVERIFY(!m_window->IsLive());
    QVERIFY(Action("MenuFileOpen")->isEnabled());
    // No connection is made when the recording cannot be opened.
    QVERIFY(!server.Listener().hasPendingConnections());
}

// No live view without its record on disk: the reception stops at once.
void TestLiveReception::recordingThatCannotBeWrittenEndsTheReception()
{
    // Writes to /dev/full fail with no space left on device.
    if (!QFile::exists("/dev/full"))
        QSKIP("no /dev/full");
    RecordStore store;
    LiveReceiver receiver(store);
    QSignalSpy failures(&receiver, &LiveReceiver::recordingFailed);
    TestServer server;
    // Start returns an empty string when it starts.
    QCOMPARE(receiver.Start(HostPort{"127.0.0.1", server.Port()}, "/dev/full"), QString());
    QVERIFY(server.Accept());
    QTRY_VERIFY(receiver.IsConnected());
    server.Send(Beacons(1, 3));
    QTRY_COMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), "Cannot write /dev/full: No space left on device; the connection to " +
                                                  server.Address() + " is closed");
    // No record is kept when it could not be written.
    QCOMPARE(store.RecordCount(), 0);
    QVERIFY(!receiver.IsRunning());
    QVERIFY(server.ClientGone());
}

void TestLiveReception::recordLimitAppliesLive()
{
    // The second argument limits the window to 5 records; this replaces the window made by init.
    m_window = std::make_unique<Form1>('.', 5);
    m_window->show();
    QSignalSpy notices(m_window.get(), &Form1::noticeOccurred);
    TestServer server;
    QVERIFY(Connect(server));
    server.Send(Beacons(1, 4));
    QTRY_COMPARE(Count(), 4);
    server.Send(Beacons(5, 6));
    // Beacons 5 and 6 pass the limit of 5, so one notice appears.
    QTRY_COMPARE(notices.count(), 1);
    server.Send(Beacons(7, 8));
    // Beacons 6, 7 and 8 are left out.
    QTRY_COMPARE(m_window->Store().LeftOut(), 3u);
    QCOMPARE(notices.count(), 1);  // once for the reception
    const QString notice = notices.at(0).at(0).toString();
    QVERIFY2(notice.startsWith("Further beacons are left out: the window keeps the first 5 records; " + Recording() +
                               " records them all."),
             qPrintable(notice));
    QVERIFY2(notice.contains("--max-records N") && notice.contains("qalix-export has no limit"), qPrintable(notice));
    QCOMPARE(Count(), 5);
    QTRY_COMPARE(Text("Text2"), QString("#5 / 5"));
    m_window->DisconnectFromServer();
    // The recording keeps all eight beacons despite the window's limit.
    QCOMPARE(ReadRecords(Recording()).size(), 8u);
}

void TestLiveReception::connectCommandRemembersTheServer()
{
    QStringList offered;
    QString answer;
    // Replaces the dialog: records the address offered and returns answer, where an empty answer
    // acts as Cancel.
    m_window->SetServerChooser([&](QWidget*, const QString& last) {
        offered << last;
        return answer;
    });
    // With answer empty this connect is cancelled.
    Action("MenuFileConnect")->trigger();  // Cancel
    QVERIFY(!m_window->IsLive());
    TestServer server;
    answer = server.Address();
    Action("MenuFileConnect")->trigger();
    QVERIFY(m_window->IsLive());
    QVERIFY(server.Accept());
    Action("MenuFileDisconnect")->trigger();
    answer.clear();
    Action("MenuFileConnect")->trigger();
    // The default is offered until a server has been used, then that server.
    QCOMPARE(offered, QStringList({"localhost:8001", "localhost:8001", server.Address()}));
    QCOMPARE(m_window->LiveServer(), server.Address());
}

void TestLiveReception::connectDialogTakesHostAndPort()
{
    // last is the address offered, host and port what the operator types (an empty host leaves
    // both untouched), server the expected result.
    struct Case {
        QString last, host;
        int port;
        QString server;
    };
    const Case cases[] = {
        {"localhost:8001", "", 0, "localhost:8001"},         // as offered
        {"[::1]:8100", "", 0, "[::1]:8100"},                 // an IPv6 address
        {"localhost:8001", "127.0.0.1", 8100, "127.0.0.1:8100"},
        {"localhost:8001", " [fe80::1] ", 9000, "[fe80::1]:9000"},
        {"localhost:8001", "127.0.0.1:8100", 8001, "127.0.0.1:8100"},  // pasted with its port
        {"nonsense", "modem", 8001, "modem:8001"},
    };
    for (const Case& c : cases) {
        ConnectDialog dialog(c.last);
        auto* host = dialog.findChild<QLineEdit*>("ServerHost");
        auto* port = dialog.findChild<QSpinBox*>("ServerPort");
        // A port typed with the host overrides the spin box, surrounding spaces are trimmed, and
        // IPv6 addresses keep their brackets.
        if (!c.host.isEmpty()) {
            host->setText(c.host);
            port->setValue(c.port);
        }
        QCOMPARE(dialog.Server(), c.server);
    }
    ConnectDialog dialog("localhost:8001");
    auto* connect = dialog.findChild<QPushButton*>("ConnectButton");
    QVERIFY(connect->isEnabled());
    // A blank host disables Connect.
    dialog.findChild<QLineEdit*>("ServerHost")->setText("  ");
    QVERIFY(!connect->isEnabled());
}

// qalix-decoder itself: a bad value ends it with status 2; --kiss receives and
// records from the start, every complete frame on disk even when it is killed.
void TestLiveReception::commandLine()
{
    QProcess decoder;
    decoder.setWorkingDirectory(m_dir->path());
    // 0 is below the allowed range, so the program stops with status 2 and its usage.
    decoder.start(QALIX_DECODER_PROGRAM, {"--max-records", "0"});
    QVERIFY(decoder.waitForFinished(10000));
    QCOMPARE(decoder.exitCode(), 2);
    const QByteArray error = decoder.readAllStandardError();  // after whatever the toolkit says of the session
    QVERIFY2(error.endsWith("qalix-decoder: --max-records needs a whole number from 1 to 1000000, not \"0\"\n"
                            "Usage: qalix-decoder [--max-records N] [CAPTURE... | --kiss HOST:PORT]\n"),
             error.constData());

    TestServer server;
    // With --kiss the program connects and records from the start.
    decoder.start(QALIX_DECODER_PROGRAM, {"--kiss", server.Address()});
    QVERIFY(server.Accept());
    server.Send(Framed({TimestampFrame(kServerTime), NumberedBeacon(1), NumberedBeacon(2)}));
    QString recording;
    // Polls until a qalix-*.kss file appears and reads back two records.
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList found = QDir(m_dir->path()).entryList({"qalix-*.kss"});
            recording = found.isEmpty() ? QString() : m_dir->filePath(found.at(0));
            return !recording.isEmpty() && ReadRecords(recording).size() == 2;
        },
        5000));
    // Killed without a clean end, the recording must still hold both frames, so it was written as
    // they arrived.
    decoder.kill();
    QVERIFY(decoder.waitForFinished(5000));
    const std::vector<BeaconRecord> records = ReadRecords(recording);
    QCOMPARE(records.size(), 2u);
    QCOMPARE(records[0].receptionTime, std::optional<std::uint64_t>(kServerTime));
}

QTEST_MAIN(TestLiveReception)
#include "tst_live_reception.moc"
