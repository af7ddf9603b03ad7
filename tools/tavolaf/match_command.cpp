// `tavolaf match`: compares template files (400-byte records as the station keeps them in
// memory) through the exported matching functions, one pair from the command line or a batch
// of pairs from a file, the batch spread over every core with the output kept in input order.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "match/ziz.h"

namespace tavolaf {
namespace {

constexpr int kDefaultLevel = 5;
constexpr int kExitBadInput = 1;

// Wrapping the array in a struct lets a template be returned by value and held in an optional,
// which a bare array does not allow.
struct Record {
    unsigned char bytes[ZIZ_TEMPLATE_SIZE];
};

// Reads a template file; on failure returns nothing and sets error.
std::optional<Record> load_record(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = "'" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    Record record;
    // One byte more than a record, to tell a longer file from an exact one.
    unsigned char buffer[ZIZ_TEMPLATE_SIZE + 1];
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    const bool read_failed = std::ferror(f) != 0;
    // errno is saved before fclose, which may overwrite it with a value of its own.
    const int read_errno = errno;
    std::fclose(f);
    if (read_failed) {
        error = "'" + path + "': " + std::strerror(read_errno);
        return std::nullopt;
    }
    // Only an exact length passes. With 400-byte templates a 399-byte file is reported as "399
    // bytes" and an empty one as "0 bytes"; 401 bytes read mean only that the file is longer, so
    // the message says "more than 400".
    if (n != ZIZ_TEMPLATE_SIZE) {
        const std::string size = n > ZIZ_TEMPLATE_SIZE
                                     ? "more than " + std::to_string(ZIZ_TEMPLATE_SIZE)
                                     : std::to_string(n);
        error = "'" + path + "': " + size + " bytes, a template is " +
                std::to_string(ZIZ_TEMPLATE_SIZE);
        return std::nullopt;
    }
    std::memcpy(record.bytes, buffer, ZIZ_TEMPLATE_SIZE);
    return record;
}

// What one ZIZ_CompareTwo call gives for one order of the two templates.
struct Direction {
    std::int32_t result = 0;
    std::int32_t score = 0;
    std::int32_t paired = 0;
};

// When error is set, the numbers are still their initial zeros or incomplete, so callers test
// error before printing any of them.
struct PairResult {
    std::string error;  // empty when compared
    Direction ab, ba;
    std::int32_t verdict = 0;
};

// Loads A before B and stops at the first failure, so if both are bad only A is reported.
// run_batch calls this from several threads at once: everything here is local, and the matcher's
// functions must bear concurrent calls too.
PairResult compare_files(const std::string& path_a, const std::string& path_b, int level) {
    PairResult r;
    const std::optional<Record> a = load_record(path_a, r.error);
    if (!a) return r;
    const std::optional<Record> b = load_record(path_b, r.error);
    if (!b) return r;
    // Both orders are compared, since they are reported side by side. The verdict comes from a
    // call of its own, with A first, and is not derived from the two scores.
    r.ab.result = ZIZ_CompareTwo(a->bytes, b->bytes, &r.ab.score, &r.ab.paired);
    r.ba.result = ZIZ_CompareTwo(b->bytes, a->bytes, &r.ba.score, &r.ba.paired);
    r.verdict = ZIZ_VerifyOne2One(a->bytes, b->bytes, level);
    return r;
}

// Holds either two paths or an error. A malformed line stays in the list so that it is reported at
// its place in the input order.
struct PairLine {
    int line_number = 0;
    std::string path_a, path_b;
    std::string error;  // a malformed line
};

// The carriage return is among the stripped characters because getline removes only the line feed,
// and a list with CRLF line ends would otherwise carry it into the second path. A blank string
// gives an empty one.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

std::vector<PairLine> read_pairs(std::istream& in) {
    std::vector<PairLine> pairs;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so an error names the line's real
        // position in the file.
        ++number;
        const std::string text = trim(line);
        if (text.empty() || text[0] == '#') continue;
        PairLine p;
        p.line_number = number;
        std::vector<std::string> fields;
        // A tab anywhere switches the whole line to tab splitting, which lets paths contain
        // spaces: "a b.tpl<TAB>c.tpl" is two fields, while "a b.tpl c.tpl" without a tab is three
        // and becomes an error. Empty fields are dropped, so doubled tabs count as one.
        if (text.find('\t') != std::string::npos) {
            std::stringstream split(text);
            for (std::string field; std::getline(split, field, '\t');)
                if (!trim(field).empty()) fields.push_back(trim(field));
        } else {
            std::istringstream split(text);
            for (std::string field; split >> field;) fields.push_back(field);
        }
        if (fields.size() == 2) {
            p.path_a = fields[0];
            p.path_b = fields[1];
        } else {
            p.error = "expected two template paths, found " + std::to_string(fields.size());
        }
        pairs.push_back(std::move(p));
    }
    return pairs;
}

// Compares every pair on a pool of threads; the calling thread prints each result as soon as
// it and all before it are done, so the output follows the input order.
int run_batch(const std::vector<PairLine>& pairs, int level) {
    // Both vectors get their full size before a thread starts and are never resized, so an index
    // stays valid throughout. Their elements are read and written only under mutex while the
    // workers run.
    std::vector<PairResult> results(pairs.size());
    std::vector<char> done(pairs.size(), 0);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<std::size_t> next{0};

    auto work = [&] {
        // The atomic counter gives each index to one thread only. Every worker stops on its first
        // index past the end: with 3 pairs and 2 threads next finishes at 5, and nothing is read
        // at 3 or 4.
        for (std::size_t i = next++; i < pairs.size(); i = next++) {
            PairResult r;
            if (pairs[i].error.empty())
                r = compare_files(pairs[i].path_a, pairs[i].path_b, level);
            else
                r.error = pairs[i].error;
            // The lock is taken only to store the result. The files are read and compared before
            // it, otherwise the workers would run one at a time.
            std::lock_guard<std::mutex> lock(mutex);
            results[i] = std::move(r);
            done[i] = 1;
            // Only the calling thread waits, so waking one is enough. It may be waiting for
            // another index, in which case its predicate sends it back to sleep.
            finished.notify_one();
        }
    };
    // hardware_concurrency may return 0 when the count is unknown; that becomes one thread. An
    // empty list starts no threads, skips the printing loop and returns 0.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t thread_count = std::min<std::size_t>(cores, pairs.size());
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < thread_count; ++t) threads.emplace_back(work);

