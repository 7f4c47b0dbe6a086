// The present log's text form: a header line of named figures, then
// "begun shown" (ticks) per frame.
#include "host/pacing/present_log_file.h"

#include <cinttypes>
#include <cstring>

namespace {

constexpr const char* log_mark = "# orvalis present log:";
// Each header figure is a name paired with a member pointer, so writer and reader walk the same
// list in the same order.
struct field {
    const char* name;
    uint64_t present_log_summary::*member;
};
constexpr field fields[] = {{"ticks_per_second", &present_log_summary::ticks_per_second},
                            {"restarts", &present_log_summary::restarts},
                            {"locks", &present_log_summary::locks_taken},
                            {"dropped", &present_log_summary::locks_dropped},
                            {"unrecorded", &present_log_summary::unrecorded},
                            {"intro_end", &present_log_summary::intro_end}};
// Every summary member is a uint64_t, so this fails the build when a figure is added without a
// name in fields.
static_assert(sizeof(present_log_summary) == sizeof fields / sizeof fields[0] * sizeof(uint64_t),
              "a name for every figure");

}  // namespace

int write_present_log(FILE* file, const frame_pacer& pacer) {
    // pacer.log must not be null here.
    const present_log& log = *pacer.log;
    present_log_summary summary{pacer.clock.ticks_per_second, pacer.clock.restarts, pacer.locks_taken,
                                pacer.locks_dropped,          log.unrecorded,       log.intro_end};
    // Once a write fails, ok stays 0 and the && chain skips all later writes, so the result is 1
    // only if every write succeeded.
    int ok = std::fputs(log_mark, file) >= 0;
    for (const field& f : fields)
        ok = ok && std::fprintf(file, " %s %" PRIu64, f.name, summary.*f.member) > 0;
    ok = ok && std::fputc('\n', file) != EOF;
    for (uint32_t i = 0; i < log.count && ok; ++i)
        ok = std::fprintf(file, "%" PRIu64 " %" PRIu64 "\n", log.begun[i], log.shown[i]) > 0;
    return ok;
}

int read_present_log(FILE* file, present_log& log, present_log_summary& summary) {
    summary = present_log_summary{};
    log.count = 0;
    log.unrecorded = 0;
    char line[256];
    if (!std::fgets(line, sizeof line, file) || std::strncmp(line, log_mark, std::strlen(log_mark)) != 0)
        return 0;
    const char* at = line + std::strlen(log_mark);
    for (const field& f : fields) {
        char name[32];
        int used = 0;
        // %31s bounds the name to its buffer, and %n gives the characters consumed so the next
        // figure is read after this one; names must appear in fields' exact order.
        if (std::sscanf(at, " %31s %" SCNu64 "%n", name, &(summary.*f.member), &used) != 2 ||
            std::strcmp(name, f.name) != 0)
            return 0;
        at += used;
    }
    // A zero tick rate is refused, as are intro_end and unrecorded values too large for the log's
    // 32-bit fields.
    if (summary.ticks_per_second == 0 || summary.intro_end > UINT32_MAX || summary.unrecorded > UINT32_MAX)
        return 0;
    log.intro_end = static_cast<uint32_t>(summary.intro_end);
    log.unrecorded = static_cast<uint32_t>(summary.unrecorded);
    uint64_t begun = 0;
    uint64_t shown = 0;
    int read = 0;
    // Rows are read in pairs until fscanf stops matching; one row more than present_log_capacity
    // makes the whole file malformed.
    while ((read = std::fscanf(file, "%" SCNu64 " %" SCNu64, &begun, &shown)) == 2) {
        if (log.count == present_log_capacity) return 0;
        log.begun[log.count] = begun;
        log.shown[log.count] = shown;
        ++log.count;
    }
    // Only reading up to end of file counts as success; a malformed row leaves fscanf returning 0
    // or 1, so the result is 0.
    return read == EOF;
}
