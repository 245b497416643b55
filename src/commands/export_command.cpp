// SPDX-License-Identifier: MIT
#include "commands/export_command.h"

#include <charconv>
#include <memory>
#include <optional>
#include <ostream>

#include "commands/background_worker.h"
#include "commands/beacon_frames.h"
#include "commands/capture_file.h"
#include "commands/csv_format.h"
#include "commands/csv_line_writer.h"
#include "commands/frame_listing.h"
#include "commands/report_format.h"
#include "commands/save_file.h"
#include "commands/text_buffer.h"
#include "decoder/address_check.h"
#include "decoder/field_text.h"

namespace qalix {

namespace {

constexpr const char* kUsage =
    "Usage: qalix-export [-o FILE] [--report N] [--time | --frames] CAPTURE...\n"
    "Reads QALIX capture logs (KISS framed AX.25) in the order given and writes\n"
    "every beacon as a line of semicolon-separated values.\n"
    "\n"
    "  -o FILE       write the output to FILE (replaced only when complete);\n"
    "                without it, or with -, to standard output\n"
    "  --report N    also write the report of record N beside the last capture\n"
    "  --time        begin each line with the beacon's reception time (UTC)\n"
    "  --frames      instead of the CSV, list every frame of the captures:\n"
    "                offset, length, command, addresses, reception time, what\n"
    "                became of it and its framing faults, tab-separated\n"
    "  --help        show this text\n"
    "  --version     show the version\n"
    "\n"
    "A summary line per capture goes to standard error. Exit status: 0 all\n"
    "done, 1 a capture could not be read or an output not written, 2 usage error.\n";

struct ExportOptions {
    std::string output = "-";
    std::optional<int> reportRecord;
    bool receptionTime = false;
    bool frames = false;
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
        } else if (arg == "-o" || arg == "--report") {
            if (i + 1 == args.size())
                return "option " + arg + " needs a value";
            const std::string& value = args[++i];
            if (arg == "-o") {
                options.output = value;
            } else if (!(options.reportRecord = ParseRecordNumber(value))) {
                return "--report needs a record number of 1 or more, not \"" + value + "\"";
            }
        } else {
            return "unknown option " + arg;
        }
    }
    if (options.captures.empty())
        return "no capture given";
    if (options.receptionTime && options.frames)
        return "--time and --frames exclude each other (the frame listing shows reception times)";
    return {};
}

// Where the CSV goes: standard output, or a file replaced once complete.
class CsvSink {
public:
    CsvSink(const std::string& path, std::ostream& out) : path_(path), out_(out)
    {
        if (path_ != "-") {
            file_ = std::make_unique<AtomicFileWriter>(path_);
            error_ = file_->Open();
        }
    }

    void Write(std::string_view bytes)
    {
        if (!error_.empty())
            return;
        if (file_)
            error_ = file_->Write(bytes);
        else if (!out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            error_ = "Cannot write standard output";
    }

    /// Returns "" when every byte reached its place.
    std::string Finish()
    {
        if (error_.empty() && file_)
            error_ = file_->Commit();
        else if (error_.empty() && !out_.flush())
            error_ = "Cannot write standard output";
        return error_;
    }

private:
    std::string path_;
    std::ostream& out_;
    std::unique_ptr<AtomicFileWriter> file_;
    std::string error_;
};

// What the exporter hands to the second thread at a time: text, then the
// beacons whose CSV lines or the frames whose listing lines follow it.
struct OutputPiece {
    TextBuffer text;
    BeaconFrames beacons;
    std::vector<ListedFrame> frames;
};

std::string WriteReport(const std::string& capturePath, const BeaconRecord& record, char decimalPoint,
                        std::string& reportPath)
{
    reportPath = ReportPathFor(capturePath);
    if (SameFile(reportPath, capturePath))
        return "Cannot write " + reportPath + ": it is the capture itself";
    std::array<std::string, kFieldCount> texts;
    for (int field = 1; field <= kFieldCount; ++field)
        texts[static_cast<std::size_t>(field - 1)] = FieldText(field, record.Value(field), decimalPoint);
    return SaveFile(reportPath, ReportText(texts));
}

}  // namespace