    int status = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        PairResult r;
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[i] != 0; });
            // Moved out under the lock and not read again from results, so the printing below runs
            // without holding up the workers.
            r = std::move(results[i]);
        }
        const PairLine& p = pairs[i];
        if (!r.error.empty()) {
            // Pushes out the lines already printed, so that the error follows them when stdout and
            // stderr go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "tavolaf match: line %d: %s\n", p.line_number, r.error.c_str());
            status = kExitBadInput;
            continue;
        }
        std::printf("%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", p.path_a.c_str(), p.path_b.c_str(),
                    r.ab.result, r.ab.score, r.ab.paired, r.ba.result, r.ba.score, r.ba.paired,
                    r.verdict);
    }
    // By now every result has been taken, so the workers have only to leave their loops. They must
    // be joined, as destroying a joinable std::thread ends the program.
    for (std::thread& t : threads) t.join();
    std::fflush(stdout);
    return status;
}

int run_single(const std::string& path_a, const std::string& path_b, int level) {
    const PairResult r = compare_files(path_a, path_b, level);
    if (!r.error.empty()) {
        std::fprintf(stderr, "tavolaf match: %s\n", r.error.c_str());
        return kExitBadInput;
    }
    std::printf("A with B: result %d, score %d, paired %d\n", r.ab.result, r.ab.score, r.ab.paired);
    std::printf("B with A: result %d, score %d, paired %d\n", r.ba.result, r.ba.score, r.ba.paired);
    std::printf("verdict at level %d: %d (%s)\n", level, r.verdict,
                r.verdict == ZIZ_OK ? "match" : "no match");
    // The status says that the comparison took place, not how it came out: "no match" also returns
    // 0, and a script has to read the verdict line.
    return 0;
}

}  // namespace

