// SPDX-License-Identifier: MIT
// Writes capture logs: the bundled sample pass, or a large mixed log.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "synthetic_capture.h"
#include "synthetic_text_log.h"

namespace {

// Printed to stdout for --help, and after every usage error on stderr.
constexpr const char* kUsage =
    "Usage: qalix-make-capture FILE\n"
    "       qalix-make-capture --size BYTES [--beacons N] [--escapes] FILE\n"
    "       qalix-make-capture --satnogs FRAMES FILE\n"
    "Without --size, writes the sample pass (about 150 beacons in 15 minutes).\n"
    "With --size, writes a mixed log of about BYTES bytes with N beacons spread\n"
    "through it (by default, beacons as often as in the sample pass); with\n"
    "--escapes, the beacons' undecoded telemetry is all bytes that need escapes.\n"
    "With --satnogs, writes a text frame log as a database export gives it:\n"
    "FRAMES lines of time|HEX|observation|station, newest first, most beacons\n"
    "heard by more than one station.\n"
    "The output is the same on every run.\n";

// The whole argument must be digits. "12x", an empty string, "-3" and numbers beyond 64 bits all
// give nullopt.
std::optional<std::uint64_t> ParseCount(std::string_view text)
{
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return n;
}

bool WriteAll(std::FILE* file, const qalix::test::Bytes& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

// Exit code 2 is reserved for usage errors; failures to open or write give 1.
int Usage(const std::string& problem)
{
    std::fprintf(stderr, "qalix-make-capture: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> beacons;
    bool escapes = false;
    std::optional<std::uint64_t> satnogs;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // --help exits at once, but only if no earlier argument already ended the loop with an
        // error.
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--escapes") {
            escapes = true;
        } else if (arg == "--size" || arg == "--beacons" || arg == "--satnogs") {
            if (i + 1 == argc)
                return Usage(std::string(arg) + " needs a number");
            // ++i consumes the value so that it is not taken as the output path. Giving an option
            // twice keeps the later value.
            const auto n = ParseCount(argv[++i]);
            if (!n)
                return Usage(std::string(arg) + " needs a whole number, not \"" + argv[i] + "\"");
            (arg == "--size" ? size : arg == "--beacons" ? beacons : satnogs) = n;
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" is refused here as well.
            return Usage("unknown option " + std::string(arg));
        } else if (path.empty()) {
            path = arg;
        } else {
            return Usage("only one output file");
        }
    }
    if (path.empty())
        return Usage("no output file given");
    // The combinations are checked after the loop, so options may come in any order.
    if ((beacons || escapes) && !size)
        return Usage(std::string(beacons ? "--beacons" : "--escapes") + " needs --size");
    if (satnogs && size)
        return Usage("--satnogs and --size exclude each other");

    // The file is opened only after every argument check passed, so a usage error leaves no file
    // behind. "wb" truncates an existing file.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "Cannot open %s for writing: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = true;
    if (satnogs) {
        const std::string text = qalix::test::SatnogsExport(*satnogs);
        ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    } else if (!size) {
        ok = WriteAll(file, qalix::test::SamplePass());
    } else {
        // Streamed in chunks, so a log of gigabytes needs little memory.
        qalix::test::SyntheticCapture synth(*size, beacons, escapes);
        qalix::test::Bytes chunk;
        constexpr std::size_t kChunk = 1 << 20;
        while (ok && synth.Next(chunk)) {
            // Chunks grow until they reach 1 MiB and are then written out. Next adds whole frames,
            // so a written chunk can be slightly larger.
            if (chunk.size() >= kChunk) {
                ok = WriteAll(file, chunk);
                chunk.clear();
            }
        }
        // Writes the last, partly filled chunk, which may be empty.
        ok = ok && WriteAll(file, chunk);
        if (ok)
            std::fprintf(stderr, "%s: %llu beacons\n", path.c_str(),
                         static_cast<unsigned long long>(synth.BeaconsWritten()));
    }
    // fclose runs even after a failed write, so the file is always closed, and a failure to close
    // also counts.
    ok = (std::fclose(file) == 0) && ok;
    if (!ok) {
        // errno comes from whichever call failed last.
        std::fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}
