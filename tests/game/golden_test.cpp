// The whole intro on the demo cartridge against the golden state logs, one
// per picture: the capture tool writes its log now, and the first frame that
// differs from tests/game/golden/intro_states.csv (the sprite layer) or
// intro_states_whole.csv (the whole display) is named. scripts/update-golden
// regenerates both when the artwork changes on purpose.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#if defined(ORVALIS_CAPTURE) && defined(ORVALIS_GOLDEN_DIR)

namespace {

std::vector<std::string> read_lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct golden_picture {
    const char* file;
    const char* option;  // the capture tool's --picture
};

// Named by its picture in test output.
void PrintTo(const golden_picture& picture, std::ostream* out) { *out << picture.option; }

class golden : public ::testing::TestWithParam<golden_picture> {};

TEST_P(golden, intro_state_log_matches) {
    const std::string golden_file = std::string(ORVALIS_GOLDEN_DIR) + "/" + GetParam().file;
    if (std::FILE* f = std::fopen(ORVALIS_DEMO_ROM, "rb"))
        std::fclose(f);
    else
        GTEST_SKIP() << "no demo cartridge at " << ORVALIS_DEMO_ROM;

    const std::vector<std::string> golden = read_lines(golden_file);
    ASSERT_GT(golden.size(), 1u) << "missing or empty " << golden_file << "; run scripts/update-golden";
    const size_t frames = golden.size() - 1;  // after the header line

    const std::string log = ::testing::TempDir() + "orvalis_" + GetParam().option + "_intro_states.csv";
    std::remove(log.c_str());
    const std::string command = std::string(ORVALIS_LAUNCHER) + "\"" + ORVALIS_CAPTURE + "\" --rom \"" +
                                ORVALIS_DEMO_ROM + "\" --trust-image --frames " + std::to_string(frames) +
                                " --picture " + GetParam().option + " --state-log \"" + log +
                                "\" > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::string> now = read_lines(log);
    std::remove(log.c_str());

    ASSERT_FALSE(now.empty()) << "the capture wrote no log";
    ASSERT_EQ(now[0], golden[0]) << "the log's columns changed";
    for (size_t i = 1; i < golden.size() && i < now.size(); ++i)
        ASSERT_EQ(now[i], golden[i]) << "first difference at frame " << now[i].substr(0, now[i].find(','))
                                     << " (golden line " << i + 1
                                     << "); if the change is intended, run scripts/update-golden";
    ASSERT_EQ(now.size(), golden.size()) << "the log has a different number of frames";
}

INSTANTIATE_TEST_SUITE_P(pictures, golden,
                         ::testing::Values(golden_picture{"intro_states.csv", "sprites"},
                                           golden_picture{"intro_states_whole.csv", "whole"}),
                         [](const ::testing::TestParamInfo<golden_picture>& info) {
                             return std::string(info.param.option);
                         });

}  // namespace

#endif
