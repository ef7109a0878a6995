#pragma once

#include <string>
#include <vector>

// Runs a program as a child process that cannot hang or swamp the test: it is killed once the time
// bound has passed, and its peak resident memory is read back from the kernel when it ends. Outside
// the sanitizers its address space is capped as well, so that a runaway allocation fails in the child
// instead of taking the machine's memory; under them the shadow memory makes such a cap meaningless.
class BoundedChildProcess
{
public:
    struct Outcome
    {
        bool started = false;
        bool timedOut = false;
        int exitCode = -1;   // when it exited
        int signal = 0;      // when a signal ended it
        long peakRssKiB = 0; // the child's largest resident set
        double seconds = 0.0;
        std::string standardError;
    };

    static constexpr unsigned long long addressSpaceBytes = 1ull << 30;

    // argv[0] is the program's path; standard output is dropped.
    static Outcome run(const std::vector<std::string>& argv, double timeoutSeconds);
};
