// SPDX-License-Identifier: MIT
#include "commands/export_command.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "commands/background_worker.h"
#include "commands/beacon_frames.h"
#include "commands/capture_file.h"
#include "commands/csv_format.h"
#include "commands/csv_line_writer.h"
#include "commands/frame_listing.h"
#include "commands/json_format.h"
#include "commands/live_export.h"
#include "commands/path_text.h"
#include "commands/report_format.h"
#include "commands/save_file.h"
#include "commands/text_buffer.h"
#include "decoder/address_check.h"
#include "decoder/field_text.h"

namespace qalix {

namespace {

constexpr const char* kUsage =
    "Usage: qalix-export [-o FILE] [--report N] [--time | --frames] [--format csv|json]\n"
    "                    [--keep-duplicates] CAPTURE...\n"
    "       qalix-export --kiss HOST:PORT [--record FILE] [--time] [--format csv|json]\n"
    "Reads QALIX capture logs in the order given and writes every beacon as a\n"
    "line of semicolon-separated values.\n"
    "\n"
    "  -o FILE            write the output to FILE (replaced only when complete);\n"
    "                     without it, or with -, to standard output\n"
    "  --report N         also write the report of record N beside the last capture\n"
    "  --time             begin each line with the beacon's reception time (UTC)\n"
    "  --frames           instead of the CSV, list every frame of the captures:\n"
    "                     capture, offset, length, command, addresses, reception\n"
    "                     time, what became of it and its framing faults,\n"
    "                     tab-separated\n"
    "  --format json      one JSON object per beacon and line (JSON Lines) instead\n"
    "                     of the CSV: record, received (UTC or null), station\n"
    "                     where known, and every value as a number (\".\" always,\n"
    "                     every digit) or null, under the keys listed below\n"
    "  --keep-duplicates  keep every line of text logs, also the same frame\n"
    "                     received by several stations\n"
    "  --kiss HOST:PORT   read a KISS stream live from a TCP server (a modem:\n"
    "                     8001 for direwolf, 8100 for gr-satellites) and write a\n"
    "                     line per beacon as it arrives, until Ctrl-C; every\n"
    "                     frame is recorded in a capture log\n"
    "  --record FILE      the recording (default qalix-YYYYMMDDTHHMMSSZ.kss here)\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Captures are KISS logs (AX.25 frames between 0xC0 bytes) or text frame logs,\n"
    "told apart by their content. A text frame log holds one frame per line in\n"
    "hex, fields split at \"|\": database exports \"time|HEX\" and\n"
    "\"time|HEX|observation|station\", hex logs \"time | len: N | A0 82 ...\" and\n"
    "bare hex lines; the time is UTC, \"YYYY-MM-DD HH:MM:SS\" with an optional\n"
    "fraction. Blank lines and lines starting with # are skipped. A text log\n"
    "whose every frame has a time is taken oldest first, and the same frame seen\n"
    "again within 60 s (another station) becomes no second record.\n"
    "\n"
    "A summary line per capture goes to standard error. Exit status: 0 all\n"
    "done, 1 a capture could not be read or an output not written, 2 usage error.\n";

struct ExportOptions {
    std::string output = "-";
    std::optional<int> reportRecord;
    bool receptionTime = false;
    bool frames = false;
    bool keepDuplicates = false;
    bool json = false;
    std::optional<std::string> kissServer;
    std::string recording;
    bool outputGiven = false;
    std::vector<std::string> captures;
};

std::optional<int> ParseRecordNumber(const std::string& text)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < 1)
        return std::nullopt;
    return n;
}

bool TakesValue(const std::string& option)
{
    return option == "-o" || option == "--report" || option == "--kiss" || option == "--record" || option == "--format";
}

// --help and --version win over anything else on the line, except where they
// are the value of an option (`-o --version` names a file) or follow "--".
std::optional<std::string> HelpOrVersion(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] == "--help")
            return std::string(kUsage) + "\nKeys of --format json (units in brackets):\n" + JsonKeysHelp();
        if (args[i] == "--version")
            return std::string("qalix-export ") + kVersion + "\n";
        if (TakesValue(args[i]))
            ++i;
    }
    return std::nullopt;
}