std::string CaptureSummary(const std::string& path, const CaptureStats& stats)
{
    return path + ": " + std::to_string(stats.frames) + " frames, " + std::to_string(stats.beacons) +
           " beacons taken, left out: " + std::to_string(stats.timestamps) + " timestamps, " +
           std::to_string(stats.notAddressed) + " not addressed to " + kBeaconDestination + ", " +
           std::to_string(stats.tooShort) + " too short; " + std::to_string(stats.framingFaults) +
           " with framing faults";
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, char decimalPoint)
{
    for (const std::string& arg : args) {
        if (arg == "--")
            break;
        if (arg == "--help") {
            out << kUsage;
            return 0;
        }
        if (arg == "--version") {
            out << "qalix-export " << kVersion << '\n';
            return 0;
        }
    }
    ExportOptions options;
    if (const std::string usageError = ParseArguments(args, options); !usageError.empty()) {
        err << "qalix-export: " << usageError << "\n" << kUsage;
        return 2;
    }

    for (const std::string& capture : options.captures) {
        if (options.output != "-" && SameFile(options.output, capture)) {
            err << "Cannot write " << options.output << ": it is one of the captures\n";
            return 1;
        }
    }

    int status = 0;
    CsvSink sink(options.output, out);
    std::optional<CsvLineWriter> csvLines;
    if (!options.frames)
        csvLines.emplace(decimalPoint);
    // The second thread makes the lines of the beacons and frames handed over,
    // after the text before them, and writes them.
    std::string frameLine;
    std::string fateText;
    BackgroundWorker<OutputPiece> output([&](OutputPiece& piece) {
        for (std::size_t i = 0; i < piece.beacons.Count(); ++i) {
            const ReceivedBeacon beacon = piece.beacons[i];
            csvLines->AppendLine(piece.text, beacon.bytes, beacon.receptionTime, options.receptionTime);
        }
        for (const ListedFrame& listed : piece.frames) {
            const KissFrame frame = listed.Frame();
            fateText.clear();
            AppendFateText(fateText, listed.fate, frame, listed.recordNumber);
            frameLine.clear();
            AppendFrameLine(frameLine, frame, fateText, listed.receptionTime);
            piece.text.Append(frameLine);
        }
        sink.Write(piece.text.View());
        piece.text.Clear();
        piece.beacons.Clear();
        piece.frames.clear();
    });
    OutputPiece pending;
    pending.text.Append(options.frames ? FrameListingHeader() : CsvHeaderLine(options.receptionTime));
    std::uint64_t recordCount = 0;
    std::optional<BeaconRecord> reportRecord;
    // Large enough that handing over and writing cost little, small enough to stay in the cache.
    constexpr std::size_t kHandOverSize = 256 * 1024;

    for (const std::string& path : options.captures) {
        CaptureDecoder decoder;
        auto takeBeacon = [&](const ReceivedBeacon& beacon) {
            ++recordCount;
            if (options.reportRecord && recordCount == static_cast<std::uint64_t>(*options.reportRecord))
                reportRecord = DecodeBeacon(beacon);
            if (!options.frames)
                pending.beacons.Add(beacon);
        };
        auto listFrame = [&](const KissFrame& frame, FrameFate fate, const std::optional<std::uint64_t>& time) {
            if (options.frames)
                pending.frames.emplace_back(frame, fate, recordCount + 1, time);
        };
        const std::string readError = ReadCaptureFile(path, [&](std::span<const std::uint8_t> block) {
            ScanCaptureBlock(decoder, block, takeBeacon, listFrame);
            if (pending.text.Size() + pending.beacons.Size() + pending.frames.size() * sizeof(ListedFrame) >=
                kHandOverSize)
                output.Hand(pending);
            return true;
        });
        if (options.frames) {
            if (auto open = UnterminatedFrame(decoder)) {
                output.Hand(pending);  // its line after those of the frames before it
                std::string line;
                AppendFrameLine(line, *open, "unterminated", decoder.pendingTime);
                pending.text.Append(line);
            }
        }
        // Messages to standard error flush standard output first, which the
        // output thread may be writing to: let it finish what it holds.
        output.Flush();
        if (!readError.empty()) {
            err << readError << '\n';
            status = 1;
        } else {
            err << CaptureSummary(path, decoder.stats) << '\n';
        }
    }
    output.Hand(pending);
    output.Flush();
    if (const std::string writeError = sink.Finish(); !writeError.empty()) {
        err << writeError << '\n';
        status = 1;
    }

    if (options.reportRecord) {
        std::string reportPath;
        std::string reportError;
        if (!reportRecord)
            reportError = "Cannot write the report: there is no record " + std::to_string(*options.reportRecord) +
                          " (the captures hold " + std::to_string(recordCount) + ")";
        else
            reportError = WriteReport(options.captures.back(), *reportRecord, decimalPoint, reportPath);
        if (!reportError.empty()) {
            err << reportError << '\n';
            status = 1;
        } else {
            err << reportPath << " written\n";
        }
    }
    return status;
}

}  // namespace qalix