CommandRun define_match(CLI::App& app) {
    describe(app,
             "match [--level N] TEMPLATE_A TEMPLATE_B\n"
             "match [--level N] --pairs FILE",
             "Compares fingerprint templates (files of exactly " + std::to_string(ZIZ_TEMPLATE_SIZE) +
                 " bytes, the record as the station\n"
                 "keeps it in memory) with the station's matcher.\n\n"
                 "For one pair it prints the result code, score and paired count of A with B and of B\n"
                 "with A, and the verdict of ZIZ_VerifyOne2One at the level (0 match, 103 no match).",
             "exit status: 0 when every pair was compared, 1 when a template could not be read,\n"
             "2 for a usage error.");
    // Parsing happens after define_match has returned, so the values live in a shared_ptr. The
    // returned function holds it, which keeps the references given to the options valid.
    struct Options {
        int level = kDefaultLevel;
        std::optional<std::string> pairs_file;
        std::vector<std::string> paths;
    };
    auto o = std::make_shared<Options>();
    // Takes any number of paths here; the function returned below checks for exactly two, because
    // the right count depends on --pairs.
    app.add_option("TEMPLATE", o->paths, "the two template files A and B")->type_name("TEMPLATE");
    accept_integer(app.add_option("--level", o->level,
                                  "security level " + std::to_string(ZIZ_MIN_LEVEL) + ".." +
                                      std::to_string(ZIZ_MAX_LEVEL) + " (default " +
                                      std::to_string(kDefaultLevel) + ")")
                       ->type_name("N"),
                   ZIZ_MIN_LEVEL, ZIZ_MAX_LEVEL);
    // A callback rather than a bound string, so that pairs_file stays unset unless the option was
    // given.
    app.add_option_function<std::string>(
           "--pairs", [o](const std::string& file) { o->pairs_file = file; },
           "read pairs of template paths, one pair a line (two paths separated by a\n"
           "tab, or by spaces when the line has no tab; '-' reads standard input;\n"
           "blank lines and lines starting with '#' are skipped) and print one line\n"
           "per pair, in input order, with the tab-separated fields\n"
           "  path_a path_b result_ab score_ab paired_ab result_ba score_ba\n"
           "  paired_ba verdict\n"
           "Pairs are compared on every core. A bad pair is reported on standard\n"
           "error and the batch goes on.")
        ->type_name("FILE");
    // app is captured by reference for the usage errors, so it must outlive the returned function.
    return [o, &app]() -> int {
        if (o->pairs_file) {
            if (!o->paths.empty())
                return usage_error(app, "bad arguments: give either two templates or --pairs, not both");
            // read_pairs reads to the end of the input before run_batch starts, so a list typed or
            // piped in yields no output until it is closed.
            if (*o->pairs_file == "-") return run_batch(read_pairs(std::cin), o->level);
            std::ifstream in(*o->pairs_file);
            if (!in) {
                std::fprintf(stderr, "tavolaf match: '%s': %s\n", o->pairs_file->c_str(),
                             std::strerror(errno));
                return kExitBadInput;
            }
            return run_batch(read_pairs(in), o->level);
        }
        if (o->paths.size() != 2)
            return usage_error(app, "bad arguments: expected two template files, got " +
                                        std::to_string(o->paths.size()));
        return run_single(o->paths[0], o->paths[1], o->level);
    };
}

}  // namespace tavolaf