// Returns the usage error, or "" when `options` was filled.
std::string ParseArguments(const std::vector<std::string>& args, ExportOptions& options)
{
    bool onlyCaptures = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyCaptures || arg == "-" || arg.empty() || arg[0] != '-') {
            options.captures.push_back(arg);
        } else if (arg == "--") {
            onlyCaptures = true;
        } else if (arg == "--time") {
            options.receptionTime = true;
        } else if (arg == "--frames") {
            options.frames = true;
        } else if (arg == "--keep-duplicates") {
            options.keepDuplicates = true;
        } else if (TakesValue(arg)) {
            if (i + 1 == args.size())
                return "option " + arg + " needs a value";
            const std::string& value = args[++i];
            if (arg == "--format") {
                if (value != "csv" && value != "json")
                    return "--format takes csv or json, not \"" + value + "\"";
                options.json = value == "json";
            } else if (arg == "--kiss") {
                options.kissServer = value;
            } else if (arg == "--record") {
                options.recording = value;
            } else if (arg == "-o") {
                options.output = value;
                options.outputGiven = true;
            } else if (!(options.reportRecord = ParseRecordNumber(value))) {
                return "--report needs a record number of 1 or more, not \"" + value + "\"";
            }
        } else {
            return "unknown option " + arg;
        }
    }
    if (options.kissServer) {
        if (!options.captures.empty() || options.frames || options.reportRecord || options.outputGiven)
            return "--kiss takes no capture, -o, --report or --frames: the CSV goes to standard output";
        return {};
    }
    if (!options.recording.empty())
        return "--record needs --kiss";
    if (options.captures.empty())
        return "no capture given";
    if (options.json && options.frames)
        return "--format json writes the beacons, --frames lists the frames: not both";
    if (options.receptionTime && options.frames)
        return "--time and --frames exclude each other (the frame listing shows reception times)";
    return {};
}

std::string StandardOutputFailure()
{
    return std::string("Cannot write standard output: ") + std::strerror(errno != 0 ? errno : EIO);
}

// Where the CSV goes: standard output, or an output opened before.
class CsvSink {
public:
    CsvSink(AtomicFileWriter* file, std::ostream& out) : file_(file), out_(out) {}

    void Write(std::string_view bytes)
    {
        if (!error_.empty())
            return;
        errno = 0;  // the stream keeps no reason; the failed write leaves it here
        if (file_)
            error_ = file_->Write(bytes);
        else if (!out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            error_ = StandardOutputFailure();
    }

    /// Returns "" when every byte reached its place.
    std::string Finish()
    {
        errno = 0;
        if (error_.empty() && file_)
            error_ = file_->Commit();
        else if (error_.empty() && !out_.flush())
            error_ = StandardOutputFailure();
        return error_;
    }

private:
    AtomicFileWriter* file_;
    std::ostream& out_;
    std::string error_;
};

// What the exporter hands to the second thread at a time: text, then the
// beacons whose CSV lines or the frames whose listing lines follow it, all of
// one capture.
struct OutputPiece {
    TextBuffer text;
    BeaconFrames beacons;
    std::vector<ListedFrame> frames;
    std::string captureColumn;  // of the frames' listing lines: the capture's path, escaped, then a tab
    std::size_t linesMade = 0;  // beacons, then frames, whose lines are in the text already
};

// Makes the CSV or listing lines of a piece's beacons and frames, after its
// text. Each thread that makes lines has its own: the writers keep caches.
class PieceLines {
public:
    PieceLines(bool receptionTime, char decimalPoint) : receptionTime_(receptionTime), decimalPoint_(decimalPoint) {}

