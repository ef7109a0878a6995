/*
 * Forks and executes a program, polls it until it ends or its time is up, and gathers how it
 * ended, what it used and what it wrote to standard error. Standard error goes to an unlinked
 * temporary file rather than a pipe, so a talkative child cannot block on a full pipe while the
 * parent polls without reading. The file is opened before the fork so that both processes share
 * it, and is read back once the wait is over.
 */
#include "BoundedChildProcess.h"
#include "tests/support/Sanitizers.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

// The child's writes moved the file offset that both processes share, so reading starts with a
// seek back to the beginning; without it the text would come back empty.
std::string readAll(int descriptor)
{
    std::string text;
    char buffer[4096];
    ::lseek(descriptor, 0, SEEK_SET);
    for (ssize_t got; (got = ::read(descriptor, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    return text;
}

// A file for the child's standard error, already unlinked: it goes with the last descriptor.
int anonymousFile()
{
    char name[] = "/tmp/bounded-child-XXXXXX";
    const int descriptor = ::mkstemp(name);
    if (descriptor >= 0)
        ::unlink(name);
    return descriptor;
}

// Between fork and exec only async-signal-safe calls are made.
[[noreturn]] void execChild(char* const* argv, int errorFile)
{
    const int nothing = ::open("/dev/null", O_RDWR);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(nothing, STDOUT_FILENO);
    ::dup2(errorFile, STDERR_FILENO);
    if (!test_support::underMemorySanitizer)
    {
        const rlimit cap{BoundedChildProcess::addressSpaceBytes, BoundedChildProcess::addressSpaceBytes};
        ::setrlimit(RLIMIT_AS, &cap);
    }
    ::execv(argv[0], argv);
    ::_exit(127);
}
} // namespace

BoundedChildProcess::Outcome BoundedChildProcess::run(const std::vector<std::string>& argv,
                                                      double timeoutSeconds)
{
    Outcome outcome;
    // Built before the fork because allocating is not async-signal-safe in the child. The pointers
    // lead into argv's own strings, which outlive the fork.
    std::vector<char*> arguments;
    for (const auto& argument : argv)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);

    const int errorFile = anonymousFile();
    if (errorFile < 0)
        return outcome;

    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0)
        execChild(arguments.data(), errorFile);
    if (child < 0)
    {
        ::close(errorFile);
        return outcome;
    }
    // Set as soon as the fork works: a path that cannot be executed still counts as started and
    // ends with exit code 127.
    outcome.started = true;

    int status = 0;
    rusage usage{};
    const auto deadline = start + std::chrono::duration<double>(timeoutSeconds);
    while (::wait4(child, &status, WNOHANG, &usage) == 0)
    {
        if (Clock::now() > deadline)
        {
            outcome.timedOut = true;
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    outcome.peakRssKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        outcome.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        outcome.signal = WTERMSIG(status);
    outcome.standardError = readAll(errorFile);
    ::close(errorFile);
    return outcome;
}