    /// Makes the lines of up to `count` beacons and frames of the piece that
    /// have none yet, in order; calls `afterLine(piece.text)` after each line.
    /// Once every one has its line, only text is left in the piece.
    template <class AfterLine>
    void Make(OutputPiece& piece, AfterLine&& afterLine, std::size_t count = SIZE_MAX)
    {
        const std::size_t beacons = piece.beacons.Count();
        const std::size_t total = beacons + piece.frames.size();
        const std::size_t upTo = piece.linesMade + std::min(count, total - piece.linesMade);
        if (beacons > 0 && !csv_)
            csv_.emplace(decimalPoint_);  // its tables take a few milliseconds to make
        for (std::size_t i = piece.linesMade; i < upTo; ++i) {
            if (i < beacons) {
                const ReceivedBeacon beacon = piece.beacons[i];
                csv_->AppendLine(piece.text, beacon.bytes, beacon.receptionTime, receptionTime_);
            } else {
                frames_.Append(piece.text, piece.captureColumn, piece.frames[i - beacons]);
            }
            afterLine(piece.text);
        }
        piece.linesMade = upTo;
        if (upTo == total) {
            piece.beacons.Clear();
            piece.frames.clear();
            piece.linesMade = 0;
        }
    }

private:
    bool receptionTime_;
    char decimalPoint_;
    std::optional<CsvLineWriter> csv_;  // made for the first beacon
    FrameLineWriter frames_;
};

// The files a run writes, opened before any capture is read: a refused
// output costs no reading, and none may land on a capture or on the other.
struct Outputs {
    std::unique_ptr<AtomicFileWriter> csv;     // none for standard output
    std::unique_ptr<AtomicFileWriter> report;  // none without --report
    std::string reportPath;                    // as printed
};

// Returns "" or why an output cannot be written.
std::string OpenOutputs(const ExportOptions& options, Outputs& outputs)
{
    if (options.output != "-") {
        outputs.csv = std::make_unique<AtomicFileWriter>(options.output);
        if (std::string error = outputs.csv->Open(); !error.empty())
            return error;
    }
    if (options.reportRecord) {
        const std::string reportPath = ReportPathFor(options.captures.back());
        outputs.reportPath = PrintablePath(reportPath);
        outputs.report = std::make_unique<AtomicFileWriter>(reportPath);
        if (std::string error = outputs.report->Open(); !error.empty())
            return error;
    }
    for (const std::string& capture : options.captures) {
        if (outputs.csv && outputs.csv->Replaces(capture))
            return "Cannot write " + PrintablePath(options.output) + ": it is one of the captures";
        if (outputs.report && outputs.report->Replaces(capture))
            return "Cannot write " + outputs.reportPath + ": it is " +
                   (&capture == &options.captures.back() ? "the capture itself" : "one of the captures");
    }
    if (outputs.csv && outputs.report && outputs.csv->SameOutput(*outputs.report))
        return "Cannot write " + outputs.reportPath + ": it is also the output named by -o";
    return {};
}

std::string WriteReport(AtomicFileWriter& report, const BeaconRecord& record, char decimalPoint)
{
    std::array<std::string, kFieldCount> texts;
    for (int field = 1; field <= kFieldCount; ++field)
        texts[static_cast<std::size_t>(field - 1)] = FieldText(field, record.Value(field), decimalPoint);
    std::string error = report.Write(ReportText(texts));
    return error.empty() ? report.Commit() : error;
}

std::string Count(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string CaptureSummary(const std::string& path, const CaptureStats& stats, bool unterminatedAtEnd)
{
    if (stats.textLog)
        return PrintablePath(path) + ": " + Count(stats.frames, "frame", "frames") + ", " +
               Count(stats.beacons, "beacon taken", "beacons taken") +
               ", left out: " + Count(stats.duplicates, "duplicate", "duplicates") + ", " +
               std::to_string(stats.notAddressed) + " not addressed to " + kBeaconDestination + ", " +
               std::to_string(stats.tooShort) + " too short; " +
               Count(stats.unreadableLines, "unreadable line", "unreadable lines") + ", " +
               std::to_string(stats.framingFaults) + " with framing faults";
    return PrintablePath(path) + ": " + Count(stats.frames, "frame", "frames") + ", " +
           Count(stats.beacons, "beacon taken", "beacons taken") +
           ", left out: " + Count(stats.timestamps, "timestamp", "timestamps") + ", " +
           std::to_string(stats.notAddressed) + " not addressed to " + kBeaconDestination + ", " +
           std::to_string(stats.tooShort) + " too short; " + std::to_string(stats.framingFaults) +
           " with framing faults" + (unterminatedAtEnd ? "; 1 unterminated at the end" : "");
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, char decimalPoint)
{
    if (const std::optional<std::string> text = HelpOrVersion(args)) {
        out << *text;
        return 0;
    }
    ExportOptions options;
    if (const std::string usageError = ParseArguments(args, options); !usageError.empty()) {
        err << "qalix-export: " << usageError << "\n" << kUsage;
        return 2;
    }
    if (options.kissServer)
        return RunLiveExport({*options.kissServer, options.recording, options.receptionTime, options.json}, out, err,
                             decimalPoint);
    Outputs outputs;
    if (const std::string error = OpenOutputs(options, outputs); !error.empty()) {
        err << error << '\n';
        return 1;
    }

    int status = 0;
    CsvSink sink(outputs.csv.get(), out);
    // The second thread makes the lines of the beacons and frames handed over,
    // after the text before them, and writes them.
    PieceLines outputLines(options.receptionTime, decimalPoint);
    // The text goes out in parts: a piece's lines take more room than its frames.
    constexpr std::size_t kWriteSize = 256 * 1024;
    auto writeWhenFull = [&](TextBuffer& text) {
        if (text.Size() >= kWriteSize) {
            sink.Write(text.View());
            text.Clear();
        }
    };
    BackgroundWorker<OutputPiece> output([&](OutputPiece& piece) {
        outputLines.Make(piece, writeWhenFull);
        sink.Write(piece.text.View());
        piece.text.Clear();
    });
    // Where the second thread falls behind (millions of listing lines, each
    // longer than its frame), this one makes some of a piece's lines itself
    // rather than wait, and hands the piece over with them; the second thread
    // makes the rest.
    PieceLines ownLines(options.receptionTime, decimalPoint);
    OutputPiece pending;
    if (!options.json)
        pending.text.Append(options.frames ? FrameListingHeader() : CsvHeaderLine(options.receptionTime));
    std::string jsonLine;
    std::uint64_t recordCount = 0;
    std::optional<BeaconRecord> reportRecord;
    // Large enough that handing over costs little: each hand-over may wait for
    // the other thread to wake, a quarter of a millisecond on a virtual machine.
    constexpr std::size_t kHandOverSize = 1024 * 1024;
    // What may wait for the other thread while lines are made here.
    constexpr std::size_t kLinesMadeHere = 2 * kHandOverSize;

    RecordSequence sequence;
    sequence.keepDuplicates = options.keepDuplicates;
    for (const std::string& path : options.captures) {
        CaptureDecoder decoder(&sequence);
        const std::string captureColumn = PrintablePath(path) + '\t';  // of the frame listing
        auto handOver = [&] {
            output.Hand(pending);
            pending.captureColumn = captureColumn;  // the piece handed back is one used before
        };
        pending.captureColumn = captureColumn;
        auto takeBeacon = [&](const ReceivedBeacon& beacon) {
            ++recordCount;
            if (options.reportRecord && recordCount == static_cast<std::uint64_t>(*options.reportRecord))
                reportRecord = DecodeBeacon(beacon);
            if (options.json) {
                // Scripts read these; they are made here, the CSV's fast path is for the CSV.
                jsonLine.clear();
                AppendJsonLine(jsonLine, DecodeBeacon(beacon), recordCount);
                pending.text.Append(jsonLine);
            } else if (!options.frames) {
                pending.beacons.Add(beacon);
            }
        };
        auto listFrame = [&](const FrameReport& report) {
            if (options.frames)
                pending.frames.emplace_back(report);
        };
        auto handOverWhenFull = [&] {
            const std::size_t held =
                pending.text.Size() + pending.beacons.Size() + pending.frames.size() * sizeof(ListedFrame);
            if (held < kHandOverSize)
                return;
            if (output.TryHand(pending)) {
                pending.captureColumn = captureColumn;
            } else if (held < kLinesMadeHere) {
                // A quarter of the lines still to make, then on with the
                // frames: the other thread may be free by the next block.
                const std::size_t waiting = pending.beacons.Count() + pending.frames.size() - pending.linesMade;
                ownLines.Make(pending, [](TextBuffer&) {}, waiting / 4);
            } else {
                handOver();  // lines made here already: wait, so that memory stays bounded
            }
        };
        const std::string readError = ReadCaptureFile(path, [&](std::span<const std::uint8_t> block) {
            ScanCaptureBlock(decoder, block, takeBeacon, listFrame);
            handOverWhenFull();
            return true;
        });
        FinishScan(decoder, takeBeacon, listFrame);
        // The listing lines of this capture carry its path: none may go out under the next.
        handOver();
        const std::optional<KissFrame> unterminated = UnterminatedFrame(decoder);
        if (options.frames && unterminated) {
            std::string line = captureColumn;
            AppendFrameLine(line, *unterminated, "unterminated", decoder.pendingTime);
            pending.text.Append(line);
            handOver();
        }
        // Messages to standard error flush standard output first, which the
        // output thread may be writing to: let it finish what it holds.
        output.Flush();
        if (!readError.empty()) {
            err << readError << '\n';
            status = 1;
        } else {
            err << CaptureSummary(path, decoder.stats, unterminated.has_value()) << '\n';
        }
    }
    output.Hand(pending);
    output.Flush();
    if (const std::string writeError = sink.Finish(); !writeError.empty()) {
        err << writeError << '\n';
        status = 1;
    } else if (outputs.csv && !outputs.csv->Notice().empty()) {
        err << outputs.csv->Notice() << '\n';
    }

    if (outputs.report) {
        std::string reportError;
        if (!reportRecord)
            reportError = "Cannot write the report: there is no record " + std::to_string(*options.reportRecord) +
                          " (the captures hold " + std::to_string(recordCount) + ")";
        else
            reportError = WriteReport(*outputs.report, *reportRecord, decimalPoint);
        if (!reportError.empty()) {
            err << reportError << '\n';
            status = 1;
        } else {
            if (!outputs.report->Notice().empty())
                err << outputs.report->Notice() << '\n';
            err << outputs.reportPath << " written\n";
        }
    }
    return status;
}

}  // namespace qalix
